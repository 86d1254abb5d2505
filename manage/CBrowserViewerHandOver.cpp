// Handing entries to the viewer and coming back from it: which entries the viewer gets and where it
// starts, the capture of the frame's view into its family, and the restore when the user returns.
#include "manage/CBrowser.h"
#include "manage/search/CSearchMainWnd.h"

#include "shell/services/ShellConstants.h"
#include "browser/CFileListController.h"
#include "browser/TreeStates.h"
#include "browser/UpdateTypes.h"
#include "browser/categories/CCategoryTreeCtrl.h"
#include "browser/categories/CategoryTreeState.h"
#include "manage/CFramePaneBar.h"
#include "manage/IBrowserFrameHost.h"
#include "manage/ModeHandOverState.h"
#include "core/ui/WindowState.h"
#include "filemodel/CDirEntry.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"

#include <QApplication>
#include <QDockWidget>
#include <QGuiApplication>

#include <algorithm>
#include <chrono>

namespace {
namespace handover {

/// Nothing the viewer can show: text and caption.
constexpr UINT kNothingToViewText = 1060;
constexpr UINT kNothingToViewCaption = 1034;
/// The start file is gone: text and caption.
constexpr UINT kStartFileMissingText = 1433;
constexpr UINT kStartFileMissingCaption = 647;
constexpr std::chrono::milliseconds kReturnContextPeriod{200};
/// The viewer request's mode flags.
constexpr std::uint32_t kViewerEditFlag = 4;
constexpr std::uint32_t kViewerDevelopFlag = 8;

bool IsViewable(const DirEntryRefCountPtr& entry)
{
    return !entry.IsNull() && (entry->IsImage() || entry->IsVideoOrAudio());
}

void ShowMessage(HWND window, UINT text, UINT caption, UINT type)
{
    const std::u16string body = orquil::lang::LoadString(text);
    const std::u16string title = orquil::lang::LoadString(caption);
    MessageBoxW(window, body.c_str(), title.c_str(), type);
}

/// The wait cursor while the hand-over runs; the previous cursor comes back however it ends.
class WaitCursor {
public:
    WaitCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~WaitCursor()
    {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::restoreOverrideCursor();
    }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

bool SameScopeEntries(const CDirRefTable& first, const CDirRefTable& second)
{
    if (first.GetCount() != second.GetCount())
        return false;
    for (int i = 0; i < first.GetCount(); ++i)
        if (!(first.GetAt(i) == second.GetAt(i)))
            return false;
    return true;
}

} // namespace handover
} // namespace

// ---- The frame as the hand-over state sees it ----

class CBrowser::BrowseStateAdapter final : public orquil::browser::IBrowseStateHost {
public:
    explicit BrowseStateAdapter(CBrowser& frame) : m_frame(frame) {}

    // Each folder pane keeps its expanded and selected folders.
    std::shared_ptr<orquil::browser::TreeState> CaptureTreeState(int key) override
    {
        std::unique_ptr<FolderTreeStateBase> captured;
        if (key == orquil::browser::kFolderTreeState && m_frame.m_folderTree)
            captured = m_frame.m_folderTree->GetTreeState();
        else if (CFavoritesTreeBar* pane = TreePane(key))
            captured = pane->GetTreeState();
        if (!captured)
            return nullptr;
        auto state = std::make_shared<orquil::browser::TreeState>();
        state->paneData = std::shared_ptr<FolderTreeStateBase>(std::move(captured));
        return state;
    }
    void ApplyTreeState(int key, const orquil::browser::TreeState& state) override
    {
        const auto* held = std::any_cast<std::shared_ptr<FolderTreeStateBase>>(&state.paneData);
        if (!held || !*held)
            return;
        if (CFavoritesTreeBar* pane = TreePane(key)) {
            pane->ApplyTreeState(**held);
            return;
        }
        if (key != orquil::browser::kFolderTreeState || !m_frame.m_folderTree)
            return;
        std::unique_ptr<FolderTreeStateBase> copy = (*held)->Clone();
        // The folder the viewer ended in is selected by the browse that follows.
        if (!state.selectFolder.IsNull())
            copy->Discard(FolderTreeStateBase::kSelection);
        if (copy->IsValid())
            m_frame.m_folderTree->ApplyTreeState(*copy);
    }

