/*
 * Converts colour rows to brightness and colour-difference rows and back in integers scaled by
 * 16384, and compares two pictures by their average hue, saturation and lightness. The 8-bit paths
 * add entries of tables filled once by the constructors, while the 16-bit paths multiply directly
 * and clamp. The comparison sums each picture on its own, then turns the sums into means and the
 * means into percentages.
 */
#include "imaging/filters/adjust/YCbCrRows.h"

#include "imaging/FastScaling.h"

#include <algorithm>
#include <cstdlib>

namespace {

constexpr std::int32_t kHalf = 8192;
// The rounding term is one less than half: a blue of 255 gives 255.5 before rounding, and a full
// half would carry it to 256, which wraps to 0 in a byte.
constexpr std::int32_t kChromaOffset8 = 128 * 16384 + 8191;
constexpr std::int64_t kChromaOffset16 = 32768LL * 16384 + 8191;

WORD Clamp16(std::int64_t value)
{
    return static_cast<WORD>(std::clamp<std::int64_t>(value, 0, 65535));
}

struct HSLSums {
    double hue = 0.0, saturation = 0.0, lightness = 0.0;
    std::int64_t pixels = 0, huedPixels = 0;
};

HSLSums SumHSL(const BYTE* pixels, int width, int height, std::size_t stride)
{
    HSLSums sums;
    for (int row = 0; row < height; ++row) {
        const BYTE* p = pixels + static_cast<std::size_t>(row) * stride;
        for (int x = 0; x < width; ++x, p += 3) {
            float hue = 0.0f, saturation = 0.0f, lightness = 0.0f;
            RGBToHSL(p[2], p[1], p[0], &hue, &saturation, &lightness);
            sums.saturation += saturation;
            sums.lightness += lightness;
            // A pixel without a hue still counts for saturation and lightness, so the hue mean
            // needs a divisor of its own.
            if (hue >= 0.0f) {
                sums.hue += hue;
                ++sums.huedPixels;
            }
            ++sums.pixels;
        }
    }
    return sums;
}

float PercentDifference(double meanA, double meanB)
{
    if (meanB == 0.0)
        return meanA == 0.0 ? 0.0f : 100.0f;
    return static_cast<float>((meanA - meanB) / meanB * 100.0);
}

// A count of 0 yields 0, so a picture without hued pixels reaches PercentDifference as a zero mean
// rather than through a division by zero.
double Mean(double sum, std::int64_t count)
{
    return count > 0 ? sum / static_cast<double>(count) : 0.0;
}

} // namespace

YCbCrForwardTables::YCbCrForwardTables()
{
    for (std::int32_t i = 0; i < 256; ++i) {
        const auto index = static_cast<std::size_t>(i);
        m_redY[index] = 4899 * i;
        m_greenY[index] = 9617 * i;
        // The rounding half sits in one of the three addends, so each sum gets it exactly once;
        // m_blueCbRedCr carries the chroma offset in the same way.
        m_blueY[index] = 1868 * i + kHalf;
        m_redCb[index] = -2765 * i;
        m_greenCb[index] = -5427 * i;
        m_blueCbRedCr[index] = 8192 * i + kChromaOffset8;
        m_greenCr[index] = -6860 * i;
        m_blueCr[index] = -1332 * i;
    }
}

YCbCrForwardTables::~YCbCrForwardTables() = default;

void YCbCrForwardTables::ConvertRow(const BYTE* source, BYTE* y, BYTE* cb, BYTE* cr, int count) const
{
    for (int x = 0; x < count; ++x, source += 3) {
        // Pure red (255, 0, 0) gives Y 76, Cb 85 and Cr 255. The luma weights add up to 16384 and
        // the chroma weights to 0, so results fit a byte without a clamp and greys get chroma 128.
        const BYTE blue = source[0], green = source[1], red = source[2];
        y[x] = static_cast<BYTE>((m_redY[red] + m_greenY[green] + m_blueY[blue]) >> 14);
        cb[x] = static_cast<BYTE>((m_redCb[red] + m_greenCb[green] + m_blueCbRedCr[blue]) >> 14);
        cr[x] = static_cast<BYTE>((m_blueCbRedCr[red] + m_greenCr[green] + m_blueCr[blue]) >> 14);
    }
}

