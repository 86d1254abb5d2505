// The file commands' bodies the folder, favourites and private-folder trees share: delete through
// a file operation, cut and copy to the clipboard, paste into a folder of the tree.

#include "browser/CBaseFolderTreeCtrl.h"
#include "browser/CCopyPaste.h"
#include "browser/CCutPasteDataSource.h"
#include "browser/CFolderTree.h"
#include "browser/CViewFilter.h"
#include "browser/IBrowser.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CFileOperation.h"
#include "options/COptions.h"
#include "platform/window/WindowFunctions.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace {

// GetKeyState sets the high bit while a key is held; masking with 0x8000 drops the low bit, which
// is only the toggle state.
bool KeyDown(int vk)
{
    return (GetKeyState(vk) & 0x8000) != 0;
}

} // namespace

// The drop highlight wins over the selection, so a command acts on the highlighted row while there
// is one. A highlighted item without data falls back to the selection, and the result is null when
// that has no data either.
HTREEITEM CBaseFolderTreeCtrl::GetCurrentItem()
{
    HTREEITEM item = GetDropHilightItem();
    if (!item || !GetItemData(item))
        item = GetSelectedItem();
    return item && GetItemData(item) ? item : nullptr;
}

DirEntryRefCountPtr CBaseFolderTreeCtrl::GetCurrentEntry()
{
    return GetItemEntry(GetCurrentItem());
}

// Gives an empty string as long as no folder tree is attached.
std::u16string CBaseFolderTreeCtrl::ShownName(CFolderTreeNode* node)
{
    return m_folderTree ? m_folderTree->GetNodeDisplayName(node) : std::u16string();
}

// Builds a one-entry delete operation and runs it through the data manager. True means that the
// operation ran and reported 0; a missing entry, manager, parent or source returns false before
// anything is touched.
bool CBaseFolderTreeCtrl::DeleteItemEntry(HTREEITEM item)
{
    DirEntryRefCountPtr entry = GetItemEntry(item);
    CDataManager* manager = m_browser ? m_browser->GetDataManager() : nullptr;
    if (entry.IsNull() || !manager)
        return false;
    COptions* options = m_browser->GetOptions();
    // Without readable options these values stand: use the recycle bin and ask in each case.
    bool useTrash = true, confirmFolder = true, confirmFile = true, confirmReadOnly = true;
    if (options) {
        auto ref = options->GetFileOperationOptions();
        auto guard = ref.GetGuard();
        // The options are read only while the guard holds the lock, and a null group leaves the
        // defaults above in place.
        if (const CFileOperationOptions* group = guard.Lock()) {
            useTrash = group->UseRecycleBin != 0;
            confirmFolder = group->ConfirmDirectoryDelete != 0;
            confirmFile = group->ConfirmDelete != 0;
            confirmReadOnly = group->ConfirmReadOnly != 0;
        }
    }
    DirEntryRefCountPtr parent = entry->GetParent(false);
    ISaverDataManager& saver = *manager;
    SaverEntryPtr source = saver.GetDirEntryFromPath(entry->GetPath(false));
    // The parent is needed as the destination and the source as the operation's entry, so either
    // one missing ends the command, after the drop highlight is cleared.
    if (parent.IsNull() || !source) {
        SelectDropTarget(nullptr);
        return false;
    }
    CFileOperation set(manager);
    set.ownerWindow = GetSafeHwnd();
    set.kind = FileOperationKind::Delete;
    set.AddEntry(source);
    set.destination = parent->GetPath(false);
    set.destinationEntry = saver.GetDirEntryFromPath(set.destination);
    // Shift and Control are sampled here, as the operation is built, and not when the command was
    // first chosen.
    set.flags = FolderTreeDeleteFlags(useTrash, confirmFolder, confirmFile, confirmReadOnly,
                                      entry->IsFolder(1, false, true), KeyDown(VK_SHIFT), KeyDown(VK_CONTROL));
    // The selection is browsed again once the item goes; a delete that fails or is cancelled
    // leaves it as it was.
    SetRebrowseOnRemove(TRUE);
    // Folder watching is off just for the operation itself. The resume below runs for success and
    // failure alike, so the two calls stay paired.
    m_browser->SuspendFolderWatching();
    // Starting from -1 makes an operation that never writes its result count as failed, since
    // success needs exactly 0.
    int result = -1;
    const bool done = manager->ExecuteOperation(set, nullptr, &result) && result == 0;
    m_browser->ResumeFolderWatching();
    // Even a reported success is checked against the entry: if it still exists, its item stays and
    // the rebrowse request is withdrawn.
    if (!done || entry->Exists(true))
        SetRebrowseOnRemove(FALSE);
    SelectDropTarget(nullptr);
    GetView()->setFocus();
    return done;
}

