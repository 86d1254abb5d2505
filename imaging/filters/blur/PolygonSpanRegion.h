#pragma once
// The valid area of a rotated or perspective-corrected picture as a rasterised polygon, and the crop
// tools' questions about it: the largest rectangle inside, the nearest place a rectangle fits, a
// point test and the constraint of a rectangle whose handle is dragged. Each operation builds the
// region from the polygon's points and drops it afterwards. Rectangles here have inclusive right
// and bottom edges.

#include "platform/gdi/WinGdi.h"

#include <vector>

struct PolygonSpan {
    int first = 0;
    int last = -1;
};

struct PolygonSpanRegion {
    /// Per row y (0 .. maxY): the leftmost and rightmost outline pixel; (maxX + 1, -1) for none.
    std::vector<PolygonSpan> rowSpans;
    /// Per column x (0 .. maxX): the topmost and lowest outline pixel; (maxY + 1, -1) for none.
    std::vector<PolygonSpan> columnSpans;
    int minX = 0, minY = 0, maxX = -1, maxY = -1;

    /// Rasterises the outline through the points in turn (closed only when the last point repeats
    /// the first). False without points, or for an empty or negative bounding box.
    bool Build(const POINT* points, int count);
    bool ContainsPoint(int x, int y) const;
    /// The rows between the top and bottom ones are not checked.
    bool ContainsRect(const RECT& rect) const;
};

/// Non-zero when a rectangle of positive area was found; with the lock its width / height is ratio.
int FindLargestRectInPolygon(const POINT* points, int count, const POINT* centre, int aspectLock, double ratio,
                             RECT* out);
/// 1 when the rectangle, moved the least where needed, lies inside; out receives it.
int FitRectInPolygon(const RECT& rect, const POINT* points, int count, RECT* out);
/// 1 inside.
int IsPointInPolygon(const POINT* points, int count, POINT point);
/// Handle types: 0 the whole rectangle, 1 bottom-right, 2 bottom-left, 3 top-right, 4 top-left
/// corner, 5 bottom, 6 right, 7 left, 8 top edge. 1 when the result lies inside.
int ConstrainRectInPolygon(RECT* rect, const POINT* points, int count, int aspectLock, double ratio, int handle,
                           int keepSize);
/// Clamps each point into [0, width - 1] x [0, height - 1].
void ClampPointsToImage(SIZE size, POINT* points, int count);
