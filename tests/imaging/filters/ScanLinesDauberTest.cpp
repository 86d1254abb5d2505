// Angled scan lines, strands, and the dauber that paints along them.

#include "ImagingTestSupport.h"
#include "ToneTestPictures.h"

#include "imaging/filters/blur/AngledLineSet.h"
#include "imaging/filters/blur/CDauber.h"
#include "imaging/filters/blur/PointList.h"

#include <gtest/gtest.h>

#include <set>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;
using namespace orquil::test::tone;

namespace {

// Works on its own copy of the settings with a new filter and an empty output each time, so a test
// can change one field and call again with nothing carried over from the run before.
CDIBPtr Daub(const CDIBPtr& input, const CDauberParams& settings)
{
    CDauberParams params = settings;
    CDauber filter;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

int CountColour(const CDIBPtr& picture, std::array<int, 3> colour)
{
    int count = 0;
    for (int y = 0; y < picture->GetHeight(); ++y)
        for (int x = 0; x < picture->GetWidth(); ++x)
            count += GetRGB(picture, x, y) == colour;
    return count;
}

} // namespace

TEST_F(ImagingTest, ScanLinesAtTheMainAngles)
{
    CDIBPtr picture = MakePicture(24, 12, 9);
    // Each pixel holds its column in red and its row in green, so the colour stored with a line's
    // point can be checked against the place it came from.
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 12; ++x)
            SetRGB(picture, x, y, x, y, 0);
    AngledLineSet lines;
    lines.Init(nullptr, nullptr, 1.0);

    // Angle 0: line index i is line number i - trunc(12 / sin 45) = i - 16.
    ASSERT_EQ(lines.Build(12, 9, 0, picture->GetHeader(), picture->GetBits()), 1);
    // 12 / sin 45 is 16.97, truncated to 16, so the line numbers run from -16 to 8 and make 25
    // lines; valid indices end at 24, and one step past either end gives null.
    EXPECT_EQ(lines.GetLineCount(), 16 + 9);
    EXPECT_EQ(lines.GetLine(lines.GetLineCount()), nullptr);
    EXPECT_EQ(lines.GetLine(-1), nullptr);
    const AngledLine* minusOne = lines.GetLine(15);
    ASSERT_TRUE(minusOne);
    EXPECT_EQ(minusOne->First, 0);
    EXPECT_EQ(minusOne->Last, 11);
    EXPECT_EQ(minusOne->points[5].y, 0) << "line -1 covers row 0";
    const AngledLine* three = lines.GetLine(16 + 3);
    EXPECT_EQ(three->points[7].y, 3);
    EXPECT_EQ(three->points[7].red, 7);
    EXPECT_EQ(three->points[7].green, 3);
    // First == -1 marks a line without a point in the picture. Here those are lines -16 to -2, and
    // the diagonal loop below relies on the same mark to skip such lines.
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(lines.GetLine(i)->First, -1) << "line " << i - 16 << " misses";

    // Angle 90: each line a column.
    ASSERT_EQ(lines.Build(12, 9, 90, picture->GetHeader(), picture->GetBits()), 1);
    // Counting back from the end avoids working out the start offset at this angle: the last 12
    // lines are columns 0 to 11, so 4 further on is column 4.
    const AngledLine* column = lines.GetLine(lines.GetLineCount() - 12 + 4);
    EXPECT_EQ(column->First, 0);
    EXPECT_EQ(column->Last, 8);
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(column->points[k].x, 4);

    // Angle 45: diagonals, and every pixel on some line.
    ASSERT_EQ(lines.Build(12, 9, 45, picture->GetHeader(), picture->GetBits()), 1);
    // A set holds a pixel once however many lines cross it, so a size of 108 means full cover and
    // not a sum of repeats.
    std::set<std::pair<int, int>> covered;
    for (int i = 0; i < lines.GetLineCount(); ++i) {
        const AngledLine* line = lines.GetLine(i);
        for (int k = line->First; line->First >= 0 && k <= line->Last; ++k) {
            covered.emplace(line->points[k].x, line->points[k].y);
            if (k > line->First) {
                // Truncation toward zero lets a line take row 0 twice on its way in.
                const int rise = line->points[k].y - line->points[k - 1].y;
                EXPECT_TRUE(rise == 1 || (rise == 0 && line->points[k].y == 0)) << rise;
            }
        }
    }
    EXPECT_EQ(covered.size(), 12u * 9u);

