/*
 * Hosts the web pages, the file list and a starting page as exchangeable views in one widget,
 * between a tool bar and a status bar. The first content created takes the session through a
 * process-wide pointer; later ones stay secondary and show the starting page until the holder is
 * gone. Callers and messages change m_viewMode or m_startingShown and then lay out, and
 * GetVisibleView derives the shown view from those two and m_secondary. Model notices can come on
 * any thread, so Update queues and posts, and WindowProc does the work. Start must run before any
 * notice is observed.
 */
#include "online/mode/COnlineFrameContent.h"

#include "online/mode/COnlineFrameToolBar.h"

#include "options/COptions.h"
#include "online/mode/OnlineTexts.h"
#include "platform/window/WindowFunctions.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

namespace {

// The content that owns the session, null when none does. The constructor claims it when free, the
// destructor releases it, and EnterOnlineMode lets a secondary content claim it later.
COnlineFrameContent* g_sessionHolder = nullptr;

} // namespace

COnlineFrameContent::COnlineFrameContent(QWidget* parent, COptions* options, std::unique_ptr<COnlineModel> model,
                                         QWidget* fileView)
    : QWidget(parent), m_options(options), m_model(std::move(model)), m_history(*m_model), m_fileView(fileView)
{
    // Decided before the starting view is built, because that view's kind depends on it.
    m_secondary = g_sessionHolder != nullptr;
    if (!m_secondary)
        g_sessionHolder = this;

    m_toolBar = new COnlineFrameToolBar(this);
    auto* bar = new QHBoxLayout(m_toolBar);
    bar->setContentsMargins(6, 2, 6, 2);
    m_webButton = new QPushButton(OnlineText(21790, "Web"), m_toolBar);
    m_fileButton = new QPushButton(OnlineText(21791, "Files"), m_toolBar);
    m_webButton->setCheckable(true);
    m_fileButton->setCheckable(true);
    bar->addWidget(m_webButton);
    bar->addWidget(m_fileButton);
    // The user's name and the sign-out link are drawn by the bar at its right end.
    bar->addStretch(1);
    connect(m_webButton, &QPushButton::clicked, this, [this] { OnShowWebView(); });
    connect(m_fileButton, &QPushButton::clicked, this, [this] { ShowFileView(); });
    // Posted rather than called, so the sign-out runs after the link's own event has finished. A
    // wParam of 0 means no first-time page.
    m_toolBar->SetSignOutHandler([this] {
        if (GetSafeHwnd())
            PostMessageW(GetSafeHwnd(), WM_ONLINE_SIGN_OUT, 0, 0);
    });

    m_webView = new COnlineWebBrowserView(this, *m_model, m_options, this);
    if (m_fileView)
        m_fileView->setParent(this);
    m_startingView = new COnlineFrameStartingView(this, m_secondary ? COnlineFrameStartingView::kOtherWindowHoldsSession
                                                                    : COnlineFrameStartingView::kNotConnected);
    m_startingView->SetLinkHandler([this](int kind) { OnStartingLink(kind); });
    m_statusBar = new OnlineStatusBar(this, *m_model, [this] { return m_viewMode; });
    m_progressHook.bar = m_statusBar;
    // The web view keeps the address of a member here, so the destructor takes the hook out before
    // anything else.
    m_progressHookId = m_webView->GetHooks().AddProgressHook(&m_progressHook);

    if (m_options) {
        auto ref = m_options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        const COnlineOptions* online = guard.Lock();
        // The file view needs both values nonzero: with a launch state of 0 and a stored mode of 1
        // the web view still comes first.
        m_viewMode = online->OnlineLoggedInStateAtLaunch && online->OnlineLoggedInMode ? kFileView : kWebView;
    }
    // The handle must exist before Start registers the observer, since Update posts its messages
    // to it.
    CreateHandle({}, u"OnlineFrame", this);
    LayoutViews();
}

