#include "shell/services/CTrayWnd.h"

#include "shell/services/ITrayHost.h"
#include "shell/services/OptionGroupAccess.h"
#include "shell/services/PhotoEditors.h"
#include "shell/services/ShellConstants.h"
#include "shell/services/StandInScreenCaptureDlg.h"

#include "core/CFeatureTable.h"
#include "core/ui/WindowState.h"
#include "platform/base/DebugOutput.h"
#include "platform/base/Text.h"
#include "platform/kernel/Synch.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMenu>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTimer>

#include <pthread.h>
#include <sched.h>

namespace {

constexpr UINT kTextAssociationQuestion = 46020;
constexpr UINT kTextTrayScreenCapture = 46021;
constexpr UINT kTextTrayExit = 46022;
constexpr UINT kTextTrayBrowse = 46023;
constexpr UINT kTextTrayNewViewer = 46024;
constexpr UINT kTextTrayAbout = 46025;
constexpr UINT kTextProductName = 1034;

/// Sent by the association check to have the user asked on the user-interface thread.
constexpr UINT WM_TRAY_ASK_ASSOCIATIONS = WM_APP + 0x1A0;
constexpr DWORD kHostPollInterval = 2000;
// How often a question waiting for a modal window looks again, in milliseconds.
constexpr int kModalWaitInterval = 100;
/// The tip field's room: 127 characters and the terminator.
constexpr qsizetype kLongestTip = 127;
/// Bounds the hold of WM_USER+777, which would otherwise freeze every window.
constexpr DWORD kLongestWait = 30000;

QString Text(UINT id)
{
    const std::u16string text = orquil::lang::LoadString(id);
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QIcon TrayIconImage()
{
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull() && QApplication::style())
        icon = QApplication::style()->standardIcon(QStyle::SP_ComputerIcon);
    return icon;
}

class CSystemTrayIcon final : public ITrayIcon {
public:
    CSystemTrayIcon()
    {
        QObject::connect(&m_icon, &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
            if (!m_handler)
                return;
            switch (reason) {
            case QSystemTrayIcon::Trigger:
                m_handler(WM_LBUTTONDOWN);
                break;
            case QSystemTrayIcon::DoubleClick:
                m_handler(WM_LBUTTONDBLCLK);
                break;
            case QSystemTrayIcon::Context:
                m_handler(WM_RBUTTONDOWN);
                break;
            default:
                break;
            }
        });
    }

    bool IsHostAvailable() override { return QSystemTrayIcon::isSystemTrayAvailable(); }
    bool Show(const QIcon& icon, const QString& tip) override
    {
        m_icon.setIcon(icon);
        m_icon.setToolTip(tip);
        m_icon.show();
        return IsHostAvailable();
    }
    bool Hide() override
    {
        const bool shown = m_icon.isVisible();
        m_icon.hide();
        return shown;
    }
    void SetActivationHandler(std::function<void(UINT)> handler) override { m_handler = std::move(handler); }
    UINT TrackMenu(QMenu& menu, QPoint point) override
    {
        const QAction* chosen = menu.exec(point);
        return chosen ? chosen->data().toUInt() : 0;
    }

private:
    QSystemTrayIcon m_icon;
    std::function<void(UINT)> m_handler;
};

void AddCommand(QMenu& menu, UINT textId, UINT command)
{
    QAction* action = menu.addAction(Text(textId));
    action->setData(command);
    action->setEnabled(true);
}

} // namespace

std::unique_ptr<ITrayIcon> CreateSystemTrayIcon()
{
    return std::make_unique<CSystemTrayIcon>();
}

CTrayWnd::CTrayWnd(ITrayHost& host, std::unique_ptr<ITrayIcon> icon)
    : m_host(host), m_icon(icon ? std::move(icon) : CreateSystemTrayIcon())
{
    setWindowTitle(QString::fromUtf16(kWindowName));
    m_icon->SetActivationHandler([this](UINT mouseMessage) {
        if (const HWND self = GetSafeHwnd())
            PostMessage(self, WM_TRAY_NOTIFY, kTrayIconId, static_cast<LPARAM>(mouseMessage));
    });
}

