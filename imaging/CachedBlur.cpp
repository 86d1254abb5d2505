/*
 * Keeps the last blurred picture with its radius and the last grey map with its setting, so that a
 * repeated request need not compute them again. An emptied cache holds a null picture and the
 * value kEmpty.
 */
#include "imaging/FilterCaches.h"

#include "imaging/CGaussianBlur.h"

#include <cmath>

CachedBlur::~CachedBlur() = default;

void CachedBlur::Clear()
{
    m_blurred = CDIBPtr();
    m_radius = kEmpty;
}

// Only the radius is compared. A change of source or integerKernel goes unnoticed here, so Clear
// has to be called for it.
bool CachedBlur::IsCachedFor(float radius) const
{
    return m_blurred.IsValid() && std::fabs(radius - m_radius) < 0.00001f;
}

CDIBPtr CachedBlur::GetBlurred(const CDIBPtr& source, float radius, int integerKernel, ImagingProgress progress,
                               void* user, double rangeStart, double rangeEnd)
{
    if (IsCachedFor(radius))
        return m_blurred;
    Clear();
    CGaussianBlurParams params;
    params.Radius = radius;
    params.IntegerKernel = integerKernel;
    params.progress = progress;
    params.progressUser = user;
    params.progressStart = rangeStart;
    params.progressEnd = rangeEnd;
    CGaussianBlur blur;
    CDIBPtr blurred;
    m_blurred = blur.Apply(blurred, source, params);
    // After a failed blur the radius stays kEmpty and the next request tries again.
    if (m_blurred.IsValid())
        m_radius = radius;
    return m_blurred;
}

CachedGreyMap::~CachedGreyMap() = default;

void CachedGreyMap::Clear()
{
    m_map = CDIBPtr();
    m_setting = kEmpty;
}

void CachedGreyMap::Store(const CDIBPtr& map, int setting)
{
    m_map = map;
    m_setting = map.IsValid() ? setting : kEmpty;
}
