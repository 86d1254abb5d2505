#pragma once
// The last scan-line set a filter built, kept with its angle: a filter that renders again at the
// same angle (another slider of its page moved) gets the lines back without walking every pixel.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "imaging/filters/blur/AngledLineSet.h"

#include <memory>

class ScanLineSetCache {
public:
    /// The set for the angle over the source (24-bit), owned by the cache and valid until the next
    /// Get at another angle or Free. A failed build hands back the partial set (its missing lines
    /// are null) and keeps no angle, so the next Get builds again; null only without a set at all.
    AngledLineSet* Get(const CDIBPtr& source, int angle, ImagingProgress progress, void* user);
    void Free();
    /// How many builds Get has started, for callers that watch the cache work.
    int GetBuildCount() const { return m_builds; }

private:
    std::unique_ptr<AngledLineSet> m_set;
    int m_angle = 0;
    bool m_hasAngle = false;
    int m_builds = 0;
};

/// The direction the set's records run for the angle: -1 for 0..135 and 316..359, +1 for 136..315.
int ScanLineDirection(int angle);
