/*
 * Replaces each grey or colour sample by the median of its channel over a 3 x 3 square or one of
 * two five-cell crosses, with fewer cells at the picture's border. Run picks or allocates the
 * target, then Median8 or Median16 enters the one MedianWorker template with the matching sample
 * type. The worker takes inner rows of the square through a sorting network, vectorised where
 * possible, and leaves border pixels and the crosses to a selection over the cells that exist.
 * Rows are read from the input and written to the target, so the two must be separate pictures.
 */
#include "imaging/filters/adjust/CMedian.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <algorithm>
#include <mutex>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Leaves the median of nine in s[4] after 19 compare-exchanges; the other entries end up reordered
// but not fully sorted, and the caller's array is overwritten. Each pair puts the smaller value at
// its first index, so {4, 2} moves the smaller one into s[4]. For 9, 8, 7 ... 1 the last three
// steps leave 3, then 7, then 5 in s[4].
template <class T> T Median9(T* s)
{
    static constexpr int kNetwork[19][2] = {{1, 2}, {4, 5}, {7, 8}, {0, 1}, {3, 4}, {6, 7}, {1, 2},
                                            {4, 5}, {7, 8}, {0, 3}, {5, 8}, {4, 7}, {3, 6}, {1, 4},
                                            {2, 5}, {4, 7}, {4, 2}, {6, 4}, {4, 2}};
    for (const auto& [a, b] : kNetwork)
        if (s[a] > s[b])
            std::swap(s[a], s[b]);
    return s[4];
}

// The same network as min and max pairs, which vectorise; equal samples give the same median.
template <class T> T Median9Branchless(T* s)
{
    static constexpr int kNetwork[19][2] = {{1, 2}, {4, 5}, {7, 8}, {0, 1}, {3, 4}, {6, 7}, {1, 2},
                                            {4, 5}, {7, 8}, {0, 3}, {5, 8}, {4, 7}, {3, 6}, {1, 4},
                                            {2, 5}, {4, 7}, {4, 2}, {6, 4}, {4, 2}};
    for (const auto& [a, b] : kNetwork) {
        // The minimum is kept aside because s[a] is still needed for the maximum on the next line.
        const T low = std::min(s[a], s[b]);
        s[b] = std::max(s[a], s[b]);
        s[a] = low;
    }
    return s[4];
}

#if defined(__SSE2__)
// Sixteen 8-bit medians at once through the same network.
__m128i Median9Vector(__m128i* s)
{
    static constexpr int kNetwork[19][2] = {{1, 2}, {4, 5}, {7, 8}, {0, 1}, {3, 4}, {6, 7}, {1, 2},
                                            {4, 5}, {7, 8}, {0, 3}, {5, 8}, {4, 7}, {3, 6}, {1, 4},
                                            {2, 5}, {4, 7}, {4, 2}, {6, 4}, {4, 2}};
    for (const auto& [a, b] : kNetwork) {
        const __m128i low = _mm_min_epu8(s[a], s[b]);
        s[b] = _mm_max_epu8(s[a], s[b]);
        s[a] = low;
    }
    return s[4];
}
#endif

// Takes the lower median when n is even: six samples give index 2, the third smallest, and four
// give index 1. n must be at least 1, and the samples are reordered.
template <class T> T Select(T* s, int n)
{
    const int k = (n - 1) / 2;
    std::nth_element(s, s + k, s + n);
    return s[k];
}

// Counts samples of the worker's type, not bytes: a 64-bit pixel is four 16-bit words. 0 marks a
// depth the worker refuses.
int SamplesPerPixel(int bits)
{
    switch (bits) {
    case 8:
    case 16: return 1;
    case 24: return 3;
    case 64: return 4;
    default: return 0;
    }
}