    void CaptureListSelection(orquil::browser::ListSelectionState& state) override
    {
        if (m_frame.m_fileList)
            m_frame.m_fileList->SaveSelectionTo(&state.selection);
    }
    void ApplyListSelection(const orquil::browser::ListSelectionState& state, bool keepMemory) override
    {
        CFileListController* list = m_frame.m_fileList.get();
        if (!list || !state.valid)
            return;
        list->SelectByIDs(state.selection.ids, state.selection.focus, false);
        // The view changed: the listing under way takes the selection when it ends.
        if (keepMemory)
            list->SetPendingSelection(state.selection);
    }
    bool ListShows(const DirEntryRefCountPtr& entry) override
    {
        if (!m_frame.m_fileList || entry.IsNull())
            return false;
        CDirRefTable shown;
        m_frame.m_fileList->GetEntries(shown, true, true);
        const std::int32_t id = entry->GetUniqueID();
        return std::any_of(shown.begin(), shown.end(),
                           [id](const DirEntryRefCountPtr& row) { return !row.IsNull() && row->GetUniqueID() == id; });
    }
    bool CaptureScope(orquil::browser::ScopeState& state) override
    {
        state.folders = m_frame.m_scope;
        state.mode = m_frame.GetScopeMode();
        state.valid = m_frame.m_scope.GetCount() > 0;
        return state.valid;
    }
    void ApplyScope(const orquil::browser::ScopeState& state) override
    {
        if (!state.valid || handover::SameScopeEntries(state.folders, m_frame.m_scope))
            return;
        m_frame.BrowseEntries(state.folders);
    }
    // The scope control and the calendar keep nothing yet.
    bool CaptureScopeControl(orquil::browser::ScopeControlState&) override { return false; }
    void ApplyScopeControl(const orquil::browser::ScopeControlState&) override {}
    // The category pane's open and selected rows, by their texts, so a rebuilt tree takes them.
    bool CaptureCategoryTree(std::any& state) override
    {
        CCategoryTreeCtrl* tree = CategoryTree();
        if (!tree)
            return false;
        auto snapshot = std::make_shared<category_tree_state>();
        snapshot->Capture(*tree);
        state = std::move(snapshot);
        return true;
    }
    void ApplyCategoryTree(const std::any& state) override
    {
        CCategoryTreeCtrl* tree = CategoryTree();
        const auto* snapshot = std::any_cast<std::shared_ptr<category_tree_state>>(&state);
        if (tree && snapshot && *snapshot)
            (*snapshot)->Restore(*tree);
    }
    bool CaptureCalendar(std::any&) override { return false; }
    void ApplyCalendar(const std::any&) override {}
    CCategoryTreeCtrl* CategoryTree() const
    {
        return m_frame.m_categoryTree ? m_frame.m_categoryTree->GetCategoryTreeCtrl() : nullptr;
    }
    std::shared_ptr<void> CaptureSearchPane() override
    {
        return m_frame.m_search ? std::shared_ptr<void>(m_frame.m_search->GetFormState()) : nullptr;
    }
    void ApplySearchPane(const std::shared_ptr<void>& state) override
    {
        if (m_frame.m_search && state)
            m_frame.m_search->SetFormState(std::static_pointer_cast<SearchFormState>(state));
    }

