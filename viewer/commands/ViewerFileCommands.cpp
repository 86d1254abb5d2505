// The viewer's file commands on the entry it shows: delete (to the Trash or for good), rename,
// describe, tag, and copy or move to another folder.

#include "viewer/Viewer.h"
#include "viewer/ViewerOptionsAccess.h"

#include "shell/services/RenameFileDialog.h"
#include "shell/services/ShellConstants.h"
#include "manage/IBrowserFrameHost.h"
#include "browser/CCopyPaste.h"
#include "browser/FileListCommandServices.h"
#include "manage/MetadataEditDialogs.h"
#include "core/DebugPrint.h"
#include "edit/CEditMgr.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CExtensionTable.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CFileOperation.h"
#include "options/COptions.h"
#include "options/FileOperationOptions.h"
#include "options/ViewerOptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CWnd.h"
#include "viewer/commands/ViewerCommandHooks.h"
#include "viewer/commands/ViewerCommandIds.h"
#include "shell/services/IShellDataManager.h"
#include "shell/services/OptionGroupAccess.h"
#include "imageview/ImageView.h"

#include <QFileDialog>

#include <filesystem>
#include <system_error>

namespace {

// Keeps what follows the last slash: "/pics/a.jpg" gives "a.jpg". A path without a slash is its
// own name, and one that ends in a slash gives an empty name.
std::u16string FileCommandName(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// The counterpart of FileCommandName. An empty result means the path has no slash, and
// CopyOrMoveCurrent treats an empty folder as no choice at all.
std::u16string FileCommandFolder(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u'/');
    if (slash == std::u16string::npos)
        return {};
    // A slash at index 0 is the root itself: "/a.jpg" must give "/", where cutting before the
    // slash would leave an empty string. "/pics/a.jpg" gives "/pics".
    return slash == 0 ? u"/" : path.substr(0, slash);
}

// The extension from the last dot on, when that dot is not the name's first character.
std::u16string RenameExtensionOf(const std::u16string& name)
{
    // "a.tar.gz" gives ".gz", while ".profile" and "readme" give an empty string. The dot belongs
    // to the result, so it can be cut off or put back as it is.
    const std::size_t dot = name.find_last_of(u'.');
    return dot == std::u16string::npos || dot == 0 ? std::u16string() : name.substr(dot);
}

bool FileCommandFileExists(const std::u16string& path)
{
    // With an error code passed in, a failing query does not throw: a file that is gone or can't
    // be examined counts as absent, and so does a folder.
    std::error_code error;
    return std::filesystem::is_regular_file(std::filesystem::path(orquil::text::Utf16ToUtf8(path)), error);
}

bool DeleteKeyDown(int key)
{
    // The high bit of the state tells that the key is held. The low bit is the toggle state and
    // must not count, hence the mask.
    return (GetKeyState(key) & 0x8000) != 0;
}

// Takes one way or the other: with a frame host the news goes out through it, without one this
// viewer's own handler is called directly.
void BroadcastViewerDeleted(Viewer& viewer, const CDirRefTable& entries)
{
    if (IBrowserFrameHost* host = IBrowserFrameHost::Get())
        host->BroadcastDirEntriesDeleted(entries);
    else
        viewer.OnDirEntriesDeleted(entries);
}

} // namespace

// One object serves the whole process, built on the first call. The commands look at it each time
// they run, and a hook that is not set leaves them to their built-in dialog or call.
ViewerCommandHooks& GetViewerCommandHooks()
{
    static ViewerCommandHooks hooks;
    return hooks;
}

namespace {

// The slot starts out empty, and CopyOrMoveCurrent tests for that before it calls the dialog.
ViewerMoveCopyDialog& MoveCopyDialogSlot()
{
    static ViewerMoveCopyDialog dialog;
    return dialog;
}

} // namespace

// Replaces whatever was set before. Setting an empty dialog brings back the plain folder picker in
// CopyOrMoveCurrent.
void SetViewerMoveCopyDialog(ViewerMoveCopyDialog dialog) { MoveCopyDialogSlot() = std::move(dialog); }

const ViewerMoveCopyDialog& GetViewerMoveCopyDialog() { return MoveCopyDialogSlot(); }

