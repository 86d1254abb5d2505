// The develop processor: which chain a request takes, what the full chain runs in which order
// and progress share, and what the caller gets back.

#include "ImagingTestSupport.h"
#include "RecordingDevelopStages.h"

#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopStages.h"
#include "imaging/develop/DevelopSettingsTests.h"

#include <gtest/gtest.h>

using orquil::test::RecordingDevelopStages;

namespace {

class DevelopProcessorTest : public orquil::test::ImagingTest {
protected:
    void SetUp() override
    {
        ImagingTest::SetUp();
        processor = std::make_unique<CDevelopProcessor>();
        processor->SetStageOperations(&stages);
    }
    void TearDown() override
    {
        processor.reset();
        stages.lightingImage = CDIBPtr();
        ImagingTest::TearDown();
    }
    CDIBPtr Image(int bits = 24, int width = 16, int height = 12)
    {
        CDIBPtr dib = Factory().GetDIB(width, height, bits);
        orquil::test::FillRandom(dib, 7);
        return dib;
    }
    CDIBPtr Render(DevelopRequest request, const CDIBPtr& input, CDevelopParams settings)
    {
        processor->SetRequest(request);
        CDIBPtr out;
        return processor->Run(out, input, settings);
    }
    static void MakeLighting(CDevelopParams& s)
    {
        s.Lighting.Active = 1;
        s.Lighting.Mode = 0;
        s.Lighting.SimpleShadows = 20;
    }
    static void MakeChromaticAberration(CDevelopParams& s)
    {
        s.ChromaticAberration.bActive = 1;
        s.ChromaticAberration.nRedCyan = 10;
    }

    RecordingDevelopStages stages;
    std::unique_ptr<CDevelopProcessor> processor;
};

} // namespace

TEST_F(DevelopProcessorTest, NeutralPictureIsTheInputItself)
{
    const CDIBPtr input = Image();
    const CDIBPtr out = Render(DevelopRequest{}, input, CDevelopParams(0));
    EXPECT_TRUE(out == input);
    EXPECT_EQ(processor->GetStatus(), 1);
    EXPECT_EQ(out->GetName(), u"DevelopMode.Output");
    EXPECT_TRUE(stages.calls.empty());
}

TEST_F(DevelopProcessorTest, NoImageForNullInputOrAnUnknownMode)
{
    CDevelopParams settings(0);
    settings.Sharpening.Active = 1;
    settings.Sharpening.Amount = 40;
    EXPECT_FALSE(Render(DevelopRequest{}, CDIBPtr(), settings));
    EXPECT_EQ(processor->GetStatus(), 3);
    // The settings of a failed run are still the last ones.
    EXPECT_EQ(processor->GetLastSettings().Sharpening.Amount, 40);

    DevelopRequest unknown;
    unknown.mode = 5;
    EXPECT_FALSE(Render(unknown, Image(), CDevelopParams(0)));
    EXPECT_EQ(processor->GetStatus(), 3);
    EXPECT_TRUE(stages.calls.empty());
}

TEST_F(DevelopProcessorTest, RequestsWithoutTheirSourcesGiveNoImage)
{
    CDevelopParams settings(1);
    MakeChromaticAberration(settings);
    MakeLighting(settings);
    settings.Crop.Active = 1;
    settings.Crop.Left = 0.2;
    // The geometry render develops its own input; the others need the sources named here.
    for (int mode : {0, 1, 2, 4}) {
        SCOPED_TRACE(mode);
        DevelopRequest request;
        request.mode = mode;
        request.final = 1;
        request.isRaw = 1;
        EXPECT_FALSE(Render(request, mode == 0 ? CDIBPtr() : Image(64), settings));
        EXPECT_EQ(processor->GetStatus(), 3);
    }
}

