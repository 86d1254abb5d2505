#pragma once
// Streaming area-average shrinker: source rows go in one at a time, target rows come out as soon as
// they are complete. Integer arithmetic with 12-bit fixed-point weights (4096 = one pixel).

#include "imaging/RowStreams.h"
#include "platform/gdi/WinGdi.h"

#include <memory>
#include <vector>

class CAreaScaler {
public:
    /// Sources of 1, 4, 8, 16 (5-5-5) or 24 bits; the output is 8-bit grey with the grey flag, else
    /// 24-bit. False for other depths or sizes that do not shrink. The palette holds colorCount
    /// entries (a packed buffer may carry fewer than 2^bits); indexes past them read as black.
    bool Init(SIZE sourceSize, SIZE targetSize, int bitsPerPixel, bool grey, const RGBQUAD* palette, bool sharpen,
              int colorCount = 256);
    /// Returns 1 when outputRow was written, else 0.
    int PushRow(const BYTE* sourceRow, BYTE* outputRow);
    /// Converts one row to the output depth and shrinks it horizontally only.
    void ScaleRowOnly(const BYTE* sourceRow, BYTE* outputRow);

private:
    void Sample(const BYTE* row, int x, int* out) const;
    void ShrinkRow(const int* values, BYTE* output) const;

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
    std::vector<BYTE> m_outputRow;
    int m_horizontalStep = 0;
    int m_verticalStep = 0;
    int m_need = 2048;
    int m_emitted = 0;
    bool m_sharpen = false;
    bool m_flushed = false;
    SharpenRowStream m_stream;
};
