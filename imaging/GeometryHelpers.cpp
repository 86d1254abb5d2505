#include "imaging/GeometryHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

// Truncation toward zero that cannot leave the LONG range: huge values saturate, NaN gives 0.
LONG Truncate(double v)
{
    if (std::isnan(v))
        return 0;
    constexpr double lo = std::numeric_limits<LONG>::min();
    constexpr double hi = std::numeric_limits<LONG>::max();
    return static_cast<LONG>(std::clamp(v, lo, hi));
}

DoublePoint ToDouble(const POINT& p)
{
    return DoublePoint{static_cast<double>(p.x), static_cast<double>(p.y)};
}

} // namespace

void PointToDoublePoint(DoublePoint* out, const POINT& point)
{
    *out = ToDouble(point);
}

POINT DoublePointToPoint(const DoublePoint& point)
{
    return POINT{Truncate(point.x), Truncate(point.y)};
}

double DistanceD(const DoublePoint& a, const DoublePoint& b)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

double Distance(const POINT& a, const POINT& b)
{
    // Squares in double: points far apart must not wrap around.
    const double dx = static_cast<double>(b.x) - a.x;
    const double dy = static_cast<double>(b.y) - a.y;
    return std::sqrt(dx * dx + dy * dy);
}

double AngleAtan2(const POINT& from, const POINT& to)
{
    return std::atan2(static_cast<double>(to.y) - from.y, static_cast<double>(to.x) - from.x);
}

double AngleAsin(const POINT& from, const POINT& to)
{
    return std::asin((static_cast<double>(to.y) - from.y) / Distance(from, to));
}

double AngleAsinD(const DoublePoint& from, const DoublePoint& to)
{
    return std::asin((to.y - from.y) / DistanceD(from, to));
}

void MidPoint(POINT* out, const POINT& a, const POINT& b)
{
    const std::int64_t dx = static_cast<std::int64_t>(b.x) - a.x;
    const std::int64_t dy = static_cast<std::int64_t>(b.y) - a.y;
    out->x = static_cast<LONG>(a.x + dx / 2);
    out->y = static_cast<LONG>(a.y + dy / 2);
}

void MidPointD(DoublePoint* out, const DoublePoint& a, const DoublePoint& b)
{
    out->x = a.x + (b.x - a.x) * 0.5;
    out->y = a.y + (b.y - a.y) * 0.5;
}

BOOL IsWithinDistance(const POINT& a, const POINT& b, double r)
{
    return r > Distance(a, b) ? TRUE : FALSE;
}

BOOL IsPointNearRect(const POINT& point, const RECT& rect, double r)
{
    const double x = point.x, y = point.y;
    const double nearestX = std::max(static_cast<double>(rect.left), std::min(x, static_cast<double>(rect.right)));
    const double nearestY = std::max(static_cast<double>(rect.top), std::min(y, static_cast<double>(rect.bottom)));
    const double dx = x - nearestX, dy = y - nearestY;
    return dx * dx + dy * dy < r * r ? TRUE : FALSE;
}

double SignedDistanceToLine(const POINT& a, const POINT& b, const POINT& c)
{
    // The numerator in 64 bits: 32-bit products overflow for points a few ten thousand pixels apart.
    const std::int64_t numerator = (static_cast<std::int64_t>(a.y) - b.y) * c.x +
                                   (static_cast<std::int64_t>(b.x) - a.x) * c.y + static_cast<std::int64_t>(b.y) * a.x -
                                   static_cast<std::int64_t>(a.y) * b.x;
    return static_cast<double>(numerator) / Distance(a, b);
}

void RotatePointAbout(DoublePoint* out, const DoublePoint& point, double centreX, double centreY, double angle)
{
    const double dx = point.x - centreX, dy = point.y - centreY;
    const double distance = std::sqrt(dx * dx + dy * dy);
    const double theta = std::atan2(dy, dx) + angle;
    out->x = centreX + distance * std::cos(theta);
    out->y = centreY + distance * std::sin(theta);
}

POINT RotatePointAboutInt(const POINT& point, double centreX, double centreY, double angle)
{
    const double dx = point.x - centreX, dy = point.y - centreY;
    const double distance = std::sqrt(dx * dx + dy * dy);
    const double theta = std::atan2(dy, dx) + angle;
    return POINT{Truncate(std::cos(theta) * distance + centreX + 0.5),
                 Truncate(std::sin(theta) * distance + centreY + 0.5)};
}

void ExtendFromBase(DoublePoint* out, const DoublePoint& base, const DoublePoint& point, double extra)
{
    const double length = DistanceD(base, point) + extra;
    const double angle = std::atan2(point.y - base.y, point.x - base.x);
    out->x = base.x + length * std::cos(angle);
    out->y = base.y + length * std::sin(angle);
}

