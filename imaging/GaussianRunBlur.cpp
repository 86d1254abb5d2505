#include "imaging/BlurKernels.h"

#include "imaging/WindowSums.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

// 16-bit samples are read as native words: the pixel layouts are little-endian.
static_assert(std::endian::native == std::endian::little);

using orquil::imaging::AddTap;
using orquil::imaging::DivideSums;
using orquil::imaging::SumPairs;

std::vector<std::int32_t> BuildGaussianKernel(double sigma, int* halfSize)
{
    const int r = static_cast<int>(std::ceil(std::sqrt(-std::log(1.0 / 255.0) * 2.0 * sigma * sigma)));
    std::vector<std::int32_t> kernel(static_cast<std::size_t>(2 * r + 1));
    kernel[static_cast<std::size_t>(r)] = 255;
    for (int i = 1; i <= r; ++i) {
        const auto k = static_cast<std::int32_t>(255.0 * std::exp(-static_cast<double>(i) * i / (2.0 * sigma * sigma)));
        kernel[static_cast<std::size_t>(r + i)] = k;
        kernel[static_cast<std::size_t>(r - i)] = k;
    }
    if (halfSize)
        *halfSize = r;
    return kernel;
}

namespace {

template <typename Sample> void EncodeRuns(const Sample* samples, SampleRun* runs, int count, int step)
{
    for (int i = count - 1; i >= 0; --i) {
        const int value = samples[static_cast<std::ptrdiff_t>(i) * step];
        const bool continues = i + 1 < count && runs[i + 1].value == value;
        runs[i] = SampleRun{continues ? runs[i + 1].length + 1 : 1, value};
    }
}

} // namespace

void EncodeRuns8(const BYTE* samples, SampleRun* runs, int count, int step)
{
    EncodeRuns(samples, runs, count, step);
}

void EncodeRuns16(const WORD* samples, SampleRun* runs, int count, int step)
{
    EncodeRuns(samples, runs, count, step);
}

namespace {

// One line of samples (a column or a row of one channel), blurred with offsets -r..r-1 of the
// kernel; samples beyond the ends repeat the end samples. Lines of few runs of equal samples are
// summed run by run through the kernel's prefix sums; busier lines tap by tap, which vectorises.
// Both give the same integers.
class LineBlur {
public:
    LineBlur(const std::vector<std::int32_t>& kernel, const std::vector<std::int64_t>& prefix, int r, int maxSample)
        : m_k(kernel), m_q(prefix), m_r(r),
          m_narrow(static_cast<std::int64_t>(maxSample) * prefix[static_cast<std::size_t>(2 * r)] < (1LL << 31))
    {
    }

    template <typename Sample> void Run(Sample* line, int count, std::ptrdiff_t step)
    {
        m_runs.resize(static_cast<std::size_t>(count));
        if constexpr (sizeof(Sample) == 1)
            EncodeRuns8(line, m_runs.data(), count, static_cast<int>(step));
        else
            EncodeRuns16(line, m_runs.data(), count, static_cast<int>(step));
        int runs = 1;
        for (int i = 1; i < count; ++i)
            runs += m_runs[static_cast<std::size_t>(i - 1)].length == 1;
        if (runs * 8 <= count)
            RunByRuns(line, count, step);
        else if (m_narrow)
            RunByTaps<Sample, std::int32_t>(line, count, step);
        else
            RunByTaps<Sample, std::int64_t>(line, count, step);
    }

private:
    template <typename Sample> void RunByRuns(Sample* line, int count, std::ptrdiff_t step)
    {
        const std::int64_t divisor = m_q[static_cast<std::size_t>(2 * m_r)];
        for (int l = 0; l < count; ++l) {
            // Window positions l - r .. l + r - 1 map to prefix indexes 0 .. 2r.
            int position = l - m_r;
            const int end = l + m_r;
            std::int64_t sum = 0;
            if (position < 0) {
                const int stop = end < 0 ? end : 0;
                sum += static_cast<std::int64_t>(m_runs[0].value) * Weight(position, stop, l);
                position = stop;
            }
            while (position < end && position < count) {
                const SampleRun& run = m_runs[static_cast<std::size_t>(position)];
                const int stop = position + run.length < end ? position + run.length : end;
                sum += static_cast<std::int64_t>(run.value) * Weight(position, stop, l);
                position = stop;
            }
            if (position < end)
                sum += static_cast<std::int64_t>(m_runs[static_cast<std::size_t>(count - 1)].value) *
                       Weight(position, end, l);
            line[static_cast<std::ptrdiff_t>(l) * step] = static_cast<Sample>(sum / divisor);
        }
    }

