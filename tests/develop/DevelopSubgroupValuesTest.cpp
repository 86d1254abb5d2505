// The arithmetic of the develop panels and subgroups: slider values against stored values, the
// colour bands of a hue, the band curve, and the picked pixel.

#include "develop/AdvancedColorCurves.h"
#include "develop/LightingValues.h"
#include "develop/SelectiveAdjustmentEntries.h"
#include "imaging/ColourBands.h"
#include "imaging/develop/tune/Cam02Model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// Checks that stored values become slider positions with the rounding proper to each control, and
// that the way back fits. The helpers take and return plain numbers, so no widget or application
// is needed. The later tests follow the same pattern for tone bands, hue bands, the picked pixel
// and the band curve, in the order in which a drag on the picture needs the middle ones: pixel to
// hue, hue to bands, bands to slider values.
TEST(DevelopSliderValues, StoredValuesMapToSlidersAsTheSubgroupsRoundThem)
{
    struct Case {
        const char* what;
        // Computed while the table is being built; the loop only compares.
        int actual;
        int expected;
    };
    // Exposure rounds halves away from zero, so -12.5 gives -13, but the simple lighting sliders
    // round them upwards to -12. The two are not interchangeable. Curve positions scale by 1.28:
    // -37 * 1.28 = -47.36 gives -47, and -47 / 1.28 = -36.7 gives -37.
    const Case cases[] = {
        {"exposure -0.125", ExposureSliderValue(-0.125), -13},
        {"exposure 0.125", ExposureSliderValue(0.125), 13},
        {"exposure 1.255 (just below in binary)", ExposureSliderValue(1.255), 125},
        {"fill light 0.004", FillLightSliderValue(0.004), 0},
        {"shadows 0.29", SimpleLightingSlider(0.29), 29},
        {"shadows 0.125", SimpleLightingSlider(0.125), 13},
        {"shadows -0.125", SimpleLightingSlider(-0.125), -12},
        {"brightening amplitude 5.0", BrighteningAmplitudeSlider(5.0), 200},
        {"brightening amplitude 0.5", BrighteningAmplitudeSlider(0.5), 50},
        {"darkening amplitude 1.625", DarkeningAmplitudeSlider(1.625), 150},
        {"compression 0.2", CompressionSlider(0.2), 45},
        {"curve position 50", SliderValueOfPosition(50), 64},
        {"curve value 64", SliderPositionOfValue(64), 50},
        {"curve value -47", SliderPositionOfValue(-47), -37},
        {"curve position -37", SliderValueOfPosition(-37), -47},
        {"curve position 100", SliderValueOfPosition(100), 128},
        {"curve value -128", SliderPositionOfValue(-128), -100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.actual, c.expected);
    }
    EXPECT_DOUBLE_EQ(StoredDarkeningAmplitude(150), 1.625);
    // The scale is not even: 80 stands for 0.8, but 200 stands for 5.0 and not for 2.0. Dividing
    // by 100 would be right only in the lower part.
    EXPECT_DOUBLE_EQ(StoredBrighteningAmplitude(200), 5.0);
    EXPECT_DOUBLE_EQ(StoredBrighteningAmplitude(80), 0.8);
    EXPECT_DOUBLE_EQ(StoredCompression(50), 0.25);
    EXPECT_DOUBLE_EQ(SimpleLightingValue(-12), -0.12);
    // Every amplitude slider position comes back from its stored form.
    for (int slider = 1; slider <= 200; ++slider) {
        EXPECT_EQ(BrighteningAmplitudeSlider(StoredBrighteningAmplitude(slider)), slider);
        EXPECT_EQ(DarkeningAmplitudeSlider(StoredDarkeningAmplitude(slider)), slider);
    }
}

