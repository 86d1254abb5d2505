/*
 * Shows web pages in a widget through a browser engine loaded from a module, and links page and
 * program in both directions. Each navigation is checked against the local folder, the trusted
 * origins and the address last given to Navigate(); a refused http or https address goes to the
 * opener or the desktop browser. Pages reach the program through window.external, which a start
 * script defines and CallExternal() answers. The program calls page functions through
 * CallScriptFunction(), which waits in a nested event loop and works only once a load has finished
 * well. Without an engine the widget shows an error label and the calls do nothing.
 */
#include "platform/web/CWebViewerCtrl.h"

#include "platform/base/ProgramModule.h"

#include "platform/window/WindowInternals.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>

#include <cmath>
#include <deque>
#include <utility>

namespace orquil::web {

namespace {

/// Defines window.external once the channel is up; calls made before wait for it.
const char kExternalScript[] = R"JS(
(function () {
    var ready = new Promise(function (resolve) {
        new QWebChannel(qt.webChannelTransport, function (channel) { resolve(channel.objects.orquilExternal); });
    });
    var proxy = new Proxy({}, {
        get: function (target, name) {
            if (typeof name !== 'string' || name.indexOf('GTCB_') !== 0)
                return undefined;
            return function () {
                var args = Array.prototype.slice.call(arguments);
                return ready.then(function (bridge) {
                    return new Promise(function (resolve) { bridge.invoke(name, args, resolve); });
                });
            };
        }
    });
    Object.defineProperty(window, 'external', { value: proxy, configurable: true });
})();
)JS";

/// Posted window messages that arrive while a script call waits are kept and handed back in order
/// afterwards, and window timer ticks are passed over, so no window handler runs inside the wait.
class HoldBack : public QObject {
public:
    // A filter on the application object sees events before their receivers do, whichever window
    // they are meant for.
    HoldBack() { QCoreApplication::instance()->installEventFilter(this); }
    ~HoldBack() override
    {
        // The filter goes first, so that nothing handed back is caught again. A receiver destroyed
        // during the wait has become null and its message is dropped; postEvent() takes ownership
        // of the others, hence release().
        QCoreApplication::instance()->removeEventFilter(this);
        for (auto& [receiver, event] : m_held) {
            if (receiver)
                QCoreApplication::postEvent(receiver, event.release());
        }
    }

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        // A window timer ticks again after the wait; the engine's own timers must run to answer.
        if (event->type() == QEvent::Timer)
            return dynamic_cast<orquil::window::CMessageSink*>(receiver) != nullptr;
        if (event->type() != orquil::window::PostedMessageEvent::EventType())
            return false;
        auto* posted = static_cast<orquil::window::PostedMessageEvent*>(event);
        // Qt deletes the delivered event once the filter returns, so a copy has to be kept. It
        // carries the payload and the original post number, and the original's payload is emptied.
        auto copy = std::make_unique<orquil::window::PostedMessageEvent>(posted->message, posted->wParam,
                                                                        posted->lParam, posted->payload);
        copy->postNumber = posted->postNumber;
        posted->payload = {};
        m_held.emplace_back(QPointer<QObject>(receiver), std::move(copy));
        return true;
    }

private:
    std::deque<std::pair<QPointer<QObject>, std::unique_ptr<orquil::window::PostedMessageEvent>>> m_held;
};

// A count rather than a flag, so that the end of an inner wait does not hide an outer one still
// running.
int g_waits = 0;

// Builds an expression that yields [true, value], or [false] when the page has no such function.
// Name Refresh with the argument 3 gives window["Refresh"].apply(window, [3]). Name and arguments
// are written as JSON, so quotes in a string stay data, and both go through a single arg() call,
// so a "%1" inside an argument is not replaced.
QString CallText(const std::u16string& name, const std::vector<VARIANT>& args)
{
    QJsonArray list;
    for (const VARIANT& arg : args)
        list.append(QJsonValue::fromVariant(VariantToScript(arg)));
    const QString json = QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact));
    const QString function = QString::fromStdU16String(name);
    // The name is checked to be an identifier before it reaches the page's script.
    return QStringLiteral("(typeof window[%1] === 'function') ? [true, window[%1].apply(window, %2)] : [false]")
        .arg(QString::fromUtf8(QJsonDocument(QJsonArray{function}).toJson(QJsonDocument::Compact)).mid(1).chopped(1),
             json);
}

