#include "imaging/filters/adjust/RGBHistogram.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/Histogram.h"
#include "imaging/filters/adjust/TeamSize.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <vector>

void RGBHistogram::Free()
{
    m_red.reset();
    m_green.reset();
    m_blue.reset();
    m_luminance.reset();
    m_bins = 0;
}

int RGBHistogram::Allocate(int binCount)
{
    if (binCount <= 0)
        return 0;
    // Arrays of another size would be counted past their end: a new bin count starts afresh.
    if (m_bins != binCount)
        Free();
    m_bins = binCount;
    for (auto* array : {&m_red, &m_green, &m_blue, &m_luminance}) {
        if (*array)
            continue;
        array->reset(new (std::nothrow) std::int32_t[static_cast<std::size_t>(binCount)]());
        if (!*array)
            return 0;
    }
    return 1;
}

int RGBHistogram::IsValidFor(int width, int height, int force) const
{
    if (!m_red || !m_green || !m_blue || !m_luminance)
        return 0;
    return force || (width == m_width && height == m_height) ? 1 : 0;
}

bool RGBHistogram::CountInStrips(const CDIBPtr& image, int bins)
{
    // Strips are views of a contiguous picture, each counted by the core's routine on its own
    // thread into its own arrays; a stop could not be shared, so only runs without progress split.
    // Each strip clears and sums four arrays of the bin count, so a strip must hold a few pixels a
    // bin to pay for them: 64-bit pictures split only when large.
    const CDIB& picture = *image.Get();
    const int height = picture.GetHeight();
    const long long pixels = static_cast<long long>(picture.GetWidth()) * height;
    const long long worthwhile = std::max(1LL, pixels / (8LL * bins));
    // No more strips than threads that pay for waking (one for every 65536 pixels).
    const int team = orquil::imaging::TeamForSamples(static_cast<std::size_t>(pixels));
    const int strips = static_cast<int>(std::min<long long>({team, height / 16, worthwhile}));
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (strips < 2 || !factory || !picture.IsContiguous() || picture.GetImageSize() > 0xFFFFFFFFu)
        return false;
    const std::size_t size = static_cast<std::size_t>(bins);
    std::vector<std::unique_ptr<std::int32_t[]>> counts;
    std::vector<CDIBPtr> views;
    try {
        for (int i = 0; i < strips; ++i) {
            // Cleared by the thread that counts into it.
            counts.emplace_back(new (std::nothrow) std::int32_t[4 * size]);
            if (!counts.back())
                return false;
            const int first = height * i / strips, end = height * (i + 1) / strips;
            views.push_back(factory->GetDIBView(picture.GetWidth(), end - first, picture.GetBitCount(),
                                                picture.GetNumColors(), picture.GetPalette(), false, image,
                                                static_cast<std::uint32_t>(first * picture.GetStride())));
            if (!views.back())
                return false;
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::atomic<bool> failed{false};
#pragma omp parallel for schedule(static, 1) num_threads(strips)
    for (int i = 0; i < strips; ++i) {
        std::int32_t* c = counts[static_cast<std::size_t>(i)].get();
        std::fill_n(c, 4 * size, 0);
        if (!ComputeHistograms(views[static_cast<std::size_t>(i)], c, c + size, c + 2 * size, c + 3 * size, nullptr,
                               nullptr))
            failed = true;
    }
    if (failed)
        return false;
    std::int32_t* arrays[4] = {Red(), Green(), Blue(), Luminance()};
    const auto total = static_cast<long long>(4 * size);
#pragma omp parallel for schedule(static) num_threads(strips) if (bins > 256)
    for (long long at = 0; at < total; ++at) {
        std::int32_t sum = 0;
        for (const auto& strip : counts)
            sum += strip[static_cast<std::size_t>(at)];
        arrays[at / bins][at % bins] = sum;
    }
    return true;
}

int RGBHistogram::Compute(const CDIBPtr& image, ImagingProgress progress, void* user)
{
    if (!image.IsValid())
        return 0;
    const CDIB& picture = *image.Get();
    const int bins = picture.GetBitCount() == 64 ? 65536 : 256;
    if (!Allocate(bins))
        return 0;
    m_width = picture.GetWidth();
    m_height = picture.GetHeight();
    if (!picture.IsGreyscale()) {
        if (!progress && CountInStrips(image, bins))
            return 1;
        return ComputeHistograms(image, Red(), Green(), Blue(), Luminance(), progress, user) ? 1 : 0;
    }
    for (std::int32_t* array : {Red(), Green(), Blue()})
        std::fill_n(array, bins, 0);
    switch (picture.GetBitCount()) {
    case 8: return ComputeIndexHistogram(image, Luminance(), progress, user) ? 1 : 0;
    case 16: return ComputeHistogram16(image, Luminance(), progress, user) ? 1 : 0;
    default: return 0;
    }
}
