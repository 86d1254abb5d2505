/*
 * Compares formatted numbers, sizes, dates, times and decimals with expected texts for two
 * hand-built locales, then covers named system locales, SYSTEMTIME helpers and UTF-8 conversions.
 * The formatters read a shared user locale, so tables with an English and a German column call
 * SetUserLocale before each comparison. The fixture restores English before each of its tests and
 * unloads the language bundle afterwards. Plain TEST cases get no such reset, so the clipboard
 * test sets its locale itself.
 */
#include "core/LocaleFormat.h"

#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>

using orquil::locale::LocaleData;

namespace {

// Only the names are assigned. Separators, patterns and grouping keep the defaults of LocaleData,
// so the English expectations such as "1,000" and "7/4/2013 8:30:05 AM" also pin those defaults.
LocaleData English()
{
    LocaleData data;
    data.monthNames = {u"January", u"February", u"March",     u"April",   u"May",      u"June",
                       u"July",    u"August",   u"September", u"October", u"November", u"December"};
    data.abbreviatedMonthNames = {u"Jan", u"Feb", u"Mar", u"Apr", u"May", u"Jun",
                                  u"Jul", u"Aug", u"Sep", u"Oct", u"Nov", u"Dec"};
    data.dayNames = {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"};
    data.abbreviatedDayNames = {u"Sun", u"Mon", u"Tue", u"Wed", u"Thu", u"Fri", u"Sat"};
    return data;
}

// Month and day names stay English, which does no harm here because the German texts expected
// below are purely numeric.
LocaleData German()
{
    LocaleData data = English();
    data.decimalSeparator = u",";
    data.thousandSeparator = u".";
    data.shortDatePattern = u"dd.MM.yyyy";
    data.timePattern = u"HH:mm:ss";
    return data;
}

// wDayOfWeek and wMilliseconds are not assigned. The clipboard test, whose byte block includes
// both, sets them after the call.
SYSTEMTIME Time(WORD y, WORD mo, WORD d, WORD h, WORD mi, WORD s)
{
    SYSTEMTIME t;
    t.wYear = y, t.wMonth = mo, t.wDay = d, t.wHour = h, t.wMinute = mi, t.wSecond = s;
    return t;
}

class LocaleFormat : public ::testing::Test {
protected:
    void SetUp() override { orquil::locale::SetUserLocale(English()); }
    // Runs after tests that loaded no bundle too, and a second time after the file size test,
    // which unloads the bundle itself.
    void TearDown() override { orquil::lang::UnloadBundle(); }
};

TEST_F(LocaleFormat, GroupsNumbers)
{
    struct Case {
        std::int64_t value;
        const char16_t* english;
        const char16_t* german;
    };
    const Case cases[] = {
        {0, u"0", u"0"},
        {999, u"999", u"999"},
        {1000, u"1,000", u"1.000"},
        {-1234567, u"-1,234,567", u"-1.234.567"},
        {1000000000, u"1,000,000,000", u"1.000.000.000"},
        {INT64_MAX, u"9,223,372,036,854,775,807", u"9.223.372.036.854.775.807"},
    };
    for (const Case& c : cases) {
        orquil::locale::SetUserLocale(English());
        EXPECT_EQ(FormatNumberGrouped(c.value), c.english);
        orquil::locale::SetUserLocale(German());
        EXPECT_EQ(FormatNumberGrouped(c.value), c.german);
    }
    orquil::locale::SetUserLocale(English());
    // The magnitude 2147483648 does not fit in an int, so the sign cannot be dropped by negating
    // the value as an int.
    EXPECT_EQ(FormatIntGrouped(INT_MIN), u"-2,147,483,648");
    LocaleData odd = English();
    // Negative order 0 wraps the number in parentheses instead of writing a minus sign, and
    // grouping 0 turns separators off: -1234 becomes "(1234)", not "(1,234)".
    odd.negativeOrder = 0;
    odd.grouping = 0;
    orquil::locale::SetUserLocale(odd);
    EXPECT_EQ(FormatIntGrouped(-1234), u"(1234)");
}

TEST_F(LocaleFormat, FileSizesWithUnitsFromTheBundle)
{
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_TEST_BUNDLE));
    const HINSTANCE module = orquil::lang::GetResourceHandle();
    struct Case {
        std::uint64_t size;
        const char16_t* english;
        const char16_t* german;
    };
    // Units change at 1000 but divide by 1024. So 1000 bytes are 0.98 KB and show as "1.0 KB",
    // 1023999 bytes are 999.999 KB and round to "1000.0 KB", and 1024000 bytes are exactly 1000 KB
    // and move on to "1.0 MB". GB is the largest unit, and its number is not grouped, as 2^50
    // bytes show.
    const Case cases[] = {
        {0, u"0 bytes", u"0 bytes"},
        {999, u"999 bytes", u"999 bytes"},
        {1000, u"1.0 KB", u"1,0 KB"},
        {1023999, u"1000.0 KB", u"1000,0 KB"},
        {1024000, u"1.0 MB", u"1,0 MB"},
        {1048575999, u"1000.0 MB", u"1000,0 MB"},
        {1048576000, u"1.0 GB", u"1,0 GB"},
        {5ull << 30, u"5.0 GB", u"5,0 GB"},
        {1ull << 50, u"1048576.0 GB", u"1048576,0 GB"},
    };
    for (const Case& c : cases) {
        orquil::locale::SetUserLocale(English());
        EXPECT_EQ(FormatFileSizeShort(module, c.size), c.english) << c.size;
        orquil::locale::SetUserLocale(German());
        EXPECT_EQ(FormatFileSizeShort(module, c.size), c.german) << c.size;
    }
    orquil::lang::UnloadBundle();
    EXPECT_EQ(FormatFileSizeShort(nullptr, 999), u"999") << "no unit text, no space";
}

