#include "manage/CBrowser.h"

#include "browser/CCutPasteDataSource.h"
#include "browser/PrivateFolderEntries.h"
#include "browser/categories/CAutoCategoryManager.h"
#include "browser/categories/CCategoryTreeHolder.h"
#include "browser/categories/CategoryTreeIcons.h"
#include "browser/CSelectiveBrowsingPane.h"

#include "shell/options/CBrowserExclusionService.h"
#include "shell/options/COptionsDlg.h"
#include "shell/options/OptionsPageServices.h"
#include "shell/services/CDBNotificationHandlers.h"
#include "shell/services/COrquilUsageTracker.h"
#include "shell/services/ShellConstants.h"
#include "shell/startup/WebLinks.h"
#include "browser/CFileListController.h"
#include "browser/CPreviewOwner.h"
#include "browser/CPreviewPane.h"
#include "browser/CViewPane2.h"
#include "browser/CViewFilter.h"
#include "browser/CViewFilterCtrl.h"
#include "browser/CVaultrineMultisessionDlg.h"
#include "browser/CFolderTreeCtrl.h"
#include "browser/CWrapperWnd.h"
#include "browser/UpdateTypes.h"
#include "browser/calendar/CalendarViewState.h"
#include "manage/CFramePaneBar.h"
#include "manage/CBrowserPaneView.h"
#include "manage/CTaskPaneBar.h"
#include "manage/FolderChangeWatcher.h"
#include "manage/CTotalSizeWorker.h"
#include "manage/IBrowserFrameHost.h"
#include "panes/CPlugInView.h"
#include "core/CMultiMonitorColorManager.h"
#include "core/DisplayDevices.h"
#include "core/ui/WindowState.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/browse/BrowseJobPosting.h"
#include "filemodel/data/CDataManager.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/widgets/CActionCmdUI.h"
#include "manage/CPaneExtensions.h"
#include "platform/widgets/CAppCommandFilter.h"
#include "platform/widgets/CPreTranslateFilter.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/bars/COrquilStatusBar.h"
#include "ui/bars/COrquilToolBar.h"

#include <QApplication>
#include <QCursor>
#include <QDockWidget>
#include <QHideEvent>
#include <QLineEdit>
#include <QScreen>
#include <QWindow>

#include <algorithm>

namespace {

bool SameDateRanges(const std::vector<CCalendarDateRange>& a, const std::vector<CCalendarDateRange>& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        FILETIME aStart{}, aEnd{}, bStart{}, bEnd{};
        a[i].GetStart(aStart);
        a[i].GetEnd(aEnd);
        b[i].GetStart(bStart);
        b[i].GetEnd(bEnd);
        if (CompareFileTime(&aStart, &bStart) != 0 || CompareFileTime(&aEnd, &bEnd) != 0)
            return false;
    }
    return true;
}

/// The question whether to stop the running import, and its caption.
constexpr UINT kStopImportQuestion = 21547;
constexpr UINT kStopImportCaption = 2;

IBrowserFrameHost*& HostSlot()
{
    static IBrowserFrameHost* host = nullptr;
    return host;
}

// "The folder "%s" could not be read: %s." and the program's name.
constexpr UINT kFolderUnreadableString = 24990;
constexpr UINT kAppTitleString = 57344;

CBrowser::PlugInSource& PlugInSourceSlot()
{
    static CBrowser::PlugInSource source;
    return source;
}

CComponentManager*& ComponentManagerSlot()
{
    static CComponentManager* manager = nullptr;
    return manager;
}

} // namespace

void CBrowser::SetPlugInSource(PlugInSource source)
{
    PlugInSourceSlot() = std::move(source);
}

void CBrowser::SetComponentManager(CComponentManager* manager)
{
    ComponentManagerSlot() = manager;
}

CComponentManager* CBrowser::GetInstalledComponentManager()
{
    return ComponentManagerSlot();
}

CComponentManager* CBrowser::GetComponentManager()
{
    return ComponentManagerSlot();
}

void CBrowser::RegisterInterface(const GUID& guid, IComponentService* provider)
{
    if (CComponentManager* manager = GetComponentManager())
        manager->SetService(this, &guid, provider);
}

void CBrowser::UnregisterInterface(const GUID& guid)
{
    if (CComponentManager* manager = GetComponentManager())
        manager->RemoveService(this, &guid, nullptr);
}

void* CBrowser::GetInterface(const GUID& guid)
{
    CComponentManager* manager = GetComponentManager();
    return manager ? manager->QueryService(this, &guid) : nullptr;
}

void CBrowser::AddInterfaceListener(const GUID& guid, IComponentListener* listener)
{
    if (CComponentManager* manager = GetComponentManager())
        manager->AddListener(this, &guid, listener);
}

void CBrowser::RemoveInterfaceListener(const GUID& guid, IComponentListener* listener)
{
    if (CComponentManager* manager = GetComponentManager())
        manager->RemoveListener(this, &guid, listener);
}

void CBrowser::NotifyInterfaceListeners(const GUID& guid, std::intptr_t value)
{
    if (CComponentManager* manager = GetComponentManager())
        manager->Notify(this, &guid, value);
}

IBrowserFrameHost* IBrowserFrameHost::Get()
{
    return HostSlot();
}

void IBrowserFrameHost::Set(IBrowserFrameHost* host)
{
    HostSlot() = host;
}

