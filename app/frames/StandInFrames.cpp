#include "app/frames/StandInFrames.h"

#include "browser/CFileListController.h"
#include "browser/CPreviewOwner.h"
#include "browser/CViewFilter.h"
#include "browser/CWrapperWnd.h"

#include "app/frames/CBrowserViewerTreo.h"
#include "app/frames/COrquilAppFrames.h"
#include "app/options/ui/CBrowserExclusionService.h"
#include "app/options/ui/COptionsDlg.h"
#include "app/options/ui/OptionsPageServices.h"
#include "app/services/CDBNotificationHandlers.h"
#include "app/services/IShellDataManager.h"
#include "app/services/ShellConstants.h"
#include "app/startup/WebLinks.h"
#include "browser/UpdateTypes.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/browse/BrowseJobPosting.h"
#include "filemodel/data/CDataManager.h"
#include "platform/registry/Registry.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"

#include <QCloseEvent>
#include <QVariant>

#include <atomic>

namespace {

constexpr SIZE kDefaultFrameSize{960, 640};

std::atomic<int> g_geoTagMaps{0};
std::atomic<int> g_secondMonitorBars{0};

} // namespace

int CGeoTagMap::LiveCount()
{
    return g_geoTagMaps;
}
CGeoTagMap::CGeoTagMap()
{
    ++g_geoTagMaps;
}
CGeoTagMap::~CGeoTagMap()
{
    --g_geoTagMaps;
}

int CSecondMonitorBar::LiveCount()
{
    return g_secondMonitorBars;
}
CSecondMonitorBar::CSecondMonitorBar()
{
    ++g_secondMonitorBars;
}
CSecondMonitorBar::~CSecondMonitorBar()
{
    --g_secondMonitorBars;
}

CShellFrame::CShellFrame(CDBNotificationHandlers* handlers, COptions* options, IShellDataManager* dataManager,
                         orquil::browse::CBrowseAndScanManager* browseManager, CThumbnailCache* cache,
                         CSecondMonitorBar** secondMonitorBar)
    : m_handlers(handlers), m_options(options), m_dataManager(dataManager), m_browseManager(browseManager),
      m_cache(cache), m_secondMonitorBar(secondMonitorBar)
{
}

CDataManager* CShellFrame::GetDataManager()
{
    return m_dataManager ? m_dataManager->GetDataManager() : nullptr;
}

bool CShellFrame::GetSingleScopeFolder(DirEntryRefCountPtr& folder)
{
    const CDirRefTable* scope = GetScopeEntries();
    if (!scope || scope->GetCount() != 1)
        return false;
    DirEntryRefCountPtr only = scope->GetAt(0);
    if (!only || !only->IsFolder(0))
        return false;
    folder = only;
    return true;
}

CShellFrame::~CShellFrame()
{
    LeaveCatalogRelay();
    DestroyHandle();
}

bool CShellFrame::LoadFrame(UINT, DWORD)
{
    if (GetSafeHwnd())
        return false;
    resize(kDefaultFrameSize.cx, kDefaultFrameSize.cy);
    return CreateHandle({}, {}, this) != nullptr;
}

void CShellFrame::DestroyFrameWindow()
{
    DestroyHandle();
    hide();
    deleteLater();
}

bool CShellFrame::OnIdle()
{
    ++m_calls.idle;
    const bool more = DoIdleWork();
    return more || m_idleResult;
}

void CShellFrame::StopBrowsing()
{
    if (!m_browseManager || !m_browseManager->IsBusy())
        return;
    m_stopped = true;
    m_browseManager->CancelAllJobs();
}

void CShellFrame::BrowseFolders(const CDirRefTable&, int, int)
{
    ++m_calls.browseFolders;
}

void CShellFrame::OnDirEntrySwapped(DirEntryRefCountPtr first, DirEntryRefCountPtr second)
{
    ++m_calls.swapped;
    DirEntrySwappedUT update(std::move(first), std::move(second));
    NotifyObservers(&update);
}

void CShellFrame::OnDirEntriesAdded(DirEntryRefCountPtr, const CDirRefTable&, std::uint32_t)
{
    ++m_calls.added;
}

void CShellFrame::OnDirEntriesDeleted(const CDirRefTable&)
{
    ++m_calls.deleted;
}

