/*
 * Checks the levels functions on small pictures whose results can be worked out by hand or read
 * straight off the mapping table. Most tests apply settings to 8, 24 or 64-bit pictures; the last
 * one finds black and white points from a histogram. Black and white points are on the picture's
 * own scale, up to 255 or 65535. The apply functions return 1 on success and 0 for refused input
 * or a cancelled run.
 */
#include "ImagingTestSupport.h"

#include "imaging/Levels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

namespace {

// The level must be 0 to 255, since memset keeps just the low byte. A lambda passed here cannot
// capture, because it has to convert to a plain function pointer.
CDIBPtr Grey24(CDIBFactory& factory, int width, int height, int (*level)(int x, int y))
{
    CDIBPtr dib = factory.GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            std::memset(dib->GetScanLine(y) + 3 * x, level(x, y), 3);
    return dib;
}

int CancelAtOnce(void*, int, int)
{
    return 0;
}

} // namespace

TEST_F(ImagingTest, IdentityLevelsCopyEveryDepth)
{
    for (int bits : {8, 24, 64}) {
        SCOPED_TRACE(bits);
        CDIBPtr input = bits == 8 ? Factory().GetGreyDIB(31, 9) : Factory().GetDIB(31, 9, bits);
        FillRandom(input, 5);
        CDIBPtr output = bits == 8 ? Factory().GetGreyDIB(31, 9) : Factory().GetDIB(31, 9, bits);
        LevelsSettings identity;
        // The white point has to follow the depth, or the settings would no longer leave the
        // picture unchanged.
        identity.white = bits == 64 ? 65535 : 255;
        ASSERT_EQ(ApplyLevelsToDIB(input, output, identity, nullptr, nullptr, 0), 1);
        // Six of the eight bytes are compared at 64 bits, so the fourth word is left open. Going
        // pixel by pixel also keeps row padding out.
        const std::size_t pixelBytes = bits == 64 ? 6 : static_cast<std::size_t>(bits / 8);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 31; ++x) {
                const std::size_t step = bits == 64 ? 8 : pixelBytes;
                EXPECT_EQ(std::memcmp(input->GetScanLine(y) + x * step, output->GetScanLine(y) + x * step, pixelBytes),
                          0);
            }
    }
}

TEST_F(ImagingTest, LevelsTableFollowsContrastExposureAndRejectsBadInput)
{
    CDIBPtr ramp = Factory().GetGreyDIB(256, 1);
    // Pixel x holds level x, so the output row is the mapping table itself.
    for (int x = 0; x < 256; ++x)
        ramp->GetScanLine(0)[x] = static_cast<BYTE>(x);
    CDIBPtr out = Factory().GetGreyDIB(256, 1);

    LevelsSettings contrast;
    contrast.contrast = 50;
    ASSERT_EQ(ApplyLevelsToDIB(ramp, out, contrast, nullptr, nullptr, 0), 1);
    // Contrast 50 follows a sine from -90 to 90 degrees: 0 stays 0, 64 becomes 38 (37.6 + 0.5, cut
    // to a whole number) and 255 stays 255.
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(out->GetScanLine(0)[i],
                  static_cast<int>(std::trunc((std::sin((i - 127.5) * 3.141592653589793 / 255) + 1) * 127.5 + 0.5)))
            << i;

    LevelsSettings brighter;
    brighter.exposure = 1;
    ASSERT_EQ(ApplyLevelsToDIB(ramp, out, brighter, nullptr, nullptr, 0), 1);
    EXPECT_EQ(out->GetScanLine(0)[0], 0);
    EXPECT_GT(out->GetScanLine(0)[128], 128);

    LevelsSettings inverted;
    // Black equal to white leaves no range to stretch, so the settings are refused.
    inverted.black = 200;
    inverted.white = 200;
    EXPECT_EQ(ApplyLevelsToDIB(ramp, out, inverted, nullptr, nullptr, 0), 0);
    EXPECT_EQ(ApplyLevelsToDIB(ramp, Factory().GetGreyDIB(255, 1), LevelsSettings{}, nullptr, nullptr, 0), 0);
    EXPECT_EQ(
        ApplyLevelsToDIB(Factory().GetDIB(4, 4, 32), Factory().GetDIB(4, 4, 32), LevelsSettings{}, nullptr, nullptr, 0),
        0);
    EXPECT_EQ(ApplyLevelsToDIB(ramp, out, LevelsSettings{}, &CancelAtOnce, nullptr, 0), 0);
}

