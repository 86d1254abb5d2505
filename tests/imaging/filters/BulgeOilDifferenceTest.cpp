#include "TextureTestSupport.h"

#include "imaging/CAntialiasAroundCircle.h"
#include "imaging/filters/blur/CBulge.h"
#include "imaging/filters/blur/COilPaint.h"
#include "imaging/filters/effects/CDifference.h"
#include "imaging/filters/effects/CInpaint.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace orquil::test;

namespace {

class BulgeOilDifferenceTest : public ImagingTest {};

TEST_F(BulgeOilDifferenceTest, BulgeWithoutStrengthOrRadiusCopies)
{
    const CDIBPtr picture = Random24(40, 30, 6);
    for (auto [strength, radius] : {std::pair{0, 300}, std::pair{100, 0}, std::pair{0, 0}}) {
        CBulgeParams params;
        params.strength = strength;
        params.radius = radius;
        EXPECT_TRUE(SameImagePixels(RunFilter<CBulge>(picture, params), picture)) << strength << " " << radius;
    }
    for (int interpolation : {0, 1, 2})
        for (int strength : {100, -100, 3000}) {
            CBulgeParams params;
            params.strength = strength;
            params.interpolation = interpolation;
            const CDIBPtr out = RunFilter<CBulge>(picture, params);
            ASSERT_TRUE(out);
            EXPECT_FALSE(SameImagePixels(out, picture)) << strength;
            EXPECT_TRUE(SameImagePixels(RunFilter<CBulge>(picture, params), out)); // strips agree
        }
}

TEST_F(BulgeOilDifferenceTest, BulgeAtACornerFillsOutsidePositionsWithTheBackground)
{
    const CDIBPtr picture = Flat24(40, 40, 10, 20, 30);
    CBulgeParams params;
    params.centerX = 0;
    params.centerY = 0;
    params.radius = 1000;
    params.strength = -2000; // a pinch reaches out past the picture's edge
    params.background = RGB(255, 0, 255);
    params.interpolation = 0;
    params.keepInside = 0;
    const CDIBPtr out = RunFilter<CBulge>(picture, params);
    ASSERT_TRUE(out);
    int filled = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            filled += PixelAt(out, x, y)[1] == 0 && PixelAt(out, x, y)[0] == 255;
    params.keepInside = 1;
    const CDIBPtr kept = RunFilter<CBulge>(picture, params);
    ASSERT_TRUE(kept);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(PixelAt(kept, x, y)[1], 20);
    EXPECT_GT(filled, 0);
}

TEST_F(BulgeOilDifferenceTest, OilPaintClassesAndBoost)
{
    struct Case {
        int levels, classes;
    } cases[] = {{1, 2}, {2, 2}, {3, 4}, {8, 8}, {20, 32}, {200, 256}, {255, 256}, {300, 8}, {-9, 2}};
    for (const Case& c : cases) {
        int classes = 0, shift = 0;
        OilPaintClasses(c.levels, &classes, &shift);
        EXPECT_EQ(classes, c.classes) << c.levels;
        EXPECT_EQ(256 >> shift, classes) << c.levels;
    }
    // Blue 139 pushed by 12 x 10 would wrap to 3: it stops at 255.
    BYTE bgr[3] = {139, 20, 10};
    OilPaintBoost(bgr, 12);
    EXPECT_EQ(bgr[0], 255);
    BYTE down[3] = {150, 20, 10};
    OilPaintBoost(down, -INT_MAX);
    EXPECT_EQ(down[0], 0);
    BYTE none[3] = {1, 2, 3};
    OilPaintBoost(none, 0);
    EXPECT_EQ(none[2], 3);
}

TEST_F(BulgeOilDifferenceTest, OilPaintRadiusZeroKeepsColoursAndWindowsFindTheCommonClass)
{
    const CDIBPtr picture = Random24(24, 18, 2);
    COilPaintParams params;
    params.Radius = 0;
    params.Smoothness = 0;
    EXPECT_TRUE(SameImagePixels(RunFilter<COilPaint>(picture, params), picture));
    // A lone bright dot in a flat field vanishes under the window's majority.
    const CDIBPtr dot = Make24(9, 9, [](int x, int y, BYTE* p) { p[0] = p[1] = p[2] = x == 4 && y == 4 ? 250 : 40; });
    params.Radius = 2;
    const CDIBPtr out = RunFilter<COilPaint>(dot, params);
    ASSERT_TRUE(out);
    EXPECT_EQ(PixelAt(out, 4, 4)[0], 40);
    for (int radius : {-3, 1000})
        for (auto size : {std::pair{1, 1}, std::pair{1, 6}, std::pair{6, 1}}) {
            params.Radius = radius;
            const CDIBPtr small = RunFilter<COilPaint>(Random24(size.first, size.second, 1), params);
            ASSERT_TRUE(small);
        }
}

TEST_F(BulgeOilDifferenceTest, CircleEdgeOfAHundredByFifty)
{
    EXPECT_NEAR(AntialiasCircleRadius(100, 50), 23.8, 0.01);
    CAntialiasAroundCircleParams params;
    params.backgroundColor = RGB(0, 0, 255);
    const CDIBPtr out = RunFilter<CAntialiasAroundCircle>(Flat24(100, 50, 0, 0, 0), params);
    ASSERT_TRUE(out);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{99, 0}, std::pair{0, 49}, std::pair{99, 49}})
        EXPECT_EQ(PixelAt(out, x, y)[0], 255) << x << "," << y;
    EXPECT_EQ(PixelAt(out, 50, 25)[0], 0);
    EXPECT_EQ(PixelAt(out, 50 + 20, 25)[0], 0);
    EXPECT_EQ(PixelAt(out, 50 + 26, 25)[0], 255);
}

