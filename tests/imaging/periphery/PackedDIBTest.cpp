/*
 * Checks that packed DIB blocks survive the way into a buffer and back without a changed byte,
 * both directly and through a DIB section, and that incomplete blocks give no buffer. Packed
 * builds the expected bytes, BlockOf puts them in global memory for the factory, and Bytes copies
 * a returned block out for comparison.
 */
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include "tests/imaging/ImagingTestSupport.h"
#include "tests/imaging/periphery/DibBlocks.h"

#include <cstring>
#include <vector>

namespace {

using PackedDIB = orquil::test::ImagingTest;

std::vector<BYTE> Bytes(HGLOBAL block)
{
    auto* p = static_cast<const BYTE*>(GlobalLock(block));
    // The vector takes the length from GlobalSize, so comparing it also checks the size of the
    // block.
    std::vector<BYTE> bytes(p, p + GlobalSize(block));
    GlobalUnlock(block);
    return bytes;
}

HGLOBAL BlockOf(const std::vector<BYTE>& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_FIXED, bytes.size());
    std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

// A packed DIB as the buffer writes it back: 40-byte header, table, rows.
std::vector<BYTE> Packed(int width, int height, int bits, int colors)
{
    BITMAPINFOHEADER header = orquil::test::InfoHeader(width, height, bits);
    header.biClrUsed = static_cast<DWORD>(colors);
    // Rows are padded: 5 pixels of 24 bits fill 15 bytes and take 16, so 3 rows need 48 and the
    // whole block is 88 bytes.
    header.biSizeImage = static_cast<DWORD>(DibStride(width, bits) * height);
    std::vector<BYTE> bytes(40 + 4 * colors + header.biSizeImage);
    std::memcpy(bytes.data(), &header, 40);
    // The pattern runs through the table's fourth bytes and the row padding too, so a round trip
    // that cleared either would be noticed.
    for (std::size_t i = 40; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i * 7 + 3);
    return bytes;
}

TEST_F(PackedDIB, RoundTripsByteForByte)
{
    for (const auto& [width, height, bits, colors] :
         std::vector<std::tuple<int, int, int, int>>{{5, 3, 24, 0}, {7, 2, 8, 256}, {9, 4, 1, 2}, {3, 3, 32, 0}}) {
        const std::vector<BYTE> original = Packed(width, height, bits, colors);
        CDIBPtr dib = Factory().GetDIBFromPackedDIB(BlockOf(original));
        ASSERT_TRUE(dib) << bits;
        HGLOBAL again = dib->CreatePackedDIB();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(Bytes(again), original) << bits;
        GlobalFree(again);

        // Through a DIB section as well.
        HBITMAP section = dib->CreateHBITMAP();
        ASSERT_NE(section, nullptr);
        HGLOBAL fromSection = PackedDIBFromBitmap(section);
        ASSERT_NE(fromSection, nullptr);
        std::vector<BYTE> sectionBytes = Bytes(fromSection);
        // The section's header keeps no image size.
        std::memcpy(sectionBytes.data() + 20, original.data() + 20, 4);
        EXPECT_EQ(sectionBytes, original) << bits;
        GlobalFree(fromSection);
        DeleteObject(section);
    }
    EXPECT_EQ(PackedDIBFromBitmap(nullptr), nullptr);
}

TEST_F(PackedDIB, RowBlocksArePackedRowByRow)
{
    // Must come before GetDIB, since it decides how the next buffer is laid out.
    Factory().SetRowBlocksAllowed(CDIB::RowBlocksForced);
    CDIBPtr dib = Factory().GetDIB(3, 5, 64);
    ASSERT_TRUE(dib);
    ASSERT_TRUE(dib->HasRowBlocks());
    orquil::test::FillRandom(dib, 4);
    HGLOBAL block = dib->CreatePackedDIB();
    ASSERT_NE(block, nullptr);
    const std::vector<BYTE> bytes = Bytes(block);
    // Three pixels of 8 bytes make 24 with no padding, so the block is 40 + 5 * 24 = 160 bytes.
    ASSERT_EQ(bytes.size(), 40 + 5 * DibStride(3, 64));
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(std::memcmp(bytes.data() + 40 + row * DibStride(3, 64), dib->GetScanLine(row), 24), 0);
    GlobalFree(block);
}

TEST_F(PackedDIB, DamagedBlocksGiveNoBuffer)
{
    std::vector<BYTE> cut = Packed(5, 3, 24, 0);
    // One byte short, 87 instead of 88, is enough for a refusal.
    cut.resize(cut.size() - 1);
    EXPECT_FALSE(Factory().GetDIBFromPackedDIB(BlockOf(cut)));
    // A colour count of 0 at 8 bits calls for 1024 table bytes, but the block ends after 48.
    std::vector<BYTE> table = Packed(2, 2, 8, 0); // 256 entries implied, none present
    EXPECT_FALSE(Factory().GetDIBFromPackedDIB(BlockOf(table)));
    EXPECT_FALSE(Factory().GetDIBFromPackedDIB(nullptr));
}

} // namespace
