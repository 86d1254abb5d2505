/*
 * Turns mouse, keyboard, menu and drag events on the folder tree into requests to the browser
 * frame, and applies changes arriving from that frame back to the tree. Window messages and
 * notifications enter through WindowProc and OnNotify, which hand them to one handler per event;
 * those read the selected or pointed-at items, map them to entries and call the frame. The
 * selection summary kept here is refreshed whenever the selection changes or a right click picks
 * an item, and the delete and rename checks depend on it. The control registers as the frame's
 * observer and as a drop target in OnCreate, and both must be undone before it goes away.
 */
#include "browser/CFolderTreeCtrl.h"

#include "browser/CCopyPaste.h"
#include "browser/CCutPasteDataSource.h"
#include "browser/CViewFilter.h"
#include "browser/DirEntriesDataObject.h"
#include "browser/IBrowser.h"
#include "browser/ReadOptionGroup.h"
#include "browser/UpdateTypes.h"
#include "core/CFeatureTable.h"
#include "filemodel/DirEntryMetadataView.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CFileOperation.h"
#include "core/MessageBoxes.h"
#include "options/COptions.h"
#include "platform/base/LastError.h"
#include "platform/dataxfer/OleDragDrop.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "ui/bars/MenuResource.h"

#include <QAction>
#include <QApplication>
#include <QMenu>

#include <algorithm>
#include <filesystem>

namespace {

constexpr UINT kMoveCaption = 1127;
constexpr UINT kMoveQuestion = 1128;
constexpr WORD kCommandExclude = 2546;
constexpr WORD kCommandUpdateOfflineDisc = 2383;
constexpr WORD kCommandAddToPrivate = 21261;
constexpr WORD kCommandSyncFolder = 22286;
constexpr DWORD kKeyLeftButton = 0x1;
constexpr DWORD kKeyRightButton = 0x2;
constexpr std::uint32_t kActionByMouse = 1;
constexpr std::uint32_t kActionByKeyboard = 2;
constexpr std::uint32_t kActionByStrip = 8;
constexpr std::uint32_t kActionByModifier = 16;

// Item data holds the node pointer itself. The cast takes no reference, so the result must not be
// kept beyond the current call without a CFolderTreeNodeRef.
CFolderTreeNode* NodeOf(LPARAM data)
{
    return reinterpret_cast<CFolderTreeNode*>(data);
}

/// A mirrored expansion waiting in the control's queue.
struct MirrorRecord {
    DirEntryRefCountPtr entry;
    bool expanded = false;
};

// One runner shared by every control of the process. While it is empty, ShowContextMenu runs the
// real menu; once set, the runner picks the command instead.
CFolderTreeCtrl::MenuRunner& MenuRunnerSlot()
{
    static CFolderTreeCtrl::MenuRunner runner;
    return runner;
}

void RemoveCommand(QMenu& menu, UINT command)
{
    // actions() returns a list by value, so removing from the menu does not disturb the loop.
    // Taking an action out of a menu does not free it, hence the separate delete. The loop goes on
    // after a hit, so repeated uses of a command go as well.
    for (QAction* action : menu.actions()) {
        if (orquil::ui::GetActionCommand(action) == static_cast<int>(command)) {
            menu.removeAction(action);
            delete action;
        }
    }
}

// Process-wide like the menu runner. When set, it receives the path of a double-clicked file and
// the shell is not asked at all.
CFolderTreeCtrl::ShellOpener& ShellOpenerSlot()
{
    static CFolderTreeCtrl::ShellOpener opener;
    return opener;
}

/// The folder's files and folders as entries of the data manager, in the file list's order by
/// name, so that the viewer steps through them as the list shows them.
CDirRefTable ListFolderEntries(CDataManager* manager, const DirEntryRefCountPtr& folder)
{
    CDirRefTable items;
    if (!manager || folder.IsNull())
        return items;
    // The error-code forms keep an unreadable folder from throwing: the loop then ends and the
    // entries gathered so far, perhaps none, are returned. Paths for which the manager gives no
    // entry are left out.
    std::error_code error;
    for (std::filesystem::directory_iterator it(std::filesystem::path(folder->GetPath()), error), end;
         !error && it != end; it.increment(error))
        if (const DirEntryRefCountPtr entry = manager->GetDirEntryFromPath(it->path().u16string(), folder);
            !entry.IsNull())
            items.Add(entry);
    SortEntryList(items, manager, kSortKeyFileName, false, 1, true, false, false, 0);
    return items;
}

} // namespace

void CFolderTreeCtrl::SetShellOpener(ShellOpener opener) { ShellOpenerSlot() = std::move(opener); }

