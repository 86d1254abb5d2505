// The tuning stage's colour steps and its finishing over the bound stages: split tone and cross
// process, the selective adjustments painted with the tuning brushes, the neighbourhood effects
// (clarity, soft focus, post-crop vignette) and the histograms with their clipping figures, for
// rendered pictures and for camera data.

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopStages.h"
#include "imaging/develop/TuneValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Both sides divide by four, so half-size masks, the quarter-size mask and the white right quarter
// all end on whole pixels.
constexpr int kWidth = 40, kHeight = 24;

/// A grey picture whose level runs from low at the left to high at the right, with a fine
/// checker on top so neighbourhood effects have detail to work on.
CDIBPtr Ramp(int bits, double low, double high, bool texture = false)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(kWidth, kHeight, bits);
    for (int y = 0; y < kHeight; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < kWidth; ++x) {
            // Dividing by 39 and not 40 makes the last column reach high exactly. The checker has
            // squares of 2 x 2 pixels, each 0.06 above or below the ramp, and is held within 0 to
            // 1.
            double v = low + (high - low) * x / (kWidth - 1);
            if (texture)
                v = std::clamp(v + (((x / 2 + y / 2) % 2) ? 0.06 : -0.06), 0.0, 1.0);
            if (bits == 24) {
                row[3 * x] = row[3 * x + 1] = row[3 * x + 2] = static_cast<BYTE>(std::lround(255 * v));
            } else {
                // A camera pixel is four 16-bit words; the three colours get the same value and
                // the fourth stays 0.
                auto* p = reinterpret_cast<std::uint16_t*>(row) + 4 * x;
                p[0] = p[1] = p[2] = static_cast<std::uint16_t>(std::lround(65535 * v));
                p[3] = 0;
            }
        }
    }
    if (bits == 64)
        dib->AddFlags(32); // demosaiced camera data
    return dib;
}

/// Red, green, blue of a 24-bit result at (x, y), y from the top.
std::array<int, 3> At(const CDIBPtr& dib, int x, int y)
{
    const BYTE* p = dib->GetScanLine(dib->GetHeight() - 1 - y) + 3 * x;
    return {p[2], p[1], p[0]};
}

/// The mean absolute difference of neighbouring pixels: the picture's local contrast.
double Detail(const CDIBPtr& dib)
{
    // Reads the green channel along the rows alone. A full picture gives 24 x 39 = 936 pairs; a
    // picture one pixel wide has none and would divide by zero.
    double sum = 0.0;
    int n = 0;
    for (int y = 0; y < dib->GetHeight(); ++y)
        for (int x = 1; x < dib->GetWidth(); ++x) {
            sum += std::abs(At(dib, x, y)[1] - At(dib, x - 1, y)[1]);
            ++n;
        }
    return sum / n;
}

bool SamePixels(const CDIBPtr& a, const CDIBPtr& b)
{
    // The sizes and depths must agree before the rows are compared, since the byte count below is
    // taken from the first picture and used on both.
    if (a->GetWidth() != b->GetWidth() || a->GetHeight() != b->GetHeight() || a->GetBitCount() != b->GetBitCount())
        return false;
    // Counts the bytes of the pixels alone, so whatever pads the end of a scan line cannot make
    // two equal pictures differ.
    const std::size_t bytes = static_cast<std::size_t>(a->GetWidth()) * static_cast<std::size_t>(a->GetBitCount() / 8);
    for (int y = 0; y < a->GetHeight(); ++y)
        if (std::memcmp(a->GetScanLine(y), b->GetScanLine(y), bytes) != 0)
            return false;
    return true;
}

/// An 8-bit mask of half the picture's size: 255 on the left half (or the right), 0 elsewhere.
CDIBPtr HalfMask(bool right = false)
{
    // The mask is 20 x 12 and its edge lies at column 10, which is column 20 of the picture. The
    // tests therefore also go through the scaling of a mask to the picture.
    const int w = kWidth / 2, h = kHeight / 2;
    CDIBPtr mask = CDIBFactory::Acquire()->GetDIB(w, h, 8, 256, nullptr, nullptr, true);
    for (int y = 0; y < h; ++y) {
        BYTE* row = mask->GetScanLine(y);
        for (int x = 0; x < w; ++x)
            row[x] = (x < w / 2) != right ? 255 : 0;
    }
    return mask;
}

