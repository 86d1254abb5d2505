/*
 * Exercises the border filter on small, mostly flat pictures, where a single pixel tells which
 * layer is on top: background, shadow, edge or picture. The tests fill a parameter block, run it
 * through a shared helper and probe pixels counted from the top left. Border mode 1 is used for
 * the shadow, mode 2 for the bevel, and 0 for the rest. A border object keeps caches between
 * calls, so most tests build a new one per case, while one test reuses a single object on purpose.
 */
#include "TextureTestSupport.h"

#include "imaging/CBorder.h"
#include "imaging/FillCopy.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace orquil::test;

namespace {

class BorderTest : public ImagingTest {};

// Pixel (x, y) counted from the top, as blue, green, red.
const BYTE* TopPixel(const CDIBPtr& dib, int x, int y)
{
    // Rows are stored bottom up, so y is flipped: in a picture 32 high, y = 0 reads row 31.
    return PixelAt(dib, x, dib->GetHeight() - 1 - y);
}

// The arguments follow memory order, the reverse of RGB(): a background of RGB(10, 200, 30) is
// checked as 30, 200, 10.
bool IsColour(const BYTE* p, int b, int g, int r)
{
    return p[0] == b && p[1] == g && p[2] == r;
}

// The border comes in by reference so that a caller can query it afterwards or run it again with
// its caches in place.
CDIBPtr RunBorder(CBorder& border, const CDIBPtr& input, CBorderParams& params)
{
    CDIBPtr output;
    return border.Apply(output, input, params);
}

TEST_F(BorderTest, MarginsSizeTheCanvasAndZeroMarginsKeepIt)
{
    // 64 x 32: a mean side of 48, so a margin value v gives trunc(v x 0.001 x 48 x 0.33) pixels.
    struct Case {
        int top, bottom, left, right;
        int width, height;
    } cases[] = {
        {0, 0, 0, 0, 64, 32},
        {100, 0, 0, 0, 64, 33},     // 1.58
        {0, 200, 300, 0, 68, 35},   // 3.17 and 4.75
        {-500, 0, 0, 1000, 79, 32}, // a negative margin counts as 0; 15.84
    };
    // The third case works out as 200 x 0.001 x 48 x 0.33 = 3.17, so 3 rows and a height of 35;
    // 300 gives 4.75, so 4 columns and a width of 68.
    const CDIBPtr input = Flat24(64, 32, 10, 20, 30);
    for (const Case& c : cases) {
        CBorder border;
        CBorderParams params;
        params.MarginSizeTop = c.top;
        params.MarginSizeBottom = c.bottom;
        params.MarginSizeLeft = c.left;
        params.MarginSizeRight = c.right;
        const CDIBPtr out = RunBorder(border, input, params);
        ASSERT_TRUE(out) << c.top << " " << c.left;
        EXPECT_EQ(out->GetWidth(), c.width);
        EXPECT_EQ(out->GetHeight(), c.height);
        // The size query must agree with the canvas that Apply really made, as callers may rely on
        // it without running the filter.
        const SIZE size = border.GetBorderedSize(input, params);
        EXPECT_EQ(size.cx, c.width);
        EXPECT_EQ(size.cy, c.height);
    }
}

TEST_F(BorderTest, EdgeBlurZeroStillFeathersOnePixel)
{
    const CDIBPtr input = Flat24(32, 32, 200, 200, 200);
    CBorder border;
    CBorderParams params;
    // Black behind a light picture makes any mixing visible as a darker value.
    params.BackgroundColor = RGB(0, 0, 0);
    const CDIBPtr out = RunBorder(border, input, params);
    ASSERT_TRUE(out);
    // There are no margins, so the feathered ring lies on the picture's own outer pixels.
    ASSERT_EQ(out->GetWidth(), 32);
    EXPECT_TRUE(IsColour(TopPixel(out, 16, 16), 200, 200, 200));
    // The outermost ring mixes in the black background; the picture is whole a few pixels in.
    EXPECT_LT(TopPixel(out, 0, 0)[0], 200);
    EXPECT_LT(TopPixel(out, 16, 0)[0], 200);
    EXPECT_GT(TopPixel(out, 16, 0)[0], 0);
    EXPECT_TRUE(IsColour(TopPixel(out, 16, 4), 200, 200, 200));
}

TEST_F(BorderTest, BackgroundFallsBackToTheColourTile)
{
    const CDIBPtr input = Flat24(40, 40, 0, 0, 0);
    CBorder border;
    CBorderParams params;
    params.BackgroundType = 1; // no texture given
    params.BackgroundColor = RGB(10, 200, 30);
    // On a 40 x 40 picture 1000 gives trunc(13.2) = 13 pixels. Both points probed below are in the
    // top margin, clear of the picture and its feathered edge.
    params.MarginSizeTop = params.MarginSizeLeft = 1000;
    const CDIBPtr out = RunBorder(border, input, params);
    ASSERT_TRUE(out);
    EXPECT_TRUE(IsColour(TopPixel(out, 0, 0), 30, 200, 10));
    EXPECT_TRUE(IsColour(TopPixel(out, out->GetWidth() - 1, 2), 30, 200, 10));
    EXPECT_EQ(border.GetBackgroundColor(), RGB(10, 200, 30));
}

TEST_F(BorderTest, EdgeImageMissingGivesNull)
{
    const CDIBPtr input = Flat24(16, 16, 1, 2, 3);
    for (int mode : {0, 1, 2}) {
        CBorder border;
        CBorderParams params;
        // Edge type 1 takes its shape from an edge image. None is set, and each of the three modes
        // has to refuse.
        params.EdgeType = 1;
        params.BorderMode = mode;
        EXPECT_FALSE(RunBorder(border, input, params)) << mode;
    }
}

TEST_F(BorderTest, TextureIsScaledOnlyBeyondFivePercent)
{
    // An 8 x 8 texture whose top-left pixel alone is red: the tile period shows on the top margin row.
    const CDIBPtr texture = Make24(8, 8, [](int x, int y, BYTE* p) {
        // Row 7 is the top one of the 8, because rows are counted from the bottom here.
        const bool corner = x == 0 && y == 7;
        p[0] = corner ? 0 : 255;
        p[1] = corner ? 0 : 255;
        p[2] = 255;
    });
    // The texture is scaled by picture width over reference width. 100 / 96 = 1.04 and 100 / 105 =
    // 0.95 stay within five percent and keep the period of 8; 100 / 50 doubles it to 16. A
    // reference of 0 gives no ratio and leaves the texture as it is.
    struct Case {
        int referenceWidth;
        int period;
    } cases[] = {{100, 8}, {96, 8}, {105, 8}, {50, 16}, {0, 8}};
    const CDIBPtr input = Flat24(100, 100, 0, 0, 0);
    for (const Case& c : cases) {
        CBorder border;
        CBorderParams params;
        params.BackgroundType = 1;
        params.texture = texture;
        params.referenceWidth = c.referenceWidth;
        params.referenceHeight = c.referenceWidth;
        // Only the top has a margin, so the tiles start at x = 0 and the first row shows nothing
        // but texture.
        params.MarginSizeTop = 1000;
        const CDIBPtr out = RunBorder(border, input, params);
        ASSERT_TRUE(out) << c.referenceWidth;
        const BYTE* corner = TopPixel(out, 0, 0);
        // Scaling may soften the lone red pixel, so the test asks only for a clear difference from
        // white and then uses the colour found as the reference.
        EXPECT_LT(corner[0], 200) << c.referenceWidth;
        EXPECT_TRUE(IsColour(TopPixel(out, c.period, 0), corner[0], corner[1], corner[2])) << c.referenceWidth;
        // White half a period along rules out a shorter period: with 16 expected, an unscaled
        // texture would show red at x = 8.
        EXPECT_TRUE(IsColour(TopPixel(out, c.period / 2, 0), 255, 255, 255)) << c.referenceWidth;
    }
}

TEST_F(BorderTest, ShadowMovesByAngleAndDistance)
{
    // 1000 x 1000 with distance 0.2: g = 2000 x 0.5 x 0.1 x 0.2 = 20 pixels.
    const CDIBPtr input = Flat24(1000, 1000, 128, 128, 128);
    // Angle 90 throws the shadow straight down and angle 0 to the right, each by the 20 pixels
    // worked out above.
    struct Case {
        int angle;
        int dx, dy;
    } cases[] = {{90, 0, 20}, {0, 20, 0}};
    for (const Case& c : cases) {
        CBorder border;
        CBorderParams params;
        params.BorderMode = 1;
        params.Angle = c.angle;
        params.DropShadowDistance = 0.2;
        params.DropShadowOpacity = 100;
        params.BackgroundColor = RGB(255, 255, 255);
        // Margins of 66 pixels on each side leave room for the shadow's 20 on a white ground.
        params.MarginSizeTop = params.MarginSizeBottom = params.MarginSizeLeft = params.MarginSizeRight = 200;
        const CDIBPtr out = RunBorder(border, input, params);
        ASSERT_TRUE(out) << c.angle;
        const int margin = 66; // trunc(200 x 0.001 x 1000 x 0.33)
        ASSERT_EQ(out->GetWidth(), 1000 + 2 * margin);
        // Just past the picture's right and bottom edges: dark only on the side the shadow falls.
        const BYTE* right = TopPixel(out, margin + 1000 + 10, margin + 500);
        // Ten pixels out is half the offset, well inside the shadow if it falls on this side.
        const BYTE* below = TopPixel(out, margin + 500, margin + 1000 + 10);
        // Comparing two truth values checks both directions at once: dark where the shadow falls,
        // and not dark on the other side.
        EXPECT_EQ(right[0] < 50, c.dx > 0) << c.angle << " " << int(right[0]);
        EXPECT_EQ(below[0] < 50, c.dy > 0) << c.angle << " " << int(below[0]);
        // The shadow ends at the offset (the blur spreads it a pixel or two).
        const BYTE* pastRight = TopPixel(out, margin + 1000 + c.dx + 3, margin + 500);
        // This is 23 pixels out on the shadow's side and 3 on the other; both must be pure white
        // again.
        const BYTE* pastBelow = TopPixel(out, margin + 500, margin + 1000 + c.dy + 3);
        EXPECT_EQ(pastRight[0], 255) << c.angle;
        EXPECT_EQ(pastBelow[0], 255) << c.angle;
    }
}

TEST_F(BorderTest, BevelIgnoresEdgeBlurAndShowsARelief)
{
    const CDIBPtr input = Flat24(48, 48, 90, 90, 90);
    CDIBPtr first, second;
    // Two separate border objects are used, so equal results cannot come from a shared cache.
    for (int blur : {0, 60}) {
        CBorder border;
        CBorderParams params;
        params.BorderMode = 2;
        params.EdgeBlur = blur;
        params.BevelSize = 100;
        params.BevelStrength = 20;
        params.Angle = 45;
        params.DropShadowDistance = 0.3;
        params.BackgroundColor = RGB(200, 40, 40);
        params.MarginSizeTop = params.MarginSizeBottom = params.MarginSizeLeft = params.MarginSizeRight = 200;
        (blur == 0 ? first : second) = RunBorder(border, input, params);
    }
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_TRUE(SameImagePixels(first, second));
    // The picture keeps its middle; its edge band shows the relief instead of the flat grey.
    const int margin = 3;
    // The margin is trunc(200 x 0.001 x 48 x 0.33) = 3, which puts the picture's centre at 27, 27.
    // The next check reads its first column, where the relief lies.
    EXPECT_TRUE(IsColour(TopPixel(first, margin + 24, margin + 24), 90, 90, 90));
    EXPECT_FALSE(IsColour(TopPixel(first, margin, margin + 24), 90, 90, 90));
}

TEST_F(BorderTest, AnotherPictureSizeRebuildsTheCaches)
{
    // One object serves all modes and both sizes. A mask or shadow kept from the 64 x 64 run would
    // not fit the 40 x 24 one.
    CBorder border;
    for (int mode : {0, 1, 2}) {
        CBorderParams params;
        params.BorderMode = mode;
        params.EdgeBlur = 20;
        params.BevelSize = 50;
        params.DropShadowOpacity = 50;
        params.MarginSizeTop = params.MarginSizeLeft = 300;
        const CDIBPtr big = Flat24(64, 64, 50, 60, 70);
        const CDIBPtr small = Flat24(40, 24, 50, 60, 70);
        ASSERT_TRUE(RunBorder(border, big, params)) << mode;
        const CDIBPtr out = RunBorder(border, small, params);
        ASSERT_TRUE(out) << mode;
        const SIZE size = border.GetBorderedSize(small, params);
        EXPECT_EQ(out->GetWidth(), size.cx);
        EXPECT_EQ(out->GetHeight(), size.cy);
        // There is no right or bottom margin, so stepping back 20 and 12 from the far corner lands
        // in the middle of the small picture.
        EXPECT_TRUE(IsColour(TopPixel(out, size.cx - 20, size.cy - 12), 50, 60, 70)) << mode;
    }
}

TEST_F(BorderTest, EdgeImagesOfAnotherSizeOrDepthShapeTheMask)
{
    // A grey edge image black on its left half: the picture shows only on the right.
    CDIBPtr grey = Factory().GetGreyDIB(10, 10);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            grey->GetScanLine(y)[x] = x < 5 ? 0 : 255;
    // This mask differs in both size and depth, and its dark part ends at 3/7 of the width, about
    // x = 17 of 40.
    const CDIBPtr colour = Make24(7, 3, [](int x, int, BYTE* p) { p[0] = p[1] = p[2] = x < 3 ? 0 : 255; });
    // A white picture on black makes the output brightness a direct reading of the mask.
    const CDIBPtr input = Flat24(40, 40, 255, 255, 255);
    for (const CDIBPtr& edge : {grey, colour}) {
        CBorder border;
        CBorderParams params;
        params.EdgeType = 1;
        params.edgeImage = edge;
        params.edgePath = u"edge.png";
        params.BackgroundColor = RGB(0, 0, 0);
        const CDIBPtr out = RunBorder(border, input, params);
        ASSERT_TRUE(out);
        // The probes sit far from the mask's dividing line, and the limits of 40 and 215 leave
        // room for smoothing when it is scaled.
        EXPECT_LT(TopPixel(out, 3, 20)[0], 40);
        EXPECT_GT(TopPixel(out, 36, 20)[0], 215);
    }
}

TEST_F(BorderTest, BadBlocksAndTinyPicturesNeverCrash)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const int huge = std::numeric_limits<int>::max();
    // The huge margin asks for 2147483647 x 0.001 x 16 x 0.33, about 11.3 million pixels on two
    // sides, so no canvas can be made and null is expected. A distance that is not a number must
    // still give a picture, and so must a huge negative blur.
    struct Case {
        int width, height, margin, blur, mode;
        double distance;
        bool ok;
    } cases[] = {
        {1, 1, 0, 0, 0, 0.0, true},   {1, 9, 100, 0, 1, 0.2, true},  {9, 1, 0, 0, 2, 0.3, true},
        {16, 16, 0, 0, 1, nan, true}, {16, 16, 0, 0, 2, nan, true},  {16, 16, huge, 0, 0, 0.0, false},
        {16, 16, 0, huge, 1, 0.0, false}, {16, 16, 0, -huge, 1, 1e300, true},
    };
    for (const Case& c : cases) {
        CBorder border;
        CBorderParams params;
        params.MarginSizeTop = params.MarginSizeRight = c.margin;
        // One value drives three settings, so each case strains the blur, the shadow and the bevel
        // together.
        params.EdgeBlur = params.DropShadowBlur = params.BevelSize = c.blur;
        params.BorderMode = c.mode;
        params.DropShadowDistance = c.distance;
        params.DropShadowOpacity = 80;
        // This is one above the smallest int, so it can still be negated without overflow.
        params.Angle = -huge;
        const CDIBPtr out = RunBorder(border, Flat24(c.width, c.height, 1, 2, 3), params);
        EXPECT_EQ(static_cast<bool>(out), c.ok) << c.width << "x" << c.height << " " << c.margin << " " << c.blur;
    }
}

TEST_F(BorderTest, FailedAllocationsGiveNull)
{
    const CDIBPtr input = Flat24(24, 24, 1, 2, 3);
    for (int mode : {0, 1, 2}) {
        for (int n = 1; n <= 12; ++n) {
            // A new border for each n keeps cached pictures from hiding allocations.
            CBorder border;
            CBorderParams params;
            params.BorderMode = mode;
            Factory().FailAllocationForTest(n);
            CDIBPtr output;
            const CDIBPtr out = border.Apply(output, input, params);
            Factory().FailAllocationForTest(0);
            // A run that survives must be complete, with the right width and an untouched middle;
            // a half-finished picture would be worse than null.
            if (out) {
                EXPECT_EQ(out->GetWidth(), 24);
                EXPECT_TRUE(IsColour(TopPixel(out, 12, 12), 1, 2, 3));
            }
        }
    }
}

} // namespace
