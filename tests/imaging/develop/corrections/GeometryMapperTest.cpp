/*
 * Checks that points travel correctly from a source picture to its developed form and back,
 * through mirroring, turns, lens distortion, straightening, perspective and cropping. A test fills
 * in settings, builds a mapper for a source size, calls ComputeSizes and only then asks for sizes
 * or mapped points. Targets that can be worked out by hand are compared exactly, and the way back
 * may be one pixel off. Perspective goes through replaceable service functions, which are swapped
 * here for a plain shift so that its result is known.
 */
#include "imaging/CDevelopParams.h"
#include "imaging/develop/corrections/CorrectionServices.h"
#include "imaging/develop/corrections/DevelopGeometryMapper.h"

#include <gtest/gtest.h>

#include <functional>

using orquil::corrections::CorrectionServices;

namespace {

// A perspective that shifts every point by (5, 3) and grows the picture by (10, 6).
bool ShiftQuad(SIZE size, const CDevelopParams&, POINT quad[4], SIZE* out)
{
    // The quad is just the source's own rectangle; the shift itself happens in ShiftMap and
    // ShiftUnmap, which ignore the quad.
    quad[0] = {0, 0};
    quad[1] = {size.cx, 0};
    quad[2] = {size.cx, size.cy};
    quad[3] = {0, size.cy};
    *out = SIZE{size.cx + 10, size.cy + 6};
    return true;
}
void ShiftMap(SIZE, const POINT[4], POINT* p, int count)
{
    for (int i = 0; i < count; ++i)
        p[i] = {p[i].x + 5, p[i].y + 3};
}
// The exact inverse of ShiftMap, so this pair adds no rounding error to a round trip.
void ShiftUnmap(SIZE, const POINT[4], POINT* p, int count)
{
    for (int i = 0; i < count; ++i)
        p[i] = {p[i].x - 5, p[i].y - 3};
}

// Installs the shifting perspective for its lifetime. The services are shared by the whole
// process, so the earlier set is saved before the replacement and restored by the destructor, even
// when a test returns early.
struct ServicesScope {
    ServicesScope()
    {
        saved = orquil::corrections::GetCorrectionServices();
        CorrectionServices s;
        s.perspectiveQuad = &ShiftQuad;
        s.perspectiveMap = &ShiftMap;
        s.perspectiveUnmap = &ShiftUnmap;
        orquil::corrections::ReplaceCorrectionServices(s);
    }
    ~ServicesScope() { orquil::corrections::ReplaceCorrectionServices(saved); }
    CorrectionServices saved;
};

} // namespace

TEST(DevelopGeometryMapper, KnownMappingsAndRoundTrips)
{
    ServicesScope services;
    const SIZE source{300, 200};
    // Turns and the mirror count from the last pixel. For (17, 40) in 300 by 200 the mirror gives
    // x = 299 - 17 = 282, the quarter turn (199 - 40, 17) = (159, 17), and the half turn (282,
    // 159).
    struct Case {
        const char* name;
        std::function<void(CDevelopParams&)> set;
        int mirror;
        SIZE finalSize;
        POINT from, to; // to.x < -999 skips the forward check
    } cases[] = {
        {"none", [](CDevelopParams&) {}, 0, {300, 200}, {17, 40}, {17, 40}},
        {"mirror", [](CDevelopParams&) {}, 1, {300, 200}, {17, 40}, {282, 40}},
        {"quarter turn",
         [](CDevelopParams& s) { s.Rotation.Active = 1, s.Rotation.Rotate90 = 1; },
         0,
         {200, 300},
         {17, 40},
         {159, 17}},
        {"half turn",
         [](CDevelopParams& s) { s.Rotation.Active = 1, s.Rotation.Rotate90 = 2; },
         0,
         {300, 200},
         {17, 40},
         {282, 159}},
        {"lens -50",
         [](CDevelopParams& s) { s.LensDistortion.bActive = 1, s.LensDistortion.nCorrection = -50; },
         0,
         {300, 200},
         {60, 50},
         {-1000, 0}},
        {"lens 70 legacy",
         [](CDevelopParams& s) {
             s.LensDistortion.bActive = 1, s.LensDistortion.nCorrection = 70,
             s.LensDistortion.bLegacyScaleCalculation = 1;
         },
         0,
         {300, 200},
         {250, 30},
         {-1000, 0}},
        {"straighten",
         [](CDevelopParams& s) { s.Rotation.Active = 1, s.Rotation.StraightenAngle = 7.5; },
         0,
         StraightenedSize({300, 200}, 7.5),
         {100, 120},
         {-1000, 0}},
        {"straighten with perspective",
         [](CDevelopParams& s) {
             // With perspective on, the expected result is the shift alone, (100 + 5, 120 + 3) in
             // a picture of 310 by 206: the mapper adds no straightening of its own.
             s.Rotation.Active = 1, s.Rotation.StraightenAngle = 7.5, s.Perspective.Active = 1,
             s.Perspective.Vertical = 10;
         },
         0,
         {310, 206},
         {100, 120},
         {105, 123}},
        {"crop",
         [](CDevelopParams& s) { s.Crop.Active = 1, s.Crop.Left = 0.1, s.Crop.Top = 0.25, s.Crop.Right = 0.9; },
         0,
         {240, 150},
         {100, 120},
         {70, 70}},
    };
    for (const Case& c : cases) {
        CDevelopParams settings;
        c.set(settings);
        DevelopGeometryMapper mapper(&settings, source, 0, c.mirror);
        mapper.ComputeSizes();
        // In the crop row, 0.1 to 0.9 of 300 leaves 240 columns, and taking 0.25 of 200 off the
        // top leaves 150 rows.
        EXPECT_EQ(mapper.GetFinalSize().cx, c.finalSize.cx) << c.name;
        EXPECT_EQ(mapper.GetFinalSize().cy, c.finalSize.cy) << c.name;
        POINT out{}, back{};
        // The cropped point loses 30 columns and 50 rows, so (100, 120) becomes (70, 70).
        mapper.MapToOutput(c.from, &out);
        if (c.to.x > -999) {
            EXPECT_EQ(out.x, c.to.x) << c.name;
            EXPECT_EQ(out.y, c.to.y) << c.name;
        } else {
            // Rows without a known target must at least move the point, or a step that does
            // nothing would pass the round trip.
            EXPECT_TRUE(out.x != c.from.x || out.y != c.from.y) << c.name;
        }
        // The way back starts from the rounded output point, hence the tolerance of one pixel.
        mapper.MapToSource(out, &back);
        EXPECT_LE(std::abs(back.x - c.from.x), 1) << c.name;
        EXPECT_LE(std::abs(back.y - c.from.y), 1) << c.name;
    }
}

