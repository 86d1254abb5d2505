/*
 * Checks that blitting clips an overlay to its destination and that pasting works on a converted
 * copy. The 24-bit tests use pictures whose pixels carry their own coordinates and a tag, so a
 * wrong offset shows up as a wrong number and the tag tells which picture a pixel came from.
 * Coordinates count from the top, while the rows lie bottom-up in memory.
 */
#include "ImagingTestSupport.h"

#include "imaging/FastScaling.h"

#include <gtest/gtest.h>

#include <cstring>

using orquil::test::ImagingTest;

namespace {

class CropPasteTest : public ImagingTest {
protected:
    // A 24-bit picture whose pixel at (x, y from the top) is (x, y, tag).
    CDIBPtr Numbered(int width, int height, BYTE tag)
    {
        CDIBPtr dib = Factory().GetDIB(width, height, 24);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Picture row 0 is the last row in memory. Coordinates are cut to a byte, so they
                // stay unique only up to 256 pixels a side.
                BYTE* p = dib->GetScanLine(height - 1 - y) + 3 * x;
                p[0] = static_cast<BYTE>(x);
                p[1] = static_cast<BYTE>(y);
                p[2] = tag;
            }
        return dib;
    }
    static const BYTE* At(const CDIBPtr& dib, int x, int y)
    {
        return dib->GetScanLine(dib->GetHeight() - 1 - y) + 3 * x;
    }
};

std::uint64_t Packed(int x, int y)
{
    // x fills the low half and y the high half. Going through 32 bits first matters for negative
    // values: a sign-extended x of -5 would set every bit of y's half.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) << 32) | static_cast<std::uint32_t>(x);
}

TEST_F(CropPasteTest, BlitAtANegativePositionDropsTheFirstRowsAndColumns)
{
    const CDIBPtr destination = Numbered(8, 8, 1);
    const CDIBPtr overlay = Numbered(10, 10, 2);
    // With the 10x10 overlay starting at -5, its pixels 5 to 9 land on destination 0 to 4 on both
    // axes.
    BlitDIBAt(destination, overlay, Packed(-5, -5));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const BYTE* p = At(destination, x, y);
            if (x < 5 && y < 5) {
                ASSERT_EQ(p[2], 2);
                ASSERT_EQ(p[0], x + 5);
                ASSERT_EQ(p[1], y + 5);
            } else {
                ASSERT_EQ(p[2], 1) << x << "," << y;
            }
        }
}

TEST_F(CropPasteTest, BlitPastTheRightEdgeWritesTheLastColumnOnly)
{
    const CDIBPtr destination = Numbered(6, 3, 1);
    const CDIBPtr overlay = Numbered(4, 2, 2);
    // Overlay columns 0 and 1 land on destination columns 4 and 5, and columns 2 and 3 are clipped
    // away. Its two rows land on rows 1 and 2.
    BlitDIBAt(destination, overlay, Packed(4, 1));
    EXPECT_EQ(At(destination, 3, 1)[2], 1);
    EXPECT_EQ(At(destination, 4, 1)[2], 2);
    EXPECT_EQ(At(destination, 5, 2)[2], 2);
    EXPECT_EQ(At(destination, 5, 2)[0], 1);
    EXPECT_EQ(At(destination, 5, 0)[2], 1);
    // Wholly outside: nothing changes.
    const CDIBPtr before = Factory().CopyDIB(destination);
    // One position lies beyond each edge: right, bottom, left and top. At x = -5 the four columns
    // end at -2.
    for (std::uint64_t far : {Packed(6, 0), Packed(0, 3), Packed(-5, 0), Packed(0, -3)}) {
        BlitDIBAt(destination, overlay, far);
        EXPECT_EQ(std::memcmp(destination->GetBits(), before->GetBits(), destination->GetImageSize()), 0);
    }
}

TEST_F(CropPasteTest, OneAndFourBitBlitsSetAndClearSinglePixels)
{
    CDIBPtr dest1 = Factory().GetDIB(16, 1, 1);
    dest1->GetScanLine(0)[0] = 0xFF;
    dest1->GetScanLine(0)[1] = 0x00;
    CDIBPtr over1 = Factory().GetDIB(4, 1, 1);
    over1->GetScanLine(0)[0] = 0x50; // 0 1 0 1
    // The overlay starts at bit 0 but lands at bit 6, so its four pixels straddle two destination
    // bytes.
    BlitDIB(dest1, over1, RECT{6, 0, 10, 1});
    EXPECT_EQ(dest1->GetScanLine(0)[0], 0xFD); // pixels 6, 7 become 0, 1
    EXPECT_EQ(dest1->GetScanLine(0)[1], 0x40); // pixels 8, 9 become 0, 1

    CDIBPtr dest4 = Factory().GetDIB(6, 1, 4);
    const BYTE nibbles[3] = {0x12, 0x34, 0x56};
    std::memcpy(dest4->GetScanLine(0), nibbles, 3);
    CDIBPtr over4 = Factory().GetDIB(2, 1, 4);
    over4->GetScanLine(0)[0] = 0xAB;
    BlitDIB(dest4, over4, RECT{1, 0, 3, 1});
    EXPECT_EQ(dest4->GetScanLine(0)[0], 0x1A);
    EXPECT_EQ(dest4->GetScanLine(0)[1], 0xB4);
    EXPECT_EQ(dest4->GetScanLine(0)[2], 0x56);
}

TEST_F(CropPasteTest, PasteCopiesTheBaseAndConvertsTheOverlay)
{
    const CDIBPtr base = Numbered(6, 4, 1);
    CDIBPtr grey = Factory().GetGreyDIB(2, 2);
    std::memset(grey->GetBits(), 200, grey->GetImageSize());
    const CDIBPtr pasted = PasteDIB(base, grey, RECT{1, 1, 3, 3});
    ASSERT_TRUE(pasted);
    EXPECT_NE(pasted.Get(), base.Get());
    EXPECT_EQ(pasted->GetBitCount(), 24);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(At(pasted, 2, 2)[c], 200);
    // The rectangle's right edge is exclusive, so column 3 keeps the base's tag.
    EXPECT_EQ(At(pasted, 3, 2)[2], 1);
    EXPECT_EQ(At(base, 2, 2)[2], 1); // the base itself is untouched

    EXPECT_FALSE(PasteDIB(CDIBPtr(), grey, RECT{0, 0, 2, 2}));
    EXPECT_FALSE(PasteDIB(base, CDIBPtr(), RECT{0, 0, 2, 2}));
    // A blit between depths copies nothing rather than read past the overlay's rows.
    const CDIBPtr before = Factory().CopyDIB(base);
    BlitDIB(base, grey, RECT{0, 0, 2, 2});
    EXPECT_EQ(std::memcmp(base->GetBits(), before->GetBits(), base->GetImageSize()), 0);
}

} // namespace
