/*
 * Places, drags and draws one box stored as fractions of the picture, converting it to view pixels
 * whenever it is hit-tested, invalidated or painted. A press inside the box saves the region and
 * the press point and takes the capture. Once the pointer has gone the drag distance, each move
 * recomputes the box from that saved state, so rounding does not add up over the steps. The
 * release gives the capture back and ends the drag.
 */
#include "edit/viewtools/CDMRedEyeTool.h"

#include "edit/CEditDIBView.h"
#include "edit/viewtools/ToolCursors.h"
#include "edit/viewtools/ViewToolInput.h"
#include "imaging/CDIB.h"
#include "platform/gdi/CDC.h"

#include <QApplication>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdlib>

// One side strictly between 0 and 1 is enough on each axis, so a box may overhang the picture.
// Left 0.9 with Right 1.1 passes; 0 with 1 does not, and NaN fails every comparison.
bool RedEyeRegion::IsValid() const
{
    auto inside = [](double v) { return v > 0.0 && v < 1.0; };
    return (inside(Left) || inside(Right)) && (inside(Top) || inside(Bottom));
}

RECT RedEyeRegion::ToPixels(int width, int height) const
{
    // Held to a sane range first: stored settings may carry anything, NaN included.
    auto at = [](int extent, double fraction) {
        // Converting NaN or an oversized double to an integer is undefined, hence the check and
        // the clamp before the cast. Using extent - 1 puts fraction 1.0 on the last pixel: for 800
        // pixels, 799 + 0.5 is cut to 799.
        const double v = (extent - 1) * (std::isfinite(fraction) ? std::clamp(fraction, -4.0, 5.0) : 0.0) + 0.5;
        return static_cast<LONG>(v);
    };
    return RECT{at(width, Left), at(height, Top), at(width, Right), at(height, Bottom)};
}

UINT RedEyeInput::Keys() const
{
    if (keyState)
        return keyState();
    // Asks for the keys held at this moment, not those of the last event Qt delivered.
    const Qt::KeyboardModifiers mods = QApplication::queryKeyboardModifiers();
    return (mods & Qt::ShiftModifier ? viewtools::kMkShift : 0) | (mods & Qt::ControlModifier ? viewtools::kMkControl : 0);
}

SIZE RedEyeInput::DragDistance() const
{
    if (dragDistance)
        return dragDistance();
    return SIZE{QApplication::startDragDistance(), QApplication::startDragDistance()};
}

CDMRedEyeTool::~CDMRedEyeTool()
{
    // A point can be deleted in the middle of a drag, and the view would otherwise keep the
    // capture.
    if (m_view && m_captured)
        m_view->SetToolCapture(false);
}

void CDMRedEyeTool::SetView(CEditDIBView* view)
{
    if (view) {
        m_view = view;
        m_imageWidth = view->GetImageWidth();
        m_imageHeight = view->GetImageHeight();
    }
    // The region is cleared even for a null view, which leaves the old view and size in place.
    // m_placed tells this default box from one that was set.
    m_region = RedEyeRegion{};
    m_placed = 0;
}

UINT CDMRedEyeTool::KeyState() const
{
    // Without shared settings, an empty RedEyeInput falls back to the real keyboard.
    return m_input ? m_input->Keys() : RedEyeInput{}.Keys();
}

RECT CDMRedEyeTool::GetRegionViewRect() const
{
    if (!m_view)
        return RECT{0, 0, 0, 0};
    return m_view->ImageToViewRect(m_region.ToPixels(m_imageWidth, m_imageHeight));
}

BOOL CDMRedEyeTool::IsOverImage(POINT point) const
{
    if (!m_view)
        return FALSE;
    const RECT r = m_view->ImageToViewRect(RECT{0, 0, m_view->GetImageWidth(), m_view->GetImageHeight()});
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom;
}

RECT CDMRedEyeTool::GetHitRect(BOOL clipped) const
{
    const RECT r = GetRegionViewRect();
    if (!clipped || !m_view)
        return r;
    const RECT c = m_view->GetClientRect();
    // A box wholly outside the client area gives an inverted rectangle, such as left 0 and right
    // -20. No point can satisfy both limits, so HitTest needs no extra check.
    return RECT{std::max(r.left, c.left), std::max(r.top, c.top), std::min(r.right, c.right),
                std::min(r.bottom, c.bottom)};
}