// Wraps the entry in a one-element table for PutEntriesOnClipboard; cut is passed on to tell a
// move from a copy. A null entry leaves the clipboard untouched.
bool CBaseFolderTreeCtrl::PutEntryOnClipboard(const DirEntryRefCountPtr& entry, bool cut)
{
    if (entry.IsNull())
        return false;
    CDirRefTable entries;
    entries.Add(entry);
    return PutEntriesOnClipboard(GetSafeHwnd(), entries, cut, false);
}

// Answers whether a paste could start, without starting it. The node must accept a paste, and the
// clipboard must yield paths to ReadPastePaths.
bool CBaseFolderTreeCtrl::ClipboardPastesInto(HTREEITEM item)
{
    CFolderTreeNode* node = item ? reinterpret_cast<CFolderTreeNode*>(GetItemData(item)) : nullptr;
    if (!node || !m_folderTree || !m_folderTree->CanPasteItem(node))
        return false;
    const QClipboard* clipboard = QApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
    // The paths and the effect are filled only because ReadPastePaths needs somewhere to put them;
    // the caller gets just the yes or no.
    std::vector<std::u16string> paths;
    DWORD effect = 0;
    return data && m_browser && m_browser->GetDataManager() && ReadPastePaths(*data, paths, effect);
}

bool CBaseFolderTreeCtrl::PasteClipboardInto(const DirEntryRefCountPtr& folder)
{
    if (folder.IsNull() || !m_browser || !m_browser->GetDataManager())
        return false;
    // The count is required by the call and then dropped; the return value alone reports the
    // outcome.
    int pasted = 0;
    return CCopyPaste::Paste(m_browser->GetDataManager(), m_browser, GetSafeHwnd(), folder, &pasted, true);
}

// Passes the result of a drop on to the browser, one list at a time and skipping empty ones:
// replaced, deleted, added, then changed. Afterwards it refreshes the view if the target is among
// the folders being shown.
void CBaseFolderTreeCtrl::AnnounceDrop(const DirEntryRefCountPtr& target, DROPEFFECT effect,
                                       const CDirRefTable& changed, const CDirRefTable& sources,
                                       const CDirRefTable& added, const CDirRefTable& replaced)
{
    if (target.IsNull() || !m_browser)
        return;
    if (!target->IsFolder(0, true, true)) {
        // An archive shown as a folder announces nothing, unless its node follows shortcuts.
        CFolderTreeNode* node = m_folderTree ? m_folderTree->GetNodeForEntry(target) : nullptr;
        if (!node || !m_folderTree->FollowsShortcuts(node))
            return;
    }
    // Other effects, such as a link, skip the four lists but still reach the refresh check below.
    if (effect == DROPEFFECT_COPY || effect == DROPEFFECT_MOVE) {
        if (replaced.GetCount() > 0)
            m_browser->OnDirEntriesReplaced(replaced, nullptr);
        // The drop lists as removed only the moved files whose old places are gone.
        if (sources.GetCount() > 0)
            m_browser->OnDirEntriesDeleted(sources);
        if (added.GetCount() > 0)
            m_browser->OnDirEntriesAdded(target, added, 1);
        if (changed.GetCount() > 0)
            m_browser->OnDirEntriesChanged(changed);
    }
    // The folder shown gets what was dropped into it.
    if (CViewFilter* scope = m_browser->GetViewFilter(); scope && (scope->GetKind() & (0x1 | 0x10))) {
        for (const DirEntryRefCountPtr& folder : scope->GetFolders()) {
            // The comparison is by asset and not by pointer, so a different entry object for the
            // same folder still matches. One refresh covers the whole view, hence the break.
            if (!folder.IsNull() && folder->IsSameAsset(target)) {
                m_browser->Refresh();
                break;
            }
        }
    }
}