void CShellFrame::OnDirEntriesReplaced(const CDirRefTable& entries, std::int32_t* flag)
{
    ++m_calls.replaced;
    if (flag && *flag != 0) {
        ++m_calls.replacedDataSteps;
        if (m_browseManager)
            m_browseManager->RefreshEntries(entries);
        *flag = 0;
    }
    DirEntriesReplacedUT update(entries);
    NotifyObservers(&update);
}

void CShellFrame::Refresh()
{
    ++m_calls.restarts;
}

bool CShellFrame::StopWatchingFolder(const std::u16string& path)
{
    return m_watchedFolders.erase(path) != 0;
}

void CShellFrame::StartWatchingFolder(const std::u16string& path)
{
    m_watchedFolders.insert(path);
}

void CShellFrame::SetNotificationHandlers(CDBNotificationHandlers* handlers)
{
    m_handlers = handlers;
}

void CShellFrame::LeaveCatalogRelay()
{
    if (m_handlers)
        m_handlers->RemoveBrowser(this);
}

void CShellFrame::SetAccelerators(const ACCEL* entries, int count)
{
    m_accelerators.assign(entries, entries + (count > 0 ? count : 0));
}

void CShellFrame::closeEvent(QCloseEvent* event)
{
    // Left to Qt the window would only hide, and a program whose last frame hid runs on unseen.
    event->ignore();
    if (GetSafeHwnd())
        SendMessageW(GetSafeHwnd(), WM_CLOSE, 0, 0);
}

LRESULT CShellFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        ++m_calls.closeMessages;
        if (m_allowClose)
            OnClose();
        return 0;
    case WM_SYSCOLORCHANGE: ++m_calls.sysColorChanges; return 0;
    case WM_COMMAND: return OnFrameCommand(LOWORD(wParam)) ? 0 : CWindowBase::WindowProc(message, wParam, lParam);
    case WM_DIR_ENTRIES_CHANGED:
    case WM_DIR_ENTRY_CHANGED:
        if (auto entries = orquil::window::TakeOwnedPayload<CDirRefTable>(lParam)) {
            const bool one = message == WM_DIR_ENTRY_CHANGED;
            ++(one ? m_calls.entryChangedMessages : m_calls.entriesChangedMessages);
            m_calls.changedEntries += entries->GetCount();
            DirEntriesChangedUT update(one ? 17 : 15, *entries);
            NotifyObservers(&update);
        }
        return 0;
    default: return CWindowBase::WindowProc(message, wParam, lParam);
    }
}

CBrowser::CBrowser(CDBNotificationHandlers* handlers, COptions* options, IShellDataManager* dataManager,
                   orquil::browse::CBrowseAndScanManager* browseManager, CThumbnailCache* cache,
                   CGeoTagMap** geoTagMap, CSecondMonitorBar** secondMonitorBar)
    : CShellFrame(handlers, options, dataManager, browseManager, cache, secondMonitorBar),
      m_crossModeFilter(&GetNotificationHub()), m_geoTagMap(geoTagMap)
{
    // The first Manage frame of a family makes the family's geotag map.
    if (m_geoTagMap && !*m_geoTagMap)
        *m_geoTagMap = new CGeoTagMap;
}

CBrowser::~CBrowser()
{
    LeaveCatalogRelay();
    if (m_fileList)
        GetNotificationHub().RemoveObserver(m_fileList.get());
    m_fileList.reset();
}

CViewFilter* CBrowser::GetViewFilter() { return m_viewFilter.get(); }

bool CBrowser::FinishCreation()
{
    if (!GetSafeHwnd() || m_fileList)
        return GetSafeHwnd() != nullptr;
    m_viewFilter = std::make_unique<CViewFilter>();
    m_viewFilter->SetFolders(m_scope);
    // The scope's bar (path box and quick search); the controller moves it into the wrapper.
    m_viewFilter->Restore(this, this);
    m_fileList = std::make_unique<CFileListController>(this);
    if (!m_fileList->CreatePanes(m_viewFilter.get())) {
        // A frame without its tool bars would reach panes that were never made.
        m_fileList.reset();
        return false;
    }
    if (CWrapperWnd* wrapper = m_fileList->GetWrapperWnd())
        wrapper->LoadBarStates();
    // The scope's boxes come first in the window; the keyboard still starts in the list.
    if (QWidget* list = m_fileList->GetListWidget())
        list->setFocus();
    GetNotificationHub().AddObserver(m_fileList.get());
    LayoutFileList();
    return true;
}

