/*
 * Lets the user draw, resize and move a crop rectangle, keeps it inside the valid area and at a
 * wanted aspect ratio, and paints it over the picture. The crop is held as fractions of the
 * picture; client pixels serve hit tests and painting, and a scaled outline space serves the
 * fitting. Mouse moves go through DragTo, which works from the crop and point saved at the press,
 * then through Constrain and SetCropRect. Setters can change the crop without a mouse and use the
 * same Constrain. Picture size and outline must be known before fractions can be converted.
 */
#include "edit/viewtools/CGeometryCropTool.h"

#include "edit/CEditDIBView.h"
#include "edit/viewtools/CCropTool.h"
#include "edit/viewtools/ToolCursors.h"
#include "edit/viewtools/ViewToolInput.h"
#include "imaging/SpanRegion.h"
#include "platform/base/WinMath.h"
#include "platform/gdi/CDC.h"

#include <QApplication>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2. Values that are not finite
// give 0, and the clamp keeps the cast within range.
LONG RoundHalfUp(double v)
{
    if (!std::isfinite(v))
        return 0;
    return static_cast<LONG>(std::floor(std::clamp(v, -1.0e9, 1.0e9) + 0.5));
}

// Infinity becomes 0 as well, not 1, because anything that is not finite is rejected before the
// clamp.
double Clamp01(double v)
{
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

// Handles 1 to 4 are the top left, top right, bottom left and bottom right corners; 5 to 8 are the
// top, left, right and bottom edges. The opposite handle is the anchor that stays put in a drag.
// Moving the whole crop (9) has no anchor and gives 0.
int Opposite(int handle)
{
    switch (handle) {
    case 1: return 4;
    case 4: return 1;
    case 2: return 3;
    case 3: return 2;
    case 5: return 8;
    case 8: return 5;
    case 6: return 7;
    case 7: return 6;
    default: return 0;
    }
}

} // namespace

CGeometryCropTool::CGeometryCropTool()
{
    // The animator keeps this pointer for its callback, so the tool must stay at one address while
    // the animator can run.
    m_animator.SetCallback(&CGeometryCropTool::OnAnimate, this);
}

CGeometryCropTool::~CGeometryCropTool()
{
    // Stopped first, so that no callback reaches a tool that is being destroyed.
    m_animator.Stop();
    if (m_view && m_captured)
        m_view->SetToolCapture(false);
}

void CGeometryCropTool::OnAnimate(void* self, double value)
{
    auto* tool = static_cast<CGeometryCropTool*>(self);
    tool->m_overlayOpacity = value;
    tool->InvalidateAll();
}

void CGeometryCropTool::InvalidateAll()
{
    if (m_view)
        m_view->InvalidateClient(nullptr);
}

UINT CGeometryCropTool::Keys() const
{
    // A keyState function set from outside replaces the real keyboard. Otherwise the modifiers are
    // queried as they are now, not as of the last event Qt handled.
    if (keyState)
        return keyState();
    const Qt::KeyboardModifiers mods = QApplication::queryKeyboardModifiers();
    return (mods & Qt::ShiftModifier ? viewtools::kMkShift : 0) | (mods & Qt::ControlModifier ? viewtools::kMkControl : 0);
}

void CGeometryCropTool::SetView(CEditDIBView* view)
{
    // Null is ignored and the previous view stays attached.
    if (!view)
        return;
    m_view = view;
    RECT ignored{};
    if (view->takeSelection)
        view->takeSelection(ignored);
    m_crop = Crop{};
    m_shown = 0;
    m_animator.Stop();
    // With the animator stopped, the opacity is put straight at the end value that ShowResult
    // would fade to.
    m_overlayOpacity = m_showResult ? 0 : 1;
}

// Scaling by size minus one maps 1.0 to the last pixel rather than one past it: in a picture 101
// wide, 0.25 gives 25 and 1.0 gives 100.
RECT CGeometryCropTool::ToPixels(const Crop& c) const
{
    return RECT{RoundHalfUp((m_width - 1) * c.left), RoundHalfUp((m_height - 1) * c.top), RoundHalfUp((m_width - 1) * c.right),
                RoundHalfUp((m_height - 1) * c.bottom)};
}

RECT CGeometryCropTool::CropClientRect() const
{
    if (!m_view || m_width <= 0 || m_height <= 0)
        return RECT{0, 0, 0, 0};
    return m_view->ImageToViewRect(ToPixels(m_crop));
}

double CGeometryCropTool::OutlineW() const
{
    return std::trunc(m_width * m_scale);
}

