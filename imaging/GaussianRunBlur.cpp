#include "imaging/BlurKernels.h"

#include <omp.h>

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

// One destination row of the column pass: offsets -r..r-1 of the kernel over the source rows.
template <typename Sample, typename Sum>
void SumColumnWindows(const Sample* source, std::ptrdiff_t rowStep, int height, int y, int r,
                      const std::vector<std::int32_t>& kernel, const std::vector<std::int64_t>& prefix,
                      std::vector<Sum>& sums, Sample* out)
{
    const std::size_t count = sums.size();
    Sum* s = sums.data();
    std::fill(s, s + count, Sum(0));
    for (int t = 0; t < 2 * r; ++t) {
        const int row = y + t - r < 0 ? 0 : (y + t - r >= height ? height - 1 : y + t - r);
        const Sample* in = source + row * rowStep;
        const Sum k = kernel[static_cast<std::size_t>(t)];
#pragma omp simd
        for (std::size_t i = 0; i < count; ++i)
            s[i] += k * in[i];
    }
    const Sum divisor = static_cast<Sum>(prefix[static_cast<std::size_t>(2 * r)]);
    for (std::size_t i = 0; i < count; ++i)
        out[i] = static_cast<Sample>(s[i] / divisor);
}

// Lines of a pass are shared out among threads in contiguous blocks; only the calling thread
// reports, as if every thread were as far as it is.
int ScaledProgress(int done, int limit)
{
    const long long scaled = static_cast<long long>(done) * omp_get_num_threads();
    return static_cast<int>(scaled < limit ? scaled : limit);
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

    // Columns: each destination row sums its window of source rows tap by tap over the whole row,
    // which reads memory in order and vectorises; the ends repeat the first and last rows.
    const std::ptrdiff_t rowStep = static_cast<std::ptrdiff_t>(stride / sizeof(Sample));
    const std::size_t rowSamples = static_cast<std::size_t>(width) * channels;
    const auto* source = reinterpret_cast<const Sample*>(sourceBits);
    auto* destination = reinterpret_cast<Sample*>(destinationBits);
    const bool narrow = (sizeof(Sample) == 1 ? 255LL : 65535LL) * prefix[static_cast<std::size_t>(2 * r)] < (1LL << 31);
    std::atomic<bool> stopped{false};
    std::atomic<bool> failed{false};
#pragma omp parallel
    {
        std::vector<std::int32_t> sums32;
        std::vector<std::int64_t> sums64;
        std::unique_ptr<LineBlur> blur;
        try {
            (narrow ? sums32.resize(rowSamples) : sums64.resize(rowSamples));
            blur = std::make_unique<LineBlur>(kernel, prefix, r, sizeof(Sample) == 1 ? 255 : 65535);
        } catch (const std::bad_alloc&) {
            failed = true;
        }
#pragma omp for schedule(static)
        for (int y = 0; y < height; ++y) {
            if (stopped || failed)
                continue;
            Sample* out = destination + y * rowStep;
            if (narrow)
                SumColumnWindows(source, rowStep, height, y, r, kernel, prefix, sums32, out);
            else
                SumColumnWindows(source, rowStep, height, y, r, kernel, prefix, sums64, out);
            if (omp_get_thread_num() == 0 && progress &&
                progress(user, ScaledProgress(static_cast<int>(static_cast<long long>(y) * width / height), width - 1),
                         2 * width) == 0)
                stopped = true;
        }
        // Rows, in place.
#pragma omp for schedule(static)
        for (int i = 0; i < height; ++i) {
            if (stopped || failed)
                continue;
            Sample* row = destination + i * rowStep;
            try {
                for (int c = 0; c < channels; ++c)
                    blur->Run(row + c, width, channels);
            } catch (const std::bad_alloc&) {
                failed = true;
                continue;
            }
            if (omp_get_thread_num() == 0 && progress &&
                progress(user, height + ScaledProgress(i, height - 1), 2 * height) == 0)
                stopped = true;
        }
    }
    return stopped || failed ? 0 : 1;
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
