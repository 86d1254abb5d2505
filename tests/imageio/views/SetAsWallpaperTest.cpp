// The wallpaper command as the user meets it: the message on a desktop it cannot tell, and a
// restore that runs through the progress dialog.

#include "imageio/ui/SetAsWallpaper.h"

#include "core/RegistrySettings.h"

#include "platform/kernel/CommandRunner.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"

#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

namespace {

// Qt allows one application object per process and keeps using argc and argv by reference. All of
// them are therefore static, made on the first call and shared by the tests.
QApplication& App()
{
    static int argc = 1;
    static char name[] = "test_imageio_wallpaper_ui";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

// Notes the program names and reports success without starting anything, so the test leaves the
// real desktop as it is.
class SucceedingRunner : public orquil::CommandRunner {
public:
    orquil::CommandResult Run(const std::string& program, const std::vector<std::string>&, std::string_view) override
    {
        programs.push_back(program);
        orquil::CommandResult result;
        result.started = true;
        result.exitStatus = 0;
        return result;
    }
    std::vector<std::string> programs;
};

} // namespace

TEST(SetAsWallpaper, AnotherDesktopIsToldWhatToDo)
{
    App();
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    ::setenv("XDG_CURRENT_DESKTOP", "Hyprland", 1);
    // The photo does not exist, yet the single message is about the desktop, and the return value
    // 0 says that nothing was set.
    EXPECT_EQ(SetAsWallpaper(nullptr, nullptr, nullptr, u"/nowhere/photo.jpg", nullptr, 0, 1.0, nullptr), 0);
    const auto questions = prompts.Questions();
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].caption, u"Set as Wallpaper");
    EXPECT_NE(questions[0].text.find(u"KDE Plasma"), std::u16string::npos);
}

TEST(SetAsWallpaper, RestoringRunsThroughTheProgressDialog)
{
    App();
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService scoped(&prompts);
    SucceedingRunner runner;
    orquil::CommandRunner* previous = orquil::SetCommandRunner(&runner);
    ::setenv("XDG_CURRENT_DESKTOP", "XFCE", 1);
    // A null path asks for the restore, and 1 reports success.
    EXPECT_EQ(SetAsWallpaper(nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1.0, nullptr), 1);
    // Put back before the checks, because a failing ASSERT leaves the test at once and the global
    // would then point to a runner that is gone.
    orquil::SetCommandRunner(previous);
    EXPECT_TRUE(prompts.Questions().empty());
    ASSERT_FALSE(runner.programs.empty());
    EXPECT_EQ(runner.programs[0], "xfconf-query");
    CRegistrySettings desktop;
    desktop.Open(HKEY_CURRENT_USER, u"Control Panel\\desktop");
    DWORD size = 0;
    // ReadString returns a new array that the caller has to delete. The ASSERT below can leave
    // early without a leak, since it does so just when the pointer is null. After a restore the
    // value is present but empty.
    char16_t* wallpaper = desktop.ReadString(u"Wallpaper", &size);
    ASSERT_NE(wallpaper, nullptr);
    EXPECT_EQ(std::u16string(wallpaper), u"");
    delete[] wallpaper;
}
