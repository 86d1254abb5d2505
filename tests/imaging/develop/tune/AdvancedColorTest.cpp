// The advanced colour processor's tables and its three per-pixel operations, with the hue,
// saturation and lightness conversion the tune workers share.

#include "imaging/develop/tune/CAdvancedColorProcessor.h"
#include "imaging/develop/tune/ColorPixelOperations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// This is 8 x 8 x 8 grid entries of three 16-bit channels, 1536 values in all. The loops below
// step by 3, so i / 3 is the number of an entry.
constexpr int kSamples = 3 * 512;

// Copies the samples into a vector because the processor p is local and ends with the call. The
// check on SetParameters is an EXPECT because an ASSERT can only be used in a function returning
// void.
std::vector<std::uint16_t> TableOf(const AdvancedColorSettings& settings, int workingSpace = 0)
{
    CAdvancedColorProcessor p;
    EXPECT_EQ(p.SetParameters(settings, 1, workingSpace, 0), 1);
    const std::uint16_t* s = p.GetLookupTable()->Samples();
    return {s, s + kSamples};
}

AdvancedColorSettings HueBands()
{
    AdvancedColorSettings s;
    s.mode = 1;
    return s;
}

} // namespace

TEST(ColorPixelOperations, HueSaturationLightnessOfGreyAndPrimaries)
{
    struct Case {
        int r, g, b;
        float hue, saturation, lightness;
    };
    // Greys have no hue and are expected to give -1, while red gives 1 rather than 0. Lightness is
    // (max + min) / 131070: for the last case 98303 / 131070 is 0.75, and its saturation is 32767
    // / (131070 - 98303) = 1.
    const Case cases[] = {
        {0, 0, 0, -1.0f, 0.0f, 0.0f},           {32768, 32768, 32768, -1.0f, 0.0f, 65536 * 7.629511e-6f},
        {65535, 0, 0, 1.0f, 1.0f, 0.5f},        {0, 65535, 0, 1.0f / 3.0f, 1.0f, 0.5f},
        {0, 0, 65535, 2.0f / 3.0f, 1.0f, 0.5f}, {65535, 65535, 0, 1.0f / 6.0f, 1.0f, 0.5f},
        {0, 65535, 65535, 0.5f, 1.0f, 0.5f},    {65535, 32768, 32768, 1.0f, 1.0f, 0.75f},
    };
    for (const Case& t : cases) {
        float h, s, l;
        develop::RGBToHSL16(t.r, t.g, t.b, &h, &s, &l);
        EXPECT_NEAR(h, t.hue, 1e-5f) << t.r << ' ' << t.g << ' ' << t.b;
        EXPECT_NEAR(s, t.saturation, 1e-4f) << t.r << ' ' << t.g << ' ' << t.b;
        EXPECT_NEAR(l, t.lightness, 1e-4f) << t.r << ' ' << t.g << ' ' << t.b;
        // The 8-bit version gets the same colours shifted down, 32768 becoming 128. Only the hue
        // is compared, and more loosely.
        develop::RGBToHSL(t.r >> 8, t.g >> 8, t.b >> 8, &h, &s, &l);
        EXPECT_NEAR(h, t.hue, 1e-2f);
    }
}

TEST(AdvancedColorProcessor, SaturationMinusOneMakesAGreyTable)
{
    AdvancedColorSettings s = HueBands();
    s.saturation = -1.0f;
    const std::vector<std::uint16_t> t = TableOf(s);
    for (int i = 0; i < kSamples; i += 3) {
        EXPECT_EQ(t[i], t[i + 1]) << i;
        EXPECT_EQ(t[i + 2], t[i + 1]) << i;
    }
}