CBrowser::CBrowser(CDBNotificationHandlers* handlers, COptions* options, IShellDataManager* dataManager,
                   orquil::browse::CBrowseAndScanManager* browseManager, CThumbnailCache* cache,
                   CGeoTagMap** geoTagMap, CSecondMonitorBar** secondMonitorBar)
    : CShellFrame(handlers, options, dataManager, browseManager, cache, secondMonitorBar),
      m_registryBase(LiveWorkspaceBase()), m_crossModeFilter(&GetNotificationHub()), m_geoTagMap(geoTagMap)
{
    // The category pane's fields below need the metadata handler, and with it the open catalogue:
    // both are made while the panes are, and the fields wait for them there.
    if (CDataManager* data = GetDataManager())
        data->BuildMetadataHandlerAhead();
    setMinimumSize(kMinWidth, kMinHeight);
    m_statusBar = new COrquilStatusBar;
    m_statusBar->SetOwner(GetStatusBarOwner());
    m_favorites = new CFavoritesTreeBar;
    if (ArePrivateFoldersAllowed())
        m_privateFolders = new CPrivateFolderTreeBar;
    m_folderTree = new CFolderTreeBar;
    m_categoryTree = new CCategoryTreeBar;
    m_calendar = new CCalendarBar;
    m_calendar->SetBrowser(this);
    m_search = new CSearchBar;
    m_search->SetBrowser(this);
    m_properties = new CPropertyBar2(nullptr, this);
    // Its preview, the second monitor's and the view pane's play audio and video files.
    InstallPreviewPlugInViews();
    m_preview = new CPreviewBar(this);
    m_imageBasket = new CImageBasketBar(this);
    m_burnBasket = new CBurnBasketBar(this);
    m_taskPane = new CTaskPaneBar;
    // A task runs as the same command on the menu would.
    m_taskPane->onCommand = [this](UINT command) { PostMessageW(GetSafeHwnd(), WM_COMMAND, command, 0); };
    // One map object and one second-monitor window serve every frame of a family.
    if (m_geoTagMap && !*m_geoTagMap)
        *m_geoTagMap = new CGeoTagMap;
    m_mapBar = new CGeoTagMapBar;
    m_mapBar->SetHostBrowser(this);
    m_mapBar->SetPageOpener([this] { StartMapPage(); });
    if (secondMonitorBar && !*secondMonitorBar)
        *secondMonitorBar = new CSecondMonitorBar;
    m_paneView = std::make_unique<PaneView>(*this);
    m_sizeWorkers = std::make_unique<CThreadStore>();
    m_statusReaders = std::make_unique<CThreadStore>();
    // The cache learns the box of the list thumbnails before the first scan asks for one.
    ApplyThumbnailBox(false);
    // Pictures are shown through the primary monitor's profile; this frame's colour options
    // replace the manager an earlier frame left with the data manager.
    HandColorOptionsToDataManager();
    if (CDataManager* data = GetDataManager()) {
        m_folderTree->ShowFolderTree(this, data);
        m_metadataFields = std::make_unique<CAutoCategoryManager>(data, options);
        m_metadataFields->LoadFieldSets();
        m_categoryTree->ShowCategoryTree(this, data);
        m_favorites->InitContents(this, data);
        if (m_privateFolders)
            m_privateFolders->InitContents(this, data);
    }
    RegisterFrameCommands();
    RegisterBasketCommands();
    RegisterViewCommands();
    RegisterFileCommands();
    RegisterPrivateFolderCommands();
    RegisterOfflineDiscCommands();
    RegisterEditCommands();
    RegisterSearchCommands();
    RegisterWorkspaceCommands();
    RegisterSortCommands();
    RegisterCatalogCommands();
    RegisterMetadataCommands();
    RegisterDevelopCommands();
    RegisterMetadataEditCommands();
    RegisterToolCommands();
    RegisterPopupMenuCommands();
    RegisterPlugInCommands();
    if (CComponentManager* manager = GetComponentManager())
        manager->RegisterConsumer(this);
}

CBrowser::~CBrowser()
{
    // Components stop reaching the frame before any of it goes.
    if (CComponentManager* manager = GetComponentManager())
        manager->UnregisterConsumer(this);
    LeaveCatalogRelay();
    UnregisterDriveNotifications();
    // WM_DESTROY still reaches this frame's own handler.
    DestroyHandle();
    delete m_keyFilter;
    m_keyFilter = nullptr;
    // The size workers are asked to quit and waited for; with the handle gone they post nothing.
    m_sizeWorkers.reset();
    m_statusReaders.reset();
    RemoveObservers();
    // The panes go in their own order; a pane whose window was made is a child and would go with
    // the frame, so each is deleted here while the frame is still whole.
    delete m_statusBar;
    delete m_favorites;
    delete m_privateFolders;
    delete m_folderTree;
    delete m_categoryTree;
    delete m_calendar;
    delete m_search;
    delete m_properties;
    delete m_preview;
    delete m_imageBasket;
    delete m_burnBasket;
    delete m_taskPane;
    delete m_mapBar;
    for (COrquilPaneExtBar* bar : m_plugInPanes)
        delete bar;
    m_plugInPanes.clear();
    m_fileList.reset();
    m_viewFilter.reset();
    m_cutNoteEntry.Release();
}

// ---- Creation ----

bool CBrowser::LoadFrame(UINT resourceId, DWORD style)
{
    const bool loaded = CShellFrame::LoadFrame(resourceId, style);
    LoadAcceleratorState(resourceId);
    if (loaded) {
        RemoveStalePlugInButtons();
        // The frame's keys pass PreTranslateMessage before any shortcut or widget sees them.
        if (!m_keyFilter)
            m_keyFilter = new orquil::widgets::CPreTranslateFilter(this, this);
        // The mouse's side buttons and the Back and Forward keys arrive as WM_APPCOMMAND.
        if (!m_appCommands)
            m_appCommands = new orquil::widgets::CAppCommandFilter(this, GetSafeHwnd());
    }
    if (m_menuBar)
        m_menuBar->show();
    return loaded;
}