CTrayWnd::~CTrayWnd()
{
    m_icon->SetActivationHandler({});
    Shutdown();
}

bool CTrayWnd::CreateHidden()
{
    // No class name: nothing outside the process finds or reaches this window.
    if (CreateHandle({}, kWindowName, this) == nullptr)
        return false;
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QObject::connect(application, &QGuiApplication::applicationStateChanged, this,
                         [this](Qt::ApplicationState state) {
                             if (const HWND self = GetSafeHwnd())
                                 SendMessage(self, WM_ACTIVATEAPP, state == Qt::ApplicationActive, 0);
                         });
    }
    return true;
}

BOOL CTrayWnd::AddTrayIcon()
{
    return m_icon->Show(TrayIconImage(), Text(kTextProductName).left(kLongestTip)) ? TRUE : FALSE;
}

BOOL CTrayWnd::RemoveTrayIcon()
{
    return m_icon->Hide() ? TRUE : FALSE;
}

LRESULT CTrayWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_taskbarCreated != 0 && message == m_taskbarCreated) {
        AddTrayIcon();
        return CWindowBase::WindowProc(message, wParam, lParam);
    }
    switch (message) {
    case WM_CREATE:
        return OnCreate();
    case WM_DESTROY:
        OnDestroy();
        return CWindowBase::WindowProc(message, wParam, lParam);
    case WM_TRAY_NOTIFY:
        return OnTrayNotify(wParam, lParam);
    case WM_FORWARDED_REQUEST:
        // The payload is freed with the message whatever the request does.
        if (auto text = orquil::window::TakeOwnedPayload<std::u16string>(lParam))
            m_host.RunForwardedRequest(*text);
        return 0;
    case WM_TRAY_WAIT_HANDLE:
        return OnWaitHandle(lParam);
    case WM_ACTIVATEAPP:
        OnActivateApp(wParam != 0);
        return CWindowBase::WindowProc(message, wParam, lParam);
    case WM_COMMAND:
        OnCommand(static_cast<UINT>(wParam & 0xFFFF));
        return 0;
    case WM_TIMER:
        if (wParam == kTrayHostPollTimer)
            OnHostPoll();
        return 0;
    case WM_TRAY_ASK_ASSOCIATIONS:
        return AskAboutAssociations();
    case WM_CLOSE:
        OnClose();
        return 0;
    default:
        return CWindowBase::WindowProc(message, wParam, lParam);
    }
}

LRESULT CTrayWnd::OnCreate()
{
    m_taskbarCreated = RegisterWindowMessageW(u"TaskbarCreated");
    // No shell broadcast tells of a new notification area here: watch for one appearing.
    m_hostAvailable = m_icon->IsHostAvailable();
    SetTimer(GetSafeHwnd(), kTrayHostPollTimer, kHostPollInterval);
    StartAssociationCheck();
    return 0;
}

void CTrayWnd::OnDestroy()
{
    RemoveTrayIcon();
    m_stopCheck->store(true);
}

void CTrayWnd::OnClose()
{
    if (m_asking) {
        // The check waits for the question's answer inside its own call: joining it from here would
        // wait for ever. The question goes unanswered and the close comes back once it has returned.
        m_closeDeferred = true;
        m_stopCheck->store(true);
        // The question is the tray's own box, wherever it stands (behind a frame, not the active
        // modal window): it goes unanswered, or the program would wait for it unseen.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (auto* question = qobject_cast<QDialog*>(window); question && question->parentWidget() == this)
                question->reject();
        }
        if (QWidget* waiting = QApplication::activeModalWidget())
            waiting->close();
        return;
    }
    Shutdown();
    QCoreApplication::quit();
}

void CTrayWnd::OnHostPoll()
{
    const bool available = m_icon->IsHostAvailable();
    const bool appeared = available && !m_hostAvailable;
    m_hostAvailable = available;
    // As after a restarted shell: the icon comes back whatever ShowTrayIcon says.
    if (appeared)
        AddTrayIcon();
}

