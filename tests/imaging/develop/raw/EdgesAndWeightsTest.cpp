// The edge image, the bilateral weight tables with their pixel routines, and the glow pixels.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/raw/BilateralWeights.h"
#include "imaging/develop/raw/CEdgeDetect.h"
#include "imaging/filters/blur/CSobel.h"
#include "imaging/filters/blur/CompositeEffects.h"
#include "imaging/params/EffectsParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Checks pixel filters against values worked out by hand or by a small reference in the test.
// Pictures come from CDIBFactory, whose instance SetUp creates before a test acquires it. The edge
// tests read back whole pictures through EdgesOf, while the weight tests fill a BilateralWeights
// table and hand it to the pixel routines on small arrays of row pointers. The glow test feeds
// CSobel output to HandGlow, so its expected colours hold only while CGlowingEdges takes its
// brightness from the same edge image.
class EdgesAndWeightsTest : public ::testing::Test {
protected:
    void SetUp() override { CDIBFactory::CreateInstance(); }
};

/// A 24-bit picture of one grey with an optional other grey at one pixel (x, y from the bottom).
CDIBPtr GreyPicture(int width, int height, BYTE grey, int spotX = -1, int spotY = -1, BYTE spot = 0)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            BYTE* p = dib->GetScanLine(y) + 3 * x;
            p[0] = p[1] = p[2] = (x == spotX && y == spotY) ? spot : grey;
        }
    return dib;
}

CDIBPtr EdgesOf(const CDIBPtr& picture)
{
    CEdgeDetect filter;
    CEdgeDetectParams params;
    CDIBPtr out;
    return filter.Apply(out, picture, params);
}

TEST_F(EdgesAndWeightsTest, EdgeImageKeepsThePositiveLaplacian)
{
    struct Case {
        const char* name;
        BYTE grey;
        BYTE spot;
        int atSpot;
        int besideSpot;
    };
    // Each value is the sum of the eight neighbours less eight times the pixel, cut to 0 .. 255. A
    // 170 in 200 gives 8 * 30 = 240, and a 100 in 200 gives 800, cut to 255. A 90 in 40 gives
    // -400, so 0, but its neighbours each see one pixel 50 brighter and get 50.
    const Case cases[] = {
        {"uniform", 120, 120, 0, 0},
        {"dark pixel in bright, 8 times its difference", 200, 170, 240, 0},
        {"dark pixel in bright, clamped", 200, 100, 255, 0},
        {"bright pixel in dark", 40, 90, 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDIBPtr edges = EdgesOf(GreyPicture(9, 7, c.grey, 4, 3, c.spot));
        ASSERT_TRUE(edges.IsValid());
        ASSERT_EQ(edges->GetBitCount(), 24);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) {
                const bool frame = x == 0 || y == 0 || x == 8 || y == 6;
                const bool spot = x == 4 && y == 3;
                const bool beside = !spot && std::abs(x - 4) <= 1 && std::abs(y - 3) <= 1;
                const int expected = frame ? 0 : spot ? c.atSpot : beside ? c.besideSpot : 0;
                for (int channel = 0; channel < 3; ++channel)
                    ASSERT_EQ(edges->GetScanLine(y)[3 * x + channel], expected) << x << "," << y;
            }
    }
}

TEST_F(EdgesAndWeightsTest, EdgeImageOfOtherFormatsAndTooSmallPictures)
{
    CDIBPtr wide = CDIBFactory::Acquire()->GetDIB(6, 5, 64);
    for (int y = 0; y < 5; ++y) {
        auto* row = reinterpret_cast<WORD*>(wide->GetScanLine(y));
        for (int x = 0; x < 6; ++x)
            for (int c = 0; c < 4; ++c)
                row[4 * x + c] = (x == 2 && y == 2) ? 0 : 0xC000;
    }
    CDIBPtr edges = EdgesOf(wide);
    ASSERT_TRUE(edges.IsValid());
    EXPECT_EQ(edges->GetBitCount(), 64);
    // The neighbours sum to 8 * 0xC000 = 0x60000, whose low 16 bits are 0, so a sum that wrapped
    // instead of being clamped would fail here.
    EXPECT_GT(reinterpret_cast<const WORD*>(edges->GetScanLine(2))[4 * 2], 0xF000);
    EXPECT_FALSE(EdgesOf(GreyPicture(2, 9, 50)).IsValid());
    EXPECT_FALSE(EdgesOf(GreyPicture(9, 2, 50)).IsValid());
}

