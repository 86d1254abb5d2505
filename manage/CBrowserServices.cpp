// The frame services that the panes, the list and the commands ask of the Manage frame: where the
// entries of a command come from, the selection summary, the scans, the total sizes and the plain
// notifications. The viewer hand-over is CBrowserViewerHandOver.cpp.
#include "manage/CBrowser.h"

#include "shell/services/ShellConstants.h"
#include "browser/CFileListController.h"
#include "browser/CSelectionProperties.h"
#include "browser/CViewFilter.h"
#include "browser/CViewFilterCtrl.h"
#include "browser/UpdateTypes.h"
#include "manage/CBrowserEntrySources.h"
#include "manage/CBrowserPaneView.h"
#include "manage/CFramePaneBar.h"
#include "manage/CTaskPaneBar.h"
#include "manage/CTotalSizeWorker.h"
#include "manage/IBrowserFrameHost.h"
#include "core/ui/WindowState.h"
#include "filemodel/CDirEntry.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"

#include <QApplication>
#include <QDockWidget>

#include <algorithm>

namespace {

// PostOptimizeCommand posts this identifier to the frame's own window as a WM_COMMAND.
constexpr UINT DATABASE_OPTIMIZE = 2057;
/// The scope's mode bit of a calendar scope.
constexpr std::uint32_t kCalendarScope = 4;

} // namespace

// ---- Panes and entry sources ----

namespace {

// A QWidget need not be one of the window classes that carry a handle, so the cast asks at run
// time. A null widget, or one of another kind, gives a null handle.
HWND HandleOf(QWidget* widget)
{
    const auto* window = dynamic_cast<const CWindowBase*>(widget);
    return window ? window->GetSafeHwnd() : nullptr;
}

} // namespace

// Walks from the widget with the focus up through its parents until one of them is a known pane,
// so a focused edit field inside a pane counts as that pane. Panes that do not exist are null in
// the array and are skipped.
QWidget* CBrowser::FocusedPaneWidget()
{
    QWidget* list = m_fileList ? m_fileList->GetListWidget() : nullptr;
    QWidget* scope = m_viewFilter ? m_viewFilter->GetFilterCtrl() : nullptr;
    QWidget* const panes[] = {list,     m_folderTree, m_categoryTree, m_imageBasket, m_burnBasket,    m_calendar,
                              m_search, m_properties, scope,          m_favorites,   m_privateFolders};
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        // The task pane ends the walk without a pane. GetFocusedPaneWindow then keeps the pane it
        // remembered, so a command clicked in the task pane still concerns the pane used before
        // it.
        if (m_taskPane && widget == m_taskPane)
            return nullptr;
        for (QWidget* pane : panes) {
            if (pane && widget == pane)
                return pane;
        }
    }
    return nullptr;
}

// Updates the remembered pane only when a known pane holds the focus now; otherwise the answer is
// the last one that did. The result is null when nothing is remembered or the widget has no
// handle.
HWND CBrowser::GetFocusedPaneWindow()
{
    if (QWidget* pane = FocusedPaneWidget())
        m_lastFocusPaneWindow = pane;
    return HandleOf(m_lastFocusPaneWindow.data());
}

