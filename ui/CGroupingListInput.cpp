// The grouped list's mouse, keyboard and marquee handling, painting and group animation.
#include "ui/CGroupingListCtrl.h"

#include "platform/gdi/GdiPaint.h"
#include "ui/ColorSchemes.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QStyleHints>

#include <algorithm>
#include <cmath>

namespace {

// Shared edges don't count: {0,0,10,10} and {10,0,20,10} don't meet, because 10 < 10 fails. A
// rectangle of zero height strictly inside the other does meet it, so the painting code tests for
// empty rectangles itself.
bool GlcRectsMeet(const RECT& a, const RECT& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Takes the corners in either order: (30,5) and (10,20) give {10,5,30,20}. The marquee relies on
// this, as the pointer may be on either side of the anchor.
RECT GlcNormalised(POINT a, POINT b)
{
    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

QColor GlcColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

// Mouse ----------------------------------------------------------------------------------------------

void CGroupingListCtrl::OnLButtonDown(WPARAM flags, POINT point)
{
    setFocus();
    // OnLButtonUp decides from the modifiers stored here, so letting go of ctrl before the button
    // doesn't change the gesture. OnMouseMove measures the drag distance from m_pressPoint.
    m_pressPoint = point;
    m_pressConsumed = 0;
    m_ctrlAtPress = (flags & MK_CONTROL) ? 1 : 0;
    m_shiftAtPress = (flags & MK_SHIFT) ? 1 : 0;
    m_pendingRow = -1;
    if (m_rowCount == 0)
        return;
    // HitTest gets a copy, so point keeps the client position that ClientToContent converts for
    // the marquee.
    POINT p = point;
    int row = -1, type = 0, part = 0;
    HitTest(p, &row, &type, &part, 0);
    if (row < 0) {
        POINT content = point;
        ClientToContent(content);
        BeginMarquee(content, m_ctrlAtPress != 0, m_shiftAtPress != 0);
        return;
    }
    m_dirty.clear();
    if (type == GLC_ITEM) {
        ItemPress(row, m_ctrlAtPress != 0, m_shiftAtPress != 0);
        m_dragPending = 1;
        m_pressedRow = row;
        return;
    }
    if (HitTestGroupHeader(p, row) == 1) {
        ToggleGroup(row);
    } else {
        SelectGroup(row);
        RedrawDirtyItems();
        PostMessageW(GetSafeHwnd(), GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
    }
}

// Applies the part of a click that can't wait for the release. Two cases are left to OnLButtonUp,
// a plain press on a selected row and a ctrl press, since either may turn out to be the start of a
// drag that carries the present selection.
void CGroupingListCtrl::ItemPress(int row, bool ctrl, bool shift)
{
    if ((m_rows[row].state & GLC_STATE_SELECTED) && !ctrl && !shift) {
        // m_pendingRow marks the row whose press is still undecided; the selection stays whole
        // until the release.
        m_pendingRow = row;
        SetFocusItem(row);
        RedrawDirtyItems();
        return;
    }
    m_pendingRow = -1;
    if (ctrl && !shift)
        return;
    if (!ctrl)
        ClearSelection();
    if (shift) {
        // The range runs between the anchor and the row in either direction: anchor 5 gives 5 to 8
        // for row 8 and 3 to 5 for row 3. This relies on ClearSelection leaving m_anchorRow alone.
        const int lo = std::min(m_anchorRow, row);
        const int hi = std::max(m_anchorRow, row);
        for (int r = lo; r <= hi; ++r)
            SelectItem(r, FALSE, FALSE);
    } else {
        SetFocusItem(row);
        SelectItem(row, TRUE, TRUE);
    }
    // The dirty rows are repainted here just when EnsureVisible returns false; a true result is
    // taken to mean that the view was redrawn already.
    if (!EnsureVisible(row, TRUE))
        RedrawDirtyItems();
    // Posted, not sent, so the change is handled after this handler has finished its own updates.
    PostMessageW(GetSafeHwnd(), GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
}

// Finishes what the press left open: it ends a marquee, toggles the row for ctrl or reduces the
// selection to the pending row. A plain click on an unselected row was settled in ItemPress and
// finds nothing to do here, because m_pendingRow is -1.
void CGroupingListCtrl::OnLButtonUp(WPARAM, POINT point)
{
    m_dragPending = 0;
    m_pressedRow = -1;
    if (m_marqueeActive) {
        EndMarquee();
        m_pendingRow = -1;
        return;
    }
    if (m_rowCount == 0)
        return;
    POINT p = point;
    int row = -1, type = 0, part = 0;
    HitTest(p, &row, &type, &part, 0);
    // Shift clicks were settled at the press. A nonzero m_pressConsumed makes the release leave
    // the selection alone; the next press resets it.
    if (m_pressConsumed || m_shiftAtPress)
        return;
    if (m_ctrlAtPress && row >= 0 && type == GLC_ITEM) {
        SetFocusItem(row);
        if (m_rows[row].state & GLC_STATE_SELECTED) {
            // DeselectItem is given just the row, so the anchor and the column move here. A later
            // shift click then ranges from the row that was switched off.
            m_anchorRow = m_columnRow = row;
            DeselectItem(row);
            // Switching a row off is reported with that row and lParam 0; the other mouse paths
            // here send -1 and 1.
            PostMessageW(GetSafeHwnd(), GLM_SELCHANGED, static_cast<WPARAM>(row), 0);
        } else {
            SelectItem(row, TRUE, TRUE);
            PostMessageW(GetSafeHwnd(), GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
        }
        RedrawDirtyItems();
    } else if (!m_ctrlAtPress && row >= 0 && row == m_pendingRow && (m_rows[row].state & GLC_STATE_SELECTED)) {
        // No drag has cleared m_pendingRow, so it was a plain click after all: with rows 2 to 4
        // selected and 3 clicked, row 3 alone remains.
        ClearSelection();
        SelectItem(row, TRUE, TRUE);
        RedrawDirtyItems();
        PostMessageW(GetSafeHwnd(), GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
    }
    m_pendingRow = -1;
}

void CGroupingListCtrl::OnRButtonDown(WPARAM flags, POINT point)
{
    setFocus();
    m_pressPoint = point;
    if (m_rowCount == 0)
        return;
    POINT p = point;
    int row = -1, type = 0, part = 0;
    HitTest(p, &row, &type, &part, 0);
    if (row < 0) {
        POINT content = point;
        ClientToContent(content);
        BeginMarquee(content, (flags & MK_CONTROL) != 0, (flags & MK_SHIFT) != 0);
        return;
    }
    if (type == GLC_ITEM) {
        // A right press on a selected row keeps the whole selection, so that what follows can act
        // on all of it. On an unselected row the selection is replaced at once, without waiting
        // for the release.
        if (!(m_rows[row].state & GLC_STATE_SELECTED)) {
            ClearSelection();
            SelectItem(row, FALSE, FALSE);
            RedrawDirtyItems();
            PostMessageW(GetSafeHwnd(), GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
        }
        SetFocusItem(row);
        m_dragPending = 1;
        m_pressedRow = row;
    }
    if (!EnsureVisible(row, TRUE))
        RedrawDirtyItems();
}

void CGroupingListCtrl::OnRButtonUp()
{
    m_dragPending = 0;
    m_pressedRow = -1;
    // EndMarquee returns at once when no marquee is running, so it can be called after a right
    // click on a row too.
    EndMarquee();
}

void CGroupingListCtrl::OnMouseMove(WPARAM, POINT point)
{
    if (m_rowCount == 0)
        return;
    // A running marquee takes the move before the drag and hover code, so neither can start while
    // the rectangle is being pulled.
    if (m_marqueeActive) {
        UpdateMarquee(point);
        return;
    }
    // The pointer must be more than 5 pixels away on one axis: from x = 100, 105 is still a click
    // and 106 starts the drag.
    if (m_dragPending && (std::abs(point.x - m_pressPoint.x) > 5 || std::abs(point.y - m_pressPoint.y) > 5)) {
        // Cleared before the message goes out, so a move delivered while GLM_BEGINDRAG is being
        // handled can't start a second drag.
        m_dragPending = 0;
        // The pressed row stays until the drag ends, so the drag image can show it.
        m_dragPoint = point;
        // This must stay a synchronous send: MakeDragImage reads m_pressedRow, which is reset
        // right after it.
        SendMessageW(GetSafeHwnd(), GLM_BEGINDRAG, 0, 0);
        m_pressedRow = -1;
        // After a drag the release must not reduce the selection to the pressed row.
        m_pendingRow = -1;
        return;
    }
    POINT p = point;
    int row = -1, type = 0, part = 0;
    HitTest(p, &row, &type, &part, 1);
    const LPARAM content = MAKELPARAM(static_cast<WORD>(p.x), static_cast<WORD>(p.y));
    SendMessageW(GetSafeHwnd(), GLM_MOUSEOVERITEM, static_cast<WPARAM>(row), content);
}

// Marquee --------------------------------------------------------------------------------------------

void CGroupingListCtrl::BeginMarquee(POINT anchor, bool ctrl, bool shift)
{
    // Capture keeps the moves coming once the pointer has left the client area, which the
    // autoscroll in UpdateMarquee depends on. EndMarquee releases it.
    SetCapture(GetSafeHwnd());
    m_marqueeActive = 1;
    // The anchor is in content coordinates, so it stays on the same spot of the list while the
    // view scrolls.
    m_marqueeAnchor = anchor;
    // The rectangle stays empty until the pointer moves, which is how EndMarquee recognises a
    // click on free space.
    m_marqueeRect = RECT{};
    if (ctrl || shift) {
        // The selection from before the drag is what ApplyMarquee builds on at each move. Mode 1
        // is ctrl, mode 2 is shift, and ctrl wins when both are held; mode 0 starts from nothing.
        m_savedSelection = m_selected;
        m_marqueeMode = ctrl ? 1 : 2;
    } else {
        m_marqueeMode = 0;
        m_savedSelection.clear();
    }
}

void CGroupingListCtrl::UpdateMarquee(POINT point)
{
    const bool vertical = IsVertical();
    const int limit = vertical ? std::max(0, m_vMax - m_vPage) : std::max(0, m_hMax - m_hPage);
    const int position = vertical ? m_vPos : m_hPos;
    const int coord = vertical ? point.y : point.x;
    const int extent = vertical ? ClientHeight() : width();
    // The further outside the pointer is, the faster the view scrolls: with an extent of 400, a
    // coordinate of 412 gives 12 pixels per timer tick and -8 gives -8. If the view is already at
    // that end when the pointer moves, the last branch stops the timer.
    if (coord < 0 && position > 0) {
        m_autoscrollStep = coord;
        SetTimer(GetSafeHwnd(), GLM_MARQUEE_TIMER, 5);
    } else if (coord > extent && position < limit) {
        m_autoscrollStep = coord - extent;
        SetTimer(GetSafeHwnd(), GLM_MARQUEE_TIMER, 5);
    } else {
        KillTimer(GetSafeHwnd(), GLM_MARQUEE_TIMER);
    }
    // The autoscroll test needs the client position, so the conversion comes after it.
    ClientToContent(point);
    if (point == m_marqueeAnchor)
        return;
    m_marqueeRect = GlcNormalised(m_marqueeAnchor, point);
    // A move works through the visible rows alone, which keeps it cheap in a long list. EndMarquee
    // goes over the full range once on release.
    if (m_marqueeRect.right - m_marqueeRect.left > 2 || m_marqueeRect.bottom - m_marqueeRect.top > 2)
        ApplyMarquee(std::max(0, m_firstVisible), m_lastVisible + 1, m_marqueeRect);
    RedrawClient();
}

void CGroupingListCtrl::OnTimer(UINT_PTR id)
{
    if (id != GLM_MARQUEE_TIMER)
        return;
    if (m_autoscrollStep == 0) {
        KillTimer(GetSafeHwnd(), GLM_MARQUEE_TIMER);
        return;
    }
    const bool vertical = IsVertical();
    // The pointer may rest outside the window without sending moves, so the corner opposite the
    // anchor is pushed on by the step itself. A rectangle from y 100 to 400 with its anchor at 100
    // and a step of 12 grows to 412; with its anchor at 400 and a step of -8 it grows up to 92.
    POINT edge = vertical ? POINT{m_marqueeRect.left == m_marqueeAnchor.x ? m_marqueeRect.right : m_marqueeRect.left,
                                  (m_marqueeRect.top == m_marqueeAnchor.y ? m_marqueeRect.bottom : m_marqueeRect.top) +
                                      m_autoscrollStep}
                          : POINT{(m_marqueeRect.left == m_marqueeAnchor.x ? m_marqueeRect.right : m_marqueeRect.left) +
                                      m_autoscrollStep,
                                  m_marqueeRect.top == m_marqueeAnchor.y ? m_marqueeRect.bottom : m_marqueeRect.top};
    m_marqueeRect = GlcNormalised(m_marqueeAnchor, edge);
    if (m_marqueeRect.right - m_marqueeRect.left > 2 || m_marqueeRect.bottom - m_marqueeRect.top > 2)
        ApplyMarquee(std::max(0, m_firstVisible), m_lastVisible + 1, m_marqueeRect);
    if (vertical) {
        const int old = m_vPos;
        SetVertPosition(m_vPos + m_autoscrollStep);
        UpdateVisibleRangeAfterScroll(m_vPos > old);
    } else {
        // The position stops at the last full page: content 1000 wide with a page of 300 ends at
        // 700.
        m_hPos = std::clamp(m_hPos + m_autoscrollStep, 0, std::max(0, m_hMax - m_hPage));
        SyncHorzBar();
        ComputeVisibleRange(0, TRUE);
        PostMessageW(GetSafeHwnd(), GLM_REDRAW, 0, 0);
    }
}

void CGroupingListCtrl::EndMarquee()
{
    if (!m_marqueeActive)
        return;
    ReleaseCapture();
    KillTimer(GetSafeHwnd(), GLM_MARQUEE_TIMER);
    const int w = m_marqueeRect.right - m_marqueeRect.left;
    const int h = m_marqueeRect.bottom - m_marqueeRect.top;
    // Three outcomes follow. A rectangle with some area and more than 2 pixels on one side is
    // applied to the whole list; an empty one without ctrl or shift counts as a click on free
    // space and clears the selection; the rest leave the selection as it is.
    const bool empty = w <= 0 || h <= 0;
    if (!empty && (w > 2 || h > 2)) {
        ApplyMarquee(0, m_rowCount, m_marqueeRect);
    } else if (empty && m_marqueeMode == 0) {
        ClearSelection();
        // With nothing selected, the focus row becomes the start of the next shift range and the
        // column for the next vertical move.
        if (m_focusRow >= 0 && m_focusRow < m_rowCount)
            m_anchorRow = m_columnRow = m_focusRow;
    }
    // The reset comes after ApplyMarquee, which reads the mode and the saved set, and before
    // RedrawClient, so that the redraw no longer shows the rectangle.
    m_marqueeMode = 0;
    m_marqueeActive = 0;
    m_savedSelection.clear();
    m_marqueeRect = RECT{};
    PostMessageW(GetSafeHwnd(), GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
    RedrawClient();
}

// Rebuilds the selection from m_savedSelection and the rectangle instead of adjusting the last
// result, so a row the rectangle has left takes its state from the saved set again. Rows run from
// "from" up to but not including "to", and rect is in content coordinates. Below 3 pixels on both
// sides it returns false and leaves the selection untouched.
bool CGroupingListCtrl::ApplyMarquee(int from, int to, const RECT& rect)
{
    if (rect.right - rect.left < 3 && rect.bottom - rect.top < 3)
        return false;
    ClearSelection();
    const bool vertical = IsVertical();
    const int margin = GetItemMargin();
    auto saved = [&](int r) { return m_savedSelection.count(r) != 0; };
    auto follow = [&](int r) {
        if (saved(r))
            SelectItem(r, FALSE, FALSE);
        else
            DeselectItem(r);
    };
    bool reached = false;
    to = std::min(to, m_rowCount);
    for (int r = std::max(0, from); r < to; ++r) {
        Item_Tag& t = m_rows[r];
        // The rows of a closed group can't be hit, so they just keep their saved state. The jump
        // passes the whole group: header 4 with three rows sets r to 7, and the loop goes on at 8.
        if (t.type == GLC_HEADER && !t.expanded) {
            for (int i = r + 1; i <= r + t.groupSize && i < m_rowCount; ++i) {
                if (saved(i))
                    SelectItem(i, FALSE, FALSE);
            }
            r += t.groupSize;
            continue;
        }
        // Rows are taken to lie in order along the scroll axis. Once one row isn't before the
        // rectangle this test no longer applies, and the first row past the rectangle ends the
        // loop.
        const bool before = vertical ? t.rc.bottom - margin < rect.top : t.rc.right - margin < rect.left;
        if (!reached && before) {
            follow(r);
            continue;
        }
        reached = true;
        const bool after = vertical ? t.rc.top + margin > rect.bottom : t.rc.left + margin > rect.right;
        if (after) {
            // No row from here on can meet the rectangle, so the saved ones are selected again in
            // one go. The walk isn't bounded by "to", so saved rows below the visible range are
            // restored as well.
            for (auto it = m_savedSelection.lower_bound(r); it != m_savedSelection.end(); ++it)
                SelectItem(*it, FALSE, FALSE);
            break;
        }
        // The margin around a cell doesn't count as a hit: a row from 0 to 20 with a margin of 2
        // can be met between 2 and 18.
        const RECT inner{t.rc.left + margin, t.rc.top + margin, t.rc.right - margin, t.rc.bottom - margin};
        if (t.type == GLC_ITEM && t.visible && GlcRectsMeet(inner, rect)) {
            // With ctrl (mode 1) the rectangle inverts what it covers: a row that was selected
            // before the drag goes off, one that wasn't goes on.
            if (!saved(r))
                SelectItem(r, FALSE, FALSE);
            else if (m_marqueeMode == 1)
                DeselectItem(r);
            else
                m_savedSelection.erase(r);
        } else {
            follow(r);
        }
    }
    return true;
}

// Keyboard -------------------------------------------------------------------------------------------

int CGroupingListCtrl::LineStart(int row) const
{
    // Cells of one line share the same rc.top. With rows 5 to 8 at top 40 behind header 4, row 7
    // gives 5. A header has no neighbours on its line and gives itself.
    int r = row;
    while (r > 0 && m_rows[r - 1].visible && m_rows[r - 1].type == GLC_ITEM && m_rows[r].type == GLC_ITEM &&
           m_rows[r - 1].rc.top == m_rows[row].rc.top)
        --r;
    return r;
}

// The row of a line in the column kept by vertical moves: going down, the cell whose left equals the
// column row's left, else the line's last; going up, the rightmost cell at or left of it (-1 when none).
int CGroupingListCtrl::ColumnTarget(int lineRow, bool down) const
{
    // A header isn't divided into columns and -1 means no line, so both pass through unchanged.
    if (lineRow < 0 || m_rows[lineRow].type == GLC_HEADER)
        return lineRow;
    const int columnLeft = m_columnRow >= 0 && m_columnRow < m_rowCount ? m_rows[m_columnRow].rc.left : 0;
    const int top = m_rows[lineRow].rc.top;
    int r = LineStart(lineRow);
    int result = down ? -1 : -1;
    int last = r;
    // With the column at 200 and a line that has cells just at 0 and 100, both directions give the
    // cell at 100: down because it is the last, up because it is the rightmost not beyond 200.
    for (; r < m_rowCount && m_rows[r].type == GLC_ITEM && m_rows[r].rc.top == top; ++r) {
        last = r;
        if (down && m_rows[r].rc.left == columnLeft)
            return r;
        if (!down && m_rows[r].rc.left <= columnLeft)
            result = r;
    }
    return down ? last : result;
}

// Finds the first visible row, headers included, that lies wholly below or above the given one.
// Downwards that is the first cell of the next line, upwards the last cell of the previous one, so
// callers run the result through ColumnTarget to get the right column.
int CGroupingListCtrl::AdjacentLineRow(int row, bool down) const
{
    const int bottom = m_rows[row].rc.bottom;
    const int top = m_rows[row].rc.top;
    if (down) {
        for (int r = row + 1; r < m_rowCount; ++r) {
            if (m_rows[r].visible && m_rows[r].rc.bottom != bottom && m_rows[r].rc.top >= bottom)
                return r;
        }
        return -1;
    }
    for (int r = row - 1; r >= 0; --r) {
        if (m_rows[r].visible && m_rows[r].rc.bottom != bottom && m_rows[r].rc.bottom <= top)
            return r;
    }
    return -1;
}

// Picks the row for Page Up or Page Down and scrolls the view on the way; -1 means no move. A
// strip computes the target and then scrolls to it. A vertical list scrolls the current line to
// the edge of the page first and reads the target off the rows then visible.
int CGroupingListCtrl::PageItem(int row, BOOL down)
{
    if (row < 0 || row >= m_rowCount)
        return -1;
    if (!IsVertical()) {
        const int cw = std::max(1, static_cast<int>(m_itemSizes[m_viewMode].cx));
        // Rounded up, so a partly shown column counts: a width of 500 with cells of 120 gives 619
        // / 120 = 5. With 4 rows per column a page is 20 rows, and row 3 goes to 23.
        const int visibleColumns = (width() + cw - 1) / cw;
        int target = row + (down ? 1 : -1) * visibleColumns * std::max(1, m_rowsPerColumn);
        // Past either end the page keeps the row's place in the first or the last column.
        const int top = m_rows[row].rc.top;
        if (target >= m_rowCount) {
            // The row itself is the result when no later column has a cell at this height, as in
            // the last column.
            target = row;
            for (int r = m_rowCount - 1; r > row; --r) {
                if (m_rows[r].rc.top == top) {
                    target = r;
                    break;
                }
            }
        } else if (target < 0) {
            target = row;
            for (int r = 0; r < row; ++r) {
                if (m_rows[r].rc.top == top) {
                    target = r;
                    break;
                }
            }
        }
        ScrollColumnToLeft(target);
        return target;
    }
    const int viewHeight = ClientHeight() - ViewTop();
    auto rowHeight = [&](int r) { return static_cast<int>(m_rows[r].rc.bottom - m_rows[r].rc.top); };
    auto isItem = [&](int r) { return m_rows[r].visible && m_rows[r].type == GLC_ITEM; };
    const int first = LineStart(row);
    if (down) {
        // The scroll has to come first, because m_lastVisible must describe the page now shown and
        // not the one before.
        ScrollItemToTop(first, FALSE, FALSE);
        const int last = m_lastVisible;
        if (last < 0)
            return -1;
        // A last row shown in full ends this page, so the target is the first item after it, or
        // the list's last row if no item follows.
        if (IsItemFullyVisible(last)) {
            for (int r = last + 1; r < m_rowCount; ++r) {
                if (isItem(r))
                    return ColumnTarget(r, true);
            }
            return m_rowCount - 1;
        }
        // A last row that is cut off but would fit the view is where the focus goes. One at least
        // as tall as the view would hold the focus there, so the move goes on to the next line if
        // there is one.
        if (rowHeight(last) < viewHeight)
            return ColumnTarget(last, false);
        if (last == m_rowCount - 1)
            return last;
        const int next = AdjacentLineRow(last, true);
        return next >= 0 ? ColumnTarget(next, true) : last;
    }
    ScrollItemToBottom(first);
    const int top = m_firstVisible;
    if (top < 0)
        return -1;
    if (IsItemFullyVisible(top)) {
        // Nothing lies above the first header, so the focus goes to the first line of items
        // instead.
        if (top == 0 && m_rows[0].type == GLC_HEADER) {
            for (int r = 1; r < m_rowCount; ++r) {
                if (isItem(r))
                    return ColumnTarget(r, false);
            }
            return -1;
        }
        for (int r = top - 1; r >= 0; --r) {
            if (isItem(r))
                return ColumnTarget(r, false);
        }
        return -1;
    }
    // A cut-off row is the target here too, unless it is at least as tall as the view; then the
    // row before it is taken.
    const int target = rowHeight(top) >= viewHeight && top > 0 ? top - 1 : top;
    return ColumnTarget(target, true);
}

void CGroupingListCtrl::OnKeyDown(int key)
{
    // The codes from VK_SPACE to VK_DOWN are the space bar, Page Up and Down, End, Home and the
    // four arrows, so one range test lets just these through. The code below indexes m_rows with
    // the focus row and relies on the checks made here.
    if (m_rowCount == 0 || m_focusRow < 0 || m_focusRow >= m_rowCount || key < VK_SPACE || key > VK_DOWN)
        return;
    const bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
    const bool shift = GetKeyState(VK_SHIFT) & 0x8000;
    const int focus = m_focusRow;
    const bool vertical = IsVertical();
    auto finish = [&](int target) {
        // A strip steps one cell at a time as the focus reaches its right edge, so the rows beside
        // the focus stay in view while it moves along.
        RECT r;
        if (!vertical && GetItemRect(target, &r, TRUE) && r.right >= width()) {
            const int limit = std::max(0, m_hMax - m_hPage);
            const int cell = std::max(1, static_cast<int>(m_itemSizes[m_viewMode].cx));
            m_hPos = target == m_rowCount - 1 ? limit : std::clamp(m_hPos + cell, 0, limit);
            SyncHorzBar();
            ComputeVisibleRange(0, TRUE);
            PostMessageW(GetSafeHwnd(), GLM_REDRAW, 0, 0);
        }
        // When the target is in the first line under the first header, that header is brought into
        // view too. The target's own EnsureVisible comes last, so the target wins if both don't
        // fit.
        if (m_grouped && m_rowCount > 1 && m_rows[target].rc.top == m_rows[1].rc.top)
            EnsureVisible(0, FALSE);
        if (!EnsureVisible(target, TRUE))
            RedrawDirtyItems();
    };
    if (key == VK_SPACE) {
        // Ctrl toggles the focus row. Shift selects from the anchor to the focus, and ctrl with it
        // keeps the rest of the selection. Space alone adds the focus row without clearing
        // anything.
        if (ctrl && !shift) {
            if (m_rows[focus].state & GLC_STATE_SELECTED) {
                DeselectItem(focus);
                PostMessageW(GetSafeHwnd(), GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
                RedrawClient();
            } else {
                SelectItem(focus, FALSE, FALSE);
                RedrawDirtyItems();
                PostMessageW(GetSafeHwnd(), GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
            }
        } else if (shift) {
            if (!ctrl)
                ClearSelection();
            SelectRange(m_anchorRow, focus, FALSE, TRUE);
            PostMessageW(GetSafeHwnd(), GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
            finish(focus);
        } else {
            SelectItem(focus, FALSE, FALSE);
            RedrawDirtyItems();
            PostMessageW(GetSafeHwnd(), GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
        }
        return;
    }
    int target = -1;
    bool arrow = false;
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
        target = PageItem(focus, key == VK_NEXT);
        if (target < 0)
            return;
        break;
    case VK_END:
        if (!m_grouped) {
            target = m_rowCount - 1;
        } else {
            for (int r = m_rowCount - 1; r >= 0; --r) {
                if (m_rows[r].visible) {
                    target = r;
                    break;
                }
                r = m_rows[r].groupRef; // skips the hidden group and lands on its header next
            }
        }
        if (target < 0)
            return;
        break;
    case VK_HOME:
        if (!m_grouped) {
            target = 0;
        } else {
            // Steps from header to header: a closed header 0 with three rows leads on to row 4.
            // The target is the first item of the first open group that has rows; if there is
            // none, Home does nothing.
            for (int r = 0; r < m_rowCount; r += m_rows[r].groupSize + 1) {
                if (m_rows[r].expanded && m_rows[r].groupSize > 0) {
                    target = r + 1;
                    break;
                }
            }
        }
        if (target < 0)
            return;
        break;
    case VK_LEFT:
    case VK_RIGHT:
        arrow = true;
        // On a header, left closes the group and right opens it. If it is in that state already,
        // the key has no effect and the focus doesn't move on.
        if (m_rows[focus].type == GLC_HEADER) {
            if ((key == VK_LEFT && m_rows[focus].expanded) || (key == VK_RIGHT && !m_rows[focus].expanded))
                ToggleGroup(focus);
            return;
        }
        if (!vertical) {
            // Cells side by side are one column height apart. With 18 rows and 4 per column, right
            // from row 14 aims at 18, past the end; row 14 is in column 3 and the last row in
            // column 4, so the target is 17. From row 17 there is no further column and the result
            // is -1. Left from row 2 gives -2, which also counts as no target below.
            const int step = std::max(1, m_rowsPerColumn);
            if (key == VK_LEFT) {
                target = focus - step;
            } else {
                target = focus + step;
                if (target >= m_rowCount)
                    target = (focus / step == (m_rowCount - 1) / step) ? -1 : m_rowCount - 1;
            }
        } else {
            const int dir = key == VK_LEFT ? -1 : 1;
            // Left and right follow the row order past headers and hidden rows, so a move from the
            // end of a line goes on in the next one.
            for (int r = focus + dir; r >= 0 && r < m_rowCount; r += dir) {
                if (m_rows[r].visible && m_rows[r].type == GLC_ITEM) {
                    target = r;
                    break;
                }
            }
        }
        break;
    case VK_UP:
    case VK_DOWN: {
        arrow = true;
        const bool down = key == VK_DOWN;
        if (!vertical) {
            const int dir = down ? 1 : -1;
            for (int r = focus + dir; r >= 0 && r < m_rowCount; r += dir) {
                if (m_rows[r].visible && m_rows[r].type == GLC_ITEM) {
                    target = r;
                    break;
                }
            }
        } else {
            const int line = AdjacentLineRow(focus, down);
            // A header can take the focus on a vertical move, while a line of items is entered in
            // the kept column. Upwards ColumnTarget may find no cell, and then there is no target.
            if (line >= 0)
                target = m_rows[line].type == GLC_HEADER ? line : ColumnTarget(line, down);
        }
        break;
    }
    default: return;
    }
    if (target < 0) {
        // An arrow that can't move still selects the focus row if it isn't selected, as after
        // moving with ctrl held. The other keys have returned by now when they found no target.
        if (!arrow || (m_rows[focus].state & GLC_STATE_SELECTED))
            return;
        target = focus;
    }
    SetFocusItem(target);
    // With ctrl held the SelectItem call below isn't reached, so the column for later vertical
    // moves is recorded here.
    if ((key == VK_LEFT || key == VK_RIGHT) && ctrl)
        m_columnRow = target;
    // A header gets the focus while the selection stays as it was, so no change is posted.
    if ((key == VK_UP || key == VK_DOWN) && m_rows[target].type == GLC_HEADER) {
        finish(target);
        return;
    }
    if (shift) {
        if (!ctrl)
            ClearSelection();
        SelectRange(m_anchorRow, target, FALSE, TRUE);
    } else if (!ctrl) {
        ClearSelection();
        SelectItem(target, TRUE, key == VK_LEFT || key == VK_RIGHT);
    }
    PostMessageW(GetSafeHwnd(), GLM_SELCHANGED, static_cast<WPARAM>(-1), 1);
    finish(target);
}

void CGroupingListCtrl::OnMouseWheel(WPARAM wParam)
{
    if (wParam & MK_SHIFT)
        return;
    // The delta is signed, so the high word must pass through SHORT: 0xFF88 is -120. Its sign
    // alone is used, not its size.
    const int delta = static_cast<SHORT>(HIWORD(wParam));
    if (m_viewMode == 1 && IsVertScrollBarVisible()) {
        const int lines = QApplication::styleHints() ? QApplication::styleHints()->wheelScrollLines() : 3;
        // A negative delta scrolls down, which raises the position: 3 lines of 20 pixels move the
        // view by 60 per event.
        const int step = lines * m_itemSizes[1].cy * (delta < 0 ? 1 : -1);
        const int old = m_vPos;
        SetVertPosition(m_vPos + step);
        UpdateVisibleRangeAfterScroll(m_vPos > old);
        RedrawClient();
        return;
    }
    const WPARAM code = delta < 0 ? SB_LINEDOWN : SB_LINEUP;
    // Otherwise one line command is posted, to the horizontal bar when the vertical one is hidden.
    PostMessageW(GetSafeHwnd(), IsVertScrollBarVisible() ? WM_VSCROLL : WM_HSCROLL, code, 0);
}

// Looks at the height of the point alone, not at its x. The answer is m_rowCount when no line is
// there, and also when the line ends with the list's last row; DrawInsertionBar reads that value
// as a place behind the last row.
void CGroupingListCtrl::GetLastItemOfLineAt(POINT point, int* row) const
{
    if (!row)
        return;
    *row = m_rowCount;
    POINT p = point;
    ClientToContent(p);
    if (m_firstVisible < 0)
        return;
    int found = -1;
    // The scan goes on after a hit, so found ends up as the last cell of the line.
    for (int r = m_firstVisible; r <= m_lastVisible && r < m_rowCount; ++r) {
        const Item_Tag& t = m_rows[r];
        if (t.visible && t.type == GLC_ITEM && p.y >= t.rc.top && p.y < t.rc.bottom)
            found = r;
    }
    if (found >= 0 && !(found == m_rowCount - 1))
        *row = found;
}

// Painting ---------------------------------------------------------------------------------------------

void CGroupingListCtrl::paintEvent(QPaintEvent* event)
{
    // OnPaint reads the update region from this member. It is emptied afterwards, and OnPaint
    // takes an empty region to mean the whole client area.
    m_updateRegion = event->region();
    CWnd::paintEvent(event);
    m_updateRegion = QRegion();
}

void CGroupingListCtrl::OnPaint(CDC* dc)
{
    if (QWidget* parent = parentWidget()) {
        if (HWND owner = orquil::widgets::HandleFromWidget(parent))
            SendMessageW(owner, GLM_PARENTPREPAINT, 0, 0);
    }
    const RECT client = GetClientRect();
    const bool painting = m_itemCount > 0 && m_firstVisible >= 0;
    const bool animating = painting && m_animHeader >= 0;
    // Only the rows the update meets are drawn: a changed row repaints that row, not the view.
    RECT update = client;
    // An animation shifts rows across the window, so each of its frames is painted in full
    // whatever the region says.
    const bool partial = !animating && !m_updateRegion.isEmpty();
    if (partial) {
        const QRect r = m_updateRegion.boundingRect();
        update =
            RECT{std::max(client.left, static_cast<LONG>(r.left())), std::max(client.top, static_cast<LONG>(r.top())),
                 std::min(client.right, static_cast<LONG>(r.right() + 1)),
                 std::min(client.bottom, static_cast<LONG>(r.bottom() + 1))};
    }
    auto meetsUpdate = [&](int row) {
        RECT rc;
        GetItemRect(row, &rc, TRUE);
        // The region test drops rows that lie between two separate update rectangles and so are
        // inside the bounding box alone.
        return GlcRectsMeet(rc, update) &&
               (!partial || m_updateRegion.intersects(QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top)));
    };
    m_visibleRowList.clear();
    m_coveredRects.clear();
    if (painting) {
        const int groupEnd = animating ? m_animHeader + m_rows[m_animHeader].groupSize : -1;
        const int last = animating ? m_rowCount - 1 : m_lastVisible;
        for (int r = std::max(0, m_firstVisible); r <= last && r < m_rowCount; ++r) {
            // During an animation the rows of the moving group are listed even when they aren't
            // marked visible, and the loop runs to the end of the list, since rows from below the
            // window can slide into it.
            if (animating ? m_rows[r].visible || (r > m_animHeader && r <= groupEnd)
                          : m_rows[r].visible && meetsUpdate(r))
                m_visibleRowList.push_back(r);
        }
        // Rows that paint their rectangle whole need no background under them; an opening
        // group moves and clips rows, so then everything is filled.
        for (std::size_t i = 0; !animating && i < m_visibleRowList.size(); ++i) {
            const int r = m_visibleRowList[i];
            RECT rc, covered;
            GetItemRect(r, &rc, TRUE);
            if (rc.right > rc.left && rc.bottom > rc.top && GlcRectsMeet(rc, update) &&
                GetOpaqueItemRect(r, rc, covered))
                m_coveredRects.push_back(covered);
        }
    }
    // The window's backing store already buffers the paint: the rows go straight onto the context.
    PaintRows(dc, update);
    // DrawOverlay may run PaintRows a second time, so m_visibleRowList and m_coveredRects must
    // stay as they are until it returns.
    DrawOverlay(dc);
    for (const RECT& r : m_insertionBar)
        FillSolidRect(dc, r, RGB(255, 0, 0));
}

// Paints the background and then the rows listed in m_visibleRowList. Both lists must have been
// filled by OnPaint for the same paint: a rectangle left over in m_coveredRects would leave a hole
// in the background.
void CGroupingListCtrl::PaintRows(CDC* dc, const RECT& area)
{
    if (m_coveredRects.empty()) {
        FillSolidRect(dc, area, GetBkColor());
    } else {
        // Whatever is painted over anyway would be written twice.
        QRegion open(QRect(area.left, area.top, area.right - area.left, area.bottom - area.top));
        for (const RECT& r : m_coveredRects)
            open -= QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
        for (const QRect& r : open)
            FillSolidRect(dc, RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1}, GetBkColor());
    }
    if (m_itemCount <= 0 || m_firstVisible < 0)
        return;
    const bool animating = m_animHeader >= 0;
    const int groupEnd = animating ? m_animHeader + m_rows[m_animHeader].groupSize : -1;
    // During an animation the rows under the group are laid out as if it were fully open, so they
    // are drawn higher by the part still closed: opened 50 of 200 gives a shift of -150.
    const int shift = animating ? m_animOffset - m_animFull : 0;
    // The focus row is drawn in the second pass, so its neighbours from the first pass don't paint
    // over it.
    for (int pass = 0; pass < 2; ++pass) {
        for (int r : m_visibleRowList) {
            if ((r == m_focusRow) != (pass == 1))
                continue;
            RECT rc;
            GetItemRect(r, &rc, TRUE);
            if (rc.right <= rc.left || rc.bottom <= rc.top)
                continue;
            if (animating && r > m_animHeader && r <= groupEnd) {
                // The opening band under the header: the group's rows clipped to the opened height.
                RECT headerRc;
                GetItemRect(m_animHeader, &headerRc, TRUE);
                const int bandBottom = headerRc.bottom + m_animOffset;
                if (rc.top >= bandBottom || !GlcRectsMeet(rc, area))
                    continue;
                DrawItem(dc, rc, r);
                // A row that crosses the end of the band is drawn whole and the rest is covered
                // again: for a row from 90 to 130 and a band ending at 110, the strip from 110 to
                // 130 is filled.
                if (rc.bottom > bandBottom)
                    FillSolidRect(dc, RECT{rc.left, bandBottom, rc.right, rc.bottom}, GetBkColor());
                continue;
            }
            if (animating && r > groupEnd) {
                rc.top += shift;
                rc.bottom += shift;
            }
            if (GlcRectsMeet(rc, area))
                DrawItem(dc, rc, r);
        }
    }
}

// Gives a row a painter in a known state for either kind of context. A painter that belongs to the
// context is borrowed with its state saved; for a bare image one is created in m_own and lives as
// long as this object. There may be neither, so Get() has to be checked before drawing.
CRowPainter::CRowPainter(CDC* dc)
{
    if (!dc)
        return;
    if (QPainter* painter = dc->GetPainter()) {
        // A window's painter starts from the window's pen, brush and font; a row is drawn as on a
        // fresh painter, and whatever it sets stays with it.
        painter->save();
        m_saved = true;
        painter->setPen(QPen());
        painter->setBrush(QBrush());
        painter->setFont(QFont());
        painter->setBackground(QBrush(Qt::white));
        painter->setBackgroundMode(Qt::TransparentMode);
        painter->setBrushOrigin(0, 0);
        painter->setLayoutDirection(QGuiApplication::layoutDirection());
        m_painter = painter;
    } else if (QImage* image = dc->GetImage()) {
        m_painter = &m_own.emplace(image);
    }
}

CRowPainter::~CRowPainter()
{
    // Just the borrowed painter was saved. Without the matching restore, later drawing on the
    // window would inherit this row's pen, brush and font.
    if (m_saved)
        m_painter->restore();
}

void CGroupingListCtrl::DrawItem(CDC* dc, const RECT& rect, int row)
{
    CRowPainter rowPainter(dc);
    if (!rowPainter.Get() || row < 0 || row >= m_rowCount)
        return;
    const Item_Tag& t = m_rows[row];
    QPainter& painter = *rowPainter.Get();
    painter.setFont(m_font);
    if (t.type == GLC_ITEM) {
        const int m = GetItemMargin();
        if (t.state & GLC_STATE_DROPHILITED)
            painter.fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top),
                             QColor(GetRValue(m_highlightColor), GetGValue(m_highlightColor), GetBValue(m_highlightColor)));
        painter.setPen(QColor(0, 0, 0));
        // A Qt outline covers one pixel more than the width given, hence the -1: a cell 100 wide
        // with a margin of 2 passes 95 and fills x 2 to 97, which leaves 2 pixels free on both
        // sides.
        painter.drawRect(rect.left + m, rect.top + m, rect.right - rect.left - 2 * m - 1,
                         rect.bottom - rect.top - 2 * m - 1);
        return;
    }
    painter.fillRect(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), QColor(200, 200, 200));
    std::u16string name;
    if (GetGroupName(t.groupRef, name)) {
        const QRect r(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        const QString text =
            painter.fontMetrics().elidedText(QString::fromStdU16String(name), Qt::ElideRight, r.width());
        // The header's fill is a fixed light grey whatever the scheme, so its title keeps the
        // context's default black: the scheme's text colour is light in the dark scheme.
        painter.setPen(QColor(0, 0, 0));
        painter.drawText(r, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text);
    }
}

void CGroupingListCtrl::DrawOverlay(CDC* dc)
{
    // m_paintingUnderMarquee stops the nested call made further down, which would otherwise start
    // drawing the marquee into its own background.
    if (!m_marqueeActive || m_paintingUnderMarquee || !dc)
        return;
    const int w = m_marqueeRect.right - m_marqueeRect.left;
    const int h = m_marqueeRect.bottom - m_marqueeRect.top;
    if (w <= 3 && h <= 3)
        return;
    RECT rc = m_marqueeRect;
    // The marquee is stored in content coordinates, so it is converted at each paint with the
    // scroll position of that moment.
    ContentToClient(rc);
    QPainter* painter = dc->GetPainter();
    if (dc->GetImage() || !painter) {
        BlendMarquee(dc, rc);
        return;
    }
    // A window's painter cannot read back what it drew: while a marquee is dragged, the rows under
    // it are drawn once more into an image, and blended there. The image keeps the window's
    // coordinates (a translated painter rounds some outlines otherwise), so it reaches from the
    // origin to the marquee's far corner; it goes at the end of the paint.
    const RECT client = GetClientRect();
    const RECT area{std::max(rc.left, client.left), std::max(rc.top, client.top), std::min(rc.right, client.right),
                    std::min(rc.bottom, client.bottom)};
    if (area.right <= area.left || area.bottom <= area.top)
        return;
    // An area of {300,200,340,260} makes an image of 340 by 260, of which just the 40 by 60 corner
    // is copied back. The image starts uninitialised, so PaintRows has to cover that corner
    // completely.
    QImage under(area.right, area.bottom, QImage::Format_RGB32);
    {
        // The block ends this painter before the image gets a new context, because Qt allows one
        // active painter on an image at a time.
        QPainter underPainter(&under);
        CDC underDc(&underPainter);
        m_paintingUnderMarquee = true;
        PaintRows(&underDc, area);
        DrawOverlay(&underDc);
        m_paintingUnderMarquee = false;
    }
    CDC underDc(&under);
    BlendMarquee(&underDc, rc);
    painter->drawImage(QPoint(area.left, area.top), under,
                       QRect(area.left, area.top, area.right - area.left, area.bottom - area.top));
}

void CGroupingListCtrl::BlendMarquee(CDC* dc, const RECT& rc)
{
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    // If the bitmap can't be created the tint is left out, and the frame is still drawn.
    HBITMAP fill = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (fill) {
        // Rows of a 24-bit DIB are padded to 4 bytes, so y must be multiplied by the stride: 5
        // pixels take 15 bytes but the next row starts at 16. The bytes of a pixel are in the
        // order blue, green, red.
        const std::size_t stride = DibStride(w, 24);
        auto* p = static_cast<BYTE*>(bits);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                BYTE* px = p + y * stride + x * 3;
                px[0] = GetBValue(m_highlightColor);
                px[1] = GetGValue(m_highlightColor);
                px[2] = GetRValue(m_highlightColor);
            }
        }
        // A constant alpha of 50 out of 255 tints with about a fifth of the highlight colour, so
        // the rows stay readable under it.
        AlphaBlend(dc, rc.left, rc.top, w, h, fill, 0, 0, w, h, BLENDFUNCTION{AC_SRC_OVER, 0, 50, 0});
        DeleteObject(fill);
    }
    DrawFrameRect(dc, rc, m_highlightColor);
}

void CGroupingListCtrl::DrawInsertionBar(int row, BOOL erase, BOOL after)
{
    // The place behind the last row is drawn as the far edge of that row. In an empty list this
    // turns row 0 into -1, and the range check below drops it.
    if (row == m_rowCount) {
        row = m_rowCount - 1;
        after = TRUE;
    }
    if (row < 0 || row >= m_rowCount)
        return;
    RECT r;
    GetItemRect(row, &r, TRUE);
    std::vector<RECT> bar;
    if (m_viewMode == 1 || m_viewMode == 2 || m_viewMode == 4) {
        const int y = after ? r.bottom : r.top;
        bar = {RECT{r.left + 2, y - 1, r.right - 2, y + 1}, RECT{r.left + 2, y - 2, r.left + 4, y + 2},
               RECT{r.right - 4, y - 2, r.right - 2, y + 2}};
    } else {
        const int x = after ? r.right : r.left;
        bar = {RECT{x - 1, r.top, x + 1, r.bottom}, RECT{x - 2, r.top - 2, x + 2, r.top},
               RECT{x - 2, r.bottom, x + 2, r.bottom + 2}};
    }
    // Only where the bar was and goes: a drag moving over the list redraws a few rows, not the view.
    QRegion changed;
    for (const std::vector<RECT>* rects : {&m_insertionBar, &bar})
        for (const RECT& rc : *rects)
            changed += QRect(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    if (erase)
        m_insertionBar.clear();
    else
        m_insertionBar = bar;
    // OnPaint draws m_insertionBar, so the member must hold its new value before this immediate
    // repaint.
    repaint(changed);
}

QImage CGroupingListCtrl::MakeDragImage(QPoint* hotSpot)
{
    // m_pressedRow is set while a button is held on an item and during GLM_BEGINDRAG; without it
    // the caller gets a null image.
    if (m_pressedRow < 0 || m_pressedRow >= m_rowCount)
        return {};
    const int w = m_itemSizes[0].cx;
    const int h = m_itemSizes[0].cy;
    if (w <= 0 || h <= 0)
        return {};
    QImage image(w, h, QImage::Format_RGB32);
    {
        CDC dc(&image);
        FillSolidRect(&dc, RECT{0, 0, w, h}, GetBkColor());
        DrawItem(&dc, RECT{0, 0, w, h}, m_pressedRow);
        // The painter DrawItem used on this image ended with that call, so a new one can begin
        // here.
        QPainter painter(&image);
        painter.setPen(GlcColor(m_textColor));
        painter.drawText(w / 4, h / 4 + painter.fontMetrics().ascent(),
                         QStringLiteral("%1 items").arg(GetSelectedCount()));
    }
    // The background is the colour key: only the row and the count go with the cursor.
    image = image.convertToFormat(QImage::Format_ARGB32);
    // RGB32 has no usable alpha, which is why the image was converted first. The key has alpha 255
    // like the converted pixels, so the comparison works on whole values; a match becomes 0, fully
    // transparent. Pixels of the row in exactly the background colour turn transparent too.
    const QRgb key = GlcColor(GetBkColor()).rgb();
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x)
            if (line[x] == key)
                line[x] = 0;
    }
    if (hotSpot) {
        POINT cursor = m_dragPoint;
        ClientToContent(cursor);
        // The hot spot is the cursor's offset inside the row: a cursor at content (130,45) on a
        // row that starts at (100,40) gives (30,5).
        const RECT& row = m_rows[m_pressedRow].rc;
        *hotSpot = QPoint(cursor.x - row.left, cursor.y - row.top);
    }
    return image;
}

// Group opening and closing ---------------------------------------------------------------------------

void CGroupingListCtrl::ToggleGroup(int header)
{
    if (header < 0 || header >= m_rowCount || m_rows[header].type != GLC_HEADER)
        return;
    // h refers into m_rows and is used to the end of the method, so nothing called in between may
    // resize m_rows.
    Item_Tag& h = m_rows[header];
    h.expanded = h.expanded ? 0 : 1;
    const bool animate = m_surfacesReady && m_animate;
    // The animation needs the group's rows in their open positions. An opening group is therefore
    // laid out before it, a closing one after it.
    if (h.expanded) {
        LayoutFrom(header, h.rc.top);
        if (animate)
            AnimateToggle(header, true);
    } else {
        if (animate)
            AnimateToggle(header, false);
        LayoutFrom(header, h.rc.top);
    }
    UpdateVertScrollBar();
    ComputeVisibleRange(0, TRUE);
    if (h.expanded && h.groupSize > 0) {
        const int last = header + h.groupSize;
        // A group taller than the window can't be shown whole, so its header goes to the top.
        // Otherwise it is enough to bring its last row into view.
        if (m_rows[last].rc.bottom - h.rc.top > ClientHeight())
            ScrollItemToTop(header, FALSE, TRUE);
        else
            EnsureVisible(last, TRUE);
    }
    RedrawClient();
}

namespace {

/// One motion of a group animation: the speed grows while less than three quarters of the way is
/// done and shrinks after that; every frame moves at least one pixel.
struct GroupMotion {
    int total = 0;
    int done = 0;
    double speed = 1.0;

    void Step()
    {
        // Also covers a total of 0, which would be a division by zero below.
        if (done >= total)
            return;
        const bool accelerate = static_cast<double>(done) / total < 0.75;
        // Starting from speed 1, the first step gives 1 + 1 = 2, the next about 4.1 and the third
        // about 8.9, so with a total of 100 done runs 2, 6, 14. The min keeps the last step from
        // passing the total.
        speed = accelerate ? speed + std::pow(speed, 1.1) : std::max(1.0, speed - std::pow(speed, 1.0 / 1.1));
        done = std::min(total, done + std::max(1, static_cast<int>(speed)));
    }
    bool Complete() const { return done >= total; }
};

} // namespace

// Runs the whole animation before it returns, one immediate repaint per frame. It changes just the
// animation members and, when the view scrolls along, the position and visible range; the rows
// keep their layout, and PaintRows derives the moving positions from m_animOffset and m_animFull.
void CGroupingListCtrl::AnimateToggle(int header, bool expanding)
{
    const Item_Tag& h = m_rows[header];
    if (h.groupSize == 0)
        return;
    // The expanded rows of the group: already laid out when opening; when closing, still in place.
    const int full = m_rows[header + h.groupSize].rc.bottom - h.rc.bottom;
    if (full <= 0)
        return;
    // The band opens or closes only as far as the window shows it: past the client bottom a
    // frame would look the same as the one before.
    RECT headerRc;
    GetItemRect(header, &headerRc, TRUE);
    // With the header ending at 300 in a window 400 high, a group of 250 pixels moves through 100.
    const int visible = std::min(full, ClientHeight() - static_cast<int>(headerRc.bottom));
    if (visible <= 0)
        return;
    GroupMotion slide{visible};
    GroupMotion scroll{0};
    const int startPosition = m_vPos;
    if (!expanding && m_vBarShown && m_vPos > 0 && h.rc.top > 0) {
        // Too little content below the view to fill the closing gap: the view scrolls up while
        // the rows below slide, together closing what the group showed.
        const int viewBottom = m_vPos + ClientHeight();
        const int groupTop = h.rc.bottom;
        // The gap is the part of the group inside the view. For a view from 200 to 600 and group
        // rows from 300 to 550 it is 250.
        const int gap = std::max(0, std::min(groupTop + full, viewBottom) - std::max(groupTop, m_vPos));
        const int below = std::max(0, m_contentExtent - viewBottom);
        if (below < gap) {
            // Together the two motions add up to the gap. With a gap of 250, 50 pixels of content
            // below and a position of 200, the view scrolls by 200 and the rows slide by 50. If
            // the position is too small for its share, it scrolls to 0 and the slide takes the
            // rest.
            scroll.total = std::min(m_vPos, gap - below);
            slide.total = m_vPos < gap - below ? gap - m_vPos : below;
        }
    }
    // From here until the reset to -1, OnPaint and PaintRows draw in animation mode.
    m_animHeader = header;
    m_animFull = full;
    while (!slide.Complete() || !scroll.Complete()) {
        slide.Step();
        scroll.Step();
        const int closed = slide.done + scroll.done;
        // The height of the band still open: it grows from 0 when opening, and when closing it
        // shrinks by what both motions have covered.
        m_animOffset = expanding ? slide.done : visible - closed;
        if (scroll.total > 0) {
            SetVertPosition(startPosition - scroll.done);
            // OnPaint starts its row list at m_firstVisible, so the range must follow the new
            // position before the repaint.
            ComputeVisibleRange(0, TRUE);
            if (scrollFrameHook)
                scrollFrameHook(m_vPos);
        }
        if (animationFrameHook)
            animationFrameHook(m_animOffset);
        repaint();
    }
    // Leaving the header set would keep later paints in animation mode, with full repaints and
    // shifted rows.
    m_animHeader = -1;
    m_animOffset = 0;
    m_animFull = 0;
}
