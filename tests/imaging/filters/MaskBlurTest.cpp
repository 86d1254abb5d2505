/*
 * Checks how CMaskBlur spreads the white pixels of an 8-bit mask and how FindMaskBounds finds the
 * box around them. Masks are built from a list of points counted from the top, while their rows
 * are stored from the bottom up, so reading a result has to flip y in the same way.
 */
#include "TextureTestSupport.h"

#include "imaging/filters/effects/CMaskBlur.h"

#include <gtest/gtest.h>

using namespace orquil::test;

namespace {

class MaskBlurTest : public ImagingTest {};

CDIBPtr Mask(int width, int height, std::initializer_list<POINT> white)
{
    CDIBPtr mask = CDIBFactory::Acquire()->GetGreyDIB(width, height);
    for (int y = 0; y < height; ++y)
        std::fill(mask->GetScanLine(y), mask->GetScanLine(y) + width, BYTE(0));
    // With height 10 the point (3, 2) goes to row 10 - 1 - 2 = 7. The points have to lie inside
    // the picture, as nothing is clipped here.
    for (const POINT& p : white)
        mask->GetScanLine(height - 1 - p.y)[p.x] = 255;
    return mask;
}

TEST_F(MaskBlurTest, BoundsOfTheSelection)
{
    // Right and bottom lie one past the last white pixel: columns 3 to 7 give 3 and 8, rows 2 to 8
    // give 2 and 9. An empty mask gives a box without width.
    const RECT box = FindMaskBounds(Mask(20, 10, {{3, 2}, {7, 8}}));
    EXPECT_EQ(box.left, 3);
    EXPECT_EQ(box.top, 2);
    EXPECT_EQ(box.right, 8);
    EXPECT_EQ(box.bottom, 9);
    const RECT none = FindMaskBounds(Mask(5, 5, {}));
    EXPECT_EQ(none.right, none.left);
}

TEST_F(MaskBlurTest, OneWhitePixelBecomesADotOfTheRadius)
{
    CMaskBlurParams params;
    params.radius = 4;
    const CDIBPtr out = RunFilter<CMaskBlur>(Mask(48, 40, {{24, 20}}), params);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->GetWidth(), 48);
    EXPECT_EQ(out->GetHeight(), 40);
    EXPECT_EQ(out->GetBitCount(), 8);
    const auto at = [&](int x, int y) { return out->GetScanLine(39 - y)[x]; };
    EXPECT_GT(at(24, 20), 0);
    EXPECT_GT(at(26, 20), 0);
    // Outside columns 20 to 28 and rows 16 to 24 the result must be exactly 0.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x)
            if (std::abs(x - 24) > 4 || std::abs(y - 20) > 4) {
                ASSERT_EQ(at(x, y), 0) << x << "," << y;
            }
}

TEST_F(MaskBlurTest, EmptyMasksBordersAndOddRadii)
{
    CMaskBlurParams params;
    params.radius = 3;
    const CDIBPtr empty = RunFilter<CMaskBlur>(Mask(16, 12, {}), params);
    ASSERT_TRUE(empty);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(empty->GetScanLine(y)[x], 0);
    // A selection at the corner: the box is clipped to the picture.
    const CDIBPtr corner = RunFilter<CMaskBlur>(Mask(16, 12, {{0, 0}, {15, 11}}), params);
    ASSERT_TRUE(corner);
    EXPECT_EQ(corner->GetWidth(), 16);
    // Zero, negative and huge radii on tiny masks may give no result; one that comes back keeps
    // its width.
    for (int radius : {0, -5, 100000})
        for (auto size : {std::pair{1, 1}, std::pair{1, 7}, std::pair{7, 1}}) {
            params.radius = radius;
            const CDIBPtr out = RunFilter<CMaskBlur>(Mask(size.first, size.second, {{0, 0}}), params);
            if (out) {
                EXPECT_EQ(out->GetWidth(), size.first);
            }
        }
}

} // namespace
