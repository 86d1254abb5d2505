// The frame's private-folder commands: open, close everywhere, create a new private folder, move
// the selection into it and restore items from it to a folder.

#include "browser/CFavoritesTreeCtrl.h"
#include "browser/CPrivateFolderDialogs.h"
#include "browser/ReadOptionGroup.h"
#include "manage/CBrowser.h"
#include "manage/CFramePaneBar.h"
#include "filemodel/data/CDataManager.h"
#include "options/COptions.h"
#include "platform/base/CString.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/CNoShowMessageBox.h"

namespace {

// Binds the private-folder command ids to handlers and update handlers on the frame, and carries
// out the two that move files. Both movers work through the entry returned by PrivateRoot:
// restoring takes its items from PrivateRestoreSources, adding takes them from the focused pane.
// Each asks the user first, then suspends the folder watchers, handles the entries one by one,
// resumes the watchers and refreshes the private tree and the frame. Registration depends on
// m_privateFolders, so that pane must exist before RegisterPrivateFolderCommands runs.
constexpr UINT FILE_ADDTOPRIVATE = 21261;
constexpr UINT FILE_RESTOREFROMPRIVATE = 21260;
constexpr UINT kMoveWarningText = 12240;
constexpr UINT kMoveWarningCheck = 12241;
constexpr UINT kMoveWarningTitle = 12242;
constexpr int kWarningIcon = 32515;
constexpr UINT kMoveFailedFormat = 973;
constexpr int kRemovableDrive = 2;
constexpr int kOpticalDrive = 5;

/// Whether the entry lies in the private folder: below its root, or inside one of its containers
/// (whose entries hang below the container file, not below the root).
bool InPrivateFolder(const DirEntryRefCountPtr& entry, const DirEntryRefCountPtr& root)
{
    // A null entry counts as outside, so a caller that needs a real entry has to test for null
    // itself.
    if (entry.IsNull())
        return false;
    if (!root.IsNull() && root->HoldsPrivateItem(entry->GetPath(false)))
        return true;
    // The walk starts at the entry itself, so the private root also counts as lying in the private
    // folder.
    DirEntryRefCountPtr above = entry;
    // The bound ends the walk even if the parent chain never reaches a null entry; an entry with
    // no private root among the first 256 steps counts as outside.
    for (int depth = 0; depth < 256 && !above.IsNull(); ++depth) {
        if (above->GetKind() == kEntryPrivateRoot)
            return true;
        above = above->GetParent(false);
    }
    return false;
}

/// Whether a folder of the folder tree can be moved into the private folder: no computer,
/// network, offline media or library root, nothing of a catalogued disc, nothing of a library.
bool FolderGoesIntoPrivateFolder(const DirEntryRefCountPtr& folder)
{
    // The folder is used without a null test, so callers check IsNull first.
    const std::int32_t kind = folder->GetKind();
    if (kind == kEntryComputer || kind == kEntryNetwork || kind == kEntryOfflineMedia || kind == kEntryLibraries)
        return false;
    if (folder->GetFolderKind() == kFolderOfflineDisc || folder->IsShellLibrary())
        return false;
    // Only an entry that is a folder has its parent looked up. For anything else the parent stays
    // null and the library test below lets it through.
    const DirEntryRefCountPtr parent = folder->IsFolder(0) ? folder->GetParent(false) : DirEntryRefCountPtr();
    return parent.IsNull() || !parent->IsShellLibrary();
}

// Gives a null entry when the frame has no data manager; callers test for that before using the
// root.
DirEntryRefCountPtr PrivateRoot(CBrowser& frame)
{
    CDataManager* data = frame.GetDataManager();
    return data ? data->GetPrivateFolderRoot() : DirEntryRefCountPtr();
}

} // namespace

