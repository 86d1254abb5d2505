/*
 * Tests the effects that work along slanted lines laid over a picture, and the cache that keeps
 * such a line set while the angle stays. The build counter tells whether a set was reused: it
 * counts failed builds too, and Free does not reset it. The effect tests pick settings whose
 * result is known beforehand, such as a plain copy, a fill colour or a window average computed
 * here from a line set of the test's own. An effect that cannot run gives an empty picture.
 */
#include "FailingAllocation.h"
#include "TextureTestSupport.h"

#include "imaging/filters/blur/ScanLineSetCache.h"
#include "imaging/filters/blur/ToneFilters.h"
#include "imaging/filters/effects/ScanLineEffects.h"
#include "imaging/params/ToneParams.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using namespace orquil::test;

namespace {

// Adds nothing to ImagingTest; it gives these tests a suite name of their own.
class ScanLineEffectsTest : public ImagingTest {};

TEST_F(ScanLineEffectsTest, CacheBuildsOncePerAngleAndAfterFree)
{
    const CDIBPtr picture = Random24(20, 14, 3);
    ScanLineSetCache cache;
    // The test never deletes this pointer and compares it only before another angle or Free can
    // replace the set.
    AngledLineSet* first = cache.Get(picture, 30, nullptr, nullptr);
    ASSERT_TRUE(first);
    EXPECT_EQ(cache.Get(picture, 30, nullptr, nullptr), first);
    EXPECT_EQ(cache.GetBuildCount(), 1);
    ASSERT_TRUE(cache.Get(picture, 31, nullptr, nullptr));
    EXPECT_EQ(cache.GetBuildCount(), 2);
    cache.Free();
    ASSERT_TRUE(cache.Get(picture, 31, nullptr, nullptr));
    EXPECT_EQ(cache.GetBuildCount(), 3);

    // A failed build keeps no angle: the next Get builds again.
    CancelAfter cancel;
    cache.Free();
    cache.Get(picture, 45, CancelAfter::Progress, &cancel);
    cache.Get(picture, 45, nullptr, nullptr);
    // Three builds so far; the cancelled one makes four and the retry five.
    EXPECT_EQ(cache.GetBuildCount(), 5);
}

TEST_F(ScanLineEffectsTest, FiltersKeepTheirSetWhileTheAngleStays)
{
    const CDIBPtr picture = Random24(24, 16, 5);
    CWaves waves;
    waves.SetKeepCache(1);
    CWavesParams params;
    params.angle = 30;
    CDIBPtr out;
    ASSERT_TRUE(waves.Apply(out, picture, params));
    // The amplitude plays no part in laying the lines, so the set for angle 30 is used again.
    params.amplitude = 5;
    ASSERT_TRUE(waves.Apply(out, picture, params));
    EXPECT_EQ(waves.GetScanLineCache().GetBuildCount(), 1);
    params.angle = 31;
    ASSERT_TRUE(waves.Apply(out, picture, params));
    EXPECT_EQ(waves.GetScanLineCache().GetBuildCount(), 2);
    // Dropping the cache costs one more build although the angle stays at 31.
    waves.SetKeepCache(0);
    ASSERT_TRUE(waves.Apply(out, picture, params));
    EXPECT_EQ(waves.GetScanLineCache().GetBuildCount(), 3);
}

TEST_F(ScanLineEffectsTest, LinesThatCouldNotBeBuiltFailTheEffect)
{
    // 31 x 17: every line holds trunc(35.36 + 0.5) = 35 points of 12 bytes.
    const CDIBPtr picture = Random24(31, 17, 9);
    for (int angle : {0, 30, 100}) {
        CWavesParams waves;
        waves.angle = angle;
        waves.amplitude = 5;
        waves.multiThread = 0;
        CLinearBlurParams blur;
        blur.angle = angle;
        blur.multiThread = 0;
        // The guard gets the size of one line's points, 35 * 12 = 420 bytes, and lasts for one
        // round of the loop.
        ScopedFailingAllocation failing(35 * sizeof(LinePoint));
        EXPECT_FALSE(RunFilter<CWaves>(picture, waves)) << angle;
        EXPECT_FALSE(RunFilter<CLinearBlur>(picture, blur)) << angle;
        // Two effects, so at least two refused allocations: this ties the empty results to the
        // lines and not to some other setting.
        EXPECT_GE(failing.Failures(), 2);
    }
}

TEST_F(ScanLineEffectsTest, WavesWithoutAmplitudeCopyAndZeroWavelengthActsAsOne)
{
    const CDIBPtr picture = Random24(31, 17, 9);
    // Angles below 0 and past 359 are accepted as well; 1000 is two full turns and 280. With no
    // shift each pixel must keep its colour, which also means that none may be lost between the
    // lines.
    for (int angle : {0, 30, 90, 135, 200, 300, 359, -45, 1000}) {
        CWavesParams params;
        params.angle = angle;
        params.amplitude = 0;
        const CDIBPtr out = RunFilter<CWaves>(picture, params);
        ASSERT_TRUE(out) << angle;
        EXPECT_TRUE(SameImagePixels(out, picture)) << angle;
    }
    CWavesParams zero;
    zero.wavelength = 0;
    CWavesParams one;
    one.wavelength = 1;
    const CDIBPtr a = RunFilter<CWaves>(picture, zero);
    // Checked first, because a failed run would leave nothing to compare.
    ASSERT_TRUE(a);
    EXPECT_TRUE(SameImagePixels(a, RunFilter<CWaves>(picture, one)));
}

TEST_F(ScanLineEffectsTest, WavesPushedPastTheEndsUseFillOrOwnColour)
{
    // Angle 0: each line is a row. A huge amplitude pushes every record past the line's end.
    const CDIBPtr picture = Random24(16, 6, 11);
    CWavesParams params;
    params.wavelength = 1;
    params.amplitude = INT_MAX;
    params.fillColour = RGB(1, 2, 3);
    const CDIBPtr filled = RunFilter<CWaves>(picture, params);
    ASSERT_TRUE(filled);
    int fills = 0;
    // PixelAt gives blue, green, red, so RGB(1, 2, 3) has 3 first and 1 last. A random pixel may
    // match by chance, so the count is checked as a lower bound.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 16; ++x)
            fills += PixelAt(filled, x, y)[0] == 3 && PixelAt(filled, x, y)[2] == 1;
    EXPECT_GE(fills, 5 * 16); // line 0 has offset 0 and keeps its pixels
    // Points pushed past the end now take their own pixel instead of the fill colour, so the whole
    // picture has to come back.
    params.keepOwnColour = 1;
    const CDIBPtr own = RunFilter<CWaves>(picture, params);
    EXPECT_TRUE(SameImagePixels(own, picture));
}

TEST_F(ScanLineEffectsTest, LinearBlurAveragesItsWindowAlongTheLines)
{
    const CDIBPtr picture = Random24(23, 19, 13);
    for (int angle : {0, 20, 60, 100, 150, 200, 250, 300, 340}) {
        // The diagonal of 23 x 19 is 29.8, so a length of 30 already spans a whole line; INT_MAX
        // is cut off at the line's end in the same way.
        for (int length : {1, 4, 30, INT_MAX}) {
            CLinearBlurParams params;
            params.angle = angle;
            params.length = length;
            const CDIBPtr out = RunFilter<CLinearBlur>(picture, params);
            ASSERT_TRUE(out) << angle;
            if (length == 1) {
                EXPECT_TRUE(SameImagePixels(out, picture)) << angle;
                continue;
            }
            // The plain window average, from a set built here; a later line wins where two meet.
            AngledLineSet set;
            set.Init(nullptr, nullptr, 1.0);
            ASSERT_TRUE(set.Build(23, 19, angle, picture->GetHeader(), picture->GetBits()));
            // The window starts at the point itself and runs to one side only; this value, used as
            // the step of k, tells which.
            const int d = ScanLineDirection(angle);
            // -1 marks a pixel that no line reaches. No output byte equals it, so the comparison
            // also fails when the lines leave a gap.
            std::vector<int> expected(23 * 19, -1);
            for (int i = 0; i < set.GetLineCount(); ++i) {
                const AngledLine* line = set.GetLine(i);
                if (!line->HasPoints())
                    continue;
                for (int m = line->First; m <= line->Last; ++m) {
                    long sum = 0, count = 0;
                    // The window stops at the line's first or last point, so it shrinks near the
                    // end: with length 4 and a step of 1, the last point averages itself alone.
                    // count is therefore at least 1.
                    for (long t = 0, k = m; t < length && k >= line->First && k <= line->Last; ++t, k += d) {
                        sum += line->Point(static_cast<int>(k)).green;
                        ++count;
                    }
                    const LinePoint& p = line->Point(m);
                    // Integer division cuts down: 10 and 11 give 21 / 2 = 10. The plain assignment
                    // is what lets the later line win.
                    expected[p.y * 23 + p.x] = static_cast<int>(sum / count);
                }
            }
            for (int y = 0; y < 19; ++y)
                for (int x = 0; x < 23; ++x)
                    ASSERT_EQ(PixelAt(out, x, y)[1], expected[y * 23 + x]) << angle << " " << length;
        }
    }
    CLinearBlurParams none;
    none.length = 0;
    EXPECT_TRUE(SameImagePixels(RunFilter<CLinearBlur>(picture, none), picture));
}

TEST_F(ScanLineEffectsTest, SheetMetalShadesFlatRunsAndRefusesOddRadii)
{
    for (int radius : {0, -3, 249, INT_MAX}) {
        CSheetMetalParams params;
        params.blurRadius = radius;
        EXPECT_FALSE(RunFilter<CSheetMetal>(Flat24(12, 12, 100, 100, 100), params)) << radius;
    }
    // A flat picture: every row (angle 0) is one run, its ends the picture's level, its middle the colour.
    CSheetMetalParams params;
    params.angle = 0;
    params.blurRadius = 1;
    params.colour = RGB(0, 0, 0);
    // 33 pixels give the row an exact middle: pixel 16 has 16 pixels on either side.
    const CDIBPtr picture = Flat24(33, 5, 180, 180, 180);
    const CDIBPtr out = RunFilter<CSheetMetal>(picture, params);
    ASSERT_TRUE(out);
    CPosterizeParams posterize;
    posterize.Levels = params.levels;
    // The level at the ends is taken from CPosterize with the same number of levels, so the test
    // follows the default of levels instead of fixing a grey value.
    const BYTE level = PixelAt(RunFilter<CPosterize>(picture, posterize), 0, 0)[0];
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(PixelAt(out, 0, y)[0], level);
        EXPECT_EQ(PixelAt(out, 32, y)[0], level);
        EXPECT_EQ(PixelAt(out, 16, y)[0], 0);
        // Halfway between the end and the middle the shade must already be darker than the end.
        EXPECT_LT(PixelAt(out, 8, y)[0], level);
    }
    // Inverting swaps the two: the middle gets the level and the ends get the colour.
    params.invert = 1;
    const CDIBPtr inverted = RunFilter<CSheetMetal>(picture, params);
    ASSERT_TRUE(inverted);
    EXPECT_EQ(PixelAt(inverted, 16, 2)[0], level);
    EXPECT_EQ(PixelAt(inverted, 0, 2)[0], 0);
    // Pictures this small may be refused; if one comes back, its width must be the source's.
    for (auto size : {std::pair{1, 1}, std::pair{1, 7}, std::pair{7, 1}}) {
        CSheetMetalParams tiny;
        const CDIBPtr small = RunFilter<CSheetMetal>(Flat24(size.first, size.second, 9, 9, 9), tiny);
        if (small) {
            EXPECT_EQ(small->GetWidth(), size.first);
        }
    }
}

} // namespace
