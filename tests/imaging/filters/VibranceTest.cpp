/*
 * Tests vibrance and the hue weights that hold it back around skin tones and red. Three tables of
 * 256 entries, indexed by hue bin, are filled by each test and handed to the filter as raw
 * pointers, usually with a small picture that has one grey column. Results are compared with the
 * input, with a run under equivalent settings or with exact channel values. Pixels are stored
 * blue, green, red.
 */
#include "TextureTestSupport.h"

#include "imaging/filters/blur/CHueProtectionTables.h"
#include "imaging/filters/effects/CVibrance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

using namespace orquil::test;

namespace {

// Owns the three tables; Params lends out pointers into them. The object must therefore outlive
// the settings block, and the vectors must not be resized. Filling them after Params was called
// still takes effect.
struct Tables {
    std::vector<std::int32_t> saturation = std::vector<std::int32_t>(256, 0);
    std::vector<std::int32_t> hue = std::vector<std::int32_t>(256, 0);
    std::vector<std::int32_t> lightness = std::vector<std::int32_t>(256, 0);
    CVibranceParams Params(int amount)
    {
        CVibranceParams params;
        params.amount = amount;
        params.saturationTable = saturation.data();
        params.hueTable = hue.data();
        params.lightnessTable = lightness.data();
        return params;
    }
};

// Colours of every hue at mid saturation, and a grey column.
CDIBPtr Colours()
{
    // Column 0 climbs in grey from 0 to 210. Green passes 255 at small x in the last two rows and
    // wraps in the cast: x 1, y 7 gives 266, stored as 10. Row 3 stays within range over its whole
    // width.
    return Make24(32, 8, [](int x, int y, BYTE* p) {
        if (x == 0) {
            p[0] = p[1] = p[2] = static_cast<BYTE>(30 * y);
            return;
        }
        p[0] = static_cast<BYTE>(60 + 5 * x);
        p[1] = static_cast<BYTE>(200 - 4 * x + 10 * y);
        p[2] = static_cast<BYTE>(90 + 3 * y + 2 * x);
    });
}

// Largest difference of any single byte. Both pictures must exist and share size and depth, since
// the loops take their limits from the first one alone.
int MaxDifference(const CDIBPtr& a, const CDIBPtr& b)
{
    int worst = 0;
    for (int y = 0; y < a->GetHeight(); ++y)
        for (int i = 0; i < a->GetWidth() * a->GetBitCount() / 8; ++i)
            worst = std::max(worst, std::abs(a->GetScanLine(y)[i] - b->GetScanLine(y)[i]));
    return worst;
}

} // namespace

TEST(HueProtectionTables, BuildsOnceAndPeaksOnSkinAndRed)
{
    CHueProtectionTables tables;
    ASSERT_EQ(tables.Build({50, 50, 85, 85}, 256), 1);
    // The second call with equal settings still returns 1, so the return value reports usable
    // tables, not a new build. The build count tells the two apart.
    ASSERT_EQ(tables.Build({50, 50, 85, 85}, 256), 1);
    EXPECT_EQ(tables.GetBuildCount(), 1) << "equal settings build nothing";
    const float* w = tables.weights.get();
    // The search starts at bin 5 to stay clear of the low weights of red around bin 0, which could
    // otherwise win. Subtracting w turns the pointer into a bin number.
    const int lowest = static_cast<int>(std::min_element(w + 5, w + 100) - w);
    EXPECT_TRUE(lowest == 13 || lowest == 14) << lowest; // 0.054 x 256 = 13.8
    EXPECT_NEAR(w[14], 1.0f - 0.85f, 0.01f);
    // Hue is a circle, so the dip for red must reach across the seam: the first and the last bin
    // are both low, while bin 128, far from both dips, keeps full weight.
    EXPECT_LT(w[0], 0.2f);
    EXPECT_LT(w[255], 0.2f);
    EXPECT_NEAR(w[128], 1.0f, 1e-6f);
    EXPECT_GT(tables.weightsThird[14], w[14]) << "a third of the strength protects less";

    // Strengths of 0 protect nothing, so each weight is exactly 1. The changed settings force a
    // second build.
    ASSERT_EQ(tables.Build({50, 50, 0, 0}, 256), 1);
    EXPECT_EQ(tables.GetBuildCount(), 2);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(tables.weights[i], 1.0f) << i;
    ASSERT_EQ(tables.Build({0, -5, 100, 100}, 256), 1) << "zero and negative widths";
    // NaN differs from itself, so the comparison fails for exactly that value. A width of 0 used
    // as a divisor could produce one.
    for (int i = 0; i < 256; ++i)
        ASSERT_TRUE(tables.weights[i] == tables.weights[i]) << "no NaN at " << i;
    // A table of no bins is refused, and the weights of the previous build are released instead of
    // being left behind under the wrong settings.
    EXPECT_EQ(tables.Build({50, 50, 85, 85}, 0), 0);
    EXPECT_FALSE(tables.weights);
}

