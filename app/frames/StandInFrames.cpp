#include "app/frames/StandInFrames.h"

#include "app/frames/CBrowserViewerTreo.h"
#include "app/frames/COrquilAppFrames.h"
#include "app/frames/IAppFrameHost.h"
#include "app/frames/OnlineFrameCommands.h"
#include "shell/services/CommandLine.h"
#include "shell/services/IShellDataManager.h"
#include "shell/services/ShellHelpers.h"
#include "core/ui/WindowState.h"
#include "shell/services/ShellConstants.h"
#include "browser/CGenericProgressDlg.h"
#include "manage/ModeHandOverState.h"
#include "core/ProgramKey.h"
#include "core/MessageBoxes.h"
#include "core/RegistrySettings.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"
#include "onlineclient/COnlineServices.h"
#include "online/mode/COnlineFrameContent.h"
#include "online/mode/COnlineWebBrowserView.h"
#include "online/mode/browserview/COnlineFileBrowserView.h"
#include "online/mode/browserview/COnlineLocalBrowser.h"
#include "online/mode/browserview/OnlineCatalogueLinks.h"
#include "online/mode/OnlineDialogs.h"
#include "online/mode/sharing/OnlineStatusAndSharing.h"
#include "online/mode/status/COnlineTransferStatusWnd.h"
#include "online/mode/status/OnlineTransferEngine.h"
#include "online/transfer/COnlineManager.h"
#include "options/FileListOptions.h"
#include "options/OnlineOptions.h"
#include "options/ThumbnailOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CActionCmdUI.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "ui/dialogs/CNoShowMessageBox.h"
#include "ui/dialogs/HelpPages.h"
#include "platform/window/WindowMessages.h"
#include "ui/bars/CModeBar.h"
#include "ui/bars/COrquilMenuBar.h"
#include "ui/bars/MenuPruning.h"
#include "ui/bars/MenuResource.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QMessageBox>
#include <QShortcut>
#include <QTimer>
#include <QThread>
#include <QVBoxLayout>

#include <algorithm>
#include <mutex>

ViewerShellAdapter& ViewerShellAdapter::Instance()
{
    static ViewerShellAdapter adapter;
    return adapter;
}

void ViewerShellAdapter::ReturnToManage(Viewer* viewer, const DirEntryRefCountPtr& shown)
{
    COrquilAppFrames* app = COrquilAppFrames::Get();
    CBrowserViewerTreo* family = app ? app->GetFamilies().FindFamilyOfViewer(viewer) : nullptr;
    CBrowser* browser = family ? family->m_browser : nullptr;
    if (!browser) {
        // Started on a picture, the viewer has no Manage frame to go back to: a new one shows the
        // picture in its folder, and the viewer closes, as it would with its frame.
        DirEntryRefCountPtr folder;
        if (IShellDataManager* data = viewer->GetFrameDataManager(); data && !shown.IsNull()) {
            const std::u16string path = shown->GetPath();
            const std::size_t slash = path.find_last_of(u'/');
            const std::u16string parent = slash == std::u16string::npos ? std::u16string() : path.substr(0, slash ? slash : 1);
            CDataManager* manager = data->GetDataManager();
            if (!parent.empty())
                folder = manager ? manager->GetDirEntryFromPath(parent, {}) : data->GetEntryFromPath(parent);
        }
        CBrowser* opened = app ? app->NewBrowserFrame(folder, true) : nullptr;
        if (!opened) {
            viewer->show();
            return;
        }
        opened->show();
        opened->raise();
        opened->activateWindow();
        QTimer::singleShot(0, viewer, [viewer] { viewer->close(); });
        return;
    }
    orquil::browser::ModeHandOverState& state = family->m_modeHandOver;
    state.returnFlag = 0;
    state.returnEntry.Release();
    state.flags |= orquil::browser::ModeHandOverState::kFlagReturnRequest;
    // The Manage frame finds the entry through its own data manager, as it lists it.
    DirEntryRefCountPtr entry;
    if (IShellDataManager* data = viewer->GetFrameDataManager(); data && !shown.IsNull()) {
        const std::u16string path = shown->GetPath();
        CDataManager* manager = data->GetDataManager();
        entry = manager ? manager->GetDirEntryFromPath(path, {}) : data->GetEntryFromPath(path);
    }
    state.RecordViewerEntry(entry.IsNull() ? shown : entry, 0, false);
    browser->ReactivateAfterViewer(true, true);
}

