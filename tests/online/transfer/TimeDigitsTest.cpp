/*
 * Checks that a FILETIME is formatted as fourteen digits, yyyymmddhhmmss, and that such digits are
 * parsed back. The parsing cases hold no expected FILETIME: the parsed time is formatted again and
 * the digits are compared, so they rely on FormatTimeDigits being right. The last test covers the
 * local-time form made from a count of seconds.
 */
#include "metadata/TimeDigits.h"
#include "platform/base/TimeConv.h"

#include <gtest/gtest.h>

namespace {

FILETIME At(WORD year, WORD month, WORD day, WORD hour, WORD minute, WORD second)
{
    SYSTEMTIME st{};
    st.wYear = year;
    st.wMonth = month;
    st.wDay = day;
    st.wHour = hour;
    st.wMinute = minute;
    st.wSecond = second;
    FILETIME time{};
    EXPECT_TRUE(SystemTimeToFileTime(&st, &time));
    return time;
}

TEST(TimeDigits, FormatsTheCalendarFields)
{
    CString text;
    ASSERT_TRUE(FormatTimeDigits(At(2009, 3, 7, 14, 5, 9), text));
    EXPECT_EQ(text, CString(u"20090307140509"));
}

TEST(TimeDigits, ParsesWithTheFieldRulesAndNormalisesThroughTheCalendar)
{
    // A field out of its range falls back to a default and leaves the other fields alone: month 13
    // becomes 01 and the year stays 2009. A day within 1 to 31 that the month lacks is carried on
    // instead: February 2009 has 28 days, so the 31st becomes 3 March.
    struct Case {
        const char16_t* text;
        const char16_t* digits; // what the resulting time formats back to; null: refused
    } const cases[] = {
        {u"20090307140509", u"20090307140509"},
        {u"20090231120000", u"20090303120000"}, // 31 February of a common year
        {u"18000101000000", u"20000101000000"}, // year outside 1970-3000
        {u"20091301000000", u"20090101000000"}, // month 13
        {u"20090100000000", u"20090101000000"}, // day 0
        {u"20090101246061", u"20090101000000"}, // hour, minute and second too large
        {u"2009010100000", nullptr},
        {u"2009010100000x", nullptr},
        {u"", nullptr},
    };
    for (const Case& c : cases) {
        FILETIME time{};
        const bool ok = TimeDigitsToFileTime(c.text, time);
        ASSERT_EQ(ok, c.digits != nullptr) << CString(c.text).ToUtf8();
        if (!ok)
            continue;
        CString back;
        ASSERT_TRUE(FormatTimeDigits(time, back));
        EXPECT_EQ(back, CString(c.digits)) << CString(c.text).ToUtf8();
    }
}

TEST(TimeDigits, LocalDigitsOfATimeValue)
{
    const CString text = FormatLocalTimeDigits(1'000'000'000);
    ASSERT_EQ(text.GetLength(), 14);
    EXPECT_EQ(text.Left(3), CString(u"200")); // September 2001 in every time zone
}

} // namespace
