// The crop group over a page that answers with a picture of its own: a RAW picture's camera turn,
// the reset to the defaults, and the change of picture.

#include "develop/page/CDevelopGroup.h"
#include "develop/page/DevelopCropRatios.h"
#include "edit/viewtools/CGeometryCropTool.h"
#include "tests/support/QuietDevelopCallback.h"
#include "tests/support/TestApplication.h"
#include "ui/edits/CNumEdit.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

/// The page as far as the crop group asks it: the settings it holds (with the group's own written
/// in, as the page does), a picture's size and turn, and the crop tool on the view.
class CropPage : public orquil::test::QuietDevelopCallback {
public:
    int SetDevelopSettings(const CDevelopParams& in, const DevelopGroupMask* mask) override
    {
        if (!mask || mask->Crop)
            settings.Crop = in.Crop;
        if (group)
            group->SetParameters(in, mask);
        return 1;
    }
    SIZE GetFullImageSize() override { return full; }
    void GetRawOrientation(int& angle, int& mirror) override
    {
        angle = raw ? cameraTurn : 0;
        mirror = 0;
    }
    CEditViewTool* SetViewTool(int kind) override
    {
        tool.reset();
        if (kind == CDevelopCropGroup::kCropToolKind)
            tool = std::make_unique<CGeometryCropTool>();
        return tool.get();
    }
    CEditViewTool* GetViewTool() override { return tool.get(); }
    void ClearViewTool() override { tool.reset(); }

    SIZE full{1500, 1000};
    int cameraTurn = 0;
    std::unique_ptr<CEditViewTool> tool;
};

class DevelopCropGroupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        group = std::make_unique<CDevelopCropGroup>();
        crop = group.get();
        page.group = crop;
        crop->SetDevelopCallback(&page);
        crop->CreateGroup(nullptr);
    }
    void TearDown() override
    {
        // The tool reports to the group: it goes first.
        page.tool.reset();
        page.group = nullptr;
    }
    CGeometryCropTool* Tool() { return dynamic_cast<CGeometryCropTool*>(page.tool.get()); }
    /// The frame on the view, kept to the stored "2 x 3" ratio.
    void FrameOn()
    {
        ASSERT_NE(crop->ActivateTool(true), nullptr);
        crop->SelectRatio(crop->GetRatios().Find(2, 3));
    }

    CropPage page;
    std::unique_ptr<CDevelopCropGroup> group;
    CDevelopCropGroup* crop = nullptr;
};

TEST_F(DevelopCropGroupTest, TheRatioTurnsWithTheCameraTurnOfARawPictureAndTheSettingsQuarterTurns)
{
    // A 1500 x 1000 mosaic; the camera's turn and the settings' quarter turns add up.
    struct Case {
        bool raw;
        int cameraTurn;
        int quarterTurns;
        int num, den;
    } const cases[] = {
        {false, 0, 0, 3, 2},  {false, 0, 1, 2, 3},  {true, 0, 0, 3, 2},    {true, 90, 0, 2, 3},
        {true, 270, 0, 2, 3}, {true, 180, 0, 3, 2}, {true, 90, 1, 3, 2},   {true, 90, -1, 3, 2},
        {true, -90, 0, 2, 3}, {true, 270, 2, 2, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "raw " << c.raw << " camera " << c.cameraTurn << " turns " << c.quarterTurns);
        page.raw = c.raw;
        page.cameraTurn = c.cameraTurn;
        page.settings.Rotation.Active = c.quarterTurns != 0;
        page.settings.Rotation.Rotate90 = c.quarterTurns;
        FrameOn();
        CDevelopParams out(0);
        page.GetDevelopSettings(out);
        EXPECT_EQ(out.Crop.ProportionNum, c.num);
        EXPECT_EQ(out.Crop.ProportionDen, c.den);
    }
}

TEST_F(DevelopCropGroupTest, AResetEmptiesTheTypedSizesAndKeepsTheCropThatOpenCornersNeed)
{
    struct Case {
        const char* name;
        bool perspective;
        bool frameOnView;
        bool onAfter;
    } const cases[] = {
        {"perspective on, frame shown", true, true, true},
        {"nothing open, frame shown", false, true, false},
        {"nothing open, another tool on the view", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        page.settings.Perspective.Active = c.perspective ? 1 : 0;
        FrameOn();
        // A crop made by hand, and a size typed for it.
        double byHand[4] = {0.1, 0.1, 0.5, 0.6};
        crop->OnNotify(CGeometryCropTool::kCropChanged, byHand);
        crop->GetWidthEdit()->setText(QStringLiteral("400"));
        ASSERT_FALSE(crop->IsAutomatic());
        if (!c.frameOnView)
            crop->ActivateTool(false);
        const int entries = page.historyEntries, steps = page.historyChanges;

        crop->ResetToDefaults();
        EXPECT_EQ(page.historyEntries, entries + 1);
        EXPECT_EQ(page.historyChanges, steps); // no step of its own besides the reset's
        CDevelopParams out(0);
        page.GetDevelopSettings(out);
        EXPECT_EQ(out.Crop.Active != 0, c.onAfter);
        EXPECT_EQ(out.Crop.Automatic, 1);
        if (!c.frameOnView) {
            // Nothing to measure: the sizes typed for the old crop are gone.
            EXPECT_TRUE(crop->GetWidthEdit()->text().isEmpty());
            EXPECT_TRUE(crop->GetHeightEdit()->text().isEmpty());
            continue;
        }
        ASSERT_NE(Tool(), nullptr);
        EXPECT_EQ(Tool()->IsShown(), c.onAfter);
        // The whole picture at the default proportion, the edits showing it.
        const CGeometryCropTool::Crop& f = Tool()->GetCrop();
        EXPECT_NEAR(f.right - f.left, 1.0, 1e-3);
        EXPECT_NEAR(f.bottom - f.top, 1.0, 1e-3);
        EXPECT_NEAR(crop->GetWidthEdit()->text().toInt(), 1500, 1);
        EXPECT_NEAR(crop->GetHeightEdit()->text().toInt(), 1000, 1);
    }
}

TEST_F(DevelopCropGroupTest, TheNextPictureStartsFromTheWholeFrame)
{
    FrameOn();
    double byHand[4] = {0.2, 0.1, 0.7, 0.9};
    crop->OnNotify(CGeometryCropTool::kCropChanged, byHand);
    ASSERT_NE(Tool(), nullptr);
    ASSERT_NE(Tool()->GetCrop(), CGeometryCropTool::Crop{});

    crop->OnImageUnloaded();
    // The whole frame, as near as the ratio lets it.
    const CGeometryCropTool::Crop& f = Tool()->GetCrop();
    EXPECT_NEAR(f.left, 0.0, 1e-3);
    EXPECT_NEAR(f.top, 0.0, 1e-3);
    EXPECT_NEAR(f.right, 1.0, 1e-3);
    EXPECT_NEAR(f.bottom, 1.0, 1e-3);
    CDevelopParams out(0);
    page.GetDevelopSettings(out);
    EXPECT_DOUBLE_EQ(out.Crop.Left, 0.0);
    EXPECT_DOUBLE_EQ(out.Crop.Top, 0.0);
    EXPECT_DOUBLE_EQ(out.Crop.Right, 1.0);
    EXPECT_DOUBLE_EQ(out.Crop.Bottom, 1.0);
}

} // namespace
