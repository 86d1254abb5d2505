/*
 * Checks the shrinking code and two pixel samplers against values worked out independently in the
 * tests. The picture tests fill a source from a seed or with fixed values, scale it through
 * CreateScaledDIB or a single shrink routine, then compare chosen pixels with a rounded average.
 * Rows are addressed in memory order on both sides, so no test here has to flip a picture. The
 * sampler tests need no DIB: they pass raw byte arrays with an explicit stride.
 */
#include "ImagingTestSupport.h"

#include "imaging/FastScaling.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

namespace {

// The row counts in memory order, not from the top of the picture, and the factor 3 holds only for
// a 24-bit buffer. The result points into the DIB's own rows, so it must not outlive the DIB.
const BYTE* Pixel24(const CDIBPtr& dib, int x, int memoryRow)
{
    return dib->GetScanLine(memoryRow) + 3 * x;
}

TEST(RunTable, DistributesTheExtraPixelsAsTheAccumulatorSays)
{
    // The running total after k runs is 10 * k / 4 rounded down: 2, 5, 7, 10, whose differences
    // are 2, 3, 2, 3. The closing 1 is an extra entry beyond the four runs.
    EXPECT_EQ(BuildRunTable(10, 4), (std::vector<int>{2, 3, 2, 3, 1}));
    struct Case {
        int source, destination;
    };
    for (const Case c : {Case{4000, 500}, Case{7, 3}, Case{1, 1}, Case{1000, 999}, Case{5, 1}}) {
        const std::vector<int> runs = BuildRunTable(c.source, c.destination);
        ASSERT_EQ(runs.size(), static_cast<std::size_t>(c.destination) + 1);
        // The extra entry stays out of the sum: the runs before it must use up the source exactly,
        // as 7 on 3 must add up to 7 despite the remainder.
        EXPECT_EQ(std::accumulate(runs.begin(), runs.end() - 1, 0), c.source) << c.source << " on " << c.destination;
        EXPECT_EQ(runs.back(), 1);
    }
}

TEST_F(ImagingTest, EightTimesShrinkIsTheNaiveEightByEightAverage)
{
    CDIBPtr source = Factory().GetDIB(4000, 3000, 24);
    FillRandom(source, 8);
    CDIBPtr scaled;
    ASSERT_EQ(CreateScaledDIB(source, scaled, SIZE{500, 375}, 1), 1);
    ASSERT_EQ(scaled->GetBitCount(), 24);
    for (int r = 0; r < 375; r += 7)
        for (int c = 0; c < 500; c += 3)
            for (int ch = 0; ch < 3; ++ch) {
                int sum = 0;
                for (int dy = 0; dy < 8; ++dy)
                    for (int dx = 0; dx < 8; ++dx)
                        sum += Pixel24(source, 8 * c + dx, 8 * r + dy)[ch];
                // Adding 32, half of 64, before the shift rounds to nearest: a sum of 96 gives 128
                // >> 6 = 2, where plain truncation would give 1.
                ASSERT_EQ(Pixel24(scaled, c, r)[ch], (sum + 32) >> 6) << c << "," << r;
            }
}

TEST_F(ImagingTest, ThreeToOneAveragesTheTopLeftTwoByTwo)
{
    CDIBPtr source = Factory().GetDIB(9, 9, 24);
    FillRandom(source, 3);
    CDIBPtr scaled;
    ASSERT_EQ(CreateScaledDIB(source, scaled, SIZE{3, 3}, 1), 1);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            for (int ch = 0; ch < 3; ++ch) {
                // Only four pixels of each 3x3 block count; its third column and third memory row
                // are ignored. For output (1, 2) the source columns are 3 and 4 on rows 6 and 7.
                const int sum = Pixel24(source, 3 * c, 3 * r)[ch] + Pixel24(source, 3 * c + 1, 3 * r)[ch] +
                                Pixel24(source, 3 * c, 3 * r + 1)[ch] + Pixel24(source, 3 * c + 1, 3 * r + 1)[ch];
                ASSERT_EQ(Pixel24(scaled, c, r)[ch], (sum + 2) >> 2);
            }
}

TEST_F(ImagingTest, EqualSizesCopyTwentyFourBitsAndGreyNeedsASmallerSize)
{
    CDIBPtr source = Factory().GetDIB(13, 5, 24);
    FillRandom(source, 5);
    CDIBPtr same;
    ASSERT_EQ(CreateScaledDIB(source, same, SIZE{13, 5}, 0), 1);
    // Thirteen pixels fill 39 bytes while a DIB row is padded to 40, so the comparison stops
    // before the padding.
    for (int y = 0; y < 5; ++y)
        EXPECT_EQ(std::memcmp(same->GetScanLine(y), source->GetScanLine(y), 39), 0);

    CDIBPtr grey = Factory().GetGreyDIB(16, 16);
    FillRandom(grey, 6);
    CDIBPtr out;
    // At equal size a grey source becomes 24-bit even with the last argument 0. It stays grey in
    // the 8x8 call with 0, and the same size with 1 gives 24 bits again.
    ASSERT_EQ(CreateScaledDIB(grey, out, SIZE{16, 16}, 0), 1);
    EXPECT_EQ(out->GetBitCount(), 24);
    ASSERT_EQ(CreateScaledDIB(grey, out, SIZE{8, 8}, 0), 1);
    EXPECT_EQ(out->GetPixelFormat(), PF_GREY8);
    const int sum =
        grey->GetScanLine(0)[0] + grey->GetScanLine(0)[1] + grey->GetScanLine(1)[0] + grey->GetScanLine(1)[1];
    EXPECT_EQ(out->GetScanLine(0)[0], (sum + 2) >> 2);
    ASSERT_EQ(CreateScaledDIB(grey, out, SIZE{8, 8}, 1), 1);
    EXPECT_EQ(out->GetBitCount(), 24);
}

TEST_F(ImagingTest, OneBitAtEqualSizeAveragesTwoByTwoButOnTheLastRow)
{
    const RGBQUAD palette[2] = {{0, 0, 0, 0}, {252, 252, 252, 0}};
    CDIBPtr source = Factory().GetDIB(8, 4, 1, 2, palette);
    for (int y = 0; y < 4; ++y)
        source->GetScanLine(y)[0] = y % 2 ? 0xFF : 0x00; // rows alternate black and white
    CDIBPtr out = Factory().GetDIB(8, 4, 24);
    ASSERT_EQ(ShrinkDIBTo24(source, out, 1), 1);
    // The block holds two black and two 252 pixels: (0 + 0 + 252 + 252 + 2) >> 2 = 126.
    EXPECT_EQ(Pixel24(out, 0, 0)[0], 126); // rows 0 and 1 averaged
    EXPECT_EQ(Pixel24(out, 3, 2)[0], 126);
    EXPECT_EQ(Pixel24(out, 0, 3)[0], 252); // the last row is a single pixel
}

TEST_F(ImagingTest, MixedDirectionsEnlargeThenShrinkAndSixtyFourBitsStayWide)
{
    CDIBPtr source = Factory().GetDIB(20, 40, 64);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x) {
            auto* p = reinterpret_cast<WORD*>(source->GetScanLine(y) + 8 * x);
            p[0] = 0x4000; // red
            p[1] = 0x8000;
            p[2] = 0xC000;
            p[3] = 0;
        }
    CDIBPtr out;
    // Width grows from 20 to 30 while height falls from 40 to 10, so one call has to handle both
    // directions. The source is one flat colour, so the expected pixel does not depend on how
    // neighbours are weighted.
    ASSERT_EQ(CreateScaledDIB(source, out, SIZE{30, 10}, 1), 1);
    ASSERT_EQ(out->GetBitCount(), 24);
    ASSERT_EQ(out->GetWidth(), 30);
    ASSERT_EQ(out->GetHeight(), 10);
    const BYTE* p = Pixel24(out, 15, 5);
    // The channel order turns round: the 64-bit words run red, green, blue, the 24-bit bytes blue,
    // green, red. Each word comes down to its high byte, 0x4000 to 0x40, give or take one.
    EXPECT_NEAR(p[2], 0x40, 1);
    EXPECT_NEAR(p[1], 0x80, 1);
    EXPECT_NEAR(p[0], 0xC0, 1);
}

