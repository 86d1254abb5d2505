// A correction run on a region of a picture gives the pixels of the whole picture's correction.

#include "CorrectionTestSupport.h"

#include "imaging/develop/corrections/CDNGLensCorrection.h"
#include "imaging/develop/corrections/CDistortionCorrection.h"
#include "imaging/develop/corrections/CVignetteCorrection.h"

#include <gtest/gtest.h>

using namespace orquil::test;

class RegionConsistencyTest : public ImagingTest {};

namespace {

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

const RECT kRegion{50, 30, 170, 110}; // of a 200 x 150 picture, nearer its bottom than its top

} // namespace

TEST_F(RegionConsistencyTest, LensDistortionOfARegion)
{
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
            ASSERT_TRUE(filter.Apply(wholeOut, whole, params).IsValid());
            params.UseRegion = 1;
            params.FullSize = SIZE{200, 150};
            params.Region = kRegion;
            ASSERT_TRUE(filter.Apply(regionOut, CutOut(whole, kRegion), params).IsValid());
            EXPECT_TRUE(RegionMatchesWhole(wholeOut, regionOut, kRegion, 8)) << bits << " bits, interpolation " << interp;
        }
    }
}

TEST_F(RegionConsistencyTest, VignetteOfARegion)
{
    for (int bits : {24, 64}) {
        for (int linear : {0, 1}) {
            if (linear && bits == 24)
                continue;
            CDIBPtr whole = Busy(200, 150, bits);
            CVignetteCorrectionParams params;
            params.Strength = 80;
            params.Radius = 60;
            params.Linear = linear;
            CVignetteCorrection filter;
            CDIBPtr wholeOut, regionOut;
            ASSERT_TRUE(filter.Apply(wholeOut, whole, params).IsValid());
            params.FullSize = SIZE{200, 150};
            params.Region = kRegion;
            ASSERT_TRUE(filter.Apply(regionOut, CutOut(whole, kRegion), params).IsValid());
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
        params.Warp.radial[0] = {1.0, 0.01, 0, 0};
        params.Warp.radial[1] = {1.0, 0.012, 0, 0};
        params.Warp.radial[2] = {1.0, 0.014, 0, 0};
        params.Warp.tangential[1] = {0.002, -0.001};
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
