// The hand-drawn outline over an edit view that is never shown.
#include "edit/viewtools/CSelectionTool.h"

#include "../EditTestSupport.h"
#include "ViewToolTestSupport.h"
#include "imaging/CDIB.h"
#include "tests/support/TestApplication.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <array>

using namespace viewtool_test;

namespace selection_test {

// Drives the outline tool through the view and reads the mask from the last report. In the default
// setup the picture fills the view, so client and image pixels are the same.
class SelectionOutline : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    ~SelectionOutline() override { view.SetTool(nullptr); }
    void SetUp() override
    {
        Show(200, 200, 200, 200);
        tool.Attach(&recorder);
    }
    void Show(int viewWidth, int viewHeight, int width, int height)
    {
        // The tool is taken off while size and picture change and then set again, so it starts out
        // on the finished view.
        view.SetTool(nullptr);
        view.resize(viewWidth, viewHeight);
        view.SetImage(edit_test::MakeImage(width, height, 90));
        view.SetTool(&tool);
    }
    void SetMode(int mode) { tool.SetOption(CSelectionTool::kModeOption, &mode); }
    // White (inside) or black (outside) at an image pixel of the last reported mask.
    bool Inside(int x, int y) const
    {
        // Needs at least one report, since back() on an empty list is undefined. Each probe also
        // checks that the mask is pure black or white, with no grey edge.
        const CDIBPtr& mask = recorder.heard.back().data;
        BYTE bgr[3];
        mask->GetPixel(bgr, x, y);
        EXPECT_TRUE((bgr[0] == 0 || bgr[0] == 255) && bgr[0] == bgr[1] && bgr[1] == bgr[2]);
        return bgr[0] == 255;
    }
    CEditDIBView view;
    CSelectionTool tool;
    Recorder<CDIBPtr> recorder;
};

} // namespace selection_test

using selection_test::SelectionOutline;

TEST_F(SelectionOutline, FreehandClosesNearItsStartWithAMaskOfThePicturesSize)
{
    // Closeness to the start (50, 50) is judged for each axis on its own. Release (104, 104) is 54
    // away both ways and closes, though the straight distance is about 76; (50, 105) is 55 away on
    // one axis and doesn't.
    struct Case {
        POINT release;
        bool closes;
    } cases[] = {
        {{10, 50}, true},  // 40 to the left
        {{104, 104}, true},
        {{110, 50}, false}, // 60 to the right
        {{-10, 50}, false}, // 60 to the left
        {{50, 105}, false},
    };
    for (const Case& c : cases) {
        recorder.heard.clear();
        Press(view, {50, 50});
        for (POINT p : {POINT{150, 50}, POINT{150, 150}, POINT{50, 150}})
            Move(view, p, kLeftButton);
        Release(view, c.release);
        EXPECT_EQ(!recorder.heard.empty(), c.closes) << c.release.x << "," << c.release.y;
        EXPECT_EQ(tool.IsPathOpen(), !c.closes);
        if (c.closes) {
            ASSERT_EQ(recorder.heard.size(), 1u);
            EXPECT_EQ(recorder.heard[0].code, CSelectionTool::kOutlineClosed);
            const CDIBPtr& mask = recorder.heard[0].data;
            ASSERT_TRUE(mask.IsValid());
            EXPECT_EQ(mask->GetWidth(), 200);
            EXPECT_EQ(mask->GetHeight(), 200);
            // The traced square runs from 50 to 150 on both axes; two probes lie within it and
            // three outside, on different sides.
            EXPECT_TRUE(Inside(100, 100));
            EXPECT_TRUE(Inside(60, 140));
            EXPECT_FALSE(Inside(10, 10));
            EXPECT_FALSE(Inside(180, 100));
            EXPECT_FALSE(Inside(100, 190));
        }
        SetMode(0); // abandons what is left open
    }
}

TEST_F(SelectionOutline, PolygonClosesOnADoubleClickNearItsStart)
{
    SetMode(SelectionPolygon);
    Press(view, {50, 50});
    for (POINT p : {POINT{150, 50}, POINT{150, 150}, POINT{50, 150}})
        Press(view, p);
    // Four presses leave three points: the start is kept apart from the list.
    EXPECT_EQ(tool.GetPoints().size(), 3u);
    // (120, 120) is 70 from the start on each axis, so the outline stays open and can still be
    // finished by a later double click.
    EXPECT_EQ(view.RouteToolMouse(WM_LBUTTONDBLCLK, kLeftButton, {120, 120}), TRUE);
    EXPECT_TRUE(recorder.heard.empty()) << "too far from the start";

    // While open the tool paints the trace: not from the start, from the first corner on.
    const QImage shot = view.grab().toImage();
    EXPECT_EQ(shot.pixel(150, 100) & 0xFFFFFF, 0xFF0000u);
    EXPECT_NE(shot.pixel(100, 50) & 0xFFFFFF, 0xFF0000u);

    view.RouteToolMouse(WM_LBUTTONDBLCLK, kLeftButton, {100, 100}); // 50 from the start each way
    ASSERT_EQ(recorder.heard.size(), 1u);
    EXPECT_FALSE(tool.IsPathOpen());
    // (100, 60) lies just under the side from the start to the first corner. A mask built from the
    // listed points alone would leave it out.
    EXPECT_TRUE(Inside(100, 60)) << "the first side, from the start, belongs to the mask";
    EXPECT_FALSE(Inside(100, 170));
}