double CGeometryCropTool::OutlineH() const
{
    return std::trunc(m_height * m_scale);
}

// Converts to the outline's coordinates, which are picture pixels times m_scale. Rounding makes
// the trip lossy: for a picture 400 wide at scale 0.5, 0.3 becomes 60 and FromOutline returns 60 /
// 199, about 0.3015. Callers therefore avoid converting back a rectangle that the fitting left
// unchanged.
RECT CGeometryCropTool::ToOutline(const Crop& c) const
{
    const double w = OutlineW() - 1, h = OutlineH() - 1;
    return RECT{RoundHalfUp(w * c.left), RoundHalfUp(h * c.top), RoundHalfUp(w * c.right), RoundHalfUp(h * c.bottom)};
}

CGeometryCropTool::Crop CGeometryCropTool::FromOutline(const RECT& r) const
{
    // The lower bound of 1 avoids dividing by zero for a picture one outline unit wide or high.
    const double w = std::max(1.0, OutlineW() - 1), h = std::max(1.0, OutlineH() - 1);
    return Crop{r.left / w, r.top / h, r.right / w, r.bottom / h};
}

// The result is not clamped: a pointer beyond the picture may give less than 0 or more than 1,
// which DragTo deals with.
double CGeometryCropTool::UnitX(POINT client) const
{
    return m_view && m_width > 0 ? static_cast<double>(m_view->ViewToImage(client).x) / m_width : 0;
}

double CGeometryCropTool::UnitY(POINT client) const
{
    return m_view && m_height > 0 ? static_cast<double>(m_view->ViewToImage(client).y) / m_height : 0;
}

POINT CGeometryCropTool::ToOutlinePoint(POINT client) const
{
    if (!m_view || m_width <= 0 || m_height <= 0)
        return POINT{0, 0};
    const POINT p = m_view->ViewToImage(client);
    return POINT{static_cast<LONG>(std::trunc(p.x * m_scale)), static_cast<LONG>(std::trunc(p.y * m_scale))};
}

int CGeometryCropTool::HitTest(POINT client) const
{
    // A crop that is not shown has no handles to grab.
    if (!m_shown || !m_view)
        return 0;
    return CCropTool::HandleAt(CropClientRect(), m_view->GetClientRect(), client);
}

BOOL CGeometryCropTool::IsInValidArea(POINT client) const
{
    if (HasOutline())
        return PointInSpanRegion(m_outline.data(), static_cast<int>(m_outline.size()), ToOutlinePoint(client));
    if (!m_view)
        return FALSE;
    const RECT p = m_view->GetImageClientRect();
    return client.x >= p.left && client.x < p.right && client.y >= p.top && client.y < p.bottom;
}

void CGeometryCropTool::UpdateCursor(POINT client)
{
    if (!m_view)
        return;
    // During a drag the grabbed handle decides the cursor wherever the pointer is. Otherwise Shift
    // or Ctrl hides the handles, because a drag begun with them starts a new rectangle.
    int handle = m_grabbed;
    if (!m_dragging)
        handle = (Keys() & (viewtools::kMkShift | viewtools::kMkControl)) ? 0 : HitTest(client);
    if (handle != 0)
        m_view->setCursor(CCropTool::CursorForHandle(handle));
    else if (IsInValidArea(client))
        m_view->setCursor(viewtools::BundleCursorOr(kCropCursor, Qt::CrossCursor));
    else
        m_view->setCursor(Qt::ArrowCursor);
}

int CGeometryCropTool::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
    if (hitTest != viewtools::kHitClient)
        return FALSE;
    if (m_view)
        UpdateCursor(m_view->GetMessagePos());
    return TRUE;
}

int CGeometryCropTool::OnLButtonDown(UINT, POINT point)
{
    if (!m_view)
        return TRUE;
    const int hit = HitTest(point);
    // A handle counts even outside the valid area, since its square reaches past the crop's edge.
    if (!IsInValidArea(point) && hit == 0)
        return TRUE;
    m_view->SetToolCapture(true);
    m_captured = true;
    // The crop and point of the press are the base for the whole drag: DragTo adds the total
    // offset to them, so rounding does not build up from move to move.
    m_pressCrop = m_crop;
    m_pressPoint = point;
    m_grabbed = hit;
    m_pressed = 1;
    if (hit) {
        const RECT r = CropClientRect();
        m_view->InvalidateClient(&r);
    }
    return TRUE;
}

