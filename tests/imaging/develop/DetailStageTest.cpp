// The detail stage: which steps run, their parameter blocks and progress shares, and what comes
// back when there is nothing to do.

#include "ImagingTestSupport.h"
#include "RecordingDevelopStages.h"

#include "imaging/develop/CDevelopProcessor.h"

#include <gtest/gtest.h>

#include <cstring>

using orquil::test::RecordingDevelopStages;

namespace {

class DetailStageTest : public orquil::test::ImagingTest {
protected:
    void SetUp() override
    {
        ImagingTest::SetUp();
        processor = std::make_unique<CDevelopProcessor>();
        processor->SetStageOperations(&stages);
        source = Factory().GetDIB(24, 16, 24);
        orquil::test::FillRandom(source, 9);
    }
    void TearDown() override
    {
        processor.reset();
        source = CDIBPtr();
        ImagingTest::TearDown();
    }
    DevelopDetailPlan Plan(const DevelopRequest& request, const CDevelopParams& settings, int useZoom = 0)
    {
        processor->SetRequest(request);
        return processor->PlanDetail(source, RECT{}, settings, useZoom, 0, 1, 0, SIZE{});
    }
    static CDevelopParams Sharpened(int amount, int radius)
    {
        CDevelopParams s(0);
        s.Sharpening.Active = 1;
        s.Sharpening.Amount = amount;
        s.Sharpening.Radius = radius;
        return s;
    }

    RecordingDevelopStages stages;
    std::unique_ptr<CDevelopProcessor> processor;
    CDIBPtr source;
};

} // namespace

TEST_F(DetailStageTest, NothingToDoReturnsTheSourceHandle)
{
    CDevelopParams settings(0);
    settings.NoiseReduction.Active = 1; // but luma and colour 0
    processor->SetRequest(DevelopRequest{});
    CDIBPtr out;
    EXPECT_TRUE(processor->ApplyDetail(out, source, RECT{}, settings, 0, 0, 1, 0, SIZE{}) == source);
    const DevelopDetailPlan plan = Plan(DevelopRequest{}, settings);
    EXPECT_FALSE(plan.noise || plan.blur || plan.sharpen);
}