void CBrowser::RegisterPrivateFolderCommands()
{
    // Without the pane none of the commands is registered, which is why the open, close and create
    // handlers can use m_privateFolders without testing it.
    if (!m_privateFolders)
        return;
    OnCommand(CPrivateFolderTreeCtrl::PFT_OPENPRIVATEFOLDER, [this] { m_privateFolders->OnOpenPrivateFolder(); });
    OnCommand(CPrivateFolderTreeCtrl::PFT_CLOSEPRIVATEFOLDER,
              [] { CPrivateFolderTreeBar::CloseBrowsedPrivateFolders(); });
    OnCommand(CPrivateFolderTreeCtrl::PFT_UNLOCKPRIVATEFOLDER, [this] {
        DirEntryRefCountPtr root = PrivateRoot(*this);
        if (root.IsNull())
            return;
        root->CreatePrivateFolder();
        // The new folder changes what the tree and the bar have to show, so both are brought up to
        // date after the creation, not before.
        if (CPrivateFolderTreeCtrl* tree = m_privateFolders->GetPrivateTreeCtrl())
            tree->RefreshModel();
        m_privateFolders->UpdateButtons();
    });
    // The state is read afresh at each update. A missing root counts as locked, which leaves open
    // and create enabled and close disabled. The update handlers hold a copy of this lambda,
    // because the local one is gone once registration returns.
    const auto unlocked = [this] {
        DirEntryRefCountPtr root = PrivateRoot(*this);
        return !root.IsNull() && root->IsPrivateFolderUnlocked();
    };
    OnUpdateCommandUI(CPrivateFolderTreeCtrl::PFT_OPENPRIVATEFOLDER,
                      [unlocked](CCmdUI* state) { state->Enable(!unlocked()); });
    OnUpdateCommandUI(CPrivateFolderTreeCtrl::PFT_UNLOCKPRIVATEFOLDER,
                      [unlocked](CCmdUI* state) { state->Enable(!unlocked()); });
    OnUpdateCommandUI(CPrivateFolderTreeCtrl::PFT_CLOSEPRIVATEFOLDER,
                      [unlocked](CCmdUI* state) { state->Enable(unlocked()); });
    OnCommand(FILE_ADDTOPRIVATE, [this] { OnFileAddToPrivate(); });
    OnCommand(FILE_RESTOREFROMPRIVATE, [this] { OnFileRestoreFromPrivate(); });
    OnUpdateCommandUI(FILE_RESTOREFROMPRIVATE,
                      [this](CCmdUI* state) { state->Enable(PrivateRestoreSources().GetCount() > 0 ? TRUE : FALSE); });
    OnUpdateCommandUI(FILE_ADDTOPRIVATE, [this](CCmdUI* state) {
        const int pane = GetFileCommandPane();
        const CDirRefTable entries = FileCommandEntries(pane);
        const DirEntryRefCountPtr root = PrivateRoot(*this);
        bool enabled = entries.GetCount() > 0;
        // One unsuitable entry disables the command for the whole selection. The null test stands
        // before the others so that they never run on a null entry, and the folder rules apply
        // only when the folder tree supplies the entries.
        for (const DirEntryRefCountPtr& entry : entries)
            enabled = enabled && !entry.IsNull() && !InPrivateFolder(entry, root) && !entry->IsSpecialRoot() &&
                      (pane != kPaneFolderTree || FolderGoesIntoPrivateFolder(entry));
        state->Enable(enabled ? TRUE : FALSE);
    });
}