COnlineFrameContent::~COnlineFrameContent()
{
    // The sources of callbacks go first, the progress hook and then the model's observer, so that
    // neither reaches a half-destroyed object. Releasing the session before the views are deleted
    // leaves it free for another content's EnterOnlineMode.
    m_webView->GetHooks().RemoveHook(m_progressHookId);
    m_progressHook.bar = nullptr;
    if (m_observing)
        m_model->GetNotifier().RemoveObserver(this);
    if (g_sessionHolder == this)
        g_sessionHolder = nullptr;
    // The views use the model, which goes before the widget's children would.
    delete m_fileView;
    m_fileView = nullptr;
    delete m_statusBar;
    m_statusBar = nullptr;
    delete m_webView;
    m_webView = nullptr;
    DestroyHandle();
}

// Takes ownership: the previous view is deleted and the new one reparented. Null is allowed and
// leaves no file view, in which case GetVisibleView falls back to the web view even in file mode.
void COnlineFrameContent::SetFileView(QWidget* fileView)
{
    // Without this test, passing the current view again would delete it and then use the dead
    // pointer.
    if (fileView == m_fileView)
        return;
    delete m_fileView;
    m_fileView = fileView;
    if (m_fileView)
        m_fileView->setParent(this);
    LayoutViews();
}

bool COnlineFrameContent::IsSessionHeld()
{
    return g_sessionHolder != nullptr;
}

void COnlineFrameContent::Start()
{
    // Start can run more than once, so m_observing keeps the observer from being registered twice.
    // A secondary content does not observe the model.
    if (!m_observing && !m_secondary) {
        m_model->GetNotifier().AddObserver(this);
        m_observing = true;
    }
    if (m_secondary) {
        m_startingShown = true;
        LayoutViews();
        return;
    }
    if (!m_webView->StartAutoLogin()) {
        ShowStartingView();
        return;
    }
    // In file mode the starting flag is left as it is; the signed-in message clears it once there
    // is a session to list files from.
    if (m_viewMode == kWebView) {
        m_startingShown = false;
        ShowCurrentView();
    }
}

void COnlineFrameContent::EnterOnlineMode()
{
    // The former holder has been destroyed, so this content takes over. m_secondary must be
    // cleared before Start, which would otherwise just show the starting view again and return.
    if (m_secondary && !g_sessionHolder) {
        m_secondary = false;
        g_sessionHolder = this;
        m_startingView->SetKind(COnlineFrameStartingView::kNotConnected);
        Start();
    }
    if (m_secondary)
        return;
    // The view the user last worked in, once signed in (or signing in at launch); else the pages.
    if (m_options) {
        int mode = kWebView;
        {
            // The inner block releases the options before the layout calls below, so no view code
            // runs while they are locked.
            auto ref = m_options->GetOnlineOptions();
            auto guard = ref.GetGuard();
            const COnlineOptions* online = guard.Lock();
            // Signed out with a launch state of 0, the stored mode is ignored and the web view is
            // chosen.
            if (m_model->IsSignedIn() || online->OnlineLoggedInStateAtLaunch)
                mode = online->OnlineLoggedInMode ? kFileView : kWebView;
        }
        if (mode == kFileView && !m_fileView)
            mode = kWebView;
        if (mode != m_viewMode) {
            m_viewMode = mode;
            LayoutViews();
            ShowCurrentView();
        }
    }
    // The current folder may have changed, or its page have become outdated, in another mode.
    if (m_viewMode == kWebView)
        OnShowWebView();
}

// The order of the tests is the priority: the starting view hides both others, and the file view
// counts only when there is one. The answer is never taken from what is currently visible.
QWidget* COnlineFrameContent::GetVisibleView() const
{
    if (m_startingShown || m_secondary)
        return m_startingView;
    if (m_viewMode == kFileView && m_fileView)
        return m_fileView;
    return m_webView;
}

bool COnlineFrameContent::IsUserLinkShown() const
{
    return m_toolBar->IsUserLinkShown();
}