TEST_F(DetailStageTest, ZoomScalesRadiusAndAmount)
{
    struct Case {
        const char* name;
        double zoom;
        int useZoom, amount, radius;
        float expectRadius;
        int expectAmount;
    };
    const Case cases[] = {
        {"no zoom", 0.5, 0, 60, 1, 1.0f, 60},
        {"half zoom clamps the radius and halves the amount", 0.5, 1, 60, 1, 1.0f, 30},
        {"half zoom on radius 3", 0.5, 1, 60, 3, 1.5f, 60},
        {"double zoom", 2.0, 1, 25, 2, 4.0f, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevelopRequest request;
        request.zoom = c.zoom;
        const DevelopDetailPlan plan = Plan(request, Sharpened(c.amount, c.radius), c.useZoom);
        EXPECT_TRUE(plan.sharpen);
        EXPECT_FALSE(plan.noise);
        EXPECT_FLOAT_EQ(plan.sharpenParams.Radius, c.expectRadius);
        EXPECT_EQ(plan.sharpenParams.Amount, c.expectAmount);
    }
}

TEST_F(DetailStageTest, NoiseTakesTenEleventhsOfTheRange)
{
    CDevelopParams settings = Sharpened(40, 2);
    settings.NoiseReduction.Active = 1;
    settings.NoiseReduction.Luma = 30;
    settings.progressStart = 0.0;
    settings.progressEnd = 1.1;
    const DevelopDetailPlan plan = Plan(DevelopRequest{}, settings);
    ASSERT_TRUE(plan.noise && plan.sharpen);
    EXPECT_NEAR(plan.noiseParams.progressStart, 0.0, 1e-12);
    EXPECT_NEAR(plan.noiseParams.progressEnd, 1.0, 1e-12);
    EXPECT_NEAR(plan.sharpenParams.progressStart, 1.0, 1e-12);
    EXPECT_NEAR(plan.sharpenParams.progressEnd, 1.1, 1e-12);
    EXPECT_FLOAT_EQ(plan.noiseParams.LumaAmount, 30.0f);

    // Forcing the noise view runs noise reduction without any amount.
    CDevelopParams forced(0);
    forced.NoiseReduction.Active = 1;
    DevelopRequest request;
    request.forceNoiseReduction2 = 1;
    const DevelopDetailPlan forcedPlan = Plan(request, forced);
    EXPECT_TRUE(forcedPlan.noise);
    EXPECT_EQ(forcedPlan.noiseParams.ShowColorNoise, 1);
}

TEST_F(DetailStageTest, SharpeningRunsAndLeavesTheSourceAlone)
{
    const CDIBPtr copy = Factory().CopyDIB(source);
    processor->SetRequest(DevelopRequest{});
    CDevelopParams settings = Sharpened(150, 1);
    CDIBPtr out;
    const CDIBPtr sharpened = processor->ApplyDetail(out, source, RECT{}, settings, 0, 0, 1, 0, SIZE{});
    ASSERT_TRUE(sharpened);
    EXPECT_FALSE(sharpened == source);
    bool changed = false;
    for (int y = 0; y < 16; ++y) {
        EXPECT_EQ(std::memcmp(source->GetScanLine(y), copy->GetScanLine(y), 24 * 3), 0);
        changed |= std::memcmp(sharpened->GetScanLine(y), copy->GetScanLine(y), 24 * 3) != 0;
    }
    EXPECT_TRUE(changed);

    // A cancel gives null.
    settings.progress = [](void*, int, int) { return 0; };
    EXPECT_FALSE(processor->ApplyDetail(out, source, RECT{}, settings, 0, 0, 1, 0, SIZE{}));
}

TEST_F(DetailStageTest, NegativeSharpnessBlursThroughTheMaskFilter)
{
    CDevelopParams settings(0);
    settings.DetailBrushes.Active = 1;
    AdjustmentLayer& item = settings.DetailBrushes.entries[2];
    item.Active = item.Enabled = 1;
    item.mask = Factory().GetDIB(24, 16, 8);
    item.Sharpness = -40;
    processor->SetRequest(DevelopRequest{});
    CDIBPtr out;
    ASSERT_TRUE(processor->ApplyDetail(out, source, RECT{}, settings, 0, 0, 1, 0, SIZE{}));
    ASSERT_EQ(stages.Stages(), std::vector<std::string>{"VariableBlur"});
    EXPECT_EQ(stages.calls[0].option, 1); // no edge sharpening: the overlay flag
    // Without the masks taking part, nothing runs.
    stages.calls.clear();
    EXPECT_TRUE(processor->ApplyDetail(out, source, RECT{}, settings, 0, 0, 0, 0, SIZE{}) == source);
    EXPECT_TRUE(stages.calls.empty());
}

TEST_F(DetailStageTest, ShownDetailMasksSwitchOffTheEdgeMask)
{
    struct Case {
        const char* name;
        int pageRender, forceSharpening;
        bool painted;
        int expectMaskAmount;
    };
    const Case cases[] = {
        {"a page render with a painted detail mask", 1, 0, true, 0},
        {"a page render without a detail mask", 1, 0, false, 50},
        {"no page render", 0, 0, true, 50},
        {"the sharpening mask is being shown", 1, 1, true, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDevelopParams settings = Sharpened(80, 2);
        settings.Sharpening.MaskAmount = 50;
        if (c.painted) {
            settings.DetailBrushes.Active = 1;
            AdjustmentLayer& item = settings.DetailBrushes.entries[0];
            item.Active = item.Enabled = item.maskValid = 1;
            item.mask = Factory().GetDIB(24, 16, 8);
            item.Sharpness = 30;
        }
        DevelopRequest request;
        request.pageRender = c.pageRender;
        request.forceSharpening = c.forceSharpening;
        const DevelopDetailPlan plan = Plan(request, settings);
        ASSERT_TRUE(plan.sharpen);
        EXPECT_EQ(plan.sharpenParams.MaskAmount, c.expectMaskAmount);
    }
}
