/*
 * Shows service pages in a modal dialog and turns the asynchronous sign-in into a plain yes or no
 * for the caller. Open builds the web control, whose load results travel through the hooks back to
 * the dialog, and a failed service page ends it. The waiting functions keep processing events
 * until an observer hears the model's answer or the time is up. They then judge by the model's
 * signed-in state, not by how the dialog was closed. EnsureSignedIn ties this together through
 * steps its caller supplies.
 */
#include "online/mode/COnlineModalWebDlg.h"

#include "online/mode/OnlineLoadingPage.h"
#include "online/mode/OnlineServicePages.h"
#include "online/mode/OnlineTexts.h"
#include "options/COptions.h"
#include "platform/web/CWebViewerCtrl.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <atomic>

namespace {

// Notes the model's answer to a sign-in, on whatever thread it comes.
class SignInAnswer : public Observer {
public:
    bool Update(Observable*, void* hint) override
    {
        const COnlineChangeParms* change = AsOnlineChange(hint);
        // A page to show counts as an answer too: it ends the wait, though the model need not be
        // signed in then.
        if (!change || (change->GetCode() != OCP_SIGNEDIN && change->GetCode() != OCP_SHOWPAGE))
            return false;
        answered = true;
        return true;
    }
    // Atomic because the notifying thread sets it while the waiting loop reads it.
    std::atomic<bool> answered{false};
};

// Returns a copy, so the caller can use the host after the guard is gone; empty when there are no
// options.
std::u16string WebHostOf(COptions* options)
{
    if (!options)
        return {};
    auto ref = options->GetOnlineOptions();
    auto guard = ref.GetGuard();
    return guard.Lock()->WebHost;
}

} // namespace

COnlineModalWebDlg::COnlineModalWebDlg(QWidget* parent, COnlineModel& model, COptions* options, std::u16string target, QSize wanted)
    : QDialog(parent), m_model(model), m_options(options), m_target(std::move(target)), m_wanted(wanted)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_gotoHook = m_hooks.AddDocumentCompleteHook(u"GOTO_URL", this);
    m_hooks.AddNavigateErrorHook(this);
}

COnlineModalWebDlg::~COnlineModalWebDlg() = default;

void COnlineModalWebDlg::Open()
{
    // The control and its call-backs are set up once; a further Open only applies the wanted size
    // and navigates again.
    if (!m_control) {
        m_control = new CWebViewerCtrl(this);
        layout()->addWidget(m_control);
        TrustServicePages(*m_control, WebHostOf(m_options));
        m_control->RestrictLocalPages(LoadingPageFolder(m_options));
        m_control->SetExternalNames(OnlineDomExtension::Names());
        m_control->SetExternal([this](const QString& name, const QVariantList& args) { return m_extension.Invoke(name, args); });
        // The hooks are told the dialog's target beside the loaded address, since the first page
        // loaded may be the local loading page.
        m_control->SetLoadObserver(
            [this](const QUrl& url, bool ok) {
                if (ok)
                    m_hooks.OnDocumentComplete(m_target, url.toString().toStdU16String());
                else
                    m_hooks.OnNavigateError(url.toString().toStdU16String(), 0);
            },
            nullptr);
    }
    if (m_wanted.isValid() && !m_wanted.isEmpty())
        ModalDialogSetWindowSize(m_wanted.width(), m_wanted.height());
    // The target itself is the fallback: it is opened directly when there are no options or the
    // loading page cannot be written.
    std::u16string address = m_target;
    if (m_options) {
        std::u16string folder;
        {
            // The folder is copied in a block of its own, so the options guard ends before the
            // page is written.
            auto ref = m_options->GetOnlineOptions();
            auto guard = ref.GetGuard();
            folder = guard.Lock()->OnlineTempFolder;
        }
        std::u16string page;
        if (WriteLoadingPage(folder, page))
            address = LoadingPageAddress(page, m_target);
    }
    m_control->Navigate(QUrl(QString::fromStdU16String(address)));
}

