#pragma once
// Row helpers of the scalers: the 3 x 3 row-stream sharpener (the nearest-pixel row scalers are in
// filters/adjust/RowConverters.h).

#include "platform/base/WinTypes.h"

#include <memory>
#include <vector>

/// The 3 x 3 sharpening of one inner row of 8-bit channels, (28 centre - 2 edge - corner + 7) / 16;
/// the first and last pixels are copied.
void SharpenRow(const BYTE* below, const BYTE* centre, const BYTE* above, int width, int channels, BYTE* output);

/// Sharpens 8 or 24-bit rows one row late with SharpenRow, borders unchanged.
class SharpenRowStream {
public:
    bool Init(int width, int height, int bits);
    /// Returns 1 when output was written (the previous row), 0 for the first push.
    int Push(const BYTE* row, BYTE* output);

private:
    int m_width = 0;
    int m_height = 0;
    int m_channels = 0;
    int m_pushed = 0;
    std::size_t m_rowBytes = 0;
    std::vector<BYTE> m_rows[3];
};
