// What comes back to the Manage frame in the background: the end of a browse, its entries and
// progress, search results, changed folders and their watchers, volume and device events, the
// rating and label popups; the frame's own notifications, its partners' list settings and the
// components' requests.
#include "manage/CBrowser.h"
#include "plugins/CComponentManager.h"

#include "shell/services/IShellDataManager.h"
#include "browser/CFileListController.h"
#include "browser/CSelectiveBrowsingPane.h"
#include "browser/OverlaySlots.h"
#include "browser/CVaultrineMultisessionDlg.h"
#include "browser/CFolderTreeCtrl.h"
#include "ui/bars/COrquilToolbarCustomize.h"
#include "browser/CViewFilter.h"
#include "browser/UpdateTypes.h"
#include "manage/CFramePaneBar.h"
#include "manage/FolderChangeWatcher.h"
#include "manage/IBrowserFrameHost.h"
#include "core/CFeatureTable.h"
#include "core/Volumes.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/browse/BrowseJobPosting.h"
#include "filemodel/data/CDataManager.h"
#include "options/COptions.h"
#include "options/GeneralOptions.h"
#include "properties/CPropertyBar2.h"
#include "platform/base/DebugOutput.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "plugins/CIDirRefTable.h"
#include "ui/bars/CAnimateControl.h"
#include "ui/bars/CColorLabelMapper.h"
#include "ui/controls/HeaderRowControls.h"

#include <QEvent>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace {

/// The busy indicator's caption while a scan runs.
constexpr UINT kScanRunningCaption = 1582;
constexpr DWORD kProgressStepPeriod = 150;
/// The acquire wizard's finish and the import's hand-over to it.
constexpr int kAcquireFinished = 12325;
constexpr int kAcquireNotRun = 2;
constexpr int kImportHandedToAcquire = 4;
/// The burn basket learns of a drive that came or went.
constexpr UINT kBurnBasketDriveAdded = WM_USER + 1;
constexpr UINT kBurnBasketDriveRemoved = WM_USER + 2;

/// Calls back whenever the watched strip hides, also when it hides itself on losing the focus,
/// which sends no message.
class StripHiddenWatcher : public QObject {
public:
    StripHiddenWatcher(QObject* strip, std::function<void()> hidden) : QObject(strip), m_hidden(std::move(hidden))
    {
        strip->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide)
            m_hidden();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_hidden;
};

CBrowser::DeviceServices& DeviceServicesSlot()
{
    static CBrowser::DeviceServices services;
    return services;
}

/// The last shell change, shared by every frame: a repeat does not update the entries again.
struct LastShellChange {
    std::u16string path;
    LONG event = 0;
    bool any = false;
};

LastShellChange& LastShellChangeSlot()
{
    static LastShellChange last;
    return last;
}

/// Only one acquire runs at a time, whichever frame a device arrives at.
bool& AcquireBusy()
{
    static bool busy = false;
    return busy;
}


/// Path a lies in the folder b, or is it (exact comparison: names are case-sensitive).
bool IsSameOrInside(const std::u16string& a, const std::u16string& b)
{
    if (a == b)
        return true;
    if (b.empty() || a.size() <= b.size() || a.compare(0, b.size(), b) != 0)
        return false;
    return b.back() == u'/' || a[b.size()] == u'/';
}

UINT RatingChangedMessage()
{
    static const UINT message = RegisterWindowMessageW(u"RATING_CHANGED");
    return message;
}

UINT LabelChangedMessage()
{
    static const UINT message = RegisterWindowMessageW(u"LABEL_CHANGED");
    return message;
}

} // namespace

void CBrowser::SetDeviceServices(DeviceServices services)
{
    DeviceServicesSlot() = std::move(services);
}

void CBrowser::ResetShellChangeFilter()
{
    LastShellChangeSlot() = {};
}

// ---- The folder watchers ----

FolderChangeWatcher& CBrowser::FolderWatchers()
{
    if (!m_folderWatchers)
        m_folderWatchers = std::make_shared<FolderChangeWatcher>();
    return *m_folderWatchers;
}

void CBrowser::RestartFolderWatching()
{
    SuspendFolderWatching();
    m_watchedFolderList.clear();
    COptions* options = GetFrameOptions();
    bool autoRefresh = false;
    if (options) {
        auto group = options->GetFileListOptions();
        auto guard = group.GetGuard();
        if (const CFileListOptions* values = guard.Lock())
            autoRefresh = values->AutoRefresh != 0;
    }
    if (!autoRefresh)
        return;
    for (int i = 0; i < m_scope.GetCount(); ++i) {
        const DirEntryRefCountPtr folder = m_scope.GetAt(i);
        if (folder.IsNull() || !folder->IsFolder(1))
            continue;
        const std::u16string path = folder->GetPath();
        if (path.empty() || std::find(m_watchedFolderList.begin(), m_watchedFolderList.end(), path) !=
                                m_watchedFolderList.end())
            continue;
        m_watchedFolderList.push_back(path);
    }
    FolderWatchers().StartWatching(m_watchedFolderList, GetSafeHwnd(), false);
}

