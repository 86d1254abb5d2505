/*
 * Returns the kept line set while the angle repeats and otherwise frees and rebuilds it. Only the
 * angle is compared, so a caller whose picture changes has to call Free before the next Get.
 */
#include "imaging/filters/blur/ScanLineSetCache.h"

#include "imaging/CDIB.h"

#include <new>

AngledLineSet* ScanLineSetCache::Get(const CDIBPtr& source, int angle, ImagingProgress progress, void* user)
{
    if (m_set && m_hasAngle && angle == m_angle)
        return m_set.get();
    Free();
    m_set.reset(new (std::nothrow) AngledLineSet());
    if (!m_set)
        return nullptr;
    m_set->Init(progress, user, 1.0);
    ++m_builds;
    if (source && source->GetBitCount() == 24 &&
        m_set->Build(source->GetWidth(), source->GetHeight(), angle, source->GetHeader(), source->GetBits())) {
        m_angle = angle;
        m_hasAngle = true;
    }
    return m_set.get();
}

void ScanLineSetCache::Free()
{
    if (m_set)
        m_set->Free();
    m_set.reset();
    m_hasAngle = false;
}

int ScanLineDirection(int angle)
{
    // The second modulo brings negative angles into 0..359: -45 becomes 315.
    const int a = ((angle % 360) + 360) % 360;
    return a >= 136 && a <= 315 ? 1 : -1;
}
