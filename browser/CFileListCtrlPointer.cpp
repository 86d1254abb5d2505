// Hover, the Ctrl-hover preview, info tips, the context menu, the busy indicator, drops and the
// paint notice to the parent of the plain file list.

#include "browser/CFileListControllerBase.h"
#include "browser/CFileListCtrl.h"
#include "browser/DirEntriesDataObject.h"
#include "browser/FileListBusyIndicator.h"
#include "platform/window/WindowFunctions.h"
#include "ui/taskpane/CEZSnakeCtrl.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>

#include <algorithm>

// Tips of the program's own window count as active when the controller enables them and thumbnails
// are off. GetListInfoTip also tests AreInfoTipsEnabled by itself, so with thumbnails on it still
// returns text for the view's tip.
BOOL CFileListCtrl::AreInfoTipsActive() const
{
    return m_pController && m_pController->AreInfoTipsEnabled() && !m_pController->ShowsThumbnails();
}

// Hover ------------------------------------------------------------------------------------------------------

void CFileListCtrl::OnListMouseMove(UINT flags, POINT point)
{
    m_mouseTracking = 1;
    if (!m_pController)
        return;
    const bool ctrlHover = m_pController->IsHotTrackingEnabled() && (flags & MK_CONTROL);
    const bool tips = AreInfoTipsActive() != FALSE;
    if (!ctrlHover && !tips)
        return;
    // A move event can repeat the last position without the pointer having moved. Dropping it here
    // saves the hit test.
    if (point.x == m_lastHotTrack.x && point.y == m_lastHotTrack.y)
        return;
    m_lastHotTrack = point;
    const int item = HitTest(point);
    // Moves within one item, or from empty space to empty space (both -1), end here, so the
    // controller hears of a change of item and not of each pixel.
    if (item == m_hotItem)
        return;
    const int previous = m_hotItem;
    m_hotItem = item;
    // The controller gets both the old and the new item, so it can undo the one and mark the
    // other; m_hotItem already holds the new one by then.
    if (ctrlHover)
        m_pController->SetHoverPreviewItem(previous, item);
    if (tips)
        m_pController->HideInfoTip();
}

void CFileListCtrl::OnListMouseLeave()
{
    m_mouseTracking = 0;
    // With the position reset to one outside the view, a pointer that comes back at the very point
    // where it left is not taken for a repeated move.
    m_lastHotTrack = POINT{-1, -1};
    if (!m_pController)
        return;
    if (m_hotItem != -1) {
        m_pController->SetHoverPreviewItem(m_hotItem, -1);
        m_hotItem = -1;
    }
    if (AreInfoTipsActive())
        m_pController->HideInfoTip();
}

BOOL CFileListCtrl::OnListKeyUp(UINT key)
{
    if (!m_pController)
        return FALSE;
    // Releasing Ctrl ends the preview while the pointer stays where it is. Clearing m_hotItem lets
    // the next move with Ctrl held report the same item again.
    if (key == static_cast<UINT>(VK_CONTROL)) {
        m_pController->SetHoverPreviewItem(m_hotItem, -1);
        m_hotItem = -1;
    }
    if (AreInfoTipsActive())
        m_pController->HideInfoTip();
    return FALSE;
}

std::u16string CFileListCtrl::GetListInfoTip(int item, POINT point)
{
    if (!m_pController || item < 0 || item >= GetItemCount() || !m_pController->AreInfoTipsEnabled())
        return {};
    std::u16string text(kInfoTipBufferSize, u'\0');
    m_pController->GetInfoTipText(item, text.data(), kInfoTipBufferSize);
    // The buffer was made at full size for the controller to write into. Cutting it at the first
    // null leaves the text alone, without the unused zeros after it.
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    const RECT rect = GetItemRect(item);
    // Right and bottom are exclusive: with left 10 and right 50, x = 49 is on the item and x = 50
    // is not.
    const bool onItem = point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
    if (AreInfoTipsActive() && onItem) {
        // The program's own tip window shows it; the view's tip stays empty.
        const QPoint screen = GetViewport()->mapToGlobal(QPoint(point.x, point.y));
        m_pController->ShowInfoTip(item, text, POINT{screen.x(), screen.y()}, GetSafeHwnd());
        text.clear();
    }
    return text;
}

// Context menu -----------------------------------------------------------------------------------------------

void CFileListCtrl::OnListRButtonDown(UINT flags, POINT point)
{
    (void)flags;
    m_lastButtonDown = point;
}

