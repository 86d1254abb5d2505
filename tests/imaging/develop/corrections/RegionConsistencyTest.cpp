// A correction run on a region of a picture gives the pixels of the whole picture's correction.

#include "CorrectionTestSupport.h"

#include "imaging/develop/corrections/CDNGLensCorrection.h"
#include "imaging/develop/corrections/CDistortionCorrection.h"
#include "imaging/develop/corrections/CVignetteCorrection.h"

#include <gtest/gtest.h>

using namespace orquil::test;

class RegionConsistencyTest : public ImagingTest {};

namespace {

// The values depend on both x and y and wrap at the sample size, so a shift by one pixel changes
// them: in 24 bits the first byte moves by 7 per column, and 200 - x - 3 * y at (100, 50) is -50,
// stored as 206.
CDIBPtr Busy(int w, int h, int bits)
{
    return MakePicture(w, h, bits, [bits](int x, int y, BYTE* p) {
        if (bits == 64) {
            WORD* w16 = Words(p);
            w16[0] = static_cast<WORD>((x * 997 + y * 31) % 65536);
            w16[1] = static_cast<WORD>((x * 13 + y * 577) % 65536);
            w16[2] = static_cast<WORD>((x * y * 7) % 65536);
            w16[3] = 0;
        } else {
            p[0] = static_cast<BYTE>(x * 7 + y);
            p[1] = static_cast<BYTE>(x * y);
            p[2] = static_cast<BYTE>(200 - x - 3 * y);
        }
    });
}

// The region is 120 x 80 with its middle at (110, 70), while the picture's middle is (100, 75), so
// a filter that centred itself on the region would give other pixels. Counting the rows from the
// other end would give 40 to 120 instead of 30 to 110.
const RECT kRegion{50, 30, 170, 110}; // of a 200 x 150 picture, nearer its bottom than its top

} // namespace

TEST_F(RegionConsistencyTest, LensDistortionOfARegion)
{
    // A region reaching the bottom and right edges too: its exclusive sides are no last row.
    for (const RECT& region : {kRegion, RECT{60, 90, 200, 150}})
        for (int bits : {24, 64}) {
            for (int interp : {0, 2}) {
                CDIBPtr whole = Busy(200, 150, bits);
                CDistortionCorrectionParams params;
                params.Amount = 12;
                params.RedCyan = 40;
                params.BlueYellow = -30;
                params.Interpolation = interp;
                params.CenterX = 450;
                params.CenterY = 560;
                CDistortionCorrection filter;
                CDIBPtr wholeOut, regionOut;
                // This run comes before the region fields are set. The same params are then
                // reused, so the two runs differ in the region fields and the input alone.
                ASSERT_TRUE(filter.Apply(wholeOut, whole, params).IsValid());
                params.UseRegion = 1;
                params.FullSize = SIZE{200, 150};
                params.Region = region;
                // The filter receives just the cut-out pixels, so FullSize and Region are what
                // tell it where they lie relative to the lens centre.
                ASSERT_TRUE(filter.Apply(regionOut, CutOut(whole, region), params).IsValid());
                // Distortion moves pixels, so near the region's border the whole picture can
                // supply source pixels that the cut-out lacks. That is why a margin of 8 is passed
                // here, while the vignette test passes 0.
                EXPECT_TRUE(RegionMatchesWhole(wholeOut, regionOut, region, 8))
                    << bits << " bits, interpolation " << interp << ", bottom " << region.bottom;
            }
        }
}

