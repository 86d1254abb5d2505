/*
 * Checks PasteDIBRegion by cutting rectangles out of its result with CCrop and comparing them with
 * the pasted region and with the untouched target. Random pictures from different seeds make a
 * misplaced row or column show up. The cases cover several pixel depths, conversion to the
 * target's depth, rectangles partly or wholly outside, and pixels smaller than a byte.
 */
#include "imaging/PasteDIBRegion.h"

#include "UndoSupport.h"
#include "imaging/CCrop.h"

#include <gtest/gtest.h>

using namespace orquil::test;

namespace {

class PasteDIBRegionTest : public ImagingTest {};

// Crops through the same path for both sides of a comparison, so the two pictures have equal sizes
// and row layouts. The right and bottom edges of the rectangle are exclusive.
CDIBPtr Cut(const CDIBPtr& image, RECT rect)
{
    CCrop crop;
    CCropParams params;
    params.rect = rect;
    CDIBPtr output;
    return crop.Apply(output, image, params);
}

TEST_F(PasteDIBRegionTest, PutsTheRegionAtTheRectangleCountedFromTheTop)
{
    for (const int bits : {24, 64, 8}) {
        SCOPED_TRACE(bits);
        const CDIBPtr target = Picture(bits, 9, 6, 1);
        const CDIBPtr region = Picture(bits, 3, 2, 2);
        // Columns 4 to 6 and rows 1 to 2, exactly the 3 x 2 of the region.
        const RECT rect{4, 1, 7, 3};
        const CDIBPtr result = PasteDIBRegion(target, region, rect);
        ASSERT_TRUE(result.IsValid());
        EXPECT_FALSE(result == target);
        EXPECT_TRUE(SameBytes(Cut(result, rect), region));
        // Outside the rectangle nothing moved, and the target itself is untouched.
        EXPECT_TRUE(SameBytes(Cut(result, RECT{0, 0, 4, 6}), Cut(target, RECT{0, 0, 4, 6})));
        EXPECT_TRUE(SameBytes(Cut(result, RECT{0, 3, 9, 6}), Cut(target, RECT{0, 3, 9, 6})));
        // Shows that target and region differed in this place from the start; without that the
        // comparisons above would prove nothing.
        EXPECT_FALSE(SameBytes(Cut(target, rect), region));
    }
}

TEST_F(PasteDIBRegionTest, ConvertsTheRegionAndRefusesWhatMissesTheTarget)
{
    const CDIBPtr target = Picture(24, 8, 8, 1);
    const CDIBPtr grey = Picture(8, 2, 2, 3);
    const CDIBPtr converted = PasteDIBRegion(target, grey, RECT{0, 0, 2, 2});
    ASSERT_TRUE(converted.IsValid());
    EXPECT_EQ(converted->GetBitCount(), 24);
    BYTE bgr[3];
    // A grey value becomes equal colour bytes. The 8-bit picture fills only the first byte of g,
    // so that is the one compared.
    converted->GetPixel(bgr, 1, 1);
    BYTE g[3];
    grey->GetPixel(g, 1, 1);
    EXPECT_EQ(bgr[0], g[0]);
    EXPECT_EQ(bgr[1], g[0]);

    // Column 8 is the first one past a target 8 wide, so nothing overlaps and the result is an
    // empty handle, as it is when either picture is missing.
    EXPECT_FALSE(PasteDIBRegion(target, grey, RECT{8, 0, 10, 2}).IsValid());
    EXPECT_FALSE(PasteDIBRegion(target, CDIBPtr(), RECT{0, 0, 2, 2}).IsValid());
    EXPECT_FALSE(PasteDIBRegion(CDIBPtr(), grey, RECT{0, 0, 2, 2}).IsValid());
    // Partly outside: the part inside is pasted.
    const CDIBPtr clipped = PasteDIBRegion(target, Picture(24, 4, 4, 5), RECT{6, 6, 10, 10});
    ASSERT_TRUE(clipped.IsValid());
    EXPECT_TRUE(SameBytes(Cut(clipped, RECT{0, 0, 6, 8}), Cut(target, RECT{0, 0, 6, 8})));
}

TEST_F(PasteDIBRegionTest, OneAndFourBitRowsKeepTheirNeighbours)
{
    for (const int bits : {1, 4}) {
        SCOPED_TRACE(bits);
        CDIBPtr target = CDIBFactory::Acquire()->GetDIB(13, 3, bits);
        FillRandom(target, 7);
        CDIBPtr region = CDIBFactory::Acquire()->GetDIB(5, 2, bits);
        FillRandom(region, 8);
        // Starts in the middle of a byte at both depths. With 4 bits, columns 2 and 3 share a
        // byte, so the paste must change one half and keep the other.
        const RECT rect{3, 1, 8, 3};
        const CDIBPtr result = PasteDIBRegion(target, region, rect);
        ASSERT_TRUE(result.IsValid());
        ASSERT_EQ(region->GetPixelFormat(), target->GetPixelFormat());
        const CDIBPtr a = Cut(result, rect);
        // Five 1-bit pixels leave three spare bits in their byte, and SameBytes compares whole
        // bytes. The region is therefore cropped too, like the result.
        const CDIBPtr b = Cut(region, RECT{0, 0, 5, 2});
        ASSERT_TRUE(a.IsValid() && b.IsValid());
        EXPECT_EQ(int(a->GetScanLine(0)[0]), int(b->GetScanLine(0)[0]));
        EXPECT_EQ(int(a->GetScanLine(1)[0]), int(b->GetScanLine(1)[0]));
        EXPECT_TRUE(SameBytes(a, b));
        EXPECT_TRUE(SameBytes(Cut(result, RECT{0, 0, 3, 3}), Cut(target, RECT{0, 0, 3, 3})));
        EXPECT_TRUE(SameBytes(Cut(result, RECT{8, 0, 13, 3}), Cut(target, RECT{8, 0, 13, 3})));
    }
}

} // namespace
