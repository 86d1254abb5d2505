// The controller's own operations: item paths, rename and delete through the data manager,
// sorting by a column, the selection's size and the hover preview, and the rating and label
// worker.
#include "browser/CFileListController.h"

#include "browser/CGenericProgressDlg.h"
#include "browser/FileListAssignmentHost.h"
#include "browser/FileListCommandServices.h"
#include "browser/ReadOptionGroup.h"
#include "core/ThreadStore.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "imageio/CFileOperation.h"
#include "options/COptions.h"
#include "options/FileOperationOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/CGroupingListCtrl.h"
#include "ui/bars/CColorLabelMapper.h"

#include <QApplication>
#include <QWidget>

#include <filesystem>
#include <set>

// Carries out the controller's item commands by turning a group and item, or a table of entries,
// into entries and handing the work to the browser, its data manager or a CFileOperation. Rename
// and delete look their entries up again by path in the data manager, run the operation and then
// tell the browser what changed. Hooks shared by the whole process, kept in the one static object
// returned here, pause and resume the background engine and broadcast deletions; each may be
// unset. Selection and sorting changes go to the browser too, where there is one.
FileListCommandServices& GetFileListCommandServices()
{
    static FileListCommandServices services;
    return services;
}

// Accepts a single path component: empty names, the two dot entries and names holding a slash or a
// null character are refused. It does not check whether the name is already in use.
bool IsPlainFileNameValid(std::u16string_view name)
{
    if (name.empty() || name == u"." || name == u"..")
        return false;
    // The explicit length of 2 keeps the null character in the search set; without it the literal
    // would end at the slash.
    if (name.find_first_of(std::u16string_view(u"/\0", 2)) != std::u16string_view::npos)
        return false;
    // The limit counts UTF-8 bytes, not characters. A name of 85 characters at three bytes each
    // makes 255 and passes, while 86 make 258 and fail.
    return QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())).toUtf8().size() <= 255;
}

namespace {

bool IsKeyDownForOwnOps(int key)
{
    // The high bit says that the key is down. The low bit only holds the toggle state and has to
    // be masked out.
    return (GetKeyState(key) & 0x8000) != 0;
}

void PauseEngineForOwnOps()
{
    // The hook is optional, and so is its counterpart below. Each pause needs a matching resume.
    if (auto& pause = GetFileListCommandServices().pauseBackgroundEngine)
        pause();
}

void ResumeEngineForOwnOps()
{
    if (auto& resume = GetFileListCommandServices().resumeBackgroundEngine)
        resume();
}

} // namespace

// ---- Items ------------------------------------------------------------------------------------

void CFileListController::GetItemPath(int group, int item, std::u16string& path)
{
    // The path is overwritten in either case, so a missing entry yields an empty string and not
    // the caller's old text.
    const DirEntryRefCountPtr entry = GetEntry(group, item);
    path = entry ? entry->GetPath(false) : std::u16string();
}

bool CFileListController::CanRenameItem(int group, int item)
{
    const DirEntryRefCountPtr entry = GetEntry(group, item);
    return entry && entry->CanRename();
}

// Asks only whether the entry exists, not whether it may be renamed; CanRenameItem answers that
// separately.
bool CFileListController::CanEditItemName(int group, int item)
{
    const DirEntryRefCountPtr entry = GetEntry(group, item);
    return entry && entry->Exists(true);
}

// Runs a rename as a one-entry file operation. A missing entry returns 0, a missing manager or an
// entry the manager cannot find returns -1, and otherwise the operation's own result comes back,
// with 0 for success.
int CFileListController::RenameItem(int group, int item, const std::u16string& newName)
{
    const DirEntryRefCountPtr entry = GetEntry(group, item);
    if (!entry)
        return 0;
    CDataManager* manager = m_pBrowser ? m_pBrowser->GetDataManager() : nullptr;
    if (!manager)
        return -1;
    ISaverDataManager& saver = *manager;
    // The operation works on the data manager's own entry type, so the list's entry is looked up
    // again by its path.
    SaverEntryPtr source = saver.GetDirEntryFromPath(entry->GetPath(false));
    if (!source)
        return -1;
    CFileOperation set(manager);
    set.ownerWindow = GetListHwnd();
    set.kind = FileOperationKind::Rename;
    set.AddEntry(source);
    // The destination is the entry's present folder, so the file changes its name and not its
    // place. Without a parent the destination stays unset.
    if (const DirEntryRefCountPtr parent = entry->GetParent()) {
        set.destination = parent->GetPath(false);
        set.destinationEntry = saver.GetDirEntryFromPath(set.destination);
    }
    set.newName = newName;
    set.flags = CFileOperation::kConfirmExtensionChange;
    // Confirmation is the fallback both without frame options and when the option group cannot be
    // read.
    const bool confirmReadOnly =
        m_pFrameOptions ? ReadOptionGroup(
                              m_pFrameOptions->GetFileOperationOptions(),
                              [](const CFileOperationOptions& o) { return o.ConfirmReadOnly != 0; }, true)
                        : true;
    if (!confirmReadOnly)
        set.flags |= CFileOperation::kNoReadOnlyConfirmation;

    PauseEngineForOwnOps();
    // The browser cannot be null here, since the manager was obtained from it. The two brackets
    // close in reverse order, so the engine resumes only after the browser's file operation has
    // ended.
    m_pBrowser->BeginFileOperation();
    // Starts as a failure, so a call that never writes the result is not taken for a success.
    int result = -1;
    manager->ExecuteOperation(set, nullptr, &result);
    m_pBrowser->EndFileOperation();
    ResumeEngineForOwnOps();
    // The selection stays, so the frame would go on showing the old name of the focused item.
    if (result == 0)
        NotifySelection();
    return result;
}

