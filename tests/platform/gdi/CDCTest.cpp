/*
 * Draws through CDC and then checks the resulting pixels in memory. A context gets its target in
 * one of two ways: from a QImage or QPainter passed to its constructor, or from a DIB section
 * selected into it, whose bits the test reads directly. Row order matters throughout: a positive
 * biHeight stores the bottom line first, a negative one the top line first, so the tests convert
 * between device rows and memory rows. Sections are deleted by the test that creates them.
 */
#include "platform/gdi/CDC.h"
#include "platform/gdi/WinGdi.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cstring>
#include <vector>

namespace {

// A 24-bit source picture that owns its pixels, with the header describing them. A negative height
// makes it top-down.
struct Dib24 {
    BITMAPINFO info{};
    std::vector<BYTE> bits;
    Dib24(int width, int height)
    {
        info.bmiHeader.biSize = 40;
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        // Rows are padded to a multiple of four bytes: a width of 3 needs 9 bytes and takes 12, so
        // two rows take 24. The height's sign gives only the row order and is dropped for the
        // size.
        bits.assign(DibStride(width, 24) * static_cast<std::size_t>(height < 0 ? -height : height), 0);
    }
    // The row counts in storage order, not from the top of the picture. The result points at the
    // blue byte, with green and red after it; at width 3, Pixel(1, 1) is byte 12 + 3 = 15.
    BYTE* Pixel(int x, int memoryRow)
    {
        return bits.data() + memoryRow * DibStride(info.bmiHeader.biWidth, 24) + 3 * x;
    }
};

} // namespace

TEST(CDC, SetDIBitsToDeviceCopiesBottomUpAndTopDownRows)
{
    for (int sign : {1, -1}) {
        Dib24 dib(3, 2 * sign);
        dib.Pixel(0, 0)[2] = 200; // memory row 0
        QImage image(5, 4, QImage::Format_RGB32);
        image.fill(0);
        CDC dc(&image);
        // The result is the number of lines copied. The picture lands on image rows 1 and 2, which
        // is why 3 - y below names the other of the two.
        EXPECT_EQ(dc.SetDIBitsToDevice(1, 1, 3, 2, 0, 0, 0, 2, dib.bits.data(), &dib.info, DIB_RGB_COLORS), 2);
        // Bottom-up: memory row 0 is the lower line; top-down: the upper one.
        const int y = sign > 0 ? 2 : 1;
        EXPECT_EQ(qRed(image.pixel(1, y)), 200);
        EXPECT_EQ(qRed(image.pixel(1, 3 - y)), 0);
    }
}

TEST(CDC, RefusesUnreadableLayoutsAndStretches)
{
    Dib24 dib(2, 2);
    dib.info.bmiHeader.biCompression = 7;
    QImage image(4, 4, QImage::Format_RGB32);
    CDC dc(&image);
    EXPECT_EQ(dc.SetDIBitsToDevice(0, 0, 2, 2, 0, 0, 0, 2, dib.bits.data(), &dib.info, DIB_RGB_COLORS), 0);
    // With the unknown compression value no lines were copied; restoring BI_RGB lets the stretch
    // below succeed with the same header.
    dib.info.bmiHeader.biCompression = BI_RGB;
    // Every byte is 90, so each stretched pixel must be 90 whatever the row order or the blending
    // between pixels.
    std::memset(dib.bits.data(), 90, dib.bits.size());
    // The setter returns the previous mode, here a new context's default. An unknown mode is
    // answered with 0.
    EXPECT_EQ(dc.SetStretchBltMode(HALFTONE), BLACKONWHITE);
    EXPECT_EQ(dc.SetStretchBltMode(99), 0);
    // The result counts source lines, 2, not the 4 lines drawn. The far corner (3, 3) shows that
    // the stretch reached the whole destination.
    EXPECT_EQ(dc.StretchDIBits(0, 0, 4, 4, 0, 0, 2, 2, dib.bits.data(), &dib.info, DIB_RGB_COLORS, SRCCOPY), 2);
    EXPECT_EQ(qBlue(image.pixel(3, 3)), 90);
}