    template <typename Sample, typename Sum> void RunByTaps(Sample* line, int count, std::ptrdiff_t step)
    {
        const std::size_t padded = static_cast<std::size_t>(count) + 2 * static_cast<std::size_t>(m_r);
        m_padded.resize(padded);
        for (std::size_t i = 0; i < padded; ++i) {
            const long long at = static_cast<long long>(i) - m_r;
            m_padded[i] = m_runs[static_cast<std::size_t>(at < 0 ? 0 : (at >= count ? count - 1 : at))].value;
        }
        std::vector<Sum>& sums = Sums<Sum>();
        sums.assign(static_cast<std::size_t>(count), 0);
        Sum* out = sums.data();
        for (int t = 0; t < 2 * m_r; ++t) {
            const Sum k = m_k[static_cast<std::size_t>(t)];
            const std::int32_t* in = m_padded.data() + t;
#pragma omp simd
            for (int l = 0; l < count; ++l)
                out[l] += k * in[l];
        }
        const Sum divisor = static_cast<Sum>(m_q[static_cast<std::size_t>(2 * m_r)]);
        for (int l = 0; l < count; ++l)
            line[static_cast<std::ptrdiff_t>(l) * step] = static_cast<Sample>(out[l] / divisor);
    }

    template <typename Sum> std::vector<Sum>& Sums()
    {
        if constexpr (sizeof(Sum) == 4)
            return m_sums32;
        else
            return m_sums64;
    }

    // Kernel weight of window positions [from, to) around position l.
    std::int64_t Weight(int from, int to, int l) const
    {
        return m_q[static_cast<std::size_t>(to - l + m_r)] - m_q[static_cast<std::size_t>(from - l + m_r)];
    }

