// The lighting analysis histograms and the light curve set-up from the settings.

#include "imaging/develop/tune/LightingAnalysis.h"

#include "ImagingTestSupport.h"
#include "imaging/develop/tune/DevelopRenderTables.h"
#include "imaging/filters/adjust/CLCELightCurve.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

using orquil::test::ImagingTest;

namespace {

// Sets every byte of the buffer, row padding included, so each pixel reads the same map value
// whatever the row stride is.
CDIBPtr Map(CDIBFactory& f, int w, int h, BYTE value)
{
    CDIBPtr m = f.GetDIB(w, h, 8);
    std::memset(m->GetBits(), value, m->GetImageSize());
    return m;
}

// The 64-bit start value makes the whole addition run in 64 bits, so the total of the 65536 bins
// cannot wrap at 32 bits.
std::uint64_t Sum(const std::vector<std::uint32_t>& v)
{
    return std::accumulate(v.begin(), v.end(), std::uint64_t{0});
}

} // namespace

// A uniform image and uniform maps put all counts of a histogram in one bin, found at map value *
// 256 + pixel level. Map A indexes maxChannel and map B indexes channel.
TEST_F(ImagingTest, RenderedPixelsAddThreeAndRawPixelsOne)
{
    const int w = 5, h = 4;
    CDIBPtr rendered = Factory().GetDIB(w, h, 24);
    std::memset(rendered->GetBits(), 90, rendered->GetImageSize());
    const CDIBPtr mapA = Map(Factory(), w, h, 17), mapB = Map(Factory(), w, h, 200);
    CDevelopParams settings;
    LightingAnalysis a;
    ASSERT_EQ(AnalyzeLighting(a, rendered, mapA, mapB, settings, false, nullptr, nullptr, nullptr), 1);
    // Bin 17 * 256 + 90 = 4442 takes 3 counts from each of the 20 pixels, 60 in all; the sum then
    // shows that no other bin got any.
    EXPECT_EQ(a.maxChannel[17 * 256 + 90], 3u * w * h);
    EXPECT_EQ(Sum(a.maxChannel), 3u * w * h);
    EXPECT_EQ(a.channel[200 * 256 + 90], 3u * w * h);
    EXPECT_EQ(a.done, 1);

    CDIBPtr raw = Factory().GetDIB(w, h, 64);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            auto* p = reinterpret_cast<WORD*>(raw->GetScanLine(y)) + 4 * x;
            p[0] = p[1] = p[2] = 20000;
            p[3] = 0;
        }
    DevelopRenderTables tables;
    RenderTableInputs inputs;
    tables.Prepare(settings, inputs, nullptr, nullptr);
    LightingAnalysis b;
    ASSERT_EQ(AnalyzeLighting(b, raw, mapA, mapB, settings, true, &tables, &inputs, nullptr), 1);
    // A raw pixel adds one count to maxChannel, 20 in all, but still three to channel, 60 in all.
    EXPECT_EQ(Sum(b.maxChannel), 1u * w * h);
    EXPECT_EQ(Sum(b.channel), 3u * w * h);
}

// With done already set the call answers 1 and counts nothing. The 9 in each bin would change if
// the histogram were cleared or filled again.
TEST_F(ImagingTest, ASecondAnalysisLeavesTheHistograms)
{
    const CDIBPtr image = Factory().GetDIB(3, 3, 24);
    const CDIBPtr map = Map(Factory(), 3, 3, 1);
    LightingAnalysis a;
    a.done = 1;
    std::fill(a.maxChannel.begin(), a.maxChannel.end(), 9u);
    EXPECT_EQ(AnalyzeLighting(a, image, map, map, CDevelopParams(), false, nullptr, nullptr, nullptr), 1);
    EXPECT_EQ(Sum(a.maxChannel), 9u * 65536);
}

// A refused analysis answers 0 and leaves done at 0, so it cannot pass for a finished one.
TEST_F(ImagingTest, AnalysisNeedsMapsOfTheImageSize)
{
    const CDIBPtr image = Factory().GetDIB(6, 4, 24);
    struct Case {
        const char* what;
        CDIBPtr a, b;
    };
    const Case cases[] = {
        {"no maps", CDIBPtr(), CDIBPtr()},
        {"no map B", Map(Factory(), 6, 4, 0), CDIBPtr()},
        {"narrow map", Map(Factory(), 5, 4, 0), Map(Factory(), 6, 4, 0)},
        {"colour map", Factory().GetDIB(6, 4, 24), Map(Factory(), 6, 4, 0)},
    };
    for (const Case& t : cases) {
        LightingAnalysis a;
        EXPECT_EQ(AnalyzeLighting(a, image, t.a, t.b, CDevelopParams(), false, nullptr, nullptr, nullptr), 0) << t.what;
        EXPECT_EQ(a.done, 0);
    }
    // The advanced mode then sets no curve.
    CDevelopParams s;
    s.Lighting.curvesValid = 0;
    s.Lighting.Mode = 2;
    CLCELightCurve curve;
    // The call-back answers 0, and in mode 2 the set-up then answers 0 too.
    EXPECT_EQ(SetUpLightCurve(curve, s, [] { return 0; }), 0);
}

// Counts from 2 to 9 are used as stored; 1 and 10 lie just outside and become 5.
TEST(LightingCurves, ToneEQPointsOutsideTheRangeTakeFive)
{
    struct Case {
        int stored, used;
    };
    for (const Case& t : {Case{0, 5}, Case{1, 5}, Case{2, 2}, Case{9, 9}, Case{10, 5}, Case{-3, 5}})
        EXPECT_EQ(ToneEQPointCount(t.stored), t.used) << t.stored;
    CDevelopParams s;
    s.Lighting.curvesValid = 0;
    s.Lighting.Mode = 1;
    // A stored 0 takes the same fallback, so the curve still has points and its table stays
    // finite.
    s.Lighting.ToneEQNumEQPoints = 0;
    s.Lighting.ToneEQBrighteningEQPoints.fill(0.5);
    CLCELightCurve curve;
    EXPECT_EQ(SetUpLightCurve(curve, s, nullptr), 1);
    double table[256];
    curve.CopyFirstCurveTable(table);
    for (double v : table)
        EXPECT_TRUE(std::isfinite(v));
    // A mode without a curve answers 0 even when the curve object was set up before.
    s.Lighting.Mode = 7;
    EXPECT_EQ(SetUpLightCurve(curve, s, nullptr), 0);
}

TEST(LightingCurves, ExplicitCurvesAreCopied)
{
    CDevelopParams s;
    s.Lighting.curvesValid = 1;
    for (int i = 0; i < 256; ++i)
        s.Lighting.BrighteningCurve[i] = 1.0 + i / 512.0, s.Lighting.DarkeningCurve[i] = 1.0;
    CLCELightCurve curve;
    ASSERT_EQ(SetUpLightCurve(curve, s, nullptr), 1);
    double table[256];
    curve.CopyFirstCurveTable(table);
    // Entry 128 is 1 + 128 / 512 = 1.25; the darkening curve would give 1.0, so this also tells
    // the two apart.
    EXPECT_DOUBLE_EQ(table[128], 1.25);
}