// First stops whatever may be using the file (slide show, decoding, read-ahead, plug-in view),
// then deletes, then either moves on to another entry or restores what it stopped. Returns true
// when the file is really gone; false covers a refusal, a cancel and a failure alike.
bool Viewer::OnEditDelete()
{
    // The keys come here straight: the command's own rule decides, as it does for the menu.
    bool enabled = false;
    bool checked = false;
    if (!GetViewerCommandState(VIEWER_EDIT_DELETE, enabled, checked) || !enabled)
        return false;
    // The session's render lets events through while it runs: the key only starts that render
    // over, and the file it works on stays.
    if (m_editMgr && m_editMgr->IsRendering()) {
        m_editMgr->SchedulePreview(1, 0, 1);
        return false;
    }
    // Read before the show is stopped, so that either outcome can start it again.
    const bool slideShow = m_bSlideShow;
    StopSlideShow();
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    // Remembers that a running decode was cut short: if the file stays, the picture has to be
    // shown anew.
    bool decodeStopped = false;
    if (m_pCurImage && m_pCurImage->IsDecoding()) {
        if (view)
            view->StopDecodeThread();
        m_pCurImage->DecodeStop(true);
        decodeStopped = true;
    }
    StopReadAhead();
    // Noted before the plug-in view is left, for the same restoring as the stopped decode.
    const bool plugInClosed = m_bPlugInViewShown;
    LeavePlugInView();

    bool deleted = false;
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    CDataManager* manager = GetFrameDataManager() ? GetFrameDataManager()->GetDataManager() : nullptr;
    if (!entry.IsNull() && entry->CanDelete() && manager) {
        // These defaults hold when there are no options: use the Trash and ask, for read-only
        // files too.
        DWORD useTrash = 1, confirm = 1, confirmReadOnly = 1;
        if (COptions* options = GetFrameOptions())
            WithOptionGroup(options->GetFileOperationOptions(), [&](CFileOperationOptions& ops) {
                useTrash = ops.UseRecycleBin;
                confirm = ops.ConfirmDelete;
                confirmReadOnly = ops.ConfirmReadOnly;
            });
        CFileOperation set(manager);
        set.ownerWindow = GetSafeHwnd();
        set.kind = FileOperationKind::Delete;
        // The viewer tells the frames itself, once, when the file is really gone.
        set.flags = CFileOperation::kNoBroadcast;
        // The keys work for this one delete and only add flags. Shift deletes for good even with
        // the Trash switched on, and Ctrl skips the question even with ConfirmDelete on; neither
        // key can bring the Trash or the question back.
        if (!useTrash || DeleteKeyDown(VK_SHIFT))
            set.flags |= CFileOperation::kNoUndo;
        if (!confirm || DeleteKeyDown(VK_CONTROL))
            set.flags |= CFileOperation::kNoFileConfirmation;
        if (!confirmReadOnly)
            set.flags |= CFileOperation::kNoReadOnlyConfirmation;
        ISaverDataManager& saver = *manager;
        // If the path has no entry, the set stays empty, and the group count below keeps the
        // operation from running.
        if (SaverEntryPtr source = saver.GetDirEntryFromPath(entry->GetPath(false)))
            set.AddEntry(source);
        // The entry's own folder runs it: a list may span folders and archives.
        const DirEntryRefCountPtr parent = entry->GetParent();
        // The hook gets the set complete with its flags and source, right before the run; the
        // group count is taken after it.
        if (GetViewerCommandHooks().beforeOperation)
            GetViewerCommandHooks().beforeOperation(set);
        const int result = parent.IsNull() || set.GetGroupCount() == 0 ? -1 : parent->ExecuteFileOperation(set);
        // A result of 0 alone is not enough: if the file still exists, the entry stays in the list
        // and nobody is told of a deletion.
        deleted = result == 0 && !entry->Exists(true);
        // Other results than this one, 0 aside, end without a message here.
        if (result == kFileOpFailed) {
            const std::u16string text = orquil::lang::LoadString(kViewerDeleteFailedString);
            MessageBoxW(GetSafeHwnd(), text.c_str(), nullptr, MB_OK | MB_ICONWARNING);
        }
    }
    if (deleted) {
        // The news goes out while the entry is still held here, before the viewer closes or takes
        // it off its list.
        CDirRefTable gone;
        gone.Add(entry);
        BroadcastViewerDeleted(*this, gone);
        DWORD exitAfter = 0;
        WithViewerOptions([&](CViewerOptions& viewer) { exitAfter = viewer.ViewerExitAfterDelete; });
        if (exitAfter) {
            ClearList();
            OnClose();
        } else {
            // The undo steps belong to the deleted picture. They and the modified mark are dropped
            // before RemoveCurrentEntry, so that they don't carry over to the next picture.
            if (m_undoBuffer.GetPosition() > 0 || m_undoBuffer.CanRedo(false)) {
                m_bModifiedInView = 0;
                m_undoBuffer.Clear();
            }
            RemoveCurrentEntry(true);
            // Counted after the removal: a show over two entries has one left and does not start
            // again.
            if (slideShow && m_entries.GetCount() > 1)
                StartSlideShow();
        }
    } else {
        DebugPrintf(u"In the delete code...................................\n");
        // Shown again only if something was taken from the view; otherwise the picture still
        // stands as it was.
        if (decodeStopped || plugInClosed)
            ShowImage(m_nCurrent, false);
        if (slideShow && m_entries.GetCount() > 1)
            StartSlideShow();
    }
    UpdateStatusBar();
    return deleted;
}