    const std::vector<std::int32_t>& m_k;
    const std::vector<std::int64_t>& m_q;
    int m_r;
    bool m_narrow; // every sum fits 32 bits
    std::vector<SampleRun> m_runs;
    std::vector<std::int32_t> m_padded;
    std::vector<std::int32_t> m_sums32;
    std::vector<std::int64_t> m_sums64;
};

// The kernel's taps -r..r-1 as weights of the window sums: weight[j] for the samples j either side
// of the centre (the kernel is symmetric) for j < r, and the lone tap r before it.
template <typename Sum> struct WindowWeights {
    std::vector<Sum> taps;      // k(-r) .. k(r - 1), the order of the offsets
    const Sum* pairs = nullptr; // pairs[j]: offsets -j and +j, j = 0..r-1
    Sum lone = 0;               // offset -r
    Sum divisor = 0;
};

// One destination row of the column pass: offsets -r..r-1 of the kernel over the source rows, a
// chunk of the row at a time so that its sums stay in the first-level cache. Inside the picture
// the rows either side of the centre are summed in pairs; near its ends the first and last rows repeat.
template <typename Sample, typename Sum>
void BlurColumnsOfRow(const Sample* source, std::ptrdiff_t rowStep, int height, int y, int r,
                      const WindowWeights<Sum>& w, std::size_t rowSamples, std::size_t chunk, Sum* sums, Sample* out)
{
    const bool inside = y - r >= 0 && y + r - 1 < height;
    for (std::size_t begin = 0; begin < rowSamples; begin += chunk) {
        const std::size_t count = std::min(chunk, rowSamples - begin);
        if (inside) {
            const Sample* centre = source + y * rowStep + begin;
            SumPairs(centre, rowStep, w.pairs, r - 1, sums, count);
            AddTap(centre - r * rowStep, w.lone, sums, count);
        } else {
            std::fill(sums, sums + count, Sum(0));
            for (int t = 0; t < 2 * r; ++t) {
                const int row = y + t - r < 0 ? 0 : (y + t - r >= height ? height - 1 : y + t - r);
                AddTap(source + row * rowStep + begin, w.taps[static_cast<std::size_t>(t)], sums, count);
            }
        }
        DivideSums(sums, out + begin, count, w.divisor);
    }
}

// Lines this busy are summed tap by tap; fewer runs of equal samples go run by run.
bool IsBusyLine(int runs, int count)
{
    return runs * 8 > count;
}

template <typename Sample> bool IsBusyChannel(const Sample* row, int width, int channels, int c)
{
    int runs = 1;
    for (int x = 1; x < width; ++x)
        runs += row[x * channels + c] != row[(x - 1) * channels + c];
    return IsBusyLine(runs, width);
}

// One row of the row pass, in place. Where any channel is busy, the row (its ends repeated r pixels
// out) is summed for all channels at once in pairs of taps, which costs no more than that channel
// alone; else each channel run by run.
template <typename Sample, typename Sum>
void BlurRow(Sample* row, int width, int channels, int r, const WindowWeights<Sum>& w, std::size_t chunk,
             std::vector<Sample>& padded, Sum* sums, LineBlur& blur)
{
    bool busy = false;
    for (int c = 0; c < channels && !busy; ++c)
        busy = IsBusyChannel(row, width, channels, c);
    if (!busy) {
        for (int c = 0; c < channels; ++c)
            blur.Run(row + c, width, channels);
        return;
    }
    const std::size_t ch = static_cast<std::size_t>(channels);
    const std::size_t rowSamples = static_cast<std::size_t>(width) * ch;
    padded.resize(rowSamples + 2 * static_cast<std::size_t>(r) * ch);
    Sample* p = padded.data();
    for (int x = 0; x < r; ++x)
        std::copy(row, row + ch, p + static_cast<std::size_t>(x) * ch);
    std::copy(row, row + rowSamples, p + static_cast<std::size_t>(r) * ch);
    for (int x = 0; x < r; ++x)
        std::copy(row + rowSamples - ch, row + rowSamples, p + rowSamples + static_cast<std::size_t>(r + x) * ch);
    const auto step = static_cast<std::ptrdiff_t>(ch);
    for (std::size_t begin = 0; begin < rowSamples; begin += chunk) {
        const std::size_t count = std::min(chunk, rowSamples - begin);
        const Sample* centre = p + static_cast<std::size_t>(r) * ch + begin;
        SumPairs(centre, step, w.pairs, r - 1, sums, count);
        AddTap(centre - r * step, w.lone, sums, count);
        DivideSums(sums, row + begin, count, w.divisor);
    }
}

template <typename Sample, typename Sum>
int GaussianPasses(const Sample* source, Sample* destination, std::ptrdiff_t rowStep, int width, int height,
                   int channels, int r, const std::vector<std::int32_t>& kernel,
                   const std::vector<std::int64_t>& prefix, ImagingProgress progress, void* user)
{
    WindowWeights<Sum> w;
    w.taps.assign(kernel.begin(), kernel.begin() + 2 * r);
    w.pairs = w.taps.data() + r;
    w.lone = w.taps[0];
    w.divisor = static_cast<Sum>(prefix[static_cast<std::size_t>(2 * r)]);
    const std::size_t rowSamples = static_cast<std::size_t>(width) * channels;
    // A run of sums small enough to stay in the first-level cache while every tap is added.
    const std::size_t chunk = std::size_t{512} * channels;
    std::atomic<bool> stopped{false};
    std::atomic<bool> failed{false};
    std::atomic<int> rowsDown{0}, rowsAcross{0};
    // The reporter's calls: done capped at last, each value once; false when the callback cancels.
    int reportedTotal = 0, reported = -1;
    const auto Report = [&](int done, int last, int total) {
        if (!progress)
            return true;
        done = done < last ? done : last;
        if (total == reportedTotal && done <= reported)
            return true;
        reportedTotal = total;
        reported = done;
        return progress(user, done, total) != 0;
    };
#pragma omp parallel
    {
        // Rows are handed out a few at a time, so a thread slowed by other work on the machine holds
        // up no one at the end of a pass; only the calling thread reports, the rows done by all.
        const bool reporter = omp_get_thread_num() == 0;
        std::vector<Sum> sums;
        std::vector<Sample> padded;
        std::unique_ptr<LineBlur> blur;
        try {
            sums.resize(std::min(chunk, rowSamples));
            blur = std::make_unique<LineBlur>(kernel, prefix, r, sizeof(Sample) == 1 ? 255 : 65535);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
        // Columns: each destination row sums its window of source rows along the row, which reads
        // memory in order and vectorises.
#pragma omp for schedule(dynamic, 8)
        for (int y = 0; y < height; ++y) {
            if (stopped || failed)
                continue;
            BlurColumnsOfRow(source, rowStep, height, y, r, w, rowSamples, chunk, sums.data(),
                             destination + y * rowStep);
            const int done = rowsDown.fetch_add(1, std::memory_order_relaxed);
            if (reporter &&
                !Report(static_cast<int>(static_cast<long long>(done) * width / height), width - 1, 2 * width))
                stopped = true;
        }
        // The reporter can run out of rows before the others: the pass's end is reported once all
        // its rows are done (the loop ends on a barrier).
        if (reporter && !stopped && !failed && !Report(width - 1, width - 1, 2 * width))
            stopped = true;
            // Rows, in place.
#pragma omp for schedule(dynamic, 8)
        for (int i = 0; i < height; ++i) {
            if (stopped || failed)
                continue;
            try {
                BlurRow(destination + i * rowStep, width, channels, r, w, chunk, padded, sums.data(), *blur);
            } catch (const std::bad_alloc&) {
                failed = true;
                continue;
            }
            const int done = rowsAcross.fetch_add(1, std::memory_order_relaxed);
            if (reporter && !Report(height + done, 2 * height - 1, 2 * height))
                stopped = true;
        }
        if (reporter && !stopped && !failed && !Report(2 * height - 1, 2 * height - 1, 2 * height))
            stopped = true;
    }
    return stopped || failed ? 0 : 1;
}

template <typename Sample>
int GaussianBlur(const BITMAPINFOHEADER* header, const BYTE* sourceBits, BYTE* destinationBits, double radius,
                 ImagingProgress progress, void* user, int channels)
{
    const int width = std::abs(header->biWidth), height = std::abs(header->biHeight);
    const std::size_t stride = DibStride(width, header->biBitCount);
    if (!(radius > 0)) {
        std::memcpy(destinationBits, sourceBits, stride * static_cast<std::size_t>(height));
        return 1;
    }
    if (radius > 4194304.0) // a kernel wider than any image this could serve
        return 0;
    const double sigma = radius / std::sqrt(2.0 * std::log(255.0));
    int r = 0;
    const std::vector<std::int32_t> kernel = BuildGaussianKernel(sigma, &r);
    std::vector<std::int64_t> prefix(static_cast<std::size_t>(2 * r + 1));
    for (int t = 0; t < 2 * r; ++t)
        prefix[static_cast<std::size_t>(t + 1)] =
            prefix[static_cast<std::size_t>(t)] + kernel[static_cast<std::size_t>(t)];
    if (prefix[static_cast<std::size_t>(2 * r)] <= 0)
        return 0;

    const std::ptrdiff_t rowStep = static_cast<std::ptrdiff_t>(stride / sizeof(Sample));
    const auto* source = reinterpret_cast<const Sample*>(sourceBits);
    auto* destination = reinterpret_cast<Sample*>(destinationBits);
    // Sums in 32 bits where the largest possible one fits.
    const bool narrow = (sizeof(Sample) == 1 ? 255LL : 65535LL) * prefix[static_cast<std::size_t>(2 * r)] < (1LL << 31);
    if (narrow)
        return GaussianPasses<Sample, std::int32_t>(source, destination, rowStep, width, height, channels, r, kernel,
                                                    prefix, progress, user);
    return GaussianPasses<Sample, std::int64_t>(source, destination, rowStep, width, height, channels, r, kernel,
                                                prefix, progress, user);
}

bool Given(const BITMAPINFOHEADER* header, const BYTE* source, const BYTE* destination)
{
    return header && source && destination && header->biWidth != 0 && header->biHeight != 0;
}

} // namespace

int GaussianBlurBits8(const BITMAPINFOHEADER* header, const BYTE* sourceBits, BYTE* destinationBits, double radius,
                      ImagingProgress progress, void* user)
{
    if (!Given(header, sourceBits, destinationBits) ||
        (header->biBitCount != 8 && header->biBitCount != 24 && header->biBitCount != 32))
        return 0;
    try {
        return GaussianBlur<BYTE>(header, sourceBits, destinationBits, radius, progress, user, header->biBitCount / 8);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

int GaussianBlurBits64(const BITMAPINFOHEADER* header, const BYTE* sourceBits, BYTE* destinationBits, double radius,
                       ImagingProgress progress, void* user)
{
    if (!Given(header, sourceBits, destinationBits) || header->biBitCount != 64)
        return 0;
    try {
        return GaussianBlur<WORD>(header, sourceBits, destinationBits, radius, progress, user, 4);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
