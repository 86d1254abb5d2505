/*
 * Checks the perspective warp, the point mapping with the same kind of corner quad, and the
 * computation of such a quad from develop settings. The warp tests set corners and a frame in a
 * parameter block, run a new filter on it and compare the result with source rows or a fill
 * colour; a null result means refusal or cancel. Corners run top-left, top-right, bottom-right,
 * bottom-left. The quad routines are shared state set through a function, so the last test puts
 * them back to null.
 */
#include "ImagingTestSupport.h"

#include "imaging/CDevelopParams.h"
#include "imaging/filters/blur/CPerspectiveCorrection.h"
#include "imaging/filters/blur/PerspectiveQuad.h"

#include <gtest/gtest.h>

#include <cstring>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;

namespace {

bool SameRows(const CDIBPtr& a, const CDIBPtr& b)
{
    if (!a || !b || a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() ||
        a->GetBitCount() != b->GetBitCount())
        return false;
    // Only pixel bytes are compared, not row padding: 23 pixels of 24 bits are 69 bytes in a row
    // of 72. The division is exact for the depths used here, 8, 24 and 64.
    const std::size_t bytes = static_cast<std::size_t>(a->GetWidth()) * a->GetBitCount() / 8;
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), bytes) != 0)
            return false;
    return true;
}

class PerspectiveTest : public ImagingTest {
protected:
    // The filter is built anew for each call, so nothing carries over between runs except what the
    // caller leaves in params. out starts empty, which lets a failed Apply show up as null.
    CDIBPtr Warp(const CDIBPtr& source, CPerspectiveCorrectionParams& params)
    {
        CPerspectiveCorrection filter;
        CDIBPtr out;
        filter.Apply(out, source, params);
        return out;
    }
    // Only the pointer to the corners is stored, so the array must live until the last Warp that
    // uses these parameters.
    static void Frame(CPerspectiveCorrectionParams& params, const POINT* corners, int width, int height)
    {
        params.corners = corners;
        params.cornerFrame = RECT{0, 0, width, height};
    }
};

// A progress callback that returns 0 stops the warp on its first call.
int CancelAtOnce(void*, int, int)
{
    return 0;
}

TEST_F(PerspectiveTest, IdentityCornersReproduceTheSourceAtEveryDepthAndSampling)
{
    for (int bits : {8, 24, 64}) {
        CDIBPtr source = bits == 8 ? Factory().GetGreyDIB(23, 17) : Factory().GetDIB(23, 17, bits);
        FillRandom(source, static_cast<unsigned>(bits));
        // Corners are pixel edges, not pixel centres: the right edge of a picture 23 wide is 23,
        // not 22.
        const POINT corners[4] = {{0, 0}, {23, 0}, {23, 17}, {0, 17}};
        for (int interpolation : {0, 1, 2}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, interpolation " << interpolation);
            CPerspectiveCorrectionParams params;
            Frame(params, corners, 23, 17);
            params.interpolation = interpolation;
            const CDIBPtr out = Warp(source, params);
            ASSERT_TRUE(out);
            EXPECT_NE(out.Get(), source.Get());
            EXPECT_TRUE(SameRows(out, source));
        }
    }
}

