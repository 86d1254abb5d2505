/*
 * Paints short random strokes, each filled with the mean source colour of the points it covers.
 * DauberBits lays down the background, draws two random tables, has BuildStrands make a fixed set
 * of random walks, and then scans the picture, stamping one walk at each pixel the density table
 * selects. All draws follow one seeding, so their order is part of the result: adding, removing or
 * moving a Random call changes the picture for a given seed.
 */
#include "imaging/filters/blur/CDauber.h"

#include "imaging/ClassicRandom.h"
#include "imaging/filters/adjust/ToneFilterRows.h"
#include "imaging/filters/blur/PointList.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <unordered_set>
#include <vector>

using orquil::imaging::Random;
using orquil::imaging::SeedRandom;

CDauber::CDauber()
{
    m_acceptedFormats = {40};
}

// StrokeLength is per mille of half the diagonal, rounded: 100 in a 600 x 800 picture gives 0.1 *
// 500, so 50 steps. Negative or tiny settings end at 2.
int DauberStrokeLength(int width, int height, int strokeLength)
{
    const double f = static_cast<float>(strokeLength) * 0.001f;
    const double half = std::sqrt(static_cast<double>(width) * width + static_cast<double>(height) * height) * 0.5;
    const double v = f * half + 0.5;
    int length = v >= 2147483647.0 ? 2147483647 : (v <= -2147483648.0 ? 0 : static_cast<int>(v));
    length = std::max(length, 2);
    // The cap holds for every length: a 32-bit product would wrap and let huge lengths through.
    if (255ull * static_cast<std::uint32_t>(length) > 0x80000000ull)
        length = 8421504;
    return length;
}

// Scales a draw to a start of at most length. For length 50 the step is 655, and a draw of 32767
// gives 50. The walk then reads up to start + length - 1, which is why the bit table holds twice
// the length.
int DauberWalkStart(int draw, int step, int length)
{
    return std::min(draw / std::max(step, 1), length);
}

namespace {

constexpr int kStrands = 30;
constexpr int kDensityEntries = 3000;

// Each strand is a walk of offsets from an anchor pixel. All strands read the same bit table and
// differ only in the two places where their x and y moves start.
bool BuildStrands(std::vector<PointList>& strands, const std::vector<BYTE>& bits, int length, int width, int height)
{
    const int step = std::max(32767 / length, 1);
    // A dab stops at its strand's first point outside the picture, and a point at least a side
    // away from the anchor is outside from every anchor: the strand ends there, and it can hold no
    // more distinct points than the window of such offsets.
    const long long window = (2LL * width - 1) * (2LL * height - 1);
    const int room = static_cast<int>(std::min<long long>(length, window));
    for (PointList& strand : strands) {
        if (!strand.Init(room))
            return false;
        const int sx = DauberWalkStart(Random(), step, length);
        const int sy = DauberWalkStart(Random(), step, length);
        // Contains is a linear search: a set keeps long strands quick with the same points.
        std::unordered_set<std::uint64_t> held;
        int x = 0, y = 0;
        for (int k = 0; k < length; ++k) {
            // Both axes move by one at every step, so the walk goes diagonally and starts beside
            // the anchor, not on it.
            x += bits[static_cast<std::size_t>(sx + k)] ? 1 : -1;
            y += bits[static_cast<std::size_t>(sy + k)] ? 1 : -1;
            if (std::abs(x) >= width || std::abs(y) >= height)
                break;
            const std::uint64_t key =
                static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32 | static_cast<std::uint32_t>(y);
            // A revisited point is left out, otherwise its colour would count more than once in
            // the mean.
            if (held.insert(key).second)
                strand.Add(x, y);
        }
    }
    return true;
}

} // namespace