bool ViewerShellAdapter::QueryCloseViewer(Viewer* viewer)
{
    COrquilAppFrames* app = COrquilAppFrames::Get();
    return !app || app->QueryCloseFrame(viewer);
}

void ViewerShellAdapter::OnViewerClosed(Viewer* viewer)
{
    if (COrquilAppFrames* app = COrquilAppFrames::Get())
        app->OnViewerFrameClose(viewer);
}

void ViewerShellAdapter::RefreshCategoryAccelerators(Viewer*)
{
    // The viewer has no category menu of its own yet, so no shortcut has a command to follow.
}

CShellFrame* ViewerShellAdapter::GetPairedBrowser(Viewer* viewer)
{
    COrquilAppFrames* app = COrquilAppFrames::Get();
    CBrowserViewerTreo* family = app ? app->GetFamilies().FindFamilyOfViewer(viewer) : nullptr;
    return family ? family->m_browser : nullptr;
}

bool ViewerShellAdapter::ShowOnline(Viewer* viewer)
{
    // The online frame belongs to the family's Manage frame; a viewer started alone has none.
    COrquilAppFrames* app = COrquilAppFrames::Get();
    CBrowserViewerTreo* family = app ? app->GetFamilies().FindFamilyOfViewer(viewer) : nullptr;
    return family && family->m_browser && app->ShowOnlineFrame(family->m_browser);
}

bool ViewerShellAdapter::CameFromOnline(Viewer* viewer)
{
    // The online frame's file view recorded itself as the origin when it handed over.
    COrquilAppFrames* app = COrquilAppFrames::Get();
    CBrowserViewerTreo* family = app ? app->GetFamilies().FindFamilyOfViewer(viewer) : nullptr;
    if (!family || !family->m_onlineFrame)
        return false;
    const orquil::browser::ModeHandOverState& state = family->m_modeHandOver;
    return (state.flags & orquil::browser::ModeHandOverState::kFlagCaptured) != 0 &&
           state.origin == orquil::browser::ModeHandOverState::kHostedOrigin;
}

void ViewerShellAdapter::SetForwardingBlocked(bool blocked)
{
    if (COrquilAppFrames* app = COrquilAppFrames::Get())
        app->BlockForwardedRequests(blocked);
}

void ViewerShellAdapter::OpenStartupWizard(Viewer* viewer)
{
    if (COrquilAppFrames* app = COrquilAppFrames::Get())
        app->OpenStartupWizard(viewer->GetSafeHwnd(), 1, 0);
}

// After a sign-in the saved transfers of the account are offered again, on the windows' thread.
class OnlineResumeWatcher final : public Observer {
public:
    OnlineResumeWatcher(QWidget* frame, COnlineManager* manager, COptions* options)
        : m_frame(frame), m_manager(manager), m_options(options)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, m_frame, [this] { Offer(); });
        m_manager->GetNotifier().AddObserver(this);
    }
    ~OnlineResumeWatcher() { m_manager->GetNotifier().RemoveObserver(this); }

    bool Update(Observable*, void* hint) override
    {
        const COnlineChangeParms* change = AsOnlineChange(hint);
        if (change && change->GetCode() == OCP_SIGNEDIN)
            QTimer::singleShot(0, m_frame, [this] { m_timer.start(kResumeCheckDelayMs); });
        return true;
    }

