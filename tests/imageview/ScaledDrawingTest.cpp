// The zoomed drawing routines on small buffers whose results can be worked out by hand.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/GammaCurve.h"
#include "imaging/ScaledDrawing.h"
#include "platform/gdi/CDC.h"

#include <gtest/gtest.h>

#include <QImage>

#include <vector>

namespace orquil::test {
namespace {

/// A 24-bit buffer whose picture row y, column x has the blue value f(x, y) (green and red 0).
CDIBPtr Picture(int width, int height, const std::function<int(int, int)>& blue)
{
    // The factory has to exist before Acquire can be used. It is created here so that a test works
    // when run alone.
    CDIBFactory::CreateInstance();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up.
        BYTE* row = dib.IsValid()->GetBits() + dib.IsValid()->GetStride() * static_cast<std::size_t>(height - 1 - y);
        // A pixel is stored as blue, green, red, so the value goes into the first of its three
        // bytes.
        for (int x = 0; x < width; ++x) {
            row[3 * x] = static_cast<BYTE>(blue(x, y));
            row[3 * x + 1] = 0;
            row[3 * x + 2] = 0;
        }
    }
    return dib;
}

// Reads one row back as plain numbers, so that a failed comparison prints the whole row.
std::vector<int> BlueRow(const QImage& image, int y)
{
    std::vector<int> values;
    for (int x = 0; x < image.width(); ++x)
        values.push_back(qBlue(image.pixel(x, y)));
    return values;
}

TEST(ScaledDrawingTest, RoutinesGiveTheWorkedResults)
{
    struct Case {
        const char* name;
        int sourceWidth;
        std::vector<int> source;
        int sourceHeight; // every row alike
        int width;
        std::vector<int> expected;
        int routine; // 0 fast, 1 filtered, 2 area average
    };
    // Replication ends its runs at 7/3, 14/3 and 7, cut down to 2, 4 and 7. The filter samples at
    // 0, 0.5, 1 and 1.5: halfway between 0 and 255 is 127, and past the last pixel 255 is mixed
    // with itself. The average of 0 and 100 over two equal rows is 50. With one source row for one
    // target row nothing is averaged, and columns 0 and 2 are taken as they are.
    const Case cases[] = {
        {"replication runs 2, 2, 3", 3, {10, 20, 30}, 1, 7, {10, 10, 20, 20, 30, 30, 30}, 0},
        {"linear steps, the last pixel its own neighbour", 2, {0, 255}, 1, 4, {0, 127, 255, 255}, 1},
        {"2 x 2 blocks averaged", 4, {0, 100, 200, 250}, 2, 2, {50, 225}, 2},
        {"a row not shrunk samples single pixels", 4, {0, 100, 200, 250}, 1, 2, {0, 200}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CDIBPtr dib =
            Picture(c.sourceWidth, c.sourceHeight, [&](int x, int) { return c.source[static_cast<std::size_t>(x)]; });
        QImage target(c.width, 1, QImage::Format_RGB32);
        // White has blue 255, so a pixel left undrawn shows up wherever a smaller value is
        // expected.
        target.fill(Qt::white);
        CDC dc(&target);
        const RECT destination{0, 0, c.width, 1};
        const RECT source{0, 0, c.sourceWidth, c.sourceHeight};
        int lines = 0;
        if (c.routine == 0)
            lines = DrawScaledFast(&dc, destination, source, 1, dib, nullptr, nullptr);
        else if (c.routine == 1)
            lines = DrawScaledFiltered(&dc, destination, source, 1, dib, nullptr, nullptr, {}, 1);
        else
            lines = DrawScaledAreaAverage(&dc, destination, source, 1, dib, nullptr, nullptr, {});
        // The routines return the number of target lines drawn, here the single one.
        EXPECT_EQ(lines, 1);
        EXPECT_EQ(BlueRow(target, 0), c.expected);
    }
}

TEST(ScaledDrawingTest, ShrinkingByFourAveragesFourByFourBlocks)
{
    // A checkerboard of 0 and 200 averages to 100 everywhere.
    const CDIBPtr dib = Picture(200, 100, [](int x, int y) { return ((x + y) & 1) ? 200 : 0; });
    QImage target(50, 25, QImage::Format_RGB32);
    CDC dc(&target);
    std::vector<BYTE> kept;
    EXPECT_EQ(DrawScaledAreaAverage(&dc, RECT{0, 0, 50, 25}, RECT{0, 0, 200, 100}, 1, dib, nullptr, nullptr, {}, &kept),
              25);
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 50; ++x)
            ASSERT_EQ(qBlue(target.pixel(x, y)), 100) << x << ", " << y;
    // The routine also leaves its result in the buffer: 50 pixels of three bytes are 150, padded
    // to 152 for rows aligned to four bytes, times 25 rows.
    EXPECT_EQ(kept.size(), static_cast<std::size_t>(152 * 25));
}

TEST(ScaledDrawingTest, ExposureTintMarksClippedChannels)
{
    struct Case {
        BYTE in[3];
        BYTE out[3];
    };
    // Blue, green, red; shadow limit 1, highlight limit 254.
    const Case cases[] = {{{255, 255, 255}, {0, 0, 255}}, {{0, 128, 255}, {0, 85, 255}}, {{100, 100, 100}, {100, 100, 100}},
                          {{0, 0, 0}, {0, 255, 0}}};
    for (const Case& c : cases) {
        // TintExposure changes the pixel in place, so it works on a copy of the constant input.
        BYTE pixel[3] = {c.in[0], c.in[1], c.in[2]};
        TintExposure(pixel, 1, 254);
        EXPECT_EQ(pixel[0], c.out[0]);
        EXPECT_EQ(pixel[1], c.out[1]);
        EXPECT_EQ(pixel[2], c.out[2]);
    }
    // Every routine shows the warning, the filtered one too (it replicates while a warning is on).
    const CDIBPtr white = Picture(2, 2, [](int, int) { return 255; });
    for (int routine = 0; routine < 3; ++routine) {
        // The averaging routine is given a reduction from 2 to 1, the other two an enlargement
        // from 2 to 5. The picture has one colour, so scaling cannot alter it and one expected
        // value serves for the whole target.
        const int width = routine == 2 ? 1 : 5;
        QImage target(width, width, QImage::Format_RGB32);
        target.fill(Qt::black);
        CDC dc(&target);
        const RECT destination{0, 0, width, width};
        const ExposureWarning warning{1, 1, 1, 254};
        // The picture is blue 255 only: one channel at the highlight limit, two at the shadow one.
        if (routine == 0)
            DrawScaledFast(&dc, destination, RECT{0, 0, 2, 2}, 1, white, nullptr, nullptr, warning);
        else if (routine == 1)
            DrawScaledFiltered(&dc, destination, RECT{0, 0, 2, 2}, 1, white, nullptr, nullptr, warning, 1);
        else
            DrawScaledAreaAverage(&dc, destination, RECT{0, 0, 2, 2}, 1, white, nullptr, nullptr, warning);
        // The expected colour comes from TintExposure itself, checked above; this part tests that
        // the routines apply it. qRgb takes red first, hence the reversed indexes.
        BYTE expected[3] = {255, 0, 0};
        TintExposure(expected, 1, 254);
        for (int y = 0; y < width; ++y)
            for (int x = 0; x < width; ++x)
                ASSERT_EQ(target.pixel(x, y), qRgb(expected[2], expected[1], expected[0])) << routine;
    }
}

TEST(ScaledDrawingTest, BadRectanglesDrawNothing)
{
    const CDIBPtr dib = Picture(10, 10, [](int, int) { return 50; });
    QImage target(20, 20, QImage::Format_RGB32);
    target.fill(Qt::white);
    CDC dc(&target);
    // In order: a destination of no width, a source reaching column 11 of a picture 10 wide, a
    // source starting left of the picture, and an empty source. None is cut to fit; the routines
    // return 0 lines.
    const RECT cases[][2] = {{{0, 0, 0, 5}, {0, 0, 5, 5}}, {{0, 0, 5, 5}, {0, 0, 11, 5}}, {{0, 0, 5, 5}, {-1, 0, 4, 5}},
                             {{0, 0, 5, 5}, {3, 3, 3, 3}}};
    for (const auto& c : cases) {
        EXPECT_EQ(DrawScaledFast(&dc, c[0], c[1], 1, dib, nullptr, nullptr), 0);
        EXPECT_EQ(DrawScaledFiltered(&dc, c[0], c[1], 1, dib, nullptr, nullptr, {}, 1), 0);
        EXPECT_EQ(DrawScaledAreaAverage(&dc, c[0], c[1], 1, dib, nullptr, nullptr, {}), 0);
    }
    // A null picture is refused in the same way, even with good rectangles.
    EXPECT_EQ(DrawScaledFast(&dc, RECT{0, 0, 5, 5}, RECT{0, 0, 5, 5}, 1, CDIBPtr(), nullptr, nullptr), 0);
    // One check at the end covers the calls above, since a pixel drawn by an earlier one would not
    // have turned white again.
    EXPECT_EQ(target.pixel(2, 2), qRgb(255, 255, 255));
}

} // namespace
} // namespace orquil::test