TEST_F(RegionConsistencyTest, VignetteOfARegion)
{
    for (int bits : {24, 64}) {
        for (int linear : {0, 1}) {
            // Linear mode is tried on 16-bit samples alone, which leaves three combinations: 24
            // bits plain, 64 bits plain and 64 bits linear.
            if (linear && bits == 24)
                continue;
            CDIBPtr whole = Busy(200, 150, bits);
            CVignetteCorrectionParams params;
            params.Strength = 80;
            params.Radius = 60;
            params.Linear = linear;
            // One filter object serves both runs on purpose: it keeps its mask between calls, so
            // the mask built for the 200 x 150 picture must not be applied to the 120 x 80 region.
            CVignetteCorrection filter;
            CDIBPtr wholeOut, regionOut;
            ASSERT_TRUE(filter.Apply(wholeOut, whole, params).IsValid());
            // Unlike the distortion parameters, no separate switch is set here; the full size and
            // the region are enough.
            params.FullSize = SIZE{200, 150};
            params.Region = kRegion;
            ASSERT_TRUE(filter.Apply(regionOut, CutOut(whole, kRegion), params).IsValid());
            // A vignette changes a pixel in place and reads no neighbours, so the match has to
            // hold right up to the region's border, with no margin.
            EXPECT_TRUE(RegionMatchesWhole(wholeOut, regionOut, kRegion, 0)) << bits << " bits, linear " << linear;
        }
    }
}

TEST_F(RegionConsistencyTest, DngWarpOfARegion)
{
    for (int bits : {24, 64}) {
        CDIBPtr whole = Busy(200, 150, bits);
        CDNGLensCorrectionParams params;
        params.Warp.planes = 3;
        // In a DNG rectilinear warp the first radial coefficient is a constant factor and the
        // second is multiplied by the squared radius. At radius 1 the three planes are thus scaled
        // by 1.01, 1.012 and 1.014, so a mix-up of planes shows as colour fringes that differ from
        // the whole picture.
        params.Warp.radial[0] = {1.0, 0.01, 0, 0};
        params.Warp.radial[1] = {1.0, 0.012, 0, 0};
        params.Warp.radial[2] = {1.0, 0.014, 0, 0};
        params.Warp.tangential[1] = {0.002, -0.001};
        // The centre is a fraction of the full picture, here (96, 79.5) of 200 x 150. Taken as a
        // fraction of the region it would land elsewhere.
        params.Warp.centerX = 0.48;
        params.Warp.centerY = 0.53;
        CDNGLensCorrection filter;
        CDIBPtr wholeOut, regionOut;
        ASSERT_TRUE(filter.Apply(wholeOut, whole, params).IsValid());
        params.FullWidth = 200;
        params.FullHeight = 150;
        params.Region = kRegion;
        ASSERT_TRUE(filter.Apply(regionOut, CutOut(whole, kRegion), params).IsValid());
        EXPECT_TRUE(RegionMatchesWhole(wholeOut, regionOut, kRegion, 8)) << bits << " bits";
    }
}

#include "imaging/CDevelopParams.h"
#include "imaging/RotateDIB.h"
#include "imaging/develop/corrections/RegionGeometry.h"
#include "imaging/filters/adjust/CFreeAngleRotate.h"

#include <functional>

