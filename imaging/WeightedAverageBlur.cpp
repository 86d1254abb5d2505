#include "imaging/BlurKernels.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

// 16-bit samples are read as native words: the pixel layouts are little-endian.
static_assert(std::endian::native == std::endian::little);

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
template <typename Sample>
int WeightedBlur(const BITMAPINFOHEADER* header, const BYTE* sourceBits, BYTE* destinationBits, int radius,
                 ImagingProgress progress, void* user, double from, double to, int channels, int blurred)
{
    const int width = std::abs(header->biWidth), height = std::abs(header->biHeight);
    const std::size_t stride = DibStride(width, header->biBitCount);
    const std::size_t rowSamples = static_cast<std::size_t>(width) * channels;
    std::vector<Sample> work;
    try {
        work.resize(rowSamples * static_cast<std::size_t>(height));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    std::vector<std::int64_t> weight(static_cast<std::size_t>(2 * radius + 1));
    for (int j = -radius; j <= radius; ++j)
        weight[static_cast<std::size_t>(j + radius)] = static_cast<std::int64_t>(radius + 1 - std::abs(j)) *
                                                       (radius + 1 - std::abs(j));
    const std::int64_t* w = weight.data() + radius;
    std::int64_t fullSum = 0;
    for (std::int64_t v : weight)
        fullSum += v;
    SubRangeProgress report(progress, user, from, to);

    // Horizontal pass: source rows into the work buffer.
    for (int i = 0; i < height; ++i) {
        const Sample* in = reinterpret_cast<const Sample*>(sourceBits + static_cast<std::size_t>(i) * stride);
        Sample* out = work.data() + static_cast<std::size_t>(i) * rowSamples;
        for (int x = 0; x < width; ++x) {
            const int lo = x - radius < 0 ? -x : -radius;
            const int hi = x + radius >= width ? width - 1 - x : radius;
            std::int64_t divisor = fullSum;
            if (lo != -radius || hi != radius) {
                divisor = 0;
                for (int j = lo; j <= hi; ++j)
                    divisor += w[j];
            }
            for (int c = 0; c < blurred; ++c) {
                std::int64_t sum = 0;
                const Sample* p = in + static_cast<std::ptrdiff_t>(x) * channels + c;
                for (int j = lo; j <= hi; ++j)
                    sum += w[j] * p[static_cast<std::ptrdiff_t>(j) * channels];
                out[static_cast<std::size_t>(x) * channels + c] = static_cast<Sample>(sum / divisor);
            }
        }
        if (!report.Report(static_cast<double>(i) / (2.0 * height)))
            return 0;
    }

    // Vertical pass: the work buffer into the destination rows.
    std::vector<std::int64_t> sums(rowSamples);
    for (int r = 0; r < height; ++r) {
        const int lo = r - radius < 0 ? -r : -radius;
        const int hi = r + radius >= height ? height - 1 - r : radius;
        std::int64_t divisor = 0;
        for (int j = lo; j <= hi; ++j)
            divisor += w[j];
        std::fill(sums.begin(), sums.end(), 0);
        for (int j = lo; j <= hi; ++j) {
            const Sample* row = work.data() + static_cast<std::size_t>(r + j) * rowSamples;
            const std::int64_t wj = w[j];
            for (std::size_t k = 0; k < rowSamples; ++k)
                sums[k] += wj * row[k];
        }
        Sample* out = reinterpret_cast<Sample*>(destinationBits + static_cast<std::size_t>(r) * stride);
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < blurred; ++c)
                out[static_cast<std::size_t>(x) * channels + c] =
                    static_cast<Sample>(sums[static_cast<std::size_t>(x) * channels + c] / divisor);
            for (int c = blurred; c < channels; ++c)
                out[static_cast<std::size_t>(x) * channels + c] = 0;
        }
        if (!report.Report(static_cast<double>(height + r) / (2.0 * height)))
            return 0;
    }
    return 1;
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
    if (!Accepted(header, sourceBits, destinationBits, radius) ||
        (header->biBitCount != 8 && header->biBitCount != 24))
        return 0;
    const int channels = header->biBitCount / 8;
    return WeightedBlur<BYTE>(header, sourceBits, destinationBits, radius, progress, user, progressFrom, progressTo,
                              channels, channels);
}

int BlurBits16(const BITMAPINFOHEADER* header, const BYTE* sourceBits, BYTE* destinationBits, int radius,
               ImagingProgress progress, void* user, double progressFrom, double progressTo)
{
    if (!Accepted(header, sourceBits, destinationBits, radius) ||
        (header->biBitCount != 16 && header->biBitCount != 64))
        return 0;
    const bool grey = header->biBitCount == 16;
    return WeightedBlur<WORD>(header, sourceBits, destinationBits, radius, progress, user, progressFrom, progressTo,
                              grey ? 1 : 4, grey ? 1 : 3);
}