void CBrowser::SelectionChanged(const CDirRefTable& entries, int, int)
{
    const DirEntryRefCountPtr focused = m_fileList ? m_fileList->GetFocusedEntry() : DirEntryRefCountPtr();
    NotifySelectionEntry(GetNotificationHub(), entries, focused);
}

bool CBrowser::DoIdleWork()
{
    // The list reports its selection changes here, once for a burst of them.
    return m_fileList && m_fileList->ProcessTypeAhead() != 0;
}

void CBrowser::resizeEvent(QResizeEvent* event)
{
    CShellFrame::resizeEvent(event);
    LayoutFileList();
}

void CBrowser::LayoutFileList()
{
    if (!m_fileList)
        return;
    // The wrapper holds the list and its bars and lays them out itself.
    if (QWidget* wrapper = m_fileList->GetWrapperWnd()) {
        wrapper->setGeometry(0, 0, width(), height());
        return;
    }
    int top = 0;
    int bottom = height();
    if (QWidget* upper = m_fileList->GetToolBar(); upper && !upper->isHidden()) {
        const int h = upper->sizeHint().height();
        upper->setGeometry(0, 0, width(), h);
        top += h;
    }
    if (QWidget* lower = m_fileList->GetBottomToolBar(); lower && !lower->isHidden()) {
        const int h = lower->sizeHint().height();
        lower->setGeometry(0, bottom - h, width(), h);
        bottom -= h;
    }
    if (QWidget* bar = m_fileList->GetHScrollBar())
        bar->hide(); // the list scrolls itself
    if (QWidget* list = m_fileList->GetListWidget())
        list->setGeometry(0, top, width(), std::max(0, bottom - top));
}

void CBrowser::ReleaseData()
{
    if (GetBrowseAndScanManager())
        GetBrowseAndScanManager()->CancelAllJobs();
    // The list's thumbnail fetcher reads the family's thumbnail cache, which goes with the family
    // before this frame does.
    if (m_fileList)
        m_fileList->StopFetcher(2000);
    ++Calls().releases;
}

void CBrowser::BrowseEntries(const CDirRefTable& entries)
{
    m_scope = entries;
    if (m_viewFilter) {
        m_viewFilter->SetFolders(entries);
        // The list starts over: a new browse.
        UpdateType scopeChanged(19);
        GetNotificationHub().NotifyObservers(&scopeChanged);
    }
    if (entries.GetCount() > 0 && !entries.GetAt(0).IsNull())
        setWindowTitle(QString::fromStdU16String(entries.GetAt(0)->GetPath()));
    orquil::browse::CBrowseAndScanManager* manager = GetBrowseAndScanManager();
    const HWND window = GetSafeHwnd();
    if (!manager || !window || entries.GetCount() == 0)
        return;
    orquil::browse::CBrowseParam params;
    params.kind = orquil::browse::kBrowseFolders;
    params.folders = entries;
    manager->StartBrowse(params, &window);
}

void CBrowser::Refresh()
{
    CShellFrame::Refresh();
    const CDirRefTable scope = m_scope;
    BrowseEntries(scope);
}

bool CShellFrame::OnFrameCommand(WORD command)
{
    return RunHelpWebLinkCommand(GetSafeHwnd(), command) != FALSE;
}

bool CBrowser::OnFrameCommand(WORD command)
{
    switch (command) {
    case DATABASE_CONVERTDATABASE: ++Calls().convertDatabaseCommands; return true;
    case DATABASE_CATALOGFILES:
        if (CanRunCatalogFiles())
            RunCatalogFiles();
        return true;
    case ID_BROWSER_OPTIONS: RunOptionsDialog(0); return true;
    case ID_BROWSER_STARTUP_WIZARD:
        if (COrquilAppFrames* app = COrquilAppFrames::Get())
            app->OpenStartupWizard(GetSafeHwnd(), 0, 0);
        return true;
    default: return CShellFrame::OnFrameCommand(command);
    }
}

