#pragma once
// What the hosted page's control and the browser engine module say to each other. The engine and
// its libraries are large, so the program does not link them: the module beside the programs is
// opened when the first web view is made (CWebViewerCtrl), and only this header is shared.
//
// The module holds no policy: which addresses may show, the external object's calls and the
// script waits stay with the control; the module only drives the engine and reports back.

#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace orquil::web {

/// What the engine's page asks of and tells the control that owns it.
class IEngineOwner {
public:
    /// Whether the page may follow the address; false cancels it.
    virtual bool AcceptNavigation(const QUrl& address, bool isMainFrame) = 0;
    /// A window the page opened: its first address goes to the desktop browser.
    virtual void OpenOutside(const QUrl& address) = 0;
    /// A page whose certificate the engine does not trust: its certificates (DER, the server's own
    /// first), whether the engine's only fault was an authority it does not know, and its reason.
    /// True shows the page; false refuses it.
    virtual bool AcceptCertificate(const QUrl& address, const std::vector<std::string>& chain, bool unknownAuthority,
                                   const QString& reason) = 0;
    /// A call of the page's external object.
    virtual QVariant CallExternal(const QString& name, const QVariantList& args) = 0;
    virtual void ShowAlert(const QString& message) = 0;
    virtual void LoadStarted() = 0;
    virtual void LoadProgress(int percent) = 0;
    virtual void LoadFinished(bool ok) = 0;

protected:
    ~IEngineOwner() = default;
};

/// The engine's view of one page. Its widget is a child of the widget it was made in, which
/// deletes it; the view ends with its widget.
class IEngineView {
public:
    virtual QWidget* Widget() = 0;
    virtual void SetUrl(const QUrl& address) = 0;
    virtual QUrl Url() const = 0;
    /// The script run as each document starts (after the web channel's own), replacing any earlier.
    virtual void SetStartScript(const QString& source, bool runsOnSubFrames) = 0;
    /// Runs the script in the page; done (if any) gets its value once the page answered.
    virtual void RunScript(const QString& source, std::function<void(const QVariant&)> done) = 0;
    virtual void Reload() = 0;
    virtual void Back() = 0;
    virtual void Forward() = 0;
    /// Lets local pages load remote addresses (the map page's tiles).
    virtual void AllowRemoteUrlsForLocalPages() = 0;
    /// The user agent of the engine's shared profile.
    virtual void SetUserAgent(const QString& agent) = 0;

protected:
    ~IEngineView() = default;
};

/// The module's entry point: a view made inside parent, reporting to owner.
using CreateEngineViewFunction = IEngineView* (*)(QWidget* parent, IEngineOwner* owner);
inline constexpr char kCreateEngineViewName[] = "OrquilCreateEngineView";
/// The module's file, beside the programs.
inline constexpr char kEngineModuleName[] = "OrquilWebView.so";

} // namespace orquil::web
