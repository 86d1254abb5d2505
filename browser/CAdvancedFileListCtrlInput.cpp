// The file list window's mouse and keyboard: clicks on items, overlay buttons and labels,
// double-clicks, right clicks and menus, hover tips and the Ctrl-hover preview, type-ahead search
// and the in-place rename.
#include "browser/CAdvancedFileListCtrl.h"

#include "browser/CFileListController.h"
#include "browser/CFileListControllerBase.h"
#include "browser/CLabelEdit.h"
#include "browser/FileNameCheck.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"
#include "ui/bars/MenuResource.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollBar>

#include <algorithm>
#include <cwctype>

namespace {

// Turns window messages into selection, activation, menus, tips and renames on a list whose rows
// are group headers and items. HandleInputMessage picks the handler, which finds the row with
// HitTest, maps it to a group and item, asks the controller, and leaves ordinary list behaviour to
// CGroupingListCtrl. Work that must wait runs through timers and posted messages: a click on a
// selected label marks the edit item, a timer posts AFLM_BEGINRENAME, BeginRename opens the edit,
// and EndRename closes it and asks the controller to rename. m_renameEdit is non-null only while
// such an edit is open, and the edit item must still be marked and selected when the posted
// message arrives.
constexpr unsigned kAflRenameDelayMs = 700;
constexpr unsigned kAflRenameDelayThumbsMs = 50;
constexpr unsigned kAflTypeAheadMs = 600;
constexpr unsigned kAflHoverMs = 400;
constexpr int kAflEditId = 99;
constexpr unsigned kAflItemMenu = 410;
constexpr int kAflHeaderSubMenu = 5;
constexpr int kAflTipBufferSize = 1000;
constexpr unsigned kAflHotRowRepaint = WM_USER + 6;
// Names longer than this are refused by the file systems the program writes to.
constexpr int kAflNameLimit = 255;

CAdvancedFileListCtrl::NameValidator& AflNameValidator()
{
    // One validator serves all the list windows. It is created empty on first use, and EndRename
    // falls back to AflPlainNameCheck while it is empty.
    static CAdvancedFileListCtrl::NameValidator validator;
    return validator;
}

// Until the program installs its shell's check: the names no file system here takes.
BOOL AflPlainNameCheck(HWND owner, std::u16string_view name)
{
    if (orquil::browser::IsAcceptableFileName(name))
        return TRUE;
    // With a null owner the check is silent and only the result tells that the name was refused.
    if (owner) {
        const std::u16string text = u"\"" + std::u16string(name) + u"\" is not a valid file name.";
        MessageBoxW(owner, text.c_str(), u"Rename", MB_OK | MB_ICONWARNING);
    }
    return FALSE;
}

SHORT AflLowWord(LPARAM v)
{
    // The cast to SHORT brings back the sign of a packed coordinate: x = -5 travels as 0xFFFB and
    // would read as 65531 without it. Points left of or above the window, and the -1 pair of a
    // keyboard menu request, depend on this.
    return static_cast<SHORT>(LOWORD(static_cast<DWORD>(v)));
}

SHORT AflHighWord(LPARAM v)
{
    return static_cast<SHORT>(HIWORD(static_cast<DWORD>(v)));
}

std::u16string AflLower(std::u16string text)
{
    // Goes through QString so that letters outside ASCII are folded too; type-ahead and the
    // extension test in EndRename both compare names in this form.
    return QString::fromStdU16String(text).toLower().toStdU16String();
}

std::u16string AflFileNameOf(const std::u16string& path)
{
    // "/a/photo.jpg" gives "photo.jpg", a path without a slash comes back whole, and one that ends
    // in a slash gives an empty name.
    const std::size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

} // namespace

void CAdvancedFileListCtrl::SetNameValidator(NameValidator validator)
{
    AflNameValidator() = std::move(validator);
}

bool CAdvancedFileListCtrl::event(QEvent* e)
{
    if (GetSafeHwnd() && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        const QString text = key->text();
        // Shift is not in the list, so capitals still reach the type-ahead, while Ctrl, Alt and
        // Meta combinations stay commands.
        const bool command = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
        // Takes a single printable UTF-16 unit that is not a space. The key is not swallowed: it
        // goes on to the base class below, which still sees every key press.
        if (!command && text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace())
            WindowProc(WM_CHAR, text.at(0).unicode(), 1);
    } else if (GetSafeHwnd() && e->type() == QEvent::ContextMenu) {
        // Mouse requests come from the right button's release; only the menu key arrives here.
        auto* menu = static_cast<QContextMenuEvent*>(e);
        // The pair 0xFFFF, 0xFFFF unpacks to (-1, -1), which HandleInputMessage reads as "from the
        // keyboard" instead of a screen position.
        if (menu->reason() == QContextMenuEvent::Keyboard)
            WindowProc(WM_CONTEXTMENU, 0, MAKELPARAM(0xFFFF, 0xFFFF));
        // Mouse requests are swallowed as well, or one right click could bring up the menu a
        // second time.
        return true;
    }
    return CGroupingListCtrl::event(e);
}

bool CAdvancedFileListCtrl::HandleInputMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // A true return means the message has been dealt with here; false leaves it to the list's
    // other handling, even where a case has already done some work of its own.
    result = 0;
    const POINT point{AflLowWord(lParam), AflHighWord(lParam)};
    switch (message) {
    case WM_LBUTTONDOWN: OnListLButtonDown(wParam, point); return true;
    case WM_LBUTTONUP: OnListLButtonUp(wParam, point); return true;
    case WM_LBUTTONDBLCLK: OnListLButtonDblClk(point); return true;
    case WM_RBUTTONDOWN: return OnListRButtonDown(point);
    case WM_RBUTTONUP: return OnListRButtonUp(point);
    case WM_CONTEXTMENU: OnListContextMenu(point, point.x == -1 && point.y == -1); return true;
    case GLM_MOUSEOVERITEM:
        // The grouped list handles the move first, so the tip and preview logic runs on its
        // updated state. wParam carries the row and may be -1.
        CGroupingListCtrl::WindowProc(message, wParam, lParam);
        OnListMouseOverItem(static_cast<int>(static_cast<intptr_t>(wParam)), point);
        return true;
    case WM_MOUSELEAVE: OnListMouseLeave(); return true;
    case WM_MOUSEHOVER: OnListMouseHover(); return true;
    case GLM_BEGINDRAG:
        // Remembered until the next left press, so that the release which ends a drag does not
        // start a rename. The message itself still goes on.
        m_dragStarted = 1;
        return false;
    case WM_SIZE:
        // A rename that is waiting for its delay is dropped when the size changes. An open edit
        // loses the focus instead, because it was placed on a rectangle computed for the old
        // layout; the scroll messages below do the same.
        KillTimer(GetSafeHwnd(), AFL_RENAME_TIMER);
        if (m_renameEdit)
            setFocus();
        return false;
    case WM_VSCROLL:
    case WM_HSCROLL:
        if (m_renameEdit)
            setFocus();
        return false;
    case WM_CHAR:
        if (!m_enabled)
            return true;
        // The text is only collected here; ProcessTypeAhead does the search. Each key sets the
        // timer again, so the text lasts until 600 ms after the last key: "r" and "e" typed 300 ms
        // apart search for "re", but after a gap of 700 ms "e" begins a new search.
        m_typeAhead.push_back(static_cast<char16_t>(wParam));
        SetTimer(GetSafeHwnd(), AFL_TYPEAHEAD_TIMER, kAflTypeAheadMs);
        return true;
    case WM_TIMER:
        if (wParam == AFL_TYPEAHEAD_TIMER) {
            KillTimer(GetSafeHwnd(), AFL_TYPEAHEAD_TIMER);
            m_typeAhead.clear();
            // Must be reset together with the text. ProcessTypeAhead searches only when the text
            // is longer than this count, so a stale count of 2 would make it ignore the first two
            // keys of the next word.
            m_typeAheadDone = 0;
            return true;
        }
        if (wParam == AFL_RENAME_TIMER) {
            // Killing the timer makes it fire once. The rename is then posted rather than called,
            // and BeginRename checks the edit item again when the message arrives.
            KillTimer(GetSafeHwnd(), AFL_RENAME_TIMER);
            PostMessageW(GetSafeHwnd(), AFLM_BEGINRENAME, 0, 0);
            return true;
        }
        if (wParam == AFL_HOVER_TIMER) {
            KillTimer(GetSafeHwnd(), AFL_HOVER_TIMER);
            OnListMouseHover();
            return true;
        }
        return false;
    case AFLM_BEGINRENAME: BeginRename(); return true;
    case AFLM_ENDRENAME: EndRename(static_cast<int>(static_cast<intptr_t>(wParam)), static_cast<int>(lParam)); return true;
    default: return false;
    }
}