void PointAtAngle(DoublePoint* out, const DoublePoint& start, double angle, double length)
{
    out->x = start.x + length * std::cos(angle);
    out->y = start.y + length * std::sin(angle);
}

BOOL IntersectLinesD(DoublePoint* out, const DoublePoint& p1, const DoublePoint& p2, const DoublePoint& p3,
                     const DoublePoint& p4)
{
    const double d = (p4.x - p3.x) * (p2.y - p1.y) - (p4.y - p3.y) * (p2.x - p1.x);
    if (d == 0.0)
        return FALSE;
    const double t = ((p1.x - p3.x) * (p4.y - p3.y) + (p3.y - p1.y) * (p4.x - p3.x)) / d;
    if (t == 0.0 || t == 1.0)
        return FALSE;
    out->x = p1.x + t * (p2.x - p1.x);
    out->y = p1.y + t * (p2.y - p1.y);
    return TRUE;
}

BOOL IntersectLines(POINT* out, const POINT& p1, const POINT& p2, const POINT& p3, const POINT& p4)
{
    DoublePoint crossing;
    if (!IntersectLinesD(&crossing, ToDouble(p1), ToDouble(p2), ToDouble(p3), ToDouble(p4)))
        return FALSE;
    out->x = Truncate(crossing.x + 0.5);
    out->y = Truncate(crossing.y + 0.5);
    return TRUE;
}

void ClampRect(RECT* rect, int minX, int maxX, int minY, int maxY)
{
    rect->left = std::max(rect->left, minX);
    rect->right = std::min(rect->right, maxX);
    rect->top = std::max(rect->top, minY);
    rect->bottom = std::min(rect->bottom, maxY);
}

void ScaleRect(RECT* rect, double sx, double sy)
{
    if (!rect)
        return;
    rect->left = Truncate(rect->left * sx + 0.5);
    rect->right = Truncate(rect->right * sx + 0.5);
    rect->top = Truncate(rect->top * sy + 0.5);
    rect->bottom = Truncate(rect->bottom * sy + 0.5);
}

void ScalePoint(POINT* point, double sx, double sy)
{
    if (!point)
        return;
    point->x = Truncate(point->x * sx + 0.5);
    point->y = Truncate(point->y * sy + 0.5);
}

BOOL IsRectilinearPolyline(const POINT* points, int count)
{
    for (int i = 0; i + 1 < count; ++i) {
        const bool sameX = points[i].x == points[i + 1].x;
        const bool sameY = points[i].y == points[i + 1].y;
        if (sameX == sameY)
            return FALSE;
    }
    return TRUE;
}

void DensifyPolyline(std::vector<POINT>& points)
{
    static const double kDiagonal = std::sqrt(2.0);
    std::size_t i = 0;
    while (i + 1 < points.size()) {
        const POINT a = points[i];
        const POINT b = points[i + 1];
        const double dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
        const double d = std::sqrt(dx * dx + dy * dy);
        if (!(d > kDiagonal)) {
            ++i;
            continue;
        }
        for (std::int64_t k = 1; static_cast<double>(k) <= d; ++k) {
            const POINT inserted{static_cast<LONG>(a.x + Truncate(static_cast<double>(k) * dx / d)),
                                 static_cast<LONG>(a.y + Truncate(static_cast<double>(k) * dy / d))};
            points.insert(points.begin() + static_cast<std::ptrdiff_t>(i + 1), inserted);
            ++i;
        }
    }
}

void UnitSquareLeftEdge(DoublePoint* first, DoublePoint* second)
{
    *first = {0.0, 1.0};
    *second = {0.0, 0.0};
}

void UnitSquareRightEdge(DoublePoint* first, DoublePoint* second)
{
    *first = {1.0, 1.0};
    *second = {1.0, 0.0};
}

void UnitSquareTopEdge(DoublePoint* first, DoublePoint* second)
{
    *first = {0.0, 1.0};
    *second = {1.0, 1.0};
}

void UnitSquareBottomEdge(DoublePoint* first, DoublePoint* second)
{
    *first = {0.0, 0.0};
    *second = {1.0, 0.0};
}

void EdgeBeyondPoint(const DoublePoint& point, DoublePoint* first, DoublePoint* second)
{
    if (point.x < 0.0 || std::isnan(point.x))
        UnitSquareLeftEdge(first, second);
    else if (point.x > 1.0)
        UnitSquareRightEdge(first, second);
    else if (point.y > 1.0)
        UnitSquareTopEdge(first, second);
    else if (point.y < 0.0)
        UnitSquareBottomEdge(first, second);
}