int CGeometryCropTool::OnLButtonUp(UINT, POINT)
{
    if (m_view && m_captured)
        m_view->SetToolCapture(false);
    m_captured = false;
    // Clearing m_pressed also brings the grid back and removes the thirds lines in DrawOverlay,
    // hence the full repaint below.
    m_grabbed = m_pressed = 0;
    if (m_dragging) {
        m_dragging = 0;
        // Sent only after a real drag; a plain click changes nothing and reports nothing.
        Notify(kCropChanged, &m_crop);
        m_pressPoint = POINT{-1, -1};
    }
    InvalidateAll();
    return TRUE;
}

int CGeometryCropTool::OnLButtonDblClk(UINT, POINT point)
{
    if (HitTest(point) != 0)
        Notify(kDoubleClicked, &point);
    return TRUE;
}

int CGeometryCropTool::OnMouseWheel(UINT flags, short delta, POINT)
{
    short value = delta;
    // Shift or Ctrl makes the wheel ten times as fast: a delta of 120 becomes 1200 and is reported
    // as 10 notches. The division drops the remainder, so a delta of 60 without a key reports 0.
    if (flags & (viewtools::kMkShift | viewtools::kMkControl))
        value = static_cast<short>(value * 10);
    int notches = value / 120;
    Notify(kWheel, &notches);
    return TRUE;
}

int CGeometryCropTool::OnMouseMove(UINT flags, POINT point)
{
    if (!m_view)
        return TRUE;
    // A drag may start from a grabbed handle or from a press in the valid area, and only after the
    // pointer has gone the drag distance along one axis.
    if ((flags & viewtools::kMkLButton) && !m_dragging && (m_grabbed || (m_pressed && IsInValidArea(m_pressPoint)))) {
        const SIZE drag = dragDistance ? dragDistance() : SIZE{QApplication::startDragDistance(), QApplication::startDragDistance()};
        if (std::abs(point.x - m_pressPoint.x) >= drag.cx || std::abs(point.y - m_pressPoint.y) >= drag.cy) {
            // Must be set before DragTo runs, because Constrain picks its anchored fitting by this
            // flag.
            m_dragging = 1;
            if (flags & (viewtools::kMkShift | viewtools::kMkControl))
                m_grabbed = 0;
            if (m_grabbed == 0) {
                // A new rectangle from where the pointer is now.
                const RECT old = CropClientRect();
                // Handles are painted 4 pixels beyond the crop's edges, so the repaint needs that
                // margin.
                const RECT area{old.left - 4, old.top - 4, old.right + 4, old.bottom + 4};
                m_view->InvalidateClient(&area);
                m_crop = Crop{0, 0, 0, 0};
                const double ux = UnitX(point), uy = UnitY(point);
                // The new rectangle starts with no size at the pointer, held by its bottom right
                // corner. DragTo then widens it to one picture pixel, and if the pointer goes up
                // or left it swaps the handle.
                m_pressCrop = Crop{ux, uy, ux, uy};
                m_pressPoint = point;
                m_grabbed = 4;
                m_view->setCursor(Qt::SizeFDiagCursor);
                DragTo(point);
                m_shown = 1;
            }
        }
    }
    if (m_dragging) {
        DragTo(point);
        Notify(kCropChanged, &m_crop);
    }
    return TRUE;
}