// Mouse ------------------------------------------------------------------------------------------------------

RECT CAdvancedFileListCtrl::ReducedCell(int row) const
{
    // If the row has no rectangle the zero rectangle is returned without margins, so no point lies
    // inside it.
    RECT cell{};
    if (!GetItemRect(row, &cell, TRUE))
        return cell;
    // In layout 4 the picture sits in the first column, so the cell takes its left and right from
    // header item 0 and keeps the row's top and bottom.
    if (GetViewMode() == 4) {
        if (QHeaderView* header = GetHeader(); header && header->count() > 0) {
            const RECT first = HeaderItemRect(0);
            cell.left = first.left;
            cell.right = first.right;
        }
    }
    const int m = GetCellMargin();
    // With a margin of 4, a cell from (0, 40) to (200, 140) becomes (4, 44) to (196, 136).
    return RECT{cell.left + m, cell.top + m, cell.right - m, cell.bottom - m};
}

POINT CAdvancedFileListCtrl::ThumbnailBoxOrigin(int row) const
{
    // GetPictureBoxRect answers relative to the cell, so its left and top are added to the reduced
    // cell's corner. The overlay hit tests all take this origin, which keeps presses, releases and
    // double-clicks measured from the same point.
    const RECT cell = ReducedCell(row);
    SIZE box{};
    if (m_pController)
        m_pController->GetThumbnailSize(box);
    const int form = m_pController && m_pController->GetViewMode() == 4 ? CThumbnail::kTileMode
                                                                         : CThumbnail::kThumbnailMode;
    const RECT inside = m_thumbnail.GetPictureBoxRect(box, form);
    return POINT{cell.left + inside.left, cell.top + inside.top};
}

