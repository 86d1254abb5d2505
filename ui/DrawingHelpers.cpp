/*
 * Paints gradients and dotted frames through the GDI layer and asks a Qt widget to refresh. The
 * two public frame functions share one pattern fill and differ in the raster operation and in the
 * background they pass.
 */
#include "ui/DrawingHelpers.h"

#include "platform/gdi/GdiPaint.h"
#include "platform/window/WindowFunctions.h"

#include <QWidget>

namespace {

TRIVERTEX Vertex(LONG x, LONG y, COLORREF c)
{
    // Gradient channels are 16 bits wide, so an 8-bit channel moves to the high byte: 0xFF becomes
    // 0xFF00.
    return TRIVERTEX{x,
                     y,
                     static_cast<WORD>(GetRValue(c) << 8),
                     static_cast<WORD>(GetGValue(c) << 8),
                     static_cast<WORD>(GetBValue(c) << 8),
                     0};
}

CPatternBrush Checkerboard()
{
    CPatternBrush brush;
    // The first row sets the leftmost bit and the second row the next one, so the dots alternate
    // in both directions.
    brush.rows = {0x80, 0x40};
    brush.height = 2;
    brush.width = 2;
    return brush;
}

void DottedFrame(CDC* dc, const RECT& rect, COLORREF color, COLORREF background, DWORD rop)
{
    const RECT inner{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    // At two pixels or less in either direction there is no interior to leave out, and the pattern
    // covers the whole rectangle.
    const bool hasInner = inner.right > inner.left && inner.bottom > inner.top;
    PatBlt(dc, rect, Checkerboard(), color, background, rop, hasInner ? &inner : nullptr);
}

} // namespace

void DrawGradientRect(CDC* dc, const RECT& r, COLORREF first, COLORREF second, BOOL horizontal, BOOL mirrored)
{
    const ULONG mode = horizontal ? GRADIENT_FILL_RECT_H : GRADIENT_FILL_RECT_V;
    if (!mirrored) {
        const TRIVERTEX v[2] = {Vertex(r.left, r.top, first), Vertex(r.right, r.bottom, second)};
        const GRADIENT_RECT g{0, 1};
        GradientFill(dc, v, 2, &g, 1, mode);
        return;
    }
    TRIVERTEX v[4];
    if (horizontal) {
        // Both halves meet here in the second colour; edges 0 and 5 give 0..2 and 2..5, so an odd
        // pixel goes to the far half.
        const LONG middle = (r.left + r.right) / 2;
        v[0] = Vertex(r.left, r.top, first);
        v[1] = Vertex(middle, r.bottom, second);
        v[2] = Vertex(middle, r.top, second);
        v[3] = Vertex(r.right, r.bottom, first);
    } else {
        const LONG middle = (r.top + r.bottom) / 2;
        v[0] = Vertex(r.left, r.top, first);
        v[1] = Vertex(r.right, middle, second);
        v[2] = Vertex(r.left, middle, second);
        v[3] = Vertex(r.right, r.bottom, first);
    }
    // Each pair names the upper-left and lower-right vertex of one half.
    const GRADIENT_RECT g[2] = {{0, 1}, {2, 3}};
    GradientFill(dc, v, 4, g, 2, mode);
}

void InvertDottedFrame(CDC* dc, const RECT& rect, COLORREF color, BOOL transparent, COLORREF background)
{
    // Transparent: the pattern's gaps take black, which exclusive-or leaves alone; opaque: they are
    // inverted by the background colour.
    DottedFrame(dc, rect, color, transparent ? RGB(0, 0, 0) : background, PATINVERT);
}

void DrawDottedFrame(CDC* dc, const RECT& rect, COLORREF color, COLORREF background)
{
    DottedFrame(dc, rect, color, background, PATCOPY);
}

void RefreshWindowFrame(HWND hwnd, BOOL invalidate, BOOL frameChanged)
{
    // A handle with no widget behind it casts to null and is ignored.
    auto* widget = qobject_cast<QWidget*>(orquil::window::GetWindowObject(hwnd));
    if (!widget)
        return;
    if (frameChanged)
        widget->updateGeometry();
    if (invalidate)
        widget->update();
}
