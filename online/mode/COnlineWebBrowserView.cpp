/*
 * Shows the service's pages in a web control that is created at the first navigation, and turns
 * what happens there into program actions. Each hook registered in the constructor yields an id,
 * and the hook call-backs branch on that id. Automatic sign-in runs through several steps:
 * StartAutoLogin opens the check page, the page reports a digest of its user, AutoSignInDecision
 * picks a local page by name, and completing that local page navigates on to the real address. The
 * digest and the end of the check page may come in either order, so m_autoSignIn and
 * m_decisionPending carry the state between them. A command target at the end routes the frame's
 * menu commands to the page or to the file view.
 */
#include "online/mode/COnlineWebBrowserView.h"

#include "online/model/COnlineDataTree.h"
#include "online/mode/OnlineLoadingPage.h"
#include "online/mode/OnlineServicePages.h"
#include "online/mode/OnlineTexts.h"
#include "options/COptions.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/web/CWebViewerCtrl.h"
#include "platform/window/PromptService.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDesktopServices>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

// Only the layout, the hooks and the timer are set up here. The web control waits for
// EnsureControl, so m_control stays null until something navigates.
COnlineWebBrowserView::COnlineWebBrowserView(QWidget* parent, COnlineModel& model, COptions* options,
                                             IOnlineWebViewOwner* owner)
    : QWidget(parent), m_model(model), m_options(options), m_owner(owner), m_extension(this)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The returned ids are the only way the call-backs tell the hooks apart, so each one is kept
    // in its own member. The GOTO_ texts are the page names that GoToPage and StartAutoLogin put
    // into addresses.
    m_signOutHook = m_hooks.AddBeforeNavigateHook(u"signout.php", this);
    m_uploadHook = m_hooks.AddBeforeNavigateHook(u"upload.php", this);
    m_errorHook = m_hooks.AddNavigateErrorHook(this);
    m_firstTimeHook = m_hooks.AddDocumentCompleteHook(u"GOTO_FIRST_TIME_PAGE", this);
    m_logoutHook = m_hooks.AddDocumentCompleteHook(u"GOTO_LOGOUT_PAGE", this);
    m_homeHook = m_hooks.AddDocumentCompleteHook(u"GOTO_HOME_PAGE", this);
    m_autoLoginHook = m_hooks.AddDocumentCompleteHook(u"GOTO_AUTOLOGIN", this);
    m_decisionTimer = new QTimer(this);
    m_decisionTimer->setSingleShot(true);
    // The timer ends the wait for a digest that did not come. The flag is cleared before the
    // decision, so a digest arriving later only records its answer and does not decide a second
    // time.
    connect(m_decisionTimer, &QTimer::timeout, this, [this] {
        if (m_decisionPending) {
            m_decisionPending = false;
            AutoSignInDecision();
        }
    });
}

COnlineWebBrowserView::~COnlineWebBrowserView() = default;

std::u16string COnlineWebBrowserView::GetWebHost() const
{
    // Without options the host is empty, which callers take as having no service. The string is
    // copied out while the guard is held.
    if (!m_options)
        return {};
    auto ref = m_options->GetOnlineOptions();
    auto guard = ref.GetGuard();
    return guard.Lock()->WebHost;
}

