/*
 * Checks 256-entry tone tables at entries whose values can be worked out by hand, then the filter
 * that draws a table's deviation from the identity as a grey picture. The table tests hand one int
 * array to a builder and read it back. The drawing test sends a horizontal ramp through the
 * filter, so column x shows table entry x.
 */
#include "TextureTestSupport.h"

#include "imaging/filters/effects/ToneCurvePresets.h"

#include <gtest/gtest.h>

#include <array>

using namespace orquil::test;

namespace {

class ToneCurvePresetsTest : public ImagingTest {};

using Table = std::array<int, 256>;

TEST_F(ToneCurvePresetsTest, NeutralSettingsGiveTheIdentity)
{
    Table t{};
    ASSERT_TRUE(BuildContrastCurve(t.data(), 0));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t[i], i);
    ASSERT_TRUE(BuildMidtoneCurve(t.data(), 0));
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(t[i], i);
}

TEST_F(ToneCurvePresetsTest, CurvesBendWhereTheirPointsSay)
{
    Table t{};
    BuildContrastCurve(t.data(), 20);
    EXPECT_EQ(t[64], 44);
    EXPECT_EQ(t[192], 212);
    BuildMidtoneCurve(t.data(), -30);
    EXPECT_EQ(t[128], 98);
    // Full range keeps the identity below 64 (highlights) and from 192 up (shadows).
    BuildHighlightCurve(t.data(), 25, 100);
    for (int j = 0; j < 64; ++j)
        ASSERT_EQ(t[j], j);
    EXPECT_EQ(t[192], 217);
    BuildHighlightCurve(t.data(), 25, 0); // the identity part reaches 156
    for (int j = 0; j < 156; ++j)
        ASSERT_EQ(t[j], j);
    BuildShadowCurve(t.data(), 25, 100);
    EXPECT_EQ(t[64], 89);
    for (int j = 192; j < 256; ++j)
        ASSERT_EQ(t[j], j);
    BuildShadowCurve(t.data(), 10, 0); // from 100 up
    for (int j = 100; j < 256; ++j)
        ASSERT_EQ(t[j], j);
}

TEST_F(ToneCurvePresetsTest, FivePointCurveSitsOneLevelUpAndClamps)
{
    Table t{};
    // The expected entry is v + 1 held to 0..255: 77 gives 78, 254 and 255 both give 255, and -50
    // gives -49, hence 0.
    for (int v : {0, 77, 200, 254, 255, 400, -50}) {
        BuildFivePointCurve(t.data(), v, v, v, v, v);
        const int expected = std::clamp(v + 1, 0, 255);
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(t[i], expected) << v << " at " << i;
    }
    // Points that alternate far outside the range must not push the entries between them out of
    // 0..255.
    BuildFivePointCurve(t.data(), -100, 300, -100, 300, 100);
    for (int i = 0; i < 256; ++i) {
        ASSERT_GE(t[i], 0);
        ASSERT_LE(t[i], 255);
    }
}

TEST_F(ToneCurvePresetsTest, VisualiserScalesTheLargestChangeToAbout128)
{
    const CDIBPtr ramp = Make24(256, 2, [](int x, int, BYTE* p) { p[0] = p[1] = p[2] = static_cast<BYTE>(x); });
    // The expected values fit a whole-number factor of 128 / change: 40 gives 3 x 40 = 120, 100
    // gives 1 x 100, and 200 gives factor 0, hence 0. Change 0 must not divide by zero.
    struct Case {
        int change;
        int shown;
    } cases[] = {{100, 100}, {200, 0}, {40, 120}, {128, 128}, {0, 0}};
    for (const Case& c : cases) {
        Table curve;
        for (int i = 0; i < 256; ++i)
            curve[i] = i;
        curve[10] = 10 + c.change;
        CCurveVisualizerParams params;
        params.curve = curve.data();
        const CDIBPtr out = RunFilter<CCurveVisualizer>(ramp, params);
        ASSERT_TRUE(out) << c.change;
        EXPECT_EQ(out->GetBitCount(), 8);
        EXPECT_EQ(out->GetScanLine(1)[10], c.shown) << c.change;
        EXPECT_EQ(out->GetScanLine(1)[11], 0) << c.change;
    }
    CCurveVisualizerParams none;
    EXPECT_FALSE(RunFilter<CCurveVisualizer>(ramp, none));
}

} // namespace