// Deletes the entries and reports those that went. It returns -1 when there is nothing to work on
// and otherwise the result of Delete; only kFileOpFailed brings up the message at the end.
int CFileListController::DeleteEntries(const CDirRefTable& entries)
{
    // Both keys are sampled once at the start, so releasing them later does not alter the flags.
    const bool shift = IsKeyDownForOwnOps(VK_SHIFT);
    const bool ctrl = IsKeyDownForOwnOps(VK_CONTROL);
    CDataManager* manager = m_pBrowser ? m_pBrowser->GetDataManager() : nullptr;
    if (!manager || entries.GetCount() == 0)
        return -1;

    CFileOperation set(manager);
    set.ownerWindow = GetListHwnd();
    set.kind = FileOperationKind::Delete;
    // The operation's own broadcast is off because the deleted entries are gathered and reported
    // further down; with both, listeners would hear of them twice.
    std::uint32_t flags = CFileOperation::kNoBroadcast;
    struct {
        // Each value starts at 1, which is also the fallback for an unreadable group: use the
        // recycle bin and ask about everything.
        DWORD UseRecycleBin = 1, ConfirmDelete = 1, ConfirmDirectoryDelete = 1, ConfirmReadOnly = 1;
    } values;
    if (m_pFrameOptions) {
        auto ref = m_pFrameOptions->GetFileOperationOptions();
        values.UseRecycleBin = ReadOptionGroup(ref, [](const CFileOperationOptions& o) { return o.UseRecycleBin; }, 1u);
        values.ConfirmDelete = ReadOptionGroup(ref, [](const CFileOperationOptions& o) { return o.ConfirmDelete; }, 1u);
        values.ConfirmDirectoryDelete =
            ReadOptionGroup(ref, [](const CFileOperationOptions& o) { return o.ConfirmDirectoryDelete; }, 1u);
        values.ConfirmReadOnly =
            ReadOptionGroup(ref, [](const CFileOperationOptions& o) { return o.ConfirmReadOnly; }, 1u);
    }
    // Shift bypasses the recycle bin for this one call. With UseRecycleBin at 1 and Shift held,
    // kNoUndo is still set.
    if (!values.UseRecycleBin || shift)
        flags |= CFileOperation::kNoUndo;
    // Ctrl drops the file and folder questions, but the read-only question follows its option
    // alone. With all options at 1 and Ctrl held, only read-only files are still asked about.
    if (!values.ConfirmDelete || ctrl)
        flags |= CFileOperation::kNoFileConfirmation;
    if (!values.ConfirmDirectoryDelete || ctrl)
        flags |= CFileOperation::kNoFolderConfirmation;
    if (!values.ConfirmReadOnly)
        flags |= CFileOperation::kNoReadOnlyConfirmation;
    set.flags = flags;

    ISaverDataManager& saver = *manager;
    for (int i = 0; i < entries.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = entries.GetAt(i);
        if (!entry)
            continue;
        // Entries that the data manager cannot find are left out, and if none remain the call ends
        // with -1 before anything is deleted.
        if (SaverEntryPtr source = saver.GetDirEntryFromPath(entry->GetPath(false)))
            set.AddEntry(source);
    }
    if (set.GetGroupCount() == 0)
        return -1;

    const int result = set.Delete(true);
    // A delete that failed for some items may still have removed others: those are reported.
    if (result == 0 || result == kFileOpFailed) {
        std::vector<SaverEntryPtr> deleted;
        set.GetResults(true, nullptr, &deleted, nullptr, nullptr);
        // The results are the manager's entries while the report needs the list's own, so the two
        // are matched by path text.
        std::set<std::u16string> gone;
        for (const SaverEntryPtr& item : deleted)
            if (item)
                gone.insert(item->GetPath());
        CDirRefTable reported;
        for (int i = 0; i < entries.GetCount(); ++i) {
            const DirEntryRefCountPtr entry = entries.GetAt(i);
            if (!entry)
                continue;
            const std::u16string path = entry->GetPath(false);
            // The file is gone either way when it no longer exists; an archive's member is never a
            // file of its own, so only its archive can say it went.
            if (gone.count(path) || (!entry->IsArchiveMember() && !std::filesystem::exists(std::filesystem::path(path))))
                reported.Add(entry);
        }
        // The broadcast hook replaces the direct call to the browser, so only one of them runs.
        // Nothing is sent when no entry went.
        if (reported.GetCount() > 0) {
            if (auto& broadcast = GetFileListCommandServices().broadcastDeleted)
                broadcast(reported);
            else
                m_pBrowser->OnDirEntriesDeleted(reported);
        }
    }
    // The message comes last, so the removed entries have already been reported while the box is
    // open.
    if (result == kFileOpFailed) {
        const std::u16string text = orquil::lang::LoadString(1491);
        MessageBoxW(GetListHwnd(), text.c_str(), nullptr, MB_OK);
    }
    return result;
}

