// Renaming a folder in place and creating a new folder whose name is edited at once.

#include "browser/CBaseFolderTreeCtrl.h"
#include "browser/FileListCommandServices.h"
#include "browser/FileNameCheck.h"
#include "browser/IBrowser.h"
#include "core/SystemVersion.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CFileOperation.h"
#include "imageio/NewFolderAndShortcut.h"

#include <QLineEdit>

namespace {

/// The system's limits: a name of at most 255 bytes, a path of at most 4095.
constexpr int kNameLimit = 255;
constexpr int kPathLimit = 4095;

// An installed validation service decides alone; the built-in check runs only when there is none.
bool NameIsValid(HWND owner, const std::u16string& name)
{
    if (auto& validate = GetFileListCommandServices().validateFileName)
        return validate(owner, name);
    return orquil::browser::IsAcceptableFileName(name);
}

// For example /a/b.zip gives b.zip. A path without a slash comes back whole, and one ending in a
// slash gives an empty name.
std::u16string FileNamePart(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

} // namespace

// Escape is only noted here for OnEndLabelEdit. Returning FALSE lets the key travel on, so the
// editor still closes by itself.
BOOL CBaseFolderTreeCtrl::PreTranslateEditKey(int virtualKey)
{
    if (virtualKey == 0x1B)
        m_editCancelled = TRUE;
    return FALSE;
}

// Returning 1 refuses the edit, which is what an item without a parent gets; 0 lets it go ahead.
LRESULT CBaseFolderTreeCtrl::OnBeginLabelEdit(NMTVDISPINFOW* info)
{
    HTREEITEM item = info->item.hItem;
    HTREEITEM parent = GetParentItem(item);
    if (!parent) {
        SelectDropTarget(nullptr);
        return 1;
    }
    // Clears an Escape left from an earlier edit, which would otherwise cancel this one.
    m_editCancelled = FALSE;
    const DirEntryRefCountPtr parentEntry = GetItemEntry(parent);
    const int parentLength = parentEntry.IsNull() ? 0 : static_cast<int>(parentEntry->GetPath(false).size());
    // The name must fit behind the parent's path and a slash. A parent path of length 4000 leaves
    // 4095 - 4000 - 1 = 94, a short one leaves the full 255, and the lower bound of 1 keeps the
    // limit positive for very long parents.
    LimitEditText(std::max(1, std::min(kNameLimit, kPathLimit - parentLength - 1)));
    if (QLineEdit* editor = GetEditControl()) {
        const std::u16string text = GetItemText(item);
        editor->setText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size())));
        editor->selectAll();
    }
    return 0;
}

// Checks the typed name, renames through a file operation and returns 1 only when that succeeded,
// so the control keeps the new label. With 0 the old label stays. A bad name reopens the editor
// directly, a failed operation reopens it through a timer.
LRESULT CBaseFolderTreeCtrl::OnEndLabelEdit(NMTVDISPINFOW* info)
{
    HTREEITEM item = info->item.hItem;
    QLineEdit* editor = GetEditControl();
    std::u16string text = editor ? editor->text().toStdU16String() : std::u16string();
    CFolderTreeNode* node = reinterpret_cast<CFolderTreeNode*>(info->item.lParam);
    DirEntryRefCountPtr entry = node ? m_folderTree->GetNodeEntry(node) : DirEntryRefCountPtr();
    DirEntryRefCountPtr parent = entry.IsNull() ? DirEntryRefCountPtr() : entry->GetParent(false);
    if (entry.IsNull() || !GetParentItem(item) || parent.IsNull()) {
        SelectDropTarget(nullptr);
        return 0;
    }
    // A null text is the control's own sign of a cancelled edit, so it counts the same as a noted
    // Escape.
    if (m_editCancelled || info->item.pszText == nullptr) {
        m_editCancelled = FALSE;
        SelectDropTarget(nullptr);
        return 0;
    }
    const std::u16string shown = ShownName(node);
    // An unchanged name ends here, before any file operation is built.
    if (text == shown) {
        SelectDropTarget(nullptr);
        return 0;
    }
    // An archive shown as a folder, and a shortcut shown as its target's folder, keep their
    // extension.
    const std::u16string fileName = FileNamePart(entry->GetPath(false));
    // A difference between the file name and the shown name means that the extension is hidden.
    // For photos.zip shown as photos, typing trip gives trip.zip. If the whole name is shown, the
    // user edits the extension too and nothing is added.
    if ((!entry->IsFolder(0, false, true) || entry->IsShortcut()) && !fileName.empty() &&
        CompareNamesLogical(fileName.c_str(), shown.c_str()) != 0) {
        const size_t dot = fileName.find_last_of(u'.');
        if (dot != std::u16string::npos)
            text += fileName.substr(dot);
    }
    if (text.empty() || !NameIsValid(GetSafeHwnd(), text)) {
        EditLabel(item);
        return 0;
    }
    CDataManager* manager = m_browser ? m_browser->GetDataManager() : nullptr;
    bool renamed = false;
    if (manager) {
        ISaverDataManager& saver = *manager;
        SaverEntryPtr source = saver.GetDirEntryFromPath(entry->GetPath(false));
        if (source) {
            CFileOperation set(manager);
            set.ownerWindow = GetSafeHwnd();
            set.kind = FileOperationKind::Rename;
            set.AddEntry(source);
            set.destination = parent->GetPath(false);
            set.destinationEntry = saver.GetDirEntryFromPath(set.destination);
            set.newName = text;
            set.flags = CFileOperation::kConfirmExtensionChange;
            auto& services = GetFileListCommandServices();
            // The background engine is paused before folder watching stops and resumed after it
            // restarts, so the two pairs nest around the operation.
            if (services.pauseBackgroundEngine)
                services.pauseBackgroundEngine();
            m_browser->SuspendFolderWatching();
            int result = -1;
            renamed = manager->ExecuteOperation(set, nullptr, &result) && result == 0;
            m_browser->ResumeFolderWatching();
            if (services.resumeBackgroundEngine)
                services.resumeBackgroundEngine();
        }
    }
    if (renamed) {
        // The node takes its new name first, so the sort below does not run ahead of it.
        m_folderTree->RefreshNodeName(node);
        SelectDropTarget(nullptr);
        if (HTREEITEM parentItem = GetParentItem(item))
            SortChildrenCB(parentItem, &CBaseFolderTreeCtrl::CALLBACK_CompareFolderItems, reinterpret_cast<LPARAM>(this));
        GetView()->setFocus();
        m_browser->NotifyFoldersRefresh(1);
        return 1;
    }
    // The editor is reopened from OnTimerEvent, after this handler has returned. The item is
    // remembered because the timer message carries only an id.
    m_itemToReEdit = item;
    SetTimer(GetSafeHwnd(), kTimerReEdit, 1);
    GetView()->setFocus();
    return 0;
}

