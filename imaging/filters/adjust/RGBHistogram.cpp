#include "imaging/filters/adjust/RGBHistogram.h"

#include "imaging/CDIB.h"
#include "imaging/Histogram.h"

#include <algorithm>
#include <new>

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
    if (!picture.IsGreyscale())
        return ComputeHistograms(image, Red(), Green(), Blue(), Luminance(), progress, user) ? 1 : 0;
    for (std::int32_t* array : {Red(), Green(), Blue()})
        std::fill_n(array, bins, 0);
    switch (picture.GetBitCount()) {
    case 8:
        return ComputeIndexHistogram(image, Luminance(), progress, user) ? 1 : 0;
    case 16:
        return ComputeHistogram16(image, Luminance(), progress, user) ? 1 : 0;
    default:
        return 0;
    }
}
