/*
 * Checks the EXIF element functions, the sorted table built from elements, and the look-ups in the
 * tag catalogue. Most element tests run a table of cases against elements from MakeElement, which
 * free themselves, and read the stored bytes back through Values and StoredInline. The recurring
 * rule is that a value of up to four bytes lives inside the element and a longer one in a block of
 * its own. The table tests use bare pointers from NewElement instead, because ownership passes to
 * a table or a chain.
 */
#include "metadata/ExifMetadata.h"

#include "core/DebugPrint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Makes unique_ptr release elements through Exif::Delete; the default deleter would apply delete
// to memory that came from malloc.
struct ElementDeleter {
    void operator()(ExifMetadataItem* item) const { Exif::Delete(item); }
};
using Element = std::unique_ptr<ExifMetadataItem, ElementDeleter>;

Element MakeElement(std::uint16_t tag, std::uint16_t type)
{
    // malloc leaves the memory unset, so Init has to run before anything reads the element or
    // frees it.
    auto* item = static_cast<ExifMetadataItem*>(std::malloc(sizeof(ExifMetadataItem)));
    Exif::Init(*item, tag, type);
    return Element(item);
}

// Copies count values of T out of the element, so the stored bytes need no particular alignment.
// The caller must not ask for more than is stored. A rational counts as two 32-bit values, so
// three of them are read with count 6.
template <class T> std::vector<T> Values(const ExifMetadataItem& item, std::size_t count)
{
    std::vector<T> values(count);
    std::memcpy(values.data(), Exif::GetValuePointer(item), count * sizeof(T));
    return values;
}

bool StoredInline(const ExifMetadataItem& item)
{
    // The value pointer equals the element's own array exactly when no separate block is used.
    return Exif::GetValuePointer(item) == item.value.inlineBytes;
}

TEST(ExifElementTest, ValuesOfFourBytesOrLessAreInline)
{
    const std::uint16_t shorts[3] = {1, 2, 3};
    auto two = MakeElement(0x0102, EXIF_SHORT);
    // The last argument is a length in bytes, not elements: 4 bytes make two shorts and just fit
    // inline, while the 6 bytes further down make three and do not.
    Exif::InitFromBytes(*two, 0x0102, EXIF_SHORT, shorts, 4);
    EXPECT_EQ(two->count, 2u);
    EXPECT_TRUE(StoredInline(*two));
    EXPECT_EQ(Values<std::uint16_t>(*two, 2), (std::vector<std::uint16_t>{1, 2}));

    auto three = MakeElement(0x0102, EXIF_SHORT);
    Exif::InitFromBytes(*three, 0x0102, EXIF_SHORT, shorts, 6);
    EXPECT_EQ(three->count, 3u);
    EXPECT_FALSE(StoredInline(*three));
    EXPECT_EQ(Values<std::uint16_t>(*three, 3), (std::vector<std::uint16_t>{1, 2, 3}));

    // Bytes that end inside an element are not taken.
    auto cut = MakeElement(0x0102, EXIF_SHORT);
    // Five bytes hold two whole shorts and one odd byte, so the count is 2 and the four bytes kept
    // are inline again.
    Exif::InitFromBytes(*cut, 0x0102, EXIF_SHORT, shorts, 5);
    EXPECT_EQ(cut->count, 2u);
    EXPECT_TRUE(StoredInline(*cut));
}

TEST(ExifElementTest, AsciiFromBytes)
{
    // A length of -1 means the text is measured up to its zero. The count includes one terminator:
    // "Canon" gives 6, and "abc" gives 4 and stays inline. Text ends at the first zero, so
    // "abc\0def" also gives 4. Zero bytes alone give count 0, unlike the empty text of length 0,
    // which gives 1.
    struct Case {
        const char* bytes;
        std::int32_t length;
        std::uint32_t count;
        const char* text;
        bool inlineValue;
    } cases[] = {
        {"ab", -1, 3, "ab", true},
        {"Canon", -1, 6, "Canon", false},
        {"abc", 3, 4, "abc", true},
        {"abc\0def", 7, 4, "abc", true},
        {"Nikon\0\0", 7, 6, "Nikon", false},
        {"", 0, 1, "", true},
        {"\0\0\0\0\0\0", 6, 0, nullptr, true},
    };
    for (const Case& c : cases) {
        auto item = MakeElement(0x010F, EXIF_ASCII);
        Exif::InitFromBytes(*item, 0x010F, EXIF_ASCII, c.bytes, c.length);
        EXPECT_EQ(item->count, c.count) << c.bytes;
        EXPECT_EQ(StoredInline(*item), c.inlineValue) << c.bytes;
        // A null text marks the case with no stored characters, where only the count and the place
        // of storage are compared.
        if (c.text != nullptr) {
            EXPECT_EQ(Exif::GetAsciiText(*item), c.text);
        }
    }
}

