// Which stage caches each change of settings or request drops, and the settings tests the
// chains decide by.

#include "ImagingTestSupport.h"
#include "RecordingDevelopStages.h"

#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopSettingsTests.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

using orquil::test::RecordingDevelopStages;

namespace {

// What can be dropped: the six caches and the three member caches.
enum Drop {
    Geometry,
    GeometryLD,
    Detail,
    DetailPreview,
    Repair,
    EdgeMask,
    Sharpening,
    LocalContrast,
    CloneHeal,
};
const char* const kDropNames[] = {"Geometry", "GeometryLD",   "Detail",        "DetailPreview", "Repair",
                                  "EdgeMask", "Sharpening",   "LocalContrast", "CloneHeal"};

class DevelopCachesTest : public orquil::test::ImagingTest {
protected:
    void SetUp() override
    {
        ImagingTest::SetUp();
        processor = std::make_unique<CDevelopProcessor>();
        processor->SetStageOperations(&stages);
        working = Factory().GetDIB(16, 12, 24);
    }
    void TearDown() override
    {
        processor.reset();
        working = CDIBPtr();
        ImagingTest::TearDown();
    }
    void FillCaches()
    {
        for (int i = 0; i < kDevelopCacheCount; ++i)
            processor->Cache(static_cast<DevelopCache>(i)) = Factory().GetDIB(4, 4, 24);
    }
    // Runs the baseline once so the processor knows its settings and sizes, then fills the caches.
    void Settle(const DevelopRequest& request, const CDevelopParams& settings)
    {
        processor->SetRequest(request);
        CDevelopParams copy = settings;
        CDIBPtr out;
        processor->Run(out, working, copy);
        FillCaches();
        before = processor->GetDropCounts();
    }
    std::set<std::string> Dropped() const
    {
        std::set<std::string> dropped;
        for (int i = 0; i < kDevelopCacheCount; ++i)
            if (processor->Cache(static_cast<DevelopCache>(i)).IsNull())
                dropped.insert(kDropNames[i]);
        const auto& after = processor->GetDropCounts();
        if (after.sharpening != before.sharpening)
            dropped.insert("Sharpening");
        if (after.localContrast != before.localContrast)
            dropped.insert("LocalContrast");
        if (after.cloneHeal != before.cloneHeal)
            dropped.insert("CloneHeal");
        return dropped;
    }

    RecordingDevelopStages stages;
    std::unique_ptr<CDevelopProcessor> processor;
    CDIBPtr working;
    CDevelopProcessor::DropCounts before;
};

std::set<std::string> Names(std::initializer_list<Drop> drops)
{
    std::set<std::string> names;
    for (Drop d : drops)
        names.insert(kDropNames[d]);
    return names;
}

} // namespace