// Every one of the 65536 levels in each channel of a 64-bit picture, through settings that reach
// each term of the table: the mapped words are pinned, however the table and rows are shared out.
TEST_F(ImagingTest, SixteenBitLevelsKeepEveryEntry)
{
    CDIBPtr input = Factory().GetDIB(256, 256, 64);
    for (int y = 0; y < 256; ++y) {
        WORD* row = reinterpret_cast<WORD*>(input->GetScanLine(y));
        // The 65536 pixels go through the levels once per channel, and the shift of 7919 gives the
        // four words of a pixel different levels.
        for (int x = 0; x < 256; ++x)
            for (int c = 0; c < 4; ++c)
                row[4 * x + c] = static_cast<WORD>((y * 256 + x + c * 7919) & 0xFFFF);
    }
    struct Case {
        LevelsSettings settings;
        std::uint64_t expected;
    };
    const auto make = [](int black, int white, int contrast, int brightness, double exposure, double gamma,
                         double fill) {
        LevelsSettings s;
        s.black = black;
        s.white = white;
        s.contrast = contrast;
        s.brightness = brightness;
        s.exposure = exposure;
        s.gamma = gamma;
        s.fillLight = fill;
        return s;
    };
    // The first case narrows the range and sets contrast and gamma, with exposure and fill light
    // at 0. The second keeps the full range and sets exposure and fill light. The third sets the
    // seven values together, with contrast, exposure and fill light negative.
    const Case cases[] = {
        {make(2621, 62914, 10, 0, 0.0, 1.2, 0.0), 15292724423608932818ull},
        {make(0, 65535, 0, 0, 0.7, 1.0, 0.4), 15901837642865971138ull},
        {make(500, 65000, -20, 5, -0.5, 0.8, -0.5), 1973526549457010553ull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "contrast " << c.settings.contrast << " exposure " << c.settings.exposure);
        CDIBPtr output = Factory().GetDIB(256, 256, 64);
        ASSERT_EQ(ApplyLevelsToDIB(input, output, c.settings, nullptr, nullptr, 0), 1);
        // Folds the three colour words of each pixel, in order, into a 64-bit number that wraps on
        // overflow. Multiplying by an odd number loses nothing, so a single changed word always
        // changes the result.
        std::uint64_t hash = 1469598103934665603ull;
        for (int y = 0; y < 256; ++y) {
            const WORD* row = reinterpret_cast<const WORD*>(output->GetScanLine(y));
            for (int x = 0; x < 256; ++x)
                for (int ch = 0; ch < 3; ++ch)
                    hash = (hash ^ row[4 * x + ch]) * 1099511628211ull;
        }
        EXPECT_EQ(hash, c.expected);
    }
}

TEST_F(ImagingTest, FillLightRaisesSaturationEitherWay)
{
    // The 8-bit path maps through the table alone, which gives the channels' levels before saturation.
    CDIBPtr levels = Factory().GetGreyDIB(3, 1);
    const BYTE red = 180, green = 120, blue = 60;
    // The three channel levels sit in separate grey pixels, so t[0] - t[2] is the red to blue
    // spread after the table alone. The colour picture has to come out with a wider one.
    levels->GetScanLine(0)[0] = red, levels->GetScanLine(0)[1] = green, levels->GetScanLine(0)[2] = blue;
    CDIBPtr colour = Factory().GetDIB(2, 1, 24);
    BYTE* p = colour->GetScanLine(0);
    p[0] = blue, p[1] = green, p[2] = red;
    std::memset(p + 3, 100, 3);
    for (double fill : {-1.0, 1.0}) {
        SCOPED_TRACE(fill);
        LevelsSettings settings;
        settings.fillLight = fill;
        CDIBPtr mapped = Factory().GetGreyDIB(3, 1);
        CDIBPtr out = Factory().GetDIB(2, 1, 24);
        ASSERT_EQ(ApplyLevelsToDIB(levels, mapped, settings, nullptr, nullptr, 0), 1);
        ASSERT_EQ(ApplyLevelsToDIB(colour, out, settings, nullptr, nullptr, 0), 1);
        const BYTE* t = mapped->GetScanLine(0);
        const BYTE* q = out->GetScanLine(0);
        EXPECT_GT(q[2] - q[0], t[0] - t[2]);
        // A grey pixel stays (nearly) grey.
        EXPECT_LE(std::abs(q[3] - q[5]), 1);
    }
}