// Asks for the name first and stops the decoding only once it is accepted. The rename runs as a
// file operation within the entry's own folder, and the image's source then follows the file to
// its new name.
void Viewer::OnEditRename()
{
    if (IsSessionActive())
        return;
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    if (entry.IsNull() || !entry->CanRename())
        return;
    // The plug-in view is left before the dialog comes up, so a cancel has to show the image
    // again.
    const bool plugInClosed = m_bPlugInViewShown;
    LeavePlugInView();
    const std::u16string path = entry->GetPath(false);
    const std::u16string name = FileCommandName(path);
    const bool hidden = !CExtensionTable::DesktopShowsExtensions();
    const std::u16string oldExtension = RenameExtensionOf(name);
    // With extensions hidden, "IMG_1.JPG" is offered as "IMG_1". A name such as ".profile" has no
    // extension by this rule and is offered whole.
    std::u16string typed = hidden && !oldExtension.empty() ? name.substr(0, name.size() - oldExtension.size()) : name;
    RenameFileRecord record;
    // The dialog writes its answer through this pointer, so the text is read back from typed,
    // which has to outlive the dialog.
    record.name = &typed;
    record.selectBaseName = hidden ? 0 : 1;
    const ViewerCommandHooks& hooks = GetViewerCommandHooks();
    const INT_PTR answer = hooks.renameDialog ? hooks.renameDialog(this, record) : RunRenameFileDialog(this, record);
    if (answer != IDOK) {
        if (plugInClosed)
            ShowImage(m_nCurrent, false);
        return;
    }
    ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr;
    if (m_pCurImage && m_pCurImage->IsDecoding()) {
        if (view)
            view->StopDecodeThread();
        m_pCurImage->DecodeStop(true);
    }
    // The name typed without its hidden extension keeps the old one (compared with case).
    if (hidden && RenameExtensionOf(typed) != oldExtension)
        typed += oldExtension;

    // Stays at -1 when the operation doesn't run, so the source's name below is left alone.
    int result = -1;
    const DirEntryRefCountPtr parent = entry->GetParent();
    CDataManager* manager = GetFrameDataManager() ? GetFrameDataManager()->GetDataManager() : nullptr;
    if (manager && !parent.IsNull()) {
        ISaverDataManager& saver = *manager;
        CFileOperation set(manager);
        set.ownerWindow = GetSafeHwnd();
        set.kind = FileOperationKind::Rename;
        if (SaverEntryPtr source = saver.GetDirEntryFromPath(path))
            set.AddEntry(source);
        set.newName = typed;
        // The destination is the folder the file is already in: only the name changes.
        set.destination = parent->GetPath(false);
        set.destinationEntry = saver.GetDirEntryFromPath(set.destination);
        if (hooks.beforeOperation)
            hooks.beforeOperation(set);
        // Without a source entry the count is 0 and nothing runs.
        if (set.GetGroupCount() == 1) {
            // No background task reads or writes the file while its name changes.
            FileListCommandServices& services = GetFileListCommandServices();
            // Both services are optional and are tested one by one. The engine resumes once
            // ExecuteOperation has returned, whatever its result.
            if (services.pauseBackgroundEngine)
                services.pauseBackgroundEngine();
            manager->ExecuteOperation(set, nullptr, &result);
            if (services.resumeBackgroundEngine)
                services.resumeBackgroundEngine();
        }
    }
    UpdateStatusBar();
    UpdateTitle();
    // Later saves write under the source's name: it changes only when the file did, and to the
    // name the file got (a clash may have numbered it).
    if (result == 0 && m_pCurImage && m_pCurImage->GetSource()) {
        // GetName is called for its flag: a source that is not a file keeps its name. The new name
        // is read from the entry, not from the typed text.
        BOOL notAFile = FALSE;
        m_pCurImage->GetSource()->GetName(&notAFile);
        if (!notAFile)
            m_pCurImage->GetSource()->SetName(entry->GetPath(false).c_str());
    }
    // Needed after a failed rename too, since the decoding was stopped and the plug-in view left
    // by then.
    if (m_pCurImage)
        ShowImage(m_nCurrent, false);
}

