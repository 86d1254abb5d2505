/*
 * Fills lookup tables of fixed-point weights ahead of time, so averaging a pixel needs only table
 * reads and integer arithmetic per neighbour. SetCauchy or SetGaussian2D has to run before
 * filtering: each also sets the mode by which FilterPixel picks its table, and until then the zero
 * weights give back the centre sample. The glowing-edges routines share no state with the tables;
 * they copy the source row by row and blend one colour over it, by an amount computed from the
 * filter's Sobel image.
 */
#include "imaging/develop/raw/BilateralWeights.h"

#include "imaging/BlendModes.h"
#include "imaging/CDIB.h"
#include "imaging/CImageFilter.h"
#include "imaging/params/EffectsParams.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.141592653589793;

/// w * 2^bits truncated towards zero; a weight that is no number weighs nothing and one beyond
/// the integers is cut to them, so no table entry comes from an undefined conversion.
std::int32_t FixedPoint(double w, int bits)
{
    const double scaled = std::ldexp(w, bits);
    if (std::isnan(scaled))
        return 0;
    // Both limits are exact in a double, so a clamped value always fits the cast.
    constexpr double top = std::numeric_limits<std::int32_t>::max();
    constexpr double bottom = std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(std::clamp(std::trunc(scaled), bottom, top));
}

template <class Sample, class Sum>
int FilterPixel(const BilateralWeights& weights, const Sample* const* rows, int x, int y, int width, int height, int r,
                const int* mask)
{
    const int n = weights.LargestDifference();
    const int centre = rows[0][x];
    std::uint32_t weightSum = 0;
    Sum products = 0;
    const int side = 2 * r + 1;
    for (int i = std::max(-r, -y); i <= std::min(r, height - y - 1); ++i) {
        const Sample* row = rows[i];
        for (int j = std::max(x - r, 0); j <= std::min(x + r, width - 1); ++j) {
            // The index counts from the unclipped window, so clipping doesn't shift the mask: with
            // r = 1 and x = 0, j starts at 0 and reads mask column 1.
            if (mask[(i + r) * side + (j - x + r)] == 0)
                continue;
            const int s = row[j];
            // Keeps d + N inside the table's 2N + 1 entries even when samples differ by more than
            // N.
            const int d = std::clamp(centre - s, -n, n);
            std::uint32_t w;
            if (weights.Mode() == 1) {
                const int dy = std::abs(i), dx = std::abs(j - x);
                if (dy > weights.Count() || dx > weights.Count())
                    continue; // beyond the table's reach
                w = static_cast<std::uint32_t>(weights.Combined(dy, dx, d));
            } else {
                w = static_cast<std::uint32_t>(weights.Range(d));
            }
            weightSum += w;
            products += static_cast<Sum>(w) * static_cast<Sum>(s);
        }
    }
    if (weightSum == 0)
        return centre;
    // Adding half the divisor rounds to nearest: samples 10 and 20 with weights 3 and 1 give (50 +
    // 2) / 4 = 13.
    return static_cast<int>((products + weightSum / 2) / weightSum);
}

// Bytes per row, padded to four: 5 pixels of 24 bits are 120 bits, hence 16 bytes.
std::size_t RowStride(const BITMAPINFOHEADER& header)
{
    return (static_cast<std::size_t>(header.biWidth) * header.biBitCount + 31) / 32 * 4;
}

} // namespace

// The size of m_range is read from m_largest, so m_largest must stay declared before it.
BilateralWeights::BilateralWeights(int largestDifference)
    : m_largest(std::max(0, largestDifference)), m_range(static_cast<std::size_t>(2 * m_largest + 1), 0)
{
}

// The peak at d = 0 is 2 / (pi * x): x = 0.5 with 10 bits stores 1303. With x = 0 the centre is
// 0/0, which FixedPoint turns into 0, so the whole table is zero.
void BilateralWeights::SetCauchy(int bits, double x)
{
    m_mode = 0;
    const double n = m_largest > 0 ? m_largest : 1;
    for (int d = -m_largest; d <= m_largest; ++d) {
        const double t = d / n;
        m_range[static_cast<std::size_t>(d + m_largest)] = FixedPoint((x / 2.0) / (kPi * (t * t + x * x / 4.0)), bits);
    }
}