int CBrowser::OnCreate()
{
    // The status bar and every fixed pane must exist: a frame without them would reach panes
    // that were never made.
    if (!m_statusBar || !m_statusBar->Create(this))
        return -1;
    setStatusBar(m_statusBar);
    static constexpr UINT kIndicators[] = {0};
    m_statusBar->SetIndicators(kIndicators, 1);
    setDockOptions(QMainWindow::AllowTabbedDocks | QMainWindow::AnimatedDocks);

    m_viewFilter = std::make_unique<CViewFilter>();
    // In a frame the application starts, panes that select while it is built change nothing
    // until StartBrowsing.
    m_viewFilter->SetEnabled(!m_scopeWaitsForStart);
    m_viewFilter->SetFolders(m_scope);
    // Each history step keeps the calendar pane as it was (its page, collapsed months, focus).
    m_viewFilter->GetHistory().SetCalendarCapture([this]() -> std::shared_ptr<const CHistoryPaneState> {
        auto state = std::make_shared<CalendarViewState>();
        return m_calendar && m_calendar->CaptureState(*state) ? state : nullptr;
    });
    // The scope's bar (path box and quick search); the controller moves it into the wrapper.
    m_viewFilter->Restore(this, this);
    // The family's browses file their listings through the scope.
    if (orquil::browse::CBrowseAndScanManager* manager = GetBrowseAndScanManager()) {
        CViewFilter* scope = m_viewFilter.get();
        manager->SetFileListReceivers(scope, scope, scope, scope, scope);
    }
    m_fileList = std::make_unique<CFileListController>(this);
    if (!m_fileList->CreatePanes(m_viewFilter.get())) {
        m_fileList.reset();
        return -1;
    }
    // The selective-browsing tree draws the category tree's icons, a category by its root's.
    if (CSelectiveBrowsingPane* pane = m_fileList->GetSelectiveBrowsingPane())
        pane->SetIconSource({&LoadCategoryTreeIcon, &SharedCategoryIconId});
    if (CWrapperWnd* wrapper = m_fileList->GetWrapperWnd()) {
        setCentralWidget(wrapper);
        wrapper->SetBarStateSection(GetSectionPath());
        wrapper->LoadBarStates();
    }

    if (const PlugInSource& source = PlugInSourceSlot()) {
        m_plugIns = source();
        InitPaneExtensions();
    }
    if (!CreateMenuAndToolBars(GetSectionPath()) || !CreateDockingPanes())
        return -1;
    DockDefaultPanes();
    if (COptions* options = GetFrameOptions()) {
        auto group = options->GetBrowserOptions();
        auto guard = group.GetGuard();
        if (CBrowserOptions* values = guard.Lock())
            m_autoOpenPlugInPanes = values->AutoOpenPX != 0;
    }
    if (!m_autoOpenPlugInPanes)
        HidePlugInPanes();
    StartShownPlugInPanes();
    AddObservers();
    RegisterRequestHandlers();
    if (QWidget* list = m_fileList->GetListWidget())
        list->setFocus();
    PostMessageW(GetSafeHwnd(), WM_DEFERRED_STARTUP, 0, 0);
    m_created = 1;
    return 0;
}

bool CBrowser::FinishCreation()
{
    return GetSafeHwnd() != nullptr && m_fileList != nullptr;
}

void CBrowser::AddObservers()
{
    Observable& hub = GetNotificationHub();
    hub.AddObserver(this);
    hub.AddObserver(m_properties);
    hub.AddObserver(m_fileList.get());
    hub.AddObserver(m_burnBasket);
    hub.AddObserver(m_preview);
    hub.AddObserver(m_imageBasket);
}

void CBrowser::RemoveObservers()
{
    Observable& hub = GetNotificationHub();
    hub.RemoveObserver(this);
    hub.RemoveObserver(m_properties);
    if (m_fileList)
        hub.RemoveObserver(m_fileList.get());
    hub.RemoveObserver(m_burnBasket);
    hub.RemoveObserver(m_preview);
    hub.RemoveObserver(m_imageBasket);
}

bool CBrowser::EmbedsAtClose()
{
    COptions* options = GetOptions();
    IBrowserFrameHost* host = IBrowserFrameHost::Get();
    if (!options || (host && !host->IsOptionSetAlive(options)))
        return false;
    {
        auto group = options->GetBrowserOptions();
        auto guard = group.GetGuard();
        const CBrowserOptions* values = guard.Lock();
        if (!values || values->DontShowEmbedZELInfo != 0)
            return false;
    }
    return !host || host->CountBrowserFrames() <= 1;
}

void CBrowser::OnDestroy()
{
    UnregisterRequestHandlers();
    RemoveObservers();
    DeleteBusyIndicator();
}

std::u16string CBrowser::GetSectionPath() const
{
    return m_registryBase + u"\\Browser";
}

// ---- First show ----

namespace {

/// The saved mode placement; none when absent or not a 44-byte record.
std::optional<WINDOWPLACEMENT> ReadModePlacement()
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return std::nullopt;
    WINDOWPLACEMENT placement;
    DWORD size = sizeof placement;
    DWORD type = 0;
    const LONG result =
        RegQueryValueExW(key, u"ModeWndPos", nullptr, &type, reinterpret_cast<BYTE*>(&placement), &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || size != sizeof placement || placement.length != sizeof placement)
        return std::nullopt;
    return placement;
}

} // namespace

void CBrowser::ShowNewFrame()
{
    int showCommand = 0;
    std::optional<WINDOWPLACEMENT> placement = ReadModePlacement();
    if (placement) {
        showCommand = static_cast<int>(placement->showCmd);
        // A frame left minimised comes back as it was before.
        if (showCommand == SW_SHOWMINIMIZED || showCommand == SW_MINIMIZE || showCommand == SW_SHOWMINNOACTIVE)
            showCommand = (placement->flags & WPF_RESTORETOMAXIMIZED) ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        WINDOWPLACEMENT hidden = *placement;
        hidden.showCmd = SW_HIDE;
        SetWindowPlacement(this, hidden);
    }
    LoadDockingState();
    if (!placement) {
        // Over the work area first: a desktop without a window manager does not maximise. The
        // window's own frame is left out of it, as maximising does, so that the frame is shown at the
        // size it keeps and is laid out once instead of again when the maximised size comes.
        if (const QScreen* shown = screen()) {
            winId();
            const QWindow* native = windowHandle();
            setGeometry(shown->availableGeometry().marginsRemoved(native ? native->frameMargins() : QMargins()));
        }
        showMaximized();
    } else {
        placement->showCmd = static_cast<UINT>(showCommand);
        SetWindowPlacement(this, *placement);
    }
    SaveDefaultWorkspaces();
}

// ---- Closing ----

void CBrowser::OnClose()
{
    IBrowserFrameHost* host = IBrowserFrameHost::Get();
    if (!host || !host->QueryCloseFrame(this))
        return;
    // An unsaved burn basket may be saved first; Cancel or a failed save keeps the frame open.
    if (m_burnBasket && !m_burnBasket->AskSaveOnClose())
        return;
    // A running import keeps the frame open; the user may stop it, and the frame closes after it.
    if (const IBrowserFrameHost::ImportTaskState import = host->QueryImportTask(); import.running) {
        if (!import.stopRecorded) {
            ++m_importQuestions;
            const std::u16string text = orquil::lang::LoadString(kStopImportQuestion);
            const std::u16string caption = orquil::lang::LoadString(kStopImportCaption);
            if (MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION) == IDYES)
                host->StopImportTask(GetSafeHwnd());
        }
        return;
    }
    SaveWindowPlacement(kProgramRegistryKey, u"ModeWndPos", this);
    // The set outlives the frame in the application's table; what the frame changed is stored now.
    if (COptions* options = GetFrameOptions())
        options->SaveAll();
    host->OnBrowserFrameClose(this);
}

