// The outline of the developed picture inside its source, as the geometry and crop tools draw it.

#include "imaging/CDevelopParams.h"
#include "imaging/develop/DevelopRequest.h"
#include "imaging/develop/DevelopStages.h"
#include "imaging/develop/DevelopedSize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

bool Same(const POINT& a, const POINT& b)
{
    return a.x == b.x && a.y == b.y;
}

} // namespace

TEST(DevelopedOutline, TheFrameThroughTheTurnsScaledAndClosed)
{
    // The corners are the centres of the outermost pixels, so a 100 x 50 source reaches 99 and 49,
    // and the fifth point repeats the first to close the line.
    const SIZE size{100, 50};
    CDevelopParams s(0);
    DevelopRequest r;
    std::vector<POINT> points;
    POINT centre{};
    SIZE out{};
    ASSERT_EQ(GetDevelopedOutline(size, s, r, &points, &centre, &out, 1.0), 5);
    const POINT frame[5] = {{0, 0}, {99, 0}, {99, 49}, {0, 49}, {0, 0}};
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(Same(points[static_cast<std::size_t>(i)], frame[i])) << i;
    EXPECT_TRUE(Same(centre, POINT{50, 25}));
    EXPECT_EQ(out.cx, 100);

    // Half size: the corners scale and stay inside.
    ASSERT_EQ(GetDevelopedOutline(size, s, r, &points, &centre, &out, 0.5), 5);
    EXPECT_EQ(out.cx, 50);
    EXPECT_EQ(out.cy, 25);
    // The far corner (99, 49) halves to 49.5 and 24.5 and is cut down to (49, 24), the last pixel
    // of the 50 x 25 result. Rounding up would put it at (50, 25), one past the edge.
    EXPECT_TRUE(Same(points[2], POINT{49, 24}));
    EXPECT_TRUE(Same(points[4], points[0]));

    // A quarter turn swaps the sides; the camera's own turn counts too, except in the geometry view.
    s.Rotation.Active = 1;
    s.Rotation.Rotate90 = 1;
    ASSERT_EQ(GetDevelopedOutline(size, s, r, &points, nullptr, &out, 1.0), 5);
    EXPECT_EQ(out.cx, 50);
    EXPECT_EQ(out.cy, 100);
    r.isRaw = 1;
    r.rawSettings.orientation = 90;
    // The points and the centre may be null; the call then serves only to ask for the size.
    GetDevelopedOutline(size, s, r, nullptr, nullptr, &out, 1.0);
    EXPECT_EQ(out.cx, 100) << "two quarter turns";
    // With the camera's turn left out, one quarter turn remains, and 100 x 50 comes out 50 wide
    // again.
    r.mode = 3;
    GetDevelopedOutline(size, s, r, nullptr, nullptr, &out, 1.0);
    EXPECT_EQ(out.cx, 50) << "the geometry view shows the source unturned by the camera";
}

TEST(DevelopedOutline, StraighteningLensAndBadInput)
{
    BoundDevelopStageOperations();
    const SIZE size{100, 50};
    DevelopRequest r;
    CDevelopParams turned(0);
    turned.Rotation.Active = 1;
    turned.Rotation.StraightenAngle = 10.0;
    std::vector<POINT> points;
    SIZE out{};
    ASSERT_EQ(GetDevelopedOutline(size, turned, r, &points, nullptr, &out, 1.0), 5);
    // The turned picture needs a larger box: 100 cos 10 + 50 sin 10 is about 107 wide, and 100 sin
    // 10 + 50 cos 10 about 67 high.
    EXPECT_GT(out.cx, 100);
    EXPECT_GT(out.cy, 50);
    EXPECT_NE(points[0].y, points[1].y) << "the top edge is turned";
    for (const POINT& p : points) {
        EXPECT_GE(p.x, 0);
        EXPECT_LT(p.x, out.cx);
        EXPECT_GE(p.y, 0);
        EXPECT_LT(p.y, out.cy);
    }
    ASSERT_EQ(GetDevelopedOutline(size, turned, r, &points, nullptr, &out, 0.25), 5);
    for (const POINT& p : points) {
        // At a small scale the rounded corners may fall slightly outside the rounded size, so the
        // check allows two pixels before the left edge and one past the last column.
        EXPECT_GE(p.x, -2);
        EXPECT_LE(p.x, out.cx + 1);
    }

    CDevelopParams barrel(0);
    barrel.LensDistortion.bActive = 1;
    barrel.LensDistortion.nCorrection = -40;
    // A lens correction bends the edges, so four corners no longer describe them and the outline
    // walks the border pixels: 2 * (100 + 50 - 2) = 296 points, with no corner counted twice.
    EXPECT_EQ(GetDevelopedOutline(size, barrel, r, &points, nullptr, &out, 1.0), 2 * (100 + 50 - 2));
    // Built at the scaled size: the dense border has the scaled picture's points.
    EXPECT_EQ(GetDevelopedOutlineScaled(size, barrel, r, &points, nullptr, &out, 0.5), 2 * (50 + 25 - 2));
    // For a single row the ring formula would give 2 * (100 + 1 - 2) = 198, but 200 is expected:
    // the row counts in full once as the top and once as the bottom.
    EXPECT_EQ(GetDevelopedOutline(SIZE{100, 1}, barrel, r, &points, nullptr, &out, 1.0), 2 * 100);

    // An empty side or a scale that is no number gives zero points.
    EXPECT_EQ(GetDevelopedOutline(SIZE{0, 50}, CDevelopParams(0), r, &points, nullptr, &out, 1.0), 0);
    EXPECT_EQ(GetDevelopedOutline(size, CDevelopParams(0), r, &points, nullptr, &out, std::nan("")), 0);
    CDevelopParams wild(0);
    wild.Rotation.Active = 1;
    wild.Rotation.StraightenAngle = std::nan("");
    wild.LensDistortion.bActive = 1;
    // The smallest int has no positive counterpart, so a plain negation to get the amount would
    // overflow. Together with the NaN angle it must still give an outline.
    wild.LensDistortion.nCorrection = std::numeric_limits<int>::min();
    EXPECT_GT(GetDevelopedOutline(size, wild, r, &points, nullptr, &out, 1.0), 0);
    // A border too long to hold gives none.
    EXPECT_EQ(GetDevelopedOutline(SIZE{2000000000, 2}, barrel, r, &points, nullptr, &out, 1.0), 0);
}