TEST_F(ImagingTest, VibranceIdentitiesAndClamps)
{
    Tables t;
    const CDIBPtr input = Colours();
    CVibranceParams params = t.Params(0);
    EXPECT_TRUE(SameImagePixels(RunFilter<CVibrance>(input, params), input)) << "zero tables, amount 0";

    CDIBPtr wide = Factory().GetDIB(5, 3, 64);
    FillRandom(wide, 8);
    EXPECT_TRUE(SameImagePixels(RunFilter<CVibrance>(wide, params), wide)) << "64-bit, fourth word copied";

    // Amounts beyond the range must act like its ends: 150 like 100 and -150 like -100, to the
    // byte.
    for (const auto& [over, limit] : {std::pair{150, 100}, std::pair{-150, -100}}) {
        CVibranceParams a = t.Params(over), b = t.Params(limit);
        EXPECT_TRUE(SameImagePixels(RunFilter<CVibrance>(input, a), RunFilter<CVibrance>(input, b))) << over;
    }

    // Grey pixels never change, whatever the amount and the lightness table.
    std::fill(t.lightness.begin(), t.lightness.end(), 80);
    std::fill(t.saturation.begin(), t.saturation.end(), 50);
    CVibranceParams strong = t.Params(100);
    const CDIBPtr out = RunFilter<CVibrance>(input, strong);
    ASSERT_TRUE(out);
    for (int y = 0; y < 8; ++y)
        EXPECT_EQ(std::memcmp(PixelAt(out, 0, y), PixelAt(input, 0, y), 3), 0) << y;
    // Shows that the strong settings did act on the coloured pixels, so the unchanged grey column
    // is not just the result of a filter that did nothing.
    EXPECT_GT(MaxDifference(out, input), 5);

    // Saturation -100 greys a bin: all three channels equal.
    Tables grey;
    std::fill(grey.saturation.begin(), grey.saturation.end(), -100);
    CVibranceParams greying = grey.Params(0);
    const CDIBPtr greyed = RunFilter<CVibrance>(input, greying);
    ASSERT_TRUE(greyed);
    // Starts at 1 because column 0 is grey already. The two channel gaps may add up to 2, which
    // leaves room for rounding.
    for (int x = 1; x < 32; ++x) {
        const BYTE* p = PixelAt(greyed, x, 3);
        EXPECT_LE(std::abs(p[0] - p[1]) + std::abs(p[1] - p[2]), 2) << x;
    }

    CVibranceParams missing = t.Params(10);
    // All three tables are required; one null pointer gives no picture.
    missing.hueTable = nullptr;
    EXPECT_FALSE(RunFilter<CVibrance>(input, missing));
}

