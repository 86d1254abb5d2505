#include "imaging/GeometryHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

std::string Show(const POINT& p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

struct ScalarCase {
    const char* what;
    double actual;
    double expected;
};

TEST(GeometryHelpers, DistancesAndAngles)
{
    const ScalarCase cases[] = {
        {"Distance 3-4-5", Distance({1, 1}, {4, 5}), 5.0},
        {"Distance far apart (no 32-bit wrap)", Distance({-2000000000, 0}, {2000000000, 0}), 4e9},
        {"DistanceD", DistanceD({0.5, 0.5}, {3.5, 4.5}), 5.0},
        {"AngleAtan2 up", AngleAtan2({0, 0}, {0, 10}), kPi / 2},
        {"AngleAtan2 left", AngleAtan2({0, 0}, {-10, 0}), kPi},
        {"AngleAsin", AngleAsin({0, 0}, {3, 4}), std::asin(0.8)},
        {"AngleAsin downwards", AngleAsin({0, 0}, {-3, -4}), std::asin(-0.8)},
        {"AngleAsinD", AngleAsinD({1.0, 1.0}, {1.0, 3.0}), kPi / 2},
        {"SignedDistanceToLine above the x axis", SignedDistanceToLine({0, 0}, {10, 0}, {5, 7}), 7.0},
        {"SignedDistanceToLine below", SignedDistanceToLine({0, 0}, {10, 0}, {5, -7}), -7.0},
        {"SignedDistanceToLine on the line", SignedDistanceToLine({0, 0}, {10, 10}, {4, 4}), 0.0},
        // 60000 * 60000 does not fit in 32 bits: the numerator must not wrap.
        {"SignedDistanceToLine large coordinates", SignedDistanceToLine({0, 0}, {60000, 0}, {30000, 60000}), 60000.0},
    };
    for (const ScalarCase& c : cases)
        EXPECT_NEAR(c.actual, c.expected, 1e-9) << c.what;
}

TEST(GeometryHelpers, ProximityTests)
{
    struct Case {
        const char* what;
        BOOL actual;
        BOOL expected;
    };
    const RECT rect{10, 10, 20, 20};
    const Case cases[] = {
        {"within: 5 < 5.01", IsWithinDistance({0, 0}, {3, 4}, 5.01), TRUE},
        {"within is strict", IsWithinDistance({0, 0}, {3, 4}, 5.0), FALSE},
        {"inside the rectangle", IsPointNearRect({15, 15}, rect, 0.5), TRUE},
        {"on the edge", IsPointNearRect({20, 15}, rect, 0.5), TRUE},
        {"near a corner", IsPointNearRect({23, 24}, rect, 5.01), TRUE},
        {"near is strict", IsPointNearRect({23, 24}, rect, 5.0), FALSE},
        {"far left", IsPointNearRect({0, 15}, rect, 9.0), FALSE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(GeometryHelpers, IntegerResults)
{
    struct Case {
        const char* what;
        POINT actual;
        POINT expected;
    };
    POINT mid{}, midOdd{}, midPositive{};
    MidPoint(&mid, {0, 0}, {-3, -3});
    MidPoint(&midOdd, {1, 1}, {4, -2});
    MidPoint(&midPositive, {2, 2}, {7, 9});
    POINT scaled{3, 5};
    ScalePoint(&scaled, 0.5, 1.5);
    ScalePoint(nullptr, 2.0, 2.0); // nothing happens
    const Case cases[] = {
        {"MidPoint truncates toward zero", mid, {-1, -1}},
        {"MidPoint mixed signs", midOdd, {2, 0}},
        {"MidPoint positive", midPositive, {4, 5}},
        {"DoublePointToPoint truncates", DoublePointToPoint({2.9, -2.9}), {2, -2}},
        {"DoublePointToPoint saturates", DoublePointToPoint({1e20, -1e20}), {2147483647, -2147483647 - 1}},
        {"DoublePointToPoint of NaN", DoublePointToPoint({std::nan(""), 1.0}), {0, 1}},
        {"ScalePoint rounds half up", scaled, {2, 8}},
        {"RotatePointAboutInt quarter turn", RotatePointAboutInt({10, 0}, 0.0, 0.0, kPi / 2), {0, 10}},
        // -4.5 truncates toward zero after adding 0.5.
        {"RotatePointAboutInt about a centre", RotatePointAboutInt({15, 5}, 5.0, 5.0, kPi), {-4, 5}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what << ": " << Show(c.actual);

    DoublePoint d;
    PointToDoublePoint(&d, {-7, 9});
    EXPECT_EQ(d, (DoublePoint{-7.0, 9.0}));
}

TEST(GeometryHelpers, RotationAndProjection)
{
    DoublePoint out;
    RotatePointAbout(&out, {2.0, 1.0}, 1.0, 1.0, kPi / 2);
    EXPECT_NEAR(out.x, 1.0, 1e-12);
    EXPECT_NEAR(out.y, 2.0, 1e-12);
    ExtendFromBase(&out, {1.0, 1.0}, {4.0, 5.0}, 5.0);
    EXPECT_NEAR(out.x, 7.0, 1e-12);
    EXPECT_NEAR(out.y, 9.0, 1e-12);
    ExtendFromBase(&out, {1.0, 1.0}, {4.0, 5.0}, -10.0); // beyond the base: the other way
    EXPECT_NEAR(out.x, -2.0, 1e-12);
    EXPECT_NEAR(out.y, -3.0, 1e-12);
    PointAtAngle(&out, {1.0, 2.0}, kPi, 3.0);
    EXPECT_NEAR(out.x, -2.0, 1e-12);
    EXPECT_NEAR(out.y, 2.0, 1e-12);
    MidPointD(&out, {1.0, 2.0}, {2.0, -2.0});
    EXPECT_EQ(out, (DoublePoint{1.5, 0.0}));
}

TEST(GeometryHelpers, LineIntersections)
{
    struct Case {
        const char* what;
        POINT p1, p2, p3, p4;
        BOOL ok;
        POINT expected;
    };
    const Case cases[] = {
        {"crossing in the middle", {0, 0}, {10, 0}, {5, -5}, {5, 5}, TRUE, {5, 0}},
        {"at the first end point", {0, 0}, {10, 0}, {0, -5}, {0, 5}, FALSE, {}},
        {"at the second end point", {0, 0}, {10, 0}, {10, -5}, {10, 5}, FALSE, {}},
        {"parallel", {0, 0}, {10, 0}, {0, 3}, {10, 3}, FALSE, {}},
        {"beyond the first segment (t = 2)", {0, 0}, {10, 0}, {20, -5}, {20, 5}, TRUE, {20, 0}},
        {"rounded half up", {0, 0}, {3, 3}, {0, 3}, {3, 0}, TRUE, {2, 2}}, // 1.5, 1.5
    };
    for (const Case& c : cases) {
        POINT out{-99, -99};
        EXPECT_EQ(IntersectLines(&out, c.p1, c.p2, c.p3, c.p4), c.ok) << c.what;
        if (c.ok)
            EXPECT_EQ(out, c.expected) << c.what << ": " << Show(out);
        else
            EXPECT_EQ(out, (POINT{-99, -99})) << c.what;
    }
    DoublePoint crossing;
    ASSERT_TRUE(IntersectLinesD(&crossing, {0.0, 0.0}, {3.0, 3.0}, {0.0, 3.0}, {3.0, 0.0}));
    EXPECT_EQ(crossing, (DoublePoint{1.5, 1.5}));
}

TEST(GeometryHelpers, Rectangles)
{
    struct Case {
        const char* what;
        RECT actual;
        RECT expected;
    };
    RECT half{1, 1, 3, 3};
    ScaleRect(&half, 0.5, 0.5);
    RECT stretched{-3, 2, 5, 4};
    ScaleRect(&stretched, 2.0, 0.25);
    ScaleRect(nullptr, 2.0, 2.0);
    RECT clamped{-5, -5, 50, 50};
    ClampRect(&clamped, 0, 40, 2, 30);
    RECT inside{5, 6, 7, 8};
    ClampRect(&inside, 0, 40, 2, 30);
    const Case cases[] = {
        {"ScaleRect by 0.5 (0.5 + 0.5 truncates to 1)", half, {1, 1, 2, 2}},
        {"ScaleRect negative edge truncates toward zero", stretched, {-5, 1, 10, 1}},
        {"ClampRect", clamped, {0, 2, 40, 30}},
        {"ClampRect inside", inside, {5, 6, 7, 8}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.what;
}

TEST(GeometryHelpers, Polylines)
{
    struct RectilinearCase {
        std::vector<POINT> points;
        BOOL expected;
    };
    const RectilinearCase rectilinear[] = {
        {{{0, 0}, {0, 5}, {5, 5}}, TRUE},
        {{{0, 0}, {0, 0}, {5, 0}}, FALSE}, // a zero-length step
        {{{0, 0}, {3, 4}}, FALSE},         // diagonal
        {{{7, 7}}, TRUE},
        {{}, TRUE},
    };
    for (const RectilinearCase& c : rectilinear)
        EXPECT_EQ(IsRectilinearPolyline(c.points.data(), static_cast<int>(c.points.size())), c.expected)
            << c.points.size() << " points";

    struct DensifyCase {
        std::vector<POINT> in;
        std::vector<POINT> expected;
    };
    const DensifyCase densify[] = {
        {{{0, 0}, {3, 0}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 0}}},
        {{{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}}, // sqrt(2) is not above sqrt(2)
        {{{0, 0}, {0, -2}, {2, -2}}, {{0, 0}, {0, -1}, {0, -2}, {0, -2}, {1, -2}, {2, -2}, {2, -2}}},
        {{{0, 0}, {2, 1}}, {{0, 0}, {0, 0}, {1, 0}, {2, 1}}},
        {{{4, 4}}, {{4, 4}}},
    };
    for (const DensifyCase& c : densify) {
        std::vector<POINT> points = c.in;
        DensifyPolyline(points);
        ASSERT_EQ(points.size(), c.expected.size()) << Show(c.in.front());
        for (std::size_t i = 0; i < points.size(); ++i)
            EXPECT_EQ(points[i], c.expected[i]) << i << ": " << Show(points[i]);
    }

    // A long diagonal ends with consecutive points at most one step apart in each coordinate.
    std::vector<POINT> line{{0, 0}, {37, -101}};
    DensifyPolyline(line);
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        EXPECT_LE(std::abs(line[i + 1].x - line[i].x), 1);
        EXPECT_LE(std::abs(line[i + 1].y - line[i].y), 1);
    }
    EXPECT_EQ(line.back(), (POINT{37, -101}));
}

TEST(GeometryHelpers, UnitSquareEdges)
{
    struct Case {
        DoublePoint point;
        DoublePoint first, second;
    };
    const DoublePoint marker{-5.0, -5.0};
    const Case cases[] = {
        {{-0.1, 0.5}, {0, 1}, {0, 0}},         // left
        {{std::nan(""), 0.5}, {0, 1}, {0, 0}}, // not a number counts as left
        {{1.5, 2.0}, {1, 1}, {1, 0}},          // right before top
        {{0.5, 1.5}, {0, 1}, {1, 1}},          // top
        {{0.5, -0.5}, {0, 0}, {1, 0}},         // bottom
        {{0.5, 0.5}, marker, marker},          // inside: untouched
        {{-1.0, -1.0}, {0, 1}, {0, 0}},        // left wins over bottom
    };
    for (const Case& c : cases) {
        DoublePoint first = marker, second = marker;
        EdgeBeyondPoint(c.point, &first, &second);
        EXPECT_EQ(first, c.first) << c.point.x << ", " << c.point.y;
        EXPECT_EQ(second, c.second) << c.point.x << ", " << c.point.y;
    }
}

TEST(GeometryHelpers, EqualiseQuadCorners)
{
    DoublePoint rectangle[4] = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
    const std::vector<DoublePoint> before(rectangle, rectangle + 4);
    EXPECT_TRUE(EqualiseQuadCorners(rectangle));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rectangle[i], before[static_cast<std::size_t>(i)]) << i;

    // A kite: the diagonals cross at (0, 0); the nearest corner is 1 away.
    DoublePoint kite[4] = {{-2, 0}, {0, -1}, {3, 0}, {0, 4}};
    EXPECT_TRUE(EqualiseQuadCorners(kite));
    const DoublePoint expected[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(kite[i].x, expected[i].x, 1e-12) << i;
        EXPECT_NEAR(kite[i].y, expected[i].y, 1e-12) << i;
    }

    // Diagonals that meet at a corner: everything collapses onto the second corner.
    DoublePoint degenerate[4] = {{0, 0}, {5, 5}, {10, 0}, {0, 0}};
    EXPECT_TRUE(EqualiseQuadCorners(degenerate));
    for (const DoublePoint& p : degenerate)
        EXPECT_EQ(p, (DoublePoint{5, 5}));

    POINT ints[4] = {{-2, 0}, {0, -1}, {3, 0}, {0, 4}};
    EXPECT_TRUE(EqualiseQuadCornersInt(ints));
    const POINT expectedInts[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ints[i], expectedInts[i]) << i << ": " << Show(ints[i]);

    // Scaled: equalised in a frame where x counts double, so x half-axes come out half as long.
    DoublePoint scaled[4] = {{-2, 0}, {0, -1}, {3, 0}, {0, 4}};
    EXPECT_TRUE(EqualiseQuadCornersScaled(scaled, 2.0, 1.0));
    const DoublePoint expectedScaled[4] = {{-0.5, 0}, {0, -1}, {0.5, 0}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(scaled[i].x, expectedScaled[i].x, 1e-12) << i;
        EXPECT_NEAR(scaled[i].y, expectedScaled[i].y, 1e-12) << i;
    }
    POINT scaledInts[4] = {{-20, 0}, {0, -10}, {30, 0}, {0, 40}};
    EXPECT_TRUE(EqualiseQuadCornersScaledInt(scaledInts, 2.0, 1.0));
    const POINT expectedScaledInts[4] = {{-5, 0}, {0, -10}, {5, 0}, {0, 10}};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(scaledInts[i], expectedScaledInts[i]) << i << ": " << Show(scaledInts[i]);
}

TEST(GeometryHelpers, RegionPlacement)
{
    struct Case {
        const char* what;
        RECT crop, visible, reference;
        SIZE preview, image;
        int baseWidth;
        SIZE full;
        BOOL useCrop;
        RegionPlacement expected;
        RECT expectedOutput;
    };
    const RegionPlacement start{7, 8, 3, 4, 5, 6, 1, 2, 0.0};
    const Case cases[] = {
        {"nothing visible, no crop, empty reference: only the scale",
         {},
         {},
         {},
         {100, 100},
         {100, 100},
         500,
         {1000, 800},
         FALSE,
         {7, 8, 3, 4, 5, 6, 1, 2, 2.0},
         {9, 9, 9, 9}},
        {"visible region of a smaller preview, reference scaled",
         {},
         {10, 20, 60, 90},
         {5, 10, 200, 100},
         {200, 150},
         {400, 300},
         200,
         {800, 600},
         FALSE,
         {7, 7 + 70, 3, 3 + 50, 10, 5, 600 - 400 - 1, 20, 4.0},
         {10, 20, 60, 90}},
        {"rows cut at the image's height",
         {},
         {0, 0, 10, 50},
         {},
         {10, 10},
         {20, 30},
         0,
         {0, 0},
         FALSE,
         {7, 7 + 30, 3, 3 + 10, 0, 0, 1, 2, 1.0},
         {0, 0, 10, 50}},
        {"same sizes: the output only",
         {},
         {0, 0, 10, 50},
         {},
         {20, 30},
         {20, 30},
         0,
         {0, 0},
         FALSE,
         {7, 8, 3, 4, 5, 6, 1, 2, 1.0},
         {0, 0, 10, 50}},
        {"crop clamped to the full size wins over the reference",
         {-5, 3, 2000, 900},
         {},
         {5, 10, 200, 100},
         {1, 1},
         {1, 1},
         1000,
         {1000, 800},
         TRUE,
         {7, 8, 3, 4, 5, 6, 800 - 799 - 1, 0, 1.0},
         {9, 9, 9, 9}},
        {"crop given but not used",
         {10, 10, 20, 20},
         {},
         {5, 10, 200, 100},
         {1, 1},
         {1, 1},
         1000,
         {1000, 800},
         FALSE,
         {7, 8, 3, 4, 5, 6, 699, 5, 1.0},
         {9, 9, 9, 9}},
        {"source row never negative",
         {},
         {},
         {0, 0, 10, 500},
         {1, 1},
         {1, 1},
         100,
         {200, 600},
         FALSE,
         {7, 8, 3, 4, 5, 6, 0, 0, 2.0},
         {9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        RegionPlacement placement = start;
        RECT output{9, 9, 9, 9};
        ComputeRegionPlacement(c.crop, c.visible, &output, c.reference, c.preview, c.image, c.baseWidth, c.full,
                               c.useCrop, &placement);
        EXPECT_EQ(output, c.expectedOutput) << c.what;
        EXPECT_EQ(placement.firstRow, c.expected.firstRow) << c.what;
        EXPECT_EQ(placement.endRow, c.expected.endRow) << c.what;
        EXPECT_EQ(placement.firstColumn, c.expected.firstColumn) << c.what;
        EXPECT_EQ(placement.endColumn, c.expected.endColumn) << c.what;
        EXPECT_EQ(placement.rowOffset, c.expected.rowOffset) << c.what;
        EXPECT_EQ(placement.columnOffset, c.expected.columnOffset) << c.what;
        EXPECT_EQ(placement.sourceRow, c.expected.sourceRow) << c.what;
        EXPECT_EQ(placement.sourceColumn, c.expected.sourceColumn) << c.what;
        EXPECT_DOUBLE_EQ(placement.scale, c.expected.scale) << c.what;
    }
}

} // namespace