int CBrowser::SuspendFolderWatching()
{
    if (!m_folderWatchers)
        return 0;
    const int stopped = static_cast<int>(std::count_if(m_watchedFolderList.begin(), m_watchedFolderList.end(),
                                                       [&](const std::u16string& path) {
                                                           return m_folderWatchers->IsWatching(path);
                                                       }));
    m_folderWatchers->StopWatching(m_watchedFolderList, false);
    return stopped;
}

void CBrowser::ResumeFolderWatching()
{
    if (m_folderWatchers)
        m_folderWatchers->StartWatching(m_watchedFolderList, GetSafeHwnd(), false);
}

bool CBrowser::StopWatchingFolder(const std::u16string& path)
{
    return FolderWatchers().StopWatching({path}, true) != FALSE;
}

void CBrowser::StartWatchingFolder(const std::u16string& path)
{
    FolderWatchers().StartWatching({path}, GetSafeHwnd(), true);
}

std::vector<std::u16string> CBrowser::GetRunningWatchers() const
{
    return m_folderWatchers ? m_folderWatchers->GetWatchedPaths() : std::vector<std::u16string>();
}

// ---- A watched folder that changed ----

CDirRefTable CBrowser::ShownEntriesOfPath(const std::u16string& path) const
{
    CDirRefTable shown;
    if (!m_fileList || path.empty())
        return shown;
    CDirRefTable listed;
    m_fileList->GetGroups().CollectAllEntries(listed);
    for (int i = 0; i < listed.GetCount(); ++i)
        if (!listed.GetAt(i).IsNull() && listed.GetAt(i)->GetPath() == path)
            shown.Add(listed.GetAt(i));
    return shown;
}

// ---- Entries the program changed ----

void CBrowser::OnDirEntriesAdded(DirEntryRefCountPtr folder, const CDirRefTable& entries, std::uint32_t flags)
{
    CShellFrame::OnDirEntriesAdded(folder, entries, flags);
    DirEntriesAddedUT update(std::move(folder), entries, (flags & 1) != 0);
    GetNotificationHub().NotifyObservers(&update);
    UpdateTotalSize(kSourceScope);
}

void CBrowser::OnDirEntriesDeleted(const CDirRefTable& entries)
{
    CShellFrame::OnDirEntriesDeleted(entries);
    if (entries.GetCount() == 0)
        return;
    DropDeletedScopeFolders(entries);
    bool shown = false;
    if (m_fileList) {
        CDirRefTable listed;
        m_fileList->GetGroups().CollectAllEntries(listed);
        for (int i = 0; i < listed.GetCount() && !shown; ++i) {
            const DirEntryRefCountPtr entry = listed.GetAt(i);
            for (int j = 0; j < entries.GetCount() && !shown; ++j)
                shown = !entry.IsNull() && !entries.GetAt(j).IsNull() &&
                        entry->GetUniqueID() == entries.GetAt(j)->GetUniqueID();
        }
    }
    DirEntriesDeletedUT update(entries);
    GetNotificationHub().NotifyObservers(&update);
    if (shown)
        UpdateTotalSize(kSourceScope);
}

void CBrowser::DropDeletedScopeFolders(const CDirRefTable& entries)
{
    auto deleted = [&entries](const DirEntryRefCountPtr& folder) {
        for (int j = 0; j < entries.GetCount(); ++j) {
            const DirEntryRefCountPtr gone = entries.GetAt(j);
            if (!folder.IsNull() && !gone.IsNull() &&
                (folder->GetUniqueID() == gone->GetUniqueID() || folder->IsSameEntry(gone)))
                return true;
        }
        return false;
    };
    if (m_viewFilter)
        for (int j = 0; j < entries.GetCount(); ++j)
            m_viewFilter->RemoveFolderFromHistory(entries.GetAt(j));
    CDirRefTable kept;
    for (int i = 0; i < m_scope.GetCount(); ++i)
        if (!deleted(m_scope.GetAt(i)))
            kept.Add(m_scope.GetAt(i));
    if (kept.GetCount() == m_scope.GetCount())
        return;
    // The scope goes on without the folder; that is no step of the history.
    const bool navigating = std::exchange(m_navigatingHistory, true);
    BrowseEntries(kept);
    m_navigatingHistory = navigating;
    if (m_viewFilter)
        m_historyCurrent = m_viewFilter->GetSelection();
}