// Makes the folder on disk at once, then announces it and waits for its tree item. The name is
// edited later: OnTimerEvent opens the editor as soon as m_itemToEdit is set.
void CBaseFolderTreeCtrl::CreateNewFolder()
{
    HTREEITEM item = GetDropHilightItem();
    if (!item)
        item = GetSelectedItem();
    if (!item || !GetItemData(item))
        return;
    DirEntryRefCountPtr folder = GetItemEntry(item);
    CDataManager* manager = m_browser ? m_browser->GetDataManager() : nullptr;
    if (folder.IsNull() || !manager)
        return;
    Expand(item, TVE_EXPAND);
    ISaverDataManager& saver = *manager;
    SaverEntryPtr target = saver.GetDirEntryFromPath(folder->GetPath(true));
    std::u16string newPath;
    // The leading colons pick the free function that makes the folder; without them the name would
    // find this method. An empty path counts as failure.
    if (!target || !::CreateNewFolder(target, newPath) || newPath.empty())
        return;
    // Directly under the private folder root the entry is looked up by path alone, elsewhere with
    // its parent folder.
    DirEntryRefCountPtr created = folder->IsPrivateFolderRoot() ? manager->GetDirEntryFromPath(newPath, {})
                                                                : manager->GetDirEntryFromPathString(newPath, folder);
    if (created.IsNull())
        return;
    // Both fields are set before the announcement, so they are ready if the new item is inserted
    // during that call.
    m_newFolderPending = TRUE;
    m_newFolderEntry = created;
    SelectDropTarget(nullptr);
    CDirRefTable added;
    added.Add(created);
    // An installed broadcast service takes the place of the notice to this browser, so the
    // addition is sent by one route, not both.
    if (auto& broadcast = GetFileListCommandServices().broadcastAdded)
        broadcast(folder, added, 1);
    else
        m_browser->OnDirEntriesAdded(folder, added, 1);
    SetTimer(GetSafeHwnd(), kTimerNewFolder, 100);
}

// Returns TRUE for the two timers started in this code, whether or not there was anything to edit,
// and FALSE for other ids.
BOOL CBaseFolderTreeCtrl::OnTimerEvent(UINT_PTR id)
{
    if (id == kTimerNewFolder) {
        // Until the item turns up the timer keeps ticking every 100 ms. Taking the item out with
        // exchange means a later tick can't edit it a second time.
        if (m_itemToEdit) {
            HTREEITEM item = std::exchange(m_itemToEdit, nullptr);
            KillTimer(GetSafeHwnd(), kTimerNewFolder);
            EditLabel(item);
        }
        return TRUE;
    }
    if (id == kTimerReEdit) {
        KillTimer(GetSafeHwnd(), kTimerReEdit);
        // The timer fires once. IsItem guards against an item that was removed between the failed
        // rename and this tick.
        if (HTREEITEM item = std::exchange(m_itemToReEdit, nullptr); IsItem(item))
            EditLabel(item);
        return TRUE;
    }
    return FALSE;
}
