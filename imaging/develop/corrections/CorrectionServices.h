#pragma once
// Services the correction filters call that the edge, perspective and develop filters provide:
// each is reached through a pointer those libraries install, so that the corrections stand below
// them. A missing service makes the step that needs it fail (or, for point mapping, leave points
// where they are), never crash.

#include "imaging/CDIBPtr.h"
#include "imaging/Progress.h"
#include "platform/base/WinTypes.h"

class CDevelopParams;

namespace orquil::corrections {

/// The 3 x 3 Laplacian edge image of an image (the edge filter with its default block).
using EdgeDetectFn = CDIBPtr (*)(const CDIBPtr& source, ImagingProgress progress, void* user);
/// The corners (top-left, top-right, bottom-right, bottom-left) of the perspective-corrected image
/// of that size, straightening included, and the size of their bounding box; false when none.
using PerspectiveQuadFn = bool (*)(SIZE size, const CDevelopParams& settings, POINT quad[4], SIZE* outSize);
/// Points through (or back through) the projective transform of a quadrilateral.
using PerspectivePointsFn = void (*)(SIZE size, const POINT quad[4], POINT* points, int count);

/// Applies a target quadrilateral (x[4], y[4]) of a picture of that size to four points in place.
using TargetQuadFn = void (*)(SIZE size, const double targetX[4], const double targetY[4], double x[4], double y[4]);

/// The perspective step of a region: the region (rect of a picture of size, top-down) corrected by
/// the quadrilateral into the output rectangle; null on failure.
using PerspectiveRegionFn = CDIBPtr (*)(const CDIBPtr& region, SIZE size, const RECT& rect, const POINT quad[4],
                                        const RECT& outputRect, const CDevelopParams& settings, COLORREF fill,
                                        bool plainGeometry);
/// The repair stage's clone and heal strokes rendered into a region (rect, normalised by the
/// developed size); null on failure.
using CloneHealRegionFn = CDIBPtr (*)(const CDIBPtr& region, const CDevelopParams& settings, SIZE developedSize,
                                      const RECT& rect);

struct CorrectionServices {
    EdgeDetectFn edgeDetect = nullptr;
    PerspectiveQuadFn perspectiveQuad = nullptr;
    PerspectivePointsFn perspectiveMap = nullptr;
    PerspectivePointsFn perspectiveUnmap = nullptr;
    TargetQuadFn applyTargetQuad = nullptr;
    PerspectiveRegionFn perspectiveRegion = nullptr;
    CloneHealRegionFn cloneHealRegion = nullptr;
};

/// Installs the services (a field left null keeps what was there); returns the previous set.
CorrectionServices InstallCorrectionServices(const CorrectionServices& services);
/// Replaces the whole set, nulls included (tests restore what they found).
void ReplaceCorrectionServices(const CorrectionServices& services);
const CorrectionServices& GetCorrectionServices();

} // namespace orquil::corrections
