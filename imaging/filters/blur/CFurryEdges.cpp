/*
 * Lays down a background, then grows copies of thirty prepared strands from pixels that are strong
 * in an edge map. Run obtains the map through the filter's convolution cache and passes it with
 * the source and a fresh output to FurryEdgesRows. The random draws come from one seeded sequence
 * in a fixed order: bit table, strand starts, strand angles, then the pixel scan; adding or moving
 * a draw changes the picture for a given seed. Colours are read from the source and written to the
 * output, so the two buffers must be separate, and later hairs cover earlier ones.
 */
#include "imaging/filters/blur/CFurryEdges.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ClassicRandom.h"
#include "imaging/filters/blur/AngledLineSet.h"
#include "imaging/filters/blur/PointList.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

using orquil::imaging::Random;
using orquil::imaging::SeedRandom;

CFurryEdges::CFurryEdges() = default;
CFurryEdges::~CFurryEdges() = default;

FurryEdgesGeometry GetFurryEdgesGeometry(int width, int height, const CFurryEdgesParams& params)
{
    const double diagonal = std::sqrt(double(width) * width + double(height) * height);
    FurryEdgesGeometry g;
    // A 3000 x 4000 picture has a diagonal of 5000, so FurLength 500 gives 0.5 x 1000 = 500
    // points. The floor of 1 keeps later divisions by the length valid.
    g.strandLength = std::max(1, static_cast<int>(std::clamp(params.FurLength, 1, 1000) * 0.001 * (diagonal * 0.2)));
    // Frequency 1000 gives 0, so nearly any draw passes; Frequency 1 gives 32734, which leaves
    // about one draw in a thousand.
    g.hairThreshold = static_cast<int>((1000 - std::clamp(params.Frequency, 1, 1000)) * 0.001 * 32767.0);
    return g;
}

namespace {

constexpr int kHairStrands = 30;

// The colour pointer is borrowed from the source bits and is valid only as long as they are.
struct HairPoint {
    int x = 0;
    int y = 0;
    const BYTE* colour = nullptr; ///< the source pixel, blue first
};

} // namespace

