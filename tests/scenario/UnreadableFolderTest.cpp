// Bad input on the day's folder: it is made unreadable while the program shows it. The program
// keeps working, says which folder it could not read and why, keeps what the window showed, and
// lists the folder again once it reads. File permissions only hold for a user other than root, so
// the program runs in a second copy of this test program that gives up root first.
#include "app/COrquilApp.h"
#include "app/LanguageStartUp.h"
#include "app/ProgramStartUp.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/WindowFunctions.h"
#include "platform/window/WindowMessages.h"
#include "tests/scenario/DayTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using namespace orquil::test::day;

namespace {

constexpr const char* kRootVariable = "ORQUIL_UNREADABLE_ROOT";
// Every picture of the day's folder with a thumbnail (the hidden one is left out).
constexpr int kThumbnailed = 61;

QWidget* WindowOn(const fs::path& folder)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle().toStdString() == FrameTitle(folder))
            return window;
    return nullptr;
}

/// Picks View > Refresh from the frame's menu bar, as a user does.
bool ChooseRefresh(QWidget* frame)
{
    for (QMenuBar* bar : frame->findChildren<QMenuBar*>())
        for (QAction* top : bar->actions()) {
            if (!top->menu() || top->text().remove(QLatin1Char('&')) != QStringLiteral("View"))
                continue;
            for (QAction* item : top->menu()->actions()) {
                const QString text = item->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
                if (text == QStringLiteral("Refresh") && item->isEnabled()) {
                    item->trigger();
                    return true;
                }
            }
        }
    return false;
}

/// Gives the tree to the unprivileged user the second copy runs as.
void GiveToNobody(const fs::path& top)
{
    ASSERT_EQ(::chown(top.c_str(), 65534, 65534), 0);
    for (const auto& item : fs::recursive_directory_iterator(top))
        ASSERT_EQ(::lchown(item.path().c_str(), 65534, 65534), 0) << item.path();
}

TEST(UnreadableFolder, TheProgramSaysWhatItCouldNotReadAndKeepsWhatItShowed)
{
    if (orquil::test::RunInChild([] { return orquil::test::DropPrivileges() ? 0 : 77; }) != 0)
        GTEST_SKIP() << "cannot give up root here";
    orquil::test::ScopedTempDir dir;
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    fs::copy(ORQUIL_DAY_FOLDER, dir.path() / "Summer day", fs::copy_options::recursive);
    fs::create_directories(dir.path() / "home");
    GiveToNobody(dir.path());

    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    environment.push_back(std::string(kRootVariable) + "=" + dir.path().string());
    std::vector<char*> envp;
    for (std::string& e : environment)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string self = orquil::test::SelfExecutable().string();
    std::string filter = "--gtest_filter=UnreadableFolder.DISABLED_AsAnotherUser";
    std::string disabled = "--gtest_also_run_disabled_tests";
    char* argv[] = {self.data(), filter.data(), disabled.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()), 0);
    EXPECT_EQ(orquil::test::WaitForExit(pid), 0) << "the second copy's failures are above";
    // Whatever the second copy did, the folder reads again for the clean-up.
    ::chmod((dir.path() / "Summer day").c_str(), 0755);
}

// The second copy: runs only when the test above starts it.
TEST(UnreadableFolder, DISABLED_AsAnotherUser)
{
    const char* root = std::getenv(kRootVariable);
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(orquil::test::DropPrivileges());
    const fs::path top = root;
    const fs::path day = top / "Summer day";
    const fs::path home = top / "home";
    for (const auto& [name, value] : {std::pair{"ORQUIL_HOME", home}, std::pair{"HOME", home},
                                      std::pair{"XDG_CONFIG_HOME", home / "config"},
                                      std::pair{"XDG_DATA_HOME", home / "data"},
                                      std::pair{"XDG_RUNTIME_DIR", home / "runtime"}})
        ::setenv(name, value.c_str(), 1);
    fs::create_directories(home / "runtime");
    ::chmod((home / "runtime").c_str(), 0700);

    static int argc = 1;
    static char name[] = "test_scenario";
    static char* args[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, args);
    QApplication::setQuitOnLastWindowClosed(false);
    orquil::app::LoadLanguageLibrary(ORQUIL_PROGRAM);
    UserAnswers answers;

    CProgramStartUp program;
    std::string arg0 = "OrquilVantor7";
    std::string folder = day.string();
    char* commandLine[] = {arg0.data(), folder.data(), nullptr};
    program.App().SetExecutablePath(ORQUIL_PROGRAM);
    ASSERT_TRUE(program.Start(CProgramStartUp::CommandLineOf(2, commandLine)));
    QWidget* frame = nullptr;
    PumpUntil([&] { return (frame = WindowOn(day)) != nullptr; });
    ASSERT_NE(frame, nullptr) << "no window shows the folder";
    frame->showNormal();
    frame->resize(2000, 1500);
    std::vector<QRect> shown;
    PumpUntil([&] { return (shown = FindThumbnails(frame->grab().toImage())).size() >= kThumbnailed; });
    ASSERT_EQ(static_cast<int>(shown.size()), kThumbnailed);
    const std::size_t dialogsBefore = answers.DialogTexts().size();
    const std::vector<std::string> files = FileNames(day);

    // The folder goes unreadable under the window; the user refreshes.
    ASSERT_EQ(::chmod(day.c_str(), 0), 0);
    ASSERT_TRUE(ChooseRefresh(frame)) << "no enabled View > Refresh";
    ASSERT_TRUE(PumpUntil([&] { return answers.DialogTexts().size() > dialogsBefore; }))
        << "nothing said the folder could not be read";
    const QString said = answers.DialogTexts().back();
    EXPECT_TRUE(said.contains(QString::fromStdString(day.string()))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("Permission denied"))) << said.toStdString();
    QCoreApplication::processEvents();
    EXPECT_EQ(static_cast<int>(FindThumbnails(frame->grab().toImage()).size()), kThumbnailed)
        << "the window lost what it showed of the folder";

    // Readable again, with a picture more, a refresh lists it whole and says nothing more.
    ASSERT_EQ(::chmod(day.c_str(), 0755), 0);
    EXPECT_EQ(FileNames(day), files) << "every file is still there";
    fs::copy_file(day / "IMG_0001.jpg", day / "IMG_0001 copy.jpg");
    const std::size_t dialogsAfter = answers.DialogTexts().size();
    // Two refreshes are half a second apart: the gate's timer is fired as its period would.
    auto* window = dynamic_cast<CWindowBase*>(frame);
    ASSERT_NE(window, nullptr);
    SendMessageW(window->GetSafeHwnd(), WM_TIMER, 7, 0);
    ASSERT_TRUE(ChooseRefresh(frame));
    PumpUntil([&] { return (shown = FindThumbnails(frame->grab().toImage())).size() >= kThumbnailed + 1; });
    EXPECT_EQ(static_cast<int>(shown.size()), kThumbnailed + 1);
    EXPECT_EQ(answers.DialogTexts().size(), dialogsAfter);

    QTimer::singleShot(0, frame, [frame] { frame->close(); });
    QTimer hung;
    hung.setSingleShot(true);
    QObject::connect(&hung, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    hung.start(std::chrono::milliseconds(kHungLimit));
    EXPECT_EQ(QApplication::exec(), 0);
    program.Exit();
}

} // namespace
