/*
 * Feeds short hand-written rows to the converters and compares the bytes they write, then turns
 * small DIB sections and compares their pixels. The rows cover nearest-pixel scaling, unpacking
 * and packing of 1 and 4-bit pixels, colour conversion, and CMYK in two memory layouts. For the
 * turns, MakeSection makes a patterned section and PixelsOf reads it back without padding, so that
 * two sections can be compared as plain byte vectors. The caller owns the sections and deletes
 * them with DeleteObject.
 */
#include "ImagingTestSupport.h"

#include "imaging/filters/adjust/RowConverters.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

TEST(RowConverters, ScalersTakeTheNearestPixelByDepth)
{
    struct Case {
        int bits;
        std::vector<BYTE> source;
        int sourceCount, destinationCount;
        std::vector<BYTE> expected;
    };
    // Destination pixel i is expected from source pixel i * sourceCount / destinationCount, cut
    // down: for 3 to 7, pixel 5 reads 15 / 7 = 2, the value 30. The 1-bit rows differ: 8 to 4
    // takes the second bit of each pair, and 2 to 5 writes just the two source bits.
    const Case cases[] = {
        {8, {10, 20, 30, 40}, 4, 2, {10, 30}},
        {8, {10, 20, 30, 40}, 4, 4, {10, 20, 30, 40}},
        {8, {10, 20, 30}, 3, 7, {10, 10, 10, 20, 20, 30, 30}},
        {16, {1, 2, 3, 4, 5, 6, 7, 8}, 4, 2, {1, 2, 5, 6}},
        {24, {1, 2, 3, 4, 5, 6}, 2, 3, {1, 2, 3, 1, 2, 3, 4, 5, 6}},
        {4, {0x12, 0x34}, 4, 2, {0x13}},
        {1, {0b01010101}, 8, 4, {0b11110000}}, // bits 1, 3, 5 and 7
        {1, {0b10000000}, 2, 5, {0b10000000}}, // never enlarges
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << " " << c.sourceCount << " -> " << c.destinationCount);
        // 0xAA occurs in none of the expected rows, so a byte left unwritten shows up.
        std::vector<BYTE> out(c.expected.size(), 0xAA);
        ASSERT_EQ(ScaleRowNearest(c.source.data(), c.sourceCount, out.data(), c.destinationCount, c.bits), 1);
        EXPECT_EQ(out, c.expected);
    }
    BYTE row[4] = {1, 2, 3, 4}, out[4] = {9, 9, 9, 9};
    for (int bits : {0, 2, 12, 48})
        EXPECT_EQ(ScaleRowNearest(row, 4, out, 4, bits), 0) << bits;
    EXPECT_EQ(ScaleRowNearest(row, 0, out, 4, 8), 0);
    // Still 9 after the refused calls: a refusal must not write to the output.
    EXPECT_EQ(out[0], 9);
}

