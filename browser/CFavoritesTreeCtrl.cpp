/*
 * Shows shortcuts as a tree of favourite folders, and with a second class the private folder,
 * whose contents need unlocking first. Clicks and rested keyboard moves end in BrowseFavourites,
 * which resolves shortcuts to their targets and hands the list to the browser. Drags reach the
 * viewport's event filter, where DragOverPaths picks the effect and DropPaths carries it out,
 * either as a file operation or by making shortcuts with CreateFavourite. The file commands work
 * on the current item and have matching Can methods that repeat the same tests. The private tree
 * overrides the browse, drop, delete and menu steps.
 */
#include "browser/CFavoritesTreeCtrl.h"

#include "browser/CFolderTreeDialogs.h"
#include "browser/IBrowser.h"
#include "browser/ReadOptionGroup.h"
#include "browser/ShellContextMenu.h"
#include "core/MessageBoxes.h"
#include "core/Shortcut.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/NewFolderAndShortcut.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "ui/bars/MenuResource.h"

#include <QApplication>
#include <QCursor>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMenu>
#include <QMimeData>
#include <QUrl>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

constexpr UINT kFavouriteNotMadeText = 1121;
constexpr UINT kDeletePrivateFolderText = 2018;
constexpr UINT kDeletePrivateFolderCaption = 2019;
constexpr UINT kDeleteForGoodText = 17125;
constexpr UINT kProgramTitle = 57344;
constexpr DWORD kPrivateFolderStyle = 0x18;
// Counted in UTF-8 bytes, not characters: a name of 128 letters "é" takes 256 bytes and is already
// too long.
constexpr std::size_t kMaxFileNameBytes = 255;
constexpr int kRemovableDrive = 2;
constexpr int kOpticalDrive = 5;

// Only A to Z in the text are folded and the tail is compared as given, so callers must pass the
// tail in lower case. "Tool.LNK" matches u".lnk".
bool CaseInsensitiveEndsWith(const std::u16string& text, std::u16string_view tail)
{
    if (text.size() < tail.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        char16_t a = text[text.size() - tail.size() + i];
        if (a >= u'A' && a <= u'Z')
            a = static_cast<char16_t>(a - u'A' + u'a');
        if (a != tail[i])
            return false;
    }
    return true;
}

// Translates Qt's modifiers and buttons into the MK_ flags that the drop handler's methods and
// DragOverPaths test.
DWORD KeyStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons)
{
    DWORD state = 0;
    if (modifiers & Qt::ControlModifier)
        state |= MK_CONTROL;
    if (modifiers & Qt::ShiftModifier)
        state |= MK_SHIFT;
    if (buttons & Qt::LeftButton)
        state |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        state |= MK_RBUTTON;
    return state;
}

// URLs that are not local files are skipped, so a drag of web links alone gives an empty list, as
// does missing mime data.
std::vector<std::u16string> LocalPaths(const QMimeData* data)
{
    std::vector<std::u16string> paths;
    if (!data)
        return paths;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) {
            const QString local = url.toLocalFile();
            paths.emplace_back(reinterpret_cast<const char16_t*>(local.utf16()),
                               static_cast<std::size_t>(local.size()));
        }
    return paths;
}

std::size_t Utf8Size(const std::u16string& text)
{
    return orquil::text::Utf16ToUtf8(text).size();
}

/// A shortcut name not used in the folder yet: "Name.lnk", "Name (2).lnk", ...; the stem is
/// shortened when the name would not fit the file system.
std::u16string FreeShortcutPath(const std::u16string& folder, const std::u16string& shortcut)
{
    // The last four characters are taken for ".lnk" without a look, so the name passed in must
    // already end with it.
    std::u16string stem = shortcut.size() > 4 ? shortcut.substr(0, shortcut.size() - 4) : shortcut;
    for (int n = 1; n < 10000; ++n) {
        const std::u16string suffix =
            n == 1 ? u".lnk" : u" (" + orquil::text::Utf8ToUtf16(std::to_string(n)) + u").lnk";
        // The suffix counts towards the limit: ".lnk" leaves 251 bytes for the stem, " (2).lnk"
        // leaves 247. A stem once shortened stays short for the later numbers.
        while (!stem.empty() && Utf8Size(stem + suffix) > kMaxFileNameBytes)
            stem.pop_back();
        const std::u16string path = folder + u'/' + stem + suffix;
        std::error_code error;
        // symlink_status looks at the link itself, so a symbolic link whose target is gone still
        // counts as a taken name. The error code keeps a failed look-up from throwing.
        if (!fs::exists(fs::symlink_status(fs::path(orquil::text::Utf16ToUtf8(path)), error)))
            return path;
    }
    // After 9999 taken names the result is empty, which CreateFavourite reports as a failure.
    return {};
}

} // namespace

CFavoritesTreeCtrl::CFavoritesTreeCtrl(IBrowser* browser, CFolderTree* folderTree, QWidget* parent, DWORD styleFlags)
    : CBaseFolderTreeCtrl(browser, folderTree, nullptr, styleFlags, parent)
{
}

