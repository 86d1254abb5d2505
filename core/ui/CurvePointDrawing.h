#pragma once
// Drawing the curve editor's control points (CurvePoint::Draw is defined here).

#include "core/CSplineCurve.h"

class CDC;

/// CurvePoint::Draw for each point in order.
void DrawCurvePoints(const CurvePointList& list, CDC* dc);