TEST_F(PerspectiveTest, TheQuadTestTakesEqualXAsSlopeAThousandAndRejectsACrossedQuad)
{
    // Vertical edges have equal x: the rectangle passes instead of dividing by zero.
    const double x[4] = {0, 1, 1, 0}, y[4] = {1, 1, 0, 0};
    EXPECT_TRUE(IsPerspectiveQuadValid(x, y));
    // The edge from (1, 0) to (0, 1) crosses the one from (1, 1) to (0, 0) in the middle of the
    // square.
    const double crossedX[4] = {1, 0, 1, 0}, crossedY[4] = {0, 1, 1, 0};
    EXPECT_FALSE(IsPerspectiveQuadValid(crossedX, crossedY));

    CDIBPtr source = Factory().GetDIB(10, 10, 24);
    FillRandom(source, 4);
    const POINT crossed[4] = {{10, 10}, {0, 0}, {10, 0}, {0, 10}};
    CPerspectiveCorrectionParams params;
    Frame(params, crossed, 10, 10);
    // A rejected quad is no failure: the result is a new buffer with the source's pixels. Only
    // with skipQuadCheck set are the same corners really warped, which the last comparison shows
    // by its difference.
    const CDIBPtr copy = Warp(source, params);
    ASSERT_TRUE(copy);
    EXPECT_NE(copy.Get(), source.Get());
    EXPECT_TRUE(SameRows(copy, source));
    params.skipQuadCheck = 1;
    const CDIBPtr warped = Warp(source, params);
    ASSERT_TRUE(warped);
    EXPECT_FALSE(SameRows(warped, source));
}

TEST_F(PerspectiveTest, OutsideTakesTheFillOrWithKeepOutsideTheOwnPixel)
{
    CDIBPtr source = Factory().GetDIB(20, 20, 24);
    FillRandom(source, 9);
    // The source shrunk into the middle half of the output.
    const POINT corners[4] = {{5, 5}, {15, 5}, {15, 15}, {5, 15}};
    CPerspectiveCorrectionParams params;
    Frame(params, corners, 20, 20);
    params.interpolation = 0;
    params.fillColor = RGB(10, 20, 30);
    const CDIBPtr filled = Warp(source, params);
    ASSERT_TRUE(filled);
    // RGB takes red first, but a 24-bit pixel stores blue first, so the fill reads back as 30, 20,
    // 10.
    const BYTE* corner = filled->GetScanLine(0);
    EXPECT_EQ(corner[0], 30);
    EXPECT_EQ(corner[1], 20);
    EXPECT_EQ(corner[2], 10);
    // Output (10, row 10) maps to the source's middle: nearest takes pixel (10, 10).
    EXPECT_EQ(std::memcmp(filled->GetScanLine(10) + 30, source->GetScanLine(10) + 30, 3), 0);

    params.keepOutside = 1;
    const CDIBPtr kept = Warp(source, params);
    ASSERT_TRUE(kept);
    // These pixels are in the corners of the output, well outside the quad from 5 to 15, so each
    // must equal the source pixel at the same place.
    for (int r : {0, 19})
        for (int i : {0, 1, 18, 19})
            EXPECT_EQ(std::memcmp(kept->GetScanLine(r) + 3 * i, source->GetScanLine(r) + 3 * i, 3), 0) << i << "," << r;

    // 64 bits: red, green, blue times 256, the fourth word as the new buffer has it.
    CDIBPtr wide = Factory().GetDIB(20, 20, 64);
    FillRandom(wide, 2);
    // The block is reused, so keepOutside has to be cleared first or the corner would show source
    // pixels instead of the fill.
    params.keepOutside = 0;
    const CDIBPtr wideOut = Warp(wide, params);
    ASSERT_TRUE(wideOut);
    const auto* p = reinterpret_cast<const WORD*>(wideOut->GetScanLine(0));
    EXPECT_EQ(p[0], 10 * 256);
    EXPECT_EQ(p[1], 20 * 256);
    EXPECT_EQ(p[2], 30 * 256);
    EXPECT_EQ(p[3], 0);
}