void CBrowser::PrepareClose()
{
    if (GetBrowseAndScanManager())
        GetBrowseAndScanManager()->CancelAllJobs();
    // The last Manage window offers to write what is pending into the files, when the user did
    // not turn the question off.
    if (!m_online && EmbedsAtClose())
        EmbedCatalogInfo(true, nullptr);
    // The next frame starts where this one leaves off; the options still stand here.
    WriteStoredScope();
    if (m_burnBasket)
        m_burnBasket->OnFrameClosing();
    WaitForAssetNotifier();
    if (m_privateFolders) {
        if (m_privateFolders->isVisible())
            m_privateFolders->CloseOpenFolder();
        m_privateFolders->hide();
    }
    UnregisterDriveNotifications();
    if (GetSafeHwnd())
        KillTimer(GetSafeHwnd(), kTaskPaneContextTimer);
    ClosePaneExtensions();
    // The option is read once, at creation: the option set may be gone by the time the family closes.
    if (!m_autoOpenPlugInPanes)
        HidePlugInPanes();
    if (!m_online) {
        const std::u16string section = GetSectionPath();
        SaveBarState(section);
        if (!m_minimized)
            SaveDockingState();
    }
    if (m_properties)
        m_properties->SaveState();
    if (m_metadataFields)
        m_metadataFields->SaveCommonFields();
    for (COrquilPaneExtBar* bar : m_plugInPanes)
        removeDockWidget(bar);
    if (m_created && m_imageBasket)
        m_imageBasket->SaveContents();
}

// ---- Window behaviour ----

void CBrowser::changeEvent(QEvent* event)
{
    CShellFrame::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        OnSize(isMinimized());
    // Leaving the frame keeps which pane had the focus; coming back gives it to that pane again.
    if (event->type() == QEvent::ActivationChange && m_created) {
        if (isActiveWindow())
            RestoreFocusPane();
        else
            RecordFocusPane();
    }
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        RecordFocusPane();
    // The active frame of the family is the one the second-monitor window follows.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_created)
        if (CSecondMonitorBar* window = GetSecondMonitorBarSlot() ? *GetSecondMonitorBarSlot() : nullptr) {
            window->AttachToFrame(this, this);
            window->RestoreVisibility();
        }
}

void CBrowser::hideEvent(QHideEvent* event)
{
    RecordFocusPane();
    CShellFrame::hideEvent(event);
}

void CBrowser::RecordFocusPane()
{
    // Recorded once until the focus went back: a second deactivation must not take the menu's.
    if (m_focusPane == -1)
        m_focusPane = GetFocusedPane();
}

QWidget* CBrowser::PaneOfKind(int kind) const
{
    switch (kind) {
    case kPaneFolderTree: return m_folderTree;
    case kPaneCategories: return m_categoryTree;
    case kPaneCalendar: return m_calendar;
    case kPaneImageBasket: return m_imageBasket;
    case kPaneBurnBasket: return m_burnBasket;
    case kPaneFileList: return m_fileList ? m_fileList->GetListWidget() : nullptr;
    case kPaneSearch: return m_search;
    case kPaneProperties: return m_properties;
    case kPaneFavorites: return m_favorites;
    case kPanePrivateFolders: return m_privateFolders;
    default: return nullptr;
    }
}

void CBrowser::RestoreFocusPane()
{
    const int kind = m_focusPane;
    m_focusPane = -1;
    if (m_taskPane && m_taskPane->isVisible() && m_taskPane->rect().contains(m_taskPane->mapFromGlobal(QCursor::pos()))) {
        m_taskPane->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    // The toolkit gives the focus back to the widget that had it: kept when that lies in the
    // recorded pane, or is a text field (the quick search) the user was typing in.
    QWidget* pane = PaneOfKind(kind);
    const QWidget* focus = QApplication::focusWidget();
    if (focus && focus != this && isAncestorOf(focus) && focus->isVisible() &&
        ((pane && (focus == pane || pane->isAncestorOf(focus))) || qobject_cast<const QLineEdit*>(focus)))
        return;
    if (kind == kPaneFileList)
        pane = nullptr;
    if (pane && pane->isVisible()) {
        // A docking pane hands the focus to what it holds.
        auto* dock = qobject_cast<QDockWidget*>(pane);
        (dock && dock->widget() ? dock->widget() : pane)->setFocus(Qt::ActiveWindowFocusReason);
        return;
    }
    if (m_fileList)
        m_fileList->FocusList();
    if (CViewFilterCtrl* bar = m_viewFilter ? m_viewFilter->GetFilterCtrl() : nullptr)
        bar->update();
}

BOOL CBrowser::OnAppCommand(int command)
{
    switch (command) {
    case APPCOMMAND_BROWSER_BACKWARD:
        if (GetBackHistoryCount() > 0)
            NavigateHistory(true);
        return TRUE;
    case APPCOMMAND_BROWSER_FORWARD:
        if (GetForwardHistoryCount() > 0)
            NavigateHistory(false);
        return TRUE;
    default: return FALSE;
    }
}

void CBrowser::OnSize(bool minimized)
{
    if (minimized) {
        // Docking is saved once on the way down; while minimised the layout is not worth saving.
        if (!m_minimized && !m_online)
            SaveDockingState();
        m_minimized = true;
    } else {
        m_minimized = false;
    }
    if (m_statusBar) {
        m_statusBar->setSizeGripEnabled(!isMaximized());
        m_statusBar->update();
    }
    LayoutBusyIndicator();
}

LRESULT CBrowser::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: return OnCreate();
    case WM_DESTROY:
        OnDestroy();
        return CShellFrame::WindowProc(message, wParam, lParam);
    case WM_TIMER: OnTimer(static_cast<UINT_PTR>(wParam)); return 0;
    case WM_MODE_MANAGE:
    case WM_MODE_VIEW:
    case WM_MODE_DEVELOP:
    case WM_MODE_ONLINE:
    case WM_MODE_EDIT: return OnModeMessage(message);
    case WM_DEFERRED_SELECTION_CHANGE: OnDeferredSelectionChange(); return 0;
    case WM_CATALOG_CHANGED: OnAssetRecordUpdated(wParam); return 0;
    case WM_FOLDER_CHANGED:
        if (std::unique_ptr<FolderChangeRecord> change = orquil::window::TakeOwnedPayload<FolderChangeRecord>(lParam))
            QueueChangedPath(change->path, change->delayed);
        else if (std::unique_ptr<FolderChangeNotice> notice = orquil::window::TakeOwnedPayload<FolderChangeNotice>(lParam))
            QueueChangedPath(notice->path, true);
        return 0;
    case WM_DEFERRED_STARTUP: return OnDeferredStartup();
    case WM_COLOR_OPTIONS_CHANGED: return OnColorOptionsChanged();
    case WM_APPCOMMAND: return OnAppCommand(GET_APPCOMMAND_LPARAM(lParam));
    default: break;
    }
    // The cut's end shares its number with an entry update that carries a payload; the cut's
    // values are only 0 and 1.
    if (message == WM_CUT_PASTE_COMPLETED && wParam <= 1 && (lParam == 0 || lParam == 1)) {
        ClearCutNote();
        return 0;
    }
    if (message == WM_STATUS_IMAGE_TEXT) {
        OnStatusImageText(lParam);
        return 0;
    }
    if (message == orquil::browser::WM_TOTALSIZE_SCOPE || message == orquil::browser::WM_TOTALSIZE_IMAGEBASKET ||
        message == orquil::browser::WM_TOTALSIZE_BURNBASKET) {
        OnTotalSize(message, lParam);
        return 0;
    }
    if (LRESULT result = 0; OnResultsMessage(message, wParam, lParam, result))
        return result;
    return CShellFrame::WindowProc(message, wParam, lParam);
}