TEST_F(LocaleFormat, DatesAndTimes)
{
    struct Case {
        SYSTEMTIME time;
        bool date, time_;
        const char16_t* english;
        const char16_t* german;
    };
    // Noon stays 12 on the 12-hour clock, and with both flags off the result is an empty text
    // rather than a lone separator.
    const Case cases[] = {
        {Time(2013, 7, 4, 8, 30, 5), true, true, u"7/4/2013 8:30:05 AM", u"04.07.2013 08:30:05"},
        {Time(2013, 12, 31, 0, 0, 0), true, false, u"12/31/2013", u"31.12.2013"},
        {Time(2013, 12, 31, 12, 5, 9), false, true, u"12:05:09 PM", u"12:05:09"},
        {Time(2013, 12, 31, 23, 59, 59), false, true, u"11:59:59 PM", u"23:59:59"},
        {Time(2013, 1, 1, 0, 0, 0), false, false, u"", u""},
    };
    for (const Case& c : cases) {
        orquil::locale::SetUserLocale(English());
        EXPECT_EQ(FormatDateTimeLocal(c.time, c.date, c.time_), c.english);
        orquil::locale::SetUserLocale(German());
        EXPECT_EQ(FormatDateTimeLocal(c.time, c.date, c.time_), c.german);
    }
    // The last turn of the loop left the German locale set, and these two patterns depend on it.
    EXPECT_EQ(GetLocaleDateTimePattern(true, true), u"dd.MM.yyyy HH:mm:ss");
    EXPECT_EQ(GetLocaleDateTimePattern(false, true), u"HH:mm:ss");

    const LocaleData english = English();
    const SYSTEMTIME t = Time(2013, 7, 4, 8, 30, 5);
    struct Picture {
        const char16_t* picture;
        const char16_t* text;
    };
    // Time() assigns no weekday, so "Thursday" has to be worked out from year, month and day.
    // Quoted parts are copied literally and a doubled quote inside them gives one apostrophe. The
    // era "gg" produces nothing, but the space after it stays.
    const Picture pictures[] = {
        {u"dddd, MMMM d, yyyy", u"Thursday, July 4, 2013"},
        {u"ddd MMM yy", u"Thu Jul 13"},
        {u"yyyy'年'M'月'", u"2013年7月"},
        {u"'It''s' d", u"It's 4"},
        {u"gg yyyy", u" 2013"},
    };
    for (const Picture& p : pictures)
        EXPECT_EQ(orquil::locale::FormatDatePicture(english, p.picture, t), p.text);
    // "hh" pads 8 to "08", and a single "t" takes just the first letter of "AM".
    EXPECT_EQ(orquil::locale::FormatTimePicture(english, u"hh:mm t", t), u"08:30 A");
}