// T must match the sample size of the depth, which Run ensures. Returns 1 when the requested rows
// are done, including an empty range, and 0 for mismatched pictures, foreign parameters or a
// cancel.
template <class T> int MedianWorker(CDIBPtr& output, const CDIBPtr& input, CFilterParams& base)
{
    if (!output.IsValid() || !input.IsValid())
        return 0;
    const auto* params = dynamic_cast<const CMedianParams*>(&base);
    const int bits = input->GetBitCount();
    const int m = SamplesPerPixel(bits);
    if (m == 0 || output->GetBitCount() != bits || !params)
        return 0;
    const int width = input->GetWidth(), height = input->GetHeight();
    if (output->GetWidth() != width || output->GetHeight() != height)
        return 0;
    int first = 0, end = height;
    // The row range counts only when the caller supplied the target; otherwise the whole picture
    // is filtered. Clamping end to no less than first turns a reversed range into an empty one.
    // Neighbour rows still come from the full input, so adjoining strips meet without a seam.
    if (base.outputDIB.IsValid()) {
        first = std::clamp(base.firstRow, 0, height);
        end = std::clamp(base.endRow, first, height);
    }
    const int channels = m > 1 ? 3 : 1;
    const int shape = params->Neighborhood;
    if (shape < 0 || shape > 2) {
        // No builder makes another shape: such a block copies the picture.
        for (int y = first; y < end; ++y)
            std::copy_n(input->GetScanLine(y), input->GetStride(), output->GetScanLine(y));
        return 1;
    }
    // Offsets are {dx, dy}. The pixel itself is in every shape, so at least one sample survives
    // the border test.
    static constexpr int kSquare[9][2] = {{0, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    static constexpr int kEdges[5][2] = {{0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    static constexpr int kCorners[5][2] = {{0, 0}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    const int (*cells)[2] = shape == 0 ? kSquare : shape == 1 ? kEdges : kCorners;
    const int cellCount = shape == 0 ? 9 : 5;

    for (int y = first; y < end; ++y) {
        const T* rows[3] = {y > 0 ? reinterpret_cast<const T*>(input->GetScanLine(y - 1)) : nullptr,
                            reinterpret_cast<const T*>(input->GetScanLine(y)),
                            y + 1 < height ? reinterpret_cast<const T*>(input->GetScanLine(y + 1)) : nullptr};
        T* target = reinterpret_cast<T*>(output->GetScanLine(y));
        // Inner rows of the square without an alpha word: every sample between the first and last
        // pixel is the median of its channel's nine, the same ±m apart in all three rows, so the
        // whole span runs as one vector loop.
        const bool span = shape == 0 && m != 4 && width >= 3 && y > 0 && y + 1 < height;
        if (span) {
            const T* up = rows[0];
            const T* mid = rows[1];
            const T* down = rows[2];
            // The span runs over samples, leaving out the first and last pixel. At 24 bits and
            // width 10 it covers samples 3 to 26: one vector takes 3 to 18 and the scalar loop the
            // rest. The test i + 16 <= last also keeps the furthest load, at i + m, within the
            // row's pixels.
            const int last = (width - 1) * m;
            int i = m;
#if defined(__SSE2__)
            // The vector network compares unsigned bytes, so 16-bit samples go entirely through
            // the scalar loop.
            if constexpr (sizeof(T) == 1) {
                for (; i + 16 <= last; i += 16) {
                    const auto load = [](const T* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
                    __m128i v[9] = {load(up + i - m),   load(up + i),   load(up + i + m),
                                    load(mid + i - m),  load(mid + i),  load(mid + i + m),
                                    load(down + i - m), load(down + i), load(down + i + m)};
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + i), Median9Vector(v));
                }
            }
#endif
            for (; i < last; ++i) {
                T samples[9] = {up[i - m],  up[i],       up[i + m], mid[i - m], mid[i],
                                mid[i + m], down[i - m], down[i],   down[i + m]};
                target[i] = Median9Branchless(samples);
            }
        }
        for (int x = 0; x < width; ++x) {
            // The span has already written the inner pixels, so only the two end columns remain.
            if (span && x == 1)
                x = width - 1;
            const bool interior = x > 0 && x + 1 < width && y > 0 && y + 1 < height;
            // Only 64-bit pictures get here, as the span covers the inner pixels of the square at
            // the other depths.
            if (interior && shape == 0) {
                // The common case: nine cells, all inside, straight from the three rows.
                const T* up = rows[0] + (x - 1) * m;
                const T* mid = rows[1] + (x - 1) * m;
                const T* down = rows[2] + (x - 1) * m;
                for (int c = 0; c < channels; ++c) {
                    T samples[9] = {up[c],  up[m + c],  up[2 * m + c],  mid[c], mid[m + c],
                                    mid[2 * m + c], down[c], down[m + c], down[2 * m + c]};
                    target[x * m + c] = Median9(samples);
                }
                if (m == 4)
                    target[x * m + 3] = 255;
                continue;
            }
            for (int c = 0; c < channels; ++c) {
                T samples[9];
                int n = 0;
                for (int i = 0; i < cellCount; ++i) {
                    const int xx = x + cells[i][0], dy = cells[i][1];
                    // Cells outside the picture are dropped rather than repeated, so the square
                    // keeps six samples on an edge and four in a corner.
                    if (xx < 0 || xx >= width || !rows[dy + 1])
                        continue;
                    samples[n++] = rows[dy + 1][xx * m + c];
                }
                // A corner of the corner cross has one diagonal neighbour inside: the median of
                // the pixel and that one (the lower), rather than an unwritten sample.
                target[x * m + c] = Select(samples, n);
            }
            if (m == 4)
                target[x * m + 3] = 255;
        }
        // Called after each row with the picture's row number, not one relative to the strip. A
        // cancel leaves the rows done so far in the target.
        if (base.progress && base.progress(base.progressUser, y, height) == 0)
            return 0;
    }
    return 1;
}

} // namespace

std::uint8_t MedianOf9(std::uint8_t* samples) { return Median9(samples); }
std::uint16_t MedianOf9(std::uint16_t* samples) { return Median9(samples); }
// The check on n is needed because Select would read s[0] even for an empty set.
std::uint8_t SelectMedian(std::uint8_t* samples, int n) { return n > 0 ? Select(samples, n) : 0; }
std::uint16_t SelectMedian(std::uint16_t* samples, int n) { return n > 0 ? Select(samples, n) : 0; }

CMedian::CMedian()
{
    // The first CMedian constructed registers the factory under number 31; later ones, on any
    // thread, skip it.
    static std::once_flag registered;
    std::call_once(registered, [] {
        RegisterStripFilter(31, [] { return std::unique_ptr<CImageFilter>(std::make_unique<CMedian>()); });
    });
    // These formats go with the depths handled in SamplesPerPixel and dispatched in Run; a new one
    // needs all three places changed.
    m_acceptedFormats = {PF_GREY8, PF_GREY16, PF_RGB24, PF_RGB64};
}

CMedian::~CMedian() = default;

int CMedian::Median8(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    return MedianWorker<std::uint8_t>(output, input, params);
}

int CMedian::Median16(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    return MedianWorker<std::uint16_t>(output, input, params);
}

CDIBPtr CMedian::Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params)
{
    // Cleared first so that every failure returns an empty picture. output must therefore not be
    // the same object as input, which would be emptied with it.
    output = CDIBPtr();
    if (!input.IsValid())
        return output;
    m_currentSource = input;
    // A supplied target is written in place; its size and depth are checked in the worker.
    // Otherwise a new one takes the input's size, depth and palette.
    CDIBPtr target = params.outputDIB;
    if (!target.IsValid()) {
        const CDIBFactoryRef factory = CDIBFactory::Acquire();
        if (factory)
            target = factory->GetDIB(input->GetWidth(), input->GetHeight(), input->GetBitCount(), input->GetNumColors(),
                                     input->GetPalette(), nullptr, input->GetPixelFormat() == PF_GREY16, 0);
    }
    int ok = 0;
    if (target.IsValid()) {
        const int bits = input->GetBitCount();
        if (bits == 8 || bits == 24)
            ok = Median8(target, input, params);
        else if (bits == 16 || bits == 64)
            ok = Median16(target, input, params);
    }
    // Released after success and failure alike, so the filter does not hold on to the input
    // between runs.
    m_currentSource = CDIBPtr();
    if (ok)
        output = target;
    return output;
}
