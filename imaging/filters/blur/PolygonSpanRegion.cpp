/*
 * Turns a polygon outline into per-row and per-column pixel spans and answers rectangle questions
 * by intersecting those spans. The public functions each build a local region first and return 0
 * if that fails, so no state survives between calls. The largest-rectangle search and the fitting
 * search intersect the spans of all the rows they cover, while the corner and edge searches rely
 * on ContainsRect, which looks at two rows. The constraint function combines these searches
 * according to the handle being dragged.
 */
#include "imaging/filters/blur/PolygonSpanRegion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {

// Outlines wider or higher than this are refused: the span tables would not be worth having.
constexpr long long kMaxExtent = 1 << 16;

// From (0,0) to (4,2) the error starts at 2 and drops by 2 a step, so y rises after the second and
// fourth pixels: (0,0), (1,0), (2,1), (3,1). Two equal points add nothing.
void AddLine(std::vector<POINT>& outline, POINT from, POINT to)
{
    // Bresenham: the longer axis steps one pixel at a time; the end pixel is left to the next line.
    const long long dx = std::llabs(static_cast<long long>(to.x) - from.x);
    const long long dy = std::llabs(static_cast<long long>(to.y) - from.y);
    const int sx = to.x >= from.x ? 1 : -1, sy = to.y >= from.y ? 1 : -1;
    long long x = from.x, y = from.y;
    if (dx >= dy) {
        long long error = dx / 2;
        for (long long i = 0; i < dx; ++i) {
            outline.push_back(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
            x += sx;
            error -= dy;
            if (error < 0) {
                y += sy;
                error += dx;
            }
        }
    } else {
        long long error = dy / 2;
        for (long long i = 0; i < dy; ++i) {
            outline.push_back(POINT{static_cast<LONG>(x), static_cast<LONG>(y)});
            y += sy;
            error -= dx;
            if (error < 0) {
                x += sx;
                error += dy;
            }
        }
    }
}

// Both edges belong to the rectangle, hence the + 1: left 3 and right 5 make a width of 3. The
// subtraction is done in 64 bits so that extreme coordinates cannot overflow.
long long Width(const RECT& r)
{
    return static_cast<long long>(r.right) - r.left + 1;
}
long long Height(const RECT& r)
{
    return static_cast<long long>(r.bottom) - r.top + 1;
}

// Squared distance between the rectangle's midpoint and (cx, cy); leaving out the root keeps the
// comparison in whole numbers.
long long CentreDistance(const RECT& r, long long cx, long long cy)
{
    const long long x = (static_cast<long long>(r.left) + r.right) / 2 - cx;
    const long long y = (static_cast<long long>(r.top) + r.bottom) / 2 - cy;
    return x * x + y * y;
}

// Converting a non-finite or oversized double to int is undefined, so the former becomes 0 and the
// latter is held within 1e9 either way. An extreme ratio therefore gives a width that the callers'
// range tests can reject.
int Round(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<int>(std::clamp(std::trunc(v + 0.5), -1e9, 1e9));
}

// Takes each row as a top edge and grows the height one row at a time, keeping in f and g the
// columns common to all rows so far. The time grows with the square of the row count.
bool Largest(const PolygonSpanRegion& region, const POINT* centre, int lock, double ratio, RECT& best)
{
    const long long cx = centre ? centre->x : (region.maxX - region.minX + 1) / 2;
    const long long cy = centre ? centre->y : (region.maxY - region.minY + 1) / 2;
    best = RECT{0, 0, 0, 0};
    long long e = 0;
    for (int i = region.minY; i <= region.maxY; ++i) {
        // The extreme start values let the first row's span replace them, before the width is
        // computed from them.
        int f = std::numeric_limits<int>::min(), g = std::numeric_limits<int>::max();
        for (int h = 1; i + h - 1 <= region.maxY; ++h) {
            const PolygonSpan& span = region.rowSpans[static_cast<std::size_t>(i + h - 1)];
            f = std::max(f, span.first);
            g = std::min(g, span.last);
            const long long l = static_cast<long long>(g) - f + 1;
            if (l <= 0)
                break; // lower rows only narrow it further
            RECT candidate{f, i, g, i + h - 1};
            if (lock) {
                // The width follows from the height, and one pixel of excess is forgiven as
                // rounding: height 3 at ratio 1.5 asks for 5, and a free width of 4 is then
                // accepted as 4.
                long long m = Round(h * ratio);
                if (m == l + 1)
                    --m;
                // The loop goes on instead of stopping because a small height may round to width 0
                // while a taller one does not: at ratio 0.1, height 1 gives 0 but height 5 gives
                // 1.
                if (m > l || m <= 0)
                    continue;
                // Centres the width on cx and then pushes it back between f and g. As m is at most
                // l here, the second push cannot undo the first.
                long long left = cx - (m + 1) / 2;
                if (left < f)
                    left = f;
                if (left + m - 1 > g)
                    left = g - m + 1;
                candidate.left = static_cast<LONG>(left);
                candidate.right = static_cast<LONG>(left + m - 1);
            }
            const long long width = Width(candidate);
            const long long v = h * width;
            // The gain in area is weighed against the candidate's perimeter. With 10 x 10 kept, a
            // candidate 10 wide and 16 high gains 60 against a perimeter of 52 and wins wherever
            // it lies; at 13 high it gains 30 against 46 and wins only if its centre is about as
            // near as the kept one. A candidate of similar or slightly smaller area can still win
            // by being nearer.
            const long long d = v - e;
            const long long p = 2LL * h + 2 * width;
            const long long D = CentreDistance(best, cx, cy);
            const long long Dc = CentreDistance(candidate, cx, cy);
            // e is the area of the rectangle kept: measured against the largest area merely seen,
            // every candidate a little larger than the last would be refused, and a rectangle far
            // larger than the one kept would never win.
            if (d > p || (d > 0 && Dc <= D + 1) || (std::llabs(d) < p && Dc < D - 1)) {
                best = candidate;
                e = v;
            }
        }
    }
    return e > 0;
}

// Leaves a rectangle that ContainsRect accepts where it is; otherwise tries every top row and
// takes the placement with the smallest squared shift. rect and out must be different objects,
// because rect is still read after out has been written.
bool Fit(const PolygonSpanRegion& region, const RECT& rect, RECT& out)
{
    if (region.ContainsRect(rect)) {
        out = rect;
        return true;
    }
    const long long width = Width(rect), height = Height(rect);
    if (width <= 0 || height <= 0)
        return false;
    bool found = false;
    long long bestShift = 0;
    // Rows above minY hold empty spans, which make the common width zero or less, so they drop out
    // at the width test without a separate check.
    for (long long i = 0; i + height - 1 <= region.maxY; ++i) {
        int f = std::numeric_limits<int>::min(), g = std::numeric_limits<int>::max();
        for (long long r = i; r < i + height; ++r) {
            f = std::max(f, region.rowSpans[static_cast<std::size_t>(r)].first);
            g = std::min(g, region.rowSpans[static_cast<std::size_t>(r)].last);
        }
        if (static_cast<long long>(g) - f + 1 < width)
            continue;
        // The horizontal move is just enough to bring the offending edge to the limit; the
        // opposite edge then fits too, because the common width was tested above.
        long long dx = 0;
        if (rect.left < f)
            dx = static_cast<long long>(f) - rect.left;
        else if (rect.right > g)
            dx = static_cast<long long>(g) - rect.right;
        const long long dy = i - rect.top;
        // With left 2 against f = 5 and top 10 against row 6, the shift is 3 * 3 + 4 * 4 = 25.
        // Equal shifts keep the upper row, found first.
        const long long shift = dx * dx + dy * dy;
        if (!found || shift < bestShift) {
            found = true;
            bestShift = shift;
            out = RECT{static_cast<LONG>(rect.left + dx), static_cast<LONG>(i), static_cast<LONG>(rect.right + dx),
                       static_cast<LONG>(i + height - 1)};
        }
    }
    return found && region.ContainsRect(out);
}

// An even width puts the extra pixel on the left: about cx = 10, width 4 covers 8 to 11 and width
// 5 covers 8 to 12.
RECT Centred(long long cx, long long cy, long long width, long long height)
{
    const long long left = cx - width / 2, top = cy - height / 2;
    return RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(left + width - 1),
                static_cast<LONG>(top + height - 1)};
}

