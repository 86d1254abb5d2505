/*
 * Checks the arithmetic that links a rectangle of the developed picture to the stored source
 * pixels it needs, without rendering anything. Expected rectangles are worked out by hand for
 * crop, turn, row order and clamping. The lens part then ties three routes to one scale: the
 * parameters filled for a region, the scale function and the point mapper, since a disagreement
 * would shift region renders against the whole picture. The quad helpers are tested on small
 * corner sets.
 */
#include "imaging/develop/corrections/RegionGeometry.h"
#include "imaging/CDevelopParams.h"
#include "imaging/develop/corrections/CorrectionServices.h"
#include "imaging/develop/corrections/DevelopGeometryMapper.h"
#include "imaging/develop/corrections/LensModel.h"

#include <gtest/gtest.h>

#include <functional>

TEST(RegionGeometry, SourceRectangleOfADevelopedRectangle)
{
    const SIZE source{400, 300};
    // Traces on a 400 x 300 source: the crop starts at (100, 30), so {10, 20} becomes {110, 50}.
    // After a quarter turn, developed (x, y) comes from source (y, 300 - x), so x 0 to 30 becomes
    // rows 270 to 300. With bottom-up rows, y 0 to 40 becomes 260 to 300 and the columns stay.
    struct Case {
        const char* name;
        std::function<void(CDevelopParams&)> set;
        RECT developed;
        SourceOrientation orientation;
        RECT expected;
    } cases[] = {
        {"nothing", [](CDevelopParams&) {}, {10, 20, 110, 120}, {}, {10, 20, 110, 120}},
        {"clamped at the border", [](CDevelopParams&) {}, {-5, 250, 420, 330}, {}, {0, 250, 400, 300}},
        {"crop",
         [](CDevelopParams& s) { s.Crop.Active = 1, s.Crop.Left = 0.25, s.Crop.Top = 0.1; },
         {10, 20, 110, 120},
         {},
         {110, 50, 210, 150}},
        {"quarter turn",
         [](CDevelopParams& s) { s.Rotation.Active = 1, s.Rotation.Rotate90 = 1; },
         {0, 0, 30, 40},
         {},
         {0, 270, 40, 300}},
        {"bottom-up rows", [](CDevelopParams&) {}, {0, 0, 30, 40}, {0, true}, {0, 260, 30, 300}},
    };
    for (const Case& c : cases) {
        CDevelopParams settings;
        c.set(settings);
        const RECT r = MapViewRectToSource(settings, source, c.developed, c.orientation);
        EXPECT_EQ(r.left, c.expected.left) << c.name;
        EXPECT_EQ(r.top, c.expected.top) << c.name;
        EXPECT_EQ(r.right, c.expected.right) << c.name;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.name;
    }
}

TEST(RegionGeometry, LensStepsShareTheMappersScale)
{
    // A positive lens amount without the legacy flag: the region, the mapper and the whole-picture
    // render must all take the same scale.
    CDevelopParams settings;
    settings.LensDistortion.bActive = 1;
    settings.LensDistortion.nCorrection = 70;
    const SIZE size{400, 400};
    CDistortionCorrectionParams params;
    ASSERT_TRUE(FillRegionDistortionParams(settings, size, RECT{0, 0, 400, 400}, false, 0, 1.0, true, &params));
    EXPECT_EQ(params.Scale, LensCorrectionScale(70, size, false));
    // The legacy rule would give 100 - 5 = 95 for this amount. Without the legacy flag a positive
    // amount must not fall back to it.
    EXPECT_NE(params.Scale, 100 - 70 / 14);
    EXPECT_EQ(params.Amount, 70);
    EXPECT_EQ(params.KeepOwnPixel, 1);
    settings.LensDistortion.bLegacyScaleCalculation = 1;
    ASSERT_TRUE(FillRegionDistortionParams(settings, size, RECT{0, 0, 400, 400}, true, 0, 1.0, true, &params));
    EXPECT_EQ(params.Scale, 95);
    // This call passes true where the first one passed false, and the border flag follows.
    EXPECT_EQ(params.SmoothBorder, 1);
    settings.LensDistortion.nCorrection = -50;
    ASSERT_TRUE(FillRegionDistortionParams(settings, size, RECT{0, 0, 400, 400}, false, 0, 1.0, true, &params));
    // Negative amounts follow a rule of their own: the positive formula with integer division
    // would give 100 + 3 = 103, not 105. The model changes with the sign too.
    EXPECT_EQ(params.Scale, 105);
    EXPECT_EQ(params.Model, 1);

    // The mapped source rectangle of the whole developed picture covers the mapper's source point
    // of each developed corner.
    settings.LensDistortion.nCorrection = 70;
    settings.LensDistortion.bLegacyScaleCalculation = 0;
    const RECT r = MapViewRectToSource(settings, size, RECT{100, 100, 200, 200}, {});
    DevelopGeometryMapper mapper(&settings, size, 0, 0);
    mapper.ComputeSizes();
    // The right and bottom sides are exclusive, so the last pixels of the rectangle are at 199,
    // and the mapped points must stay strictly below r.right and r.bottom.
    for (POINT p : {POINT{100, 100}, POINT{199, 100}, POINT{199, 199}, POINT{100, 199}}) {
        POINT s{};
        mapper.MapToSource(p, &s);
        EXPECT_GE(s.x, r.left);
        EXPECT_LT(s.x, r.right);
        EXPECT_GE(s.y, r.top);
        EXPECT_LT(s.y, r.bottom);
    }
    settings.LensDistortion.bActive = 0;
    // The amount is still 70, so the refusal comes from the switch alone. Callers use this false
    // to skip the lens step.
    EXPECT_FALSE(FillRegionDistortionParams(settings, size, RECT{0, 0, 1, 1}, false, 0, 1.0, true, &params));
}

TEST(RegionGeometry, QuadRoutines)
{
    double x[4] = {0, 10, 10, 0}, y[4] = {0, 0, 20, 20};
    // The quad turns about its own centre (5, 10): corner (0, 0) has offset (-5, -10), which 90
    // degrees turns into (10, -5), giving (15, 5).
    RotateQuad(x, y, 90);
    EXPECT_NEAR(x[0], 15, 1e-9);
    EXPECT_NEAR(y[0], 5, 1e-9);
    POINT p[4] = {{3, 7}, {10, 5}, {12, 9}, {4, 11}};
    // The smallest x, 3, and the smallest y, 5, are subtracted from the corners, so they come from
    // different points here and p[2].x becomes 12 - 3 = 9.
    NormalizeQuad(p);
    EXPECT_EQ(p[0].x, 0);
    EXPECT_EQ(p[1].y, 0);
    EXPECT_EQ(p[2].x, 9);
}