CFavoritesTreeCtrl::~CFavoritesTreeCtrl()
{
    // The viewport, the drop registration and the browse timer can all call back into this object,
    // so each is cut off before the members go.
    if (QWidget* viewport = GetViewport())
        viewport->removeEventFilter(this);
    m_dropTarget.Revoke();
    if (GetSafeHwnd())
        KillTimer(GetSafeHwnd(), kTimerKeyboardBrowse);
}

BOOL CFavoritesTreeCtrl::CreateTree(const RECT& rect, QWidget* parent, int id)
{
    // The drop target and the event filter both hang on the viewport, so the tree is created
    // first; when that fails nothing has been registered.
    if (!CreateFolderTree(TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_EDITLABELS, rect, parent, id))
        return FALSE;
    SetDropDataManager(DataManager());
    SetDropOptions(m_browser ? m_browser->GetOptions() : nullptr);
    m_dropTarget.SetHandler(this);
    m_dropTarget.Register(GetViewport());
    GetViewport()->installEventFilter(this);
    return TRUE;
}

CDataManager* CFavoritesTreeCtrl::DataManager()
{
    return m_browser ? m_browser->GetDataManager() : nullptr;
}

// The selected entries win; the caret's entry is used only when nothing is selected. Null entries
// are left out, so the list may come back empty even with a selection.
CDirRefTable CFavoritesTreeCtrl::BrowseList()
{
    CDirRefTable selected;
    GetSelectedEntries(selected);
    if (selected.GetCount() == 0)
        if (HTREEITEM caret = GetSelectedItem())
            if (DirEntryRefCountPtr entry = GetItemEntry(caret); !entry.IsNull())
                selected.Add(entry);
    CDirRefTable list;
    for (const DirEntryRefCountPtr& entry : selected) {
        if (entry.IsNull())
            continue;
        // An entry that is no shortcut is browsed as it is, without the folder test that shortcut
        // targets have to pass.
        if (!entry->IsShortcut()) {
            list.Add(entry);
            continue;
        }
        // A favourite browses what it points to; one whose target is gone browses nothing.
        DirEntryRefCountPtr target = entry->GetShortcutTarget(true);
        if (!target.IsNull() && target->IsFolder(1, false, true))
            list.Add(target);
    }
    return list;
}

// An empty list leaves the browser where it is. The private tree overrides this and passes even an
// empty list on.
void CFavoritesTreeCtrl::BrowseFavourites(int multi)
{
    CDirRefTable list = BrowseList();
    if (list.GetCount() > 0 && m_browser)
        m_browser->BrowseFolders(list, multi, 0);
}

BOOL CFavoritesTreeCtrl::OnTimerEvent(UINT_PTR id)
{
    if (id != kTimerKeyboardBrowse)
        return CBaseFolderTreeCtrl::OnTimerEvent(id);
    // The timer would repeat, so it is stopped at the first tick: one rest of the caret browses
    // once.
    KillTimer(GetSafeHwnd(), kTimerKeyboardBrowse);
    // The item may have been removed while the timer ran, so the handle is checked before its data
    // is read. The selection is then reduced to this item, because BrowseList prefers the
    // selection to the caret.
    if (m_pendingKeyboardItem && IsItem(m_pendingKeyboardItem)) {
        m_selectedItems.clear();
        m_selectedItems[m_pendingKeyboardItem] = GetItemData(m_pendingKeyboardItem);
        BrowseFavourites(1);
    }
    m_pendingKeyboardItem = nullptr;
    return TRUE;
}