// Creates the control on first use and returns the same one afterwards. All handlers are attached
// before it is returned, so the first Navigate already runs with them in place. The web host and
// the loading page folder are read here once, at creation.
CWebViewerCtrl& COnlineWebBrowserView::EnsureControl()
{
    if (m_control)
        return *m_control;
    m_control = new CWebViewerCtrl(this);
    layout()->addWidget(m_control);
    m_control->SetMessageBoxCaption(orquil::lang::LoadString(1034));
    TrustServicePages(*m_control, GetWebHost());
    m_control->RestrictLocalPages(LoadingPageFolder(m_options));
    m_control->SetExternalNames(OnlineDomExtension::Names());
    m_control->SetExternal([this](const QString& name, const QVariantList& args) { return m_extension.Invoke(name, args); });
    // m_opener is looked up when an address is opened, not when the control is made, so
    // SetExternalOpener works before or after the first navigation.
    m_control->SetExternalOpener([this](const QUrl& url) {
        if (m_opener)
            m_opener(url.toString().toStdU16String());
        else
            QDesktopServices::openUrl(url);
    });
    m_control->SetBeforeNavigate([this](const QUrl& url) { return m_hooks.OnBeforeNavigate(url.toString().toStdU16String()); });
    m_control->SetLoadObserver(
        [this](const QUrl& url, bool ok) {
            const std::u16string address = url.toString().toStdU16String();
            // A failed load goes to the error hook alone; the document-complete hooks do not run
            // for it.
            if (!ok) {
                m_hooks.OnNavigateError(address, 0);
                return;
            }
            // Only a page that is not local clears the flag. On the way home the local loading
            // page loads successfully first, and clearing the flag there would let a failing home
            // page send the view home again and again.
            if (!url.isLocalFile())
                m_sentHomeAfterError = false;
            m_hooks.OnDocumentComplete(m_lastAddress, address);
        },
        [this](int percent) { m_hooks.OnProgressChange(percent, 100); });
    m_control->show();
    return *m_control;
}

bool COnlineWebBrowserView::NavigateTo(const std::u16string& address, bool throughLoadingPage)
{
    m_pageRequested = true;
    std::u16string target = address;
    // The loading page is optional: without options, or when it cannot be written, target stays
    // the plain address and the navigation goes ahead directly.
    if (throughLoadingPage && m_options) {
        std::u16string page;
        std::u16string folder;
        {
            // The folder is copied in a block of its own, so the options guard is gone before the
            // page is written and the control navigates.
            auto ref = m_options->GetOnlineOptions();
            auto guard = ref.GetGuard();
            folder = guard.Lock()->OnlineTempFolder;
        }
        if (WriteLoadingPage(folder, page))
            target = LoadingPageAddress(page, address);
    }
    // Stored before Navigate because the load observer passes m_lastAddress on to the
    // document-complete hooks.
    m_lastAddress = target;
    EnsureControl().Navigate(QUrl(QString::fromStdU16String(target)));
    return true;
}

bool COnlineWebBrowserView::GoToPage(const std::u16string& pageName)
{
    if (!m_options)
        return false;
    std::u16string folder;
    {
        auto ref = m_options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        folder = guard.Lock()->OnlineTempFolder;
    }
    std::u16string page;
    if (!WriteLoadingPage(folder, page))
        return false;
    // Full encoding turns a "?" or "#" in the path into %3F or %23, so the "?" added on the next
    // line is the one that starts the query.
    const QString file = QUrl::fromLocalFile(QString::fromStdU16String(page)).toString(QUrl::FullyEncoded);
    m_lastAddress = file.toStdU16String() + u"?" + pageName;
    EnsureControl().Navigate(QUrl(QString::fromStdU16String(m_lastAddress)));
    return true;
}

bool COnlineWebBrowserView::StartAutoLogin()
{
    // -1 means that no digest has been reported yet. Resetting it first keeps an answer from an
    // earlier check page from deciding this one.
    m_autoSignIn = -1;
    const std::u16string host = GetWebHost();
    if (host.empty() || !m_model.IsConnected())
        return false;
    return NavigateTo(OnlineWebPageAddress(host, u"/clientcheckauth.php?GOTO_AUTOLOGIN=1"), true);
}

void COnlineWebBrowserView::OpenFolderPage(int folderId)
{
    m_model.FolderPageOutdated = false;
    // The argument is evaluated before NavigateTo sets m_pageRequested. A first page therefore
    // passes true and goes through the loading page, while later ones pass false and go straight
    // to the address.
    NavigateTo(OnlineWebPageAddress(GetWebHost(), u"/folders.php?folderid=" + QString::number(folderId).toStdU16String()),
               !m_pageRequested);
}

