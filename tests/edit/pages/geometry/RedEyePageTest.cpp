// The red-eye page against the recording host and the multi-point tool: eyes added, selected,
// deleted and resized by the tool's events, the squares in picture fractions and the render.

#include "edit/pages/geometry/RedEyePage.h"
#include "edit/viewtools/CDMMultiRedEyeTool.h"

#include "geometry/GeometryTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using orquil::test::GeometryHost;

class RedEyePage : public ::testing::Test {
protected:
    static void SetUpTestSuite() { orquil::test::EnsurePagesBundle(); }
    void SetUp() override
    {
        host.image = orquil::test::MakePicture(60, 40, [](int x, int y, BYTE* p) {
            const bool eye = (x - 30) * (x - 30) + (y - 20) * (y - 20) < 16;
            p[0] = eye ? 30 : 120;
            p[1] = eye ? 30 : 120;
            p[2] = eye ? 230 : 120;
        });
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
    void Click(double x, double y)
    {
        double at[2] = {x, y};
        host.tool->Notify(CDMMultiRedEyeTool::kAdded, at);
    }
    GeometryHost host;
    CRedeyeDlg page;
};

TEST_F(RedEyePage, OneClickEnablesApplyAndTheSquareFollowsTheDiagonal)
{
    EXPECT_EQ(host.toolKinds, std::vector<int>{11});
    EXPECT_FALSE(page.CanApply());
    page.SetImageSize(3000, 4000);
    Click(0.5, 0.5);
    EXPECT_TRUE(page.CanApply());
    ASSERT_EQ(page.GetEyeCount(), 1);
    EXPECT_DOUBLE_EQ(page.GetRadius(0), 0.0125);
    const CRedeyeDlg::Square s = page.GetSquare(0);
    EXPECT_NEAR((s.x1 - s.x0) * 3000, 125.0, 1e-9);
    EXPECT_NEAR((s.y1 - s.y0) * 4000, 125.0, 1e-9);
    EXPECT_DOUBLE_EQ(page.GetStrength(0), 0.5);
}

TEST_F(RedEyePage, DeletingTheMiddleEyeKeepsTheOthersWithTheirValues)
{
    Click(0.1, 0.1);
    page.MoveStrengthSlider(80);
    Click(0.5, 0.5);
    page.MoveStrengthSlider(20);
    Click(0.9, 0.9);
    ASSERT_EQ(page.GetEyeCount(), 3);
    int removed = 1;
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

TEST_F(RedEyePage, AWheelNotchMovesTheRadiusByThree)
{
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