BOOL CFavoritesTreeCtrl::OnNotify(NMHDR* header, LRESULT* result)
{
    switch (header->code) {
    case TVN_GETDISPINFOW: {
        const BOOL handled = CBaseFolderTreeCtrl::OnNotify(header, result);
        // A favourite shows as its folder: the shortcut's ".lnk" is never shown.
        auto* info = reinterpret_cast<NMTVDISPINFOW*>(header);
        // The base class has filled the buffer by now, and the text is cut in place with a
        // terminator. "Photos.lnk" has 10 characters, so the zero goes to index 6 and "Photos"
        // remains. A name that is just ".lnk" is left alone.
        if ((info->item.mask & TVIF_TEXT) && info->item.pszText && info->item.cchTextMax > 0) {
            std::u16string text(info->item.pszText);
            if (text.size() > 4 && CaseInsensitiveEndsWith(text, u".lnk")) {
                const std::size_t cut = text.size() - 4;
                info->item.pszText[cut] = 0;
            }
        }
        return handled;
    }
    case NM_CLICK: {
        UINT flags = 0;
        HTREEITEM item = HitTest(GetLastClickPoint(), &flags);
        // Clicks beside the label or on the expand button are no request to browse and go to the
        // base class.
        if (!item || !(flags & (TVHT_ONITEMICON | TVHT_ONITEMLABEL)))
            return CBaseFolderTreeCtrl::OnNotify(header, result);
        m_selectedItems.clear();
        m_selectedItems[item] = GetItemData(item);
        // Selecting the item that already holds the caret would bring no selection change, so it
        // browses here. For another item the change is marked as made by mouse, and the
        // TVN_SELCHANGEDW case does the browsing.
        if (item == GetSelectedItem())
            BrowseFavourites(0);
        else
            Select(item, TVGN_CARET, TVC_BYMOUSE);
        *result = 1;
        return TRUE;
    }
    case TVN_SELCHANGEDW: {
        auto* info = reinterpret_cast<NMTREEVIEWW*>(header);
        HTREEITEM item = info->itemNew.hItem;
        if (info->action == TVC_BYKEYBOARD && BrowsesAfterKeyboardRest()) {
            // The caret browses once it has rested.
            m_pendingKeyboardItem = item;
            // Setting the timer again under the same id restarts it. Holding an arrow key down
            // therefore keeps pushing the browse back, and just the item where the caret stops is
            // browsed.
            SetTimer(GetSafeHwnd(), kTimerKeyboardBrowse, kKeyboardBrowseDelay, nullptr);
        } else if ((info->action == TVC_BYMOUSE || info->action == TVC_BYKEYBOARD) && item) {
            m_selectedItems.clear();
            m_selectedItems[item] = GetItemData(item);
            BrowseFavourites(0);
        }
        return FALSE;
    }
    case NM_RCLICK: {
        const QPoint local = GetViewport()->mapFromGlobal(QCursor::pos());
        ShowContextMenu(POINT{local.x(), local.y()});
        *result = 1;
        return TRUE;
    }
    default: return CBaseFolderTreeCtrl::OnNotify(header, result);
    }
}

std::unique_ptr<QMenu> CFavoritesTreeCtrl::BuildContextMenu()
{
    return orquil::ui::LoadMenuResource(kFavouritesMenu);
}

void CFavoritesTreeCtrl::ShowContextMenu(POINT clientPoint)
{
    HTREEITEM item = HitTest(clientPoint);
    if (!item)
        return;
    const DirEntryRefCountPtr entry = GetItemEntry(item);
    if (entry.IsNull())
        return;
    // The drop highlight marks the item the menu belongs to without moving the caret, which could
    // start a browse. It is taken off again at the end, whichever menu was shown.
    Select(item, TVGN_DROPHILITE);
    const QPoint screen = GetViewport()->mapToGlobal(QPoint(clientPoint.x, clientPoint.y));
    const HWND frame = m_browser ? m_browser->GetFrameWindow() : nullptr;
    // Shift (or Ctrl) swaps the program's menu and the desktop's.
    const bool swap = (QApplication::keyboardModifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) != 0;
    COptions* options = m_browser ? m_browser->GetOptions() : nullptr;
    const bool shellByDefault =
        options && ReadOptionGroup(
                       options->GetGenericOptions(),
                       [](const CGenericOptions& o) { return o.ShowShellContextAsDefault; }, 0u) != 0;
    // Exactly one of the two being true brings the desktop's menu. With the option off, Shift
    // shows it; with the option on, Shift shows the program's menu instead.
    if (swap != shellByDefault) {
        ShowShellContextMenu(frame, {entry->GetDisplayPath()}, screen.x(), screen.y());
    } else if (std::unique_ptr<QMenu> menu = BuildContextMenu()) {
        if (QMenu* items = orquil::ui::GetSubMenu(menu.get(), 0)) {
            QAction* chosen = RunContextMenu(*items, screen);
            const int command = chosen ? orquil::ui::GetActionCommand(chosen) : 0;
            // The command is posted, not sent, so it runs after the menu has been destroyed and
            // this call has returned. A dismissed menu gives 0 and posts nothing.
            if (command != 0 && frame)
                PostMessageW(frame, WM_COMMAND, static_cast<WPARAM>(command), 0);
        }
    }
    Select(nullptr, TVGN_DROPHILITE);
}

// Resolves a point to the folder a drop there would go to. Empty space stands for the root item, a
// shortcut for its target, and a shortcut with no target for itself. The item handle is reported
// apart, since the entry no longer tells which node was hit.
DirEntryRefCountPtr CFavoritesTreeCtrl::HitTestTarget(const POINT* point, HTREEITEM* itemOut)
{
    if (itemOut)
        *itemOut = nullptr;
    if (!point)
        return {};
    HTREEITEM item = HitTest(*point);
    if (itemOut)
        *itemOut = item;
    if (!item)
        return GetItemEntry(GetRootItem());
    DirEntryRefCountPtr entry = GetItemEntry(item);
    if (!entry.IsNull() && entry->IsShortcut())
        if (DirEntryRefCountPtr target = entry->GetShortcutTarget(); !target.IsNull())
            return target;
    return entry;
}

