// The tune passes' colour step over the bound stages: the black-and-white treatment with its
// bands and tint, and the advanced colour block the settings give.

#include "ImagingTestSupport.h"

#include "imaging/CDIB.h"
#include "imaging/CDevelopParams.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/develop/DevelopStages.h"
#include "imaging/develop/TuneValues.h"
#include "imaging/develop/tune/CAdvancedColorProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>

namespace {

// The first test renders a small picture with each setting and compares single pixels between the
// results. The second never renders: it passes settings to MakeAdvancedColorSettings and reads the
// block that comes back. Patches, Develop and At form the chain for the first test, and
// BlackAndWhite makes its settings. Develop builds a new processor and a new picture on each call,
// so no result depends on the order of the renders.
class AdvancedColourStageTest : public orquil::test::ImagingTest {
protected:
    /// Three columns of 8-bit colour: red, blue and grey (blue, green, red bytes).
    CDIBPtr Patches()
    {
        // Each colour fills four columns, so columns 1, 5 and 9 lie inside their patches and touch
        // no neighbouring colour.
        CDIBPtr dib = Factory().GetDIB(12, 4, 24);
        const BYTE colours[3][3] = {{40, 40, 200}, {200, 60, 40}, {128, 128, 128}};
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 12; ++x)
                std::copy_n(colours[x / 4], 3, dib->GetScanLine(y) + 3 * x);
        return dib;
    }
    /// Blue, green and red of column x of the developed picture.
    static std::array<int, 3> At(const CDIBPtr& dib, int x)
    {
        // The rows are all alike, so one row stands for the whole picture.
        const BYTE* p = dib->GetScanLine(1) + 3 * x;
        return {p[0], p[1], p[2]};
    }
    CDIBPtr Develop(const CDevelopParams& settings)
    {
        CDevelopProcessor processor;
        processor.SetStageOperations(BoundDevelopStageOperations());
        DevelopRequest request;
        request.mode = 0;
        processor.SetRequest(request);
        CDevelopParams s = settings;
        CDIBPtr out;
        return processor.Apply(out, Patches(), s);
    }
    // Both groups must be active: Exposure carries the treatment, the other group its bands and
    // tint. Every band gets the same value, so a test need not know which band a patch falls into.
    static CDevelopParams BlackAndWhite(int band, int tint = 0)
    {
        CDevelopParams s(0);
        s.Exposure.Active = 1;
        s.Exposure.Treatment = 1;
        s.AdvancedBlackAndWhite.Active = 1;
        s.AdvancedBlackAndWhite.BrightnessBandValues.fill(band);
        s.AdvancedBlackAndWhite.TintAmount = tint;
        s.AdvancedBlackAndWhite.TintHue = 30;
        return s;
    }
};

} // namespace

TEST_F(AdvancedColourStageTest, TheBlackAndWhiteTreatmentTakesItsBandsAndTint)
{
    const CDIBPtr flat = Develop(BlackAndWhite(0));
    const CDIBPtr lifted = Develop(BlackAndWhite(100));
    const CDIBPtr lowered = Develop(BlackAndWhite(-100));
    const CDIBPtr tinted = Develop(BlackAndWhite(0, 60));
    for (const CDIBPtr* dib : {&flat, &lifted, &lowered, &tinted})
        ASSERT_TRUE(dib->IsValid());
    for (int x : {1, 5, 9}) {
        SCOPED_TRACE(x);
        // Grey pictures: every channel alike.
        for (const CDIBPtr* dib : {&flat, &lifted, &lowered}) {
            const std::array<int, 3> p = At(*dib, x);
            // One level is left for rounding. The tinted picture is not in this loop, as its
            // channels are meant to differ.
            EXPECT_LE(std::abs(p[0] - p[2]), 1);
            EXPECT_LE(std::abs(p[1] - p[2]), 1);
        }
    }
    // The bands lighten or darken the coloured patches, never the grey one.
    for (int x : {1, 5}) {
        // The channels agree within one level here, so green alone gives the brightness. The
        // margin of 5 keeps rounding from passing as an effect.
        EXPECT_GT(At(lifted, x)[1], At(flat, x)[1] + 5) << x;
        EXPECT_LT(At(lowered, x)[1], At(flat, x)[1] - 5) << x;
    }
    EXPECT_NEAR(At(lifted, 9)[1], At(flat, 9)[1], 1);
    EXPECT_NEAR(At(lowered, 9)[1], At(flat, 9)[1], 1);
    // A tint colours the mix: a warm hue puts red above blue.
    const std::array<int, 3> warm = At(tinted, 1);
    // Column 1 was red in the source, but the treatment has made it grey, so red above blue can
    // only come from the tint.
    EXPECT_GT(warm[2], warm[0] + 3);
    // Bands of an inactive group are not applied.
    CDevelopParams off = BlackAndWhite(100);
    // Exposure stays active, so the picture is still black and white. Bands of 100 must then give
    // exactly the result of bands of 0.
    off.AdvancedBlackAndWhite.Active = 0;
    EXPECT_EQ(At(Develop(off), 1), At(flat, 1));
}