// Accepts ASCII letters, digits and underscores, with no digit in front. Dotted names are refused,
// so only functions directly on window can be called. The empty name is turned away before name[0]
// is read.
bool IsIdentifier(const std::u16string& name)
{
    if (name.empty())
        return false;
    for (char16_t c : name) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_'))
            return false;
    }
    return !(name[0] >= u'0' && name[0] <= u'9');
}

/// The engine module, opened on the first view and kept: the engine cannot be unloaded.
ProgramModuleFunction<CreateEngineViewFunction>& EngineModule()
{
    static ProgramModuleFunction<CreateEngineViewFunction> module(kEngineModuleName, kCreateEngineViewName);
    return module;
}

} // namespace

} // namespace orquil::web

// Other types become an invalid QVariant, which CallText() writes as null.
QVariant VariantToScript(const VARIANT& value)
{
    switch (value.vt) {
    case VT_I4:
    case VT_INT: return QVariant(value.lVal);
    case VT_R8: return QVariant(value.dblVal);
    case VT_BOOL: return QVariant(value.boolVal != 0);
    case VT_BSTR: return QVariant(QString::fromStdU16String(value.bstrVal));
    default: return QVariant();
    }
}

VARIANT ScriptToVariant(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Bool: return VARIANT::Bool(value.toBool());
    case QMetaType::QString: return VARIANT::Bstr(value.toString().toStdU16String());
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        bool ok = false;
        const double number = value.toDouble(&ok);
        // NaN and the infinities have no useful counterpart and become an empty VARIANT.
        if (!ok || !std::isfinite(number))
            return VARIANT();
        // Script numbers may arrive as doubles, so whole ones within 32 bits become integers
        // again: 3.0 gives I4 3, while 2.5 and 3000000000 stay R8. The range test must come before
        // the cast, which is undefined for values that do not fit.
        if (std::trunc(number) == number && number >= -2147483648.0 && number <= 2147483647.0)
            return VARIANT::I4(static_cast<std::int32_t>(number));
        return VARIANT::R8(number);
    }
    default: return VARIANT();
    }
}

CWebViewerCtrl::CWebViewerCtrl(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Kept as a member because SetExternalNames() later edits this text.
    m_startScript = QString::fromUtf8(orquil::web::kExternalScript);
    std::u16string reason;
    if (const auto create = orquil::web::EngineModule().Find(reason))
        m_engine = create(this, this);
    // Without an engine only the label is laid out. The other methods test m_engine, so the widget
    // remains usable as an empty shell.
    if (!m_engine) {
        const QString error = QString::fromStdU16String(reason);
        qWarning("The web view cannot open the browser engine: %s", qUtf8Printable(error));
        auto* label = new QLabel(QStringLiteral("The browser engine could not be started: %1").arg(error), this);
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        layout->addWidget(label);
        return;
    }
    m_refusal = new QLabel(this);
    m_refusal->setAlignment(Qt::AlignCenter);
    m_refusal->setWordWrap(true);
    // The message holds an address and a reason from outside, which must not be rendered as
    // markup.
    m_refusal->setTextFormat(Qt::PlainText);
    m_refusal->hide();
    layout->addWidget(m_refusal);
    layout->addWidget(m_engine->Widget());
    m_engine->SetStartScript(m_startScript, true);
}

// Deletes the engine's widget here, while the members its callbacks use still exist, rather than
// leaving it to the base class with the other children.
CWebViewerCtrl::~CWebViewerCtrl()
{
    // The engine's page may still report while it goes; it then finds no engine.
    if (auto* engine = std::exchange(m_engine, nullptr))
        delete engine->Widget();
}

void CWebViewerCtrl::SetEngineModule(QString path)
{
    // The module object is shared by all views, so the path is not a setting of one view.
    orquil::web::EngineModule().SetPath(path.toStdU16String());
}

void CWebViewerCtrl::RunScript(const QString& source, std::function<void(const QVariant&)> done)
{
    if (m_engine)
        m_engine->RunScript(source, std::move(done));
}

void CWebViewerCtrl::Reload()
{
    if (m_engine)
        m_engine->Reload();
}

void CWebViewerCtrl::Back()
{
    if (m_engine)
        m_engine->Back();
}

void CWebViewerCtrl::Forward()
{
    if (m_engine)
        m_engine->Forward();
}

void CWebViewerCtrl::AllowRemoteUrlsForLocalPages()
{
    if (m_engine)
        m_engine->AllowRemoteUrlsForLocalPages();
}

void CWebViewerCtrl::SetUserAgent(const QString& agent)
{
    if (m_engine)
        m_engine->SetUserAgent(agent);
}

