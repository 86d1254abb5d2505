#include "TextureTestSupport.h"

#include "imaging/HistogramSet.h"
#include "imaging/filters/effects/CAutoColor.h"

#include <gtest/gtest.h>

using namespace orquil::test;

namespace {

class AutoColorTest : public ImagingTest {};

CDIBPtr AutoColor(const CDIBPtr& picture, int showClipping = 0)
{
    HistogramSet histograms;
    EXPECT_TRUE(histograms.Compute(picture));
    CAutoColorParams params;
    params.histograms = &histograms;
    params.showClipping = showClipping;
    return RunFilter<CAutoColor>(picture, params);
}

TEST_F(AutoColorTest, StretchesEachChannelBetweenItsClipPoints)
{
    // Blue 50..150, green 20..220, red 100..200 across the width.
    const CDIBPtr picture = Make24(101, 4, [](int x, int, BYTE* p) {
        p[0] = static_cast<BYTE>(50 + x);
        p[1] = static_cast<BYTE>(20 + 2 * x);
        p[2] = static_cast<BYTE>(100 + x);
    });
    const CDIBPtr out = AutoColor(picture);
    ASSERT_TRUE(out);
    // The darkest column maps to 0 before the pull-back and the brightest to 255: the ends spread.
    EXPECT_LT(PixelAt(out, 0, 1)[0], 20);
    EXPECT_GT(PixelAt(out, 100, 1)[0], 235);
    EXPECT_LT(PixelAt(out, 0, 1)[2], 40);
    EXPECT_GT(PixelAt(out, 100, 1)[2], 215);
}

TEST_F(AutoColorTest, FlatPicturesAndMissingHistogramsGiveNull)
{
    EXPECT_FALSE(AutoColor(Flat24(20, 20, 90, 90, 90)));
    CAutoColorParams params; // no histograms
    EXPECT_FALSE(RunFilter<CAutoColor>(Random24(10, 10, 1), params));
}

TEST_F(AutoColorTest, ShowClippingPaintsClippedPixels)
{
    // Red spans 100..200, green and blue 5..250; two pixels of row 1 are driven past the ends by
    // the luminance pull-back: one to the maximum (painted red), one to 0 (painted green).
    const CDIBPtr picture = Make24(64, 2, [](int x, int y, BYTE* p) {
        int r = 100 + x * 100 / 63, g = 5 + x * 245 / 63;
        if (y == 1 && x == 0)
            r = 100, g = 250;
        if (y == 1 && x == 1)
            r = 200, g = 10;
        p[0] = p[1] = static_cast<BYTE>(g);
        p[2] = static_cast<BYTE>(r);
    });
    const CDIBPtr out = AutoColor(picture, 1);
    ASSERT_TRUE(out);
    const BYTE* high = PixelAt(out, 0, 1);
    EXPECT_EQ(high[2], 255);
    EXPECT_EQ(high[1], 0);
    EXPECT_EQ(high[0], 0);
    const BYTE* low = PixelAt(out, 1, 1);
    EXPECT_EQ(low[2], 0);
    EXPECT_EQ(low[1], 255);
    EXPECT_EQ(low[0], 0);
    const CDIBPtr quiet = AutoColor(picture, 0);
    ASSERT_TRUE(quiet);
    EXPECT_NE(PixelAt(quiet, 1, 1)[1], 255);
}

TEST_F(AutoColorTest, WhitePointRatiosAndGains)
{
    float r = 0, g = 0, b = 0;
    ASSERT_TRUE(EstimateWhitePoint(Flat24(16, 16, 255, 255, 255), &r, &g, &b));
    EXPECT_FLOAT_EQ(r, 1.0f);
    EXPECT_FLOAT_EQ(g, 1.0f);
    EXPECT_FLOAT_EQ(b, 1.0f);
    // A warm cast in the bright band: red above 1, blue below.
    const CDIBPtr warm = Make24(32, 32, [](int x, int y, BYTE* p) {
        const int v = 40 + (x + y) * 3;
        p[0] = static_cast<BYTE>(v * 0.8), p[1] = static_cast<BYTE>(v), p[2] = static_cast<BYTE>(std::min(v * 1.15, 254.0));
    });
    ASSERT_TRUE(EstimateWhitePoint(warm, &r, &g, &b));
    EXPECT_GT(r, 1.0f);
    EXPECT_LT(b, 1.0f);
    const CDIBPtr corrected = Factory().GetDIB(32, 32, 24);
    ASSERT_TRUE(ApplyWhitePoint(warm, corrected, nullptr, nullptr));
    EXPECT_LT(std::abs(PixelAt(corrected, 20, 20)[2] - PixelAt(corrected, 20, 20)[0]),
              std::abs(PixelAt(warm, 20, 20)[2] - PixelAt(warm, 20, 20)[0]));
    EXPECT_FALSE(EstimateWhitePoint(Factory().GetGreyDIB(4, 4), &r, &g, &b));

    double gains[4];
    ASSERT_TRUE(ComputeChannelGains(Flat24(8, 8, 50, 100, 200), gains, false));
    EXPECT_NEAR(gains[0], 1.0, 1e-6); // red is the largest mean
    EXPECT_NEAR(gains[1], 2.0, 1e-6);
    EXPECT_NEAR(gains[2], 4.0, 1e-6);
}

} // namespace
