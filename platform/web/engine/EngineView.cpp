// The browser engine's side of the hosted pages, built as the module the web views open.

#include "platform/web/WebEngineView.h"
#include "platform/web/engine/EngineExternalObject.h"

#include <QFile>
#include <QSslCertificate>
#include <QWebChannel>
#include <QWebEngineCertificateError>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

namespace orquil::web {
namespace {

// SetStartScript finds and removes its earlier script by this name, so it must stay the same
// between calls.
const QString kStartScriptName = QStringLiteral("orquil-external");

// Leaves the page's decisions to the owner: navigation, certificates, new windows and alerts each
// turn into a call on m_owner, which is neither owned nor checked for null.
class GuardedPage : public QWebEnginePage {
public:
    GuardedPage(IEngineOwner* owner, QObject* parent) : QWebEnginePage(parent), m_owner(owner)
    {
        connect(this, &QWebEnginePage::certificateError, this, [this](const QWebEngineCertificateError& error) {
            // Accepting or rejecting changes the error object, and the signal hands it over as
            // const, so the answer is given on a copy.
            QWebEngineCertificateError decision = error;
            std::vector<std::string> chain;
            for (const QSslCertificate& certificate : error.certificateChain())
                chain.push_back(certificate.toDer().toStdString());
            const bool unknownAuthority = error.type() == QWebEngineCertificateError::CertificateAuthorityInvalid;
            // The overridable test comes first: an error the engine will not let pass is rejected
            // without asking the owner.
            if (error.isOverridable() && m_owner->AcceptCertificate(error.url(), chain, unknownAuthority, error.description()))
                decision.acceptCertificate();
            else
                decision.rejectCertificate();
        });
    }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override
    {
        return m_owner->AcceptNavigation(url, isMainFrame);
    }

    QWebEnginePage* createWindow(WebWindowType) override
    {
        // A new window gets a throw-away page whose first address goes to the desktop browser.
        auto* page = new QWebEnginePage(this);
        // The page is a plain one, so its address does not pass through AcceptNavigation. Deletion
        // is deferred because this runs inside the page's own signal; deleting it here would
        // destroy the sender while it is still emitting.
        connect(page, &QWebEnginePage::urlChanged, this, [this, page](const QUrl& url) {
            m_owner->OpenOutside(url);
            page->deleteLater();
        });
        return page;
    }

    void javaScriptAlert(const QUrl&, const QString& message) override { m_owner->ShowAlert(message); }

private:
    IEngineOwner* m_owner;
};

class EngineView final : public QWebEngineView, public IEngineView {
public:
    EngineView(QWidget* parent, IEngineOwner* owner) : QWebEngineView(parent)
    {
        m_page = new GuardedPage(owner, this);
        setPage(m_page);
        // A bare page surface: the engine's own menu (reload, view source, save page) is not offered.
        setContextMenuPolicy(Qt::NoContextMenu);
        auto* channel = new QWebChannel(this);
        // The page's script finds the object under this registered name; a start script that uses
        // the channel has to ask for the same one.
        channel->registerObject(QStringLiteral("orquilExternal"), new ExternalObject(owner, this));
        m_page->setWebChannel(channel);
        // Qt's client side of the web channel, kept to be put before every start script. If the
        // resource cannot be opened the text stays empty and the start script runs without it.
        QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
        if (channelScript.open(QIODevice::ReadOnly))
            m_channelScript = QString::fromUtf8(channelScript.readAll());
        connect(m_page, &QWebEnginePage::loadFinished, this, [owner](bool ok) { owner->LoadFinished(ok); });
        connect(m_page, &QWebEnginePage::loadProgress, this, [owner](int percent) { owner->LoadProgress(percent); });
        connect(m_page, &QWebEnginePage::loadStarted, this, [owner] { owner->LoadStarted(); });
    }

    QWidget* Widget() override { return this; }
    void SetUrl(const QUrl& address) override { setUrl(address); }
    QUrl Url() const override { return m_page->url(); }

    void SetStartScript(const QString& source, bool runsOnSubFrames) override
    {
        // The collection accepts several scripts of one name, so without this removal the old
        // script would run beside the new one. The loop walks the list find returned, not the
        // collection being changed.
        for (const QWebEngineScript& old : m_page->scripts().find(kStartScriptName))
            m_page->scripts().remove(old);
        QWebEngineScript script;
        script.setName(kStartScriptName);
        // Runs before the page's own scripts, and in their world, so that what the source defines
        // is there when they start.
        script.setInjectionPoint(QWebEngineScript::DocumentCreation);
        script.setWorldId(QWebEngineScript::MainWorld);
        script.setRunsOnSubFrames(runsOnSubFrames);
        // The channel script goes first because the source may use the names it defines.
        script.setSourceCode(m_channelScript + source);
        m_page->scripts().insert(script);
    }

    void RunScript(const QString& source, std::function<void(const QVariant&)> done) override
    {
        if (done)
            m_page->runJavaScript(source, std::move(done));
        else
            m_page->runJavaScript(source);
    }

    void Reload() override { reload(); }
    void Back() override { back(); }
    void Forward() override { forward(); }
    void AllowRemoteUrlsForLocalPages() override
    {
        settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    }
    // The page was made without a profile of its own and so uses the default one; the agent
    // changes for other pages on that profile too.
    void SetUserAgent(const QString& agent) override { m_page->profile()->setHttpUserAgent(agent); }

private:
    GuardedPage* m_page = nullptr;
    QString m_channelScript;
};

} // namespace
} // namespace orquil::web

// C linkage keeps the symbol's name unmangled, so it can be looked up as kCreateEngineViewName.
// The parent widget owns the result.
extern "C" __attribute__((visibility("default"))) orquil::web::IEngineView*
OrquilCreateEngineView(QWidget* parent, orquil::web::IEngineOwner* owner)
{
    // A lookup by name carries no type, so a signature that drifts from the shared header has to
    // fail here, at compile time.
    static_assert(std::is_same_v<decltype(&OrquilCreateEngineView), orquil::web::CreateEngineViewFunction>);
    return new orquil::web::EngineView(parent, owner);
}