void CWebViewerCtrl::SetPageAcceptsDrops(bool accept)
{
    if (m_engine)
        m_engine->Widget()->setAcceptDrops(accept);
}

void CWebViewerCtrl::LoadProgress(int percent)
{
    if (m_loadProgress)
        m_loadProgress(percent);
}

void CWebViewerCtrl::LoadStarted()
{
    // The old state is kept for a load that ends as a refused navigation. While m_loaded is false,
    // CallScriptFunction() refuses to run.
    m_loadedBeforeRefusal = m_loaded;
    m_loaded = false;
}

void CWebViewerCtrl::LoadFinished(bool ok)
{
    // A navigation this view turned away (to the desktop browser, or to the program) ends as a
    // stopped load of the page still shown: that page did not fail.
    if (!ok && m_refusedNavigation) {
        // The flag is used up here, and the load observer is not told, since the page on show has
        // not changed.
        m_refusedNavigation = false;
        m_loaded = m_loadedBeforeRefusal;
        return;
    }
    m_refusedNavigation = false;
    m_loaded = ok;
    if (ok)
        ShowRefusal({});
    if (m_loadFinished)
        m_loadFinished(GetLocation(), ok);
}

bool CWebViewerCtrl::IsWaitingForScript()
{
    // The count is shared, so this is true while any view waits, not just one.
    return orquil::web::g_waits > 0;
}

void CWebViewerCtrl::SetExternal(ExternalHandler handler)
{
    m_handler = std::move(handler);
}

// Takes effect at once for navigation, but the start script lists only the origins present when
// SetExternalNames() runs, so origins are added before that call.
void CWebViewerCtrl::AddTrustedOrigin(const QUrl& origin)
{
    if (origin.isValid() && !origin.host().isEmpty())
        m_trusted.push_back(origin);
}

void CWebViewerCtrl::SetLoadObserver(std::function<void(const QUrl&, bool)> finished, std::function<void(int)> progress)
{
    m_loadFinished = std::move(finished);
    m_loadProgress = std::move(progress);
}