void CAdvancedFileListCtrl::OnListLButtonDown(WPARAM flags, POINT point)
{
    // While a name is being edited, a click only takes the focus from the editor; it neither
    // selects nor starts a drag.
    if (m_renameEdit) {
        setFocus();
        return;
    }
    m_dragStarted = 0;
    if (m_pController && m_pController->GetInfoTips())
        m_pController->HideInfoTip();
    POINT p = point;
    int row = -1, kind = 0, part = 0;
    if (m_rowCount > 0)
        HitTest(p, &row, &kind, &part, 0);
    if (row >= 0 && kind == GLC_ITEM) {
        // The selection is tested before the grouped list sees the press. A first click on a label
        // finds the row unselected and only selects it; a later click finds it selected and marks
        // it for renaming. Were this done after the base call, the first click could already start
        // a rename.
        if (part == 3 && IsItemSelected(row)) {
            SetEditItem(row);
        } else if (m_pController && m_pController->ShowsThumbnails()) {
            const RECT cell = ReducedCell(row);
            auto* controller = dynamic_cast<CFileListController*>(m_pController);
            const bool inside = point.x >= cell.left && point.x < cell.right && point.y >= cell.top &&
                                point.y < cell.bottom;
            int group = 0, item = 0;
            if (controller && inside && m_pController->HasAnyOverlay() && GetItemGroupAndIndex(row, group, item) &&
                controller->OnOverlayLButtonDown(group, item, ThumbnailBoxOrigin(row), point, IsItemSelected(row))) {
                // An overlay button took the press, so the grouped list never gets it and the
                // selection stays as it was. The flag tells the release and the double-click that
                // the press is used up.
                SetPressConsumed(TRUE);
                return;
            }
        }
    }
    CGroupingListCtrl::WindowProc(WM_LBUTTONDOWN, flags, MAKELPARAM(point.x, point.y));
    if (IsDragPending())
        StartHoverTracking();
}

void CAdvancedFileListCtrl::OnListLButtonUp(WPARAM flags, POINT point)
{
    // Read before the grouped list handles the release, so that the value is the one the press
    // left behind.
    const int consumed = IsPressConsumed();
    CGroupingListCtrl::WindowProc(WM_LBUTTONUP, flags, MAKELPARAM(point.x, point.y));
    POINT p = point;
    int row = -1, kind = 0, part = 0;
    if (m_rowCount > 0)
        HitTest(p, &row, &kind, &part, 0);
    // All of these must hold: same row as the press, label part, still selected, no drag, no
    // overlay. Any other release clears the edit item below, while this path returns with it set
    // because BeginRename needs it.
    if (row >= 0 && kind == GLC_ITEM && part == 3 && !m_dragStarted && !consumed && IsItemSelected(row) &&
        GetEditItem() == row) {
        const int layout = GetViewMode();
        // The delay leaves time for a double-click to cancel the rename. Layouts 0 and 5 wait only
        // 50 ms, so there the edit can already be open when the second click comes.
        const UINT delay = layout == 0 || layout == 5 ? kAflRenameDelayThumbsMs : kAflRenameDelayMs;
        SetTimer(GetSafeHwnd(), AFL_RENAME_TIMER, delay);
        return;
    }
    SetEditItem(-1);
}

