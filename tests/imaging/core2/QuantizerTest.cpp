/*
 * Tests two colour quantizers on single rows, then the functions that use such reductions on whole
 * 24-bit images, and last the halftone palette. The cube quantizer is ready after Init and takes
 * the row number with each row, since the dither pattern depends on it; with error diffusion,
 * state passes from one row to the next. The median cut quantizer first counts the rows, finishes
 * its histogram and only then yields a palette and maps pixels, unless a palette is handed to it.
 */
#include "imaging/CColorCubeQuantizer.h"
#include "imaging/CMedianCutQuantizer.h"
#include "imaging/ReduceDIBColors.h"
#include "tests/imaging/ImagingTestSupport.h"

#include <cstring>
#include <set>
#include <tuple>

namespace {

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

// Collects the colours that pixels really use, not the size of the table. Entries with equal
// colours count once. The image must have 8 bits per pixel, as each byte serves as a palette
// index.
std::set<std::tuple<int, int, int>> PaletteColoursUsed(const CDIBPtr& dib)
{
    std::set<std::tuple<int, int, int>> used;
    const RGBQUAD* table = dib->GetPalette();
    for (int row = 0; row < dib->GetHeight(); ++row)
        for (int x = 0; x < dib->GetWidth(); ++x) {
            const RGBQUAD q = table[dib->GetScanLine(row)[x]];
            used.insert({q.rgbRed, q.rgbGreen, q.rgbBlue});
        }
    return used;
}

TEST(ColorCubeQuantizer, LevelCountsFollowTheDesiredCount)
{
    struct Case {
        int desired;
        int blue, green, red, actual;
    };
    // The level counts multiply to the actual count: 5 * 8 * 6 = 240. For 236 the cube stays at 6
    // * 6 * 6 = 216, because a seventh green level would need 252; 251 is just short of that and
    // 252 just enough.
    for (const Case& c :
         {Case{240, 5, 8, 6, 240}, Case{236, 6, 6, 6, 216}, Case{216, 6, 6, 6, 216}, Case{251, 6, 6, 6, 216},
          Case{252, 6, 7, 6, 252}, Case{256, 6, 7, 6, 252}, Case{8, 2, 2, 2, 8}}) {
        CColorCubeQuantizer q;
        ASSERT_TRUE(q.Init(c.desired, 0, 4, 24, nullptr)) << c.desired;
        EXPECT_EQ(q.GetLevelCount(0), c.blue) << c.desired;
        EXPECT_EQ(q.GetLevelCount(1), c.green) << c.desired;
        EXPECT_EQ(q.GetLevelCount(2), c.red) << c.desired;
        EXPECT_EQ(q.GetActualColorCount(), c.actual) << c.desired;
    }
    CColorCubeQuantizer tooFew;
    // Two levels per channel make the smallest cube, 2 * 2 * 2 = 8 colours, so 7 is refused.
    EXPECT_FALSE(tooFew.Init(7, 0, 4, 24, nullptr));
}

TEST(ColorCubeQuantizer, PacksAndDithersTo555)
{
    CColorCubeQuantizer q;
    ASSERT_TRUE(q.Init(65536, 0, 1, 24, nullptr));
    const BYTE pixel[3] = {0xFF, 0x80, 0x00};
    BYTE word[2] = {};
    q.MapRow(pixel, word, 0);
    // Blue 0xFF becomes 31 in the low five bits, green 0x80 becomes 16 in the next five, and red
    // is 0: 31 + 16 * 32 = 0x021F, low byte first.
    EXPECT_EQ(word[0] | (word[1] << 8), 0x021F);

    // Ordered dither keeps a 5-bit value exact and never leaves 0..31 per field.
    CColorCubeQuantizer dither;
    ASSERT_TRUE(dither.Init(65536, 3, 8, 24, nullptr));
    BYTE row[24];
    // Blue 0x40 is exactly 8 * 8, so no dither threshold may move it off 8. Green and red are at
    // the top, where an added threshold could carry into the next field if it were not limited.
    for (int i = 0; i < 24; ++i)
        row[i] = static_cast<BYTE>(i % 3 == 0 ? 0x40 : 0xFF);
    BYTE out[16];
    for (int r = 0; r < 8; ++r) {
        dither.MapRow(row, out, r);
        for (int x = 0; x < 8; ++x) {
            const int w = out[2 * x] | (out[2 * x + 1] << 8);
            EXPECT_EQ(w & 0x1F, 0x40 >> 3);
            EXPECT_EQ((w >> 5) & 0x1F, 31);
            EXPECT_EQ((w >> 10) & 0x1F, 31);
        }
    }
}

TEST(ColorCubeQuantizer, OrderedDitherOfMidGreyAlternatesNeighbouringEntries)
{
    CColorCubeQuantizer q;
    ASSERT_TRUE(q.Init(216, 1, 8, 24, nullptr));
    RGBQUAD palette[256];
    ASSERT_EQ(q.GetPalette(palette), 216);
    BYTE row[24];
    std::fill(row, row + 24, 128); // between cube levels 102 and 153
    std::set<int> greys;
    BYTE first[8], eighth[8];
    // The loop runs one row past eight to show that the pattern repeats: the input is the same
    // each time, so rows 0 and 8 must match exactly.
    for (int r = 0; r <= 8; ++r) {
        BYTE out[8];
        q.MapRow(row, out, r);
        for (int x = 0; x < 8; ++x) {
            // Equal inputs must fall on the same side in red and green, or a grey area would take
            // on a tint.
            EXPECT_TRUE(palette[out[x]].rgbRed == palette[out[x]].rgbGreen);
            greys.insert(palette[out[x]].rgbRed);
        }
        if (r == 0)
            std::copy(out, out + 8, first);
        if (r == 8)
            std::copy(out, out + 8, eighth);
    }
    EXPECT_EQ(greys, (std::set<int>{102, 153}));
    EXPECT_TRUE(std::equal(first, first + 8, eighth));
}

TEST(ColorCubeQuantizer, ErrorDiffusionOnTheCubeLeavesNoError)
{
    CColorCubeQuantizer q;
    ASSERT_TRUE(q.Init(216, 2, 16, 24, nullptr));
    BYTE row[48];
    for (int x = 0; x < 16; ++x) {
        // The three values are 1, 4 and 5 times 51, so they lie on levels of the 216-colour cube
        // and leave nothing to spread.
        row[3 * x] = 51;
        row[3 * x + 1] = 204;
        row[3 * x + 2] = 255;
    }
    RGBQUAD palette[256];
    q.GetPalette(palette);
    for (int r = 0; r < 4; ++r) {
        BYTE out[16];
        q.MapRow(row, out, r);
        for (int x = 0; x < 16; ++x) {
            EXPECT_EQ(palette[out[x]].rgbBlue, 51);
            EXPECT_EQ(palette[out[x]].rgbGreen, 204);
            EXPECT_EQ(palette[out[x]].rgbRed, 255);
        }
        // The error row is what a row leaves for the next one, so it is checked after each row and
        // not just at the end.
        for (int e : q.GetErrorRow())
            EXPECT_EQ(e, 0);
    }
}

// Error diffusion spreads exactly the error it makes: a flat area keeps its mean colour.
TEST(ColorCubeQuantizer, ErrorDiffusionKeepsTheMeanOfAFlatArea)
{
    constexpr int kWidth = 64;
    CColorCubeQuantizer q;
    ASSERT_TRUE(q.Init(8, 2, kWidth, 24, nullptr)); // levels 0 and 255 only
    RGBQUAD palette[8];
    q.GetPalette(palette);
    BYTE row[kWidth * 3];
    std::fill(row, row + sizeof row, 64);
    long sum = 0;
    for (int r = 0; r < 64; ++r) {
        BYTE out[kWidth];
        // The rows go in ascending order on one quantizer, since each row takes up the error left
        // by the one before.
        q.MapRow(row, out, r);
        for (int x = 0; x < kWidth; ++x)
            sum += palette[out[x]].rgbGreen;
    }
    const double mean = static_cast<double>(sum) / (64.0 * kWidth);
    // With only 0 and 255 to choose from, about 1028 of the 4096 pixels must be 255 to give a mean
    // of 64. The tolerance of 2 allows some 32 pixels more or fewer.
    EXPECT_NEAR(mean, 64.0, 2.0);
}

TEST(MedianCutQuantizer, KeepsAtMostTheRequestedColours)
{
    CDIBFactory::CreateInstance();
    CDIBPtr image = CDIBFactory::Acquire()->GetDIB(64, 48, 24);
    FillRandom(image, 7);
    for (int desired : {2, 16, 100, 256}) {
        CMedianCutQuantizer q;
        ASSERT_TRUE(q.Init(desired, true, 64));
        for (int row = 0; row < 48; ++row)
            q.CountRow(image->GetScanLine(row));
        // All rows are counted before this call, and the palette is read after it.
        q.FinishHistogram();
        RGBQUAD palette[256];
        const int count = q.GetPalette(palette);
        EXPECT_LE(count, desired);
        EXPECT_GE(count, 1);
        BYTE out[64];
        for (int row = 0; row < 48; ++row) {
            q.MapRow(image->GetScanLine(row), out, 64);
            // An index equal to or above the count would point past the entries that GetPalette
            // filled in.
            for (int x = 0; x < 64; ++x)
                EXPECT_LT(out[x], count);
        }
    }
}

TEST(MedianCutQuantizer, FewColoursGetOneEntryEachAndMapExactly)
{
    // Blue 0 and blue 7 share a histogram cell; red and green do not.
    const BYTE pixels[4][3] = {{0, 0, 200}, {7, 0, 200}, {0, 180, 0}, {90, 90, 90}};
    BYTE row[4 * 3 * 8];
    for (int x = 0; x < 32; ++x)
        std::copy(pixels[x % 4], pixels[x % 4] + 3, row + 3 * x);
    CMedianCutQuantizer q;
    ASSERT_TRUE(q.Init(16, false, 32));
    q.CountRow(row);
    q.FinishHistogram();
    // Passing null asks for the count alone. The four input colours give three entries because the
    // two near reds share a cell.
    EXPECT_EQ(q.GetPalette(nullptr), 3);

    const RGBQUAD given[3] = {{0, 0, 200, 0}, {0, 180, 0, 0}, {90, 90, 90, 0}};
    CMedianCutQuantizer exact;
    ASSERT_TRUE(exact.Init(3, true, 3));
    // The given palette takes the place of counting, so no histogram is built for this quantizer.
    // The pixels below list the same colours in another order and must come back as indexes 1, 2
    // and 0.
    exact.SetPalette(given);
    const BYTE pure[9] = {0, 180, 0, 90, 90, 90, 0, 0, 200};
    BYTE out[3];
    exact.MapRow(pure, out, 3);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    EXPECT_EQ(out[2], 0);
}

TEST(MedianCutQuantizer, CountsSaturate)
{
    // 70000 black and 66000 white pixels: both cells stop at 65535, so the one colour is mid grey.
    BYTE black[3 * 1000] = {};
    BYTE white[3 * 1000];
    std::fill(white, white + sizeof white, 255);
    CMedianCutQuantizer q;
    ASSERT_TRUE(q.Init(1, false, 1000));
    for (int i = 0; i < 70; ++i)
        q.CountRow(black);
    for (int i = 0; i < 66; ++i)
        q.CountRow(white);
    q.FinishHistogram();
    RGBQUAD palette[1];
    ASSERT_EQ(q.GetPalette(palette), 1);
    // Equal counts put the mean in the middle. The true counts would pull it down to about 124,
    // and 16-bit counters that wrapped round to 4464 and 464 would make it far darker.
    EXPECT_EQ(palette[0].rgbRed, 128);
    EXPECT_EQ(palette[0].rgbGreen, 128);
}

class ReduceDIBColorsTest : public ImagingTest {};

TEST_F(ReduceDIBColorsTest, A236ColourCubeReductionGivesThe216Cube)
{
    CDIBPtr image = Factory().GetDIB(97, 61, 24);
    FillRandom(image, 3);
    CDIBPtr reduced = ReduceDIBColors(image, 0, 8, 236, nullptr);
    ASSERT_TRUE(reduced);
    EXPECT_EQ(reduced->GetBitCount(), 8);
    // The header keeps the requested 236 although the cube has only 216 colours, so the table size
    // does not tell how many colours are in use.
    EXPECT_EQ(reduced->GetHeader()->biClrUsed, 236u);
    const auto used = PaletteColoursUsed(reduced);
    EXPECT_LE(used.size(), 216u);
    EXPECT_GT(used.size(), 150u);
    for (const auto& [r, g, b] : used)
        for (int v : {r, g, b})
            EXPECT_EQ(v % 51, 0) << v;
}

TEST_F(ReduceDIBColorsTest, MedianCutKeepsAtMostTheRequestedColours)
{
    CDIBPtr image = Factory().GetDIB(80, 50, 24);
    FillRandom(image, 11);
    CDIBPtr reduced = ReduceDIBColors(image, 3, 8, 256, nullptr);
    ASSERT_TRUE(reduced);
    // The request was for 256, yet the limit that holds here is 236, for the colours in use as
    // well as for the indexes.
    EXPECT_LE(PaletteColoursUsed(reduced).size(), 236u);
    for (int row = 0; row < reduced->GetHeight(); ++row)
        for (int x = 0; x < reduced->GetWidth(); ++x)
            EXPECT_LT(reduced->GetScanLine(row)[x], 236);
}

TEST_F(ReduceDIBColorsTest, RefusesArgumentsThatDoNotFit)
{
    CDIBPtr image = Factory().GetDIB(8, 8, 24);
    const RGBQUAD palette[256] = {};
    // A colour count of 5 is refused for a 16-bit target, while 0 is accepted further down.
    EXPECT_FALSE(ReduceDIBColors(image, 0, 16, 5, nullptr));
    EXPECT_FALSE(ReduceDIBColors(image, 1, 8, 236, palette));
    // 1 and 257 lie just outside the counts from 2 to 256.
    EXPECT_FALSE(ReduceDIBColors(image, 0, 8, 1, nullptr));
    EXPECT_FALSE(ReduceDIBColors(image, 0, 8, 257, nullptr));
    EXPECT_FALSE(ReduceDIBColors(image, 0, 8, 4, nullptr)); // no cube below 8 colours
    EXPECT_FALSE(ReduceDIBColors(image, 0, 4, 16, nullptr));
    CDIBPtr words = ReduceDIBColors(image, 1, 16, 0, nullptr);
    ASSERT_TRUE(words);
    EXPECT_EQ(words->GetPixelFormat(), PF_RGB555);
}

TEST_F(ReduceDIBColorsTest, ScreenDepthDecidesTheReduction)
{
    CDIBPtr image = Factory().GetDIB(16, 16, 24);
    FillRandom(image, 5);
    // Without a depth argument the same handle comes back, so the result shares its pixels with
    // the source.
    EXPECT_EQ(ReduceDIBColorsForScreen(image, false), image);
    CDIBPtr eight = ReduceDIBColorsForScreen(image, false, 8);
    ASSERT_TRUE(eight);
    EXPECT_EQ(eight->GetBitCount(), 8);
    EXPECT_LE(PaletteColoursUsed(eight).size(), 236u);
    CDIBPtr sixteen = ReduceDIBColorsForScreen(image, false, 16);
    ASSERT_TRUE(sixteen);
    EXPECT_EQ(sixteen->GetBitCount(), 16);
}

TEST(HalftonePalette, Has240ColoursThroughTheGammaCurve)
{
    const auto plain = CreateHalftonePalette(1.0);
    ASSERT_EQ(plain.size(), 240u);
    std::set<int> reds, greens, blues;
    for (const auto& e : plain) {
        reds.insert(e.red);
        greens.insert(e.green);
        blues.insert(e.blue);
    }
    // The distinct levels per channel multiply to the whole palette: 6 * 8 * 5 = 240.
    EXPECT_EQ(reds.size(), 6u);
    EXPECT_EQ(greens.size(), 8u);
    EXPECT_EQ(blues.size(), 5u);
    const auto brighter = CreateHalftonePalette(2.0);
    ASSERT_EQ(brighter.size(), 240u);
    // The curve changes the values and not the number of entries; a gamma of 2.0 must make entry 1
    // brighter in sum.
    EXPECT_GT(brighter[1].red + brighter[1].green + brighter[1].blue, plain[1].red + plain[1].green + plain[1].blue);
}

} // namespace
