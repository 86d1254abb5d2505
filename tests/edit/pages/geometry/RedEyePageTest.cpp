// The red-eye page against the recording host and the multi-point tool: eyes added, selected,
// deleted and resized by the tool's events, the squares in picture fractions and the render.

#include "edit/pages/geometry/RedEyePage.h"
#include "edit/CEditDIBView.h"
#include "edit/viewtools/CDMMultiRedEyeTool.h"
#include "platform/window/WindowMessages.h"

#include "geometry/GeometryTestSupport.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using orquil::test::GeometryHost;

// The page is attached to the recording host with a real tool but no view. Most tests send the
// tool's notifications by hand; those that need real clicks bring their own view and part it from
// the tool before they end.
class RedEyePage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        // A red disc around (30, 20) on grey: the test < 16 keeps pixels nearer than 4 to the
        // centre. Bytes are in blue, green, red order, so p[2] holds the 230.
        host.image = orquil::test::MakePicture(60, 40, [](int x, int y, BYTE* p) {
            const bool eye = (x - 30) * (x - 30) + (y - 20) * (y - 20) < 16;
            p[0] = eye ? 30 : 120;
            p[1] = eye ? 30 : 120;
            p[2] = eye ? 230 : 120;
        });
        // Only kind 11 gets a tool, so a page asking for another kind would be left with none and
        // Click would have nothing to notify.
        host.toolMaker = [](int kind) -> std::unique_ptr<CEditViewTool> {
            if (kind == 11)
                return std::make_unique<CDMMultiRedEyeTool>();
            return nullptr;
        };
        page.Create(nullptr);
        PageInfo info;
        page.AttachManager(info, &host);
        page.OnPageActivate();
    }
    // Sends what the tool reports for an added eye, with the centre as fractions of the picture,
    // not pixels. No mouse message is involved.
    void Click(double x, double y)
    {
        double at[2] = {x, y};
        host.tool->Notify(CDMMultiRedEyeTool::kAdded, at);
    }
    // The host comes before the page, so the page is destroyed while the host and the tool it owns
    // still exist.
    GeometryHost host;
    CRedeyeDlg page;
};

TEST_F(RedEyePage, OneClickEnablesApplyAndTheSquareFollowsTheDiagonal)
{
    EXPECT_EQ(host.toolKinds, std::vector<int>{11});
    EXPECT_FALSE(page.CanApply());
    // The sides 3000 and 4000 give a diagonal of 5000. The radius 0.0125 of it is 62.5 pixels, so
    // the square is 125 pixels wide and high, though its fractions of width and height differ.
    host.image = orquil::test::MakePicture(3000, 4000, [](int, int, BYTE* p) { p[0] = p[1] = p[2] = 90; });
    Click(0.5, 0.5);
    EXPECT_TRUE(page.CanApply());
    ASSERT_EQ(page.GetEyeCount(), 1);
    EXPECT_DOUBLE_EQ(page.GetRadius(0), 0.0125);
    const CRedeyeDlg::Square s = page.GetSquare(0);
    EXPECT_NEAR((s.x1 - s.x0) * 3000, 125.0, 1e-9);
    EXPECT_NEAR((s.y1 - s.y0) * 4000, 125.0, 1e-9);
    EXPECT_DOUBLE_EQ(page.GetStrength(0), 0.5);
}