// Builds the file operation's flags from the options and the modifier keys. Shift bypasses the
// trash for this one delete, Ctrl skips the folder or file question, and neither key affects the
// read-only question. Example: a folder with trash and all confirmations on gives 0; with Shift
// held it gives kNoUndo alone; with Shift and Ctrl it gives kNoUndo and kNoFolderConfirmation.
std::uint32_t FolderTreeDeleteFlags(bool useTrash, bool confirmFolderDelete, bool confirmDelete, bool confirmReadOnly,
                                    bool isFolder, bool shiftDown, bool ctrlDown)
{
    std::uint32_t flags = 0;
    if (!useTrash || shiftDown)
        flags |= CFileOperation::kNoUndo;
    // Just one of the two confirmation settings counts, chosen by the kind of item: a folder
    // ignores confirmDelete and a file ignores confirmFolderDelete.
    if (isFolder) {
        if (!confirmFolderDelete || ctrlDown)
            flags |= CFileOperation::kNoFolderConfirmation;
    } else if (!confirmDelete || ctrlDown) {
        flags |= CFileOperation::kNoFileConfirmation;
    }
    if (!confirmReadOnly)
        flags |= CFileOperation::kNoReadOnlyConfirmation;
    return flags;
}

CFolderTreeCtrl::CFolderTreeCtrl(IBrowser* browser, CFolderTree* folderTree, CTreeCtrlSelector* selector,
                                 QWidget* parent)
    : CBaseFolderTreeCtrl(browser, folderTree, selector, 0x15, parent)
{
}

// Repeats the clean-up of OnDestroy for a control that is deleted without having been destroyed
// first. The m_observingFrame flag keeps the observer from being removed twice when both run.
CFolderTreeCtrl::~CFolderTreeCtrl()
{
    if (m_observingFrame && m_browser && m_browser->GetObservable())
        m_browser->GetObservable()->RemoveObserver(this);
    m_observingFrame = false;
    m_dropTarget.Revoke();
}

void CFolderTreeCtrl::SetMenuRunner(MenuRunner runner)
{
    MenuRunnerSlot() = std::move(runner);
}

int CFolderTreeCtrl::OnCreate()
{
    // The base must succeed before anything is registered; on failure the control has neither an
    // observer entry nor a drop target to undo.
    if (CBaseFolderTreeCtrl::OnCreate() != 0)
        return -1;
    if (m_browser && m_browser->GetObservable() && !m_observingFrame) {
        m_browser->GetObservable()->AddObserver(this);
        m_observingFrame = true;
    }
    // Drops arrive on the items' area, so their points are the items' coordinates; the target hands
    // the viewport's drag events to this handler.
    if (m_browser) {
        SetDropDataManager(m_browser->GetDataManager());
        SetDropOptions(m_browser->GetOptions());
    }
    m_dropTarget.SetHandler(this);
    m_dropTarget.Register(GetViewport(), true);
    // The first argument lists styles to remove, the second those to add. Dropping
    // TVS_DISABLEDRAGDROP lets the begin-drag notifications handled in OnNotify occur, and
    // TVS_EDITLABELS is what RenameCurrent needs to edit a label in place.
    ModifyStyle(TVS_DISABLEDRAGDROP, TVS_EDITLABELS);
    return 0;
}

void CFolderTreeCtrl::OnDestroy()
{
    // Unregistering comes before the base tears the window down, so no frame notification or drop
    // reaches a control that is half destroyed.
    if (m_observingFrame && m_browser && m_browser->GetObservable())
        m_browser->GetObservable()->RemoveObserver(this);
    m_observingFrame = false;
    m_dropTarget.Revoke();
    CBaseFolderTreeCtrl::OnDestroy();
}

// ---- Items ----

HTREEITEM CFolderTreeCtrl::FindOfflineMediaItem()
{
    // The label is loaded once and then reused. The item is recognised by its text among the
    // top-level items, so an empty label must stop the search here; it would otherwise match an
    // item without text.
    if (m_offlineMediaLabel.empty())
        m_offlineMediaLabel = orquil::lang::LoadString(kOfflineMediaLabel);
    if (m_offlineMediaLabel.empty())
        return nullptr;
    for (HTREEITEM item = GetRootItem(); item; item = GetNextSiblingItem(item))
        if (GetItemText(item) == m_offlineMediaLabel)
            return item;
    return nullptr;
}

// Looks one level deep only: the media item itself, its direct children, and everything else. A
// folder inside a disc is therefore Plain, and code that must treat the whole branch alike has to
// walk up the parents, as OnDragOver does.
CFolderTreeCtrl::ItemClass CFolderTreeCtrl::ClassifyItem(HTREEITEM item)
{
    HTREEITEM media = item ? FindOfflineMediaItem() : nullptr;
    if (!media)
        return ItemClass::Plain;
    if (item == media)
        return ItemClass::OfflineMedia;
    return GetParentItem(item) == media ? ItemClass::OfflineDisc : ItemClass::Plain;
}

// ---- Selection to browse request ----

BOOL CFolderTreeCtrl::OnItemClicked(HTREEITEM item)
{
    if (!IsSelectableItem(item))
        return FALSE;
    // The caret follows quietly: the click's own notice, with the selection made, browses.
    SelectDropTarget(nullptr);
    Select(item, TVGN_CARET);
    return TRUE;
}

void CFolderTreeCtrl::CollectSelection(CDirRefTable& list)
{
    GetSelectedEntries(list);
}