TEST_F(PerspectiveTest, CropAndOutputSizeChooseTheOutput)
{
    CDIBPtr source = Factory().GetDIB(16, 12, 24);
    FillRandom(source, 5);
    const POINT corners[4] = {{0, 0}, {16, 0}, {16, 12}, {0, 12}};
    CPerspectiveCorrectionParams params;
    Frame(params, corners, 16, 12);
    params.interpolation = 0;
    params.useCrop = 1;
    params.fullRect = RECT{0, 0, 16, 12};
    // Right and bottom are exclusive: 12 - 4 by 8 - 2 gives the 8x6 output.
    params.cropRect = RECT{4, 2, 12, 8};
    const CDIBPtr cut = Warp(source, params);
    ASSERT_TRUE(cut);
    ASSERT_EQ(cut->GetWidth(), 8);
    ASSERT_EQ(cut->GetHeight(), 6);
    // The crop's top-left pixel is picture (4, 2): source memory row 12 - 1 - 2.
    EXPECT_EQ(std::memcmp(cut->GetScanLine(5), source->GetScanLine(9) + 12, 3), 0);
    // The opposite corner: output column 7 on the bottom row is picture (11, 7), which is byte 3 *
    // 11 = 33 of source memory row 12 - 1 - 7 = 4.
    EXPECT_EQ(std::memcmp(cut->GetScanLine(0) + 21, source->GetScanLine(4) + 33, 3), 0);

    params.useCrop = 0;
    // Without a crop, outputSize alone sets the result's size, whatever the frame's proportions.
    params.outputSize = SIZE{7, 5};
    const CDIBPtr sized = Warp(source, params);
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->GetWidth(), 7);
    EXPECT_EQ(sized->GetHeight(), 5);
}

TEST_F(PerspectiveTest, BadBlocksAndACancelGiveNull)
{
    CDIBPtr source = Factory().GetDIB(8, 8, 24);
    const POINT corners[4] = {{0, 0}, {8, 0}, {8, 8}, {0, 8}};
    CPerspectiveCorrectionParams params;
    EXPECT_FALSE(Warp(source, params)); // no corners
    Frame(params, corners, 0, 8);
    EXPECT_FALSE(Warp(source, params)); // empty frame
    Frame(params, corners, 8, 8);
    params.useCrop = 1;
    // Left and right are both 4, so the crop has no width although it has height.
    params.cropRect = RECT{4, 4, 4, 6};
    EXPECT_FALSE(Warp(source, params)); // empty crop
    // The crop is switched off again so that the null result can only come from the callback.
    params.useCrop = 0;
    params.progress = CancelAtOnce;
    EXPECT_FALSE(Warp(source, params));
    // Degenerate corners map nowhere: every pixel is the fill colour, never a read outside.
    const POINT point[4] = {{3, 3}, {3, 3}, {3, 3}, {3, 3}};
    // A new block is needed here, as params still holds the cancelling callback.
    CPerspectiveCorrectionParams degenerate;
    Frame(degenerate, point, 8, 8);
    degenerate.skipQuadCheck = 1;
    degenerate.blendEdges = 1;
    EXPECT_TRUE(Warp(source, degenerate));
}

TEST(PerspectivePoints, MapAndUnmapAreInverse)
{
    const SIZE size{100, 80};
    const POINT identity[4] = {{0, 0}, {100, 0}, {100, 80}, {0, 80}};
    POINT points[3] = {{0, 0}, {37, 21}, {100, 80}};
    PerspectiveMapPoints(size, identity, points, 3);
    EXPECT_EQ(points[1].x, 37);
    EXPECT_EQ(points[1].y, 21);

    const POINT quad[4] = {{10, 5}, {90, 0}, {100, 80}, {0, 70}};
    // These are the corners of the 100x80 box, in the same order as the quad's, so each must land
    // exactly on its quad corner.
    POINT moved[4] = {{0, 0}, {100, 0}, {100, 80}, {0, 80}};
    PerspectiveMapPoints(size, quad, moved, 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(moved[k].x, quad[k].x) << k;
        EXPECT_EQ(moved[k].y, quad[k].y) << k;
    }
    POINT inner[2] = {{40, 30}, {75, 66}};
    POINT there[2] = {inner[0], inner[1]};
    PerspectiveMapPoints(size, quad, there, 2);
    PerspectiveUnmapPoints(size, quad, there, 2);
    for (int k = 0; k < 2; ++k) {
        // The mapped points are rounded to whole numbers before they are mapped back, so the round
        // trip may be off by one.
        EXPECT_NEAR(there[k].x, inner[k].x, 1);
        EXPECT_NEAR(there[k].y, inner[k].y, 1);
    }
    // The same quad as doubles, one array per axis. Nothing is rounded to integers here, so box
    // corner (100, 0) must reach (90, 0) almost exactly.
    const double cx[4] = {10, 90, 100, 0}, cy[4] = {5, 0, 80, 70};
    double xs[1] = {100}, ys[1] = {0};
    PerspectiveMapPointArrays(size, cx, cy, xs, ys, 1);
    EXPECT_NEAR(xs[0], 90, 1e-9);
    EXPECT_NEAR(ys[0], 0, 1e-9);

    // Corners all in one place divide by zero: the points come back as numbers, not undefined ones.
    const POINT collapsed[4] = {{5, 5}, {5, 5}, {5, 5}, {5, 5}};
    POINT anywhere[2] = {{10, 10}, {50, 40}};
    PerspectiveMapPoints(size, collapsed, anywhere, 2);
    PerspectiveUnmapPoints(size, collapsed, anywhere, 2);
    EXPECT_EQ(anywhere[0].x, 0);
}

