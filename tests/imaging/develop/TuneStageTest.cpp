// The tuning stage: the values it derives from the settings, the tables of rendered images, and
// the tone-curve tables it keeps between runs.

#include "ImagingTestSupport.h"
#include "RecordingDevelopStages.h"

#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/ToneCurveTables.h"
#include "imaging/develop/TuneValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using orquil::test::RecordingDevelopStages;

namespace {

// Gives each test a new processor whose stage calls go to a recorder, so that a test can read
// which stages ran and which tables they got, and can make a named stage fail.
class TuneStageTest : public orquil::test::ImagingTest {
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
        ImagingTest::TearDown();
    }
    // Sends one tuning pass through the processor and returns its result, which is null when the
    // pass is refused or cancelled. The settings come by value, so a run can't change the copy
    // that a test uses again.
    CDIBPtr Run(bool raw, const CDIBPtr& source, CDevelopParams settings, RECT region = {})
    {
        DevelopRequest request;
        request.isRaw = raw ? 1 : 0;
        processor->SetRequest(request);
        // A right edge of 0 stands for the whole source: an 8 by 6 picture gets {0, 0, 8, 6}.
        if (region.right == 0)
            region = RECT{0, 0, source->GetWidth(), source->GetHeight()};
        CDIBPtr out;
        return processor->Tune(out, source, region, settings, DevelopTonePass{});
    }
    // Three curves are straight lines and red alone bends, so a lifted table entry can only come
    // from red's curve.
    static CDevelopParams LiftedRedCurve()
    {
        CDevelopParams s(0);
        s.ToneCurves.Active = 1;
        for (DevelopChannelCurve* c : {&s.ToneCurves.RGB, &s.ToneCurves.R, &s.ToneCurves.G, &s.ToneCurves.B}) {
            c->NodeCount = 2;
            c->NodesX[1] = c->NodesY[1] = 1.0;
        }
        s.ToneCurves.R.NodeCount = 3;
        s.ToneCurves.R.NodesX = {0.0, 0.5, 1.0};
        // Red takes 0.5 to 0.8, which puts level 128 of 255 near 204. The tests ask for a much
        // smaller lift, so they don't depend on how the curve runs between its nodes.
        s.ToneCurves.R.NodesY = {0.0, 0.8, 1.0};
        return s;
    }
    // Switches on the brush group and its first entry, and gives that entry a mask and an
    // exposure, so that exposure is painted rather than applied evenly.
    static void ExposureBrush(CDevelopParams& s)
    {
        s.TuningBrushes.Active = 1;
        AdjustmentLayer& item = s.TuningBrushes.entries[0];
        item.Active = item.Enabled = 1;
        item.mask = CDIBFactory::Acquire()->GetDIB(4, 4, 8);
        item.Exposure = 0.7;
    }

    // Declared before the processor, which holds its address, so that it is destroyed after it.
    RecordingDevelopStages stages;
    std::unique_ptr<CDevelopProcessor> processor;
};

} // namespace

