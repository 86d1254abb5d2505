#pragma once
// Sharpens a picture that arrives one row at a time with a fixed 3 x 3 kernel, keeping three rows:
// each finished row comes out one row behind the input. The box scaler passes its rows through it.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <memory>

struct RowSharpener {
    RowSharpener() = default;
    RowSharpener(const RowSharpener&) = delete;
    RowSharpener& operator=(const RowSharpener&) = delete;

    /// Starts a picture of 8-bit grey or 24-bit rows; false for another bit count, a size below 1
    /// or a failed allocation (PutRow then writes nothing).
    bool Init(int width, int height, int bitCount);
    /// Takes the next row and writes the finished one, if any: 0 for the first call, then 1 for
    /// the next height calls (the last of them a flush whose input is not read), then 0. Pictures
    /// of 2 rows or columns or fewer pass each row at once.
    int PutRow(const BYTE* input, BYTE* output);
    /// The sharpened current row: (28 s - 2 edges - corners + 7) / 16 clamped, ends copied.
    void SharpenRow8(BYTE* output) const;
    void SharpenRow24(BYTE* output) const;

    /// The kernel over one row of 1- or 3-byte pixels between its neighbour rows.
    static void SharpenSamples(const BYTE* previous, const BYTE* current, const BYTE* next, int width,
                               int bytesPerPixel, BYTE* output);

    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitCount = 0;
    std::int32_t rowLength = 0;
    std::unique_ptr<BYTE[]> buffer;
    BYTE* previousRow = nullptr;
    BYTE* currentRow = nullptr;
    BYTE* nextRow = nullptr;
    std::int32_t rowsTaken = 0;
};
