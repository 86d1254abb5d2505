#pragma once
// Streaming area-average shrinker: source rows go in one at a time, target rows come out as soon as
// they are complete. Integer arithmetic with 12-bit fixed-point weights (4096 = one pixel).

#include "imaging/Progress.h"
#include "imaging/RowStreams.h"
#include "imaging/filters/adjust/RowSharpener.h"
#include "platform/gdi/WinGdi.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CAreaScaler {
public:
    /// Sources of 1, 4, 8, 16 (5-5-5), 24 or 32 bits (alpha left out); the output is 8-bit grey with the grey flag,
    /// else 24-bit. False for other depths or sizes that do not shrink. The palette holds colorCount entries (a packed
    /// buffer may carry fewer than 2^bits); indexes past them read as black.
    bool Init(SIZE sourceSize, SIZE targetSize, int bitsPerPixel, bool grey, const RGBQUAD* palette, bool sharpen,
              int colorCount = 256);
    /// Returns 1 when outputRow was written, else 0.
    int PushRow(const BYTE* sourceRow, BYTE* outputRow);
    /// Converts one row to the output depth and shrinks it horizontally only.
    void ScaleRowOnly(const BYTE* sourceRow, BYTE* outputRow);
    /// Shrinks a whole picture held in memory with the result of pushing its rows one by one (the
    /// last row repeated until every target row is out): sourceRow(y) is source row y, targetRow(t)
    /// receives target row t. Large pictures run in bands of target rows on OpenMP threads, each
    /// with its own accumulators. Progress (user, rows pushed, source height) comes from the calling
    /// thread; false when it cancels or when the rounded step cannot reach every target row.
    bool ScaleImage(const std::function<const BYTE*(int)>& sourceRow, const std::function<BYTE*(int)>& targetRow,
                    ImagingProgress progress, void* user);

private:
    struct Emit {
        int push; // index of the push that completes the target row
        int need; // weight the row still needed before that push
    };
    void Sample(const BYTE* row, int x, int* out) const;
    void ShrinkRow(const int* values, BYTE* output) const;
    /// Calls body with the row's channel values: the bytes themselves for 24-bit colour, else
    /// integers converted into scratch.
    template <typename Body> void WithRowValues(const BYTE* row, int* scratch, Body&& body) const;
    bool PlanEmits(std::vector<Emit>& emits) const;
    void ShrinkBand(const std::function<const BYTE*(int)>& sourceRow, const std::function<BYTE*(int)>& targetRow,
                    const std::vector<Emit>& emits, int first, int last, std::atomic<int>& pushed,
                    const std::function<bool(int)>& report) const;

    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    int m_targetWidth = 0;
    int m_targetHeight = 0;
    int m_bits = 0;
    bool m_grey = false;
    int m_channels = 3;
    RGBQUAD m_palette[256] = {};
    std::vector<int> m_accumulators;
    std::vector<int> m_finished;
    std::vector<int> m_values;
    std::vector<BYTE> m_outputRow;
    int m_horizontalStep = 0;
    int m_verticalStep = 0;
    int m_need = 2048;
    int m_emitted = 0;
    bool m_sharpen = false;
    bool m_flushed = false;
    RowSharpener m_stream;
};