// Moves one corner between the fixed corner and the requested position; the nearest inside wins.
RECT SearchCorner(const PolygonSpanRegion& region, POINT fixed, POINT requested, int lock, double ratio)
{
    // The direction of the drag is fixed here, so the search never crosses to the other side of
    // the fixed corner.
    const int sx = requested.x >= fixed.x ? 1 : -1, sy = requested.y >= fixed.y ? 1 : -1;
    const auto rectOf = [&](long long mx, long long my) {
        return RECT{
            static_cast<LONG>(std::min<long long>(fixed.x, mx)), static_cast<LONG>(std::min<long long>(fixed.y, my)),
            static_cast<LONG>(std::max<long long>(fixed.x, mx)), static_cast<LONG>(std::max<long long>(fixed.y, my))};
    };
    bool found = false;
    long long bestDistance = 0;
    // If no candidate is inside, the result is the single pixel at the fixed corner, which may
    // itself lie outside; the caller tests the result again.
    RECT best = rectOf(fixed.x, fixed.y);
    const auto consider = [&](long long mx, long long my) {
        const RECT candidate = rectOf(mx, my);
        if (!region.ContainsRect(candidate))
            return;
        const long long dx = mx - requested.x, dy = my - requested.y;
        const long long distance = dx * dx + dy * dy;
        if (!found || distance < bestDistance) {
            found = true;
            bestDistance = distance;
            best = candidate;
        }
    };
    const long long spanX = std::llabs(static_cast<long long>(requested.x) - fixed.x);
    const long long spanY = std::llabs(static_cast<long long>(requested.y) - fixed.y);
    if (lock) {
        // With the lock the choice has one degree of freedom: w fixes h, as w = 10 at ratio 2
        // gives h = 5. Both are distances between corners, so the rectangle covers w + 1 by h + 1
        // pixels.
        for (long long w = spanX; w >= 0; --w) {
            const long long h = Round(w / ratio);
            consider(fixed.x + sx * w, fixed.y + sy * h);
        }
    } else {
        // Without the lock every pixel between the two corners is tried, so the cost is the
        // product of both spans; it relies on ContainsRect taking constant time.
        for (long long w = 0; w <= spanX; ++w)
            for (long long h = 0; h <= spanY; ++h)
                consider(fixed.x + sx * w, fixed.y + sy * h);
    }
    return best;
}

} // namespace