void CFileListCtrl::OnListContextMenu(POINT point, BOOL keyboard)
{
    if (!m_pController)
        return;
    if (keyboard) {
        // The menu key has no pointer position: the menu belongs to the focused item.
        const QRect area = GetViewport()->rect();
        POINT at{0, 0};
        const int focus = GetFocusedItem();
        const RECT rect = GetItemRect(focus);
        // The menu goes to the middle of the focused item, clamped into the viewport because the
        // item may be scrolled out or wider than the view. With a viewport 300 wide and an item
        // from 250 to 450, the middle 350 becomes 299. Without a focused item or with an empty
        // rectangle it stays at 0,0.
        if (focus >= 0 && rect.right > rect.left && rect.bottom > rect.top)
            at = POINT{std::clamp<int>((rect.left + rect.right) / 2, 0, std::max(0, area.width() - 1)),
                       std::clamp<int>((rect.top + rect.bottom) / 2, 0, std::max(0, area.height() - 1))};
        point = at;
    }
    m_pController->ShowContextMenu(point);
}

// Busy indicator ---------------------------------------------------------------------------------------------

void CFileListCtrl::ShowBusyIndicator(BOOL show)
{
    if (!show) {
        if (m_busyIndicator)
            m_busyIndicator->hide();
        // The timer goes together with the indicator, otherwise it would keep ticking for a hidden
        // window.
        KillTimer(GetSafeHwnd(), kBusyTimerId);
        return;
    }
    // The header's height counts in report view with the header showing, so the indicator is
    // placed with regard to it; otherwise 0 is passed.
    const bool header = GetViewStyle() == LVS_REPORT && GetHeader() && GetHeader()->isVisibleTo(this);
    const RECT place = orquil::browser::BusyIndicatorRect(width(), header ? GetHeader()->height() : 0);
    // The existing indicator, null at first, is handed in and the result kept, so repeated calls
    // work on the one stored in m_busyIndicator.
    m_busyIndicator = orquil::browser::ShowBusyIndicatorAt(m_busyIndicator, this, place, kBusyIndicatorId);
    SetTimer(GetSafeHwnd(), kBusyTimerId, orquil::browser::kBusyIndicatorStepMs);
}

// Painting ---------------------------------------------------------------------------------------------------

void CFileListCtrl::OnListBeforePaint()
{
    // SendMessageW returns after the parent has handled the notice, so its work is done before
    // this method returns to the painting.
    if (QWidget* parent = parentWidget())
        if (HWND owner = orquil::widgets::HandleFromWidget(parent))
            SendMessageW(owner, WM_FILELIST_BEFORE_PAINT, 0, 0);
}

// Drops ------------------------------------------------------------------------------------------------------

void CFileListCtrl::dragEnterEvent(QDragEnterEvent* event)
{
    CMyDropTargetHandler* handler = m_dropTarget.GetHandler();
    if (!handler || !m_dropTarget.GetWindow()) {
        event->ignore();
        return;
    }
    // Qt gives the position relative to this widget, while the handler gets viewport coordinates
    // like those of the mouse methods above.
    const QPoint p = GetViewport()->mapFrom(this, event->position().toPoint());
    const DROPEFFECT effect = handler->OnDragEnter(this, DropKeyState(event), POINT{p.x(), p.y()});
    // The enter is taken so that the moves arrive; each move answers for itself.
    if (effect != DROPEFFECT_NONE)
        event->setDropAction(DropEffectToAction(effect));
    event->accept();
}

void CFileListCtrl::dragMoveEvent(QDragMoveEvent* event)
{
    CMyDropTargetHandler* handler = m_dropTarget.GetHandler();
    if (!handler || !m_dropTarget.GetWindow()) {
        event->ignore();
        return;
    }
    const QPoint p = GetViewport()->mapFrom(this, event->position().toPoint());
    const DROPEFFECT effect = handler->OnDragOver(this, DropKeyState(event), POINT{p.x(), p.y()});
    // Refusing one move does not end the drag: the enter was accepted, so later moves still arrive
    // and may find a target that takes the data.
    if (effect == DROPEFFECT_NONE) {
        event->ignore();
        return;
    }
    event->setDropAction(DropEffectToAction(effect));
    event->accept();
}

void CFileListCtrl::dragLeaveEvent(QDragLeaveEvent* event)
{
    // The insertion mark never outlives the drag.
    SetDropIndicator({});
    if (CMyDropTargetHandler* handler = m_dropTarget.GetHandler())
        handler->OnDragLeave(this);
    event->accept();
}

void CFileListCtrl::dropEvent(QDropEvent* event)
{
    CMyDropTargetHandler* handler = m_dropTarget.GetHandler();
    if (!handler || !m_dropTarget.GetWindow()) {
        event->ignore();
        return;
    }
    // The mark is cleared before the handler runs, so it does not stay on the list while OnDrop
    // works.
    SetDropIndicator({});
    const QPoint p = GetViewport()->mapFrom(this, event->position().toPoint());
    CDirRefTable changed, sources, added, replaced;
    if (handler->OnDrop(this, DropActionToEffect(event->dropAction()), POINT{p.x(), p.y()}, changed, sources, added,
                        replaced))
        event->acceptProposedAction();
    else
        event->ignore();
}
