// What the frames do for the start-up panel and the Help menus: the Manage frame's catalogue
// commands and scheme update, the commands that open the panel, the first frame's automatic
// opening, the web links of both frames, and the panel's host over real frames.

#include "FramesTestSupport.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include "app/frames/StartupWizardShell.h"
#include "core/CFeatureTable.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "ui/dialogs/DialogServices.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

namespace orquil::test {
namespace {

// Adds one thing to the shared frame fixture: the shell opener installed by a test is taken out
// again afterwards, because that setting belongs to the dialogs library and not to the frames
// under test.
class FramesStartupFixture : public FramesFixture {
protected:
    void TearDown() override
    {
        // An opener set by a test captures a vector local to the test body, and that vector is
        // already gone when TearDown runs. It is cleared before the base class tears down, so
        // nothing that still happens there can call it.
        orquil::dialogs::SetShellOpenerForTest({});
        FramesFixture::TearDown();
    }
};

// A folder given at start is listed while the frame is made, before it is shown; the frame ends up
// on that folder as a frame browsed there once shown does, and a folder without an entry leaves the
// new frame on nothing, as a browse there would.
TEST_F(FramesStartupFixture, AFrameMadeOnAFolderIsOnItBeforeItShowsAsAFrameBrowsedThereLater)
{
    ScopedTempDir dir;
    // This data manager is local to the body, so it is destroyed before TearDown runs. The frames
    // that use it must therefore be closed inside the test.
    CDataManager data((dir.path() / "Catalog").u16string(), u"ORQVTAG", 0);
    data.SetCatalogCreator([](const std::u16string&) { return 513; });
    data.InitRootsAndOnline();
    const std::filesystem::path trip = dir.path() / "Trip";
    std::filesystem::create_directories(trip);
    for (const char* name : {"a.jpg", "b.jpg"})
        WriteFile(trip / name, "x");
    const std::u16string folder = orquil::text::Utf8ToUtf16(trip.string());

    // The first frame makes the family's data manager; every frame then works on the one data side.
    CBrowser* later = app->NewBrowserFrame({}, false);
    ASSERT_NE(later, nullptr);
    for (auto& [path, manager] : host.managers)
        manager->dataSide = &data;
    // No entry was given, so the scope starts empty and the single entry found later can only come
    // from BrowseEntries.
    EXPECT_EQ(later->GetScope().GetCount(), 0);
    const DirEntryRefCountPtr entry = later->GetFrameDataManager()->GetEntryFromPath(folder);
    ASSERT_FALSE(entry.IsNull());
    CDirRefTable scope;
    scope.Add(entry);
    later->BrowseEntries(scope);

    CBrowser* early = app->NewBrowserFrameOnFolder(folder);
    ASSERT_NE(early, nullptr);
    // The frame is still hidden while its scope is already filled, which shows that the folder was
    // listed during creation and not on the first show.
    EXPECT_FALSE(early->isVisible());
    ASSERT_EQ(early->GetScope().GetCount(), 1);
    EXPECT_EQ(early->GetScope().GetAt(0)->GetPath(), later->GetScope().GetAt(0)->GetPath());
    EXPECT_EQ(early->windowTitle(), later->windowTitle());

    // Without a data side the same folder has no entry any more, which is the failing case for the
    // next frame. It also leaves no family manager pointing at the local data manager.
    for (auto& [path, manager] : host.managers)
        manager->dataSide = nullptr;
    CBrowser* nowhere = app->NewBrowserFrameOnFolder(folder);
    ASSERT_NE(nowhere, nullptr);
    EXPECT_EQ(nowhere->GetScope().GetCount(), 0);

    // Close the three frames and run the events this queues while the local data manager still
    // exists.
    for (CBrowser* frame : {later, early, nowhere})
        app->OnBrowserFrameClose(frame);
    ProcessEvents();
}

TEST_F(FramesStartupFixture, HelpCommandsOpenTheSameAddressInBothFrames)
{
    // The addresses behind the commands come from the loaded bundle, so the test loads one of its
    // own, in which command 2023 leads to the address expected below.
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_WEBLINKS_BUNDLE));
    std::vector<std::u16string> opened;
    // The opener records the target and reports success. The target arrives as a view, so it is
    // copied into a string that outlives the call.
    orquil::dialogs::SetShellOpenerForTest([&opened](HWND, std::u16string_view target) {
        opened.emplace_back(target);
        return TRUE;
    });
    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    Viewer* viewer = app->NewViewerFrame(true);
    ASSERT_NE(viewer, nullptr);
    // Each pair holds the command id for the Manage frame and the one for the viewer. Only the
    // first differs: 2023 in the browser is 2294 in the viewer.
    const std::tuple<WORD, WORD> pairs[] = {{2023, 2294},   {21683, 21683}, {21684, 21684}, {21685, 21685},
                                            {22147, 22147}, {22560, 22560}, {22561, 22561}};
    for (const auto& [inBrowser, inViewer] : pairs) {
        opened.clear();
        SendMessageW(browser->GetSafeHwnd(), WM_COMMAND, inBrowser, 0);
        const std::vector<std::u16string> fromBrowser = opened;
        opened.clear();
        SendMessageW(viewer->GetSafeHwnd(), WM_COMMAND, inViewer, 0);
        EXPECT_EQ(opened, fromBrowser) << inBrowser;
    }
    // Two empty lists would also count as equal in the loop above, so one command is sent again
    // and compared with a literal address.
    opened.clear();
    SendMessageW(browser->GetSafeHwnd(), WM_COMMAND, 2023, 0);
    EXPECT_EQ(opened, std::vector<std::u16string>{u"https://example.org/support"});
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANG_DIR "/1033/OrquilVantor7.rcc"));
}

