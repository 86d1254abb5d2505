#pragma once
// What the online frame shows and does inside its window: the frame tool bar, the web view, the
// file view (the frame's Manage-type browser, given by the frame) and the starting view, one of them
// at a time; the family's online model, data tree and navigation history; the reactions to online
// notifications, which arrive on any thread and are posted to this window before anything changes.

#include "core/Observable.h"
#include "online/mode/COnlineFrameStartingView.h"
#include "online/mode/COnlineFrameToolBar.h"
#include "online/mode/COnlineWebBrowserView.h"
#include "online/mode/OnlineStatusBar.h"
#include "online/model/COnlineModel.h"
#include "online/model/OnlineNavigationHistory.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/WindowMessages.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>
#include <string>

class COptions;
class QPushButton;

inline constexpr UINT WM_ONLINE_SIGN_OUT = WM_APP + 1023;
inline constexpr UINT WM_ONLINE_SHOW_PAGE = WM_APP + 1024;
inline constexpr UINT WM_ONLINE_CONNECTION_LOST = WM_APP + 1025;
inline constexpr UINT WM_ONLINE_CONNECTION_RESTORED = WM_APP + 1026;
inline constexpr UINT WM_ONLINE_SIGNED_IN = WM_APP + 1027;
/// The current online folder changed (recorded in the history on this thread).
inline constexpr UINT WM_ONLINE_FOLDER_CHANGED = WM_APP + 1028;
inline constexpr UINT WM_ONLINE_SIGNED_OUT = WM_APP + 1029;
/// Sent to the windows of the file view when it becomes the shown view: the online list answers
/// by putting its selection into the status bar.
inline constexpr UINT WM_ONLINE_STATUS_SELECTION = 0x9003;

/// The offer to resume the transfers a former session left, made a while after a sign-in so that
/// the service's first pages come first, and again later while the program or the user is busy.
inline constexpr int kResumeCheckDelayMs = 8000;
inline constexpr int kResumeCheckRetryMs = 5000;
struct ResumeTransfersSteps {
    /// Jobs still to start, stopped or failed, in both queues.
    std::function<int()> waitingJobs;
    /// The program works, the frame is not in front or a mouse button is down: ask later.
    std::function<bool()> busy;
    /// "OnlineResumeTransfersOnStartup": resume without asking; the setter turns it on.
    std::function<bool()> alwaysResume;
    std::function<void()> setAlwaysResume;
    /// The question; true for OK, with the "do not ask again" box's state.
    std::function<bool(bool& dontAskAgain)> ask;
    std::function<void()> resume;
};
enum class ResumeCheckResult { NothingWaiting, Later, Declined, Resumed };
ResumeCheckResult RunResumeTransfersCheck(const ResumeTransfersSteps& steps);

class COnlineFrameContent : public QWidget, public CWindowBase, public Observer, public IOnlineWebViewOwner {
public:
    enum ViewMode { kWebView = 0, kFileView = 1 };

    /// The model is taken over; the file view (may be null) becomes a child and goes with the content.
    COnlineFrameContent(QWidget* parent, COptions* options, std::unique_ptr<COnlineModel> model, QWidget* fileView);
    ~COnlineFrameContent() override;

    /// The window's first start: the session holder starts the automatic sign-in; without a
    /// service (or when it cannot be reached) the not-connected starting view shows.
    void Start();
    /// Back from another mode: a secondary frame takes the session when nobody holds it.
    void EnterOnlineMode();

    int GetViewMode() const { return m_viewMode; }
    bool IsSecondary() const { return m_secondary; }
    bool IsStartingViewShown() const { return m_startingShown; }
    COnlineFrameStartingView* GetStartingView() const { return m_startingView; }
    COnlineWebBrowserView* GetWebView() const { return m_webView; }
    OnlineStatusBar* GetStatusBar() const { return m_statusBar; }
    COnlineFrameToolBar* GetToolBar() const { return m_toolBar; }
    COnlineModel& GetModel() { return *m_model; }
    OnlineNavigationHistory& GetHistory() { return m_history; }
    std::u16string GetToolBarUserName() const { return m_userName; }
    /// The user's name and the sign-out link at the tool bar's end.
    bool IsUserLinkShown() const;
    /// The view showing now: the starting view, the web view or the file view.
    QWidget* GetVisibleView() const;

    /// The file view, when it is made after the content (it needs the content's model): it becomes
    /// a child and goes with the content, before the model.
    void SetFileView(QWidget* fileView);
    QWidget* GetFileView() const { return m_fileView; }

    void SetWebMode();
    /// The web view at the page of the online folder the file view shows, when that folder is not
    /// the one its page last showed or its page is outdated (the Web button, 21790).
    void OnShowWebView();
    void ShowFileView();
    void ShowCurrentView();
    /// Kind 1 asks the window that holds the session to come forward.
    void SetShowHolderHandler(std::function<void()> handler) { m_showHolder = std::move(handler); }
    /// Whether any frame of the program holds the online session.
    static bool IsSessionHeld();

    // IOnlineWebViewOwner
    void ClearStartingView() override;
    void ShowStartingView() override;
    void ShowFileViewAt(const std::u16string& onlinePath) override;
    void ShowWebView() override { SetWebMode(); }
    void StartResumeCheck() override {}

    bool Update(Observable* observable, void* hint) override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutViews();
    void UpdateStatusLayout();
    void StoreViewMode();
    void OnStartingLink(int kind);
    void SignOut(bool firstTimePage);

    COptions* m_options;
    std::unique_ptr<COnlineModel> m_model;
    OnlineNavigationHistory m_history;
    QWidget* m_fileView;
    COnlineFrameToolBar* m_toolBar = nullptr;
    QPushButton* m_webButton = nullptr;
    QPushButton* m_fileButton = nullptr;
    COnlineWebBrowserView* m_webView = nullptr;
    COnlineFrameStartingView* m_startingView = nullptr;
    OnlineStatusBar* m_statusBar = nullptr;
    // The page's loading progress goes to the status bar.
    struct ProgressHook : IWebHookCallback {
        OnlineStatusBar* bar = nullptr;
        void OnProgressChange(int, long progress, long maximum) override
        {
            if (bar)
                bar->SetPageProgress(static_cast<int>(progress), static_cast<int>(maximum));
        }
    } m_progressHook;
    int m_progressHookId = 0;
    // Page addresses the sign-in asked for, from any thread; the posted message takes them.
    std::mutex m_pagesLock;
    std::vector<std::u16string> m_pages;
    /// The folders the model made current, in order, until the window records them.
    std::vector<OnlineNodePtr> m_visited;
    std::function<void()> m_showHolder;
    std::u16string m_userName;
    int m_viewMode = kWebView;
    bool m_secondary = false;
    bool m_startingShown = true;
    bool m_observing = false;
};