// Every pixel of the cut against the rule itself: the distance of the pixel's centre from the
// middle, kept within the radius, blended over the next pixel out, the background beyond.
TEST_F(BulgeOilDifferenceTest, CircleEdgeKeepsBlendsAndFillsEachPixelByItsDistance)
{
    const COLORREF background = RGB(10, 200, 90);
    const BYTE shade[3] = {GetBValue(background), GetGValue(background), GetRValue(background)};
    for (auto [w, h] : {std::pair{1, 1}, std::pair{2, 3}, std::pair{7, 7}, std::pair{100, 50}, std::pair{33, 64},
                        std::pair{200, 200}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        const CDIBPtr picture = Random24(w, h, 11);
        CAntialiasAroundCircleParams params;
        params.backgroundColor = background;
        const CDIBPtr out = RunFilter<CAntialiasAroundCircle>(picture, params);
        ASSERT_TRUE(out);
        const double radius = AntialiasCircleRadius(w, h);
        int differing = 0;
        for (int row = 0; row < h; ++row) {
            const BYTE* in = picture->GetScanLine(row);
            const BYTE* got = out->GetScanLine(row);
            const double dy = (h - 1 - row) + 0.5 - h / 2.0;
            for (int x = 0; x < w; ++x) {
                const double dx = x + 0.5 - w / 2.0;
                const double distance = std::sqrt(dx * dx + dy * dy);
                for (int c = 0; c < 3; ++c) {
                    const BYTE was = in[x * 3 + c];
                    BYTE want = was;
                    if (distance > radius + 1.0)
                        want = shade[c];
                    else if (distance > radius)
                        want = static_cast<BYTE>(was + (shade[c] - was) * (distance - radius) + 0.5);
                    differing += got[x * 3 + c] != want;
                }
            }
        }
        EXPECT_EQ(differing, 0);
    }
}

TEST_F(BulgeOilDifferenceTest, DifferenceOfTwoPictures)
{
    const CDIBPtr a = Random24(20, 12, 1), b = Random24(20, 12, 2);
    CDifference difference;
    CDifferenceFilterParams params;
    CDIBPtr out;
    ASSERT_TRUE(difference.Compute(out, a, a, params));
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(PixelAt(out, x, y)[0] + PixelAt(out, x, y)[1] + PixelAt(out, x, y)[2], 0);
    struct Case {
        int factor, green;
    } cases[] = {{1, 1}, {3, 1}, {0, 1}, {-2, 1}, {1, 0}, {INT_MAX, 1}};
    for (const Case& c : cases) {
        params.factor = c.factor;
        params.green = c.green;
        ASSERT_TRUE(difference.Compute(out, a, b, params));
        for (int x = 0; x < 20; ++x) {
            const int want = std::clamp(std::abs(PixelAt(a, x, 5)[2] - PixelAt(b, x, 5)[2]) * static_cast<long long>(c.factor), 0LL, 255LL);
            EXPECT_EQ(PixelAt(out, x, 5)[2], want) << c.factor;
            if (!c.green) {
                EXPECT_EQ(PixelAt(out, x, 5)[1], 0);
            }
        }
    }
    CDIBPtr wide = Factory().GetDIB(20, 12, 64);
    FillRandom(wide, 3);
    EXPECT_FALSE(difference.Compute(out, wide, a, params));
    EXPECT_FALSE(difference.Compute(out, a, Random24(20, 11, 2), params));
    params.factor = 1;
    params.green = 1;
    ASSERT_TRUE(difference.Compute(out, wide, wide, params));
    EXPECT_EQ(out->GetBitCount(), 64);
    params.inPlace = 1;
    CDIBPtr copy = Random24(20, 12, 1);
    ASSERT_TRUE(difference.Compute(out, copy, b, params));
    EXPECT_EQ(out.Get(), copy.Get());
}

TEST_F(BulgeOilDifferenceTest, InpaintAnswersNullAndLeavesThePicture)
{
    const CDIBPtr picture = Random24(8, 8, 1);
    CDIBPtr before = Factory().CopyDIB(picture);
    CInpaint inpaint;
    CDIBPtr out;
    EXPECT_FALSE(ApplyWithDefaults(inpaint, out, picture));
    EXPECT_TRUE(SameImagePixels(picture, before));
}

} // namespace
