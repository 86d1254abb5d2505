// OrquilVXVantor7: the stand-alone viewer. It shows a double-clicked picture itself, forwards it
// to a viewer that already runs, or hands the command line to the main program.

#include "standalone/viewer/ViewerApp.h"
#include "standalone/viewer/ViewerStartUp.h"
#include "platform/base/MediaBackend.h"
#include "platform/widgets/HiveNotice.h"

#include <QApplication>

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    orquil::ChooseMediaBackend();
    std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
    const std::u16string commandLine = orquil::standalone::CommandLineFromArguments(arguments);
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const orquil::standalone::CViewerPrompts prompts;
    // A settings file found damaged is told once, with the name of the file kept.
    orquil::widgets::InstallHiveNotice();

    std::unique_ptr<COrquilVelquoApp> app;
    orquil::standalone::ViewerRun run;
    run.initialise = [&] {
        app = std::make_unique<COrquilVelquoApp>(nullptr, commandLine);
        return app->InitInstance();
    };
    run.canShow = [](const std::u16string& path) { return orquil::standalone::ViewerCanShowFile(path); };
    run.run = [&] {
        app->CreateFrame();
        app->RunMessageLoop();
    };
    run.exit = [&] { app.reset(); };
    return orquil::standalone::RunViewerStartUp(commandLine, run);
}
