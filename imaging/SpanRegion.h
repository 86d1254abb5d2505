#pragma once
// The crop tools' valid area given by its outline, as integer points round it (the valid part of a
// picture after the geometry corrections). The outline is closed: the points are joined in turn and
// the last back to the first. The answers are those of the polygon crop region
// (PolygonSpanRegion.h); every helper fails (FALSE) for no points, a negative coordinate, or an
// outline without width or height.
//
// Rectangles are in outline pixels with both edges on pixels of the region; one counts as inside
// when it lies within the outline's bounds and its top and bottom rows hold its left and right x
// within their spans. Anchors are the crop handle numbers of the handle kept in place: 0 the whole
// rectangle, 1-4 the top-left, top-right, bottom-left and bottom-right corner, 5-8 the top, left,
// right and bottom edge.

#include "platform/base/WinTypes.h"

BOOL PointInSpanRegion(const POINT* points, int count, POINT point);
/// out = the rectangle when it is inside, else the placement of the same size inside that needs
/// the smallest squared shift; FALSE when none fits.
BOOL MoveRectIntoSpanRegion(const RECT& rect, const POINT* points, int count, RECT* out);
/// Brings the rectangle inside: without a ratio one already inside is left alone; otherwise it is
/// constrained (to the width/height ratio when hasRatio) about its own centre for anchor 0, else
/// with the anchor's corner or edge kept; option keeps the size of a rectangle that fits. The centre
/// is not read: the rectangle's own centre serves. TRUE when the result is inside.
BOOL FitRectIntoSpanRegion(RECT* rect, const POINT* points, int count, POINT centre, BOOL hasRatio, double ratio,
                           int anchor, int option = 0);
/// A large rectangle inside the region (of the ratio when hasRatio) about the centre (the outline's
/// own centre when null); TRUE when one of positive area was found.
BOOL LargestRectInSpanRegion(const POINT* points, int count, const POINT* centre, BOOL hasRatio, double ratio, RECT* out);