TEST(ExifElementTest, AsciiTextStopsAtTheCountWithoutATerminator)
{
    // Fields read from damaged files need not end in a zero: inline and out-of-line values
    // whose every byte is a character.
    for (const std::string& stored : {std::string("Nik"), std::string("Canon!"), std::string("abcd")}) {
        auto item = MakeElement(0x010F, EXIF_ASCII);
        // The count is set by hand to leave the terminator out, which InitFromBytes would have
        // added. It comes before IsInline, as the size decides where the value lives.
        item->count = static_cast<std::uint32_t>(stored.size());
        if (Exif::IsInline(*item)) {
            std::memcpy(item->value.inlineBytes, stored.data(), stored.size());
        } else {
            // The block is exactly as long as the text, so reading on in search of a zero would
            // leave it. The element owns the block from here on.
            item->value.bytes = static_cast<std::uint8_t*>(std::malloc(stored.size()));
            std::memcpy(item->value.bytes, stored.data(), stored.size());
        }
        EXPECT_EQ(Exif::GetAsciiText(*item), stored);
    }
    auto number = MakeElement(0x0100, EXIF_SHORT);
    Exif::SetShort(*number, 7);
    // An element of another type has no ASCII text, which is reported as nullopt and not as an
    // empty string.
    EXPECT_EQ(Exif::GetAsciiText(*number), std::nullopt);
}

TEST(ExifElementTest, CopiesOwnTheirBytesAndInvalidTypesCopyEmpty)
{
    auto source = MakeElement(0x010F, EXIF_ASCII);
    // Nine characters and a terminator are too long to be inline, so the pointer comparison below
    // really shows a second block.
    Exif::SetAscii(*source, u"Panasonic");
    Element copy(Exif::CopyFrom(*source));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(Exif::GetValuePointer(*copy), Exif::GetValuePointer(*source));
    EXPECT_EQ(Exif::GetAsciiText(*copy), "Panasonic");
    // A copy stands alone and does not keep the source's link into a chain.
    EXPECT_EQ(copy->next, nullptr);

    // Assigning an element to itself must not release the bytes before they have been copied.
    Exif::Assign(*copy, *copy);
    EXPECT_EQ(Exif::GetAsciiText(*copy), "Panasonic");

    std::u16string lines;
    // A static pointer can be used in the lambda without a capture, which keeps the lambda
    // convertible to a plain function pointer.
    static std::u16string* sink = nullptr;
    sink = &lines;
    const auto previous = orquil::core::SetDebugTextSink([](const std::u16string& text) { *sink += text; });
    ExifMetadataItem invalid{};
    invalid.tag = 0x1234;
    invalid.type = 13;
    // The value is all zeros, so a copy that trusted this count would read through a null pointer.
    // The copy must come back blank instead, with the complaint in the debug text.
    invalid.count = 1000;
    Element empty(Exif::CopyFrom(invalid));
    // The earlier sink is put back before lines goes out of scope, as the temporary one writes
    // into it.
    orquil::core::SetDebugTextSink(previous);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->tag, 0);
    EXPECT_EQ(empty->type, 0);
    EXPECT_EQ(empty->count, 0u);
    EXPECT_NE(lines.find(u"Invalid meta data item typeID"), std::u16string::npos);
}