void CFavoritesTreeCtrl::HitTestTarget(DirEntryRefCountPtr& target, const POINT* point, int effect, int)
{
    HTREEITEM item = nullptr;
    target = HitTestTarget(point, &item);
    // An effect of -1 asks for the target alone and leaves the highlight as it is.
    if (effect == -1)
        return;
    // No effect or no point clears the highlight. Otherwise it is moved only when the item
    // differs, so that repeated drag moves over one item do not set it again.
    if (effect == 0 || !point)
        SelectDropTarget(nullptr);
    else if (GetDropHilightItem() != item)
        SelectDropTarget(item);
}

// The effect the shared drop handler proposes, kept in its own method so that the private tree can
// change it for DragOverPaths.
DROPEFFECT CFavoritesTreeCtrl::BaseEffect(DWORD keyState, POINT point)
{
    return CMyDropTargetHandler::OnDragOver(GetViewport(), keyState, point);
}

bool CFavoritesTreeCtrl::PathsOutsideArchives(const std::vector<std::u16string>& paths)
{
    CDataManager* data = DataManager();
    if (!data)
        return false;
    CDirRefTable entries;
    for (const std::u16string& path : paths) {
        DirEntryRefCountPtr entry = data->GetDirEntryFromPath(path, {});
        // One path that has no entry refuses the whole set, so favourites are not made from part
        // of a drag.
        if (entry.IsNull())
            return false;
        entries.Add(entry);
    }
    return EntriesOutsideArchives(entries);
}

bool CFavoritesTreeCtrl::EntriesOutsideArchives(const CDirRefTable& entries)
{
    if (entries.GetCount() == 0)
        return false;
    for (const DirEntryRefCountPtr& entry : entries) {
        if (entry.IsNull())
            return false;
        DirEntryRefCountPtr parent = entry->GetParent(false);
        // The test is on the parent: an archive file itself passes, while an item inside one does
        // not. An entry without a parent passes too.
        if (!parent.IsNull() && (parent->IsArchive() || parent->IsArchiveFolder()))
            return false;
    }
    return true;
}

// Chooses the effect for the item under the point and toggles a branch on the way. Folders take
// the handler's effect if they can be written to, programs take a link, and the top item and empty
// space have rules of their own. The drop event calls this again, so the effect carried out
// follows from the same rules as the one shown.
DROPEFFECT CFavoritesTreeCtrl::DragOverPaths(const std::vector<std::u16string>& paths, DWORD keyState, POINT point)
{
    const DROPEFFECT base = BaseEffect(keyState, point);
    const bool modifier = (keyState & (MK_CONTROL | MK_SHIFT)) != 0;
    DROPEFFECT effect = DROPEFFECT_NONE;
    HTREEITEM item = HitTest(point);
    if (item) {
        constexpr DWORD bothButtons = MK_LBUTTON | MK_RBUTTON;
        // Pressing the second button during a drag opens or closes the branch. Comparing with the
        // previous key state makes this happen once per press: left then left and right toggles,
        // while further moves with both held do not.
        if ((keyState & bothButtons) == bothButtons && (m_previousKeyState & bothButtons) != bothButtons)
            Expand(item, TVE_TOGGLE);
        if (item != TopItem() && GetItemData(item) != 0) {
            DirEntryRefCountPtr target = GetItemEntry(item);
            if (target.IsNull()) {
                effect = DROPEFFECT_NONE;
            } else if (target->IsFolder(0, true, true)) {
                if (target->IsShortcut())
                    if (DirEntryRefCountPtr resolved = target->GetShortcutTarget(); !resolved.IsNull())
                        target = resolved;
                // The test is made on the resolved target, so a favourite of a read-only folder
                // refuses the drop even if the shortcut itself lies in a writable place.
                effect = target->IsSpecialRoot() || target->IsShellLibrary() || !target->TestWritable()
                             ? DROPEFFECT_NONE
                             : base;
            } else {
                if (target->IsShortcut())
                    if (DirEntryRefCountPtr resolved = target->GetShortcutTarget(); !resolved.IsNull())
                        target = resolved;
                // Of the files, only one whose path ends in ".exe" in any letter case takes a
                // drop, and then as a link whatever the keys say.
                effect = CaseInsensitiveEndsWith(target->GetPath(), u".exe") ? DROPEFFECT_LINK : DROPEFFECT_NONE;
            }
        } else if (AcceptsOverTop(paths)) {
            // Over the top item a plain drag offers a link, that is, a new favourite. Holding Ctrl
            // or Shift gives the handler's own effect instead.
            effect = modifier ? base : DROPEFFECT_LINK;
        }
    } else {
        effect = EmptySpaceEffect(paths);
    }
    m_previousKeyState = keyState;
    return effect;
}