private:
    void Offer()
    {
        ResumeTransfersSteps steps;
        steps.waitingJobs = [this] {
            int waiting = 0;
            for (TransferItemList* list : {&m_manager->GetUploadList(), &m_manager->GetDownloadList()})
                waiting += list->CountInState(TRANSFER_ITEM_STOPPED) + list->CountInState(TRANSFER_ITEM_FAILED);
            return waiting;
        };
        steps.busy = [this] {
            return !m_frame->isActiveWindow() || QGuiApplication::mouseButtons() != Qt::NoButton ||
                   QApplication::activeModalWidget() != nullptr;
        };
        steps.alwaysResume = [this] { return ReadAlways(); };
        steps.setAlwaysResume = [this] {
            auto ref = m_options->GetOnlineOptions();
            auto guard = ref.GetGuard();
            if (COnlineOptions* online = guard.Lock())
                online->OnlineResumeTransfersOnStartup = 1;
        };
        steps.ask = [this](bool& dontAskAgain) {
            COkCancelNoShowMessageBox box(262, 263, 1034, MB_ICONQUESTION, FALSE, m_frame, 31004, 31005, FALSE);
            const bool ok = box.DoModal() == IDOK;
            dontAskAgain = box.IsDontShowChecked() != FALSE;
            return ok;
        };
        steps.resume = [this] { m_manager->ResumeSavedTransfers(); };
        if (!m_options)
            steps.setAlwaysResume = nullptr;
        if (RunResumeTransfersCheck(steps) == ResumeCheckResult::Later)
            m_timer.start(kResumeCheckRetryMs);
    }

    bool ReadAlways() const
    {
        if (!m_options)
            return false;
        auto ref = m_options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        const COnlineOptions* online = guard.Lock();
        return online && online->OnlineResumeTransfersOnStartup != 0;
    }

    QWidget* m_frame;
    COnlineManager* m_manager;
    COptions* m_options;
    QTimer m_timer;
};