TEST(DIBSections, StaleHandlesFailCleanly)
{
    Dib24 dib(4, 4);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &dib.info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(section, nullptr);
    ASSERT_NE(bits, nullptr);
    DIBSECTION ds;
    // On success GetObject returns the number of bytes filled in, and the bits it reports are the
    // same memory CreateDIBSection handed out.
    ASSERT_EQ(GetObject(section, sizeof ds, &ds), static_cast<int>(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBmih.biWidth, 4);
    EXPECT_EQ(DeleteObject(section), TRUE);
    // The handle value is now stale: a second delete and a query must both report failure.
    EXPECT_EQ(DeleteObject(section), FALSE);
    EXPECT_EQ(GetObject(section, sizeof ds, &ds), 0);
}

TEST(CDC, EllipseOnABottomUpSectionWithAWorldTransform)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = 20;
    info.bmiHeader.biHeight = 10;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_TRUE(section);
    // A white ground, so that whatever the black brush and pen touch reads as 0.
    std::memset(bits, 0xFF, DibStride(20, 24) * 10);
    // Reading the blue byte is enough, since only black and white occur here. The row is a memory
    // row, counted from the bottom of the picture.
    const auto grey = [&](int x, int memoryRow) {
        return static_cast<const BYTE*>(bits)[memoryRow * DibStride(20, 24) + 3 * x];
    };

    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_EQ(dc.SelectObject(section), nullptr);
    EXPECT_NE(dc.SelectStockObject(BLACK_BRUSH), nullptr); // the default white brush comes back
    XFORM shift;
    shift.eDx = 10;
    EXPECT_FALSE(dc.SetWorldTransform(&shift)); // only in the advanced mode
    EXPECT_EQ(dc.SetGraphicsMode(GM_ADVANCED), GM_COMPATIBLE);
    // An unknown mode returns 0 and must leave the advanced mode in place, or the
    // SetWorldTransform after it would fail.
    EXPECT_EQ(dc.SetGraphicsMode(7), 0);
    ASSERT_TRUE(dc.SetWorldTransform(&shift));
    // Device rows 0..3 are the section's top rows: memory rows 9..6. Shifted 10 to the right.
    ASSERT_TRUE(dc.Ellipse(0, 0, 8, 3));
    // Memory row 8 is device row 1, and x 14 less the shift of 10 is 4, so this is the middle of
    // the 8 by 3 box. Memory row 2 is device row 7, well below it.
    EXPECT_EQ(grey(14, 8), 0);   // filled (or outlined) near the centre
    EXPECT_EQ(grey(4, 8), 255);  // where it would be unshifted
    EXPECT_EQ(grey(14, 2), 255); // the bottom rows stay
    XFORM back;
    ASSERT_TRUE(dc.GetWorldTransform(&back));
    EXPECT_EQ(back.eDx, 10.0f);

    EXPECT_EQ(dc.SelectObject(nullptr), nullptr);
    EXPECT_EQ(GetStockObject(99), nullptr);
    EXPECT_TRUE(DeleteObject(section));
}

