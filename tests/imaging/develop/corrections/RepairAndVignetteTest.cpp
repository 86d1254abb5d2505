/*
 * Exercises the repairs that work pixel by pixel or through masks: red-eye removal, vignetting,
 * the clone and heal cache, and the gathering of brush masks. Small synthetic pictures make the
 * expected bytes computable by hand. The red-eye filter takes its geometry from SetUp before
 * Apply, while the vignette filter takes it from its parameters and keeps a mask between calls, so
 * several tests use a new filter where a kept mask would hide a difference. Refused or cancelled
 * work is recognised by an invalid returned picture.
 */
#include "CorrectionTestSupport.h"

#include "imaging/CDevelopParams.h"
#include "imaging/FastScaling.h"
#include "imaging/develop/LocalAdjustments.h"
#include "imaging/develop/corrections/AdjustmentMaskSet.h"
#include "imaging/develop/corrections/CCloneHealCacheMgr.h"
#include "imaging/develop/corrections/CDevelopRedEye.h"
#include "imaging/develop/corrections/CVignetteCorrection.h"

#include <gtest/gtest.h>

#include <cmath>

#include <omp.h>

using namespace orquil::test;

class RepairAndVignetteTest : public ImagingTest {};

namespace {

// The arguments are in memory order, blue first, so a red picture is written (20, 20, 220).
CDIBPtr Flat24(int w, int h, BYTE b, BYTE g, BYTE r)
{
    return MakePicture(w, h, 24, [=](int, int, BYTE* p) {
        p[0] = b;
        p[1] = g;
        p[2] = r;
    });
}

} // namespace

TEST_F(RepairAndVignetteTest, RedEyeCentreLosesSaturationGreyStays)
{
    // Left half red, right half grey; an eye over each half.
    CDIBPtr input = MakePicture(100, 50, 24, [](int x, int, BYTE* p) {
        if (x < 50) {
            p[0] = 20, p[1] = 20, p[2] = 220;
        } else {
            p[0] = p[1] = p[2] = 128;
        }
    });
    CDevelopRedEye filter;
    CRedEyeParams params;
    params.centres = {{0.25, 0.5}, {0.75, 0.5}};
    // Sizes are fractions of the picture's diagonal: 0.1 of about 111.8 gives a radius of about
    // 11, so the two eyes, centred at columns 25 and 75, stay clear of each other and of the
    // corner tested below.
    params.sizes = {0.1, 0.1};
    params.darkening = {0.0, 0.0};
    filter.SetUp(RECT{0, 0, 100, 50}, SIZE{100, 50}, SIZE{100, 50}, nullptr, nullptr);
    CDIBPtr out;
    ASSERT_TRUE(filter.Apply(out, input, params).IsValid());
    const BYTE* centre = out->GetScanLine(25) + 25 * 3;
    float h, s, l;
    RGBToHSL(centre[2], centre[1], centre[0], &h, &s, &l);
    // The red started with a saturation of 200 / 240, about 0.83.
    EXPECT_LT(s, 0.05f);
    const BYTE* grey = out->GetScanLine(25) + 75 * 3;
    // Grey has no saturation to lose and the darkening is 0, so an eye placed over it must leave
    // it exactly as it was.
    EXPECT_TRUE(grey[0] == 128 && grey[1] == 128 && grey[2] == 128);
    const BYTE* far = out->GetScanLine(2) + 2 * 3;
    EXPECT_EQ(far[2], 220);
}

TEST_F(RepairAndVignetteTest, RedEyeRowsMeetTheirPictureRows)
{
    // An eye of radius 2 centred on the top picture row covers picture rows 0 and 1: memory rows
    // 19 and 18, not 17.
    CDIBPtr input = Flat24(40, 20, 20, 20, 220);
    CDevelopRedEye filter;
    CRedEyeParams params;
    params.centres = {{0.5, 0.0}};
    // The diagonal is about 44.7, so this size stands for 2.5 pixels, of which the radius keeps 2.
    // The extra half keeps rounding in the division from dropping it to 1.
    params.sizes = {2.5 / std::sqrt(40.0 * 40 + 20 * 20)};
    params.darkening = {0.0};
    filter.SetUp(RECT{0, 0, 40, 20}, SIZE{40, 20}, SIZE{40, 20}, nullptr, nullptr);
    CDIBPtr out;
    ASSERT_TRUE(filter.Apply(out, input, params).IsValid());
    EXPECT_NE(out->GetScanLine(19)[20 * 3 + 2], 220); // picture row 0
    EXPECT_NE(out->GetScanLine(18)[20 * 3 + 2], 220); // picture row 1
    EXPECT_EQ(out->GetScanLine(17)[20 * 3 + 2], 220); // picture row 2, on the rim
    // Memory row 0 is the bottom picture row, 19. A filter that took memory rows for picture rows
    // would have changed this one instead of row 19.
    EXPECT_EQ(out->GetScanLine(0)[20 * 3 + 2], 220);
}