TEST_F(ImagingTest, ClipWarningsShowRedAndGreen)
{
    CDIBPtr input = Factory().GetDIB(3, 1, 24);
    BYTE* p = input->GetScanLine(0);
    // Bytes run blue, green, red. Pixel 0 has red 250 above white 240, and pixel 1 has blue 5
    // below black 10; one such channel recolours the whole pixel. The third pixel stays unmarked.
    const BYTE pixels[3][3] = {{100, 100, 250}, {5, 100, 100}, {100, 100, 100}};
    std::memcpy(p, pixels, 9);
    CDIBPtr out = Factory().GetDIB(3, 1, 24);
    LevelsSettings settings;
    settings.black = 10;
    settings.white = 240;
    ASSERT_EQ(ApplyLevelsToDIB(input, out, settings, nullptr, nullptr, 1), 1);
    const BYTE* q = out->GetScanLine(0);
    EXPECT_EQ(q[0], 0);
    EXPECT_EQ(q[1], 0);
    EXPECT_EQ(q[2], 255); // pushed to white: red
    EXPECT_EQ(q[3], 0);
    EXPECT_EQ(q[4], 255);
    EXPECT_EQ(q[5], 0); // pushed to black: green
    EXPECT_NE(q[7], 255);

    LevelsSettings red, green, blue;
    red.black = 10;
    CDIBPtr dark = Factory().GetDIB(2, 1, 24);
    BYTE* d = dark->GetScanLine(0);
    d[0] = 50, d[1] = 50, d[2] = 9;  // red 9: below the red black point
    d[3] = 50, d[4] = 50, d[5] = 10; // red 10: not below
    CDIBPtr channelOut = Factory().GetDIB(2, 1, 24);
    ASSERT_EQ(ApplyChannelLevelsToDIB(dark, channelOut, red, green, blue, nullptr, nullptr, 1), 1);
    const BYTE* c = channelOut->GetScanLine(0);
    EXPECT_EQ(c[0], 0);
    EXPECT_EQ(c[1], 255);
    EXPECT_EQ(c[2], 0);
    // Red 10 maps to 0 without a warning, as the check is strictly below the black point.
    EXPECT_EQ(c[3], 50);
    EXPECT_EQ(c[4], 50);
    EXPECT_EQ(c[5], 0);
    EXPECT_EQ(ApplyChannelLevelsToDIB(Factory().GetGreyDIB(2, 1), Factory().GetGreyDIB(2, 1), red, green, blue, nullptr,
                                      nullptr, 0),
              0);
}

TEST_F(ImagingTest, AutomaticPointsClipTheOccupiedEnds)
{
    // Levels 10 to 240 across the image.
    CDIBPtr image = Grey24(Factory(), 231, 4, [](int x, int) { return 10 + x; });
    int black = -1, white = -1;
    ASSERT_EQ(ComputeLevelsClipPoints(image, &black, &white, 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(black, 11);
    EXPECT_EQ(white, 239);
    // 23 levels hold 92 pixels, which is not above 92. The 24th, level 33, brings 96, and the
    // point goes one further to 34; the white end mirrors this from 240 down.
    ASSERT_EQ(FindLevels(image, &black, &white, 10, 10, nullptr, nullptr), 1);
    EXPECT_EQ(black, 10 + 24); // 10 % of 924 pixels is 92: the running count passes it in the 24th level
    EXPECT_EQ(white, 240 - 24);

    int rb, rw, gb, gw, bb, bw;
    ASSERT_EQ(ComputeChannelClipPoints(image, &rb, &rw, &gb, &gw, &bb, &bw, 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(rb, 11);
    EXPECT_EQ(gb, 11);
    EXPECT_EQ(bb, 11);
    EXPECT_EQ(rw, 239);
    EXPECT_EQ(gw, 239);
    EXPECT_EQ(bw, 239);

    // The histogram is counted once and handed to both Find functions, which must agree with the
    // Compute functions that work from the picture alone.
    Histogram histogram(256);
    ASSERT_TRUE(ComputeHistograms(image, histogram.red.data(), histogram.green.data(), histogram.blue.data(),
                                  histogram.luminance.data(), nullptr, nullptr));
    ASSERT_EQ(FindLevelsClipPoints(image, &black, &white, histogram, 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(black, 11);
    EXPECT_EQ(white, 239);
    ASSERT_EQ(
        FindChannelClipPoints(image->GetHeader(), &rb, &rw, &gb, &gw, &bb, &bw, histogram, 0, 0, nullptr, nullptr), 1);
    EXPECT_EQ(rb, 11);
    EXPECT_EQ(bw, 239);

    // A 64-bit image needs a histogram of 65536 levels.
    CDIBPtr deep = Factory().GetDIB(4, 4, 64);
    // Levels up to 65535 would reach past the histogram's 256 entries, so the call must refuse.
    EXPECT_EQ(FindLevelsClipPoints(deep, &black, &white, histogram, 0, 0, nullptr, nullptr), 0);
    // Clip counts above every pixel keep the points inside the level range.
    ASSERT_EQ(ComputeLevelsClipPoints(image, &black, &white, 200, 200, nullptr, nullptr), 1);
    EXPECT_EQ(black, 255);
    EXPECT_EQ(white, 0);
    EXPECT_EQ(ComputeLevelsClipPoints(deep, &black, &white, 0, 0, nullptr, nullptr), 0);
}