bool COnlineWebBrowserView::LoginUser(const std::u16string& userName, const std::u16string& password, bool keepSignedIn)
{
    if (m_options) {
        auto ref = m_options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        COnlineOptions* online = guard.Lock();
        online->OnlineLoggedInStateAtLaunch = keepSignedIn ? 1 : 0;
        // The name is kept even when the user does not stay signed in, because
        // SetCurrentLoggedInUserMD5 compares the page's digest with it. In that case an empty
        // password replaces one remembered earlier.
        online->OnlineLastLoggedInUserName = userName;
        online->OnlineLastLoggedInPassword = keepSignedIn ? password : std::u16string();
    }
    m_model.SignIn(userName, password);
    if (m_owner)
        m_owner->StartResumeCheck();
    return true;
}

void COnlineWebBrowserView::SetCurrentFolder(const std::u16string& path)
{
    // The root path goes in front and every backslash becomes "/", in the root part as well:
    // "\A\B" ends up as the root followed by "/A/B".
    std::u16string folder = m_model.GetRootPath() + path;
    std::replace(folder.begin(), folder.end(), u'\\', u'/');
    m_lastWebFolder = folder;
}

void COnlineWebBrowserView::RefreshCurrentFolder()
{
    if (const OnlineNodePtr current = m_model.GetCurrentFolder())
        m_model.BrowseFolder(current, false, true, true);
}

void COnlineWebBrowserView::FolderAction(const std::u16string&, const std::u16string&, const std::u16string& third)
{
    // The page changed up to two folders ("root" or a folder id, comma-separated): the program
    // shows them as they now are. A token it cannot place refreshes the current folder.
    const std::size_t comma = third.find(u',');
    // "root,15" gives "root" and "15"; "15" alone gives "15" and an empty second token, since
    // substr with npos takes the whole text.
    const std::u16string tokens[2] = {third.substr(0, comma),
                                      comma == std::u16string::npos ? std::u16string() : third.substr(comma + 1)};
    const auto folderOf = [this](const std::u16string& token) -> OnlineNodePtr {
        if (token == u"root")
            return m_model.GetDataTree().GetRoot();
        // Text that is not a number, and the id 0, give a null node, as does an id the tree lookup
        // does not find.
        bool number = false;
        const int id = QString::fromStdU16String(token).toInt(&number);
        if (!number || id == 0)
            return {};
        return m_model.GetDataTree().FindNodeById(id);
    };
    // With an empty first token the current folder is refreshed and the second token is not looked
    // at, so ",15" does not browse folder 15.
    if (tokens[0].empty()) {
        RefreshCurrentFolder();
        return;
    }
    if (const OnlineNodePtr first = folderOf(tokens[0]))
        m_model.BrowseFolder(first, true, true, true);
    else
        RefreshCurrentFolder();
    // The second token is optional: when it is empty, "0" or names no node, it is passed over
    // without another refresh.
    if (!tokens[1].empty() && tokens[1] != u"0") {
        if (const OnlineNodePtr second = folderOf(tokens[1]))
            m_model.BrowseFolder(second, true, true, true);
    }
}

// The result is compared with the digest the page sends, so the steps must stay as they are: cut
// to 255 bytes (not characters), lower-case A to Z only, then hash. "Anna" and "ANNA" give the
// same digest. Bytes of non-ASCII characters lie outside A to Z and pass unchanged.
std::u16string COnlineWebBrowserView::UserNameDigest(const std::u16string& userName)
{
    std::string bytes = orquil::text::Utf16ToUtf8(userName);
    if (bytes.size() > 255)
        bytes.resize(255);
    for (char& c : bytes) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    // Qt's own digest: no library beyond Qt Core is loaded for it.
    const QByteArray digest = QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                                       QCryptographicHash::Md5);
    return orquil::text::Utf8ToUtf16(digest.toHex().toStdString());
}

