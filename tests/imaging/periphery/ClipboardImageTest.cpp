/*
 * Builds packed DIB blocks in memory and checks how DIBFromClipboardBlock turns them into buffers,
 * then takes the same kind of block through the Qt clipboard. Block joins header, table or masks,
 * and rows; Import passes the bytes on with their exact length, which is what lets a cut block be
 * told from a whole one. The blocks accepted here come back at 24, 16 or 8 bits with row 0 at the
 * bottom, the refused ones as an empty pointer. The clipboard test needs a QGuiApplication and
 * makes one if none exists.
 */
#include "imaging/ClipboardImage.h"

#include "tests/imaging/ImagingTestSupport.h"
#include "tests/imaging/periphery/DibBlocks.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include <cstring>
#include <vector>

namespace {

using ClipboardImage = orquil::test::ImagingTest;

// A packed DIB: header, then the extra bytes (colour table or masks), then the pixel rows.
std::vector<BYTE> Block(int width, int height, int bits, DWORD compression, const std::vector<BYTE>& extra,
                        const std::vector<BYTE>& pixels, DWORD clrUsed = 0)
{
    BITMAPINFOHEADER header = orquil::test::InfoHeader(width, height, bits);
    header.biCompression = compression;
    // Left at 0, this stands for the full table of the depth, 256 entries at 8 bits.
    header.biClrUsed = clrUsed;
    // Nothing checks that the extra bytes and rows fit the header, so a test can announce more
    // data than it appends.
    std::vector<BYTE> block(40);
    std::memcpy(block.data(), &header, 40);
    block.insert(block.end(), extra.begin(), extra.end());
    block.insert(block.end(), pixels.begin(), pixels.end());
    return block;
}

// Three DWORDs in the order red, green, blue, where BI_BITFIELDS expects them right after a
// 40-byte header.
std::vector<BYTE> Masks(DWORD red, DWORD green, DWORD blue)
{
    std::vector<BYTE> bytes(12);
    std::memcpy(bytes.data(), &red, 4);
    std::memcpy(bytes.data() + 4, &green, 4);
    std::memcpy(bytes.data() + 8, &blue, 4);
    return bytes;
}

CDIBPtr Import(const std::vector<BYTE>& block)
{
    return DIBFromClipboardBlock(block.data(), block.size());
}

TEST_F(ClipboardImage, ThirtyTwoBitBecomesTwentyFour)
{
    // 2 x 1, B G R X; with and without masks.
    const std::vector<BYTE> pixels = {10, 20, 30, 255, 40, 50, 60, 0};
    // The masks spell out the layout BI_RGB implies, so both blocks must give the same six bytes.
    // The fourth byte of a pixel is dropped whether it is 255 or 0.
    for (const auto& block : {Block(2, 1, 32, BI_RGB, {}, pixels),
                              Block(2, 1, 32, BI_BITFIELDS, Masks(0xFF0000, 0xFF00, 0xFF), pixels)}) {
        CDIBPtr dib = Import(block);
        ASSERT_TRUE(dib);
        EXPECT_EQ(dib->GetBitCount(), 24);
        EXPECT_EQ(dib->GetHeader()->biCompression, BI_RGB);
        const BYTE* row = dib->GetScanLine(0);
        EXPECT_EQ(std::vector<BYTE>(row, row + 6), (std::vector<BYTE>{10, 20, 30, 40, 50, 60}));
    }
}

TEST_F(ClipboardImage, Bitfields565Become555)
{
    // Pure green 0x07E0 keeps its top five bits; red 0xF800; 0x8410 with each channel at half.
    const std::vector<BYTE> pixels = {0xE0, 0x07, 0x00, 0xF8, 0x10, 0x84, 0, 0};
    // Three 16-bit pixels take 6 bytes; the two zeros at the end pad the row to 8. In 0x8410 green
    // is 32 of 63 and loses its lowest bit, giving 16 like red and blue.
    CDIBPtr dib = Import(Block(3, 1, 16, BI_BITFIELDS, Masks(0xF800, 0x07E0, 0x001F), pixels));
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->GetBitCount(), 16);
    EXPECT_EQ(dib->GetHeader()->biCompression, BI_RGB);
    const BYTE* row = dib->GetScanLine(0);
    auto at = [&](int x) { return row[2 * x] | (row[2 * x + 1] << 8); };
    EXPECT_EQ(at(0), 0x03E0);
    EXPECT_EQ(at(1), 0x7C00);
    EXPECT_EQ(at(2), (16 << 10) | (16 << 5) | 16);
}