void CGeometryCropTool::DragTo(POINT point)
{
    if (!m_view || m_width <= 0 || m_height <= 0)
        return;
    // Offsets are taken from the press point and applied to the press crop, not to the current
    // one.
    const double dx = UnitX(point) - UnitX(m_pressPoint);
    const double dy = UnitY(point) - UnitY(m_pressPoint);
    Crop c = m_pressCrop;
    switch (m_grabbed) {
    case 1: c.left += dx; c.top += dy; break;
    case 2: c.right += dx; c.top += dy; break;
    case 3: c.left += dx; c.bottom += dy; break;
    case 4: c.right += dx; c.bottom += dy; break;
    case 5: c.top += dy; break;
    case 6: c.left += dx; break;
    case 7: c.right += dx; break;
    case 8: c.bottom += dy; break;
    default: break;
    }
    if (m_grabbed == 9) {
        // Both edges of each axis shift by the same amount, so the size is kept.
        c = Crop{c.left + dx, c.top + dy, c.right + dx, c.bottom + dy};
        if (HasOutline()) {
            int n = 1, d = 1;
            m_view->GetZoom(n, d);
            const RECT press = ToOutline(m_pressCrop);
            // Client pixels are turned into outline units by undoing the zoom and applying the
            // scale: at zoom 1/2 and scale 0.5, 30 client pixels are 60 picture pixels and 30
            // outline units.
            const auto ox = static_cast<LONG>(std::trunc((point.x - m_pressPoint.x) * static_cast<double>(d) / n * m_scale));
            const auto oy = static_cast<LONG>(std::trunc((point.y - m_pressPoint.y) * static_cast<double>(d) / n * m_scale));
            RECT placed{};
            if (MoveRectIntoSpanRegion(RECT{press.left + ox, press.top + oy, press.right + ox, press.bottom + oy}, m_outline.data(),
                                       static_cast<int>(m_outline.size()), &placed)) {
                const Crop at = FromOutline(placed);
                // Only the position is taken from the placed rectangle. The size comes from the
                // press crop, so moving does not alter it through rounding.
                const Crop moved{at.left, at.top, at.left + (m_pressCrop.right - m_pressCrop.left),
                                 at.top + (m_pressCrop.bottom - m_pressCrop.top)};
                SetCropRect(moved, TRUE);
                m_savedCrop = m_crop;
                return;
            }
            // When no place is found, the crop goes back to where it was at the press.
            c = m_pressCrop;
        } else {
            // An overshoot is passed on to the other edge, which shifts the crop instead of
            // shrinking it: left -0.1 and right 0.3 become 0 and 0.4.
            if (c.left < 0) { c.right -= c.left; c.left = 0; }
            if (c.right > 1) { c.left -= c.right - 1; c.right = 1; }
            if (c.top < 0) { c.bottom -= c.top; c.top = 0; }
            if (c.bottom > 1) { c.top -= c.bottom - 1; c.bottom = 1; }
        }
    }
    // Turned over: the grabbed edge keeps dragging from the one it crossed.
    if (c.left > c.right) {
        InvalidateAll();
        m_pressPoint.x = point.x;
        m_pressCrop.left = m_crop.right;
        m_pressCrop.right = m_crop.left;
        std::swap(c.left, c.right);
        // Each axis swaps its own handles, so a corner pulled across both goes through two
        // changes: 4 becomes 3 here and then 1 below.
        m_grabbed = m_grabbed == 1 ? 2 : m_grabbed == 2 ? 1 : m_grabbed == 3 ? 4 : m_grabbed == 4 ? 3 : m_grabbed == 6 ? 7 : m_grabbed == 7 ? 6 : m_grabbed;
    }
    if (c.top > c.bottom) {
        InvalidateAll();
        m_pressPoint.y = point.y;
        m_pressCrop.top = m_crop.bottom;
        m_pressCrop.bottom = m_crop.top;
        std::swap(c.top, c.bottom);
        m_grabbed = m_grabbed == 1 ? 3 : m_grabbed == 3 ? 1 : m_grabbed == 2 ? 4 : m_grabbed == 4 ? 2 : m_grabbed == 5 ? 8 : m_grabbed == 8 ? 5 : m_grabbed;
    }
    // Comes after the swaps, as the cursor's shape depends on the handle now held.
    UpdateCursor(point);
    c = Crop{Clamp01(c.left), Clamp01(c.top), Clamp01(c.right), Clamp01(c.bottom)};
    Constrain(c);
    if (m_grabbed != 9) {
        // Never narrower or shorter than one picture pixel.
        const double oneX = 1.0 / m_width, oneY = 1.0 / m_height;
        const double w = c.right - c.left, h = c.bottom - c.top;
        if (w >= 0 && w < oneX)
            c.right = c.left + oneX;
        else if (w > -oneX && w < 0)
            c.right = c.left - oneX;
        if (h >= 0 && h < oneY)
            c.bottom = c.top + oneY;
        else if (h > -oneY && h < 0)
            c.bottom = c.top - oneY;
    }
    SetCropRect(c, TRUE);
    KeepRatioAtRight(c);
    // This replaces the copy that SetCropRect stored. RestoreCrop constrains the saved crop again
    // when it takes it back.
    m_savedCrop = c;
}