void COnlineFrameContent::LayoutViews()
{
    const int barHeight = m_toolBar->sizeHint().height();
    const int statusHeight = m_statusBar->sizeHint().height();
    m_toolBar->setGeometry(0, 0, width(), barHeight);
    m_statusBar->setGeometry(0, height() - statusHeight, width(), statusHeight);
    // With a height of 600, a bar of 30 and a status bar of 20, the views get 550 pixels from y =
    // 30. In a window 40 high the sum is -10, which is raised to 0.
    const QRect rest(0, barHeight, width(), std::max(0, height() - barHeight - statusHeight));
    QWidget* visible = GetVisibleView();
    // The casts give the list a single element type, which the braced list needs. The starting
    // view covers the whole widget, including the place of the two bars, which are hidden with it.
    for (QWidget* view : {static_cast<QWidget*>(m_webView), m_fileView, static_cast<QWidget*>(m_startingView)}) {
        if (!view)
            continue;
        view->setGeometry(view == m_startingView ? rect() : rest);
        view->setVisible(view == visible);
    }
    m_toolBar->setVisible(visible != m_startingView);
    m_statusBar->setVisible(visible != m_startingView);
    // A click toggles a checkable button by itself, so the checks are set again from the mode.
    // This emits no clicked signal and therefore does not re-enter the handlers.
    m_webButton->setChecked(m_viewMode == kWebView);
    m_fileButton->setChecked(m_viewMode == kFileView);
    m_fileButton->setEnabled(m_model->IsSignedIn() && !m_startingShown);
    m_toolBar->SetUserName(m_userName);
    // The user's name and the sign-out link show in the file view only.
    m_toolBar->SetLinkVisible(m_fileView && visible == m_fileView);
    if (visible == m_startingView)
        m_startingView->raise();
}

void COnlineFrameContent::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (event->size().width() > 0 && event->size().height() > 0)
        LayoutViews();
}

// Does nothing while the starting view is up, so callers that want to leave it must clear
// m_startingShown first.
void COnlineFrameContent::ShowCurrentView()
{
    if (m_startingShown || m_secondary)
        return;
    LayoutViews();
    UpdateStatusLayout();
}

void COnlineFrameContent::UpdateStatusLayout()
{
    if (m_viewMode == kWebView) {
        m_statusBar->UpdateAccountInfo();
        return;
    }
    if (!m_fileView)
        return;
    // The bar still shows the account's figures of the web view until the view or its list tells
    // the selection.
    if (auto* view = dynamic_cast<CWindowBase*>(m_fileView); view && view->GetSafeHwnd())
        SendMessageW(view->GetSafeHwnd(), WM_ONLINE_STATUS_SELECTION, 0, 0);
    for (QWidget* child : m_fileView->findChildren<QWidget*>()) {
        if (auto* window = dynamic_cast<CWindowBase*>(child); window && window->GetSafeHwnd())
            SendMessageW(window->GetSafeHwnd(), WM_ONLINE_STATUS_SELECTION, 0, 0);
    }
}

void COnlineFrameContent::StoreViewMode()
{
    if (!m_options)
        return;
    auto ref = m_options->GetOnlineOptions();
    auto guard = ref.GetGuard();
    // Readers test this value for nonzero, so it survives the round trip only while kWebView is 0
    // and kFileView is not.
    guard.Lock()->OnlineLoggedInMode = static_cast<DWORD>(m_viewMode);
}

void COnlineFrameContent::SetWebMode()
{
    if (m_viewMode == kWebView) {
        // Laid out even without a change of mode, because the click may just have unchecked the
        // button.
        LayoutViews();
        return;
    }
    m_viewMode = kWebView;
    StoreViewMode();
    ShowCurrentView();
}

void COnlineFrameContent::OnShowWebView()
{
    // A hidden content loads no page; it only switches mode. When shown, a page is opened if the
    // model's folder differs from the last web folder, or if that folder's page is outdated, so
    // repeated clicks on an unchanged folder do not reload it.
    if (isVisible()) {
        if (const OnlineNodePtr folder = m_model->GetCurrentFolder()) {
            const std::u16string path = folder->GetPath();
            if (path != m_webView->GetLastWebFolder() || m_model->FolderPageOutdated) {
                m_webView->SetLastWebFolder(path);
                m_webView->OpenFolderPage(folder->GetFolderId());
            }
        }
    }
    SetWebMode();
}

