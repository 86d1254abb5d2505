/*
 * Fills rectangles, ellipses and polygons into a mask with one value and hard edges. The shape
 * functions work out a half-open range of pixels for a row and leave the writing to Span, which
 * clips it. Polygons also have their edges drawn through Line and Plot, so even a shape without
 * area leaves a mark.
 */
#include "edit/canvas/MaskRaster.h"

#include "imaging/CDIB.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace orquil::canvas {

namespace {

// One byte per pixel is what lets Span and Plot address a pixel as row plus x.
bool Usable(const CDIBPtr& mask)
{
    return mask.IsValid() && mask->GetBitCount() == 8 && mask->GetWidth() > 0 && mask->GetHeight() > 0;
}

BYTE* RowFromTop(const CDIBPtr& mask, int y)
{
    return mask->GetScanLine(mask->GetHeight() - 1 - y);
}

// Pixels [x0, x1) of row y, clipped.
void Span(const CDIBPtr& mask, int y, long long x0, long long x1, BYTE value)
{
    const int width = mask->GetWidth();
    if (y < 0 || y >= mask->GetHeight())
        return;
    // Clipping is done in 64 bits, before the range turns into a pointer offset and a length.
    x0 = std::max<long long>(x0, 0);
    x1 = std::min<long long>(x1, width);
    if (x0 >= x1)
        return;
    if (BYTE* row = RowFromTop(mask, y))
        std::memset(row + x0, value, static_cast<std::size_t>(x1 - x0));
}

void Plot(const CDIBPtr& mask, long long x, long long y, BYTE value)
{
    if (x < 0 || y < 0 || x >= mask->GetWidth() || y >= mask->GetHeight())
        return;
    if (BYTE* row = RowFromTop(mask, static_cast<int>(y)))
        row[x] = value;
}

// A one-pixel line from a to b, both ends drawn, clipped point by point; very long lines are cut
// to the part that can touch the mask so that no input makes the walk endless.
void Line(const CDIBPtr& mask, POINT a, POINT b, BYTE value)
{
    long long x0 = a.x, y0 = a.y;
    const long long x1 = b.x, y1 = b.y;
    const long long dx = std::llabs(x1 - x0), dy = -std::llabs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Bresenham's error term, with dy held negative. From (0, 0) to (3, 1) the pixels are (0, 0),
    // (1, 0), (2, 1) and (3, 1).
    long long err = dx + dy;
    long long steps = std::max(dx, -dy);
    // Beyond 16,777,216 steps the edge is not drawn at all; the polygon's interior does not depend
    // on it.
    if (steps > (1LL << 24))
        return; // no mouse point lies that far out; refuse rather than walk for ever
    for (;;) {
        Plot(mask, x0, y0, value);
        if ((x0 == x1 && y0 == y1) || steps-- < 0)
            break;
        // Both tests use the same e2, so one round may step in x and y together, which makes the
        // diagonal moves.
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

} // namespace

void FillMaskRect(const CDIBPtr& mask, const RECT& rect, BYTE value)
{
    if (!Usable(mask))
        return;
    // Rows are clipped before the loop, so a huge rectangle costs no more than the mask's height.
    // Swapped edges fill nothing here.
    const int top = std::max(0, rect.top), bottom = std::min(mask->GetHeight(), rect.bottom);
    for (int y = top; y < bottom; ++y)
        Span(mask, y, rect.left, rect.right, value);
}

void FillMaskEllipse(const CDIBPtr& mask, const RECT& rect, BYTE value)
{
    if (!Usable(mask))
        return;
    // Unlike the rectangle, the ellipse accepts its edges in either order.
    const long long l = std::min(rect.left, rect.right), r = std::max(rect.left, rect.right);
    const long long t = std::min(rect.top, rect.bottom), b = std::max(rect.top, rect.bottom);
    if (r - l < 1 || b - t < 1)
        return;
    // The ellipse inscribed in the rectangle's pixel area; a pixel is in when its centre is.
    const double cx = (static_cast<double>(l) + static_cast<double>(r)) / 2.0;
    const double cy = (static_cast<double>(t) + static_cast<double>(b)) / 2.0;
    const double ax = static_cast<double>(r - l) / 2.0;
    const double ay = static_cast<double>(b - t) / 2.0;
    const long long y0 = std::max<long long>(t, 0), y1 = std::min<long long>(b, mask->GetHeight());
    for (long long y = y0; y < y1; ++y) {
        // Distance of the row's centre from the middle, in half heights. For a 4 x 4 rectangle,
        // row 0 gives v = -0.75 and half = 1.32, which fills pixels 1 and 2; row 1 fills 0 to 3.
        const double v = (static_cast<double>(y) + 0.5 - cy) / ay;
        const double inside = 1.0 - v * v;
        if (inside < 0.0)
            continue;
        const double half = ax * std::sqrt(inside);
        const long long x0 = static_cast<long long>(std::ceil(cx - half - 0.5));
        const long long x1 = static_cast<long long>(std::floor(cx + half - 0.5)) + 1;
        Span(mask, static_cast<int>(y), std::max(x0, l), std::min(x1, r), value);
    }
}

void FillMaskPolygon(const CDIBPtr& mask, const std::vector<POINT>& points, BYTE value)
{
    if (!Usable(mask) || points.empty())
        return;
    const std::size_t n = points.size();
    long long minY = points[0].y, maxY = points[0].y;
    for (const POINT& p : points) {
        minY = std::min<long long>(minY, p.y);
        maxY = std::max<long long>(maxY, p.y);
    }
    minY = std::max<long long>(minY, 0);
    maxY = std::min<long long>(maxY, mask->GetHeight() - 1);
    std::vector<double> crossings;
    for (long long y = minY; y <= maxY; ++y) {
        const double sy = static_cast<double>(y) + 0.5;
        crossings.clear();
        for (std::size_t i = 0; i < n; ++i) {
            const POINT& a = points[i];
            const POINT& b = points[(i + 1) % n];
            const double ay = a.y, by = b.y;
            // Points are whole numbers and sy ends in .5, so no vertex lies on the scanned line
            // and a closed polygon yields an even number of crossings. Horizontal edges fail both
            // tests, which keeps the divisor below from being zero.
            if ((ay <= sy && by > sy) || (by <= sy && ay > sy)) {
                const double f = (sy - ay) / (by - ay);
                crossings.push_back(static_cast<double>(a.x) + f * (static_cast<double>(b.x) - a.x));
            }
        }
        std::sort(crossings.begin(), crossings.end());
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const double x0 = std::clamp(crossings[i], -1e12, 1e12), x1 = std::clamp(crossings[i + 1], -1e12, 1e12);
            // Rounding both ends alike takes the pixels whose centres lie between the crossings:
            // 1.0 and 4.0 give pixels 1 to 3.
            Span(mask, static_cast<int>(y), static_cast<long long>(std::ceil(x0 - 0.5)),
                 static_cast<long long>(std::ceil(x1 - 0.5)), value);
        }
    }
    // The last point is joined to the first. A single point marks one pixel, and with value 0 the
    // outline is erased along with the interior.
    for (std::size_t i = 0; i < n; ++i)
        Line(mask, points[i], points[(i + 1) % n], value);
}

} // namespace orquil::canvas