// Fits the crop to the outline and ratio in outline units and writes it back only if it moved.
// FALSE means there was nothing to fit or no fit was found, and in an outline drag also that
// nothing changed; elsewhere an unchanged crop gives TRUE. The result is thus no reliable sign of
// a change, and SetAspectRatio compares the crops instead. The centre is used only when there is
// neither an outline nor a drag.
BOOL CGeometryCropTool::Constrain(Crop& c, const POINT* centre)
{
    if (m_width <= 0 || m_height <= 0)
        return FALSE;
    RECT P = ToOutline(c);
    const RECT before = P;
    const POINT q{(P.left + P.right) / 2, (P.top + P.bottom) / 2};
    const LONG pw = P.right - P.left, ph = P.bottom - P.top;
    const bool hasRatio = m_ratio > 0;
    // Past this point a missing outline implies a positive ratio, which the divisions by m_ratio
    // below depend on.
    if (!HasOutline() && (!hasRatio || (ph != 0 && static_cast<double>(pw) / ph == m_ratio)))
        return FALSE;
    const LONG W = static_cast<LONG>(OutlineW()), H = static_cast<LONG>(OutlineH());
    if (m_dragging) {
        const int anchor = Opposite(m_grabbed);
        if (HasOutline()) {
            if (!FitRectIntoSpanRegion(&P, m_outline.data(), static_cast<int>(m_outline.size()), q, hasRatio, m_ratio, anchor) ||
                P == before)
                return FALSE;
            c = FromOutline(P);
            return TRUE;
        }
        const int h = m_grabbed;
        // Room is how far the rectangle can grow from its fixed edges. When an edge handle is
        // dragged, the other dimension grows evenly about the centre and gets twice the shorter
        // distance: with W = 200 and q.x = 60, that is 120.
        LONG roomW = W, roomH = H;
        if (h == 1 || h == 3) roomW = P.right;
        if (h == 2 || h == 4) roomW = W - P.left;
        if (h == 1 || h == 2) roomH = P.bottom;
        if (h == 3 || h == 4) roomH = H - P.top;
        if (h == 5 || h == 8) roomW = 2 * std::min(q.x, W - q.x);
        if (h == 6 || h == 7) roomH = 2 * std::min(q.y, H - q.y);
        LONG width = pw, height = ph;
        // An edge handle lets its own dimension lead. At a corner the dimension that is too small
        // grows: with ratio 2, 100 by 40 becomes 100 by 50, and 100 by 60 becomes 120 by 60.
        if (h == 5 || h == 8)
            width = RoundHalfUp(ph * m_ratio);
        else if (h == 6 || h == 7)
            height = RoundHalfUp(pw / m_ratio);
        else if (ph != 0 && static_cast<double>(pw) / ph > m_ratio)
            height = RoundHalfUp(pw / m_ratio);
        else
            width = RoundHalfUp(ph * m_ratio);
        // Capping the width first is fine, because capping the height afterwards can only make the
        // width smaller.
        if (width > roomW) {
            width = roomW;
            height = RoundHalfUp(roomW / m_ratio);
        }
        if (height > roomH) {
            height = roomH;
            width = RoundHalfUp(roomH * m_ratio);
        }
        // The edge across from the handle stays fixed; a dimension the handle does not touch is
        // centred on q.
        if (h == 1 || h == 3 || h == 6)
            P.left = P.right - width;
        else if (h == 2 || h == 4 || h == 7)
            P.right = P.left + width;
        else {
            P.left = q.x - (width + 1) / 2;
            P.right = P.left + width;
        }
        if (h == 1 || h == 2 || h == 5)
            P.top = P.bottom - height;
        else if (h == 3 || h == 4 || h == 8)
            P.bottom = P.top + height;
        else {
            P.top = q.y - (height + 1) / 2;
            P.bottom = P.top + height;
        }
    } else if (HasOutline()) {
        if (!FitRectIntoSpanRegion(&P, m_outline.data(), static_cast<int>(m_outline.size()), q, hasRatio, m_ratio, 0))
            return FALSE;
    } else {
        // The area is kept at the new ratio.
        LONG width = std::min(static_cast<LONG>(std::sqrt(static_cast<double>(pw) * ph * m_ratio)), W);
        // For a 100 by 50 crop and ratio 1, the width is the root of 5000 cut to 70, and the
        // height is 70 too.
        LONG height = RoundHalfUp(width / m_ratio);
        if (height > H) {
            height = H;
            width = RoundHalfUp(H * m_ratio);
        }
        const POINT m = centre ? *centre : q;
        P.left = m.x - width / 2;
        P.top = m.y - height / 2;
        P.right = P.left + width;
        P.bottom = P.top + height;
        // Neither size exceeds the picture here, so shifting is enough to bring the rectangle back
        // inside.
        if (P.left < 0) { P.right -= P.left; P.left = 0; }
        if (P.top < 0) { P.bottom -= P.top; P.top = 0; }
        if (P.right > W) { P.left -= P.right - W; P.right = W; }
        if (P.bottom > H) { P.top -= P.bottom - H; P.bottom = H; }
    }
    // An unchanged rectangle skips the conversion, so the exact fractions of the crop survive.
    if (P == before)
        return TRUE;
    c = FromOutline(P);
    KeepRatioAtRight(c);
    return TRUE;
}