// The reference is made by running flip, quarter turn, lens, straightening and crop on the whole
// picture in that order, and then looking at the target rectangle. RenderGeometryRegion has to
// reach the same pixels from the mapped piece of the source alone.
TEST_F(RegionConsistencyTest, GeometryOfARegionMeetsTheWholePicture)
{
    const SIZE size{90, 60};
    struct Case {
        const char* name;
        std::function<void(CDevelopParams&)> set;
        bool bottomUp;
        // Passed to the comparison. It is 0 where the steps merely move whole pixels and 3 for the
        // lens case, which resamples.
        int margin;
    } cases[] = {
        {"nothing", [](CDevelopParams&) {}, false, 0},
        {"quarter turn and crop",
         [](CDevelopParams& s) {
             s.Rotation.Active = 1, s.Rotation.Rotate90 = 1;
             s.Crop.Active = 1, s.Crop.Left = 0.1, s.Crop.Top = 0.2, s.Crop.Right = 0.9, s.Crop.Bottom = 0.8;
         },
         false, 0},
        {"bottom-up half turn", [](CDevelopParams& s) { s.Rotation.Active = 1, s.Rotation.Rotate90 = 2; }, true, 0},
        {"lens", [](CDevelopParams& s) { s.LensDistortion.bActive = 1, s.LensDistortion.nCorrection = 25; }, false, 3},
    };
    const CDIBPtr whole = Busy(size.cx, size.cy, 64);
    for (const Case& c : cases) {
        CDevelopParams settings;
        c.set(settings);
        SourceOrientation orientation;
        orientation.bottomUp = c.bottomUp;
        // The whole picture through the same steps, one by one.
        CDIBPtr developed = c.bottomUp ? FlipDIB(whole, false, true, nullptr, nullptr, 0, 1) : whole;
        const int turn = RegionQuarterTurn(settings, orientation);
        SIZE turned = size;
        if (turn) {
            developed = RotateDIB90(developed, turn, nullptr, nullptr, 0, 1);
            // The later steps work on the turned picture: after one quarter turn 90 x 60 has
            // become 60 x 90, and both the lens parameters and the crop fractions refer to that
            // size.
            turned = developed->GetSize();
        }
        CDistortionCorrectionParams lens;
        // The call returns false when the lens correction is off, and the step is then skipped.
        // The rectangle passed is the whole turned picture, so the reference is never itself a
        // region render.
        if (FillRegionDistortionParams(settings, turned, RECT{0, 0, turned.cx, turned.cy}, false, 0, 1.0, true,
                                       &lens)) {
            CDistortionCorrection filter;
            CDIBPtr corrected;
            filter.Apply(corrected, developed, lens);
            developed = corrected;
        }
        if (settings.Rotation.StraightenAngle != 0.0) {
            CFreeAngleRotate rotate;
            CFreeAngleRotateParams p;
            // Negative angles are brought into the positive range by a full turn, so -2 degrees is
            // passed as 358.
            p.Angle = settings.Rotation.StraightenAngle < 0 ? settings.Rotation.StraightenAngle + 360
                                                            : settings.Rotation.StraightenAngle;
            CDIBPtr turnedImage;
            rotate.Apply(turnedImage, developed, p);
            developed = turnedImage;
            turned = developed->GetSize();
        }
        if (settings.Crop.Active) {
            const auto& k = settings.Crop;
            const auto px = [](double v) { return static_cast<LONG>(std::lround(v)); };
            // Origin and extent are rounded separately and then added, so the crop's size does not
            // depend on where it starts. For the quarter turn case, 60 x 90 with 0.1, 0.2, 0.9,
            // 0.8 gives origin (6, 18) and extent 48 x 54, hence {6, 18, 54, 72}.
            const RECT crop{px(turned.cx * k.Left), px(turned.cy * k.Top),
                            px(turned.cx * k.Left) + px((k.Right - k.Left) * turned.cx),
                            px(turned.cy * k.Top) + px((k.Bottom - k.Top) * turned.cy)};
            developed = CutOut(developed, crop);
        }
        ASSERT_TRUE(developed.IsValid()) << c.name;
        // The target is given in developed coordinates, after the crop, and must fit the smallest
        // developed picture, 48 x 54. In the quarter turn case it covers (13, 24) to (33, 40) of
        // the turned picture.
        const RECT target{7, 6, 27, 22};
        GeometryRegionRequest request;
        request.settings = &settings;
        request.sourceSize = size;
        request.sourceRect = MapViewRectToSource(settings, size, target, orientation);
        request.targetRect = target;
        request.orientation = orientation;
        request.isRaw = true;
        // whole is the picture as stored: bottom-up RAW rows are the upright picture flipped.
        const CDIBPtr region = CutOut(whole, request.sourceRect);
        CVignetteCorrection vignette;
        CDistortionCorrection distortion;
        CDIBPtr out;
        ASSERT_TRUE(RenderGeometryRegion(out, region, request, vignette, distortion).IsValid()) << c.name;
        // The result has the target's size, 20 x 16, even where a quarter turn makes the source
        // piece taller than wide.
        ASSERT_EQ(out->GetWidth(), 20) << c.name;
        ASSERT_EQ(out->GetHeight(), 16) << c.name;
        EXPECT_TRUE(RegionMatchesWhole(developed, out, target, c.margin)) << c.name;
    }
}