TEST_F(RedEyePage, APictureOfAnotherSizeSizesNewEyesForItself)
{
    auto grey = [](int, int, BYTE* p) { p[0] = p[1] = p[2] = 90; };
    CEditDIBView view;
    view.resize(200, 200);
    host.image = orquil::test::MakePicture(200, 100, grey);
    view.SetImage(host.image);
    auto* tool = static_cast<CDMMultiRedEyeTool*>(host.tool.get());
    // Fixed answers replace the live key state and the system's drag distance, so the clicks below
    // do not depend on the machine the test runs on.
    tool->Input().keyState = [] { return UINT{0}; };
    tool->Input().dragDistance = [] { return SIZE{4, 4}; };
    view.SetTool(tool);
    auto clickAt = [&](double fx, double fy) {
        // The fractions are taken of the rectangle the picture fills in the view, so the same call
        // hits the same part of the picture at any zoom or shape.
        const RECT shown = view.ImageToViewRect(RECT{0, 0, view.GetImageWidth(), view.GetImageHeight()});
        const POINT at{shown.left + static_cast<LONG>(fx * (shown.right - shown.left)),
                       shown.top + static_cast<LONG>(fy * (shown.bottom - shown.top))};
        view.RouteToolMouse(WM_LBUTTONDOWN, 1, at);
        view.RouteToolMouse(WM_LBUTTONUP, 0, at);
    };
    clickAt(0.2, 0.5);
    ASSERT_EQ(page.GetEyeCount(), 1);

    // Another picture replaces the one the page opened on (another file, or an undo that takes
    // back a crop), as the session hands it on: new eyes and resized eyes are squares on it.
    host.image = orquil::test::MakePicture(40, 80, grey);
    // No session is here to pass the new picture on, so the view is given it and the tool is told
    // by hand, after the host already has it.
    view.SetImage(host.image);
    tool->OnImageChanged();
    // About 89.44 pixels, so a new eye's square is 2 * 0.0125 * 89.44, about 2.24 pixels a side.
    // Sizes still based on the first picture, whose diagonal is about 223.6, would miss this.
    const double diagonal = std::sqrt(40.0 * 40.0 + 80.0 * 80.0);
    clickAt(0.5, 0.75);
    ASSERT_EQ(page.GetEyeCount(), 2);
    ASSERT_EQ(tool->GetSelected(), 1);
    CRedeyeDlg::Square s = page.GetSquare(1);
    EXPECT_NEAR((s.x1 - s.x0) * 40, 2 * 0.0125 * diagonal, 1e-9);
    EXPECT_NEAR((s.y1 - s.y0) * 80, 2 * 0.0125 * diagonal, 1e-9);
    // Slider 100 gives a radius of 0.05 of the diagonal, four times the 0.0125 of the opening 25,
    // and it applies to the selected eye.
    page.MoveRadiusSlider(100);
    s = page.GetSquare(1);
    EXPECT_NEAR((s.x1 - s.x0) * 40, 2 * 0.05 * diagonal, 1e-9);
    EXPECT_NEAR((s.y1 - s.y0) * 80, 2 * 0.05 * diagonal, 1e-9);
    // The tool draws the eye where the page put it.
    const std::vector<RedEyeRegion> regions = tool->GetRegions();
    ASSERT_EQ(regions.size(), 2u);
    EXPECT_DOUBLE_EQ(regions[1].Right - regions[1].Left, s.x1 - s.x0);
    EXPECT_DOUBLE_EQ(regions[1].Bottom - regions[1].Top, s.y1 - s.y0);
    // The view is local while the host owns the tool, so the two are parted before the view is
    // destroyed.
    view.SetTool(nullptr);
}

TEST_F(RedEyePage, DeletingTheMiddleEyeKeepsTheOthersWithTheirValues)
{
    Click(0.1, 0.1);
    page.MoveStrengthSlider(80);
    Click(0.5, 0.5);
    page.MoveStrengthSlider(20);
    // A new eye takes the sliders as they stand, so this one gets strength 0.2 from the 20 set for
    // the eye before it.
    Click(0.9, 0.9);
    ASSERT_EQ(page.GetEyeCount(), 3);
    int removed = 1;
    // The notification carries a pointer to the index. With index 1 gone the eye at 0.9 moves from
    // 2 to 1, and its strength has to move with it.
    host.tool->Notify(CDMMultiRedEyeTool::kDeleted, &removed);
    ASSERT_EQ(page.GetEyeCount(), 2);
    EXPECT_DOUBLE_EQ(page.GetCentre(0).first, 0.1);
    EXPECT_DOUBLE_EQ(page.GetCentre(1).first, 0.9);
    EXPECT_DOUBLE_EQ(page.GetStrength(1), 0.2);
    // Selecting an eye shows its values; an index outside the list changes nothing.
    int selected = 1;
    host.tool->Notify(CDMMultiRedEyeTool::kSelected, &selected);
    EXPECT_EQ(page.GetStrengthSlider(), 20);
    EXPECT_EQ(page.GetRadiusSlider(), 25);
    int outside = 7;
    host.tool->Notify(CDMMultiRedEyeTool::kDeleted, &outside);
    EXPECT_EQ(page.GetEyeCount(), 2);
}