void CFolderTreeCtrl::KeepBrowsable(CDirRefTable& list)
{
    // Folders, archives and shortcuts to folders stay; files and shortcuts to files go.
    CDirRefTable kept;
    for (const DirEntryRefCountPtr& entry : list) {
        if (entry.IsNull())
            continue;
        // Shortcuts are decided before the file test, because what counts for them is whether they
        // lead to a folder, not what they are themselves. An archive passes the file test below as
        // an exception, since it can be browsed like a folder.
        if (entry->IsShortcut()) {
            if (entry->IsFolder(1, true, true))
                kept.Add(entry);
            continue;
        }
        if (entry->IsFile(true) && !entry->IsArchive(true))
            continue;
        kept.Add(entry);
    }
    list = kept;
}

void CFolderTreeCtrl::OnSelectionChanged(const NMTREEVIEWW& info)
{
    // Any new selection cancels a keyboard browse still waiting, so moving quickly through the
    // tree with the arrow keys restarts the delay at each step and browses just the item where the
    // movement stops.
    KillTimer(GetSafeHwnd(), kTimerKeyboardBrowse);
    SetLastSelectedItem(info.itemNew.hItem);
    const std::uint32_t action = info.action;
    if (action & kActionByKeyboard) {
        m_pendingKeyboardItem = info.itemNew.hItem;
        SetTimer(GetSafeHwnd(), kTimerKeyboardBrowse, kKeyboardBrowseDelay);
        return;
    }
    CDirRefTable list;
    CollectSelection(list);
    // A single entry counts as a plain browse unless the action is exactly the strip or the
    // modifier one. One entry chosen by mouse gives false, the same entry with action 8 gives
    // true, and three entries give true whatever the action.
    const bool multi = !(list.GetCount() <= 1 && action != kActionByStrip && action != kActionByModifier);
    // The summary is taken before KeepBrowsable drops the files, so the command checks see the
    // full selection while the frame is asked to browse folders alone.
    UpdateSelectionSummary(m_summary, list);
    KeepBrowsable(list);
    // A change with none of these action bits, such as one made by code, refreshes the summary but
    // sends no browse request.
    if ((action & (kActionByMouse | kActionByKeyboard | kActionByStrip | kActionByModifier)) && m_browser)
        m_browser->BrowseFolders(list, multi ? 1 : 0, 0);
}

// Completes the delayed keyboard selection: the pending item replaces the whole selection and
// becomes the anchor, then the frame is asked to browse it. The timer is killed first because it
// would otherwise fire again after each interval.
void CFolderTreeCtrl::OnKeyboardTimer()
{
    KillTimer(GetSafeHwnd(), kTimerKeyboardBrowse);
    m_selectedItems.clear();
    // The item may have been deleted during the delay, so the handle is checked before its data is
    // read. If it is gone, the selection simply ends up empty.
    if (m_pendingKeyboardItem && IsItem(m_pendingKeyboardItem)) {
        m_selectedItems[m_pendingKeyboardItem] = GetItemData(m_pendingKeyboardItem);
        SetAnchorItem(m_pendingKeyboardItem);
    }
    RefreshSelector();
    GetViewport()->update();
    CDirRefTable list;
    CollectSelection(list);
    UpdateSelectionSummary(m_summary, list);
    KeepBrowsable(list);
    // When the caret rests on a file, the filtered list is empty and no browse is sent, so
    // stepping over files does not replace what the frame is browsing.
    if (list.GetCount() > 0 && m_browser)
        m_browser->BrowseFolders(list, 1, 0);
    DirEntryRefCountPtr current = GetCurrentEntry();
    if (!current.IsNull() && current->IsShortcut() && !current->IsFolder(0, true, true) && m_browser)
        m_browser->SelectionChanged(list, 0, 0);
    m_pendingKeyboardItem = nullptr;
}

bool CFolderTreeCtrl::ClearFolderSelection()
{
    m_selectedItems.clear();
    GetViewport()->update();
    RefreshSelector();
    UpdateSelectionSummary(m_summary, {});
    if (m_browser)
        m_browser->BrowseFolders(CDirRefTable(), 1, 0);
    return true;
}

bool CFolderTreeCtrl::RemoveFromFolderSelection(const DirEntryRefCountPtr& entry)
{
    // Goes from entry to node to item, and any missing step means the entry is not shown here.
    // False is returned, with nothing changed, both for that case and for an item that is not
    // selected.
    CFolderTreeNode* node = m_folderTree && !entry.IsNull() ? m_folderTree->GetNodeForEntry(entry) : nullptr;
    HTREEITEM item = node ? GetItemForNode(node) : nullptr;
    if (!item || !m_selectedItems.count(item))
        return false;
    m_selectedItems.erase(item);
    GetViewport()->update();
    RefreshSelector();
    CDirRefTable list;
    CollectSelection(list);
    UpdateSelectionSummary(m_summary, list);
    KeepBrowsable(list);
    // Sent even when the last folder was removed: the frame then gets an empty list, the same
    // request that ClearFolderSelection makes.
    if (m_browser)
        m_browser->BrowseFolders(list, 1, 0);
    return true;
}

void CFolderTreeCtrl::RevealAndBrowse(const DirEntryRefCountPtr& entry)
{
    if (entry.IsNull())
        return;
    if (m_browser) {
        CDirRefTable one;
        one.Add(entry);
        m_browser->BrowseFolders(one, 0, 0);
    }
    if (m_folderTree)
        m_folderTree->ExpandToEntry(entry, 0);
}

