/*
 * Draws lines into a buffer of 3-byte pixels, either by setting grey levels or by blending the
 * existing pixels toward a light grey. DrawAntialiasedLine hands unblended horizontal and vertical
 * lines to DrawFadedLine and steps through the others along their longer axis in 16.16 fixed
 * point. Thin lines are dimmed toward both ends by LineFade, thick ones are not. Each pixel write
 * is checked against the buffer, and the end position of a line is not drawn.
 */
#include "imaging/AntialiasedLine.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <utility>

namespace {

bool Inside(int x, int y, int height, int width)
{
    return x >= 0 && x < width && y >= 0 && y < height;
}

void SetGrey(int x, int y, int level, BYTE* bits, int stride, int height, int width)
{
    if (!Inside(x, y, height, width))
        return;
    // Widening before the multiplication keeps the offset of a large buffer from overflowing int.
    BYTE* p = bits + static_cast<std::ptrdiff_t>(y) * stride + 3 * static_cast<std::ptrdiff_t>(x);
    p[0] = p[1] = p[2] = static_cast<BYTE>(level);
}

} // namespace

double LineFade(int t, int a, int b)
{
    const long long d = std::llabs(static_cast<long long>(b) - a);
    if (d == 0)
        return 1.0;
    // The result is 1 in the middle and about a half at the ends: from 0 to 100, position 50 gives
    // 1.0 and position 0 gives 0.5.
    const long long middle = d / 2 + std::min(a, b);
    return 1.0 - static_cast<double>(std::llabs(middle - t)) / static_cast<double>(d);
}

void BlendPixelTowardGrey(int x, int y, int coverage, BYTE* bits, int stride, int height, int width, double opacity)
{
    if (!Inside(x, y, height, width))
        return;
    // The weight falls as coverage rises: 255 leaves the pixel alone and 0 blends most. Coverage 0
    // at opacity 0.5 gives 127/255, which takes a channel of 100 to 149.
    const double a = static_cast<int>((255 - coverage) / 255.0 * 255.0 * opacity) / 255.0;
    BYTE* p = bits + static_cast<std::ptrdiff_t>(y) * stride + 3 * static_cast<std::ptrdiff_t>(x);
    for (int c = 0; c < 3; ++c)
        p[c] = static_cast<BYTE>(p[c] * (1.0 - a) + 200.0 * a);
}

void DrawFadedLine(RECT* segment, BYTE* bits, int stride, int height, int width, BOOL thick)
{
    if (!segment || !bits)
        return;
    const RECT& s = *segment;
    const bool vertical = s.left == s.right;
    const int a = vertical ? s.top : s.left, b = vertical ? s.bottom : s.right;
    // Only the positions inside the buffer can draw anything.
    const int extent = vertical ? height : width;
    // Taking the smaller and larger end accepts segments given in either direction; a segment of
    // length zero draws nothing.
    const int first = std::max(std::min(a, b), 0), end = std::min(std::max(a, b), extent);
    for (int t = first; t < end; ++t) {
        const int x = vertical ? s.left : t, y = vertical ? t : s.top;
        if (thick) {
            SetGrey(x, y, 0, bits, stride, height, width);
            // The near-white companion line lies to the right of a vertical line and one row
            // further on for a horizontal one.
            SetGrey(vertical ? x + 1 : x, vertical ? y : y + 1, 254, bits, stride, height, width);
        } else {
            SetGrey(x, y, static_cast<int>(LineFade(t, a, b) * 255), bits, stride, height, width);
        }
    }
}

void DrawAntialiasedLine(RECT* segment, BYTE* bits, int stride, int height, int width, BOOL thick, BOOL blend)
{
    if (!segment || !bits)
        return;
    RECT& s = *segment;
    if ((s.left == s.right || s.top == s.bottom) && !blend) {
        DrawFadedLine(segment, bits, stride, height, width, thick);
        return;
    }
    const long long dx = static_cast<long long>(s.right) - s.left, dy = static_cast<long long>(s.bottom) - s.top;
    const bool xMajor = std::llabs(dx) > std::llabs(dy); // a tie is y-major
    // The ends are exchanged in the caller's own RECT, so the segment may come back reversed.
    if ((xMajor && dx < 0) || (!xMajor && dy < 0)) {
        std::swap(s.left, s.right);
        std::swap(s.top, s.bottom);
    }
    const int majorFirst = xMajor ? s.left : s.top, majorLast = xMajor ? s.right : s.bottom;
    const int minorFirst = xMajor ? s.top : s.left, minorLast = xMajor ? s.bottom : s.right;
    const long long majorDelta = static_cast<long long>(majorLast) - majorFirst;
    if (majorDelta == 0)
        return;
    // The minor distance never exceeds the major one, so the step stays within 65536 either way
    // and fits 32 bits.
    const auto step =
        static_cast<std::int32_t>(((static_cast<long long>(minorLast) - minorFirst) * 65536) / majorDelta);
    // Positions before the buffer along the major axis draw nothing: start at the first inside one.
    const int extent = xMajor ? width : height;
    const int from = std::max(majorFirst, 0), to = std::min(majorLast, extent);
    for (int t = from; t < to; ++t) {
        // The offset is measured from the unclipped start, so clipping does not shift the line.
        // From (0,0) to (100,50) the step is 32768; at t = 3 v is 98304, giving h = 1 and f = 128.
        const long long v =
            static_cast<long long>(minorFirst) * 65536 + static_cast<long long>(step) * (t - majorFirst);
        // The shift rounds toward minus infinity, so f remains a fraction from 0 to 255 above h
        // for negative positions too.
        const int h = static_cast<int>(v >> 16);
        const int f = static_cast<int>((v >> 8) & 0xFF);
        const double w = LineFade(t, majorFirst, majorLast);
        const auto px = [&](int minor) { return xMajor ? t : minor; };
        const auto py = [&](int minor) { return xMajor ? minor : t; };
        if (!thick && !blend) {
            SetGrey(px(h), py(h), static_cast<int>((255 - f) * w), bits, stride, height, width);
            SetGrey(px(h + 1), py(h + 1), static_cast<int>(f * w), bits, stride, height, width);
        } else if (!thick) {
            // Passing f here gives the nearer pixel a weight of 255 - f, the same split between
            // the two pixels as in the unblended case.
            BlendPixelTowardGrey(px(h), py(h), f, bits, stride, height, width, w);
            BlendPixelTowardGrey(px(h + 1), py(h + 1), 255 - f, bits, stride, height, width, w);
        } else if (!blend) {
            SetGrey(px(h), py(h), 0, bits, stride, height, width);
            SetGrey(px(h + 1), py(h + 1), 255 - f, bits, stride, height, width);
            SetGrey(px(h + 2), py(h + 2), f, bits, stride, height, width);
        } else {
            // The pixel at h, black in the unblended thick line, is left untouched here.
            BlendPixelTowardGrey(px(h + 1), py(h + 1), f, bits, stride, height, width, 1.0);
            BlendPixelTowardGrey(px(h + 2), py(h + 2), 255 - f, bits, stride, height, width, 1.0);
        }
    }
}
