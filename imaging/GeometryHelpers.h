#pragma once
// Plane geometry shared by the gradient, crop, rotate and free-angle tools, the layer and mask code
// and the effect filters. Integer points are POINTs; double points are pairs of doubles. Every
// conversion from double to integer truncates toward zero (values beyond the 32-bit range saturate,
// a value that is not a number gives 0).

#include "platform/base/WinTypes.h"

#include <vector>

struct DoublePoint {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const DoublePoint&, const DoublePoint&) = default;
};

// Points, distances and angles.
void PointToDoublePoint(DoublePoint* out, const POINT& point);
POINT DoublePointToPoint(const DoublePoint& point);
double DistanceD(const DoublePoint& a, const DoublePoint& b);
double Distance(const POINT& a, const POINT& b);
/// atan2(to.y - from.y, to.x - from.x) in radians.
double AngleAtan2(const POINT& from, const POINT& to);
/// asin((to.y - from.y) / distance); not a number when the points coincide.
double AngleAsin(const POINT& from, const POINT& to);
double AngleAsinD(const DoublePoint& from, const DoublePoint& to);
/// a + (b - a) / 2 per coordinate, the halving truncated toward zero.
void MidPoint(POINT* out, const POINT& a, const POINT& b);
void MidPointD(DoublePoint* out, const DoublePoint& a, const DoublePoint& b);
/// True when b lies strictly closer to a than r.
BOOL IsWithinDistance(const POINT& a, const POINT& b, double r);
/// True when the point lies strictly closer than r to the rectangle (inside counts as distance 0).
BOOL IsPointNearRect(const POINT& point, const RECT& rect, double r);
/// Distance of c from the line through a and b, signed by the side; not finite when a equals b.
double SignedDistanceToLine(const POINT& a, const POINT& b, const POINT& c);

// Rotation and projection. Angles are radians, counter-clockwise in a y-up frame.
void RotatePointAbout(DoublePoint* out, const DoublePoint& point, double centreX, double centreY, double angle);
POINT RotatePointAboutInt(const POINT& point, double centreX, double centreY, double angle);
/// The point on the ray from base through point at distance |point - base| + extra.
void ExtendFromBase(DoublePoint* out, const DoublePoint& base, const DoublePoint& point, double extra);
void PointAtAngle(DoublePoint* out, const DoublePoint& start, double angle, double length);

/// Intersection of the line through p1, p2 with the line through p3, p4. FALSE for parallel lines
/// and for an intersection exactly at p1 or p2; a point beyond the first segment is accepted.
BOOL IntersectLinesD(DoublePoint* out, const DoublePoint& p1, const DoublePoint& p2, const DoublePoint& p3,
                     const DoublePoint& p4);
/// The same on POINTs; each coordinate of the result is rounded half up.
BOOL IntersectLines(POINT* out, const POINT& p1, const POINT& p2, const POINT& p3, const POINT& p4);

// Rectangles and points.
void ClampRect(RECT* rect, int minX, int maxX, int minY, int maxY);
/// Each edge becomes truncate(v * s + 0.5); nothing for a null rectangle.
void ScaleRect(RECT* rect, double sx, double sy);
void ScalePoint(POINT* point, double sx, double sy);

// Polylines.
/// TRUE when every step is axis-parallel and not of zero length (and for fewer than two points).
BOOL IsRectilinearPolyline(const POINT* points, int count);
/// Inserts points so that consecutive points lie at most about one pixel apart.
void DensifyPolyline(std::vector<POINT>& points);

// Edges of the unit square, each as its two end points.
void UnitSquareLeftEdge(DoublePoint* first, DoublePoint* second);
void UnitSquareRightEdge(DoublePoint* first, DoublePoint* second);
void UnitSquareTopEdge(DoublePoint* first, DoublePoint* second);
void UnitSquareBottomEdge(DoublePoint* first, DoublePoint* second);
/// The edge a point in unit-square coordinates lies beyond (left, right, top, bottom tested in that
/// order); a point inside leaves the outputs unchanged.
void EdgeBeyondPoint(const DoublePoint& point, DoublePoint* first, DoublePoint* second);

// Quadrilaterals: corners pulled in along their rays from the crossing of the diagonals, so that all
// four lie at the distance of the nearest one. Always TRUE.
BOOL EqualiseQuadCorners(DoublePoint quad[4]);
BOOL EqualiseQuadCornersInt(POINT quad[4]);
/// Equalised in a frame stretched by sx, sy, then scaled back.
BOOL EqualiseQuadCornersScaled(DoublePoint quad[4], double sx, double sy);
BOOL EqualiseQuadCornersScaledInt(POINT quad[4], double sx, double sy);

/// Where a partial preview of the develop brush mask lands. In-out values: the caller's values stay
/// where a step does not set them.
struct RegionPlacement {
    int firstRow = 0;     ///< read to form endRow
    int endRow = 0;       ///< firstRow + rows of the visible region
    int firstColumn = 0;  ///< read to form endColumn
    int endColumn = 0;    ///< firstColumn + columns of the visible region
    int rowOffset = 0;    ///< rows between the reference's bottom and the visible region's bottom
    int columnOffset = 0; ///< columns between the reference's left and the visible region's left
    int sourceRow = 0;    ///< first memory row of the full-resolution source
    int sourceColumn = 0; ///< first column of the full-resolution source
    double scale = 1.0;   ///< full-resolution width / base width
};
/// crop: the object's rectangle; visible V; output O (set to V when V is not empty); reference R;
/// previewSize S1; imageSize S2; baseWidth B; fullSize F.
void ComputeRegionPlacement(const RECT& crop, const RECT& visible, RECT* output, const RECT& reference,
                            SIZE previewSize, SIZE imageSize, int baseWidth, SIZE fullSize, BOOL useCrop,
                            RegionPlacement* placement);