BOOL CFavoritesTreeCtrl::DropPaths(const std::vector<std::u16string>& paths, DROPEFFECT effect, POINT point)
{
    HTREEITEM item = nullptr;
    const DirEntryRefCountPtr target = HitTestTarget(&point, &item);
    CDataManager* data = DataManager();
    if (target.IsNull() || !data)
        return FALSE;
    // Empty space counts as the favourites folder too, matching HitTestTarget, which gives the
    // root's entry there.
    const bool ontoFavourites = !item || item == TopItem();
    // Favourites are made only for a link onto the favourites themselves with all sources outside
    // archives. Every other drop is an ordinary file operation.
    if (!ontoFavourites || effect != DROPEFFECT_LINK || !PathsOutsideArchives(paths)) {
        CDirRefTable changed, removed, added, replaced;
        // Watching is suspended so that the tree does not react to the drop's own changes halfway.
        // It is resumed whether or not the drop worked, and the four tables then tell the result
        // in one go.
        if (m_browser)
            m_browser->SuspendFolderWatching();
        const BOOL dropped = CMyDropTargetHandler::OnDrop(GetViewport(), effect, point, changed, removed, added, replaced);
        if (m_browser)
            m_browser->ResumeFolderWatching();
        if (dropped)
            AnnounceDrop(target, effect, changed, removed, added, replaced);
        return dropped;
    }
    int made = 0;
    // A path that fails gives an empty string and the loop goes on. With three paths and one
    // failure, made is 2, the tree is refreshed and the drop counts as done.
    for (const std::u16string& path : paths)
        if (!CreateFavourite(data, data->GetDirEntryFromPath(path, {})).empty())
            ++made;
    if (made > 0)
        RefreshFromOptions();
    return made > 0;
}

bool CFavoritesTreeCtrl::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != GetViewport())
        return CBaseFolderTreeCtrl::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so this cast holds for both event types.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        // The drop handler gets the mime data before it is asked for an effect. Leaving and
        // dropping set it back to null, because the data belongs to the drag and must not be kept
        // beyond it.
        SetDragData(drag->mimeData());
        m_draggedPaths = LocalPaths(drag->mimeData());
        const QPoint at = drag->position().toPoint();
        // A drag resting near an edge scrolls the pane, as every drop target does.
        OnDragScroll(GetViewport(), KeyStateOf(drag->modifiers(), drag->buttons()), POINT{at.x(), at.y()});
        const DROPEFFECT effect =
            DragOverPaths(m_draggedPaths, KeyStateOf(drag->modifiers(), drag->buttons()), POINT{at.x(), at.y()});
        if (effect == DROPEFFECT_NONE) {
            drag->ignore();
        } else {
            drag->setDropAction(effect == DROPEFFECT_LINK   ? Qt::LinkAction
                                : effect == DROPEFFECT_MOVE ? Qt::MoveAction
                                                            : Qt::CopyAction);
            drag->accept();
        }
        return true;
    }
    case QEvent::DragLeave:
        // The key state is reset with the paths, so that a later drag entering with both buttons
        // down counts as a new press.
        m_draggedPaths.clear();
        m_previousKeyState = 0;
        CMyDropTargetHandler::OnDragLeave(GetViewport());
        SetDragData(nullptr);
        return true;
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        SetDragData(drop->mimeData());
        const QPoint at = drop->position().toPoint();
        const std::vector<std::u16string> paths = LocalPaths(drop->mimeData());
        const DWORD keyState = KeyStateOf(drop->modifiers(), drop->buttons());
        // The effect is worked out afresh at the drop, since keys, buttons or position may differ
        // from the last move.
        const DROPEFFECT effect = DragOverPaths(paths, keyState, POINT{at.x(), at.y()});
        const BOOL dropped = effect != DROPEFFECT_NONE && DropPaths(paths, effect, POINT{at.x(), at.y()});
        dropped ? drop->acceptProposedAction() : drop->ignore();
        m_draggedPaths.clear();
        SetDragData(nullptr);
        return true;
    }
    default: return CBaseFolderTreeCtrl::eventFilter(watched, event);
    }
}

// ---- File commands ----

CSelectionProperties CFavoritesTreeCtrl::CurrentSummary()
{
    // Covers just the current entry, not the whole selection. Without a current entry the summary
    // is built from an empty table.
    CSelectionProperties summary;
    CDirRefTable current;
    if (DirEntryRefCountPtr entry = GetCurrentEntry(); !entry.IsNull())
        current.Add(entry);
    UpdateSelectionSummary(summary, current);
    return summary;
}

// The folder a command acts on: a favourite stands for its target. The result is null when the
// target is gone, even though the favourite itself still has an entry.
DirEntryRefCountPtr CFavoritesTreeCtrl::CurrentFolder()
{
    DirEntryRefCountPtr entry = GetCurrentEntry();
    if (!entry.IsNull() && entry->IsShortcut())
        return entry->GetShortcutTarget(true);
    return entry;
}

void CFavoritesTreeCtrl::DeleteCurrent()
{
    // The item's node holds the shortcut: its target stays.
    if (!CanDeleteCurrent())
        return;
    // The entry is fetched before the deletion because its path is still needed afterwards, when
    // the item may no longer lead to it.
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    const bool deleted = DeleteItemEntry(GetCurrentItem());
    // The shortcut's node goes now: a refresh would keep it while the folder it pointed to is
    // there, and a tree outside a frame hears of no deletion.
    std::error_code error;
    // The disk is asked whether the shortcut is really gone, and the link itself is looked at, not
    // what it points to. If it is still there the node stays.
    if (deleted && m_folderTree &&
        !fs::exists(fs::symlink_status(fs::path(orquil::text::Utf16ToUtf8(entry->GetPath(false))), error))) {
        CDirRefTable gone;
        gone.Add(entry);
        m_folderTree->OnEntriesDeleted(gone);
    }
}

