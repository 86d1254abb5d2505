/*
 * WeaveRows decides which strip lies on top of a pixel from two indices, the row's horizontal
 * strip a and the column's vertical strip b, with -1 standing for a gap. What depends on the
 * column alone is tabulated before the rows, and a row's own two shades are worked out once per
 * row, which keeps the costly power function out of the pixel loop. EdgeDistance and Shade turn a
 * position into a darkening, and AddToPixel applies it.
 */
#include "imaging/filters/blur/CWeave.h"
#include "imaging/filters/blur/RowsIntoNewPicture.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <vector>

CWeave::CWeave()
{
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterStripFilter(35, [] { return std::unique_ptr<CImageFilter>(std::make_unique<CWeave>()); });
    });
}

CWeave::~CWeave() = default;

void AddToPixel(BYTE* pixel, int delta)
{
    for (int c = 0; c < 3; ++c) {
        const int sum = pixel[c] + delta;
        pixel[c] = static_cast<BYTE>(delta <= 0 ? std::max(0, sum) : std::min(255, sum));
    }
}

WeaveGeometry GetWeaveGeometry(int width, int height, const CWeaveParams& params)
{
    WeaveGeometry g;
    // A negative width would make the period zero: strips are at least 0 wide.
    const double strip = std::min(width, height) * (params.StripWidth * 0.001);
    g.strip = static_cast<int>(std::clamp(strip, 0.0, 1e9));
    // For 400 x 300 pixels with StripWidth and GapWidth both 105, the strip is 31.5 cut to 31, the
    // gap 13.02 cut to 13 and raised to the even 14, the period 45 and shadeZone 15. The 1e9
    // limits keep both casts and the sum strip + gap within an int.
    const double gap = params.GapWidth * (g.strip * 4.0) * 0.001;
    int gapWidth = static_cast<int>(std::clamp(gap, -1e9, 1e9));
    if (gapWidth % 2 != 0)
        ++gapWidth;
    g.gap = std::max(2, gapWidth);
    g.period = g.strip + g.gap;
    g.shadeZone = static_cast<int>(g.strip * 0.5);
    return g;
}

namespace {

/// The distance of position p from the nearest edge (n P or n P + W) of the strips n >= 0 of the
/// given parity.
int EdgeDistance(int p, int parity, const WeaveGeometry& g)
{
    const int here = p / g.period;
    int best = INT32_MAX;
    // At least three consecutive n are tried, so either parity occurs and best is always replaced.
    // With strip 31 and period 45, p = 40 and parity 1 measures n = 1 alone, whose edges 45 and 76
    // are 5 and 36 away, giving 5.
    for (int n = std::max(0, here - 2); n <= here + 2; ++n) {
        if (n % 2 != parity)
            continue;
        const std::int64_t start = std::int64_t{n} * g.period;
        const std::int64_t nearest = std::min(std::llabs(p - start), std::llabs(p - start - g.strip));
        best = static_cast<int>(std::min<std::int64_t>(best, nearest));
    }
    return best;
}

int Shade(int distance, int zone)
{
    // A zone of 0 returns here for any distance, so the division below never meets it.
    if (distance >= zone)
        return 0;
    const double fraction = static_cast<double>(distance) / zone;
    // The exponent comes to 4 * fraction and the result is never positive. Distance 0 gives -204,
    // distance 5 in a zone of 15 gives -40, and just inside the zone's end about -1 is left.
    return static_cast<int>(std::pow(0.3, ((1.0 - fraction) - 1.0) * -4.0) * 0.8 * -255.0);
}

} // namespace

int WeaveRows(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* sourceHeader,
              const BYTE* sourceBits, const CWeaveParams& params)
{
    if (!outputHeader || !outputBits || !sourceHeader || !sourceBits || sourceHeader->biBitCount != 24 ||
        outputHeader->biBitCount != 24)
        return 0;
    const int width = std::abs(sourceHeader->biWidth);
    const int height = std::abs(sourceHeader->biHeight);
    if (std::abs(outputHeader->biWidth) != width || std::abs(outputHeader->biHeight) != height)
        return 0;
    if (height == 0)
        return 1;
    const WeaveGeometry g = GetWeaveGeometry(width, height, params);
    const std::size_t stride = DibStride(width, 24);
    const BYTE gap[3] = {GetBValue(params.GapColor), GetGValue(params.GapColor), GetRValue(params.GapColor)};

    // Per column: its vertical strip (-1 in a gap) and the shade of a horizontal strip of either
    // parity lying on top there.
    std::vector<int> column(static_cast<std::size_t>(width));
    std::vector<int> shadeAcross[2];
    for (int parity = 0; parity < 2; ++parity)
        shadeAcross[parity].resize(static_cast<std::size_t>(width));
    for (int k = 0; k < width; ++k) {
        // A strip width of 0 fails this test in every column, and its twin in every row, so the
        // picture becomes plain gap colour.
        column[k] = k % g.period < g.strip ? k / g.period : -1;
        // A horizontal strip passes under the vertical strips of its own parity, where a + b is
        // even, so it darkens towards their edges.
        for (int parity = 0; parity < 2; ++parity)
            shadeAcross[parity][k] = Shade(EdgeDistance(k, parity, g), g.shadeZone);
    }

    for (int i = 0; i < height; ++i) {
        const int a = i % g.period < g.strip ? i / g.period : -1;
        const BYTE* in = sourceBits + static_cast<std::size_t>(i) * stride;
        BYTE* out = outputBits + static_cast<std::size_t>(i) * stride;
        // A vertical strip b on top here is shaded by its distance from the horizontal strips of
        // parity b + 1, that is of parity b's opposite.
        const int shadeDown[2] = {Shade(EdgeDistance(i, 1, g), g.shadeZone), Shade(EdgeDistance(i, 0, g), g.shadeZone)};
        for (int k = 0; k < width; ++k, in += 3, out += 3) {
            const int b = column[k];
            if (a < 0 && b < 0) {
                out[0] = gap[0];
                out[1] = gap[1];
                out[2] = gap[2];
                continue;
            }
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
            const bool horizontalOnTop = a >= 0 && (b < 0 || (a + b) % 2 == 1);
            // The case of two gaps has already been handled, so b is at least 0 whenever the
            // vertical strip is chosen and b % 2 is a valid index.
            const int shade = horizontalOnTop ? shadeAcross[a % 2][k] : shadeDown[b % 2];
            if (shade != 0)
                AddToPixel(out, shade);
        }
        if (params.progress && params.progress(params.progressUser, i, height) == 0)
            return 0;
    }
    return 1;
}

CDIBPtr CWeave::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    return RunRowsIntoNewPicture<CWeaveParams>(output, input, base, m_currentSource, WeaveRows);
}