TEST_F(LocaleFormat, FileTimesShowInLocalTime)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // With TZ set to UTC and reread by tzset, local time equals the stored time, so the expected
    // hour does not depend on the machine. The setting is not put back afterwards.
    FILETIME file;
    const SYSTEMTIME utc = Time(2013, 7, 4, 8, 30, 5);
    ASSERT_TRUE(::SystemTimeToFileTime(&utc, &file));
    EXPECT_EQ(FormatFileTimeLocal(file, true, true), u"7/4/2013 8:30:05 AM");
    // The high half sets the top bit of the 64-bit time, which is out of range for conversion, and
    // the result is an empty text.
    EXPECT_EQ(FormatFileTimeLocal(FILETIME{0, 0x80000000u}, true, true), u"");
}

TEST_F(LocaleFormat, ParsesAndFormatsDecimals)
{
    orquil::locale::SetUserLocale(German());
    struct Case {
        std::u16string text;
        double value;
    };
    // Leading spaces are skipped, parsing stops at the first character that cannot belong to the
    // number, and text without a number gives 0. The last case expects 0.1 rounded to float, so
    // the value passes through float precision; 0.5 or 2.25 would not show that, being exact in
    // both types.
    const Case cases[] = {{u"0,5", 0.5},
                          {u" 2,25xyz", 2.25},
                          {u"-3", -3},
                          {u"+1,5", 1.5},
                          {u"abc", 0},
                          {u"", 0},
                          {u"0,1", static_cast<float>(0.1)}};
    // Each case is copied because ParseLocaleNumber writes into the string it is given.
    for (Case c : cases)
        EXPECT_EQ(ParseLocaleNumber(c.text), c.value);
    std::u16string changed = u"1,5,7";
    ParseLocaleNumber(changed);
    EXPECT_EQ(changed, u"1.5,7") << "only the first separator is replaced, in place";

    // The second argument counts significant digits, not decimals: trailing zeros are dropped, and
    // 12345.678 with three digits needs an exponent.
    EXPECT_EQ(FormatDoubleLocale(1.5, 3), u"1,5");
    EXPECT_EQ(FormatDoubleLocale(12345.678, 3), u"1,23e+04");
    EXPECT_EQ(FormatDoubleLocale(100, 5), u"100");
    orquil::locale::SetUserLocale(English());
    EXPECT_EQ(FormatDoubleLocale(2.0 / 3, 4), u"0.6667");
}

TEST_F(LocaleFormat, LocaleDataComesFromTheNamedLocale)
{
    const LocaleData german = orquil::locale::LocaleDataFor("de_DE");
    EXPECT_EQ(german.decimalSeparator, u",");
    EXPECT_EQ(german.thousandSeparator, u".");
    EXPECT_EQ(german.grouping, 3);
    EXPECT_EQ(german.monthNames[6], u"Juli");
    EXPECT_EQ(german.dayNames[0], u"Sonntag");
    EXPECT_EQ(german.timePattern.find(u't'), std::u16string::npos) << "a 24-hour clock";
    const LocaleData american = orquil::locale::LocaleDataFor("en_US");
    EXPECT_NE(american.timePattern.find(u"tt"), std::u16string::npos);
    EXPECT_EQ(american.timePattern.find(u'H'), std::u16string::npos);
    EXPECT_EQ(american.decimalSeparator, u".");
}

