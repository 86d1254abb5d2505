/*
 * Keeps a preview box centred on a fraction of fullSize and lets the user drag it. A mouse
 * position goes from view to image to full-size pixels in ViewToFull, then through MoveCenterTo to
 * SetCenter, which repaints and notifies. GetBoxRect holds the box inside the picture and writes
 * the corrected centre back, so asking for the rectangle can change m_cx and m_cy. HasBox guards
 * the divisions by fullSize.
 */
#include "edit/viewtools/CSetPreviewLocationTool.h"

#include "edit/CEditDIBView.h"
#include "edit/viewtools/ViewToolInput.h"
#include "imaging/CDIB.h"
#include "platform/base/WinMath.h"
#include "platform/gdi/CDC.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3. The clamp keeps the cast within the
// range of LONG, and a value that is not finite becomes 0.
LONG HalfAway(double v)
{
    if (!std::isfinite(v))
        return 0;
    v = std::clamp(v, -1.0e9, 1.0e9);
    return static_cast<LONG>(v >= 0 ? v + 0.5 : v - 0.5);
}

} // namespace

CSetPreviewLocationTool::~CSetPreviewLocationTool()
{
    if (m_view && m_dragging)
        m_view->SetToolCapture(false);
}

bool CSetPreviewLocationTool::HasBox() const
{
    return m_view && m_view->GetImage().IsValid() && fullSize.cx > 0 && fullSize.cy > 0;
}

BOOL CSetPreviewLocationTool::IsOverImage(POINT point) const
{
    if (!m_view || !m_view->GetImage().IsValid())
        return FALSE;
    const POINT p = m_view->ViewToImage(point);
    return p.x >= 0 && p.x < m_view->GetImageWidth() && p.y >= 0 && p.y < m_view->GetImageHeight();
}

POINT CSetPreviewLocationTool::ViewToFull(POINT point) const
{
    if (!m_view)
        return point;
    POINT p = m_view->ViewToImage(point);
    const int w = m_view->GetImageWidth();
    const int h = m_view->GetImageHeight();
    if (w > 0 && h > 0 && fullSize.cx != 0 && fullSize.cy != 0) {
        // MulDiv multiplies in 64 bits and rounds: x = 100 in an image 800 wide with a full width
        // of 4000 gives 500.
        p.x = MulDiv(p.x, fullSize.cx, w);
        p.y = MulDiv(p.y, fullSize.cy, h);
    }
    return p;
}

RECT CSetPreviewLocationTool::FullRectToView(const RECT& full) const
{
    if (!m_view)
        return RECT{0, 0, 0, 0};
    RECT r = full;
    const int w = m_view->GetImageWidth();
    const int h = m_view->GetImageHeight();
    // Without a full size the rectangle is taken as image pixels already, which avoids a division
    // by 0.
    if (fullSize.cx != 0 && fullSize.cy != 0) {
        r.left = MulDiv(r.left, w, fullSize.cx);
        r.right = MulDiv(r.right, w, fullSize.cx);
        r.top = MulDiv(r.top, h, fullSize.cy);
        r.bottom = MulDiv(r.bottom, h, fullSize.cy);
    }
    return m_view->ImageToViewRect(r);
}

RECT CSetPreviewLocationTool::GetBoxRect()
{
    // Without a full size there is nothing to place the box in, and nothing to divide by.
    if (!HasBox())
        return RECT{0, 0, 0, 0};
    const LONG fw = fullSize.cx;
    const LONG fh = fullSize.cy;
    // A box no larger than the picture is what lets the shifts below end with both edges inside.
    const LONG w = std::clamp<LONG>(m_boxSize.cx, 0, fw);
    const LONG h = std::clamp<LONG>(m_boxSize.cy, 0, fh);
    RECT r;
    r.left = HalfAway(fw * m_cx - w * 0.5);
    // Derived from the rounded left edge, so the width does not flicker by a pixel as the box
    // moves.
    r.right = r.left + w;
    r.top = HalfAway(fh * m_cy - h * 0.5);
    r.bottom = r.top + h;
    // The box is shifted, not cut: with fw 1000, w 200 and m_cx 0.05 the left edge is -50, the box
    // becomes 0 to 200 and m_cx is written back as 0.1.
    if (r.left < 0) {
        r.right -= r.left;
        r.left = 0;
    }
    if (r.top < 0) {
        r.bottom -= r.top;
        r.top = 0;
    }
    if (r.right > fw) {
        r.left -= r.right - fw;
        r.right = fw;
    }
    if (r.bottom > fh) {
        r.top -= r.bottom - fh;
        r.bottom = fh;
    }
    m_cx = (r.left + r.right) * 0.5 / fw;
    m_cy = (r.top + r.bottom) * 0.5 / fh;
    return r;
}