LRESULT CTrayWnd::OnTrayNotify(WPARAM wParam, LPARAM lParam)
{
    if (wParam != kTrayIconId)
        return 0;
    switch (static_cast<UINT>(lParam)) {
    case WM_LBUTTONDOWN:
        m_host.BringFramesToFront();
        break;
    case WM_LBUTTONDBLCLK:
        PostMessage(GetSafeHwnd(), WM_COMMAND, ID_TRAY_BROWSE, 0);
        break;
    case WM_RBUTTONDOWN:
        ShowTrayMenu();
        break;
    default:
        break;
    }
    return 0;
}

void CTrayWnd::ShowTrayMenu()
{
    const QPoint cursor = QCursor::pos();
    QMenu menu;
    if (IsFeatureEnabled(kFeatureScreenCapture))
        AddCommand(menu, kTextTrayScreenCapture, ID_TRAY_SCREENCAPTURE);
    AddCommand(menu, kTextTrayBrowse, ID_TRAY_BROWSE);
    AddCommand(menu, kTextTrayNewViewer, ID_TRAY_NEWVIEWER);
    menu.addSeparator();
    AddCommand(menu, kTextTrayAbout, ID_TRAY_ABOUT);
    menu.addSeparator();
    AddCommand(menu, kTextTrayExit, ID_TRAY_EXIT);
    for (QAction* action : menu.actions()) {
        if (action->data().toUInt() == ID_TRAY_ABOUT)
            menu.setDefaultAction(action);
    }
    const HWND self = GetSafeHwnd();
    if (const UINT command = m_icon->TrackMenu(menu, cursor))
        PostMessage(self, WM_COMMAND, command, 0);
    PostMessage(self, WM_NULL, 0, 0);
}

void CTrayWnd::OnCommand(UINT command)
{
    switch (command) {
    case ID_TRAY_EXIT: {
        const HWND self = GetSafeHwnd();
        if (m_host.CloseAllFrames() && IsWindow(self))
            SendMessage(self, WM_CLOSE, 0, 0);
        break;
    }
    case ID_TRAY_BROWSE:
        m_host.NewBrowserFrame();
        break;
    case ID_TRAY_NEWVIEWER:
        OnNewViewer();
        break;
    case ID_TRAY_ABOUT:
        m_host.OpenAboutBox(GetSafeHwnd());
        break;
    case ID_TRAY_SCREENCAPTURE:
        OnScreenCapture();
        break;
    default:
        break;
    }
}

void CTrayWnd::OnNewViewer()
{
    QWidget* viewer = m_host.NewViewerFrame();
    if (!viewer)
        return;
    m_host.UpdateViewerTitle(viewer);
    RestoreWindowPlacement(kProgramRegistryKey, u"ModeWndPos", viewer, SW_SHOWMAXIMIZED);
    viewer->setFocus();
    viewer->activateWindow();
}

void CTrayWnd::OnScreenCapture()
{
    if (!IsFeatureEnabled(kFeatureScreenCapture))
        return;
    CScreenCaptureDlg dialog(this);
    dialog.SetLaunchFlag(1);
    dialog.SetWindowsToMinimise(m_host.CollectVisibleFrames());
    CPhotoEditorList editors;
    editors.keyPath = std::u16string(kProgramRegistryKey) + u"\\Editors";
    LoadPhotoEditors(editors);
    if (editors.defaultIndex >= 0 && static_cast<std::size_t>(editors.defaultIndex) < editors.editors.size())
        dialog.SetEditorProgram(editors.editors[static_cast<std::size_t>(editors.defaultIndex)].programPath);
    dialog.SetFixedOutputFolder(0);
    dialog.SetProgramKey(kProgramRegistryKey);
    dialog.SetOwnerWindow(GetSafeHwnd());
    dialog.SetHelpFile(kMainHelpFile);
    dialog.DoModal();
}

void CTrayWnd::OnActivateApp(bool active)
{
    QWidget* foreground = QApplication::activeWindow();
    if (!active || !foreground)
        return;
    for (QWidget* frame : m_host.CollectFrames()) {
        if (!frame || !frame->isVisible())
            continue;
        for (QWidget* ancestor = foreground; ancestor; ancestor = ancestor->parentWidget()) {
            if (ancestor == frame) {
                frame->raise();
                break;
            }
        }
    }
}

