// Keyboard, mouse, type-ahead and in-place rename of the plain file list.

#include "browser/CFileListControllerBase.h"
#include "browser/CFileListCtrl.h"
#include "browser/FileNameCheck.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>

#include <algorithm>

namespace {

bool FlcCtrlDown()
{
    // GetKeyState sets the high bit of its result while the key is held, so a pressed key reads as
    // a negative number.
    return GetKeyState(VK_CONTROL) < 0;
}

bool FlcShiftDown()
{
    return GetKeyState(VK_SHIFT) < 0;
}

/// The rename editor: Enter commits, Escape cancels, losing the focus commits.
class FileListRenameLine : public QLineEdit {
public:
    FileListRenameLine(QWidget* parent, CFileListCtrl* list) : QLineEdit(parent), m_list(list) {}
    // Set once the edit has been ended, by Finish or by CloseEditor; from then on Finish does
    // nothing, so one edit gives at most one EndLabelEdit call from here.
    bool m_done = false;

protected:
    // Enter and Escape end the edit and are not passed on to QLineEdit; other keys edit the text
    // as usual.
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            Finish(false);
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            Finish(true);
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QLineEdit::focusOutEvent(event);
        Finish(false);
    }

private:
    void Finish(bool cancel)
    {
        if (m_done)
            return;
        // Must be set before EndLabelEdit: that closes this editor, and hiding a focused widget
        // raises focusOutEvent, which would come back here and, after Escape, commit the text that
        // was just cancelled.
        m_done = true;
        const std::u16string text = text_();
        m_list->EndLabelEdit(cancel ? nullptr : &text);
    }
    std::u16string text_() const { return text().toStdU16String(); }
    CFileListCtrl* m_list;
};

} // namespace

// Keys -------------------------------------------------------------------------------------------------------

BOOL CFileListCtrl::OnListKeyDown(UINT key, UINT repeat, UINT flags)
{
    return HandleKeyDown(key, repeat, flags);
}

// The controller hears of the key first. In views 0 and 4 the navigation keys are then handled
// here; in other views, and for other keys, FALSE leaves them to the default handling.
BOOL CFileListCtrl::HandleKeyDown(UINT key, UINT repeat, UINT flags)
{
    if (!m_pController)
        return FALSE;
    m_pController->OnKeyDown(key, repeat, flags);
    // Stored before the move because both GetNavigationTarget and ExtendSelectionTo read it to
    // choose between a plain move and a range.
    m_shiftDown = FlcShiftDown() ? 1 : 0;
    const int mode = m_pController->GetViewMode();
    const bool grid = mode == 0 || mode == 4;
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        if (grid) {
            // The inner call runs first: it moves the focus and returns the target, and the outer
            // call then selects the range up to it or, without Shift, makes it the new anchor.
            ExtendSelectionTo(GetNavigationTarget(key, GetFocusedItem()));
            return TRUE;
        }
        break;
    default: break;
    }
    return FALSE;
}

