#include "imaging/AntialiasedLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A black 24-bit buffer of width x height pixels, rows padded to 4 bytes.
struct Canvas {
    int width, height, stride;
    std::vector<BYTE> bits;
    Canvas(int w, int h) : width(w), height(h), stride((w * 3 + 3) & ~3), bits(static_cast<std::size_t>(stride) * h) {}
    int Grey(int x, int y) const { return bits[static_cast<std::size_t>(y) * stride + 3 * x]; }
    void Draw(RECT segment, BOOL thick, BOOL blend)
    {
        DrawAntialiasedLine(&segment, bits.data(), stride, height, width, thick, blend);
    }
};

} // namespace

TEST(AntialiasedLine, FadesTowardBothEnds)
{
    Canvas canvas(12, 3);
    canvas.Draw({0, 0, 10, 0}, FALSE, FALSE);
    EXPECT_EQ(canvas.Grey(0, 0), 127);
    EXPECT_EQ(canvas.Grey(5, 0), 255);
    EXPECT_EQ(canvas.Grey(9, 0), 153);
    EXPECT_EQ(canvas.Grey(10, 0), 0); // the end pixel is not drawn
    EXPECT_DOUBLE_EQ(LineFade(3, 3, 3), 1.0);
    EXPECT_DOUBLE_EQ(LineFade(0, 10, 0), 0.5);
}

TEST(AntialiasedLine, TieIsYMajor)
{
    Canvas canvas(6, 6);
    RECT segment{4, 0, 0, 4};
    DrawAntialiasedLine(&segment, canvas.bits.data(), canvas.stride, 6, 6, FALSE, FALSE);
    EXPECT_EQ(segment.left, 4); // y already increases: no swap
    EXPECT_EQ(canvas.Grey(4, 0), 127);
    EXPECT_EQ(canvas.Grey(3, 1), 191);
    EXPECT_EQ(canvas.Grey(2, 2), 255);
    EXPECT_EQ(canvas.Grey(0, 4), 0);

    Canvas diagonal(6, 6);
    diagonal.Draw({0, 0, 4, 4}, FALSE, FALSE);
    EXPECT_EQ(diagonal.Grey(0, 0), 127);
    EXPECT_EQ(diagonal.Grey(1, 0), 0); // f = 0: the second pixel gets nothing
    EXPECT_EQ(diagonal.Grey(2, 2), 255);
}

TEST(AntialiasedLine, FractionalStepsShareCoverage)
{
    Canvas canvas(10, 4);
    canvas.Draw({0, 0, 8, 2}, FALSE, FALSE); // x-major, step 1/4 row per column
    // Column 2: v = 0.5 rows, so rows 0 and 1 share the coverage; fade 0.75.
    EXPECT_EQ(canvas.Grey(2, 0), static_cast<int>((255 - 128) * 0.75));
    EXPECT_EQ(canvas.Grey(2, 1), static_cast<int>(128 * 0.75));
}

TEST(AntialiasedLine, DrawsOnlyInsideTheBuffer)
{
    Canvas canvas(12, 4);
    canvas.Draw({-5, 1, 5, 1}, FALSE, FALSE);
    EXPECT_EQ(canvas.Grey(0, 1), 255);
    EXPECT_EQ(canvas.Grey(4, 1), 153);
    canvas.Draw({8, 1, 40, 9}, TRUE, FALSE);
    canvas.Draw({-100000, -3, 100000, 30}, FALSE, TRUE);
    canvas.Draw({3, -50, 3, 50}, TRUE, FALSE);
    EXPECT_EQ(canvas.Grey(3, 0), 0);
    EXPECT_EQ(canvas.Grey(4, 0), 254);
    canvas.Draw({2000000000, -2000000000, -2000000000, 2000000000}, FALSE, FALSE);
}

TEST(AntialiasedLine, StylesThickAndBlended)
{
    Canvas thick(10, 5);
    thick.Draw({0, 2, 6, 2}, TRUE, FALSE);
    EXPECT_EQ(thick.Grey(3, 2), 0);
    EXPECT_EQ(thick.Grey(3, 3), 254);

    // With blend on, a horizontal segment goes through the general routine: blended toward 200.
    Canvas blended(12, 3);
    blended.Draw({0, 1, 10, 1}, FALSE, TRUE);
    EXPECT_EQ(blended.Grey(5, 1), 200);
    EXPECT_EQ(blended.Grey(5, 2), 0);

    Canvas pixel(2, 2);
    BlendPixelTowardGrey(1, 1, 0, pixel.bits.data(), pixel.stride, 2, 2, 0.5);
    EXPECT_EQ(pixel.Grey(1, 1), static_cast<int>(200 * (127 / 255.0)));
    BlendPixelTowardGrey(2, 1, 0, pixel.bits.data(), pixel.stride, 2, 2, 1.0); // outside: nothing
}
