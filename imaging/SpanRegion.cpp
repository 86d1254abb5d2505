/*
 * Answers the crop tools' questions about an outline by closing it and passing it to the polygon
 * region functions. Each call builds its own closed copy, so nothing is kept between calls and the
 * caller's points are not changed.
 */
#include "imaging/SpanRegion.h"

#include "imaging/filters/blur/PolygonSpanRegion.h"

#include <vector>

namespace {

// The polygon region joins the points in turn; an outline here is closed, so the first point ends
// it again.
std::vector<POINT> ClosedOutline(const POINT* points, int count)
{
    std::vector<POINT> outline;
    if (!points || count <= 0)
        return outline;
    outline.assign(points, points + count);
    // An outline that already ends on its first point gets no second one: (0,0) (9,0) (9,9) grows
    // to four points, and the same list with (0,0) at its end stays at four. A single point is
    // left alone.
    if (count > 1 && (points[0].x != points[count - 1].x || points[0].y != points[count - 1].y))
        outline.push_back(points[0]);
    return outline;
}

} // namespace

BOOL PointInSpanRegion(const POINT* points, int count, POINT point)
{
    const std::vector<POINT> outline = ClosedOutline(points, count);
    return IsPointInPolygon(outline.data(), static_cast<int>(outline.size()), point) ? TRUE : FALSE;
}

BOOL MoveRectIntoSpanRegion(const RECT& rect, const POINT* points, int count, RECT* out)
{
    const std::vector<POINT> outline = ClosedOutline(points, count);
    return FitRectInPolygon(rect, outline.data(), static_cast<int>(outline.size()), out) ? TRUE : FALSE;
}

BOOL FitRectIntoSpanRegion(RECT* rect, const POINT* points, int count, POINT centre, BOOL hasRatio, double ratio,
                           int anchor, int option)
{
    (void)centre; // the whole rectangle is constrained about its own centre
    const std::vector<POINT> outline = ClosedOutline(points, count);
    // A ratio of zero, below zero or NaN fails the comparison and leaves the shape free, even with
    // hasRatio set.
    const int lock = hasRatio && ratio > 0 ? 1 : 0;
    return ConstrainRectInPolygon(rect, outline.data(), static_cast<int>(outline.size()), lock, ratio, anchor, option)
               ? TRUE
               : FALSE;
}

BOOL LargestRectInSpanRegion(const POINT* points, int count, const POINT* centre, BOOL hasRatio, double ratio, RECT* out)
{
    const std::vector<POINT> outline = ClosedOutline(points, count);
    const int lock = hasRatio && ratio > 0 ? 1 : 0;
    return FindLargestRectInPolygon(outline.data(), static_cast<int>(outline.size()), centre, lock, ratio, out) ? TRUE
                                                                                                             : FALSE;
}