// ---- Commands ----

void CFolderTreeCtrl::DeleteCurrent()
{
    DeleteItemEntry(GetCurrentItem());
}

bool CFolderTreeCtrl::CanDeleteCurrent()
{
    HTREEITEM item = GetCurrentItem();
    // A selection the summary refuses can still be deleted when the current item is an offline
    // disc. In the other direction, a permitting summary is overruled below for the desktop,
    // computer and network folders.
    if (!m_summary.allCanDelete)
        return item && ClassifyItem(item) == ItemClass::OfflineDisc;
    DirEntryRefCountPtr entry = GetItemEntry(item);
    if (!entry.IsNull() && entry->IsFolder(0, false, true) && !entry->IsArchive(false)) {
        const std::int32_t kind = entry->GetKind();
        if (kind == kEntryDesktop || kind == kEntryComputer || kind == kEntryNetwork)
            return false;
    }
    return true;
}

void CFolderTreeCtrl::RenameCurrent()
{
    if (HTREEITEM item = GetCurrentItem())
        EditLabel(item);
}

bool CFolderTreeCtrl::CanRenameCurrent()
{
    // The summary decides first; an offline disc may be renamed even when the summary says no, the
    // same exception as in CanDeleteCurrent.
    if (m_summary.allCanRename)
        return true;
    HTREEITEM item = GetCurrentItem();
    return item && ClassifyItem(item) == ItemClass::OfflineDisc;
}

bool CFolderTreeCtrl::CanCreateItems()
{
    DirEntryRefCountPtr entry = GetCurrentEntry();
    return !entry.IsNull() && entry->CanAddItems();
}

bool CFolderTreeCtrl::CanPaste()
{
    HTREEITEM item = GetCurrentItem();
    CFolderTreeNode* node = item ? NodeOf(GetItemData(item)) : nullptr;
    return node && m_folderTree && m_folderTree->CanPasteItem(node);
}

bool CFolderTreeCtrl::CanCopyCurrent()
{
    // Searching for the slash from the end but no further than position 0 makes this a prefix
    // test: "/home/a" passes, while a path that does not start with a slash is refused. Items
    // without a real absolute path are thus kept off the clipboard.
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    if (entry.IsNull() || !entry->IsFolder(0, false, true) || entry->GetPath().rfind(u"/", 0) != 0)
        return false;
    const std::int32_t kind = entry->GetKind();
    return kind != kEntryDesktop && kind != kEntryComputer && kind != kEntryNetwork && kind != kEntryOfflineMedia;
}

bool CFolderTreeCtrl::CanCutCurrent()
{
    // Cutting takes the folder away from its place, so it needs the permission to delete on top of
    // the one to copy.
    return CanCopyCurrent() && CanDeleteCurrent();
}

bool CFolderTreeCtrl::CanPasteIntoCurrent()
{
    return CanCopyCurrent() && ClipboardPastesInto(GetCurrentItem());
}

bool CFolderTreeCtrl::CopyCurrent(bool cut)
{
    // The check is repeated here although callers may have asked already, so a command that
    // arrives when the current item does not allow it returns false and leaves the clipboard
    // alone.
    if (!(cut ? CanCutCurrent() : CanCopyCurrent()))
        return false;
    return PutEntryOnClipboard(GetCurrentEntry(), cut);
}

bool CFolderTreeCtrl::PasteIntoCurrent()
{
    return CanPasteIntoCurrent() && PasteClipboardInto(GetCurrentEntry());
}

void CFolderTreeCtrl::ExcludeCurrent()
{
    DirEntryRefCountPtr entry = GetCurrentEntry();
    if (entry.IsNull() || !m_browser) {
        SelectDropTarget(nullptr);
        return;
    }
    m_browser->ExcludeFolder(GetSafeHwnd(), 1, entry, 1, 0);
}

// ---- Context menu ----

std::unique_ptr<QMenu> CFolderTreeCtrl::BuildContextMenu(HTREEITEM item)
{
    DirEntryRefCountPtr entry = GetItemEntry(item);
    if (entry.IsNull())
        return nullptr;
    const UINT id = m_browser && m_browser->GetFileListController() ? kMenuWithFileList : kMenuPlain;
    std::unique_ptr<QMenu> resource = orquil::ui::LoadMenuResource(id);
    QMenu* first = resource ? orquil::ui::GetSubMenu(resource.get(), 0) : nullptr;
    if (!first)
        return nullptr;
    // The first pop-up is the menu; it leaves the resource so that it outlives it.
    auto menu = std::make_unique<QMenu>();
    // The actions are owned by the resource, which is freed when this method returns. Each one is
    // given the new menu as parent before being added; without that the returned menu would lose
    // its actions. The loop runs over a copy of the list, so taking actions out of the first
    // pop-up is harmless to it.
    for (QAction* action : first->actions()) {
        first->removeAction(action);
        action->setParent(menu.get());
        menu->addAction(action);
    }
    const ItemClass kind = ClassifyItem(item);
    // What is left depends on where the item sits: exclusion is dropped for the offline branch and
    // for entries in an offline folder, while the disc update is dropped for items classed as
    // Plain.
    if (kind != ItemClass::Plain || entry->IsInOfflineFolder())
        RemoveCommand(*menu, kCommandExclude);
    if (kind == ItemClass::Plain)
        RemoveCommand(*menu, kCommandUpdateOfflineDisc);
    if (!IsFeatureEnabled(33))
        RemoveCommand(*menu, kCommandAddToPrivate);
    // Online synchronisation is not offered for folders of this system.
    RemoveCommand(*menu, kCommandSyncFolder);
    return menu;
}