// The processor stays in the fixture after Develop returns, because some tests go on to read its
// histograms or its colour readout. The next Develop replaces it, so those reads belong to the
// latest render.
class TuneFinishingTest : public ::testing::Test {
protected:
    // Pictures are acquired from the factory, so the instance has to exist before Ramp or HalfMask
    // is called.
    void SetUp() override { CDIBFactory::CreateInstance(); }
    /// Develops with a fresh processor over the bound stages; camera data for 64-bit sources.
    CDIBPtr Develop(const CDIBPtr& source, const CDevelopParams& settings, bool histograms = false)
    {
        // A new processor for each render keeps caches and histograms of an earlier one out of the
        // comparison.
        processor = std::make_unique<CDevelopProcessor>();
        processor->SetStageOperations(BoundDevelopStageOperations());
        DevelopRequest request;
        request.wantHistograms = histograms ? 1 : 0;
        if (source->GetBitCount() == 64) {
            request.isRaw = 1;
            // The white level matches the 65535 that Ramp uses for full level, and multipliers of
            // 1 leave the white balance neutral, so a grey ramp enters the colour steps grey.
            request.rawSettings.whiteLevel = 65535;
            request.channelMultipliers = {1.0, 1.0, 1.0, 1.0};
            // The results are read by At, which steps three bytes a pixel, so camera data has to
            // come out as 24 bits too.
            request.convertTo8Bit = 1;
        }
        processor->SetRequest(request);
        // Apply gets a copy of its own, so tests can render again with the same settings, changed
        // in one place.
        CDevelopParams s = settings;
        CDIBPtr out;
        return processor->Apply(out, source, s);
    }
    // The flag follows the bit depth in the same way as isRaw in Develop; the two have to agree
    // for one source.
    CDevelopParams Neutral(const CDIBPtr& source) const { return CDevelopParams(source->GetBitCount() == 64); }
    std::unique_ptr<CDevelopProcessor> processor;
};

} // namespace

TEST(SplitToneTables, BalanceCurveAndColours)
{
    CDevelopParams s(0);
    DevelopSplitToneTables t;
    EXPECT_FALSE(BuildSplitToneTables(s, 255, t));
    s.SplitTone.Active = 1;
    EXPECT_FALSE(BuildSplitToneTables(s, 255, t)) << "no saturation: nothing to do";
    s.SplitTone.ShadowsSaturation = 100;
    s.SplitTone.ShadowsHue = 240;
    s.SplitTone.HighlightsHue = 0;
    s.SplitTone.Balance = -50;
    ASSERT_TRUE(BuildSplitToneTables(s, 255, t));
    // One saturation above 0 is enough for the tables to be built: the highlight amount stays 0
    // because its saturation was not set.
    EXPECT_DOUBLE_EQ(t.shadowAmount, 0.75);
    EXPECT_DOUBLE_EQ(t.highlightAmount, 0.0);
    // The argument is the highest level, not the number of levels, so 255 gives 256 entries and
    // 65535 further down gives 65536.
    ASSERT_EQ(t.balance.size(), 256u);
    // Balance -50: centre 0.25 + 50 x 0.015 = 1.0, so every level below it weighs the shadows fully.
    EXPECT_DOUBLE_EQ(t.balance[0], 1.0);
    EXPECT_DOUBLE_EQ(t.balance[254], 1.0);
    // Balance 0 mirrors the curve: centre 0.25, w'[i] = 1 - w[max - i].
    s.SplitTone.Balance = 0;
    ASSERT_TRUE(BuildSplitToneTables(s, 255, t));
    // The top level mirrors level 0, which lies below the centre and has full weight: 1 - 1 = 0.
    EXPECT_DOUBLE_EQ(t.balance[255], 0.0);
    // Level 0 mirrors the top level, 1.0 - 0.25 = 0.75 away from the centre. With a width of 0.216
    // the bell gives exp(-6.03), about 0.0024, so the shadows weigh about 0.9976.
    EXPECT_NEAR(t.balance[0], 1.0 - std::exp(-0.75 * 0.75 / (2 * 0.216 * 0.216)), 1e-12);
    // Full saturation at half lightness: pure blue for the shadows, pure red for the highlights.
    EXPECT_EQ(t.shadow[128][2], 255);
    // Level 128 of 255 is a lightness of 0.502, a little above half, so even at full saturation
    // the weaker channels keep about 2 x 0.502 - 1 = 0.004, one level of 255.
    EXPECT_LE(t.shadow[128][0], 2);
    // The highlights are pure red although their saturation was not set: the table holds the
    // colour at full strength, and highlightAmount says how much of it is used.
    EXPECT_EQ(t.highlight[128][0], 255);
    ASSERT_TRUE(BuildSplitToneTables(s, 65535, t));
    EXPECT_EQ(t.balance.size(), 65536u);
    EXPECT_GT(t.shadow[32768][2], 65000);
}