// Members are assigned only after all checks have passed, so a refused outline leaves the region
// as it was.
bool PolygonSpanRegion::Build(const POINT* points, int count)
{
    if (!points || count <= 0)
        return false;
    // The outline lies within the points' box: a box past the limit is refused before rasterising.
    for (int k = 0; k < count; ++k)
        if (points[k].x < 0 || points[k].y < 0 || points[k].x >= kMaxExtent || points[k].y >= kMaxExtent)
            return false;
    std::vector<POINT> outline;
    for (int k = 0; k + 1 < count; ++k)
        AddLine(outline, points[k], points[k + 1]);
    // AddLine omits the end pixel of each line, so the last point has to be added by hand. It also
    // makes the outline non-empty for a single point, which the reads of outline[0] need.
    outline.push_back(points[count - 1]);
    long long x0 = outline[0].x, x1 = outline[0].x, y0 = outline[0].y, y1 = outline[0].y;
    for (const POINT& p : outline) {
        x0 = std::min<long long>(x0, p.x);
        x1 = std::max<long long>(x1, p.x);
        y0 = std::min<long long>(y0, p.y);
        y1 = std::max<long long>(y1, p.y);
    }
    // A single point or a purely horizontal or vertical outline is refused here, since both
    // extents must cover at least two pixels.
    if (x0 < 0 || y0 < 0 || x0 >= x1 || y0 >= y1 || x1 >= kMaxExtent || y1 >= kMaxExtent)
        return false;
    minX = static_cast<int>(x0);
    maxX = static_cast<int>(x1);
    minY = static_cast<int>(y0);
    maxY = static_cast<int>(y1);
    // The tables start at row and column 0, not at the minimum, so callers index them by picture
    // coordinate. The initial first lies past every pixel and last before them, so that min and
    // max take the first pixel seen and an untouched row contains nothing.
    rowSpans.assign(static_cast<std::size_t>(maxY) + 1, PolygonSpan{maxX + 1, -1});
    columnSpans.assign(static_cast<std::size_t>(maxX) + 1, PolygonSpan{maxY + 1, -1});
    for (const POINT& p : outline) {
        const int x = std::clamp<int>(p.x, 0, maxX), y = std::clamp<int>(p.y, 0, maxY);
        PolygonSpan& row = rowSpans[static_cast<std::size_t>(y)];
        row.first = std::min(row.first, x);
        row.last = std::max(row.last, x);
        PolygonSpan& column = columnSpans[static_cast<std::size_t>(x)];
        column.first = std::min(column.first, y);
        column.last = std::max(column.last, y);
    }
    return true;
}