// Not a mere query: besides returning the target it moves the focus, scrolls to it and, without
// Shift or Ctrl, makes it the sole selection. Returns -1 for an empty list or a key it does not
// handle, which ExtendSelectionTo ignores.
int CFileListCtrl::GetNavigationTarget(UINT key, int from)
{
    const int n = GetItemCount();
    if (n == 0)
        return -1;
    const int w = std::max(1, m_itemsPerRow);
    const int h = std::max(1, m_rowsPerPage);
    const bool f = m_pController && m_pController->IsFilmstripMode();
    int target = -1;
    switch (key) {
    // A page is h rows of w items. With 23 items, w = 5 and h = 3, Page Up goes from 20 to 5 and
    // from 12 to 0; Page Down from 20 would give 35, past the end, so it goes to 22. In filmstrip
    // mode both page keys go straight to the first or last item.
    case VK_PRIOR: target = from - h * w >= 0 && !f ? from - h * w : 0; break;
    case VK_NEXT: target = from + h * w < n && !f ? from + h * w : n - 1; break;
    case VK_END: target = n - 1; break;
    case VK_HOME: target = 0; break;
    case VK_LEFT: target = std::max(0, from - 1); break;
    case VK_UP: target = from - w >= 0 && !f ? from - w : from; break;
    case VK_RIGHT: target = std::min(n - 1, from + 1); break;
    // Down stays put when there is no item directly below: with 23 items in rows of 5, item 20
    // would lead to 25. In filmstrip mode Up and Down do not move at all.
    case VK_DOWN: target = from + w < n && !f ? from + w : from; break;
    default: return -1;
    }
    // Nothing focused yet: the keys start from the first item.
    target = std::clamp(target, 0, n - 1);
    // With Ctrl the focus moves and the selection is left alone; with Shift the selection is left
    // for ExtendSelectionTo to build from the anchor.
    if (!m_shiftDown && !FlcCtrlDown() && target != from) {
        DeselectAllItems();
        SetItemState(target, LVIS_SELECTED, LVIS_SELECTED);
    }
    if (target != from)
        SetItemState(target, LVIS_FOCUSED, LVIS_FOCUSED);
    EnsureVisible(target);
    return target;
}

// TRUE means that Shift was held and the selection was handled here. Without Shift the index
// becomes the anchor and FALSE lets the caller carry on. A negative index changes nothing, so a
// click beside the items keeps the old anchor.
BOOL CFileListCtrl::ExtendSelectionTo(int index)
{
    if (index < 0)
        return FALSE;
    if (!m_shiftDown) {
        m_shiftAnchor = index;
        return FALSE;
    }
    if (GetItemCount() > 0) {
        // Shift alone replaces the selection with the new range, while Ctrl+Shift adds the range
        // to it. The anchor is not moved, so a further Shift move spans from the same item again.
        if (!FlcCtrlDown())
            DeselectAllItems();
        SelectRange(m_shiftAnchor, index);
    }
    return TRUE;
}

BOOL CFileListCtrl::OnListChar(char16_t ch)
{
    if (m_pController)
        m_pController->OnListChar(ch);
    // A space reaches the controller but is not added to the typed text.
    if (ch == u' ')
        return FALSE;
    m_typeAhead.push_back(ch);
    // Setting the timer again under the same id restarts it, so the wait counts from the latest
    // character. The search itself is left to ProcessTypeAhead.
    SetTimer(GetSafeHwnd(), kTypeAheadTimerId, kTypeAheadResetMs);
    m_idleTimer.start();
    return TRUE;
}

void CFileListCtrl::OnListReturn()
{
    if (m_pController)
        m_pController->ActivateItem();
}

void CFileListCtrl::OnListItemChanged()
{
    // Just a flag, so that a burst of item changes, such as a range selection, reaches the
    // controller as one OnSelectionChanged from ProcessTypeAhead.
    m_selectionChangePending = 1;
    if (m_pController && m_pController->AreInfoTipsEnabled() && !m_pController->ShowsThumbnails())
        m_pController->HideInfoTip();
    m_idleTimer.start();
}

void CFileListCtrl::OnListCacheHint(int from, int to)
{
    if (m_pController && m_pController->ShowsThumbnails())
        m_pController->OnCacheHint(from, to, m_itemsPerRow, m_rowsPerPage);
}

void CFileListCtrl::OnListFocus(BOOL gained)
{
    if (!m_pController)
        return;
    if (gained)
        m_pController->OnListFocus();
    else
        m_pController->OnListKillFocus();
}

void CFileListCtrl::OnListMouseWheel(int delta, UINT flags)
{
    if (m_pController && (flags & MK_CONTROL))
        m_pController->ZoomThumbnails(delta > 0);
}

void CFileListCtrl::OnListBeginDrag()
{
    if (m_pController)
        m_pController->BeginDrag();
}