// Stand-ins for the develop geometry's corner moves: a shift and a quarter turn about the box centre.
void ShiftRight(double x[4], double[4], SIZE, int horizontal, int, int, int)
{
    // Corners 1 and 2 are the right-hand side, so the box grows wider by the shift while its left
    // edge stays.
    x[1] += horizontal;
    x[2] += horizontal;
}
void QuarterTurn(double x[4], double y[4], double)
{
    // The centre is fixed for a 100x80 box and the angle argument is ignored, so this fits only
    // that size.
    const double cx = 50, cy = 40;
    for (int k = 0; k < 4; ++k) {
        const double dx = x[k] - cx, dy = y[k] - cy;
        x[k] = cx - dy;
        y[k] = cy + dx;
    }
}

TEST(PerspectiveQuad, CornersComeShiftedToTheOriginWithTheirBoundingSize)
{
    CDevelopParams settings;
    settings.Perspective.Active = 1;
    settings.Perspective.Horizontal = 20;
    POINT quad[4];
    SIZE size{};
    SetPerspectiveQuadRoutines(nullptr, nullptr);
    // Without routines the call returns false but still fills its outputs with the plain
    // rectangle.
    EXPECT_FALSE(ComputePerspectiveQuad(SIZE{100, 80}, settings, quad, &size));
    EXPECT_EQ(size.cx, 100);
    EXPECT_EQ(quad[2].x, 100);

    SetPerspectiveQuadRoutines(ShiftRight, QuarterTurn);
    ASSERT_TRUE(ComputePerspectiveQuad(SIZE{100, 80}, settings, quad, &size));
    // The turn routine is installed but Rotation is not active yet, so only the shift counts: 100
    // + 20 by 80.
    EXPECT_EQ(size.cx, 120);
    EXPECT_EQ(size.cy, 80);
    EXPECT_EQ(quad[1].x, 120);
    settings.Rotation.Active = 1;
    ASSERT_TRUE(ComputePerspectiveQuad(SIZE{100, 80}, settings, quad, &size));
    // The shift comes before the turn. The shifted corners (0, 0), (120, 0), (120, 80), (0, 80)
    // turn to (90, -10), (90, 110), (10, 110), (10, -10), a box of 80x120. Turning first would
    // give 100x100.
    EXPECT_EQ(size.cx, 80);
    EXPECT_EQ(size.cy, 120);
    // The turned box starts at (10, -10), so a quad not moved to the origin would fail on y.
    for (const POINT& p : quad) {
        EXPECT_GE(p.x, 0);
        EXPECT_GE(p.y, 0);
    }
    SetPerspectiveQuadRoutines(nullptr, nullptr);
}

} // namespace