TEST_F(TuneFinishingTest, SplitToneAndCrossProcessColourAGreyRamp)
{
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        const CDIBPtr ramp = Ramp(bits, 0.1, 0.9);
        // Effects are measured against a neutral development and not against the ramp itself,
        // since camera data changes on its way to the output even with no step switched on.
        const CDIBPtr plain = Develop(ramp, Neutral(ramp));
        ASSERT_TRUE(plain.IsValid());

        CDevelopParams split = Neutral(ramp);
        split.SplitTone.Active = 1;
        split.SplitTone.ShadowsHue = 240;
        split.SplitTone.ShadowsSaturation = 80;
        split.SplitTone.HighlightsHue = 30;
        split.SplitTone.HighlightsSaturation = 80;
        const CDIBPtr toned = Develop(ramp, split);
        ASSERT_TRUE(toned.IsValid());
        // The samples sit near the ends, where the ramp is about 0.14 and 0.86, so one is plainly
        // shadow and the other plainly highlight. The source is grey, so a difference between
        // channels comes from the toning.
        const auto dark = At(toned, 2, kHeight / 2), light = At(toned, kWidth - 3, kHeight / 2);
        EXPECT_GT(dark[2], dark[0] + 10) << "shadows turn blue";
        EXPECT_GT(light[0], light[2] + 10) << "highlights turn orange";

        CDevelopParams cross = Neutral(ramp);
        cross.Style.Active = 1;
        cross.Style.CrossProcessStrength = 1.0;
        const CDIBPtr crossed = Develop(ramp, cross);
        ASSERT_TRUE(crossed.IsValid());
        EXPECT_FALSE(SamePixels(crossed, plain));
        // The step stays active and its strength alone goes to 0, which must give the neutral
        // result byte for byte.
        cross.Style.CrossProcessStrength = 0.0;
        EXPECT_TRUE(SamePixels(Develop(ramp, cross), plain));
    }
}

TEST_F(TuneFinishingTest, ABrushChangesOnlyWhereItsMaskPaints)
{
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        // The ramp ends at 0.5, so a brush that brightens by one stop has room to show before it
        // reaches white.
        const CDIBPtr ramp = Ramp(bits, 0.2, 0.5);
        const CDIBPtr plain = Develop(ramp, Neutral(ramp));
        ASSERT_TRUE(plain.IsValid());
        // The kind just picks which field of the layer is set and is not passed to the processor.
        for (int kind : {1, 4}) {
            SCOPED_TRACE(kind == 1 ? "exposure" : "saturation");
            CDevelopParams s = Neutral(ramp);
            AdjustmentLayer item;
            if (kind == 1)
                item.Exposure = 1.0;
            else
                item.Saturation = -100;
            s.TuningBrushes.Active = 1;
            s.TuningBrushes.SetLayer(0, HalfMask(), item, 1, 1);
            // Colour for the saturation brush to take away.
            CDIBPtr source = ramp;
            if (kind == 4) {
                // The source handle refers to the ramp itself, so the tint below needs a copy.
                // Editing in place would change the picture that the plain render was made from.
                source = CDIBFactory::Acquire()->CopyDIB(ramp);
                for (int y = 0; y < kHeight; ++y) {
                    BYTE* row = source->GetScanLine(y);
                    for (int x = 0; x < kWidth; ++x) {
                        // Blue is halved at both depths: byte 0 of a rendered pixel and word 2 of
                        // a camera pixel, whose words run red, green, blue.
                        if (bits == 24)
                            row[3 * x] = static_cast<BYTE>(row[3 * x] / 2);
                        else
                            reinterpret_cast<std::uint16_t*>(row)[4 * x + 2] /= 2;
                    }
                }
            }
            // The saturation brush is compared with the tinted source, since the plain render
            // comes from the grey ramp and would differ everywhere.
            const CDIBPtr before = kind == 1 ? plain : Develop(source, Neutral(source));
            const CDIBPtr painted = Develop(source, s);
            ASSERT_TRUE(painted.IsValid());
            // The unpainted half stays; the colour step a saturation brush brings rounds by a level.
            const int slack = kind == 1 ? 0 : 1;
            for (int y = 0; y < kHeight; ++y) {
                // Column 36 is 16 pixels away from the edge of the mask at column 20, so scaling
                // up the half-size mask cannot bring any paint there.
                const auto right = At(painted, kWidth - 4, y), was = At(before, kWidth - 4, y);
                for (std::size_t c = 0; c < 3; ++c)
                    ASSERT_NEAR(right[c], was[c], slack) << "row " << y;
            }
            const auto left = At(painted, 4, kHeight / 2), was = At(before, 4, kHeight / 2);
            if (kind == 1) {
                EXPECT_GT(left[1], was[1] + 20) << "one stop brighter";
            } else {
                // The gap between red and blue measures the colour left. It has to shrink to less
                // than half, which leaves room for rounding and for the output conversion.
                EXPECT_LT(std::abs(left[0] - left[2]), std::abs(was[0] - was[2]) / 2) << "colour taken away";
            }
        }
    }
}

