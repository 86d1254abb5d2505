/*
 * Scrolls a stack of property dialogs by moving the child widgets themselves, and provides a
 * draggable splitter bar. Each scroll request goes through SetScrollPos, which clamps the
 * position, shifts the children by the difference and notifies the listener. LayoutDialogs places
 * the applicable dialogs relative to the current position, so child positions and m_pos have to
 * change together.
 */
#include "properties/CPropsScrollingWnd.h"

#include "properties/CPropertyBar2.h"
#include "properties/CPropertyDialog.h"
#include "properties/PaneColours.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

CScrollingWnd::CScrollingWnd(QWidget* parent) : QWidget(parent) {}

// The range includes the content height itself, hence the extra 1: content 500 with page 200
// allows 0 to 301, and content 100 with page 200 allows only 0.
int CScrollingWnd::ClampPosition(int position) const
{
    const int highest = std::max(0, m_contentHeight - m_page + 1);
    return std::clamp(position, 0, highest);
}

// Changes m_pos without moving the children, so a caller must shift or place them itself. While
// m_updatingRange is set, the resize handlers skip their own scroll and size work.
int CScrollingWnd::UpdateScrollRange()
{
    const int before = m_pos;
    m_updatingRange = true;
    m_page = height();
    m_pos = ClampPosition(m_pos);
    m_updatingRange = false;
    Notify();
    return before;
}

void CScrollingWnd::ScrollChildrenBy(int dy)
{
    if (dy == 0)
        return;
    for (QObject* object : children())
        if (auto* child = qobject_cast<QWidget*>(object); child && !child->isWindow())
            child->move(child->x(), child->y() + dy);
    update();
}

void CScrollingWnd::SetScrollPos(int position)
{
    const int applied = ClampPosition(position);
    // Children move against the scroll direction: going from 100 to 135 shifts them by -35. At
    // either end the difference is 0, so nothing moves, though the listener is still told.
    ScrollChildrenBy(m_pos - applied);
    m_pos = applied;
    Notify();
}

void CScrollingWnd::OnVScroll(int code, int trackPosition)
{
    int position = m_pos;
    switch (code) {
    case SB_LINEUP: position -= kLineStep; break;
    case SB_LINEDOWN: position += kLineStep; break;
    case SB_PAGEUP: position -= m_page; break;
    case SB_PAGEDOWN: position += m_page; break;
    case SB_THUMBTRACK: position = trackPosition; break;
    case SB_TOP: position = 0; break;
    // The content height lies beyond the last position when the page is taller than one pixel;
    // SetScrollPos clamps it.
    case SB_BOTTOM: position = m_contentHeight; break;
    default: return;
    }
    SetScrollPos(position);
}

void CScrollingWnd::OnWheel(int delta)
{
    if (delta == 0)
        return;
    SetScrollPos(m_pos + (delta > 0 ? -kWheelStep : kWheelStep));
}

void CScrollingWnd::Notify()
{
    if (onScrollChanged)
        onScrollChanged();
}

void CScrollingWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_updatingRange)
        return;
    const int before = m_pos;
    UpdateScrollRange();
    // A taller page can lower the last position. With content 500 at position 301, growing the
    // page from 200 to 300 gives 201, and the children move down by 100.
    if (m_pos != before)
        ScrollChildrenBy(before - m_pos);
}

void CScrollingWnd::wheelEvent(QWheelEvent* event)
{
    OnWheel(event->angleDelta().y());
    event->accept();
}

void CScrollingWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), orquil::props::SchemeQColor(orquil::props::kPaneBackground));
}

CPropsScrollingWnd::CPropsScrollingWnd(CPropertyBar2* bar, QWidget* parent) : CScrollingWnd(parent), m_bar(bar)
{
    setObjectName(QStringLiteral("ScrolWnd"));
}

void CPropsScrollingWnd::ClearDialogs()
{
    // Scrolling back comes first, so the children return to their unscrolled places. The dialogs
    // are then hidden and dropped from the list, not deleted.
    SetScrollPos(0);
    for (CPropertyDialog* dialog : m_dialogs)
        dialog->hide();
    m_dialogs.clear();
    m_contentHeight = 0;
}

void CPropsScrollingWnd::AddDialog(CPropertyDialog* dialog)
{
    if (dialog && std::find(m_dialogs.begin(), m_dialogs.end(), dialog) == m_dialogs.end())
        m_dialogs.push_back(dialog);
}

int CPropsScrollingWnd::GetTotalHeight(const CDirRefTable& selection)
{
    int total = 0;
    for (CPropertyDialog* dialog : m_dialogs)
        if (dialog->IsApplicable(selection))
            total += dialog->GetPreferredHeight();
    return total;
}

