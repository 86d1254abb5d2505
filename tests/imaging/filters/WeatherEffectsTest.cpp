/*
 * Checks the rain and water drop filters by comparing whole pictures rather than stored pixel
 * values. Inputs come from seeded random or flat pictures, so an expected result is either the
 * input itself, a Gaussian-blurred copy, or a second run. The two filters differ in repeatability:
 * rain must change from run to run, while drops must depend on their seed alone. The later tests
 * push sizes and parameters to extremes, then make runs fail.
 */
#include "TextureTestSupport.h"

#include "imaging/CGaussianBlur.h"
#include "imaging/filters/effects/WeatherEffects.h"

#include <gtest/gtest.h>

#include <climits>

using namespace orquil::test;

namespace {

class WeatherEffectsTest : public ImagingTest {};

TEST_F(WeatherEffectsTest, RainWithoutStreaksOrOpacityShowsTheBackground)
{
    const CDIBPtr picture = Random24(48, 40, 21);
    CGaussianBlurParams blur;
    blur.Radius = 3.0f;
    // The comparison below is exact, so these blur settings have to match the ones rain applies to
    // its background for a blurRadius of 3.
    blur.IntegerKernel = 0;
    const CDIBPtr blurred = RunFilter<CGaussianBlur>(picture, blur);
    struct Case {
        int density, opacity, blurRadius;
        bool blurredBackground;
    } cases[] = {{0, 50, 3, true}, {500, 0, 3, true}, {0, 200, 0, false}, {300, 0, -4, false}};
    // Zero density or zero opacity must each be enough to suppress the streaks. A radius of 0 or
    // -4 means no blur, so those cases expect the input picture unchanged.
    for (const Case& c : cases) {
        CRainParams params;
        params.density = c.density;
        params.opacity = c.opacity;
        params.blurRadius = c.blurRadius;
        const CDIBPtr out = RunFilter<CRain>(picture, params);
        ASSERT_TRUE(out) << c.density;
        EXPECT_TRUE(SameImagePixels(out, c.blurredBackground ? blurred : picture)) << c.density << " " << c.opacity;
    }
}

TEST_F(WeatherEffectsTest, RainFallsAnewOnEveryRun)
{
    const CDIBPtr picture = Flat24(64, 48, 30, 30, 30);
    CRainParams params;
    params.opacity = 255;
    params.density = 50;
    // One object gets the same parameters twice, so the difference between the runs can't come
    // from the input.
    CRain rain;
    CDIBPtr first, second;
    ASSERT_TRUE(rain.Apply(first, picture, params));
    ASSERT_TRUE(rain.Apply(second, picture, params));
    EXPECT_FALSE(SameImagePixels(first, second));
    EXPECT_FALSE(SameImagePixels(first, picture));
}

TEST_F(WeatherEffectsTest, WaterDropsRepeatWithTheSeed)
{
    const CDIBPtr picture = Random24(64, 64, 4);
    for (int mode : {0, 1, 2}) {
        CWaterDropsParams params;
        params.mode = mode;
        params.seed = 17;
        const CDIBPtr first = RunFilter<CWaterDrops>(picture, params);
        const CDIBPtr second = RunFilter<CWaterDrops>(picture, params);
        ASSERT_TRUE(first) << mode;
        EXPECT_TRUE(SameImagePixels(first, second)) << mode;
        EXPECT_FALSE(SameImagePixels(first, picture)) << mode;
        params.seed = 18;
        EXPECT_FALSE(SameImagePixels(first, RunFilter<CWaterDrops>(picture, params))) << mode;
    }
}

TEST_F(WeatherEffectsTest, DropsAreAtLeastFivePixelsAndNegativeRefractionCopies)
{
    // Size 0 makes the largest radius 0, so every drop takes the smallest radius, 5: one drop on a
    // flat picture shades a disc no wider than 11 pixels.
    const CDIBPtr flat = Flat24(40, 40, 120, 120, 120);
    CWaterDropsParams params;
    params.size = 0;
    params.count = 1;
    params.mode = 0;
    const CDIBPtr out = RunFilter<CWaterDrops>(flat, params);
    ASSERT_TRUE(out);
    // The ranges start inverted, so the first changed pixel sets all four. If nothing changed,
    // maxX - minX would be -41 and pass the upper limits, which is why maxX is asserted first.
    int minX = 40, maxX = -1, minY = 40, maxY = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (PixelAt(out, x, y)[0] != 120) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    ASSERT_GE(maxX, 0);
    EXPECT_GE(maxX - minX, 3);
    // A radius of 5 spans columns c - 5 to c + 5: 11 pixels, but a difference of 10.
    EXPECT_LE(maxX - minX, 10);
    EXPECT_LE(maxY - minY, 10);

    params.refraction = -1;
    // Three hundred large drops would visibly alter a 50 x 30 picture, so equality shows that the
    // negative refraction alone stops them.
    params.count = 300;
    params.size = 400;
    const CDIBPtr picture = Random24(50, 30, 8);
    EXPECT_TRUE(SameImagePixels(RunFilter<CWaterDrops>(picture, params), picture));
}

TEST_F(WeatherEffectsTest, DropsAtEveryEdgeReadAndWriteInsideThePicture)
{
    // Large drops over small and thin pictures, with strong refraction, sample points off every side.
    for (auto size : {std::pair{1, 1}, std::pair{1, 20}, std::pair{20, 1}, std::pair{3, 3}, std::pair{33, 17}})
        for (int mode : {0, 1, 2})
            for (int refraction : {0, 25, 5000, INT_MAX}) {
                CWaterDropsParams params;
                params.count = 400;
                params.size = 3000;
                params.mode = mode;
                params.refraction = refraction;
                params.seed = 3;
                const CDIBPtr out = RunFilter<CWaterDrops>(Random24(size.first, size.second, 2), params);
                ASSERT_TRUE(out) << size.first << "x" << size.second;
                // Little is asserted here: a stray read or write would surface as a crash or in a
                // memory checker.
                EXPECT_EQ(out->GetWidth(), size.first);
            }
    for (int value : {INT_MIN, -1, INT_MAX}) {
        CRainParams rain;
        rain.angle = rain.length = rain.lengthVariation = rain.angleVariation = value;
        rain.opacity = value;
        // Density stays above zero because zero would leave only the background and bypass the
        // extreme streak values.
        rain.density = 20;
        rain.blurRadius = 2;
        const CDIBPtr out = RunFilter<CRain>(Random24(9, 7, 1), rain);
        ASSERT_TRUE(out) << value;
    }
}

TEST_F(WeatherEffectsTest, FailuresAndCancelsGiveNull)
{
    CancelAfter cancel;
    CWaterDropsParams drops;
    drops.progress = CancelAfter::Progress;
    drops.progressUser = &cancel;
    EXPECT_FALSE(RunFilter<CWaterDrops>(Random24(20, 20, 1), drops));
    CRainParams rain;
    // The failing allocation is chosen by its number, so extra allocations ahead of the mask, such
    // as those for a blur, could shift the count.
    rain.blurRadius = 0;
    Factory().FailAllocationForTest(2); // the mask
    EXPECT_FALSE(RunFilter<CRain>(Random24(20, 20, 1), rain));
    // Clears the fault so that it doesn't reach later allocations.
    Factory().FailAllocationForTest(0);
}

} // namespace
