// The host adapter hands components a thumbnail view inside their frame's window.
#include "FramesTestSupport.h"

#include "app/frames/ComponentManagerHostAdapter.h"
#include "ui/workspaces/CThumbnailViewCtrl.h"

#include <gtest/gtest.h>

using orquil::test::FramesFixture;

TEST_F(FramesFixture, HostAdapterMakesAThumbnailViewInsideAProgramWindow)
{
    ComponentManagerHostAdapter adapter;
    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    IThumbnailView* view = adapter.CreateThumbnailView(0, browser->GetFrameWindow());
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view->GetViewWindow(), nullptr);
    EXPECT_EQ(view->GetEntryCount(), 0);
    auto* control = dynamic_cast<CThumbnailViewCtrl*>(view);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget(), browser);
    EXPECT_FALSE(control->isVisible()) << "the component shows it";
    view->Destroy();
    EXPECT_EQ(adapter.CreateThumbnailView(0, nullptr), nullptr);
    EXPECT_EQ(adapter.CreateThumbnailView(0, reinterpret_cast<HWND>(0x1234)), nullptr);
}
