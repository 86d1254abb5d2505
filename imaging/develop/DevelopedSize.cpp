#include "imaging/develop/DevelopedSize.h"

#include "imaging/CDevelopParams.h"
#include "imaging/develop/DevelopRequest.h"
#include "imaging/develop/DevelopSettingsTests.h"
#include "imaging/develop/DevelopStageOperations.h"
#include "imaging/develop/TransformedSize.h"
#include "imaging/filters/adjust/CFreeAngleRotate.h"

#include <algorithm>

namespace {

LONG CroppedSide(double fraction, LONG side)
{
    const double v = fraction * side + 0.5;
    // Crops that are no number or far past the picture give no side at all rather than garbage.
    if (!(v >= 0))
        return 0;
    return static_cast<LONG>(std::min(v, 2147483647.0));
}

SIZE DevelopedWithOrientation(SIZE size, const CDevelopParams& s, const DevelopRequest& r, bool withOrientation,
                              DevelopStageOperations* ops)
{
    int angle = QuarterTurnAngle(s);
    if (withOrientation && r.isRaw)
        angle += r.rawSettings.orientation;
    if (angle != 0 && (angle / 90) % 2 != 0)
        std::swap(size.cx, size.cy);
    if (IsPerspectiveActive(s)) {
        POINT corners[4];
        SIZE bounds{};
        if (GetTransformedSize(size, s, corners, &bounds, ops ? ops : GetDevelopStageOperations()))
            size = bounds;
    } else if (s.Rotation.Active && s.Rotation.StraightenAngle != 0) {
        size = GetRotatedSize(size.cx, size.cy, s.Rotation.StraightenAngle);
    }
    if (IsCropActive(s)) {
        const LONG w = CroppedSide(s.Crop.Right - s.Crop.Left, size.cx);
        const LONG h = CroppedSide(s.Crop.Bottom - s.Crop.Top, size.cy);
        size = SIZE{w, h};
    }
    return size;
}

} // namespace

int QuarterTurnAngle(const CDevelopParams& s)
{
    if (!s.Rotation.Active)
        return 0;
    switch (s.Rotation.Rotate90) {
    case 1:
        return 90;
    case 2:
        return 180;
    case -1:
        return -90;
    default:
        return 0;
    }
}

SIZE GetDevelopedSize(SIZE size, int mode, const CDevelopParams& settings, const DevelopRequest& request,
                      DevelopStageOperations* operations)
{
    if (!IsGeometryActive(settings, request) || (mode != 0 && mode != 3))
        return size;
    return DevelopedWithOrientation(size, settings, request, true, operations);
}

SIZE GetFittingSourceSize(SIZE target, SIZE source, const CDevelopParams& settings, const DevelopRequest& request,
                          DevelopStageOperations* operations)
{
    if (!IsGeometryActive(settings, request))
        return target;
    auto fits = [&](SIZE s) { return s.cx <= target.cx && s.cy <= target.cy; };
    if (fits(source))
        return source;
    auto candidate = [&](int k) {
        return k == 0 ? source
                      : SIZE{static_cast<LONG>(static_cast<long long>(source.cx) * (100 - k) / 100),
                             static_cast<LONG>(static_cast<long long>(source.cy) * (100 - k) / 100)};
    };
    for (int k = 0; k <= 98; ++k)
        if (fits(DevelopedWithOrientation(candidate(k), settings, request, true, operations)))
            return candidate(k <= 1 ? 0 : k - 1);
    return candidate(97);
}