// Everything between the outermost outline pixels of the row counts as inside, so a notch in a
// concave outline is treated as filled.
bool PolygonSpanRegion::ContainsPoint(int x, int y) const
{
    if (x < minX || x > maxX || y < minY || y > maxY)
        return false;
    const PolygonSpan& span = rowSpans[static_cast<std::size_t>(y)];
    return x >= span.first && x <= span.last;
}

bool PolygonSpanRegion::ContainsRect(const RECT& r) const
{
    // The limits are tested before the spans are read because top and bottom are used as indices.
    if (r.left > r.right || r.top > r.bottom || r.left < 0 || r.right > maxX || r.top < 0 || r.bottom > maxY)
        return false;
    const PolygonSpan& top = rowSpans[static_cast<std::size_t>(r.top)];
    const PolygonSpan& bottom = rowSpans[static_cast<std::size_t>(r.bottom)];
    return r.left >= top.first && r.right <= top.last && r.left >= bottom.first && r.right <= bottom.last;
}

int FindLargestRectInPolygon(const POINT* points, int count, const POINT* centre, int aspectLock, double ratio,
                             RECT* out)
{
    PolygonSpanRegion region;
    // Written as a negated comparison so that a NaN ratio is refused along with zero and negative
    // ones.
    if (!out || !region.Build(points, count) || (aspectLock && !(ratio > 0)))
        return 0;
    // Once the region is built, out is overwritten even on failure: it then holds the all-zero
    // rectangle the search starts from.
    return Largest(region, centre, aspectLock, ratio, *out) ? 1 : 0;
}

// When 0 is returned, out keeps what it held before.
int FitRectInPolygon(const RECT& rect, const POINT* points, int count, RECT* out)
{
    PolygonSpanRegion region;
    if (!out || !region.Build(points, count))
        return 0;
    return Fit(region, rect, *out) ? 1 : 0;
}

int IsPointInPolygon(const POINT* points, int count, POINT point)
{
    PolygonSpanRegion region;
    return region.Build(points, count) && region.ContainsPoint(point.x, point.y) ? 1 : 0;
}