// Collects the existing panes in the order the focus travels, finds the current one and moves to
// the next visible pane in the asked direction. If no other pane is visible the focus stays where
// it is.
void CBrowser::FocusNextPane(int forward)
{
    QWidget* list = m_fileList ? m_fileList->GetListWidget() : nullptr;
    QWidget* scope = m_viewFilter ? m_viewFilter->GetFilterCtrl() : nullptr;
    std::vector<QWidget*> order;
    for (QWidget* pane :
         {static_cast<QWidget*>(m_folderTree), static_cast<QWidget*>(m_categoryTree), static_cast<QWidget*>(m_calendar),
          static_cast<QWidget*>(m_favorites), static_cast<QWidget*>(m_privateFolders), list,
          static_cast<QWidget*>(m_imageBasket), static_cast<QWidget*>(m_burnBasket), scope,
          static_cast<QWidget*>(m_properties), static_cast<QWidget*>(m_search), static_cast<QWidget*>(m_taskPane)}) {
        if (pane)
            order.push_back(pane);
    }
    const auto focusOn = [](QWidget* pane) {
        // A docking pane hands the focus to what it holds.
        auto* dock = qobject_cast<QDockWidget*>(pane);
        QWidget* target = dock && dock->widget() ? dock->widget() : pane;
        target->setFocus(Qt::TabFocusReason);
    };
    // Called for its side effect: it refreshes m_lastFocusPaneWindow, which the next line reads.
    GetFocusedPaneWindow();
    QWidget* current = m_lastFocusPaneWindow.data();
    const auto at = std::find(order.begin(), order.end(), current);
    // Without a remembered pane, or with one that is not in the order, there is no place to step
    // from, so the list takes the focus.
    if (!current || at == order.end()) {
        if (list)
            focusOn(list);
        return;
    }
    const int count = static_cast<int>(order.size());
    const int start = static_cast<int>(at - order.begin());
    for (int step = 1; step < count; ++step) {
        // Adding count keeps the backward index from going negative: with 5 panes and start 0,
        // step 1 backward gives (0 - 1 + 5) % 5 = 4, the last pane. Forward from 4 gives 5 % 5 =
        // 0.
        const int index = forward ? (start + step) % count : (start - step + count) % count;
        if (order[static_cast<std::size_t>(index)]->isVisible()) {
            focusOn(order[static_cast<std::size_t>(index)]);
            return;
        }
    }
}

// Gives the pane as a number, by the same walk up the parents as FocusedPaneWidget, and keeps its
// own memory in m_lastFocusPane. The scope bar has no number here, so focus in it answers with the
// last numbered pane.
int CBrowser::GetFocusedPane()
{
    struct Owner {
        const QWidget* window;
        int pane;
    };
    const QWidget* list = m_fileList ? m_fileList->GetListWidget() : nullptr;
    const Owner owners[] = {{list, kPaneFileList},
                            {m_folderTree, kPaneFolderTree},
                            {m_categoryTree, kPaneCategories},
                            {m_imageBasket, kPaneImageBasket},
                            {m_burnBasket, kPaneBurnBasket},
                            {m_calendar, kPaneCalendar},
                            {m_search, kPaneSearch},
                            {m_properties, kPaneProperties},
                            {m_favorites, kPaneFavorites},
                            {m_privateFolders, kPanePrivateFolders}};
    for (const QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (m_taskPane && widget == m_taskPane)
            return m_lastFocusPane;
        for (const Owner& owner : owners) {
            if (owner.window && widget == owner.window) {
                m_lastFocusPane = owner.pane;
                return owner.pane;
            }
        }
    }
    return m_lastFocusPane;
}

// The source is resolved before the stored selection is considered, so the active view takes it
// too when it resolves to the file list. A call for all entries, with selectedOnly 0, goes to the
// sources in any case.
void CBrowser::GetEntries(int source, CDirRefTable& entries, int selectedOnly)
{
    orquil::browser::CBrowserEntrySources sources(*m_paneView);
    // A command given while the same dates are listed again acts on what was selected, from the
    // menus (the active view) as from the list.
    if (selectedOnly != 0 && m_relistedSelection.GetCount() > 0 && sources.ResolveSource(source) == kSourceFileList) {
        entries = m_relistedSelection;
        return;
    }
    sources.GetEntries(source, entries, selectedOnly != 0);
}

void CBrowser::GetSelectedCount(int source, int& count, int)
{
    orquil::browser::CBrowserEntrySources sources(*m_paneView);
    // The stored selection counts for the file list, and for the active view when that resolves to
    // the list. This matches what GetEntries hands out for these two, so a count and the entries
    // fetched with it agree.
    if (m_relistedSelection.GetCount() > 0 && (source == kSourceFileList || source == kSourceActiveView) &&
        sources.ResolveSource(source) == kSourceFileList) {
        count = m_relistedSelection.GetCount();
        return;
    }
    count = sources.GetSelectedCount(source);
}

DirEntryRefCountPtr CBrowser::GetFocusedEntry(DirEntryRefCountPtr& entry, int source)
{
    // The entry is both written to the caller's reference and returned.
    entry = orquil::browser::CBrowserEntrySources(*m_paneView).GetFocusedEntry(source);
    return entry;
}