// The source must not share memory with the output, since strokes read source pixels after earlier
// strokes have been written. Rows are counted as stored and headers are compared by magnitude, so
// the sign of the height plays no part.
int DauberBits(const BITMAPINFOHEADER* outputHeader, BYTE* outputBits, const BITMAPINFOHEADER* sourceHeader,
               const BYTE* sourceBits, const CDauberParams& params)
{
    if (!outputHeader || !outputBits || !sourceHeader || !sourceBits || sourceHeader->biBitCount != 24 ||
        outputHeader->biBitCount != 24)
        return 0;
    const int width = std::abs(sourceHeader->biWidth), height = std::abs(sourceHeader->biHeight);
    if (std::abs(outputHeader->biWidth) != width || std::abs(outputHeader->biHeight) != height)
        return 0;
    // Seeding comes before the first draw, so the same seed, settings and source repeat the same
    // picture.
    SeedRandom(static_cast<unsigned>(params.RandomSeed));
    const std::size_t stride = DibStride(width, 24);
    const BYTE fill[3] = {GetBValue(params.FillColor), GetGValue(params.FillColor), GetRValue(params.FillColor)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::copy_n(params.KeepSource ? sourceBits + y * stride + 3 * static_cast<std::size_t>(x) : fill, 3,
                        outputBits + y * stride + 3 * static_cast<std::size_t>(x));

    const int length = DauberStrokeLength(width, height, params.StrokeLength);
    std::vector<BYTE> bits, density;
    std::vector<PointList> strands;
    std::vector<std::pair<int, int>> dab;
    try {
        bits.resize(2 * static_cast<std::size_t>(length));
        density.resize(kDensityEntries);
        strands.resize(kStrands);
        // A strand holds at most length points, so filling dab in the pixel loop never
        // reallocates, outside this try block.
        dab.reserve(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (BYTE& bit : bits)
        bit = Random() < 16383 ? 1 : 0;
    // For draws from 0 to 32767, a StrokeDensity of 1000 sets about 24 percent of the entries, and
    // 4096 or more sets them all.
    const long long threshold = 8LL * params.StrokeDensity;
    for (BYTE& entry : density)
        entry = threshold >= Random() ? 1 : 0;
    if (!BuildStrands(strands, bits, length, width, height))
        return 0;

    // The index runs on from row to row and wraps at 3000, so the density pattern does not restart
    // at each row.
    int d = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (density[static_cast<std::size_t>(d)]) {
                // Dividing by 1092 spreads the draws over 30 strands; the cap is needed because
                // 32767 / 1092 is 30. The draw happens only at selected pixels, so the density
                // table also affects which strands later pixels get.
                const PointList& strand = strands[static_cast<std::size_t>(std::min(29, Random() / 1092))];
                dab.clear();
                std::uint64_t sum[3] = {0, 0, 0};
                for (int i = 0; i < strand.GetCount(); ++i) {
                    const int px = x + strand[i].x, py = y + strand[i].y;
                    // The stroke ends at the edge and does not resume if the walk would come back
                    // inside. BuildStrands relies on this when it cuts strands short.
                    if (px < 0 || px >= width || py < 0 || py >= height)
                        break;
                    dab.emplace_back(px, py);
                    const BYTE* source = sourceBits + py * stride + 3 * static_cast<std::size_t>(px);
                    for (int c = 0; c < 3; ++c)
                        sum[c] += source[c];
                }
                // The mean comes from the source, so overlapping strokes don't blend: the later
                // one overwrites. Values 10, 11 and 20 give 13, truncated. A single point is
                // skipped, as its mean is its own colour.
                if (dab.size() > 1) {
                    const BYTE mean[3] = {static_cast<BYTE>(sum[0] / dab.size()),
                                          static_cast<BYTE>(sum[1] / dab.size()),
                                          static_cast<BYTE>(sum[2] / dab.size())};
                    for (const auto& [px, py] : dab)
                        std::copy_n(mean, 3, outputBits + py * stride + 3 * static_cast<std::size_t>(px));
                }
            }
            if (++d == kDensityEntries)
                d = 0;
        }
        if (params.progress && params.progress(params.progressUser, y, height) == 0)
            return 0;
    }
    return 1;
}

CDIBPtr CDauber::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    output = CDIBPtr();
    const auto* params = dynamic_cast<const CDauberParams*>(&base);
    // Contiguous bits are required because DauberBits finds each row by adding a multiple of the
    // stride to one base pointer. The bit depth is checked there, not here.
    if (!params || !input.IsValid() || !input->IsContiguous())
        return output;
    m_currentSource = input;
    CDIBPtr result = orquil::imaging::tone::AllocateLike(*input.Get());
    if (result && result->IsContiguous() &&
        DauberBits(result->GetHeader(), result->GetBits(), input->GetHeader(), input->GetBits(), *params))
        output = result;
    // Reached on success and failure alike, so the filter keeps no reference to the input after
    // the run.
    m_currentSource = CDIBPtr();
    return output;
}