int ConstrainRectInPolygon(RECT* rect, const POINT* points, int count, int aspectLock, double ratio, int handle,
                           int keepSize)
{
    PolygonSpanRegion region;
    if (!rect || !region.Build(points, count) || (aspectLock && !(ratio > 0)))
        return 0;
    // With the lock an inside rectangle still goes through the switch, because its proportions may
    // have to change.
    if (!aspectLock && region.ContainsRect(*rect))
        return 1;
    RECT r = *rect;
    // The edges index the span tables below, so they are first brought into the tables' range. The
    // corner cases still aim at the unclamped position in rect.
    r.left = std::clamp<LONG>(r.left, 0, region.maxX);
    r.right = std::clamp<LONG>(r.right, 0, region.maxX);
    r.top = std::clamp<LONG>(r.top, 0, region.maxY);
    r.bottom = std::clamp<LONG>(r.bottom, 0, region.maxY);
    if (r.right < r.left)
        r.right = r.left;
    if (r.bottom < r.top)
        r.bottom = r.top;
    const auto span = [&](int y) { return region.rowSpans[static_cast<std::size_t>(y)]; };
    const auto column = [&](int x) { return region.columnSpans[static_cast<std::size_t>(x)]; };
    const long long cx = (static_cast<long long>(r.left) + r.right) / 2;
    const long long cy = (static_cast<long long>(r.top) + r.bottom) / 2;
    switch (handle) {
    case 0: {
        const POINT centre{static_cast<LONG>(cx), static_cast<LONG>(cy)};
        RECT largest;
        if (!Largest(region, &centre, aspectLock, ratio, largest))
            break;
        const bool cornersInside =
            r.left >= largest.left && r.right <= largest.right && r.top >= largest.top && r.bottom <= largest.bottom;
        RECT centred;
        if (!aspectLock || (keepSize && cornersInside)) {
            // Keeps the size but caps each side at that of the largest rectangle, so that there is
            // a chance of fitting it by a move alone.
            centred = Centred(cx, cy, std::min(Width(r), Width(largest)), std::min(Height(r), Height(largest)));
        } else {
            // Keeps the area, capped at the largest one, and derives the sides from it: area 800
            // at ratio 2 gives a width of sqrt(1600) = 40 and a height of 20.
            const double area = static_cast<double>(std::min(Width(largest) * Height(largest), Width(r) * Height(r)));
            const long long width = std::min<long long>(Round(std::sqrt(area * ratio)), Width(largest));
            const long long height = Round(width / ratio);
            centred = Centred(cx, cy, width, height);
        }
        RECT fitted;
        // If no place is found the centred rectangle is kept, and the containment test at the end
        // decides the return value.
        r = Fit(region, centred, fitted) ? fitted : centred;
        break;
    }
    // The corner opposite the handle is pulled onto the outline first and then stays fixed for the
    // search. Its row limits the left edge before the column limits the top, since the column is
    // looked up at the new left; the other corner cases mirror this.
    case 1:
        r.left = std::max<LONG>(r.left, span(r.top).first);
        r.top = std::max<LONG>(r.top, column(std::clamp<int>(r.left, 0, region.maxX)).first);
        r = SearchCorner(region, POINT{r.left, r.top}, POINT{rect->right, rect->bottom}, aspectLock, ratio);
        break;
    case 2:
        r.right = std::min<LONG>(r.right, span(r.top).last);
        r.top = std::max<LONG>(r.top, column(std::clamp<int>(r.right, 0, region.maxX)).first);
        r = SearchCorner(region, POINT{r.right, r.top}, POINT{rect->left, rect->bottom}, aspectLock, ratio);
        break;
    case 3:
        r.left = std::max<LONG>(r.left, span(r.bottom).first);
        r.bottom = std::min<LONG>(r.bottom, column(std::clamp<int>(r.left, 0, region.maxX)).last);
        r = SearchCorner(region, POINT{r.left, r.bottom}, POINT{rect->right, rect->top}, aspectLock, ratio);
        break;
    case 4:
        r.right = std::min<LONG>(r.right, span(r.bottom).last);
        r.bottom = std::min<LONG>(r.bottom, column(std::clamp<int>(r.right, 0, region.maxX)).last);
        r = SearchCorner(region, POINT{r.right, r.bottom}, POINT{rect->left, rect->top}, aspectLock, ratio);
        break;
    case 5:
    case 8: {
        // The moving edge steps toward the fixed one until the rectangle fits.
        RECT tried = r;
        for (long long edge = handle == 5 ? r.bottom : r.top; handle == 5 ? edge >= r.top : edge <= r.bottom;
             edge += handle == 5 ? -1 : 1) {
            tried = r;
            (handle == 5 ? tried.bottom : tried.top) = static_cast<LONG>(edge);
            // The width follows the edge and stays centred on the original middle: height 20 at
            // ratio 1.5 about cx = 50 gives width 30, from 35 to 64.
            if (aspectLock) {
                const long long width = Round(Height(tried) * ratio);
                tried.left = static_cast<LONG>(cx - width / 2);
                tried.right = static_cast<LONG>(tried.left + width - 1);
            }
            if (region.ContainsRect(tried))
                break;
        }
        // When the edge reaches its opposite without a fit, this is the last rectangle tried.
        r = tried;
        break;
    }
    // The same walk for the side edges, with the height derived from the width: 30 wide at ratio
    // 1.5 gives 20 high, centred on cy.
    case 6:
    case 7: {
        RECT tried = r;
        for (long long edge = handle == 6 ? r.right : r.left; handle == 6 ? edge >= r.left : edge <= r.right;
             edge += handle == 6 ? -1 : 1) {
            tried = r;
            (handle == 6 ? tried.right : tried.left) = static_cast<LONG>(edge);
            if (aspectLock) {
                const long long height = Round(Width(tried) / ratio);
                tried.top = static_cast<LONG>(cy - height / 2);
                tried.bottom = static_cast<LONG>(tried.top + height - 1);
            }
            if (region.ContainsRect(tried))
                break;
        }
        r = tried;
        break;
    }
    // An unknown handle returns before rect is written.
    default: return 0;
    }
    *rect = r;
    // rect already holds the adjusted rectangle here, even when the answer is 0.
    return region.ContainsRect(r) ? 1 : 0;
}

// An empty size is turned away first because clamp needs its upper bound to be no lower than 0.
void ClampPointsToImage(SIZE size, POINT* points, int count)
{
    if (!points || size.cx <= 0 || size.cy <= 0)
        return;
    for (int k = 0; k < count; ++k) {
        points[k].x = std::clamp<LONG>(points[k].x, 0, size.cx - 1);
        points[k].y = std::clamp<LONG>(points[k].y, 0, size.cy - 1);
    }
}