TEST(ExifElementTest, CoordinateWithReferenceLetterHasAFourthSlot)
{
    auto item = MakeElement(0xB002, EXIF_RATIONAL);
    // The reference letter takes a fourth rational as the pair 'n', 0, which is why eight 32-bit
    // values are read. The seconds are 3025/100, that is 30.25.
    Exif::SetRationalTriple(*item, 35, 1, 12, 1, 3025, 100, 'n');
    ASSERT_EQ(item->count, 4u);
    EXPECT_EQ(Values<std::uint32_t>(*item, 8), (std::vector<std::uint32_t>{35, 1, 12, 1, 3025, 100, 'n', 0}));
    // Setting the triple without a letter brings the count back to 3, so no old letter survives.
    Exif::SetRationalTriple(*item, 1, 2, 3, 4, 5, 6);
    EXPECT_EQ(item->count, 3u);
}

TEST(ExifElementTest, NumbersFromEveryType)
{
    // Whole numbers are cut towards zero: 7/2 gives 3 and -7/2 gives -3. A double too large for
    // the integer is held at 2147483647, text is read up to its first non-digit, and an undefined
    // value gives its first byte.
    struct Case {
        const char* name;
        std::function<void(ExifMetadataItem&)> set;
        int intResult;
        std::int32_t intValue;
        double doubleValue;
    } cases[] = {
        {"sbyte", [](ExifMetadataItem& e) { Exif::SetSByte(e, -1); }, 1, -1, -1},
        {"short", [](ExifMetadataItem& e) { Exif::SetShort(e, 65535); }, 1, 65535, 65535},
        {"sshort", [](ExifMetadataItem& e) { Exif::SetSShort(e, -2); }, 1, -2, -2},
        {"long", [](ExifMetadataItem& e) { Exif::SetLong(e, 7); }, 1, 7, 7},
        {"rational", [](ExifMetadataItem& e) { Exif::SetRational(e, 7, 2); }, 1, 3, 3.5},
        {"srational", [](ExifMetadataItem& e) { Exif::SetSRational(e, -7, 2); }, 1, -3, -3.5},
        {"zero rational", [](ExifMetadataItem& e) { Exif::SetRational(e, 7, 0); }, 0, 0,
         std::numeric_limits<double>::infinity()},
        {"double", [](ExifMetadataItem& e) { Exif::SetDouble(e, -2.7); }, 1, -2, -2.7},
        {"huge double", [](ExifMetadataItem& e) { Exif::SetDouble(e, 1e300); }, 1, 2147483647, 1e300},
        {"ascii", [](ExifMetadataItem& e) { Exif::SetAscii(e, u"123abc"); }, 1, 123, 123},
        {"undefined", [](ExifMetadataItem& e) { Exif::SetUndefined(e, "\x05\x06", 2); }, 1, 5, 5},
    };
    for (const Case& c : cases) {
        // The type starts as 0 because each setter is expected to bring its own.
        auto item = MakeElement(0x1000, 0);
        c.set(*item);
        std::int32_t integer = 0;
        double real = 0;
        EXPECT_EQ(Exif::GetInt(*item, &integer), c.intResult) << c.name;
        // A zero denominator has no integer form, so GetInt answers 0 for it and the integer is
        // not compared. GetDouble still answers 1, with infinity.
        if (c.intResult) {
            EXPECT_EQ(integer, c.intValue) << c.name;
        }
        EXPECT_EQ(Exif::GetDouble(*item, &real), 1) << c.name;
        EXPECT_EQ(real, c.doubleValue) << c.name;
    }
    auto none = MakeElement(0x1000, 0);
    std::int32_t integer = 0;
    EXPECT_EQ(Exif::GetInt(*none, &integer), 0);
}