YCbCrInverseTables::YCbCrInverseTables()
{
    for (std::int32_t i = 0; i < 256; ++i) {
        const auto index = static_cast<std::size_t>(i);
        const std::int32_t centred = i - 128;
        m_crRed[index] = (22970 * centred + kHalf) >> 14;
        m_cbBlue[index] = (29032 * centred + kHalf) >> 14;
        // The green parts stay scaled because ConvertRow adds both before its single shift and so
        // rounds once; the half is in m_cbGreen.
        m_crGreen[index] = -11700 * centred;
        m_cbGreen[index] = -5638 * centred + kHalf;
    }
    // Luma plus a colour difference runs from -227 to 480, inside the -256 to 511 that this table
    // covers.
    for (int i = 0; i < 768; ++i)
        m_clamp[static_cast<std::size_t>(i)] = static_cast<BYTE>(std::clamp(i - 256, 0, 255));
}

YCbCrInverseTables::~YCbCrInverseTables() = default;

void YCbCrInverseTables::ConvertRow(const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* destination, int count) const
{
    for (int x = 0; x < count; ++x, destination += 3) {
        const int luma = y[x];
        // Y 76, Cb 85, Cr 255 gives red 76 + 178 = 254 and green and blue 76 - 76 = 0, so a round
        // trip can be off by one.
        destination[2] = Clamp(luma + m_crRed[cr[x]]);
        destination[1] = Clamp(luma + ((m_cbGreen[cb[x]] + m_crGreen[cr[x]]) >> 14));
        destination[0] = Clamp(luma + m_cbBlue[cb[x]]);
    }
}

void ConvertRowRGB64ToYCbCr16(const WORD* source, WORD* y, WORD* cb, WORD* cr, int count)
{
    for (int x = 0; x < count; ++x, source += 4) {
        const std::int64_t red = source[0], green = source[1], blue = source[2];
        y[x] = Clamp16((4899 * red + 9617 * green + 1868 * blue + kHalf) >> 14);
        cb[x] = Clamp16((-2765 * red - 5427 * green + 8192 * blue + kChromaOffset16) >> 14);
        cr[x] = Clamp16((8192 * red - 6860 * green - 1332 * blue + kChromaOffset16) >> 14);
    }
}

void ConvertRowYCbCr16ToRGB64(const WORD* y, const WORD* cb, const WORD* cr, WORD* destination, int count)
{
    for (int x = 0; x < count; ++x, destination += 4) {
        const std::int64_t luma = y[x], blueDiff = cb[x] - 32768, redDiff = cr[x] - 32768;
        destination[0] = Clamp16(luma + ((22970 * redDiff + kHalf) >> 14));
        destination[1] = Clamp16(luma + ((-5638 * blueDiff - 11700 * redDiff) >> 14));
        destination[2] = Clamp16(luma + ((29032 * blueDiff + kHalf) >> 14));
        destination[3] = 0;
    }
}

bool CompareMeanHSL(const BITMAPINFOHEADER* headerA, const BYTE* pixelsA, const BITMAPINFOHEADER* headerB,
                    const BYTE* pixelsB, float* saturationDifference, float* lightnessDifference,
                    float* hueDifference)
{
    if (!headerA || !headerB || !pixelsA || !pixelsB)
        return false;
    const int width = headerA->biWidth, height = std::abs(headerA->biHeight);
    if (headerA->biBitCount != 24 || headerB->biBitCount != 24 || width <= 0 || height <= 0 ||
        headerB->biWidth != width || std::abs(headerB->biHeight) != height)
        return false;
    // One stride serves both pictures because their widths match. The sums do not depend on row
    // order, so the sign of biHeight does not matter.
    const std::size_t stride = ((static_cast<std::size_t>(width) * 24 + 31) >> 5) * 4;
    const HSLSums a = SumHSL(pixelsA, width, height, stride);
    const HSLSums b = SumHSL(pixelsB, width, height, stride);
    if (saturationDifference)
        *saturationDifference = PercentDifference(Mean(a.saturation, a.pixels), Mean(b.saturation, b.pixels));
    if (lightnessDifference)
        *lightnessDifference = PercentDifference(Mean(a.lightness, a.pixels), Mean(b.lightness, b.pixels));
    if (hueDifference)
        *hueDifference = PercentDifference(Mean(a.hue, a.huedPixels), Mean(b.hue, b.huedPixels));
    return true;
}