TEST_F(SelectionOutline, ModeSwitchAbandonsTheOutlineSilently)
{
    Press(view, {50, 50});
    Move(view, {150, 60}, kLeftButton);
    ASSERT_TRUE(tool.IsPathOpen());
    SetMode(SelectionFreehand);
    EXPECT_FALSE(tool.IsPathOpen());
    EXPECT_TRUE(tool.GetPoints().empty());
    // This release is exactly on the start and would have closed the outline had any of it
    // survived the switch.
    Release(view, {50, 50});
    EXPECT_TRUE(recorder.heard.empty());
}

TEST_F(SelectionOutline, OutlineReachingPastThePictureIsClippedToTheMask)
{
    // A 100 x 80 picture centred in a 300 x 300 view: the outline runs far outside it.
    Show(300, 300, 100, 80);
    // The picture covers client x from 100 to 200 and y from 110 to 190, so these points surround
    // it; mapped to the picture, many are negative or past its size. The release is 10 from the
    // start and closes.
    Press(view, {20, 20});
    for (POINT p : {POINT{290, 20}, POINT{290, 290}, POINT{20, 290}, POINT{-400, 900}, POINT{20, 60}})
        Move(view, p, kLeftButton);
    Release(view, {30, 30});
    ASSERT_EQ(recorder.heard.size(), 1u);
    const CDIBPtr& mask = recorder.heard[0].data;
    ASSERT_TRUE(mask.IsValid());
    EXPECT_EQ(mask->GetWidth(), 100);
    EXPECT_EQ(mask->GetHeight(), 80);
    // All four corner pixels and one in the middle must be white, as the outline encloses the
    // whole picture.
    for (POINT p : {POINT{0, 0}, POINT{99, 0}, POINT{0, 79}, POINT{99, 79}, POINT{50, 40}})
        EXPECT_TRUE(Inside(p.x, p.y)) << p.x << "," << p.y;
}

TEST_F(SelectionOutline, EyedropperAveragesBelowTwoToOneAndReportsBlackOffThePicture)
{
    CDIBPtr picture = edit_test::MakeImage(10, 10, 255);
    picture->SetPixel24(0, 0, RGB(100, 0, 0));
    picture->SetPixel24(1, 0, RGB(20, 0, 0));
    picture->SetPixel24(0, 1, RGB(40, 0, 0));
    picture->SetPixel24(1, 1, RGB(80, 0, 0));
    view.resize(64, 64);
    view.SetImage(picture);
    SetMode(SelectionPickColor);
    // The recorder reads its data as a CDIBPtr, so it has to go before a colour is reported.
    tool.Detach(&recorder); // the colour comes as three bytes, not a mask
    Recorder<std::array<BYTE, 3>> colours;
    tool.Attach(&colours);
    // At 1:1 the four red values average to (100 + 20 + 40 + 80) / 4 = 60; at 2:1 the pixel counts
    // alone. The last case presses one pixel left of the picture and still expects a report, in
    // black.
    struct Case {
        int zoom;
        POINT pixel;
        bool onPicture;
        BYTE red;
    } cases[] = {{1, {0, 0}, true, 60}, {2, {0, 0}, true, 100}, {2, {1, 1}, true, 80}, {1, {-1, 0}, false, 0}};
    for (const Case& c : cases) {
        if (c.zoom == 1)
            view.SetFitted();
        else
            view.SetZoom(c.zoom, 1);
        view.SetCentre(QPointF(5, 5));
        colours.heard.clear();
        const POINT o = view.ImageToView({0, 0});
        // Multiplying by the zoom gives the first client pixel of the enlarged image pixel: at
        // 2:1, pixel (1, 1) begins 2 right of and 2 below the origin.
        Press(view, {o.x + c.pixel.x * c.zoom, o.y + c.pixel.y * c.zoom});
        ASSERT_EQ(colours.heard.size(), 1u) << "always reported";
        EXPECT_EQ(colours.heard[0].code, CSelectionTool::kColorPicked);
        // The three bytes come in blue, green, red order, so red is at index 2.
        EXPECT_EQ(colours.heard[0].data[2], c.red);
        EXPECT_EQ(colours.heard[0].data[0], 0) << (c.onPicture ? "the red corner has no blue" : "black");
        EXPECT_FALSE(tool.IsPathOpen()) << "picking never opens an outline";
    }
    // This recorder is local and goes away before the fixture's tool, so the tool must let go of
    // it here.
    tool.Detach(&colours);
}