TEST(ExifElementTest, SetFromTextByTagAndType)
{
    auto latitude = MakeElement(0xB002, EXIF_RATIONAL);
    // Degrees, minutes and seconds become three rationals. Two decimals in the seconds give the
    // denominator 100, so 30.25 is stored as 3025/100.
    EXPECT_EQ(Exif::SetFromText(*latitude, u"35, 12' 30.25", 0), 1);
    EXPECT_EQ(Values<std::uint32_t>(*latitude, 6), (std::vector<std::uint32_t>{35, 1, 12, 1, 3025, 100}));
    // Decimals are taken digit by digit, never through a rounded product.
    EXPECT_EQ(Exif::SetFromText(*latitude, u"10, 5' 0.29", 0), 1);
    EXPECT_EQ(Values<std::uint32_t>(*latitude, 6), (std::vector<std::uint32_t>{10, 1, 5, 1, 29, 100}));
    // At most seven decimals are kept and the rest is cut, not rounded: the next digit is 8, yet
    // the numerator ends in 67.
    EXPECT_EQ(Exif::SetFromText(*latitude, u"1, 2' 3.123456789", 0), 1);
    EXPECT_EQ(Values<std::uint32_t>(*latitude, 6), (std::vector<std::uint32_t>{1, 1, 2, 1, 31234567, 10000000}));

    auto longitude = MakeElement(0xB004, EXIF_RATIONAL);
    // Empty text is accepted and stores zero for all three parts, each with denominator 1 so that
    // no part divides by zero.
    EXPECT_EQ(Exif::SetFromText(*longitude, u"", 0), 1);
    EXPECT_EQ(Values<std::uint32_t>(*longitude, 6), (std::vector<std::uint32_t>{0, 1, 0, 1, 0, 1}));

    auto comment = MakeElement(EXIF_TAG_USER_COMMENT, EXIF_ASCII);
    // The type changes from ASCII to undefined. The count of 12 is the eight-byte prefix
    // "UNICODE\0" and two UTF-16 characters of two bytes each, low byte first and without a
    // terminator.
    EXPECT_EQ(Exif::SetFromText(*comment, u"Hi", 0), 1);
    EXPECT_EQ(comment->type, EXIF_UNDEFINED);
    ASSERT_EQ(comment->count, 12u);
    EXPECT_EQ(std::memcmp(Exif::GetValuePointer(*comment), "UNICODE\0H\0i\0", 12), 0);

    auto iso = MakeElement(0x8827, EXIF_SHORT);
    // This reader skips the leading blank and stops at the first character after the number.
    // SetFromNarrowText is stricter and refuses "7x".
    EXPECT_EQ(Exif::SetFromText(*iso, u" 400 ISO", 0), 1);
    EXPECT_EQ(Values<std::uint16_t>(*iso, 1)[0], 400);

    auto real = MakeElement(0x1000, EXIF_FLOAT);
    EXPECT_EQ(Exif::SetFromText(*real, u"2.5", 0), 1);
    // A float element is stored as a double, so its type changes as well and the value no longer
    // fits inline.
    EXPECT_EQ(real->type, EXIF_DOUBLE);
    EXPECT_EQ(Values<double>(*real, 1)[0], 2.5);

    // The byte count given for an undefined field never reaches past the text.
    auto bytes = MakeElement(0x1000, EXIF_UNDEFINED);
    // Two characters and the terminator are three UTF-16 units, so 6 bytes are stored although
    // 1000 were asked for.
    EXPECT_EQ(Exif::SetFromText(*bytes, u"ab", 1000), 1);
    EXPECT_EQ(bytes->count, 6u);

    // No text form is read for these: unchanged, and the answer says so.
    auto rational = MakeElement(0x829A, EXIF_RATIONAL);
    Exif::SetRational(*rational, 1, 250);
    EXPECT_EQ(Exif::SetFromText(*rational, u"1/125", 0), 0);
    EXPECT_EQ(Values<std::uint32_t>(*rational, 2), (std::vector<std::uint32_t>{1, 250}));
    EXPECT_EQ(Exif::SetFromText(*rational, nullptr, 0), 0);
}