void CFolderTreeCtrl::ShowContextMenu(POINT screenPoint)
{
    HTREEITEM item = nullptr;
    POINT at = screenPoint;
    // Both coordinates at -1 is the usual sign for a menu asked for by keyboard, as OnTreeKeyDown
    // passes it. There is no pointer position then, so the selected item is used and the menu
    // opens at the middle of its label.
    if (screenPoint.x == -1 && screenPoint.y == -1) {
        item = GetSelectedItem();
        RECT label{};
        if (item && GetItemRect(item, &label, TRUE)) {
            const QPoint centre =
                GetViewport()->mapToGlobal(QPoint((label.left + label.right) / 2, (label.top + label.bottom) / 2));
            at = POINT{centre.x(), centre.y()};
        }
    } else {
        const QPoint local = GetViewport()->mapFromGlobal(QPoint(screenPoint.x, screenPoint.y));
        item = HitTest(POINT{local.x(), local.y()});
        if (item)
            SelectDropTarget(item);
    }
    std::unique_ptr<QMenu> menu = BuildContextMenu(item);
    if (!menu)
        return;
    // Zero stands for a menu closed without a choice, and no command is sent for it.
    UINT chosen = 0;
    if (MenuRunnerSlot()) {
        chosen = MenuRunnerSlot()(*menu, at);
    } else {
        QAction* picked = menu->exec(QPoint(at.x, at.y));
        chosen = picked ? static_cast<UINT>(orquil::ui::GetActionCommand(picked)) : 0;
    }
    // The frame routes the command back to the folder pane while the drop highlight marks its item.
    if (chosen && m_browser && m_browser->GetFrameWindow())
        SendMessageW(m_browser->GetFrameWindow(), WM_COMMAND, chosen, 0);
    // SendMessageW returns after the command has been handled, so the highlight still marks the
    // target item during the command and is cleared only now. Posting the command instead would
    // let it run with the highlight already gone.
    SelectDropTarget(nullptr);
}

void CFolderTreeCtrl::OnRightClick()
{
    const POINT local = GetLastClickPoint();
    const QPoint cursor = GetViewport()->mapToGlobal(QPoint(local.x, local.y));
    HTREEITEM item = HitTest(local);
    SelectDropTarget(item);
    CDirRefTable one;
    if (DirEntryRefCountPtr entry = GetItemEntry(item); !entry.IsNull())
        one.Add(entry);
    // The summary is rebuilt for the clicked entry alone, leaving the selection as it is, so that
    // the delete and rename checks describe the item under the menu and not the selected folders.
    // It has to happen before the menu is shown.
    UpdateSelectionSummary(m_summary, one);
    ShowContextMenu(POINT{cursor.x(), cursor.y()});
}

// ---- Drops ----

void CFolderTreeCtrl::HitTestTarget(DirEntryRefCountPtr& entry, const POINT* point, int effect, int)
{
    // The entry is reset first, so the caller gets a null one for a missing point or for empty
    // space. An effect of -1 is a pure query that leaves the highlight alone. Otherwise the
    // highlight changes just when the item differs from the one marked: effect 0 clears it,
    // another value moves it to the item.
    entry = DirEntryRefCountPtr();
    if (!point) {
        if (effect == 0)
            SelectDropTarget(nullptr);
        return;
    }
    HTREEITEM item = HitTest(*point);
    if (!item)
        return;
    entry = GetItemEntry(item);
    if (effect != -1 && GetDropHilightItem() != item)
        SelectDropTarget(effect != 0 ? item : nullptr);
}

