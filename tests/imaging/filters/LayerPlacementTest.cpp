// Layer placement at the edges of the offset range, and the labelling facts the selection tools
// rely on.

#include "ImagingTestSupport.h"
#include "ToneTestPictures.h"

#include "imaging/CConnectedComponents.h"
#include "imaging/CompositeDIB.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;
using namespace orquil::test::tone;

// A layer lying wholly outside the base must leave it byte for byte as it was, even where offset
// plus size overflows an int, as INT_MAX - 3 plus a width of 6 does. The result is still 1, so a
// miss counts as success.
TEST_F(ImagingTest, LayerOffsetsAtTheEndsOfTheRangeChangeNothing)
{
    for (int bits : {8, 24, 64}) {
        SCOPED_TRACE(bits);
        CDIBPtr base = MakePicture(bits, 12, 10);
        FillRandom(base, 8);
        CDIBPtr before = CDIBFactory::Acquire()->CopyDIB(base);
        CDIBPtr layer = MakePicture(bits, 6, 5);
        FillRGB(layer, 200, 200, 200);
        // The last two pairs are the nearest misses: at X = -6 a layer 6 wide covers columns -6 to
        // -1, and 12 is the first column past a base 12 wide.
        for (auto [x, y] : {std::pair{INT_MAX, 0},
                            {INT_MIN, 0},
                            {0, INT_MAX},
                            {0, INT_MIN},
                            {INT_MIN, INT_MIN},
                            {INT_MAX - 3, INT_MAX - 2},
                            {-6, 0},
                            {12, 3}}) {
            LayerBlendParams params;
            params.X = x;
            params.Y = y;
            EXPECT_EQ(BlendLayerDIB(base, {}, layer, {}, &params, nullptr, nullptr), 1) << x << ", " << y;
            EXPECT_TRUE(SameRowBytes(base, before)) << x << ", " << y;
        }
        // The width of this rectangle, INT_MAX - INT_MIN, does not fit in an int.
        RECT clip{INT_MIN, INT_MIN, INT_MAX, INT_MAX};
        LayerBlendParams clipped;
        clipped.X = -10;
        clipped.Clip = &clip;
        CDIBPtr wide = MakePicture(bits, 16, 10);
        for (int col = 0; col < 16; ++col)
            for (int row = 0; row < 10; ++row)
                SetRGB(wide, col, row, col * 3, col * 3, col * 3);
        ASSERT_EQ(BlendLayerDIB(base, {}, wide, {}, &clipped, nullptr, nullptr), 1);
        // X = -10: the base's first column shows the layer's column 10.
        EXPECT_EQ(GetRGB(base, 0, 0)[0], 30);
        // The layer's last column, 15, lands here: 15 * 3 = 45.
        EXPECT_EQ(GetRGB(base, 5, 9)[0], 45);
    }
}

TEST(ConnectedComponents, CentreOfABlockAndDiagonalNeighbours)
{
    // The set cells (0, 0) and (1, 1) touch only at a corner, so Label(0) keeps them apart and
    // Label(1) joins them.
    const std::vector<std::int32_t> diagonal = {1, 0, 0, 1};
    CConnectedComponents four;
    ASSERT_EQ(four.SetBits(diagonal.data(), 2, 2), 1);
    ASSERT_EQ(four.Label(0), 1);
    EXPECT_EQ(four.GetComponentCount(), 2);
    CConnectedComponents eight;
    ASSERT_EQ(eight.SetBits(diagonal.data(), 2, 2), 1);
    ASSERT_EQ(eight.Label(1), 1);
    EXPECT_EQ(eight.GetComponentCount(), 1);

    const std::vector<std::int32_t> block(8, 1);
    CConnectedComponents cc;
    ASSERT_EQ(cc.SetBits(block.data(), 4, 2), 1);
    ASSERT_EQ(cc.Label(0), 1);
    ASSERT_NE(cc.GetComponent(1), nullptr);
    // Columns 0 to 3 and rows 0 to 1 have their middle at 1.5 and 0.5; the centre is rounded down.
    EXPECT_EQ(cc.GetComponent(1)->nCenterX, 1);
    EXPECT_EQ(cc.GetComponent(1)->nCenterY, 0);
}
