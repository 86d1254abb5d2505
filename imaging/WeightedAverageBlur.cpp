#include "imaging/BlurKernels.h"

#include "imaging/WindowSums.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// 16-bit samples are read as native words: the pixel layouts are little-endian.
static_assert(std::endian::native == std::endian::little);

using orquil::imaging::DivideSums;
using orquil::imaging::SumPairs;
using orquil::imaging::SumTaps;

namespace {

// Percent of the caller's whole task, reported only when it grows.
class SubRangeProgress {
public:
    SubRangeProgress(ImagingProgress progress, void* user, double from, double to)
        : m_progress(progress), m_user(user), m_from(from), m_to(to)
    {
    }
    bool Report(double fraction)
    {
        if (!m_progress)
            return true;
        const int percent = static_cast<int>(100 * (m_from + (m_to - m_from) * fraction));
        if (percent <= m_last)
            return true;
        m_last = percent;
        return m_progress(m_user, percent, 100) != 0;
    }

private:
    ImagingProgress m_progress;
    void* m_user;
    double m_from, m_to;
    int m_last = -1;
};

// Samples are bytes (8 and 24-bit pixels) or little-endian words (16 and 64-bit pixels); channels
// is the samples per pixel, of which the first `blurred` are filtered.
template <typename Sample, typename Sum>
int WeightedBlur(const BITMAPINFOHEADER* header, const BYTE* sourceBits, BYTE* destinationBits, int radius,
                 ImagingProgress progress, void* user, double from, double to, int channels, int blurred)
{
    const int width = std::abs(header->biWidth), height = std::abs(header->biHeight);
    const std::size_t stride = DibStride(width, header->biBitCount);
    const std::size_t rowSamples = static_cast<std::size_t>(width) * channels;
    // Every sample of the work picture is written before it is read: no need to clear it.
    const std::unique_ptr<Sample[]> work(new (std::nothrow) Sample[rowSamples * static_cast<std::size_t>(height)]);
    if (!work)
        return 0;
    std::vector<std::int64_t> weight(static_cast<std::size_t>(2 * radius + 1));
    for (int j = -radius; j <= radius; ++j)
        weight[static_cast<std::size_t>(j + radius)] =
            static_cast<std::int64_t>(radius + 1 - std::abs(j)) * (radius + 1 - std::abs(j));
    const std::int64_t* w = weight.data() + radius;
    std::int64_t fullSum = 0;
    for (std::int64_t v : weight)
        fullSum += v;
    std::vector<Sum> sumWeight(weight.begin(), weight.end());
    const Sum* ws = sumWeight.data() + radius;
    SubRangeProgress report(progress, user, from, to);
    std::atomic<bool> stopped{false};
    std::atomic<bool> failed{false};
    std::atomic<int> rowsAcross{0}, rowsDown{0};

#pragma omp parallel
    {
        // Rows are handed out a few at a time, so a thread slowed by other work on the machine holds
        // up no one at the end of a pass; only the calling thread reports, the rows done by all.
        const bool reporter = omp_get_thread_num() == 0;
        if (reporter && !report.Report(0.0))
            stopped = true;

        // Horizontal pass: source rows into the work buffer. Pixels whose window lies inside the
        // row are summed a pair of taps at a time over the whole span; those near the ends, one by one.
        std::vector<Sum> rowSums;
        try {
            rowSums.resize(rowSamples);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        const int interiorFirst = radius, interiorEnd = width - radius;
        // Sums are kept for a run of pixels at a time, small enough to stay in the first-level cache
        // while every tap is added.
        const std::size_t chunk = std::size_t{512} * channels;
#pragma omp for schedule(dynamic, 8)
        for (int i = 0; i < height; ++i) {
            if (stopped || failed)
                continue;
            const Sample* in = reinterpret_cast<const Sample*>(sourceBits + static_cast<std::size_t>(i) * stride);
            Sample* out = work.get() + static_cast<std::size_t>(i) * rowSamples;
            if (interiorFirst < interiorEnd) {
                const std::size_t first = static_cast<std::size_t>(interiorFirst) * channels;
                const std::size_t end = static_cast<std::size_t>(interiorEnd) * channels;
                Sum* sums = rowSums.data();
                for (std::size_t begin = first; begin < end; begin += chunk) {
                    const std::size_t count = std::min(chunk, end - begin);
                    SumPairs(in + begin, channels, ws, radius, sums, count);
                    DivideSums(sums, out + begin, count, static_cast<Sum>(fullSum));
                }
            }
            for (int x = 0; x < width; ++x) {
                if (x >= interiorFirst && x < interiorEnd)
                    continue;
                const int lo = x - radius < 0 ? -x : -radius;
                const int hi = x + radius >= width ? width - 1 - x : radius;
                std::int64_t divisor = 0;
                for (int j = lo; j <= hi; ++j)
                    divisor += w[j];
                for (int c = 0; c < blurred; ++c) {
                    std::int64_t sum = 0;
                    const Sample* p = in + static_cast<std::ptrdiff_t>(x) * channels + c;
                    for (int j = lo; j <= hi; ++j)
                        sum += w[j] * p[static_cast<std::ptrdiff_t>(j) * channels];
                    out[static_cast<std::size_t>(x) * channels + c] = static_cast<Sample>(sum / divisor);
                }
            }
            const int across = rowsAcross.fetch_add(1, std::memory_order_relaxed) + 1;
            if (reporter && !report.Report(static_cast<double>(across) / height / 2.0))
                stopped = true;
        }

        // Vertical pass: the work buffer into the destination rows.
        std::vector<Sum>& sums = rowSums;
#pragma omp for schedule(dynamic, 8)
        for (int r = 0; r < height; ++r) {
            if (stopped || failed)
                continue;
            const int lo = r - radius < 0 ? -r : -radius;
            const int hi = r + radius >= height ? height - 1 - r : radius;
            Sum divisor = 0;
            for (int j = lo; j <= hi; ++j)
                divisor += ws[j];
            Sample* out = reinterpret_cast<Sample*>(destinationBits + static_cast<std::size_t>(r) * stride);
            Sum* s = sums.data();
            for (std::size_t begin = 0; begin < rowSamples; begin += chunk) {
                const std::size_t count = std::min(chunk, rowSamples - begin);
                const Sample* centre = work.get() + static_cast<std::size_t>(r) * rowSamples + begin;
                const auto rows = static_cast<std::ptrdiff_t>(rowSamples);
                if (lo == -radius && hi == radius)
                    SumPairs(centre, rows, ws, radius, s, count);
                else
                    SumTaps(centre + lo * rows, rows, ws + lo, hi - lo + 1, s, count);
                Sample* o = out + begin;
                if (blurred == channels) {
                    DivideSums(s, o, count, divisor);
                } else {
                    for (std::size_t x = 0; x < count / channels; ++x) {
                        for (int c = 0; c < blurred; ++c)
                            o[x * channels + c] = static_cast<Sample>(s[x * channels + c] / divisor);
                        for (int c = blurred; c < channels; ++c)
                            o[x * channels + c] = 0;
                    }
                }
            }
            const int down = rowsDown.fetch_add(1, std::memory_order_relaxed) + 1;
            if (reporter && !report.Report((1.0 + static_cast<double>(down) / height) / 2.0))
                stopped = true;
        }
        // The reporter can run out of rows before the others: the end of the range is reached once all
        // rows are done (the loop above ends on a barrier).
        if (reporter && !stopped && !report.Report(1.0))
            stopped = true;
    }
    return stopped || failed ? 0 : 1;
}

// Sums in 32 bits where the largest possible sum fits, else in 64.
template <typename Sample>
int WeightedBlurAnyWidth(const BITMAPINFOHEADER* header, const BYTE* sourceBits, BYTE* destinationBits, int radius,
                         ImagingProgress progress, void* user, double from, double to, int channels, int blurred)
{
    std::int64_t total = 0;
    for (int j = -radius; j <= radius; ++j)
        total += static_cast<std::int64_t>(radius + 1 - std::abs(j)) * (radius + 1 - std::abs(j));
    const std::int64_t maxSample = sizeof(Sample) == 1 ? 255 : 65535;
    if (total * maxSample < (1LL << 31))
        return WeightedBlur<Sample, std::int32_t>(header, sourceBits, destinationBits, radius, progress, user, from, to,
                                                  channels, blurred);
    return WeightedBlur<Sample, std::int64_t>(header, sourceBits, destinationBits, radius, progress, user, from, to,
                                              channels, blurred);
}

bool Accepted(const BITMAPINFOHEADER* header, const BYTE* source, const BYTE* destination, int radius)
{
    return header && source && destination && radius >= 1 && radius <= 248 && header->biWidth != 0 &&
           header->biHeight != 0;
}

} // namespace

int BlurBits(const BITMAPINFOHEADER* header, const BYTE* sourceBits, BYTE* destinationBits, int radius,
             ImagingProgress progress, void* user, double progressFrom, double progressTo)
{
    if (!header)
        return 0;
    switch (header->biBitCount) {
    case 8:
    case 24: return BlurBits8(header, sourceBits, destinationBits, radius, progress, user, progressFrom, progressTo);
    case 16:
    case 64: return BlurBits16(header, sourceBits, destinationBits, radius, progress, user, progressFrom, progressTo);
    default: return 0;
    }
}

int BlurBits8(const BITMAPINFOHEADER* header, const BYTE* sourceBits, BYTE* destinationBits, int radius,
              ImagingProgress progress, void* user, double progressFrom, double progressTo)
{
    if (!Accepted(header, sourceBits, destinationBits, radius) || (header->biBitCount != 8 && header->biBitCount != 24))
        return 0;
    const int channels = header->biBitCount / 8;
    return WeightedBlurAnyWidth<BYTE>(header, sourceBits, destinationBits, radius, progress, user, progressFrom,
                                      progressTo, channels, channels);
}

int BlurBits16(const BITMAPINFOHEADER* header, const BYTE* sourceBits, BYTE* destinationBits, int radius,
               ImagingProgress progress, void* user, double progressFrom, double progressTo)
{
    if (!Accepted(header, sourceBits, destinationBits, radius) ||
        (header->biBitCount != 16 && header->biBitCount != 64))
        return 0;
    const bool grey = header->biBitCount == 16;
    return WeightedBlurAnyWidth<WORD>(header, sourceBits, destinationBits, radius, progress, user, progressFrom,
                                      progressTo, grey ? 1 : 4, grey ? 1 : 3);
}