TEST_F(TuneFinishingTest, NeighbourhoodEffectsRunAfterThePixelPass)
{
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        // The checker gives clarity and soft focus something to work on; along a smooth ramp
        // neighbouring pixels hardly differ.
        const CDIBPtr picture = Ramp(bits, 0.3, 0.6, true);
        const CDIBPtr plain = Develop(picture, Neutral(picture));
        ASSERT_TRUE(plain.IsValid());

        CDevelopParams vignette = Neutral(picture);
        vignette.PostCropVignette.Active = 1;
        vignette.PostCropVignette.Strength = -1.0;
        const CDIBPtr dark = Develop(picture, vignette);
        ASSERT_TRUE(dark.IsValid());
        // The corner is the point farthest from the centre, so a darkening vignette shows there
        // most, while the centre below may move by two levels at most.
        EXPECT_LT(At(dark, 0, 0)[1], At(plain, 0, 0)[1] - 20) << "corners darken";
        // The centre keeps its colour, so camera data reached the output space as without effects.
        const auto centre = At(dark, kWidth / 2, kHeight / 2), was = At(plain, kWidth / 2, kHeight / 2);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(centre[static_cast<std::size_t>(c)], was[static_cast<std::size_t>(c)], 2);

        CDevelopParams clarity = Neutral(picture);
        clarity.Exposure.Active = 1;
        clarity.Exposure.ClarityStrength = 1.0;
        const CDIBPtr clear = Develop(picture, clarity);
        ASSERT_TRUE(clear.IsValid());
        // The bound is relative because the same checker can come out with a different contrast
        // from the camera path than from the rendered one.
        EXPECT_GT(Detail(clear), Detail(plain) * 1.05);

        CDevelopParams soft = Neutral(picture);
        soft.SoftFocus.Active = 1;
        soft.SoftFocus.Strength = 1.0;
        const CDIBPtr softened = Develop(picture, soft);
        ASSERT_TRUE(softened.IsValid());
        EXPECT_LT(Detail(softened), Detail(plain));
    }
}