// The hook or the dialog works on a copy of the caption, and the asset is written only when the
// edit is accepted.
void Viewer::OnEditDescribe()
{
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    const ViewerCommandHooks& hooks = GetViewerCommandHooks();
    // The keys reach here too: an entry whose metadata is locked keeps it.
    if (entry.IsNull() || IsEntryMetadataLocked(entry))
        return;
    const AssetPtr asset = entry->GetAsset();
    if (!asset)
        return;
    std::u16string caption;
    entry->GetCaption(caption, 1);
    const std::u16string title = FileCommandName(entry->GetPath(false));
    bool edited = false;
    {
        // No accelerator of the frame fires while the box is up.
        ModalDialogScope modal(this);
        if (hooks.captionDialog) {
            edited = hooks.captionDialog(this, caption, title);
        } else {
            orquil::browser::CaptionRequest request;
            request.caption = caption;
            request.name = title;
            orquil::browser::CSetCaptionDlg dialog(this, request);
            dialog.setResult(dialog.exec());
            const orquil::browser::CaptionAnswer answer = dialog.Answer();
            edited = answer.ok;
            // An accepted empty text counts as an edit and is stored as the caption.
            if (edited)
                caption = answer.text;
        }
    }
    if (!edited)
        return;
    asset->SetCaption(caption, 0, false);
    UpdateStatusBar();
    ApplyTextOverlays();
    // The viewer's own update handler is called directly, with a table of just this entry.
    CDirRefTable changed;
    changed.Add(entry);
    OnDirEntriesUpdated(changed);
}

// Reads the tag's present state and sets the opposite. A missing entry yields an empty asset, so
// the test below covers both, and the lock is asked only with an entry at hand.
void Viewer::OnToggleTag()
{
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    const AssetPtr asset = entry.IsNull() ? AssetPtr() : entry->GetAsset();
    if (!asset || IsEntryMetadataLocked(entry))
        return;
    asset->SetTagged(!asset->IsTagged(0), 0, true, false);
    CDirRefTable changed;
    changed.Add(entry);
    OnDirEntriesUpdated(changed);
    if (m_pStatusBar && m_pStatusBar->isVisible())
        UpdateStatusBar();
}

void Viewer::OnCopyMoveTo(bool move)
{
    if (IsSessionActive() || !ConfirmLeaveImage(0))
        return;
    // A move takes the file away from under the read-ahead; a copy leaves it in place.
    if (move)
        StopReadAhead();
    CopyOrMoveCurrent(move);
}