// Decides both whether the restore command is enabled and what it works on, so the two agree. An
// empty table means there is nothing to restore, which includes a missing or locked private
// folder.
CDirRefTable CBrowser::PrivateRestoreSources()
{
    CDirRefTable sources;
    const DirEntryRefCountPtr root = PrivateRoot(*this);
    if (root.IsNull() || !root->IsPrivateFolderUnlocked())
        return sources;
    CDirRefTable candidates;
    // With the private tree focused the candidate is its current entry alone; with any other pane
    // focused the file list supplies them.
    if (GetFileCommandPane() == kPanePrivateFolders) {
        if (CPrivateFolderTreeCtrl* tree = m_privateFolders ? m_privateFolders->GetPrivateTreeCtrl() : nullptr)
            if (DirEntryRefCountPtr current = tree->GetCurrentEntry(); !current.IsNull())
                candidates.Add(current);
    } else {
        candidates = FileCommandEntries(kPaneFileList);
    }
    for (const DirEntryRefCountPtr& entry : candidates) {
        // One item from elsewhere (or the root itself) offers nothing to restore.
        if (entry.IsNull() || !root->HoldsPrivateItem(entry->GetPath(false)))
            return {};
        sources.Add(entry);
    }
    return sources;
}

void CBrowser::OnFileRestoreFromPrivate()
{
    // The sources are gathered again here instead of being kept from the last update, since the
    // selection or the lock may have changed since then.
    const CDirRefTable sources = PrivateRestoreSources();
    const DirEntryRefCountPtr root = PrivateRoot(*this);
    if (sources.GetCount() == 0 || root.IsNull())
        return;
    // Back where the first item came from, else to the pictures folder.
    std::u16string proposed = root->GetPrivateItemOrigin(sources.GetAt(0)->GetPath(false));
    // Cuts the file name off the stored origin: "/photos/trip/a.jpg" has its last slash at index
    // 12 and becomes "/photos/trip". For "/a.jpg" the slash is at 0 and one character is kept,
    // giving "/" and not an empty path. An origin without a slash is cleared, which leads to the
    // fallback below.
    if (const std::size_t slash = proposed.find_last_of(u'/'); slash != std::u16string::npos)
        proposed.resize(slash == 0 ? 1 : slash);
    else
        proposed.clear();
    if (proposed.empty())
        proposed = orquil::text::Utf8ToUtf16(orquil::SpecialFolderPath(orquil::SpecialFolder::MyPictures).string());
    CRestorePrivateFolderFilesDlg dialog(proposed, GetDataManager(), this);
    // Cancelling or leaving the folder empty ends the command before the watchers are touched, so
    // nothing needs resuming.
    if (dialog.DoModal() != IDOK || dialog.GetFolder().empty())
        return;
    const std::u16string destination = dialog.GetFolder();
    // The result is the number of watchers that were running and are now stopped. With 0 the
    // resume below is skipped, so a frame that watched nothing does not start watching. The list
    // of watched folders survives the suspension, and resuming starts from it.
    const int suspended = SuspendFolderWatching();
    int failure = 0;
    // A failure does not stop the loop; the remaining items are still tried. Only the first
    // nonzero result is kept, so results of 0, -3 and -5 leave -3.
    for (const DirEntryRefCountPtr& entry : sources)
        if (const int result = root->RestoreFromPrivateFolder(entry->GetPath(false), destination);
            result != 0 && failure == 0)
            failure = result;
    if (suspended)
        ResumeFolderWatching();
    if (CPrivateFolderTreeCtrl* tree = m_privateFolders ? m_privateFolders->GetPrivateTreeCtrl() : nullptr)
        tree->RefreshModel();
    Refresh();
    // These five results end without a message. The add command keeps a similar list that also
    // holds -18, so a change to one list does not reach the other.
    if (failure != 0 && failure != -19 && failure != -16 && failure != -11 && failure != -7) {
        CString text;
        text.Format(orquil::lang::LoadString(kMoveFailedFormat).c_str(), destination.c_str());
        MessageBoxW(GetSafeHwnd(), reinterpret_cast<LPCWSTR>(text.GetString()),
                    reinterpret_cast<LPCWSTR>(orquil::lang::LoadString(kMoveWarningTitle).c_str()),
                    MB_OK | MB_ICONWARNING);
    }
}