TEST(AdvancedColorProcessor, VibranceWithSaturationTakesTheLargerDelta)
{
    AdvancedColorSettings vib = HueBands(), sat = HueBands(), both = HueBands();
    vib.vibrance = both.vibrance = 1.0f;
    sat.saturation = both.saturation = 1.0f;
    const auto a = TableOf(vib), b = TableOf(sat), c = TableOf(both);
    int fromVibrance = 0, fromSaturation = 0;
    for (int i = 0; i < kSamples; i += 3) {
        // Whole entries are compared, so an entry that took one channel from each table would
        // fail. Entries on which both tables agree count for neither side.
        const bool isA = std::equal(c.begin() + i, c.begin() + i + 3, a.begin() + i);
        const bool isB = std::equal(c.begin() + i, c.begin() + i + 3, b.begin() + i);
        EXPECT_TRUE(isA || isB) << i / 3;
        fromVibrance += isA && !isB;
        fromSaturation += isB && !isA;
    }
    // Both deltas win somewhere, so neither table is simply the other.
    EXPECT_GT(fromVibrance, 0);
    EXPECT_GT(fromSaturation, 0);
}

TEST(AdvancedColorProcessor, BlackAndWhiteWithoutTintIsNeutral)
{
    AdvancedColorSettings s;
    s.mode = 2;
    // The bands get different brightness values, so the table is not trivially grey: mode 2 has to
    // drop the colour while still applying them.
    s.brightnessSliders = {0.5f, 0.2f, -0.3f, 0.0f, 0.4f, -0.5f, 0.1f, 0.0f};
    const auto t = TableOf(s);
    for (int i = 0; i < kSamples; i += 3) {
        EXPECT_EQ(t[i], t[i + 1]);
        EXPECT_EQ(t[i + 2], t[i + 1]);
    }
    EXPECT_EQ(t[0], 0);
    // Index 1534 is 3 * 511 + 1, the middle channel of the last entry, which is the white corner
    // just as entry 0 is the black one. The sliders may move white a little, hence a bound instead
    // of 65535.
    EXPECT_GT(t[kSamples - 2], 60000);
}

TEST(AdvancedColorProcessor, WorkingSpaceIsIgnoredAndTheMiddleSliceIsTheTable)
{
    AdvancedColorSettings s = HueBands();
    s.saturation = 0.3f;
    s.hueSliders = {0.2f, 0.0f, -0.1f, 0.0f, 0.0f, 0.3f, 0.0f, 0.0f};
    s.brightnessSliders[3] = 0.4f;
    EXPECT_EQ(TableOf(s, 0), TableOf(s, 1));

    CAdvancedColorProcessor p;
    ASSERT_EQ(p.SetParameters(s, 1, 0, 1), 1);
    // Must stop the test on failure, since the table is dereferenced just below.
    ASSERT_TRUE(p.m_localColorTable);
    const std::uint16_t* flat = p.GetLookupTable()->Samples();
    const std::uint16_t* middle = p.m_localColorTable->Slice(1).Samples();
    EXPECT_TRUE(std::equal(flat, flat + kSamples, middle));
    // Slice 0 has to differ, otherwise three copies of the flat table would pass the check above.
    EXPECT_FALSE(std::equal(flat, flat + kSamples, p.m_localColorTable->Slice(0).Samples()));
}

TEST(AdvancedColorProcessor, TableLookupsRoundTripEightBitValues)
{
    CAdvancedColorProcessor p;
    ASSERT_EQ(p.SetParameters(HueBands(), 0, 0, 1), 1);
    // An identity grid: every 8-bit value comes back through 256 v + 127 and >> 8.
    auto identity = [](std::uint16_t* samples) {
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 8; ++j)
                for (int k = 0; k < 8; ++k) {
                    // The first channel has the largest stride, 64 entries, and the last one a
                    // stride of 1. Nodes lie 65535 / 7 apart and are truncated, so node 1 is 9362
                    // and node 7 exactly 65535.
                    std::uint16_t* at = samples + 3 * (64 * i + 8 * j + k);
                    at[0] = static_cast<std::uint16_t>(i * 65535 / 7);
                    at[1] = static_cast<std::uint16_t>(j * 65535 / 7);
                    at[2] = static_cast<std::uint16_t>(k * 65535 / 7);
                }
    };
    identity(p.m_colorTable->Samples());
    for (int l = 0; l < 3; ++l)
        identity(p.m_localColorTable->Slice(l).Samples());
    // The 127 centres each value in its step of 256: v = 5 becomes 1407, and a result anywhere
    // from 1280 to 1535 still shifts down to 5. That absorbs the truncated nodes and the rounding
    // of the interpolation. The channels run differently, so swapped ones would show.
    for (int v = 0; v < 256; v += 5) {
        int r = v, g = 255 - v, b = v / 2;
        p.ApplyOneTable(r, g, b);
        EXPECT_EQ(r, v);
        EXPECT_EQ(g, 255 - v);
        EXPECT_EQ(b, v / 2);
    }
    // Amount 0 of the two-table operation is the one-table operation.
    ASSERT_EQ(p.SetParameters(HueBands(), 0, 0, 1), 1);
    for (int v = 0; v < 256; v += 17) {
        int r1 = v, g1 = 40, b1 = 200, r2 = v, g2 = 40, b2 = 200;
        p.ApplyOneTable(r1, g1, b1);
        p.ApplyTwoTables(r2, g2, b2, 0);
        EXPECT_EQ(r1, r2);
        EXPECT_EQ(g1, g2);
        EXPECT_EQ(b1, b2);
    }
}