TEST_F(RepairAndVignetteTest, RedEyeRefusals)
{
    CDIBPtr input = Flat24(10, 10, 20, 20, 220);
    CDevelopRedEye filter;
    CRedEyeParams params;
    params.centres = {{0.5, 0.5}};
    // One centre without a size is a refusal, unlike the missing darkening value below, which
    // still returns a picture.
    params.sizes = {};
    filter.SetUp(RECT{0, 0, 10, 10}, SIZE{10, 10}, SIZE{10, 10}, nullptr, nullptr);
    CDIBPtr out;
    EXPECT_FALSE(filter.Apply(out, input, params).IsValid()) << "counts differ";
    params.sizes = {0.2};
    filter.SetUp(RECT{0, 0, 12, 10}, SIZE{10, 10}, SIZE{10, 10}, nullptr, nullptr);
    EXPECT_FALSE(filter.Apply(out, input, params).IsValid()) << "region of another size";
    // The matching region is set again, so that the darkening count is the sole mismatch left.
    filter.SetUp(RECT{0, 0, 10, 10}, SIZE{10, 10}, SIZE{10, 10}, nullptr, nullptr);
    params.darkening = {};
    ASSERT_TRUE(filter.Apply(out, input, params).IsValid());
    EXPECT_TRUE(SamePixels(out, input)) << "darkening count differs: nothing changes";
    params.centres.clear();
    params.sizes.clear();
    // With no eyes left and work in place allowed, the input itself is handed back, not a copy.
    params.inPlace = 1;
    EXPECT_EQ(filter.Apply(out, input, params), input);
}

TEST_F(RepairAndVignetteTest, RedEyePureRedAtTheCentreWithFullDarkening)
{
    CDevelopRedEye filter;
    CRedEyeParams params;
    params.centres = {{0.5, 0.5}};
    params.sizes = {0.2};
    params.darkening = {1.0};
    // An odd side gives a true middle pixel: 0.5 of 9 falls in column 4 and row 4, and row 4 is
    // the middle whichever end the rows are counted from.
    CDIBPtr input = Flat24(9, 9, 0, 0, 255);
    filter.SetUp(RECT{0, 0, 9, 9}, SIZE{9, 9}, SIZE{9, 9}, nullptr, nullptr);
    CDIBPtr out;
    ASSERT_TRUE(filter.Apply(out, input, params).IsValid());
    const BYTE* p = out->GetScanLine(4) + 4 * 3;
    // l 0.5, lightness weight 0.75: l becomes 0.125, grey.
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    // 0.5 * (1 - 1.0 * 0.75) = 0.125, and 0.125 * 255 is 31.9; the tolerance leaves room for
    // rounding.
    EXPECT_NEAR(p[0], 32, 1);
}

TEST_F(RepairAndVignetteTest, VignetteCases)
{
    CVignetteCorrection filter;
    CVignetteCorrectionParams params;
    CDIBPtr input = Flat24(100, 100, 100, 100, 100);
    CDIBPtr out;
    ASSERT_TRUE(filter.Apply(out, input, params).IsValid());
    EXPECT_TRUE(SamePixels(out, input)) << "strength 0";

    params.Strength = 100;
    params.Radius = 50;
    ASSERT_TRUE(filter.Apply(out, input, params).IsValid());
    // The mask is at its full value in the corner, while the centre pixel keeps its 100 below.
    EXPECT_EQ(filter.GetMask()->GetScanLine(0)[0], 255);
    EXPECT_GT(out->GetScanLine(0)[0], 180) << "corner brightened";
    EXPECT_EQ(out->GetScanLine(50)[50 * 3], 100) << "centre untouched";

    // Another picture of that size reuses the mask.
    const CDIBPtr mask = filter.GetMask();
    ASSERT_TRUE(filter.Apply(out, Flat24(100, 100, 10, 10, 10), params).IsValid());
    // The same picture object is expected, not just equal pixels: the mask depends on size and
    // parameters, never on the content.
    EXPECT_EQ(filter.GetMask(), mask);

    params.FullSize = SIZE{200, 200};
    // The region is 90 wide but the input is 100 wide, so the pixels cannot be placed and the call
    // is refused.
    params.Region = RECT{0, 0, 90, 100};
    EXPECT_FALSE(filter.Apply(out, input, params).IsValid()) << "region of another size";
}

