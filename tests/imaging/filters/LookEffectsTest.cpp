/*
 * Compares three look filters, COrton, CLomo and CGranite, with the same looks built step by step
 * from simpler filters, or with properties the result must have. The pictures are small random or
 * flat 24-bit ones, and each filter runs through RunFilter with its parameter struct. Matches are
 * on exact pixels, so the steps done by hand have to use the same order, radii and tables as the
 * filter.
 */
#include "TextureTestSupport.h"

#include "imaging/CGaussianBlur.h"
#include "imaging/CompositeDIB.h"
#include "imaging/filters/adjust/CCurves.h"
#include "imaging/filters/adjust/CVignette.h"
#include "imaging/filters/effects/LookEffects.h"
#include "imaging/filters/effects/ToneCurvePresets.h"
#include "imaging/params/ToneParams.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

using namespace orquil::test;

namespace {

class LookEffectsTest : public ImagingTest {};

// The expected picture: a blurred copy laid over the input with blend mode 17. ModeParam points at
// this function's own copy of option, so it may only be used until the function returns.
CDIBPtr OrtonByHand(const CDIBPtr& input, float radius, int option)
{
    CGaussianBlurParams blur;
    blur.Radius = radius;
    blur.IntegerKernel = 1;
    const CDIBPtr blurred = RunFilter<CGaussianBlur>(input, blur);
    LayerBlendParams place;
    place.Mode = 17;
    place.ModeParam = &option;
    return CompositeDIB(input, CDIBPtr(), blurred, CDIBPtr(), &place, nullptr, nullptr);
}

TEST_F(LookEffectsTest, OrtonBlursAtLeastOnePixelAndBlendsOverThePicture)
{
    const CDIBPtr picture = Random24(40, 30, 5); // diagonal 50
    struct Case {
        double strength;
        // The radius is a tenth of the diagonal times the strength: 0.4 * 50 / 10 = 2 and 1.0
        // gives 5. Zero, negative and NaN strengths all end at 1; NaN fails every comparison, so a
        // limit has to be written with that in mind.
        float radius;
    } cases[] = {{0.0, 1.0f}, {-3.0, 1.0f}, {std::numeric_limits<double>::quiet_NaN(), 1.0f}, {0.4, 2.0f}, {1.0, 5.0f}};
    for (const Case& c : cases) {
        COrtonParams params;
        params.strength = c.strength;
        params.blendOption = 30;
        const CDIBPtr out = RunFilter<COrton>(picture, params);
        ASSERT_TRUE(out) << c.strength;
        EXPECT_TRUE(SameImagePixels(out, OrtonByHand(picture, c.radius, 30))) << c.strength;
    }
    COrtonParams boosted;
    boosted.contrast = 40;
    const CDIBPtr toned = RunFilter<COrton>(picture, boosted);
    ASSERT_TRUE(toned);
    EXPECT_FALSE(SameImagePixels(toned, RunFilter<COrton>(picture, *std::make_unique<COrtonParams>())));
    // The strength and blend option are left at their defaults here, which have to match radius 1
    // and option 0 of the picture made by hand.
    boosted.contrast = -40; // no boost below 1
    EXPECT_TRUE(SameImagePixels(RunFilter<COrton>(picture, boosted), OrtonByHand(picture, 1.0f, 0)));
}

TEST_F(LookEffectsTest, LomoCurvesAndVignette)
{
    CLomo lomo;
    // Integer division cuts towards zero, so 1 and -1 both become 0 and the curves have to map
    // every level to itself.
    for (int contrast : {0, 1, -1}) {
        lomo.SetChannelCurves(contrast / 2);
        for (int i = 0; i < 256; ++i) {
            ASSERT_EQ(lomo.GetRed()[i], i) << contrast;
            ASSERT_EQ(lomo.GetBlue()[i], i) << contrast;
            ASSERT_EQ(lomo.GetMaster()[i], i);
        }
    }
    // 7 / 2 is 3: green takes the contrast curve for 3 and blue the one for -3.
    lomo.SetChannelCurves(7 / 2);
    int table[256];
    BuildContrastCurve(table, 3);
    EXPECT_EQ(lomo.GetGreen()[64], table[64]);
    BuildContrastCurve(table, -3);
    EXPECT_EQ(lomo.GetBlue()[64], table[64]);

    // The whole look: the curves, then the vignette with 1000 - 3 x vignette and 800.
    const CDIBPtr picture = Random24(32, 32, 9);
    for (int vignette : {0, 50}) {
        CLomoParams params;
        params.contrast = 20;
        params.vignette = vignette;
        const CDIBPtr out = RunFilter<CLomo>(picture, params);
        ASSERT_TRUE(out);
        // The filter halves its contrast, so 20 in the parameters is 10 here. The curve parameters
        // below point into lomo's own tables, which must not be set again until CCurves has run.
        lomo.SetChannelCurves(10);
        CCurvesParams curves;
        curves.Master = lomo.GetMaster().data();
        curves.Red = lomo.GetRed().data();
        curves.Green = lomo.GetGreen().data();
        curves.Blue = lomo.GetBlue().data();
        curves.MasterLength = curves.RedLength = curves.GreenLength = curves.BlueLength = 256;
        const CDIBPtr curved = RunFilter<CCurves>(picture, curves);
        CVignetteParams v;
        // A vignette of 50 gives 1000 - 150 = 850, and 0 gives 1000.
        v.Clear = 1000 - 3 * vignette;
        v.Transition = 800;
        EXPECT_TRUE(SameImagePixels(out, RunFilter<CVignette>(curved, v))) << vignette;
    }
    // Three times these values does not fit in an int, so no expected picture is formed as above.
    for (int extreme : {INT_MIN, INT_MAX}) {
        CLomoParams params;
        params.contrast = extreme;
        params.vignette = extreme;
        RunFilter<CLomo>(picture, params); // must not crash
    }
}

TEST_F(LookEffectsTest, GraniteEmbossesEvenWithReliefZero)
{
    const CDIBPtr picture = Flat24(48, 40, 100, 100, 100);
    CGraniteParams params;
    params.relief = 0;
    const CDIBPtr out = RunFilter<CGranite>(picture, params);
    ASSERT_TRUE(out);
    // A flat 100 stays 100 under the grey pull; only the relief moves pixels, and it does.
    int changed = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 48; ++x)
            changed += PixelAt(out, x, y)[0] != 100;
    // More than 480 of the 1920 pixels have to differ from 100, so a few stray ones are not
    // enough.
    EXPECT_GT(changed, 48 * 40 / 4);
    CGraniteParams again;
    // The default parameters have to give the same picture as relief 0, and the relief has to come
    // out the same on every run.
    EXPECT_TRUE(SameImagePixels(out, RunFilter<CGranite>(picture, again)));
    // For pictures of one pixel, row or column an empty result is accepted; if there is one, it
    // keeps the width.
    for (auto size : {std::pair{1, 1}, std::pair{1, 6}, std::pair{6, 1}}) {
        const CDIBPtr small = RunFilter<CGranite>(Flat24(size.first, size.second, 9, 9, 9), params);
        if (small) {
            EXPECT_EQ(small->GetWidth(), size.first);
        }
    }
}

} // namespace