TEST_F(RedEyePage, DeleteReleasedTakesTheSelectedEyeButNotInAnEditBox)
{
    // Eyes placed by clicks on a view, as the user places them.
    CEditDIBView view;
    view.resize(200, 200);
    view.SetImage(orquil::test::MakePicture(200, 200, [](int, int, BYTE* p) { p[0] = p[1] = p[2] = 90; }));
    auto* tool = static_cast<CDMMultiRedEyeTool*>(host.tool.get());
    tool->Input().keyState = [] { return UINT{0}; };
    tool->Input().dragDistance = [] { return SIZE{4, 4}; };
    view.SetTool(tool);
    // On a 200 x 200 picture these are the centres 0.2 and 0.75; the eye clicked last is the
    // selected one.
    for (const POINT at : {POINT{40, 40}, POINT{150, 150}}) {
        view.RouteToolMouse(WM_LBUTTONDOWN, 1, at);
        view.RouteToolMouse(WM_LBUTTONUP, 0, at);
    }
    ASSERT_EQ(page.GetEyeCount(), 2);
    ASSERT_EQ(tool->GetSelected(), 1);

    const QKeyEvent press(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    const QKeyEvent release(QEvent::KeyRelease, Qt::Key_Delete, Qt::NoModifier);
    const QKeyEvent shifted(QEvent::KeyRelease, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_FALSE(page.TakeKey(press, nullptr)) << "the eye goes when the key comes up";
    EXPECT_FALSE(page.TakeKey(shifted, nullptr));
    // In an edit box Delete deletes a character.
    EXPECT_FALSE(page.FilterKey(false, 0x2E, false, false, false, true));
    EXPECT_EQ(page.GetEyeCount(), 2);

    EXPECT_TRUE(page.TakeKey(release, nullptr));
    ASSERT_EQ(page.GetEyeCount(), 1);
    // The page and the tool each keep a list of eyes, and both have to lose the same one.
    EXPECT_EQ(tool->GetCount(), 1);
    EXPECT_DOUBLE_EQ(page.GetCentre(0).first, 0.2) << "the other eye stays";
    // The second release finds an eye without a new click, so deleting the selected eye has to
    // select the one that remains.
    EXPECT_TRUE(page.TakeKey(release, nullptr));
    EXPECT_EQ(page.GetEyeCount(), 0);
    EXPECT_FALSE(page.CanApply());
    EXPECT_FALSE(page.TakeKey(release, nullptr)) << "nothing left to delete: the key goes on";
    view.SetTool(nullptr);
}

TEST_F(RedEyePage, AWheelNotchMovesTheRadiusByThree)
{
    // 120 is one notch and moves the slider from 25 to 28. The 100 is less than a notch and is not
    // saved up: with it carried over, -240 would leave -140, one notch, and not the two that give
    // 28 - 6 = 22.
    int delta = 120;
    host.tool->Notify(CDMMultiRedEyeTool::kWheel, &delta);
    EXPECT_EQ(page.GetRadiusSlider(), 28);
    delta = 100;
    host.tool->Notify(CDMMultiRedEyeTool::kWheel, &delta);
    EXPECT_EQ(page.GetRadiusSlider(), 28);
    delta = -240;
    host.tool->Notify(CDMMultiRedEyeTool::kWheel, &delta);
    EXPECT_EQ(page.GetRadiusSlider(), 22);
}

TEST_F(RedEyePage, ActivatingAgainClearsTheEyesAndSliders)
{
    Click(0.5, 0.5);
    page.MoveStrengthSlider(90);
    page.OnPageActivate();
    EXPECT_EQ(page.GetEyeCount(), 0);
    EXPECT_EQ(page.GetStrengthSlider(), 50);
    EXPECT_EQ(page.GetRadiusSlider(), 25);
    EXPECT_FALSE(page.CanApply());
}

TEST_F(RedEyePage, TheRenderDarkensTheRedOfTheListedEyes)
{
    // The sliders are set before the click because a new eye starts with their values. The radius
    // is then 0.05 of a diagonal of about 72.1, some 3.6 pixels.
    page.MoveStrengthSlider(100);
    page.MoveRadiusSlider(100);
    Click(0.5, 0.5);
    CDIBPtr out;
    RenderRequest request;
    ASSERT_TRUE(page.RenderFilteredImage(host.image, out, host.image->GetRect(), 1, 1, nullptr, nullptr, request));
    const BYTE* before = host.image->GetScanLine(20) + 3 * 30;
    const BYTE* after = out->GetScanLine(20) + 3 * 30;
    EXPECT_LT(after[2], before[2]);
}

} // namespace