TEST(CDC, FillsArcsAndPolylinesOnAGreySection)
{
    // BITMAPINFO itself has room for one colour entry, so header and 256 entries are allocated as
    // zeroed bytes and freed below as the same byte array.
    BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(new BYTE[sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)]());
    info->bmiHeader.biSize = 40;
    info->bmiHeader.biWidth = 16;
    info->bmiHeader.biHeight = 12;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 8;
    // Entry i is grey level i, so a byte in the section is both colour index and brightness, and
    // the checks can compare it with 0 and 255.
    for (int i = 0; i < 256; ++i)
        info->bmiColors[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0};
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    delete[] reinterpret_cast<BYTE*>(info);
    ASSERT_TRUE(section);
    const std::size_t stride = DibStride(16, 8);
    // Device row r is memory row 11 - r of the bottom-up section.
    const auto at = [&](int x, int deviceRow) { return static_cast<const BYTE*>(bits)[(11 - deviceRow) * stride + x]; };
    const auto clear = [&] { std::memset(bits, 0, stride * 12); };

    CDC dc;
    dc.SelectObject(section);
    ASSERT_EQ(dc.GetCurrentBitmap(), section) << "8-bit sections are drawn into";
    clear();
    // Right and bottom are exclusive: the fill covers columns 2 to 5 and rows 3 to 4.
    const RECT box{2, 3, 6, 5};
    ASSERT_TRUE(dc.FillRect(&box, AsStockBrush(GetStockObject(WHITE_BRUSH))));
    EXPECT_EQ(at(2, 3), 255);
    EXPECT_EQ(at(5, 4), 255);
    EXPECT_EQ(at(6, 4), 0) << "right edge left out";
    EXPECT_EQ(at(2, 5), 0) << "bottom edge left out";
    EXPECT_FALSE(dc.FillRect(nullptr, AsStockBrush(GetStockObject(WHITE_BRUSH))));

    clear();
    dc.SelectObject(GetStockObject(WHITE_PEN));
    // Polyline doesn't close its figure, so the fifth point repeats the first to draw the left
    // side. A single point makes no segment and is refused.
    const POINT corners[5] = {{1, 1}, {10, 1}, {10, 8}, {1, 8}, {1, 1}};
    ASSERT_TRUE(dc.Polyline(corners, 5));
    EXPECT_EQ(at(1, 1), 255);
    EXPECT_EQ(at(10, 5), 255);
    EXPECT_EQ(at(5, 8), 255);
    EXPECT_EQ(at(1, 4), 255);
    EXPECT_EQ(at(5, 4), 0) << "an outline only";
    EXPECT_FALSE(dc.Polyline(corners, 1));

    // An arc whose start and end are the same point is the whole ellipse, outline only.
    clear();
    ASSERT_TRUE(dc.Arc(0, 0, 16, 12, 8, -6, 8, -6));
    EXPECT_TRUE(at(0, 5) == 255 && at(15, 5) == 255) << "left and right";
    EXPECT_TRUE(at(7, 10) == 255 && at(8, 10) == 255) << "bottom";
    EXPECT_EQ(at(7, 11), 0) << "the bottom edge is left out";
    EXPECT_EQ(at(8, 6), 0) << "not filled";
    // Counting the lit pixels catches an arc drawn only in part, which the few samples above could
    // miss.
    int lit = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            lit += at(x, y) != 0;
    EXPECT_GT(lit, 30);
    EXPECT_TRUE(DeleteObject(section));
}

