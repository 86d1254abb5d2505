/*
 * Pins the memory layout of CDIB buffers and the way pixels are read back from them. Most tests
 * build a CDIB directly, with row blocks refused or forced, and compare stride, block sizes,
 * header and palette with values worked out by hand. Pixel coordinates count from the top of the
 * picture while scan lines count in memory order, so a test that mixes the two has to flip the
 * row. The last test goes through the factory instead, because a view's hold on its parent shows
 * in the factory's register.
 */
#include "ImagingTestSupport.h"

#include "imaging/CDIB.h"

#include <gtest/gtest.h>

#include <cstring>

using orquil::test::ImagingTest;

TEST(CDIBLayout, StrideIsDwordAlignedAndSixteenInRowBlocks)
{
    // Three 24-bit pixels take 9 bytes, which the contiguous layout rounds up to the next multiple
    // of 4, giving 12.
    CDIB contiguous(3, 5, 24, 0, nullptr, nullptr, false, CDIB::RowBlocksNever, 0);
    EXPECT_EQ(contiguous.GetStride(), 12u);
    EXPECT_TRUE(contiguous.IsContiguous());
    CDIB blocks(3, 5, 64, 0, nullptr, nullptr, false, CDIB::RowBlocksForced, 0);
    EXPECT_EQ(blocks.GetStride(), 32u); // 24 rounded up to 16
    CDIB narrow(2, 5, 48, 0, nullptr, nullptr, false, CDIB::RowBlocksForced, 0);
    EXPECT_EQ(narrow.GetStride(), 16u); // 12 rounded up to 16
    EXPECT_FALSE(narrow.IsContiguous());
}

TEST(CDIBLayout, RowBlocksOfFourMegabytes)
{
    // A row takes 1000 * 8 = 8000 bytes, and 4194304 / 8000 leaves room for 524 whole rows in a
    // block. Five such blocks hold 2620 rows, so the sixth holds the remaining 380.
    CDIB dib(1000, 3000, 64, 0, nullptr, nullptr, false, CDIB::RowBlocksForced, 0);
    ASSERT_TRUE(dib.HasRowBlocks());
    EXPECT_EQ(dib.GetStride(), 8000u);
    const auto& blocks = dib.GetRowBlocks();
    ASSERT_EQ(blocks.size(), 6u);
    EXPECT_EQ(blocks.front().rows, 524);
    EXPECT_EQ(blocks.back().rows, 380);
    for (const auto& block : blocks)
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.memory) % 16, 0u);
    // Rows 523 and 524 lie on either side of the first block boundary. Stepping from one to the
    // other by adding the stride would leave the first block.
    EXPECT_EQ(dib.GetScanLine(524), blocks[1].memory);
    EXPECT_EQ(dib.GetScanLine(523), blocks[0].memory + 523 * 8000);
    EXPECT_EQ(dib.GetScanLine(3000), nullptr);
    EXPECT_EQ(dib.GetScanLine(-1), nullptr);
}