TEST_F(DevelopCachesTest, EachSettingsChangeDropsExactlyItsList)
{
    struct Case {
        const char* name;
        std::function<void(CDevelopParams&)> change;
        std::set<std::string> dropped;
    };
    const Case cases[] = {
        {"nothing", [](CDevelopParams&) {}, {}},
        {"Sharpening.Amount", [](CDevelopParams& s) { s.Sharpening.Amount += 10; }, Names({Geometry, GeometryLD})},
        {"Exposure.Exposure", [](CDevelopParams& s) { s.Exposure.Exposure += 0.5; },
         Names({Detail, DetailPreview, Sharpening, Geometry, GeometryLD, Repair, EdgeMask})},
        {"crop",
         [](CDevelopParams& s) {
             s.Crop.Active = 1;
             s.Crop.Left = 0.1;
         },
         Names({EdgeMask, CloneHeal, Detail, DetailPreview, Sharpening, Repair, LocalContrast})},
        // The whole picture is no crop, but switching the group on is still a change of it.
        {"crop (0, 0, 1, 1) switched on", [](CDevelopParams& s) { s.Crop.Active = 1; },
         Names({EdgeMask, CloneHeal, Detail, DetailPreview, Sharpening, Repair, LocalContrast})},
        {"NoiseReduction.Luma", [](CDevelopParams& s) { s.NoiseReduction.Luma = 20; },
         Names({Sharpening, Geometry, GeometryLD})},
        {"Rotation.Rotate90",
         [](CDevelopParams& s) {
             s.Rotation.Active = 1;
             s.Rotation.Rotate90 = 1;
         },
         Names({EdgeMask, CloneHeal, Detail, DetailPreview, Sharpening, GeometryLD, Repair, LocalContrast})},
        {"ChromaticAberration.nDefringeRadius", [](CDevelopParams& s) { s.ChromaticAberration.nDefringeRadius = 3; },
         Names({EdgeMask, CloneHeal, Detail, DetailPreview, Sharpening, Repair})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevelopRequest request;
        request.mode = 2;
        CDevelopParams settings(0);
        settings.Sharpening.Active = 1;
        settings.Sharpening.Amount = 30;
        Settle(request, settings);
        CDevelopParams next = settings;
        c.change(next);
        processor->InvalidateStaleCaches(next, working);
        EXPECT_EQ(Dropped(), c.dropped);
    }
}

TEST_F(DevelopCachesTest, ThePatchCachesKeepOnlyStrokesThatAreStillTheSameText)
{
    CDevelopParams settings(0);
    settings.CloneHeal.Active = 1;
    settings.CloneHeal.strokes = {u"one"};
    processor->SetRequest(DevelopRequest{});
    processor->InvalidateStaleCaches(settings, working);
    // The processor's own cache and the one a request brings are kept honest alike.
    const std::shared_ptr<DevelopCloneHealCache> own = MakeCloneHealCache(Factory().GetDIB(16, 12, 24));
    const std::shared_ptr<DevelopCloneHealCache> brought = MakeCloneHealCache(Factory().GetDIB(16, 12, 24));
    DevelopRequest request;
    request.cloneHealCache = brought;
    processor->SetRequest(request);
    processor->SetCloneHealCache(own);
    processor->InvalidateStaleCaches(settings, working);
    for (const auto& cache : {own, brought})
        cache->SetStroke(0, u"one");

    settings.CloneHeal.strokes.push_back(u"two");
    processor->InvalidateStaleCaches(settings, working);
    for (const auto& cache : {own, brought}) {
        EXPECT_EQ(cache->GetStrokeCount(), 1u) << "a longer list keeps the cached prefix";
        EXPECT_TRUE(cache->GetImage());
    }
    // Stroke texts compare exactly: another letter case is another stroke.
    settings.CloneHeal.strokes = {u"ONE", u"two"};
    processor->InvalidateStaleCaches(settings, working);
    for (const auto& cache : {own, brought}) {
        EXPECT_EQ(cache->GetStrokeCount(), 0u);
        EXPECT_FALSE(cache->GetImage());
    }
}

TEST_F(DevelopCachesTest, RequestChangesDropTheOtherModesCaches)
{
    struct Case {
        const char* name;
        int fromMode;
        std::function<void(DevelopRequest&)> change;
        std::set<std::string> dropped;
    };
    const Case cases[] = {
        {"same detail request", 2, [](DevelopRequest&) {}, Names({Geometry, GeometryLD, Repair})},
        {"viewRect in detail", 2, [](DevelopRequest& r) { r.viewRect = RECT{0, 0, 8, 8}; },
         Names({Geometry, GeometryLD, Repair, Sharpening, Detail, EdgeMask})},
        {"same repair request", 4, [](DevelopRequest&) {}, Names({Geometry, GeometryLD, Detail, DetailPreview, Sharpening})},
        {"viewRect in repair", 4, [](DevelopRequest& r) { r.viewRect = RECT{0, 0, 8, 8}; },
         Names({Geometry, GeometryLD, Detail, DetailPreview, Sharpening, Repair, EdgeMask})},
        {"geometry to detail", 3, [](DevelopRequest& r) { r.mode = 2; },
         Names({Geometry, GeometryLD, Repair, LocalContrast})},
        {"geometry stays", 3, [](DevelopRequest&) {},
         Names({Detail, DetailPreview, Sharpening, Repair, EdgeMask})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DevelopRequest request;
        request.mode = c.fromMode;
        processor->SetRequest(request);
        FillCaches();
        before = processor->GetDropCounts();
        DevelopRequest next = request;
        c.change(next);
        processor->SetRequest(next);
        EXPECT_EQ(Dropped(), c.dropped);
    }
}

TEST_F(DevelopCachesTest, SixteenBitSourceWithoutTheEightBitStepResetsEverything)
{
    DevelopRequest request;
    request.mode = 2;
    request.convertTo8Bit = 1;
    processor->SetRequest(request);
    FillCaches();
    DevelopRequest next = request;
    next.convertTo8Bit = 0;
    next.fullSource = Factory().GetDIB(4, 4, 64);
    processor->SetRequest(next);
    for (int i = 0; i < kDevelopCacheCount; ++i)
        EXPECT_TRUE(processor->Cache(static_cast<DevelopCache>(i)).IsNull()) << kDropNames[i];
}

TEST_F(DevelopCachesTest, ExposureChangeInvalidatesTheLightCurves)
{
    // A tab request: the full chain would reset the lighting data itself.
    DevelopRequest request;
    request.mode = 2;
    CDevelopParams settings(0);
    Settle(request, settings);
    processor->SetLightCurveValid(true);
    CDIBPtr out;
    processor->Run(out, working, settings);
    EXPECT_TRUE(processor->IsLightCurveValid());
    CDevelopParams brighter = settings;
    brighter.Exposure.Active = 1;
    brighter.Exposure.Exposure = 1.0;
    const std::uint8_t* first = nullptr;
    const std::uint8_t* second = nullptr;
    EXPECT_TRUE(processor->GetLightCurveBuffers(&first, &second));
    EXPECT_NE(first, nullptr);
    processor->Run(out, working, brighter);
    EXPECT_FALSE(processor->IsLightCurveValid());
    EXPECT_FALSE(processor->GetLightCurveBuffers(&first, &second));
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
}

TEST(DevelopSettingsTests, DecideWhetherStagesHaveWork)
{
    struct Case {
        const char* name;
        std::function<void(CDevelopParams&, DevelopRequest&)> set;
        std::function<bool(const CDevelopParams&, const DevelopRequest&)> test;
        bool expected;
    };
    const Case cases[] = {
        {"crop (0, 0, 1, 1) is no crop", [](CDevelopParams& s, DevelopRequest&) { s.Crop.Active = 1; },
         [](const CDevelopParams& s, const DevelopRequest&) { return IsCropActive(s); }, false},
        {"crop right 0.9",
         [](CDevelopParams& s, DevelopRequest&) {
             s.Crop.Active = 1;
             s.Crop.Right = 0.9;
         },
         [](const CDevelopParams& s, const DevelopRequest&) { return IsCropActive(s); }, true},
        {"ToneEQ looks at all sixteen points",
         [](CDevelopParams& s, DevelopRequest&) {
             s.Lighting.Active = 1;
             s.Lighting.Mode = 1;
             s.Lighting.ToneEQNumEQPoints = 2;
             s.Lighting.ToneEQDarkeningEQPoints[15] = 0.1;
         },
         [](const CDevelopParams& s, const DevelopRequest&) { return IsLightingActive(s); }, true},
        {"lighting mode 3 never",
         [](CDevelopParams& s, DevelopRequest&) {
             s.Lighting.Active = 1;
             s.Lighting.Mode = 3;
         },
         [](const CDevelopParams& s, const DevelopRequest&) { return IsLightingActive(s); }, false},
        {"advanced lighting always",
         [](CDevelopParams& s, DevelopRequest&) {
             s.Lighting.Active = 1;
             s.Lighting.Mode = 2;
         },
         [](const CDevelopParams& s, const DevelopRequest&) { return IsLightingActive(s); }, true},
        {"RAW orientation is geometry", [](CDevelopParams&, DevelopRequest& r) {
             r.isRaw = 1;
             r.rawSettings.orientation = 90;
         },
         [](const CDevelopParams& s, const DevelopRequest& r) { return IsShapeActive(s, r); }, true},
        {"orientation of rendered data is not",
         [](CDevelopParams&, DevelopRequest& r) { r.rawSettings.orientation = 90; },
         [](const CDevelopParams& s, const DevelopRequest& r) { return IsGeometryActive(s, r); }, false},
        {"aberration is geometry but no shape",
         [](CDevelopParams& s, DevelopRequest&) {
             s.ChromaticAberration.bActive = 1;
             s.ChromaticAberration.nDefringeStrength = 5;
         },
         [](const CDevelopParams& s, const DevelopRequest& r) {
             return IsGeometryActive(s, r) && !IsShapeActive(s, r) && !IsGeometryActiveExceptCA(s, r);
         },
         true},
        {"forced sharpening needs the switch",
         [](CDevelopParams&, DevelopRequest& r) { r.forceSharpening = 1; },
         [](const CDevelopParams& s, const DevelopRequest& r) { return NeedsSharpening(s, r); }, false},
        {"forced sharpening with the switch",
         [](CDevelopParams& s, DevelopRequest& r) {
             r.forceSharpening = 1;
             s.Sharpening.Active = 1;
         },
         [](const CDevelopParams& s, const DevelopRequest& r) { return NeedsDetailStage(s, r); }, true},
        {"forced noise reduction",
         [](CDevelopParams& s, DevelopRequest& r) {
             r.forceNoiseReduction2 = 1;
             s.NoiseReduction.Active = 1;
         },
         [](const CDevelopParams& s, const DevelopRequest& r) { return IsNoiseReductionActive(s, r); }, true},
        {"RAW always needs the tone stage", [](CDevelopParams&, DevelopRequest& r) { r.isRaw = 1; },
         [](const CDevelopParams& s, const DevelopRequest& r) { return NeedsToneStage(s, r); }, true},
        {"neutral rendered picture needs no tone stage", [](CDevelopParams&, DevelopRequest&) {},
         [](const CDevelopParams& s, const DevelopRequest& r) { return NeedsToneStage(s, r); }, false},
        {"a tone curve gamma",
         [](CDevelopParams& s, DevelopRequest&) {
             s.ToneCurves.Active = 1;
             s.ToneCurves.G.NodeCount = 2;
             s.ToneCurves.G.NodesX[1] = s.ToneCurves.G.NodesY[1] = 1.0;
             s.ToneCurves.G.Gamma = 2.0;
         },
         [](const CDevelopParams& s, const DevelopRequest&) { return AreToneCurvesActive(s); }, true},
        {"strokes without the switch",
         [](CDevelopParams& s, DevelopRequest&) { s.CloneHeal.strokes = {u"x"}; },
         [](const CDevelopParams& s, const DevelopRequest&) { return HasCloneHealStrokes(s); }, false},
        {"NaN crop edge is a crop",
         [](CDevelopParams& s, DevelopRequest&) {
             s.Crop.Active = 1;
             s.Crop.Left = std::numeric_limits<double>::quiet_NaN();
         },
         [](const CDevelopParams& s, const DevelopRequest&) { return IsCropActive(s); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDevelopParams settings(0);
        for (DevelopChannelCurve* curve : {&settings.ToneCurves.RGB, &settings.ToneCurves.R, &settings.ToneCurves.G,
                                           &settings.ToneCurves.B}) {
            curve->NodeCount = 2;
            curve->NodesX[1] = curve->NodesY[1] = 1.0;
        }
        DevelopRequest request;
        c.set(settings, request);
        EXPECT_EQ(c.test(settings, request), c.expected);
    }
}

TEST(DevelopSettingsTests, GroupComparisonsLookAtTheirGroupsOnly)
{
    CDevelopParams a(0);
    CDevelopParams b = a;
    b.Sharpening.Amount = 20;
    EXPECT_FALSE(DetailGroupsEqual(a, b));
    EXPECT_TRUE(ToneGroupsEqual(a, b));
    EXPECT_TRUE(GeometryGroupsEqual(a, b));
    b = a;
    b.ChromaticAberration.nRedCyan = 3;
    EXPECT_FALSE(GeometryGroupsEqual(a, b));
    EXPECT_TRUE(ShapeGroupsEqual(a, b));
    EXPECT_TRUE(DefringeEqual(a, b));
    b = a;
    b.CloneHeal.strokes = {u"1, 0.5,0.5, 0.1, 0.5, 11, 0.2,0.2, 0.5,0.5"};
    EXPECT_FALSE(CloneHealGroupEqual(a, b));
    EXPECT_TRUE(RedEyeGroupEqual(a, b));
    b = a;
    b.Style.CrossProcessStrength = 0.4;
    EXPECT_FALSE(ToneGroupsEqual(a, b));
}
