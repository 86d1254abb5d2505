/*
 * Carries the four corners of a picture through the perspective and then the straighten rotation,
 * rounds them to whole pixels and measures the box around them. The corner moves themselves are
 * done by the stage operations, which are needed only when one of those settings is in use. On
 * false, neither corners nor outSize has been written.
 */
#include "imaging/develop/TransformedSize.h"

#include "imaging/CDevelopParams.h"
#include "imaging/develop/DevelopStageOperations.h"

#include <algorithm>
#include <cmath>

bool GetTransformedSize(SIZE size, const CDevelopParams& params, POINT corners[4], SIZE* outSize,
                        DevelopStageOperations* operations)
{
    const double w = size.cx, h = size.cy;
    DevelopQuad quad{{{0.0, 0.0}, {w, 0.0}, {w, h}, {0.0, h}}};
    const auto& p = params.Perspective;
    if (p.Horizontal || p.Vertical || p.TrapezoidH || p.TrapezoidV) {
        if (!operations)
            return false;
        operations->TransformPerspectiveCorners(quad, size, p.Horizontal, p.Vertical, p.TrapezoidH, p.TrapezoidV);
    }
    if (params.Rotation.Active && params.Rotation.StraightenAngle != 0.0) {
        if (!operations || !std::isfinite(params.Rotation.StraightenAngle))
            return false;
        operations->RotateCorners(quad, params.Rotation.StraightenAngle);
    }
    long rounded[4][2];
    for (int i = 0; i < 4; ++i) {
        // The tests below are negated comparisons so that a NaN coordinate fails them too.
        const double x = std::round(quad[i].x), y = std::round(quad[i].y);
        // Corners far outside any picture are no size at all.
        if (!(std::fabs(x) < 1e9) || !(std::fabs(y) < 1e9))
            return false;
        rounded[i][0] = static_cast<long>(x);
        rounded[i][1] = static_cast<long>(y);
    }
    long minX = rounded[0][0], maxX = minX, minY = rounded[0][1], maxY = minY;
    for (const auto& c : rounded) {
        minX = std::min(minX, c[0]);
        maxX = std::max(maxX, c[0]);
        minY = std::min(minY, c[1]);
        maxY = std::max(maxY, c[1]);
    }
    if (maxX - minX > 0x7FFFFFFF || maxY - minY > 0x7FFFFFFF)
        return false;
    // Corners (-20, 0), (80, -10), (90, 50) and (-10, 60) have their minimum at -20, -10, so the
    // first becomes (0, 10) and the size is 110 x 70.
    for (int i = 0; i < 4; ++i)
        corners[i] = POINT{static_cast<LONG>(rounded[i][0] - minX), static_cast<LONG>(rounded[i][1] - minY)};
    if (outSize)
        *outSize = SIZE{static_cast<LONG>(maxX - minX), static_cast<LONG>(maxY - minY)};
    return true;
}
