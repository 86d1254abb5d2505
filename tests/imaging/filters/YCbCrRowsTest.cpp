/*
 * Checks colour conversion to YCbCr and back at 8 and 16 bits, then the comparison of mean
 * saturation, lightness and hue between two pictures. The conversion tests send one pixel through
 * both directions and check the planes in between, so an error can be placed in one direction. The
 * comparison test covers equal, grey, black and partly coloured pictures before the inputs that
 * must be refused.
 */
#include "ImagingTestSupport.h"

#include "imaging/filters/adjust/YCbCrRows.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

TEST(YCbCrRows, EightBitColoursSplitAndJoin)
{
    struct Case {
        std::array<BYTE, 3> rgb;
        std::array<BYTE, 3> ycbcr;
        // Kept apart from rgb because the round trip loses a little: red 255 becomes Y 76 and Cr
        // 255, and 76 + 1.402 * 127 gives 254.
        std::array<BYTE, 3> back;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 128, 128}, {0, 0, 0}},
        {{255, 255, 255}, {255, 128, 128}, {255, 255, 255}},
        {{255, 0, 0}, {76, 85, 255}, {254, 0, 0}},
    };
    const YCbCrForwardTables forward;
    const YCbCrInverseTables inverse;
    for (const Case& c : cases) {
        // The 8-bit rows are blue first, so the table's order is reversed here and again when
        // reading out.
        const BYTE pixel[3] = {c.rgb[2], c.rgb[1], c.rgb[0]};
        BYTE y = 0, cb = 0, cr = 0, out[3] = {};
        forward.ConvertRow(pixel, &y, &cb, &cr, 1);
        // The extra parentheses keep the preprocessor from splitting the macro argument at the
        // commas inside the braces.
        EXPECT_EQ((std::array<BYTE, 3>{y, cb, cr}), c.ycbcr);
        inverse.ConvertRow(&y, &cb, &cr, out, 1);
        EXPECT_EQ((std::array<BYTE, 3>{out[2], out[1], out[0]}), c.back);
    }
}

TEST(YCbCrRows, SixteenBitColoursSplitAndJoin)
{
    struct Case {
        std::array<WORD, 3> rgb;
        std::array<WORD, 3> ycbcr;
        std::array<WORD, 3> back;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 32768, 32768}, {0, 0, 0}},
        {{65535, 65535, 65535}, {65535, 32768, 32768}, {65535, 65535, 65535}},
        {{65535, 0, 0}, {19596, 21708, 65535}, {65535, 2, 0}},
    };
    for (const Case& c : cases) {
        // The 16-bit rows are red first with a fourth channel. Its 1234 has no plane to travel in,
        // and the way back must write 0 over the 9 preset in out.
        const WORD pixel[4] = {c.rgb[0], c.rgb[1], c.rgb[2], 1234};
        WORD y = 0, cb = 0, cr = 0, out[4] = {9, 9, 9, 9};
        ConvertRowRGB64ToYCbCr16(pixel, &y, &cb, &cr, 1);
        EXPECT_EQ((std::array<WORD, 3>{y, cb, cr}), c.ycbcr);
        ConvertRowYCbCr16ToRGB64(&y, &cb, &cr, out, 1);
        EXPECT_EQ((std::array<WORD, 3>{out[0], out[1], out[2]}), c.back);
        EXPECT_EQ(out[3], 0);
    }
}

TEST_F(ImagingTest, CompareMeanHSLChecksItsPicturesAndStaysFinite)
{
    CDIBPtr a = Factory().GetDIB(16, 9, 24);
    FillRandom(a, 1);
    // The 7s are markers: a successful call has to overwrite them, even when the difference is 0.
    float s = 7, l = 7, h = 7;
    ASSERT_TRUE(CompareMeanHSL(a->GetHeader(), a->GetBits(), a->GetHeader(), a->GetBits(), &s, &l, &h));
    EXPECT_EQ(s, 0.0f);
    EXPECT_EQ(l, 0.0f);
    EXPECT_EQ(h, 0.0f);

    // Grey pictures have no hue and a black one no lightness: the differences stay finite.
    CDIBPtr black = Factory().GetDIB(16, 9, 24);
    CDIBPtr grey = Factory().GetDIB(16, 9, 24);
    for (int y = 0; y < 9; ++y)
        std::memset(grey->GetScanLine(y), 128, 48);
    ASSERT_TRUE(CompareMeanHSL(grey->GetHeader(), grey->GetBits(), black->GetHeader(), black->GetBits(), &s, &l, &h));
    EXPECT_TRUE(std::isfinite(s) && std::isfinite(l) && std::isfinite(h));
    EXPECT_EQ(h, 0.0f);
    // Grey 128 has a lightness of about 50 percent, so a result of 100 against black is a relative
    // difference, not a subtraction of percentages.
    EXPECT_EQ(l, 100.0f);
    // Half the pixels grey: the hue mean is over the coloured ones only.
    CDIBPtr half = Factory().GetDIB(16, 9, 24);
    CDIBPtr full = Factory().GetDIB(16, 9, 24);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 16; ++x) {
            BYTE* p = half->GetScanLine(y) + 3 * x;
            BYTE* q = full->GetScanLine(y) + 3 * x;
            q[0] = 0, q[1] = 200, q[2] = 0; // green
            if (x % 2)
                p[0] = 0, p[1] = 200, p[2] = 0;
            else
                p[0] = p[1] = p[2] = 90;
        }
    // Green has hue 120. Counting the grey half as hue 0 would give a mean of 60 against 120
    // instead of no difference.
    ASSERT_TRUE(CompareMeanHSL(half->GetHeader(), half->GetBits(), full->GetHeader(), full->GetBits(), &s, &l, &h));
    EXPECT_EQ(h, 0.0f);

    CDIBPtr smaller = Factory().GetDIB(15, 9, 24);
    CDIBPtr wide = Factory().GetDIB(16, 9, 64);
    // Sets the marker again: a refused call must leave s untouched.
    s = 7;
    EXPECT_FALSE(CompareMeanHSL(a->GetHeader(), a->GetBits(), smaller->GetHeader(), smaller->GetBits(), &s, &l, &h));
    EXPECT_FALSE(CompareMeanHSL(a->GetHeader(), a->GetBits(), wide->GetHeader(), wide->GetBits(), &s, &l, &h));
    EXPECT_FALSE(CompareMeanHSL(nullptr, a->GetBits(), a->GetHeader(), a->GetBits(), &s, &l, &h));
    EXPECT_EQ(s, 7.0f);
}
