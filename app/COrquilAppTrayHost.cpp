/*
 * Lets the tray window act on the application without knowing its type: each ITrayHost call is
 * answered by COrquilApp, the language strings or the plug-in manager. CreateAppTrayHost is the
 * way in, since the class itself is visible only here. The adapter keeps no state beyond a
 * reference to the application, so frames and options are asked for afresh at each call.
 */
#include "app/COrquilAppTrayHost.h"

#include "app/COrquilApp.h"
#include "app/LanguageStartUp.h"
#include "core/FileAssociationCheck.h"

#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "plugins/PlugInManager.h"

#include <QWidget>

namespace {

class CAppTrayHost final : public ITrayHost {
public:
    explicit CAppTrayHost(COrquilApp& application) : m_app(application) {}

    LockedSharedRef<CGlobalOptions> GetGlobalOptions() override { return m_app.GetGlobalOptions(); }
    void BringFramesToFront() override { m_app.BringFramesToFront(); }
    bool CloseAllFrames() override { return m_app.CloseAllFrames(); }

    QWidget* NewBrowserFrame() override
    {
        // A null result means no frame was made, so showing it is skipped and null goes back to
        // the caller.
        CBrowser* browser = m_app.NewBrowserFrame({}, true);
        if (browser)
            browser->ShowNewFrame();
        return browser;
    }

    QWidget* NewViewerFrame() override { return m_app.NewViewerFrame(true); }

    void UpdateViewerTitle(QWidget* viewer) override
    {
        // A new viewer shows no file yet: its caption is the product name.
        const std::u16string name = orquil::lang::LoadString(1034);
        // The length is passed explicitly, and the QString holds its own copy once name is gone.
        viewer->setWindowTitle(QString::fromUtf16(name.data(), static_cast<qsizetype>(name.size())));
    }

    void OpenAboutBox(HWND owner) override { m_app.ShowAboutBox(owner); }

    std::vector<QWidget*> CollectFrames() override
    {
        std::vector<QWidget*> frames;
        m_app.GetAllFrames(frames, false);
        return frames;
    }

    std::vector<QWidget*> CollectVisibleFrames() override
    {
        std::vector<QWidget*> frames;
        m_app.GetShownFrames(frames);
        return frames;
    }

    void RunForwardedRequest(std::u16string_view text) override { m_app.RunForwardedRequest(text); }

    std::filesystem::path GetProgramFolder() override { return orquil::app::ExecutablePath().parent_path(); }

    std::vector<std::string> GetImageMimeTypes() override
    {
        const PlugInManager& plugIns = m_app.GetPlugInManager();
        // Nothing is cached here: each call asks the plug-in manager again about the suffixes.
        return DecoderImageMimeTypes([&](const std::u16string& suffix) { return plugIns.IsDecoderExtension(suffix); });
    }

private:
    // Borrowed, not owned: the application must outlive this host.
    COrquilApp& m_app;
};

} // namespace

std::unique_ptr<ITrayHost> CreateAppTrayHost(COrquilApp& application)
{
    return std::make_unique<CAppTrayHost>(application);
}