TEST_F(TuneStageTest, RawValuesFromTheSettings)
{
    struct Case {
        const char* name;
        std::function<void(CDevelopParams&, DevelopRequest&)> set;
        std::function<double(const DevelopTuneValues&)> read;
        double expected;
    };
    // The returned setter captures the number by copy, because it runs long after this call has
    // ended.
    auto contrast = [](int c) {
        return [c](CDevelopParams& s, DevelopRequest&) {
            s.Exposure.Active = 1;
            s.Exposure.Contrast = c;
        };
    };
    auto readContrast = [](const DevelopTuneValues& v) { return v.contrast; };
    auto readGain = [](const DevelopTuneValues& v) { return v.exposureGain; };
    // The contrast rows pin steps, not a proportion: 49 gives 0 and 50 gives 1. Gains are powers
    // of two, so a baseline of 1 stop gives 2.
    const Case cases[] = {
        {"contrast 49", contrast(49), readContrast, 0.0},
        {"contrast 50", contrast(50), readContrast, 1.0},
        {"contrast -100", contrast(-100), readContrast, -1.0},
        {"no exposure group: gain is the baseline",
         [](CDevelopParams&, DevelopRequest& r) { r.rawSettings.renderParams.SetBaselineExposure(1.0); }, readGain,
         2.0},
        {"legacy camera curve drops the baseline",
         [](CDevelopParams& s, DevelopRequest& r) {
             r.rawSettings.renderParams.SetBaselineExposure(1.0);
             s.BrightnessContrastCurves.UseLegacyCameraCurve = 1;
         },
         readGain, 1.0},
        {"exposure 1 stop with baseline 0.5",
         [](CDevelopParams& s, DevelopRequest& r) {
             // The stops add up before they become a gain: 1 + 0.5 gives 2^1.5, about 2.83.
             r.rawSettings.renderParams.SetBaselineExposure(0.5);
             s.Exposure.Active = 1;
             s.Exposure.Exposure = 1.0;
         },
         readGain, 2.0 * std::pow(2.0, 0.5)},
        {"an exposure brush takes the stop value as it stands",
         [](CDevelopParams& s, DevelopRequest& r) {
             // With a brush the field holds the 1.5 stops themselves, neither raised to 2^1.5 nor
             // joined by the baseline stop.
             r.rawSettings.renderParams.SetBaselineExposure(1.0);
             s.Exposure.Active = 1;
             s.Exposure.Exposure = 1.5;
             ExposureBrush(s);
         },
         readGain, 1.5},
        {"fill light squared",
         [](CDevelopParams& s, DevelopRequest&) {
             s.Exposure.Active = 1;
             s.Exposure.FillLight = 0.5;
         },
         [](const DevelopTuneValues& v) { return v.fillLight; }, 0.25},
        {"monochrome data has no tune option",
         [](CDevelopParams&, DevelopRequest& r) {
             r.tuneOption = 1;
             r.rawSettings.colorCount = 1;
         },
         [](const DevelopTuneValues& v) { return v.tuneOption ? 1.0 : 0.0; }, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDevelopParams settings(0);
        DevelopRequest request;
        c.set(settings, request);
        EXPECT_DOUBLE_EQ(c.read(ComputeRawTuneValues(settings, request, 1, 0, false)), c.expected);
    }
}

TEST_F(TuneStageTest, RenderedValuesAndTables)
{
    struct Balance {
        int active, asShot, temperature, tint;
        bool flag;
    };
    // A tint of 0 at 4990 K still counts as neutral; one kelvin or one tint step more raises the
    // flag. As-shot or inactive balance keeps it down even at 3000 K.
    for (const Balance b : {Balance{1, 0, 4990, 0, false}, Balance{1, 0, 4991, 0, true}, Balance{1, 0, 4990, 1, true},
                            Balance{1, 1, 3000, 0, false}, Balance{0, 0, 3000, 0, false}}) {
        CDevelopParams s(0);
        s.WhiteBalance.Active = b.active;
        s.WhiteBalance.AsShot = b.asShot;
        s.WhiteBalance.Temperature = b.temperature;
        s.WhiteBalance.Tint = b.tint;
        EXPECT_EQ(ComputeRenderedTuneValues(s, DevelopRequest{}, false, false, 0).whiteBalanceFlag, b.flag)
            << b.temperature << " K, tint " << b.tint;
    }

    CDevelopParams recovery(0);
    recovery.Exposure.Active = 1;
    recovery.Exposure.Saturation = 5;
    recovery.Exposure.HighlightRecovery = 1.0;
    EXPECT_EQ(ComputeRenderedTuneValues(recovery, DevelopRequest{}, false, false, 0).saturation, 25);

    // Neutral settings give identity tables at both depths.
    for (const bool sixteen : {false, true}) {
        CDevelopParams neutral(0);
        neutral.Exposure.Active = 1;
        const DevelopTuneValues v = ComputeRenderedTuneValues(neutral, DevelopRequest{}, sixteen, false, 0);
        const std::vector<int> exposure = BuildRenderedExposureTable(v);
        const std::vector<int> tone = BuildRenderedToneTable(v);
        ASSERT_EQ(static_cast<int>(tone.size()), sixteen ? 65536 : 256);
        for (int i = 0; i < v.levels; ++i) {
            // Asserting inside the loop stops at the first wrong entry, where a broken 16-bit
            // table could otherwise report 65536 failures.
            ASSERT_EQ(exposure[static_cast<std::size_t>(i)], i);
            ASSERT_EQ(tone[static_cast<std::size_t>(i)], i);
        }
        const std::vector<int> weights = BuildWhiteBalanceWeights(v);
        // The weights are no identity table even for neutral settings: they start at 16384 for the
        // darkest level and end at 0 for the brightest.
        EXPECT_EQ(weights.front(), 16384);
        EXPECT_EQ(weights.back(), 0);
    }

    // Fill light F maps o to ln((S - 1) o + 1) / ln S with S = 20 F + 1: mid-grey to ln(10 F + 1) / ln(20 F + 1).
    DevelopTuneValues fill;
    fill.levels = 65536;
    fill.maximum = 65535;
    fill.fillLight = 0.3;
    const std::vector<int> tone = BuildRenderedToneTable(fill);
    const double o = 32768.0 / 65535;
    // With F = 0.3, S is 7, hence the factors 6 and 7. Level 32768 lies slightly above one half,
    // so the exact check uses that fraction, and the check against the mid-grey formula (about
    // 0.7124) needs its tolerance.
    EXPECT_EQ(tone[32768], static_cast<int>(std::log(6.0 * o + 1) / std::log(7.0) * 65535 + 0.5));
    EXPECT_NEAR(tone[32768] / 65535.0, std::log(10 * 0.3 + 1) / std::log(20 * 0.3 + 1), 1e-4);
}

TEST_F(TuneStageTest, FormatsRegionsAndThePass)
{
    CDevelopParams settings(0);
    EXPECT_FALSE(Run(true, Factory().GetDIB(8, 8, 24), settings)); // RAW data comes at 64 bits
    EXPECT_FALSE(Run(false, Factory().GetDIB(8, 8, 32), settings));
    // The right edge is one pixel past the picture, and the next region starts one before it; both
    // are refused before a stage is called.
    EXPECT_FALSE(Run(false, Factory().GetDIB(8, 8, 24), settings, RECT{0, 0, 9, 8}));
    EXPECT_FALSE(Run(false, Factory().GetDIB(8, 8, 24), settings, RECT{-1, 0, 4, 4}));
    EXPECT_TRUE(stages.calls.empty());
    // RAW data that states no white level or no colour channels is not tuned.
    for (auto spoil : {+[](DevelopRequest& r) { r.rawSettings.whiteLevel = 0; },
                       +[](DevelopRequest& r) { r.rawSettings.colorCount = 0; }}) {
        DevelopRequest raw;
        raw.isRaw = 1;
        // The unary plus turns both lambdas into plain function pointers, since the initializer
        // list needs one type for its elements.
        spoil(raw);
        processor->SetRequest(raw);
        RECT region{0, 0, 8, 8};
        CDIBPtr out;
        CDevelopParams s(1);
        EXPECT_FALSE(processor->Tune(out, Factory().GetDIB(8, 8, 64), region, s, DevelopTonePass{}));
        EXPECT_FALSE(processor->Run(out, Factory().GetDIB(8, 8, 64), s));
    }
    EXPECT_TRUE(stages.calls.empty());

    const CDIBPtr source = Factory().GetDIB(8, 6, 64);
    source->AddFlags(33);
    // Right and bottom are exclusive, so columns 2 to 5 and rows 1 to 4 give a 4 by 4 result,
    // which must also carry the source's flags.
    const CDIBPtr out = Run(true, source, settings, RECT{2, 1, 6, 5});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetWidth(), 4);
    EXPECT_EQ(out->GetHeight(), 4);
    EXPECT_EQ(out->GetBitCount(), 64);
    EXPECT_EQ(out->GetFlags(), 33u);
    EXPECT_EQ(stages.Stages(), std::vector<std::string>{"TuneRaw"});

    // Rendered data gets its exposure table unless a brush paints exposure.
    CDevelopParams brushed(0);
    ExposureBrush(brushed);
    ASSERT_TRUE(Run(false, Factory().GetDIB(8, 6, 24), brushed));
    EXPECT_FALSE(stages.hadExposureTable);
    ASSERT_TRUE(Run(false, Factory().GetDIB(8, 6, 24), settings));
    EXPECT_TRUE(stages.hadExposureTable);
}