TEST(ExifElementTest, SetFromNarrowTextParsesOneElement)
{
    struct Case {
        std::uint16_t tag;
        std::uint16_t type;
        const char* text;
        int result;
        std::vector<std::uint8_t> bytes; // the stored value when it succeeds
    };
    // Lays out the two halves of a rational as they are in memory. A negative numerator is passed
    // as its unsigned bit pattern, which has the same bytes.
    auto u32 = [](std::uint32_t a, std::uint32_t b) {
        std::vector<std::uint8_t> out(8);
        std::memcpy(out.data(), &a, 4);
        std::memcpy(out.data() + 4, &b, 4);
        return out;
    };
    auto dbl = [](double value) {
        std::vector<std::uint8_t> out(8);
        std::memcpy(out.data(), &value, 8);
        return out;
    };
    // 400 digits exceed the largest double, so the text is well formed but its value is out of
    // range. The string must outlive cases, which keeps a pointer into it.
    const std::string huge(400, '9');
    // The extreme 32-bit values count as failures: 4294967294 is taken but 4294967295 is not, and
    // both ends of the signed range are refused. A short may still be 65535. A plus sign passes
    // for a signed type only, and doubles take no exponent. For undefined elements the tag
    // decides: 0xA300 accepts a single number, 0x9101 does not.
    const Case cases[] = {
        {0x829A, EXIF_RATIONAL, "10/3", 1, u32(10, 3)},
        {0x829A, EXIF_RATIONAL, "10", 0, {}},
        {0x829A, EXIF_RATIONAL, "-1/3", 0, {}},
        {0x829A, EXIF_RATIONAL, "4294967295/1", 0, {}},
        {0x9204, EXIF_SRATIONAL, "-1/3", 1, u32(static_cast<std::uint32_t>(-1), 3)},
        {0x9204, EXIF_SRATIONAL, "1/2147483647", 0, {}},
        {0x1000, EXIF_DOUBLE, "2.5", 1, dbl(2.5)},
        {0x1000, EXIF_DOUBLE, "2.5.1", 0, {}},
        {0x1000, EXIF_DOUBLE, "-.5", 1, dbl(-0.5)},
        {0x1000, EXIF_DOUBLE, "1e5", 0, {}},
        {0x1000, EXIF_DOUBLE, huge.c_str(), 0, {}},
        {0x8827, EXIF_SHORT, "65535", 1, {0xFF, 0xFF}},
        {0x8827, EXIF_SHORT, "-1", 0, {}},
        {0x8827, EXIF_SHORT, "+1", 0, {}},
        {0x8827, EXIF_SHORT, "", 0, {}},
        {0x1000, EXIF_LONG, "4294967294", 1, {0xFE, 0xFF, 0xFF, 0xFF}},
        {0x1000, EXIF_LONG, "4294967295", 0, {}},
        {0x1000, EXIF_LONG, "99999999999", 0, {}},
        {0x1000, EXIF_SLONG, "-5", 1, {0xFB, 0xFF, 0xFF, 0xFF}},
        {0x1000, EXIF_SLONG, "2147483647", 0, {}},
        {0x1000, EXIF_SLONG, "-2147483648", 0, {}},
        {0x1000, EXIF_SBYTE, "+7", 1, {7}},
        {0x1000, EXIF_BYTE, "7x", 0, {}},
        {0x1000, EXIF_ASCII, "Canon", 1, {'C', 'a', 'n', 'o', 'n', 0}},
        {0xA300, EXIF_UNDEFINED, "3", 1, {3}},
        {0x9101, EXIF_UNDEFINED, "3", 0, {}},
        {0x1000, 0, "1", 0, {}},
    };
    for (const Case& c : cases) {
        auto item = MakeElement(c.tag, c.type);
        EXPECT_EQ(Exif::SetFromNarrowText(*item, c.text), c.result) << c.text;
        if (c.result == 0) {
            EXPECT_EQ(item->count, 0u) << c.text;
            continue;
        }
        // Asserted and not merely expected, because the comparison below reads c.bytes.size()
        // bytes from the element.
        ASSERT_EQ(Exif::ValueByteCount(*item), c.bytes.size()) << c.text;
        EXPECT_EQ(std::memcmp(Exif::GetValuePointer(*item), c.bytes.data(), c.bytes.size()), 0) << c.text;
    }
    // A failed parse leaves no old value behind.
    auto item = MakeElement(0x829A, EXIF_RATIONAL);
    // The first call must succeed, or there would be no old value for the failing call to clear.
    ASSERT_EQ(Exif::SetFromNarrowText(*item, "10/3"), 1);
    EXPECT_EQ(Exif::SetFromNarrowText(*item, "10"), 0);
    EXPECT_EQ(item->count, 0u);
    EXPECT_EQ(Exif::SetFromNarrowText(*item, nullptr), 0);
}

