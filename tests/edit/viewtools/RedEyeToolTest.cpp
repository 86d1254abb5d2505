// The red-eye points over an edit view that is never shown, with a page that sizes each new point.
#include "edit/viewtools/CDMMultiRedEyeTool.h"

#include "../EditTestSupport.h"
#include "ViewToolTestSupport.h"
#include "edit/CEditMgr.h"
#include "edit/viewtools/ViewToolFactory.h"
#include "platform/gdi/CDC.h"
#include "tests/support/TestApplication.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

using namespace viewtool_test;

namespace redeye_test {

// Answers a new point with a 20-pixel box round the click, as the red-eye page does.
class Page : public IObserver {
public:
    explicit Page(CDMMultiRedEyeTool& tool) : m_tool(tool) {}
    void OnNotify(int code, void* data) override
    {
        codes.push_back(code);
        if (code == CDMMultiRedEyeTool::kAdded) {
            // With kAdded the data is two doubles, the click as fractions of the picture; the
            // other codes handled here carry an int or nothing. Reading one as the other would be
            // wrong, so the code is tested first.
            const auto* f = static_cast<const double*>(data);
            added = {f[0], f[1]};
            // The new point is already the last in the list when this arrives, hence GetCount() -
            // 1. On a 200-pixel picture 0.05 is 10 pixels: a click at (50, 60) gives left 0.20,
            // right 0.30, top 0.25 and bottom 0.35. The call goes back into the tool while it is
            // still notifying.
            if (sizeNewPoints)
                m_tool.SetRegion(RedEyeRegion{f[0] - 0.05, f[0] + 0.05, f[1] - 0.05, f[1] + 0.05}, m_tool.GetCount() - 1,
                                 TRUE);
        } else if (data) {
            value = *static_cast<const int*>(data);
        }
    }
    std::vector<int> codes;
    std::array<double, 2> added{};
    int value = -1;
    bool sizeNewPoints = true;

private:
    CDMMultiRedEyeTool& m_tool;
};

// Two listeners split the reports: the page hears of points added, selected and deleted and of the
// wheel, while points hears of drags. The page sizes each new point during the press, so a later
// click can hit it.
class RedEye : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsureApplication(); }
    ~RedEye() override { view.SetTool(nullptr); }
    void SetUp() override
    {
        view.resize(200, 200);
        view.SetImage(edit_test::MakeImage(200, 200, 90)); // client and image pixels coincide
        // Key state and drag distance come from the test, so neither the real keyboard nor the
        // desktop's settings can change a result. The lambda reads keys at each call.
        tool.Input().keyState = [this] { return keys; };
        tool.Input().dragDistance = [] { return SIZE{4, 4}; };
        view.SetTool(&tool);
        tool.Attach(&page);
        tool.SetPointObserver(&points);
    }
    static double Centre(double a, double b) { return (a + b) / 2; }
    CEditDIBView view;
    CDMMultiRedEyeTool tool;
    // Page keeps a reference to the tool, so it must stay declared after it.
    Page page{tool};
    Recorder<int> points;
    UINT keys = 0;
};

} // namespace redeye_test

using redeye_test::RedEye;

TEST_F(RedEye, ClicksAddThenReselectPoints)
{
    Press(view, {50, 60});
    Release(view, {50, 60});
    EXPECT_EQ(page.codes, (std::vector<int>{26}));
    EXPECT_DOUBLE_EQ(page.added[0], 0.25);
    EXPECT_DOUBLE_EQ(page.added[1], 0.3);
    ASSERT_EQ(tool.GetCount(), 1);
    EXPECT_TRUE(points.heard.empty()) << "a click without a drag moves nothing";

    Press(view, {150, 150});
    Release(view, {150, 150});
    EXPECT_EQ(tool.GetSelected(), 1);
    Press(view, {52, 61}); // inside the first ring
    Release(view, {52, 61});
    // Code 26 is a new point and 25 a selection of an existing one, whose index arrives as the
    // value. The third click lies 2 right of and 1 below the first centre, so it selects instead
    // of adding.
    EXPECT_EQ(page.codes, (std::vector<int>{26, 26, 25}));
    EXPECT_EQ(page.value, 0);
    EXPECT_EQ(tool.GetCount(), 2);

    // Overlapping points: the earlier one wins.
    tool.SetRegion(tool.GetRegions()[0], 1, TRUE);
    // Both points now have the same region and point 1 was not the one expected: the hit test must
    // return index 0.
    Press(view, {50, 60});
    EXPECT_EQ(tool.GetSelected(), 0);
    Release(view, {50, 60});

    // Off the picture nothing happens.
    view.resize(300, 300); // the picture is now centred at (50, 50)
    page.codes.clear();
    Press(view, {10, 10});
    EXPECT_TRUE(page.codes.empty());
    EXPECT_EQ(tool.GetCount(), 2);
}