bool CFavoritesTreeCtrl::CanDeleteCurrent()
{
    HTREEITEM item = GetCurrentItem();
    const DirEntryRefCountPtr entry = GetItemEntry(item);
    if (entry.IsNull() || !CurrentSummary().allCanDelete)
        return false;
    // The top item is the tree's own folder and cannot be deleted from inside it.
    return !(entry->IsFolder(0, false, true) && item == TopItem());
}

void CFavoritesTreeCtrl::RenameCurrent()
{
    if (HTREEITEM item = GetCurrentItem(); item && CanRenameCurrent())
        EditLabel(item);
}

bool CFavoritesTreeCtrl::CanRenameCurrent()
{
    HTREEITEM item = GetCurrentItem();
    return item && item != TopItem() && CurrentSummary().allCanRename;
}

bool CFavoritesTreeCtrl::CanCreateItems()
{
    const DirEntryRefCountPtr folder = CurrentFolder();
    return !folder.IsNull() && folder->CanAddItems();
}

bool CFavoritesTreeCtrl::CanCopyCurrent()
{
    const DirEntryRefCountPtr folder = CurrentFolder();
    // The rfind at position 0 is a test for a leading slash: "/home/a" gives 0 and passes. Entries
    // whose path is no absolute file path cannot be copied.
    if (folder.IsNull() || !folder->IsFolder(0, false, true) || folder->GetPath().rfind(u"/", 0) != 0)
        return false;
    const std::int32_t kind = folder->GetKind();
    return kind != kEntryDesktop && kind != kEntryComputer && kind != kEntryNetwork && kind != kEntryOfflineMedia;
}

bool CFavoritesTreeCtrl::CanCutCurrent()
{
    // CopyCurrent puts the resolved folder on the clipboard, so cutting a favourite would move the
    // folder it points to. Shortcuts are therefore refused here, though they may be copied.
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    return !entry.IsNull() && !entry->IsShortcut() && GetCurrentItem() != TopItem() && CanCopyCurrent() &&
           CanDeleteCurrent();
}

bool CFavoritesTreeCtrl::CanPasteIntoCurrent()
{
    return CanCopyCurrent() && ClipboardPastesInto(GetCurrentItem());
}

bool CFavoritesTreeCtrl::CopyCurrent(bool cut)
{
    if (!(cut ? CanCutCurrent() : CanCopyCurrent()))
        return false;
    return PutEntryOnClipboard(CurrentFolder(), cut);
}

bool CFavoritesTreeCtrl::PasteIntoCurrent()
{
    if (!CanPasteIntoCurrent())
        return false;
    const bool pasted = PasteClipboardInto(CurrentFolder());
    if (pasted)
        SelectDropTarget(nullptr);
    return pasted;
}

bool CFavoritesTreeCtrl::NewShortcut(HWND owner)
{
    CDataManager* data = DataManager();
    const DirEntryRefCountPtr folder = CurrentFolder();
    if (!data || folder.IsNull() || !CanCreateItems())
        return false;
    // Through this interface the look-up returns the SaverEntryPtr that CreateNewShortcut takes,
    // in place of the tree's own entry type.
    ISaverDataManager& saver = *data;
    const SaverEntryPtr target = saver.GetDirEntryFromPath(folder->GetPath(true));
    const bool ran = target && CreateNewShortcut(owner ? owner : GetSafeHwnd(), target) != 0;
    SelectDropTarget(nullptr);
    return ran;
}

std::u16string CFavoritesTreeCtrl::ShownName(CFolderTreeNode* node)
{
    std::u16string name = CBaseFolderTreeCtrl::ShownName(node);
    // The same cut as for the displayed text, so that other users of the name see no ".lnk"
    // either.
    if (name.size() > 4 && CaseInsensitiveEndsWith(name, u".lnk"))
        name.resize(name.size() - 4);
    return name;
}

// Writes a shortcut to the entry into the favourites folder and returns its path. Every failure
// gives an empty string: no data manager, entry, folder or target path, no free name, or a
// shortcut that could not be written. Existing favourites are not overwritten, since a free name
// is looked for first.
std::u16string CreateFavourite(CDataManager* dataManager, const DirEntryRefCountPtr& entry, std::u16string name)
{
    if (!dataManager || entry.IsNull())
        return {};
    DirEntryRefCountPtr favourites = dataManager->GetAppDataRoot();
    if (favourites.IsNull())
        return {};
    const std::u16string targetPath = entry->GetPath();
    if (targetPath.empty())
        return {};
    const bool isFolder = entry->IsFolder(0, true, true);
    // The dialog's name of a file already ends in ".lnk"; a folder's name gets it here.
    const std::u16string shortcut = name.empty() ? FavouriteShortcutName(entry->GetName(), isFolder)
                                    : isFolder   ? FavouriteShortcutName(name, true)
                                                 : name;
    const std::u16string path = FreeShortcutPath(favourites->GetPath(), shortcut);
    if (path.empty() || FAILED(CreateShortcutForPath(targetPath, path, nullptr)))
        return {};
    return path;
}