TEST(ExifElementTest, SetFromTextListSkipsWhatDoesNotParse)
{
    auto item = MakeElement(0x0102, EXIF_SHORT);
    // The empty entry is dropped without leaving a gap, so 1 and 3 are neighbours in four inline
    // bytes.
    EXPECT_EQ(Exif::SetFromTextList(*item, {"1", "", "3"}), 1);
    EXPECT_EQ(item->count, 2u);
    EXPECT_TRUE(StoredInline(*item));
    EXPECT_EQ(Values<std::uint16_t>(*item, 2), (std::vector<std::uint16_t>{1, 3}));

    // Reuses the same element, which now moves from inline storage to a block: three shorts take 6
    // bytes.
    EXPECT_EQ(Exif::SetFromTextList(*item, {"8", "x", "16", "24"}), 1);
    EXPECT_EQ(item->count, 3u);
    EXPECT_FALSE(StoredInline(*item));
    EXPECT_EQ(Values<std::uint16_t>(*item, 3), (std::vector<std::uint16_t>{8, 16, 24}));

    // An empty list succeeds and clears the element, whereas a non-empty list in which nothing
    // parses fails. Both leave count 0, so only the result tells them apart.
    EXPECT_EQ(Exif::SetFromTextList(*item, {}), 1);
    EXPECT_EQ(item->count, 0u);
    EXPECT_EQ(Exif::SetFromTextList(*item, {"a", ""}), 0);
    EXPECT_EQ(item->count, 0u);

    auto components = MakeElement(0x9101, EXIF_UNDEFINED);
    // As a list this tag takes one byte per entry, although SetFromNarrowText refuses a single
    // number for it.
    EXPECT_EQ(Exif::SetFromTextList(*components, {"1", "2", "3", "0"}), 1);
    EXPECT_EQ(Values<std::uint8_t>(*components, 4), (std::vector<std::uint8_t>{1, 2, 3, 0}));
}

TEST(ExifElementTest, ParseDateTime)
{
    // The third number in the expected time is the day of the week, which stays 0 because the
    // parser does not work it out. A full stamp needs two digits in each part after the year; the
    // GPS date stamp has no time part, so its hours, minutes and seconds are 0.
    struct Case {
        std::uint16_t tag;
        const char* text;
        int result;
        SYSTEMTIME time;
    } cases[] = {
        {0x9003, "2009:07:14 10:20:30", 1, {2009, 7, 0, 14, 10, 20, 30, 0}},
        {0x9003, "2009:07:14 10:20:3", 0, {}},
        {0x9003, "2009:07:x4 10:20:30", 0, {}},
        {0x9003, "2009:07:14          ", 0, {}},
        {EXIF_TAG_GPS_DATE_STAMP, "2009:07:14", 1, {2009, 7, 0, 14, 0, 0, 0, 0}},
        {EXIF_TAG_GPS_DATE_STAMP, "2009:07:1", 0, {}},
    };
    for (const Case& c : cases) {
        auto item = MakeElement(c.tag, EXIF_ASCII);
        Exif::InitFromBytes(*item, c.tag, EXIF_ASCII, c.text, -1);
        SYSTEMTIME time{};
        ASSERT_EQ(Exif::ParseDateTime(*item, &time), c.result) << c.text;
        if (c.result) {
            EXPECT_EQ(time, c.time) << c.text;
        }
    }
}

