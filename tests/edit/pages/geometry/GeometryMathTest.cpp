// The geometry pages' arithmetic: angle splitting, straightening, the auto-crop rectangle, the
// crop units and the resize maximum.

#include "edit/pages/geometry/GeometryMath.h"
#include "imaging/filters/adjust/CFreeAngleRotate.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace orquil::geometry;

// Quarter turns x 90 plus the fine angle gives the angle again, up to whole turns: 135 = 2 x 90 -
// 45 and 350 = 0 x 90 - 10 + 360. The odd multiples of 45 pin down which side a tie goes to, and
// 420 shows that a fine angle may exceed 45.
TEST(GeometryAngles, SplitsAnglesIntoQuarterTurnsAndFineAngle)
{
    struct Case {
        double angle;
        int quarters;
        double fine;
    } cases[] = {{90.0, 1, 0.0},   {135.0, 2, -45.0}, {45.0, 0, 45.0},   {315.0, 0, -45.0}, {350.0, 0, -10.0},
                 {225.0, 2, 45.0}, {270.0, 3, 0.0},   {-10.0, 0, -10.0}, {0.0, 0, 0.0},     {420.0, 0, 60.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_EQ(QuarterTurnsOf(c.angle), c.quarters);
        EXPECT_NEAR(FineAngleOf(c.angle), c.fine, 1e-9);
    }
}

TEST(GeometryAngles, StoredAngleLiesInOneTurnWithTwoDecimals)
{
    EXPECT_DOUBLE_EQ(StoredAngle(TotalAngle(0, -10.0)), 350.0);
    EXPECT_DOUBLE_EQ(StoredAngle(TotalAngle(1, 0.0)), 90.0);
    // 2 x 90 + 12.345 = 192.345, rounded up to two decimals.
    EXPECT_NEAR(StoredAngle(TotalAngle(2, 12.345)), 192.35, 1e-9);
    // An angle that is not a number is stored as 0, so it cannot end up in a saved text.
    EXPECT_DOUBLE_EQ(StoredAngle(std::nanf("")), 0.0);
}

TEST(GeometryAngles, StraighteningLinesGiveTheReferenceAngles)
{
    // A vertical line reports 90; a horizontal one 0.
    EXPECT_DOUBLE_EQ(StraightenAngle(90.0, 0), 270.0);
    EXPECT_DOUBLE_EQ(StraightenAngle(90.0, 1), 0.0);
    EXPECT_DOUBLE_EQ(StraightenAngle(0.0, 1), 90.0);
    // A negative angle is taken from 270 instead of 90: 270 + 5 = 275, where 90 + 5 would give 95.
    EXPECT_DOUBLE_EQ(StraightenAngle(-5.0, 1), 275.0);
    EXPECT_DOUBLE_EQ(StraightenAngle(5.0, 1), 85.0);
    EXPECT_DOUBLE_EQ(StraightenAngle(5.0, 0), 355.0);
}

TEST(GeometryAutoCrop, InnerRectangleFitsTheTurnedPicture)
{
    for (double d : {10.0, 30.0, 44.0, 190.0, 320.0, 350.0}) {
        SCOPED_TRACE(d);
        // The turned size comes from the rotation filter's own function, so the rectangle is
        // checked against the picture the filter would produce.
        const SIZE turned = GetRotatedSize(400, 300, FilterAngle(d));
        const RECT r = AutoCropRect(400, 300, turned.cx, turned.cy, d);
        ASSERT_TRUE(IsValidAutoCrop(r, turned.cx, turned.cy)) << r.left << "," << r.top << "," << r.right << "," << r.bottom << " in " << turned.cx << "x" << turned.cy;
        EXPECT_LT(r.right - r.left, 400);
        EXPECT_LT(r.bottom - r.top, 300);
        // Centred in the turned picture within a pixel or two.
        EXPECT_NEAR((r.left + r.right) / 2.0, turned.cx / 2.0, 2.0);
        EXPECT_NEAR((r.top + r.bottom) / 2.0, turned.cy / 2.0, 2.0);
    }
}

// An exact quarter turn, a picture of one pixel and an angle that is not a number each give a
// rectangle that IsValidAutoCrop refuses, so callers must ask it before cutting.
TEST(GeometryAutoCrop, DegenerateCasesGiveNoRectangle)
{
    const RECT none = AutoCropRect(400, 300, 400, 300, 90.0);
    EXPECT_FALSE(IsValidAutoCrop(none, 400, 300));
    const RECT tiny = AutoCropRect(1, 1, 2, 2, 10.0);
    EXPECT_FALSE(IsValidAutoCrop(tiny, 2, 2));
    EXPECT_FALSE(IsValidAutoCrop(AutoCropRect(400, 300, 500, 400, std::nan("")), 500, 400));
}

TEST(GeometryIntersect, SegmentsMeetOrNot)
{
    PointD p;
    ASSERT_TRUE(IntersectSegments({0, 0}, {10, 10}, {0, 10}, {10, 0}, p));
    EXPECT_DOUBLE_EQ(p.x, 5.0);
    EXPECT_DOUBLE_EQ(p.y, 5.0);
    EXPECT_FALSE(IntersectSegments({0, 0}, {10, 0}, {0, 1}, {10, 1}, p));
    // The endless lines would cross at (5, 5), but the first segment ends at (1, 1), so there is
    // no meeting point.
    EXPECT_FALSE(IntersectSegments({0, 0}, {1, 1}, {5, 0}, {5, 10}, p));
}

TEST(GeometryCropUnits, FactorsFormatsAndSteps)
{
    // The arguments are the unit converted from, the unit converted to and the dpi; a value is
    // multiplied by the result.
    EXPECT_DOUBLE_EQ(CropUnitFactor(1, 0, 300), 300.0);
    EXPECT_DOUBLE_EQ(CropUnitFactor(0, 1, 300), 1.0 / 300.0);
    EXPECT_DOUBLE_EQ(CropUnitFactor(2, 0, 300), 0.3937 * 300);
    EXPECT_DOUBLE_EQ(CropUnitFactor(3, 0, 300), 0.0394 * 300);
    // A resolution of 0 counts as 1 here: 1 / 0.3937 = 2.54000508, with no division by zero.
    EXPECT_DOUBLE_EQ(CropUnitFactor(0, 2, 0), 2.54000508001016);
    EXPECT_DOUBLE_EQ(CropUnitFactor(2, 2, 300), 1.0);
    EXPECT_EQ(FormatCropValue(12.345, 1), u"12.35");
    EXPECT_EQ(FormatCropValue(12.5, 0), u"12");
    EXPECT_DOUBLE_EQ(GetCropSpinStep(1, 1), 0.01);
    EXPECT_DOUBLE_EQ(GetCropSpinStep(1, 2), 0.1);
    // The first argument is a number of steps, with its sign for the direction: three steps of 1
    // mm.
    EXPECT_DOUBLE_EQ(GetCropSpinStep(3, 3), 3.0);
    EXPECT_DOUBLE_EQ(GetCropSpinStep(-2, 0), -2.0);
}

TEST(GeometryResize, MaximumSizeFollowsMemoryWithAFloor)
{
    // One megabyte is less than the picture itself needs, so the floor of 5000 applies to both
    // sides and the 4:3 shape is not kept.
    const SIZE small = ComputeMaximumSize(4000, 3000, 24, 1ull << 20);
    EXPECT_EQ(small.cx, 5000);
    EXPECT_EQ(small.cy, 5000);
    // The picture takes 4000 x 3000 x 3 = 36000000 bytes. With 100 times that, each side may grow
    // eightfold and the shape is kept.
    const SIZE big = ComputeMaximumSize(4000, 3000, 24, 36000000ull * 100);
    EXPECT_EQ(big.cx, 32000);
    EXPECT_EQ(big.cy, 24000);
}

TEST(GeometryText, NumbersFromTextNeverThrow)
{
    EXPECT_EQ(TextToInt(u"4.50"), 4);
    EXPECT_EQ(TextToInt(u"abc"), 0);
    // Too large for an int, so the result stops at the largest one.
    EXPECT_EQ(TextToInt(u"1e30"), 2147483647);
    EXPECT_DOUBLE_EQ(TextToDouble(u"-5"), -5.0);
    EXPECT_DOUBLE_EQ(TextToDouble(u"nan"), 0.0);
}

} // namespace