int AddEntriesToFavourites(IBrowser* browser, QWidget* parent, const CDirRefTable& entries)
{
    CDataManager* data = browser ? browser->GetDataManager() : nullptr;
    int made = 0;
    for (const DirEntryRefCountPtr& entry : entries) {
        if (entry.IsNull())
            continue;
        CAddToFavoritesDlg dialog(browser, parent, entry);
        // Cancelling ends the whole round, but favourites already made stay and are counted. A
        // shortcut that cannot be made only brings a warning, and the next entry is asked about.
        if (dialog.DoModal() != IDOK)
            break;
        if (CreateFavourite(data, entry, dialog.GetName()).empty()) {
            ResourceMessageBox(orquil::lang::GetResourceHandle(), browser->GetFrameWindow(), kFavouriteNotMadeText,
                               17159, MB_OK | MB_ICONWARNING);
            continue;
        }
        ++made;
    }
    return made;
}

namespace {

CPrivateFolderTreeCtrl::PrivateFolderCloser& PrivateFolderCloserSlot()
{
    // A function-local static is built at first use, so the closer can be set at any time during
    // start-up. One closer serves all private trees.
    static CPrivateFolderTreeCtrl::PrivateFolderCloser closer;
    return closer;
}

} // namespace

void CPrivateFolderTreeCtrl::SetPrivateFolderCloser(PrivateFolderCloser closer)
{
    PrivateFolderCloserSlot() = std::move(closer);
}

// Handles three cases: an item held inside the container, an ordinary entry, which goes to the
// base class, and the private folder's root, which is deleted whole. The first and the last ask
// their own question before anything is removed.
void CPrivateFolderTreeCtrl::DeleteCurrent()
{
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    const DirEntryRefCountPtr root = GetPrivateFolderRoot();
    if (!entry.IsNull() && !root.IsNull() && root->HoldsPrivateItem(entry->GetPath(false))) {
        // An item inside a container: the container drops it, for good (there is no Trash).
        if (!CanDeleteCurrent() ||
            ResourceMessageBox(orquil::lang::GetResourceHandle(), GetSafeHwnd(), kDeleteForGoodText, kProgramTitle,
                               MB_YESNO | MB_ICONWARNING) != IDYES)
            return;
        // Any result but 0 means the item is still there, so neither the tree nor the browser is
        // told of a deletion.
        if (root->DeleteFromPrivateFolder(entry->GetPath(false)) != 0)
            return;
        CDirRefTable gone;
        gone.Add(entry);
        if (m_folderTree)
            m_folderTree->OnEntriesDeleted(gone);
        if (m_browser)
            m_browser->OnDirEntriesDeleted(gone);
        return;
    }
    if (entry.IsNull() || !entry->IsPrivateFolderRoot()) {
        CFavoritesTreeCtrl::DeleteCurrent();
        return;
    }
    if (!CanDeleteCurrent())
        return;
    if (ResourceMessageBox(orquil::lang::GetResourceHandle(), GetSafeHwnd(), kDeletePrivateFolderText,
                           kDeletePrivateFolderCaption, MB_YESNO | MB_ICONWARNING) != IDYES)
        return;
    entry->DeletePrivateFolder();
    // With a closer set, dealing with the vanished folder is left to it; otherwise the tree
    // reloads itself.
    if (PrivateFolderCloserSlot())
        PrivateFolderCloserSlot()();
    else
        RefreshModel();
}

bool CPrivateFolderTreeCtrl::CanDeleteCurrent()
{
    if (!IsUnlocked())
        return false;
    // The root itself goes as a whole (after its question).
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    // Answered before the base class is asked, because that refuses a folder that is the top item.
    if (!entry.IsNull() && entry->IsPrivateFolderRoot())
        return true;
    return CFavoritesTreeCtrl::CanDeleteCurrent();
}

bool CPrivateFolderTreeCtrl::CanRenameCurrent()
{
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    const DirEntryRefCountPtr root = GetPrivateFolderRoot();
    // Neither the root nor an item held in the container can be renamed here; other entries follow
    // the base class rules.
    if (!entry.IsNull() && !root.IsNull() && (entry->IsPrivateFolderRoot() || root->HoldsPrivateItem(entry->GetPath(false))))
        return false;
    return CFavoritesTreeCtrl::CanRenameCurrent();
}

bool CPrivateFolderTreeCtrl::CanPasteIntoCurrent()
{
    return IsUnlocked() && CFavoritesTreeCtrl::CanPasteIntoCurrent();
}

CPrivateFolderTreeCtrl::CPrivateFolderTreeCtrl(IBrowser* browser, CFolderTree* folderTree, QWidget* parent)
    : CFavoritesTreeCtrl(browser, folderTree, parent, kPrivateFolderStyle)
{
}

