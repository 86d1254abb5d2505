// OrquilVantor7: the application object runs the program from start-up to exit.

#include "app/COrquilApp.h"
#include "app/LanguageStartUp.h"
#include "app/frames/StartupWizardShell.h"
#include "app/services/ShellConstants.h"
#include "app/services/ShellHelpers.h"
#include "core/ui/DisplayProfiles.h"
#include "core/ui/ScreenFunctions.h"
#include "imageio/Image.h"
#include "platform/base/Text.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/widgets/CQtPromptService.h"
#include "platform/widgets/CWnd.h"
#include "platform/window/PromptService.h"
#include "ui/dialogs/AboutBox.h"
#include "ui/dialogs/DialogServices.h"
#include "ui/dialogs/HelpPages.h"
#include "ui/frame/COrquilVisualStyle.h"

#include <QApplication>

namespace {

// The text after the program name, as the program's own command line: arguments that hold a
// space are quoted again so they stay one token.
std::u16string CommandLineOf(int argc, char** argv)
{
    std::u16string line;
    for (int i = 1; i < argc; ++i) {
        const std::u16string argument = orquil::text::Utf8ToUtf16(argv[i]);
        if (!line.empty())
            line += u' ';
        if (argument.find(u' ') != std::u16string::npos || argument.empty())
            line += u'"' + argument + u'"';
        else
            line += argument;
    }
    return line;
}

// The help pages' topic of the main program.
constexpr char16_t kMainHelpTopic[] = u"OrquilVantor7";
constexpr UINT kProductTitleString = 1034;

void ShowProgramAboutBox(HWND owner)
{
    AboutBoxParams params;
    params.parentWindow = orquil::widgets::WidgetFromHandle(owner);
    params.productName = orquil::lang::LoadString(kProductTitleString);
    params.versionString = kProductVersionText;
    params.helpFile = kMainHelpTopic;
    ShowAboutBox(params);
}

} // namespace

int main(int argc, char** argv)
{
    // Without its language nothing can be shown, not even an error: end quietly, before the
    // window system is even asked for.
    if (!orquil::app::LoadLanguageLibrary(orquil::app::ExecutablePath()))
        return 1;

    const std::u16string commandLine = CommandLineOf(argc, argv);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    orquil::widgets::CQtPromptService prompts;
    orquil::window::CScopedPromptService installed(&prompts);

    orquil::dialogs::SetApplicationProfileName(COrquilApp::kProfileName);
    COrquilApp app;
    app.SetColorSchemeLoader([](int) {
        // The application has set the scheme; the style copies its colours: install it the first
        // time, refresh it after.
        if (COrquilVisualStyle* style = COrquilVisualStyle::Active())
            style->OnUpdateSystemColors();
        else
            COrquilVisualStyle::Install();
    });
    app.SetAboutBoxShower(ShowProgramAboutBox);
    app.SetStartupWizardShower([&app](HWND parent, int viewer, int foundDatabase) {
        CFramesStartupWizardHost host(
            app, [&app] { return app.GetGlobalOptions(); },
            [&app](int scheme) { app.LoadColorScheme(static_cast<DWORD>(scheme)); });
        RunStartupWizard(host, app.GetExecutablePath(), app.GetFirstOptions(), parent, viewer,
                         foundDatabase);
    });
    SetHelpOpener([](HWND window) { orquil::dialogs::ShowHelpTopic(window, kMainHelpTopic); });
    int exitCode = 1;
    if (app.InitInstance(commandLine)) {
        InstallEmbeddedJpegMakerNoteReader();
        // Displays and their colour profiles come from the window system from here on.
        InstallScreenDisplayProvider();
        orquil::color::InstallDisplayServerProfileProvider();
        exitCode = application.exec();
    }
    app.ExitInstance();
    return exitCode;
}