namespace {

/// The menu both views of the online frame show: the browser's, whose commands the file view routes.
constexpr DWORD kOnlineFrameMenu = 128;
/// The keys of the web and starting views, beside that menu.
constexpr DWORD kOnlineFrameKeys = 21800;
constexpr UINT kProgramNameText = 2;

// The online manager's questions, asked over this frame.
OnlineManagerPrompts MakeOnlinePrompts(QWidget* frame, COnlineManager* manager)
{
    OnlineManagerPrompts prompts;
    prompts.confirmStopTransfers = [frame](HWND, UINT messageId, bool& dontAskAgain) {
        COkCancelNoShowMessageBox box(messageId, 266, 1034, MB_ICONQUESTION, FALSE, frame, 31004, 31005, FALSE);
        const bool ok = box.DoModal() == IDOK;
        dontAskAgain = box.IsDontShowChecked() != FALSE;
        return ok;
    };
    prompts.resolveCollision = [frame, manager](const std::u16string& existing, const std::u16string& incoming) {
        // Each side with its date and picture: an online item as the service listed it, a local
        // file as the family's files give it. Asked on the window thread, which may decode.
        auto side = [manager](const std::u16string& path) {
            const QString name = QString::fromStdU16String(path.substr(path.find_last_of(u"/\\") + 1));
            std::uint64_t time = 0;
            QImage thumbnail;
            const QSize box(50, 50);
            const OnlineNodePtr node = manager ? manager->GetDataTree().FindNodeByPath(path) : OnlineNodePtr();
            const bool online = node && node->Entry;
            if (online) {
                time = manager->GetItemTime(path);
            } else if (IUploadLocalFiles* files = manager ? manager->GetUploadLocalFiles() : nullptr) {
                if (const DirEntryRefCountPtr entry = files->GetLocalEntry(path)) {
                    FILETIME modified{};
                    if (entry->GetModifiedTime(modified, kReadCatalogThenFile))
                        time = (static_cast<std::uint64_t>(modified.dwHighDateTime) << 32) | modified.dwLowDateTime;
                }
            }
            if (manager)
                thumbnail = TransferSideThumbnail(*manager, online ? path : std::u16string(),
                                                  online ? std::u16string() : path, box);
            return MakeCollisionItem(name, time, thumbnail);
        };
        int answer = 0;
        const auto ask = [&] {
            COnlineCollisionDlg dialog(frame, side(existing), side(incoming));
            answer = dialog.DoModal();
        };
        // Folder sync asks from the worker of its progress dialog, whose loop the window thread runs.
        if (QThread::currentThread() == frame->thread())
            ask();
        else
            QMetaObject::invokeMethod(frame, ask, Qt::BlockingQueuedConnection);
        return answer;
    };
    prompts.waitBehindProgress = [frame](const OnlineProgressDialog& look, const auto& worker) {
        // The manager waits on transfer and request threads too: there only the wait itself runs.
        if (QThread::currentThread() != frame->thread()) {
            worker(OnlineProgress{});
            return;
        }
        CThreadStore::QuitThreadPtr quit(new CThreadStore::CQuitThread);
        // Without a caption of its own the dialog bears the program's name.
        UINT caption = kProgramNameText;
        if (look.captionId)
            caption = look.captionId;
        CGenericProgressDlg dialog(frame, orquil::lang::LoadString(caption), orquil::lang::LoadString(look.textId), quit,
                                   look.range);
        dialog.Run([&](CGenericProgressDlg& progress) {
            worker(OnlineProgress{[quit] { return quit->IsQuitRequested() != 0; },
                                  [&progress](int steps) { PostProgressStep(&progress, steps); }});
            progress.PostDone();
        });
    };
    prompts.reportItemBusy = [frame] {
        ResourceMessageBox(orquil::lang::GetResourceHandle(), orquil::widgets::HandleFromWidget(frame), 233, 0,
                           MB_ICONERROR);
    };
    return prompts;
}

// The online client of the program, started with the first online frame and shut down after the last.
std::shared_ptr<COnlineServices> ProgramOnlineServices()
{
    static std::mutex lock;
    static std::weak_ptr<COnlineServices> shared;
    std::lock_guard guard(lock);
    if (std::shared_ptr<COnlineServices> services = shared.lock())
        return services;
    // The program's limits (Options) reach the client's manager while it lives, and nothing after.
    auto* limits = dynamic_cast<CForwardingTransferLimits*>(COnlineOptions::GetProgramTransferManager());
    std::shared_ptr<COnlineServices> services(new COnlineServices, [limits](COnlineServices* services) {
        if (limits)
            limits->Detach(services->GetTransferLimits());
        services->Shutdown();
        delete services;
    });
    if (services->Start() != 1)
        return {};
    if (limits)
        limits->Attach(services->GetTransferLimits());
    shared = services;
    return services;
}

} // namespace