void CBrowser::OnDirEntriesChanged(const CDirRefTable& entries)
{
    DirEntriesChangedUT update(17, entries);
    GetNotificationHub().NotifyObservers(&update);
    CDirRefTable selected;
    GetEntries(kSourceActiveView, selected, 1);
    for (int i = 0; i < entries.GetCount(); ++i) {
        const DirEntryRefCountPtr changed = entries.GetAt(i);
        if (changed.IsNull())
            continue;
        for (int j = 0; j < selected.GetCount(); ++j) {
            if (!selected.GetAt(j).IsNull() && changed->IsSameAsset(selected.GetAt(j))) {
                UpdateStatusBar(selected);
                return;
            }
        }
    }
}

// ---- The frame's messages ----

bool CBrowser::OnResultsMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    result = 0;
    switch (message) {
    case orquil::browse::WM_BROWSE_FINISHED: OnBrowseFinished(wParam, lParam); return true;
    case orquil::browse::WM_BROWSE_ENTRY_UPDATED:
        // The scan made this entry's thumbnail: its rows are repainted.
        if (m_fileList)
            m_fileList->OnThumbnailReady(static_cast<std::int32_t>(lParam));
        return true;
    case orquil::browse::WM_BROWSE_SCAN_FINISHED: OnEntriesUpdatedMessage(lParam); return true;
    case orquil::browse::WM_BROWSE_PROGRESS: OnProgress(wParam, lParam); return true;
    case orquil::browse::WM_BROWSE_SEARCH_RESULTS:
    case orquil::browse::WM_BROWSE_SEARCH_RESULTS_FINAL: OnSearchResults(message, lParam); return true;
    case orquil::browse::WM_BROWSE_FINISHED_QUIET: OnBrowseFinishedQuiet(); return true;
    case orquil::browse::WM_BROWSE_REFINE_COUNT: OnScanRunning(lParam); return true;
    case WM_DEVICE_ARRIVED: OnDeviceArrived(wParam, lParam); return true;
    case WM_SHELL_CHANGE: OnShellChange(lParam); return true;
    case WM_CREATE_OFFLINE_DISC: OnDiscToCatalogue(lParam); return true;
    case WM_APPLY_FILELIST_SYNC: ApplyFileListSync(static_cast<int>(wParam)); return true;
    default: break;
    }
    if (message == COrquilToolbarCustomize::HelpMessage()) {
        OnCustomizeHelp(static_cast<int>(wParam));
        return true;
    }
    if (message == ToolBarPopupMessage()) {
        ShowToolBarPopupMenu(QPoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))));
        return true;
    }
    if (message == RatingChangedMessage() || message == LabelChangedMessage()) {
        OnPopupValue(message == LabelChangedMessage(), wParam, lParam);
        return true;
    }
    return false;
}

void CBrowser::OnBrowseFinished(WPARAM wParam, LPARAM lParam)
{
    // The end of the listing hands the job back: its scan makes the list thumbnails.
    std::unique_ptr<orquil::browse::CBrowseJobRef> job =
        orquil::window::TakeOwnedPayload<orquil::browse::CBrowseJobRef>(lParam);
    OutputDebugStringW(u"Completed the browse\n");
    if (m_viewFilter)
        m_viewFilter->SetBrowsePending(false);
    HideProgress();
    NotifyUpdate(21);
    if (m_mapBar)
        m_mapBar->OnFrameBrowseFinished();
    // A folder that went unreadable while listed keeps what the list showed of it (its entries
    // and their thumbnails), rather than showing empty; there is nothing to scan in it then.
    bool keepShown = false;
    if (job && job->Get() && !job->Get()->GetUnreadableFolders().empty()) {
        const auto unreadable = job->Get()->GetUnreadableFolders();
        keepShown = job->Get()->GetEntryCount() == 0 && !m_listedFolders.empty() &&
                    std::all_of(m_listedFolders.begin(), m_listedFolders.end(), [&](std::int32_t id) {
                        return std::any_of(unreadable.begin(), unreadable.end(),
                                           [id](const auto& folder) { return folder.folder->GetUniqueID() == id; });
                    });
        ReportUnreadableFolders(*job->Get());
    }
    if (job && job->Get() && !keepShown) {
        m_listedFolders.clear();
        for (const DirEntryRefCountPtr& folder : m_scope)
            if (!folder.IsNull())
                m_listedFolders.push_back(folder->GetUniqueID());
        m_listedEntries.RemoveAll();
        for (int i = 0; i < job->Get()->GetEntryCount(); ++i)
            m_listedEntries.Add(job->Get()->GetEntry(i));
    }
    if (m_fileList) {
        // The list is sorted, grouped and filtered by the file-list options.
        if (job)
            ApplyListOptionsToScope();
        // The folder that Up came from is selected in its parent. A job that was stopped for the
        // next browse leaves that browse its selection. The list takes the listing itself: the rows
        // a user selected while it ran still name their entries only until then.
        const bool select = m_selectAfterBrowsePending && !m_selectAfterBrowse.empty() && (wParam != 0 || !job);
        m_fileList->OnBrowseFinished(select, false, select ? m_selectAfterBrowse : std::vector<std::int32_t>(), {},
                                     job ? &m_listedEntries : nullptr);
    }
    if (wParam != 0 || !job)
        ClearSelectAfterBrowse();
    if (wParam != 0) {
        if (job && !keepShown && GetBrowseAndScanManager()) {
            // The listing's rows stand in the order the folder was read; the scan walks them
            // from the first, so it is given them as the list shows them: the first screen's
            // pictures first, and the rest page by page.
            if (m_fileList) {
                CDirRefTable shown;
                m_fileList->GetGroups().CollectAllEntries(shown);
                job->Get()->OrderEntriesAs(shown);
            }
            const orquil::browse::CScanParam scan = MakeScanParam(true, true);
            GetBrowseAndScanManager()->StartScanForJob(&scan, job->Get());
        } else if (!job) {
            ScanScope();
        }
        RestartFolderWatching();
        UpdateStatusBar(CDirRefTable());
        UpdateTotalSize(kSourceScope);
    }
    UpdateTitle();
    if (m_fileList)
        m_fileList->UpdateSelectionProperties();
    ++Calls().browsesFinished;
}