// A request for 5000 by 50 gives 4000 by 100. The resize comes before the move because centring
// over the owner uses the new frame size; without a parent the position stays as it is.
void COnlineModalWebDlg::ModalDialogSetWindowSize(int width, int height)
{
    // Pages are outside input: sizes stay within reason.
    width = std::clamp(width, 100, 4000);
    height = std::clamp(height, 100, 4000);
    resize(width, height);
    if (QWidget* owner = parentWidget())
        move(owner->frameGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

void COnlineModalWebDlg::OnDocumentComplete(int, const std::u16string&, const std::u16string&) {}

bool COnlineModalWebDlg::OnNavigateError(int, const std::u16string& address, int)
{
    // The local pages do not fail; a service page that does closes the dialog.
    const std::u16string host = WebHostOf(m_options);
    if (host.empty() || address.find(host) != std::u16string::npos) {
        // The dialog result is Accepted here just as when a page closes it, so this flag is what
        // tells a failure apart. With an empty host, each reported error counts as a service
        // page's.
        m_failed = true;
        done(QDialog::Accepted);
    }
    return false;
}

COnlineModalLoginDlg::COnlineModalLoginDlg(QWidget* parent, COnlineModel& model, COptions* options)
    : COnlineModalWebDlg(parent, model, options, {}, QSize(340, 315))
{
    setWindowTitle(OnlineText(332, "Sign in"));
    if (options) {
        auto ref = options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        const COnlineOptions* online = guard.Lock();
        // The base was built with an empty target, as the address depends on the options and their
        // language. It has to be set before Open, which reads it.
        m_target = online->GetLoginPageAddress(online->UILanguageCode);
    }
}

// True means the request was made, not that the user is signed in. The name and the keep-signed-in
// choice are stored at once, without waiting for the answer.
bool COnlineModalLoginDlg::LoginUser(const std::u16string& userName, const std::u16string& password, bool keepSignedIn)
{
    m_model.SignIn(userName, password);
    m_started = true;
    if (m_options) {
        auto ref = m_options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        COnlineOptions* online = guard.Lock();
        online->OnlineLoggedInStateAtLaunch = keepSignedIn ? 1 : 0;
        online->OnlineLastLoggedInUserName = userName;
    }
    return true;
}

bool WaitForSignInAnswer(COnlineModel& model, int limitMs)
{
    SignInAnswer answer;
    model.GetNotifier().AddObserver(&answer);
    QDeadlineTimer deadline(limitMs);
    // The model's state is tested besides the flag, so a sign-in completed before the observer was
    // added also ends the wait.
    while (!answer.answered.load() && !model.IsSignedIn() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    model.GetNotifier().RemoveObserver(&answer);
    return model.IsSignedIn();
}

bool RunLoginDialog(QWidget* parent, COnlineModel& model, COptions* options, bool& failed)
{
    COnlineModalLoginDlg dialog(parent, model, options);
    return RunSignInDialog(dialog, model, failed);
}

bool RunSignInDialog(COnlineModalLoginDlg& dialog, COnlineModel& model, bool& failed)
{
    // The answer may come while the dialog still runs: listen from before it opens.
    SignInAnswer answer;
    model.GetNotifier().AddObserver(&answer);
    dialog.Open();
    dialog.exec();
    failed = dialog.NavigationFailed();
    // A dialog closed without a sign-in attempt skips the wait. Otherwise the answer may already
    // have come during exec, and the loop ends at once.
    if (dialog.SignInStarted()) {
        QDeadlineTimer deadline(kSignInAnswerLimitMs);
        while (!answer.answered.load() && !model.IsSignedIn() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    // The observer lives on this stack frame, so it must be removed before returning.
    model.GetNotifier().RemoveObserver(&answer);
    return model.IsSignedIn();
}

// True only says that nobody quit; the caller still has to ask whether the model is signed in.
// Without a sleep function the looks follow each other with no pause.
bool WaitForAutoSignIn(const COnlineModel& model, const std::function<bool()>& quit,
                       const std::function<void(int ms)>& sleep)
{
    const auto quitting = [&quit] { return quit && quit(); };
    if (sleep)
        sleep(1000);
    for (int look = 1; look <= 120; ++look) {
        // The eighth look comes after 1000 + 7 * 500 = 4500 ms, so a connection has that long to
        // come up before its absence ends the wait. The whole wait is at most 1000 + 120 * 500 =
        // 61000 ms.
        if (quitting() || model.IsSignedIn() || (look >= 8 && !model.IsConnected()))
            break;
        if (sleep)
            sleep(500);
    }
    // Asked once more, since quit may have been set during the last sleep.
    return !quitting();
}

bool EnsureSignedIn(COnlineModel& model, COptions* options, const SignInSteps& steps)
{
    const auto warn = [&steps](int id) {
        if (steps.warn)
            steps.warn(id);
    };
    // The flag is copied out so that the options guard is not held during the wait or the dialog
    // below.
    bool atLaunch = false;
    if (options) {
        auto ref = options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        if (const COnlineOptions* online = guard.Lock())
            atLaunch = online->OnlineLoggedInStateAtLaunch != 0;
    }
    // A cancelled wait ends here without offering the dialog. A wait that finishes without a
    // sign-in goes on to it.
    if (atLaunch && !model.IsSignedIn() && steps.waitForAutoSignIn && !steps.waitForAutoSignIn()) {
        warn(350);
        return false;
    }
    if (model.IsSignedIn())
        return true;
    bool failed = false;
    if (steps.login && steps.login(failed)) {
        // The folder page the web view shows next is read afresh for the new session.
        model.FolderPageOutdated = true;
        if (steps.showWebPages)
            steps.showWebPages();
        return true;
    }
    // Without a login step, failed stays false and the warning is 350.
    warn(failed ? 340 : 350);
    return false;
}