RECT CSetPreviewLocationTool::GetBoxViewRect()
{
    if (!HasBox())
        return RECT{0, 0, 0, 0};
    return FullRectToView(GetBoxRect());
}

void CSetPreviewLocationTool::SetCenter(double cx, double cy)
{
    if (!HasBox())
        return; // no box: nothing to move, no centre to report
    // Has to be read before the centre changes, since the old outline must be repainted too.
    const RECT before = GetBoxViewRect();
    m_cx = std::isfinite(cx) ? cx : 0.5;
    m_cy = std::isfinite(cy) ? cy : 0.5;
    // This call also pulls the new centre back into range, so it must come before the centre is
    // reported.
    const RECT after = GetBoxViewRect();
    const RECT area{std::min(before.left, after.left) - 2, std::min(before.top, after.top) - 2,
                    std::max(before.right, after.right) + 2, std::max(before.bottom, after.bottom) + 2};
    m_view->InvalidateClient(&area);
    double centre[2] = {m_cx, m_cy};
    Notify(kCentreMoved, centre);
}

void CSetPreviewLocationTool::MoveCenterTo(POINT full)
{
    if (!HasBox())
        return;
    SetCenter(static_cast<double>(full.x) / fullSize.cx, static_cast<double>(full.y) / fullSize.cy);
}

int CSetPreviewLocationTool::OnLButtonDown(UINT, POINT point)
{
    if (!IsOverImage(point))
        return FALSE;
    m_dragging = 1;
    // IsOverImage has already made sure that there is a view.
    m_view->SetToolCapture(true);
    MoveCenterTo(ViewToFull(point));
    return TRUE;
}

int CSetPreviewLocationTool::OnLButtonUp(UINT, POINT)
{
    if (!m_dragging)
        return FALSE;
    m_dragging = 0;
    if (m_view)
        m_view->SetToolCapture(false);
    return TRUE;
}

int CSetPreviewLocationTool::OnMouseMove(UINT, POINT point)
{
    if (!m_dragging)
        return FALSE;
    // A drag may leave the picture; GetBoxRect then stops the box at the edge.
    MoveCenterTo(ViewToFull(point));
    return TRUE;
}

int CSetPreviewLocationTool::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
    if (hitTest != viewtools::kHitClient)
        return FALSE;
    if (m_view)
        m_view->setCursor(IsOverImage(m_view->GetMessagePos()) ? Qt::CrossCursor : Qt::ArrowCursor);
    return TRUE;
}

void CSetPreviewLocationTool::DrawOverlay(CDC* dc)
{
    if (!m_view || !m_view->GetSecondaryImage().IsValid() || !HasBox() || !dc || !dc->GetPainter())
        return;
    // Both axes must be covered: a box as wide as the picture but lower is still drawn.
    if (m_boxSize.cx >= fullSize.cx && m_boxSize.cy >= fullSize.cy)
        return; // the box would cover the whole picture
    const RECT r = GetBoxViewRect();
    QPainter& painter = *dc->GetPainter();
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(0, 0, 0, 0x64), 1));
    // The dark frame lies one pixel right of and below the light one drawn next, so that the box
    // shows on light and dark pictures.
    painter.drawRect(QRectF(r.left + 1, r.top + 1, r.right - r.left - 1, r.bottom - r.top - 1));
    painter.setPen(QPen(QColor(255, 255, 255, 0x64), 1));
    painter.drawRect(QRectF(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1));
    painter.restore();
}
