// The colour temperature model and the colour cast filter, its page helpers and the imaging core's
// neutralisation, which share one gain kernel.

#include "ImagingTestSupport.h"
#include "ToneTestPictures.h"

#include "imaging/ToneOperations.h"
#include "imaging/filters/adjust/CColorCast.h"
#include "imaging/filters/adjust/CIEObserverTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using orquil::test::FillRandom;
using orquil::test::ImagingTest;
using namespace orquil::test::tone;

// An RGBTRIPLE lists blue, green, red, so {255, 105, 180} for tint -150 is a violet with red 180,
// and tint 150 is a light green. Tint 0 is white, matching the equal weights of 0.5 it gives
// below.
TEST(ColourTemperature, SwatchesAndTintWeights)
{
    EXPECT_EQ(ColorShiftToSwatch(0), (RGBTRIPLE{255, 255, 255}));
    EXPECT_EQ(ColorShiftToSwatch(150), (RGBTRIPLE{105, 255, 105}));
    EXPECT_EQ(ColorShiftToSwatch(-150), (RGBTRIPLE{255, 105, 180}));

    const CIEObserverTable table;
    double w[3];
    table.TintToWeights(0, &w[0], &w[1], &w[2]);
    for (double v : w)
        EXPECT_DOUBLE_EQ(v, 0.5);
    table.TintToWeights(150, &w[0], &w[1], &w[2]);
    EXPECT_DOUBLE_EQ(w[0], 0.462);
    EXPECT_DOUBLE_EQ(w[1], 0.615);
    EXPECT_DOUBLE_EQ(w[2], 0.2);
}

TEST(ColourTemperature, ObserverTableAndColourSystems)
{
    // The rows follow the CIE 1931 observer from 380 nm in steps of 5 nm. Row 35 is therefore 380
    // + 175 = 555 nm, where the middle value peaks at 1.0, and row 80 is the end at 780 nm.
    const auto& observer = CIEObserverTable::ColourMatchingTable();
    EXPECT_EQ(observer[0], (std::array<double, 3>{0.0014, 0.0, 0.0065}));
    EXPECT_EQ(observer[35], (std::array<double, 3>{0.5121, 1.0, 0.0057}));
    EXPECT_EQ(observer[80], (std::array<double, 3>{0.0, 0.0, 0.0}));

    CIEObserverTable table;
    EXPECT_EQ(std::u16string(table.GetColorSystem().name), u"CIE");
    EXPECT_EQ(table.GetColorSystem().whiteX, 0.3457);
    EXPECT_EQ(table.GetColorSystem().transfer, 0.00304);
    // Indexes outside the table, 9 and -1, must end on the same system as index 5 instead of
    // reading past it.
    for (int index : {9, -1, 5}) {
        table.SetColorSystem(index, 7, 0);
        EXPECT_EQ(std::u16string(table.GetColorSystem().name), u"CIE REC 709") << index;
        EXPECT_EQ(table.GetColorSystem().whiteX, 0.312713) << "white 7 keeps the row's";
    }
    table.SetColorSystem(8, 5, 2);
    EXPECT_EQ(table.GetColorSystem().whiteY, 0.4074);
    EXPECT_EQ(table.GetColorSystem().transfer, 0.00304);

    // Filling with -1 beforehand makes written entries stand out. The second call must leave all
    // 16 entries at -1, which shows that it returned without writing anything.
    std::vector<int> transfer(256, -1);
    table.BuildTransferTable(256, 3, transfer.data());
    EXPECT_EQ(transfer[0], 0);
    EXPECT_EQ(transfer[128], 73);
    std::vector<int> untouched(16, -1);
    table.BuildTransferTable(16, 6, untouched.data());
    EXPECT_EQ(untouched, std::vector<int>(16, -1));
}

// The brightest channel is scaled to 255 at each temperature, so the result carries the hue and
// not the brightness. The largest of the three is compared because it changes from red to blue as
// the temperature rises.
TEST(ColourTemperature, EveryTemperatureColourReachesFullBrightness)
{
    const CIEObserverTable table;
    for (double kelvin : {1920.0, 2800.0, 5000.0, 6500.0, 10000.0, 50000.0}) {
        const COLORREF colour = table.TemperatureToColor(kelvin);
        const int channels[3] = {GetRValue(colour), GetGValue(colour), GetBValue(colour)};
        EXPECT_EQ(*std::max_element(channels, channels + 3), 255) << kelvin;
    }
    // Low temperatures are reddish, high ones bluish.
    EXPECT_GT(GetRValue(table.TemperatureToColor(2800)), GetBValue(table.TemperatureToColor(2800)));
    EXPECT_GT(GetBValue(table.TemperatureToColor(20000)), GetRValue(table.TemperatureToColor(20000)));
    // A temperature that is no number gives a defined colour.
    const COLORREF none = table.TemperatureToColor(std::numeric_limits<double>::quiet_NaN());
    // A COLORREF keeps its top byte zero, so this bound rejects a value built from channels out of
    // range.
    EXPECT_LE(none, 0x00FFFFFFu);
}

