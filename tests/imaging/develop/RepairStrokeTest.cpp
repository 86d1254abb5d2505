// One clone or heal stroke of the develop settings on a picture, and the strokes of a develop
// render: the source area is copied (or healed) into the stroke through its brush mask, the
// stroke's points follow the settings' geometry, and what a stroke cannot do leaves the picture.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopStages.h"
#include "imaging/develop/RepairStroke.h"
#include "imaging/repair/DrawingInstructions.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

constexpr int kW = 64, kH = 48;

/// Grey 100 with a dark spot at (16, 24) and a bright patch at (48, 24), both about 8 px across.
CDIBPtr Spotted()
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(kW, kH, 24);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            int v = 100;
            if (std::abs(x - 16) < 4 && std::abs(y - 24) < 4)
                v = 10;
            if (std::abs(x - 48) < 4 && std::abs(y - 24) < 4)
                v = 220;
            std::memset(dib->GetScanLine(kH - 1 - y) + 3 * x, v, 3);
        }
    return dib;
}

int Level(const CDIBPtr& dib, int x, int y)
{
    return dib->GetScanLine(dib->GetHeight() - 1 - y)[3 * x + 1];
}

/// A one-point stroke at the destination (fractions), copying from the source, brush size as a
/// fraction of width + height.
std::u16string Stroke(float dx, float dy, float sx, float sy, int tool, float size = 0.1f)
{
    CRepairToolInstructions s;
    s.points = {InstructionPoint{dx, dy}};
    s.start = InstructionPoint{dx, dy};
    s.source = InstructionPoint{sx, sy};
    s.size = size;
    s.softness = 0.1f;
    s.mode = tool;
    return s.ToText();
}

class RepairStrokeTest : public ::testing::Test {
protected:
    void SetUp() override { CDIBFactory::CreateInstance(); }
    int Apply(CDIBPtr& image, const std::u16string& stroke, const CDevelopParams& mapping)
    {
        RepairStrokeLayout layout;
        layout.layoutSize = SIZE{kW, kH};
        layout.mapping = &mapping;
        return ApplyDevelopRepairStroke(image, stroke, layout);
    }
};

} // namespace

TEST_F(RepairStrokeTest, ACloneCopiesTheSourceThroughTheBrush)
{
    const CDIBPtr original = Spotted();
    CDIBPtr image = original;
    // Onto the dark spot, from the plain grey below it.
    ASSERT_EQ(Apply(image, Stroke(16 / 64.f, 24 / 48.f, 16 / 64.f, 40 / 48.f, 1), CDevelopParams(0)), 1);
    EXPECT_NE(image.IsValid(), original.IsValid()) << "the stroke gives a new picture";
    EXPECT_NEAR(Level(image, 16, 24), 100, 3) << "the spot takes the grey";
    EXPECT_EQ(Level(image, 48, 24), 220) << "outside the brush nothing changes";
    EXPECT_EQ(Level(original, 16, 24), 10) << "the picture handed in stays";
    // The bright patch cloned onto the grey at the top left.
    CDIBPtr bright = original;
    ASSERT_EQ(Apply(bright, Stroke(16 / 64.f, 8 / 48.f, 48 / 64.f, 24 / 48.f, 1), CDevelopParams(0)), 1);
    EXPECT_GT(Level(bright, 16, 8), 200);
}

TEST_F(RepairStrokeTest, AHealMakesTheSpotLikeItsSurroundings)
{
    CDIBPtr image = Spotted();
    ASSERT_EQ(Apply(image, Stroke(16 / 64.f, 24 / 48.f, 30 / 64.f, 10 / 48.f, 11), CDevelopParams(0)), 1);
    EXPECT_GT(Level(image, 16, 24), 60);
    EXPECT_EQ(Level(image, 48, 24), 220);
}