int FurryEdgesRows(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* sourceHeader,
                   const BYTE* sourceBits, const CDIB& edgeMap, const CFurryEdgesParams& params)
{
    if (!outputHeader || !outputBits || !sourceHeader || !sourceBits || sourceHeader->biBitCount != 24 ||
        outputHeader->biBitCount != 24)
        return 0;
    const int width = std::abs(sourceHeader->biWidth);
    const int height = std::abs(sourceHeader->biHeight);
    if (std::abs(outputHeader->biWidth) != width || std::abs(outputHeader->biHeight) != height ||
        edgeMap.GetBitCount() != 8 || edgeMap.GetWidth() != width || edgeMap.GetHeight() != height)
        return 0;
    const int threshold = std::clamp(params.Threshold, 1, 255);
    const int angle = std::clamp(params.Angle, 0, 359);
    const int variance = std::clamp(params.Variance, 1, 359);
    SeedRandom(static_cast<unsigned>(std::clamp(params.RandomSeed, 1, 999)));
    const FurryEdgesGeometry g = GetFurryEdgesGeometry(width, height, params);
    const int n = g.strandLength;
    const std::size_t stride = DibStride(width, 24);

    // A COLORREF is split into blue, green, red here to match the byte order of a 24-bit DIB.
    const BYTE background[3] = {GetBValue(params.BGColor), GetGValue(params.BGColor), GetRValue(params.BGColor)};
    for (int y = 0; y < height; ++y) {
        BYTE* out = outputBits + static_cast<std::size_t>(y) * stride;
        if (params.UseOriginalBGColor) {
            std::memcpy(out, sourceBits + static_cast<std::size_t>(y) * stride, static_cast<std::size_t>(width) * 3);
            continue;
        }
        for (int x = 0; x < width; ++x)
            std::copy_n(background, 3, out + x * 3);
    }

    std::vector<BYTE> bits;
    std::array<PointList, kHairStrands> strands;
    std::vector<HairPoint> hair;
    try {
        bits.resize(static_cast<std::size_t>(n) * 2);
        // A strand holds n points at most, so this reserve keeps push_back in the pixel loop,
        // outside the try, from allocating.
        hair.reserve(static_cast<std::size_t>(n));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (BYTE& bit : bits)
        bit = Random() < 16383 ? 1 : 0;
    // The start can reach 32767 / (32767 / n), past n: it is held where the walk stays in the table.
    const int startStep = std::max(1, 32767 / n);
    for (PointList& strand : strands) {
        if (!strand.Init(n))
            return 0;
        // For n = 1000 the step is 32 and a draw of 32767 gives 1023, held at 1000; the walk's
        // last read is then 1000 + 999 = 1999, the final entry of the table.
        const int start = std::min(Random() / startStep, n);
        int x = 0;
        // Each point has its own k, so none repeats and no search is needed.
        for (int k = 1; k <= n; ++k) {
            // The strand advances one unit in y per point and sways one unit left or right, so its
            // shape is a random walk until Rotate turns it.
            x += bits[static_cast<std::size_t>(start + k - 1)] ? 1 : -1;
            strand.Add(x, k);
        }
    }
    // Variance 10 and Angle 45 give a draw / 3276 of 0 to 10, doubled to 0 to 20, hence angles
    // from 35 to 55 in steps of 2. This is a loop of its own so that all the starts are drawn
    // before the first angle.
    for (PointList& strand : strands)
        strand.Rotate(Random() / (32767 / variance) * 2 + angle - variance);

    const BYTE furColour[3] = {GetBValue(params.FurryEdgesColor), GetGValue(params.FurryEdgesColor),
                               GetRValue(params.FurryEdgesColor)};
    for (int y = 0; y < height; ++y) {
        const BYTE* edges = edgeMap.GetScanLine(y);
        for (int x = 0; x < width; ++x) {
            // The draw stands first so that each pixel uses one whatever the edge map holds;
            // testing the edge first would shift the sequence for the pixels after it.
            if (Random() <= g.hairThreshold || edges[x] <= threshold)
                continue;
            // 32767 / 1092 is 30, one past the last strand, hence the limit of 29.
            const PointList& strand = strands[static_cast<std::size_t>(std::min(29, Random() / 1092))];
            hair.clear();
            std::int64_t sums[3] = {0, 0, 0};
            for (int i = 0; i < strand.GetCount(); ++i) {
                const std::int64_t px = std::int64_t{x} + strand[i].x, py = std::int64_t{y} + strand[i].y;
                // The hair ends at its first point outside the picture, even if later points would
                // come back in.
                if (px < 0 || px >= width || py < 0 || py >= height)
                    break;
                const BYTE* colour =
                    sourceBits + static_cast<std::size_t>(py) * stride + static_cast<std::size_t>(px) * 3;
                hair.push_back({static_cast<int>(px), static_cast<int>(py), colour});
                const BYTE* root = params.UseOriginalFurryEdgesColor ? colour : furColour;
                for (int c = 0; c < 3; ++c)
                    sums[c] += root[c];
            }
            const int q = static_cast<int>(hair.size());
            // A hair of one point is not painted, and an empty one would divide by zero below.
            if (q <= 1)
                continue;
            // The root is one colour for the whole hair: the mean source colour under it, or the
            // fur colour itself. The integer division drops fractions.
            const double root[3] = {double(sums[0] / q), double(sums[1] / q), double(sums[2] / q)};
            const double share = 1.0 / q;
            for (int k = 0; k < q; ++k) {
                const BYTE* tip = params.UseOriginalBGColor ? hair[k].colour : background;
                BYTE* out =
                    outputBits + static_cast<std::size_t>(hair[k].y) * stride + static_cast<std::size_t>(hair[k].x) * 3;
                // The weights add up to 1, so the result stays within a byte. With q = 4, root 200
                // and tip 40 the points get 200, 160, 120 and 80: the pure tip colour is never
                // reached.
                for (int c = 0; c < 3; ++c)
                    out[c] = static_cast<BYTE>(tip[c] * (k * share) + root[c] * ((q - k) * share));
            }
        }
        if (params.progress && params.progress(params.progressUser, y, height) == 0)
            return 0;
    }
    return 1;
}

CDIBPtr CFurryEdges::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    const auto* params = dynamic_cast<const CFurryEdgesParams*>(&base);
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!params || !input || !factory)
        return output;
    const CDIBPtr source = CopyDIBForProcessing(input);
    if (!source || source->GetBitCount() != 24)
        return output;
    // GetCachedConvolution is given no picture, so the source is made current before the call.
    m_currentSource = source;
    CDIBPtr edges;
    GetCachedConvolution(edges, params->EdgeDetectFilter, params->progress, params->progressUser);
    CDIBPtr result = factory->GetDIB(source->GetWidth(), source->GetHeight(), source->GetBitCount(),
                                     source->GetNumColors(), source->GetPalette());
    if (edges && edges->IsContiguous() && result &&
        FurryEdgesRows(result->GetHeader(), result->GetBits(), source->GetHeader(), source->GetBits(), *edges, *params))
        output = result;
    m_currentSource = CDIBPtr();
    // The edge map belongs to this picture: the next one needs its own unless the owner keeps it.
    if (!m_keepCache)
        SetKeepCache(0);
    return output;
}