void CBrowser::OnEntriesUpdatedMessage(LPARAM lParam)
{
    std::unique_ptr<CDirRefTable> entries = orquil::window::TakeOwnedPayload<CDirRefTable>(lParam);
    HideProgress();
    if (entries)
        OnDirEntriesUpdated(*entries);
    else if (m_fileList)
        m_fileList->RestartThumbnailRequests(false);
    if (m_browseCancelled) {
        m_browseCancelled = false;
        ScanScope();
    }
}

void CBrowser::StartProgress()
{
    m_progressPercent = 0;
    m_progressStep = 0;
    // A new run starts its animation and percentage afresh.
    if (auto* animation = dynamic_cast<CAnimateControl*>(m_busyIndicator))
        animation->Stop();
    ShowProgress();
    SetTimer(GetSafeHwnd(), kProgressTimer, kProgressStepPeriod);
    m_progressRunning = true;
    if (m_busyIndicator)
        m_busyIndicator->update();
}

void CBrowser::OnProgressTimer()
{
    ++m_progressStep;
    if (m_busyIndicator)
        m_busyIndicator->update();
}

void CBrowser::OnProgress(WPARAM done, LPARAM total)
{
    const auto doneCount = static_cast<std::int64_t>(done);
    const auto totalCount = static_cast<std::int64_t>(total);
    if (doneCount != 0 && doneCount != totalCount) {
        const int percent = totalCount != 0 ? static_cast<int>(static_cast<double>(doneCount) / totalCount * 100.0) : 0;
        if (auto* animation = dynamic_cast<CAnimateControl*>(m_busyIndicator))
            animation->SetProgress(doneCount, totalCount);
        if (percent != m_progressPercent) {
            m_progressPercent = percent;
            if (m_progressRunning && m_busyIndicator)
                m_busyIndicator->update();
        }
    } else if (doneCount == 0 && totalCount != 0) {
        StartProgress();
    } else {
        m_progressCaption.clear();
        HideProgress();
    }
}

void CBrowser::OnScanRunning(LPARAM running)
{
    m_progressCaption = orquil::lang::LoadString(kScanRunningCaption);
    if (running != 0) {
        StartProgress();
        return;
    }
    m_progressCaption.clear();
    HideProgress();
}

void CBrowser::OnSearchResults(UINT message, LPARAM lParam)
{
    std::unique_ptr<CDirRefTable> results = orquil::window::TakeOwnedPayload<CDirRefTable>(lParam);
    if (!results)
        return;
    // A batch adds to the list (the first one clears it); the final set replaces it.
    SearchResultsUT update(message == orquil::browse::WM_BROWSE_SEARCH_RESULTS ? 32 : 34, *results);
    GetNotificationHub().NotifyObservers(&update);
}

void CBrowser::OnBrowseFinishedQuiet()
{
    UpdateStatusBar(CDirRefTable());
    UpdateTotalSize(kSourceScope);
    HideProgress();
    ScanScope();
}

bool CBrowser::ScopeConcerns(const std::u16string& path) const
{
    for (int i = 0; i < m_scope.GetCount(); ++i) {
        const DirEntryRefCountPtr folder = m_scope.GetAt(i);
        if (!folder.IsNull() && IsSameOrInside(folder->GetPath(), path))
            return true;
    }
    return false;
}