    CDIBPtr wide = MakePicture(64, 4, 4);
    EXPECT_EQ(lines.Build(4, 4, 0, wide->GetHeader(), wide->GetBits()), 0);
    EXPECT_EQ(lines.Build(13, 9, 0, picture->GetHeader(), picture->GetBits()), 0) << "wider than the source";
    lines.Free();
    EXPECT_EQ(lines.GetLineCount(), 0);
}

TEST(PointList, HoldsRotatesAndRefusesPastItsRoom)
{
    PointList list;
    EXPECT_EQ(list.Add(1, 1), 0);
    ASSERT_EQ(list.Init(2), 1);
    EXPECT_EQ(list.Add(3, 0), 1);
    EXPECT_EQ(list.Add(-3, 0), 1);
    EXPECT_EQ(list.Add(9, 9), 0);
    EXPECT_EQ(list.Contains(-3, 0), 1);
    EXPECT_EQ(list.Contains(9, 9), 0);
    // (3, 0) turns to (0, 3): the half added before truncation makes 0.5 into 0 and 3.5 into 3.
    list.Rotate(90);
    EXPECT_EQ(list[0].x, 0);
    EXPECT_EQ(list[0].y, 3);
    PointList left;
    left.Init(1);
    left.Add(-3, 0);
    left.Rotate(0);
    EXPECT_EQ(left[0].x, -2) << "-3 + 0.5 truncates toward zero";
}

TEST_F(ImagingTest, DauberDensityDecidesHowMuchIsRepainted)
{
    CDIBPtr picture = MakePicture(24, 48, 40);
    FillRandom(picture, 31);
    CDauberParams params;
    // Without the source underneath, pixels that no stroke reaches stay in the fill colour, so
    // counting it measures what was left unpainted: more than 1824 of 1920 pixels at density 0,
    // fewer than 960 at 4096.
    params.KeepSource = 0;
    params.FillColor = RGB(1, 2, 3);
    params.StrokeDensity = 0;
    CDIBPtr sparse = Daub(picture, params);
    ASSERT_TRUE(sparse);
    EXPECT_GT(CountColour(sparse, {1, 2, 3}), 48 * 40 * 95 / 100);
    params.StrokeDensity = 4096;
    CDIBPtr dense = Daub(picture, params);
    ASSERT_TRUE(dense);
    EXPECT_LT(CountColour(dense, {1, 2, 3}), 48 * 40 / 2);
    EXPECT_TRUE(SameRowBytes(dense, Daub(picture, params))) << "one seed, one picture";
    params.RandomSeed = 2;
    EXPECT_FALSE(SameRowBytes(dense, Daub(picture, params)));

    CDIBPtr flat = MakePicture(24, 20, 20);
    FillRGB(flat, 90, 80, 70);
    CDauberParams keep;
    keep.StrokeDensity = 4096;
    EXPECT_TRUE(SameRowBytes(Daub(flat, keep), flat));

    CDIBPtr tiny = MakePicture(24, 2, 2);
    FillRandom(tiny, 2);
    EXPECT_EQ(DauberStrokeLength(2, 2, 500), 2);
    EXPECT_TRUE(Daub(tiny, keep));
}

TEST_F(ImagingTest, DauberWalksStayInsideTheirBitTable)
{
    // A step of 2 lets a draw of 32767 start at 16383, past a 12000-point walk's own table half.
    EXPECT_EQ(DauberWalkStart(32767, 2, 12000), 12000);
    // 32767 / 2 = 16383 lies below the limit of 20000 and stands. In the last of these calls a
    // step of 0 gives the limit itself, 5, where a plain division would fail.
    EXPECT_EQ(DauberWalkStart(32767, 2, 20000), 16383);
    EXPECT_EQ(DauberWalkStart(32767, 3, 12000), 10922);
    EXPECT_EQ(DauberWalkStart(100, 0, 5), 5);
    EXPECT_EQ(DauberStrokeLength(64, 64, 265200), 12002);
    // 255 x 90 million wraps in 32 bits to below 2^31; the cap still applies.
    EXPECT_EQ(DauberStrokeLength(64, 64, 2000000000), 8421504);
    // The two runs below put the lengths worked out above, 12002 and the capped 8421504, through
    // the whole filter. 8421504 x 255 = 2147483520 is the largest multiple of 255 that fits a
    // signed 32-bit int.
    CDIBPtr picture = MakePicture(24, 64, 64);
    FillRandom(picture, 4);
    CDauberParams params;
    params.StrokeLength = 265200;
    EXPECT_TRUE(Daub(picture, params));
    params.StrokeLength = 2000000000;
    EXPECT_TRUE(Daub(picture, params));
}