TEST(RowConverters, ExpandAndPackRows)
{
    // 0x7FFF in little-endian order: each 5-bit channel is 31, and 31 * 8 = 248, since the three
    // low bits stay 0.
    BYTE word[2] = {0xFF, 0x7F};
    BYTE rgb[3] = {};
    ConvertRow555To24(word, rgb, 1);
    EXPECT_EQ((std::array<BYTE, 3>{rgb[0], rgb[1], rgb[2]}), (std::array<BYTE, 3>{248, 248, 248}));

    // Nine pixels expanded in place: the first bit's value comes first.
    BYTE inPlace[9] = {0b10110010, 0b10000000};
    // In place, the work has to run from the last pixel to the first: writing pixel 0 first would
    // overwrite byte 0, which still holds the bits of pixels 1 to 7. The buffer is as long as the
    // expanded row.
    ExpandRow1To8(inPlace, inPlace, 9, 0, 1);
    EXPECT_EQ(std::vector<BYTE>(inPlace, inPlace + 9), (std::vector<BYTE>{1, 0, 1, 1, 0, 0, 1, 0, 1}));
    BYTE packed[2] = {};
    // Packing is the way back; the seven bits after the ninth pixel have to be 0.
    PackRow8To1(inPlace, packed, 9);
    EXPECT_EQ(packed[0], 0b10110010);
    EXPECT_EQ(packed[1], 0b10000000);

    // The high nibble is the left pixel. The low nibble of 0x70 is padding, and the third byte is
    // room for the expanded row.
    BYTE nibbles[3] = {0x1F, 0x70};
    ExpandRow4To8(nibbles, nibbles, 3);
    EXPECT_EQ(std::vector<BYTE>(nibbles, nibbles + 3), (std::vector<BYTE>{1, 15, 7}));
    BYTE packed4[2] = {};
    PackRow8To4(nibbles, packed4, 3);
    EXPECT_EQ(packed4[0], 0x1F);
    EXPECT_EQ(packed4[1], 0x70);

    // RGBQUAD stores blue, green, red and a spare byte, and the 24-bit output takes the first
    // three in that order.
    const RGBQUAD palette[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
    BYTE index[1] = {0b01000000};
    BYTE out[6] = {};
    ExpandRow1To24(index, out, 2, palette);
    EXPECT_EQ(std::vector<BYTE>(out, out + 6), (std::vector<BYTE>{1, 2, 3, 4, 5, 6}));
    // 99 marks the fourth byte of each pixel, which must not reach the output.
    const BYTE quad[8] = {7, 8, 9, 99, 10, 11, 12, 99};
    CopyRow32To24(quad, out, 2);
    EXPECT_EQ(std::vector<BYTE>(out, out + 6), (std::vector<BYTE>{7, 8, 9, 10, 11, 12}));
}

TEST(RowConverters, CMYKRowsToColour)
{
    CMYKTable table;
    BuildCMYKTable(&table);
    ASSERT_TRUE(table);
    // One pixel without ink and one of full black, the four inks side by side. Full ink is
    // expected as 1, not 0.
    const BYTE inks[8] = {0, 0, 0, 0, 0, 0, 0, 255};
    BYTE out[6] = {};
    ConvertCMYKRowToBGR(table.get(), inks, out, 2, 0, 0);
    EXPECT_EQ(std::vector<BYTE>(out, out + 6), (std::vector<BYTE>{255, 255, 255, 1, 1, 1}));
    const BYTE planes[8] = {255, 0, 0, 0, 0, 0, 0, 0}; // two pixels: full cyan, nothing
    // With the last argument 1 the inks are read as four planes of two bytes. Cyan takes away red,
    // the third byte in blue, green, red order.
    ConvertCMYKRowToBGR(table.get(), planes, out, 2, 0, 1);
    EXPECT_EQ(std::vector<BYTE>(out, out + 6), (std::vector<BYTE>{255, 255, 1, 255, 255, 255}));
    ConvertCMYKRowToBGR(table.get(), inks, out, 2, 1, 0); // inverted: no ink becomes full ink
    EXPECT_EQ(out[0], 1);
    FreeCMYKTable(&table);
    EXPECT_FALSE(table);
}

namespace {

HBITMAP MakeSection(int width, int height, int bits, const RGBQUAD* palette, int colours)
{
    // A 40-byte header followed by four bytes per colour. The vector starts zeroed, which leaves
    // biCompression at BI_RGB, and the positive height set below makes a bottom-up section.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 4 * static_cast<std::size_t>(colours));
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    header->biSize = 40;
    header->biWidth = width;
    header->biHeight = height;
    header->biPlanes = 1;
    header->biBitCount = static_cast<WORD>(bits);
    header->biClrUsed = static_cast<DWORD>(colours);
    if (colours)
        std::memcpy(info.data() + 40, palette, 4 * static_cast<std::size_t>(colours));
    void* pixels = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &pixels,
                                       nullptr, 0);
    // Rows are rounded up to four bytes: 5 pixels of 24 bits take 15 bytes and a stride of 16.
    const std::size_t stride = ((static_cast<std::size_t>(width) * bits + 31) / 32) * 4;
    // pixels stays null when the section cannot be made, and the loop is skipped. Since 37 is odd,
    // the pattern repeats no value within 256 bytes, so a misplaced pixel is noticed.
    for (std::size_t i = 0; pixels && i < stride * height; ++i)
        static_cast<BYTE*>(pixels)[i] = static_cast<BYTE>(i * 37 + 11);
    return section;
}

// Returns the rows in memory order, so two sections compare equal only when their rows are also
// stored in the same vertical direction. The row length is cut to whole bytes, which suits 8, 16
// and 24 bits but would drop the ninth pixel of a 1-bit row.
std::vector<BYTE> PixelsOf(HBITMAP section)
{
    DIBSECTION d{};
    GetObject(section, sizeof d, &d);
    const BYTE* bits = static_cast<const BYTE*>(d.dsBm.bmBits);
    const std::size_t rowBytes = static_cast<std::size_t>(d.dsBmih.biWidth) * d.dsBmih.biBitCount / 8;
    const std::size_t stride = ((static_cast<std::size_t>(d.dsBmih.biWidth) * d.dsBmih.biBitCount + 31) / 32) * 4;
    std::vector<BYTE> pixels;
    for (int y = 0; y < std::abs(d.dsBmih.biHeight); ++y)
        pixels.insert(pixels.end(), bits + y * stride, bits + y * stride + rowBytes);
    return pixels;
}

} // namespace