void COnlineWebBrowserView::SetCurrentLoggedInUserMD5(const std::u16string& digest)
{
    std::u16string name;
    if (m_options) {
        auto ref = m_options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        name = guard.Lock()->OnlineLastLoggedInUserName;
    }
    // An empty remembered name counts as no match, whatever digest arrives.
    m_autoSignIn = !name.empty() && UserNameDigest(name) == digest ? 1 : 0;
    // If the check page has already finished, the decision runs now and the timer is stopped.
    // Otherwise the answer stays in m_autoSignIn until OnDocumentComplete finds it.
    if (m_decisionPending) {
        m_decisionPending = false;
        m_decisionTimer->stop();
        AutoSignInDecision();
    }
}

// Acts on the three values of m_autoSignIn: 1 signs in with the remembered name and password, 0
// leads to the logout page, and -1, no digest within the wait, shows the home page without signing
// the program in.
void COnlineWebBrowserView::AutoSignInDecision()
{
    std::u16string name;
    std::u16string password;
    bool atLaunch = false;
    if (m_options) {
        auto ref = m_options->GetOnlineOptions();
        auto guard = ref.GetGuard();
        COnlineOptions* online = guard.Lock();
        atLaunch = online->OnlineLoggedInStateAtLaunch != 0;
        name = online->OnlineLastLoggedInUserName;
        password = online->OnlineLastLoggedInPassword;
    }
    // The page's user matches, but staying signed in was not chosen: the match is turned into 0,
    // so the web session is signed out too.
    if (!atLaunch && m_autoSignIn == 1)
        m_autoSignIn = 0;
    switch (m_autoSignIn) {
    case 1:
        // Back to "no digest yet" before navigating, so that the next check page starts without an
        // old answer.
        m_autoSignIn = -1;
        m_model.SignIn(name, password);
        GoToPage(u"GOTO_HOME_PAGE");
        if (m_owner)
            m_owner->StartResumeCheck();
        break;
    case 0:
        m_autoSignIn = -1;
        GoToPage(u"GOTO_LOGOUT_PAGE");
        if (m_owner)
            m_owner->ShowWebView();
        break;
    default:
        GoToPage(u"GOTO_HOME_PAGE");
        if (m_owner)
            m_owner->ShowWebView();
        break;
    }
}

// Takes the text between "path=" and the next "&", or the end. "upload.php?path=%2FA%20B&x=1"
// yields "/A B", and an empty value yields "/". An address that begins with "path=" is refused
// like one without it.
bool COnlineWebBrowserView::UploadPathOf(const std::u16string& address, std::u16string& path)
{
    const std::size_t at = address.find(u"path=");
    if (at == std::u16string::npos || at == 0)
        return false;
    const std::size_t start = at + 5;
    const std::size_t end = address.find(u'&', start);
    const std::u16string raw = address.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    // The escapes are decoded to bytes first and read as UTF-8 afterwards, because one character
    // can span several escapes: %C3%A9 is a single letter.
    const QByteArray decoded = QByteArray::fromPercentEncoding(QString::fromStdU16String(raw).toUtf8());
    path = QString::fromUtf8(decoded).toStdU16String();
    if (path.empty())
        path = u"/";
    return true;
}

