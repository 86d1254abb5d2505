/*
 * Checks how pixel formats are chosen and converted, mostly by converting a small or seeded random
 * picture and comparing the result with bytes worked out from the source. The grey palette test
 * also runs resampling and blur. It writes its pictures with GreyLevels and reads results with
 * LevelsOf, so that it compares the levels shown and not the palette indices behind them.
 */
#include "ImagingTestSupport.h"

#include "imaging/CGaussianBlur.h"
#include "imaging/CImageFilter.h"
#include "imaging/CResample.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/FormatConversion.h"
#include "imaging/PixelFormatConverters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <random>
#include <vector>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

TEST(PixelFormatChoice, FollowsTheCostTable)
{
    struct Case {
        int from;
        std::vector<int> formats;
        int chosen;
    };
    // The result is -1 when the list is empty, the source format is unknown or no listed format
    // can be reached. The order of the list does not decide: PF_GREY16 takes PF_RGB64 although it
    // stands last. The -1 from PF_RGB32 to PF_RGB24 concerns this choice only, since
    // ConvertDIBPixelFormat is expected to convert that pair in the last test here.
    const Case cases[] = {
        {PF_PALETTE8, {PF_RGB24, PF_RGB64}, PF_RGB24},
        {PF_GREY16, {PF_GREY8, PF_RGB24, PF_RGB64}, PF_RGB64},
        {PF_RGB32, {PF_RGB24}, -1},
        {PF_RGB32, {PF_RGB24, PF_RGB32}, PF_RGB32},
        {PF_RGB555, {PF_GREY8, PF_PALETTE8}, PF_PALETTE8},
        {PF_GREY1, {PF_RGB24, PF_PALETTE1}, PF_PALETTE1},
        {PF_GREY8, {}, -1},
        {0, {PF_RGB24}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseTargetPixelFormat(c.from, c.formats), c.chosen) << c.from;
    // Every row ranks its targets: no two reachable targets of one source share a cost.
    const int formats[] = {37, 40, 48, 65, 68, 72, 80, 129, 132, 136};
    for (int from : formats) {
        std::vector<int> costs;
        for (int to : formats)
            costs.push_back(PixelFormatConversionCost(from, to));
        // Sorting puts equal costs side by side, where adjacent_find can see them. An unreachable
        // target counts as -1, so two of them for one source would fail as duplicates too.
        std::sort(costs.begin(), costs.end());
        EXPECT_EQ(std::adjacent_find(costs.begin(), costs.end()), costs.end()) << from;
        EXPECT_EQ(PixelFormatConversionCost(from, PF_RGB32), -1);
        EXPECT_EQ(PixelFormatConversionCost(PF_RGB32, from), -1);
    }
    EXPECT_EQ(PixelFormatConversionCost(PF_RGB32, PF_RGB32), 0);
    // An unknown format has no cost even to itself, unlike PF_RGB32 above, which costs 0.
    EXPECT_EQ(PixelFormatConversionCost(99, 99), -1);
}

TEST_F(ImagingTest, ColourToGreyWeighsTheChannels)
{
    CDIBPtr colour = Factory().GetDIB(4, 1, 24);
    const BYTE pixels[] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255}; // red, green, blue, white
    std::memcpy(colour->GetScanLine(0), pixels, sizeof pixels);
    CDIBPtr grey = ConvertDIBPixelFormat(colour, PF_GREY8, nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(grey);
    ASSERT_EQ(grey->GetPixelFormat(), PF_GREY8);
    const BYTE* row = grey->GetScanLine(0);
    // With the weights 306, 601 and 117 out of 1024, pure red gives 255 x 306 >> 10 = 76, green
    // 149 and blue 29. The weights add up to 1024, so white stays exactly 255.
    EXPECT_EQ((std::array<int, 4>{row[0], row[1], row[2], row[3]}), (std::array<int, 4>{76, 149, 29, 255}));
}

TEST_F(ImagingTest, ALargeColourPictureTurnsGreyPixelByPixel)
{
    // Large enough to be shared among the cores.
    CDIBPtr colour = Factory().GetDIB(401, 263, 24);
    FillRandom(colour, 5);
    CDIBPtr grey = ConvertDIBPixelFormat(colour, PF_GREY8, nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(grey);
    ASSERT_EQ(grey->GetPixelFormat(), PF_GREY8);
    for (int y = 0; y < 263; ++y) {
        const BYTE* in = colour->GetScanLine(y);
        const BYTE* out = grey->GetScanLine(y);
        for (int x = 0; x < 401; ++x) {
            // Bytes lie in the order blue, green, red. The shift drops the fraction, so a
            // converter that rounds would fail: pure green is 149.66 and must give 149.
            const int expected = (601 * in[3 * x + 1] + 306 * in[3 * x + 2] + 117 * in[3 * x]) >> 10;
            // An ASSERT, so that a wrong formula stops at the first pixel instead of reporting up
            // to 105,463 of them.
            ASSERT_EQ(out[x], expected) << x << "," << y;
        }
    }
}

TEST_F(ImagingTest, TwentyFourBitsThroughSixteenBitsAChannelComeBackTheSame)
{
    CDIBPtr source = Factory().GetDIB(13, 7, 24);
    FillRandom(source, 3);
    CDIBPtr wide = Convert24To48(source, nullptr, nullptr);
    ASSERT_TRUE(wide);
    // Despite the 48 in the function's name, the picture it returns is PF_RGB64.
    ASSERT_EQ(wide->GetPixelFormat(), PF_RGB64);
    CDIBPtr back = Convert48To24(wide, nullptr, nullptr);
    ASSERT_TRUE(back);
    // 39 bytes are the 13 pixels of a row at 3 bytes each; padding is left out.
    for (int y = 0; y < 7; ++y)
        EXPECT_EQ(std::memcmp(back->GetScanLine(y), source->GetScanLine(y), 39), 0) << y;
}

namespace {

// An 8-bit picture whose pixel x holds level x, written through a grey palette in the given order.
CDIBPtr GreyLevels(const std::array<BYTE, 256>& paletteLevels)
{
    std::array<RGBQUAD, 256> palette{};
    std::array<BYTE, 256> indexOf{};
    for (int i = 0; i < 256; ++i) {
        const BYTE level = paletteLevels[static_cast<std::size_t>(i)];
        palette[static_cast<std::size_t>(i)] = RGBQUAD{level, level, level, 0};
        // The inverse of the palette. It needs every level exactly once in paletteLevels: a
        // repeated level would keep its last index, and a missing one would silently map to index
        // 0.
        indexOf[level] = static_cast<BYTE>(i);
    }
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(64, 4, 8, 256, palette.data());
    // The level at (x, y) is (4x + 7y) & 255, whatever the palette order; at (63, 3) it is 273 &
    // 255 = 17. Only the stored index differs between orders.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 64; ++x)
            dib->GetScanLine(y)[x] = indexOf[static_cast<std::size_t>((x * 4 + y * 7) & 255)];
    return dib;
}

// Takes 8-bit pictures with a palette, one index byte per pixel. Reading green alone is enough
// while the palette is grey.
std::vector<int> LevelsOf(const CDIBPtr& dib)
{
    std::vector<int> levels;
    const RGBQUAD* palette = dib->GetPalette();
    for (int y = 0; y < dib->GetHeight(); ++y)
        for (int x = 0; x < dib->GetWidth(); ++x)
            levels.push_back(palette[dib->GetScanLine(y)[x]].rgbGreen);
    return levels;
}

} // namespace

TEST_F(ImagingTest, GreyPalettesOutOfRampOrderGiveTheSameLevels)
{
    std::array<BYTE, 256> ramp{}, reversed{}, shuffled{};
    std::iota(ramp.begin(), ramp.end(), 0);
    std::reverse_copy(ramp.begin(), ramp.end(), reversed.begin());
    shuffled = ramp;
    // The fixed seed repeats the order from run to run, but std::shuffle may order differently in
    // another standard library. The test relies on no particular order.
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));

    const CDIBPtr rampImage = GreyLevels(ramp);
    ASSERT_EQ(rampImage->GetPixelFormat(), PF_GREY8);
    CResampleParams resample;
    resample.targetSize = SIZE{32, 4};
    resample.filterId = 1;
    CGaussianBlurParams blur;
    blur.Radius = 2.0f;
    auto run = [&](const CDIBPtr& input, int which) {
        CDIBPtr output;
        if (which == 0)
            return CResample().Apply(output, input, resample);
        if (which == 1)
            return CGaussianBlur().Apply(output, input, blur);
        // For any other value of which, a conversion to the format the picture already has.
        return ConvertDIBPixelFormat(input, PF_GREY8, nullptr, nullptr, nullptr, 0);
    };
    for (int which : {0, 1, 2}) {
        SCOPED_TRACE(which);
        const CDIBPtr expected = run(rampImage, which);
        ASSERT_TRUE(expected);
        for (const auto& order : {reversed, shuffled}) {
            const CDIBPtr input = GreyLevels(order);
            // A grey palette in any order must still be classed as PF_GREY8, so that each run
            // starts from the same format as rampImage.
            ASSERT_EQ(input->GetPixelFormat(), PF_GREY8);
            const CDIBPtr result = run(input, which);
            ASSERT_TRUE(result);
            EXPECT_EQ(LevelsOf(result), LevelsOf(expected));
        }
    }
}