TEST_F(DevelopProcessorTest, FinalTabRendersWithCorrectionsTakeTheFullChain)
{
    struct Case {
        const char* name;
        int mode, final;
        void (*settings)(CDevelopParams&);
        bool fullChain;
    };
    // Every chain renders here: the tab chains from their caches' sources.
    const Case cases[] = {
        {"detail, final, aberration and lighting", 2, 1,
         [](CDevelopParams& s) {
             MakeChromaticAberration(s);
             MakeLighting(s);
         },
         true},
        {"detail, not final", 2, 0,
         [](CDevelopParams& s) {
             MakeChromaticAberration(s);
             MakeLighting(s);
         },
         false},
        {"detail, final, aberration only", 2, 1, [](CDevelopParams& s) { MakeChromaticAberration(s); }, false},
        {"geometry, final, post-crop vignette", 3, 1,
         [](CDevelopParams& s) {
             s.PostCropVignette.Active = 1;
             s.PostCropVignette.Strength = -30;
         },
         true},
        {"geometry, not final, post-crop vignette", 3, 0,
         [](CDevelopParams& s) {
             s.PostCropVignette.Active = 1;
             s.PostCropVignette.Strength = -30;
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stages.calls.clear();
        DevelopRequest request;
        request.mode = c.mode;
        request.final = c.final;
        request.fullSource = Image();
        request.lightingSource = Image(24, 8, 6);
        CDevelopParams settings(0);
        c.settings(settings);
        request.viewSource = Image();
        const CDIBPtr out = Render(request, Image(), settings);
        // Only the full chain lets go of the lighting source.
        EXPECT_EQ(processor->GetRequest().lightingSource.IsNull(), c.fullChain);
        if (c.fullChain) {
            EXPECT_EQ(processor->GetStatus(), 1);
            EXPECT_EQ(out->GetName(), u"DevelopMode.Output");
        }
    }
}

TEST_F(DevelopProcessorTest, RawLightingOnlyEndsAtTwoThirdsOfTheRange)
{
    DevelopRequest request;
    request.isRaw = 1;
    CDevelopParams settings(0);
    MakeLighting(settings);
    settings.progressStart = 0.0;
    settings.progressEnd = 0.6;
    const CDIBPtr input = Image(64);
    ASSERT_TRUE(Render(request, input, settings));
    ASSERT_EQ(stages.Stages(), (std::vector<std::string>{"PrepareLighting", "TuneRaw", "TuneRaw"}));
    const double expected[][2] = {{0.0, 0.2}, {0.2, 0.3}, {0.3, 0.4}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(stages.calls[i].start, expected[i][0], 1e-12) << i;
        EXPECT_NEAR(stages.calls[i].end, expected[i][1], 1e-12) << i;
    }
    EXPECT_EQ(stages.calls[1].option, 0); // first pass
    EXPECT_EQ(stages.calls[2].option, 1); // continuation
    // The caller's settings keep their range.
    EXPECT_EQ(settings.progressEnd, 0.6);
}

// A RAW render tunes its pixels in one pass unless the second half needs the first one's picture
// (the defringe edge mask) or a step would differ when taken in one pass (the lighting gains, the
// clipping display, the working histogram); the one pass takes the whole range of both.
TEST_F(DevelopProcessorTest, RawTonePassesAreOneUnlessTheSecondNeedsTheFirst)
{
    struct Case {
        const char* name;
        void (*set)(DevelopRequest&, CDevelopParams&);
        std::vector<std::string> stages;
    };
    const Case cases[] = {
        {"neutral", [](DevelopRequest&, CDevelopParams&) {}, {"TuneRaw"}},
        {"exposure and contrast",
         [](DevelopRequest&, CDevelopParams& s) {
             s.Exposure.Active = 1;
             s.Exposure.Exposure = 0.5;
             s.Exposure.Contrast = 60;
         },
         {"TuneRaw"}},
        {"defringe",
         [](DevelopRequest&, CDevelopParams& s) {
             s.ChromaticAberration.bActive = 1;
             s.ChromaticAberration.nDefringeStrength = 5;
         },
         {"TuneRaw", "BuildEdgeMask", "TuneRaw"}},
        {"lighting", [](DevelopRequest&, CDevelopParams& s) { MakeLighting(s); },
         {"PrepareLighting", "TuneRaw", "TuneRaw"}},
        {"clipping display", [](DevelopRequest& r, CDevelopParams&) { r.tuneOption = 1; }, {"TuneRaw", "TuneRaw"}},
        {"working histogram",
         [](DevelopRequest& r, CDevelopParams&) {
             r.wantHistograms = 1;
             r.histogramOption = 1;
         },
         {"TuneRaw", "TuneRaw"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stages.calls.clear();
        DevelopRequest request;
        request.isRaw = 1;
        CDevelopParams settings(0);
        c.set(request, settings);
        settings.progressStart = 0.0;
        settings.progressEnd = 0.6;
        ASSERT_TRUE(Render(request, Image(64), settings));
        // The tone stages and those between them; defringing also corrects the lens first.
        std::vector<std::string> tone;
        for (const std::string& stage : stages.Stages())
            if (stage == "TuneRaw" || stage == "BuildEdgeMask" || stage == "PrepareLighting")
                tone.push_back(stage);
        ASSERT_EQ(tone, c.stages);
        if (c.stages.size() == 1) {
            EXPECT_EQ(stages.calls[0].option, 0); // not a continuation
            EXPECT_NEAR(stages.calls[0].start, 0.0, 1e-12);
            EXPECT_NEAR(stages.calls[0].end, 0.6, 1e-12);
        }
    }
}

TEST_F(DevelopProcessorTest, RawChainOrderDemosaicAndLensWarpOnce)
{
    struct Case {
        const char* name;
        int demosaicInput, mosaic;
        DWORD inputFlags;
        std::vector<std::string> stages;
    };
    const std::vector<std::string> tail{"TransformBrushMasks", "TuneRaw"};
    auto with = [&](std::vector<std::string> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    const Case cases[] = {
        {"mosaic data", 1, 1, 0, with({"Demosaic", "LensWarp"})},
        {"already demosaiced", 0, 1, 0, with({"LensWarp"})},
        {"warp already applied", 0, 0, 1, tail},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stages.calls.clear();
        DevelopRequest request;
        request.isRaw = 1;
        request.demosaicInput = c.demosaicInput;
        request.rawSettings.mosaic = c.mosaic;
        request.rawSettings.renderParams.LensWarp.radial[0][1] = 0.02;
        CDevelopParams settings(0);
        settings.Crop.Active = 1;
        settings.Crop.Left = 0.1;
        const CDIBPtr input = Image(64);
        input->AddFlags(c.inputFlags);
        const CDIBPtr out = Render(request, input, settings);
        ASSERT_TRUE(out);
        EXPECT_EQ(stages.Stages(), c.stages);
        EXPECT_TRUE(out->GetFlags() & 1);
        EXPECT_EQ((out->GetFlags() & 32) != 0, c.demosaicInput && c.mosaic);
        EXPECT_FALSE(out == input);
        // The demosaic stage works on a copy: the caller's mosaic stays as it was.
        EXPECT_EQ(input->GetFlags(), c.inputFlags);
    }
}

TEST_F(DevelopProcessorTest, LightingUsesTheLightingSourceOnRawData)
{
    DevelopRequest request;
    request.isRaw = 1;
    request.lightingSource = Image(64, 8, 6);
    CDevelopParams settings(0);
    MakeLighting(settings);
    ASSERT_TRUE(Render(request, Image(64), settings));
    EXPECT_TRUE(stages.lightingImage == processor->GetRequest().lightingSource);
}

TEST_F(DevelopProcessorTest, EveryFailingStageFailsTheChain)
{
    for (const char* stage : {"Demosaic", "LensWarp", "CorrectLens", "ApplyRepairStroke", "PrepareLighting", "TuneRaw",
                              "RedEye"}) {
        SCOPED_TRACE(stage);
        stages.calls.clear();
        stages.failing = {stage};
        DevelopRequest request;
        request.isRaw = 1;
        request.demosaicInput = 1;
        request.rawSettings.mosaic = 1;
        request.rawSettings.renderParams.LensWarp.radial[0][1] = 0.02;
        CDevelopParams settings(0);
        settings.Rotation.Active = 1;
        settings.Rotation.Rotate90 = 1;
        settings.LensDistortion.bActive = 1;
        settings.LensDistortion.nCorrection = -20;
        settings.CloneHeal.Active = 1;
        settings.CloneHeal.strokes = {u"1, 0.5,0.5, 0.1, 0.5, 11, 0.2,0.2, 0.5,0.5"};
        MakeLighting(settings);
        settings.RedEye.Active = 1;
        settings.Sharpening.Active = 1;
        settings.Sharpening.Amount = 50;
        const CDevelopParams before = settings;
        EXPECT_FALSE(Render(request, Image(64), settings));
        EXPECT_EQ(processor->GetStatus(), 3);
        EXPECT_EQ(stages.calls.back().stage, stage);
        EXPECT_TRUE(settings.IsSameDevelop(before));
    }
}

TEST_F(DevelopProcessorTest, NonRawChainAndTheEightBitStep)
{
    DevelopRequest request;
    request.convertTo8Bit = 1;
    CDevelopParams settings(0);
    settings.Exposure.Active = 1;
    settings.Exposure.Exposure = 0.5;
    settings.RedEye.Active = 1;
    const CDIBPtr input = Image(64);
    input->AddFlags(2);
    const CDIBPtr out = Render(request, input, settings);
    ASSERT_TRUE(out);
    EXPECT_EQ(stages.Stages(), (std::vector<std::string>{"Tune", "RedEye"}));
    EXPECT_EQ(out->GetBitCount(), 24);
    EXPECT_EQ(out->GetFlags(), 2u);
    // The red-eye stage may work in place on the chain's own image.
    EXPECT_EQ(stages.calls[1].option, 1);
}

TEST_F(DevelopProcessorTest, WithoutStagesOnlyNeutralPicturesDevelop)
{
    processor->SetStageOperations(nullptr);
    SetDevelopStageOperations(nullptr);
    struct Restore {
        ~Restore() { SetDevelopStageOperations(BoundDevelopStageOperations()); }
    } restore;
    ASSERT_EQ(GetDevelopStageOperations(), nullptr);
    const CDIBPtr input = Image();
    EXPECT_TRUE(Render(DevelopRequest{}, input, CDevelopParams(0)) == input);
    DevelopRequest raw;
    raw.isRaw = 1;
    EXPECT_FALSE(Render(raw, Image(64), CDevelopParams(1)));
    EXPECT_EQ(processor->GetStatus(), 3);
}

TEST(DevelopRequestTest, CopiesShareThePatchCacheAndReleaseEmptiesIt)
{
    CDIBFactory::CreateInstance();
    const std::shared_ptr<DevelopCloneHealCache> patches =
        MakeCloneHealCache(CDIBFactory::Acquire()->GetDIB(4, 4, 24));
    patches->SetStroke(0, u"stroke");
    DevelopRequest a;
    a.cloneHealCache = patches;
    a.fullSource = CDIBFactory::Acquire()->GetDIB(4, 4, 24);
    a.viewSource = a.fullSource;
    a.rawSettings.renderParams.SetProfileName(u"AdobeRGB1998.icc");
    a.cameraCurves[1].count = 3;
    DevelopRequest b;
    b = a;
    EXPECT_EQ(patches.use_count(), 3);
    EXPECT_TRUE(b.fullSource == a.fullSource);
    EXPECT_TRUE(b.rawSettings == a.rawSettings);
    EXPECT_EQ(b.cameraCurves[1].count, 3);
    b.ReleaseSources();
    EXPECT_TRUE(b.fullSource.IsNull());
    EXPECT_TRUE(b.viewSource.IsNull());
    EXPECT_TRUE(b.cloneHealCache == patches);
    EXPECT_FALSE(patches->GetImage());
    EXPECT_EQ(patches->GetStrokeCount(), 0u);
}