void CBrowser::ReportUnreadableFolders(const orquil::browse::CBrowseJob& job)
{
    std::u16string text;
    for (const auto& [folder, reason] : job.GetUnreadableFolders()) {
        std::u16string line = orquil::lang::LoadString(kFolderUnreadableString);
        for (const std::u16string& value : {orquil::text::NameForDisplay(folder->GetPath()), reason})
            if (const std::size_t at = line.find(u"%s"); at != std::u16string::npos)
                line.replace(at, 2, value);
        text += (text.empty() ? u"" : u"\n") + line;
    }
    const std::u16string title = orquil::lang::LoadString(kAppTitleString);
    MessageBoxW(GetSafeHwnd(), text.c_str(), title.c_str(), MB_OK | MB_ICONWARNING);
}

CDirRefTable CBrowser::SelectedEntries() const
{
    CDirRefTable selected;
    if (m_fileList)
        m_fileList->GetSelectedEntries(selected);
    return selected;
}

void CBrowser::OnDeferredSelectionChange()
{
    // Every WM_APP+400 already queued is dropped: a burst of them costs one update.
    orquil::window::RemoveQueuedMessages(GetSafeHwnd(), WM_DEFERRED_SELECTION_CHANGE);
    CDirRefTable selected;
    GetEntries(kSourceActiveView, selected, 1);
    UpdateStatusBar(selected);
}

LRESULT CBrowser::OnModeMessage(UINT message)
{
    switch (message) {
    case WM_MODE_VIEW:
    case WM_MODE_DEVELOP:
    case WM_MODE_EDIT: {
        // The selection goes to the viewer, at the focused entry; Edit and Develop open their
        // session on it there.
        CDirRefTable selected;
        GetEntries(kSourceActiveView, selected, 1);
        DirEntryRefCountPtr focused;
        GetFocusedEntry(focused, kSourceActiveView);
        int start = 0;
        for (int i = 0; i < selected.GetCount(); ++i) {
            if (selected.GetAt(i) == focused) {
                start = i;
                break;
            }
        }
        const int develop = message == WM_MODE_DEVELOP ? 1 : 0;
        const int edit = message == WM_MODE_VIEW ? 0 : 1;
        OpenViewer(selected, start, selected.GetCount() > 1 ? TRUE : FALSE, edit, 0, 0, develop);
        return TRUE;
    }
    case WM_MODE_ONLINE: {
        IBrowserFrameHost* host = IBrowserFrameHost::Get();
        if (!host)
            return FALSE;
        // The list comes back with its focus and selection when the Manage mode returns.
        if (m_fileList)
            m_fileList->SaveSelection();
        SaveWindowPlacement(kProgramRegistryKey, u"ModeWndPos", this);
        KillTimer(GetSafeHwnd(), kTaskPaneContextTimer);
        if (!host->ShowOnlineFrame(this))
            return FALSE;
        UpdateType update(49);
        GetNotificationHub().NotifyObservers(&update);
        if (GetBrowseAndScanManager())
            GetBrowseAndScanManager()->CancelAllJobs();
        m_focusPane = GetFocusedPane();
        PrepareModeHandOver(false);
        m_created = 0;
        SendFrameBack();
        return TRUE;
    }
    default: return 0;
    }
}

// ---- Keyboard and command routing ----