TEST_F(RepairStrokeTest, StrokesWithNothingToDoLeaveThePicture)
{
    struct Case {
        const char* name;
        std::u16string stroke;
    };
    const Case cases[] = {
        {"points off the picture", Stroke(1.5f, 1.5f, 0.5f, 0.5f, 1)},
        {"source off the picture", Stroke(0.1f, 0.1f, -3.0f, -3.0f, 1)},
        {"text cut short", Stroke(0.25f, 0.5f, 0.25f, 0.8f, 1).substr(0, 12)},
        {"garbage numbers", u"3, x,y, 1e999, nan, 11, "},
        {"empty", u""},
        {"a brush of no size", Stroke(0.25f, 0.5f, 0.25f, 0.8f, 1, 0.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CDIBPtr original = Spotted();
        CDIBPtr image = original;
        EXPECT_EQ(Apply(image, c.stroke, CDevelopParams(0)), 0);
        EXPECT_EQ(image.IsValid(), original.IsValid());
    }
    CDIBPtr none;
    EXPECT_EQ(Apply(none, Stroke(0.25f, 0.5f, 0.25f, 0.8f, 1), CDevelopParams(0)), -1);
}

TEST_F(RepairStrokeTest, ADevelopRenderReplaysTheStrokesInItsGeometry)
{
    for (const bool cropped : {false, true}) {
        SCOPED_TRACE(cropped ? "cropped" : "whole");
        CDevelopProcessor processor;
        processor.SetStageOperations(BoundDevelopStageOperations());
        processor.SetRequest(DevelopRequest{});
        CDevelopParams s(0);
        s.CloneHeal.Active = 1;
        s.CloneHeal.strokes = {Stroke(16 / 64.f, 24 / 48.f, 16 / 64.f, 40 / 48.f, 1)};
        if (cropped) {
            // The right quarter cut away: the spot keeps its place from the left.
            s.Crop.Active = 1;
            s.Crop.Right = 0.75;
        }
        CDIBPtr out;
        const CDIBPtr developed = processor.Apply(out, Spotted(), s);
        ASSERT_TRUE(developed.IsValid());
        EXPECT_EQ(developed->GetWidth(), cropped ? 48 : 64);
        EXPECT_NEAR(Level(developed, 16, 24), 100, 3);
        EXPECT_EQ(Level(developed, 40, 10), 100);
    }
}

TEST_F(RepairStrokeTest, TheDetailPreviewOfARegionShowsItsStrokes)
{
    // The magnifier over the dark spot; the stroke takes its pixels from below the magnifier.
    const RECT preview{6, 14, 28, 34};
    const std::u16string clone = Stroke(16 / 64.f, 24 / 48.f, 16 / 64.f, 40 / 48.f, 1);
    RepairStrokeLayout layout;
    layout.layoutSize = SIZE{kW, kH};
    const CDevelopParams none(0);
    layout.mapping = &none;
    const RECT grown = GrowRectByRepairStrokes(preview, &clone, 1, layout);
    EXPECT_LE(grown.left, preview.left);
    EXPECT_GE(grown.bottom, 40) << "the source area below is taken in";
    const RECT far{50, 0, 60, 8};
    const RECT untouched = GrowRectByRepairStrokes(far, &clone, 1, layout);
    EXPECT_TRUE(untouched.left == far.left && untouched.top == far.top && untouched.right == far.right &&
                untouched.bottom == far.bottom)
        << "a stroke that does not touch the rectangle leaves it";

    for (const bool straightened : {false, true}) {
        SCOPED_TRACE(straightened ? "straightened" : "plain");
        CDevelopProcessor processor;
        processor.SetStageOperations(BoundDevelopStageOperations());
        DevelopRequest request;
        request.mode = 2;
        request.fullSource = Spotted();
        request.viewSource = request.fullSource;
        processor.SetRequest(request);
        CDevelopParams s(0);
        s.CloneHeal.Active = 1;
        s.CloneHeal.strokes = {clone};
        if (straightened) {
            s.Rotation.Active = 1;
            s.Rotation.StraightenAngle = 0.5;
        }
        CDIBPtr out;
        const CDIBPtr magnified = processor.RenderDetailPreview(out, preview, s);
        ASSERT_TRUE(magnified.IsValid());
        ASSERT_EQ(magnified->GetWidth(), preview.right - preview.left);
        EXPECT_NEAR(Level(magnified, 16 - preview.left, 24 - preview.top), 100, 6) << "the spot is repaired";
    }
}