TEST_F(ImagingTest, BoxRoutinesRefuseMissingBuffersAndWrongDepths)
{
    CDIBPtr source = Factory().GetDIB(8, 8, 24);
    CDIBPtr grey = Factory().GetGreyDIB(4, 4);
    CDIBPtr colour = Factory().GetDIB(4, 4, 24);
    CDIBPtr none;
    EXPECT_EQ(ShrinkDIBTo24(source, grey, 1), 0);
    EXPECT_EQ(ShrinkGrey8(source, colour, 1), 0);
    EXPECT_EQ(Shrink64To24(source, colour, 1), 0);
    EXPECT_EQ(ShrinkDIBTo24(none, colour, 1), 0);
    EXPECT_EQ(ShrinkDIBTo24(source, none, 1), 0);
    // This call comes last because it empties its output argument on failure, and the checks above
    // still need colour as a real buffer.
    EXPECT_EQ(CreateScaledDIB(none, colour, SIZE{4, 4}, 1), 0);
    EXPECT_FALSE(colour);
}

TEST(FastScalingSamplers, FetchPointsAtThePixelOfEveryLayout)
{
    const RGBQUAD palette[16] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 11, 12, 0}};
    const BYTE rows[2][8] = {{0x40, 0x23, 0, 0, 0, 0, 0, 0}, {0x1F, 0x7C, 10, 20, 30, 0, 0, 0}};
    const BYTE* out = nullptr;
    BYTE scratch[3];
    // Pixel 1 of 0x40 is the second highest bit, which is set, so entry 1 is chosen. In the 4-bit
    // call, x = 3 is the low nibble of 0x23, hence entry 3.
    FetchPixelBGR(1, palette, &rows[0][0], 1, 0, 8, &out, scratch);
    EXPECT_EQ(out, &palette[1].rgbBlue);
    FetchPixelBGR(4, palette, &rows[0][0], 3, 0, 8, &out, scratch);
    EXPECT_EQ(out, &palette[3].rgbBlue);
    FetchPixelBGR(8, palette, &rows[0][0], 2, 1, 8, &out, scratch);
    EXPECT_EQ(out, &palette[10].rgbBlue);
    // A 16-bit pixel has no three channel bytes to point at, so it is unpacked into scratch, and
    // out is good only as long as scratch is.
    FetchPixelBGR(16, palette, &rows[0][0], 0, 1, 8, &out, scratch);
    EXPECT_EQ(out, scratch);
    // 0x7C1F: blue 31 << 3, green (v >> 2) & 0xF8, red (v >> 7) & 0xF8.
    EXPECT_EQ(scratch[0], 0xF8);
    EXPECT_EQ(scratch[1], (0x7C1F >> 2) & 0xF8);
    EXPECT_EQ(scratch[2], (0x7C1F >> 7) & 0xF8);
    FetchPixelBGR(24, palette, &rows[0][0], 1, 1, 8, &out, scratch);
    EXPECT_EQ(out, &rows[1][3]);
    const BYTE* kept = out;
    // Depth 32 leaves out untouched, so it still holds the address from the 24-bit call.
    FetchPixelBGR(32, palette, &rows[0][0], 0, 0, 8, &out, scratch);
    EXPECT_EQ(out, kept);
}

