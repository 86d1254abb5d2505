// The program's side of the first-screen benchmark, a program of its own linked as the program is
// (its libraries and nothing of the benchmark's), so that its peak memory is a start's own: the
// program's start-up on a folder with the home given, the window watched as the least Qt program
// watches its own, the two times and the thumbnails seen printed on the standard output as the least
// Qt program prints them.
//
//   first_screen_ours FOLDER HOME WIDTH HEIGHT

#include "app/COrquilApp.h"
#include "app/LanguageStartUp.h"
#include "app/ProgramStartUp.h"
#include "bench/app/FirstScreenWatch.h"
#include "platform/base/MediaBackend.h"

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace orquil::bench::first_screen;

namespace {

int Side(const char* text)
{
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end && *end == '\0' && value > 0 && value <= 16384 ? static_cast<int>(value) : 0;
}

/// One start of the program on the folder; the times stay negative when it did not get there.
SeenTimes RunProgram(const fs::path& folder, int pictures, const QSize& window,
                     std::chrono::steady_clock::time_point start)
{
    SeenTimes result;
    const fs::path program = fs::path(ORQUIL_BIN_DIR) / "OrquilVantor7";
    if (!orquil::app::LoadLanguageLibrary(program))
        return result;
    // A new user's start-up panel opens over the window: closed as a user closes it.
    QTimer panelCloser;
    QObject::connect(&panelCloser, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget())
            modal->close();
    });
    panelCloser.start(20);
    CProgramStartUp startUp;
    startUp.App().SetExecutablePath(program);
    if (!startUp.Start(u"\"" + folder.u16string() + u"\""))
        return result;
    QWidget* frame = nullptr;
    // The window's title names the folder and the program.
    const std::string title = folder.filename().string() + " - Orquil Vantor 7";
    const auto end = start + kHungLimit;
    while (!frame && std::chrono::steady_clock::now() < end) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->windowTitle().toStdString() == title)
                frame = top;
    }
    if (frame) {
        frame->resize(window);
        QApplication::setActiveWindow(frame);
        QWidget* keyboard = frame->focusWidget();
        MeasureSeen(frame, keyboard ? keyboard : frame, start, pictures, result);
    }
    startUp.Exit();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    const QSize window(argc == 5 ? Side(argv[3]) : 0, argc == 5 ? Side(argv[4]) : 0);
    if (window.isEmpty()) {
        std::fprintf(stderr, "usage: first_screen_ours FOLDER HOME WIDTH HEIGHT\n");
        return 2;
    }
    std::error_code error;
    if (!fs::is_directory(argv[1], error) || !fs::is_directory(argv[2], error)) {
        std::fprintf(stderr, "first_screen_ours: %s or %s is not a folder\n", argv[1], argv[2]);
        return 2;
    }
    // The watcher's count of the folder's pictures, taken before the start: no work of the program's.
    int pictures = 0;
    for (fs::directory_iterator entry(argv[1], error), end; !error && entry != end; entry.increment(error))
        ++pictures;
    if (error) {
        std::fprintf(stderr, "first_screen_ours: cannot list %s: %s\n", argv[1], error.message().c_str());
        return 2;
    }
    // As the program's main does, before any thread starts.
    orquil::ChooseMediaBackend();
    ::setenv("ORQUIL_HOME", argv[2], 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const auto start = std::chrono::steady_clock::now();
    const SeenTimes result = RunProgram(fs::path(argv[1]), pictures, window, start);
    std::printf("%.9g %.9g %d %d %d\n", result.firstScreen, result.wholeFolder, result.firstScreenShown,
                result.mostShown, result.thumbnailsSeen);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
