// OrquilVantor7: start-up until the application shell takes over.

#include "app/CMainWindow.h"
#include "app/LanguageStartUp.h"
#include "core/ui/DisplayProfiles.h"
#include "core/ui/ScreenFunctions.h"
#include "imageio/Image.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/DebugOutput.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CQtPromptService.h"
#include "platform/window/PromptService.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // Without its language nothing can be shown, not even an error: end quietly.
    if (!orquil::app::LoadLanguageLibrary(orquil::app::ExecutablePath()))
        return 1;

    QApplication application(argc, argv);
    const std::u16string title = orquil::lang::LoadString(orquil::app::CMainWindow::kTitleString);
    if (!title.empty())
        QApplication::setApplicationName(QString::fromUtf16(title.data(), static_cast<qsizetype>(title.size())));
    QApplication::setOrganizationName(QStringLiteral("ZEL Systems"));

    // Every XMP read or write needs the toolkit with the program's namespaces; without it the
    // program still browses and views, so a failure only goes to the debug output.
    try {
        RegisterXmpNamespaces();
    } catch (...) {
        OutputDebugStringA("XMP toolkit could not be started\n");
    }
    struct XmpShutDown {
        ~XmpShutDown() { ShutDownXmpToolkit(); }
    } xmpShutDown;
    InstallEmbeddedJpegMakerNoteReader();

    // Displays and their colour profiles come from the window system from here on.
    InstallScreenDisplayProvider();
    orquil::color::InstallDisplayServerProfileProvider();

    orquil::widgets::CQtPromptService prompts;
    orquil::window::CScopedPromptService installed(&prompts);

    orquil::app::CMainWindow window;
    window.show();
    return application.exec();
}