TEST(FastScalingSamplers, QuarterBilinearFollowsTheQuarterTable)
{
    // One channel: TL 0, TR 100, BL 40, BR 200 (rows two pixels wide, stride 8).
    BYTE image[2][8] = {{0, 0, 0, 100, 100, 100}, {40, 40, 40, 200, 200, 200}};
    struct Case {
        double x, y;
        int expected;
    };
    // A quarter position weighs the two neighbours 3 to 1 on each axis, so (0.25, 0.25) takes 9,
    // 3, 3 and 1 sixteenths: (0 + 300 + 120 + 200 + 8) >> 4 = 39. The top-left pixel is 0, so its
    // weight never shows in the sums.
    const Case cases[] = {
        {0.0, 0.0, 0},
        {0.25, 0.0, (0 + 100 + 2) >> 2},
        {0.5, 0.0, (0 + 100 + 1) >> 1},
        {0.0, 0.5, (0 + 40 + 1) >> 1},
        {0.25, 0.25, (0 + 3 * 100 + 3 * 40 + 200 + 8) >> 4},
        {0.75, 0.75, (0 + 3 * 100 + 3 * 40 + 9 * 200 + 8) >> 4},
        {0.5, 0.5, (0 + 100 + 40 + 200 + 2) >> 2},
        {1.5, 0.0, 100}, // the last column is its own right neighbour
    };
    for (const Case& c : cases) {
        BYTE out[3] = {};
        // The fraction of y in whole quarters, 0 to 3. The sampler takes it times four, so y =
        // 0.75 is passed as 12.
        const int qy = static_cast<int>(4 * (c.y - static_cast<int>(c.y)));
        SampleQuarterBilinear24(&image[0][0], 8, out, 2, 2, c.x, c.y, 4 * qy);
        EXPECT_EQ(out[0], c.expected) << c.x << "," << c.y;
    }
    BYTE out[3] = {};
    // The pointer is to the row holding the sample, so it moves to row 1 along with y = 1.5.
    // Taking a row below that would read past the array.
    SampleQuarterBilinear24(&image[1][0], 8, out, 2, 2, 0.0, 1.5, 8); // the last row is its own lower neighbour
    EXPECT_EQ(out[0], 40);
}

} // namespace