TEST_F(EdgesAndWeightsTest, CauchyTableIsLargestAtNoDifference)
{
    BilateralWeights weights(255);
    // The expected numbers fit g / (pi (g * g + t * t)) with t = d / 255 and g half the spread,
    // here 0.25. At t = 0 that is 1.2732, or 5215 after scaling and truncating.
    weights.SetCauchy(12, 0.5);
    EXPECT_EQ(weights.Mode(), 0);
    EXPECT_EQ(weights.Range(0), 5215); // 2 / (pi 0.5) * 4096
    for (int d = 1; d <= 255; ++d) {
        // Strict order survives the truncation because the smallest steps, at the two ends of the
        // table, are still about 1.3 and 2.3.
        EXPECT_LT(weights.Range(d), weights.Range(d - 1));
        EXPECT_EQ(weights.Range(d), weights.Range(-d));
    }
    // t = 1: (0.25) / (pi (1 + 1 / 16)) * 4096
    EXPECT_EQ(weights.Range(255), static_cast<int>(0.25 / (3.141592653589793 * 1.0625) * 4096));
    BilateralWeights sharp(255);
    sharp.SetCauchy(12, 0.0); // no spread: no number at 0, nothing elsewhere
    EXPECT_EQ(sharp.Range(0), 0);
    EXPECT_EQ(sharp.Range(7), 0);
}