namespace {

// The option pages' view of the frame's data manager.
class CFrameOptionsDataManager final : public orquil::options::IOptionsDataManager {
public:
    explicit CFrameOptionsDataManager(CDataManager* manager) : m_manager(manager) {}
    void SetGenerateHighQualityThumbs(int on) override
    {
        if (m_manager)
            m_manager->SetScanDisplayFlag(on);
    }

private:
    CDataManager* m_manager;
};

CBrowser::OptionsDialogRunner& BrowserOptionsDialogRunner()
{
    static CBrowser::OptionsDialogRunner runner;
    return runner;
}

} // namespace

void CBrowser::SetOptionsDialogRunner(OptionsDialogRunner runner)
{
    BrowserOptionsDialogRunner() = std::move(runner);
}

INT_PTR CBrowser::RunOptionsDialog(UINT page)
{
    COptions* options = GetFrameOptions();
    if (!options)
        return IDCANCEL;
    // The dialog reads the stored values: what the frame changed is saved first.
    options->SaveAll();
    CFrameOptionsDataManager dataManager(GetDataManager());
    orquil::options::COptionsDlg dlg(static_cast<IBrowser*>(this), options, true, this);
    dlg.SetDataManager(&dataManager);
    if (page != 0)
        dlg.SetStartPage(static_cast<int>(page));
    const OptionsDialogRunner& runner = BrowserOptionsDialogRunner();
    const INT_PTR result = runner ? runner(dlg) : dlg.DoModal();
    if (result == IDOK) {
        NotifyOptionsUpdated(dlg.GetUpdateFlags(), TRUE);
    } else if (dlg.GetFiltersChanged()) {
        // The filter dialog stored its switches already: the list is built again under them.
        Refresh();
    }
    options->SaveAll();
    return result;
}

void CBrowser::NotifyOptionsUpdated(DWORD updateFlags, BOOL refresh)
{
    OptionsUpdatedUT update(updateFlags);
    GetNotificationHub().NotifyObservers(&update);
    if (refresh)
        Refresh();
}

bool CBrowser::ExcludeFolders(HWND, int exclude, const CDirRefTable& entries, int, int)
{
    return orquil::options::SetFoldersExcluded(exclude, entries);
}

bool CBrowser::ExcludeFolder(HWND, int exclude, DirEntryRefCountPtr entry, int, int)
{
    if (entry.IsNull())
        return false;
    CDirRefTable entries;
    entries.Add(entry);
    return orquil::options::SetFoldersExcluded(exclude, entries);
}

void CBrowser::NotifyUpdate(int code)
{
    if (code == kSchemeChangedUpdate)
        ++Calls().schemeUpdates;
    UpdateType update(code);
    GetNotificationHub().NotifyObservers(&update);
}

LRESULT CBrowser::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == orquil::browse::WM_BROWSE_ENTRY_UPDATED) {
        // The scan made this entry's thumbnail: its rows are repainted.
        if (m_fileList)
            m_fileList->OnThumbnailReady(static_cast<std::int32_t>(lParam));
        return 0;
    }
    if (message == orquil::browse::WM_BROWSE_SCAN_FINISHED) {
        std::unique_ptr<CDirRefTable> scanned = orquil::window::TakeOwnedPayload<CDirRefTable>(lParam);
        if (m_fileList)
            m_fileList->RestartThumbnailRequests(false);
        return 0;
    }
    if (message != orquil::browse::WM_BROWSE_FINISHED)
        return CShellFrame::WindowProc(message, wParam, lParam);
    // The end of the listing hands the job back: its scan makes the list thumbnails.
    std::unique_ptr<orquil::browse::CBrowseJobRef> job =
        orquil::window::TakeOwnedPayload<orquil::browse::CBrowseJobRef>(lParam);
    if (job && m_fileList) {
        // The list groups by the file-list options' grouping field.
        if (COptions* options = GetFrameOptions()) {
            auto group = options->GetFileListOptions();
            auto guard = group.GetGuard();
            if (CFileListOptions* values = guard.Lock())
                m_viewFilter->SetGroupTag(values->GetGroupingFieldTag(), values->GroupReverse != 0);
        }
        CDirRefTable found;
        for (int i = 0; i < job->Get()->GetEntryCount(); ++i)
            found.Add(job->Get()->GetEntry(i));
        {
            CGroupTable& groups = m_fileList->GetGroups();
            groups.RemoveAllGroups();
            groups.AddEntriesQuick(found);
        }
        m_fileList->OnBrowseFinished(false, false, {}, {});
        m_fileList->UpdateSelectionProperties();
    }
    if (job && GetBrowseAndScanManager()) {
        orquil::browse::CScanParam scan;
        scan.thumbnails = 1;
        scan.thumbnailWidth = kListThumbnailBox.cx;
        scan.thumbnailHeight = kListThumbnailBox.cy;
        scan.thumbnailCache = GetThumbnailCache();
        GetBrowseAndScanManager()->StartScanForJob(&scan, job->Get());
    }
    ++Calls().browsesFinished;
    return 0;
}