TEST(DevelopGeometryMapper, CircleRectangles)
{
    CDevelopParams settings;
    DevelopGeometryMapper mapper(&settings, SIZE{300, 400}, 0, 0);
    mapper.ComputeSizes();
    FractionRect f;
    RECT px;
    // The radius is a fraction of the diagonal, here 500, so 0.1 is 50 pixels around the centre
    // (150, 100).
    mapper.MapCircleToOutput(0.5, 0.25, 0.1, SIZE{300, 400}, &f, &px);
    EXPECT_EQ(px.left, 100);
    EXPECT_EQ(px.right, 200);
    EXPECT_EQ(px.top, 50);
    EXPECT_EQ(px.bottom, 150);
    // At half the size the diagonal is 250: 25 pixels around (75, 50) give left 50 and bottom 75.
    mapper.MapCircleToOutput(0.5, 0.25, 0.1, SIZE{150, 200}, &f, &px);
    EXPECT_EQ(px.left, 50);
    EXPECT_EQ(px.bottom, 75);
    mapper.CircleToFractionRect(0.5, 0.25, 0.1, &f);
    EXPECT_NEAR(f.left, 0.5 - 50.0 / 300, 1e-12);
    EXPECT_NEAR(f.bottom, 0.25 + 50.0 / 400, 1e-12);
}

TEST(DevelopGeometryMapper, FractionsOfTheDevelopedPictureGoBackToFractionsOfTheSource)
{
    ServicesScope services;
    const SIZE source{300, 200};
    struct Case {
        const char* name;
        int rotate90;
        double cropLeft; // 0: no crop
        bool sized;      // false: no developed size given
        double fx, fy, sx, sy;
    } const cases[] = {
        {"half turn: the shown top left is the source's bottom right", 2, 0.0, true, 0.25, 0.1, 0.75, 0.9},
        {"cropped to the right half: the shown middle is three quarters across", 0, 0.5, true, 0.5, 0.5, 0.75, 0.5},
        {"no developed size: the point as it is", 2, 0.0, false, 0.25, 0.1, 0.25, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDevelopParams settings(0);
        settings.Rotation.Active = c.rotate90 != 0;
        settings.Rotation.Rotate90 = c.rotate90;
        settings.Crop.Active = c.cropLeft > 0.0;
        settings.Crop.Left = c.cropLeft;
        DevelopGeometryMapper mapper(&settings, source, 0, 0);
        mapper.ComputeSizes();
        // Starting at -1, outside the range of fractions, makes an output that was never written
        // fail.
        double sx = -1, sy = -1;
        // An empty size leaves the fraction as it is, although the row sets a half turn. With a
        // size, the crop row gives 0.5 + 0.5 * 0.5 = 0.75.
        mapper.MapFractionToSource(c.fx, c.fy, c.sized ? mapper.GetFinalSize() : SIZE{}, source, &sx, &sy);
        EXPECT_NEAR(sx, c.sx, 0.01);
        EXPECT_NEAR(sy, c.sy, 0.01);
    }
}