TEST(DevelopToneEQBands, BandTonesAndDragsAroundATone)
{
    EXPECT_EQ(ToneEQBandTone(0, 2), 0);
    EXPECT_EQ(ToneEQBandTone(1, 2), 255);
    // The bands divide 0 to 255 evenly and are rounded: band 4 of 9 is 255 * 4 / 8 = 127.5, which
    // gives 128.
    const int nine[9] = {0, 32, 64, 96, 128, 159, 191, 223, 255};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(ToneEQBandTone(i, 9), nine[i]) << i;

    // The Gaussian weight of a band d tones away (sigma 30); five bands stand at 0, 64, 128, 191, 255.
    auto w = [](double d) { return std::exp(-d * d / (2 * 30.0 * 30.0)); };
    struct Case {
        const char* name;
        // Filled by position. The first number is the kind (0 begins, 1 drags, 3 steps), the third
        // is the tone aimed at, and the last is the amount in hundredths.
        ToneEQEvent event;
        bool everyBand;
        int bands;
        double start;
        // At tone 128 the band at 64 has the weight exp(-4096 / 1800), about 0.10, so an amount of
        // 50 raises it by about 0.05 and the band at 128 by the full 0.5.
        std::array<double, 5> values;
        bool anchorsMove;
    } const cases[] = {
        {"a drag at the middle band",
         {1, 0, 128, 50},
         false,
         5,
         0.0,
         {0.5 * w(128), 0.5 * w(64), 0.5, 0.5 * w(63), 0.5 * w(127)},
         false},
        {"a drag down, held at 0",
         {1, 1, 128, -50},
         false,
         5,
         0.2,
         {0.2 - 0.5 * w(128), 0.2 - 0.5 * w(64), 0.0, 0.2 - 0.5 * w(63), 0.2 - 0.5 * w(127)},
         false},
        {"held at 1",
         {1, 0, 255, 90},
         false,
         5,
         0.5,
         {0.5 + 0.9 * w(255), 0.5 + 0.9 * w(191), 0.5 + 0.9 * w(127), 0.5 + 0.9 * w(64), 1.0},
         false},
        {"every band alike", {1, 0, 0, 30}, true, 5, 0.1, {0.4, 0.4, 0.4, 0.4, 0.4}, false},
        {"a step moves the anchors",
         {3, 0, 0, 1},
         false,
         5,
         0.0,
         {0.01, 0.01 * w(64), 0.01 * w(128), 0.01 * w(191), 0.01 * w(255)},
         true},
        {"a begin moves nothing", {0, 0, 128, 50}, false, 5, 0.3, {0.3, 0.3, 0.3, 0.3, 0.3}, false},
        {"too many bands", {1, 0, 128, 50}, false, 10, 0.3, {0.3, 0.3, 0.3, 0.3, 0.3}, false},
    };
    // Results are held within 0 and 1: 0.2 - 0.5 ends at 0.0, and 0.5 + 0.9 ends at 1.0. Ten bands
    // are more than the nine places in the arrays, so that call must change nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<double, 9> anchors{}, values{};
        anchors.fill(c.start);
        values.fill(c.start);
        MoveToneEQBands(c.event, c.everyBand, c.bands, anchors, values);
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(values[static_cast<std::size_t>(i)], c.values[static_cast<std::size_t>(i)], 1e-9) << i;
            // A drag leaves the anchors at the starting value and changes only the values; a step
            // writes the new values to both.
            EXPECT_NEAR(anchors[static_cast<std::size_t>(i)],
                        c.anchorsMove ? c.values[static_cast<std::size_t>(i)] : c.start, 1e-9)
                << i;
        }
    }
    // Drag steps start from the anchors each time, not from the last step.
    std::array<double, 9> anchors{}, values{};
    MoveToneEQBands({1, 0, 0, 40}, false, 3, anchors, values);
    MoveToneEQBands({1, 0, 0, 20}, false, 3, anchors, values);
    // The second call gives 0 + 0.2. Counting on from the first result would give 0.6.
    EXPECT_NEAR(values[0], 0.2, 1e-9);
}

// Hues are fractions of a turn. Close to a band's centre, that band takes the whole weight and
// secondary is -1; between two bands the weights share out 1, as at 0.12 with 0.5075 and 0.4925.
// The circle closes, so 0.97 belongs to band 0. A negative hue or NaN yields -1 for both bands
// with zero weights.
TEST(DevelopColourBands, AHueFindsItsNearestBandAndNeighbour)
{
    struct Case {
        double hue;
        int primary, secondary;
        double primaryWeight, secondaryWeight;
    };
    const Case cases[] = {
        {23.5 / 360.0, 1, -1, 1.0, 0.0},
        {0.12, 1, 2, 0.5075, 0.4925},
        {0.97, 0, -1, 1.0, 0.0},
        {0.0, 0, -1, 1.0, 0.0},
        {0.5, 4, 5, 0.7609, 0.2391},
        {-0.1, -1, -1, 0.0, 0.0},
        // A hue that is not a number (a pixel read from an empty picture) moves no band.
        {std::nan(""), -1, -1, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hue);
        const HueBands bands = FindHueBands(c.hue);
        EXPECT_EQ(bands.primary, c.primary);
        EXPECT_EQ(bands.secondary, c.secondary);
        // The expected weights are written with four decimals, hence the wide tolerance.
        EXPECT_NEAR(bands.primaryWeight, c.primaryWeight, 1e-4);
        EXPECT_NEAR(bands.secondaryWeight, c.secondaryWeight, 1e-4);
    }
}

TEST(DevelopColourBands, ADragMovesBothBandsByTheirWeights)
{
    EXPECT_EQ(DraggedBandValue(40, 0.75, 10), 40);
    EXPECT_EQ(DraggedBandValue(40, 0.25, -10), 0);
    // -7 * 0.5 = -3.5 is cut towards zero to -3, not rounded down to -4.
    EXPECT_EQ(DraggedBandValue(-7, 0.5, 0), -3);
}