void CBrowser::OnClose()
{
    COrquilAppFrames* app = COrquilAppFrames::Get();
    if (!app || !app->QueryCloseFrame(this))
        return;
    // The set outlives the frame in the application's table; what the frame changed is stored now.
    if (COptions* options = GetFrameOptions())
        options->SaveAll();
    app->OnBrowserFrameClose(this);
}

Viewer::Viewer(CDBNotificationHandlers* handlers, COptions* options, IShellDataManager* dataManager,
               orquil::browse::CBrowseAndScanManager* browseManager, CThumbnailCache* cache,
               CSecondMonitorBar** secondMonitorBar)
    : CShellFrame(handlers, options, dataManager, browseManager, cache, secondMonitorBar)
{
}

Viewer::~Viewer()
{
    LeaveCatalogRelay();
}

bool Viewer::OnFrameCommand(WORD command)
{
    if (command != ID_VIEWER_STARTUP_WIZARD)
        return CShellFrame::OnFrameCommand(command);
    if (COrquilAppFrames* app = COrquilAppFrames::Get())
        app->OpenStartupWizard(GetSafeHwnd(), 1, 0);
    return true;
}

LRESULT Viewer::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_VIEWER_OPEN_REQUEST)
        return CShellFrame::WindowProc(message, wParam, lParam);
    const auto* request = reinterpret_cast<const ViewerOpenRequest*>(lParam);
    if (!request || !request->paths || request->paths->empty())
        return 0;
    m_openedPaths = *request->paths;
    const std::u16string& first = m_openedPaths.front();
    setWindowTitle(QString::fromUtf16(first.data(), static_cast<qsizetype>(first.size())));
    show();
    return 1;
}

void Viewer::OnClose()
{
    COrquilAppFrames* app = COrquilAppFrames::Get();
    if (!app || !app->QueryCloseFrame(this))
        return;
    app->OnViewerFrameClose(this);
}

COnlineFrameWnd::COnlineFrameWnd(CBrowserViewerTreo* family, CDBNotificationHandlers* handlers, COptions* options)
    : m_options(options),
      m_browser(new CBrowser(handlers, options, family->m_dataManager, &family->m_onlineBrowseManager,
                             &family->m_thumbnailCache, nullptr, &family->m_secondMonitorBar))
{
    m_browser->setParent(this);
}

COnlineFrameWnd::~COnlineFrameWnd()
{
    DestroyHandle();
}

bool COnlineFrameWnd::LoadFrame()
{
    if (GetSafeHwnd())
        return false;
    return CreateHandle({}, {}, this) != nullptr && m_browser->LoadFrame(0, 0);
}

void COnlineFrameWnd::DestroyFrameWindow()
{
    m_browser->DestroyHandle();
    DestroyHandle();
    hide();
    deleteLater();
}

void COnlineFrameWnd::closeEvent(QCloseEvent* event)
{
    event->ignore();
    if (GetSafeHwnd())
        SendMessageW(GetSafeHwnd(), WM_CLOSE, 0, 0);
}

LRESULT COnlineFrameWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
        ++m_closeMessages;
        if (COrquilAppFrames* app = COrquilAppFrames::Get(); app && m_allowClose)
            app->OnOnlineFrameClose(this);
        return 0;
    case WM_SYSCOLORCHANGE: ++m_sysColorChanges; return 0;
    default: return CWindowBase::WindowProc(message, wParam, lParam);
    }
}