// A memory context takes plain 24-bit rows without its painter; every target it takes them on
// must look as if the painter had drawn them: image formats, partly outside placements, source
// offsets, both row orders, widths around the four-pixel steps, and sections of both orders.
TEST(CDC, TwentyFourBitRowsLandAsThePainterWouldDrawThem)
{
    // The first pair is the source picture's size; then come the destination corner, the size
    // asked for and the source offset.
    struct Case {
        int width, height, x, y, drawWidth, drawHeight, xSrc, ySrc;
    };
    // The target is 12 by 8. The row at -2, -1 is cut at the left and top, 16 by 9 runs over the
    // right and bottom, x -20 misses the target entirely, and the last asks for 8 columns from
    // offset 3 of a picture 6 wide.
    const Case cases[] = {
        {1, 1, 0, 0, 1, 1, 0, 0},   {5, 3, 1, 1, 5, 3, 0, 0},    {7, 4, -2, -1, 7, 4, 0, 0},
        {13, 6, 4, 3, 9, 4, 2, 1},  {16, 9, 0, 0, 16, 9, 0, 0},  {19, 5, 6, 2, 19, 5, 0, 0},
        {9, 9, -20, 0, 9, 9, 0, 0}, {6, 4, 2, 2, 8, 8, 3, 2},
    };
    const QImage::Format formats[] = {QImage::Format_RGB32, QImage::Format_ARGB32,
                                      QImage::Format_ARGB32_Premultiplied};
    for (const Case& c : cases)
        for (int sign : {1, -1}) {
            Dib24 dib(c.width, sign * c.height);
            // The multiplier is odd, so the bytes take all 256 values before repeating (11, 48,
            // 85, ...). A shifted row or swapped channel therefore shows.
            for (std::size_t i = 0; i < dib.bits.size(); ++i)
                dib.bits[i] = static_cast<BYTE>(i * 37 + 11);
            const auto call = [&](CDC& dc) {
                return dc.SetDIBitsToDevice(c.x, c.y, static_cast<DWORD>(c.drawWidth), static_cast<DWORD>(c.drawHeight),
                                            c.xSrc, c.ySrc, 0, static_cast<UINT>(c.drawHeight), dib.bits.data(),
                                            &dib.info, DIB_RGB_COLORS);
            };
            for (QImage::Format format : formats) {
                QImage direct(12, 8, format), painted(12, 8, format);
                // Both images start with the same non-zero fill, so pixels outside the copied area
                // are compared too.
                direct.fill(0x12345678);
                painted.fill(0x12345678);
                CDC memory(&direct);
                QPainter painter(&painted);
                // This context draws through a painter that is already active and gives the
                // reference result, while the one above works on the image itself.
                CDC overPainter(&painter);
                EXPECT_EQ(call(memory), call(overPainter)) << c.width << " " << sign;
                // The painter has to finish before its image is compared.
                painter.end();
                EXPECT_EQ(direct, painted) << c.width << "x" << c.height << " " << sign << " format " << format;
            }
            // Sections: the device rows of a bottom-up one are its memory rows turned over.
            QImage reference(12, 8, QImage::Format_RGB32);
            reference.fill(0);
            CDC referenceDc(&reference);
            call(referenceDc);
            for (int order : {1, -1}) {
                BITMAPINFO info{};
                info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
                info.bmiHeader.biWidth = 12;
                info.bmiHeader.biHeight = 8 * order;
                info.bmiHeader.biPlanes = 1;
                info.bmiHeader.biBitCount = 24;
                void* bits = nullptr;
                HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
                ASSERT_NE(section, nullptr);
                std::memset(bits, 0, DibStride(12, 24) * 8);
                {
                    // The context lives in an inner block, so it is gone before the bits are read
                    // and the section deleted.
                    CDC dc;
                    dc.CreateCompatibleDC(nullptr);
                    dc.SelectObject(section);
                    call(dc);
                }
                for (int y = 0; y < 8; ++y)
                    for (int x = 0; x < 12; ++x) {
                        const BYTE* p = static_cast<const BYTE*>(bits) +
                                        static_cast<std::size_t>(order > 0 ? 7 - y : y) * DibStride(12, 24) + 3 * x;
                        // Both sides carry full alpha, so whole pixel values can be compared,
                        // including those left black.
                        ASSERT_EQ(qRgb(p[2], p[1], p[0]), reference.pixel(x, y))
                            << c.width << " " << sign << " " << order << " at " << x << "," << y;
                    }
                DeleteObject(section);
            }
        }
    // A frame large enough to be copied in bands on pool threads lands the same.
    for (int sign : {1, -1}) {
        // Placed at (2, -1) on 2304 by 1000, the picture loses one line at the top and two at the
        // bottom and leaves columns 0, 1 and 2303 untouched, so the large copy is clipped as well.
        // Its 6903-byte rows are padded to 6904.
        Dib24 dib(2301, sign * 1003);
        for (std::size_t i = 0; i < dib.bits.size(); ++i)
            dib.bits[i] = static_cast<BYTE>(i * 131 + 7);
        QImage direct(2304, 1000, QImage::Format_RGB32), painted(2304, 1000, QImage::Format_RGB32);
        direct.fill(0);
        painted.fill(0);
        CDC memory(&direct);
        QPainter painter(&painted);
        CDC overPainter(&painter);
        const auto call = [&](CDC& dc) {
            return dc.SetDIBitsToDevice(2, -1, 2301, 1003, 0, 0, 0, 1003, dib.bits.data(), &dib.info, DIB_RGB_COLORS);
        };
        EXPECT_EQ(call(memory), call(overPainter));
        painter.end();
        EXPECT_TRUE(direct == painted) << sign;
    }
}
