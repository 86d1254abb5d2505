#include "imaging/BlurKernels.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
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

void EncodeRuns8(const BYTE* samples, SampleRun* runs, int count, int step)
{
    for (int i = count - 1; i >= 0; --i) {
        const int value = samples[static_cast<std::ptrdiff_t>(i) * step];
        const bool continues = i + 1 < count && runs[i + 1].value == value;
        runs[i] = SampleRun{continues ? runs[i + 1].length + 1 : 1, value};
    }
}

void EncodeRuns16(const WORD* samples, SampleRun* runs, int count, int step)
{
    for (int i = count - 1; i >= 0; --i) {
        const int value = samples[static_cast<std::ptrdiff_t>(i) * step];
        const bool continues = i + 1 < count && runs[i + 1].value == value;
        runs[i] = SampleRun{continues ? runs[i + 1].length + 1 : 1, value};
    }
}

namespace {

// One line of samples (a column or a row of one channel), blurred with offsets -r..r-1 of the
// kernel; samples beyond the ends repeat the end samples. q holds the kernel's prefix sums.
class LineBlur {
public:
    LineBlur(const std::vector<std::int64_t>& prefix, int r) : m_q(prefix), m_r(r) {}

    template <typename Sample> void Run(Sample* line, int count, std::ptrdiff_t step)
    {
        m_runs.resize(static_cast<std::size_t>(count));
        if constexpr (sizeof(Sample) == 1)
            EncodeRuns8(line, m_runs.data(), count, static_cast<int>(step));
        else
            EncodeRuns16(line, m_runs.data(), count, static_cast<int>(step));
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

private:
    // Kernel weight of window positions [from, to) around position l.
    std::int64_t Weight(int from, int to, int l) const
    {
        return m_q[static_cast<std::size_t>(to - l + m_r)] - m_q[static_cast<std::size_t>(from - l + m_r)];
    }

    const std::vector<std::int64_t>& m_q;
    int m_r;
    std::vector<SampleRun> m_runs;
};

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
        prefix[static_cast<std::size_t>(t + 1)] = prefix[static_cast<std::size_t>(t)] + kernel[static_cast<std::size_t>(t)];
    if (prefix[static_cast<std::size_t>(2 * r)] <= 0)
        return 0;
    LineBlur blur(prefix, r);

    // Columns: copy each column's samples into a line, blur it, and write it to the destination.
    std::vector<Sample> column(static_cast<std::size_t>(height));
    const std::ptrdiff_t rowStep = static_cast<std::ptrdiff_t>(stride / sizeof(Sample));
    for (int i = 0; i < width; ++i) {
        for (int c = 0; c < channels; ++c) {
            const Sample* in = reinterpret_cast<const Sample*>(sourceBits) + static_cast<std::ptrdiff_t>(i) * channels + c;
            for (int y = 0; y < height; ++y)
                column[static_cast<std::size_t>(y)] = in[y * rowStep];
            blur.Run(column.data(), height, 1);
            Sample* out = reinterpret_cast<Sample*>(destinationBits) + static_cast<std::ptrdiff_t>(i) * channels + c;
            for (int y = 0; y < height; ++y)
                out[y * rowStep] = column[static_cast<std::size_t>(y)];
        }
        if (progress && progress(user, i, 2 * width) == 0)
            return 0;
    }
    // Rows, in place.
    for (int i = 0; i < height; ++i) {
        Sample* row = reinterpret_cast<Sample*>(destinationBits + static_cast<std::size_t>(i) * stride);
        for (int c = 0; c < channels; ++c)
            blur.Run(row + c, width, channels);
        if (progress && progress(user, height + i, 2 * height) == 0)
            return 0;
    }
    return 1;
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
