// The negative and the magic wand over small pictures of every format they accept.

#include "ImagingTestSupport.h"
#include "ToneTestPictures.h"

#include "imaging/filters/blur/CMagicWandSelector.h"
#include "imaging/filters/blur/CNegative.h"

#include <gtest/gtest.h>

#include <vector>

using orquil::test::ColourPalette;
using orquil::test::FillRandom;
using orquil::test::ImagingTest;
using namespace orquil::test::tone;

namespace {

CDIBPtr InvertPicture(const CDIBPtr& input, CNegativeParams params = {})
{
    CNegative filter;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

CDIBPtr SelectWand(const CDIBPtr& input, CMagicWandSelectorParams params)
{
    CMagicWandSelector filter;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

// The user pointer must be the vector of pairs that the test hands over as progressUser; returning
// 1 lets the filter go on.
int CountNegativeCalls(void* user, int done, int total)
{
    auto* calls = static_cast<std::vector<std::pair<int, int>>*>(user);
    calls->emplace_back(done, total);
    return 1;
}

// Reads one byte a pixel and stops at the width, so row padding stays out. This fits 8-bit
// pictures only, and the rows come in memory order.
std::vector<int> WandMaskBytes(const CDIBPtr& mask)
{
    std::vector<int> bytes;
    for (int y = 0; y < mask->GetHeight(); ++y)
        for (int x = 0; x < mask->GetWidth(); ++x)
            bytes.push_back(mask->GetScanLine(y)[x]);
    return bytes;
}

} // namespace

TEST_F(ImagingTest, NegativeTwiceIsTheIdentityInEveryAcceptedFormat)
{
    CDIBFactoryRef factory = CDIBFactory::Acquire();
    const std::vector<RGBQUAD> palette = ColourPalette(256);
    struct Case {
        const char* name;
        CDIBPtr picture;
    };
    const Case cases[] = {
        {"24-bit", MakePicture(24, 9, 5)},
        {"64-bit", MakePicture(64, 9, 5)},
        {"8-bit grey", MakePicture(8, 9, 5)},
        {"8-bit palette", factory->GetDIB(9, 5, 8, 256, palette.data())},
        {"4-bit palette", factory->GetDIB(9, 5, 4, 16, palette.data())},
        {"1-bit", factory->GetDIB(9, 5, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.picture);
        FillRandom(c.picture, 3);
        CDIBPtr once = InvertPicture(c.picture);
        ASSERT_TRUE(once);
        EXPECT_EQ(once->GetBitCount(), c.picture->GetBitCount());
        CDIBPtr twice = InvertPicture(once);
        ASSERT_TRUE(twice);
        EXPECT_TRUE(SameRowBytes(twice, c.picture));
        // A palette picture can be inverted through its palette with the bits kept, so equal rows
        // alone would not show that the second run undid the first.
        for (int i = 0; i < c.picture->GetNumColors(); ++i)
            EXPECT_EQ(twice->GetPalette()[i].rgbRed, c.picture->GetPalette()[i].rgbRed);
    }
}

TEST_F(ImagingTest, NegativeComplementsComponentsOrPalettes)
{
    CDIBPtr wide = MakePicture(64, 2, 2);
    // Two pixels of four words make eight words a row. Word 7 is the fourth word of the second
    // pixel, and 65535 - 1000 = 64535.
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 8; ++i)
            reinterpret_cast<WORD*>(wide->GetScanLine(y))[i] = 1000;
    CDIBPtr result = InvertPicture(wide);
    ASSERT_TRUE(result);
    EXPECT_EQ(reinterpret_cast<const WORD*>(result->GetScanLine(1))[7], 64535) << "the fourth word too";
    EXPECT_EQ(GetRGB(result, 0, 0), (std::array<int, 3>{64535, 64535, 64535}));

    CDIBPtr mask = MakePicture(8, 2, 1);
    // Only the second byte is set here; the 255 expected in the first rests on a new picture
    // starting at zero.
    mask->GetScanLine(0)[1] = 255;
    EXPECT_EQ(WandMaskBytes(InvertPicture(mask)), (std::vector<int>{255, 0}));

    // A black-and-white picture keeps its bits and turns its palette round; progress twice (0, 1).
    CDIBPtr bw = CDIBFactory::Acquire()->GetDIB(8, 2, 1);
    // Complemented bits would read 0x5A. Turning both the bits and the palette would cancel out
    // and leave the picture looking as before.
    bw->GetScanLine(0)[0] = 0xA5;
    std::vector<std::pair<int, int>> calls;
    CNegativeParams params;
    params.progress = CountNegativeCalls;
    params.progressUser = &calls;
    result = InvertPicture(bw, params);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->GetScanLine(0)[0], 0xA5);
    EXPECT_EQ(result->GetPalette()[0].rgbRed, 255 - bw->GetPalette()[0].rgbRed);
    EXPECT_EQ(result->GetPalette()[1].rgbBlue, 255 - bw->GetPalette()[1].rgbBlue);
    EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 1}, {0, 1}}));
}

TEST_F(ImagingTest, NegativeRefusesFormatsItCannotInvert)
{
    // Switches the format conversion off, so the filter meets these depths as they are and has to
    // refuse them itself.
    CNegativeParams raw;
    raw.formatSwitch = 0;
    EXPECT_FALSE(InvertPicture(MakePicture(16, 4, 4), raw)) << "16-bit grey";
    EXPECT_FALSE(InvertPicture(CDIBFactory::Acquire()->GetDIB(4, 4, 32), raw)) << "32-bit unconverted";
    // Made before the failure is armed, so the allocation that fails is the filter's own.
    CDIBPtr picture = MakePicture(24, 4, 4);
    FillRGB(picture, 10, 20, 30);
    CDIBFactory::Acquire()->FailAllocationForTest(1);
    EXPECT_FALSE(InvertPicture(picture));
    EXPECT_EQ(GetRGB(picture, 1, 1), (std::array<int, 3>{10, 20, 30})) << "the input untouched";
}