LRESULT CTrayWnd::OnWaitHandle(LPARAM lParam)
{
    const auto handle = reinterpret_cast<HANDLE>(lParam);
    if (WaitForSingleObject(handle, kLongestWait) == WAIT_TIMEOUT)
        OutputDebugStringA("Tray window: a wait handle was not signalled within 30 seconds.\n");
    return 0;
}

void CTrayWnd::StartAssociationCheck()
{
    LockedSharedRef<CGlobalOptions> options = m_host.GetGlobalOptions();
    std::int32_t verify = 0;
    if (!WithOptionGroup(options,
                         [&](CGlobalOptions& global) { verify = static_cast<std::int32_t>(global.VerifyFileAssocs); }))
        return;
    if (verify == 0)
        return;
    AssociationCheckSetup setup;
    setup.viewerProgram = m_host.GetProgramFolder() / orquil::text::Utf16ToUtf8(kViewerExecutable);
    if (!m_host.HasViewerProgram(setup.viewerProgram))
        return;
    setup.displayName = orquil::text::Utf16ToUtf8(kProductName);
    // Each type asks an outside program, at idle priority: on a busy machine that takes long,
    // and closing the program must not wait for it.
    setup.stopped = [stop = m_stopCheck] { return stop->load(); };
    const HWND self = GetSafeHwnd();
    // The thread holds its own reference to the option group; exit joins it before the group goes.
    try {
        m_associationThread = std::thread([options, setup = std::move(setup), host = &m_host, self,
                                           stop = m_stopCheck]() mutable {
            sched_param idle{};
            pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
            // Reading the MIME database is the dear part of the check: here, not on the way to
            // the first window, and only for a viewer that can take the types.
            if (stop->load())
                return;
            setup.mimeTypes = host->GetImageMimeTypes();
            std::int32_t value = 0;
            WithOptionGroup(
                options, [&](CGlobalOptions& global) { value = static_cast<std::int32_t>(global.VerifyFileAssocs); });
            const auto ask = [&]() -> int {
                if (stop->load())
                    return 0;
                // The stand-alone viewer may have had the No since this program started.
                if (StoredAssociationCheck() == 0)
                    return IDNO;
                return static_cast<int>(SendMessage(self, WM_TRAY_ASK_ASSOCIATIONS, 0, 0));
            };
            if (VerifyFileAssociations(setup, value, ask) != 0)
                return;
            WithOptionGroup(options,
                            [&](CGlobalOptions& global) { global.VerifyFileAssocs = static_cast<DWORD>(value); });
        });
    } catch (const std::system_error&) {
        // The program runs on without the check.
    }
}

void CTrayWnd::WaitForModalWindows()
{
    // The question comes after a window that waits for the user (the start-up panel at the first
    // start): the two would stand one over the other. A close meanwhile ends the wait.
    if (!QApplication::activeModalWidget())
        return;
    QEventLoop wait;
    QTimer look;
    look.setInterval(kModalWaitInterval);
    QObject::connect(&look, &QTimer::timeout, &wait, [this, &wait] {
        if (m_closeDeferred || !QApplication::activeModalWidget())
            wait.quit();
    });
    look.start();
    wait.exec();
}

int CTrayWnd::AskAboutAssociations()
{
    const std::u16string text = orquil::lang::LoadString(kTextAssociationQuestion);
    const std::u16string caption = orquil::lang::LoadString(kTextProductName);
    m_asking = true;
    WaitForModalWindows();
    const int answer = m_closeDeferred
                           ? 0
                           : MessageBoxW(GetSafeHwnd(), text.c_str(), caption.c_str(), MB_YESNO | MB_ICONQUESTION);
    m_asking = false;
    if (m_closeDeferred) {
        PostMessage(GetSafeHwnd(), WM_CLOSE, 0, 0);
        return 0;
    }
    return answer;
}

void CTrayWnd::Shutdown()
{
    m_stopCheck->store(true);
    // The handle goes first: a check waiting for the user's answer gets none instead of
    // waiting for a thread that waits for it.
    DestroyHandle();
    if (m_associationThread.joinable())
        m_associationThread.join();
}