void CAdvancedFileListCtrl::OnListLButtonDblClk(POINT point)
{
    // Three stages of a rename are undone here: a running timer is killed, an open edit loses the
    // focus, and clearing the edit item makes an already posted AFLM_BEGINRENAME do nothing. The
    // release that follows finds no edit item and starts no new delay.
    KillTimer(GetSafeHwnd(), AFL_RENAME_TIMER);
    if (m_renameEdit)
        setFocus();
    SetEditItem(-1);
    if (!m_pController || m_rowCount == 0)
        return;
    POINT p = point;
    int row = -1, kind = 0, part = 0;
    HitTest(p, &row, &kind, &part, 0);
    if (row < 0 || kind != GLC_ITEM)
        return;
    if (m_pController->ShowsThumbnails()) {
        auto* controller = dynamic_cast<CFileListController*>(m_pController);
        int group = 0, item = 0;
        // A double-click that the controller counts as meant for the tag box ends here, so the
        // item is not activated as well.
        if (controller && GetItemGroupAndIndex(row, group, item) &&
            controller->IsTagBoxDoubleClick(ThumbnailBoxOrigin(row), point, group, item, IsPressConsumed() != 0))
            return;
    }
    m_pController->ActivateItem();
}

bool CAdvancedFileListCtrl::OnListRButtonDown(POINT point)
{
    POINT p = point;
    int row = -1, kind = 0, part = 0;
    if (m_rowCount > 0)
        HitTest(p, &row, &kind, &part, 0);
    if (row >= 0 && kind == GLC_ITEM) {
        auto* controller = dynamic_cast<CFileListController*>(m_pController);
        int group = 0, item = 0;
        // A zero from HitTestOverlay keeps the press from the grouped list, so the selection does
        // not change. A null controller needs no check of its own, because dynamic_cast of null
        // gives null.
        if (controller && GetItemGroupAndIndex(row, group, item) &&
            controller->HitTestOverlay(group, item, ThumbnailBoxOrigin(row), point) == 0)
            return true;
    }
    // Any other answer (no overlay included) lets the grouped list select.
    return false;
}