void BilateralWeights::SetGaussian2D(int bits, double base, double rangeSigma, double distanceSigma, int count)
{
    m_mode = 1;
    const double sg = std::max(rangeSigma, 1e-6);
    const double sd = std::max(distanceSigma, 1e-6);
    m_count = std::max(0, count);
    const double n = m_largest > 0 ? m_largest : 1;
    const double countSquared = static_cast<double>(m_count) * m_count;
    // Distance ignores sign, so one quadrant of offsets is enough. Each offset holds 2N + 1
    // entries, about 512 KB for N = 65535, so memory grows with the square of count.
    m_combined.assign(static_cast<std::size_t>((m_count + 1) * (m_count + 1)),
                      std::vector<std::int32_t>(static_cast<std::size_t>(2 * m_largest + 1)));
    for (int dy = 0; dy <= m_count; ++dy)
        for (int dx = 0; dx <= m_count; ++dx) {
            // Without a count there is only the centre offset, at distance 0.
            const double distance = countSquared > 0 ? (dy * dy + dx * dx) / countSquared / (2.0 * sd * sd) : 0.0;
            auto& row = m_combined[static_cast<std::size_t>(dy * (m_count + 1) + dx)];
            for (int d = -m_largest; d <= m_largest; ++d) {
                const double t = d / n;
                row[static_cast<std::size_t>(d + m_largest)] =
                    FixedPoint(std::pow(base, -(t * t / (sg * sg)) - distance), bits);
            }
        }
}

int BilateralFilterPixel8(const BilateralWeights& weights, const BYTE* const* rows, int x, int y, int width, int height,
                          int r, const int* mask)
{
    // The 32-bit sum limits the weights: a full window of radius 2 adds 25 products of up to 255 *
    // w, so w must stay below about 670,000.
    return FilterPixel<BYTE, std::uint32_t>(weights, rows, x, y, width, height, r, mask);
}

int BilateralFilterPixel16(const BilateralWeights& weights, const WORD* const* rows, int x, int y, int width,
                           int height, int r, const int* mask)
{
    // A single 16-bit sample times a weight of 65537 or more can nearly fill or exceed 32 bits,
    // hence the 64-bit sum.
    return FilterPixel<WORD, std::uint64_t>(weights, rows, x, y, width, height, r, mask);
}

bool GlowingEdgesPixels(CImageFilter& filter, const BITMAPINFOHEADER* outputHeader, BYTE* outputPixels,
                        const BITMAPINFOHEADER* sourceHeader, const BYTE* sourcePixels,
                        const CGlowingEdgesParams& params)
{
    if (!outputHeader || !outputPixels || !sourceHeader || !sourcePixels || sourceHeader->biBitCount != 24 ||
        outputHeader->biBitCount < 24)
        return false;
    const int strength = std::clamp(params.glow, 1, 1000);
    // Blue first, to match the byte order of the pixels.
    const BYTE colour[3] = {GetBValue(params.glowColor), GetGValue(params.glowColor), GetRValue(params.glowColor)};
    CDIBPtr edges;
    filter.GetCachedSobel(edges, params.progress, params.progressUser);
    if (!edges.IsValid() || edges->GetBitCount() != 24)
        return false;
    // The smallest of the three sizes bounds the loops; output pixels beyond it are left as they
    // were.
    const int width = std::min({sourceHeader->biWidth, outputHeader->biWidth, edges->GetWidth()});
    const int height =
        std::min({std::abs(sourceHeader->biHeight), std::abs(outputHeader->biHeight), edges->GetHeight()});
    const std::size_t sourceStride = RowStride(*sourceHeader);
    const std::size_t outputStride = RowStride(*outputHeader);
    const int outputStep = outputHeader->biBitCount / 8;
    const double h = strength * 0.001 * 1.6 - 2.4;
    for (int y = 0; y < height; ++y) {
        const BYTE* source = sourcePixels + static_cast<std::size_t>(y) * sourceStride;
        BYTE* out = outputPixels + static_cast<std::size_t>(y) * outputStride;
        const BYTE* edge = edges->GetScanLine(y);
        for (int x = 0; x < width; ++x, source += 3, out += outputStep, edge += 3) {
            out[0] = source[0];
            out[1] = source[1];
            out[2] = source[2];
            const int l = (edge[0] + edge[1] + edge[2]) / 3;
            // The power equals 10^(2 * (l / 255 + h)), and truncation makes it a step. At strength
            // 1000, h is -0.8: l = 155 gives 0 steps and a = 155, while l = 255 gives 6 steps and
            // a = 5655.
            const int a = 900 * static_cast<int>(std::trunc(2.4 * std::pow(0.1, -2.0 * (l / 255.0 + h)))) + l;
            BlendPixelByMode(out, colour, a, 0);
        }
        // A cancel leaves the rows up to y already written.
        if (params.progress && !params.progress(params.progressUser, y, height))
            return false;
    }
    return true;
}

int GlowingEdgesRows(CImageFilter& filter, const CDIBPtr& output, const CDIBPtr& source,
                     const CGlowingEdgesParams& params)
{
    // Rows are reached by stride from one base pointer, which needs contiguous buffers.
    if (!output.IsValid() || !source.IsValid() || !output->IsContiguous() || !source->IsContiguous())
        return 0;
    return GlowingEdgesPixels(filter, output->GetHeader(), output->GetBits(), source->GetHeader(), source->GetBits(),
                              params)
               ? 1
               : 0;
}
