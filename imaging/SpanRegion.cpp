#include "imaging/SpanRegion.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

struct Spans {
    LONG minX = 0, maxX = 0, minY = 0, maxY = 0;
    std::vector<LONG> rowMin, rowMax; // per row from minY

    bool Row(LONG y, LONG& lo, LONG& hi) const
    {
        if (y < minY || y > maxY)
            return false;
        lo = rowMin[static_cast<size_t>(y - minY)];
        hi = rowMax[static_cast<size_t>(y - minY)];
        return lo <= hi;
    }
    bool Holds(const RECT& r) const
    {
        if (r.left > r.right || r.top > r.bottom)
            return false;
        if (r.left < minX || r.right > maxX || r.top < minY || r.bottom > maxY)
            return false;
        for (LONG y : {r.top, r.bottom}) {
            LONG lo = 0, hi = 0;
            if (!Row(y, lo, hi) || r.left < lo || r.right > hi)
                return false;
        }
        return true;
    }
};

// An outline larger than any picture is refused rather than walked.
constexpr LONG kLargest = 1 << 16;

bool MakeSpans(const POINT* points, int count, Spans& s)
{
    if (!points || count <= 0)
        return false;
    s.minX = s.maxX = points[0].x;
    s.minY = s.maxY = points[0].y;
    for (int i = 0; i < count; ++i) {
        if (points[i].x < 0 || points[i].y < 0 || points[i].x > kLargest || points[i].y > kLargest)
            return false;
        s.minX = std::min(s.minX, points[i].x);
        s.maxX = std::max(s.maxX, points[i].x);
        s.minY = std::min(s.minY, points[i].y);
        s.maxY = std::max(s.maxY, points[i].y);
    }
    if (s.maxX <= s.minX || s.maxY <= s.minY)
        return false;
    const size_t rows = static_cast<size_t>(s.maxY - s.minY + 1);
    s.rowMin.assign(rows, std::numeric_limits<LONG>::max());
    s.rowMax.assign(rows, std::numeric_limits<LONG>::min());
    auto mark = [&s](LONG x, LONG y) {
        const size_t row = static_cast<size_t>(y - s.minY);
        s.rowMin[row] = std::min(s.rowMin[row], x);
        s.rowMax[row] = std::max(s.rowMax[row], x);
    };
    for (int i = 0; i < count; ++i) {
        const POINT a = points[i];
        const POINT b = points[(i + 1) % count];
        const LONG steps = std::max(std::abs(b.x - a.x), std::abs(b.y - a.y));
        for (LONG k = 0; k <= steps; ++k) {
            const double t = steps ? static_cast<double>(k) / steps : 0.0;
            mark(static_cast<LONG>(std::lround(a.x + t * (b.x - a.x))), static_cast<LONG>(std::lround(a.y + t * (b.y - a.y))));
        }
    }
    return true;
}

// The box scaled by the factor about the anchor's corner or edge (its centre for anchor 0).
RECT Shaped(const RECT& base, double scale, int anchor)
{
    const double w = (base.right - base.left) * scale;
    const double h = (base.bottom - base.top) * scale;
    const double cx = (base.left + base.right) / 2.0;
    const double cy = (base.top + base.bottom) / 2.0;
    double l = cx - w / 2, t = cy - h / 2;
    switch (anchor) {
    case 1: l = base.left; t = base.top; break;
    case 2: l = base.right - w; t = base.top; break;
    case 3: l = base.left; t = base.bottom - h; break;
    case 4: l = base.right - w; t = base.bottom - h; break;
    case 5: t = base.top; break;
    case 6: l = base.left; break;
    case 7: l = base.right - w; break;
    case 8: t = base.bottom - h; break;
    default: break;
    }
    const auto L = static_cast<LONG>(std::lround(l));
    const auto T = static_cast<LONG>(std::lround(t));
    return RECT{L, T, L + static_cast<LONG>(std::lround(w)), T + static_cast<LONG>(std::lround(h))};
}

} // namespace

BOOL PointInSpanRegion(const POINT* points, int count, POINT point)
{
    Spans s;
    if (!MakeSpans(points, count, s))
        return FALSE;
    LONG lo = 0, hi = 0;
    return s.Row(point.y, lo, hi) && point.x >= lo && point.x <= hi && point.x >= s.minX && point.x <= s.maxX;
}

