/*
 * Pins down the exact text and return value that FormatExifValue gives for hand-built EXIF items.
 * Small factories wrap raw bytes in a Field, which owns the item, and a table of cases pairs each
 * factory with the expected text and buffer size. The fixture keeps the language bundle loaded
 * around each of its tests, because many expected texts are looked up in it by id. Further tests
 * cover refused input, the presence of the bundle texts and the Rational type.
 */
#include "metadata/FormatExifValue.h"

#include "metadata/ExifMetadata.h"
#include "platform/lang/LanguageBundle.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using orquil::lang::LoadString;

class FormatExifValueTest : public testing::Test {
protected:
    // A failed load is fatal, so the test body does not run against missing texts.
    void SetUp() override { ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE)); }
    void TearDown() override { orquil::lang::UnloadBundle(); }
};

// Owns the value behind one item and frees it on destruction. Copying is deleted, because two
// copies would free the same value twice.
struct Field {
    Field(std::uint16_t tag, std::uint16_t type, const void* bytes, std::int32_t length)
    {
        Exif::InitFromBytes(item, tag, type, bytes, length);
    }
    ~Field() { Exif::FreeValue(item); }
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;
    ExifMetadataItem item{};
};

// Takes elements but passes on a length in bytes: three 16-bit values give 6. T must have the
// width that type stands for, and a rational takes two elements. The vector lives only until Make
// returns.
template <class T> std::unique_ptr<Field> Make(std::uint16_t tag, std::uint16_t type, std::vector<T> values)
{
    return std::make_unique<Field>(tag, type, values.data(), static_cast<std::int32_t>(values.size() * sizeof(T)));
}

