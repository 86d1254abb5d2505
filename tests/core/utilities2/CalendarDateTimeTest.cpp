/*
 * Checks calendar arithmetic, text form, comparison and system time conversion for a date and time
 * with separate fields, along with the time span used to move it. Dates are mostly tested through
 * tables that pair an input with its expected fields. The fields may hold values that are no real
 * date, and the tests settle what happens then: arithmetic still ends, conversion to file time
 * fails, and conversion to system time copies the fields.
 */
#include "core/CalendarDateTime.h"

#include <gtest/gtest.h>

#include <ctime>

// GoogleTest finds this printer by the namespace of its argument, so it stands outside the unnamed
// namespace, beside the type. Inside, failures would print raw bytes instead of fields.
void PrintTo(const CalendarDateTime& d, std::ostream* os)
{
    *os << d.m_year << '-' << d.m_month << '-' << d.m_day << ' ' << d.m_hour << ':' << d.m_minute << ':' << d.m_second;
}

namespace {

using DT = CalendarDateTime;
using Span = CalendarTimeSpan;

TEST(CalendarDateTime, DaysInMonth)
{
    struct Case {
        int year, month, days;
    };
    // The Gregorian rule decides February: 2000 divides by 400 and has 29 days, 1900 divides by
    // 100 only and has 28. A month outside 1 to 12 gives -1.
    const Case cases[] = {{2000, 2, 29}, {1900, 2, 28}, {2012, 2, 29},  {2013, 2, 28}, {2013, 13, -1},
                          {2013, 0, -1}, {2013, 4, 30}, {2013, 12, 31}, {2013, 1, 31}};
    for (const Case& c : cases)
        EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << '-' << c.month;
}

TEST(CalendarDateTime, ArithmeticCarriesAcrossMonthsAndYears)
{
    struct Case {
        DT start;
        Span span;
        bool add;
        DT expected;
    };
    // The rows cross a month, a year or a leap day in both directions. A span of 146097 days is
    // 400 Gregorian years, so twice that leads from 2000 to 2800 on the same day. A span may also
    // hold all its time in one field: 86400 * 2 seconds take 1 March 2013 back two days to 27
    // February.
    const Case cases[] = {
        {DT(2013, 1, 31, 23, 59, 59), Span(0, 0, 0, 1), true, DT(2013, 2, 1, 0, 0, 0)},
        {DT(2013, 12, 31, 0, 0, 0), Span(1, 0, 0, 0), true, DT(2014, 1, 1, 0, 0, 0)},
        {DT(2012, 2, 28, 12, 0, 0), Span(0, 12, 0, 0), true, DT(2012, 2, 29, 0, 0, 0)},
        {DT(2013, 1, 1, 0, 0, 0), Span(365, 0, 0, 0), true, DT(2014, 1, 1, 0, 0, 0)},
        {DT(2000, 1, 1, 0, 0, 0), Span(146097 * 2, 0, 0, 0), true, DT(2800, 1, 1, 0, 0, 0)},
        {DT(2012, 3, 1, 0, 0, 0), Span(1, 0, 0, 0), false, DT(2012, 2, 29, 0, 0, 0)},
        {DT(2013, 1, 1, 0, 0, 0), Span(0, 0, 0, 1), false, DT(2012, 12, 31, 23, 59, 59)},
        {DT(2013, 3, 1, 0, 0, 0), Span(0, 0, 0, 86400 * 2), false, DT(2013, 2, 27, 0, 0, 0)},
        {DT(2800, 1, 1, 0, 0, 0), Span(146097 * 2, 0, 0, 0), false, DT(2000, 1, 1, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        DT result = c.add ? c.start + c.span : c.start - c.span;
        EXPECT_EQ(result, c.expected);
        // The in-place operators must agree with the plain ones and also return the changed value,
        // so both are checked.
        DT inPlace = c.start;
        EXPECT_EQ(c.add ? (inPlace += c.span) : (inPlace -= c.span), c.expected);
        EXPECT_EQ(inPlace, c.expected);
    }
}

// A value that is not a date (all zero, as made by default) still finishes arithmetic.
TEST(CalendarDateTime, ArithmeticOnOutOfRangeMonthsEnds)
{
    DT zero;
    DT later = zero + Span(0, 0, 0, 1);
    EXPECT_EQ(later.m_second, 1);
    EXPECT_GE(later.m_month, 1);
    EXPECT_LE(later.m_month, 12);
    // Month 14 of 2013 counts on into the next year as February 2014, and one day before its first
    // is 31 January 2014.
    DT earlier = DT(2013, 14, 1, 0, 0, 0) - Span(1, 0, 0, 0);
    EXPECT_EQ(earlier, DT(2014, 1, 31, 0, 0, 0));
}

TEST(CalendarDateTime, ParseAndFormat)
{
    DT value;
    // The form is fourteen digits without separators: four for the year, then two each for month,
    // day, hour, minute and second.
    ASSERT_TRUE(value.Parse(u"20130704083005"));
    EXPECT_EQ(value, DT(2013, 7, 4, 8, 30, 5));
    EXPECT_EQ(value.Format(), u"20130704083005");
    EXPECT_EQ(DT().Format(), u"00000000000000");
    ASSERT_TRUE(value.Parse(u"19991231235959  "));
    EXPECT_EQ(value, DT(1999, 12, 31, 23, 59, 59)) << "padding after the digits is ignored";

    const std::u16string_view refused[] = {
        u"", u"2013070408300", u"2013-07-04 08:30", u"2013070408300x", u" 20130704083005", u"\uff12013070408300"};
    for (std::u16string_view text : refused) {
        // Six different field values make even a partly stored result visible: a refused text must
        // leave all of them alone.
        DT unchanged(1, 2, 3, 4, 5, 6);
        EXPECT_FALSE(unchanged.Parse(text));
        EXPECT_EQ(unchanged, DT(1, 2, 3, 4, 5, 6));
    }
}

TEST(CalendarDateTime, ComparesOnTheFirstDifferingField)
{
    // April has the larger day, hour, minute and second, yet comes first, because the month is
    // compared before them.
    const DT may(2013, 5, 1, 0, 0, 0);
    const DT april(2013, 4, 30, 23, 59, 59);
    EXPECT_GT(may, april);
    EXPECT_FALSE(may < april);
    EXPECT_GE(may, may);
    EXPECT_LE(april, may);
    EXPECT_NE(may, april);
}

TEST(CalendarDateTime, SystemAndFileTimes)
{
    const DT value(2013, 7, 4, 8, 30, 5);
    SYSTEMTIME system;
    value.ToSystemTime(system);
    EXPECT_EQ(system.wYear, 2013);
    // SYSTEMTIME counts weekdays from Sunday as 0.
    EXPECT_EQ(system.wDayOfWeek, 4) << "a Thursday";
    EXPECT_EQ(system.wMilliseconds, 0);

    FILETIME file;
    ASSERT_TRUE(value.ToFileTime(file));
    const std::uint64_t ticks = (std::uint64_t{file.dwHighDateTime} << 32) | file.dwLowDateTime;
    // A FILETIME counts 100-nanosecond ticks from 1601. 1372926605 is the Unix time of the value,
    // 11644473600 the seconds between 1601 and 1970, and ten million ticks make a second.
    EXPECT_EQ(ticks, (1372926605ull + 11644473600ull) * 10000000ull);
    DT back;
    back.FromFileTime(file);
    EXPECT_EQ(back, value);

    DT invalid(2013, 2, 30, 0, 0, 0);
    EXPECT_FALSE(invalid.ToFileTime(file));
    // SYSTEMTIME fields have 16 bits, where 65537 would turn into 1, or January. The range
    // therefore has to be checked before the value is narrowed.
    EXPECT_FALSE(DT(2013, 65537, 1, 0, 0, 0).ToFileTime(file)) << "no wrap into a valid month";
    EXPECT_FALSE(DT(2013, 1, 1, 24, 0, 0).ToFileTime(file));
    // This conversion does not refuse 30 February: the day is copied as it is and the weekday is
    // 0, which is also the number for Sunday.
    invalid.ToSystemTime(system);
    EXPECT_EQ(system.wDay, 30);
    EXPECT_EQ(system.wDayOfWeek, 0);

    EXPECT_EQ(DayOfWeekOfFirst(2013, 7), 1) << "1 July 2013 was a Monday";
    EXPECT_EQ(DayOfWeekOfFirst(2000, 1), 6);
}

TEST(CalendarDateTime, NowIsUtc)
{
    DT now;
    now.SetToNow();
    const std::time_t t = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&t, &utc);
    EXPECT_EQ(now.m_year, utc.tm_year + 1900);
    EXPECT_GE(now.m_month, 1);
}

TEST(CalendarTimeSpan, CarriesAndBorrows)
{
    EXPECT_EQ(Span(0, 23, 59, 59) + Span(0, 0, 0, 1), Span(1, 0, 0, 0));
    // Days do not go below zero. Taking a second from an empty span borrows down to 23:59:59 and
    // leaves the days at 0, so the result is no negative span.
    EXPECT_EQ(Span(0, 0, 0, 0) - Span(0, 0, 0, 1), Span(0, 23, 59, 59));
    EXPECT_EQ(Span(2, 0, 0, 0) - Span(0, 0, 0, 1), Span(1, 23, 59, 59));
    // Adding an empty span still normalizes the fields: 130 seconds are 2 minutes 10, the
    // resulting 72 minutes are 1 hour 12, and the hours become 11.
    EXPECT_EQ(Span(1, 10, 70, 130) + Span(0, 0, 0, 0), Span(1, 11, 12, 10));
    Span s(0, 0, 0, 30);
    s += Span(0, 0, 0, 45);
    EXPECT_EQ(s, Span(0, 0, 1, 15));
    s -= Span(0, 0, 2, 0);
    // 1:15 less 2:00 is 45 seconds below zero, which wraps to 23:59:15 of the same day count.
    EXPECT_EQ(s, Span(0, 23, 59, 15));
}

} // namespace