    bool CaptureImageBasket(orquil::browser::ImageBasketState& state) override
    {
        CImageBasketBar* basket = m_frame.m_imageBasket;
        if (!basket)
            return false;
        state = orquil::browser::ImageBasketState();
        const auto& entries = basket->GetEntries();
        for (std::size_t i = 0; i < entries.size(); ++i) {
            state.entries.Add(entries[i]);
            if (basket->Selection().IsSelected(entries[i]))
                state.selected.push_back(static_cast<int>(i));
        }
        return true;
    }
    void ApplyImageBasket(const orquil::browser::ImageBasketState& state) override
    {
        CImageBasketBar* basket = m_frame.m_imageBasket;
        if (!basket)
            return;
        basket->RemoveAll();
        for (const DirEntryRefCountPtr& entry : state.entries)
            basket->Add(entry);
        for (int index : state.selected)
            if (index >= 0 && index < state.entries.GetCount())
                basket->Selection().SetSelected(state.entries.GetAt(index), true);
    }
    void ClearPendingSelection() override { m_frame.ClearPendingSelection(); }
    bool IsHostedView() override { return m_frame.m_online; }
    void BrowseFolderEntry(const DirEntryRefCountPtr& folder) override
    {
        if (folder.IsNull())
            return;
        CDirRefTable scope;
        scope.Add(folder);
        if (handover::SameScopeEntries(scope, m_frame.m_scope))
            return;
        m_frame.BrowseEntries(scope);
    }
    // The frame keeps no history of its own scope beyond what it shows: the scope stays as it is.
    void InvokeEmptyHistory() override {}
    int GetFolderKind(const DirEntryRefCountPtr& folder) override
    {
        return folder.IsNull() ? 0 : static_cast<int>(folder->GetFolderKind());
    }
    DirEntryRefCountPtr MapPrivateFolderEntry(const DirEntryRefCountPtr& folder) override
    {
        const DirEntryRefCountPtr parent = folder.IsNull() ? DirEntryRefCountPtr() : folder->GetParent();
        return !parent.IsNull() && parent->IsPrivateFolderRoot() ? parent : folder;
    }

private:
    CFavoritesTreeBar* TreePane(int key) const
    {
        if (key == orquil::browser::kFavoritesTreeState)
            return m_frame.m_favorites;
        if (key == orquil::browser::kPrivateFolderTreeState)
            return m_frame.m_privateFolders;
        return nullptr;
    }

