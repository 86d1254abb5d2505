// The tab renders: when they decline, what their caches keep across slider moves, and that the
// caller never gets a cache's own buffer.

#include "ImagingTestSupport.h"
#include "RecordingDevelopStages.h"

#include "imaging/develop/CDevelopProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>

using orquil::test::RecordingDevelopStages;

namespace {

// The fixture gives each test a fresh processor over a recorder of stage calls, so a test can tell
// from the recorded names which stages a render ran and which it was spared by a cache.
class TabChainsTest : public orquil::test::ImagingTest {
protected:
    void SetUp() override
    {
        ImagingTest::SetUp();
        processor = std::make_unique<CDevelopProcessor>();
        // The processor is handed the address of a fixture member, so the recorder has to outlive
        // it. TearDown resets the processor first, and the recorder is declared ahead of it for
        // the same reason.
        processor->SetStageOperations(&stages);
        view = Image(32, 20);
    }
    void TearDown() override
    {
        processor.reset();
        view = CDIBPtr();
        ImagingTest::TearDown();
    }
    CDIBPtr Image(int width, int height, int bits = 24)
    {
        CDIBPtr dib = Factory().GetDIB(width, height, bits);
        orquil::test::FillRandom(dib, 3);
        return dib;
    }
    DevelopRequest Request(int mode)
    {
        DevelopRequest r;
        r.mode = mode;
        // Both sources are the picture held in view at the time of the call. A test that replaces
        // view afterwards must set both sources again.
        r.viewSource = view;
        r.fullSource = view;
        return r;
    }
    // The settings come by value, so a test keeps its own copy unchanged and can move one slider
    // between renders. An empty input stands for the view picture.
    CDIBPtr Render(const DevelopRequest& request, CDevelopParams settings, CDIBPtr input = {})
    {
        processor->SetRequest(request);
        CDIBPtr out;
        return processor->Run(out, input.IsValid() ? input : view, settings);
    }
    // Nothing here clears the record, so the totals add up over the renders of a test: a Tune
    // count that stays at 1 means the later renders ran no further one.
    int Count(const std::string& stage) const
    {
        const auto names = stages.Stages();
        return static_cast<int>(std::count(names.begin(), names.end(), stage));
    }
    static CDevelopParams Toned()
    {
        CDevelopParams s(0);
        s.Exposure.Active = 1;
        s.Exposure.Exposure = 0.3;
        // Sharpening is switched on so that the detail stage has work to do and its result differs
        // from the picture it starts from.
        s.Sharpening.Active = 1;
        s.Sharpening.Amount = 40;
        return s;
    }

    RecordingDevelopStages stages;
    std::unique_ptr<CDevelopProcessor> processor;
    CDIBPtr view;
};

} // namespace

TEST_F(TabChainsTest, RendersDeclineAtTheFirstDetailPass)
{
    // Two renders settle the sizes (the view source's is noted one request late); the lighting data
    // left after that stays valid.
    DevelopRequest tune = Request(1);
    ASSERT_TRUE(Render(tune, CDevelopParams(0)));
    ASSERT_TRUE(Render(tune, CDevelopParams(0)));
    processor->SetLightCurveValid(true);
    tune.detailPass = 1;
    // The two settling renders are wiped from the record here. It is not cleared again, so the
    // empty check at the end covers both declined requests.
    stages.calls.clear();
    EXPECT_FALSE(Render(tune, CDevelopParams(0)));
    EXPECT_EQ(processor->GetStatus(), 2);

    DevelopRequest detail = Request(2);
    detail.detailPass = 1;
    EXPECT_FALSE(Render(detail, Toned()));
    EXPECT_EQ(processor->GetStatus(), 2);
    EXPECT_TRUE(stages.calls.empty());
}

TEST_F(TabChainsTest, TuneRendersTheViewSourceNotItsInput)
{
    // The input is 8 x 8 and the view source 32 x 20, so the size of the result tells which of the
    // two was rendered.
    const CDIBPtr out = Render(Request(1), Toned(), Image(8, 8));
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetWidth(), 32);
    EXPECT_EQ(out->GetHeight(), 20);
    EXPECT_EQ(processor->GetStatus(), 1);
    EXPECT_EQ(Count("Tune"), 1);
}

TEST_F(TabChainsTest, DetailCacheServesSharpeningSliders)
{
    CDevelopParams settings = Toned();
    ASSERT_TRUE(Render(Request(2), settings));
    ASSERT_EQ(Count("Tune"), 1);
    // Kept to compare with after the next render: finding the same picture there means the cache
    // was reused and not built anew.
    const CDIBPtr cache = processor->Cache(DevelopCache::Detail);
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->GetName(), u"DevelopMode.DetailCacheViewRes");

    // A sharpening move re-runs only the detail stage.
    settings.Sharpening.Amount = 80;
    const CDIBPtr sharper = Render(Request(2), settings);
    ASSERT_TRUE(sharper);
    EXPECT_EQ(Count("Tune"), 1);
    EXPECT_TRUE(processor->Cache(DevelopCache::Detail) == cache);
    EXPECT_FALSE(sharper == cache);

    // Nothing left to sharpen: a copy of the cache, never the cache itself.
    settings.Sharpening.Amount = 0;
    const CDIBPtr plain = Render(Request(2), settings);
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain == processor->Cache(DevelopCache::Detail));
    // Two different handles could still share one pixel buffer, so the addresses are compared as
    // well. A caller drawing on a shared buffer would spoil the next render from the cache.
    EXPECT_NE(plain->GetBits(), processor->Cache(DevelopCache::Detail)->GetBits());

    // An aberration change rebuilds the cache.
    settings.ChromaticAberration.bActive = 1;
    settings.ChromaticAberration.nRedCyan = 5;
    ASSERT_TRUE(Render(Request(2), settings));
    // Lens correction belongs to what the cache holds, so a change to it calls for a second Tune.
    // The earlier renders had no aberration to correct, hence a single CorrectLens.
    EXPECT_EQ(Count("Tune"), 2);
    EXPECT_EQ(Count("CorrectLens"), 1);
}