TEST(ExifElementTest, ShortTextAndElementText)
{
    char16_t text[16];
    auto orientation = MakeElement(0x0112, EXIF_SHORT);
    Exif::SetShort(*orientation, 0xFFFF);
    // The same 16 bits read differently by tag: 0xFFFF is shown as signed for orientation, giving
    // "-1", and as unsigned for the colour space, giving "65535".
    EXPECT_EQ(Exif::GetShortText(*orientation, text, 16), 1);
    EXPECT_EQ(std::u16string(text), u"-1");
    auto colourSpace = MakeElement(0xA001, EXIF_SHORT);
    Exif::SetShort(*colourSpace, 0xFFFF);
    EXPECT_EQ(Exif::GetShortText(*colourSpace, text, 16), 1);
    EXPECT_EQ(std::u16string(text), u"65535");
    auto speedRef = MakeElement(0xB00C, EXIF_ASCII);
    Exif::SetAscii(*speedRef, u"Km");
    // For this tag just the first letter is given, so "Km" becomes "K".
    EXPECT_EQ(Exif::GetShortText(*speedRef, text, 16), 1);
    EXPECT_EQ(std::u16string(text), u"K");
    auto latitudeRef = MakeElement(0xB001, EXIF_ASCII);
    Exif::SetAscii(*latitudeRef, u"North");
    // A buffer of 4 holds three characters and the terminator, so "North" is cut to "Nor" and the
    // call still succeeds.
    EXPECT_EQ(Exif::GetShortText(*latitudeRef, text, 4), 1);
    EXPECT_EQ(std::u16string(text), u"Nor");
    // A listed tag of another type answers 1 with an empty text; other tags answer 0.
    Exif::SetLong(*orientation, 6);
    EXPECT_EQ(Exif::GetShortText(*orientation, text, 16), 1);
    EXPECT_EQ(std::u16string(text), u"");
    auto make = MakeElement(0x010F, EXIF_ASCII);
    EXPECT_EQ(Exif::GetShortText(*make, text, 16), 0);

    char narrow[16];
    auto rationals = MakeElement(0x0213, EXIF_RATIONAL);
    // Two rationals, 1/2 and 300/1. Index 1 picks the second and index 2 is past the end. "300/1"
    // needs six characters with its terminator, so a buffer of 4 fails and the text is not cut.
    const std::uint32_t pairs[4] = {1, 2, 300, 1};
    Exif::InitFromBytes(*rationals, 0x011A, EXIF_RATIONAL, pairs, 16);
    EXPECT_EQ(Exif::FormatElement(*rationals, narrow, 16, 1), 1);
    EXPECT_STREQ(narrow, "300/1");
    EXPECT_EQ(Exif::FormatElement(*rationals, narrow, 16, 2), 0);
    EXPECT_EQ(Exif::FormatElement(*rationals, narrow, 4, 1), 0);
    EXPECT_EQ(Exif::FormatElement(*make, narrow, 16, 0), 0);
    auto fileSource = MakeElement(0xA300, EXIF_UNDEFINED);
    Exif::SetUndefined(*fileSource, "\x03", 1);
    fileSource->tag = 0xA300;
    EXPECT_EQ(Exif::FormatElement(*fileSource, narrow, 16, 0), 1);
    EXPECT_STREQ(narrow, "3");
    // The stored byte is unchanged; only the tag differs, and that alone makes the element
    // unprintable.
    fileSource->tag = 0x1234;
    EXPECT_EQ(Exif::FormatElement(*fileSource, narrow, 16, 0), 0);
    auto real = MakeElement(0x1000, EXIF_DOUBLE);
    Exif::SetDouble(*real, 0.125);
    EXPECT_EQ(Exif::FormatElement(*real, narrow, 16, 0), 1);
    EXPECT_STREQ(narrow, "0.125");
}

// Returns a bare pointer that the caller must hand on, either to a table through InsertSorted or
// to a chain that FreeExifChain releases.
ExifMetadataItem* NewElement(std::uint16_t tag, std::uint16_t value)
{
    auto* item = static_cast<ExifMetadataItem*>(std::malloc(sizeof(ExifMetadataItem)));
    Exif::Init(*item, tag, EXIF_SHORT);
    Exif::SetShort(*item, value);
    return item;
}

// Follows the next links without taking ownership; a null chain gives an empty list.
std::vector<std::uint16_t> TagsOf(const ExifMetadataItem* chain)
{
    std::vector<std::uint16_t> tags;
    for (; chain != nullptr; chain = chain->next)
        tags.push_back(chain->tag);
    return tags;
}

