#pragma once
// The hosted web page of the online services: a browser engine view whose page reaches the
// program through `window.external`, and whose script the program calls and waits for.
//
// The view navigates only to local pages and to the origin of the page it was opened on; any
// other address opens in the desktop browser, so a foreign page never gets the bridge.

#include "platform/web/IScriptHost.h"

#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWebEngineView;
class QWebChannel;
class QWebEngineProfile;

namespace orquil::web {
class ExternalObject;
class GuardedPage;
} // namespace orquil::web

class CWebViewerCtrl : public QWidget, public IScriptHost {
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
    /// reach the external object too. http and https of the host count alike.
    void AddTrustedOrigin(const QUrl& origin);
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

    QWebEngineView* View() const { return m_view; }

    /// Whether a script call is waiting for its answer anywhere in the process: work that calls a
    /// page waits until it is over.
    static bool IsWaitingForScript();

    /// How long a script call waits for its answer.
    static constexpr int kScriptTimeoutMs = 2000;

private:
    friend class orquil::web::GuardedPage;
    friend class orquil::web::ExternalObject;
    void OpenOutside(const QUrl& address);
    QVariant CallExternal(const QString& name, const QVariantList& args);

    QWebEngineView* m_view = nullptr;
    orquil::web::GuardedPage* m_page = nullptr;
    QWebChannel* m_channel = nullptr;
    orquil::web::ExternalObject* m_external = nullptr;
    ExternalHandler m_handler;
    std::function<void(const QUrl&)> m_opener;
    QUrl m_origin;
    std::vector<QUrl> m_trusted;
    QString m_localFolder;
    std::function<bool(const QUrl&)> m_beforeNavigate;
    std::function<void(const QUrl&, bool)> m_loadFinished;
    std::function<void(int)> m_loadProgress;
    std::u16string m_caption;
    bool m_loaded = false;
};

/// A script value as the page receives it.
QVariant VariantToScript(const VARIANT& value);
/// A script answer as a tagged value: integral numbers within 32 bits as VT_I4, other numbers as
/// VT_R8, texts as VT_BSTR, truth values as VT_BOOL, anything else empty.
VARIANT ScriptToVariant(const QVariant& value);