TEST_F(TabChainsTest, GeometryCacheServesCropDrags)
{
    CDevelopParams settings = Toned();
    settings.Crop.Active = 1;
    // Crop edges are fractions of the picture: 32 x 0.5 gives the 16 columns checked below, and
    // 0.75 later gives 24.
    settings.Crop.Right = 0.5;
    DevelopRequest request = Request(3);
    request.final = 1;
    const CDIBPtr first = Render(request, settings);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetWidth(), 16);
    const CDIBPtr cache = processor->Cache(DevelopCache::Geometry);
    ASSERT_TRUE(cache);
    EXPECT_EQ(cache->GetName(), u"DevelopMode.GeometryCache");
    EXPECT_EQ(Count("Tune"), 1);

    settings.Crop.Right = 0.75;
    const CDIBPtr dragged = Render(request, settings);
    ASSERT_TRUE(dragged);
    EXPECT_EQ(dragged->GetWidth(), 24);
    EXPECT_EQ(Count("Tune"), 1);
    // The cached picture is the uncropped one, which is why moving an edge outwards from 16 to 24
    // columns needs no new Tune.
    EXPECT_TRUE(processor->Cache(DevelopCache::Geometry) == cache);
    EXPECT_NE(dragged->GetBits(), cache->GetBits());

    // In the editing view the crop frames the post-crop vignette instead of cutting.
    settings.PostCropVignette.Active = 1;
    settings.PostCropVignette.Strength = -40;
    request.final = 0;
    const CDIBPtr shown = Render(request, settings);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->GetWidth(), 32);
    // The frame is in pixels of the uncut picture: 32 x 0.75 = 24, while the width stays 32.
    EXPECT_EQ(stages.vignetteFrame.right, 24);
    EXPECT_EQ(stages.calls.back().option, 1);
}

TEST_F(TabChainsTest, FinalRawGeometryTurnsTheMasksFirst)
{
    DevelopRequest request = Request(3);
    request.final = 1;
    request.isRaw = 1;
    request.rawSettings.orientation = 90;
    view = Image(32, 20, 64);
    // Request took the fixture's 24-bit picture, so both sources are pointed at the 64-bit one
    // made since.
    request.viewSource = request.fullSource = view;
    CDevelopParams settings(1);
    const CDevelopParams before = settings;
    processor->SetRequest(request);
    CDIBPtr out;
    // Run is called directly because Render passes a copy of the settings, which would hide a
    // change made to the caller's masks.
    ASSERT_TRUE(processor->Run(out, view, settings));
    EXPECT_EQ(Count("TurnMaskGroups"), 1);
    EXPECT_EQ(Count("TuneRaw"), 2);
    // The masks turned are those of a private copy: a second final render turns the caller's
    // unturned masks again, not twice-turned ones.
    EXPECT_EQ(settings.TuningBrushes.unkeyedLast, before.TuningBrushes.unkeyedLast);

    // Without this the geometry cache of the first render would still be there, and the check that
    // a failed turn leaves none would say nothing.
    processor->ResetCaches();
    stages.failing = {"TurnMaskGroups"};
    EXPECT_FALSE(Render(request, CDevelopParams(1), view));
    EXPECT_FALSE(processor->Cache(DevelopCache::Geometry));
}

TEST_F(TabChainsTest, DetailBrushesOfAZoomedViewAreLaidWhereTheViewLies)
{
    CDevelopParams settings(0);
    orquil::test::AddBlurringDetailBrush(settings, 32, 20);
    // A 16 x 12 part away from the origin, so an area laid at (0, 0) or over the whole picture
    // would not match.
    const RECT visible{8, 4, 24, 16};
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode == 1 ? "tune" : "detail");
        DevelopRequest request = Request(mode);
        request.viewRect = visible;
        // Cleared for each mode, so the detail render cannot pass on the area left by the tune
        // render.
        stages.blurArea = RECT{};
        ASSERT_TRUE(Render(request, settings));
        // The count runs on through the loop and the modes are 1 and 2, so this asks for exactly
        // one blur per render.
        ASSERT_EQ(Count("VariableBlur"), mode);
        EXPECT_TRUE(orquil::test::SameRect(stages.blurArea, visible))
            << stages.blurArea.left << "," << stages.blurArea.top << "," << stages.blurArea.right << ","
            << stages.blurArea.bottom;
    }
}