BOOL CBrowser::PreTranslateMessage(MSG* msg)
{
    if (!msg || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    // Keys typed into an editor are the editor's, never a shortcut.
    QWidget* focus = QApplication::focusWidget();
    if (m_viewFilter && m_viewFilter->GetFilterCtrl() && m_viewFilter->GetFilterCtrl()->isAncestorOf(focus))
        return FALSE;
    if (m_fileList && m_fileList->GetListWidget() && qobject_cast<QLineEdit*>(focus) &&
        m_fileList->GetListWidget()->isAncestorOf(focus))
        return FALSE;
    for (CTreePaneBar* tree : {static_cast<CTreePaneBar*>(m_categoryTree), static_cast<CTreePaneBar*>(m_folderTree)}) {
        if (tree && tree->isVisible() && tree->GetLabelEditor())
            return FALSE;
    }
    for (CFramePaneBar* pane : {static_cast<CFramePaneBar*>(m_favorites), static_cast<CFramePaneBar*>(m_privateFolders),
                                static_cast<CFramePaneBar*>(m_calendar), static_cast<CFramePaneBar*>(m_burnBasket),
                                static_cast<CFramePaneBar*>(m_mapBar)}) {
        if (pane && pane->GetSafeHwnd() && pane->HasEditorFocus())
            return FALSE;
    }
    if (m_mapBar && m_mapBar->WantsKeysUntranslated())
        return FALSE;
    if (m_paneExtensions && m_paneExtensions->PreTranslateMessage(msg))
        return TRUE;
    if (m_acceleratorBlock)
        return FALSE;
    if (::TranslateAccelerator(this, GetAccelerators(), msg))
        return TRUE;
    // F10 alone would open the menu bar behind the user's back; with Ctrl or Shift it is meant.
    const bool held = (GetKeyState(VK_CONTROL) & 0x8000) || (GetKeyState(VK_SHIFT) & 0x8000);
    if (msg->wParam == VK_F10 && !held)
        return FALSE;
    return KitPreTranslateMessage(msg);
}

BOOL CBrowser::KitPreTranslateMessage(MSG* msg)
{
    if (msg->wParam != VK_F10 || !m_menuBar)
        return FALSE;
    ++m_menuBarActivations;
    m_menuBar->setFocus(Qt::MenuBarFocusReason);
    return TRUE;
}

BOOL CBrowser::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    if (m_properties && m_properties->OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    OnFrameCommandRouted(static_cast<UINT>(code), handlerInfo != nullptr);
    if (CCmdTarget::OnCmdMsg(id, code, extra, handlerInfo))
        return TRUE;
    return OnFrameFallbackCmdMsg(id, code, extra, handlerInfo);
}

namespace {
CBrowser::AcquireServices& AcquireServicesSlot()
{
    static CBrowser::AcquireServices services;
    return services;
}
constexpr DWORD kAcquireFromScannerCommand = 2532;
constexpr DWORD kPhotosFromPhoneCommand = 2538;
constexpr DWORD kImportDescriptionsCommand = 2400;

const std::function<void(CBrowser&)>* AcquireCommand(UINT id)
{
    const CBrowser::AcquireServices& services = AcquireServicesSlot();
    const std::function<void(CBrowser&)>* command = id == kAcquireFromScannerCommand   ? &services.scanner
                                                    : id == kPhotosFromPhoneCommand    ? &services.phone
                                                    : id == kImportDescriptionsCommand ? &services.descriptions
                                                                                       : nullptr;
    return command && *command ? command : nullptr;
}
} // namespace

void CBrowser::SetAcquireServices(AcquireServices services)
{
    AcquireServicesSlot() = std::move(services);
}

bool CBrowser::RunScreenCaptureService()
{
    const std::function<void(CBrowser&)>& capture = AcquireServicesSlot().screenCapture;
    if (!capture)
        return false;
    capture(*this);
    return true;
}

namespace {
std::function<void(CBrowser&, UINT)>& ImportCommandSlot()
{
    static std::function<void(CBrowser&, UINT)> command;
    return command;
}
bool IsImportCommand(UINT id)
{
    return (id == 2028 || (id >= 21654 && id <= 21656)) && ImportCommandSlot();
}
} // namespace

void CBrowser::SetImportCommand(std::function<void(CBrowser&, UINT command)> command)
{
    ImportCommandSlot() = std::move(command);
}

BOOL CBrowser::OnFrameFallbackCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    // Import and acquire commands are always on; the frame routes them here and runs them.
    const auto routeAlwaysOn = [&](const std::function<void()>& run) -> BOOL {
        if (handlerInfo) {
            static_cast<CmdHandlerInfo*>(handlerInfo)->target = this;
            return TRUE;
        }
        if (code == CN_UPDATE_COMMAND_UI) {
            auto* state = static_cast<CCmdUI*>(extra);
            if (state)
                state->Enable(TRUE);
            return state != nullptr;
        }
        if (code != CN_COMMAND)
            return FALSE;
        run();
        return TRUE;
    };
    if (IsImportCommand(id)) {
        return routeAlwaysOn([&] {
            const auto run = ImportCommandSlot();
            run(*this, id);
        });
    }
    if (const auto* acquire = AcquireCommand(id)) {
        return routeAlwaysOn([&] {
            // The function is copied: the wizard runs a loop in which the services may be replaced.
            const auto run = *acquire;
            run(*this);
        });
    }
    // Commands whose set is known only at run time: the help links of the bundle and the panes,
    // plug-in panes among them (a pane's id is the command that shows or hides it).
    std::u16string address;
    const bool helpLink = GetHelpCommandLink(id, address) != FALSE;
    QDockWidget* pane = helpLink ? nullptr : GetPane(id);
    if (!helpLink && !pane)
        return FALSE;
    if (handlerInfo) {
        static_cast<CmdHandlerInfo*>(handlerInfo)->target = this;
        return TRUE;
    }
    if (code == CN_UPDATE_COMMAND_UI) {
        auto* state = static_cast<CCmdUI*>(extra);
        if (!state)
            return FALSE;
        state->Enable(TRUE);
        if (pane)
            state->SetCheck(pane->isVisible() ? 1 : 0);
        return TRUE;
    }
    if (code != CN_COMMAND)
        return FALSE;
    if (helpLink)
        RunHelpWebLinkCommand(GetSafeHwnd(), id);
    else
        pane->setVisible(!pane->isVisible());
    return TRUE;
}

BOOL CBrowser::OnShowPopupMenu(QMenu* popup)
{
    if (!popup)
        return TRUE;
    FillSortColumnPopup(popup);
    FillMetadataPresetsPopup(popup);
    if (const std::optional<BOOL> built = BuildFramePopup(popup))
        return *built;
    return FillWorkspacesPopup(popup);
}

void CBrowser::RegisterFrameCommands()
{
    OnCommand(ID_BROWSER_OPTIONS, [this] { RunOptionsDialog(0); });
    OnCommand(ID_BROWSER_STARTUP_WIZARD, [this] {
        if (IBrowserFrameHost* host = IBrowserFrameHost::Get())
            host->OpenStartupWizard(GetSafeHwnd(), 0, 0);
    });
}

