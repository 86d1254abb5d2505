#pragma once
// Service pages in a modal dialog: the page sizes and closes the dialog through its call-backs, and
// the sign-in dialog on it. Signing in is asynchronous: the caller of the sign-in dialog waits for
// the model's answer (signed in, or a page to show) before it judges.

#include "online/mode/OnlineWebHooks.h"
#include "online/model/COnlineModel.h"

#include <QDialog>

#include <functional>

#include <string>

class CWebViewerCtrl;
class COptions;

class COnlineModalWebDlg : public QDialog, public IOnlineDomExtensionCalls, public IWebHookCallback {
public:
    COnlineModalWebDlg(QWidget* parent, COnlineModel& model, COptions* options, std::u16string target, QSize wanted);
    ~COnlineModalWebDlg() override;

    /// Creates the control and opens the target through the loading page.
    void Open();
    bool NavigationFailed() const { return m_failed; }
    void SetTarget(std::u16string target) { m_target = std::move(target); }
    const std::u16string& GetTarget() const { return m_target; }
    CWebViewerCtrl* GetControl() const { return m_control; }

    void ModalDialogSetWindowSize(int width, int height) override;
    void ModalDialogClose() override { done(QDialog::Accepted); }
    void OnDocumentComplete(int id, const std::u16string& current, const std::u16string& url) override;
    bool OnNavigateError(int id, const std::u16string& address, int status) override;

protected:
    COnlineModel& m_model;
    COptions* m_options;
    std::u16string m_target;

private:
    CWebViewerCtrl* m_control = nullptr;
    WebNavigationHooks m_hooks;
    OnlineDomExtension m_extension{this};
    int m_gotoHook = 0;
    QSize m_wanted;
    bool m_failed = false;
};

class COnlineModalLoginDlg : public COnlineModalWebDlg {
public:
    COnlineModalLoginDlg(QWidget* parent, COnlineModel& model, COptions* options);
    bool LoginUser(const std::u16string& userName, const std::u16string& password, bool keepSignedIn) override;
    bool SignInStarted() const { return m_started; }

private:
    bool m_started = false;
};

/// Runs the event loop until the model answers a sign-in (signed in, or a page to show) or the
/// limit passes; true when it is signed in then.
bool WaitForSignInAnswer(COnlineModel& model, int limitMs);

/// The sign-in dialog for the model; after it, waits for a started sign-in to be answered.
/// The result is the model's signed-in state then; failed tells whether the page could not load.
bool RunLoginDialog(QWidget* parent, COnlineModel& model, COptions* options, bool& failed);
/// The same for a dialog the caller made.
bool RunSignInDialog(COnlineModalLoginDlg& dialog, COnlineModel& model, bool& failed);

inline constexpr int kSignInAnswerLimitMs = 30000;

/// The wait for a sign-in that the start of the program began: a second, then up to 120 looks
/// half a second apart, until quit is set, the model is signed in or, from the eighth look on, it
/// has no connection. False when quit ended it.
bool WaitForAutoSignIn(const COnlineModel& model, const std::function<bool()>& quit,
                       const std::function<void(int ms)>& sleep);

/// What signing in before sharing needs of its surroundings; tests answer them.
struct SignInSteps {
    /// Waits behind a progress window for the sign-in begun at launch; false when cancelled.
    std::function<bool()> waitForAutoSignIn;
    /// The sign-in dialog: true when signed in after it; failed when its page did not load.
    std::function<bool(bool& failed)> login;
    /// A warning by its string id.
    std::function<void(int id)> warn;
    /// The frame shows its web pages (after a sign-in through the dialog).
    std::function<void()> showWebPages;
};
/// Makes sure the user is signed in before sharing: the sign-in the launch began is waited for
/// (when "OnlineLoggedInStateAtLaunch" is set), else the sign-in dialog asks. Warnings: 350 when
/// the user cancelled or the sign-in failed, 340 when the sign-in page could not load.
bool EnsureSignedIn(COnlineModel& model, COptions* options, const SignInSteps& steps);