TEST_F(ClipboardImage, EightBitKeepsItsTableAndTopDownRowsAreTurned)
{
    std::vector<BYTE> table(256 * 4);
    // Blue rises while green falls, so shifted entries or swapped channels would show in the
    // comparison.
    for (int i = 0; i < 256; ++i) {
        table[4 * i] = static_cast<BYTE>(i);
        table[4 * i + 1] = static_cast<BYTE>(255 - i);
        table[4 * i + 2] = 7;
    }
    // Two rows of 4 pixels; stored top-down (negative height).
    CDIBPtr dib = Import(Block(4, -2, 8, BI_RGB, table, {1, 2, 3, 4, 5, 6, 7, 8}));
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->GetBitCount(), 8);
    ASSERT_EQ(dib->GetNumColors(), 256);
    EXPECT_EQ(std::memcmp(dib->GetPalette(), table.data(), table.size()), 0);
    EXPECT_EQ(dib->GetScanLine(1)[0], 1); // top row
    EXPECT_EQ(dib->GetScanLine(0)[0], 5);
}

TEST_F(ClipboardImage, DamagedBlocksAreRefused)
{
    const std::vector<BYTE> row4 = {0, 0, 0, 0};
    struct Case {
        const char* what;
        std::vector<BYTE> block;
    };
    // Apart from the short header, the blocks break one rule at a time. The run-length block has
    // its full 1024-byte table, so its compression alone must get it refused, and the huge width
    // would overflow a 32-bit row size.
    std::vector<Case> cases = {
        {"short header", std::vector<BYTE>(20)},
        {"rows missing", Block(1, 2, 32, BI_RGB, {}, row4)},
        {"run-length", Block(1, 1, 8, 1, std::vector<BYTE>(1024), row4)},
        {"zero mask", Block(2, 1, 16, BI_BITFIELDS, Masks(0xF800, 0, 0x1F), row4)},
        {"depth 7", Block(1, 1, 7, BI_RGB, {}, row4)},
        {"colours beyond depth", Block(1, 1, 1, BI_RGB, std::vector<BYTE>(12), row4, 3)},
        {"colour table cut", Block(1, 1, 8, BI_RGB, std::vector<BYTE>(100), {})},
        {"huge width", Block(0x7FFFFFFF, 1, 32, BI_RGB, {}, row4)},
        {"zero height", Block(1, 0, 32, BI_RGB, {}, row4)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(Import(c.block)) << c.what;
}

TEST_F(ClipboardImage, FromTheClipboard)
{
    // QGuiApplication keeps a reference to argc and uses argv as long as it lives, so these must
    // outlast the test body.
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
    QClipboard* clipboard = QGuiApplication::clipboard();

    // A BMP file's block after its 14-byte file header wins over the image.
    auto* both = new QMimeData;
    std::vector<BYTE> block = Block(1, 1, 24, BI_RGB, {}, {1, 2, 3, 0});
    QByteArray bmp(14, '\0');
    bmp.append(reinterpret_cast<const char*>(block.data()), static_cast<qsizetype>(block.size()));
    both->setData("image/bmp", bmp);
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(QColor(200, 100, 50));
    both->setImageData(image);
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    clipboard->setMimeData(both);
    ASSERT_TRUE(IsClipboardImageAvailable());
    CDIBPtr dib = GetDIBFromClipboard();
    ASSERT_TRUE(dib);
    // The block is one pixel wide and the image two, so the width tells which of them was read.
    EXPECT_EQ(dib->GetWidth(), 1);
    EXPECT_EQ(dib->GetScanLine(0)[2], 3);

    // Replaces the earlier contents, BMP bytes included, which leaves the image as the one source.
    clipboard->setImage(image);
    dib = GetDIBFromClipboard();
    ASSERT_TRUE(dib);
    EXPECT_EQ(dib->GetWidth(), 2);
    EXPECT_EQ(dib->GetBitCount(), 24);
    EXPECT_EQ(dib->GetScanLine(1)[0], 50);
    EXPECT_EQ(dib->GetScanLine(1)[2], 200);

    clipboard->setText("text only");
    EXPECT_FALSE(IsClipboardImageAvailable());
    EXPECT_FALSE(GetDIBFromClipboard());
}

} // namespace
