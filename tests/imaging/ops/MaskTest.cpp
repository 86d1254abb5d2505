#include "imaging/MaskOperations.h"

#include "OpsTestSupport.h"

#include <cmath>

using namespace orquil::test;

namespace {

class MaskTest : public ImagingTest {};

BYTE At(const CDIBPtr& mask, int x, int row)
{
    return mask->GetScanLine(row)[x];
}

TEST_F(MaskTest, GradientFallsFromAToB)
{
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
    EXPECT_EQ(At(band, 2, 5), 255);
    EXPECT_EQ(At(band, 38, 5), 0);
    EXPECT_EQ(At(band, 10, 0), 255);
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
    int inside = 0, outside = 0;
    for (int row = 0; row < 60; ++row) {
        for (int x = 0; x < 80; ++x) {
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