DROPEFFECT CFolderTreeCtrl::OnDragOver(QWidget* window, DWORD keyState, POINT point)
{
    DROPEFFECT result = CMyDropTargetHandler::OnDragOver(window, keyState, point);
    HTREEITEM item = HitTest(point);
    if (item) {
        const DWORD both = kKeyLeftButton | kKeyRightButton;
        // Reacts to the moment the second button goes down, not to both being held. Previous state
        // 1 and new state 3 toggles the item; the next call, with 3 and 3, does nothing. Without
        // the comparison the item would flap open and shut with each drag-over event.
        if ((keyState & both) == both && (m_previousKeyState & both) != both) {
            // Recording the item as hovered and killing the timer keeps the hover delay from
            // opening a folder that was just collapsed by hand.
            m_hoverItem = item;
            KillTimer(GetSafeHwnd(), kTimerHoverExpand);
            Expand(item, TVE_TOGGLE);
        }
        DirEntryRefCountPtr target = GetItemEntry(item);
        if (!target.IsNull() && target->IsFolder(0, false, true)) {
            const ItemClass kind = ClassifyItem(item);
            HTREEITEM media = FindOfflineMediaItem();
            bool belowMedia = kind != ItemClass::Plain;
            // ClassifyItem recognises a disc but not the folders inside it, so the parents are
            // searched up to the media item. If there is no media item, nothing matches and the
            // loop ends at the root.
            for (HTREEITEM up = GetParentItem(item); up && !belowMedia; up = GetParentItem(up))
                belowMedia = up == media;
            if (belowMedia || target->IsLibrariesRoot())
                result = DROPEFFECT_NONE;
            // The delay restarts only on reaching another item. Drag-over events repeat while the
            // pointer rests, and restarting on each of them would keep the folder from ever
            // opening.
            if (item != m_hoverItem) {
                m_hoverItem = item;
                KillTimer(GetSafeHwnd(), kTimerHoverExpand);
                SetTimer(GetSafeHwnd(), kTimerHoverExpand, kHoverExpandDelay);
            }
        } else if (!target.IsNull()) {
            // Over a file, the drop is accepted only for a program. A shortcut is judged by what
            // it leads to, or by itself when no target is found.
            DirEntryRefCountPtr subject = target;
            if (subject->IsShortcut())
                if (DirEntryRefCountPtr followed = subject->GetShortcutTarget(); !followed.IsNull())
                    subject = followed;
            const std::u16string path = subject->GetPath(false);
            // The length test must come first: for a path shorter than four characters, size() - 4
            // wraps around and compare would throw.
            const bool program = path.size() >= 4 && (path.compare(path.size() - 4, 4, u".exe") == 0 ||
                                                      path.compare(path.size() - 4, 4, u".EXE") == 0);
            if (!program)
                result = DROPEFFECT_NONE;
        }
    }
    m_previousKeyState = keyState;
    return result;
}

void CFolderTreeCtrl::OnDragLeave(QWidget* window)
{
    KillTimer(GetSafeHwnd(), kTimerHoverExpand);
    m_hoverItem = nullptr;
    CMyDropTargetHandler::OnDragLeave(window);
}

BOOL CFolderTreeCtrl::OnDrop(QWidget* window, DROPEFFECT effect, POINT point, CDirRefTable& changed,
                             CDirRefTable& sources, CDirRefTable& added, CDirRefTable& replaced)
{
    KillTimer(GetSafeHwnd(), kTimerHoverExpand);
    m_hoverItem = nullptr;
    bool confirmMove = false;
    if (COptions* options = m_browser ? m_browser->GetOptions() : nullptr)
        confirmMove = ReadOptionGroup(
                          options->GetFolderTreeOptions(),
                          [](const CFolderTreeOptions& o) { return o.FolderTreeConfirmMove; }, 0) != 0;
    // The question is asked only when the drag began in this control, which m_dragSource records
    // while OnBeginDrag runs. Declining ends the drop before any file is touched and before folder
    // watching is suspended.
    if (m_dragSource && effect == DROPEFFECT_MOVE && confirmMove) {
        const std::u16string text = orquil::lang::LoadString(kMoveQuestion);
        const std::u16string caption = orquil::lang::LoadString(kMoveCaption);
        if (MessageBoxW(GetSafeHwnd(), reinterpret_cast<LPCWSTR>(text.c_str()),
                        reinterpret_cast<LPCWSTR>(caption.c_str()), MB_OKCANCEL | MB_ICONQUESTION) != IDOK) {
            SelectDropTarget(nullptr);
            return FALSE;
        }
    }
    // Suspending and resuming form a pair around the file work, and the second call is made
    // whether or not the drop succeeded. An early return placed between them would leave folder
    // watching off.
    if (m_browser)
        m_browser->SuspendFolderWatching();
    const BOOL dropped = m_dropPerformer
                             ? m_dropPerformer(window, effect, point, changed, sources, added, replaced)
                             : CMyDropTargetHandler::OnDrop(window, effect, point, changed, sources, added, replaced);
    if (m_browser)
        m_browser->ResumeFolderWatching();
    // Announced after watching has resumed and before the four tables are emptied, since they
    // carry the entries to report.
    if (dropped && m_browser)
        AnnounceDropAt(effect, point, changed, sources, added, replaced);
    // The caller gets the tables back empty, so it has nothing left to announce a second time.
    changed = CDirRefTable();
    sources = CDirRefTable();
    added = CDirRefTable();
    replaced = CDirRefTable();
    SelectDropTarget(nullptr);
    return dropped;
}

void CFolderTreeCtrl::AnnounceDropAt(DROPEFFECT effect, POINT point, const CDirRefTable& changed,
                                     const CDirRefTable& removed, const CDirRefTable& added,
                                     const CDirRefTable& replaced)
{
    DirEntryRefCountPtr target;
    // The drop target is looked up again from the point, with -1 so that the highlight is not
    // changed by the lookup.
    HitTestTarget(target, &point, -1);
    AnnounceDrop(target, effect, changed, removed, added, replaced);
}

// ---- Expansion mirroring ----