void CGeometryCropTool::KeepRatioAtRight(Crop& c) const
{
    if (m_ratio <= 0 || m_imageSize.cx <= 0 || !HasOutline())
        return;
    // Works out the right edge from the height in fractions, removing the rounding of the outline
    // grid. In a 300 by 200 picture at ratio 1, a height of 0.6 needs a width of 0.4, both being
    // 120 pixels.
    const double x = c.left + (static_cast<double>(m_imageSize.cy) / m_imageSize.cx) * (c.bottom - c.top) * m_ratio;
    if (x >= 1)
        return;
    const RECT probe = ToOutline(Crop{x, c.top, x, c.bottom});
    const int n = static_cast<int>(m_outline.size());
    // The new edge is taken only if both of its corners lie in the outline; otherwise the fitted
    // one stands.
    if (PointInSpanRegion(m_outline.data(), n, POINT{probe.left, probe.top}) &&
        PointInSpanRegion(m_outline.data(), n, POINT{probe.left, probe.bottom}))
        c.right = x;
}

// Copies the outline, given in picture pixels times scale; null points leave it empty. An existing
// crop is neither refitted nor repainted here, so that is left to a later call such as AutoFit.
void CGeometryCropTool::SetValidArea(const POINT* points, int count, const POINT* preferredCentre, SIZE pictureSize, double scale)
{
    m_width = std::max<LONG>(0, pictureSize.cx);
    m_height = std::max<LONG>(0, pictureSize.cy);
    m_scale = std::isfinite(scale) && scale > 0 ? scale : 1.0;
    m_outline.clear();
    for (int i = 0; points && i < count; ++i)
        m_outline.push_back(POINT{std::max<LONG>(0, points[i].x), std::max<LONG>(0, points[i].y)});
    m_preferredCentre = preferredCentre ? *preferredCentre : POINT{0, 0};
}

void CGeometryCropTool::SetImageSize(SIZE size)
{
    // The crop is kept as fractions and needs no conversion when the size changes.
    // KeepRatioAtRight reads m_imageSize, which SetValidArea does not set.
    m_imageSize = size;
    m_width = std::max<LONG>(0, size.cx);
    m_height = std::max<LONG>(0, size.cy);
    InvalidateAll();
    Notify(kImageSized, &m_crop);
}

void CGeometryCropTool::SetCropRect(const Crop& crop, BOOL redraw)
{
    // An equal crop returns before the shown flag or the saved crop is touched.
    if (crop == m_crop)
        return;
    // Must be read before m_crop changes, as the repaint below has to cover the old place as well
    // as the new one.
    const RECT before = CropClientRect();
    m_crop = crop;
    Constrain(m_crop);
    KeepRatioAtRight(m_crop);
    m_shown = 1;
    m_savedCrop = m_crop;
    if (redraw && m_view) {
        const RECT after = CropClientRect();
        const RECT area{std::min(before.left, after.left) - 4, std::min(before.top, after.top) - 4,
                        std::max(before.right, after.right) + 4, std::max(before.bottom, after.bottom) + 4};
        m_view->InvalidateClient(&area);
    }
}

void CGeometryCropTool::ClearCrop()
{
    // m_savedCrop is left alone, which is what lets RestoreCrop bring the rectangle back.
    m_crop = Crop{};
    m_shown = 0;
    InvalidateAll();
}

void CGeometryCropTool::RestoreCrop()
{
    m_crop = m_savedCrop;
    Constrain(m_crop);
    m_shown = m_crop == Crop{} ? 0 : 1;
}

void CGeometryCropTool::AutoFit(BOOL redraw)
{
    // The old crop's centre is taken before the reset, so that without an outline the new
    // rectangle can stay around it.
    const RECT now = ToOutline(m_crop);
    const POINT m{(now.left + now.right) / 2, (now.top + now.bottom) / 2};
    m_crop = Crop{};
    if (HasOutline()) {
        RECT found{};
        if (LargestRectInSpanRegion(m_outline.data(), static_cast<int>(m_outline.size()), &m_preferredCentre, m_ratio > 0, m_ratio,
                                    &found))
            m_crop = FromOutline(found);
    } else {
        Constrain(m_crop, &m);
    }
    m_shown = 1;
    if (redraw)
        InvalidateAll();
}