TEST_F(TuneStageTest, GreyTakesTheMasterCurveAndTablesSurviveACancel)
{
    const CDevelopParams curves = LiftedRedCurve();
    ASSERT_TRUE(Run(false, Factory().GetDIB(8, 6, 24), curves));
    const std::uint16_t* colour = processor->GetToneCurveTables();
    ASSERT_NE(colour, nullptr);
    EXPECT_GT(colour[128], 128 + 30);

    CDIBPtr grey = Factory().GetDIB(8, 6, 8);
    ASSERT_TRUE(Run(false, grey, curves));
    // The pointer is fetched again because the grey run may have replaced the tables. Entry 128 is
    // now the straight master curve's, with none of red's lift.
    EXPECT_EQ(processor->GetToneCurveTables()[128], 128);

    // A cancelled RAW pass returns null and keeps the tables it built for the next run.
    stages.failing = {"TuneRaw"};
    EXPECT_FALSE(Run(true, Factory().GetDIB(8, 6, 64), curves));
    const std::uint16_t* kept = processor->GetToneCurveTables();
    ASSERT_NE(kept, nullptr);
    // Entry 32768 shows that the tables now cover 16-bit levels, so they were built during the
    // cancelled run.
    EXPECT_GT(kept[32768], 32768 + 5000);
    stages.failing.clear();
    ASSERT_TRUE(Run(true, Factory().GetDIB(8, 6, 64), curves));
    // An unchanged address means the second run took over the kept tables.
    EXPECT_EQ(processor->GetToneCurveTables(), kept);
    EXPECT_TRUE(stages.hadToneCurves);
}
