/*
 * Draws lines and rectangles, copies blocks and reads pixels back, using DIB sections as targets
 * and sources. A helper creates each section, exposes its memory and deletes it when it goes out
 * of scope. Tests that draw select a section into a context and then look at its bytes. They
 * declare the sections before the contexts, so the contexts are destroyed first.
 */
#include "platform/gdi/CDC.h"
#include "platform/gdi/WinGdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Owns one bottom-up section, with the height passed on as a positive number. The bits belong to
// the section and end with its handle, so they are never freed separately.
struct Section {
    HBITMAP handle = nullptr;
    BYTE* bits = nullptr;
    int width = 0, height = 0, depth = 0;
    Section(int w, int h, int bpp, std::vector<RGBQUAD> table = {}) : width(w), height(h), depth(bpp)
    {
        // Room for a full 256-entry table at any depth, zeroed; biClrUsed tells how many entries
        // were really given.
        std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD));
        auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
        header->biSize = sizeof(BITMAPINFOHEADER);
        header->biWidth = w;
        header->biHeight = h;
        header->biPlanes = 1;
        header->biBitCount = static_cast<WORD>(bpp);
        header->biClrUsed = static_cast<DWORD>(table.size());
        if (!table.empty())
            std::memcpy(info.data() + sizeof(BITMAPINFOHEADER), table.data(), table.size() * sizeof(RGBQUAD));
        void* p = nullptr;
        handle = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS, &p, nullptr, 0);
        bits = static_cast<BYTE*>(p);
    }
    ~Section() { DeleteObject(handle); }
    // Pixel (x, y from the top) of a 24-bit section as 0xRRGGBB.
    unsigned At(int x, int y) const
    {
        // The top line is stored last: with height 8, y 1 is memory row 6. Bytes run blue, green,
        // red.
        const BYTE* p = bits + DibStride(width, 24) * static_cast<std::size_t>(height - 1 - y) + 3 * x;
        return (p[2] << 16) | (p[1] << 8) | p[0];
    }
};

TEST(GdiDrawing, LinesLeaveOutTheirEndAndRectanglesTheirRightAndBottom)
{
    Section target(8, 8, 24);
    CDC dc;
    dc.SelectObject(target.handle);
    HPEN red = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    HGDIOBJ previousPen = dc.SelectObject(red);
    EXPECT_EQ(previousPen, GetStockObject(BLACK_PEN));
    // LineTo starts from the position set here; the null says the old position isn't wanted.
    dc.MoveToEx(1, 1, nullptr);
    EXPECT_TRUE(dc.LineTo(5, 1));
    EXPECT_EQ(target.At(1, 1), 0xFF0000u);
    EXPECT_EQ(target.At(4, 1), 0xFF0000u);
    EXPECT_EQ(target.At(5, 1), 0u);

    dc.SelectObject(GetStockObject(BLACK_BRUSH));
    dc.SelectObject(GetStockObject(WHITE_PEN));
    // Covers columns 2 to 5 and rows 3 to 6, outlined with the selected pen and filled with the
    // selected brush.
    EXPECT_TRUE(dc.Rectangle(2, 3, 6, 7));
    EXPECT_EQ(target.At(2, 3), 0xFFFFFFu); // outline
    EXPECT_EQ(target.At(5, 6), 0xFFFFFFu);
    EXPECT_EQ(target.At(3, 4), 0u);        // inside, black brush
    EXPECT_EQ(target.At(6, 6), 0u);        // right edge left out
    dc.SelectObject(previousPen);
    // The red pen is no longer selected, so it can be deleted, once. Stock objects refuse
    // deletion.
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_FALSE(DeleteObject(red));
    EXPECT_FALSE(DeleteObject(static_cast<HPEN>(GetStockObject(BLACK_PEN))));
}

TEST(GdiDrawing, BitBltCopiesBetweenSections)
{
    Section source(4, 4, 32), target(4, 4, 24);
    // Top-left pixel of the bottom-up source is its last memory row.
    BYTE* topLeft = source.bits + DibStride(4, 32) * 3;
    // Blue 1, green 2, red 3, which At reports as 0x030201 once copied.
    topLeft[0] = 1, topLeft[1] = 2, topLeft[2] = 3;
    CDC from, to;
    from.SelectObject(source.handle);
    to.SelectObject(target.handle);
    EXPECT_TRUE(BitBlt(&to, 1, 2, 2, 2, &from, 0, 0, SRCCOPY));
    EXPECT_EQ(target.At(1, 2), 0x030201u);
    EXPECT_EQ(target.At(0, 0), 0u);
    // This raster operation code, unlike SRCCOPY, is refused.
    EXPECT_FALSE(BitBlt(&to, 0, 0, 1, 1, &from, 0, 0, 0x00EE0086));
}

TEST(GdiDrawing, GetDIBitsReadsHeaderAndPixels)
{
    // Table entries are blue first: entry 1 is blue 200, green 100, red 50.
    Section grey(3, 2, 8, {{10, 10, 10, 0}, {200, 100, 50, 0}});
    grey.bits[0] = 1; // bottom-left
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * 4);
    auto* header = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    header->biSize = sizeof(BITMAPINFOHEADER);
    // Without a pixel buffer the call only fills in the header. Each 3-byte row is padded to 4, so
    // the image size is 8.
    EXPECT_EQ(GetDIBits(nullptr, grey.handle, 0, 2, nullptr, reinterpret_cast<BITMAPINFO*>(info.data()),
                        DIB_RGB_COLORS),
              2);
    EXPECT_EQ(header->biBitCount, 8);
    EXPECT_EQ(header->biSizeImage, 8u);
    EXPECT_EQ(header->biClrUsed, 2u);

    header->biBitCount = 24;
    std::vector<BYTE> pixels(DibStride(3, 24) * 2);
    EXPECT_EQ(GetDIBits(nullptr, grey.handle, 0, 2, pixels.data(), reinterpret_cast<BITMAPINFO*>(info.data()),
                        DIB_RGB_COLORS),
              2);
    // The bottom row comes first, so pixel 0 is the one set to entry 1; byte 3 is the blue of its
    // neighbour, still entry 0.
    EXPECT_EQ(pixels[0], 200);
    EXPECT_EQ(pixels[2], 50);
    EXPECT_EQ(pixels[3], 10);
    // A 4-bit result is refused with 0 lines.
    header->biBitCount = 4;
    EXPECT_EQ(GetDIBits(nullptr, grey.handle, 0, 2, pixels.data(), reinterpret_cast<BITMAPINFO*>(info.data()),
                        DIB_RGB_COLORS),
              0);
}

} // namespace