void CGeometryCropTool::SetAspectRatio(double ratio, BOOL autoFit, BOOL redraw)
{
    // Zero stands for a free ratio, and any value that is not finite or not positive ends up
    // there.
    m_ratio = std::isfinite(ratio) && ratio > 0 ? ratio : 0;
    if (m_shown) {
        // Fitting a copy leaves both the crop and the saved crop untouched when the ratio already
        // holds.
        Crop copy = m_crop;
        Constrain(copy);
        if (!(copy == m_crop)) {
            m_crop = copy;
            Constrain(m_crop);
            KeepRatioAtRight(m_crop);
            m_shown = 1;
            m_savedCrop = m_crop;
        }
    }
    if (autoFit)
        AutoFit(redraw);
    if (redraw)
        InvalidateAll();
}

void CGeometryCropTool::SetCropSize(double out[2], const double size[2], int option)
{
    // The caller gets back the size it asked for, before any fitting.
    if (out && size) {
        out[0] = size[0];
        out[1] = size[1];
    }
    if (!size || m_width <= 0 || m_height <= 0)
        return;
    const double cx = (m_crop.left + m_crop.right) / 2, cy = (m_crop.top + m_crop.bottom) / 2;
    const double w = OutlineW() - 1, h = OutlineH() - 1;
    RECT P{RoundHalfUp(w * (cx - size[0] / 2)), RoundHalfUp(h * (cy - size[1] / 2)), RoundHalfUp(w * (cx + size[0] / 2)),
           RoundHalfUp(h * (cy + size[1] / 2))};
    const POINT centre{RoundHalfUp(w * cx), RoundHalfUp(h * cy)};
    // Without an outline the picture's own rectangle bounds the crop.
    const std::vector<POINT> frame{{0, 0}, {static_cast<LONG>(w), 0}, {static_cast<LONG>(w), static_cast<LONG>(h)}, {0, static_cast<LONG>(h)}};
    const std::vector<POINT>& area = HasOutline() ? m_outline : frame;
    // The first fit finds a position around the current centre. If it fails, the crop stays as it
    // is and no change is reported.
    if (!FitRectIntoSpanRegion(&P, area.data(), static_cast<int>(area.size()), centre, m_ratio > 0, m_ratio, 0, 0))
        return;
    const Crop fitted = FromOutline(P);
    // Position from the fit, size exactly as requested. The second fit below then corrects the
    // result only where that size does not hold.
    m_crop = Crop{fitted.left, fitted.top, fitted.left + size[0], fitted.top + size[1]};
    m_shown = 1;
    RECT again = ToOutline(m_crop);
    const RECT before = again;
    if (FitRectIntoSpanRegion(&again, area.data(), static_cast<int>(area.size()),
                              POINT{(again.left + again.right) / 2, (again.top + again.bottom) / 2}, m_ratio > 0, m_ratio, 0, option) &&
        !(again == before))
        m_crop = FromOutline(again);
    InvalidateAll();
    Notify(kCropChanged, &m_crop);
}

void CGeometryCropTool::SetGridVisible(int visible)
{
    if (visible == m_gridVisible)
        return;
    m_gridVisible = visible;
    InvalidateAll();
}

void CGeometryCropTool::ShowResult(int on, BOOL redraw)
{
    m_showResult = on;
    const double target = on ? 0.0 : 1.0;
    // In a drag the change is immediate. Otherwise the fade starts from the current opacity, so
    // switching back halfway does not jump, and OnAnimate repaints at each step.
    if (m_dragging) {
        m_animator.Stop();
        m_overlayOpacity = target;
        if (redraw)
            InvalidateAll();
        return;
    }
    if (!m_animator.Start(0.1, 1.0 / 60, m_overlayOpacity, target))
        m_overlayOpacity = target;
}