int CPropsScrollingWnd::HeightOf(CPropertyDialog* dialog) const
{
    const int preferred = dialog->GetPreferredHeight();
    // A preferred height of -1 means fill the page: a page 400 high gives the dialog 395. Totals
    // still add the plain -1, so a single such dialog never makes HasVerticalScroll true.
    return preferred == -1 ? height() - 5 : preferred;
}

void CPropsScrollingWnd::LayoutDialogs(int restorePosition)
{
    const CDirRefTable selection = m_bar ? m_bar->GetSelection() : CDirRefTable();
    const int total = GetTotalHeight(selection);
    const int previous = m_contentHeight;
    m_contentHeight = total;
    int offset = UpdateScrollRange();
    offset = m_pos;
    const bool changed = total != previous;
    // A changed total starts from the top; an unchanged one keeps the position clamped above.
    if (changed) {
        m_pos = 0;
        offset = 0;
    }
    int y = -offset;
    for (CPropertyDialog* dialog : m_dialogs) {
        if (!dialog->IsApplicable(selection)) {
            dialog->hide();
            continue;
        }
        const int preferred = dialog->GetPreferredHeight();
        dialog->setGeometry(0, y, width(), HeightOf(dialog));
        dialog->show();
        y += preferred;
    }
    if (restorePosition != 0 && changed) {
        // The dialogs now stand as for position 0, so SetScrollPos can shift them from there. With
        // content 500 and page 200, a restore position of 400 becomes 300.
        int position = restorePosition;
        if (m_contentHeight < m_page)
            position = 0;
        else if (restorePosition > m_contentHeight - m_page + 1)
            position = m_contentHeight - m_page;
        SetScrollPos(position);
    }
    Notify();
}

void CPropsScrollingWnd::resizeEvent(QResizeEvent* event)
{
    CScrollingWnd::resizeEvent(event);
    if (m_updatingRange)
        return;
    // Widths follow the page, and so do the heights of dialogs that fill it; the vertical places
    // are left to LayoutDialogs.
    for (CPropertyDialog* dialog : m_dialogs)
        dialog->resize(width(), HeightOf(dialog));
}

CSplitterControl::CSplitterControl(QWidget* parent) : QWidget(parent) {}

BOOL CSplitterControl::Create(const QRect& rect, QWidget* parent)
{
    setParent(parent);
    // A bar 4 wide and 300 tall is vertical and moves sideways; a square one counts as horizontal.
    m_vertical = rect.width() < rect.height();
    setGeometry(rect);
    setCursor(m_vertical ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    show();
    return TRUE;
}

// The limits apply in turn and a later one wins: with minimum 50, parent width 200 and farMargin
// 160, the result is 40. A maximum of -1 means none. An unchanged position returns before onMoved,
// so listeners hear only real moves.
void CSplitterControl::MoveTo(const QPoint& point)
{
    int position = m_vertical ? point.x() : point.y();
    position = std::max(position, minimumPosition);
    if (QWidget* parent = parentWidget())
        position = std::min(position, (m_vertical ? parent->width() : parent->height()) - farMargin);
    if (maximumPosition != -1)
        position = std::min(position, maximumPosition);
    if (position == GetPosition())
        return;
    move(m_vertical ? QPoint(position, y()) : QPoint(x(), position));
    if (onMoved)
        onMoved(position);
}

void CSplitterControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    grabMouse();
    // Keeps the grabbed point under the cursor: a bar at 100 pressed at 103 stores -3, and a
    // cursor at 150 then puts it at 147.
    m_grabOffset = pos() - mapToParent(event->position().toPoint());
}

void CSplitterControl::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_dragging)
        return;
    // A move without the left button means the release went elsewhere, so the drag ends where the
    // bar stands.
    if (!(event->buttons() & Qt::LeftButton)) {
        m_dragging = false;
        return;
    }
    MoveTo(mapToParent(event->position().toPoint()) + m_grabOffset);
}

void CSplitterControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging && event->button() == Qt::LeftButton) {
        MoveTo(mapToParent(event->position().toPoint()) + m_grabOffset);
        m_dragging = false;
    }
    releaseMouse();
}

void CSplitterControl::mouseDoubleClickEvent(QMouseEvent*)
{
    // Switches between home and maximum; at home with no maximum set, the bar stays put. MoveTo
    // reads only the coordinate along the axis, so the other can be 0.
    if (GetPosition() == m_home) {
        if (maximumPosition != -1)
            MoveTo(m_vertical ? QPoint(maximumPosition, 0) : QPoint(0, maximumPosition));
    } else {
        MoveTo(m_vertical ? QPoint(m_home, 0) : QPoint(0, m_home));
    }
    m_dragging = false;
}
