/*
 * Lets the user draw, move and resize a crop frame over the picture, and paints the picture with
 * that frame. The frame is kept in image pixels in m_cropRect, while hit tests, drag limits and
 * painting use client coordinates computed from it on demand, so it follows zoom and scrolling.
 * OnSetCursor picks the handle under the pointer, OnLButtonDown starts a drag with it, and
 * OnMouseMove limits the pointer, scrolls, reshapes the frame and reports it through Notify. With
 * m_ratio above 0, which is height divided by width, resizing keeps that shape.
 */
#include "edit/viewtools/CCropTool.h"

#include "edit/CEditDIBView.h"
#include "edit/viewtools/ViewToolInput.h"
#include "edit/CEditMgr.h"
#include "imaging/CDIB.h"
#include "imaging/DrawDIB.h"
#include "imaging/FormatConversion.h"
#include "imaging/ImageScaling.h"
#include "platform/base/WinMath.h"
#include "platform/gdi/CDC.h"

#include <QImage>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>

namespace {

// Distances in client pixels, so the grab zones and the scroll border keep their size at any zoom.
constexpr int kHitMargin = 10;
constexpr int kHandleHalf = 4;
// The handle squares reach kHandleHalf beyond the frame, so this must not be smaller, or a moved
// frame would leave parts of them behind.
constexpr int kInvalidateMargin = 4;
constexpr int kScrollMargin = 30;

// Right and bottom are exclusive, so an empty or inverted rectangle contains no point.
bool Contains(const RECT& r, POINT p)
{
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

RECT Inflate(RECT r, int by)
{
    return RECT{r.left - by, r.top - by, r.right + by, r.bottom + by};
}

RECT Intersect(const RECT& a, const RECT& b)
{
    RECT r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
    if (r.right <= r.left || r.bottom <= r.top)
        return RECT{0, 0, 0, 0};
    return r;
}

// A plain bounding box: an empty rectangle still counts with its position, and an all-zero one
// stretches the result to the origin.
RECT Union(const RECT& a, const RECT& b)
{
    return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// The integer part of v + 0.5, held inside the range an int keeps.
LONG Round(double v)
{
    // Only NaN differs from itself. It would pass through the clamp, and casting it to an integer
    // is undefined. Infinity is handled by the clamp.
    if (!(v == v))
        return 0;
    return static_cast<LONG>(std::floor(std::clamp(v + 0.5, -1.0e9, 1.0e9)));
}

LONG Trunc(double v)
{
    if (!(v == v))
        return 0;
    return static_cast<LONG>(std::trunc(std::clamp(v, -1.0e9, 1.0e9)));
}

// The numbers follow the zone order in HandleAt: 1 to 4 are the top left, top right, bottom left
// and bottom right corners, 5 to 8 the top, left, right and bottom edges, and 9 is the inside. A
// change there has to be made here and in FitToRatio too.
bool MovesTop(int h) { return h == 1 || h == 2 || h == 5; }
bool MovesBottom(int h) { return h == 3 || h == 4 || h == 8; }
bool MovesLeft(int h) { return h == 1 || h == 3 || h == 6; }
bool MovesRight(int h) { return h == 2 || h == 4 || h == 7; }

QRect ToQRect(const RECT& r)
{
    return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
}

} // namespace

CCropTool::CCropTool() = default;
CCropTool::~CCropTool()
{
    // Gives back the capture if the tool goes away in the middle of a drag.
    if (m_view && m_tracking)
        m_view->SetToolCapture(false);
}

RECT CCropTool::ImageClientRect() const
{
    return m_view ? m_view->GetImageClientRect() : RECT{0, 0, 0, 0};
}

RECT CCropTool::CropClientRect() const
{
    return m_view ? m_view->ImageToViewRect(m_cropRect) : RECT{0, 0, 0, 0};
}

// Takes the view, fetches the picture that Render draws and sets a first frame. A null view is
// ignored and the current one stays.
void CCropTool::SetView(CEditDIBView* view)
{
    if (!view)
        return;
    m_view = view;
    // The cache is a resized copy of the previous m_source. Render compares sizes only, so a new
    // picture shown at the same size would otherwise be painted from the old copy.
    m_displayCache = {};
    CDIBPtr picture;
    if (CEditMgr* session = view->GetEditMgr())
        picture = session->GetImage();
    if (!picture.IsValid())
        picture = view->GetImage();
    if (picture.IsValid() && picture->GetBitCount() == 64)
        picture = Convert48To24(picture, nullptr, nullptr);
    m_source = picture;

    RECT selection{0, 0, 0, 0};
    // takeSelection may be unset. An empty selection falls through to the default frame, and a
    // usable one is limited to the picture by SetCropRect.
    if (view->takeSelection && view->takeSelection(selection) && selection.right > selection.left &&
        selection.bottom > selection.top) {
        SetCropRect(selection);
    } else {
        // The middle half of the part of the picture that is on screen.
        const RECT picture = ImageClientRect();
        const RECT client = view->GetClientRect();
        RECT shown = picture;
        // On an axis where the picture is at least as large as the client area, the client's span
        // is used; otherwise the whole picture's. With a span of 0 to 400 the inset is 100 and the
        // frame runs from 100 to 300.
        if (picture.right - picture.left >= client.right - client.left) {
            shown.left = client.left;
            shown.right = client.right;
        }
        if (picture.bottom - picture.top >= client.bottom - client.top) {
            shown.top = client.top;
            shown.bottom = client.bottom;
        }
        const LONG insetX = Trunc(0.25 * (shown.right - shown.left) + 0.5);
        const LONG insetY = Trunc(0.25 * (shown.bottom - shown.top) + 0.5);
        shown = RECT{shown.left + insetX, shown.top + insetY, shown.right - insetX, shown.bottom - insetY};
        m_cropRect = view->ViewToImageRect(shown);
    }
    view->InvalidateClient(nullptr);
}

int CCropTool::HitTest(POINT p) const
{
    return HandleAt(CropClientRect(), ImageClientRect(), p);
}

// Returns the number of the first zone that holds p, or None. Zones are clipped to bounds, so the
// part of a grab border that lies outside the picture doesn't react.
int CCropTool::HandleAt(const RECT& r, const RECT& bounds, POINT p)
{
    if (!Contains(Intersect(Inflate(r, kHitMargin), bounds), p))
        return None;
    const int m = kHitMargin;
    // Corners are 20 pixel squares and edges fill the space between them. For a frame 100,100 to
    // 200,200 the point 95,150 lies in the sixth zone, the left edge. In a frame less than 20
    // pixels wide or high the corner zones overlap and the earlier one wins, while edge zones with
    // no length left match nothing.
    const RECT zones[] = {
        {r.left - m, r.top - m, r.left + m, r.top + m},         {r.right - m, r.top - m, r.right + m, r.top + m},
        {r.left - m, r.bottom - m, r.left + m, r.bottom + m},   {r.right - m, r.bottom - m, r.right + m, r.bottom + m},
        {r.left + m, r.top - m, r.right - m, r.top + m},        {r.left - m, r.top + m, r.left + m, r.bottom - m},
        {r.right - m, r.top + m, r.right + m, r.bottom - m},    {r.left + m, r.bottom - m, r.right - m, r.bottom + m},
        {r.left + m, r.top + m, r.right - m, r.bottom - m},
    };
    for (int i = 0; i < 9; ++i)
        if (Contains(zones[i], p))
            return i + 1;
    return None;
}

Qt::CursorShape CCropTool::CursorForHandle(int handle)
{
    switch (handle) {
    case TopLeft:
    case BottomRight:
        return Qt::SizeFDiagCursor;
    case TopRight:
    case BottomLeft:
        return Qt::SizeBDiagCursor;
    case TopEdge:
    case BottomEdge:
        return Qt::SizeVerCursor;
    case LeftEdge:
    case RightEdge:
        return Qt::SizeHorCursor;
    case Inside:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

void CCropTool::SetHandleCursor(int handle)
{
    if (m_view)
        m_view->setCursor(CursorForHandle(handle));
}

int CCropTool::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
    if (hitTest != viewtools::kHitClient || !m_view)
        return FALSE;
    // OnLButtonDown works with the handle stored here instead of testing again, so a cursor query
    // for the pointer's position has to come before the press.
    m_handle = HitTest(m_view->GetMessagePos());
    SetHandleCursor(m_handle);
    return TRUE;
}

// The caller must take oldClient before it changes m_cropRect; the new position is read here. Both
// are needed so that the old frame is erased and the new one drawn.
void CCropTool::InvalidateUnion(const RECT& oldClient)
{
    if (!m_view)
        return;
    const RECT area = Inflate(Union(oldClient, CropClientRect()), kInvalidateMargin);
    m_view->InvalidateClient(&area);
}

// Puts the grabbed edges exactly on the pressed pixel, since a press may land up to kHitMargin
// away from them. Inside grabs no edge and changes nothing. m_view must be set.
void CCropTool::SnapGrabbedEdges(POINT point)
{
    const RECT oldClient = CropClientRect();
    const POINT p = m_view->ViewToImage(point);
    RECT& r = m_cropRect;
    const int h = m_handle;
    if (MovesTop(h))
        r.top = p.y;
    if (MovesBottom(h))
        r.bottom = p.y;
    if (MovesLeft(h))
        r.left = p.x;
    if (MovesRight(h))
        r.right = p.x;
    // An edge snapped past its opposite takes that one along, so the frame becomes empty but not
    // inverted. With bottom at 55 and the top edge snapped to 60, both end at 60.
    if (r.top > r.bottom) {
        if (MovesTop(h))
            r.bottom = r.top;
        if (MovesBottom(h))
            r.top = r.bottom;
    }
    if (r.left > r.right) {
        if (MovesLeft(h))
            r.right = r.left;
        if (MovesRight(h))
            r.left = r.right;
    }
    InvalidateUnion(oldClient);
}

int CCropTool::OnLButtonDown(UINT, POINT point)
{
    if (!m_view || !Contains(ImageClientRect(), point))
        return TRUE;
    // A press away from the frame starts a new, empty one at that pixel. It begins as a TopLeft
    // drag, and the crossing code in OnMouseMove switches to another corner as soon as the pointer
    // moves right or down.
    if (m_handle == None) {
        // The old frame is invalidated before m_cropRect is overwritten, because SnapGrabbedEdges
        // below only sees the new, empty one.
        const RECT old = Inflate(CropClientRect(), kInvalidateMargin);
        m_view->InvalidateClient(&old);
        const POINT p = m_view->ViewToImage(point);
        m_cropRect = RECT{p.x, p.y, p.x, p.y};
        m_handle = TopLeft;
        SetHandleCursor(m_handle);
        SnapGrabbedEdges(point);
        m_dragBounds = ImageClientRect();
        Notify(kRectChanged, &m_cropRect);
    } else {
        SnapGrabbedEdges(point);
        // Must follow the snap, as the limits depend on where the frame's edges are now.
        m_dragBounds = ComputeDragBounds(point, m_handle);
    }
    m_tracking = 1;
    m_lastPoint = point;
    m_view->SetToolCapture(true);
    return TRUE;
}

int CCropTool::OnLButtonUp(UINT, POINT)
{
    if (m_handle != None) {
        m_tracking = 0;
        if (m_view)
            m_view->SetToolCapture(false);
    }
    return TRUE;
}

int CCropTool::OnLButtonDblClk(UINT, POINT point)
{
    // Tests the clicked point afresh, so the apply request doesn't depend on the handle left in
    // m_handle.
    if (HitTest(point) != Inside)
        return FALSE;
    Notify(kApplyRequested, nullptr);
    return TRUE;
}

// Shrinks rect to the given height / width, and never enlarges it. The handle h decides which
// sides give way: 1 keeps the bottom right corner in place, 2 the bottom left, 3 the top right and
// 4 the top left. For 100 x 100, ratio 0.5 and h = 4, the excess is 50 and the bottom moves up to
// give 100 x 50. A rectangle with no extent, or a ratio not above 0, comes back unchanged.
RECT CCropTool::FitToRatio(const RECT& rect, int h, double ratio)
{
    RECT r = rect;
    const LONG w = r.right - r.left;
    const LONG ht = r.bottom - r.top;
    if ((w == 0 && ht == 0) || !(ratio > 0.0))
        return r;
    // With zero width the quotient is taken as infinite, so the height is cut to 0 as well and
    // nothing is divided by zero.
    const double r0 = w != 0 ? static_cast<double>(ht) / w : HUGE_VAL;
    if (r0 > ratio) {
        const LONG excess = ht - Round(w * ratio);
        if (h == 1 || h == 2 || h == 5 || h == 7)
            r.top += excess;
        else
            r.bottom -= excess;
    } else if (ratio > r0) {
        const LONG excess = w - Trunc(ht / ratio);
        if (h == 1 || h == 3 || h == 5 || h == 6)
            r.left += excess;
        else
            r.right -= excess;
    }
    return r;
}

// Returns the client area the pointer may move in during a drag, so that the frame stays within
// the picture. The result depends on the scroll position and the current frame and has to be
// computed again when the picture scrolls.
RECT CCropTool::ComputeDragBounds(POINT pt, int handle) const
{
    const RECT P = ImageClientRect();
    const RECT c = CropClientRect();
    // Each side allows for the distance from the pointer to that side of the frame. With a picture
    // from 0 to 500, a frame from 100 to 200 and the pointer at 150, x may run from 50 to 450,
    // which puts the frame at 0 to 100 or 400 to 500 at the ends.
    if (handle == Inside)
        return RECT{P.left + (pt.x - c.left), P.top + (pt.y - c.top), P.right + (pt.x - c.right),
                    P.bottom + (pt.y - c.bottom)};
    // Without a ratio the picture's rectangle is shifted by the distance between pointer and
    // grabbed edge, so the edge and not the pointer stops at the border. A pointer 3 pixels right
    // of the left edge gets limits moved right by 3.
    if (!(m_ratio > 0.0)) {
        LONG ox = 0, oy = 0;
        switch (handle) {
        case TopLeft: ox = pt.x - c.left; oy = pt.y - c.top; break;
        case TopRight: ox = pt.x - c.right; oy = pt.y - c.top; break;
        case BottomLeft: ox = pt.x - c.left; oy = pt.y - c.bottom; break;
        case BottomRight: ox = pt.x - c.right; oy = pt.y - c.bottom; break;
        case TopEdge: oy = pt.y - c.top; break;
        case LeftEdge: ox = pt.x - c.left; break;
        case RightEdge: ox = pt.x - c.right; break;
        case BottomEdge: oy = pt.y - c.bottom; break;
        default: break;
        }
        return RECT{P.left + ox, P.top + oy, P.right + ox, P.bottom + oy};
    }
    const double q = m_ratio;
    RECT a{}, b{};
    switch (handle) {
    case TopLeft:
    case BottomRight:
        // Two fits, one on each side of the corner, give a rectangle whose diagonal runs through
        // it. With a 400 x 300 picture at 0,0, ratio 1 and the pointer at 100,50, a becomes 50,0
        // to 100,50 and b 50,0 to 350,300. Opposite corners share a diagonal and therefore a case.
        a = FitToRatio(RECT{P.left, P.top, pt.x, pt.y}, 1, q);
        b = FitToRatio(RECT{a.left, a.top, P.right, P.bottom}, 4, q);
        return b;
    case TopRight:
    case BottomLeft:
        a = FitToRatio(RECT{c.right, P.top, P.right, c.top}, 2, q);
        b = FitToRatio(RECT{P.left, a.top, a.right, P.bottom}, 3, q);
        return b;
    // For an edge, one fit covers the side where the frame lies now and the other the side it
    // turns to once the edge is dragged past its opposite; their union allows both. As the other
    // dimension follows the ratio, it is limited too.
    case TopEdge:
        a = FitToRatio(RECT{c.left, P.top, P.right, c.bottom}, 2, q);
        b = FitToRatio(RECT{c.left, c.bottom, P.right, P.bottom}, 4, q);
        break;
    case BottomEdge:
        a = FitToRatio(RECT{c.left, c.top, P.right, P.bottom}, 4, q);
        b = FitToRatio(RECT{c.left, P.top, P.right, c.top}, 2, q);
        break;
    case LeftEdge:
        a = FitToRatio(RECT{P.left, c.top, c.right, P.bottom}, 3, q);
        b = FitToRatio(RECT{c.right, c.top, P.right, P.bottom}, 4, q);
        break;
    default: // RightEdge
        a = FitToRatio(RECT{c.left, c.top, P.right, P.bottom}, 4, q);
        b = FitToRatio(RECT{P.left, c.top, c.left, P.bottom}, 3, q);
        break;
    }
    return Union(a, b);
}

// Handles an edge dragged past its opposite when no ratio is set. The frame collapses onto the
// passed edge, m_handle changes to the mirrored handle, and dx and dy keep just the overshoot,
// which the caller must still apply. W and H are the size before the move. For a left edge at 100,
// right at 150 and dx = 70, the handle becomes RightEdge with dx = 20, and the caller ends at 150
// to 170.
void CCropTool::CrossWithoutRatio(POINT p, int& dx, int& dy, int W, int H)
{
    RECT& r = m_cropRect;
    int& h = m_handle;
    const int before = h;
    switch (h) {
    case TopLeft:
        // Both axes are tested first, because the single-axis conditions below would match such a
        // move too and flip only one of them.
        if (dx > W && dy > H && p.x > r.right && p.y > r.bottom) {
            h = BottomRight; dx -= W; dy -= H; r.left = r.right; r.top = r.bottom;
        } else if (dx > W && p.x > r.right) {
            h = TopRight; dx -= W; r.left = r.right;
        } else if (dy > H && p.y > r.bottom) {
            h = BottomLeft; dy -= H; r.top = r.bottom;
        }
        break;
    case TopRight:
        if (-dx > W && dy > H) {
            h = BottomLeft; dx += W; dy -= H; r.right = r.left; r.top = r.bottom;
        } else if (-dx > W) {
            h = TopLeft; dx += W; r.right = r.left;
        } else if (dy > H) {
            h = BottomRight; dy -= H; r.top = r.bottom;
        }
        break;
    case BottomLeft:
        if (dx > W && -dy > H && p.x > r.right && p.y < r.top) {
            h = TopRight; dx -= W; dy += H; r.left = r.right; r.bottom = r.top;
        } else if (dx > W) {
            h = BottomRight; dx -= W; r.left = r.right;
        } else if (-dy > H) {
            h = TopLeft; dy += H; r.bottom = r.top;
        }
        break;
    case BottomRight:
        if (-dx > W && -dy > H) {
            h = TopLeft; dx += W; dy += H; r.right = r.left; r.bottom = r.top;
        } else if (-dx > W) {
            h = BottomLeft; dx += W; r.right = r.left;
        } else if (-dy > H) {
            h = TopRight; dy += H; r.bottom = r.top;
        }
        break;
    case TopEdge:
        if (dy > H) { h = BottomEdge; dy -= H; r.top = r.bottom; }
        break;
    case LeftEdge:
        if (dx > W) { h = RightEdge; dx -= W; r.left = r.right; }
        break;
    case RightEdge:
        if (-dx > W) { h = LeftEdge; dx += W; r.right = r.left; }
        break;
    case BottomEdge:
        if (-dy > H) { h = TopEdge; dy += H; r.bottom = r.top; }
        break;
    default:
        break;
    }
    if (h != before)
        SetHandleCursor(h);
}

// The ratio counterpart of CrossWithoutRatio. It changes no member but returns a finished
// rectangle and handle, so nothing is left for the caller to add. On false, rect and handle are
// untouched.
bool CCropTool::CrossWithRatio(POINT p, RECT& rect, int& handle) const
{
    const RECT r = m_cropRect;
    const int h = m_handle;
    const bool passX = (MovesLeft(h) && p.x > r.right) || (MovesRight(h) && p.x < r.left);
    const bool passY = (MovesTop(h) && p.y > r.bottom) || (MovesBottom(h) && p.y < r.top);
    if (!passX && !passY)
        return false;
    const double q = m_ratio;
    switch (h) {
    case TopEdge:
    case BottomEdge: {
        if (!passY)
            return false;
        // The new frame starts from the overshoot alone. With ratio 0.5, bottom at 200 and the top
        // edge dragged to 230, the height is 30 and the width 60, reaching down from the old
        // bottom with the left side unchanged.
        const LONG height = h == TopEdge ? p.y - r.bottom : r.top - p.y;
        const LONG width = Round(height / q);
        handle = h == TopEdge ? BottomEdge : TopEdge;
        rect = h == TopEdge ? RECT{r.left, r.bottom, r.left + width, r.bottom + height}
                            : RECT{r.left, r.top - height, r.left + width, r.top};
        return true;
    }
    case LeftEdge:
    case RightEdge: {
        if (!passX)
            return false;
        const LONG width = h == LeftEdge ? p.x - r.right : r.left - p.x;
        const LONG height = Round(width * q);
        handle = h == LeftEdge ? RightEdge : LeftEdge;
        rect = h == LeftEdge ? RECT{r.right, r.top, r.right + width, r.top + height}
                             : RECT{r.left - width, r.top, r.left, r.top + height};
        return true;
    }
    default:
        break;
    }
    // A corner: mirrored across each passed edge, collapsed onto it, rebuilt from the overshoot.
    bool left = MovesLeft(h); // the moving corner is on the left
    bool top = MovesTop(h);
    RECT c = r;
    if (passX) {
        if (left) c.left = c.right; else c.right = c.left;
        left = !left;
    }
    if (passY) {
        if (top) c.top = c.bottom; else c.bottom = c.top;
        top = !top;
    }
    // The anchor is the corner opposite the moving one after the flips. For a frame 100,100 to
    // 200,200 with ratio 1 and its bottom right corner dragged to 70,150, only x is passed: the
    // anchor is 100,100, the width 30, the height is cut from 100 to 30, and the result is 70,100
    // to 100,130 with BottomLeft.
    const LONG anchorX = left ? c.right : c.left;
    const LONG anchorY = top ? c.bottom : c.top;
    LONG width = passX ? std::abs(p.x - anchorX) : c.right - c.left;
    LONG height = passY ? std::abs(p.y - anchorY) : c.bottom - c.top;
    // Whichever dimension is too large for the ratio is reduced; a zero width is kept away from
    // the division.
    if (width > 0 && static_cast<double>(height) / width > q)
        height = Round(width * q);
    else if (width == 0)
        height = 0;
    else
        width = Round(height / q);
    handle = top ? (left ? TopLeft : TopRight) : (left ? BottomLeft : BottomRight);
    rect.left = left ? anchorX - width : anchorX;
    rect.right = left ? anchorX : anchorX + width;
    rect.top = top ? anchorY - height : anchorY;
    rect.bottom = top ? anchorY : anchorY + height;
    return true;
}

int CCropTool::OnMouseMove(UINT, POINT point)
{
    if (!m_tracking || !m_view)
        return TRUE;
    // std::clamp requires the lower limit not to exceed the upper one; the max ensures that even
    // if the drag bounds come out inverted.
    point.x = std::clamp(point.x, m_dragBounds.left, std::max(m_dragBounds.left, m_dragBounds.right));
    point.y = std::clamp(point.y, m_dragBounds.top, std::max(m_dragBounds.top, m_dragBounds.bottom));

    // Near the client edge the view scrolls; an axis the view could not scroll is dropped.
    const RECT client = m_view->GetClientRect();
    LONG sx = 0, sy = 0;
    // The step grows with the depth in the border: with the client's right side at 800, a pointer
    // at 790 scrolls by 20.
    if (point.x > client.right - kScrollMargin)
        sx = point.x - (client.right - kScrollMargin);
    else if (point.x < client.left + kScrollMargin)
        sx = point.x - (client.left + kScrollMargin);
    if (point.y > client.bottom - kScrollMargin)
        sy = point.y - (client.bottom - kScrollMargin);
    else if (point.y < client.top + kScrollMargin)
        sy = point.y - (client.top + kScrollMargin);
    bool scrolled = false;
    if (sx != 0 || sy != 0) {
        const RECT before = m_view->GetVisibleImageRect();
        m_view->ScrollByEx(sx, sy, false);
        m_view->InvalidateClient(nullptr);
        const RECT after = m_view->GetVisibleImageRect();
        if (before.left == after.left && before.right == after.right)
            sx = 0;
        if (before.top == after.top && before.bottom == after.bottom)
            sy = 0;
        if (sx != 0 || sy != 0) {
            scrolled = true;
            // Both points are shifted alike, so the distance between them is kept although the
            // picture has moved under the pointer. The limits are in client coordinates and have
            // to follow.
            point.x -= sx;
            point.y -= sy;
            m_lastPoint.x -= sx;
            m_lastPoint.y -= sy;
            m_dragBounds = ComputeDragBounds(point, m_handle);
        }
    }

    const POINT p = m_view->ViewToImage(point);
    const POINT last = m_view->ViewToImage(m_lastPoint);
    // Each point is converted to image pixels before subtracting, so rounding doesn't add up over
    // many small moves when zoomed.
    int dx = p.x - last.x;
    int dy = p.y - last.y;
    // An edge ignores motion along itself.
    if (m_handle == TopEdge || m_handle == BottomEdge)
        dx = 0;
    if (m_handle == LeftEdge || m_handle == RightEdge)
        dy = 0;

    const RECT oldClient = CropClientRect();
    const RECT old = m_cropRect;
    RECT& r = m_cropRect;
    // Taken before any crossing changes r, as the crossing code and the edge cases below calculate
    // with the old size.
    const LONG W = r.right - r.left;
    const LONG H = r.bottom - r.top;
    bool moved = dx != 0 || dy != 0;
    if (moved && m_ratio > 0.0 && m_handle != Inside) {
        RECT crossed{};
        int newHandle = m_handle;
        if (CrossWithRatio(p, crossed, newHandle)) {
            r = crossed;
            if (newHandle != m_handle) {
                m_handle = newHandle;
                SetHandleCursor(m_handle);
            }
        } else {
            const double q = m_ratio;
            // Corners are rebuilt from the pointer and the fixed corner and then cut to the ratio.
            // Edges apply the movement and derive the other dimension: with q = 0.5, a frame 100 x
            // 50 and the top edge moved by -10, the height is 60 and the right side moves out by
            // 20 for a width of 120.
            switch (m_handle) {
            case TopLeft: r = FitToRatio(RECT{p.x, p.y, r.right, r.bottom}, 1, q); break;
            case TopRight: r = FitToRatio(RECT{r.left, p.y, p.x, r.bottom}, 2, q); break;
            case BottomLeft: r = FitToRatio(RECT{p.x, r.top, r.right, p.y}, 3, q); break;
            case BottomRight: r = FitToRatio(RECT{r.left, r.top, p.x, p.y}, 4, q); break;
            case TopEdge: r.top += dy; r.right -= W - Round((H - dy) / q); break;
            case BottomEdge: r.right += Round((H + dy) / q) - W; r.bottom += dy; break;
            case LeftEdge: r.left += dx; r.bottom += Round((W - dx) * q) - H; break;
            default: r.right += dx; r.bottom -= H - Round((W + dx) * q); break;
            }
        }
        // The fit can return the same rectangle for a small move; then there is neither a repaint
        // nor a notification.
        moved = !(r == old);
    } else if (moved) {
        // May change m_handle, dx and dy, so the switch must come after it and read them again.
        CrossWithoutRatio(p, dx, dy, W, H);
        switch (m_handle) {
        case TopLeft: r.left += dx; r.top += dy; break;
        case TopRight: r.top += dy; r.right += dx; break;
        case BottomLeft: r.left += dx; r.bottom += dy; break;
        case BottomRight: r.right += dx; r.bottom += dy; break;
        case TopEdge: r.top += dy; r.right -= dx; break;
        case LeftEdge: r.left += dx; r.bottom += dy; break;
        case RightEdge: r.right += dx; r.bottom -= dy; break;
        case BottomEdge: r.right += dx; r.bottom += dy; break;
        case Inside: r.left += dx; r.right += dx; r.top += dy; r.bottom += dy; break;
        default: break;
        }
    }
    if (moved) {
        // After a scroll the whole view is already invalidated, but the limits have to match the
        // reshaped frame and perhaps a new handle.
        if (scrolled)
            m_dragBounds = ComputeDragBounds(point, m_handle);
        else
            InvalidateUnion(oldClient);
        Notify(kRectChanged, &m_cropRect);
    }
    // The limited point is stored, so movement beyond the limits doesn't pile up and the frame
    // follows at once when the pointer returns.
    m_lastPoint = point;
    return TRUE;
}

// Limits the rectangle to the picture and stores it, without applying the ratio or notifying. With
// no view the picture counts as 0 x 0 and the frame becomes empty.
void CCropTool::SetCropRect(const RECT& rect)
{
    const LONG w = m_view ? m_view->GetImageWidth() : 0;
    const LONG h = m_view ? m_view->GetImageHeight() : 0;
    RECT r = rect;
    r.bottom = std::min(r.bottom, h);
    r.top = std::max(r.top, 0);
    r.right = std::min(r.right, w);
    r.left = std::max(r.left, 0);
    // A rectangle inverted or lying beyond the picture shrinks to nothing at its edge.
    r.left = std::min(r.left, w);
    // Left and top have to be final before right and bottom are raised to them. In a picture 800
    // wide, 900 to 1000 becomes 800 to 800.
    r.top = std::min(r.top, h);
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    m_cropRect = r;
    if (m_view)
        m_view->InvalidateClient(nullptr);
}

// Resizes the frame about its middle to the given size. It works on a copy, so a FALSE return, for
// example for a size larger than the picture, leaves the frame as it was.
BOOL CCropTool::SetCropSize(int width, int height)
{
    const LONG pw = m_view ? m_view->GetImageWidth() : 0;
    const LONG ph = m_view ? m_view->GetImageHeight() : 0;
    if (pw <= 0 || ph <= 0)
        return FALSE; // no picture to place it in
    // Grows (or shrinks) the span by d about its middle, pushed back inside 0..limit.
    auto resize = [](LONG& lo, LONG& hi, long long d, LONG limit) {
        // The low side takes the odd pixel. A span of 10 to 110 grown to 200 in a limit of 400
        // would become -40 to 160; the low side stops at 0 after using 10 of the 100, and the
        // remaining 90 go to the high side, giving 0 to 200. The 64-bit arithmetic can't overflow
        // for int sizes.
        const long long half = d / 2;
        long long newHi = hi + half;
        long long newLo = lo - (d - half);
        if (newHi > limit) {
            const long long used = limit - hi;
            newHi = limit;
            newLo = lo - std::min<long long>(d - used, limit);
        } else if (newLo < 0) {
            const long long used = lo;
            newLo = 0;
            newHi = hi + std::min<long long>(d - used, limit);
        }
        lo = static_cast<LONG>(std::clamp<long long>(newLo, -1000000000LL, 1000000000LL));
        hi = static_cast<LONG>(std::clamp<long long>(newHi, -1000000000LL, 1000000000LL));
    };
    RECT r = m_cropRect;
    resize(r.left, r.right, static_cast<long long>(width) - (r.right - r.left), pw);
    resize(r.top, r.bottom, static_cast<long long>(height) - (r.bottom - r.top), ph);
    // The shift inside resize handles one side at a time, so a span that is too long can still
    // leave the picture and is refused here.
    if (r.left < 0 || r.top < 0 || r.right > pw || r.bottom > ph || r.right < r.left || r.bottom < r.top)
        return FALSE;
    const RECT oldClient = CropClientRect();
    m_cropRect = r;
    InvalidateUnion(oldClient);
    return TRUE;
}

// Only stores the value; the frame takes the new shape with ApplyRatio or the next resizing drag.
void CCropTool::SetRatio(double ratio)
{
    // NaN and ratios of 0 or below leave the frame free.
    m_ratio = ratio > 0.0 && std::isfinite(ratio) ? ratio : 0.0;
}

SIZE* CCropTool::ApplyRatio(SIZE* out, double ratio, BOOL fromWholePicture, BOOL keepRatio)
{
    SetRatio(ratio);
    const LONG pw = m_view ? m_view->GetImageWidth() : 0;
    const LONG ph = m_view ? m_view->GetImageHeight() : 0;
    if (m_ratio > 0.0) {
        if (fromWholePicture)
            m_cropRect = RECT{0, 0, pw, ph};
        const double q = m_ratio;
        // The frame's longer side is the starting size. Since b comes back to about m, a > b means
        // a tall shape, where the height leads; otherwise the width does. A 300 x 200 frame in a
        // large picture has m = 300: ratio 1.5 gives a = 450, b = 300 and a size of 200 x 300,
        // while ratio 0.5 gives 300 x 150.
        const LONG m = std::max(m_cropRect.right - m_cropRect.left, m_cropRect.bottom - m_cropRect.top);
        const LONG a = Round(m * q);
        const LONG b = Round(a / q);
        LONG width = 0, height = 0;
        if (a > b) {
            height = m < ph ? m : ph;
            width = Trunc(height / q);
        } else {
            width = m < pw ? m : pw;
            height = Trunc(width * q);
        }
        SetCropSize(width, height);
    }
    // Without keepRatio the ratio shapes the frame this once and later drags are free again.
    if (!keepRatio)
        m_ratio = 0.0;
    if (out)
        *out = GetCropSize();
    return out;
}

void CCropTool::SetShade(int value)
{
    value = std::clamp(value, -50, 0);
    if (value == m_shade)
        return;
    m_shade = value;
    if (m_view)
        m_view->InvalidateClient(nullptr);
}

// True as soon as one side leaves the picture, not only when the whole rectangle does; sides that
// touch the border are still inside.
BOOL CCropTool::IsRectOutsideImage(const RECT& rect) const
{
    const LONG w = m_view ? m_view->GetImageWidth() : 0;
    const LONG h = m_view ? m_view->GetImageHeight() : 0;
    return rect.left < 0 || rect.top < 0 || rect.right > w || rect.bottom > h;
}

int CCropTool::OnPaint()
{
    if (!m_view)
        return FALSE;
    QPainter* target = m_view->GetPaintPainter();
    if (!target)
        return TRUE;
    // Everything is composed off screen and copied in one step, so the picture isn't seen without
    // its shade and frame. A view with no width or height gives a null image and nothing to paint.
    QImage buffer(m_view->width(), m_view->height(), QImage::Format_RGB32);
    if (buffer.isNull())
        return TRUE;
    // Render fills the background only inside this area. Elsewhere the buffer may stay black,
    // which the painter's clip keeps off the view.
    const QRect update = target->hasClipping() ? target->clipBoundingRect().toAlignedRect() : buffer.rect();
    buffer.fill(Qt::black);
    Render(buffer, update.isEmpty() ? buffer.rect() : update);
    target->drawImage(0, 0, buffer);
    return TRUE;
}

// Paints from bottom to top: picture, shade, guide, frame, handles and finally the background, so
// the order of the steps decides what covers what.
void CCropTool::Render(QImage& buffer, const QRect& update)
{
    QPainter painter(&buffer);
    const RECT R = CropClientRect();
    const RECT P = ImageClientRect();
    const COLORREF bg = m_view ? m_view->GetBackgroundColor() : RGB(0, 0, 0);
    const QColor background(GetRValue(bg), GetGValue(bg), GetBValue(bg));
    if (P.right <= P.left || P.bottom <= P.top) {
        // No picture, no frame.
        painter.fillRect(update, background);
        return;
    }
    const LONG pw = P.right - P.left;
    const LONG ph = P.bottom - P.top;

    // The picture, from a copy at its displayed size while it is shown smaller.
    if (m_source.IsValid() && pw > 0 && ph > 0) {
        // The copy fits one displayed size only and is dropped after a zoom. At full size or
        // larger none is made and m_source is drawn directly.
        if (m_displayCache.IsValid() && (m_displayCache->GetWidth() != pw || m_displayCache->GetHeight() != ph))
            m_displayCache = {};
        if (!m_displayCache.IsValid() && (pw < m_source->GetWidth() || ph < m_source->GetHeight()))
            m_displayCache = ResampleDIBToSize(m_source, SIZE{pw, ph}, 1);
        CDC dc(&painter);
        StretchDrawDIB(m_displayCache.IsValid() ? m_displayCache : m_source, &dc, P, 0);
    }

    // The surround.
    if (m_shade != 0) {
        // Shade 0 is no darkening and -50 full black: -10 gives an alpha of 51, -50 gives 255.
        const QColor shade(0, 0, 0, MulDiv(m_shade, 255, -50) & 0xFF);
        // The top and bottom bands take the full width and the side bands only the frame's height,
        // so no pixel is covered twice; the shade is translucent and an overlap would be darker.
        painter.fillRect(QRect(P.left, P.top, pw, R.top - P.top), shade);
        painter.fillRect(QRect(P.left, R.bottom, pw, P.bottom - R.bottom), shade);
        painter.fillRect(QRect(P.left, R.top, R.left - P.left, R.bottom - R.top), shade);
        painter.fillRect(QRect(R.right, R.top, P.right - R.right, R.bottom - R.top), shade);
    }

    DrawThirdsGuide(painter, R);

    // The frame.
    painter.setBrush(Qt::NoBrush);
    // A wide dark line under a thin light one keeps the frame visible on both bright and dark
    // pictures.
    painter.setPen(QPen(QColor(0, 0, 0, 0x64), 3));
    painter.drawRect(QRectF(R.left, R.top, R.right - R.left, R.bottom - R.top));
    painter.setPen(QPen(QColor(255, 255, 255, 0xc8), 1));
    painter.drawRect(QRectF(R.left, R.top, R.right - R.left, R.bottom - R.top));

    // The handle squares: a black outline round an amber fill.
    const LONG mx = (R.left + R.right) / 2;
    const LONG my = (R.top + R.bottom) / 2;
    const POINT handles[] = {{R.left, R.top},  {R.right, R.top}, {R.left, R.bottom}, {R.right, R.bottom},
                             {mx, R.top},      {R.left, my},     {R.right, my},      {mx, R.bottom}};
    painter.setPen(Qt::NoPen);
    for (const POINT& h : handles) {
        const QRect square(h.x - kHandleHalf, h.y - kHandleHalf, 2 * kHandleHalf, 2 * kHandleHalf);
        painter.fillRect(square, Qt::black);
        painter.fillRect(square.adjusted(1, 1, -1, -1), QColor(255, 200, 0));
    }

    // The background round the picture, inside the update area only.
    QRegion around(update);
    // Painted last, the background also covers those parts of the handle squares that stick out
    // beyond the picture.
    around -= QRegion(ToQRect(Union(P, R)));
    painter.setClipRegion(around);
    painter.fillRect(update, background);
}