TEST_F(TuneFinishingTest, HistogramsAndClippingFigures)
{
    struct Case {
        const char* name;
        int bits;
        // Each case changes the neutral settings through its function, so one loop body checks the
        // same figures with and without a late effect.
        std::function<void(CDevelopParams&)> set;
    };
    const Case cases[] = {
        {"rendered", 24, [](CDevelopParams&) {}},
        {"rendered, soft focus after the counts", 24,
         [](CDevelopParams& s) {
             // Soft focus would smear the edge of the white quarter. The figures expected below
             // are the same as without it, so they have to be counted before it runs.
             s.SoftFocus.Active = 1;
             s.SoftFocus.Strength = 0.5;
         }},
        {"camera data", 64, [](CDevelopParams&) {}},
        {"camera data, vignette after the counts", 64,
         [](CDevelopParams& s) {
             s.PostCropVignette.Active = 1;
             s.PostCropVignette.Strength = 0.5;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The right quarter is pure white, so a quarter of the picture sits in the top bin.
        CDIBPtr picture = Ramp(c.bits, 0.2, 0.6);
        for (int y = 0; y < kHeight; ++y) {
            BYTE* row = picture->GetScanLine(y);
            // Columns 30 to 39 are white, 10 of 40, which is 240 of the 960 pixels.
            for (int x = kWidth * 3 / 4; x < kWidth; ++x) {
                if (c.bits == 24)
                    std::memset(row + 3 * x, 255, 3);
                else
                    for (int k = 0; k < 3; ++k)
                        reinterpret_cast<std::uint16_t*>(row)[4 * x + k] = 65535;
            }
        }
        CDevelopParams s = Neutral(picture);
        c.set(s);
        // The first render asks for no histograms and must leave none. The second uses a new
        // processor, so its data cannot come from anywhere else.
        ASSERT_TRUE(Develop(picture, s, false).IsValid());
        EXPECT_FALSE(processor->GetHistograms(1).HasData()) << "not asked for";
        ASSERT_TRUE(Develop(picture, s, true).IsValid());
        // Read these before another Develop call, which replaces the processor they were obtained
        // from.
        HistogramSet& working = processor->GetHistograms(0);
        HistogramSet& output = processor->GetHistograms(1);
        ASSERT_TRUE(working.HasData());
        ASSERT_TRUE(output.HasData());
        // 40 x 24 pixels: every pixel is counted.
        EXPECT_EQ(working.GetPixelCount(), kWidth * kHeight);
        // The white quarter gives 240 / 960 = 0.25, and the tolerance allows for about 29 pixels.
        // The other figure stays at 0 because the darkest level is 0.2, well above black.
        EXPECT_NEAR(processor->GetHistogramFigure(0), 0.25, 0.03);
        EXPECT_NEAR(processor->GetHistogramFigure(1), 0.0, 1e-9);
    }
}

TEST_F(TuneFinishingTest, UnreadableBrushMasksGiveNoImageAndLeaveTheSource)
{
    const CDIBPtr ramp = Ramp(24, 0.2, 0.5);
    // Taken before any render, so the comparison at the end shows that a failed development did
    // not write to its source.
    const CDIBPtr copy = CDIBFactory::Acquire()->CopyDIB(ramp);
    struct Case {
        const char* name;
        CDIBPtr first, second;
    };
    // Its pixels are left unfilled because the depth alone is what matters: the masks painted with
    // elsewhere in these tests have 8 bits.
    const CDIBPtr colourMask = CDIBFactory::Acquire()->GetDIB(kWidth, kHeight, 24);
    // This one is 10 x 6 next to the 20 x 12 of HalfMask. Other tests render with HalfMask alone,
    // so it is the mix of sizes that has to give no image.
    const CDIBPtr smallMask = CDIBFactory::Acquire()->GetDIB(kWidth / 4, kHeight / 4, 8, 256, nullptr, nullptr, true);
    const Case cases[] = {
        {"a colour mask", colourMask, CDIBPtr()},
        {"masks of two sizes", HalfMask(), smallMask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDevelopParams s(0);
        AdjustmentLayer item;
        item.Exposure = 1.0;
        s.TuningBrushes.Active = 1;
        s.TuningBrushes.SetLayer(0, c.first, item, 1, 1);
        // An empty second mask means that the case tests a single layer.
        if (c.second.IsValid())
            s.TuningBrushes.SetLayer(1, c.second, item, 1, 1);
        EXPECT_FALSE(Develop(ramp, s).IsValid());
        EXPECT_TRUE(SamePixels(ramp, copy));
    }
}

TEST_F(TuneFinishingTest, BrushMasksFollowTheCropAndTheQuarterTurn)
{
    // The brush paints the right half; the crop keeps only that half, so all of what is left is
    // painted. A quarter turn carries the mask along with the picture.
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        // Equal ends make a flat picture, so differences between places in the result come from
        // the brush and not from a ramp.
        const CDIBPtr ramp = Ramp(bits, 0.3, 0.3);
        CDevelopParams s = Neutral(ramp);
        s.Crop.Active = 1;
        s.Crop.Left = 0.5;
        const CDIBPtr cropped = Develop(ramp, s);
        ASSERT_TRUE(cropped.IsValid());
        AdjustmentLayer item;
        item.Exposure = 1.0;
        s.TuningBrushes.Active = 1;
        // The settings keep their crop and gain the brush, so the two renders differ in the paint
        // alone.
        s.TuningBrushes.SetLayer(0, HalfMask(true), item, 1, 1);
        const CDIBPtr painted = Develop(ramp, s);
        ASSERT_TRUE(painted.IsValid());
        ASSERT_EQ(painted->GetWidth(), cropped->GetWidth());
        // Every column is checked because a mask stretched over the cropped picture would pass in
        // the right half: its first ten columns would be left unpainted.
        for (int x = 0; x < painted->GetWidth(); ++x)
            EXPECT_GT(At(painted, x, kHeight / 2)[1], At(cropped, x, kHeight / 2)[1] + 20) << x;

        CDevelopParams turned = Neutral(ramp);
        turned.Rotation.Active = 1;
        turned.Rotation.Rotate90 = 1;
        turned.TuningBrushes.Active = 1;
        turned.TuningBrushes.SetLayer(0, HalfMask(false), item, 1, 1);
        const CDIBPtr upright = Develop(ramp, turned);
        ASSERT_TRUE(upright.IsValid());
        // The quarter turn swaps the sides, so the result is 24 wide and 40 high.
        ASSERT_EQ(upright->GetWidth(), kHeight);
        // The painted left half of the picture is now one end of the turned one, top or bottom.
        const int top = At(upright, kHeight / 2, 1)[1], bottom = At(upright, kHeight / 2, kWidth - 2)[1];
        // The absolute difference leaves open which way the picture was turned; one end must be
        // painted and the other not.
        EXPECT_GT(std::abs(top - bottom), 20);
        // Row 19 is next to the middle of the 40 rows, close to the edge of the turned mask. If
        // the mask had stayed unturned, its edge would run down the picture and columns 1 and 22
        // would differ.
        const int left = At(upright, 1, kWidth / 2 - 1)[1], right = At(upright, kHeight - 2, kWidth / 2 - 1)[1];
        EXPECT_LE(std::abs(left - right), 1) << "across the turned picture the brush is even";
    }
}

TEST_F(TuneFinishingTest, SettingsThatAreNoNumberLeaveTheirStepsOut)
{
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        const CDIBPtr picture = Ramp(bits, 0.3, 0.6, true);
        const CDIBPtr plain = Develop(picture, Neutral(picture));
        ASSERT_TRUE(plain.IsValid());
        CDevelopParams s = Neutral(picture);
        // Comparisons with this value come out false, so it can slip past a range check written as
        // a comparison, and one such term turns a whole sum into no number.
        const double nan = std::nan("");
        // Each step is switched on, so it is the value that has to keep it out and not its Active
        // flag.
        s.Exposure.Active = 1;
        s.Exposure.ClarityStrength = nan;
        s.SoftFocus.Active = 1;
        s.SoftFocus.Strength = nan;
        s.PostCropVignette.Active = 1;
        s.PostCropVignette.Strength = nan;
        s.Style.Active = 1;
        s.Style.CrossProcessStrength = nan;
        AdjustmentLayer item;
        item.Exposure = nan;
        s.TuningBrushes.Active = 1;
        s.TuningBrushes.SetLayer(0, HalfMask(), item, 1, 1);
        const CDIBPtr out = Develop(picture, s);
        ASSERT_TRUE(out.IsValid());
        // A grid of 5 rows by 14 columns covers both the painted and the unpainted half. One level
        // of difference is allowed, as steps that are active may still round.
        for (int y = 0; y < kHeight; y += 5)
            for (int x = 0; x < kWidth; x += 3)
                for (std::size_t c = 0; c < 3; ++c)
                    ASSERT_NEAR(At(out, x, y)[c], At(plain, x, y)[c], 1) << x << "," << y;
    }
}

TEST_F(TuneFinishingTest, TheRawColourReadoutFollowsTheLastTunePass)
{
    const std::uint16_t mid[4] = {20000, 20000, 20000, 0};
    const std::uint16_t bright[4] = {45000, 45000, 45000, 0};
    BYTE a[3] = {}, b[3] = {};
    {
        // Monochrome data needs no colour state: the value at the white level's half is mid grey.
        CDevelopProcessor mono;
        DevelopRequest request;
        request.isRaw = 1;
        request.rawSettings.colorCount = 1;
        request.rawSettings.whiteLevel = 40000;
        request.channelMultipliers = {1.0, 1.0, 1.0, 1.0};
        mono.SetRequest(request);
        // The sample is 20000 of a white level of 40000, so 0.5 x 255 = 127.5, which comes out as
        // 128. No render has run on this processor and it has no stages set.
        ASSERT_EQ(mono.GetRawPixelColor(mid, a, 1), 1);
        EXPECT_EQ(a[0], 128);
        EXPECT_EQ(a[2], 128);
    }
    const CDIBPtr ramp = Ramp(64, 0.1, 0.9);
    CDevelopProcessor fresh;
    DevelopRequest request;
    request.isRaw = 1;
    request.rawSettings.whiteLevel = 65535;
    request.channelMultipliers = {1.0, 1.0, 1.0, 1.0};
    fresh.SetRequest(request);
    // This processor differs from the one above in leaving the colour count at its default, and
    // without a tune pass the readout reports 0.
    EXPECT_EQ(fresh.GetRawPixelColor(mid, a, 1), 0) << "colour needs a tune pass first";

    ASSERT_TRUE(Develop(ramp, Neutral(ramp)).IsValid());
    // Develop has left its processor in the fixture, and that one has been through a tune pass.
    ASSERT_EQ(processor->GetRawPixelColor(mid, a, 0), 1);
    ASSERT_EQ(processor->GetRawPixelColor(bright, b, 0), 1);
    EXPECT_NEAR(a[0], a[2], 3) << "grey stays grey";
    EXPECT_GT(b[1], a[1] + 20);
    // A sample the white balance pushes past the white level is limited with its other channels.
    const std::uint16_t hot[4] = {60000, 30000, 30000, 0};
    BYTE c[3] = {};
    // The request is read back so that the multipliers are the one thing that changes. Setting it
    // again keeps the colour state, since the readout below works without another render.
    processor->CopyRequestTo(request);
    // Red becomes 60000 x 2 = 120000, beyond the white level of 65535, while green and blue stay
    // at 30000.
    request.channelMultipliers = {2.0, 1.0, 1.0, 1.0};
    processor->SetRequest(request);
    ASSERT_EQ(processor->GetRawPixelColor(hot, c, 1), 1);
    // The readout is in the order blue, green, red, so index 2 is red.
    EXPECT_GE(c[2], c[1]) << "red stays the strongest";
}

TEST_F(TuneFinishingTest, ARenderThatLeavesRedEyeAloneWhileBrushesArePaintedGathersNoHistograms)
{
    for (int bits : {24, 64}) {
        const CDIBPtr picture = Ramp(bits, 0.2, 0.6);
        CDevelopParams settings = Neutral(picture);
        settings.TuningBrushes.Active = 1;
        AdjustmentLayer& entry = settings.TuningBrushes.entries[0];
        // The layer is filled in directly and not through SetLayer, so both switches have to be
        // set by hand for the brush to count as painted.
        entry.Active = entry.Enabled = 1;
        entry.mask = HalfMask();
        entry.Exposure = 0.5;
        // The turn without the flag shows that these brushes and this request do give histograms,
        // so their absence in the other turn is due to the flag.
        for (int suppress : {0, 1}) {
            SCOPED_TRACE(std::to_string(bits) + (suppress ? " suppressed" : " shown"));
            // A new processor for each turn, as histograms gathered in the turn before would
            // otherwise still be found.
            processor = std::make_unique<CDevelopProcessor>();
            processor->SetStageOperations(BoundDevelopStageOperations());
            DevelopRequest request;
            request.wantHistograms = 1;
            request.suppressRedEye = suppress;
            if (bits == 64) {
                request.isRaw = 1;
                request.rawSettings.whiteLevel = 65535;
                request.channelMultipliers = {1.0, 1.0, 1.0, 1.0};
            }
            processor->SetRequest(request);
            DevelopTonePass pass;
            pass.finishing = 1;
            // The pass itself allows histograms, so whatever holds them back has to come from the
            // request.
            pass.noHistogram = 0;
            // Right and bottom lie one past the last pixel, so this takes in the whole picture.
            RECT whole{0, 0, kWidth, kHeight};
            CDevelopParams copy = settings;
            CDIBPtr out;
            // The tune stage is called without the steps around it, so the test has to choose the
            // variant that fits the bit depth and isRaw itself.
            ASSERT_TRUE((bits == 64 ? processor->TuneRaw(out, picture, whole, copy, pass)
                                    : processor->Tune(out, picture, whole, copy, pass))
                            .IsValid());
            EXPECT_EQ(processor->GetHistograms(1).HasData(), suppress == 0);
        }
    }
}