COnlineFrameWnd::COnlineFrameWnd(CBrowserViewerTreo* family, CDBNotificationHandlers* handlers, COptions* options)
    : m_options(options),
      m_browser(new COnlineLocalBrowser(handlers, options, family->m_dataManager, &family->m_onlineBrowseManager,
                                        &family->m_thumbnailCache, nullptr, &family->m_secondMonitorBar))
{
    m_browser->setParent(this);
    // The service's web host is a deployment setting; without it no service page is shown.
    if (options) {
        CRegistrySettings settings;
        settings.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
        char16_t* host = settings.ReadString(u"OnlineWebServerHostName");
        auto ref = options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        if (host)
            guard.Lock()->WebHost = host;
        delete[] host;
        // The service's pages come in the language of the program's own texts.
        if (COrquilAppFrames* app = COrquilAppFrames::Get())
            guard.Lock()->UILanguageCode = app->GetAppHost().GetUILanguageCode();
    }
    m_services = ProgramOnlineServices();
    std::unique_ptr<COnlineModel> model;
    if (m_services) {
        auto manager = std::make_unique<COnlineManager>(
            std::make_unique<COnlineContext>(m_services.get(), options, nullptr));
        m_manager = manager.get();
        manager->SetPrompts(MakeOnlinePrompts(this, manager.get()));
        m_resumeWatcher = std::make_unique<OnlineResumeWatcher>(this, manager.get(), options);
        ConnectCatalogue(*manager, family, options);
        model = std::move(manager);
    } else {
        model = std::make_unique<COnlineModelStandIn>();
    }
    m_content = new COnlineFrameContent(this, options, std::move(model), nullptr);
    // The browser's busy animation goes to the bar this frame shows.
    static_cast<COnlineLocalBrowser*>(m_browser)->SetOnlineStatusBar(m_content->GetStatusBar());
    // Local and online side by side: the browser becomes the view's local pane.
    m_fileView = new COnlineFileBrowserView(nullptr, options, m_content->GetModel(), m_browser,
                                            m_content->GetStatusBar(), &m_content->GetHistory());
    m_fileView->SetConfirmHook([this](const std::u16string& path) {
        const std::u16string question = orquil::lang::LoadString(22256);
        return QMessageBox::question(this, QStringLiteral("Orquil Vantor 7"),
                                     QString::fromStdU16String(question) + QStringLiteral("\n") +
                                         QString::fromStdU16String(path)) == QMessageBox::Yes;
    });
    m_content->SetFileView(m_fileView);
    m_statusAndSharing = InstallOnlineStatusAndSharing(this, m_content->GetToolBar(), m_manager, options);
    if (m_statusAndSharing) {
        m_statusAndSharing->SetShowWebPages([this] {
            if (m_content)
                m_content->OnShowWebView();
        });
        m_fileView->SetTransferStatusHook([this] { m_statusAndSharing->ShowTransferStatus(); });
        m_fileView->SetSharePageHook([this](const std::u16string& folderPath) {
            if (m_statusAndSharing)
                m_statusAndSharing->OpenFolderSharePage(folderPath, m_fileView);
        });
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_menuBar = new COrquilMenuAndModeBar(this);
    m_menuBar->Create(this, nullptr, nullptr, kBrowserMenuMode);
    m_menuBar->SelectMode(CModeBar::Online);
    // Over the web and starting views the frame's menu is the file view's, with the page
    // commands of the web view.
    m_menuBar->LoadDefaultMenu(kOnlineFrameMenu);
    m_webCommands = std::make_unique<OnlineWebBrowserCmdTarget>(
        *m_content->GetWebView(), &m_fileView->GetCommandTarget(),
        [this](UINT id) { return m_fileView && m_fileView->SendCommandToFileView(id); });
    orquil::widgets::AttachCommandTarget(m_menuBar, m_webCommands.get());
    const OnlineFrameCommands::Actions frameActions{
        [this] { PostMessageW(GetSafeHwnd(), WM_CLOSE, 0, 0); }, [this] { m_browser->ShowOptions(kOnlineOptionsPage); },
        [this] { orquil::dialogs::ShowHelpTopic(GetSafeHwnd(), kOnlineHelpTopic); },
        [this] {
            if (!m_statusAndSharing)
                return;
            COnlineTransferStatusWnd* window = m_statusAndSharing->GetStatusWindow();
            if (window && window->isVisible())
                window->hide();
            else
                m_statusAndSharing->ShowTransferStatus();
        }};
    m_webFrameCommands = std::make_unique<OnlineFrameCommands>(*m_content, m_fileView, m_browser, frameActions);
    m_webCommands->SetNextCmdTarget(m_webFrameCommands.get());
    // Behind the file view's routing the frame's commands come before the local browser's own.
    m_fileFrameCommands = std::make_unique<OnlineFrameCommands>(*m_content, m_fileView, m_browser, frameActions);
    // The frame's keys act as its menu does, only while that menu shows: the file view keeps its own.
    for (const orquil::ui::AcceleratorEntry& entry : orquil::ui::LoadAcceleratorResource(kOnlineFrameKeys)) {
        auto* shortcut = new QShortcut(entry.keys, this);
        const UINT command = static_cast<UINT>(entry.commandId);
        connect(shortcut, &QShortcut::activated, this, [this, command] {
            if (m_webCommands)
                m_webCommands->ExecuteCommand(command);
        });
        m_webKeys.push_back(shortcut);
    }
    layout->addWidget(m_menuBar);
    layout->addWidget(m_content);
    m_fileView->installEventFilter(this);
    ShowWebMenuAndKeys(!m_fileView->isVisibleTo(this));
    setMinimumSize(700, 500);
    resize(1000, 700);
    setWindowTitle(QStringLiteral("Orquil Vantor 7"));
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            [this] { HandBackToBrowser(); });
}

