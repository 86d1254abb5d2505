// Dates, times and GPS values between EXIF fields and XMP, with the time zone pinned: a written
// date carries its offset field's zone or the offset in force at that date, a read date keeps
// its clock time and puts its zone in the offset field, the GPS clock stays UTC, degree fractions
// and sub-second digits survive.

#include "metadata/XmpValueFormats.h"
#include "metadata/ExifMetadata.h"
#include "metadata/FormatExifValue.h"
#include "metadata/MetadataText.h"
#include "metadata/XmpReader.h"
#include "metadata/XmpWriter.h"
#include "platform/dng/dng_xmp_sdk.h"
#include "tests/metadata/xmp/XmpTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using namespace xmptest;

namespace {

// The namespaces have to be registered before the tests set or read properties by prefixes such as
// exif: and aux:, so this is done once ahead of them all.
class XmpValueFormats : public ::testing::Test {
protected:
    static void SetUpTestSuite() { StartXmp(); }
};

/// A field as text: ASCII as it is, rationals as "n/d,n/d,...", SHORTs in decimal.
std::string Describe(const ExifMetadataItem* field)
{
    if (field == nullptr)
        return "<none>";
    if (field->type == EXIF_ASCII)
        return AsciiOf(field);
    std::string text;
    if (field->type == EXIF_RATIONAL) {
        // The comma goes in front of every pair but the first: 16/1, 5/1 and 9/1 become
        // "16/1,5/1,9/1".
        for (const auto& [numerator, denominator] : RationalsOf(field))
            text += (text.empty() ? "" : ",") + std::to_string(numerator) + "/" + std::to_string(denominator);
        return text;
    }
    std::int32_t value = 0;
    Exif::GetInt(*field, &value);
    return std::to_string(value);
}

TEST_F(XmpValueFormats, WritingDatesTimesAndCoordinates)
{
    struct Case {
        const char* name;
        const char* zone;
        // A function and not a finished chain, so the nodes are made only when their case runs and
        // are freed at its end.
        std::function<ExifMetadataItem*()> chain;
        const char* property; // in the EXIF namespace
        const char* expected; // null: not written
    };
    const Case cases[] = {
        {"summer date gets the summer offset", "Europe/Berlin",
         [] {
             // Without an offset field the date takes the zone's offset on that day, +02:00 for
             // Berlin in July. The sub-second text is set behind the seconds as .25.
             return ExifChain({Ascii(36867, "2012:07:14 18:05:09"), Ascii(37521, "25")});
         },
         "exif:DateTimeOriginal", "2012-07-14T18:05:09.25+02:00"},
        {"winter date gets the standard offset", "Europe/Berlin",
         [] { return ExifChain({Ascii(36867, "2012:01:14 18:05:09")}); }, "exif:DateTimeOriginal",
         "2012-01-14T18:05:09+01:00"},
        {"half-hour zone", "Asia/Kolkata", [] { return ExifChain({Ascii(36868, "2012:07:14 18:05:09")}); },
         "exif:DateTimeDigitized", "2012-07-14T18:05:09+05:30"},
        {"zone west of UTC", "America/New_York", [] { return ExifChain({Ascii(36867, "2012:07:14 18:05:09")}); },
         "exif:DateTimeOriginal", "2012-07-14T18:05:09-04:00"},
        {"UTC", "UTC", [] { return ExifChain({Ascii(36867, "2012:07:14 18:05:09")}); }, "exif:DateTimeOriginal",
         "2012-07-14T18:05:09Z"},
        {"the date's own offset field gives its zone", "UTC",
         [] {
             // Field 36881 belongs to date 36867 and comes before the pinned zone, which would
             // have given Z.
             return ExifChain({Ascii(36867, "2020:06:01 12:00:00"), Ascii(36881, "+02:00")});
         },
         "exif:DateTimeOriginal", "2020-06-01T12:00:00+02:00"},
        {"an offset of another date's field is not this one's", "UTC",
         [] {
             // Here the date is 36868, whose offset field is 36882. The +02:00 in 36881 must not
             // be used for it, so the pinned UTC gives Z.
             return ExifChain({Ascii(36868, "2020:06:01 12:00:00"), Ascii(36881, "+02:00")});
         },
         "exif:DateTimeDigitized", "2020-06-01T12:00:00Z"},
        {"an offset of no known form leaves the local zone", "Asia/Kolkata",
         [] {
             // "2 hours" cannot be read as an offset, so the date is written as if the field were
             // absent, with +05:30 for Kolkata.
             return ExifChain({Ascii(36867, "2020:06:01 12:00:00"), Ascii(36881, "2 hours")});
         },
         "exif:DateTimeOriginal", "2020-06-01T12:00:00+05:30"},
        {"leading zero of the sub-seconds kept", "UTC",
         [] {
             // The text holds the digits after the decimal point: "05" is five hundredths. Taken
             // as a number it would turn into .5.
             return ExifChain({Ascii(36867, "2012:07:14 18:05:09"), Ascii(37521, "05")});
         },
         "exif:DateTimeOriginal", "2012-07-14T18:05:09.05Z"},
        {"blank sub-seconds left out", "UTC",
         [] {
             // Blanks hold no digits, so the seconds must end without a decimal point.
             return ExifChain({Ascii(36867, "2012:07:14 18:05:09"), Ascii(37521, "   ")});
         },
         "exif:DateTimeOriginal", "2012-07-14T18:05:09Z"},
        {"unknown date not written", "UTC", [] { return ExifChain({Ascii(36867, "0000:00:00 00:00:00")}); },
         "exif:DateTimeOriginal", nullptr},
        {"GPS time is UTC whatever the zone", "Europe/Berlin",
         [] {
             // The time 16:05:09 and its own date field are written with Z as they stand; Berlin's
             // two hours are not applied to them.
             return ExifChain({Rationals(45063, {{16, 1}, {5, 1}, {9, 1}}), Ascii(45085, "2012:07:14"),
                               Ascii(36867, "2012:07:14 18:05:09")});
         },
         "exif:GPSTimeStamp", "2012-07-14T16:05:09Z"},
        {"GPS date from the UTC date of the local moment", "Europe/Berlin",
         [] {
             // With no GPS date field, the day comes from the photo's date converted to UTC. 01:30
             // on the 15th in Berlin is 23:30 on the 14th, so the 14th is written and not the
             // 15th.
             return ExifChain({Rationals(45063, {{23, 1}, {30, 1}, {0, 1}}), Ascii(36867, "2012:07:15 01:30:00")});
         },
         "exif:GPSTimeStamp", "2012-07-14T23:30:00Z"},
        {"GPS time without any date not written", "UTC",
         [] {
             // A time of day alone makes no XMP date, so the property is left out.
             return ExifChain({Rationals(45063, {{23, 1}, {30, 1}, {0, 1}})});
         },
         "exif:GPSTimeStamp", nullptr},
        {"decimal minutes", "UTC",
         [] {
             // 4062/100 is 40.62 minutes. As that is not a whole number, the form with decimal
             // minutes is used, with twelve decimals and no seconds.
             return ExifChain({Rationals(45058, {{35, 1}, {4062, 100}, {0, 1}}), Ascii(45057, "N")});
         },
         "exif:GPSLatitude", "35,40.620000000000N"},
        {"degree fraction folded into the minutes", "UTC",
         [] {
             // 3525/100 is 35.25 degrees. The quarter degree becomes 0.25 * 60 = 15 minutes, still
             // written in the decimal form because the degrees were a fraction.
             return ExifChain({Rationals(45058, {{3525, 100}, {0, 1}, {0, 1}}), Ascii(45057, "N")});
         },
         "exif:GPSLatitude", "35,15.000000000000N"},
        {"whole parts without reference", "UTC",
         [] {
             // All denominators are 1, so degrees, minutes and seconds are written as whole
             // numbers. The chain has no reference field, so no letter follows.
             return ExifChain({Rationals(45060, {{48, 1}, {8, 1}, {30, 1}})});
         },
         "exif:GPSLongitude", "48,8,30"},
        {"reference letter from a fourth component", "UTC",
         [] {
             // The chain has no reference field here either, but the letter is stored with the
             // value itself. The small s is written as a capital.
             return ExifChain({Rationals(45076, {{10, 1}, {30, 1}, {0, 1}}, 's')});
         },
         "exif:GPSDestLatitude", "10,30,0S"},
        {"zero denominator not written", "UTC",
         [] {
             // 1/0 has no value, and one such component keeps the whole coordinate from being
             // written, not just its minutes.
             return ExifChain({Rationals(45058, {{35, 1}, {1, 0}, {0, 1}})});
         },
         "exif:GPSLatitude", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The zone has to be in place before the chain is written, because the offset is looked up
        // during the write. It is put back at the end of each turn of the loop.
        ScopedTimeZone zone(c.zone);
        ExifMetadataItem* chain = c.chain();
        dng_xmp_sdk packet;
        std::int32_t counter = 0;
        WriteExifToXmp(chain, packet, counter);
        std::string value;
        const bool written = packet.GetProperty(XMP_NS_EXIF, c.property, value);
        // Checks the cases that must write nothing as well. An ASSERT would leave the function
        // here and skip freeing the chain.
        EXPECT_EQ(written, c.expected != nullptr);
        if (c.expected != nullptr) {
            EXPECT_EQ(value, c.expected);
        }
        // Writing leaves the chain with the test, which has to free it.
        FreeExifChain(chain);
    }
}

TEST_F(XmpValueFormats, ReadingDatesTimesAndCoordinates)
{
    struct Case {
        const char* name;
        const char* zone;
        const char* property;
        const char* value;
        std::vector<std::pair<std::uint16_t, const char*>> fields; // "<none>" for a field not set
    };
    // Photo dates are not converted: 18:05:09.5+02:00 read in New York stays 18:05:09, with
    // sub-seconds "5" and offset "+02:00". Z becomes "+00:00", and a text without a zone leaves
    // the offset field unset. GPS times are converted to UTC: 01:30 on the 15th at +02:00 is 23:30
    // on the 14th, so the date field goes back a day. For 35,40.62N the fraction gives 0.62 * 60 =
    // 37.2 seconds, stored as 3720/100.
    const Case cases[] = {
        {"the clock time kept, its zone in the offset field",
         "America/New_York",
         "exif:DateTimeOriginal",
         "2012-07-14T18:05:09.5+02:00",
         {{36867, "2012:07:14 18:05:09"}, {37521, "5"}, {36881, "+02:00"}}},
        {"the date of the clock time, whatever the zone here",
         "UTC",
         "exif:DateTimeOriginal",
         "2020-06-01T01:00:00+02:00",
         {{36867, "2020:06:01 01:00:00"}, {36881, "+02:00"}}},
        {"sub-second digits kept as written",
         "Europe/Berlin",
         "exif:DateTimeOriginal",
         "2012-07-14T18:05:09.05+02:00",
         {{36867, "2012:07:14 18:05:09"}, {37521, "05"}}},
        {"UTC kept with a zero offset",
         "Europe/Berlin",
         "tiff:DateTime",
         "2012-07-14T16:05:09Z",
         {{306, "2012:07:14 16:05:09"}, {36880, "+00:00"}, {37520, "<none>"}}},
        {"zone west of UTC",
         "Europe/Berlin",
         "exif:DateTimeDigitized",
         "2012-01-14T16:05:09-05:30",
         {{36868, "2012:01:14 16:05:09"}, {36882, "-05:30"}}},
        {"no zone is local time already",
         "America/New_York",
         "exif:DateTimeDigitized",
         "2012-07-14T18:05:09",
         {{36868, "2012:07:14 18:05:09"}, {36882, "<none>"}}},
        {"one-digit zone hour",
         "UTC",
         "exif:DateTimeOriginal",
         "2012-07-14T18:05:09+9:00",
         {{36867, "2012:07:14 18:05:09"}, {36881, "+09:00"}}},
        {"date alone is midnight",
         "Asia/Kolkata",
         "exif:DateTimeOriginal",
         "2012-07-14",
         {{36867, "2012:07:14 00:00:00"}}},
        {"year and month alone do not parse", "UTC", "exif:DateTimeOriginal", "2012-07", {{36867, "<none>"}}},
        {"GPS time to UTC",
         "Asia/Kolkata",
         "exif:GPSTimeStamp",
         "2012-07-14T18:05:09+02:00",
         {{45063, "16/1,5/1,9/1"}, {45085, "2012:07:14"}}},
        {"GPS time crossing midnight",
         "UTC",
         "exif:GPSTimeStamp",
         "2012-07-15T01:30:00+02:00",
         {{45063, "23/1,30/1,0/1"}, {45085, "2012:07:14"}}},
        {"decimal minutes back to seconds",
         "UTC",
         "exif:GPSLatitude",
         "35,40.62N",
         {{45058, "35/1,40/1,3720/100"}, {45057, "N"}}},
        {"whole parts", "UTC", "exif:GPSLongitude", "48,8,30W", {{45060, "48/1,8/1,30/1"}, {45059, "W"}}},
        {"coordinate of neither form", "UTC", "exif:GPSLatitude", "north", {{45058, "<none>"}, {45057, "<none>"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedTimeZone zone(c.zone);
        dng_xmp_sdk packet;
        // The namespace follows from the prefix of the property; tiff:DateTime is the one case
        // that needs the TIFF namespace.
        const bool tiff = std::string_view(c.property).starts_with("tiff:");
        packet.SetProperty(tiff ? XMP_NS_TIFF : XMP_NS_EXIF, c.property, c.value);
        // Starts as null and stays null when the packet yields no field, which the loop below
        // allows for.
        CExifMetadataItem* item = nullptr;
        ReadExifFromXmp(packet, item);
        for (const auto& [tag, expected] : c.fields) {
            const ExifMetadataItem* field = nullptr;
            for (const ExifMetadataItem* at = item != nullptr ? item->GetChain() : nullptr; at != nullptr;
                 at = at->next) {
                // The search does not stop at the first match, so if a tag occurred twice the last
                // one would be compared.
                if (at->tag == tag)
                    field = at;
            }
            EXPECT_EQ(Describe(field), expected) << "tag " << tag;
        }
        if (item != nullptr)
            item->Release();
    }
}

TEST_F(XmpValueFormats, ParsingDateTexts)
{
    struct Case {
        const char* text;
        bool parses;
        // In the tables the order is year, month, day of the week, day, hour, minute, second,
        // millisecond. The third value is the day of the week and is expected to be 0.
        SYSTEMTIME time;
        // Minutes to add to the clock time to reach UTC, so the sign is the reverse of the text:
        // +02:00 gives -120 and -05:30 gives 330. A text without a zone gives 0, just as Z does.
        std::int32_t bias;
        const char* fraction;
    };
    // The date must be complete and exist in the calendar: month 13 and 30 February fail, as does
    // hour 25. Parts missing after it count as zero, so "2012-07-14t07" is 07:00:00, and a small t
    // is accepted. A fraction is given twice, as milliseconds (.5 is 500) and as the digits
    // written.
    const Case cases[] = {
        {"2012-07-14T18:05:09.5+02:00", true, {2012, 7, 0, 14, 18, 5, 9, 500}, -120, "5"},
        {"2012-07-14T18:05Z", true, {2012, 7, 0, 14, 18, 5, 0, 0}, 0, ""},
        {"2012-07-14T18:05:09-05:30", true, {2012, 7, 0, 14, 18, 5, 9, 0}, 330, ""},
        {"2012-07-14t07", true, {2012, 7, 0, 14, 7, 0, 0, 0}, 0, ""},
        {"2012-07-14T18:5", true, {2012, 7, 0, 14, 18, 0, 0, 0}, 0, ""}, // one-digit minutes stop the parse
        {"2012-07", false, {}, 0, ""},
        {"x012-07-14", false, {}, 0, ""},
        {"2012-13-14", false, {}, 0, ""},
        {"2012-02-30", false, {}, 0, ""},
        {"2012-07-14T25:00:00", false, {}, 0, ""},
        {"", false, {}, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        XmpDateTimeParts parts;
        ASSERT_EQ(ParseXmpDateParts(c.text, parts), c.parses);
        // For a text that must be refused only the answer counts; what is left in parts is not
        // looked at.
        if (!c.parses)
            continue;
        EXPECT_EQ(parts.time, c.time);
        EXPECT_EQ(parts.bias, c.bias);
        EXPECT_EQ(parts.fraction, c.fraction);
    }
}

TEST_F(XmpValueFormats, FlashStructureBothWays)
{
    struct Case {
        std::uint16_t value;
        const char* fired;
        const char* returned;
        const char* mode;
    };
    // Bit 0 is fired, bits 1 and 2 are the return value, bits 3 and 4 the mode. 0x19 is binary
    // 11001: fired, return 0, mode 3. 0x07 is 00111: fired, return 3, mode 0. 0x50 is 1010000: not
    // fired, return 0, mode 2, with bit 6 set as well.
    const Case cases[] = {{0x19, "True", "0", "3"}, {0x07, "True", "3", "0"}, {0x50, "False", "0", "2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        ExifMetadataItem* chain = ExifChain({Short(37385, c.value)});
        dng_xmp_sdk packet;
        packet.SetProperty(XMP_NS_EXIF, "exif:Flash", "16"); // a simple value is replaced
        std::int32_t counter = 0;
        WriteExifToXmp(chain, packet, counter);
        // The structure counts as one written property, however many fields it has.
        EXPECT_EQ(counter, 1);
        std::string text;
        ASSERT_TRUE(packet.GetStructField(XMP_NS_EXIF, "exif:Flash", XMP_NS_EXIF, "exif:Fired", text));
        EXPECT_EQ(text, c.fired);
        ASSERT_TRUE(packet.GetStructField(XMP_NS_EXIF, "exif:Flash", XMP_NS_EXIF, "exif:Return", text));
        EXPECT_EQ(text, c.returned);
        ASSERT_TRUE(packet.GetStructField(XMP_NS_EXIF, "exif:Flash", XMP_NS_EXIF, "exif:Mode", text));
        EXPECT_EQ(text, c.mode);

        CExifMetadataItem* item = nullptr;
        ReadExifFromXmp(packet, item);
        ASSERT_NE(item, nullptr);
        // Comparing the whole number also covers the bits not looked at above, such as bit 6 of
        // 0x50.
        EXPECT_EQ(Describe(FindMetadataNode(item->GetChain(), std::uint16_t{37385})), std::to_string(c.value));
        item->Release();
        // This frees the chain built for writing. The one made by reading belongs to the item and
        // went with its release.
        FreeExifChain(chain);
    }

    // Flash may also be a plain number in a packet. It must be read as a SHORT of that value, and
    // since the packet has no other property the first node is the one to check.
    dng_xmp_sdk simple;
    simple.SetProperty(XMP_NS_EXIF, "exif:Flash", "16");
    CExifMetadataItem* item = nullptr;
    ReadExifFromXmp(simple, item);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetChain()->type, EXIF_SHORT);
    EXPECT_EQ(Describe(item->GetChain()), "16");
    item->Release();
}

// Values read from XMP take the TIFF types the EXIF standard gives their fields: the APEX shutter
// speed, brightness and exposure bias are signed, so negative values are kept and the shutter
// speed shows as a time. The 35 mm focal length, the lens and the body serial number are read
// from the properties the EXIF and XMP standards name.
TEST_F(XmpValueFormats, ReadingSignedApexValuesAndLensFields)
{
    struct Case {
        const char* ns;
        const char* property;
        const char* value;
        std::uint16_t tag;
        std::uint16_t type;
        const char* shown; // as the EXIF table shows it
    };
    // APEX values are powers of two. Shutter speed is 2^-value seconds: 7.643856 gives 1/200 and
    // -1 gives 2. Aperture is 2^(value/2), so 4 gives f/4. Brightness -1.234 gives 2^-1.234 =
    // 0.425137. Read as unsigned, the negative values would be lost. Both spellings of the 35 mm
    // property lead to the same tag.
    const Case cases[] = {
        {XMP_NS_EXIF, "exif:ExposureBiasValue", "-2/3", 37380, EXIF_SRATIONAL, "-0.666667"},
        {XMP_NS_EXIF, "exif:BrightnessValue", "-1234/1000", 37379, EXIF_SRATIONAL, "0.425137 foot-Lamberts"},
        {XMP_NS_EXIF, "exif:ShutterSpeedValue", "7643856/1000000", 37377, EXIF_SRATIONAL, "1/200 s"},
        {XMP_NS_EXIF, "exif:ShutterSpeedValue", "-1/1", 37377, EXIF_SRATIONAL, "2.000000 s"},
        {XMP_NS_EXIF, "exif:ApertureValue", "4/1", 37378, EXIF_RATIONAL, "f/4"},
        {XMP_NS_EXIF, "exif:FocalLengthIn35mmFilm", "50", 41989, EXIF_SHORT, "50 mm"},
        {XMP_NS_EXIF, "exif:FocalLengthIn35mmFormat", "35", 41989, EXIF_SHORT, "35 mm"}, // earlier sidecars
        {XMP_NS_AUX, "aux:Lens", "EF24-105mm f/4L IS USM", 42036, EXIF_ASCII, "EF24-105mm f/4L IS USM"},
        {XMP_NS_AUX, "aux:SerialNumber", "0123456789", 42033, EXIF_ASCII, "0123456789"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.property) + " " + c.value);
        dng_xmp_sdk packet;
        packet.SetProperty(c.ns, c.property, c.value);
        CExifMetadataItem* item = nullptr;
        ReadExifFromXmp(packet, item);
        ASSERT_NE(item, nullptr);
        const ExifMetadataItem* field = FindMetadataNode(item->GetChain(), c.tag);
        ASSERT_NE(field, nullptr);
        // The type is checked apart from the shown text, since a wrong type could still be
        // displayed the same way for a positive value.
        EXPECT_EQ(field->type, c.type);
        char16_t text[64] = {};
        // The size passed is that of the buffer above, in characters; change both together.
        FormatExifValue(field, text, 64, nullptr);
        EXPECT_EQ(orquil::metadata::WideToAnsi(text), c.shown);
        item->Release();
    }
}

TEST_F(XmpValueFormats, GpsVersionNeedsFourNumbers)
{
    // A null expectation means that no item may come back at all: too few numbers, too many, or a
    // part that is not a number each make the version unusable.
    for (const auto& [text, expected] : std::vector<std::pair<const char*, const char*>>{
             {"2.2.0.0", "2.2.0.0"}, {"2.2.0", nullptr}, {"2.2.0.0.1", nullptr}, {"2.x.0.0", nullptr}}) {
        SCOPED_TRACE(text);
        dng_xmp_sdk packet;
        packet.SetProperty(XMP_NS_EXIF, "exif:GPSVersionID", text);
        CExifMetadataItem* item = nullptr;
        ReadExifFromXmp(packet, item);
        ASSERT_EQ(item != nullptr, expected != nullptr);
        // A refused version leaves nothing to write or release.
        if (item == nullptr)
            continue;
        // The value is checked by writing it into a second, empty packet, so the text found there
        // can only have come from the field that was read.
        dng_xmp_sdk back;
        std::int32_t counter = 0;
        WriteExifToXmp(item->GetChain(), back, counter);
        std::string value;
        ASSERT_TRUE(back.GetProperty(XMP_NS_EXIF, "exif:GPSVersionID", value));
        EXPECT_EQ(value, expected);
        // Released only now because the chain written above belongs to the item.
        item->Release();
    }
}

} // namespace