CSelectionProperties* CBrowser::GetSelectionProperties(int noTree)
{
    return orquil::browser::CBrowserEntrySources(*m_paneView).GetSelectionProperties(noTree != 0);
}

void CBrowser::SelectEntries(const CDirRefTable& entries)
{
    if (!m_fileList)
        return;
    // The list selects by unique identifier, so the table is translated first and null entries are
    // dropped. An empty table still goes through: the list gets no identifiers and the
    // notification is sent all the same.
    std::vector<std::int32_t> ids;
    for (int i = 0; i < entries.GetCount(); ++i)
        if (const DirEntryRefCountPtr entry = entries.GetAt(i); !entry.IsNull())
            ids.push_back(entry->GetUniqueID());
    // The first found is focused and scrolled to; the panes then hear of the new selection.
    m_fileList->SelectEntries(ids);
    m_fileList->NotifySelection();
}

void CBrowser::ComputeSelectionProperties(const CDirRefTable& entries, int, int)
{
    // The result is stored in the properties object that GetSelectionProperties finds, replacing a
    // return value. Without such an object nothing is computed, and the two unnamed arguments have
    // no effect.
    if (CSelectionProperties* properties = GetSelectionProperties(0))
        properties->Compute(entries, 1);
}

// ---- Scans ----

void CBrowser::ApplyThumbnailBox(bool clearCache)
{
    // The box computed from null options is the starting value, so a size is set even when the
    // frame has no options.
    ThumbnailBoxSize box = CThumbnailOptions::ListBoxOf(nullptr);
    if (COptions* options = GetFrameOptions()) {
        auto group = options->GetThumbnailOptions();
        auto guard = group.GetGuard();
        box = CThumbnailOptions::ListBoxOf(guard.Lock());
    }
    // MakeScanParam copies this size into each scan, so the member and the cache are changed
    // together here. A scan set up before this call would carry the old size.
    m_thumbnailBox = {box.width, box.height};
    if (CThumbnailCache* cache = GetThumbnailCache())
        cache->SetThumbnailSize(m_thumbnailBox, clearCache);
}

// Gathers the settings of one scan from the options, the thumbnail cache and the scope's sort. The
// folder thumbnail option is read only for a scope scan and the first metadata option only after a
// browse; fields whose option group cannot be read keep the defaults of CScanParam.
orquil::browse::CScanParam CBrowser::MakeScanParam(bool forScope, bool afterBrowse)
{
    orquil::browse::CScanParam scan;
    scan.thumbnails = 1;
    scan.thumbnailWidth = m_thumbnailBox.cx;
    scan.thumbnailHeight = m_thumbnailBox.cy;
    scan.thumbnailCache = GetThumbnailCache();
    if (COptions* options = GetFrameOptions()) {
        auto thumbnails = options->GetThumbnailOptions();
        if (auto guard = thumbnails.GetGuard(); const CThumbnailOptions* values = guard.Lock()) {
            if (forScope)
                scan.folderThumbnails = values->ShowThumbOnFolder != 0 ? 1 : 0;
            scan.largeThumbnailSize = static_cast<std::int32_t>(values->MaxDisplayThumbSize);
        }
        auto list = options->GetFileListOptions();
        if (auto guard = list.GetGuard(); const CFileListOptions* values = guard.Lock()) {
            scan.previewOption = values->UseEmbeddedThumbnails != 0 ? 1 : 0;
            scan.dateOption = static_cast<std::int32_t>(values->DBDateMode);
            if (afterBrowse)
                scan.firstMetadataOption = values->ImportExifMetadata != 0 ? 1 : 0;
        }
    }
    // The scan reads what the list shows (overlays, columns, lines) and sorts by into the
    // entries' records.
    AddRequiredMetadataFields(scan.fieldSelection);
    // GetSortField leaves this untouched when there is no scope, so the values it is constructed
    // with are used then.
    ScopeSortField sort;
    GetSortField(sort);
    // These two slots carry the sort field and its direction. They are written after
    // AddRequiredMetadataFields, so they stand over anything it put there.
    scan.fieldSelection.requestValues[2] = sort.field;
    scan.fieldSelection.requestValues[3] = sort.descending ? 1 : 0;
    return scan;
}