TEST_F(RepairAndVignetteTest, VignetteLinearGainClampsAtTheWhiteLevel)
{
    CDIBPtr input = MakePicture(60, 40, 64, [](int, int, BYTE* p) {
        WORD* w = Words(p);
        w[0] = w[1] = w[2] = 10000;
        w[3] = 10000;
    });
    CVignetteCorrection filter;
    CVignetteCorrectionParams params;
    params.Linear = 1;
    params.Strength = -100; // the sign does not count in linear mode
    params.WhiteLevel = 16383;
    CDIBPtr out;
    ASSERT_TRUE(filter.Apply(out, input, params).IsValid());
    const WORD* corner = Words(out->GetScanLine(0));
    // Reaching the white level from 10000 takes a gain of at least 1.64. The result stops at
    // 16383, not at the 16-bit limit, and the fourth word is raised and clamped like the colours.
    EXPECT_EQ(corner[0], 16383);
    EXPECT_EQ(corner[3], 16383);
    const WORD* centre = Words(out->GetScanLine(20) + 30 * 8);
    // At the centre the gain must stay below 1.01.
    EXPECT_LT(centre[0], 10100);

    // Strength 0 leaves linear data as it is instead of wrapping the amplitude to a large gain.
    params.Strength = 0;
    ASSERT_TRUE(filter.Apply(out, input, params).IsValid());
    EXPECT_TRUE(SamePixels(out, input));
}

TEST(VignetteCurve, SoftGainValues)
{
    // Gain 1 leaves a value alone. With gain 2 a dark 0.05 is nearly doubled, but 0.5 reaches
    // 0.722 instead of 1.0, and 1.0 reaches 1.101 instead of 2.0, so the curve bends highlights
    // yet can still exceed 1.
    EXPECT_NEAR(VignetteSoftGainCurve(0.5, 1.0), 0.5, 1e-12);
    EXPECT_NEAR(VignetteSoftGainCurve(0.05, 2.0), 0.100, 2e-3);
    EXPECT_NEAR(VignetteSoftGainCurve(0.5, 2.0), 0.722, 2e-3);
    EXPECT_NEAR(VignetteSoftGainCurve(1.0, 2.0), 1.101, 2e-3);
}

TEST_F(RepairAndVignetteTest, CloneHealRevalidation)
{
    CCloneHealCacheMgr cache;
    cache.SetImage(Flat24(4, 4, 1, 2, 3));
    cache.AddStroke(u"a");
    cache.AddStroke(u"b");
    std::vector<std::u16string> longer{u"a", u"b", u"c"};
    // The cached strokes are the beginning of the longer list, so the cached image is still a
    // correct starting point and just the new stroke remains to be applied. A null list, below,
    // also leaves the cache alone.
    cache.Revalidate(&longer);
    EXPECT_EQ(cache.GetStrokeCount(), 2u);
    EXPECT_TRUE(cache.GetImage().IsValid());
    cache.Revalidate(nullptr);
    EXPECT_EQ(cache.GetStrokeCount(), 2u);
    EXPECT_EQ(cache.GetStroke(-1), u"");
    EXPECT_EQ(cache.GetStroke(2), u"");
    EXPECT_EQ(cache.GetStroke(1), u"b");
    std::vector<std::u16string> changed{u"A", u"b"};
    const CDIBPtr held = cache.GetImage();
    // The first stroke differs, so everything built on it is stale: both strokes and the image go,
    // although the second stroke still matches.
    cache.Revalidate(&changed);
    EXPECT_EQ(cache.GetStrokeCount(), 0u);
    EXPECT_FALSE(cache.GetImage().IsValid());
    // The caller's own handle keeps the picture alive after the cache has let go of its one.
    EXPECT_TRUE(held.IsValid());
    std::vector<std::u16string> empty;
    cache.Revalidate(&empty);
    EXPECT_EQ(cache.GetStrokeCount(), 0u);
    cache.AddStroke(u"a");
    // A list shorter than the cached strokes means that a stroke was taken back, which also
    // empties the cache.
    cache.Revalidate(&empty);
    EXPECT_EQ(cache.GetStrokeCount(), 0u);
}