// Rewrites the start script so that window.external also answers to the given names, and exists
// only on pages from permitted places. The folder and trusted origins are taken as they stand at
// this call.
void CWebViewerCtrl::SetExternalNames(const QStringList& names)
{
    QStringList origins;
    // Gives the form that location.origin has, with scheme and host in lower case and no path,
    // because the script compares whole strings.
    auto originText = [](const QUrl& url, const QString& scheme) {
        const int port = url.port(-1);
        return scheme + QStringLiteral("://") + url.host().toLower() + (port > 0 ? QStringLiteral(":%1").arg(port) : QString());
    };
    for (const QUrl& url : m_trusted)
        origins << originText(url, url.scheme().toLower());
    // The lists go into the script as JSON, never as script text of their own.
    const QString namesJson = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(names)).toJson(QJsonDocument::Compact));
    const QString originsJson = QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(origins)).toJson(QJsonDocument::Compact));
    QString source = m_startScript;
    // This marker and the two texts replaced below must match kExternalScript character for
    // character, blanks included. A change to the script there has to be repeated here.
    const QString marker = QStringLiteral("(function () {\n    var ready");
    const qsizetype at = source.indexOf(marker);
    if (at < 0)
        return;
    // The closing slash keeps neighbours out: /opt/web/ is no prefix of /opt/web2/a.html. The path
    // is percent-encoded because location.pathname is too.
    const QString folder = m_localFolder.isEmpty() ? QString() : QUrl::fromLocalFile(QDir::cleanPath(m_localFolder) + QLatin1Char('/')).path(QUrl::FullyEncoded);
    const QString folderJson = QString::fromUtf8(QJsonDocument(QJsonArray{folder}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    source.insert(at, QStringLiteral("var orquilExternalNames = %1; var orquilTrustedOrigins = %2; var orquilLocalFolder = %3;\n")
                          .arg(namesJson, originsJson, folderJson));
    // Names with the GTCB_ prefix still pass; others pass only if they are in the list.
    source.replace(QStringLiteral("if (typeof name !== 'string' || name.indexOf('GTCB_') !== 0)"),
                   QStringLiteral("if (typeof name !== 'string' || (name.indexOf('GTCB_') !== 0 && orquilExternalNames.indexOf(name) < 0))"));
    // The object is defined only for files in the local folder (any file if none is set), for qrc
    // pages and for trusted origins. Elsewhere window.external is left as the engine provides it.
    source.replace(QStringLiteral("Object.defineProperty(window, 'external'"),
                   QStringLiteral("var here = (location.protocol === 'file:' && (orquilLocalFolder === '' || location.pathname.indexOf(orquilLocalFolder) === 0)) || location.protocol === 'qrc:' || orquilTrustedOrigins.indexOf(location.origin) >= 0;\n"
                                  "    if (here) Object.defineProperty(window, 'external'"));
    m_startScript = source;
    if (m_engine)
        m_engine->SetStartScript(m_startScript, false);
}

void CWebViewerCtrl::SetExternalOpener(std::function<void(const QUrl&)> opener)
{
    m_opener = std::move(opener);
}

void CWebViewerCtrl::Navigate(const QUrl& address)
{
    // The origin is recorded before the load starts, because the check of that very navigation
    // already compares against it.
    m_origin = address;
    ShowRefusal({});
    if (m_engine)
        m_engine->SetUrl(address);
}

QUrl CWebViewerCtrl::GetLocation() const
{
    return m_engine ? m_engine->Url() : QUrl();
}

// Decides which addresses the view itself may show. A local folder narrows the rule: files must
// lie inside it and data addresses are refused. After that come the built-in schemes, the trusted
// origins and finally the origin last navigated to.
bool CWebViewerCtrl::IsAllowedAddress(const QUrl& address) const
{
    if (!address.isValid())
        return false;
    const QString scheme = address.scheme().toLower();
    if (!m_localFolder.isEmpty()) {
        if (scheme == QStringLiteral("file")) {
            // Cleaning resolves ".." before the comparison: with the folder /opt/web, the path
            // /opt/web/../a.html becomes /opt/a.html and is refused.
            const QString path = QDir::cleanPath(address.toLocalFile());
            return path.startsWith(QDir::cleanPath(m_localFolder) + QLatin1Char('/'));
        }
        if (scheme == QStringLiteral("data"))
            return false;
    }
    if (scheme == QStringLiteral("file") || scheme == QStringLiteral("qrc") || scheme == QStringLiteral("data") ||
        address.toString() == QStringLiteral("about:blank"))
        return true;
    for (const QUrl& trusted : m_trusted) {
        // Scheme, host and port must all agree; -1 stands for an address that names no port.
        if (scheme == trusted.scheme().toLower() && address.host().compare(trusted.host(), Qt::CaseInsensitive) == 0 &&
            address.port(-1) == trusted.port(-1))
            return true;
    }
    // A local start page adds no origin, since file addresses were already decided above.
    if (!m_origin.isValid() || m_origin.isLocalFile())
        return false;
    return scheme == m_origin.scheme().toLower() && address.host().compare(m_origin.host(), Qt::CaseInsensitive) == 0 &&
           address.port(-1) == m_origin.port(-1);
}

bool CWebViewerCtrl::AcceptCertificate(const QUrl& address, const std::vector<std::string>& chain,
                                       bool unknownAuthority, const QString& reason)
{
    // Only an authority the engine does not know can be one the program trusts besides the
    // system's; a wrong name, an expired or a revoked certificate stays refused.
    QString why = reason;
    // The order matters: the program's own check is asked only about an unknown authority, and
    // only for an address the view may show.
    if (unknownAuthority && m_certificateCheck && IsAllowedAddress(address) && m_certificateCheck(address, chain, why))
        return true;
    // Query, fragment and user info are cut off, as they may hold session data or a password that
    // does not belong in a message.
    const QString page = address.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
    ShowRefusal(QStringLiteral("The page %1 was not shown: its certificate is not trusted (%2).").arg(page, why));
    return false;
}

QString CWebViewerCtrl::GetRefusal() const
{
    // isHidden() tells whether the label itself was hidden, so a refusal is reported even while
    // the surrounding window is not on screen.
    return m_refusal && !m_refusal->isHidden() ? m_refusal->text() : QString();
}

void CWebViewerCtrl::ShowRefusal(const QString& text)
{
    if (!m_refusal || !m_engine)
        return;
    // Label and page take turns: a text hides the engine's widget, and an empty text brings it
    // back.
    m_refusal->setText(text);
    m_refusal->setVisible(!text.isEmpty());
    m_engine->Widget()->setVisible(text.isEmpty());
}

void CWebViewerCtrl::OpenOutside(const QUrl& address)
{
    const QString scheme = address.scheme().toLower();
    // Only web addresses leave the view. Others, such as file or mailto, are dropped, so a page
    // cannot start desktop programs through them.
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        return;
    if (m_opener)
        m_opener(address);
    else
        QDesktopServices::openUrl(address);
}

bool CWebViewerCtrl::AcceptNavigation(const QUrl& url, bool isMainFrame)
{
    const bool accepted = DecideNavigation(url, isMainFrame);
    // Only a main frame's answer is recorded, because LoadFinished() uses it to tell a refused
    // navigation from a failed page.
    if (isMainFrame) {
        m_refusedNavigation = !accepted;
        if (!accepted)
            m_loadedBeforeRefusal = m_loaded;
    }
    return accepted;
}

bool CWebViewerCtrl::DecideNavigation(const QUrl& url, bool isMainFrame)
{
    // The page's hook for showing another address in the view.
    const QString text = url.toString();
    // The search ignores case and covers the whole address. It comes before the other checks and
    // applies to subframes too.
    const qsizetype hook = text.toLower().indexOf(QStringLiteral("goto_url"));
    if (hook >= 0) {
        // The address after the first "="; one without, or starting with it, goes nowhere.
        const qsizetype equals = text.indexOf(u'=');
        // The text "x:goto_url=about:blank" gives the target about:blank.
        if (equals > 0 && equals + 1 < text.size()) {
            const QUrl target(text.mid(equals + 1));
            // An allowed target is loaded from the event loop, after the engine has had its answer
            // to the present navigation. The timer is tied to this view and does not fire once the
            // view is gone.
            if (IsAllowedAddress(target))
                QTimer::singleShot(0, this, [this, target] {
                    if (m_engine)
                        m_engine->SetUrl(target);
                });
            else if (target.isValid())
                OpenOutside(target);
        }
        return false;
    }
    // The program's callback can stop a main-frame navigation even to an allowed address; nothing
    // is opened outside in that case.
    if (isMainFrame && m_beforeNavigate && !m_beforeNavigate(url))
        return false;
    // Subframes may load any address, so pages can embed foreign content; the origin rule binds
    // the main frame alone.
    if (!isMainFrame || IsAllowedAddress(url))
        return true;
    OpenOutside(url);
    return false;
}

void CWebViewerCtrl::ShowAlert(const QString& message)
{
    QMessageBox::information(this, QString::fromStdU16String(m_caption), message);
}

QVariant CWebViewerCtrl::CallExternal(const QString& name, const QVariantList& args)
{
    // Only a page the view may show reaches the program.
    if (!m_handler || !IsAllowedAddress(GetLocation()))
        return QVariant();
    return m_handler(name, args);
}

// Returns true only if the function exists and its answer came in time; otherwise the result is
// left untouched. After a timeout the page may still run the call, so false does not prove that
// nothing happened.
bool CWebViewerCtrl::CallScriptFunction(const std::u16string& name, const std::vector<VARIANT>& args,
                                        VARIANT* result)
{
    if (!orquil::web::IsIdentifier(name) || !m_loaded || !m_engine)
        return false;
    QEventLoop loop;
    QVariant answer;
    bool answered = false;
    QPointer<QEventLoop> guard(&loop);
    // The answer can arrive after the timeout, when this call's locals are gone. The callback
    // therefore shares ownership of the state and reaches the loop through a guarded pointer.
    auto state = std::make_shared<std::pair<bool, QVariant>>(false, QVariant());
    m_engine->RunScript(orquil::web::CallText(name, args), [state, guard](const QVariant& value) {
        state->first = true;
        state->second = value;
        if (guard)
            guard->quit();
    });
    // An answer given during RunScript() needs no wait. Its quit() came before exec() and would
    // not end a loop started later, which would then run until the timeout.
    if (!state->first) {
        QTimer timeout;
        timeout.setSingleShot(true);
        connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
        timeout.start(kScriptTimeoutMs);
        // Held messages are posted again when this block ends, after the loop has returned and the
        // count is back down.
        orquil::web::HoldBack hold;
        ++orquil::web::g_waits;
        // Mouse and key events stay queued until the wait is over, so the user cannot start
        // another action in the middle of the call.
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        --orquil::web::g_waits;
    }
    answered = state->first;
    answer = state->second;
    if (!answered)
        return false;
    const QVariantList pair = answer.toList();
    if (pair.isEmpty() || !pair.front().toBool())
        return false;
    // A found function may come back without a value, and the result is then an empty VARIANT.
    if (result)
        *result = pair.size() > 1 ? ScriptToVariant(pair[1]) : VARIANT();
    return true;
}

