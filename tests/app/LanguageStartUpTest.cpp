/*
 * Checks how start-up gets from a language setting to a loaded bundle: the number is read for one
 * executable path, turned into a path below that executable's directory, and the bundle found
 * there is loaded before the main window takes its title from it. The first two tests work on path
 * values alone. The last one lays out a real directory, and it unloads the first bundle before it
 * tries a language that has none, because the loaded bundle is state of the whole process.
 */
#include "app/LanguageStartUp.h"
#include "app/CMainWindow.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "tests/app/AppTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLocale>

namespace fs = std::filesystem;
using namespace orquil::app;

namespace {

const fs::path kProgram = "/opt/orquil/bin/OrquilVantor7";

} // namespace

TEST(LanguageStartUp, ResourceLangIDIsReadForThisExecutableWithDefault1033)
{
    EXPECT_EQ(ReadResourceLangID(kProgram), u"1033") << "no key at all";
    // The file name is the same and only the directory differs, so the setting must be kept by
    // full path.
    ASSERT_EQ(orquil::test::SetResourceLangID("/elsewhere/OrquilVantor7", u"1031"), ERROR_SUCCESS);
    EXPECT_EQ(ReadResourceLangID(kProgram), u"1033") << "another executable's value";
    ASSERT_EQ(orquil::test::SetResourceLangID(kProgram, u"1031"), ERROR_SUCCESS);
    EXPECT_EQ(ReadResourceLangID(kProgram), u"1031");
}

TEST(LanguageStartUp, OnlyALanguageNumberMakesABundlePath)
{
    EXPECT_EQ(LanguageBundlePath(kProgram, u"1033"), fs::path("/opt/orquil/bin/lang/1033/OrquilVantor7.rcc"));
    EXPECT_EQ(LanguageBundlePath(kProgram, u"65535"), fs::path("/opt/orquil/bin/lang/65535/OrquilVantor7.rcc"));
    // With the two good values above, this fixes the range at 1 to 65535: 0 and 65536 are both
    // refused. Text such as "../1033" would otherwise lead out of the lang directory.
    for (std::u16string_view bad :
         {u"", u"0", u"65536", u"123456", u"10 33", u"../1033", u"1033/..", u"/tmp", u"-1033", u"1033\n"}) {
        SCOPED_TRACE(orquil::text::Utf16ToUtf8(bad));
        EXPECT_FALSE(LanguageBundlePath(kProgram, bad));
    }
    EXPECT_FALSE(LanguageBundlePath("OrquilVantor7", u"1033")) << "a relative executable path";
}

TEST(LanguageStartUp, MainWindowIsTitledFromTheStringTable)
{
    // The real bundle, placed beside a program path as start-up expects it.
    orquil::test::ScopedTempDir dir;
    const fs::path program = dir.path() / "OrquilVantor7";
    fs::create_directories(dir.path() / "lang" / "1033");
    fs::copy_file(fs::path(ORQUIL_LANG_DIR) / "1033" / "OrquilVantor7.rcc",
                  dir.path() / "lang" / "1033" / "OrquilVantor7.rcc");
    // No setting has been written for this path yet, so the default 1033 picks the bundle copied
    // above.
    ASSERT_TRUE(LoadLanguageLibrary(program));
    EXPECT_EQ(orquil::lang::GetBundleLanguage(), 1033);
    EXPECT_EQ(QLocale().name(), "en_US");

    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv); // lives until the process ends
    {
        // The inner block destroys the window before the bundle is unloaded.
        CMainWindow window;
        EXPECT_EQ(window.windowTitle(), "Orquil Vantor 7");
        EXPECT_TRUE(IsWindow(window.GetSafeHwnd()));
        EXPECT_EQ(orquil::window::GetWindowObject(window.GetSafeHwnd()), &window);
        window.show();
        EXPECT_FALSE(window.grab().toImage().isNull());
    }
    // Without this unload, the last check could not tell a failed load from a bundle still there
    // from before.
    orquil::lang::UnloadBundle();

    // A language whose bundle is not there: start-up cannot go on.
    ASSERT_EQ(orquil::test::SetResourceLangID(program, u"1031"), ERROR_SUCCESS);
    EXPECT_FALSE(LoadLanguageLibrary(program));
    EXPECT_FALSE(orquil::lang::IsBundleLoaded());
}
