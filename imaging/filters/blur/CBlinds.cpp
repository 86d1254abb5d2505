/*
 * Paints repeating slats over a picture by fading it towards one colour along parallel angled
 * lines. Run passes BlindsRows to the shared picture runner; BlindsRows cuts the source into lines
 * with AngledLineSet, and a line's place within its slat sets how strongly the colour covers it.
 */
#include "imaging/filters/blur/CBlinds.h"
#include "imaging/filters/blur/RowsIntoNewPicture.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/filters/blur/AngledLineSet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

CBlinds::CBlinds() = default;
CBlinds::~CBlinds() = default;

// SlatWidth counts thousandths of the diagonal: 100 on a 400 x 300 picture gives 0.1 x 500 = 50
// lines. The minimum of 1 lets the result serve as a divisor.
int GetBlindsSlatLines(int width, int height, const CBlindsParams& params)
{
    const float diagonal = std::sqrt(static_cast<float>(double(width) * width + double(height) * height));
    const float lines = std::clamp(params.SlatWidth, 1, 1000) * 0.001f * diagonal;
    return std::max(1, static_cast<int>(lines));
}

int BlindsRows(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* sourceHeader,
               const BYTE* sourceBits, const CBlindsParams& params)
{
    if (!outputHeader || !outputBits || !sourceHeader || !sourceBits || sourceHeader->biBitCount != 24 ||
        outputHeader->biBitCount != 24)
        return 0;
    const int width = std::abs(sourceHeader->biWidth);
    const int height = std::abs(sourceHeader->biHeight);
    if (std::abs(outputHeader->biWidth) != width || std::abs(outputHeader->biHeight) != height)
        return 0;
    const int slat = GetBlindsSlatLines(width, height, params);
    const double shift = (std::clamp(params.Opacity, 1, 99) - 50) * 0.01;
    AngledLineSet lines;
    lines.Init(nullptr, nullptr, 1.0);
    if (!lines.Build(width, height, std::clamp(params.Angle, 0, 359), sourceHeader, sourceBits))
        return 0;
    const std::size_t stride = DibStride(width, 24);
    // Every pixel lies on some line; the copy only makes sure no pixel keeps the buffer's old bytes.
    for (int y = 0; y < height; ++y)
        std::memcpy(outputBits + static_cast<std::size_t>(y) * stride,
                    sourceBits + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(width) * 3);
    const double colour[3] = {double(GetBValue(params.SlatColor)), double(GetGValue(params.SlatColor)),
                              double(GetRValue(params.SlatColor))};
    int u = 0;
    const int count = lines.GetLineCount();
    for (int i = 0; i < count; ++i) {
        const AngledLine& line = *lines.GetLine(i);
        if (line.HasPoints()) {
            // Opacity 50 leaves the ramp unshifted. With a slat of 4 and Opacity 75, u from 0 to 4
            // gives 0.25, 0.5, 0.75, 1 and, after clamping, 1 again.
            double a = static_cast<double>(u) / slat + shift;
            a = std::isnan(a) ? 0.0 : std::clamp(a, 0.0, 1.0);
            for (int k = line.First; k <= line.Last; ++k) {
                const LinePoint& p = line.Point(k);
                BYTE* out = outputBits + static_cast<std::size_t>(p.y) * stride + p.x * 3;
                // The colours come from the point, not from the output, so a pixel met by two
                // lines takes the later blend instead of being tinted twice.
                const BYTE in[3] = {p.blue, p.green, p.red};
                for (int c = 0; c < 3; ++c)
                    out[c] = static_cast<BYTE>(std::clamp(static_cast<int>(in[c] * (1.0 - a) + colour[c] * a), 0, 255));
            }
        }
        if (params.progress && params.progress(params.progressUser, i, count) == 0)
            return 0;
        // u also advances on lines that miss the picture, and it reaches slat itself, so the
        // pattern repeats every slat + 1 lines.
        u = u < slat ? u + 1 : 0;
    }
    return 1;
}

CDIBPtr CBlinds::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    return RunRowsIntoNewPicture<CBlindsParams>(output, input, base, m_currentSource, BlindsRows);
}
