// Pixelate's flat cells and spread's scatter, which stays inside the picture and depends only on
// its seed.

#include "ImagingTestSupport.h"
#include "ToneTestPictures.h"

#include "imaging/filters/blur/CPixelate.h"
#include "imaging/filters/blur/CSpread.h"

#include <gtest/gtest.h>

#include <omp.h>

#include <set>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;
using namespace orquil::test::tone;

namespace {

template <class Filter, class Params> CDIBPtr RunScatter(const CDIBPtr& input, Params params)
{
    Filter filter;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

} // namespace

TEST_F(ImagingTest, PixelateCellsAreMeansOfWhatTheyCover)
{
    // 30 x 30 at full size: cells of trunc(0.1 x 42.4) = 4 pixels, each one mean colour.
    CDIBPtr square = MakePicture(24, 30, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            SetRGB(square, x, y, (x % 4) * 10 + (y % 4), 100, 200);
    CPixelateParams full;
    full.CellWidth = 100;
    CDIBPtr result = RunScatter<CPixelate>(square, full);
    ASSERT_TRUE(result);
    for (auto [x, y] : {std::pair{0, 0}, {3, 3}, {13, 6}, {27, 27}})
        EXPECT_EQ(GetRGB(result, x, y), (std::array<int, 3>{16, 100, 200})) << x << ", " << y;
    // The last cells (columns and rows 28, 29) cover two by two pixels only.
    EXPECT_EQ(GetRGB(result, 29, 29)[0], 5);

    // 60 x 11: diagonal about 61, full-size cells are 6 x 6; the last column of cells is the
    // same width, the last row of cells 5 rows high and averaged over them only.
    CPixelateParams params;
    params.CellWidth = 100;
    EXPECT_EQ(GetPixelateCellSize(60, 11, params).cx, 6);
    CDIBPtr picture = MakePicture(24, 60, 11);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 60; ++x)
            SetRGB(picture, x, y, y < 6 ? 10 : 20 + (y - 6) * 10, 0, 0);
    result = RunScatter<CPixelate>(picture, params);
    ASSERT_TRUE(result);
    EXPECT_EQ(GetRGB(result, 59, 0)[0], 10);
    EXPECT_EQ(GetRGB(result, 0, 10)[0], 40);
    EXPECT_EQ(GetRGB(result, 33, 6)[0], 40);

    CPixelateParams raw;
    raw.formatSwitch = 0;
    EXPECT_FALSE(RunScatter<CPixelate>(MakePicture(64, 4, 4), raw));
}

TEST_F(ImagingTest, SpreadTakesEveryPixelFromInsideThePicture)
{
    // Every source pixel is unique, so each output pixel tells where it came from.
    CDIBPtr picture = MakePicture(24, 40, 30);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            SetRGB(picture, x, y, x, y, 7);
    CSpreadParams params;
    params.HorizontalSpread = params.VerticalSpread = 1000;
    CDIBPtr result = RunScatter<CSpread>(picture, params);
    ASSERT_TRUE(result);
    const int rx = static_cast<int>(1000 * 0.0001 * 50.0) + 1;
    bool moved = false;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const auto from = GetRGB(result, x, y);
            ASSERT_EQ(from[2], 7);
            EXPECT_LT(from[0], 40);
            EXPECT_LT(from[1], 30);
            EXPECT_LE(std::abs(from[0] - x), rx / 2);
            moved = moved || from[0] != x || from[1] != y;
        }
    EXPECT_TRUE(moved);

    // The narrowest range keeps every column.
    params.HorizontalSpread = 1;
    result = RunScatter<CSpread>(picture, params);
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(GetRGB(result, x, 5)[0], x);
}

TEST_F(ImagingTest, SpreadDependsOnTheSeedAloneNotOnTheThreads)
{
    CDIBPtr picture = MakePicture(24, 33, 47);
    FillRandom(picture, 17);
    const CSpreadParams params;
    EXPECT_EQ(params.RandomSeed, 1);
    const int threads = omp_get_max_threads();
    std::vector<CDIBPtr> results;
    for (int count : {1, 2, 4}) {
        omp_set_num_threads(count);
        results.push_back(RunScatter<CSpread>(picture, params));
    }
    omp_set_num_threads(threads);
    ASSERT_TRUE(results[0]);
    EXPECT_TRUE(SameRowBytes(results[0], results[1]));
    EXPECT_TRUE(SameRowBytes(results[0], results[2]));
    CSpreadParams other = params;
    other.RandomSeed = 2;
    EXPECT_FALSE(SameRowBytes(results[0], RunScatter<CSpread>(picture, other)));
}