void CFolderTreeCtrl::OnItemExpanded(const NMTREEVIEWW& info)
{
    HTREEITEM item = info.itemNew.hItem;
    if (!item || !IsItem(item) || !m_browser || !m_browser->GetObservable())
        return;
    DirEntryRefCountPtr entry = GetItemEntry(item);
    if (entry.IsNull())
        return;
    // The state is read from the item after the change, so expanding and collapsing share this
    // path. The frame pointer travels along as the source, which lets Update recognise and drop
    // the control's own notice.
    FolderTreeExpansionSyncUT update(m_browser, entry, (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) ? 1 : 0);
    m_browser->GetObservable()->NotifyObservers(&update);
}

void CFolderTreeCtrl::ApplyMirroredExpansion(LPARAM lParam)
{
    // Taking the payload makes this method its owner, so the record is freed on every return,
    // including the early ones.
    auto record = orquil::window::TakeOwnedPayload<MirrorRecord>(lParam);
    if (!record || record->entry.IsNull() || !m_folderTree)
        return;
    CFolderTreeNode* node = m_folderTree->GetNodeForEntry(record->entry);
    HTREEITEM item = node ? GetItemForNode(node) : nullptr;
    if (!item)
        return;
    const bool expanded = (GetItemState(item, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
    // Compares before acting, so a message that is late or repeated leaves an item alone that
    // already has the wanted state.
    if (expanded != record->expanded)
        Expand(item, record->expanded ? TVE_EXPAND : TVE_COLLAPSE);
}

bool CFolderTreeCtrl::Update(Observable* observable, void* hint)
{
    auto* update = static_cast<UpdateType*>(hint);
    if (update && update->GetCode() == UpdateCode::FolderTreeExpansionSync) {
        const auto* sync = dynamic_cast<const FolderTreeExpansionSyncUT*>(update);
        if (!sync || sync->GetSource() == m_browser)
            return true;
        // The entry and the state are copied into a record of their own, because the hint is a
        // local object of the sender and is gone by the time the posted message is handled.
        orquil::window::PostOwnedMessage(
            GetSafeHwnd(), kMsgMirrorExpansion, 0,
            std::make_unique<MirrorRecord>(MirrorRecord{sync->GetEntry(), sync->IsExpanded()}));
        return true;
    }
    return CBaseFolderTreeCtrl::Update(observable, hint);
}

// ---- Messages ----

BOOL CFolderTreeCtrl::OnTimerEvent(UINT_PTR id)
{
    if (id == kTimerKeyboardBrowse) {
        OnKeyboardTimer();
        return TRUE;
    }
    if (id == kTimerHoverExpand) {
        // Makes the hover timer fire once. The item may have left the tree while the delay ran,
        // hence the IsItem check before it is opened.
        KillTimer(GetSafeHwnd(), kTimerHoverExpand);
        if (m_hoverItem && IsItem(m_hoverItem))
            Expand(m_hoverItem, TVE_EXPAND);
        m_hoverItem = nullptr;
        return FALSE;
    }
    return CBaseFolderTreeCtrl::OnTimerEvent(id);
}

BOOL CFolderTreeCtrl::OnTreeKeyDown(int virtualKey)
{
    // The menu key shows the caret's menu at its label.
    constexpr int kMenuKey = 0x5D;
    // While a label is being edited, the key is left to the base and no menu opens over the edit
    // field.
    if (virtualKey == kMenuKey && !GetEditControl()) {
        ShowContextMenu(POINT{-1, -1});
        return TRUE;
    }
    return CBaseFolderTreeCtrl::OnTreeKeyDown(virtualKey);
}

BOOL CFolderTreeCtrl::OnNotify(NMHDR* header, LRESULT* result)
{
    switch (header->code) {
    case TVN_SELCHANGEDW:
        *result = 0;
        OnSelectionChanged(*reinterpret_cast<NMTREEVIEWW*>(header));
        return FALSE; // the pane hears of it too
    case NM_RCLICK:
        *result = 0;
        OnRightClick();
        return TRUE;
    case TVN_BEGINDRAGW:
    case TVN_BEGINRDRAGW:
        OnBeginDrag(*reinterpret_cast<NMTREEVIEWW*>(header));
        *result = 0;
        return TRUE;
    case NM_DBLCLK:
        // FALSE means the item is a folder, has no entry or was missed by the click; the base then
        // applies its usual handling. A file that was dealt with here sets the result to 1 and
        // does not reach the base.
        if (!OnDoubleClick())
            return CBaseFolderTreeCtrl::OnNotify(header, result);
        *result = 1;
        return TRUE;
    case TVN_ITEMEXPANDEDW: {
        // The base finishes its own handling before the expansion is passed on to the other
        // observers, and its answer is kept as the return value.
        const BOOL handled = CBaseFolderTreeCtrl::OnNotify(header, result);
        OnItemExpanded(*reinterpret_cast<NMTREEVIEWW*>(header));
        *result = 0;
        return handled;
    }
    default: return CBaseFolderTreeCtrl::OnNotify(header, result);
    }
}

LRESULT CFolderTreeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case kMsgMirrorExpansion: ApplyMirroredExpansion(lParam); return 1;
    case kMsgBrowseNode: {
        auto* node = reinterpret_cast<CFolderTreeNode*>(lParam);
        // The pointer is looked up first and its item used from there on. A node that has no item
        // in this control causes no browse request.
        HTREEITEM item = node ? GetItemForNode(node) : nullptr;
        if (item && m_browser) {
            CDirRefTable one;
            if (DirEntryRefCountPtr entry = GetItemEntry(item); !entry.IsNull())
                one.Add(entry);
            m_browser->BrowseFolders(one, 0, 0);
        }
        return 0;
    }
    case kMsgOptionsChanged: RefreshFromOptions(); return 1;
    // Only the summary is recomputed here; sending another browse request from this message would
    // repeat work for the same selection.
    case kMsgSelectionBrowsed: {
        CDirRefTable list;
        CollectSelection(list);
        UpdateSelectionSummary(m_summary, list);
        return 1;
    }
    default: return CBaseFolderTreeCtrl::WindowProc(message, wParam, lParam);
    }
}