TEST(SystemTimes, ValidityComparisonAndExif)
{
    struct Case {
        SYSTEMTIME time;
        bool valid;
    };
    // Years 1701 to 2399 are accepted. Month 0 and day 0 pass while month 13 and day 32 fail, so
    // this is a range check on the fields, not proof of a real calendar date.
    const Case cases[] = {{Time(1700, 1, 1, 0, 0, 0), false},  {Time(1701, 1, 1, 0, 0, 0), true},
                          {Time(2013, 13, 1, 0, 0, 0), false}, {Time(2399, 12, 31, 0, 0, 0), true},
                          {Time(2400, 1, 1, 0, 0, 0), false},  {Time(2013, 0, 0, 0, 0, 0), true},
                          {Time(2013, 1, 32, 0, 0, 0), false}};
    for (const Case& c : cases)
        EXPECT_EQ(IsValidSystemTime(c.time), c.valid) << c.time.wYear << '-' << c.time.wMonth << '-' << c.time.wDay;

    EXPECT_EQ(CompareSystemTimes(Time(2013, 5, 1, 0, 0, 0), Time(2013, 4, 30, 23, 59, 59)), 1);
    EXPECT_EQ(CompareSystemTimes(Time(2013, 5, 1, 0, 0, 0), Time(2013, 5, 1, 0, 0, 0)), 0);
    EXPECT_EQ(CompareSystemTimes(Time(2012, 5, 1, 0, 0, 0), Time(2013, 5, 1, 0, 0, 0)), -1);
    // The low 32 bits of this value are zero, so both halves have to be looked at.
    EXPECT_TRUE(IsFileTimeNonZero(1ull << 32));
    EXPECT_TRUE(IsFileTimeNonZero(1));
    EXPECT_FALSE(IsFileTimeNonZero(0));
    EXPECT_EQ(FormatExifDateTime(Time(2013, 7, 4, 8, 30, 5)), u"2013:07:04 08:30:05");
}

TEST(SystemTimes, ClipboardBlockIsTheSixteenBytesOfTheStructure)
{
    SYSTEMTIME t = Time(2013, 7, 4, 8, 30, 5);
    t.wDayOfWeek = 4;
    t.wMilliseconds = 250;
    const auto bytes = SystemTimeToClipboardBytes(t);
    // Eight little-endian 16-bit fields, with the weekday between month and day: 2013 is 0x07DD
    // and is stored as DD 07, and 250 milliseconds are FA 00.
    const unsigned char expected[16] = {0xDD, 0x07, 7, 0, 4, 0, 4, 0, 8, 0, 30, 0, 5, 0, 0xFA, 0};
    EXPECT_EQ(std::memcmp(bytes.data(), expected, 16), 0);
    EXPECT_EQ(SystemTimeFromClipboardBytes(bytes), t);
    EXPECT_EQ(SystemTimeFromClipboardBytes(std::span(bytes).first(15)), std::nullopt);
    // Encoding does not check the year; decoding refuses 1600 because it lies below 1701.
    auto invalid = SystemTimeToClipboardBytes(Time(1600, 1, 1, 0, 0, 0));
    EXPECT_EQ(SystemTimeFromClipboardBytes(invalid), std::nullopt);
    orquil::locale::SetUserLocale(German());
    EXPECT_EQ(FormatSystemTimeForClipboard(t), u"04.07.2013 08:30:05");
}

TEST(Utf8Conversions, AllocatedAndCallerBuffers)
{
    std::unique_ptr<char[]> narrow;
    // The count includes the terminating null: one byte for "a", two for "ñ" and one more make 4.
    // That is why the three-byte buffer below is refused with 0.
    EXPECT_EQ(WideToUtf8Alloc(u"añ", narrow), 4);
    EXPECT_STREQ(narrow.get(), "a\xc3\xb1");
    // Null input also clears the pointer, which still held the previous result.
    EXPECT_EQ(WideToUtf8Alloc(nullptr, narrow), 0);
    EXPECT_EQ(narrow, nullptr);
    char small[3];
    EXPECT_EQ(WideToUtf8Alloc(u"añ", std::span(small)), 0);
    char room[8];
    EXPECT_EQ(WideToUtf8Alloc(u"añ", std::span(room)), 4);

    std::unique_ptr<char16_t[]> wide;
    EXPECT_EQ(Utf8ToWideAlloc("a\xc3\xb1", wide), 3);
    EXPECT_EQ(std::u16string(wide.get()), u"añ");
    EXPECT_EQ(Utf8ToWideAlloc("\xff", wide), 2) << "a bad byte becomes one replacement character";
    char16_t two[2];
    EXPECT_EQ(Utf8ToWideAlloc("ab", std::span(two)), 0);
    EXPECT_EQ(GetUserDefaultCharset(), 0);
}

} // namespace