int CDMRedEyeTool::HitTest(POINT point) const
{
    if (!IsRegionValid() || !m_view)
        return 0;
    const RECT r = GetHitRect(TRUE);
    return point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom ? 1 : 0;
}

void CDMRedEyeTool::SetDefaultCursor(POINT point)
{
    if (m_view)
        m_view->setCursor(IsOverImage(point) ? Qt::CrossCursor : Qt::ArrowCursor);
}

void CDMRedEyeTool::UpdateCursor(POINT point)
{
    int b = 0;
    // During a drag the cursor follows what was decided at its start, not the keys or the position
    // now.
    if (m_moving) {
        b = m_pressHit;
    } else if (KeyState() & (viewtools::kMkShift | viewtools::kMkControl)) {
        SetDefaultCursor(point);
        return;
    } else {
        b = HitTest(point);
    }
    if (b == 1 && m_region.IsValid() && m_view)
        m_view->setCursor(viewtools::BundleCursorOr(kMoveCursor, Qt::SizeAllCursor));
    else
        SetDefaultCursor(point);
}

int CDMRedEyeTool::OnLButtonDown(UINT, POINT point)
{
    const int hit = HitTest(point);
    // A box can overhang the picture, so a press outside the picture still counts when it hits the
    // box.
    if (!IsOverImage(point) && hit == 0)
        return TRUE;
    if (hit == 1) {
        if (m_view) {
            m_view->SetToolCapture(true);
            m_captured = true;
        }
        // DragTo measures from this copy and this point, so both must stay fixed until the drag
        // ends.
        m_savedRegion = m_region;
        m_pressPoint = point;
        m_pressHit = 1;
    }
    if (hit == 0)
        return TRUE;
    if (m_view) {
        const RECT r = GetRegionViewRect();
        m_view->InvalidateClient(&r);
    }
    return TRUE;
}

int CDMRedEyeTool::OnLButtonUp(UINT, POINT)
{
    if (m_view && m_captured)
        m_view->SetToolCapture(false);
    m_captured = false;
    m_pressHit = 0;
    if (m_moving) {
        // Cleared before the notification, so an observer that asks IsMoving at the release gets
        // false.
        m_moving = 0;
        Notify(kDragged, nullptr);
    }
    if (m_view) {
        const RECT r = GetRegionViewRect();
        m_view->InvalidateClient(&r);
    }
    return TRUE;
}

int CDMRedEyeTool::OnMouseMove(UINT flags, POINT point)
{
    if ((flags & viewtools::kMkLButton) && !m_moving && (m_pressHit == 1 || IsOverImage(m_pressPoint))) {
        const SIZE drag = m_input ? m_input->DragDistance() : RedEyeInput{}.DragDistance();
        // Either axis is enough. With a drag distance of 4 and a press at x 100, 103 does nothing
        // and 104 starts the drag.
        if (std::abs(point.x - m_pressPoint.x) >= drag.cx || std::abs(point.y - m_pressPoint.y) >= drag.cy) {
            m_moving = 1;
            // The keys count only at the moment the drag starts. With the hit cleared, DragTo
            // leaves the saved box where it is, although kDragged is still sent.
            if (flags & (viewtools::kMkShift | viewtools::kMkControl))
                m_pressHit = 0;
        }
    }
    if (m_moving) {
        DragTo(point);
        Notify(kDragged, nullptr);
    }
    return TRUE;
}

