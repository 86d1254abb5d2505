/*
 * Tests the wind filter, which picks seed pixels on edges and draws streaks from them. Dot
 * pictures supply plenty of edges, a ramp supplies none strong enough, and a bias-only kernel
 * turns every pixel into an edge so that the seeds themselves can be counted. The last test feeds
 * extreme parameters and tiny pictures, then cancels a run.
 */
#include "TextureTestSupport.h"

#include "imaging/filters/effects/CWind.h"

#include <gtest/gtest.h>

#include <climits>

using namespace orquil::test;

namespace {

class WindTest : public ImagingTest {};

// Scattered bright dots on black: strong edges for the default kernel.
CDIBPtr Dots(int width, int height)
{
    // In each row one column in eleven is bright, and the pattern shifts from row to row: row 0
    // has x = 0, 11, 22, and row 1 has x = 6, 17, since 6 * 7 + 13 = 55.
    return Make24(width, height, [](int x, int y, BYTE* p) {
        p[0] = p[1] = p[2] = ((x * 7 + y * 13) % 11 == 0) ? 255 : 0;
    });
}

TEST_F(WindTest, SameSeedSameStreaksOnEveryRun)
{
    const CDIBPtr picture = Dots(40, 30);
    // Two angles from each quadrant, so streaks run in every general direction.
    for (int angle : {0, 45, 100, 160, 200, 250, 300, 350}) {
        CWindParams params;
        params.angle = angle;
        params.seed = 7;
        params.density = 60;
        CWind wind; // one object: the generator is reseeded, not carried on
        CDIBPtr first, second;
        ASSERT_TRUE(wind.Apply(first, picture, params)) << angle;
        ASSERT_TRUE(wind.Apply(second, picture, params)) << angle;
        EXPECT_TRUE(SameImagePixels(first, second)) << angle;
        EXPECT_FALSE(SameImagePixels(first, picture)) << angle;
    }
}

TEST_F(WindTest, ThresholdAboveEveryEdgeSeedsNothing)
{
    // A gentle ramp: no edge reaches 255.
    const CDIBPtr ramp = Make24(32, 20, [](int x, int, BYTE* p) { p[0] = p[1] = p[2] = static_cast<BYTE>(4 * x); });
    CWindParams params;
    params.threshold = 255;
    params.density = 100;
    EXPECT_TRUE(SameImagePixels(RunFilter<CWind>(ramp, params), ramp));
    // With the picture dropped and no seeds, only the background colour is left. Pixels are stored
    // blue first, so index 2 holds the red value, 9.
    params.keepPicture = 0;
    params.backgroundColour = RGB(9, 8, 7);
    const CDIBPtr out = RunFilter<CWind>(ramp, params);
    ASSERT_TRUE(out);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(PixelAt(out, x, y)[2], 9);
}

TEST_F(WindTest, BorderPixelsNeverSeed)
{
    // A kernel whose bias makes every pixel, border included, an edge of strength 255; streaks one
    // pixel long show exactly the seeds in the wind colour.
    CWindParams params;
    // Every pixel gives 0 / 1 + 255 = 255, which only equals the threshold, so an edge at the
    // threshold must count.
    params.kernel.Coefficients.fill(0);
    params.kernel.Size = 3;
    params.kernel.Divisor = 1;
    params.kernel.Bias = 255;
    params.threshold = 255;
    params.density = 100;
    params.length = 1;
    params.windColour = RGB(255, 255, 255);
    const CDIBPtr out = RunFilter<CWind>(Flat24(20, 16, 0, 0, 0), params);
    ASSERT_TRUE(out);
    int seeds = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool border = x == 0 || y == 0 || x == 19 || y == 15;
            if (border) {
                EXPECT_EQ(PixelAt(out, x, y)[0], 0) << x << "," << y;
            }
            seeds += PixelAt(out, x, y)[0] == 255;
        }
    // The interior has 18 * 14 = 252 pixels, and the seeding is random even at density 100, so up
    // to two may be missed.
    EXPECT_GT(seeds, 18 * 14 - 3);
}

TEST_F(WindTest, OddBlocksAndTinyPicturesStayInside)
{
    // Each row holds angle, length, threshold and seed.
    const int cases[][4] = {{INT_MIN, INT_MAX, -5, INT_MAX}, {INT_MAX, -1, 1000, INT_MIN}, {359, 100, 1, 0}};
    for (const auto& c : cases)
        for (auto size : {std::pair{1, 1}, std::pair{1, 9}, std::pair{9, 1}, std::pair{17, 13}}) {
            CWindParams params;
            params.angle = c[0];
            params.length = c[1];
            params.threshold = c[2];
            params.seed = c[3];
            const CDIBPtr out = RunFilter<CWind>(Dots(size.first, size.second), params);
            // A null result is accepted for these values; only a returned picture has to have the
            // right width.
            if (out) {
                EXPECT_EQ(out->GetWidth(), size.first);
            }
        }
    CancelAfter cancel;
    CWindParams params;
    params.progress = CancelAfter::Progress;
    params.progressUser = &cancel;
    EXPECT_FALSE(RunFilter<CWind>(Dots(20, 20), params));
}

} // namespace