bool CBrowser::OnFrameCommand(WORD command)
{
    // A command with a handler is the frame's even when it is disabled now: it is swallowed.
    CmdHandlerInfo info;
    if (OnCmdMsg(command, CN_COMMAND, nullptr, &info)) {
        ExecuteCommand(command);
        return true;
    }
    return CShellFrame::OnFrameCommand(command);
}

bool CBrowser::UpdateCommandState(int commandId, bool& enabled)
{
    const UINT id = static_cast<UINT>(commandId);
    CmdHandlerInfo info;
    if (id == 0 || !OnCmdMsg(id, CN_COMMAND, nullptr, &info)) {
        enabled = false;
        return false;
    }
    CCmdUI state;
    state.m_nID = id;
    state.DoUpdate(this, TRUE);
    enabled = state.m_bEnabled != FALSE;
    return true;
}

// ---- Idle work, browsing and the baskets ----

bool CBrowser::StopBrowsing()
{
    if (!CShellFrame::StopBrowsing())
        return false;
    m_browseCancelled = true;
    HideProgress();
    return true;
}

bool CBrowser::DoIdleWork()
{
    // The bars show what their commands can do now; menus update as they open.
    orquil::widgets::UpdateAttachedBars(this);
    bool more = m_fileList && m_fileList->ProcessTypeAhead() != 0;
    if (m_imageBasket)
        more = m_imageBasket->DoIdleWork() || more;
    if (m_burnBasket)
        more = m_burnBasket->DoIdleWork() || more;
    return more;
}

void CBrowser::LeavePrivateFolder()
{
    // The rest of the scope is browsed first; the step that records is then cleaned with every
    // other Back and Forward step, so none leads into the private folders again.
    CDirRefTable kept;
    for (int i = 0; i < m_scope.GetCount(); ++i)
        if (!IsUnderPrivateFolders(m_scope.GetAt(i)))
            kept.Add(m_scope.GetAt(i));
    if (kept.GetCount() != m_scope.GetCount()) {
        BrowseFolders(kept, 0, 0);
        BrowseEntries(kept);
    }
    if (m_viewFilter)
        m_viewFilter->RemovePrivateFolders();
    // What the basket and the previews (the pane, the filmstrip's view, the second monitor) hold of
    // the private folder goes with it.
    if (m_imageBasket)
        m_imageBasket->RemovePrivateEntries();
    if (m_preview)
        if (CPreviewPane* preview = m_preview->GetPreviewPane())
            preview->RecheckPrivateEntry();
    if (m_fileList)
        if (CViewPane2* view = m_fileList->GetViewPane())
            view->RecheckPrivateEntry();
    if (CSecondMonitorBar* window = GetSecondMonitorBarSlot() ? *GetSecondMonitorBarSlot() : nullptr)
        window->RecheckPrivateEntry();
}

BOOL CBrowser::IsInImageBasket(const DirEntryRefCountPtr& entry) const
{
    return m_imageBasket && m_imageBasket->Contains(entry) ? TRUE : FALSE;
}

BOOL CBrowser::IsInBurnBasket(const DirEntryRefCountPtr& entry) const
{
    return m_burnBasket && m_burnBasket->Contains(entry) ? TRUE : FALSE;
}

void CBrowser::PutIntoBurnBasket(const DirEntryRefCountPtr& entry)
{
    if (m_burnBasket && !entry.IsNull())
        m_burnBasket->Put(entry);
}

CViewFilter* CBrowser::GetViewFilter()
{
    return m_viewFilter.get();
}

void CBrowser::SelectionChanged(const CDirRefTable& entries, int, int)
{
    // The active view's focused entry: a focused basket's, else the list's.
    DirEntryRefCountPtr focused;
    GetFocusedEntry(focused, kSourceActiveView);
    NotifySelectionEntry(GetNotificationHub(), entries, focused);
    if (m_mapBar)
        m_mapBar->OnFrameSelectionChanged();
    if (GetSafeHwnd())
        PostMessageW(GetSafeHwnd(), WM_DEFERRED_SELECTION_CHANGE, 0, 0);
    NotifyInterfaceListeners(kSelectionChangedGuid, 0);
}

void CBrowser::ReleaseData()
{
    if (orquil::browse::CBrowseAndScanManager* manager = GetBrowseAndScanManager()) {
        // No browse thread may reach the scope once it goes with the frame.
        if (manager->GetReceiver(0) == m_viewFilter.get()) {
            manager->CancelAllAndWait();
            manager->SetFileListReceivers(nullptr, nullptr, nullptr, nullptr, nullptr);
        }
        manager->CancelAllJobs();
    }
    // The list's thumbnail fetcher reads the family's thumbnail cache, which goes with the family
    // before this frame does.
    if (m_fileList)
        m_fileList->StopFetcher(2000);
    m_listedEntries.RemoveAll();
    ++Calls().releases;
}

void CBrowser::BrowseFolders(const CDirRefTable& folders, int multi, int second)
{
    // A folder pane that selects while the frame is built browses nothing until StartBrowsing
    // (in a frame that waits for it).
    if (m_viewFilter && !m_viewFilter->IsEnabled())
        return;
    CShellFrame::BrowseFolders(folders, multi, second);
    BrowseEntries(folders, false, multi, second);
}

int CBrowser::BrowseFolderPath(const std::u16string& path, int flags)
{
    ShowMultisessionWarning(this, this);
    // Shown first, without taking the focus: a pane shown for the first time makes its tree then.
    if (m_folderTree && !m_folderTree->isVisible()) {
        m_folderTree->show();
        m_folderTree->raise();
    }
    if (path.empty())
        return m_folderTree && m_folderTree->CreateOfflineDisc({}, flags) ? 1 : 0;
    CDataManager* data = GetDataManager();
    const DirEntryRefCountPtr folder = data ? data->GetDirEntryFromPathString(path, {}) : DirEntryRefCountPtr();
    if (folder.IsNull())
        return 0;
    // The tree browses what it selects; without its tree the frame browses.
    if (CFolderTreeCtrl* tree = m_folderTree ? m_folderTree->GetFolderTreeCtrl() : nullptr) {
        tree->RevealAndBrowse(folder);
    } else {
        CDirRefTable folders;
        folders.Add(folder);
        BrowseFolders(folders, 0, 0);
    }
    return 1;
}