// ---- Selection, hover, sorting ----------------------------------------------------------------

void CFileListController::OnSelectionChanged()
{
    UpdateSelectionProperties();
    CDirRefTable selected;
    GetSelectedEntries(selected);
    // The total is rebuilt from zero on each change. An entry whose size cannot be read adds
    // nothing: sizes of 1000 and 2500 beside one unreadable entry give 3500.
    m_nSelectedSize = 0;
    for (int i = 0; i < selected.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = selected.GetAt(i);
        std::uint64_t size = 0;
        if (entry && entry->GetFileSize(size, 3))
            m_nSelectedSize += static_cast<std::int64_t>(size);
    }
    if (m_pBrowser)
        m_pBrowser->SelectionChanged(selected, 0, 0);
    UpdateBarButtons();
}

// Sends the browser the present selection without recomputing properties, total size or buttons.
// RenameItem uses it because the selected rows are the same and only the name differs.
void CFileListController::NotifySelection()
{
    CDirRefTable selected;
    GetSelectedEntries(selected);
    if (m_pBrowser)
        m_pBrowser->SelectionChanged(selected, 0, 0);
}

void CFileListController::SetHoverPreviewItem(int group, int item)
{
    if (!m_pBrowser)
        return;
    // A negative group or item means that nothing is hovered, and the empty reference passed then
    // replaces the earlier preview entry.
    m_pBrowser->SetPreviewEntry(group >= 0 && item >= 0 ? GetEntry(group, item) : DirEntryRefCountPtr());
}

void CFileListController::OnColumnClick(int column)
{
    int current = -1;
    // A second click on the sorted column flips its direction. Any other column, or a list without
    // a sort column, starts ascending.
    if (GetSortColumn(current) && current == column) {
        SetSortDescending(!IsSortDescending());
    } else {
        SetSortColumn(column);
        SetSortDescending(FALSE);
    }
    // The scope is sorted before Refill rebuilds the list, so the rows are filled in the new
    // order.
    if (m_pBrowser)
        m_pBrowser->SortScope(0);
    Refill();
}

// ---- The list window --------------------------------------------------------------------------

HWND CFileListController::GetListHwnd()
{
    return GetListWnd();
}

bool CFileListController::IsLabelEditFocused()
{
    QWidget* list = orquil::widgets::WidgetFromHandle(GetListWnd());
    QWidget* focus = QApplication::focusWidget();
    // The rename edit is the list's only focusable child.
    return list && focus && focus != list && list->isAncestorOf(focus);
}

// Does nothing when the handle has no widget behind it.
void CFileListController::FocusList()
{
    if (QWidget* list = orquil::widgets::WidgetFromHandle(GetListWnd()))
        list->setFocus(Qt::OtherFocusReason);
}

// ---- Ratings and labels -----------------------------------------------------------------------

void CFileListController::ApplyRatingToEntries(int rating, const CDirRefTable& entries)
{
    // The host lives on the stack for this call only. It gives SetRatingOnEntries the browser and
    // the list's widget, and the label version below is built the same way.
    CFileListAssignmentHost host(m_pBrowser, orquil::widgets::WidgetFromHandle(GetListHwnd()));
    SetRatingOnEntries(host, rating, entries);
}

void CFileListController::ApplyLabelToEntries(int label, const CDirRefTable& entries)
{
    CFileListAssignmentHost host(m_pBrowser, orquil::widgets::WidgetFromHandle(GetListHwnd()));
    SetLabelOnEntries(host, label, entries);
}