void CBrowser::OnShellChange(LPARAM lParam)
{
    const std::unique_ptr<ShellChangeRecord> change = orquil::window::TakeOwnedPayload<ShellChangeRecord>(lParam);
    if (!change || change->path.empty())
        return;
    const LONG event = change->event;
    if (event != kMediaInserted && event != kMediaRemoved && event != kDriveAdded && event != kDriveRemoved)
        return;
    // Every frame hears of the event; the entries are updated and broadcast once, but each frame
    // refreshes what it shows itself.
    LastShellChange& last = LastShellChangeSlot();
    const bool repeat = last.any && last.path == change->path && last.event == event;
    last.path = change->path;
    last.event = event;
    last.any = true;

    IShellDataManager* data = GetFrameDataManager();
    IBrowserFrameHost* host = IBrowserFrameHost::Get();
    const bool concerned = ScopeConcerns(change->path);
    // A disc the catalogue does not hold as an offline disc: the multisession notice comes first.
    if (event == kMediaInserted && !repeat) {
        const std::optional<VolumeInfo> volume = FindVolumeForPath(change->path);
        const DirEntryRefCountPtr disc = data ? data->GetEntryFromPath(change->path) : DirEntryRefCountPtr();
        if (volume && volume->optical && (disc.IsNull() || !disc->IsOfflineDiscFolder()))
            ShowMultisessionWarning(this, this);
    }
    if (event == kDriveAdded) {
        if (!repeat && data) {
            const DirEntryRefCountPtr drive = data->GetEntryFromPath(change->path);
            const DirEntryRefCountPtr parent = drive.IsNull() ? DirEntryRefCountPtr() : drive->GetParent();
            if (!parent.IsNull()) {
                CDirRefTable added;
                added.Add(drive);
                if (host)
                    host->BroadcastDirEntriesAdded(parent, added, 0);
                else
                    OnDirEntriesAdded(parent, added, 0);
            }
        }
        if (m_burnBasket && m_burnBasket->GetSafeHwnd())
            PostMessageW(m_burnBasket->GetSafeHwnd(), kBurnBasketDriveAdded, 0, 0);
        return;
    }
    if (event == kDriveRemoved) {
        if (!repeat && data) {
            const DirEntryRefCountPtr drive = data->GetEntryFromPath(change->path);
            if (!drive.IsNull()) {
                CDirRefTable removed;
                removed.Add(drive);
                if (host)
                    host->BroadcastDirEntriesDeleted(removed);
                else
                    OnDirEntriesDeleted(removed);
            }
        }
        if (m_burnBasket && m_burnBasket->GetSafeHwnd())
            PostMessageW(m_burnBasket->GetSafeHwnd(), kBurnBasketDriveRemoved, 0, 0);
        if (concerned)
            Refresh();
        return;
    }
    // A medium came or went: what the scope shows of it is listed again; otherwise the folder
    // pane lists its drives and folders again.
    if (concerned)
        Refresh();
    else if (CFolderTreeCtrl* tree = m_folderTree ? m_folderTree->GetFolderTreeCtrl() : nullptr)
        tree->RefreshFromOptions();
}

void CBrowser::OnDiscToCatalogue(LPARAM lParam)
{
    const std::unique_ptr<DeviceRecord> record = orquil::window::TakeOwnedPayload<DeviceRecord>(lParam);
    if (!record || record->kind != 0 || record->root.empty())
        return;
    const std::optional<VolumeInfo> volume = FindVolumeForPath(record->root);
    if (!volume || !volume->optical)
        return;
    // A disc the catalogue holds as an offline disc is shown as such; any other is selected in
    // the folder pane.
    IShellDataManager* data = GetFrameDataManager();
    const DirEntryRefCountPtr disc = data ? data->GetEntryFromPath(volume->root) : DirEntryRefCountPtr();
    if (!disc.IsNull() && disc->IsOfflineDiscFolder()) {
        CDirRefTable folders;
        folders.Add(disc);
        BrowseFolders(folders, 0, 0);
        return;
    }
    BrowseFolderPath(volume->root, 0);
}

void CBrowser::OnDeviceArrived(WPARAM wParam, LPARAM lParam)
{
    std::unique_ptr<DeviceRecord> record = orquil::window::TakeOwnedPayload<DeviceRecord>(lParam);
    // One acquire at a time: a device that arrives meanwhile is let go.
    if (AcquireBusy())
        return;
    const DeviceServices& services = DeviceServicesSlot();
    if (record && !(record->kind == 0 && record->memoryCardSync)) {
        if (record->kind == 0) {
            if (services.import)
                services.import(*this, *record);
            return;
        }
        if (record->kind != 1)
            return;
        const int imported = services.import ? services.import(*this, *record) : 0;
        if (imported != kImportHandedToAcquire)
            return;
    }
    if (!services.acquire)
        return;
    AcquireBusy() = true;
    SuspendFolderWatching();
    std::vector<std::u16string> acquired;
    std::u16string destination;
    // Copied: the wizard runs a loop in which the services may be replaced.
    const auto acquire = services.acquire;
    const int result = acquire(*this, wParam, record.get(), acquired, destination);
    bool browseImages = true;
    if (COptions* options = GetFrameOptions()) {
        auto group = options->GetAcquireOptions();
        auto guard = group.GetGuard();
        if (const CAcquireOptions* values = guard.Lock())
            browseImages = values->AcquireBrowseImages != 0;
    }
    if (result == kAcquireFinished && browseImages)
        ShowAcquiredFiles(destination, acquired);
    AcquireBusy() = false;
    ResumeFolderWatching();
}