// The length comes from the string, so zero bytes inside it count. A caller with such bytes must
// build the string with an explicit size, or it ends at the first zero.
std::unique_ptr<Field> Bytes(std::uint16_t tag, std::uint16_t type, std::string bytes)
{
    return std::make_unique<Field>(tag, type, bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

// Passes -1 in place of a byte count, as the text ends with its own zero.
std::unique_ptr<Field> Ascii(std::uint16_t tag, const char* text)
{
    return std::make_unique<Field>(tag, EXIF_ASCII, text, -1);
}

// Field and expected are functions, so an item exists only while its row runs. Room counts
// char16_t units including the closing zero. When result is 0, expected is not called and the text
// must be empty.
struct Case {
    const char* name;
    std::function<std::unique_ptr<Field>()> field;
    std::function<std::u16string()> expected;
    int room = 256;
    int result = 1;
};

std::u16string L(UINT id)
{
    return LoadString(id);
}

TEST_F(FormatExifValueTest, DisplayTexts)
{
    using U16 = std::uint16_t;
    using U32 = std::uint32_t;
    using S32 = std::int32_t;
    // The flash rows add up bit groups. 0x19 is bit 0 (35214) with 3 in bits 3 and 4 (35220). 0x0D
    // has 2 in bits 1 and 2 (35217) and 1 in bits 3 and 4 (35219). 0x5F has 3 in both groups and
    // also bit 6 (35221). 0x10 lacks bit 0, which gives 35215.
    const Case cases[] = {
        {"orientation 6", [] { return Make<U16>(0x0112, EXIF_SHORT, {6}); }, [] { return L(35209); }},
        {"orientation 9", [] { return Make<U16>(0x0112, EXIF_SHORT, {9}); }, [] { return u"9"; }},
        {"orientation as LONG", [] { return Make<U32>(0x0112, EXIF_LONG, {6}); }, [] { return u"6"; }},
        {"exposure 1/250",
         [] {
             // A numerator of 1 keeps the fraction form.
             return Make<U32>(0x829A, EXIF_RATIONAL, {1, 250});
         },
         [] { return u"1/250 s"; }},
        {"exposure 10/1",
         [] {
             return Make<U32>(0x829A, EXIF_RATIONAL, {10, 1});
         },
         [] { return u"10 s"; }},
        {"exposure 10/1250",
         [] {
             // 10/1250 equals 1/125, but the fraction is not reduced: with a numerator other than
             // 1 the quotient is shown as a decimal.
             return Make<U32>(0x829A, EXIF_RATIONAL, {10, 1250});
         },
         [] { return u"0.008 s"; }},
        {"f-number",
         [] {
             return Make<U32>(0x829D, EXIF_RATIONAL, {28, 10});
         },
         [] { return u"f/2.8"; }},
        {"aperture 4",
         [] {
             // The stored value is an exponent, and the f-number is 2 to the power of half of it:
             // 4 gives 4.
             return Make<U32>(0x9202, EXIF_RATIONAL, {4, 1});
         },
         [] { return u"f/4"; }},
        {"aperture 3",
         [] {
             // 2 to the power of 1.5 is 2.828, shown with one decimal.
             return Make<U32>(0x9202, EXIF_RATIONAL, {3, 1});
         },
         [] { return u"f/2.8"; }},
        {"max aperture 0/0",
         [] {
             // Without a usable quotient there is no f-number, so a bundle text stands in its
             // place and the call still succeeds.
             return Make<U32>(0x9205, EXIF_RATIONAL, {0, 0});
         },
         [] { return L(35407); }},
        {"shutter 7",
         [] {
             // The time is 2 to the power of minus the stored value: 7 gives 1/128.
             return Make<S32>(0x9201, EXIF_SRATIONAL, {7, 1});
         },
         [] { return u"1/128 s"; }},
        {"shutter -1",
         [] {
             // A negative value means a time longer than a second: 2 to the power of 1 is 2,
             // written with six decimals and not as a fraction.
             return Make<S32>(0x9201, EXIF_SRATIONAL, {-1, 1});
         },
         [] { return u"2.000000 s"; }},
        {"shutter 1/-1",
         [] {
             // The denominator is signed as well, so 1/-1 must read the same as -1/1.
             return Make<S32>(0x9201, EXIF_SRATIONAL, {1, -1});
         },
         [] { return u"2.000000 s"; }},
        {"shutter beyond any shutter",
         [] {
             // 2 to the power of 2147483648 is beyond a double, so the stored number is expected
             // instead of an infinite time.
             return Make<S32>(0x9201, EXIF_SRATIONAL, {INT32_MIN, 1});
         },
         [] { return u"-2.14748e+09"; }},
        {"aperture beyond any lens",
         [] {
             // The same rule for apertures: the power would overflow, and the stored 4000000000
             // appears with six significant digits.
             return Make<U32>(0x9202, EXIF_RATIONAL, {4000000000u, 1});
         },
         [] { return u"4e+09"; }},
        {"brightness -1",
         [] {
             // The power rule would give 0.5 here, but -1/1 is expected to show the same bundle
             // text as metering 0.
             return Make<S32>(0x9203, EXIF_SRATIONAL, {-1, 1});
         },
         [] { return L(35174); }},
        {"brightness 1",
         [] {
             // Other values follow the power rule: 2 to the power of 1 is 2.
             return Make<S32>(0x9203, EXIF_SRATIONAL, {1, 1});
         },
         [] { return u"2.000000 foot-Lamberts"; }},
        {"flash fired auto", [] { return Make<U16>(0x9209, EXIF_SHORT, {0x19}); },
         [] { return L(35214) + u" " + L(35220); }},
        {"flash all bits", [] { return Make<U16>(0x9209, EXIF_SHORT, {0x5F}); },
         [] { return L(35214) + u", " + L(35216) + u" " + L(35220) + L(35221); }},
        {"flash off", [] { return Make<U16>(0x9209, EXIF_SHORT, {0x10}); }, [] { return L(35215) + u" " + L(35218); }},
        {"flash no return", [] { return Make<U16>(0x9209, EXIF_SHORT, {0x0D}); },
         [] { return L(35214) + u", " + L(35217) + u" " + L(35219); }},
        {"short triple",
         [] {
             // Several values are put in parentheses and separated by commas, while a single value
             // stands alone.
             return Make<U16>(0x0102, EXIF_SHORT, {1, 2, 3});
         },
         [] { return u"(1,2,3)"; }},
        {"short pair",
         [] {
             return Make<U16>(0x0102, EXIF_SHORT, {1, 2});
         },
         [] { return u"(1,2)"; }},
        {"rational 0/0",
         [] {
             return Make<U32>(0x011A, EXIF_RATIONAL, {0, 0});
         },
         [] { return L(35407); }},
        {"rational 1/1",
         [] {
             return Make<U32>(0x011A, EXIF_RATIONAL, {1, 1});
         },
         [] { return u"1"; }},
        {"srationals",
         [] {
             // Each pair is formatted by itself: a numerator of 1 or -1 keeps the fraction, a
             // denominator of 1 leaves a whole number, and -2/3 becomes a decimal with six
             // significant digits.
             return Make<S32>(0x9204, EXIF_SRATIONAL, {1, 3, -1, 3, -1, 1, -2, 3});
         },
         [] { return u"(1/3,-1/3,-1,-0.666667)"; }},
        {"sbyte and undefined", [] { return Bytes(0x1234, EXIF_UNDEFINED, "\x0a\xff"); }, [] { return u"(0a,ff)"; }},
        {"sbyte", [] { return Bytes(0x1234, EXIF_SBYTE, "\xfb"); }, [] { return u"-5"; }},
        {"double", [] { return Make<double>(0x1234, EXIF_DOUBLE, {0.25}); }, [] { return u"0.25"; }},
        {"latitude",
         [] {
             // 3025/100 gives the 30.25 seconds, which are written with six decimals.
             return Make<U32>(0xB002, EXIF_RATIONAL, {35, 1, 12, 1, 3025, 100});
         },
         [] { return u"35, 12' 30.250000\""; }},
        {"latitude with letter",
         [] {
             // A fourth pair carries the hemisphere letter in its numerator. It is shown in upper
             // case, and its zero denominator does not matter.
             return Make<U32>(0xB002, EXIF_RATIONAL, {35, 1, 12, 1, 3025, 100, 'n', 0});
         },
         [] { return u"35, 12' 30.250000\"N"; }},
        {"latitude decimal degrees",
         [] {
             // The fraction of a degree moves down into the minutes: 35.25 degrees is 35 degrees
             // and 0.25 * 60 = 15 minutes.
             return Make<U32>(0xB002, EXIF_RATIONAL, {3525, 100, 0, 1, 0, 1});
         },
         [] { return u"35, 15' 0.000000\""; }},
        {"longitude decimal minutes",
         [] {
             // The same step from minutes to seconds: 30.5 minutes is 30 minutes and 30 seconds.
             return Make<U32>(0xB004, EXIF_RATIONAL, {8, 1, 3050, 100, 0, 1});
         },
         [] { return u"8, 30' 30.000000\""; }},
        {"latitude zero denominator",
         [] {
             // One zero denominator among the three parts makes the coordinate meaningless, so the
             // whole call is refused.
             return Make<U32>(0xB002, EXIF_RATIONAL, {35, 1, 12, 0, 1, 1});
         },
         [] { return u""; }, 256, 0},
        {"gps time",
         [] {
             return Make<U32>(0xB007, EXIF_RATIONAL, {14, 1, 58, 1, 24, 1});
         },
         [] { return u"14:58:24"; }},
        {"gps time one digit",
         [] {
             // Each part is two characters wide and filled with a space, not a zero.
             return Make<U32>(0xB007, EXIF_RATIONAL, {9, 1, 5, 1, 0, 1});
         },
         [] { return u" 9: 5: 0"; }},
        {"room 4", [] { return Make<U32>(0x1234, EXIF_LONG, {123456}); }, [] { return u""; }, 4, 0},
        {"room 8", [] { return Make<U32>(0x1234, EXIF_LONG, {123456}); }, [] { return u"123456"; }, 8},
        {"suffix does not fit",
         [] {
             // "1/250 s" has 7 characters and needs 8 units with the closing zero. A number is
             // refused rather than cut, since a shortened one would look like another value. Text
             // fields are cut instead, as the rows named "cut to room" show.
             return Make<U32>(0x829A, EXIF_RATIONAL, {1, 250});
         },
         [] { return u""; }, 7, 0},
        {"colour space 65535", [] { return Make<U16>(0xA001, EXIF_SHORT, {65535}); }, [] { return L(35203); }},
        {"colour space 2", [] { return Make<U16>(0xA001, EXIF_SHORT, {2}); }, [] { return L(37812); }},
        {"light source 10", [] { return Make<U16>(0x9208, EXIF_SHORT, {10}); }, [] { return L(35224); }},
        {"light source 255", [] { return Make<U16>(0x9208, EXIF_SHORT, {255}); }, [] { return L(35181); }},
        {"light source 5", [] { return Make<U16>(0x9208, EXIF_SHORT, {5}); }, [] { return u"5"; }},
        {"metering 0", [] { return Make<U16>(0x9207, EXIF_SHORT, {0}); }, [] { return L(35174); }},
        {"resolution unit", [] { return Make<U16>(0xA210, EXIF_SHORT, {3}); }, [] { return L(35496); }},
        {"white balance 1", [] { return Make<U16>(0xA403, EXIF_SHORT, {1}); }, [] { return L(35268); }},
        {"file source", [] { return Bytes(0xA300, EXIF_UNDEFINED, "\x03"); }, [] { return L(35257); }},
        {"speed unit", [] { return Ascii(0xB00C, "K"); }, [] { return L(35250); }},
        {"speed unit unknown", [] { return Ascii(0xB00C, "X"); }, [] { return u"X"; }},
        {"altitude ref", [] { return Bytes(0xB005, EXIF_BYTE, "\x01"); }, [] { return L(35245); }},
        {"altitude",
         [] {
             return Make<U32>(0xB006, EXIF_RATIONAL, {1234, 10});
         },
         [] { return u"123.4 m"; }},
        {"distance 0",
         [] {
             // A numerator of 0 is not shown as "0 m" but as a bundle text.
             return Make<U32>(0x9206, EXIF_RATIONAL, {0, 1});
         },
         [] { return L(35174); }},
        {"distance infinite",
         [] {
             // The largest 32-bit numerator stands for infinity, so it must not be printed as a
             // number of metres.
             return Make<U32>(0x9206, EXIF_RATIONAL, {0xFFFFFFFFu, 1});
         },
         [] { return L(35407); }},
        {"distance",
         [] {
             return Make<U32>(0x9206, EXIF_RATIONAL, {5, 2});
         },
         [] { return u"2.5 m"; }},
        {"focal length",
         [] {
             return Make<U32>(0x920A, EXIF_RATIONAL, {58, 10});
         },
         [] { return u"5.8 mm"; }},
        {"35 mm focal length 0", [] { return Make<U16>(0xA405, EXIF_SHORT, {0}); }, [] { return L(35174); }},
        {"35 mm focal length", [] { return Make<U16>(0xA405, EXIF_SHORT, {50}); }, [] { return u"50 mm"; }},
        {"width", [] { return Make<U32>(0xA002, EXIF_LONG, {640}); }, [] { return u"640 pixels"; }},
        {"exif version 0220", [] { return Bytes(0x9000, EXIF_UNDEFINED, "0220"); }, [] { return u"2.2"; }},
        {"exif version 0221", [] { return Bytes(0x9000, EXIF_UNDEFINED, "0221"); }, [] { return u"2.21"; }},
        {"flashpix version 0100", [] { return Bytes(0xA000, EXIF_UNDEFINED, "0100"); }, [] { return u"1.0"; }},
        {"version not digits", [] { return Bytes(0x9000, EXIF_UNDEFINED, "02x0"); }, [] { return u"(30,32,78,30)"; }},
        {"components", [] { return Bytes(0x9101, EXIF_UNDEFINED, std::string("\1\2\3\0", 4)); },
         [] { return u"YCbCr"; }},
        {"components unknown", [] { return Bytes(0x9101, EXIF_UNDEFINED, std::string("\1\2\3\7", 4)); },
         [] { return u"(01,02,03,07)"; }},
        {"subject point",
         [] {
             // The coordinates are read as signed although the type is SHORT: 0xFFFB is 65531 -
             // 65536 = -5. Two values select the point form.
             return Make<U16>(0x9214, EXIF_SHORT, {10, 0xFFFB});
         },
         [] { return L(35241) + u" x= 10, y= -5"; }},
        {"subject rectangle",
         [] {
             // Four values select the rectangle form, with width and height after the position.
             return Make<U16>(0x9214, EXIF_SHORT, {1, 2, 3, 4});
         },
         [] { return L(35243) + u" x= 1, y= 2, w= 3, h= 4"; }},
        {"sensitivity", [] { return Make<U32>(0x8832, EXIF_LONG, {0xFFFFFFFFu}); }, [] { return u"-1"; }},
        {"comment unicode", [] { return Bytes(0x9286, EXIF_UNDEFINED, std::string("UNICODE\0H\0i\0", 12)); },
         [] { return u"Hi"; }},
        {"comment ascii", [] { return Bytes(0x9286, EXIF_UNDEFINED, std::string("ASCII\0\0\0Hello", 13)); },
         [] { return u"Hello"; }},
        {"comment undefined code", [] { return Bytes(0x9286, EXIF_UNDEFINED, std::string(8, '\0') + "Hey"); },
         [] { return u"Hey"; }},
        {"comment jis", [] { return Bytes(0x9286, EXIF_UNDEFINED, std::string("JIS\0\0\0\0\0\x93\xfa\x96\x7b", 12)); },
         [] { return u"\u65e5\u672c"; }},
        {"comment other code", [] { return Bytes(0x9286, EXIF_UNDEFINED, std::string("OTHER\0\0\0x", 9)); },
         [] { return u""; }},
        {"comment too short", [] { return Bytes(0x9286, EXIF_UNDEFINED, "UNICO"); }, [] { return u""; }, 256, 0},
        {"comment cut to room", [] { return Bytes(0x9286, EXIF_UNDEFINED, std::string("UNICODE\0a\0b\0c\0", 14)); },
         [] { return u"ab"; }, 3},
        {"ascii", [] { return Ascii(0x010F, "Canon"); }, [] { return u"Canon"; }},
        {"ascii cut to room", [] { return Ascii(0x010F, "Canon"); }, [] { return u"Ca"; }, 3},
        {"ascii utf-8", [] { return Ascii(0x013B, "J\xc3\xbcrgen"); }, [] { return u"J\u00fcrgen"; }},
    };
    for (const Case& c : cases) {
        const auto field = c.field();
        // The buffer has exactly the size that is passed in. The filling of '#' shows when the
        // formatter did not write its text or the closing zero.
        std::vector<char16_t> buffer(static_cast<std::size_t>(c.room), u'#');
        EXPECT_EQ(FormatExifValue(&field->item, buffer.data(), c.room, nullptr), c.result) << c.name;
        if (c.result == 1) {
            EXPECT_EQ(std::u16string(buffer.data()), c.expected()) << c.name;
        } else {
            // A refusal must still leave a valid empty string, because callers may print the
            // buffer without looking at the result.
            EXPECT_EQ(buffer[0], u'\0') << c.name;
        }
    }
}

TEST_F(FormatExifValueTest, WhatCannotBeShown)
{
    // Filled with other characters, so that an empty string afterwards proves the call wrote the
    // zero itself.
    char16_t buffer[8] = u"#######";
    EXPECT_EQ(FormatExifValue(nullptr, buffer, 8, nullptr), 0);
    EXPECT_EQ(buffer[0], u'\0');
    ExifMetadataItem invalid{};
    invalid.tag = 0x0112;
    invalid.type = 40;
    invalid.count = 1;
    EXPECT_EQ(FormatExifValue(&invalid, buffer, 8, nullptr), 0);
    // Without a buffer there is nowhere to put even the closing zero, so the call must return 0
    // without writing.
    EXPECT_EQ(FormatExifValue(&invalid, nullptr, 8, nullptr), 0);
    // A value pointer missing behind a count is refused, not read.
    ExifMetadataItem hollow{};
    hollow.tag = 0x0102;
    hollow.type = EXIF_SHORT;
    hollow.count = 40;
    EXPECT_EQ(FormatExifValue(&hollow, buffer, 8, nullptr), 0);
}

// Every name and word the tables load is in the English bundle.
TEST_F(FormatExifValueTest, EveryTextIsInTheBundle)
{
    std::vector<UINT> ids;
    // The counter is wider than a tag on purpose: a 16-bit one would wrap from 0xFFFF to 0 and the
    // loop would not end.
    for (std::uint32_t tag = 0; tag <= 0xFFFF; ++tag) {
        if (const int id = GetExifTagNameId(tag))
            ids.push_back(static_cast<UINT>(id));
    }
    // Fixes the number of named tags. Adding or removing a name in the table means changing this
    // number too.
    EXPECT_EQ(ids.size(), 116u);
    for (UINT id = 35174; id <= 35310; ++id) {
        // These two ids are left out, so the test asks nothing of the bundle for them.
        if (id != 35194 && id != 35267)
            ids.push_back(id);
    }
    for (UINT id : {35407u, 35495u, 35496u, 37812u})
        ids.push_back(id);
    for (UINT id = 37834; id <= 37841; ++id)
        ids.push_back(id);
    for (UINT id : ids)
        EXPECT_FALSE(LoadString(id).empty()) << id;

    char16_t name[64];
    for (int group : {0, 1, 2, 3, 4, 5, 6, 12}) {
        // Fatal on failure, because name would still hold the text of the previous group and the
        // next check could pass on it.
        ASSERT_EQ(GetExifGroupName(nullptr, group, name, 64), 1);
        EXPECT_NE(std::u16string(name), u"") << group;
    }
    LoadExifTagName(nullptr, 0x829A, name, 64);
    // Ties one tag to its own string, which the checks for non-empty texts above would not do if
    // two names were swapped.
    EXPECT_EQ(std::u16string(name), LoadString(35021));
}

// A plain TEST, since no bundle text is involved. The start value of -1 shows that a refused
// GetDouble leaves the output alone. The quotient -0.75 has an exact binary form, so comparing
// with EXPECT_EQ is sound.
TEST(RationalTest, DoubleOnlyWithADenominator)
{
    double value = -1;
    EXPECT_EQ(Rational().GetDouble(&value), 0);
    EXPECT_EQ(Rational(1, 0).GetDouble(&value), 0);
    EXPECT_EQ(value, -1);
    Rational r(-3, 4);
    EXPECT_EQ(r.GetDouble(&value), 1);
    EXPECT_EQ(value, -0.75);
    // The getters must give back 5 and 2 as they were set, with no reduction or change of sign.
    r.SetNumerator(5);
    r.SetDenominator(2);
    EXPECT_EQ(r.GetNumerator(), 5);
    EXPECT_EQ(r.GetDenominator(), 2);
}

} // namespace
