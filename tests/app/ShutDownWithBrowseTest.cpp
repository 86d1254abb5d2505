// Shut-down while a Manage frame browses a folder of pictures: the program's own frames, data
// manager and browse-and-scan managers, started from the command line, end with no worker left
// touching what exit frees (run under ASan and TSan as well).
#include "app/COrquilApp.h"
#include "app/frames/ComponentManagerHostAdapter.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "tests/support/PumpUntil.h"

#include "core/RegistrySettings.h"
#include "platform/base/Text.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Makes the one QApplication that the tests here share. It is never deleted, and each test calls
// this first because widgets need it. The platform name is set before the object is constructed,
// as Qt reads it at that moment.
QApplication& ShutDownTestApp()
{
    static int argc = 1;
    static char name[] = "test_app_shutdown";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

using orquil::test::PumpUntil;

/// The program starts on the catalogue file given.
void UseCatalogue(const fs::path& dbin)
{
    // The tests write this value before InitInstance, so that start-up finds it.
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
    key.WriteString(u"DBFile", orquil::text::Utf8ToUtf16(dbin.string()).c_str());
}

// Ends the program twice over the same folder, once straight after start-up and once when a browse
// has finished, so that exit meets the workers at different stages.
TEST(ShutDownWithBrowse, ExitWhileTheFamilysWorkersRun)
{
    ShutDownTestApp();
    orquil::test::ScopedTempDir dir;
    const fs::path pictures = dir.path() / "Holiday pictures";
    fs::create_directories(pictures);
    // Forty pictures give the workers enough to do for exit to come in the middle of it.
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(orquil::test::WriteTestJpeg(pictures / ("img" + std::to_string(i) + ".jpg"), 640, 480, i));
    fs::create_directories(dir.path() / "Catalogs" / "Main");
    UseCatalogue(dir.path() / "Catalogs" / "Main.dbin");
    orquil::window::CScriptedPromptService prompts;
    // Declared after the service it installs, and before the application, so the application goes
    // first, then this object, then the service.
    orquil::window::CScopedPromptService installed(&prompts);

    struct Case {
        const char* when;
        bool waitForScan; // the listing ended and the scan of its job started
    };
    for (const Case& c : {Case{"while listing", false}, Case{"while scanning", true}}) {
        SCOPED_TRACE(c.when);
        COrquilApp app;
        // The test runs in a binary of its own, so the program's path is set by hand before
        // InitInstance.
        app.SetExecutablePath(fs::path(ORQUIL_BIN_DIR) / "OrquilVantor7");
        // The quotes keep "Holiday pictures" together as one argument in spite of its space.
        const std::u16string line = u"\"" + orquil::text::Utf8ToUtf16(pictures.string()) + u"\"";
        ASSERT_TRUE(app.InitInstance(line));
        ASSERT_EQ(app.CountBrowserFrames(), 1) << "a folder opens a Manage frame";
        CBrowser* browser = app.GetBrowserList().front();
        ASSERT_EQ(browser->GetScope().GetCount(), 1) << "browsing the folder";
        // In the other case the test pumps no events between InitInstance and ExitInstance, so the
        // browse is cut off early.
        if (c.waitForScan) {
            ASSERT_TRUE(PumpUntil([&] { return browser->Calls().browsesFinished > 0; }));
        }
        // The browser pointer must not be used from here on: the checks below expect no frame to
        // be left.
        app.ExitInstance();
        EXPECT_EQ(app.CountBrowserFrames(), 0);
        EXPECT_EQ(app.GetFamilies().GetCount(), 0);
        EXPECT_EQ(app.GetCurrentDataManager(), nullptr);
        // Delivers whatever was still posted during exit, so that an event for an object already
        // freed would show up here, while the case is still being traced.
        QCoreApplication::processEvents();
    }
}

TEST(ShutDownWithBrowse, AFileOnTheCommandLineReachesAViewerOfTheFamilies)
{
    ShutDownTestApp();
    orquil::test::ScopedTempDir dir;
    const fs::path picture = dir.path() / "one picture.jpg";
    ASSERT_TRUE(orquil::test::WriteTestJpeg(picture, 64, 48));
    UseCatalogue(dir.path() / "Main.dbin");
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService installed(&prompts);
    COrquilApp app;
    app.SetExecutablePath(fs::path(ORQUIL_BIN_DIR) / "OrquilVantor7");
    const std::u16string path = orquil::text::Utf8ToUtf16(picture.string());
    ASSERT_TRUE(app.InitInstance(u"\"" + path + u"\""));
    const std::vector<Viewer*> viewers = app.GetViewerList();
    ASSERT_EQ(viewers.size(), 1u);
    // The path arrives whole and without its quotes.
    EXPECT_EQ(viewers.front()->GetOpenedPaths(), std::vector<std::u16string>{path});
    EXPECT_TRUE(viewers.front()->isVisible());
    // Three routes must lead to the same options: the application, its first viewer and the host
    // adapter.
    EXPECT_EQ(app.GetFirstOptions(), viewers.front()->GetFrameOptions());
    EXPECT_EQ(app.GetHostAdapter()->GetHostOptions(), app.GetFirstOptions()) << "the first frame's options";
    app.ExitInstance();
    EXPECT_EQ(app.GetFamilies().GetCount(), 0);
}

TEST(ShutDownWithBrowse, ShowInBrowserListsTheFilesFolderWithTheFileSelected)
{
    ShutDownTestApp();
    orquil::test::ScopedTempDir dir;
    const fs::path pictures = dir.path() / "Holiday pictures";
    fs::create_directories(pictures);
    // The middle one of three names is picked later, so a list that simply selected its first or
    // last entry would not pass.
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
        ASSERT_TRUE(orquil::test::WriteTestJpeg(pictures / name, 64, 48));
    UseCatalogue(dir.path() / "Main.dbin");
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService installed(&prompts);
    COrquilApp app;
    app.SetExecutablePath(fs::path(ORQUIL_BIN_DIR) / "OrquilVantor7");
    const std::u16string picked = orquil::text::Utf8ToUtf16((pictures / "b.jpg").string());
    ASSERT_TRUE(app.InitInstance(u"/si \"" + picked + u"\""));
    ASSERT_EQ(app.CountBrowserFrames(), 1);
    CBrowser* browser = app.GetBrowserList().front();
    ASSERT_EQ(browser->GetScope().GetCount(), 1);
    // The scope holds the folder, not the file named on the command line.
    EXPECT_EQ(browser->GetScope().GetAt(0)->GetPath(), orquil::text::Utf8ToUtf16(pictures.string()));
    // Asks the browser afresh on each call with a new table, so nothing is carried over from an
    // earlier try. It uses the browser and must not be called after ExitInstance.
    const auto selectedPaths = [&] {
        CDirRefTable selected;
        browser->GetEntries(kSourceFileList, selected, 1);
        std::vector<std::u16string> paths;
        for (int i = 0; i < selected.GetCount(); ++i)
            paths.push_back(selected.GetAt(i)->GetPath());
        return paths;
    };
    // Until the listing has brought the file in, the selection does not match and pumping goes on.
    // A second selected file would make the lists differ as well.
    EXPECT_TRUE(PumpUntil([&] { return selectedPaths() == std::vector<std::u16string>{picked}; }))
        << "the file shown in its folder is the one selected";
    app.ExitInstance();
    EXPECT_EQ(app.GetFamilies().GetCount(), 0);
}

} // namespace
