// The host adapter hands components thumbnail views, plug-in views and histograms inside their
// frame's window.
#include "FramesTestSupport.h"

#include "app/frames/ComponentManagerHostAdapter.h"
#include "core/ui/DialogTemplates.h"
#include "panes/CPlugInView.h"
#include "ui/sliders/HistogramDisplay.h"
#include "ui/workspaces/CThumbnailViewCtrl.h"

#include <gtest/gtest.h>

using orquil::test::FramesFixture;

// The test follows one thumbnail view from creation to its end, then tries the two kinds of handle
// that must give no view.
TEST_F(FramesFixture, HostAdapterMakesAThumbnailViewInsideAProgramWindow)
{
    ComponentManagerHostAdapter adapter;
    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    IThumbnailView* view = adapter.CreateThumbnailView(0, browser->GetFrameWindow());
    ASSERT_NE(view, nullptr);
    EXPECT_NE(view->GetViewWindow(), nullptr);
    EXPECT_EQ(view->GetEntryCount(), 0);
    // The parent and the visibility belong to the widget, so the concrete control is recovered
    // from the interface pointer. Both pointers name one object, and neither is used after
    // Destroy.
    auto* control = dynamic_cast<CThumbnailViewCtrl*>(view);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->parentWidget(), browser);
    EXPECT_FALSE(control->isVisible()) << "the component shows it";
    view->Destroy();
    // A null handle and a number that is no window of the program must both give null, not a view
    // without a parent.
    EXPECT_EQ(adapter.CreateThumbnailView(0, nullptr), nullptr);
    EXPECT_EQ(adapter.CreateThumbnailView(0, reinterpret_cast<HWND>(0x1234)), nullptr);
}

// A component's plug-in view fills its window and its histogram stands at 5, 5; both are shown
// children with id 101, and neither is made outside a window of the program.
TEST_F(FramesFixture, HostAdapterMakesPlugInViewsAndHistogramsInsideAProgramWindow)
{
    ComponentManagerHostAdapter adapter;
    CBrowser* browser = app->NewBrowserFrame({}, false);
    ASSERT_NE(browser, nullptr);
    // The plug-in view is expected to cover browser->rect(), so the frame gets its size before the
    // view is made.
    browser->resize(640, 480);
    const HWND frame = browser->GetFrameWindow();

    IPlugInView* plugInView = adapter.CreatePlugInView(0, frame);
    auto* view = dynamic_cast<CPlugInView*>(plugInView);
    ASSERT_NE(view, nullptr);
    IHistogramView* histogramView = adapter.CreateHistogramView(0, frame);
    auto* histogram = dynamic_cast<HistogramDisplay*>(histogramView);
    ASSERT_NE(histogram, nullptr);

    const struct {
        const char* what;
        QWidget* made;
        QRect place;
    } cases[] = {
        {"the plug-in view", view, browser->rect()},
        {"the histogram", histogram, QRect(5, 5, 100, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.made->parentWidget(), browser);
        EXPECT_EQ(c.made->geometry(), c.place);
        // isHidden() looks at the widget's own state. isVisible() would also need the frame itself
        // to be on screen, which this test does not ask for.
        EXPECT_FALSE(c.made->isHidden());
        EXPECT_EQ(c.made->property(orquil::ui::kControlIdProperty).toInt(), 101);
    }
    // The plug-in view is given up through its interface, while the histogram is deleted through
    // its concrete type.
    plugInView->Release();
    delete histogram;
    for (HWND outside : {HWND(nullptr), reinterpret_cast<HWND>(0x1234)}) {
        EXPECT_EQ(adapter.CreatePlugInView(0, outside), nullptr);
        EXPECT_EQ(adapter.CreateHistogramView(0, outside), nullptr);
    }
}