bool CAdvancedFileListCtrl::OnListRButtonUp(POINT point)
{
    POINT p = point;
    int row = -1, kind = 0, part = 0;
    if (m_rowCount > 0)
        HitTest(p, &row, &kind, &part, 0);
    if (row >= 0 && kind == GLC_ITEM && m_pController && m_pController->ShowsThumbnails() &&
        m_pController->HasAnyOverlay()) {
        const RECT cell = ReducedCell(row);
        auto* controller = dynamic_cast<CFileListController*>(m_pController);
        int group = 0, item = 0;
        if (controller && point.x >= cell.left && point.x < cell.right && point.y >= cell.top &&
            point.y < cell.bottom && GetItemGroupAndIndex(row, group, item) &&
            controller->OnOverlayRButtonUp(group, item, ThumbnailBoxOrigin(row), point, IsItemSelected(row))) {
            SetPressConsumed(TRUE);
            return true;
        }
    }
    // The grouped list finishes the release before the menu is requested, so the menu meets the
    // selection in its final state. The point is turned into screen coordinates because
    // OnListContextMenu maps it back to the client area.
    CGroupingListCtrl::WindowProc(WM_RBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    const QPoint screen = mapToGlobal(QPoint(point.x, point.y));
    SendMessageW(GetSafeHwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(GetSafeHwnd()),
                 MAKELPARAM(screen.x(), screen.y()));
    return true;
}

std::unique_ptr<QMenu> CAdvancedFileListCtrl::MakeGroupHeaderMenu(QWidget* parent)
{
    std::unique_ptr<QMenu> top = orquil::ui::LoadMenuResource(kAflItemMenu, parent);
    QMenu* source = top ? orquil::ui::GetSubMenu(top.get(), kAflHeaderSubMenu) : nullptr;
    if (!source)
        return {};
    auto menu = std::make_unique<QMenu>(parent);
    bool anyExpanded = false, anyCollapsed = false;
    // Looks over all headers so that the menu can offer only what would have an effect: collapse
    // needs at least one open group, expand at least one closed one.
    for (int r = 0; r < m_rowCount; ++r) {
        if (m_rows[r].type != GLC_HEADER)
            continue;
        (m_rows[r].expanded ? anyExpanded : anyCollapsed) = true;
    }
    for (QAction* action : source->actions()) {
        // The actions belong to the loaded menu, which is destroyed when this method returns.
        // Giving them the new menu as parent keeps them alive with it.
        action->setParent(menu.get());
        menu->addAction(action);
        const int command = orquil::ui::GetActionCommand(action);
        if (command == static_cast<int>(ID_COLLAPSE_ALL_GROUPS))
            action->setEnabled(anyExpanded);
        else if (command == static_cast<int>(ID_EXPAND_ALL_GROUPS))
            action->setEnabled(anyCollapsed);
    }
    return menu;
}

void CAdvancedFileListCtrl::OnListContextMenu(POINT screen, bool keyboard)
{
    QPoint client;
    if (keyboard) {
        const int focus = GetFocusRow();
        RECT cell{};
        if (focus >= 0 && focus < m_rowCount && GetItemRect(focus, &cell, TRUE)) {
            // The middle of the focused cell is held inside the window: in an 800 pixel wide
            // window, a cell from 0 to 3000 has its middle at 1500, and the menu opens at 799.
            client = QPoint(std::clamp<int>((cell.left + cell.right) / 2, 0, std::max(0, width() - 1)),
                            std::clamp<int>((cell.top + cell.bottom) / 2, 0, std::max(0, height() - 1)));
        } else {
            // An empty folder still has its menu (paste, new folder): at the top left of the rows.
            const QHeaderView* header = GetHeader();
            client = QPoint(0, header && header->isVisible() ? header->geometry().bottom() + 1 : 0);
        }
    } else {
        client = mapFromGlobal(QPoint(screen.x, screen.y));
    }
    // A request on the visible horizontal scroll bar brings up no menu of this list.
    if (QScrollBar* bar = GetHorzScrollBar(); bar && bar->isVisible() && bar->geometry().contains(client))
        return;
    POINT p{client.x(), client.y()};
    int row = -1, kind = 0, part = 0;
    if (m_rowCount > 0)
        HitTest(p, &row, &kind, &part, 0);
    // A group header has its own menu, and the chosen command is sent back to this window as
    // WM_COMMAND. Items and empty space are left to the host.
    if (row >= 0 && kind == GLC_HEADER) {
        std::unique_ptr<QMenu> menu = MakeGroupHeaderMenu(this);
        if (!menu)
            return;
        QPointer<CAdvancedFileListCtrl> self(this);
        QAction* chosen = menu->exec(mapToGlobal(client));
        const int command = chosen ? orquil::ui::GetActionCommand(chosen) : 0;
        if (self && command > 0)
            SendMessageW(GetSafeHwnd(), WM_COMMAND, static_cast<WPARAM>(command), 0);
        return;
    }
    if (m_pHost)
        m_pHost->ShowContextMenu(POINT{client.x(), client.y()});
}

// Hover ------------------------------------------------------------------------------------------------------

void CAdvancedFileListCtrl::StartHoverTracking()
{
    m_tracking = 1;
    SetTimer(GetSafeHwnd(), AFL_HOVER_TIMER, kAflHoverMs);
}

void CAdvancedFileListCtrl::SetHotRows(int headerRow, int row)
{
    // Both the row that was hot and the one that becomes hot are repainted. The bounds are checked
    // because the remembered row may lie past the end once the list has become shorter.
    if (headerRow != m_hotHeaderRow) {
        for (int r : {m_hotHeaderRow, headerRow})
            if (r >= 0 && r < m_rowCount)
                PostMessageW(GetSafeHwnd(), kAflHotRowRepaint, static_cast<WPARAM>(r), 0);
        m_hotHeaderRow = headerRow;
    }
    if (row != m_hotItemRow) {
        for (int r : {m_hotItemRow, row})
            if (r >= 0 && r < m_rowCount)
                PostMessageW(GetSafeHwnd(), kAflHotRowRepaint, static_cast<WPARAM>(r), 0);
        m_hotItemRow = row;
        // Only a move onto a real row starts the hover timer; clearing with -1 does not.
        if (row >= 0)
            StartHoverTracking();
    }
}

void CAdvancedFileListCtrl::OnListMouseOverItem(int row, POINT content)
{
    if (!m_pController)
        return;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool hotTracking = m_pController->IsHotTrackingEnabled() != FALSE;
    auto itemOf = [this](int r, int& group, int& item) {
        // Headers and rows out of range give -1, -1, the same pair that clears the hover preview.
        group = item = -1;
        if (r >= 0 && r < m_rowCount && m_rows[r].type == GLC_ITEM)
            GetItemGroupAndIndex(r, group, item);
    };
    const bool ctrlHover = hotTracking && ctrl;
    // The preview follows the row while Ctrl is held and hot tracking is on. As soon as either
    // ends, the branch below clears it once and sets the remembered row to -1.
    if (ctrlHover && row != m_ctrlHoverItem) {
        int group = -1, item = -1;
        itemOf(row, group, item);
        m_pController->SetHoverPreviewItem(group, item);
    } else if (!ctrlHover && m_ctrlHoverItem != -1) {
        m_pController->SetHoverPreviewItem(-1, -1);
        m_ctrlHoverItem = -1;
    }
    const bool tipActive =
        m_pController->AreInfoTipsEnabled() || (shift && m_pController->AreInfoTipsOnShift());
    if (!tipActive && m_pController->GetInfoTips())
        m_pController->HideInfoTip();
    // Repeated messages at the same point are ignored, or they would keep restarting the timer and
    // the tip would never come up.
    if ((content.x != m_lastMovePoint.x || content.y != m_lastMovePoint.y) && (ctrlHover || tipActive)) {
        m_lastMovePoint = content;
        if (ctrlHover)
            m_ctrlHoverItem = row;
        // Movement hides the tip, except when the pointer stays on the tip's row with Shift held
        // and hot tracking on.
        if (row != m_hoverRow || !(shift && hotTracking)) {
            if (m_pController->GetInfoTips())
                m_pController->HideInfoTip();
        }
        StartHoverTracking();
    }
    const bool header = row >= 0 && row < m_rowCount && m_rows[row].type == GLC_HEADER;
    // A header counts both as the hot header and as the hot row; an item sets only the second.
    SetHotRows(header ? row : -1, row >= 0 && row < m_rowCount ? row : -1);
}

void CAdvancedFileListCtrl::OnListMouseHover()
{
    if (!m_pController || IsMarqueeActive())
        return;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool tipActive = m_pController->AreInfoTipsEnabled() || (shift && m_pController->AreInfoTipsOnShift());
    if (!tipActive)
        return;
    // This can run from a timer, so the cursor is read afresh instead of taken from the last mouse
    // message.
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    POINT p{cursor.x(), cursor.y()};
    int row = -1, kind = 0, part = 0;
    if (m_rowCount > 0)
        HitTest(p, &row, &kind, &part, 1);
    const bool forced = shift && m_pController->IsHotTrackingEnabled();
    // A tip needs a new row and a new cursor position. With Shift and hot tracking the test is
    // skipped, so the tip is brought up again on each tick.
    const bool moved = row != m_hoverRow && (cursor.x() != m_hoverPoint.x || cursor.y() != m_hoverPoint.y);
    if (!forced && !moved)
        return;
    auto* controller = dynamic_cast<CFileListController*>(m_pController);
    RECT cell{};
    const bool inCell = row >= 0 && GetItemRect(row, &cell, TRUE) && cursor.x() >= cell.left &&
                        cursor.x() < cell.right && cursor.y() >= cell.top && cursor.y() < cell.bottom;
    // Only a closed group gets a summary of its name and size.
    if (row >= 0 && kind == GLC_HEADER && !m_rows[row].expanded && inCell && controller) {
        std::u16string caption;
        GetGroupName(m_rows[row].groupRef, caption);
        const int count = m_rows[row].groupSize;
        // One item uses string 190 and any other count 189, so the wording can differ between
        // singular and plural.
        const std::u16string format = orquil::lang::LoadString(count == 1 ? 190 : 189);
        const std::u16string countText =
            QString::fromStdU16String(format).replace(QStringLiteral("%d"), QString::number(count)).toStdU16String();
        controller->ShowGroupInfoTip(caption, countText, m_rows[row].groupRef, POINT{cursor.x(), cursor.y()}, this);
    } else if (row >= 0 && kind == GLC_ITEM && inCell && controller) {
        int group = 0, item = 0;
        if (GetItemGroupAndIndex(row, group, item)) {
            // The controller is given only a pointer, so the text it writes must fit in
            // kAflTipBufferSize units. The string is then cut at the first null.
            std::u16string buffer(kAflTipBufferSize, u'\0');
            controller->BuildItemInfoTipText(group, item, buffer.data());
            buffer.resize(std::char_traits<char16_t>::length(buffer.c_str()));
            controller->ShowItemInfoTip(group, item, buffer, POINT{cursor.x(), cursor.y()}, this);
        }
    } else if (row >= 0 && kind == GLC_HEADER) {
        row = -1; // an open group's header shows no tip
    }
    m_hoverRow = row;
    m_hoverPoint = POINT{cursor.x(), cursor.y()};
    // Arms one more tick. If the row is unchanged by then, the test above returns without arming
    // again and the ticks stop until the mouse moves.
    StartHoverTracking();
}

void CAdvancedFileListCtrl::OnListMouseLeave()
{
    if (IsDragPending()) {
        // Leaving with the button held starts the drag.
        CancelDragPending();
        // The pending state is cleared before the message is sent, so the drag begins once and its
        // handler no longer finds it pending.
        SendMessageW(GetSafeHwnd(), GLM_BEGINDRAG, 0, 0);
    }
    m_tracking = 0;
    KillTimer(GetSafeHwnd(), AFL_HOVER_TIMER);
    if (m_pController) {
        if (m_ctrlHoverItem != -1)
            m_pController->SetHoverPreviewItem(-1, -1);
        if (m_pController->GetInfoTips())
            m_pController->HideInfoTip();
    }
    m_ctrlHoverItem = -1;
    SetHotRows(-1, -1);
    // Forgetting the row lets the same row show its tip again when the pointer comes back, since a
    // tip needs a row that differs from this one.
    m_hoverRow = -1;
}

// Type-ahead -------------------------------------------------------------------------------------------------

void CAdvancedFileListCtrl::ProcessTypeAhead()
{
    if (m_selectionChangedPending) {
        // Cleared before the call, so a selection change raised inside OnSelectionChanged stays
        // pending for the next run instead of being lost.
        m_selectionChangedPending = 0;
        if (m_pController)
            m_pController->OnSelectionChanged();
    }
    // Nothing is searched unless a key has been added since the last search, so repeated calls
    // with the same text leave the selection alone.
    if (m_typeAhead.size() <= m_typeAheadDone || !m_pController || m_rowCount == 0)
        return;
    m_typeAheadDone = m_typeAhead.size();
    const int focus = GetFocusRow();
    int start = 0;
    if (focus >= 0 && focus < m_rowCount)
        start = focus + (m_rows[focus].type != GLC_ITEM ? 1 : 0);
    // A single letter starts after the focused item, so typing it again later moves to the next
    // match. With an item focused at row 4, "r" searches from row 5; adding "e" searches from row
    // 4 again, so the row just found is kept if it also begins with "re".
    if (m_typeAhead.size() == 1)
        ++start;
    const std::u16string wanted = AflLower(m_typeAhead);
    auto matches = [&](int r) {
        if (r < 0 || r >= m_rowCount || m_rows[r].type != GLC_ITEM)
            return false;
        std::u16string name;
        if (!m_pController->GetItemDisplayName(FlatItemIndex(r), name))
            return false;
        return AflLower(std::move(name)).starts_with(wanted);
    };
    int found = -1;
    for (int r = start; r < m_rowCount && found < 0; ++r)
        if (matches(r))
            found = r;
    // Wraps round to the rows before the start. From the last row the first loop has nothing to do
    // and this one covers the whole list.
    for (int r = 0; r < std::min(start, m_rowCount) && found < 0; ++r)
        if (matches(r))
            found = r;
    if (found < 0)
        return;
    SelectOnlyRow(found);
}

// Rename -----------------------------------------------------------------------------------------------------

void CAdvancedFileListCtrl::BeginRename()
{
    const int row = GetEditItem();
    // The request was posted, so the row may have gone or lost its selection in the meantime. The
    // edit item is then cleared.
    if (row < 0 || row >= m_rowCount || m_rows[row].type != GLC_ITEM || !IsItemSelected(row)) {
        SetEditItem(-1);
        return;
    }
    if (m_renameEdit || !m_pController)
        return;
    if (m_pController->GetInfoTips())
        m_pController->HideInfoTip();
    // Scrolls first, because the edit's rectangle below must be taken from the row's final
    // position.
    EnsureVisible(row, FALSE);
    const int flat = FlatItemIndex(row);
    if (!m_pController->CanRenameItem(flat))
        return;
    // Any one of three is enough: the name may be edited, the item is writable, or its parent
    // folder is writable.
    if (!m_pController->CanEditItemName(flat) && !m_pController->IsItemWritable(flat, FALSE)) {
        auto* controller = dynamic_cast<CFileListController*>(m_pController);
        int group = 0, item = 0;
        if (!controller || !GetItemGroupAndIndex(row, group, item) || !controller->IsParentFolderWritable(group, item))
            return;
    }
    std::u16string name, path;
    m_pController->GetItemDisplayName(flat, name);
    m_pController->GetItemPath(flat, path);
    RECT rect{};
    if (!GetLabelEditRect(rect, name, row))
        return;
    const int layout = GetViewMode();
    if (layout == 1 || layout == 4) {
        // One and a half text lines, rounded to the nearest pixel: a font height of 17 gives 26.
        rect.bottom = rect.top + static_cast<int>(1.5 * QFontMetrics(m_plainFont).height() + 0.5);
        if (layout == 4)
            rect.right += 10;
    }
    auto* edit = new CLabelEdit(FALSE);
    if (layout != 1 && layout != 2)
        edit->SetMultiLine();
    if (!edit->Create(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top), this, kAflEditId)) {
        delete edit;
        return;
    }
    // Set only after Create has succeeded, so a failed edit never blocks clicks or later renames.
    m_renameEdit = edit;
    edit->SetItemIndex(row);
    edit->SetTextLimit(kAflNameLimit);
    // The label shows a name that is not UTF-8 in the legacy code page: compared in that form.
    const bool extensionShown = !path.empty() && name == orquil::text::NameForDisplay(AflFileNameOf(path));
    const bool folder = m_pController->IsFolderItem(flat) != FALSE;
    // "photo.jpg" shown for a file of that name sets the flag; "photo" shown for the same file
    // does not, as the edit then holds no extension. A folder needs to be writable too.
    const bool nameOnly = extensionShown && (!folder || m_pController->IsItemWritable(flat, FALSE));
    edit->SetText(name, nameOnly ? TRUE : FALSE);
    edit->show();
    if (QWidget* editor = edit->GetEditor())
        editor->setFocus();
    else
        edit->setFocus();
    edit->SetUnchanged(1);
}

