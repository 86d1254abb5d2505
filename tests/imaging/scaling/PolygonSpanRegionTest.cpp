#include "imaging/filters/blur/PolygonSpanRegion.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The outline of columns 0..40 and rows 0..30, closed by repeating the first point.
const std::vector<POINT> kRectangle = {{0, 0}, {40, 0}, {40, 30}, {0, 30}, {0, 0}};
// A diamond around (50, 50).
const std::vector<POINT> kDiamond = {{50, 0}, {100, 50}, {50, 100}, {0, 50}, {50, 0}};

int Count(const std::vector<POINT>& points)
{
    return static_cast<int>(points.size());
}

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(PolygonSpanRegion, ARectanglePolygonIsItsOwnLargestRectangle)
{
    RECT out{};
    ASSERT_EQ(FindLargestRectInPolygon(kRectangle.data(), Count(kRectangle), nullptr, 0, 1.0, &out), 1);
    EXPECT_TRUE(Same(out, RECT{0, 0, 40, 30})) << out.left << "," << out.top << "," << out.right << "," << out.bottom;

    // With the aspect locked to 1, a square of the full height, inside the rectangle.
    ASSERT_EQ(FindLargestRectInPolygon(kRectangle.data(), Count(kRectangle), nullptr, 1, 1.0, &out), 1);
    EXPECT_EQ(out.right - out.left, out.bottom - out.top);
    EXPECT_EQ(out.bottom - out.top, 30);
    EXPECT_GE(out.left, 0);
    EXPECT_LE(out.right, 40);
}

TEST(PolygonSpanRegion, TheLargestRectangleInADiamondStaysInside)
{
    RECT out{};
    ASSERT_EQ(FindLargestRectInPolygon(kDiamond.data(), Count(kDiamond), nullptr, 0, 1.0, &out), 1);
    PolygonSpanRegion region;
    ASSERT_TRUE(region.Build(kDiamond.data(), Count(kDiamond)));
    EXPECT_TRUE(region.ContainsRect(out));
    // Half the diamond's area is the best a rectangle can do: the square about its centre.
    EXPECT_TRUE(Same(out, RECT{25, 25, 75, 75})) << out.left << "," << out.top << "," << out.right << "," << out.bottom;
}

TEST(PolygonSpanRegion, AFarLargerRectangleWinsOverOneNearerTheReferencePoint)
{
    // A picture after a perspective correction, narrow at the top: the rectangles under the top edge
    // grow a little at a time from a tall centred strip (49 x 94) to the largest, about 100 x 62.
    const std::vector<POINT> trapezoid = {{80, 0}, {120, 0}, {200, 100}, {0, 100}, {80, 0}};
    PolygonSpanRegion region;
    ASSERT_TRUE(region.Build(trapezoid.data(), Count(trapezoid)));
    struct Case {
        int lock;
        double ratio;
    } cases[] = {{0, 1.0}, {1, 1.5}, {1, 1.0}};
    for (const Case& c : cases) {
        RECT out{};
        ASSERT_EQ(FindLargestRectInPolygon(trapezoid.data(), Count(trapezoid), nullptr, c.lock, c.ratio, &out), 1);
        EXPECT_TRUE(region.ContainsRect(out));
        const long long width = out.right - out.left + 1, height = out.bottom - out.top + 1;
        EXPECT_GE(width * height, 5500) << c.lock << " " << c.ratio << ": " << out.left << "," << out.top << ","
                                        << out.right << "," << out.bottom;
        if (c.lock) {
            EXPECT_NEAR(static_cast<double>(width) / height, c.ratio, 0.05);
        }
    }
}

TEST(PolygonSpanRegion, AnOpenOutlineLeavesTheMissingEdgesRowsEmpty)
{
    // A triangle whose closing edge from (0, 40) back to (0, 0) is missing.
    const std::vector<POINT> open = {{0, 0}, {40, 40}, {0, 40}};
    PolygonSpanRegion region;
    ASSERT_TRUE(region.Build(open.data(), Count(open)));
    EXPECT_EQ(region.rowSpans[20].first, 20);
    EXPECT_EQ(region.rowSpans[20].last, 20);
    EXPECT_FALSE(region.ContainsPoint(5, 20));
    const std::vector<POINT> closed = {{0, 0}, {40, 40}, {0, 40}, {0, 0}};
    EXPECT_EQ(IsPointInPolygon(closed.data(), Count(closed), POINT{5, 20}), 1);
    EXPECT_EQ(IsPointInPolygon(closed.data(), Count(closed), POINT{30, 20}), 0);
}

TEST(PolygonSpanRegion, OnlyTheTopAndBottomRowsOfARectangleAreTested)
{
    PolygonSpanRegion region;
    ASSERT_TRUE(region.Build(kDiamond.data(), Count(kDiamond)));
    // Rows 45 and 55 are about 90 wide; row 50, wider, is not looked at.
    EXPECT_TRUE(region.ContainsRect(RECT{10, 45, 90, 55}));
    EXPECT_FALSE(region.ContainsRect(RECT{10, 20, 90, 55}));
    EXPECT_FALSE(region.ContainsRect(RECT{50, 50, 40, 60})); // inverted
}

