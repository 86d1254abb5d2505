/*
 * Checks curve evaluation in the natural cubic, linear and cosine modes, sampling into an integer
 * table, and the point list that can feed a curve. Most curves come from MakeCurve, which sets the
 * mode and the points before computing coefficients; evaluation then works on a finished const
 * curve. The expected numbers are worked out by hand from each mode's formula or from the control
 * points themselves.
 */
#include "core/CSplineCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

CSplineCurve MakeCurve(const std::vector<std::int32_t>& pairs, int mode)
{
    CSplineCurve curve;
    curve.SetMode(mode);
    // The list is flat, x then y, so the point count is half its size.
    curve.SetPoints(pairs.data(), static_cast<int>(pairs.size() / 2));
    curve.ComputeCoefficients();
    return curve;
}

struct ThroughPointsCase {
    const char* name;
    std::vector<std::int32_t> pairs;
    int mode;
};

class SplineThroughPoints : public ::testing::TestWithParam<ThroughPointsCase> {};

TEST_P(SplineThroughPoints, PassesThroughEveryControlPoint)
{
    const ThroughPointsCase& c = GetParam();
    const CSplineCurve curve = MakeCurve(c.pairs, c.mode);
    ASSERT_EQ(curve.GetPointCount(), static_cast<int>(c.pairs.size() / 2));
    // Steps by two to land on each x; the y to compare with sits right after it.
    for (std::size_t i = 0; i < c.pairs.size(); i += 2)
        EXPECT_NEAR(curve.Evaluate(c.pairs[i]), c.pairs[i + 1], 1e-9) << "x = " << c.pairs[i];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplineThroughPoints,
    ::testing::Values(ThroughPointsCase{"Line", {0, 0, 255, 255}, CSplineCurve::NaturalCubic},
                      ThroughPointsCase{"ThreePoints", {0, 0, 128, 200, 255, 255}, CSplineCurve::NaturalCubic},
                      ThroughPointsCase{"Wavy", {0, 10, 30, 200, 60, 5, 120, 250, 255, 0}, CSplineCurve::NaturalCubic},
                      ThroughPointsCase{"Linear", {0, 0, 100, 50, 255, 255}, CSplineCurve::Linear},
                      ThroughPointsCase{"Cosine", {0, 0, 100, 50, 255, 255}, CSplineCurve::Cosine}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SplineCurve, ValuesBetweenPointsFollowTheMode)
{
    // The cosine row at 2.5 is a quarter of the way along: 10 * (1 - cos(pi / 4)) / 2 = 1.4645,
    // where a linear curve would give 2.5. A single point spans no segment, so even its own x
    // gives 0.
    struct Case {
        std::vector<std::int32_t> pairs;
        int mode;
        double x;
        double expected;
        double tolerance;
    };
    const Case cases[] = {
        {{0, 0, 255, 255}, CSplineCurve::NaturalCubic, 100, 100, 1e-9},
        {{0, 0, 10, 10}, CSplineCurve::Cosine, 5, 5, 1e-6},
        {{0, 0, 10, 10}, CSplineCurve::Cosine, 2.5, 1.4645, 1e-3},
        {{0, 0, 10, 20}, CSplineCurve::Linear, 2.5, 5, 1e-12},
        // Outside the control points the curve is 0.
        {{10, 50, 200, 60}, CSplineCurve::NaturalCubic, 9.99, 0, 0},
        {{10, 50, 200, 60}, CSplineCurve::NaturalCubic, 200.01, 0, 0},
        {{10, 50}, CSplineCurve::NaturalCubic, 10, 0, 0},
    };
    for (const Case& c : cases) {
        const CSplineCurve curve = MakeCurve(c.pairs, c.mode);
        EXPECT_NEAR(curve.Evaluate(c.x), c.expected, c.tolerance) << "mode " << c.mode << " x " << c.x;
    }
}

TEST(SplineCurve, NaturalEndsHaveNoCurvature)
{
    const CSplineCurve curve = MakeCurve({0, 0, 128, 200, 255, 255}, CSplineCurve::NaturalCubic);
    const double h = 1e-3;
    // Central second difference, which approximates the second derivative at x. It reads the curve
    // at x - h and x + h, so x must stay at least h inside the end points: beyond them the curve
    // drops to 0 and the result would be huge.
    auto second = [&](double x) {
        return (curve.Evaluate(x + h) - 2 * curve.Evaluate(x) + curve.Evaluate(x - h)) / (h * h);
    };
    EXPECT_NEAR(second(h), 0.0, 1e-3);
    EXPECT_NEAR(second(255 - h), 0.0, 1e-3);
    // The middle does bend.
    EXPECT_GT(std::fabs(second(128)), 1e-3);
}

TEST(SplineCurve, SampleFlipsAndClamps)
{
    // The develop pipeline's use: y stored as 1000 x (1 - value) gives n x value.
    const CSplineCurve identity = MakeCurve({0, 1000, 1000, 0}, CSplineCurve::NaturalCubic);
    int levels[256];
    // The stored y runs down from 1000 to 0 while the samples run up from 0. The last one would be
    // 256 for an end value of 0, so it has to be clamped to 255.
    identity.Sample(levels, 1000, 0, 1000, 0, 256);
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(levels[i], i) << i;

    // The first and last samples hold the end values even outside the control points.
    const CSplineCurve inner = MakeCurve({100, 300, 900, 700}, CSplineCurve::Linear);
    int samples[10];
    inner.Sample(samples, 1000, 0, 1000, 0, 10);
    // Stored 300 of 1000 is 0.3, so the sample is 10 - 3 + 0.5 = 7.5, cut to 7; the last is 10 - 7
    // + 0.5 = 3.5, cut to 3.
    EXPECT_EQ(samples[0], static_cast<int>(10 - 0.3 * 10 + 0.5));
    EXPECT_EQ(samples[9], static_cast<int>(10 - 0.7 * 10 + 0.5));
}

TEST(SplineCurve, RefusesPointsThatDoNotGrowAndCapsTheCount)
{
    // Each x must exceed the last one kept: the second 50 and the 40 are dropped, while 100 still
    // follows 50. The first point at x = 50 wins, so the curve gives 10 there and not 90.
    const CSplineCurve curve = MakeCurve({0, 0, 50, 10, 50, 90, 40, 5, 100, 100}, CSplineCurve::NaturalCubic);
    EXPECT_EQ(curve.GetPointCount(), 3);
    EXPECT_TRUE(std::isfinite(curve.Evaluate(50)));
    EXPECT_NEAR(curve.Evaluate(50), 10, 1e-9);

    std::vector<std::int32_t> many;
    for (int i = 0; i < 300; ++i) {
        many.push_back(i);
        many.push_back(i % 7);
    }
    const CSplineCurve capped = MakeCurve(many, CSplineCurve::NaturalCubic);
    EXPECT_EQ(capped.GetPointCount(), CSplineCurve::kMaxPoints);
    // 255 % 7 is 3. As a curve gives 0 outside its points, this also shows that the cap keeps the
    // point at x = 255.
    EXPECT_NEAR(capped.Evaluate(255), 255 % 7, 1e-9);
}

TEST(CurvePoints, AddRemoveFindAndHitTest)
{
    CurvePointList list;
    EXPECT_FALSE(RemoveCurvePoint(list, 0));
    EXPECT_TRUE(AddCurvePoint(list, POINT{50, 1}));
    EXPECT_TRUE(AddCurvePoint(list, POINT{10, 2}));
    EXPECT_TRUE(AddCurvePoint(list, POINT{50, 3})); // after the point of equal x
    EXPECT_TRUE(AddCurvePoint(list, POINT{90, 4}));
    ASSERT_EQ(CurvePointCount(list), 4);
    // Sorted by x the points are 10, 50, 50, 90, with the two at 50 in the order they were added.
    // The search by x returns the first of them.
    const int expectedY[] = {2, 1, 3, 4};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(GetCurvePoint(list, i).y, expectedY[i]);
    EXPECT_EQ(FindCurvePointByX(list, 50), 1);
    EXPECT_EQ(FindCurvePointByX(list, 51), -1);

    EXPECT_FALSE(RemoveCurvePoint(list, 4));
    EXPECT_EQ(CurvePointCount(list), 4);
    EXPECT_TRUE(RemoveCurvePoint(list, 1));
    EXPECT_EQ(GetCurvePoint(list, 1).y, 3);

    CurvePoint point;
    EXPECT_EQ(point.halfSize, 3);
    point.SetPosition(POINT{10, 10});
    EXPECT_EQ(point.left, 7);
    EXPECT_EQ(point.bottom, 13);
    // The box around (10, 10) runs from 7 up to but not including 13. HitTest accepts a wider area
    // than Contains: 17 still hits, 18 does not.
    EXPECT_TRUE(point.HitTest(POINT{2, 2}));
    EXPECT_TRUE(point.HitTest(POINT{17, 17}));
    EXPECT_FALSE(point.HitTest(POINT{18, 10}));
    EXPECT_TRUE(point.Contains(POINT{7, 7}));
    EXPECT_FALSE(point.Contains(POINT{13, 10}));

    CurvePointList two;
    AddCurvePoint(two, POINT{0, 0});
    AddCurvePoint(two, POINT{100, 100});
    EXPECT_EQ(HitTestCurvePoints(two, POINT{104, 96}), 1);
    EXPECT_EQ(HitTestCurvePoints(two, POINT{50, 50}), -1);

    CSplineCurve curve;
    curve.SetPointsFromList(two);
    curve.ComputeCoefficients();
    // No mode is set here, so this runs in the default one; cosine blending would give about 34.5
    // at x = 40.
    EXPECT_NEAR(curve.Evaluate(40), 40, 1e-9);
    std::int32_t pairs[4] = {};
    curve.CopyListPoints(two, pairs);
    EXPECT_EQ(pairs[2], 100);
    EXPECT_EQ(pairs[3], 100);
}

} // namespace
