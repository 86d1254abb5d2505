/*
 * Turns raw mouse messages into DragEvent records and hands them to the client through Report. A
 * press only remembers where it happened; a later move with a button held becomes a drag once it
 * reaches the threshold, and the release ends it. m_pressPoint and m_dragging carry that state
 * between the handlers, and the view's capture is taken when m_dragging is set and given back when
 * it is cleared. Without a view or a picture nothing is reported.
 */
#include "edit/viewtools/CDragTool.h"

#include "edit/CEditDIBView.h"
#include "edit/viewtools/ViewToolInput.h"
#include "imaging/CDIB.h"

#include <QApplication>

#include <cstdlib>

namespace {

constexpr UINT kAnyButton = viewtools::kMkLButton | viewtools::kMkRButton | 0x0010; // with the middle one

} // namespace

CDragTool::CDragTool()
    : m_threshold{QApplication::startDragDistance(), QApplication::startDragDistance()}
{
}

CDragTool::~CDragTool()
{
    if (m_view && m_dragging)
        m_view->SetToolCapture(false);
}

void CDragTool::Report(int kind, POINT point, UINT flags, int wheelDelta)
{
    if (!m_view)
        return;
    const CDIBPtr image = m_view->GetImage();
    if (!image.IsValid() || image->GetWidth() <= 0 || image->GetHeight() <= 0)
        return;
    // Doubles keep the divisions below from truncating: image x 150 of 600 gives 0.25. Both sizes
    // were checked above, so neither is zero.
    const double w = image->GetWidth();
    const double h = image->GetHeight();
    DragEvent event;
    event.kind = kind;
    event.pressPoint = m_pressPoint;
    const POINT press = m_view->ViewToImage(m_pressPoint);
    event.pressX = press.x / w;
    event.pressY = press.y / h;
    event.point = point;
    const POINT now = m_view->ViewToImage(point);
    event.x = now.x / w;
    event.y = now.y / h;
    event.keyFlags = flags;
    event.wheelDelta = kind == WheelTurned ? wheelDelta : 0;
    Notify(kReport, &event);
}

int CDragTool::OnLButtonDown(UINT flags, POINT point)
{
    // A second button pressed in mid-drag must not move the drag's origin.
    if (!m_dragging)
        m_pressPoint = point;
    Report(ButtonPressed, point, flags);
    return FALSE;
}

int CDragTool::OnLButtonUp(UINT flags, POINT point)
{
    if (m_dragging) {
        // Cleared before the report, so a client that asks IsDragging() while handling
        // DragReleased gets false.
        m_dragging = 0;
        if (m_view)
            m_view->SetToolCapture(false);
        Report(DragReleased, point, flags);
    }
    return FALSE;
}

int CDragTool::OnRButtonUp(UINT flags, POINT point)
{
    m_dragging = 0;
    if (m_view)
        m_view->SetToolCapture(false);
    Report(DragReleased, point, flags);
    return FALSE;
}

int CDragTool::OnLButtonDblClk(UINT flags, POINT point)
{
    Report(DoubleClicked, point, flags);
    return FALSE;
}

int CDragTool::OnMouseMove(UINT flags, POINT point)
{
    if (m_dragging) {
        Report(Dragging, point, flags);
    } else if (flags & kAnyButton) {
        // Still pending while both axes are under the threshold: with 10 by 10, a move of (9, 9)
        // waits and one of (10, 0) starts the drag.
        if (std::abs(point.x - m_pressPoint.x) < m_threshold.cx && std::abs(point.y - m_pressPoint.y) < m_threshold.cy)
            return TRUE;
        m_dragging = 1;
        if (m_view)
            m_view->SetToolCapture(true);
        Report(DragStarted, point, flags);
    } else {
        Report(MovedWithoutDrag, point, flags);
    }
    return TRUE;
}

int CDragTool::OnMouseWheel(UINT flags, short delta, POINT)
{
    if (!m_view || !m_view->GetImage().IsValid())
        return FALSE;
    // The pointer's position now, not the message's.
    POINT at{0, 0};
    if (cursorPosition) {
        at = cursorPosition();
    } else {
        const QPoint local = m_view->mapFromGlobal(QCursor::pos());
        at = POINT{local.x(), local.y()};
    }
    // A wheel turn has no press of its own, so both points of the event are the pointer's
    // position.
    m_pressPoint = at;
    Report(WheelTurned, at, flags, delta);
    return TRUE;
}

int CDragTool::OnSetCursor(CWnd*, UINT hitTest, UINT)
{
    if (hitTest != viewtools::kHitClient || !m_view)
        return FALSE;
    const CDIBPtr image = m_view->GetImage();
    const POINT p = m_view->ViewToImage(m_view->GetMessagePos());
    if (!image.IsValid() || !image->Contains(p.x, p.y))
        return FALSE;
    m_view->setCursor(m_cursor);
    return TRUE;
}