TEST_F(RedEye, DragsMoveTheSelectedPointAndShiftDragKeepsIt)
{
    Press(view, {100, 100});
    // The press has already added and sized the point, so this is its place before any movement,
    // and the same gesture goes on to drag it.
    const RedEyeRegion start = tool.GetRegions()[0];
    Move(view, {102, 101}, kLeftButton); // within the drag distance
    EXPECT_TRUE(points.heard.empty());
    Move(view, {130, 80}, kLeftButton);
    Move(view, {140, 80}, kLeftButton);
    Release(view, {140, 80});
    EXPECT_EQ(points.Codes(), (std::vector<int>{24, 24, 24})) << "every move of the drag and its end";
    RedEyeRegion moved = tool.GetRegions()[0];
    // The shift is measured from the press at (100, 100) to (140, 80): 40 / 200 = 0.2 to the right
    // and 20 / 200 = 0.1 up. A small tolerance allows for rounding in the sums of doubles.
    EXPECT_NEAR(Centre(moved.Left, moved.Right), Centre(start.Left, start.Right) + 0.2, 1e-12);
    EXPECT_NEAR(Centre(moved.Top, moved.Bottom), Centre(start.Top, start.Bottom) - 0.1, 1e-12);
    EXPECT_NEAR(moved.Right - moved.Left, start.Right - start.Left, 1e-12);

    // Dragged far past the edge, the centre stays on the picture.
    Press(view, {140, 80});
    Move(view, {199, 80}, kLeftButton);
    Move(view, {400, -300}, kLeftButton);
    Release(view, {400, -300});
    moved = tool.GetRegions()[0];
    EXPECT_DOUBLE_EQ(Centre(moved.Left, moved.Right), 1.0);
    EXPECT_DOUBLE_EQ(Centre(moved.Top, moved.Bottom), 0.0);

    // Started with Shift held, the drag is reported and changes nothing.
    tool.SetRegion(start, 0, TRUE);
    points.heard.clear();
    Press(view, {100, 100});
    Move(view, {130, 130}, kLeftButton | kShift);
    // Shift is gone by this second move, yet the point still stays: what counts is the key at the
    // start of the drag.
    Move(view, {150, 150}, kLeftButton);
    Release(view, {150, 150});
    EXPECT_EQ(points.Codes(), (std::vector<int>{24, 24, 24}));
    EXPECT_EQ(tool.GetRegions()[0], start);
}

TEST_F(RedEye, DeletingAndRestoringPoints)
{
    Press(view, {100, 100});
    Release(view, {100, 100});
    page.codes.clear();
    EXPECT_TRUE(tool.DeleteSelected());
    EXPECT_EQ(page.codes, (std::vector<int>{27})) << "the only point: no selection follows";
    EXPECT_EQ(page.value, 0);
    EXPECT_FALSE(tool.DeleteSelected());
    EXPECT_EQ(tool.OnMouseWheel(0, 120, {100, 100}), FALSE) << "the view keeps its wheel";

    const RedEyeRegion a{0.1, 0.2, 0.1, 0.2};
    const RedEyeRegion b{0.5, 0.6, 0.5, 0.6};
    // The empty region keeps its place in the list, so the count is 3, but it can't be selected;
    // the selection falls on index 1.
    tool.SetRegions({a, b, RedEyeRegion{}}, FALSE);
    EXPECT_EQ(tool.GetCount(), 3);
    EXPECT_EQ(tool.GetSelected(), 1) << "the last valid point";
    EXPECT_EQ(tool.GetRegions()[1], b);
    page.codes.clear();
    // A wheel message carries its signed distance in the high 16 bits. Going through uint16_t
    // turns -240 into 0xFF10 without spreading the sign, and the page must get -240 back.
    EXPECT_EQ(view.RouteToolMouse(WM_MOUSEWHEEL, static_cast<UINT>(static_cast<std::uint16_t>(-240)) << 16, {0, 0}), TRUE);
    EXPECT_EQ(page.codes, (std::vector<int>{28}));
    EXPECT_EQ(page.value, -240);
    EXPECT_TRUE(tool.DeleteSelected());
    // Deleting reports 27 first and then 25, because another valid point is left to take the
    // selection.
    EXPECT_EQ(page.codes, (std::vector<int>{28, 27, 25}));
    EXPECT_EQ(tool.GetSelected(), 0);

    // Outside the list, or carrying nonsense, a region changes nothing and breaks nothing.
    tool.SetRegion(a, 7, TRUE);
    tool.SetRegions({RedEyeRegion{std::nan(""), 1e300, -1e300, std::nan("")}}, TRUE);
    // There is nothing to compare after this: drawing a region of NaN and huge values only has to
    // return.
    QImage canvas(200, 200, QImage::Format_RGB32);
    QPainter painter(&canvas);
    CDC dc(&painter);
    tool.DrawOverlay(&dc);
}

