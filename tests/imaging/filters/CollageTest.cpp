/*
 * Checks the collage filter, which scatters framed prints of a picture over a background. The runs
 * cover repeatability by seed, the number of prints, the three kinds of pixel a single print
 * leaves, and odd sizes with a cancelled run at the end. CollagePrintCount is called directly, so
 * the count rule can be tested without drawing.
 */
#include "TextureTestSupport.h"

#include "imaging/filters/effects/CCollage.h"

#include <gtest/gtest.h>

#include <climits>

using namespace orquil::test;

namespace {

class CollageTest : public ImagingTest {};

TEST_F(CollageTest, TheSeedGivesTheSameHeap)
{
    const CDIBPtr picture = Random24(64, 48, 12);
    CCollageParams params;
    params.count = 6;
    params.seed = 5;
    const CDIBPtr first = RunFilter<CCollage>(picture, params);
    const CDIBPtr second = RunFilter<CCollage>(picture, params);
    ASSERT_TRUE(first);
    EXPECT_TRUE(SameImagePixels(first, second));
    // Only the seed differs from the first run, so a changed picture proves that the layout
    // depends on it.
    params.seed = 6;
    EXPECT_FALSE(SameImagePixels(first, RunFilter<CCollage>(picture, params)));
    params.style = 0;
    EXPECT_TRUE(RunFilter<CCollage>(picture, params));
}

TEST_F(CollageTest, PrintCountFollowsTheSize)
{
    // With the count held at 40, size 100 gives 10 prints and size 0 gives 90, so smaller prints
    // come in larger numbers. A count of zero or below still yields one print, and INT_MAX is held
    // at 100000.
    struct Case {
        int count, size, prints;
    } cases[] = {{40, 100, 10}, {40, 0, 90}, {0, 50, 1}, {-7, 50, 1}, {50, 50, 50}, {INT_MAX, 0, 100000}};
    for (const Case& c : cases) {
        CCollageParams params;
        params.count = c.count;
        params.size = c.size;
        EXPECT_EQ(CollagePrintCount(params), c.prints) << c.count << " " << c.size;
    }
}

TEST_F(CollageTest, OnePrintShowsThePictureInItsWindowOnTheBackground)
{
    // Count 0 still draws a print; the rest of the canvas is the background colour.
    const CDIBPtr picture = Flat24(80, 80, 10, 150, 20);
    CCollageParams params;
    params.count = 0;
    params.size = 100;
    params.backgroundColour = RGB(0, 0, 255);
    const CDIBPtr out = RunFilter<CCollage>(picture, params);
    ASSERT_TRUE(out);
    // Picture, frame and background have three different colours, so a pixel adds to one counter
    // at most. Bytes lie in the order blue, green, red, which is why RGB(0, 0, 255) is found as
    // p[0] == 255. Asking only that each colour occurs leaves the position of the print free.
    int background = 0, window = 0, frame = 0;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            const BYTE* p = PixelAt(out, x, y);
            background += p[0] == 255 && p[1] == 0 && p[2] == 0;
            window += p[0] == 10 && p[1] == 150 && p[2] == 20;
            frame += p[0] == 255 && p[1] == 255 && p[2] == 255;
        }
    EXPECT_GT(background, 0);
    EXPECT_GT(window, 0);
    EXPECT_GT(frame, 0);
}

TEST_F(CollageTest, PrintsWiderThanThePictureAndOddBlocksStayInside)
{
    // The tile sizes include a negative one and one far above 100, and the seed is the lowest int,
    // all on pictures down to a single pixel.
    for (auto size : {std::pair{1, 1}, std::pair{1, 30}, std::pair{30, 1}, std::pair{12, 9}})
        for (int tile : {0, 100, 400, -300}) {
            CCollageParams params;
            params.count = 3;
            params.size = tile;
            params.seed = INT_MIN;
            const CDIBPtr out = RunFilter<CCollage>(Random24(size.first, size.second, 3), params);
            ASSERT_TRUE(out) << size.first << "x" << size.second << " " << tile;
            EXPECT_EQ(out->GetWidth(), size.first);
        }
    CancelAfter cancel;
    CCollageParams params;
    params.progress = CancelAfter::Progress;
    params.progressUser = &cancel;
    EXPECT_FALSE(RunFilter<CCollage>(Random24(30, 30, 1), params));
}

} // namespace
