#pragma once
// Filling shapes into 8-bit masks with the pixel edges the selection tools have always had: a
// rectangle leaves out its right and bottom edge, an ellipse fills the one inscribed in the same
// rectangle, and a polygon is filled by the alternate (even-odd) rule with its outline drawn as
// well. Everything is clipped to the mask; rows are given from the top.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <vector>

namespace orquil::canvas {

/// Pixels x in [left, right), y in [top, bottom) become value.
void FillMaskRect(const CDIBPtr& mask, const RECT& rect, BYTE value);
/// The ellipse inscribed in the rectangle (right and bottom edge left out) becomes value.
void FillMaskEllipse(const CDIBPtr& mask, const RECT& rect, BYTE value);
/// The even-odd interior and the outline of the closed polygon become value.
void FillMaskPolygon(const CDIBPtr& mask, const std::vector<POINT>& points, BYTE value);

} // namespace orquil::canvas
