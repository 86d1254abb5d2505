/*
 * Draws CDIB buffers into in-memory QImage targets through a CDC and compares the pixels that
 * arrive. The reference depends on the scale: the buffer's own colours at one to one, the output
 * of CreateScaledDIB for shrinking, and values worked out by hand for enlarging. DrawDIB can
 * refuse a job by returning 0, and StretchDrawDIB is then tried on the same rectangle.
 */
#include "ImagingTestSupport.h"

#include "imaging/DrawDIB.h"
#include "imaging/FastScaling.h"
#include "platform/gdi/CDC.h"

#include <gtest/gtest.h>

#include <QImage>

using orquil::test::ImagingTest;

namespace {

QRgb ExpectedColour(const CDIB& dib, int x, int y)
{
    const BYTE* row = dib.GetScanLine(dib.GetHeight() - 1 - y);
    if (dib.GetPixelFormat() == PF_GREY16)
        return qRgb(row[2 * x + 1], row[2 * x + 1], row[2 * x + 1]);
    if (dib.GetBitCount() == 32)
        return qRgb(row[4 * x + 2], row[4 * x + 1], row[4 * x]);
    BYTE bgr[3];
    dib.GetPixel(bgr, x, y);
    return qRgb(bgr[2], bgr[1], bgr[0]);
}

} // namespace

TEST_F(ImagingTest, DrawAtOneToOneIsPixelIdenticalForEveryFormat)
{
    const auto palette = orquil::test::ColourPalette(256);
    struct Case {
        int bits;
        const RGBQUAD* palette;
        int colours;
        bool grey;
    };
    const Case cases[] = {
        {1, palette.data(), 2, false}, {4, palette.data(), 16, false}, {8, palette.data(), 256, false},
        {8, nullptr, 0, false},        {16, nullptr, 0, false},        {16, nullptr, 0, true},
        {24, nullptr, 0, false},       {32, nullptr, 0, false},        {64, nullptr, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bits << (c.grey ? " grey" : ""));
        CDIBPtr dib = Factory().GetDIB(13, 7, c.bits, c.colours, c.palette, nullptr, c.grey, 0);
        ASSERT_TRUE(dib);
        orquil::test::FillRandom(dib, static_cast<unsigned>(c.bits));
        QImage target(20, 10, QImage::Format_RGB32);
        // The background colour makes any write outside the rectangle visible in the loop below.
        target.fill(qRgb(1, 2, 3));
        CDC dc(&target);
        // Right and bottom are exclusive, so the rectangle measures 13 x 7, exactly the size of
        // the buffer, and no scaling takes part.
        ASSERT_NE(DrawDIB(dib, &dc, RECT{3, 2, 16, 9}), 0);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) {
                const bool inside = x >= 3 && x < 16 && y >= 2 && y < 9;
                const QRgb expected = inside ? ExpectedColour(*dib.Get(), x - 3, y - 2) : qRgb(1, 2, 3);
                ASSERT_EQ(target.pixel(x, y), expected) << x << "," << y;
            }
        QImage stretched(20, 10, QImage::Format_RGB32);
        CDC dc2(&stretched);
        ASSERT_EQ(StretchDrawDIB(dib, &dc2, RECT{0, 0, 13, 7}, 0), 1);
        EXPECT_EQ(stretched.pixel(12, 6), ExpectedColour(*dib.Get(), 12, 6));
    }
}

TEST_F(ImagingTest, ShrunkDrawingMatchesTheBoxScaler)
{
    // The sizes cover a whole factor of 4, an uneven shrink, and the unscaled size.
    for (SIZE target : {SIZE{50, 25}, SIZE{37, 19}, SIZE{200, 100}}) {
        CDIBPtr dib = Factory().GetDIB(200, 100, 24);
        orquil::test::FillRandom(dib, 4);
        QImage image(target.cx, target.cy, QImage::Format_RGB32);
        CDC dc(&image);
        ASSERT_NE(DrawDIB(dib, &dc, RECT{0, 0, target.cx, target.cy}), 0);
        CDIBPtr scaled;
        ASSERT_EQ(CreateScaledDIB(dib, scaled, target, 1), 1);
        for (int y = 0; y < target.cy; ++y)
            for (int x = 0; x < target.cx; ++x)
                ASSERT_EQ(image.pixel(x, y), ExpectedColour(*scaled.Get(), x, y)) << x << "," << y;
    }
}

TEST_F(ImagingTest, EnlargedAndMixedDrawing)
{
    CDIBPtr dib = Factory().GetDIB(2, 1, 24);
    // Bytes 2 and 5 are the red channels of the two pixels; only red is checked, so the other
    // bytes do not matter.
    dib->GetScanLine(0)[2] = 0;
    dib->GetScanLine(0)[5] = 255;
    QImage image(4, 1, QImage::Format_RGB32);
    CDC dc(&image);
    ASSERT_NE(DrawDIB(dib, &dc, RECT{0, 0, 4, 1}), 0);
    EXPECT_EQ(qRed(image.pixel(0, 0)), 0);
    // The expected row fits sampling at x / 2: pixel 1 falls halfway between 0 and 255 and is cut
    // to 127, and pixel 3 has no right neighbour, so it repeats the last value.
    EXPECT_EQ(qRed(image.pixel(1, 0)), 127);
    EXPECT_EQ(qRed(image.pixel(2, 0)), 255);
    EXPECT_EQ(qRed(image.pixel(3, 0)), 255);

    CDIBPtr wide = Factory().GetDIB(400, 300, 24);
    QImage tall(200, 400, QImage::Format_RGB32);
    CDC tallDc(&tall);
    // The width shrinks from 400 to 200 while the height grows from 300 to 400. DrawDIB declines
    // such a mix, and StretchDrawDIB carries it out.
    EXPECT_EQ(DrawDIB(wide, &tallDc, RECT{0, 0, 200, 400}), 0);
    EXPECT_EQ(StretchDrawDIB(wide, &tallDc, RECT{0, 0, 200, 400}, HALFTONE), 1);
    EXPECT_EQ(DrawDIB(CDIBPtr(), &tallDc, RECT{0, 0, 200, 400}), 0);
}