TEST_F(ImagingTest, ReducingToEightBitsAChannelKeepsFlagsAndLeavesOthersAlone)
{
    struct Case {
        const char* name;
        int bits;
        bool grey16;
        bool stop;
        int expectResult;
        int expectFormat; // 0: the very same picture is kept
    };
    const Case cases[] = {
        {"64-bit becomes 24-bit", 64, false, false, 1, PF_RGB24},
        {"16-bit grey becomes 8-bit grey", 16, true, false, 1, PF_GREY8},
        {"24-bit is left alone", 24, false, false, 1, 0},
        {"a stop leaves the picture untouched", 64, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDIBPtr original = Factory().GetDIB(7, 5, c.bits, 0, nullptr, nullptr, c.grey16);
        FillRandom(original, 2);
        original->AddFlags(0x40);
        // A second handle to the same picture. The call may replace dib, while original keeps the
        // source for the checks below.
        CDIBPtr dib = original;
        // The plus sign turns the lambda into a plain function pointer, which the conditional
        // needs to find a common type with nullptr. Returning 0 from the callback asks for the
        // stop.
        const int result =
            ReduceTo8BitsPerChannel(dib, c.stop ? +[](void*, int, int) { return 0; } : nullptr, nullptr);
        EXPECT_EQ(result, c.expectResult);
        if (c.expectFormat == 0) {
            EXPECT_TRUE(dib == original);
            continue;
        }
        ASSERT_TRUE(dib);
        EXPECT_EQ(dib->GetPixelFormat(), c.expectFormat);
        EXPECT_EQ(dib->GetFlags() & 0x40, 0x40u);
        // The high byte of each 16-bit value: the last byte of the first pixel's red word for colour.
        const BYTE* wide = original->GetScanLine(0);
        // A 64-bit pixel starts with its red word, but red is the third byte of a 24-bit pixel,
        // hence index 2; grey stays at index 0. The low byte is dropped, not rounded in: 0x12FF
        // becomes 0x12.
        EXPECT_EQ(dib->GetScanLine(0)[c.bits == 64 ? 2 : 0], wide[1]);
    }
    // An empty pointer gives 0, the same result as a stop.
    CDIBPtr none;
    EXPECT_EQ(ReduceTo8BitsPerChannel(none, nullptr, nullptr), 0);
}

TEST_F(ImagingTest, ThirtyTwoBitPicturesBecomeTwentyFourBitsByDroppingTheFourthByte)
{
    CDIBPtr wide = Factory().GetDIB(5, 3, 32);
    FillRandom(wide, 9);
    wide->AddFlags(0x20);
    const CDIBPtr colour = ConvertDIBPixelFormat(wide, PF_RGB24, nullptr, nullptr, nullptr, 0);
    ASSERT_TRUE(colour);
    ASSERT_EQ(colour->GetPixelFormat(), PF_RGB24);
    EXPECT_EQ(colour->GetFlags() & 0x20, 0x20u);
    // Compared pixel by pixel because the steps differ: pixel 4 starts at byte 12 in the result
    // and at byte 16 in the source.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(std::memcmp(colour->GetScanLine(y) + 3 * x, wide->GetScanLine(y) + 4 * x, 3), 0) << x << "," << y;
}
