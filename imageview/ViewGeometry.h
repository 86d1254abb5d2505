/*
 * Rectangles here are half-open: right and bottom lie just outside, so adjoining rectangles share
 * no point.
 */
#pragma once
// Rectangle helpers of the image displays.

#include "platform/base/WinTypes.h"

#include <algorithm>

namespace orquil::imageview {

inline bool IsEmpty(const RECT& r)
{
    return r.right <= r.left || r.bottom <= r.top;
}

inline bool Contains(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Rectangles that miss each other or only touch give all zeros, not an inverted rectangle.
inline RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    return IsEmpty(r) ? RECT{} : r;
}

inline RECT Offset(RECT r, int dx, int dy)
{
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
    return r;
}

// Sign-extended, so points left of the origin stay negative: 0xFFFF is -1.
inline int PointX(LPARAM lParam)
{
    return static_cast<short>(lParam & 0xFFFF);
}

inline int PointY(LPARAM lParam)
{
    return static_cast<short>((lParam >> 16) & 0xFFFF);
}

} // namespace orquil::imageview