void CDMRedEyeTool::DragTo(POINT point)
{
    // A point of a view without a picture has no fractions to move by.
    if (!m_view || m_imageWidth <= 0 || m_imageHeight <= 0)
        return;
    const POINT press = m_view->ViewToImage(m_pressPoint);
    const POINT now = m_view->ViewToImage(point);
    const double px = static_cast<double>(press.x) / m_imageWidth;
    const double py = static_cast<double>(press.y) / m_imageHeight;
    const double cx = static_cast<double>(now.x) / m_imageWidth;
    const double cy = static_cast<double>(now.y) / m_imageHeight;
    RedEyeRegion r = m_savedRegion;
    if (m_pressHit == 1) {
        // Only the centre is held inside the picture, and the size is kept. In a picture 1000
        // wide, a box from 0.2 to 0.4 dragged from x 300 to 500 becomes 0.4 to 0.6; dragged to
        // 1100, its centre stops at 1.0 and the box is 0.9 to 1.1.
        const double centreX = std::clamp(cx - px + (r.Left + r.Right) * 0.5, 0.0, 1.0);
        const double centreY = std::clamp(cy - py + (r.Top + r.Bottom) * 0.5, 0.0, 1.0);
        const double halfW = std::abs(r.Left - r.Right) * 0.5;
        const double halfH = std::abs(r.Top - r.Bottom) * 0.5;
        r = RedEyeRegion{centreX - halfW, centreX + halfW, centreY - halfH, centreY + halfH};
    }
    UpdateCursor(point);
    if (m_pressHit != 1) {
        // At least one displayed pixel on each axis.
        const double oneX = 1.0 / m_imageWidth;
        const double oneY = 1.0 / m_imageHeight;
        const double w = r.Right - r.Left;
        // The sign of the width is kept, so a mirrored box grows to the left. At width 1000, 0.5
        // to 0.5003 is widened to 0.501; a width of exactly 0 takes this first branch.
        if (w >= 0 && w < oneX)
            r.Right = r.Left + oneX;
        else if (w > -oneX && w <= 0)
            r.Right = r.Left - oneX;
        const double h = r.Bottom - r.Top;
        if (h >= 0 && h < oneY)
            r.Bottom = r.Top + oneY;
        else if (h > -oneY && h <= 0)
            r.Bottom = r.Top - oneY;
    }
    SetRegion(r, TRUE);
}

void CDMRedEyeTool::SetRegion(const RedEyeRegion& region, BOOL redraw)
{
    // A point fresh from SetView already holds the neutral box, so setting that same box leaves it
    // unplaced.
    if (region == m_region)
        return;
    // Must be read before the assignment, or the old ring would not be repainted.
    const RECT before = GetRegionViewRect();
    m_region = region;
    m_placed = 1;
    if (redraw && m_view) {
        const RECT after = GetRegionViewRect();
        // The outermost ring starts 2 pixels left of and above the box, and its pen and smoothing
        // reach a little further, hence the margin of 4.
        const RECT area{std::min(before.left, after.left) - 4, std::min(before.top, after.top) - 4,
                        std::max(before.right, after.right) + 4, std::max(before.bottom, after.bottom) + 4};
        m_view->InvalidateClient(&area);
    }
}

int CDMRedEyeTool::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
    if (hitTest != viewtools::kHitClient)
        return FALSE;
    if (m_view)
        UpdateCursor(m_view->GetMessagePos());
    return TRUE;
}

void CDMRedEyeTool::DrawRegion(CDC* dc, BOOL selected) const
{
    if (!IsRegionValid() || !dc || !dc->GetPainter())
        return;
    QPainter& painter = *dc->GetPainter();
    const RECT r = GetRegionViewRect();
    // The longer side gives the diameter, so the ring stays a circle: a box of 40 by 30 view
    // pixels gets circles of 40, 42 and 44.
    const int d = std::max(r.right - r.left, r.bottom - r.top);
    const int alpha = selected ? 255 : 80;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, alpha), 1));
    painter.drawEllipse(QRectF(r.left, r.top, d, d));
    // White between two black circles keeps the ring visible on both dark and light pictures.
    painter.setPen(QPen(QColor(255, 255, 255, alpha), 1));
    painter.drawEllipse(QRectF(r.left - 1, r.top - 1, d + 2, d + 2));
    painter.setPen(QPen(QColor(0, 0, 0, alpha), 1));
    painter.drawEllipse(QRectF(r.left - 2, r.top - 2, d + 4, d + 4));
    painter.restore();
}
