// The selection set: merging, subtracting, containment and the browse scope's ranges.

#include "browser/calendar/CalendarOptionTime.h"
#include "browser/calendar/CalendarRange.h"
#include "platform/base/TimeConv.h"

#include <gtest/gtest.h>

namespace {

// Whole days, both ends included: Days(5, 5, 5) runs from 00:00:00 to 23:59:59 on 5 May.
// Neighbouring days are therefore one second apart, which merging treats as touching.
CalendarRange Days(int month, int first, int last, int year = 2013)
{
    return CalendarRange(CalendarDateTime(year, month, first, 0, 0, 0), CalendarDateTime(year, month, last, 23, 59, 59));
}

// Ranges come out in the order they have in the set, so the expected texts pin the order too. Year
// and time of day are left out; tests that depend on those compare the fields.
std::string Describe(const CalendarRangeSet& set)
{
    std::string text;
    for (const CalendarRange& r : set)
        text += "[" + std::to_string(r.start.m_month) + "/" + std::to_string(r.start.m_day) + "-" +
                std::to_string(r.end.m_month) + "/" + std::to_string(r.end.m_day) + "]";
    return text;
}

TEST(CalendarRangeSet, MergePassesJoinOverlappingEnclosingAndAdjacentDays)
{
    struct Case {
        const char* name;
        CalendarRangeSet set;
        std::vector<std::string> afterEachPass;
    };
    // In the two-pass case 1-5 misses 7-8 but joins 5-10, giving 1-10 beside an untouched 7-8. The
    // second pass swallows 7-8, and the third shows that a merged set stays as it is.
    const Case cases[] = {
        {"one range stays", {Days(5, 5, 5)}, {"[5/5-5/5]"}},
        {"next days touch", {Days(5, 5, 5), Days(5, 6, 6)}, {"[5/5-5/6]"}},
        {"a gap of a day stays", {Days(5, 5, 5), Days(5, 7, 7)}, {"[5/5-5/5][5/7-5/7]", "[5/5-5/5][5/7-5/7]"}},
        {"a later range encloses", {Days(5, 5, 5), Days(5, 1, 10)}, {"[5/1-5/10]"}},
        {"the earlier range is first", {Days(5, 6, 6), Days(5, 5, 5)}, {"[5/5-5/6]"}},
        {"two passes", {Days(5, 1, 5), Days(5, 7, 8), Days(5, 5, 10)}, {"[5/1-5/10][5/7-5/8]", "[5/1-5/10]", "[5/1-5/10]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarRangeSet set = c.set;
        for (const std::string& expected : c.afterEachPass) {
            MergeRanges(set);
            EXPECT_EQ(Describe(set), expected);
        }
    }
}

TEST(CalendarRangeSet, LastDayOfAYearAndFirstOfTheNextMerge)
{
    // Given latest first, so the join has to take its start from the second range. The years are
    // checked by field because Describe drops them.
    CalendarRangeSet set{Days(1, 1, 1, 2014), Days(12, 31, 31, 2013)};
    MergeRangesFully(set);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set[0].start, CalendarDateTime(2013, 12, 31, 0, 0, 0));
    EXPECT_EQ(set[0].end, CalendarDateTime(2014, 1, 1, 23, 59, 59));
}

TEST(CalendarRangeSet, SubtractCutsSplitsAndRemoves)
{
    struct Case {
        const char* name;
        CalendarRangeSet set;
        CalendarRange span;
        std::string expected;
    };
    // This span shares just the last second of 10 May with the range 1-10, and the tenth stays in
    // the result.
    const CalendarRange lastSecondOf10(CalendarDateTime(2013, 5, 10, 23, 59, 59), CalendarDateTime(2013, 5, 12, 0, 0, 0));
    // What is left keeps whole days: taking out 5 May leaves 1-4 and 6-10, the later part first. A
    // span that covers a range removes it, and one that overlaps an end moves that end to the day
    // beside the span.
    const Case cases[] = {
        {"a day out of the middle, later part first", {Days(5, 1, 10)}, Days(5, 5, 5), "[5/6-5/10][5/1-5/4]"},
        {"the tail", {Days(5, 1, 10)}, Days(5, 8, 12), "[5/1-5/7]"},
        {"the head", {Days(5, 5, 10)}, Days(5, 1, 6), "[5/7-5/10]"},
        {"the same span", {Days(5, 1, 10)}, Days(5, 1, 10), ""},
        {"several covered", {Days(5, 2, 3), Days(5, 6, 7), Days(6, 1, 1)}, Days(5, 1, 31), "[6/1-6/1]"},
        {"beginning at the last second", {Days(5, 1, 10)}, lastSecondOf10, "[5/1-5/10]"},
        {"outside", {Days(5, 1, 10)}, Days(6, 1, 10), "[5/1-5/10]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarRangeSet set = c.set;
        SubtractRange(set, c.span);
        EXPECT_EQ(Describe(set), c.expected);
    }
}

TEST(CalendarRangeSet, ClippingToTheDatedSpanDropsRangesOutsideAndCutsThoseAcrossAnEnd)
{
    const auto years = [](int first, int last) {
        return CalendarRange(CalendarDateTime(first, 1, 1, 0, 0, 0), CalendarDateTime(last, 12, 31, 23, 59, 59));
    };
    // Describe leaves out the year, and these ranges differ mainly by it.
    const auto describe = [](const CalendarRangeSet& set) {
        std::string text;
        for (const CalendarRange& r : set)
            text += "[" + std::to_string(r.start.m_year) + "/" + std::to_string(r.start.m_month) + "/" +
                    std::to_string(r.start.m_day) + "-" + std::to_string(r.end.m_year) + "/" +
                    std::to_string(r.end.m_month) + "/" + std::to_string(r.end.m_day) + "]";
        return text;
    };
    struct Case {
        const char* name;
        CalendarRangeSet set;
        std::string expected;
    };
    // The catalogue's items are dated from 1 March 2004 to 30 September 2010.
    const CalendarDateTime first(2004, 3, 1, 8, 0, 0);
    const CalendarDateTime last(2010, 9, 30, 18, 0, 0);
    // Ranges wholly outside go, even several in a row and one inside another; a range across an
    // end is cut there, so 2003-2005 begins on 1 March 2004.
    const Case cases[] = {
        {"before, inside, after", {years(2001, 2001), years(2005, 2006), years(2020, 2020)}, "[2005/1/1-2006/12/31]"},
        {"across both ends", {years(2000, 2015)}, "[2004/3/1-2010/9/30]"},
        {"across the first end only", {years(2003, 2005)}, "[2004/3/1-2005/12/31]"},
        {"a range after the data holding another", {years(2012, 2014), years(2013, 2013), years(2007, 2007)},
         "[2007/1/1-2007/12/31]"},
        {"nothing inside", {years(1990, 1991), years(2030, 2031)}, ""},
        {"empty", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CalendarRangeSet set = c.set;
        ClipRangesToSpan(set, first, last);
        EXPECT_EQ(describe(set), c.expected);
    }
    // The texts above stop at the day. This checks the time too: the cut falls at 08:00:00 on the
    // first day and 18:00:00 on the last.
    CalendarRangeSet cut{years(2000, 2015)};
    ClipRangesToSpan(cut, first, last);
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0], CalendarRange(first, last)); // cut at the dated seconds themselves
}

TEST(CalendarRangeSet, ContainsEverySecondFromStartToEndInEitherOrder)
{
    const CalendarRange forward = Days(5, 3, 5);
    // Start and end are swapped, as in a selection made backwards; Contains has to give the same
    // answers.
    const CalendarRange backward(forward.end, forward.start);
    for (const CalendarRange& r : {forward, backward}) {
        EXPECT_FALSE(r.Contains(CalendarDateTime(2013, 5, 2, 23, 59, 59)));
        EXPECT_TRUE(r.Contains(CalendarDateTime(2013, 5, 3, 0, 0, 0)));
        EXPECT_TRUE(r.Contains(CalendarDateTime(2013, 5, 5, 23, 59, 59)));
        EXPECT_FALSE(r.Contains(CalendarDateTime(2013, 5, 6, 0, 0, 0)));
    }
    EXPECT_TRUE(ContainsDate({Days(1, 1, 1), forward}, CalendarDateTime(2013, 5, 4, 12, 0, 0)));
    EXPECT_FALSE(ContainsDate({}, CalendarDateTime(2013, 5, 4, 12, 0, 0)));
}

TEST(CalendarRangeSet, InsertKeepsMouseBuiltSelectionsOrdered)
{
    // Put in as 9, 1, 5 and read back as 1, 5, 9: the place is found by date. The days between
    // them are free, so nothing merges.
    CalendarRangeSet set;
    InsertRangeOrdered(set, Days(5, 9, 9));
    InsertRangeOrdered(set, Days(5, 1, 1));
    InsertRangeOrdered(set, Days(5, 5, 5));
    EXPECT_EQ(Describe(set), "[5/1-5/1][5/5-5/5][5/9-5/9]");
}

TEST(CalendarScopeRanges, FieldsBecomeCatalogueTimesWithoutATimeZoneShiftAndBack)
{
    const CalendarRangeSet set{Days(5, 3, 5)};
    const auto table = ToScopeRanges(set);
    ASSERT_EQ(table->GetCount(), 1);
    FILETIME start{};
    FILETIME end{};
    table->GetAt(0)->GetStart(start);
    table->GetAt(0)->GetEnd(end);
    SYSTEMTIME s{};
    SYSTEMTIME e{};
    // FileTimeToSystemTime applies no time zone, so the fields match in whichever zone the machine
    // is set to, as long as the stored times were not shifted.
    ASSERT_TRUE(::FileTimeToSystemTime(&start, &s));
    ASSERT_TRUE(::FileTimeToSystemTime(&end, &e));
    EXPECT_EQ((std::vector<int>{s.wYear, s.wMonth, s.wDay, s.wHour, s.wMinute, s.wSecond}),
              (std::vector<int>{2013, 5, 3, 0, 0, 0}));
    EXPECT_EQ((std::vector<int>{e.wYear, e.wMonth, e.wDay, e.wHour, e.wMinute, e.wSecond}),
              (std::vector<int>{2013, 5, 5, 23, 59, 59}));
    // 2013-05-03 00:00:00 as ticks since 1601, no zone offset.
    const std::uint64_t ticks = (std::uint64_t(start.dwHighDateTime) << 32) | start.dwLowDateTime;
    // 150602 days from 1 January 1601 to 3 May 2013, times 864000000000 ticks of 100 ns in a day.
    EXPECT_EQ(ticks, 130120128000000000ULL);

    EXPECT_EQ(FromScopeRanges(*table), set);
}

TEST(CalendarScopeRanges, UnsetEndsAreSkipped)
{
    Table<CCalendarDateRange> ranges;
    // The table takes over the ranges added below, which is why the test does not delete them.
    ranges.SetOwnsItems(true);
    auto* startOnly = new CCalendarDateRange;
    startOnly->SetStart(ToCatalogTime(CalendarDateTime(2013, 5, 3, 0, 0, 0)));
    ranges.Add(startOnly);
    // A range with neither end, after one with a start alone; both are left out, so the result has
    // just 7 May.
    ranges.Add(new CCalendarDateRange);
    auto* full = new CCalendarDateRange;
    full->SetStart(ToCatalogTime(CalendarDateTime(2013, 5, 7, 0, 0, 0)));
    full->SetEnd(ToCatalogTime(CalendarDateTime(2013, 5, 7, 23, 59, 59)));
    ranges.Add(full);
    EXPECT_EQ(FromScopeRanges(ranges), (CalendarRangeSet{Days(5, 7, 7)}));
}

TEST(CalendarOptionTime, OnlyFourteenDigitsOfARealDateAndTimeAreTaken)
{
    struct Case {
        std::u16string text;
        bool taken;
    };
    // Both length and meaning count. Month 13, 30 February, hour 24, minute 60 and year 0 are
    // refused, while 29 February 2012 passes as a leap day. The texts with a leading space or
    // minus are 14 characters long, so a length check with a lenient number parser would let them
    // in.
    const Case cases[] = {
        {u"20130503141516", true},  {u"", false},
        {u"2013", false},           {u"2013050314151", false},
        {u"201305031415160", false}, {u"2013050314151x", false},
        {u"20131303000000", false}, {u"20130230000000", false},
        {u"20120229000000", true},  {u"20130503240000", false},
        {u"20130503006000", false}, {u"00000000000000", false},
        {u" 2013050314151", false}, {u"-2013050314151", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        // A date no case contains, to show that a refused text leaves the caller's value as it
        // was.
        CalendarDateTime date(1999, 1, 1, 0, 0, 0);
        EXPECT_EQ(ParseCalendarOptionTime(c.text, date), c.taken);
        if (!c.taken) {
            EXPECT_EQ(date, CalendarDateTime(1999, 1, 1, 0, 0, 0));
        }
    }
    CalendarDateTime date;
    ASSERT_TRUE(ParseCalendarOptionTime(u"20130503141516", date));
    EXPECT_EQ(date, CalendarDateTime(2013, 5, 3, 14, 15, 16));
    EXPECT_EQ(FormatCalendarOptionTime(date), u"20130503141516");
}

} // namespace