void COnlineFrameContent::ShowFileView()
{
    if (m_viewMode == kFileView)
        return;
    // The file view continues in the folder the web pages last showed; an empty path leaves the
    // model's folder alone.
    if (!m_webView->GetLastWebFolder().empty())
        m_model->OpenFolderByPath(m_webView->GetLastWebFolder(), true, false);
    m_viewMode = kFileView;
    StoreViewMode();
    ShowCurrentView();
}

// Unlike ShowFileView, this also works when the file view is already the mode, since the folder
// may differ. While the starting view is up, the mode is stored but the view does not appear yet.
void COnlineFrameContent::ShowFileViewAt(const std::u16string& onlinePath)
{
    if (!onlinePath.empty())
        m_model->OpenFolderByPath(onlinePath, true, false);
    m_viewMode = kFileView;
    StoreViewMode();
    ShowCurrentView();
}

void COnlineFrameContent::ClearStartingView()
{
    if (!m_startingShown)
        return;
    m_startingShown = false;
    ShowCurrentView();
}

void COnlineFrameContent::ShowStartingView()
{
    m_startingShown = true;
    m_startingView->SetKind(COnlineFrameStartingView::kNotConnected);
    LayoutViews();
}

void COnlineFrameContent::OnStartingLink(int kind)
{
    if (kind == COnlineFrameStartingView::kOtherWindowHoldsSession) {
        // A handler set from outside takes precedence over raising the holder's window directly.
        if (m_showHolder) {
            m_showHolder();
        } else if (g_sessionHolder && g_sessionHolder != this) {
            // The window that holds the session comes forward.
            QWidget* holder = g_sessionHolder->window();
            holder->show();
            holder->raise();
            holder->activateWindow();
        }
        return;
    }
    if (!m_startingShown)
        return;
    if (m_webView->StartAutoLogin()) {
        m_startingShown = false;
        ShowCurrentView();
    }
}

void COnlineFrameContent::SignOut(bool firstTimePage)
{
    // A refused end of the session cancels the sign-out before anything has changed.
    if (!m_model->EndOnlineSession(0))
        return;
    m_model->SignOut();
    // This may lock the online options through StoreViewMode, so it comes before the block that
    // locks them here.
    SetWebMode();
    if (m_options) {
        auto ref = m_options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        COnlineOptions* online = guard.Lock();
        if (firstTimePage)
            online->SetFirstTimePageFlag(true);
        online->OnlineLoggedInStateAtLaunch = 0;
    }
    const std::u16string host = m_webView->GetWebHost();
    // The sign-out page needs a host and a connection; without either, the starting view stands in
    // for it.
    if (host.empty() || !m_model->IsConnected()) {
        ShowStartingView();
        return;
    }
    m_startingShown = false;
    m_webView->NavigateTo(OnlineWebPageAddress(host, u"/signout.php"), false);
    ShowCurrentView();
}

bool COnlineFrameContent::Update(Observable*, void* hint)
{
    const COnlineChangeParms* change = AsOnlineChange(hint);
    if (!change)
        return false;
    // Any thread: nothing but posting happens here.
    const HWND hwnd = GetSafeHwnd();
    switch (change->GetCode()) {
    case OCP_CURRENTFOLDERCHANGED: {
        // Each folder as the notice named it: by the time the window records, the model may
        // have moved on.
        std::lock_guard lock(m_pagesLock);
        // Queued before posting, so the message finds its entry. If A and B are queued before the
        // first message is handled, that message takes both and the second finds an empty list.
        m_visited.push_back(change->Node);
        PostMessageW(hwnd, WM_ONLINE_FOLDER_CHANGED, 0, 0);
        return true;
    }
    case OCP_SHOWPAGE: {
        std::lock_guard lock(m_pagesLock);
        m_pages.push_back(change->Text);
        PostMessageW(hwnd, WM_ONLINE_SHOW_PAGE, 0, 0);
        return true;
    }
    case OCP_CONNECTIONLOST: PostMessageW(hwnd, WM_ONLINE_CONNECTION_LOST, 0, 0); return true;
    case OCP_CONNECTIONRESTORED: PostMessageW(hwnd, WM_ONLINE_CONNECTION_RESTORED, 0, 0); return true;
    case OCP_SIGNEDIN: PostMessageW(hwnd, WM_ONLINE_SIGNED_IN, 0, 0); return true;
    case OCP_SIGNEDOUT: PostMessageW(hwnd, WM_ONLINE_SIGNED_OUT, 0, 0); return true;
    case OCP_SESSIONLOST: PostMessageW(hwnd, WM_ONLINE_SIGN_OUT, 0, 0); return true;
    default: return false;
    }
}