void CBrowser::ShowAcquiredFiles(const std::u16string& destination, const std::vector<std::u16string>& files)
{
    IShellDataManager* data = GetFrameDataManager();
    if (!data || destination.empty())
        return;
    const DirEntryRefCountPtr folder = data->GetEntryFromPath(destination);
    if (folder.IsNull())
        return;
    // The next end of a browse selects what was acquired.
    ClearSelectAfterBrowse();
    for (const std::u16string& path : files)
        if (const DirEntryRefCountPtr entry = data->GetEntryFromPath(path); !entry.IsNull())
            m_selectAfterBrowse.push_back(entry->GetUniqueID());
    m_selectAfterBrowsePending = !m_selectAfterBrowse.empty();
    CDirRefTable scope;
    scope.Add(folder);
    BrowseEntries(scope);
    if (isMinimized())
        showNormal();
}

int CBrowser::OnOverlayIconClicked(DirEntryRefCountPtr entry, POINT screenPoint, int kind, int flag)
{
    constexpr WORD kToggleTagCommand = 12021;
    constexpr UINT kRotateFlipCommand = 2044;
    constexpr int kAudioAnnotationFeature = 20;
    constexpr WORD kAudioToggleCommand = 2171;
    if (entry.IsNull())
        return 0;
    if (m_fileList) {
        if (QWidget* list = m_fileList->GetListWidget())
            list->setFocus(Qt::MouseFocusReason);
        m_fileList->NotifySelection();
    }
    const bool folder = entry->IsFolder(0, true, true);
    switch (kind) {
    case kOverlayMetadata:
        if (ReadOverlayFacts(entry, 0).metadataFlag)
            ShowPropertiesTab(CPropertyBar2::kTabMain);
        return 1;
    case kOverlayCategory:
        if (ReadOverlayFacts(entry, 0).hasCategories)
            ShowPropertiesTab(CPropertyBar2::kTabOrganize);
        return 1;
    case kOverlayIcon:
        if (!folder)
            ShowPropertiesTab(CPropertyBar2::kTabFile);
        return 1;
    case kOverlayAudio:
        // The toggle plays or stops the focused item's annotation, as its command does.
        if (IsFeatureEnabled(kAudioAnnotationFeature) && GetItemAudio(entry, nullptr))
            ExecuteCommand(kAudioToggleCommand);
        return 1;
    case kOverlayAutoRotate: {
        // Only a picture that may be written in place turns; a disc or an offline copy does not.
        const AssetPtr asset = folder ? AssetPtr() : entry->GetAsset();
        if (folder || !entry->IsImage() || !asset || asset->IsReadOnly() || entry->IsInOfflineFolder())
            return 0;
        const int selected = flag != 0 ? SelectedEntries().GetCount() : 1;
        if (selected == 1) {
            bool confirm = true;
            if (COptions* options = GetFrameOptions()) {
                auto group = options->GetGenericOptions();
                auto guard = group.GetGuard();
                if (const CGenericOptions* values = guard.Lock())
                    confirm = values->AutoRotateBrowserWarning != 0;
            }
            AutoRotateEntry(entry, confirm, true);
        } else if (selected > 1) {
            PostMessage(GetSafeHwnd(), WM_COMMAND, kRotateFlipCommand, 0);
        }
        return 1;
    }
    case kOverlayRating:
    case kOverlayLabel:
        // A selected row's spot sets the whole selection; an unselected row's only that item.
        OpenValueStrip(kind == kOverlayLabel, entry, mapFromGlobal(QPoint(screenPoint.x, screenPoint.y)),
                       flag != 0);
        return 1;
    case kOverlayTagged: {
        // On a selected row the tag box tags the selection; elsewhere only that picture.
        if (flag != 0) {
            ExecuteCommand(kToggleTagCommand);
            return 1;
        }
        AssetPtr asset = folder ? AssetPtr() : entry->GetAsset();
        if (!asset)
            return 1;
        asset->SetTagged(!asset->IsTagged(0), 0, false, false);
        CDirRefTable one;
        one.Add(entry);
        OnDirEntriesChanged(one);
        return 1;
    }
    case kOverlayGeotagged:
        if (ReadOverlayFacts(entry, 0).geotagged)
            ExecuteCommand(ID_MAP_SHOW_SELECTION);
        return 1;
    default: return IBrowser::OnOverlayIconClicked(entry, screenPoint, kind, flag);
    }
}