TEST(RowConverters, QuarterTurnsOfSections)
{
    const auto palette = orquil::test::ColourPalette(256);
    for (int bits : {8, 16, 24}) {
        SCOPED_TRACE(bits);
        HBITMAP source = MakeSection(5, 3, bits, palette.data(), bits == 8 ? 256 : 0);
        ASSERT_TRUE(source);
        HBITMAP quarter = RotateBitmapQuarter(source, palette.data(), 90);
        ASSERT_TRUE(quarter);
        DIBSECTION d{};
        // GetObject fills and reports a whole DIBSECTION only for a DIB section, so this also
        // checks the kind of bitmap returned.
        ASSERT_EQ(GetObject(quarter, sizeof d, &d), static_cast<int>(sizeof d));
        EXPECT_EQ(d.dsBmih.biWidth, 3);
        EXPECT_EQ(d.dsBmih.biHeight, 5);
        // Two quarter turns have to equal one half turn, and a turn by -90 has to undo one by 90.
        HBITMAP twice = RotateBitmapQuarter(quarter, palette.data(), 90);
        HBITMAP half = RotateBitmapQuarter(source, palette.data(), 180);
        ASSERT_TRUE(twice && half);
        EXPECT_EQ(PixelsOf(twice), PixelsOf(half));
        HBITMAP back = RotateBitmapQuarter(quarter, palette.data(), -90);
        ASSERT_TRUE(back);
        EXPECT_EQ(PixelsOf(back), PixelsOf(source));
        for (HBITMAP b : {source, quarter, twice, half, back})
            DeleteObject(b);
    }
    HBITMAP grey = MakeSection(4, 4, 8, palette.data(), 256);
    EXPECT_FALSE(RotateBitmapQuarter(grey, palette.data(), 0));
    EXPECT_FALSE(RotateBitmapQuarter(grey, palette.data(), 45));
    EXPECT_FALSE(RotateBitmapQuarter(grey, nullptr, 90)) << "an indexed section needs its palette";
    EXPECT_FALSE(RotateBitmapQuarter(nullptr, palette.data(), 90));
    // Nine pixels spill into a second byte. A 1-bit section is refused for the quarter turn but
    // accepted for the half turn.
    HBITMAP mono = MakeSection(9, 2, 1, palette.data(), 2);
    EXPECT_FALSE(RotateBitmapQuarter(mono, palette.data(), 90));
    HBITMAP monoHalf = RotateBitmapQuarter(mono, palette.data(), 180);
    ASSERT_TRUE(monoHalf);
    HBITMAP monoBack = RotateBitmapQuarter(monoHalf, palette.data(), 180);
    ASSERT_TRUE(monoBack);
    // The padding bits past pixel 9 are not part of the picture: compare pixel by pixel.
    DIBSECTION a{}, b{};
    GetObject(mono, sizeof a, &a);
    GetObject(monoBack, sizeof b, &b);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 9; ++x) {
            // A row of 9 bits has a stride of 4 bytes. Pixel x is bit 7 - (x & 7) of byte x >> 3,
            // so pixel 8 is the top bit of byte 1.
            const BYTE* ra = static_cast<const BYTE*>(a.dsBm.bmBits) + y * 4;
            const BYTE* rb = static_cast<const BYTE*>(b.dsBm.bmBits) + y * 4;
            EXPECT_EQ((ra[x >> 3] >> (7 - (x & 7))) & 1, (rb[x >> 3] >> (7 - (x & 7))) & 1) << x << " " << y;
        }
    for (HBITMAP h : {grey, mono, monoHalf, monoBack})
        DeleteObject(h);
}