TEST(AdvancedColorProcessor, ClassicHSLOperation)
{
    AdvancedColorSettings s;
    s.mode = 0;
    CAdvancedColorProcessor p;
    ASSERT_EQ(p.SetParameters(s, 1, 0, 0), 1);
    // The second argument of 1 goes with 16-bit channels here, and channelMax is the upper limit
    // the clamping check at the end relies on.
    EXPECT_EQ(p.channelMax, 65535);
    EXPECT_EQ(p.tablesActive, 0);

    // Grey passes unchanged whatever the amount.
    int r = 30000, g = 30000, b = 30000;
    p.ApplyHSL(r, g, b, 50);
    EXPECT_EQ(r, 30000);
    EXPECT_EQ(b, 30000);

    // -100 takes all saturation away.
    r = 50000, g = 20000, b = 10000;
    p.ApplyHSL(r, g, b, -100);
    EXPECT_EQ(r, g);
    EXPECT_EQ(g, b);

    // +64 doubles it.
    r = 40000, g = 30000, b = 25000;
    float h0, s0, l0, h1, s1, l1;
    develop::RGBToHSL16(r, g, b, &h0, &s0, &l0);
    p.ApplyHSL(r, g, b, 64);
    develop::RGBToHSL16(r, g, b, &h1, &s1, &l1);
    EXPECT_NEAR(s1, 2 * s0, 1e-3f);
    EXPECT_NEAR(h1, h0, 1e-3f);
    EXPECT_NEAR(l1, l0, 1e-4f);

    // Channels out of range are clamped first.
    r = 70000, g = -5, b = 0;
    // With amount 0 and no vibrance, clamping is the only thing that can change these channels.
    p.ApplyHSL(r, g, b, 0);
    EXPECT_EQ(r, 65535);
    EXPECT_EQ(g, 0);
    EXPECT_EQ(b, 0);
}

TEST(AdvancedColorProcessor, ClassicVibranceSparesSkinTones)
{
    AdvancedColorSettings s;
    s.mode = 0;
    s.vibrance = 1.0f;
    CAdvancedColorProcessor p;
    ASSERT_EQ(p.SetParameters(s, 1, 0, 0), 1);
    EXPECT_EQ(p.weightSize, 256);
    ASSERT_NE(p.vibranceWeights, nullptr);
    // A skin hue (0.054 of the circle) gains less saturation than a blue.
    auto gain = [&p](int r, int g, int b) {
        float h0, s0, l0, h1, s1, l1;
        develop::RGBToHSL16(r, g, b, &h0, &s0, &l0);
        p.ApplyHSL(r, g, b, 0);
        develop::RGBToHSL16(r, g, b, &h1, &s1, &l1);
        return s1 / s0;
    };
    const float skin = gain(40000, 31000, 26000), blue = gain(20000, 24000, 40000);
    EXPECT_GT(blue, 1.2f);
    EXPECT_LT(skin, blue);
    s.vibrance = -0.5f;
    ASSERT_EQ(p.SetParameters(s, 1, 0, 0), 1);
    EXPECT_LT(gain(20000, 24000, 40000), 1.0f);
}
