#include "ui/html/CWebApp.h"

#include "ui/html/CContainer.h"
#include "ui/html/CEventSink.h"
#include "ui/html/CMagicURL.h"

#include "platform/base/Text.h"
#include "platform/widgets/CWnd.h"
#include "ui/dialogs/DialogServices.h"

#include <QFile>
#include <QPointer>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using orquil::dialogs::FromQString;
using orquil::dialogs::ToQString;

constexpr char16_t kProgramScheme[] = u"nudgeline:";
constexpr int kHandlerBufferSize = 260;
constexpr std::size_t kMaxWindowText = 259;
// A page larger than this is not a page of the program.
constexpr qint64 kMaxPageBytes = 8 * 1024 * 1024;
// A handler that keeps answering with its own links must not recurse without end.
constexpr int kMaxNavigationDepth = 8;

bool StartsWithNoCase(std::u16string_view text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && orquil::text::EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

QUrl AddressToUrl(std::u16string_view address)
{
    const QString text = ToQString(address);
    if (text.startsWith(u'/'))
        return QUrl::fromLocalFile(text);
    return QUrl(text);
}

// The window of the control: hosts the view and reports its size and end to the control.
class CHTMLCtrlWnd final : public CWnd {
public:
    CHTMLCtrlWnd(CWebApp* owner, QWidget* parent) : CWnd(parent), m_owner(owner)
    {
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        m_view = new QTextBrowser(this);
        m_view->setOpenLinks(false);
        m_view->setOpenExternalLinks(false);
        layout->addWidget(m_view);
        if (owner) {
            QObject::connect(m_view, &QTextBrowser::anchorClicked, m_view, [this](const QUrl& url) {
                if (m_owner)
                    m_owner->FollowLink(FromQString(url.toString()));
            });
            QObject::connect(m_view, &QTextBrowser::highlighted, m_view, [this](const QUrl& url) {
                if (!m_owner || !m_owner->GetEventSink())
                    return;
                BrowserEventArgs args;
                args.text = FromQString(url.toString());
                m_owner->GetEventSink()->Invoke(DISPID_STATUSTEXTCHANGE, args);
            });
        }
    }
    ~CHTMLCtrlWnd() override { DestroyHandle(); }

    QTextBrowser* View() const { return m_view; }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        switch (message) {
        case WM_SIZE:
            if (m_owner)
                m_owner->Resize(LOWORD(lParam), HIWORD(lParam));
            return 0;
        case WM_ERASEBKGND: return 1;
        case WM_DESTROY:
            if (m_owner)
                m_owner->OnWindowDestroyed();
            m_owner = nullptr;
            return 0;
        default: return CWnd::WindowProc(message, wParam, lParam);
        }
    }

private:
    CWebApp* m_owner;
    QTextBrowser* m_view;
};

CHTMLCtrlWnd* HostOf(HWND window)
{
    return dynamic_cast<CHTMLCtrlWnd*>(orquil::widgets::WidgetFromHandle(window));
}

} // namespace