TEST(ExifMetadataTest, SortedTableFromAndToChains)
{
    ExifMetadataItem* first = NewElement(0xA002, 1);
    first->next = NewElement(0x010F, 2);
    first->next->next = NewElement(0x9003, 3);
    ExifMetadata table(first);
    // The chain is freed before the table is looked at, so the table must hold copies of its
    // elements.
    FreeExifChain(first);
    ASSERT_EQ(table.GetCount(), 3);
    EXPECT_EQ(table.GetAt(0)->tag, 0x010F);
    EXPECT_EQ(table.GetAt(2)->tag, 0xA002);

    const int index = table.InsertSorted(NewElement(0x9003, 4));
    // An equal tag goes behind the one already there: the old 0x9003 with value 3 stays at index 1
    // and the new one lands at 2.
    EXPECT_EQ(index, 2);
    EXPECT_EQ(Values<std::uint16_t>(*table.GetAt(1), 1)[0], 3);
    EXPECT_EQ(table.InsertSorted(NewElement(0x0001, 5)), 0);
    EXPECT_EQ(table.InsertSorted(NewElement(0xFFFF, 6)), 5);

    // Gives a separate chain in descending order, which the caller frees; the table is still used
    // afterwards.
    ExifMetadataItem* chain = table.ToChain();
    EXPECT_EQ(TagsOf(chain), (std::vector<std::uint16_t>{0xFFFF, 0xA002, 0x9003, 0x9003, 0x010F, 0x0001}));
    FreeExifChain(chain);
    // Here the table's own elements are linked, in ascending order. The result is not freed, as
    // the elements still belong to the table.
    EXPECT_EQ(TagsOf(table.LinkItems()), (std::vector<std::uint16_t>{0x0001, 0x010F, 0x9003, 0x9003, 0xA002, 0xFFFF}));

    table.RemoveAt(0);
    // An index past the end removes nothing, so of six elements five remain after both calls.
    table.RemoveAt(99);
    EXPECT_EQ(table.GetCount(), 5);
    EXPECT_EQ(ExifMetadata().ToChain(), nullptr);
    EXPECT_EQ(ExifMetadata().LinkItems(), nullptr);
}

TEST(ExifMetadataTest, FindItemComparesUnsignedSixteenBitTags)
{
    ExifMetadata table;
    EXPECT_EQ(table.FindItem(0x927C), nullptr);
    table.InsertSorted(NewElement(0x927C, 1));
    table.InsertSorted(NewElement(0x0110, 2));
    // 37500 is 0x927C. It sorts behind 0x0110 although it was inserted first, hence index 1; a
    // signed 16-bit comparison would have put it in front.
    EXPECT_EQ(table.FindItem(37500), table.GetAt(1));
    // -28036 has the same low 16 bits as 0x927C but becomes 0xFFFF927C here, and the upper half
    // must not be dropped in the search.
    EXPECT_EQ(table.FindItem(static_cast<std::uint32_t>(-28036)), nullptr);
    EXPECT_EQ(table.FindItem(0x0111), nullptr);
}

TEST(ExifCatalogueTest, LookUps)
{
    EXPECT_EQ(GetExifTagNameId(0x927C), 35042);
    EXPECT_EQ(GetExifTagNameId(0xB01A), 35090);
    EXPECT_EQ(GetExifTagNameId(0xA435), 37827);
    EXPECT_EQ(GetExifTagNameId(0xB01D), 0);
    int group = -5;
    EXPECT_EQ(GetExifTagGroup(0xB005, &group), 1);
    EXPECT_EQ(group, 3);
    EXPECT_EQ(GetExifTagGroup(0x1234, &group), 0);
    EXPECT_EQ(GetExifTagGroupOrNone(0x1234), -1);
    EXPECT_EQ(GetExifTagGroupOrNone(0x9000), 12);
    EXPECT_EQ(GetExifTagFlags(0xA002), 4);
    EXPECT_EQ(GetExifTagFlags(0x010F), 2);
    EXPECT_EQ(GetExifTagFlags(0x0112), 0);
    EXPECT_EQ(IsSummaryExifTag(0xB00D), 1);
    EXPECT_EQ(IsSummaryExifTag(0xB005), 0);

    char16_t name[8] = u"keep";
    LoadExifTagName(nullptr, 0x1234, name, 8);
    // A tag without a catalogue name is shown as its hexadecimal digits, replacing what the buffer
    // held.
    EXPECT_EQ(std::u16string(name), u"1234");
    // Five digits do not fit into four characters, so the name comes out empty rather than
    // shortened to a different tag number.
    LoadExifTagName(nullptr, 0xABCDE, name, 4);
    EXPECT_EQ(std::u16string(name), u"");
    std::u16string untouched = u"keep";
    char16_t groupName[8] = u"keep";
    // Numbers without a group name answer 0 and leave the buffer alone, unlike LoadExifTagName,
    // which overwrites it.
    for (int noName : {7, 11, -1, 13})
        EXPECT_EQ(GetExifGroupName(nullptr, noName, groupName, 8), 0);
    EXPECT_EQ(std::u16string(groupName), untouched);
}

} // namespace