TEST_F(RepairAndVignetteTest, MaskSetsGatherActiveMaskedEntriesInSlotOrder)
{
    CDevelopParams settings;
    auto& list = settings.TuningBrushes;
    // Slots 0 and 2 each miss one of the two conditions, a mask and the active flag. Slots 1 and 4
    // meet both, so the gap between them shows that the result is packed, with values[1] belonging
    // to slot 4.
    list.entries[0].Active = 1; // no mask
    list.entries[1].Active = 1;
    list.entries[1].mask = Factory().GetDIB(4, 4, 8, 0, nullptr, nullptr, true);
    list.entries[1].Exposure = 0.5;
    list.entries[1].Contrast = 7;
    list.entries[2].mask = Factory().GetDIB(4, 4, 8, 0, nullptr, nullptr, true); // inactive
    list.entries[4].Active = 1;
    list.entries[4].mask = Factory().GetDIB(4, 4, 8, 0, nullptr, nullptr, true);
    list.entries[4].Exposure = -1.25;
    list.entries[4].Contrast = -3;
    AdjustmentMaskSet exposure;
    GetBrushExposureMasks(&settings, &exposure);
    ASSERT_EQ(exposure.count, 2);
    EXPECT_EQ(exposure.masks[0], list.entries[1].mask);
    EXPECT_EQ(exposure.masks[1], list.entries[4].mask);
    EXPECT_EQ(exposure.values, (std::vector<double>{0.5, -1.25}));
    EXPECT_TRUE(exposure.intValues.empty());
    AdjustmentMaskSet contrast;
    // Whole-number settings go to intValues and fractional ones to values; the unused list stays
    // empty, so a reader must pick the one that fits the setting.
    GetBrushContrastMasks(&settings, &contrast);
    EXPECT_EQ(contrast.intValues, (std::vector<std::int32_t>{7, -3}));
    EXPECT_TRUE(contrast.values.empty());
    AdjustmentMaskSet none;
    GetGradientExposureMasks(&settings, &none);
    EXPECT_EQ(none.count, 0);
    EXPECT_TRUE(none.values.empty());
    EXPECT_EQ(CollectBrushMasks(nullptr, &none), 0);
    EXPECT_EQ(CollectBrushMasks(&settings, nullptr), 0);

    // The sharpening filters gather the detail lists by the same rule: an active entry with a mask,
    // whether or not its slot is marked in use.
    auto& detail = settings.DetailBrushes;
    detail.entries[2].Active = 1;
    detail.entries[2].Enabled = 1;
    detail.entries[2].mask = Factory().GetDIB(4, 4, 8, 0, nullptr, nullptr, true);
    detail.entries[2].Sharpness = 40;
    detail.entries[5].Active = 1;
    detail.entries[5].Enabled = 0;
    detail.entries[5].mask = Factory().GetDIB(4, 4, 8, 0, nullptr, nullptr, true);
    detail.entries[5].Sharpness = -60;
    AdjustmentMaskSet sharpness;
    GetDetailBrushSharpnessMasks(&settings, &sharpness);
    EXPECT_EQ(sharpness.intValues, (std::vector<std::int32_t>{40, -60}));
    DetailWeights weights;
    CollectDetailWeights(detail, weights);
    // Two separate collectors must agree on entries and order, since a weight is matched to its
    // mask by index.
    EXPECT_EQ(weights.masks, sharpness.masks);
    EXPECT_EQ(weights.sharpness, sharpness.intValues);
}

TEST_F(RepairAndVignetteTest, VignetteDitherDoesNotDependOnTheThreadCount)
{
    CDIBPtr input =
        MakePicture(160, 120, 24, [](int x, int y, BYTE* p) { p[0] = p[1] = p[2] = static_cast<BYTE>(x + y); });
    CVignetteCorrectionParams params;
    params.Strength = 70;
    params.Radius = 80;
    CDIBPtr one, eight;
    {
        // Each run has its own filter. With a shared one, the second run would reuse the mask of
        // the first and part of the work would not be compared.
        CVignetteCorrection filter;
        omp_set_num_threads(1);
        filter.Apply(one, input, params);
    }
    {
        CVignetteCorrection filter;
        omp_set_num_threads(8);
        filter.Apply(eight, input, params);
    }
    // The thread count outlives the test, so it is set to the processor count for the tests that
    // follow.
    omp_set_num_threads(omp_get_num_procs());
    EXPECT_TRUE(SamePixels(one, eight));
}

TEST_F(RepairAndVignetteTest, VignetteCancelAndOddSizes)
{
    CVignetteCorrectionParams params;
    params.Strength = 60;
    // A progress callback that returns 0 cancels the run, and the cancelled Apply returns an
    // invalid picture.
    params.progress = [](void*, int, int) { return 0; };
    CVignetteCorrection filter;
    CDIBPtr out;
    EXPECT_FALSE(filter.Apply(out, Flat24(30, 30, 1, 2, 3), params).IsValid());
    params.progress = nullptr;
    // Tiny sides put strain on the centre and radius arithmetic, and 24-bit rows of these widths
    // need padding: 7 pixels take 21 bytes, stored as 24.
    for (int w : {1, 2, 3, 7})
        for (int h : {1, 2, 5})
            for (int bits : {24, 64}) {
                CVignetteCorrection fresh;
                params.Linear = bits == 64 && w == 3;
                CDIBPtr input = MakePicture(w, h, bits, [](int x, int, BYTE* p) { p[0] = static_cast<BYTE>(x); });
                EXPECT_TRUE(fresh.Apply(out, input, params).IsValid()) << w << "x" << h << "@" << bits;
            }
}
