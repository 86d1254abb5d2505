#pragma once
// The hosted web page of the online services: a browser engine view whose page reaches the
// program through `window.external`, and whose script the program calls and waits for.
//
// The view navigates only to local pages and to the origin of the page it was opened on; any
// other address opens in the desktop browser, so a foreign page never gets the bridge.
//
// The browser engine itself is in a module opened with the first control (WebEngineView.h), so a
// program that shows no web page never loads it. When the module cannot be opened the control
// says so in its area, shows no page and its calls fail.

#include "platform/web/IScriptHost.h"
#include "platform/web/WebEngineView.h"

#include <QLabel>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CWebViewerCtrl : public QWidget, public IScriptHost, private orquil::web::IEngineOwner {
public:
    /// A call of the page's external object: its name and arguments as the page gave them.
    using ExternalHandler = std::function<QVariant(const QString& name, const QVariantList& args)>;

    explicit CWebViewerCtrl(QWidget* parent = nullptr);
    ~CWebViewerCtrl() override;

    /// The page's external object; replaces any earlier one.
    void SetExternal(ExternalHandler handler);
    /// Opens the address and makes its origin the one the view may return to.
    void Navigate(const QUrl& address);
    QUrl GetLocation() const;
    /// Whether the view may show the address itself (a local page or the opened page's origin).
    bool IsAllowedAddress(const QUrl& address) const;
    /// Addresses the view refused and handed to the desktop browser; tests replace the opener.
    void SetExternalOpener(std::function<void(const QUrl&)> opener);
    /// A further origin (scheme, host and port) the view may show besides the opened page's; its pages
    /// reach the external object too. Only its own scheme counts: a trusted https origin does not
    /// make the host's plain http pages trusted.
    void AddTrustedOrigin(const QUrl& origin);
    /// Decides on a page whose certificate the engine refused only for an authority it does not
    /// know: true (reason untouched) shows it, false (with the reason) refuses it. Without a check,
    /// and for every other fault of a certificate, the page is refused.
    using CertificateCheck =
        std::function<bool(const QUrl& address, const std::vector<std::string>& chain, QString& reason)>;
    void SetCertificateCheck(CertificateCheck check) { m_certificateCheck = std::move(check); }
    /// What the view says in its area in place of the page it last refused for its certificate;
    /// empty once the program navigates again or a page loads.
    QString GetRefusal() const;
    /// The names the page's external object offers besides the map's; only pages the view may show
    /// get the object at all once names are set.
    void SetExternalNames(const QStringList& names);
    /// Local pages only from this folder (and no data: pages), for views whose pages reach the
    /// program; an empty folder lifts the limit.
    void RestrictLocalPages(const QString& folder) { m_localFolder = folder; }
    /// Called before the view follows an address of its main frame; false cancels it.
    void SetBeforeNavigate(std::function<bool(const QUrl&)> check) { m_beforeNavigate = std::move(check); }
    /// Called when a page finished loading (with its address and whether it loaded) and as it loads.
    void SetLoadObserver(std::function<void(const QUrl&, bool ok)> finished, std::function<void(int percent)> progress);
    /// The caption of the page's alert boxes.
    void SetMessageBoxCaption(std::u16string caption) { m_caption = std::move(caption); }
    const std::u16string& GetMessageBoxCaption() const { return m_caption; }
    bool IsLoaded() const { return m_loaded; }

    bool CallScriptFunction(const std::u16string& name, const std::vector<VARIANT>& args,
                            VARIANT* result) override;

    /// Whether the browser engine could be opened; without it the control shows no page.
    bool HasEngine() const { return m_engine != nullptr; }
    /// Runs the script in the page; done (if any) gets its value once the page answered.
    void RunScript(const QString& source, std::function<void(const QVariant&)> done = nullptr);
    void Reload();
    void Back();
    void Forward();
    /// Lets local pages load remote addresses (the map page's tiles).
    void AllowRemoteUrlsForLocalPages();
    /// The user agent of the engine's shared profile.
    void SetUserAgent(const QString& agent);
    /// Whether drops onto the page reach the page (else the control's parent gets them).
    void SetPageAcceptsDrops(bool accept);

    /// The browser engine module opened for the first control: the one beside the program unless
    /// a test names another (an empty name restores it). A module once opened stays for the process.
    static void SetEngineModule(QString path);

    /// Whether a script call is waiting for its answer anywhere in the process: work that calls a
    /// page waits until it is over.
    static bool IsWaitingForScript();

    /// How long a script call waits for its answer.
    static constexpr int kScriptTimeoutMs = 2000;

private:
    // IEngineOwner
    bool AcceptNavigation(const QUrl& address, bool isMainFrame) override;
    bool DecideNavigation(const QUrl& address, bool isMainFrame);
    void OpenOutside(const QUrl& address) override;
    bool AcceptCertificate(const QUrl& address, const std::vector<std::string>& chain, bool unknownAuthority,
                           const QString& reason) override;
    void ShowRefusal(const QString& text);
    QVariant CallExternal(const QString& name, const QVariantList& args) override;
    void ShowAlert(const QString& message) override;
    void LoadStarted() override;
    void LoadProgress(int percent) override;
    void LoadFinished(bool ok) override;

    orquil::web::IEngineView* m_engine = nullptr;
    /// The script each document of the page starts with, without the web channel's own.
    QString m_startScript;
    ExternalHandler m_handler;
    std::function<void(const QUrl&)> m_opener;
    QUrl m_origin;
    std::vector<QUrl> m_trusted;
    QString m_localFolder;
    std::function<bool(const QUrl&)> m_beforeNavigate;
    CertificateCheck m_certificateCheck;
    /// Says why the last page was refused, in place of the page; hidden while there is none.
    QLabel* m_refusal = nullptr;
    std::function<void(const QUrl&, bool)> m_loadFinished;
    std::function<void(int)> m_loadProgress;
    std::u16string m_caption;
    bool m_loaded = false;
    /// The last main-frame navigation was turned away by the view itself; the page shown stays.
    bool m_refusedNavigation = false;
    bool m_loadedBeforeRefusal = false;
};

/// A script value as the page receives it.
QVariant VariantToScript(const VARIANT& value);
/// A script answer as a tagged value: integral numbers within 32 bits as VT_I4, other numbers as
/// VT_R8, texts as VT_BSTR, truth values as VT_BOOL, anything else empty.
VARIANT ScriptToVariant(const QVariant& value);