TEST_F(AdvancedColourStageTest, TheColourBlockFollowsTheSettings)
{
    // Expected values cover only the first band and the first curve entry. The lambdas capture
    // nothing, which lets them convert to the plain function pointer.
    struct Case {
        const char* name;
        void (*set)(CDevelopParams&);
        int mode;
        float brightness0, hue0, tintAmount, tintHue;
        int curve0;
    } const cases[] = {
        {"nothing set", [](CDevelopParams&) {}, -1, 0, 0, 0, 0, 0},
        {"hue bands", [](CDevelopParams& s) {
             s.AdvancedHSL.Active = 1;
             s.AdvancedHSL.Mode = 1;
             // Sliders are divided by 100 on their way into the block: -40 becomes -0.4 and 25
             // becomes 0.25.
             s.AdvancedHSL.HueSliders[0] = -40;
             s.AdvancedHSL.BrightnessSliders[0] = 25;
         }, 1, 0.25f, -0.4f, 0, 0, 0},
        {"hue bands of an inactive group", [](CDevelopParams& s) {
             // The mode is passed on even from an inactive group; only the slider is held back, so
             // -40 arrives as 0.
             s.AdvancedHSL.Mode = 1;
             s.AdvancedHSL.HueSliders[0] = -40;
         }, 1, 0, 0, 0, 0, 0},
        {"classic curves", [](CDevelopParams& s) {
             s.AdvancedHSL.Active = 1;
             s.AdvancedHSL.Mode = 0;
             // Curve entries are copied unscaled, so 12 stays 12.
             s.AdvancedHSL.HueCurve[0] = 12;
         }, 0, 0, 0, 0, 0, 12},
        {"black and white over hue bands", [](CDevelopParams& s) {
             s.Exposure.Active = 1;
             s.Exposure.Treatment = 1;
             s.AdvancedHSL.Active = 1;
             s.AdvancedHSL.Mode = 1;
             // This 25 must not reach the block: the treatment wins, giving mode 2 and the
             // brightness -0.3 of its own band. The tint hue is the one value here not divided by
             // 100.
             s.AdvancedHSL.BrightnessSliders[0] = 25;
             s.AdvancedBlackAndWhite.Active = 1;
             s.AdvancedBlackAndWhite.BrightnessBandValues[0] = -30;
             s.AdvancedBlackAndWhite.TintAmount = 45;
             s.AdvancedBlackAndWhite.TintHue = 200;
         }, 2, -0.3f, 0, 0.45f, 200, 0},
        {"the treatment of an inactive exposure group", [](CDevelopParams& s) {
             s.Exposure.Treatment = 1;
             s.AdvancedBlackAndWhite.Active = 1;
             s.AdvancedBlackAndWhite.BrightnessBandValues[0] = -30;
         }, -1, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDevelopParams s(0);
        c.set(s);
        // Saturation 20 and vibrance -10 come as arguments and must arrive as 0.2 and -0.1 in
        // every case, whatever the mode.
        const AdvancedColorSettings block = MakeAdvancedColorSettings(s, 20, -10);
        EXPECT_EQ(block.mode, c.mode);
        EXPECT_FLOAT_EQ(block.saturation, 0.2f);
        EXPECT_FLOAT_EQ(block.vibrance, -0.1f);
        EXPECT_FLOAT_EQ(block.brightnessSliders[0], c.brightness0);
        EXPECT_FLOAT_EQ(block.hueSliders[0], c.hue0);
        EXPECT_FLOAT_EQ(block.tintAmount, c.tintAmount);
        EXPECT_FLOAT_EQ(block.tintHue, c.tintHue);
        EXPECT_EQ(block.hueTables[0][0], c.curve0);
    }
}