bool IsOutsideWebAddress(std::u16string_view address)
{
    const QUrl url(ToQString(address), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == u"mailto")
        return !url.path().isEmpty();
    return (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

CWebApp::CWebApp(int hostFlags, CMagicURL* handler)
    : m_sink(std::make_unique<CEventSink>(this)), m_hostFlags(hostFlags), m_handler(handler)
{
}

CWebApp::~CWebApp()
{
    DestroyControl();
}

BOOL CWebApp::RegisterClass(HINSTANCE module)
{
    m_module = module;
    if (orquil::widgets::IsWindowClassRegistered(kHTMLCtrlClassName))
        return FALSE;
    // A window made from the class name alone has no control behind it: it shows nothing.
    orquil::widgets::RegisterWindowClass(kHTMLCtrlClassName,
                                         [](QWidget* parent) { return new CHTMLCtrlWnd(nullptr, parent); });
    return TRUE;
}

BOOL CWebApp::CreateControl(QWidget* parent, int show)
{
    if (m_window)
        return FALSE;
    if (!m_sink)
        m_sink = std::make_unique<CEventSink>(this);
    auto* host = new CHTMLCtrlWnd(this, parent);
    host->resize(450, 450);
    m_container = std::make_unique<CContainer>();
    m_window = host->CreateHandle({}, {}, host);
    m_container->SetHostWindow(m_window);
    m_container->CreateControl(host->View());
    m_container->SetHostFlags(m_hostFlags);
    host->View()->setAcceptDrops((m_hostFlags & HTMLCTRL_DROP) != 0);
    (void)IsSilent();
    if (show)
        host->show();
    return m_window != nullptr;
}

BOOL CWebApp::CreateControl(HWND parent, int show)
{
    return CreateControl(orquil::widgets::WidgetFromHandle(parent), show);
}

void CWebApp::DestroyControl()
{
    if (CHTMLCtrlWnd* host = HostOf(m_window)) {
        host->DestroyHandle();
        delete host;
    }
    OnWindowDestroyed();
}

void CWebApp::OnWindowDestroyed()
{
    m_window = nullptr;
    if (m_container)
        m_container->DestroyControl();
    m_container.reset();
}

QWidget* CWebApp::GetWindowWidget() const
{
    return HostOf(m_window);
}

QTextBrowser* CWebApp::GetView() const
{
    CHTMLCtrlWnd* host = HostOf(m_window);
    return host ? host->View() : nullptr;
}

void CWebApp::SetLinkMode(int linksOutside)
{
    if (!linksOutside)
        m_linkMode = -1;
    else if (m_linkMode == -1)
        m_linkMode = 0;
}

void CWebApp::Navigate(std::u16string_view address)
{
    if (!GetView())
        return;
    if (m_linkMode == 1)
        m_linkMode = 0;
    StartNavigation(address);
}

void CWebApp::FollowLink(std::u16string_view address)
{
    if (!GetView())
        return;
    std::u16string absolute(address);
    if (!m_location.empty()) {
        const QUrl link(ToQString(address));
        if (link.isRelative())
            absolute = FromQString(AddressToUrl(m_location).resolved(link).toString());
    }
    StartNavigation(absolute);
}

void CWebApp::StartNavigation(std::u16string_view address)
{
    if (!m_sink || m_navigationDepth >= kMaxNavigationDepth)
        return;
    ++m_navigationDepth;
    BOOL cancel = FALSE;
    BrowserEventArgs args;
    args.text = std::u16string(address);
    args.cancel = &cancel;
    m_sink->Invoke(DISPID_BEFORENAVIGATE2, args);
    if (!cancel)
        Load(args.text, true);
    --m_navigationDepth;
}

void CWebApp::Load(const std::u16string& address, bool addToHistory)
{
    QTextBrowser* view = GetView();
    if (!view)
        return;
    const QUrl url = AddressToUrl(address);
    QString html;
    if (url.scheme() == u"about" && url.path() == u"blank") {
        html.clear();
    } else if (url.isLocalFile()) {
        QFile file(url.toLocalFile());
        if (file.size() > kMaxPageBytes || !file.open(QIODevice::ReadOnly)) {
            BOOL cancel = FALSE;
            BrowserEventArgs error;
            error.text = address;
            error.statusCode = 404;
            error.cancel = &cancel;
            m_sink->Invoke(DISPID_NAVIGATEERROR, error);
            return;
        }
        // A read of the largest page size would take that much memory for any page, however small.
        html = QString::fromUtf8(file.read(file.isSequential() ? kMaxPageBytes : std::min(file.size(), kMaxPageBytes)));
    } else {
        // Nothing is fetched from a network here: only local pages are shown.
        BOOL cancel = FALSE;
        BrowserEventArgs error;
        error.text = address;
        error.statusCode = 501;
        error.cancel = &cancel;
        m_sink->Invoke(DISPID_NAVIGATEERROR, error);
        return;
    }
    Fire(DISPID_DOWNLOADBEGIN);
    const std::u16string prepared = PrepareDocument(address, FromQString(html));
    view->document()->setBaseUrl(url);
    view->setHtml(ToQString(prepared));
    m_location = address;
    if (addToHistory) {
        if (!m_history.empty())
            m_history.resize(m_historyIndex + 1);
        m_history.push_back(address);
        m_historyIndex = m_history.size() - 1;
    }
    Fire(DISPID_NAVIGATECOMPLETE2, address);
    Fire(DISPID_TITLECHANGE, FromQString(view->documentTitle()));
    Fire(DISPID_DOWNLOADCOMPLETE);
    UpdateCommandStates();
}

void CWebApp::Fire(LONG id, const std::u16string& text)
{
    if (!m_sink)
        return;
    BrowserEventArgs args;
    args.text = text;
    m_sink->Invoke(id, args);
}

void CWebApp::UpdateCommandStates()
{
    BrowserEventArgs forward;
    forward.command = 1;
    forward.enable = m_historyIndex + 1 < m_history.size();
    m_sink->Invoke(DISPID_COMMANDSTATECHANGE, forward);
    BrowserEventArgs back;
    back.command = 2;
    back.enable = m_historyIndex > 0;
    m_sink->Invoke(DISPID_COMMANDSTATECHANGE, back);
}

void CWebApp::GoBack()
{
    if (m_historyIndex == 0 || m_history.empty())
        return;
    --m_historyIndex;
    Load(m_history[m_historyIndex], false);
}

void CWebApp::GoForward()
{
    if (m_historyIndex + 1 >= m_history.size())
        return;
    ++m_historyIndex;
    Load(m_history[m_historyIndex], false);
}

// The view has no home or search page of its own.
void CWebApp::GoHome() {}
void CWebApp::GoSearch() {}

void CWebApp::Refresh()
{
    if (!m_location.empty())
        Load(m_location, false);
}

// Pages load at once: there is nothing to stop.
void CWebApp::Stop() {}

BOOL CWebApp::TranslateAccelerator(UINT, WPARAM, LPARAM)
{
    return FALSE;
}

BOOL CWebApp::Activate()
{
    QTextBrowser* view = GetView();
    if (view)
        view->setFocus();
    return m_container != nullptr;
}

void CWebApp::Resize(int width, int height)
{
    if (m_container)
        m_container->SetObjectRect(0, 0, width, height);
}

void CWebApp::OnStatusTextChange(const std::u16string& text)
{
    if (m_container)
        m_container->SetStatusText(text);
}

void CWebApp::OnTitleChange(const std::u16string& title)
{
    m_windowText = title.substr(0, std::min(title.size(), kMaxWindowText));
    if (QWidget* host = GetWindowWidget())
        host->setWindowTitle(ToQString(m_windowText));
}

void CWebApp::OnCommandStateChange(LONG command, BOOL enable)
{
    if (command == 1)
        m_forwardEnabled = enable ? 1 : 0;
    else if (command == 2)
        m_backEnabled = enable ? 1 : 0;
}

void CWebApp::OnBeforeNavigate(const std::u16string& address, LONG, const std::u16string&, BOOL* cancel)
{
    if (m_handler && StartsWithNoCase(address, kProgramScheme)) {
        char16_t buffer[kHandlerBufferSize] = {};
        const std::u16string_view rest = std::u16string_view(address).substr(std::size(kProgramScheme) - 1);
        if (m_handler->HandleURL(rest, buffer, kHandlerBufferSize) != 0) {
            *cancel = TRUE;
            buffer[kHandlerBufferSize - 1] = u'\0';
            const std::u16string next(buffer);
            if (!next.empty() && GetView()) {
                if (m_linkMode == 1)
                    m_linkMode = 0;
                StartNavigation(next);
            }
            return;
        }
    }
    if (m_linkMode == 0) {
        m_linkMode = 1;
        return;
    }
    if (m_linkMode == -1)
        return;
    // Links of a shown page leave the control; only web addresses go to the default program, so
    // a page cannot start local files or programs.
    *cancel = TRUE;
    if (IsOutsideWebAddress(address))
        orquil::dialogs::OpenWithShell(m_window, address);
}
