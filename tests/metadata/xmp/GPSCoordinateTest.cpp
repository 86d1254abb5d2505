// Geographic coordinates: degrees, parts, rationals and text, and the map rectangle.

#include "metadata/GPSCoordinate.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Casts unit by unit, which suits the ASCII text FormatParts gives. The text must not be null and
// must end in a zero unit, since the loop has no other stop.
std::string Narrow(const char16_t* text)
{
    std::string out;
    for (; *text != 0; ++text)
        out += static_cast<char>(*text);
    return out;
}

// Takes latitude first, while the GeoBounds table lists longitude first.
GPSPosition At(double latitude, double longitude)
{
    GPSPosition position;
    position.latitude.SetDegrees(latitude);
    position.longitude.SetDegrees(longitude);
    return position;
}

} // namespace

TEST(GPSCoordinate, DegreesSplitIntoPartsAndText)
{
    GPSCoordinate coordinate;
    coordinate.SetDegrees(-33.8568);
    char16_t text[64];
    std::int32_t sign = 0;
    ASSERT_GT(coordinate.FormatParts(text, 64, &sign), 0);
    // The sign leaves through its own argument, so the text holds the magnitude: 0.8568 * 60 =
    // 51.408 minutes and 0.408 * 60 = 24.48 seconds.
    EXPECT_EQ(Narrow(text), "33, 51' 24.480000\"");
    EXPECT_EQ(sign, -1);

    Rational degrees, minutes, seconds;
    coordinate.GetPartsAsRationals(&degrees, &minutes, &seconds, &sign);
    EXPECT_EQ(degrees.GetNumerator(), 33);
    EXPECT_EQ(minutes.GetNumerator(), 51);
    // Seconds are kept in thousandths. The tolerance admits a numerator one step off, 24479 as
    // well as 24480.
    EXPECT_NEAR(seconds.GetNumerator() / 1000.0, 24.48, 0.0011);
    EXPECT_EQ(seconds.GetDenominator(), 1000);
}

TEST(GPSCoordinate, PartsRationalsAndTextGiveDegrees)
{
    GPSCoordinate coordinate;
    coordinate.SetParts(10, 30, 0, -1);
    EXPECT_DOUBLE_EQ(coordinate.GetDegrees(), -10.5);
    // A sign of 0 counts as positive.
    coordinate.SetParts(10, 30, 0, 0);
    EXPECT_DOUBLE_EQ(coordinate.GetDegrees(), 10.5);

    // The 0/0 seconds add nothing instead of spoiling the sum: 35 + 40.62 / 60.
    coordinate.SetRationals(Rational(35, 1), Rational(4062, 100), Rational(0, 0), -1);
    EXPECT_NEAR(coordinate.GetDegrees(), -(35 + 40.62 / 60), 1e-12);
    // SetRationals clears the parts that SetParts filled just before.
    EXPECT_EQ(coordinate.hasParts, 0);

    coordinate.SetText(u"48\u00B0 51' 29.5\" N", 64, 1);
    EXPECT_EQ(coordinate.wholeDegrees, 48);
    EXPECT_EQ(coordinate.minutes, 51);
    EXPECT_DOUBLE_EQ(coordinate.seconds, 29.5);
    EXPECT_NEAR(coordinate.GetDegrees(), 48.858194, 1e-6);
}

TEST(GPSCoordinate, TextEdgeCases)
{
    GPSCoordinate coordinate;
    coordinate.SetText(u"12", 64, 1); // missing runs count as 0
    EXPECT_DOUBLE_EQ(coordinate.GetDegrees(), 12);
    // The limit counts characters, so 3 minutes are read: 12 + 3 / 60 = 12.05.
    coordinate.SetText(u"12 30 15", 4, 1); // only "12 3" is read
    EXPECT_DOUBLE_EQ(coordinate.GetDegrees(), 12.05);
    const std::u16string longRun(500, u'9');
    coordinate.SetText((u"1 2 " + longRun).c_str(), 1000, 1); // an endless run stays within bounds
    EXPECT_EQ(coordinate.wholeDegrees, 1);
    coordinate.SetText(nullptr, 10, 1);
    EXPECT_DOUBLE_EQ(coordinate.GetDegrees(), 0);
}

TEST(GPSCoordinate, FormatPartsRefusesASmallBuffer)
{
    GPSCoordinate coordinate;
    coordinate.SetDegrees(48.5);
    // Filled beforehand, so the check of text[0] proves that a refusal still leaves an empty
    // string.
    char16_t text[8] = u"xxxxxxx";
    EXPECT_EQ(coordinate.FormatParts(text, 8, nullptr), 0);
    EXPECT_EQ(text[0], 0);
}

TEST(GeoBounds, ContainsIsStrictAndCrossesTheDateLine)
{
    struct Case {
        double west, east, longitude, latitude;
        bool inside;
    };
    // A west edge greater than the east edge means the rectangle crosses 180 degrees: 170 to -170
    // holds 179 and -179 but not 0. Points on an edge are outside.
    const Case cases[] = {
        {170, -170, 179, 0, true}, {170, -170, -179, 0, true}, {170, -170, 0, 0, false}, {-10, 10, 0, 0, true},
        {-10, 10, 10, 0, false},   {-10, 10, 0, 20, false},    {-10, 10, 0, -20, false}, {-10, 10, -10, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.west << ".." << c.east << " @ " << c.longitude << "," << c.latitude);
        // The first corner is south-west and the second north-east.
        const GeoBounds bounds(At(-20, c.west), At(20, c.east));
        EXPECT_EQ(bounds.Contains(At(c.latitude, c.longitude)), c.inside);
    }
}