TEST(ColourTemperature, FindsTheTemperatureOfItsOwnColour)
{
    const CIEObserverTable table;
    const COLORREF colour = table.TemperatureToColor(5000);
    // Pixels are stored blue first, while the COLORREF macros name the channels, so the order is
    // turned round here.
    const BYTE pixel[3] = {GetBValue(colour), GetGValue(colour), GetRValue(colour)};
    // Both start values are impossible answers, so a search that writes nothing fails the checks.
    // The 100 kelvin of tolerance is there because channels rounded to 8 bits cannot tell close
    // temperatures apart.
    int temperature = 0, tint = -999;
    table.FindTemperatureAndTintOfPixel(pixel, &temperature, &tint);
    EXPECT_NEAR(temperature, 5000, 100);
    EXPECT_EQ(tint, 0);
}

TEST_F(ImagingTest, ColourCastTurnsTheCastColourGrey)
{
    // Blue 50, green 100, red 200. Its grey is the weighted brightness 0.299 * 200 + 0.587 * 100 +
    // 0.114 * 50 = 124.2, rounded to 124, the value expected throughout this test.
    const RGBQUAD cast{50, 100, 200, 0};
    for (int bits : {24, 64}) {
        SCOPED_TRACE(bits);
        // A 64-bit picture has 16 bits per channel, so 8-bit values are multiplied by 256; the
        // grey to expect is then 124 * 256 = 31744.
        const int scale = bits == 64 ? 256 : 1;
        CDIBPtr picture = MakePicture(bits, 5, 3);
        FillRGB(picture, 200 * scale, 100 * scale, 50 * scale);
        // One pixel with blue far above the cast's blue. Correction multiplies it by 124 / 50, so
        // 250 becomes 620 and has to stop at the channel's maximum instead of wrapping.
        SetRGB(picture, 0, 0, 255 * scale, 10 * scale, 250 * scale);
        CColorCastParams params;
        params.Color = cast;
        CColorCast filter;
        CDIBPtr output;
        CDIBPtr kept = filter.Apply(output, picture, params);
        EXPECT_TRUE(SameRowBytes(kept, picture)) << "strength 0";
        params.Strength = 100;
        CDIBPtr grey = filter.Apply(output, picture, params);
        ASSERT_TRUE(grey);
        for (int c : GetRGB(grey, 4, 2))
            EXPECT_NEAR(c, 124 * scale, bits == 64 ? 1 : 0);
        EXPECT_EQ(GetRGB(grey, 0, 0)[2], bits == 64 ? 65535 : 255) << "a gain below 1 saturates";

        // The imaging core's neutralisation and the raw-memory form give the filter's pixels.
        CDIBPtr neutral = NeutralizeColorCast(picture, 100, RGB(200, 100, 50), nullptr, nullptr);
        EXPECT_TRUE(SameRowBytes(neutral, grey));
        CDIBPtr raw = MakePicture(bits, 5, 3);
        ASSERT_EQ(
            ApplyColorCastToBits(picture->GetHeader(), picture->GetBits(), raw->GetBits(), 100, cast, nullptr, nullptr),
            1);
        EXPECT_TRUE(SameRowBytes(raw, grey));
    }
    RGBQUAD corrected;
    CorrectedCastColor(&corrected, 100, cast);
    EXPECT_EQ(corrected, (RGBQUAD{124, 124, 124, 0}));
    float gains[3];
    CastColorGains(cast, 100, &gains[0], &gains[1], &gains[2]);
    // A gain is the cast channel divided by the grey, and a pixel is divided by it: red 200 / (200
    // / 124) = 124. The gains come in the order red, green, blue.
    EXPECT_FLOAT_EQ(gains[0], 200.0f / 124);
    EXPECT_FLOAT_EQ(gains[2], 50.0f / 124);
}

TEST_F(ImagingTest, ColourCastOnRawMemoryRefusesOtherDepths)
{
    for (int bits : {8, 16, 32}) {
        CDIBPtr picture = CDIBFactory::Acquire()->GetDIB(6, 4, bits);
        // The buffer has 64 bytes more than the image and a fixed fill, so a refused call that
        // writes anything, even just past the end, is noticed.
        std::vector<BYTE> out(picture->GetImageSize() + 64, 0xCD);
        EXPECT_EQ(ApplyColorCastToBits(picture->GetHeader(), picture->GetBits(), out.data(), 100, RGBQUAD{1, 2, 3, 0},
                                       nullptr, nullptr),
                  0)
            << bits;
        EXPECT_EQ(out, std::vector<BYTE>(out.size(), 0xCD));
    }
}