TEST(DevelopColourBands, PickedColoursFallIntoTheirBands)
{
    // The turned hue puts the primaries near the bands of their names.
    struct Case {
        BYTE r, g, b;
        int band;
    };
    const Case cases[] = {{230, 20, 20, 0}, {240, 220, 30, 2}, {20, 60, 230, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.band);
        const double hue = HueFractionOfPixel(c.r, c.g, c.b);
        EXPECT_GE(hue, 0.0);
        // 1.0 is excluded because a full turn is the same hue as 0.
        EXPECT_LT(hue, 1.0);
        EXPECT_EQ(FindHueBands(hue).primary, c.band);
    }
}

TEST(DevelopColourBands, ThePickedHueIsTheHueOfTheProgramsOwnColourModel)
{
    const Cam02ViewingConditions conditions{95.047, 100.0, 108.883, 20.0, 4.0, 1, -1.0};
    // The deleter hands the model to Cam02Done on every way out, including an early return from a
    // failed assertion.
    std::unique_ptr<Cam02Model, void (*)(Cam02Model*)> model(Cam02Init(conditions), Cam02Done);
    ASSERT_TRUE(model);
    const auto linear = [](BYTE v) {
        const double c = v / 255.0;
        // The sRGB curve in reverse. Byte 10 (0.0392) still takes the straight part, byte 11
        // (0.0431) the power part.
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    // The dark browns and the blue-greens sit close to band edges, where another CIECAM02 model
    // puts them into the neighbouring band.
    struct Case {
        BYTE r, g, b;
        int band;
    };
    // Grey has no stable hue, so its -2 only switches off the band check below; the hue itself is
    // still compared.
    const Case cases[] = {{55, 20, 5, 0}, {35, 20, 0, 1}, {5, 165, 205, 4}, {50, 15, 150, 6}, {128, 128, 128, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.r) << ' ' << int(c.g) << ' ' << int(c.b));
        const double r = linear(c.r), g = linear(c.g), b = linear(c.b);
        const Cam02Appearance expected = Cam02Forward(*model, 0.4124 * r + 0.3576 * g + 0.1805 * b,
                                                      0.2126 * r + 0.7152 * g + 0.0722 * b,
                                                      0.0193 * r + 0.1192 * g + 0.9505 * b);
        // Turns the model's angle back by 32 degrees, written as +328 to keep it positive. An
        // angle of 50 gives 378 / 360 = 1.05, and dropping the whole turn leaves 0.05.
        const double turned = (expected.h + 328.0) / 360.0;
        const double hue = HueFractionOfPixel(c.r, c.g, c.b);
        EXPECT_NEAR(hue, turned - std::floor(turned), 1e-12);
        if (c.band >= 0)
            EXPECT_EQ(FindHueBands(hue).primary, c.band);
    }
}

TEST(DevelopColourBands, ThePickedPixelStaysInsideTheImage)
{
    struct Case {
        double fx, fy;
        LONG x, y;
    };
    // Positions are cut, not rounded: 0.996 * 100 gives column 99. Fraction 1.0 is held at the
    // last pixel. The value 1e12 does not fit a LONG after scaling, so the limit has to apply
    // before the conversion.
    for (const Case& c : {Case{1.0, 1.0, 99, 49}, Case{0.0, 0.0, 0, 0}, Case{0.5, 0.5, 50, 25},
                          Case{0.996, 0.99, 99, 49}, Case{1e12, -1e12, 99, 0}}) {
        const POINT p = PickedPixel(100, 50, c.fx, c.fy);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

TEST(DevelopCurveSubgroup, TheBandCurveAndTheStoredCurve)
{
    std::array<int, 8> bands{};
    // With the eight bands at zero, the curve rests at its neutral value 128 over its whole
    // length.
    const std::array<float, 256> flat = BuildBandCurve(bands);
    for (float value : flat)
        EXPECT_FLOAT_EQ(value, 128.0f);

    bands[4] = 64;
    const std::array<float, 256> band = BuildBandCurve(bands);
    std::array<float, 256> middle{};
    middle.fill(128.0f); // a flat node curve in the middle of the control
    // The node curve is neutral, so only the band's shift can appear in the result.
    const std::array<float, 256> combined = CombineChannel(middle, band);
    // Stored entries count from neutral with the opposite sign: 128 is stored as 0, and the dip
    // made by a positive band 4 is stored as a positive 57. The dip is deeper at 126 than at 60.
    EXPECT_EQ(StoredCurveEntry(combined[126]), 57);
    EXPECT_EQ(StoredCurveEntry(combined[0]), 0);
    EXPECT_LT(band[126], band[60]);
}

} // namespace
