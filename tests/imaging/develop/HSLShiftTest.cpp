// The HSL shift and the HSL-to-RGB conversions at their edges: full turns, grey pixels, the
// sector of h = 1 and the fourth word of 64-bit pixels.

#include "ImagingTestSupport.h"

#include "imaging/HslConversion.h"
#include "imaging/filters/blur/CHSL.h"
#include "imaging/params/ToneParams.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

namespace {

class HSLShiftTest : public orquil::test::ImagingTest {
protected:
    // Returns the filter's result as a new picture and leaves the input for comparison. A null
    // result means the filter failed, which the tests assert before they read pixels.
    CDIBPtr Shift(const CDIBPtr& input, int hue, int saturation, int lightness)
    {
        CHSL filter;
        CHSLParams params;
        params.Hue = hue;
        params.Saturation = saturation;
        params.Lightness = lightness;
        // Runs on the calling thread, so the result does not depend on how the rows are shared
        // out.
        params.multiThread = 0;
        CDIBPtr out;
        return filter.Apply(out, input, params);
    }
    // Valid for depths of whole bytes: pixel 2 starts at byte 6 at 24 bits and at byte 16 at 64
    // bits.
    static const BYTE* Pixel(const CDIBPtr& dib, int x, int y) { return dib->GetScanLine(y) + x * dib->GetBitCount() / 8; }
};

} // namespace

TEST_F(HSLShiftTest, FullTurnsKeepEveryHue)
{
    const CDIBPtr input = Factory().GetDIB(17, 9, 24);
    orquil::test::FillRandom(input, 3);
    // A full turn is 100 in this parameter, not 360, and both directions must come back to the
    // same hue.
    for (const int hue : {100, -100}) {
        SCOPED_TRACE(hue);
        // The reference is a shift by nothing rather than the input, so both sides have been
        // through the filter. The allowed step of 1 covers rounding in the turned hue.
        const CDIBPtr same = Shift(input, 0, 0, 0);
        const CDIBPtr turned = Shift(input, hue, 0, 0);
        ASSERT_TRUE(same && turned);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 17; ++x)
                for (int c = 0; c < 3; ++c)
                    ASSERT_LE(std::abs(Pixel(turned, x, y)[c] - Pixel(same, x, y)[c]), 1) << x << "," << y;
    }
}

TEST_F(HSLShiftTest, GreyStaysGreyButLightnessMovesIt)
{
    const CDIBPtr input = Factory().GetDIB(8, 2, 24);
    // Each column is one grey, 0, 30 and so on up to 210. That includes black and leaves room
    // below 255 for the lighter result.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 8; ++x)
            std::memset(input->GetScanLine(y) + 3 * x, 30 * x, 3);
    // A grey has no colour for hue or saturation to act on, so 37 and 60 must leave the value
    // exactly as it was, without even a rounding step.
    const CDIBPtr shifted = Shift(input, 37, 60, 0);
    const CDIBPtr lighter = Shift(input, 37, 60, 20);
    ASSERT_TRUE(shifted && lighter);
    for (int x = 0; x < 8; ++x) {
        const BYTE* p = Pixel(shifted, x, 1);
        EXPECT_EQ(p[0], 30 * x);
        EXPECT_EQ(p[1], 30 * x);
        EXPECT_EQ(p[2], 30 * x);
        const BYTE* q = Pixel(lighter, x, 1);
        EXPECT_TRUE(q[0] == q[1] && q[1] == q[2]);
        // Strictly brighter, for the black column too, so the lightness cannot be a mere factor on
        // the value.
        EXPECT_GT(q[0], p[0]);
    }
}

TEST_F(HSLShiftTest, HueOneIsSectorZeroAndTheFourthWordPasses)
{
    // Hues 0 and 1 are the same colour, but 1 * 6 gives sector 6, one past the last. It has to
    // wrap to sector 0. The pairs avoid pure greys, black and white, so that red can really lead.
    const float cases[][2] = {{0.8f, 0.3f}, {0.5f, 0.5f}, {1.0f, 0.9f}};
    for (const auto& c : cases) {
        BYTE r0, g0, b0, r1, g1, b1;
        HSLToRGB(0.0f, c[0], c[1], &r0, &g0, &b0);
        HSLToRGB(1.0f, c[0], c[1], &r1, &g1, &b1);
        EXPECT_EQ(r0, r1);
        EXPECT_EQ(g0, g1);
        EXPECT_EQ(b0, b1);
        EXPECT_GT(r1, g1); // red leads in sector 0
    }

    const CDIBPtr input = Factory().GetDIB(5, 3, 64);
    orquil::test::FillRandom(input, 11);
    const CDIBPtr out = Shift(input, 25, -20, 10);
    ASSERT_TRUE(out);
    ASSERT_EQ(out->GetBitCount(), 64);
    // Bytes 6 and 7 of the eight-byte pixel are the fourth word. It is no colour channel, so it
    // must come through bit for bit although all three shifts are active.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(std::memcmp(Pixel(out, x, y) + 6, Pixel(input, x, y) + 6, 2), 0) << x << "," << y;
}