TEST(CDIBLayout, HeaderAndPixelFormats)
{
    struct Case {
        int bits;
        bool grey;
        const RGBQUAD* palette;
        int colours;
        int format;
        DWORD compression;
    };
    const auto colour = orquil::test::ColourPalette(256);
    // Depth alone does not settle the format: 8 bits without a palette is grey, with one it is
    // PF_PALETTE8, and the grey flag changes 16 bits but not 64.
    const Case cases[] = {
        {1, false, nullptr, 0, PF_GREY1, BI_RGB},           {4, false, nullptr, 0, PF_GREY4, BI_RGB},
        {8, false, nullptr, 0, PF_GREY8, BI_RGB},           {8, false, colour.data(), 256, PF_PALETTE8, BI_RGB},
        {4, false, colour.data(), 16, PF_PALETTE4, BI_RGB}, {16, false, nullptr, 0, PF_RGB555, BI_RGB},
        {16, true, nullptr, 0, PF_GREY16, BI_GREY16},       {24, false, nullptr, 0, PF_RGB24, BI_RGB},
        {32, false, nullptr, 0, PF_RGB32, BI_RGB},          {48, false, nullptr, 0, PF_UNKNOWN, BI_RGB16},
        {64, true, nullptr, 0, PF_RGB64, BI_RGB16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        // The height is passed as -4 and must be reported as 4.
        CDIB dib(10, -4, c.bits, c.colours, c.palette, nullptr, c.grey, CDIB::RowBlocksNever, 0);
        EXPECT_EQ(dib.GetPixelFormat(), c.format);
        EXPECT_EQ(dib.GetHeader()->biCompression, c.compression);
        EXPECT_EQ(dib.GetHeight(), 4);
        EXPECT_EQ(dib.GetHeader()->biSize, 40u);
    }
}

TEST(CDIBLayout, GreyRampWithoutPalette)
{
    CDIB eight(2, 2, 8, 0, nullptr, nullptr, false, CDIB::RowBlocksNever, 0);
    ASSERT_EQ(eight.GetNumColors(), 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(eight.GetPalette()[i], (RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0}));
    CDIB one(2, 2, 1, 0, nullptr, nullptr, false, CDIB::RowBlocksNever, 0);
    EXPECT_EQ(one.GetPalette()[0], (RGBQUAD{0, 0, 0, 0}));
    EXPECT_EQ(one.GetPalette()[1], (RGBQUAD{255, 255, 255, 0}));
}

TEST(CDIBLayout, GetPixelByDepthAndOutside)
{
    CDIB dib24(4, 3, 24, 0, nullptr, nullptr, false, CDIB::RowBlocksNever, 0);
    dib24.SetPixel24(1, 0, RGB(10, 20, 30));
    // The nines make sure that all three bytes are really written; they come back blue first, so
    // red 10 lands in bgr[2].
    BYTE bgr[3] = {9, 9, 9};
    dib24.GetPixel(bgr, 1, 0);
    EXPECT_EQ(bgr[0], 30);
    EXPECT_EQ(bgr[1], 20);
    EXPECT_EQ(bgr[2], 10);
    // y counts from the top: row 0 is the last memory row.
    EXPECT_EQ(dib24.GetScanLine(2)[3], 30);
    // Column 4 is one past the last, and such a pixel reads as zero; the old contents of bgr do
    // not survive.
    dib24.GetPixel(bgr, 4, 0);
    EXPECT_EQ(bgr[0] | bgr[1] | bgr[2], 0);

    CDIB dib32(4, 3, 32, 0, nullptr, nullptr, false, CDIB::RowBlocksNever, 0);
    // At 32 bits GetPixel leaves the output alone, so callers must read that depth themselves.
    BYTE untouched[3] = {7, 7, 7};
    dib32.GetPixel(untouched, 0, 0);
    EXPECT_EQ(untouched[0], 7);

    CDIB dib64(2, 1, 64, 0, nullptr, nullptr, false, CDIB::RowBlocksNever, 0);
    // The words are stored red, green, blue. GetPixel hands out the high byte of each, 0x1234
    // giving 0x12, while raw receives all eight bytes unchanged.
    const WORD pixel[4] = {0x1234, 0x5678, 0x9ABC, 0xDEF0};
    std::memcpy(dib64.GetScanLine(0), pixel, 8);
    BYTE raw[8] = {};
    dib64.GetPixel(bgr, 0, 0, raw);
    EXPECT_EQ(bgr[2], 0x12);
    EXPECT_EQ(bgr[1], 0x56);
    EXPECT_EQ(bgr[0], 0x9A);
    EXPECT_EQ(std::memcmp(raw, pixel, 8), 0);
}

TEST_F(ImagingTest, ViewShowsAndKeepsParent)
{
    CDIBPtr parent = Factory().GetDIB(8, 8, 24);
    ASSERT_TRUE(parent);
    CDIBPtr view = Factory().GetDIBView(8, 4, 24, 0, nullptr, false, parent, 0);
    ASSERT_TRUE(view);
    EXPECT_NE(view, parent);
    view->GetScanLine(0)[0] = 77;
    EXPECT_EQ(parent->GetScanLine(0)[0], 77);
    // The plain pointer holds no reference and serves only as a key for IsRegistered; it must not
    // be dereferenced once the view is gone.
    CDIB* raw = parent.Get();
    parent = CDIBPtr();
    EXPECT_TRUE(Factory().IsRegistered(raw)); // kept alive by the view
    view = CDIBPtr();
    EXPECT_FALSE(Factory().IsRegistered(raw));
    EXPECT_EQ(Factory().GetRegisteredCount(), 0u);
}