void CFileListCtrl::ProcessTypeAhead()
{
    if (!m_pController)
        return;
    if (m_selectionChangePending) {
        // Cleared before the call, so a selection change raised while the controller handles this
        // one is kept for the next run.
        m_selectionChangePending = 0;
        m_pController->OnSelectionChanged();
    }
    if (static_cast<int>(m_typeAhead.size()) > m_typeAheadProcessed)
        m_pController->FindTypedText();
}

int CFileListCtrl::FindTypedText()
{
    if (!m_pController || static_cast<int>(m_typeAhead.size()) <= m_typeAheadProcessed)
        return -1;
    // Marked as searched before the early exits below, so text that finds nothing is not searched
    // again until another character arrives.
    m_typeAheadProcessed = static_cast<int>(m_typeAhead.size());
    const int n = GetItemCount();
    const int focus = GetFocusedItem();
    // With no focused item there is no match to refine, so a search by more than one character
    // gives up.
    if (n == 0 || (focus < 0 && m_typeAhead.size() > 1))
        return -1;
    // The first character looks past the focused item, so typing the same letter afresh steps
    // through the matches; longer text starts at the focused item, so a match that still fits is
    // kept. With focus on 4, "a" starts at 5 and "ab" at 4.
    const int start = std::max(0, focus + (m_typeAhead.size() == 1 ? 1 : 0));
    const QString wanted = QString::fromStdU16String(m_typeAhead).toLower();
    auto matches = [&](int item) {
        std::u16string name;
        m_pController->GetItemDisplayName(item, name);
        return QString::fromStdU16String(name).toLower().startsWith(wanted);
    };
    int winner = -1;
    for (int i = start; i < n && winner < 0; ++i)
        if (matches(i))
            winner = i;
    // Wraps round to the top, up to and including the focused item, so a sole match that already
    // has the focus is still found.
    for (int i = 0; i <= focus && i < n && winner < 0; ++i)
        if (matches(i))
            winner = i;
    if (winner < 0)
        return -1;
    DeselectAllItems();
    SetItemState(winner, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(winner);
    // A capital letter is typed with Shift held: the match becomes the anchor, never a range end.
    m_shiftAnchor = winner;
    return winner;
}

void CFileListCtrl::CenterRow(int row)
{
    QAbstractItemView* view = GetActiveView();
    if (!view || !view->model() || row < 0 || row >= GetItemCount())
        return;
    view->scrollTo(view->model()->index(row, 0), QAbstractItemView::PositionAtCenter);
}

// Mouse ------------------------------------------------------------------------------------------------------

BOOL CFileListCtrl::OnListLButtonDown(UINT flags, POINT point)
{
    return HandleLButtonDown(flags, point);
}

BOOL CFileListCtrl::HandleLButtonDown(UINT flags, POINT point)
{
    if (!m_pController)
        return FALSE;
    // A press while a name is being edited just commits the edit and is used up; it selects
    // nothing.
    if (m_labelEditOpen) {
        if (m_editor)
            m_editor->clearFocus();
        // Clearing the focus normally commits through the editor's focusOutEvent. If the editor
        // did not have the focus, no such event comes and the edit is still open, so it is ended
        // here with its current text.
        if (m_labelEditOpen) {
            const std::u16string text = m_editor ? m_editor->text().toStdU16String() : std::u16string();
            EndLabelEdit(&text);
        }
        return TRUE;
    }
    m_lastButtonDown = point;
    // Taken from the flags of this press, not the current key state; ExtendSelectionTo below
    // relies on it.
    m_shiftDown = (flags & MK_SHIFT) ? 1 : 0;
    const int item = HitTest(point);
    const int mode = m_pController->GetViewMode();
    if ((mode == 0 || mode == 4) && item >= 0) {
        const RECT itemRect = GetItemRect(item);
        SIZE spacing{};
        m_pController->GetThumbnailSpacing(spacing);
        const SIZE cellSize = PainterCell();
        // The cell sits half the spacing inside the item on each side: an item at left 100 with
        // spacing 20 and a cell 120 wide gives 110 to 230.
        const RECT cell{itemRect.left + spacing.cx / 2, itemRect.top + spacing.cy / 2,
                        itemRect.left + spacing.cx / 2 + cellSize.cx, itemRect.top + spacing.cy / 2 + cellSize.cy};
        SIZE box{};
        m_pController->GetThumbnailSize(box);
        if (m_pController->HasHotSpots()) {
            if (m_pController->OnThumbnailClick(item, cell, point)) {
                GetActiveView()->setFocus();
                return TRUE;
            }
            RECT picture = m_thumbnail.GetPictureBoxRect(box, PainterForm());
            // The painter's picture box is relative to the cell, so it is shifted into the list's
            // coordinates, in which the click point is given.
            picture.left += cell.left;
            picture.right += cell.left;
            picture.top += cell.top;
            picture.bottom += cell.top;
            if (m_pController->OnHotSpotClick(item, picture, point, GetItemState(item, LVIS_SELECTED) != 0))
                return TRUE;
        }
        RECT hitCell = cell;
        if (m_thumbnail.HitTest(POINT{point.x - cell.left, point.y - cell.top}, hitCell, box, PainterForm()) ==
            kThumbHitLabel) {
            // A press on the label is used up whether or not BeginLabelEdit agrees to open the
            // edit.
            BeginLabelEdit(item);
            return TRUE;
        }
    }
    // Views 1, 2 and 5 skip ExtendSelectionTo altogether, so a press there leaves the anchor as it
    // was. Elsewhere a plain press sets the anchor and still returns FALSE, so the default
    // selection follows.
    if (mode == 1 || mode == 2 || mode == 5 || !ExtendSelectionTo(item))
        return FALSE;
    GetActiveView()->setFocus();
    return TRUE;
}

void CFileListCtrl::OnListItemDoubleClick(int item, POINT point)
{
    HandleItemDoubleClick(item, point);
}

void CFileListCtrl::HandleItemDoubleClick(int item, POINT point)
{
    if (!m_pController)
        return;
    const RECT rect = GetItemRect(item);
    if (item >= 0 && rect.right > rect.left && m_pController->OnItemDoubleClick(rect, item, point))
        return;
    m_pController->ActivateItem();
}

// Rename -----------------------------------------------------------------------------------------------------

BOOL CFileListCtrl::BeginLabelEdit(int item)
{
    if (!m_pController || item < 0 || item >= GetItemCount() || m_labelEditOpen)
        return FALSE;
    const int mode = m_pController->GetViewMode();
    const bool cells = mode == 0 || mode == 4;
    // Hidden labels rule out renaming in views 0 and 4 alone, where the edit is placed on the
    // label; the controller's two permission checks apply in every view.
    if ((!m_pController->AreLabelsShown() && cells) || !m_pController->CanRenameItem(item) ||
        !m_pController->CanEditItemName(item))
        return FALSE;
    std::u16string name;
    m_pController->GetItemDisplayName(item, name);
    std::u16string path;
    m_pController->GetItemPath(item, path);
    const size_t slash = path.rfind(u'/');
    // The longer the folder part, the shorter the name may be: for /photos/a.jpg the last slash is
    // at 7, which leaves 251 characters. At least one is allowed however long the path is.
    const int limit = std::max(1, 258 - (slash == std::u16string::npos ? 0 : static_cast<int>(slash)));

    RECT where = GetItemRect(item);
    if (cells) {
        SIZE spacing{};
        m_pController->GetThumbnailSpacing(spacing);
        SIZE box{};
        m_pController->GetThumbnailSize(box);
        m_thumbnail.SetCurrentForm(box, PainterForm());
        where = m_thumbnail.GetLabelRectAt(POINT{where.left + spacing.cx / 2, where.top + spacing.cy / 2}, name);
    }
    CloseEditor();
    auto* editor = new FileListRenameLine(GetViewport(), this);
    m_editor = editor;
    m_editItem = item;
    editor->setMaxLength(limit);
    editor->setText(QString::fromStdU16String(name));
    const size_t dot = name.rfind(u'.');
    // For a file the text before the last dot is selected, so typing keeps the extension:
    // "img.01.jpg" selects "img.01". Folders and names without a dot are selected whole.
    if (m_pController->IsFolderItem(item) || dot == std::u16string::npos)
        editor->selectAll();
    else
        editor->setSelection(0, static_cast<int>(dot));
    m_wndEdit.SetRect(where);
    if (cells)
        m_wndEdit.Attach(editor);
    else
        editor->setGeometry(where.left, where.top, where.right - where.left, where.bottom - where.top);
    editor->show();
    editor->setFocus();
    m_labelEditOpen = 1;
    return TRUE;
}

void CFileListCtrl::CloseEditor()
{
    if (!m_editor)
        return;
    m_wndEdit.Detach();
    // Set before hiding, as the loss of focus would otherwise commit the edit a second time.
    static_cast<FileListRenameLine*>(m_editor)->m_done = true;
    m_editor->hide();
    // Deletion is deferred because this can run inside the editor's own key or focus handler,
    // which still has to return.
    m_editor->deleteLater();
    m_editor = nullptr;
}

void CFileListCtrl::StartRenameTimer(int ms)
{
    SetTimer(GetSafeHwnd(), kRenameTimerId, static_cast<UINT>(ms));
}

BOOL CFileListCtrl::IsRenameTimerRunning() const
{
    return orquil::window::GetTimerPeriod(GetSafeHwnd(), kRenameTimerId) != 0;
}

void CFileListCtrl::ReportInvalidName(const std::u16string& name)
{
    (void)name;
    QMessageBox::warning(this, QString::fromStdU16String(orquil::lang::LoadString(kRenameCaptionId)),
                         QString::fromStdU16String(orquil::lang::LoadString(kRenameCaptionId)));
}

int CFileListCtrl::EndLabelEdit(const std::u16string* text)
{
    // Copied first, since the edit's state is reset before the name is dealt with. RenameItem and
    // the message box therefore run with no edit open.
    const int item = m_editItem;
    const bool hadEditor = m_editor != nullptr;
    m_labelEditOpen = 0;
    CloseEditor();
    m_editItem = -1;
    if (hadEditor)
        GetActiveView()->setFocus();
    // A cancelled edit ends here, ahead of the timer below, so Escape does not open the editor
    // again.
    if (!m_pController || !hadEditor || !text || item < 0 || item >= GetItemCount())
        return 0;
    std::u16string typed = text->substr(0, 260);
    std::u16string display;
    m_pController->GetItemDisplayName(item, display);
    std::u16string path;
    m_pController->GetItemPath(item, path);
    const size_t slash = path.rfind(u'/');
    const std::u16string fileName = slash == std::u16string::npos ? path : path.substr(slash + 1);
    std::u16string extension;
    const size_t dot = fileName.rfind(u'.');
    // The label shows a name that is not UTF-8 in the legacy code page: compared in that form.
    if (QString::fromStdU16String(display).compare(
            QString::fromStdU16String(orquil::text::NameForDisplay(fileName)), Qt::CaseInsensitive) != 0 &&
        dot != std::u16string::npos)
        extension = fileName.substr(dot);
    if (typed != display) {
        if (orquil::browser::IsAcceptableFileName(typed) && orquil::browser::IsAcceptableFileName(typed + extension)) {
            // A rename the controller turns down shows no message here; it falls through to the
            // timer like an unchanged name.
            if (m_pController->RenameItem(item, typed + extension))
                return m_pController->AreLabelsShown() ? 1 : 0;
        } else {
            ReportInvalidName(typed);
        }
    }
    // Unchanged, refused or failed: the edit opens again on the focused item.
    StartRenameTimer(1);
    return 0;
}