LRESULT COnlineFrameContent::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_ONLINE_FOLDER_CHANGED: {
        std::vector<OnlineNodePtr> visited;
        {
            std::lock_guard lock(m_pagesLock);
            // The swap empties the queue in one step and keeps the lock short: recording runs
            // without it, so notifying threads do not wait for the history.
            visited.swap(m_visited);
        }
        for (const OnlineNodePtr& folder : visited)
            m_history.Record(folder);
        return 0;
    }
    case WM_ONLINE_SHOW_PAGE: {
        std::vector<std::u16string> pages;
        {
            std::lock_guard lock(m_pagesLock);
            pages.swap(m_pages);
        }
        SetWebMode();
        // Only a page of the service itself; the web view refuses any other address anyway.
        for (const std::u16string& address : pages) {
            if (address.empty())
                continue;
            m_startingShown = false;
            m_webView->NavigateTo(address, false);
            ShowCurrentView();
        }
        return 0;
    }
    case WM_ONLINE_CONNECTION_LOST: ShowStartingView(); return 0;
    case WM_ONLINE_CONNECTION_RESTORED:
        // A restored connection matters only while the starting view is up; otherwise no new
        // sign-in is started.
        if (m_startingShown && m_webView->StartAutoLogin()) {
            m_startingShown = false;
            ShowCurrentView();
        }
        return 0;
    case WM_ONLINE_SIGNED_IN:
        if (m_options) {
            auto ref = m_options->GetOnlineOptions();
            auto guard = ref.GetGuard();
            m_userName = guard.Lock()->OnlineLastLoggedInUserName;
        }
        if (m_viewMode == kFileView)
            m_startingShown = false;
        // Needed besides ShowCurrentView, which returns early under the starting view, while the
        // name and the file button must still follow the sign-in.
        LayoutViews();
        ShowCurrentView();
        return 0;
    case WM_ONLINE_SIGNED_OUT:
        m_userName.clear();
        LayoutViews();
        return 0;
    case WM_ONLINE_SIGN_OUT: SignOut(wParam != 0); return 0;
    default: return CWindowBase::WindowProc(message, wParam, lParam);
    }
}

// Each step may be empty: no waitingJobs counts as nothing waiting, no busy as idle, no
// alwaysResume as having to ask, and no ask as a refusal. With 3 jobs waiting, idle, and a yes
// with the box ticked, the setting is stored first and then the jobs resume.
ResumeCheckResult RunResumeTransfersCheck(const ResumeTransfersSteps& steps)
{
    if (!steps.waitingJobs || steps.waitingJobs() <= 0)
        return ResumeCheckResult::NothingWaiting;
    if (steps.busy && steps.busy())
        return ResumeCheckResult::Later;
    if (!steps.alwaysResume || !steps.alwaysResume()) {
        bool dontAskAgain = false;
        // A refusal returns before the tick is looked at, so "don't ask again" is kept only
        // together with a yes.
        if (!steps.ask || !steps.ask(dontAskAgain))
            return ResumeCheckResult::Declined;
        if (dontAskAgain && steps.setAlwaysResume)
            steps.setAlwaysResume();
    }
    if (steps.resume)
        steps.resume();
    return ResumeCheckResult::Resumed;
}