// True lets the navigation continue and false cancels it. The sign-out page still loads after the
// session has been ended here; the upload page does not load and the file view takes its place.
bool COnlineWebBrowserView::OnBeforeNavigate(int id, const std::u16string& address, int)
{
    if (id == m_signOutHook) {
        m_model.EndOnlineSession(0);
        return true;
    }
    if (id == m_uploadHook) {
        std::u16string online;
        std::u16string path;
        if (UploadPathOf(address, path)) {
            std::replace(path.begin(), path.end(), u'\\', u'/');
            if (path.empty() || path.front() != u'/')
                path.insert(path.begin(), u'/');
            // "/" adds nothing, so the root is passed without a trailing slash, while "A\B" has
            // become "/A/B" and is appended. If the address had no path, online stays empty.
            online = m_model.GetRootPath() + (path == u"/" ? std::u16string() : path);
        }
        // The box waits for the user: it is shown once the engine has cancelled the navigation.
        QMetaObject::invokeMethod(
            this,
            [this, online] {
                if (!m_uploadNoticeShown) {
                    // Set before the box opens, so another upload request handled while the box is
                    // up does not bring a second one. Switching to the file view happens on every
                    // request.
                    m_uploadNoticeShown = true;
                    const std::u16string text =
                        OnlineText(239, "Uploads are made in the file view. The online folder opens there; drag your "
                                        "pictures from a local folder onto it to upload them.")
                            .toStdU16String();
                    const std::u16string caption = OnlineText(240, "Online Folder Not Ready").toStdU16String();
                    MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
                }
                if (m_owner)
                    m_owner->ShowFileViewAt(online);
            },
            Qt::QueuedConnection);
        return false;
    }
    return true;
}

void COnlineWebBrowserView::OnDocumentComplete(int id, const std::u16string&, const std::u16string&)
{
    if (id == m_autoLoginHook) {
        // The page's digest call travels on its own and may come after the page finished.
        if (m_autoSignIn == -1) {
            // Whichever comes first, the digest or the timeout, clears this flag and makes the
            // decision.
            m_decisionPending = true;
            m_decisionTimer->start(kDigestWaitMs);
        } else {
            AutoSignInDecision();
        }
    } else if (id == m_homeHook || id == m_firstTimeHook) {
        // The home and first-time pages both lead to the account home address. Without a host the
        // local page simply stays.
        if (!GetWebHost().empty()) {
            m_pageRequested = true;
            m_lastAddress = AccountHomeAddress();
            EnsureControl().Navigate(QUrl(QString::fromStdU16String(m_lastAddress)));
        }
    } else if (id == m_logoutHook) {
        // Goes direct, since the local loading page is what has just completed.
        NavigateTo(OnlineWebPageAddress(GetWebHost(), u"/signout.php"), false);
    }
}

bool COnlineWebBrowserView::OnNavigateError(int, const std::u16string& address, int)
{
    // A page refused for its certificate stays, saying so: the service is reachable, not trusted.
    if (m_control && !m_control->GetRefusal().isEmpty())
        return false;
    const std::u16string host = GetWebHost();
    // The program's own local pages do not fail so, and must not send the view round again.
    const QUrl failed(QString::fromStdU16String(address));
    if (host.empty() || failed.isLocalFile())
        return false;
    // Both sides pass through QUrl, so they are compared in the same notation. A prefix is enough:
    // the check page is opened with "?GOTO_AUTOLOGIN=1" behind the name tested here.
    const auto startsWith = [&failed](const std::u16string& page) {
        return failed.toString().startsWith(QUrl(QString::fromStdU16String(page)).toString(), Qt::CaseInsensitive);
    };
    // The check page or the home page failing means no service; any other page leads home, once:
    // when the home page fails in turn, the service is not there either.
    if (startsWith(OnlineWebPageAddress(host, u"/clientcheckauth.php")) || startsWith(AccountHomeAddress()) ||
        m_sentHomeAfterError) {
        m_sentHomeAfterError = false;
        if (m_owner)
            m_owner->ShowStartingView();
    } else {
        // Set only if the local page could be opened. Example: folders.php fails, the flag becomes
        // true and the local page leads to the home page; if that fails as well, the branch above
        // shows the starting view and clears the flag.
        m_sentHomeAfterError = GoToPage(u"GOTO_HOME_PAGE");
    }
    return false;
}

std::u16string COnlineWebBrowserView::AccountHomeAddress() const
{
    if (!m_options)
        return OnlineWebPageAddress({}, u"?lang=en");
    auto ref = m_options->GetOnlineOptions();
    auto guard = ref.GetGuard();
    const COnlineOptions* online = guard.Lock();
    return online->GetHomePageAddress(online->UILanguageCode);
}