void COnlineFrameWnd::ConnectCatalogue(COnlineManager& manager, CBrowserViewerTreo* family, COptions* options)
{
    CDataManager* data = family && family->m_dataManager ? family->m_dataManager->GetDataManager() : nullptr;
    if (!data)
        return;
    const orquil::browse::CScanParam scan = DownloadScanParam(options, &family->m_thumbnailCache);
    // The rating conversion is read for each package: the options dialog may change it meanwhile.
    manager.SetPackageMetadataWriter([data, options](const std::u16string& path, std::u16string& text) {
        // A file the catalogue does not know still goes, with its name only.
        WriteCatalogueMetaXml(*data, path, text, CurrentRatingConversion(options));
        return true;
    });
    m_downloadCatalogue = std::make_unique<OnlineDownloadCatalogue>(data, &family->m_thumbnailCache, scan,
                                                                    [options] { return CurrentRatingConversion(options); });
    manager.SetDownloadCatalogue(m_downloadCatalogue.get());
    m_uploadLocalFiles = std::make_unique<OnlineUploadLocalFiles>(data, &family->m_thumbnailCache);
    manager.SetUploadLocalFiles(m_uploadLocalFiles.get());
    m_entryReports = std::make_unique<OnlineDataManagerReports>(data);
    manager.GetContext()->entryReports = m_entryReports.get();
}

void COnlineFrameWnd::HandBackToBrowser()
{
    COrquilAppFrames* app = COrquilAppFrames::Get();
    CBrowserViewerTreo* family = app ? app->GetFamilies().FindFamilyOfOnlineFrame(this) : nullptr;
    CBrowser* browser = family ? family->m_browser : nullptr;
    if (!browser)
        return;
    // The transfer status window goes with the frame and comes back with Online mode.
    COnlineTransferStatusWnd* transfers = m_statusAndSharing ? m_statusAndSharing->GetStatusWindow() : nullptr;
    m_transferWasVisible = transfers && transfers->isVisible();
    if (transfers)
        transfers->hide();
    SaveWindowPlacement(kProgramRegistryKey, u"ModeWndPos", this);
    if (m_fileView)
        m_fileView->SaveLayout();
    hide();
    browser->ReactivateAfterOnline();
}

COnlineFrameWnd::~COnlineFrameWnd()
{
    DestroyHandle();
    // The content owns the manager, which works on the services: it goes first.
    m_resumeWatcher.reset();
    m_statusAndSharing.reset();
    // The content holds the file view.
    m_fileView = nullptr;
    delete m_content;
    m_content = nullptr;
    m_manager = nullptr;
}

bool COnlineFrameWnd::QueryCloseTransfers() const
{
    if (!m_allowClose)
        return false;
    return !m_manager || m_manager->SignOut(1, GetSafeHwnd()) != FALSE;
}

void COnlineFrameWnd::EnterOnlineMode()
{
    RestoreModeWindowPlacement(kProgramRegistryKey, this, true);
    if (COrquilMenuAndModeBar* bar = m_browser->GetMenuAndModeBar())
        bar->SelectMode(CModeBar::Online);
    m_menuBar->SelectMode(CModeBar::Online);
    m_content->EnterOnlineMode();
    if (m_transferWasVisible && m_statusAndSharing)
        m_statusAndSharing->ShowTransferStatus();
    m_transferWasVisible = false;
    m_menuBar->setVisible(!m_fileView->isVisibleTo(this));
    if (m_fileView)
        m_fileView->UpdateSelectionInfo();
}