    CBrowser& m_frame;
};

orquil::browser::IBrowseStateHost& CBrowser::GetBrowseStateHost()
{
    if (!m_browseStateAdapter)
        m_browseStateAdapter = std::make_shared<BrowseStateAdapter>(*this);
    return *m_browseStateAdapter;
}

void CBrowser::CancelBrowseJobs()
{
    if (orquil::browse::CBrowseAndScanManager* manager = GetBrowseAndScanManager())
        manager->CancelAllJobs();
}

void CBrowser::ClearPendingSelection()
{
    m_pendingSelection = false;
    ClearSelectAfterBrowse();
    if (m_fileList)
        m_fileList->SetPendingSelection(SelectionSnapshot());
}

void CBrowser::PrepareModeHandOver(bool returnFlag)
{
    IBrowserFrameHost* host = IBrowserFrameHost::Get();
    if (orquil::browser::ModeHandOverState* state = host ? host->FindModeHandOverState(this) : nullptr)
        state->HandOverFrom(GetBrowseStateHost(), returnFlag);
}

// ---- Opening the viewer ----

bool CBrowser::StartFileExists(const DirEntryRefCountPtr& entry)
{
    std::u16string name;
    const DirEntryRefCountPtr parent = entry->GetParent();
    const bool inArchive = !parent.IsNull() && parent->IsArchiveFolder();
    const bool onDisc = !parent.IsNull() && parent->IsOfflineDiscFolder();
    if (entry->GetDisplayName(0, name) && !name.empty() && (inArchive || onDisc || entry->Exists()))
        return true;
    ++m_viewerHandOverCalls.startFileMissing;
    if (!inArchive)
        handover::ShowMessage(GetSafeHwnd(), handover::kStartFileMissingText, handover::kStartFileMissingCaption,
                              MB_OK);
    return false;
}

void CBrowser::OpenViewer(CDirRefTable entries, int index, int selectionOnly, int edit, int noExpansion,
                          int reportMissing, int develop)
{
    const HWND window = GetSafeHwnd();
    if (window)
        KillTimer(window, kViewerFrameTimer);
    const handover::WaitCursor waitCursor;
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;

    // Everything that can still refuse comes first: the frame hands itself over only to a viewer
    // that will open, so a refusal leaves it the active mode (and its image basket is saved).
    if (!selectionOnly && !edit && !noExpansion && !develop) {
        // A single entry stands for the whole active view, opened at that entry.
        std::int32_t anchor = 0;
        bool anchored = false;
        if (entries.GetCount() == 1 && handover::IsViewable(entries.GetAt(0))) {
            anchor = entries.GetAt(0)->GetUniqueID();
            anchored = true;
        }
        bool viewAll = true;
        if (COptions* options = GetFrameOptions()) {
            auto group = options->GetViewerOptions();
            if (auto guard = group.GetGuard(); const CViewerOptions* values = guard.Lock())
                viewAll = values->ViewerViewAll != 0;
        }
        if (viewAll || !anchored) {
            entries = CDirRefTable();
            GetEntries(kSourceActiveView, entries, 0);
        }
        index = 0;
        for (int i = 0; anchored && i < entries.GetCount(); ++i) {
            if (!entries.GetAt(i).IsNull() && entries.GetAt(i)->GetUniqueID() == anchor) {
                index = i;
                break;
            }
        }
    }

    // What the viewer cannot show goes, and the start moves down with what went before it.
    CDirRefTable shown;
    int start = index;
    for (int i = 0; i < entries.GetCount(); ++i) {
        const DirEntryRefCountPtr entry = entries.GetAt(i);
        if (handover::IsViewable(entry) || (!entry.IsNull() && ShowPlugInView(entry)))
            shown.Add(entry);
        else if (i < index)
            --start;
    }
    if (shown.GetCount() == 0) {
        ++m_serviceCalls.emptyViewerWarnings;
        handover::ShowMessage(window, handover::kNothingToViewText, handover::kNothingToViewCaption,
                              MB_OK | MB_ICONWARNING);
        return;
    }
    start = std::clamp(start, 0, shown.GetCount() - 1);
    const DirEntryRefCountPtr startEntry = shown.GetAt(start);
    if (startEntry.IsNull())
        return;
    // A catalogued disc that is not in the drive cannot be opened.
    if (startEntry->IsInOfflineFolder() && !startEntry->IsReachable()) {
        handover::ShowMessage(window, handover::kStartFileMissingText, handover::kStartFileMissingCaption,
                              MB_OK | MB_ICONWARNING);
        return;
    }
    if (EnsureEntryReachable(startEntry, reportMissing != 0 ? 1 : 0, 1) != 0)
        return;
    IBrowserFrameHost* host = IBrowserFrameHost::Get();
    if (!host)
        return;

    std::vector<std::u16string> paths;
    paths.reserve(static_cast<std::size_t>(shown.GetCount()));
    for (const DirEntryRefCountPtr& entry : shown)
        paths.push_back(entry->GetPath());
    std::uint32_t flags = 0;
    // Develop is a session of the viewer's Edit mode: the request carries both bits, or the viewer
    // opens in View.
    if (edit || develop)
        flags |= handover::kViewerEditFlag;
    if (develop)
        flags |= handover::kViewerDevelopFlag;

    // With Shift a viewer of a family of its own opens; this frame stays the Manage mode.
    if (shift && !edit && !develop) {
        if (host->OpenInViewer(this, paths, start, flags, true))
            ++m_serviceCalls.viewerOpens;
        return;
    }
    if (!StartFileExists(startEntry))
        return;

    // The hand-over: the family keeps the frame's view for the return.
    PrepareModeHandOver(true);
    if (m_imageBasket)
        m_imageBasket->CommitList();
    m_created = 0;
    if (m_fileList)
        m_fileList->SaveSelection();
    m_pendingSelection = selectionOnly == 0;
    SaveWindowPlacement(kProgramRegistryKey, u"ModeWndPos", this);
    if (window)
        KillTimer(window, kTaskPaneContextTimer);

    UpdateType release(49);
    GetNotificationHub().NotifyObservers(&release);
    CancelBrowseJobs();
    m_focusPane = GetFocusedPane();

    // The frame covers the screen while the viewer builds up, without taking the activation.
    raise();
    repaint();
    ++m_viewerHandOverCalls.topmostRaises;

    ++m_serviceCalls.viewerOpens;
    if (host->OpenInViewer(this, paths, start, flags, false)) {
        SendFrameBack();
        return;
    }
    // No viewer took the entries: the frame stays the Manage mode as it was.
    m_created = 1;
    if (orquil::browser::ModeHandOverState* state = host->FindModeHandOverState(this))
        state->ResetModeHandOver();
    if (window)
        ::SetTimer(window, kTaskPaneContextTimer, static_cast<UINT>(handover::kReturnContextPeriod.count()));
}

// ---- Going behind the viewer and coming back ----

void CBrowser::SendFrameBack()
{
    ++m_viewerHandOverCalls.frameSentBack;
    lower();
    m_floatingPanesSentBack.clear();
    for (QDockWidget* pane : findChildren<QDockWidget*>()) {
        if (pane->isFloating() && pane->isVisible()) {
            m_floatingPanesSentBack.emplace_back(pane);
            pane->hide();
        }
    }
}

void CBrowser::ReactivateAfterViewer(bool refresh, bool restorePlacement)
{
    ReturnToManageMode(refresh, restorePlacement, true);
}

void CBrowser::ReactivateAfterOnline()
{
    ReturnToManageMode(true, true, false);
    if (m_fileList)
        m_fileList->ForgetThumbnails();
}

void CBrowser::ReturnToManageMode(bool refresh, bool restorePlacement, bool fromViewer)
{
    ++m_viewerHandOverCalls.reactivations;
    const int focusPane = m_focusPane;
    IBrowserFrameHost* host = IBrowserFrameHost::Get();
    if (orquil::browser::ModeHandOverState* state = host ? host->FindModeHandOverState(this) : nullptr)
        state->RestoreBrowserState(GetBrowseStateHost(), 0);
    m_created = 1;
    if (restorePlacement)
        RestoreWindowPlacement(kProgramRegistryKey, u"ModeWndPos", this, SW_SHOWNORMAL);
    // The viewer may have changed the external editors; the Online mode does not.
    if (fromViewer)
        RebuildEditorsToolBar();
    for (const QPointer<QWidget>& pane : m_floatingPanesSentBack)
        if (pane)
            pane->show();
    m_floatingPanesSentBack.clear();
    m_focusPane = focusPane;
    orquil::browse::CBrowseAndScanManager* manager = GetBrowseAndScanManager();
    if (refresh && manager && !manager->IsBusy())
        ScanScope();

    DirEntryRefCountPtr focused;
    GetFocusedEntry(focused, kSourceActiveView);
    if (m_properties) {
        FolderChangedUT update(11, focused);
        m_properties->Update(&GetNotificationHub(), &update);
    }
    UpdateType back(72);
    GetNotificationHub().NotifyObservers(&back);

    show();
    raise();
    activateWindow();
    if (m_fileList && (m_focusPane == kPaneFileList || m_focusPane < 0))
        m_fileList->FocusList();
    if (const HWND window = GetSafeHwnd())
        ::SetTimer(window, kTaskPaneContextTimer, static_cast<UINT>(handover::kReturnContextPeriod.count()));
}
