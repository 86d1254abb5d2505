/*
 * Checks the 8-bit masks drawn by CreateGradientMask and CreateEllipseMask against values worked
 * out in the tests. The gradient is compared pixel by pixel with a formula rebuilt from the
 * geometry helpers, the ellipse with its equation, leaving out a band around the outline. Mask
 * pixels are read by column and memory row, and the row number serves directly as the y of the
 * points passed in, with no flip. Both creators must also return an empty pointer for a zero
 * width.
 */
#include "imaging/MaskOperations.h"

#include "OpsTestSupport.h"
#include "imaging/GeometryHelpers.h"

#include <cmath>

using namespace orquil::test;

namespace {

class MaskTest : public ImagingTest {};

// Indexes bytes, so it fits 8-bit masks alone; on a deeper buffer x would land inside another
// pixel.
BYTE At(const CDIBPtr& mask, int x, int row)
{
    return mask->GetScanLine(row)[x];
}

TEST_F(MaskTest, GradientFallsFromAToB)
{
    // A and B lie 99 rows apart, so q runs from 0 to 1. At row 99 the level is 255 x exp(-5) =
    // 1.72, rounded to 2: the fall ends just above black.
    const CDIBPtr mask = CreateGradientMask({30, 100}, {0, 0}, {0, 99}, nullptr, nullptr);
    ASSERT_TRUE(mask);
    ASSERT_EQ(mask->GetBitCount(), 8);
    for (int x = 0; x < 30; ++x) {
        EXPECT_EQ(At(mask, x, 0), 255);
        EXPECT_EQ(At(mask, x, 99), 2);
    }
    for (int row = 0; row < 100; ++row) {
        const double q = row / 99.0;
        EXPECT_EQ(At(mask, 7, row), static_cast<int>(std::lround(255 * std::exp(-q * q / 0.2)))) << row;
    }

    // Beyond the band: 255 past A, 0 past B.
    const CDIBPtr band = CreateGradientMask({40, 10}, {10, 5}, {30, 5}, nullptr, nullptr);
    ASSERT_TRUE(band);
    // A and B are 20 apart. At x = 2 the distances are 8 and 28; their sum 36 exceeds 21 and A is
    // nearer, so 255. At x = 38 they swap, giving 0. Pixel (10, 0) lies on the line through A, so
    // its distance is 0 although A is five rows away.
    EXPECT_EQ(At(band, 2, 5), 255);
    EXPECT_EQ(At(band, 38, 5), 0);
    EXPECT_EQ(At(band, 10, 0), 255);
}

// The gradient's level at one pixel worked out as written: distances from the lines through A and
// B square to the segment from each to the (whole-pixel) midpoint, 50000 pixels long.
BYTE GradientLevel(POINT a, POINT b, int x, int y)
{
    POINT middle;
    MidPoint(&middle, a, b);
    // Turning the midpoint a quarter turn about the end gives a second point on the perpendicular.
    // The midpoint must differ from the end, or the two points coincide and the line has no
    // direction.
    auto line = [&](const POINT& end, DoublePoint& from, DoublePoint& to) {
        DoublePoint e, m, turned;
        PointToDoublePoint(&e, end);
        PointToDoublePoint(&m, middle);
        RotatePointAbout(&turned, m, e.x, e.y, 1.5707963267948966);
        ExtendFromBase(&to, e, turned, 50000.0);
        ExtendFromBase(&from, turned, e, 50000.0);
    };
    DoublePoint f1, t1, f2, t2;
    line(a, f1, t1);
    line(b, f2, t2);
    auto distance = [&](const DoublePoint& from, const DoublePoint& to) {
        const double cross = (to.x - from.x) * (y - from.y) - (to.y - from.y) * (x - from.x);
        return std::fabs(cross) / DistanceD(from, to);
    };
    const double m = Distance(a, b), d1 = distance(f1, t1), d2 = distance(f2, t2);
    // Between parallel lines d1 + d2 equals m, and beyond one it grows by twice the overshoot, so
    // the slack of 1.0 keeps pixels up to half a pixel outside on the formula.
    if (d1 + d2 > m + 1.0)
        return d2 > d1 ? 255 : 0;
    const double q = d1 / m;
    return static_cast<BYTE>(std::lround(255.0 * std::exp(-q * q / 0.2)));
}

TEST_F(MaskTest, GradientGivesTheFormulaAtEveryPixel)
{
    struct Case {
        SIZE size;
        POINT a, b;
    };
    const Case cases[] = {
        {{300, 200}, {40, 100}, {260, 100}},  // across
        {{300, 200}, {30, 20}, {250, 170}},   // diagonal
        {{300, 200}, {151, 10}, {150, 190}},  // nearly upright, the midpoint rounded
        {{300, 200}, {100, 100}, {103, 101}}, // short: the midpoint's rounding tilts the lines
        {{300, 200}, {-80, 250}, {400, -60}}, // ends beyond the picture
        {{64, 48}, {60, 2}, {2, 46}},         // small
    };
    for (const Case& c : cases) {
        const CDIBPtr mask = CreateGradientMask(c.size, c.a, c.b, nullptr, nullptr);
        ASSERT_TRUE(mask);
        // Counting gives one failure per case instead of up to 60000 messages.
        int differ = 0;
        for (int row = 0; row < c.size.cy; ++row)
            for (int x = 0; x < c.size.cx; ++x)
                differ += At(mask, x, row) != GradientLevel(c.a, c.b, x, row);
        EXPECT_EQ(differ, 0) << c.a.x << "," << c.a.y << " to " << c.b.x << "," << c.b.y;
    }
}

TEST_F(MaskTest, GradientRefusals)
{
    EXPECT_FALSE(CreateGradientMask({10, 10}, {3, 3}, {3, 3}, nullptr, nullptr));
    EXPECT_FALSE(CreateGradientMask({0, 10}, {0, 0}, {0, 9}, nullptr, nullptr));
    EXPECT_FALSE(CreateGradientMask(
        {10, 40}, {0, 0}, {0, 39}, [](void*, int, int) { return 0; }, nullptr));
}

TEST_F(MaskTest, EllipseAndItsInverse)
{
    const SIZE size{80, 60};
    const CDIBPtr normal = CreateEllipseMask(size, {40, 10}, {40, 50}, 30, 0, 0, nullptr, nullptr);
    const CDIBPtr inverted = CreateEllipseMask(size, {40, 10}, {40, 50}, 30, 1, 0, nullptr, nullptr);
    ASSERT_TRUE(normal);
    ASSERT_TRUE(inverted);
    ASSERT_EQ(normal->GetBitCount(), 8);
    EXPECT_EQ(normal->GetPixelFormat(), PF_GREY8);
    EXPECT_EQ(inverted->GetPixelFormat(), PF_GREY8);
    int inside = 0, outside = 0;
    for (int row = 0; row < 60; ++row) {
        for (int x = 0; x < 80; ++x) {
            // Half the axis length (40) and half the width (30) give semi-axes 20 and 15 around
            // (40, 30); the 0.5 measures from pixel centres.
            const double ex = (x + 0.5 - 40) / 15, ey = (row + 0.5 - 30) / 20;
            const double e = ex * ex + ey * ey;
            if (e > 0.7 && e < 1.4)
                continue; // near the outline, which is black in both
            EXPECT_EQ(At(normal, x, row) + At(inverted, x, row), 255) << x << "," << row;
            if (e <= 0.7) {
                ++inside;
                EXPECT_LT(At(normal, x, row), 20);
            } else {
                ++outside;
                EXPECT_GT(At(normal, x, row), 235);
            }
        }
    }
    // Guards against a loop that skipped nearly everything.
    EXPECT_GT(inside, 500);
    EXPECT_GT(outside, 2000);
    EXPECT_TRUE(SamePixels(CreateEllipseMask(size, {40, 10}, {40, 50}, 30, 0, 1, nullptr, nullptr), normal));
}

TEST_F(MaskTest, TurnedEllipseFollowsItsAxis)
{
    // Axis from (15, 15) to (65, 65), width 10: the diagonal is dark, the other corners stay white.
    const CDIBPtr mask = CreateEllipseMask({80, 80}, {15, 15}, {65, 65}, 10, 0, 0, nullptr, nullptr);
    ASSERT_TRUE(mask);
    EXPECT_LT(At(mask, 25, 25), 30);
    EXPECT_LT(At(mask, 55, 55), 30);
    EXPECT_GT(At(mask, 25, 55), 225);
    EXPECT_GT(At(mask, 55, 25), 225);
    const CDIBPtr feathered = CreateEllipseMask({80, 80}, {15, 15}, {65, 65}, 10, 0, 20, nullptr, nullptr);
    ASSERT_TRUE(feathered);
    EXPECT_FALSE(SamePixels(feathered, mask));
    EXPECT_LT(At(feathered, 40, 40), 30);
    EXPECT_FALSE(CreateEllipseMask({0, 80}, {15, 15}, {65, 65}, 10, 0, 0, nullptr, nullptr));
}

} // namespace