// The scope is asked first, and the list only when there is no scope; the two are not combined.
void CBrowser::AddRequiredMetadataFields(ScanFieldSelection& selection)
{
    if (m_viewFilter)
        m_viewFilter->AddRequiredMetadataFields(selection);
    else if (m_fileList)
        m_fileList->AddRequiredMetadataFields(selection);
}

void CBrowser::ScanScope()
{
    orquil::browse::CBrowseAndScanManager* manager = GetBrowseAndScanManager();
    const HWND window = GetSafeHwnd();
    if (!manager || !window)
        return;
    CDirRefTable entries;
    GetEntries(kSourceScope, entries, 0);
    const orquil::browse::CScanParam scan = MakeScanParam(true);
    // Running jobs are cancelled before the new scan starts, since the other order would cancel
    // the new one as well.
    manager->CancelAllJobs();
    manager->StartScan(&scan, &window, entries);
    // Counts only the scans that were handed to the manager; the early return above leaves the
    // number alone.
    ++m_serviceCalls.scans;
}

void CBrowser::RescanEntries(CDirRefTable entries, int dropThumbnails)
{
    // The old thumbnails leave the cache before the scan runs and even when no scan follows.
    // Unlike ScanScope, this method neither cancels running jobs nor adds to the scan counter.
    if (dropThumbnails)
        if (CThumbnailCache* cache = GetThumbnailCache())
            for (int i = 0; i < entries.GetCount(); ++i)
                cache->RemoveEntry(entries.GetAt(i));
    orquil::browse::CBrowseAndScanManager* manager = GetBrowseAndScanManager();
    const HWND window = GetSafeHwnd();
    if (!manager || !window || entries.GetCount() == 0)
        return;
    const orquil::browse::CScanParam scan = MakeScanParam(false);
    orquil::browse::ScanEntriesSynchronously(manager->GetDataManager(), &scan, &window, entries, false, {});
}

void CBrowser::UpdateThumbnailLayout()
{
    if (!m_fileList)
        return;
    // In filmstrip mode the layout is recalculated before the items are laid out again. The flag
    // is copied out of the options, so the guard is already released when RecalcLayout runs.
    if (COptions* options = GetFrameOptions()) {
        bool filmstrip = false;
        auto group = options->GetFileListOptions();
        if (auto guard = group.GetGuard(); const CFileListOptions* values = guard.Lock())
            filmstrip = values->FilmstripMode != 0;
        if (filmstrip)
            m_fileList->RecalcLayout();
    }
    m_fileList->RelayoutKeepFocus();
}

// ---- Totals ----

void CBrowser::UpdateTotalSize(int source)
{
    // A request made before the frame has its workers and a window handle is dropped, not kept for
    // later.
    if (!m_sizeWorkers || !GetSafeHwnd())
        return;
    orquil::browser::CTotalSizeWorker::Update(*m_sizeWorkers, GetSafeHwnd(), *m_paneView, source);
}

void CBrowser::OnDirEntriesUpdated(const CDirRefTable& entries)
{
    // The update lives on the stack and observers get its address, so they must not keep the
    // pointer after the call. The same holds for the other notices in this group of methods.
    DirEntriesChangedUT update(15, entries);
    GetNotificationHub().NotifyObservers(&update);
    // The scope hears it last: an entry now hidden leaves the list.
    if (m_viewFilter)
        m_viewFilter->Update(&GetNotificationHub(), &update);
    // The total comes after the scope's update, because entries that have just left the list must
    // no longer count.
    UpdateTotalSize(kSourceScope);
}

// ---- Plain notifications and accessors ----

void CBrowser::SetCurrentFolder(DirEntryRefCountPtr folder)
{
    // Setting the same folder again sends no notice, so an observer that answers the notice by
    // setting that folder does not start an endless exchange.
    if (folder == m_currentFolder)
        return;
    // The member is set before the notice goes out, so an observer that asks the frame for its
    // current folder gets the new one.
    m_currentFolder = folder;
    FolderChangedUT update(12, std::move(folder));
    GetNotificationHub().NotifyObservers(&update);
}

