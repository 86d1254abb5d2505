#pragma once
// The online frame's view of the service's own web pages: it drives the automatic sign-in through
// the local loading page, turns page addresses into program actions through navigation hooks, and
// answers the pages' call-backs. Only the configured web host and the program's own pages are
// shown and get the call-backs; any other address opens in the desktop browser.

#include "online/mode/OnlineWebHooks.h"
#include "online/model/COnlineModel.h"
#include "platform/widgets/CCmdTarget.h"

#include <QWidget>

#include <functional>
#include <string>

class CWebViewerCtrl;
class COptions;

/// What the web view asks of its frame.
class IOnlineWebViewOwner {
public:
    virtual ~IOnlineWebViewOwner() = default;
    /// The starting view goes and the current view is shown (a navigation the program started).
    virtual void ClearStartingView() = 0;
    /// A service page failed to load.
    virtual void ShowStartingView() = 0;
    /// The upload page was asked for: the file view shows, at that online folder when one is named
    /// (an empty path opens none).
    virtual void ShowFileViewAt(const std::u16string& onlinePath) = 0;
    /// The web view's page decided the view: back to the web view.
    virtual void ShowWebView() = 0;
    /// Starts the check for transfers left from the last run.
    virtual void StartResumeCheck() = 0;
};

class COnlineWebBrowserView : public QWidget, public IOnlineDomExtensionCalls, public IWebHookCallback {
public:
    COnlineWebBrowserView(QWidget* parent, COnlineModel& model, COptions* options, IOnlineWebViewOwner* owner);
    ~COnlineWebBrowserView() override;

    /// The service's web host; without one no service page can be shown.
    std::u16string GetWebHost() const;
    bool HasService() const { return !GetWebHost().empty(); }

    /// Through the loading page when asked and available. False when nothing was navigated.
    bool NavigateTo(const std::u16string& address, bool throughLoadingPage);
    bool GoToPage(const std::u16string& pageName);
    /// Opens the check page through the loading page; false without a service.
    bool StartAutoLogin();
    void OpenFolderPage(int folderId);

    /// The menu's page commands; nothing before the first navigation.
    void ReloadPage();
    void GoForward();
    void GoBack();
    /// The account's home page, straight (not through the loading page); false without a service.
    bool ShowAccountHomePage();

    /// The address last handed to the control.
    const std::u16string& GetLastAddress() const { return m_lastAddress; }
    int GetAutoSignInState() const { return m_autoSignIn; }
    WebNavigationHooks& GetHooks() { return m_hooks; }
    /// Null until the first navigation.
    CWebViewerCtrl* GetControl() const { return m_control; }
    /// The page's external object, as the control hands it its calls.
    QVariant CallExternal(const QString& name, const QVariantList& args) { return m_extension.Invoke(name, args); }
    /// Addresses refused and meant for the desktop browser; tests replace the opener.
    void SetExternalOpener(std::function<void(const std::u16string&)> opener) { m_opener = std::move(opener); }

    // Page call-backs.
    bool LoginUser(const std::u16string& userName, const std::u16string& password, bool keepSignedIn) override;
    std::u16string GetUserEmail() override { return {}; }
    void SetCurrentFolder(const std::u16string& path) override;
    void FolderAction(const std::u16string& first, const std::u16string& second, const std::u16string& third) override;
    void SetCurrentLoggedInUserMD5(const std::u16string& digest) override;
    void RefreshOnlineClientProfile() override { m_model.RefreshClientProfile(); }

    // Navigation hooks.
    bool OnBeforeNavigate(int id, const std::u16string& address, int) override;
    void OnDocumentComplete(int id, const std::u16string& current, const std::u16string& url) override;
    bool OnNavigateError(int id, const std::u16string& address, int status) override;

    /// The web folder the page last reported (internal form, "/" between folders).
    const std::u16string& GetLastWebFolder() const { return m_lastWebFolder; }
    void SetLastWebFolder(const std::u16string& path) { m_lastWebFolder = path; }

    /// The "path=" value of an address, percent-decoded as UTF-8; false without one.
    static bool UploadPathOf(const std::u16string& address, std::u16string& path);
    /// How long the decision waits for the check page's digest.
    static constexpr int kDigestWaitMs = 3000;
    /// 32 lower-case hex digits of the MD5 of the lower-cased UTF-8 name.
    static std::u16string UserNameDigest(const std::u16string& userName);

private:
    CWebViewerCtrl& EnsureControl();
    void AutoSignInDecision();
    std::u16string AccountHomeAddress() const;
    /// The current folder listed again from the service.
    void RefreshCurrentFolder();

    COnlineModel& m_model;
    COptions* m_options;
    IOnlineWebViewOwner* m_owner;
    CWebViewerCtrl* m_control = nullptr;
    WebNavigationHooks m_hooks;
    OnlineDomExtension m_extension;
    std::function<void(const std::u16string&)> m_opener;
    std::u16string m_lastAddress;
    std::u16string m_lastWebFolder;
    bool m_pageRequested = false;
    /// The upload page's notice is shown once per view.
    bool m_uploadNoticeShown = false;
    /// A failed page sent the view to the home page, which has not loaded yet.
    bool m_sentHomeAfterError = false;
    /// The check page finished before its digest call arrived: the decision waits for it a while.
    bool m_decisionPending = false;
    class QTimer* m_decisionTimer = nullptr;
    int m_autoSignIn = -1;
    int m_signOutHook = 0;
    int m_uploadHook = 0;
    int m_errorHook = 0;
    int m_autoLoginHook = 0;
    int m_homeHook = 0;
    int m_firstTimeHook = 0;
    int m_logoutHook = 0;
};

/// The frame menu's commands while the web view (or the starting view in its place) is current:
/// the page commands go to the web view, the file commands to the file browser view, which
/// decides whether they are available; "Up One Level" has no meaning for a page.
class OnlineWebBrowserCmdTarget : public CCmdTarget {
public:
    /// fileCommands updates the file commands and sendToFileView runs them; without them those
    /// commands stay disabled.
    OnlineWebBrowserCmdTarget(COnlineWebBrowserView& view, CCmdTarget* fileCommands,
                              std::function<bool(UINT)> sendToFileView);

    BOOL OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo) override;
    /// The commands handed to the file browser view.
    static bool IsFileViewCommand(UINT id);

private:
    COnlineWebBrowserView& m_view;
    CCmdTarget* m_fileCommands;
    std::function<bool(UINT)> m_sendToFileView;
};