bool COnlineFrameWnd::LoadFrame()
{
    if (GetSafeHwnd())
        return false;
    if (CreateHandle({}, {}, this) == nullptr || !m_browser->LoadFrame(0, 0))
        return false;
    if (m_fileView && m_fileView->CreatePanes()) {
        m_fileView->InstallCommandRouting(this);
        m_fileFrameCommands->SetNextCmdTarget(m_fileView);
        m_fileView->GetCommandTarget().SetNextCmdTarget(m_fileFrameCommands.get());
    }
    m_content->Start();
    return true;
}

void COnlineFrameWnd::DestroyFrameWindow()
{
    m_browser->DestroyHandle();
    DestroyHandle();
    hide();
    deleteLater();
}

bool COnlineFrameWnd::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_fileView && m_menuBar && (event->type() == QEvent::Show || event->type() == QEvent::Hide))
        ShowWebMenuAndKeys(!m_fileView->isVisibleTo(this));
    return QWidget::eventFilter(watched, event);
}

void COnlineFrameWnd::ShowWebMenuAndKeys(bool show)
{
    m_menuBar->setVisible(show);
    for (QShortcut* shortcut : m_webKeys)
        shortcut->setEnabled(show);
}

void COnlineFrameWnd::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && m_fileView)
        m_fileView->SaveLayout();
}

void COnlineFrameWnd::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    // The Manage view inside follows the frame's window without moving itself.
    if (m_browser)
        m_browser->MoveSecondMonitorAway();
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
        if (COrquilAppFrames* app = COrquilAppFrames::Get()) {
            if (m_fileView)
                m_fileView->SaveLayout();
            // Running transfers are asked about first; a refusal keeps the frame and the transfers.
            if (!QueryCloseTransfers())
                return 0;
            SaveWindowPlacement(kProgramRegistryKey, u"ModeWndPos", this);
            app->OnOnlineFrameClose(this);
        }
        return 0;
    case WM_SYSCOLORCHANGE:
        ++m_sysColorChanges;
        // The file view's browser is no frame of the program's own: it hears it from here and
        // passes it on to its panes.
        if (m_browser && m_browser->GetSafeHwnd())
            SendMessageW(m_browser->GetSafeHwnd(), WM_SYSCOLORCHANGE, 0, 0);
        return 0;
    // The mode bar's requests: Manage takes the family back to its browser; View, Develop and Edit
    // open the family's viewer on the local selection of the file view; Online is where we are.
    case WM_MODEBAR_MANAGE: HandBackToBrowser(); return 0;
    case WM_MODEBAR_VIEW:
    case WM_MODEBAR_DEVELOP:
    case WM_MODEBAR_EDIT: {
        if (!m_browser->GetSafeHwnd())
            return 0;
        const LRESULT result = SendMessageW(m_browser->GetSafeHwnd(), message, 0, 0);
        // Once the family's viewer shows, it is the family's mode: this frame steps back as the
        // Manage window does, and the viewer's Online button brings it again.
        COrquilAppFrames* app = COrquilAppFrames::Get();
        CBrowserViewerTreo* family = app ? app->GetFamilies().FindFamilyOfOnlineFrame(this) : nullptr;
        if (family && family->m_viewer && family->m_viewer->isVisible() && isVisible()) {
            SaveWindowPlacement(kProgramRegistryKey, u"ModeWndPos", this);
            if (m_fileView)
                m_fileView->SaveLayout();
            hide();
        }
        return result;
    }
    case WM_MODEBAR_ONLINE: return 0;
    default: return CWindowBase::WindowProc(message, wParam, lParam);
    }
}