bool CBrowser::BrowseFolderAtPath(const std::u16string& path)
{
    CDataManager* data = GetDataManager();
    const DirEntryRefCountPtr folder = data && !path.empty() ? data->GetDirEntryFromPathString(path, {}) : DirEntryRefCountPtr();
    if (folder.IsNull())
        return false;
    CDirRefTable folders;
    folders.Add(folder);
    BrowseFolders(folders, 0, 0);
    return true;
}

void CBrowser::BrowseCalendarDates(const Table<CCalendarDateRange>& ranges)
{
    if (!m_viewFilter)
        return;
    std::vector<CCalendarDateRange> copies;
    for (int i = 0; i < ranges.GetCount(); ++i)
        if (const CCalendarDateRange* range = ranges.GetAt(i))
            copies.push_back(*range);
    m_relistedSelection.RemoveAll();
    // The calendar hands the same dates on again when the catalogue's dates change under them
    // (pictures catalogued meanwhile): the list is read again, and the pictures the user had
    // selected in it stay selected.
    if (m_fileList && (m_viewFilter->GetKind() & kScopeDates) &&
        SameDateRanges(m_viewFilter->GetDateRanges(), copies)) {
        CDirRefTable selected;
        m_fileList->GetSelectedEntries(selected);
        if (selected.GetCount() > 0) {
            ClearSelectAfterBrowse();
            for (int i = 0; i < selected.GetCount(); ++i)
                if (const DirEntryRefCountPtr& entry = selected.GetAt(i); !entry.IsNull()) {
                    m_selectAfterBrowse.push_back(entry->GetUniqueID());
                    m_selectAfterBrowseHeld.Add(entry);
                }
            m_selectAfterBrowsePending = !m_selectAfterBrowse.empty();
            if (m_selectAfterBrowsePending)
                m_relistedSelection = m_selectAfterBrowseHeld;
        }
    }
    m_totalSizeTexts[0].clear();
    m_viewFilter->OnDateRanges(std::move(copies));
    ShowBrowsingMessage();
}

void CBrowser::BrowseEntries(const CDirRefTable& entries, bool refresh, int first, int second)
{
    m_relistedSelection.RemoveAll();
    if (m_viewFilter && !m_viewFilter->SetFolders(entries)) {
        // The disc is catalogued instead of browsed.
        m_scope = CDirRefTable();
        UpdateTitle();
        return;
    }
    m_scope = entries;
    if (m_viewFilter) {
        // The list starts over: a new browse; the folder trees select the scope's folders.
        FoldersUpdatedUT scopeChanged(entries, first, second);
        GetNotificationHub().NotifyObservers(&scopeChanged);
    }
    UpdateTitle();
    orquil::browse::CBrowseAndScanManager* manager = GetBrowseAndScanManager();
    const HWND window = GetSafeHwnd();
    if (!manager || !window || entries.GetCount() == 0)
        return;
    orquil::browse::CBrowseParam params;
    params.kind = orquil::browse::kBrowseFolders;
    params.folders = entries;
    params.refresh = refresh ? 1 : 0;
    AddRequiredMetadataFields(params.fieldSelection);
    // The scope's browse-started word: the list says it is loading until the listing ends.
    if (m_viewFilter)
        m_viewFilter->SetBrowsePending(true);
    if (!manager->StartBrowse(params, &window)) {
        if (m_viewFilter)
            m_viewFilter->SetBrowsePending(false);
        return;
    }
    ShowProgress();
    m_totalSizeTexts[0].clear();
    ShowBrowsingMessage();
}

void CBrowser::Refresh()
{
    CShellFrame::Refresh();
    // The list comes back with the items it had selected.
    if (m_fileList)
        m_fileList->SaveSelection();
    if (GetBrowseAndScanManager())
        GetBrowseAndScanManager()->CancelAllJobs();
    NotifyUpdate(40);
    // A scope without folders (categories, dates, search results) is the scope's own to refresh.
    if (m_viewFilter && m_viewFilter->GetKind() != 0 && !(m_viewFilter->GetKind() & kScopeFolders)) {
        m_viewFilter->Refresh(0);
        ShowBrowsingMessage();
        return;
    }
    const CDirRefTable scope = m_scope;
    BrowseEntries(scope, true);
}

void CBrowser::NotifyOptionsUpdated(DWORD updateFlags, BOOL refresh)
{
    // The scope is stored as the options say when the frame goes.
    if (m_scopeStarted)
        m_startInLastDir = ReadStartInLastDir();
    OptionsUpdatedUT update(updateFlags);
    GetNotificationHub().NotifyObservers(&update);
    // The pictures are read again where they are: a new browse would lose the list's selection.
    if (refresh)
        ScanScope();
}

namespace {

CBrowser::FolderExclusion& FolderExclusionSlot()
{
    static CBrowser::FolderExclusion exclusion;
    return exclusion;
}

} // namespace

void CBrowser::SetFolderExclusion(FolderExclusion exclusion) { FolderExclusionSlot() = std::move(exclusion); }

bool CBrowser::RunFolderExclusion(IBrowser& frame, HWND owner, int exclude, const CDirRefTable& entries,
                                  int showMessages, int skipChecks)
{
    if (const FolderExclusion& exclusion = FolderExclusionSlot())
        return exclusion(frame, owner, exclude, entries, showMessages, skipChecks);
    return orquil::options::SetFoldersExcluded(exclude, entries);
}

bool CBrowser::ExcludeFolders(HWND parent, int exclude, const CDirRefTable& entries, int first, int second)
{
    return RunFolderExclusion(*this, parent, exclude, entries, first, second);
}

bool CBrowser::ExcludeFolder(HWND parent, int exclude, DirEntryRefCountPtr entry, int first, int second)
{
    if (entry.IsNull())
        return false;
    CDirRefTable entries;
    entries.Add(entry);
    return ExcludeFolders(parent, exclude, entries, first, second);
}

void CBrowser::NotifyUpdate(int code)
{
    if (code == kSchemeChangedUpdate)
        ++Calls().schemeUpdates;
    UpdateType update(code);
    GetNotificationHub().NotifyObservers(&update);
}