TEST_F(FramesStartupFixture, ManageFrameRecordsTheCatalogueCommandsAndSchemeUpdate)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    SendMessageW(browser->GetSafeHwnd(), WM_COMMAND, DATABASE_CONVERTDATABASE, 0);
    SendMessageW(browser->GetSafeHwnd(), WM_COMMAND, DATABASE_CATALOGFILES, 0);
    // The catalogue command is sent twice, once allowed and once not. Only the first may be
    // counted, so the expected total is 1.
    browser->SetCatalogFilesAllowed(false);
    SendMessageW(browser->GetSafeHwnd(), WM_COMMAND, DATABASE_CATALOGFILES, 0);
    browser->NotifyUpdate(kSchemeChangedUpdate);
    EXPECT_EQ(browser->Calls().convertDatabaseCommands, 1);
    EXPECT_EQ(browser->Calls().catalogFilesCommands, 1);
    EXPECT_EQ(browser->Calls().schemeUpdates, 1);
}

TEST_F(FramesStartupFixture, FrameCommandsOpenThePanelWithTheirFlags)
{
    std::vector<std::tuple<HWND, int, int>> requests;
    app->SetStartupWizardOpener(
        [&requests](HWND frame, int viewer, int found) { requests.emplace_back(frame, viewer, found); });
    std::vector<CBrowser*> created;
    // The hook has to be set before the frame is made, because it runs within NewBrowserFrame. It
    // must report that frame exactly once.
    app->SetBrowserCreatedHook([&created](CBrowser* browser) { created.push_back(browser); });
    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(created, std::vector<CBrowser*>{browser});
    Viewer* viewer = app->NewViewerFrame(true);
    SendMessageW(browser->GetSafeHwnd(), WM_COMMAND, ID_BROWSER_STARTUP_WIZARD, 0);
    SendMessageW(viewer->GetSafeHwnd(), WM_COMMAND, ID_VIEWER_STARTUP_WIZARD, 0);
    ASSERT_EQ(requests.size(), 2u);
    // A request carries the window that asked, then 0 for the Manage frame or 1 for the viewer,
    // then the found flag, which is 0 for both menu commands.
    EXPECT_EQ(requests[0], std::make_tuple(browser->GetSafeHwnd(), 0, 0));
    EXPECT_EQ(requests[1], std::make_tuple(viewer->GetSafeHwnd(), 1, 0));
}

TEST_F(FramesStartupFixture, PanelHostReachesTheFramesAndTheGlobalGroup)
{
    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    Viewer* viewer = app->NewViewerFrame(true);
    CGlobalOptions globalGroup(u"Software\\ZEL Systems\\Orquil Vantor\\70");
    LockedSharedRef<CGlobalOptions> global(&globalGroup);
    std::vector<int> applied;
    CFramesStartupWizardHost host(
        *app, [&global] { return global; }, [&applied](int scheme) { applied.push_back(scheme); });

    // Start from 7, a value the getter would not give, so that reading 1 proves the option was
    // written to the variable.
    DWORD show = 7;
    ASSERT_TRUE(host.GetShowStartupWizard(show));
    EXPECT_EQ(show, 1u);
    host.SetShowStartupWizard(0);
    EXPECT_EQ(globalGroup.ShowStartupWizard, 0u);

    // Take the counts first and compare with one more afterwards, so colour changes already
    // counted while the frames were made do not matter.
    const int browserColours = browser->Calls().sysColorChanges;
    const int viewerColours = viewer->Calls().sysColorChanges;
    host.ColorSchemeChanged(1, FALSE);
    EXPECT_EQ(applied, std::vector<int>{1});
    EXPECT_EQ(browser->Calls().sysColorChanges, browserColours + 1);
    EXPECT_EQ(viewer->Calls().sysColorChanges, viewerColours + 1);
    EXPECT_EQ(browser->Calls().schemeUpdates, 1);

    host.RunConvertDatabase(browser->GetSafeHwnd());
    EXPECT_EQ(browser->Calls().convertDatabaseCommands, 1);
    // With the feature on, the answers below differ only by the window asked about and by the
    // frame's own permission: yes for the Manage frame, no for a viewer's window, no once the
    // frame disallows it.
    SetFeatureEnabled(23, TRUE);
    EXPECT_TRUE(host.CanRunCatalogFiles(browser->GetSafeHwnd()));
    EXPECT_FALSE(host.CanRunCatalogFiles(viewer->GetSafeHwnd()));
    browser->SetCatalogFilesAllowed(false);
    EXPECT_FALSE(host.CanRunCatalogFiles(browser->GetSafeHwnd()));

    // A host given empty callbacks has no options to read, so the getter reports failure. The
    // other two calls have no result to check; they only have to return.
    CFramesStartupWizardHost without(*app, {}, {});
    EXPECT_FALSE(without.GetShowStartupWizard(show));
    without.SetShowStartupWizard(1);
    without.ColorSchemeChanged(2, TRUE);
}

} // namespace
} // namespace orquil::test