void COnlineWebBrowserView::ReloadPage()
{
    if (m_control)
        m_control->Reload();
}

void COnlineWebBrowserView::GoForward()
{
    if (m_control)
        m_control->Forward();
}

void COnlineWebBrowserView::GoBack()
{
    if (m_control)
        m_control->Back();
}

bool COnlineWebBrowserView::ShowAccountHomePage()
{
    // Checked before anything changes, so without a service the starting view stays where it is.
    if (GetWebHost().empty())
        return false;
    m_pageRequested = true;
    if (m_owner)
        m_owner->ClearStartingView();
    m_lastAddress = AccountHomeAddress();
    EnsureControl().Navigate(QUrl(QString::fromStdU16String(m_lastAddress)));
    return true;
}

// Web page commands -------------------------------------------------------------------------------

namespace {

constexpr DWORD kReloadPage = 21799;
constexpr DWORD kPageForward = 2021;
constexpr DWORD kPageBack = 2172;
constexpr DWORD kUpOneLevel = 2022;
constexpr DWORD kAccountHome = 21777;

} // namespace

// The view is held by reference and must outlive this object. fileCommands is a plain pointer that
// is not deleted here.
OnlineWebBrowserCmdTarget::OnlineWebBrowserCmdTarget(COnlineWebBrowserView& view, CCmdTarget* fileCommands,
                                                     std::function<bool(UINT)> sendToFileView)
    : m_view(view), m_fileCommands(fileCommands), m_sendToFileView(std::move(sendToFileView))
{
}

// OnCmdMsg tests this list before its switch, so an id added here no longer reaches a case of the
// same number there.
bool OnlineWebBrowserCmdTarget::IsFileViewCommand(UINT id)
{
    static constexpr DWORD kFileCommands[] = {2023,  2024,  2026,  2143,  2470,  2872,  9502,  13057, 21513,
                                             21674, 21683, 21684, 21685, 22147, 22560, 22561, 57664};
    return std::find(std::begin(kFileCommands), std::end(kFileCommands), id) != std::end(kFileCommands);
}

// Serves two kinds of call: with CN_UPDATE_COMMAND_UI, extra is the CCmdUI whose state is to be
// set; otherwise the command is to run. TRUE ends the routing, FALSE lets it go on.
BOOL OnlineWebBrowserCmdTarget::OnCmdMsg(UINT id, int code, void* extra, void* handlerInfo)
{
    auto* ui = code == CN_UPDATE_COMMAND_UI ? static_cast<CCmdUI*>(extra) : nullptr;
    if (code == CN_UPDATE_COMMAND_UI && !ui)
        return FALSE;
    if (IsFileViewCommand(id)) {
        if (ui) {
            // The file view's own target decides the state. If there is none, or it does not
            // answer, the item is greyed, and TRUE is returned either way.
            if (!m_fileCommands || !m_fileCommands->OnCmdMsg(id, code, extra, handlerInfo))
                ui->Enable(FALSE);
            return TRUE;
        }
        return m_sendToFileView && m_sendToFileView(id) ? TRUE : FALSE;
    }
    switch (id) {
    case kReloadPage:
    case kPageForward:
    case kPageBack:
    case kAccountHome:
        if (ui) {
            ui->Enable(TRUE);
            return TRUE;
        }
        if (id == kReloadPage)
            m_view.ReloadPage();
        else if (id == kPageForward)
            m_view.GoForward();
        else if (id == kPageBack)
            m_view.GoBack();
        else
            m_view.ShowAccountHomePage();
        return TRUE;
    // Greyed on update and swallowed on execution, so the command does not travel on to another
    // handler.
    case kUpOneLevel:
        if (ui)
            ui->Enable(FALSE);
        return TRUE;
    default: return CCmdTarget::OnCmdMsg(id, code, extra, handlerInfo);
    }
}