TEST_F(RedEye, InactivePointsAreNeitherDrawnNorHitButClicksStillAdd)
{
    tool.SetRegions({RedEyeRegion{0.2, 0.4, 0.2, 0.4}}, FALSE);
    // Counts the pixels on row 60 that drawing changed. The region 0.2 to 0.4 covers pixels 40 to
    // 80, so that row runs through its middle and the scan from 30 to 129 spans it.
    auto ring = [this] {
        QImage canvas(200, 200, QImage::Format_RGB32);
        canvas.fill(QColor(90, 90, 90));
        QPainter painter(&canvas);
        CDC dc(&painter);
        tool.DrawOverlay(&dc);
        // Painting has to end before the canvas is read.
        painter.end();
        int changed = 0;
        for (int x = 30; x < 130; ++x)
            changed += (canvas.pixel(x, 60) & 0xFFFFFF) != 0x5A5A5Au;
        return changed;
    };
    EXPECT_GT(ring(), 0);
    tool.SetActive(0);
    EXPECT_EQ(ring(), 0);
    page.codes.clear();
    Press(view, {60, 60}); // on the point: not hit, a new one instead
    EXPECT_EQ(page.codes, (std::vector<int>{26}));
    EXPECT_EQ(tool.GetCount(), 2);
}

TEST(RedEyeSession, APictureOfAnotherSizeKeepsNewPointsUnderTheClick)
{
    orquil::test::EnsureApplication();
    CEditDIBView view;
    view.resize(200, 200);
    view.SetImage(edit_test::MakeImage(200, 200, 90));
    CEditMgr session;
    session.SetViewToolMaker(CreateEditViewTool);
    session.Attach(&view, nullptr, nullptr, 0);
    auto* tool = dynamic_cast<CDMMultiRedEyeTool*>(session.CreateViewTool(11));
    ASSERT_NE(tool, nullptr);
    redeye_test::Page page(*tool);
    tool->Attach(&page);
    tool->SetRegions({RedEyeRegion{0.4, 0.6, 0.4, 0.6}}, FALSE);

    // Another picture while the tool stays open: a portrait half as wide.
    session.SetImage(edit_test::MakeImage(100, 200, 90), CDIBPtr(), 0, 0);
    ASSERT_EQ(view.GetImageWidth(), 100);
    // The narrower picture is centred with 50 pixels on each side, so the click is at client (75,
    // 50) and image (25, 50). Its fractions are 25 / 100 and 50 / 200, both 0.25; with the former
    // width of 200, x would come out as 0.125.
    const POINT click{view.ImageToViewRect(RECT{0, 0, 100, 200}).left + 25, 50};
    const POINT at = view.ViewToImage(click);
    Press(view, click);
    Release(view, click);
    ASSERT_FALSE(page.codes.empty());
    EXPECT_EQ(page.codes.back(), CDMMultiRedEyeTool::kAdded);
    EXPECT_DOUBLE_EQ(page.added[0], at.x / 100.0);
    EXPECT_DOUBLE_EQ(page.added[1], at.y / 200.0);
    // The point kept from before sits at its fractions of the new picture.
    const CDMRedEyeTool* kept = tool->GetPoint(0);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetRegionViewRect(), view.ImageToViewRect(RedEyeRegion{0.4, 0.6, 0.4, 0.6}.ToPixels(100, 200)));
    // The page is detached while the tool still exists; the pointer must not be used once the
    // session has closed it.
    tool->Detach(&page);
    session.CloseViewTool();
}