void CBrowser::OpenValueStrip(bool label, const DirEntryRefCountPtr& entry, QPoint framePoint, bool forSelection)
{
    CValueStrip* strip = nullptr;
    const OverlayFacts facts = ReadOverlayFacts(entry, 0);
    // The file list is off while a strip is open and comes back however the strip closes.
    const auto giveListBack = [this] {
        if (m_fileList && m_fileList->GetListWidget())
            m_fileList->GetListWidget()->setEnabled(true);
    };
    if (label) {
        if (!m_labelStrip) {
            m_labelStrip = new CLabelPopup(this, TRUE);
            new StripHiddenWatcher(m_labelStrip, giveListBack);
        }
        m_labelStrip->SetValue(entry.IsNull() ? 0 : GetColorLabelMapper().GetLabelIndex(facts.labelName));
        strip = m_labelStrip;
    } else {
        if (!m_ratingStrip) {
            m_ratingStrip = new CRatingPopup(this, TRUE);
            new StripHiddenWatcher(m_ratingStrip, giveListBack);
        }
        m_ratingStrip->SetValue(entry.IsNull() ? 0 : facts.rating);
        strip = m_ratingStrip;
    }
    strip->MoveTo(framePoint.x() + 5, framePoint.y());
    strip->SetTargetEntry(forSelection ? DirEntryRefCountPtr() : entry);
    if (m_fileList && m_fileList->GetListWidget())
        m_fileList->GetListWidget()->setEnabled(false);
    strip->raise();
    if (label)
        m_labelStrip->Popup();
    else
        m_ratingStrip->Popup(TRUE);
}

void CBrowser::OnPopupValue(bool label, WPARAM wParam, LPARAM lParam)
{
    CValueStrip* strip = label ? static_cast<CValueStrip*>(m_labelStrip) : static_cast<CValueStrip*>(m_ratingStrip);
    const auto* target = reinterpret_cast<const DirEntryRefCountPtr*>(lParam);
    const DirEntryRefCountPtr entry = target ? *target : DirEntryRefCountPtr();
    const int value = strip ? strip->GetValue() : -1;
    // Hiding gives the file list back.
    if (strip)
        strip->Hide();
    if (wParam != 0 || !strip || value < 0 || value > 5)
        return;
    if (entry.IsNull()) {
        // No entry of its own: the value goes to the selection through the command.
        ExecuteCommand((label ? kLabelCommandBase : RATING_ZERO) + static_cast<UINT>(value));
        return;
    }
    CDirRefTable one;
    one.Add(entry);
    if (m_fileList) {
        if (label)
            m_fileList->ApplyLabelToEntries(value, one);
        else
            m_fileList->ApplyRatingToEntries(value, one);
    }
}

// ---- The frame as an observer of its hub ----

bool CBrowser::Update(Observable*, void* hint)
{
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update)
        return false;
    switch (update->GetCode()) {
    case UpdateCode::OptionsUpdated:
        // The category tree options: the easy-select strip and its tips follow at once.
        if (const auto* options = dynamic_cast<const OptionsUpdatedUT*>(update);
            options && (options->GetFlags() & 4) && m_categoryTree)
            m_categoryTree->ApplyTreeOptions(this);
        return false;
    case 44:
        // The scope takes the new names; the selective-browsing tree, which heard the notice
        // before the frame, shows them again.
        if (m_viewFilter && m_viewFilter->RefreshCriteriaNames() && m_fileList)
            if (CSelectiveBrowsingPane* pane = m_fileList->GetSelectiveBrowsingPane())
                pane->RefreshTree();
        ScheduleDeferredUpdate();
        return true;
    case UpdateCode::EntrySwapped:
        // The scope keeps a folder that another entry took the place of; the frame browses what it holds.
        if (!m_viewFilter || !m_viewFilter->Update(&GetNotificationHub(), const_cast<UpdateType*>(update)))
            return false;
        m_scope = m_viewFilter->GetFolders();
        UpdateTitle();
        return true;
    case UpdateCode::FoldersRefresh:
    case UpdateCode::LabelsRefresh:
        // A rename: the bar names the scope again.
        return m_viewFilter && m_viewFilter->Update(&GetNotificationHub(), const_cast<UpdateType*>(update));
    case 69: {
        const auto* sync = dynamic_cast<const FileListSyncUT*>(update);
        if (!sync || sync->GetSource() == static_cast<IBrowser*>(this))
            return false;
        // Applying the settings notifies the hub again: that waits until this notice is done.
        if (const HWND window = GetSafeHwnd())
            PostMessageW(window, WM_APPLY_FILELIST_SYNC, static_cast<WPARAM>(sync->GetFlags()), 0);
        return true;
    }
    default: return false;
    }
}