TEST_F(ImagingTest, VibranceSparesBinsWithoutProtectionWeight)
{
    Tables t;
    const CDIBPtr input = Colours();
    // Widths so large that the bumps are flat at full strength: every weight is 0.
    CVibranceParams spared = t.Params(100);
    // Strength 100 gives a weight of 1 - 1 = 0 at the peak, and the huge widths spread that peak
    // over all bins. Amount 100 then has nothing to act on.
    spared.protection = {INT_MAX, INT_MAX, 100, 100};
    const CDIBPtr out = RunFilter<CVibrance>(input, spared);
    ASSERT_TRUE(out);
    EXPECT_LE(MaxDifference(out, input), 1) << "only the HSL round trip";
    // The same amount with the default protection must change the picture, which ties the result
    // above to the weights.
    CVibranceParams boosted = t.Params(100);
    EXPECT_GT(MaxDifference(RunFilter<CVibrance>(input, boosted), input), 5);

    CVibranceParams cached = t.Params(60);
    // The cached HSL table is a matter of speed; its result must match the direct conversion byte
    // for byte.
    cached.useCachedHSL = 1;
    CVibranceParams direct = t.Params(60);
    EXPECT_TRUE(SameImagePixels(RunFilter<CVibrance>(input, cached), RunFilter<CVibrance>(input, direct)));
}

TEST_F(ImagingTest, CachedHSLTableBelongsToOneRun)
{
    // Reused on a picture of another size, the filter must not read the first picture's table.
    Tables t;
    // One object for both runs: the first leaves an HSL table for 4 x 3 = 12 pixels, while the
    // second picture has 32 x 8 = 256. Reading the old table would give wrong colours and run past
    // its end.
    CVibrance filter;
    CVibranceParams params = t.Params(40);
    params.useCachedHSL = 1;
    CDIBPtr out;
    ASSERT_TRUE(filter.Apply(out, Make24(4, 3, [](int x, int, BYTE* p) { p[0] = 200, p[1] = 30, p[2] = BYTE(x); }),
                             params));
    const CDIBPtr larger = Colours();
    CDIBPtr again;
    CVibranceParams direct = t.Params(40);
    ASSERT_TRUE(filter.Apply(again, larger, params));
    EXPECT_TRUE(SameImagePixels(again, RunFilter<CVibrance>(larger, direct)));
}

TEST_F(ImagingTest, VibranceMovesTowardGreyWithTheDoubleRatio)
{
    // R 6, G 25, B 119 (hue bin 163) at saturation -94: float and double ratios of the new
    // to the old saturation round the green channel differently.
    Tables t;
    // Bin 163 is the one entry set, so a pixel sorted into another bin would come out unchanged.
    // The gap between blue and red shrinks from 119 - 6 = 113 to 32 - 25 = 7, which is 6 per cent
    // of 113 (6.78) after rounding.
    t.saturation[163] = -94;
    CVibranceParams params = t.Params(0);
    const CDIBPtr input = Make24(1, 1, [](int, int, BYTE* p) { p[0] = 119, p[1] = 25, p[2] = 6; });
    const CDIBPtr out = RunFilter<CVibrance>(input, params);
    ASSERT_TRUE(out);
    const BYTE* p = PixelAt(out, 0, 0);
    EXPECT_EQ(p[2], 25);
    EXPECT_EQ(p[1], 27);
    EXPECT_EQ(p[0], 32);
}

TEST_F(ImagingTest, VibranceCancelGivesNoPicture)
{
    Tables t;
    const CDIBPtr input = Colours();
    // Both ways through the filter, with and without the cached HSL table, must obey the cancel.
    for (const int cached : {0, 1}) {
        CVibranceParams stop = t.Params(50);
        stop.useCachedHSL = cached;
        stop.progress = [](void*, int, int) { return 0; };
        EXPECT_FALSE(RunFilter<CVibrance>(input, stop)) << cached;
    }
    // Each report names the rows done so far out of the picture's height.
    CVibranceParams counted = t.Params(50);
    // The callback is a lambda without captures, as a plain function pointer requires, so it can
    // reach these counters because they are static.
    static int lastDone = 0, lastTotal = 0;
    counted.progress = [](void*, int done, int total) {
        lastDone = done, lastTotal = total;
        return 1;
    };
    EXPECT_TRUE(RunFilter<CVibrance>(input, counted));
    // Colours is 8 rows high. The last report may come before the last row, so the rows done are
    // checked as a range.
    EXPECT_EQ(lastTotal, 8);
    EXPECT_GE(lastDone, 1);
    EXPECT_LE(lastDone, 8);
}