void CBrowser::IsCalendarScope(int& calendar)
{
    // The answer is the masked bit and not 1: a kind of 5 gives 4. Callers must test it against
    // zero.
    calendar = m_viewFilter ? static_cast<int>(m_viewFilter->GetKind() & kCalendarScope) : 0;
}

void CBrowser::GetSortField(ScopeSortField& sort)
{
    // Without a scope the caller's values stay as they were, which MakeScanParam relies on.
    if (!m_viewFilter)
        return;
    sort.field = m_viewFilter->GetSortKey();
    sort.descending = m_viewFilter->IsSortDescending();
}

void CBrowser::GetScopeFolders(CDirRefTable& folders, int force)
{
    // Only a scope of folders, or a selective browsing over folders, has folders of its own.
    if (!m_viewFilter)
        return;
    // When neither mode bit is set and force is 0, the caller's table is left untouched, so it
    // must not hold old folders that would be taken for the answer.
    const DWORD kind = m_viewFilter->GetKind();
    if (force || (kind & orquil::scope::kModeFolders) || (kind & orquil::scope::kModeSelective))
        folders = m_viewFilter->GetFolders();
}

void CBrowser::NotifyFoldersRefresh(int value)
{
    FoldersRefreshUT update(value);
    GetNotificationHub().NotifyObservers(&update);
}

void CBrowser::NotifyCategoriesRefresh(int value)
{
    CategoriesRefreshUT update(value);
    GetNotificationHub().NotifyObservers(&update);
}

void CBrowser::NotifyLabelsRefresh(int value)
{
    LabelsRefreshUT update(value);
    GetNotificationHub().NotifyObservers(&update);
}

// Both identifiers have the same type, so the compiler does not notice a swap: the merged one
// comes first, the one that takes it in second.
void CBrowser::NotifyCategoriesMerged(std::int64_t merged, std::int64_t into)
{
    CategoriesMergedUT update(merged, into);
    GetNotificationHub().NotifyObservers(&update);
}

void CBrowser::NotifyKeywordsMerged(std::int64_t merged, std::int64_t into)
{
    KeywordsMergedUT update(merged, into);
    GetNotificationHub().NotifyObservers(&update);
}

void CBrowser::RemoveFromScope(const std::vector<CCategory>& categories, const std::vector<CKeyword>& keywords,
                               const std::vector<CMetadataValueNode>& metadataValues)
{
    if (!m_viewFilter)
        return;
    m_viewFilter->RemoveCriteria(categories, keywords, metadataValues);
    // What is gone from the catalogue is no step to go back to: the scope left is the current one.
    m_historyCurrent = m_viewFilter->GetSelection();
    // The title is refreshed last, after the criteria are gone from the scope.
    UpdateTitle();
}

void CBrowser::RefreshPreviewAndProperties()
{
    // The release notice, 49, goes out before the refresh notice, 48. In the other order, what was
    // just refreshed would be released again.
    UpdateType release(49);
    GetNotificationHub().NotifyObservers(&release);
    UpdateType refresh(48);
    GetNotificationHub().NotifyObservers(&refresh);
}

void CBrowser::ResetScopeView()
{
    // The text is emptied before the notice, so an observer that reads it then finds no total of
    // the former scope.
    m_totalSizeTexts[0].clear();
    NotifyUpdate(41);
    ShowBrowsingMessage();
}

int CBrowser::PostOptimizeCommand()
{
    const HWND window = GetSafeHwnd();
    // The command is posted, so this returns before it is handled. The 1 says only that the
    // message was queued, and 0 that there is no window or that posting failed.
    return window && PostMessageW(window, WM_COMMAND, DATABASE_OPTIMIZE, 0) ? 1 : 0;
}

int CBrowser::OnComparatorClosed()
{
    // The comparator's state is cleared before the frame is shown, so code that runs because of
    // the showing already sees the comparator as closed. The list is laid out after that.
    m_comparatorActive = 0;
    m_comparatorEntries = nullptr;
    show();
    if (m_fileList)
        m_fileList->RecalcLayout();
    return 1;
}
