// Fitting sizes into boxes and pixel budgets, and one-line descriptions of images.

#include "imageio/ImageDescription.h"

#include <gtest/gtest.h>

TEST(ImageDescription, FitSizeWithinKeepsAspectAndNeverEnlarges)
{
    struct Case {
        int boxWidth, boxHeight, width, height;
        LONG expectedWidth, expectedHeight;
    };
    const Case cases[] = {
        {100, 100, 400, 200, 100, 50}, // wider than the box
        {100, 100, 200, 400, 50, 100}, // taller
        {100, 100, 50, 20, 50, 20},    // smaller: never enlarged
        {0, 0, 400, 200, 400, 200},    // a zero box side takes the image's
        {0, 50, 400, 200, 100, 50},    // only the height limits
        {100, 100, 0, 200, 0, 200},    // a zero side comes back unchanged
        {10, 10, 10000, 3, 10, 1},     // each side at least 1
        {3, 7, 4000, 3001, 3, 2},      // rounded to nearest
    };
    for (const Case& c : cases) {
        const SIZE size = FitSizeWithin(c.boxWidth, c.boxHeight, c.width, c.height);
        EXPECT_EQ(size.cx, c.expectedWidth) << c.width << "x" << c.height << " in " << c.boxWidth << "x" << c.boxHeight;
        EXPECT_EQ(size.cy, c.expectedHeight)
            << c.width << "x" << c.height << " in " << c.boxWidth << "x" << c.boxHeight;
    }
}

TEST(ImageDescription, ScaleSizeToAreaTruncatesEachSide)
{
    const SIZE size = ScaleSizeToArea(1000000, 4000, 3000);
    EXPECT_EQ(size.cx, 1154);
    EXPECT_EQ(size.cy, 866);
    const SIZE up = ScaleSizeToArea(400, 10, 10);
    EXPECT_EQ(up.cx, 20);
    EXPECT_EQ(up.cy, 20);
}

TEST(ImageDescription, DescribeImageFormatLine)
{
    struct Case {
        const char16_t* path;
        int width, height, bits, pages;
        bool parentheses, withFolder;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"/pictures/Scan.TIF", 100, 50, 8, 3, true, false, u"scan.tif (3@100x50x256 )"},
        {u"/pictures/Scan.TIF", 100, 50, 7, 1, true, false, u"scan.tif (100x50x128 )"},
        {u"/pictures/Scan.TIF", 100, 50, 10, 1, true, false, u"scan.tif (100x50 )"},
        {u"/pictures/Scan.TIF", 640, 480, 24, 1, false, true, u"/pictures/scan.tif 640x480x24b "},
        {nullptr, 16, 16, 48, 1, true, false, u"(16x16x48b )"},
        // Without a size the line ends after the title.
        {u"/pictures/Empty.png", 0, 50, 24, 1, true, false, u"Empty.png "},
    };
    for (const Case& c : cases) {
        std::u16string text;
        DescribeImageFormat(text, c.path, 1, c.width, c.height, c.bits, c.pages, c.parentheses, c.withFolder, false);
        EXPECT_EQ(text, c.expected) << c.width << "x" << c.height << "x" << c.bits;
    }
}