TEST(MagicWand, ParameterDefaultsSelectByExactColourFromTheCorner)
{
    const CMagicWandSelectorParams params;
    EXPECT_EQ(params.MatchMode, 2);
    EXPECT_EQ(params.Tolerance, 0);
    EXPECT_EQ(params.StartX, 0);
    EXPECT_EQ(params.StartY, 0);
    EXPECT_NE(params.Contiguous, 0);
}

TEST(MagicWand, MatchModes)
{
    // RGBQUAD and MagicWandMatch both take blue first, while the table lists red, green, blue;
    // arguments in the wrong order would still compile.
    const auto colour = [](int r, int g, int b) { return RGBQUAD{BYTE(b), BYTE(g), BYTE(r), 0}; };
    struct Case {
        int mode, tolerance;
        RGBQUAD reference;
        int r, g, b;
        bool matches;
    };
    // Mode 2 admits a difference equal to the tolerance, mode 1 only a smaller one, and the
    // unknown mode 7 does not match even at 255. In the hue rows the two reds lie at 1 - 31/1530 =
    // 0.980 and 15/1530 = 0.010, which is 46/1530 = 0.030 apart the short way round the circle:
    // tolerance 16 admits that and 14 does not.
    const Case cases[] = {
        {2, 0, colour(10, 20, 30), 10, 20, 30, true},
        {2, 0, colour(10, 20, 30), 10, 20, 31, false},
        {2, 1, colour(10, 20, 30), 11, 19, 31, true},
        {1, 0, colour(10, 20, 30), 10, 20, 30, false}, // strictly less than the tolerance
        {1, 1, colour(10, 20, 30), 10, 20, 30, true},
        {0, 100, colour(10, 20, 30), 50, 50, 50, false}, // a grey pixel never matches by hue
        {0, 16, colour(255, 0, 31), 255, 15, 0, true},   // hue 0.98 against 0.01 across the circle
        {0, 14, colour(255, 0, 31), 255, 15, 0, false},
        {0, 0, colour(90, 90, 90), 255, 15, 0, true}, // a grey reference takes every coloured hue
        {7, 255, colour(10, 20, 30), 10, 20, 30, false},
    };
    for (const Case& c : cases) {
        CMagicWandSelectorParams params;
        params.MatchMode = c.mode;
        params.Tolerance = c.tolerance;
        params.ReferenceColor = c.reference;
        EXPECT_EQ(MagicWandMatch(params, c.b, c.g, c.r), c.matches)
            << "mode " << c.mode << " tolerance " << c.tolerance << " pixel " << c.r << "," << c.g << "," << c.b;
    }
}

TEST_F(ImagingTest, MagicWandFillsFourConnectedRegions)
{
    // Memory rows; X marks the reference colour:
    //   row 0: X X . X
    //   row 1: . X . X
    //   row 2: . . X .      (touches row 1's X at column 1 and 3 only diagonally)
    //   row 3: X X X X
    const char* rows[] = {"XX.X", ".X.X", "..X.", "XXXX"};
    CDIBPtr picture = MakePicture(24, 4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            if (rows[y][x] == 'X')
                SetRGB(picture, x, y, 200, 10, 10);
    CMagicWandSelectorParams params;
    params.ReferenceColor = RGBQUAD{10, 10, 200, 0};
    // StartY counts from the far end of memory: the row is 4 - 1 - StartY, so 3 means memory row 0
    // and 0 means memory row 3.
    params.StartX = 0;
    params.StartY = 3; // memory row 0
    CDIBPtr mask = SelectWand(picture, params);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->GetBitCount(), 8);
    // The fill takes the run at columns 0 and 1, then column 1 in the next row. Column 3 is cut
    // off by the gap at column 2, and the X in row 2 touches only at a corner.
    EXPECT_EQ(WandMaskBytes(mask), (std::vector<int>{255, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));

    params.StartX = 1;
    params.StartY = 0; // memory row 3, whose run touches the middle X from below
    EXPECT_EQ(WandMaskBytes(SelectWand(picture, params)),
              (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 255}));

    // Without contiguity the start point no longer limits the selection, so each X must be set
    // whether or not it is joined to the start.
    params.Contiguous = 0;
    std::vector<int> everywhere;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            everywhere.push_back(rows[y][x] == 'X' ? 255 : 0);
    EXPECT_EQ(WandMaskBytes(SelectWand(picture, params)), everywhere);

    // A start point whose own pixel does not match still takes the run to its left.
    params.Contiguous = 1;
    params.StartX = 2;
    params.StartY = 3;
    // The X at column 3, to the right of the start, is left out, so the mask equals the first one.
    EXPECT_EQ(WandMaskBytes(SelectWand(picture, params)),
              (std::vector<int>{255, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ImagingTest, MagicWandRefusesStartsOutsideThePicture)
{
    CDIBPtr picture = MakePicture(24, 5, 4);
    // Valid starts are 0 to 4 in x and 0 to 3 in y. The cases step one past each end, and the last
    // puts both coordinates at the extremes of int.
    for (auto [x, y] : {std::pair{-1, 0}, {5, 0}, {0, 4}, {0, -1}, {INT32_MIN, INT32_MAX}}) {
        CMagicWandSelectorParams params;
        params.StartX = x;
        params.StartY = y;
        EXPECT_FALSE(SelectWand(picture, params)) << x << ", " << y;
    }
}