// Collects what the item permits and then limits it to what the data offers. A writable folder
// classed as Plain permits copy, link and move; if the data offers copy and move, those two
// remain. A read-only offline disc is left with copy alone, and a root path or an item without an
// entry cannot be dragged.
DROPEFFECT CFolderTreeCtrl::GetDragEffects(HTREEITEM item, DROPEFFECT dataEffects)
{
    const DirEntryRefCountPtr entry = GetItemEntry(item);
    if (entry.IsNull() || entry->IsRootPath())
        return DROPEFFECT_NONE;
    const std::int32_t kind = entry->GetKind();
    const bool specialRoot = kind == kEntryDesktop || kind == kEntryComputer || kind == kEntryNetwork ||
                             kind == kEntryOfflineMedia;
    DROPEFFECT effects = DROPEFFECT_COPY;
    if (ClassifyItem(item) == ItemClass::Plain)
        effects |= DROPEFFECT_LINK;
    if (!specialRoot && !entry->IsReadOnly())
        effects |= DROPEFFECT_MOVE;
    return effects & dataEffects;
}

void CFolderTreeCtrl::OnBeginDrag(const NMTREEVIEWW& info)
{
    HTREEITEM item = info.itemNew.hItem;
    const DirEntryRefCountPtr entry = item ? GetItemEntry(item) : DirEntryRefCountPtr{};
    if (entry.IsNull())
        return;
    // Ownership of the data object depends on the path taken: DoDragDrop takes it over, while the
    // two paths that never start a drag must delete it here.
    auto* data = new DirEntriesDataObject;
    CDirRefTable entries;
    entries.Add(entry);
    if (data->SetDirEntries(entries)) {
        data->SetSourceWindow(this);
        const DROPEFFECT allowed = GetDragEffects(item, data->GetAllowedEffects());
        if (allowed == DROPEFFECT_NONE) {
            delete data;
        } else {
            if (m_browser)
                m_browser->NotifyDragStart();
            // The dragged folder stays highlighted while the drag runs.
            SelectDropTarget(item);
            // DoDragDrop returns when the drag is over, so the flag is set exactly while a drag
            // from this control is running. OnDrop reads it to tell such a drag from one that came
            // from elsewhere.
            m_dragSource = TRUE;
            DoDragDrop(this, data, allowed); // the drag owns the data
            m_dragSource = FALSE;
            SelectDropTarget(nullptr);
        }
    } else {
        delete data;
    }
    // Reached also when no drag was started, so the frame may hear of an end without a start
    // before it.
    if (m_browser)
        m_browser->NotifyDragEnded();
}

BOOL CFolderTreeCtrl::OnDoubleClick()
{
    UINT flags = 0;
    HTREEITEM item = HitTest(GetLastClickPoint(), &flags);
    if (!item || !(flags & TVHT_ONITEM))
        return FALSE;
    const DirEntryRefCountPtr entry = GetItemEntry(item);
    if (entry.IsNull() || entry->IsFolder(1, true, true))
        return FALSE; // folders expand or collapse as usual
    if (entry->IsImage()) {
        const DirEntryRefCountPtr folder = entry->GetParent();
        // The viewer receives the whole folder so that it can step on from the opened image, and
        // the index tells it where to begin. If the image is third in the sorted list, the index
        // is 2; if it is not found, the viewer starts at 0.
        CDirRefTable list = ListFolderEntries(m_browser ? m_browser->GetDataManager() : nullptr, folder);
        int index = 0;
        for (int i = 0; i < list.GetCount(); ++i)
            if (DirEntryRefCountPtr other = list.GetAt(i); !other.IsNull() && other->IsSameAsset(entry))
                index = i;
        // An unreadable folder or a missing data manager yields an empty list. The image is then
        // passed alone, which fits the index that stayed 0.
        if (list.GetCount() == 0)
            list.Add(entry);
        if (m_browser)
            m_browser->OpenViewer(list, index, 0, 0, 1, 0, 0);
        return TRUE;
    }
    const std::u16string path = entry->GetPath();
    if (path.empty())
        return TRUE;
    // The fallback runs only when the first attempt fails because no program is associated with
    // the file; other failures end here. The error code must be read directly after the failed
    // call, before another call can overwrite it.
    if (ShellOpenerSlot())
        ShellOpenerSlot()(path);
    else if (!ShellOpenFile(GetSafeHwnd(), path) && GetLastError() == SE_ERR_NOASSOC)
        ShellOpenWithFallback(GetSafeHwnd(), path);
    return TRUE;
}