void CGeometryCropTool::DrawOverlay(CDC* dc)
{
    if (!m_view || !dc || !dc->GetPainter())
        return;
    QPainter& painter = *dc->GetPainter();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const RECT CR = CropClientRect();
    const RECT C = m_view->GetClientRect();
    const LONG crw = CR.right - CR.left, crh = CR.bottom - CR.top;
    const LONG smaller = std::min(crw, crh);
    const double opacity = m_overlayOpacity;

    if (m_gridVisible && !m_pressed && opacity != 0) {
        const int alpha = static_cast<int>(opacity * 50);
        // The spacing is at most a sixth of the view's shorter side: a wish for 100 in a 600 by
        // 300 view gives 50. The minimum of 5 also keeps the loops below advancing.
        const int s = std::max(5, std::min<int>(m_gridSpacing, std::min(C.right - C.left, C.bottom - C.top) / 6));
        if (smaller / s > 2)
            for (int n = 1; n >= 0; --n) {
                // The dark line goes first, one pixel off, and the light one follows, so the grid
                // shows on bright and dark pictures alike.
                painter.setPen(QPen(n ? QColor(0, 0, 0, alpha) : QColor(255, 255, 255, alpha), 1));
                for (LONG x = CR.left; x <= CR.right; x += s)
                    if (x >= C.left)
                        painter.drawLine(x + n, CR.top + n, x + n, CR.bottom);
                for (LONG y = CR.top; y <= CR.bottom; y += s)
                    if (y >= C.top)
                        painter.drawLine(CR.left + n, y + n, CR.right, y + n);
            }
    }
    if (m_shown) {
        if (m_shade != 0) {
            // The divisor is negative, so a negative shade gives a positive cover: -10 gives 51.
            // As the overlay fades from 1 to 0, alpha rises from 51 through 153 at the half to
            // 255, hiding everything outside the crop.
            const int a = MulDiv(m_shade, 255, -50);
            const int alpha = static_cast<int>((1 - opacity) * (255 - a) + a);
            const COLORREF bg = m_view->GetBackgroundColor();
            const QColor cover(GetRValue(bg), GetGValue(bg), GetBValue(bg), std::clamp(alpha, 0, 255));
            // The side bands span only the crop's height. Overlapping the top and bottom ones
            // would cover the corners twice.
            painter.fillRect(QRect(C.left, C.top, C.right - C.left, CR.top - C.top), cover);
            painter.fillRect(QRect(C.left, CR.bottom, C.right - C.left, C.bottom - CR.bottom), cover);
            painter.fillRect(QRect(C.left, CR.top, CR.left - C.left, crh), cover);
            painter.fillRect(QRect(CR.right, CR.top, C.right - CR.right, crh), cover);
        }
        if (crw > 0 && crh > 0 && m_pressed && opacity != 0) {
            const LONG w3 = static_cast<LONG>((crw + 1.5) / 3), h3 = static_cast<LONG>((crh + 1.5) / 3);
            const LONG g = std::min<LONG>(smaller / 10, 16);
            int alpha = static_cast<int>(opacity * 100);
            // The guide lines grow fainter on small crops: at 50 pixels their alpha is halved.
            if (smaller < 100)
                alpha = alpha * smaller / 100;
            const LONG cx = (CR.left + CR.right) / 2, cy = (CR.top + CR.bottom) / 2;
            for (int n = 1; n >= 0; --n) {
                painter.setPen(QPen(n ? QColor(0, 0, 0, alpha) : QColor(255, 255, 255, alpha), 1));
                painter.drawLine(CR.left + n, CR.top + h3 + n, CR.right - 1 + n, CR.top + h3 + n);
                painter.drawLine(CR.left + n, CR.bottom - h3 + n, CR.right - 1 + n, CR.bottom - h3 + n);
                painter.drawLine(CR.left + w3 + n, CR.top + n, CR.left + w3 + n, CR.bottom - 1 + n);
                painter.drawLine(CR.right - w3 + n, CR.top + n, CR.right - w3 + n, CR.bottom - 1 + n);
                painter.drawLine(cx - g + n, cy + n, cx + g + n, cy + n);
                painter.drawLine(cx + n, cy - g + n, cx + n, cy + g + n);
            }
        }
        const int frameAlpha = static_cast<int>(opacity * 255);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor(0, 0, 0, frameAlpha), 1));
        painter.drawRect(QRect(CR.left, CR.top, crw, crh));
        painter.setPen(QPen(QColor(255, 255, 255, frameAlpha), 1));
        painter.drawRect(QRect(CR.left, CR.top, crw, crh));
        const LONG mx = (CR.left + CR.right) / 2, my = (CR.top + CR.bottom) / 2;
        // Listed in the order of handle numbers 1 to 8.
        const POINT handles[] = {{CR.left, CR.top}, {CR.right, CR.top}, {CR.left, CR.bottom}, {CR.right, CR.bottom},
                                 {mx, CR.top},      {CR.left, my},      {CR.right, my},      {mx, CR.bottom}};
        for (const POINT& h : handles) {
            painter.fillRect(QRect(h.x - 4, h.y - 4, 8, 8), QColor(255, 200, 0, frameAlpha));
            painter.setPen(QPen(QColor(0, 0, 0, frameAlpha), 1));
            // A one pixel pen paints one pixel more than the given size, so 7 outlines the 8 by 8
            // fill exactly.
            painter.drawRect(QRect(h.x - 4, h.y - 4, 7, 7));
        }
    }
    painter.restore();
}
