// OrquilVantor7: the application object runs the program from start-up to exit.

#include "app/LanguageStartUp.h"
#include "app/ProgramStartUp.h"
#include "manage/CFramePaneBar.h"
#include "platform/base/MediaBackend.h"
#include "platform/widgets/HiveNotice.h"

#include <QApplication>

#include <unistd.h>

int main(int argc, char** argv)
{
    // Without its language nothing can be shown, not even an error: end quietly, before the
    // window system is even asked for.
    if (!orquil::app::LoadLanguageLibrary(orquil::app::ExecutablePath()))
        return 1;

    const std::u16string commandLine = CProgramStartUp::CommandLineOf(argc, argv);
    // The map pane's browser engine cannot sandbox its page processes under root; there it runs
    // them without.
    if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX"))
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    orquil::ChooseMediaBackend();
    // The map pane's browser engine shares its drawing contexts with the windows.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    CGeoTagMapBar::EnableMapWindow(true);
    QApplication::setQuitOnLastWindowClosed(false);

    CProgramStartUp program;
    // A settings file found damaged is told once, with the name of the file kept.
    orquil::widgets::InstallHiveNotice();
    int exitCode = 1;
    if (program.Start(commandLine))
        exitCode = application.exec();
    // A run that could not use its catalogue ends with the code the exit gives.
    const int exitInstanceCode = program.Exit();
    return exitInstanceCode != 0 ? exitInstanceCode : exitCode;
}