// Fills the operation, asks for the folder, runs it, reports the outcome to the frames and then
// brings the viewer's list in line. Decoding goes on until a folder is chosen, so a cancel has
// little to restore.
void Viewer::CopyOrMoveCurrent(bool move)
{
    const DirEntryRefCountPtr entry = GetCurrentEntry();
    CDataManager* manager = GetFrameDataManager() ? GetFrameDataManager()->GetDataManager() : nullptr;
    if (entry.IsNull() || !manager)
        return;
    const bool slideShow = m_bSlideShow;
    StopSlideShow();
    ISaverDataManager& saver = *manager;
    CFileOperation set(manager);
    set.ownerWindow = GetSafeHwnd();
    set.kind = move ? FileOperationKind::Move : FileOperationKind::Copy;
    if (SaverEntryPtr source = saver.GetDirEntryFromPath(entry->GetPath(false)))
        set.AddEntry(source);
    DWORD preserve = 1;
    if (COptions* options = GetFrameOptions())
        WithOptionGroup(options->GetFileOperationOptions(),
                        [&](CFileOperationOptions& ops) { preserve = ops.CopyPreserveDBInfo; });
    // Only a copy can carry this flag: a move ignores CopyPreserveDBInfo, and without options the
    // default of 1 leaves the flag off.
    if (!move && !preserve)
        set.flags |= CFileOperation::kNoCatalogCopy;
    const bool plugInClosed = move && m_bPlugInViewShown;
    if (plugInClosed)
        LeavePlugInView();

    // Taken before the run, because the entry's own path may change with the move. It also gives
    // the folder the choice starts from.
    const std::u16string sourcePath = entry->GetPath(false);
    std::u16string folder = FileCommandFolder(sourcePath);
    const ViewerCommandHooks& hooks = GetViewerCommandHooks();
    bool chosen = false;
    // The hook comes first, then the dialog that was set, then the Qt picker. Mind the sense of
    // the argument: both of the first two are told "copy" (true or 1), not "move".
    if (hooks.chooseFolder) {
        chosen = hooks.chooseFolder(this, !move, folder);
    } else if (const ViewerMoveCopyDialog& dialog = GetViewerMoveCopyDialog()) {
        chosen = dialog(this, move ? 0 : 1, set, folder);
    } else {
        const QString picked =
            QFileDialog::getExistingDirectory(this, move ? tr("Move To Folder") : tr("Copy To Folder"),
                                              QString::fromStdU16String(folder));
        // A cancelled picker returns an empty string.
        chosen = !picked.isEmpty();
        folder = picked.toStdU16String();
    }
    if (!chosen || folder.empty() || set.GetGroupCount() == 0) {
        if (plugInClosed)
            ShowImage(m_nCurrent, false);
        if (slideShow && m_entries.GetCount() > 1)
            StartSlideShow();
        return;
    }
    if (m_pCurImage && m_pCurImage->IsDecoding()) {
        if (ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr)
            view->StopDecodeThread();
        m_pCurImage->DecodeStop(true);
    }
    set.destination = folder;
    set.destinationEntry = saver.GetDirEntryFromPath(folder);
    if (hooks.beforeOperation)
        hooks.beforeOperation(set);
    int result = -1;
    manager->ExecuteOperation(set, nullptr, &result);
    std::vector<SaverEntryPtr> added, removed, changed;
    set.GetResults(true, &added, &removed, &changed, nullptr);
    // Turns the operation's entries into the table the frames take; an item for which the manager
    // has no entry is left out.
    const auto table = [&](const std::vector<SaverEntryPtr>& items) {
        CDirRefTable entries;
        for (const SaverEntryPtr& item : items)
            if (const DirEntryRefCountPtr own = manager->EntryOf(item); !own.IsNull())
                entries.Add(own);
        return entries;
    };
    // Every frame hears of it as of a copy in the browser: a file overwritten in the target loses
    // its cached thumbnail and state, so the lists show the new picture.
    FileOperationOutcome outcome;
    outcome.destination = manager->GetDirEntryFromPath(folder, {});
    // Uses the destination set just above, so that line has to come first.
    AddReplacedEntries(*manager, set, outcome.destination, outcome.replaced);
    outcome.added = table(added);
    outcome.deleted = table(removed);
    outcome.changed = table(changed);
    // File details are read again before the broadcast, so the frames find them up to date.
    for (int i = 0; i < outcome.changed.GetCount(); ++i)
        if (const AssetPtr asset = outcome.changed.GetAt(i)->GetAsset())
            asset->RefreshFileInfo();
    BroadcastFileOperationOutcome(this, outcome);

    DWORD exitAfter = 0;
    WithViewerOptions([&](CViewerOptions& viewer) { exitAfter = viewer.ViewerExitAfterDelete; });
    if (exitAfter) {
        OnClose();
        return;
    }
    // After a move the file left its place: its successor comes on view.
    // The moved entry may follow its file to the target: it is the old place that counts.
    const bool left = move && !FileCommandFileExists(sourcePath);
    // The broadcast may have changed the list, so the index is checked again before it is used.
    if (m_entries.GetCount() > 0 && m_nCurrent < m_entries.GetCount() &&
        (left || !IsFile(m_entries.GetAt(m_nCurrent))))
        RemoveCurrentEntry(true);
    if (slideShow && m_entries.GetCount() > 1)
        StartSlideShow();
    // Picks up decoding again when the picture now on view is incomplete, as after the stop above.
    if (m_pCurImage && !m_pCurImage->IsPageDecoded(-1))
        if (ImageView* view = m_wndImageView ? m_wndImageView->GetView() : nullptr)
            view->StartDecodeThread(0, kDecodeTimedRounds);
}