TEST_F(EdgesAndWeightsTest, GaussianTableAndPixelsOverClippedWindows)
{
    BilateralWeights weights(255);
    weights.SetGaussian2D(12, 2.718281828459045, 0.2, 0.5, 2);
    EXPECT_EQ(weights.Mode(), 1);
    EXPECT_EQ(weights.Count(), 2);
    EXPECT_EQ(weights.Combined(0, 0, 0), 4096);
    // 51 / 255 is 0.2, so the difference term is 1. The offset has squared length 5, taken over
    // the squared radius 4 and then over 0.5, which gives 2.5. The weight is e^-3.5 * 4096 =
    // 123.7, truncated to 123.
    EXPECT_EQ(weights.Combined(2, 1, 51), static_cast<int>(std::exp(-(0.04 / 0.04) - (5.0 / 4.0) / 0.5) * 4096));

    // A plane of 4 x 3 with near-equal weights everywhere: the plain rounded average of what the
    // clipped window holds.
    BilateralWeights flat(255);
    flat.SetGaussian2D(12, 2.718281828459045, 1e6, 1e6, 1);
    const BYTE plane[3][4] = {{10, 20, 30, 40}, {50, 60, 70, 80}, {90, 100, 110, 121}};
    const BYTE* rows[3] = {plane[0], plane[1], plane[2]};
    const int all[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The row argument points at the entry of the centre's own row, and neighbouring rows are
    // reached from there. At y = 0 nothing lies before rows[0], so a window that was not clipped
    // would read outside the array.
    EXPECT_EQ(BilateralFilterPixel8(flat, &rows[0], 0, 0, 4, 3, 1, all), 35); // (10 + 20 + 50 + 60) / 4
    EXPECT_EQ(BilateralFilterPixel8(flat, &rows[1], 1, 1, 4, 3, 1, all), 60);
    EXPECT_EQ(BilateralFilterPixel8(flat, &rows[2], 3, 2, 4, 3, 1, all), 95); // (70 + 80 + 110 + 121) / 4 = 95.25
    const int none[9] = {};
    EXPECT_EQ(BilateralFilterPixel8(flat, &rows[1], 2, 1, 4, 3, 1, none), 70);
    const int centreOnly[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(BilateralFilterPixel8(flat, &rows[1], 2, 1, 4, 3, 1, centreOnly), 70);
    // A window wider than the table reaches only the table's offsets.
    const int wide[25] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // The table was filled for radius 1, so the result stays the 3 x 3 mean 540 / 9 = 60. The full
    // mask would take in the whole plane and give 781 / 12, about 65.
    EXPECT_EQ(BilateralFilterPixel8(flat, &rows[1], 1, 1, 4, 3, 2, wide), 60);

    BilateralWeights zero(255); // all weights 0: the centre comes back
    EXPECT_EQ(BilateralFilterPixel8(zero, &rows[1], 1, 1, 4, 3, 1, all), 60);
}

TEST_F(EdgesAndWeightsTest, SixteenBitPixelsUseWideSums)
{
    BilateralWeights flat(65535);
    flat.SetGaussian2D(12, 2.718281828459045, 1e6, 1e6, 1);
    const WORD plane[2][2] = {{65535, 65535}, {65534, 65535}};
    const WORD* rows[2] = {plane[0], plane[1]};
    const int all[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    EXPECT_EQ(BilateralFilterPixel16(flat, &rows[0], 0, 0, 2, 2, 1, all), 65535); // 65534.75 rounded
    BilateralWeights cauchy(65535);
    cauchy.SetCauchy(12, 0.1);
    EXPECT_EQ(cauchy.Range(0), static_cast<int>(2.0 / (3.141592653589793 * 0.1) * 4096));
    // The weight at 0 is about 26075, so four pixels of 65535 sum to roughly 6.8e9, more than 32
    // bits hold. A difference of 1 leaves the weights equal, and the mean 65534.75 rounds up.
    EXPECT_EQ(BilateralFilterPixel16(cauchy, &rows[1], 0, 1, 2, 2, 1, all), 65535);
}

/// The glow of one pixel by hand: the colour blended with opacity a of its edge brightness.
std::array<BYTE, 3> HandGlow(const BYTE* source, const BYTE* edge, int strength, const BYTE colour[3])
{
    const int l = (edge[0] + edge[1] + edge[2]) / 3;
    const double h = strength * 0.001 * 1.6 - 2.4;
    // The truncated power acts as a switch. At strength 1000 h is -0.8: l = 155 gives 0.99, cut to
    // 0, so a is just 155, while l = 156 gives 1.009, cut to 1, so a is 1056 and the full colour
    // is used.
    const int a = 900 * static_cast<int>(std::trunc(2.4 * std::pow(100.0, l / 255.0 + h))) + l;
    std::array<BYTE, 3> out{};
    // The shift rounds down for negative differences too: a = 155 from 60 towards 10 gives -7750
    // >> 8 = -31, where a division by 256 would give -30.
    for (int c = 0; c < 3; ++c)
        out[static_cast<std::size_t>(c)] =
            static_cast<BYTE>(a >= 255 ? colour[c] : source[c] + ((a * (colour[c] - source[c])) >> 8));
    return out;
}

TEST_F(EdgesAndWeightsTest, GlowingEdgesTintByEdgeBrightness)
{
    CDIBPtr picture = CDIBFactory::Acquire()->GetDIB(48, 40, 24);
    std::mt19937 random(5);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x)
            for (int c = 0; c < 3; ++c)
                picture->GetScanLine(y)[3 * x + c] = static_cast<BYTE>(60 + (x * 3 + y * 2) % 40 + random() % 24);
    CSobel sobel;
    CSobelParams sobelParams;
    CDIBPtr sobelOut;
    const CDIBPtr edges = sobel.Apply(sobelOut, picture, sobelParams);
    ASSERT_TRUE(edges.IsValid());
    for (int strength : {1000, 1, 600}) {
        SCOPED_TRACE(strength);
        CGlowingEdgesParams params;
        params.glow = strength;
        params.glowColor = RGB(10, 250, 130);
        // RGB takes red first, but the pixels lie blue, green, red in memory, so the colour is
        // listed in reverse.
        const BYTE colour[3] = {130, 250, 10};
        CGlowingEdges filter;
        CDIBPtr out;
        const CDIBPtr glowing = filter.Apply(out, picture, params);
        ASSERT_TRUE(glowing.IsValid());
        int full = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x) {
                const BYTE* e = edges->GetScanLine(y) + 3 * x;
                const auto expected = HandGlow(picture->GetScanLine(y) + 3 * x, e, strength, colour);
                const BYTE* got = glowing->GetScanLine(y) + 3 * x;
                ASSERT_EQ(got[0], expected[0]) << x << "," << y;
                ASSERT_EQ(got[1], expected[1]) << x << "," << y;
                ASSERT_EQ(got[2], expected[2]) << x << "," << y;
                const int l = (e[0] + e[1] + e[2]) / 3;
                if (got[0] == colour[0] && got[1] == colour[1] && got[2] == colour[2])
                    ++full;
                if (strength == 1000 && l >= 156) {
                    EXPECT_EQ(got[1], 250);
                }
                // Source values end at 122, so opacity 155 brings green to at most 122 + 77 = 199.
                // Green alone therefore tells a tint from the full colour.
                if (strength == 1000 && l == 155) {
                    EXPECT_NE(got[1], 250); // opacity 155 tints only
                }
            }
        // At strength 1 the power term truncates to 0 for every l, which leaves l itself as the
        // opacity.
        if (strength == 1) {
            EXPECT_EQ(full, 0);
        }
        if (strength == 1000) {
            EXPECT_GT(full, 0);
        }
    }
    CGlowingEdges filter;
    CGlowingEdgesParams params;
    // Only the bit count of the copied header disagrees with the picture. The second call keeps
    // matching headers and drops the source pixels instead.
    BITMAPINFOHEADER deep = *picture->GetHeader();
    deep.biBitCount = 32;
    EXPECT_FALSE(
        GlowingEdgesPixels(filter, picture->GetHeader(), picture->GetBits(), &deep, picture->GetBits(), params));
    EXPECT_FALSE(
        GlowingEdgesPixels(filter, picture->GetHeader(), nullptr, picture->GetHeader(), picture->GetBits(), params));
}

} // namespace