void CAdvancedFileListCtrl::FinishRenameEdit()
{
    if (!m_renameEdit)
        return;
    CLabelEdit* edit = m_renameEdit;
    // Cleared before hiding, because hiding a focused widget moves the focus and can lead back
    // into EndRename, which then returns at once.
    m_renameEdit = nullptr;
    edit->hide();
    // The edit may be reporting from inside its own focus change.
    edit->deleteLater();
}

void CAdvancedFileListCtrl::EndRename(int row, int unchanged)
{
    if (!m_renameEdit)
        return;
    const std::u16string text = m_renameEdit->GetText();
    // Nothing was typed, so the edit closes without a name check or a call to the controller.
    if (unchanged) {
        FinishRenameEdit();
        SetEditItem(-1);
        return;
    }
    // The row reported by the edit must still be the edit item; otherwise the new name could land
    // on another file.
    if (row != GetEditItem() || row < 0 || row >= m_rowCount || !m_pController) {
        FinishRenameEdit();
        SetEditItem(-1);
        return;
    }
    const int flat = FlatItemIndex(row);
    std::u16string name, path;
    m_pController->GetItemDisplayName(flat, name);
    m_pController->GetItemPath(flat, path);
    const std::u16string fileName = AflFileNameOf(path);
    std::u16string extension;
    // When the shown name is not the file's own name, ignoring case, the extension is taken as
    // hidden and put back: "photo" for "photo.jpg", changed to "beach", is renamed to "beach.jpg".
    // A file name without a dot adds nothing.
    if (AflLower(name) != AflLower(orquil::text::NameForDisplay(fileName))) {
        if (const std::size_t dot = fileName.find_last_of(u'.'); dot != std::u16string::npos)
            extension = fileName.substr(dot);
    }
    bool renamed = false;
    if (text != name) {
        const NameValidator& validator = AflNameValidator();
        // The check sees the typed text alone, before the hidden extension is added.
        const BOOL valid = validator ? validator(GetSafeHwnd(), text) : AflPlainNameCheck(GetSafeHwnd(), text);
        if (valid)
            renamed = m_pController->RenameItem(flat, text + extension) != FALSE;
    }
    FinishRenameEdit();
    // After a refused or failed rename the edit item stays marked, so the posted message opens a
    // new edit on the same row. That edit starts from the item's current name, not from the
    // rejected text.
    if (renamed)
        SetEditItem(-1);
    else
        PostMessageW(GetSafeHwnd(), AFLM_BEGINRENAME, 0, 0);
}