BOOL MoveRectIntoSpanRegion(const RECT& rect, const POINT* points, int count, RECT* out)
{
    Spans s;
    if (!out || !MakeSpans(points, count, s))
        return FALSE;
    if (s.Holds(rect)) {
        *out = rect;
        return TRUE;
    }
    const LONG w = rect.right - rect.left;
    const LONG h = rect.bottom - rect.top;
    if (w < 0 || h < 0)
        return FALSE;
    bool found = false;
    long long best = 0;
    for (LONG top = s.minY; top + h <= s.maxY; ++top) {
        LONG lo1 = 0, hi1 = 0, lo2 = 0, hi2 = 0;
        if (!s.Row(top, lo1, hi1) || !s.Row(top + h, lo2, hi2))
            continue;
        const LONG lo = std::max({lo1, lo2, s.minX});
        const LONG hi = std::min({hi1, hi2, s.maxX}) - w;
        if (hi < lo)
            continue;
        const LONG left = std::clamp(rect.left, lo, hi);
        const long long dx = left - rect.left;
        const long long dy = top - rect.top;
        const long long cost = dx * dx + dy * dy;
        if (!found || cost < best) {
            found = true;
            best = cost;
            *out = RECT{left, top, left + w, top + h};
        }
    }
    return found ? TRUE : FALSE;
}

BOOL FitRectIntoSpanRegion(RECT* rect, const POINT* points, int count, POINT centre, BOOL hasRatio, double ratio,
                           int anchor, int option)
{
    (void)option;
    Spans s;
    if (!rect || !MakeSpans(points, count, s))
        return FALSE;
    const bool keepRatio = hasRatio && ratio > 0 && std::isfinite(ratio);
    if (!keepRatio && s.Holds(*rect))
        return TRUE;
    RECT base = *rect;
    if (base.right < base.left)
        std::swap(base.left, base.right);
    if (base.bottom < base.top)
        std::swap(base.top, base.bottom);
    if (anchor == 0 && (base.right == base.left || base.bottom == base.top)) {
        base = RECT{centre.x - 1, centre.y - 1, centre.x + 1, centre.y + 1};
    }
    if (keepRatio) {
        // To the ratio within the given box, about the anchor.
        const double w = base.right - base.left;
        const double h = base.bottom - base.top;
        const double nw = std::min(w, h * ratio);
        const double nh = nw / ratio;
        // Keep the anchor's point of the original box.
        const double cx = (base.left + base.right) / 2.0, cy = (base.top + base.bottom) / 2.0;
        const auto sw = static_cast<LONG>(std::lround(nw));
        const auto sh = static_cast<LONG>(std::lround(nh));
        LONG l = static_cast<LONG>(std::lround(cx - sw / 2.0)), t = static_cast<LONG>(std::lround(cy - sh / 2.0));
        if (anchor == 1 || anchor == 3 || anchor == 6) l = base.left;
        if (anchor == 2 || anchor == 4 || anchor == 7) l = base.right - sw;
        if (anchor == 1 || anchor == 2 || anchor == 5) t = base.top;
        if (anchor == 3 || anchor == 4 || anchor == 8) t = base.bottom - sh;
        base = RECT{l, t, l + sw, t + sh};
        if (s.Holds(base)) {
            *rect = base;
            return TRUE;
        }
    }
    // The largest scale of the box about its anchor that fits.
    double lo = 0.0, hi = 1.0;
    RECT best{};
    bool found = false;
    for (int i = 0; i < 40; ++i) {
        const double mid = (lo + hi) / 2;
        const RECT r = Shaped(base, mid, anchor);
        if (s.Holds(r)) {
            lo = mid;
            best = r;
            found = true;
        } else {
            hi = mid;
        }
    }
    if (!found)
        return FALSE;
    *rect = best;
    return TRUE;
}

BOOL LargestRectInSpanRegion(const POINT* points, int count, const POINT* centre, BOOL hasRatio, double ratio, RECT* out)
{
    Spans s;
    if (!out || !MakeSpans(points, count, s))
        return FALSE;
    const POINT c = centre ? *centre : POINT{(s.minX + s.maxX) / 2, (s.minY + s.maxY) / 2};
    const bool keepRatio = hasRatio && ratio > 0 && std::isfinite(ratio);
    const double q = keepRatio ? ratio : static_cast<double>(s.maxX - s.minX) / (s.maxY - s.minY);
    // The whole bounds at the ratio about the centre, shrunk until it fits.
    const double h = std::min<double>(s.maxY - s.minY, (s.maxX - s.minX) / q);
    const double w = h * q;
    RECT box{static_cast<LONG>(std::lround(c.x - w / 2)), static_cast<LONG>(std::lround(c.y - h / 2)),
             static_cast<LONG>(std::lround(c.x + w / 2)), static_cast<LONG>(std::lround(c.y + h / 2))};
    if (!FitRectIntoSpanRegion(&box, points, count, c, TRUE, q, 0))
        return FALSE;
    if (!keepRatio) {
        // Free: widen and heighten while the region allows.
        for (bool grew = true; grew;) {
            grew = false;
            for (RECT step : {RECT{box.left - 1, box.top, box.right, box.bottom}, RECT{box.left, box.top, box.right + 1, box.bottom},
                              RECT{box.left, box.top - 1, box.right, box.bottom}, RECT{box.left, box.top, box.right, box.bottom + 1}}) {
                if (s.Holds(step)) {
                    box = step;
                    grew = true;
                }
            }
        }
    }
    if (box.right <= box.left || box.bottom <= box.top)
        return FALSE;
    *out = box;
    return TRUE;
}