void CBrowser::NotifyFileListSync(int flags)
{
    FileListSyncUT update(static_cast<IBrowser*>(this), flags);
    GetNotificationHub().NotifyObservers(&update);
}

void CBrowser::NotifyCalendarDescriptionSync(const CalendarDateKey& key, const std::u16string& text)
{
    CalendarDescriptionSyncUT update(static_cast<IBrowser*>(this), key.start, key.end, CString(text));
    GetNotificationHub().NotifyObservers(&update);
}

void CBrowser::ApplyFileListSync(int flags)
{
    ++m_fileListSyncs;
    if (!m_fileList)
        return;
    if (flags & 1) {
        int style = 0;
        if (COptions* options = GetFrameOptions()) {
            auto group = options->GetFileListOptions();
            auto guard = group.GetGuard();
            if (const CFileListOptions* values = guard.Lock())
                style = static_cast<int>(values->FLStyle);
        }
        m_fileList->SetViewStyle(style);
    }
    if (flags & 2) {
        m_fileList->ResortAndRestore();
        m_fileList->RestartThumbnailRequests(true);
    }
    // The columns: the details list reads its set again and the header takes the order.
    if (flags & 4)
        m_fileList->ShowColumnOrder(true);
}

// ---- Component requests ----

RequestObjectBase* CBrowser::HandleRequest(const GUID& kind, WPARAM, LPARAM)
{
    CDataManager* manager = GetDataManager();
    if (kind == REQUEST_METADATA_TAG_LIST) {
        auto* object = new RequestObjectMetadataTagList();
        if (COptions* options = GetFrameOptions()) {
            auto group = options->GetBrowserOptions();
            auto guard = group.GetGuard();
            if (const CBrowserOptions* values = guard.Lock())
                object->m_tags.assign(values->PreviewPhotoInfo.begin(), values->PreviewPhotoInfo.end());
        }
        return object;
    }
    if (kind == REQUEST_CURRENT_ENTRY) {
        auto* object = new RequestObjectIDirEntry();
        DirEntryRefCountPtr focused;
        GetFocusedEntry(focused, kSourceActiveView);
        if (!focused.IsNull() && manager)
            object->m_entry = manager->GetIDirEntryFromPath(focused->GetPath());
        return object;
    }
    if (kind == REQUEST_SELECTED_ENTRIES) {
        const int pane = GetFocusedPane();
        const int source =
            pane == kPaneImageBasket ? kSourceImageBasket : pane == kPaneBurnBasket ? kSourceBurnBasket : kSourceFileList;
        CDirRefTable selected;
        GetEntries(source, selected, 1);
        if (selected.GetCount() == 0)
            return nullptr;
        auto* object = new RequestObjectIDirRefTable();
        if (manager) {
            object->m_table.reset(new CIDirRefTable());
            for (int i = 0; i < selected.GetCount(); ++i)
                if (!selected.GetAt(i).IsNull())
                    if (CIDirEntryRefCountPtr entry = manager->GetIDirEntryFromPath(selected.GetAt(i)->GetPath()))
                        object->m_table->Add(entry);
        }
        return object;
    }
    if (kind == REQUEST_HOST_ENTRIES) {
        // The frame's entries: every row of its list, none while the list is empty.
        CDirRefTable entries;
        GetEntries(kSourceFileList, entries, 0);
        if (entries.GetCount() == 0 || !manager)
            return nullptr;
        auto* object = new RequestObjectIDirRefTable();
        object->m_table.reset(new CIDirRefTable());
        for (int i = 0; i < entries.GetCount(); ++i)
            if (!entries.GetAt(i).IsNull())
                if (CIDirEntryRefCountPtr entry = manager->GetIDirEntryFromPath(entries.GetAt(i)->GetPath()))
                    object->m_table->Add(entry);
        return object;
    }
    return nullptr;
}

namespace {

/// The three entry requests a component finds the frame by.
constexpr const GUID* kAnsweredRequests[] = {&REQUEST_HOST_ENTRIES, &REQUEST_CURRENT_ENTRY, &REQUEST_SELECTED_ENTRIES};

} // namespace

void* CBrowser::FrameRequestService::QueryService(const GUID* guid)
{
    for (const GUID* answered : kAnsweredRequests)
        if (guid && *guid == *answered)
            return static_cast<IRequestHandler*>(&m_frame);
    return nullptr;
}

void CBrowser::RegisterRequestHandlers()
{
    if (!m_requestService)
        m_requestService = std::make_unique<FrameRequestService>(*this);
    for (const GUID* answered : kAnsweredRequests)
        RegisterInterface(*answered, m_requestService.get());
}

void CBrowser::UnregisterRequestHandlers()
{
    if (!m_requestService)
        return;
    for (const GUID* answered : kAnsweredRequests)
        UnregisterInterface(*answered);
}
