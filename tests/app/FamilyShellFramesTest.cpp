// The command line's frame requests carried out by the window families: a folder to watch.
#include "FramesTestSupport.h"
#include "app/CFamilyShellFrames.h"

#include "imageview/FolderSyncWatcher.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {
class FamilyShellFramesTest : public orquil::test::FramesFixture {};
} // namespace

TEST_F(FamilyShellFramesTest, ASyncRequestHasTheViewerWatchTheFolderAndComeForward)
{
    orquil::test::ScopedTempDir folder;
    const std::u16string path = orquil::text::Utf8ToUtf16(folder.path().string());
    Viewer* viewer = app->NewViewerFrame(true);
    ASSERT_NE(viewer, nullptr);
    ASSERT_FALSE(viewer->isVisible());
    CFamilyShellFrames frames(*app);
    // A folder that is not there, and a handle of no viewer, are refused.
    EXPECT_FALSE(frames.StartFolderSync(viewer->GetSafeHwnd(), path + u"/gone"));
    EXPECT_FALSE(viewer->isVisible());
    CBrowser* browser = app->NewBrowserFrame({}, false);
    EXPECT_FALSE(frames.StartFolderSync(browser->GetSafeHwnd(), path));

    EXPECT_TRUE(frames.StartFolderSync(viewer->GetSafeHwnd(), path));
    ASSERT_NE(viewer->GetFolderSync(), nullptr);
    EXPECT_TRUE(viewer->GetFolderSync()->IsRunning());
    EXPECT_EQ(viewer->GetFolderSync()->m_folder, path);
    EXPECT_TRUE(viewer->isVisible()) << "a hidden viewer comes up";
    viewer->GetFolderSync()->Stop();
}

TEST_F(FamilyShellFramesTest, AViewerThatBeginsItsFamilyHasItsLayoutBeforeAnyPicture)
{
    Viewer* viewer = app->NewViewerFrame(true);
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->GetEntries().GetCount() == 0);
    EXPECT_TRUE(viewer->IsBarStateLoaded());
    // Beside a Manage frame the layout waits for the first pictures.
    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    Viewer* paired = app->GetFamilies().GetViewerOfBrowser(browser, true);
    ASSERT_NE(paired, nullptr);
    ASSERT_TRUE(paired->LoadFrame(0, 0));
    EXPECT_FALSE(paired->IsBarStateLoaded());
}
