/*
 * Builds colour band images and slider tracks, then samples single pixels against the colours
 * expected at the stops, at both ends and above the band.
 */
#include "ui/sliders/ColourBandBitmap.h"

#include "imaging/HslConversion.h"

#include <gtest/gtest.h>

#include <QColor>

namespace {

QColor At(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

TEST(ColourBandBitmap, TheBandFillsTheLowerThirdBetweenItsStops)
{
    const int stops[] = {0, 10, 20};
    const BandColour colours[] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    // Of 30 rows the last third is the band, so row 19 is still background and row 20 is the first
    // band row. The count 2 means two segments, which need three stops and three colours.
    const QImage band = CreateColourBandBitmap(20, 30, RGB(1, 2, 3), 2, stops, colours);
    ASSERT_EQ(band.size(), QSize(20, 30));
    EXPECT_EQ(At(band, 5, 19), QColor(1, 2, 3)); // above the band: background
    EXPECT_NE(At(band, 5, 20), QColor(1, 2, 3)); // rows 20 to 29 are the band
    EXPECT_NE(At(band, 5, 29), QColor(1, 2, 3));
    // Each segment shades from its own colour to the next one.
    EXPECT_GT(At(band, 0, 25).red(), 200);
    EXPECT_GT(At(band, 10, 25).green(), 200);
    EXPECT_GT(At(band, 19, 25).blue(), 200);
    // x = 19 is nine tenths of the way from green at 10 to blue at 20, which leaves green near 25,
    // well under 60.
    EXPECT_LT(At(band, 19, 25).green(), 60);

    // A segment count of zero or below gives a null image, even with valid stops and colours.
    EXPECT_TRUE(CreateColourBandBitmap(20, 30, 0, 0, stops, colours).isNull());
    EXPECT_TRUE(CreateColourBandBitmap(20, 30, 0, -1, stops, colours).isNull());
}

TEST(ColourBandBitmap, ABandSliderTrackRunsThroughItsBandsColour)
{
    struct Case {
        const char* what;
        int property, band;
        double hue0, saturation0, lightness0, hue2, saturation2, lightness2;
    } const cases[] = {
        {"saturation of red", 0, 0, 0, 0, 0.5, 0, 1, 0.5},
        {"brightness of blue", 1, 5, 215, 0.5, 0.2, 215, 0.5, 0.8},
        {"hue of yellow", 2, 2, 18.5, 0.5, 0.5, 108.5, 0.5, 0.5},
    };
    // Only the two ends are compared with HSLToRGB. Hue is divided by 360 because the converter
    // takes fractions: for yellow the track runs from 18.5 to 108.5 degrees, 45 to each side of
    // 63.5. The tolerance of 8 leaves room for the first and last pixel lying slightly inside the
    // ramp.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QImage track = CreateBandSliderTrack(c.property, c.band);
        ASSERT_EQ(track.size(), QSize(210, 24));
        EXPECT_EQ(At(track, 100, 2), QColor(0x93, 0x93, 0x93));
        BYTE r = 0, g = 0, b = 0;
        HSLToRGB(static_cast<float>(c.hue0 / 360), static_cast<float>(c.saturation0),
                 static_cast<float>(c.lightness0), &r, &g, &b);
        const QColor left = At(track, 0, 20);
        EXPECT_NEAR(left.red(), r, 8);
        EXPECT_NEAR(left.green(), g, 8);
        EXPECT_NEAR(left.blue(), b, 8);
        HSLToRGB(static_cast<float>(c.hue2 / 360), static_cast<float>(c.saturation2),
                 static_cast<float>(c.lightness2), &r, &g, &b);
        const QColor right = At(track, 209, 20);
        EXPECT_NEAR(right.red(), r, 8);
        EXPECT_NEAR(right.green(), g, 8);
        EXPECT_NEAR(right.blue(), b, 8);
    }
}

} // namespace