TEST(PolygonSpanRegion, FitMovesTheRectangleTheLeastDistance)
{
    RECT out{};
    ASSERT_EQ(FitRectInPolygon(RECT{30, 10, 49, 19}, kRectangle.data(), Count(kRectangle), &out), 1);
    EXPECT_TRUE(Same(out, RECT{21, 10, 40, 19}));
    ASSERT_EQ(FitRectInPolygon(RECT{5, 5, 10, 10}, kRectangle.data(), Count(kRectangle), &out), 1);
    EXPECT_TRUE(Same(out, RECT{5, 5, 10, 10}));
    EXPECT_EQ(FitRectInPolygon(RECT{0, 0, 60, 10}, kRectangle.data(), Count(kRectangle), &out), 0);
}

TEST(PolygonSpanRegion, DraggingACornerOutsideGivesTheNearestInsideRectangle)
{
    // The bottom-right handle dragged to (70, 50) with the top-left corner at (10, 10).
    RECT rect{10, 10, 70, 50};
    EXPECT_EQ(ConstrainRectInPolygon(&rect, kRectangle.data(), Count(kRectangle), 0, 1.0, 1, 0), 1);
    EXPECT_TRUE(Same(rect, RECT{10, 10, 40, 30})) << rect.right << "," << rect.bottom;

    // The top-left handle dragged above and left of the picture, bottom-right fixed at (30, 20).
    rect = RECT{-20, -20, 30, 20};
    EXPECT_EQ(ConstrainRectInPolygon(&rect, kRectangle.data(), Count(kRectangle), 0, 1.0, 4, 0), 1);
    EXPECT_TRUE(Same(rect, RECT{0, 0, 30, 20}));

    // The right edge pushed out moves back until the rectangle fits; locked, the height follows.
    rect = RECT{10, 5, 80, 15};
    EXPECT_EQ(ConstrainRectInPolygon(&rect, kRectangle.data(), Count(kRectangle), 0, 1.0, 6, 0), 1);
    EXPECT_EQ(rect.right, 40);
    rect = RECT{10, 5, 30, 25};
    EXPECT_EQ(ConstrainRectInPolygon(&rect, kRectangle.data(), Count(kRectangle), 1, 2.0, 6, 0), 1);
    EXPECT_TRUE(Same(rect, RECT{10, 10, 30, 20}))
        << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;

    // A rectangle already inside is kept without the lock.
    rect = RECT{5, 5, 20, 20};
    EXPECT_EQ(ConstrainRectInPolygon(&rect, kRectangle.data(), Count(kRectangle), 0, 1.0, 0, 0), 1);
    EXPECT_TRUE(Same(rect, RECT{5, 5, 20, 20}));
    // Moved as a whole over the diamond's edge: no larger than the room around its centre, and inside.
    rect = RECT{40, 10, 55, 25};
    EXPECT_EQ(ConstrainRectInPolygon(&rect, kDiamond.data(), Count(kDiamond), 0, 1.0, 0, 0), 1);
    EXPECT_LE(rect.right - rect.left, 15);
    EXPECT_LE(rect.bottom - rect.top, 15);
    EXPECT_GT(rect.right - rect.left, 0) << rect.left << "," << rect.top << "," << rect.right << "," << rect.bottom;
    PolygonSpanRegion diamond;
    ASSERT_TRUE(diamond.Build(kDiamond.data(), Count(kDiamond)));
    EXPECT_TRUE(diamond.ContainsRect(rect));
}

TEST(PolygonSpanRegion, NoRegionMeansNoAnswer)
{
    RECT out{};
    const std::vector<POINT> negative = {{-5, 0}, {10, 10}, {-5, 0}};
    const std::vector<POINT> flat = {{0, 5}, {30, 5}, {0, 5}};
    const std::vector<POINT> huge = {{0, 0}, {2000000000, 0}, {2000000000, 2000000000}, {0, 0}};
    for (const auto* points : {&negative, &flat, &huge}) {
        EXPECT_EQ(FindLargestRectInPolygon(points->data(), Count(*points), nullptr, 0, 1.0, &out), 0);
        EXPECT_EQ(FitRectInPolygon(RECT{0, 0, 1, 1}, points->data(), Count(*points), &out), 0);
        EXPECT_EQ(IsPointInPolygon(points->data(), Count(*points), POINT{1, 1}), 0);
        RECT rect{0, 0, 1, 1};
        EXPECT_EQ(ConstrainRectInPolygon(&rect, points->data(), Count(*points), 0, 1.0, 0, 0), 0);
    }
    EXPECT_EQ(FindLargestRectInPolygon(nullptr, 0, nullptr, 0, 1.0, &out), 0);
    EXPECT_EQ(FindLargestRectInPolygon(kRectangle.data(), Count(kRectangle), nullptr, 1, 0.0, &out), 0);

    POINT points[3] = {{-3, 5}, {12, 40}, {7, -1}};
    ClampPointsToImage(SIZE{10, 20}, points, 3);
    EXPECT_EQ(points[0].x, 0);
    EXPECT_EQ(points[1].x, 9);
    EXPECT_EQ(points[1].y, 19);
    EXPECT_EQ(points[2].y, 0);
}

} // namespace
