// What the frames do for the start-up panel and the Help menus: the Manage frame's catalogue
// commands and scheme update, the commands that open the panel, the first frame's automatic
// opening, the web links of both frames, and the panel's host over real frames.

#include "FramesTestSupport.h"

#include "app/frames/StartupWizardShell.h"
#include "core/CFeatureTable.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/WindowFunctions.h"
#include "ui/dialogs/DialogServices.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace orquil::test {
namespace {

class FramesStartupFixture : public FramesFixture {
protected:
    void TearDown() override
    {
        orquil::dialogs::SetShellOpenerForTest({});
        FramesFixture::TearDown();
    }
};

TEST_F(FramesStartupFixture, HelpCommandsOpenTheSameAddressInBothFrames)
{
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_WEBLINKS_BUNDLE));
    std::vector<std::u16string> opened;
    orquil::dialogs::SetShellOpenerForTest([&opened](HWND, std::u16string_view target) {
        opened.emplace_back(target);
        return TRUE;
    });
    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    Viewer* viewer = app->NewViewerFrame(true);
    ASSERT_NE(viewer, nullptr);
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
    app->SetBrowserCreatedHook([&created](CBrowser* browser) { created.push_back(browser); });
    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(created, std::vector<CBrowser*>{browser});
    Viewer* viewer = app->NewViewerFrame(true);
    SendMessageW(browser->GetSafeHwnd(), WM_COMMAND, ID_BROWSER_STARTUP_WIZARD, 0);
    SendMessageW(viewer->GetSafeHwnd(), WM_COMMAND, ID_VIEWER_STARTUP_WIZARD, 0);
    ASSERT_EQ(requests.size(), 2u);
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

    DWORD show = 7;
    ASSERT_TRUE(host.GetShowStartupWizard(show));
    EXPECT_EQ(show, 1u);
    host.SetShowStartupWizard(0);
    EXPECT_EQ(globalGroup.ShowStartupWizard, 0u);

    const int browserColours = browser->Calls().sysColorChanges;
    const int viewerColours = viewer->Calls().sysColorChanges;
    host.ColorSchemeChanged(1, FALSE);
    EXPECT_EQ(applied, std::vector<int>{1});
    EXPECT_EQ(browser->Calls().sysColorChanges, browserColours + 1);
    EXPECT_EQ(viewer->Calls().sysColorChanges, viewerColours + 1);
    EXPECT_EQ(browser->Calls().schemeUpdates, 1);

    host.RunConvertDatabase(browser->GetSafeHwnd());
    EXPECT_EQ(browser->Calls().convertDatabaseCommands, 1);
    SetFeatureEnabled(23, TRUE);
    EXPECT_TRUE(host.CanRunCatalogFiles(browser->GetSafeHwnd()));
    EXPECT_FALSE(host.CanRunCatalogFiles(viewer->GetSafeHwnd()));
    browser->SetCatalogFilesAllowed(false);
    EXPECT_FALSE(host.CanRunCatalogFiles(browser->GetSafeHwnd()));

    CFramesStartupWizardHost without(*app, {}, {});
    EXPECT_FALSE(without.GetShowStartupWizard(show));
    without.SetShowStartupWizard(1);
    without.ColorSchemeChanged(2, TRUE);
}

} // namespace
} // namespace orquil::test