DirEntryRefCountPtr CPrivateFolderTreeCtrl::GetPrivateFolderRoot()
{
    CDataManager* data = DataManager();
    return data ? data->GetPrivateFolderRoot() : DirEntryRefCountPtr();
}

bool CPrivateFolderTreeCtrl::IsUnlocked()
{
    DirEntryRefCountPtr root = GetPrivateFolderRoot();
    return !root.IsNull() && root->IsPrivateFolderUnlocked();
}

// Asks for the unlock only when the folder is locked. The state is then read again from the root,
// so a refused or failed unlock gives false.
bool CPrivateFolderTreeCtrl::EnsureUnlocked()
{
    DirEntryRefCountPtr root = GetPrivateFolderRoot();
    if (root.IsNull())
        return false;
    if (!root->IsPrivateFolderUnlocked())
        root->UnlockPrivateFolder();
    return root->IsPrivateFolderUnlocked();
}

void CPrivateFolderTreeCtrl::RefreshModel()
{
    // The model is reloaded before the view is refreshed, so that the view draws from the new
    // state.
    if (CFolderTree* model = GetFolderTree())
        model->ReloadPrivateFolderRoot(DataManager());
    RefreshFromOptions();
}

void CPrivateFolderTreeCtrl::BrowseFavourites(int multi)
{
    // A locked folder shows nothing: the password is asked first, and a refusal browses an
    // empty list.
    CDirRefTable list = EnsureUnlocked() ? BrowseList() : CDirRefTable();
    if (m_browser)
        m_browser->BrowseFolders(list, multi, 0);
    RefreshModel();
}

DROPEFFECT CPrivateFolderTreeCtrl::BaseEffect(DWORD keyState, POINT point)
{
    const DROPEFFECT base = CFavoritesTreeCtrl::BaseEffect(keyState, point);
    // A drag shows a move where the handler would copy. DropPaths may still turn it back into a
    // copy through EffectForSources, so the cursor and the final effect can differ.
    return base == DROPEFFECT_COPY ? DROPEFFECT_MOVE : base;
}

// One source on a removable or optical drive turns the whole drop into a copy: of three paths with
// one on such a drive, all three originals stay. Sources whose folder cannot be found have no say.
DROPEFFECT CPrivateFolderTreeCtrl::EffectForSources(const std::vector<std::u16string>& paths, DROPEFFECT effect)
{
    CDataManager* data = DataManager();
    if (!data || effect != DROPEFFECT_MOVE)
        return effect;
    for (const std::u16string& path : paths) {
        DirEntryRefCountPtr entry = data->GetDirEntryFromPath(path, {});
        DirEntryRefCountPtr folder = entry.IsNull() ? DirEntryRefCountPtr() : entry->GetParent(false);
        if (folder.IsNull())
            continue;
        const int drive = folder->GetDriveType();
        if (drive == kRemovableDrive || drive == kOpticalDrive)
            return DROPEFFECT_COPY;
    }
    return effect;
}

BOOL CPrivateFolderTreeCtrl::DropPaths(const std::vector<std::u16string>& paths, DROPEFFECT effect, POINT point)
{
    HTREEITEM item = HitTest(point);
    // Unlike the favourites tree, empty space takes no drop here.
    if (!item || paths.empty())
        return FALSE;
    DirEntryRefCountPtr root = GetPrivateFolderRoot();
    if (root.IsNull() || !EnsureUnlocked())
        return FALSE;
    // The originals on a removable or optical volume stay where they are.
    const DROPEFFECT applied = EffectForSources(paths, effect == DROPEFFECT_LINK ? DROPEFFECT_MOVE : effect);
    int added = 0;
    for (const std::u16string& path : paths)
        if (root->AddToPrivateFolder(path, applied != DROPEFFECT_MOVE) == 0)
            ++added;
    RefreshModel();
    return added > 0;
}

std::unique_ptr<QMenu> CPrivateFolderTreeCtrl::BuildContextMenu()
{
    std::unique_ptr<QMenu> menu = orquil::ui::LoadMenuResource(kPrivateFolderMenu);
    QMenu* items = menu ? orquil::ui::GetSubMenu(menu.get(), 0) : nullptr;
    if (!items)
        return menu;
    const bool unlocked = IsUnlocked();
    // actions() returns its own copy of the list, so removing from the menu does not disturb the
    // loop. An unlocked folder loses the open and unlock commands, a locked one loses the close
    // command.
    for (QAction* action : items->actions()) {
        const int command = orquil::ui::GetActionCommand(action);
        const bool remove = unlocked ? (command == static_cast<int>(PFT_OPENPRIVATEFOLDER) ||
                                        command == static_cast<int>(PFT_UNLOCKPRIVATEFOLDER))
                                     : command == static_cast<int>(PFT_CLOSEPRIVATEFOLDER);
        if (remove) {
            items->removeAction(action);
            delete action;
        }
    }
    return menu;
}