void CBrowser::OnFileAddToPrivate()
{
    // The focused pane's selection: a folder tree's current folder, else the list's items.
    const int pane = GetFileCommandPane();
    const CDirRefTable entries = FileCommandEntries(pane);
    // For the folder tree one unsuitable folder ends the command here, before the warning is shown
    // or the private folder is unlocked.
    if (pane == kPaneFolderTree)
        for (const DirEntryRefCountPtr& entry : entries)
            if (entry.IsNull() || entry->IsSpecialRoot() || !FolderGoesIntoPrivateFolder(entry))
                return;
    DirEntryRefCountPtr root = PrivateRoot(*this);
    if (entries.GetCount() == 0 || root.IsNull() || !m_privateFolders)
        return;
    COptions* options = GetFrameOptions();
    // The warning also appears when the frame has no options to read the setting from.
    const bool warn =
        !options || ReadOptionGroup(
                        options->GetFileOperationOptions(),
                        [](const CFileOperationOptions& o) { return o.GetShowMoveToPrivateFolderWarning(); }, 1u) != 0;
    if (warn) {
        COkCancelNoShowMessageBox box(kMoveWarningText, kMoveWarningCheck, kMoveWarningTitle, kWarningIcon, FALSE, this,
                                      0, 0, FALSE);
        const INT_PTR answer = box.DoModal();
        // The checkbox is stored before the answer is looked at, so it takes effect even when the
        // user cancels. The guard lives only in this block and is released before the work goes
        // on.
        if (box.IsDontShowChecked() && options) {
            auto guard = options->GetFileOperationOptions().GetGuard();
            if (CFileOperationOptions* group = guard.Lock())
                group->SetShowMoveToPrivateFolderWarning(0);
        }
        if (answer != IDOK)
            return;
    }
    if (!root->IsPrivateFolderUnlocked())
        root->UnlockPrivateFolder();
    // Success is judged by asking for the state again; if the folder is still locked, nothing is
    // added.
    if (!root->IsPrivateFolderUnlocked())
        return;
    // What comes from a removable or optical volume is copied: the originals stay there.
    bool copy = false;
    for (const DirEntryRefCountPtr& entry : entries)
        if (DirEntryRefCountPtr parent = entry.IsNull() ? DirEntryRefCountPtr() : entry->GetParent(false);
            !parent.IsNull()) {
            const int drive = parent->GetDriveType();
            // One flag serves the whole batch: with drive types 3, 2 and 3 the second entry sets
            // it, and all three entries are copied. An entry without a parent does not affect it.
            copy = copy || drive == kRemovableDrive || drive == kOpticalDrive;
        }
    const int suspended = SuspendFolderWatching();
    int failure = 0;
    for (const DirEntryRefCountPtr& entry : entries)
        if (!entry.IsNull())
            if (const int result = root->AddToPrivateFolder(entry->GetPath(false), copy); result != 0 && failure == 0)
                failure = result;
    if (suspended)
        ResumeFolderWatching();
    if (CPrivateFolderTreeCtrl* tree = m_privateFolders->GetPrivateTreeCtrl())
        tree->RefreshModel();
    // The unlock above may have changed the folder's state, so the buttons are updated even if
    // every entry failed.
    m_privateFolders->UpdateButtons();
    Refresh();
    if (failure != 0 && failure != -19 && failure != -18 && failure != -16 && failure != -11 && failure != -7) {
        CString text;
        // Uses the same format as the restore command, with a loaded text in the place where that
        // one puts the destination path.
        text.Format(orquil::lang::LoadString(kMoveFailedFormat).c_str(), orquil::lang::LoadString(17297).c_str());
        MessageBoxW(GetSafeHwnd(), reinterpret_cast<LPCWSTR>(text.GetString()),
                    reinterpret_cast<LPCWSTR>(orquil::lang::LoadString(kMoveWarningTitle).c_str()),
                    MB_OK | MB_ICONWARNING);
    }
}
