// The day page offscreen over a fake catalogue: hour counts, 12- and 24-hour layouts, drags over
// headers, halves and hours, ShowDay, and the month page's double click opening a day.

#include "FakeCalendarCatalog.h"

#include "browser/calendar/CCalendarDayCtrl.h"
#include "browser/calendar/CCalendarMonthCtrl.h"
#include "browser/calendar/CCalendarView.h"
#include "tests/platform/window/WindowTestSupport.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestClock.h"

#include <gtest/gtest.h>

#include <QLocale>

namespace {

using orquil::test::PumpUntil;

// Packs the centre of a rectangle the way mouse messages carry it, with x in the low word and y in
// the high word. A rectangle from (10, 20) to (30, 60) gives x 20 and y 40.
LPARAM Middle(const RECT& r)
{
    return MAKELPARAM(static_cast<WORD>((r.left + r.right) / 2), static_cast<WORD>((r.top + r.bottom) / 2));
}

const CalendarDateTime kMarch1(2013, 3, 1, 0, 0, 0);
const CalendarDateTime kMarch2(2013, 3, 2, 0, 0, 0);
const CalendarDateTime kMarch3(2013, 3, 3, 0, 0, 0);

// A day page wide enough for three days, opened on March 1 to 3. March 2 has two items within one
// hour, March 3 one in its last hour and March 1 none. The page holds plain pointers to `shared`
// and `cache`, so both must outlive it.
class DayPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        // Fixed before the page is made, so that the 12-hour clock and the labels do not depend on
        // the machine running the test.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        catalog.AddItem(1, CalendarDateTime(2013, 3, 2, 9, 15, 0));
        catalog.AddItem(2, CalendarDateTime(2013, 3, 2, 9, 45, 0));
        catalog.AddItem(3, CalendarDateTime(2013, 3, 3, 23, 0, 0));
        cache = std::make_unique<CCalendarCache>(&catalog, nullptr);
        page = std::make_unique<CCalendarDayCtrl>(&shared, nullptr, cache.get());
        // Three days side by side, beside the period bar.
        ASSERT_TRUE(page->Create(nullptr, RECT{0, 0, 3 * page->GetBlockWidth() + 10 + CCalendarBaseCtrl::PeriodBarThickness(),
                                               page->GetBlockHeight() + 10}));
        // Counts arrive through the message loop, so each step waits for its result: first for the
        // page to have rows, then, once March 1 is on top, for the total of March 2. Tests that
        // read counts at once rely on that last wait.
        cache->Refresh();
        ASSERT_TRUE(PumpUntil([&] { return page->GetRows() > 0; }));
        page->SetFirstShown(kMarch1);
        ASSERT_TRUE(PumpUntil([&] { return page->DayTotal(kMarch2) == 2; }));
    }
    // The page goes before the cache it points to. The default locale belongs to the whole
    // process, so it is put back for later tests.
    void TearDown() override
    {
        page.reset();
        cache.reset();
        QLocale::setDefault(QLocale::system());
    }
    // Sends press, move and release straight to the page. `keys` adds modifier keys to all three;
    // the button flag is missing from the release because the button is up by then. The single
    // move jumps to the target, so the page must fill in whatever lies between.
    void Drag(const RECT& from, const RECT& to, WPARAM keys = 0)
    {
        page->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON | keys, Middle(from));
        page->WindowProc(WM_MOUSEMOVE, MK_LBUTTON | keys, Middle(to));
        page->WindowProc(WM_LBUTTONUP, keys, Middle(to));
    }

    orquil::test::TestClock clock;
    FakeCalendarCatalog catalog;
    CCalendarSelection shared;
    std::unique_ptr<CCalendarCache> cache;
    std::unique_ptr<CCalendarDayCtrl> page;
};

TEST_F(DayPage, HoursCountTheirItemsAndDaysShowTheirTotals)
{
    // Every day of 2013 is a period of its own, not just the days that have items.
    EXPECT_EQ(page->GetPeriodCount(), 365);
    // 9:15 and 9:45 both fall into the hour that starts at 9:00, and neither spills into the next.
    EXPECT_EQ(page->CountItemsAt(CalendarDateTime(2013, 3, 2, 9, 0, 0)), 2);
    EXPECT_EQ(page->CountItemsAt(CalendarDateTime(2013, 3, 2, 10, 0, 0)), 0);
    EXPECT_EQ(page->DayTotal(kMarch3), 1);
    EXPECT_EQ(page->DayTotal(kMarch1), 0);
}

TEST_F(DayPage, TwelveAndTwentyFourHourLayoutsLabelAndSplitTheDay)
{
    ASSERT_FALSE(page->Uses24Hours());
    // Both halves carry the same labels, and hours 0 and 12 both read "12".
    const QString twelve[] = {"12", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11",
                              "12", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"};
    for (int hour = 0; hour < 24; ++hour)
        EXPECT_EQ(page->HourLabel(hour), twelve[hour]) << hour;
    // A rectangle whose right edge is 0 stands for something not on the page, so this says that
    // the 12-hour layout has half-day headings.
    EXPECT_NE(page->HalfRect(kMarch1, 0).right, 0);

    // The page reads the shared flag when asked, so the change takes effect without making the
    // page anew.
    shared.use24HourClock = true;
    for (int hour = 0; hour < 24; ++hour)
        EXPECT_EQ(page->HourLabel(hour), QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'))) << hour;
    EXPECT_EQ(page->HalfRect(kMarch1, 0).right, 0);
    const RECT header = page->HeaderRect(kMarch1);
    // Without the half-day headings, hour 0 starts exactly one header height below the top of the
    // header, directly beneath it.
    EXPECT_EQ(page->HourRect(kMarch1, 0).top - header.top, header.bottom - header.top);
}

TEST_F(DayPage, DragsOverHeadersHalvesAndHoursSelectTheirSpans)
{
    struct Case {
        const char* name;
        RECT from;
        RECT to;
        CalendarRange expected;
    };
    // Each span runs from the start of the earlier cell to the last second of the later one,
    // whichever way the drag went. Half 1 of March 1 starts at 12:00 and half 0 of March 2 ends at
    // 11:59:59; hours 9 to 14 end at 14:59:59.
    const Case cases[] = {
        {"headers backwards", page->HeaderRect(kMarch3), page->HeaderRect(kMarch1),
         CalendarRange(kMarch1, CalendarDateTime(2013, 3, 3, 23, 59, 59))},
        {"afternoon to the next morning", page->HalfRect(kMarch1, 1), page->HalfRect(kMarch2, 0),
         CalendarRange(CalendarDateTime(2013, 3, 1, 12, 0, 0), CalendarDateTime(2013, 3, 2, 11, 59, 59))},
        {"hours", page->HourRect(kMarch2, 9), page->HourRect(kMarch2, 14),
         CalendarRange(CalendarDateTime(2013, 3, 2, 9, 0, 0), CalendarDateTime(2013, 3, 2, 14, 59, 59))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drag(c.from, c.to);
        // No modifier key is held, so each drag replaces the selection before it and the set holds
        // just one range.
        EXPECT_EQ(shared.selection, CalendarRangeSet{c.expected});
    }
    // The last drag, hours 9 to 14 of March 2, is still selected: 12 lies inside it and 15 just
    // after it.
    EXPECT_TRUE(page->IsHourSelected(kMarch2, 12));
    EXPECT_FALSE(page->IsHourSelected(kMarch2, 15));
}

// A new day is handed over through the apply timer. Showing the same day again must not start that
// timer, which its period of 0 shows.
TEST_F(DayPage, ShowDayHandsOverOnlyAChangedSelection)
{
    page->ShowDay(kMarch2);
    EXPECT_EQ(orquil::test::TestClock::Period(page->GetSafeHwnd(), CCalendarBaseCtrl::kApplyTimer), 70u);
    // Firing the timer completes the first hand-over. Without this it would still be running, and
    // the second ShowDay could not be judged.
    ASSERT_TRUE(clock.Fire(page->GetSafeHwnd(), CCalendarBaseCtrl::kApplyTimer));
    page->ShowDay(kMarch2);
    EXPECT_EQ(orquil::test::TestClock::Period(page->GetSafeHwnd(), CCalendarBaseCtrl::kApplyTimer), 0u);
    EXPECT_EQ(shared.selection, (CalendarRangeSet{CalendarRange(kMarch2, CalendarDateTime(2013, 3, 2, 23, 59, 59))}));
    // A day off the page brings the page to it.
    page->ShowDay(CalendarDateTime(2013, 6, 20, 0, 0, 0));
    EXPECT_NE(page->HeaderRect(CalendarDateTime(2013, 6, 20, 0, 0, 0)).right, 0);
}

TEST(CalendarDayNumbers, DayNumbersRoundTripAcrossMonthsAndYears)
{
    using namespace orquil::calendar;
    // Pins one absolute number, since the round trips below would also pass if every day number
    // were off by the same amount.
    EXPECT_EQ(DateToDayNumber(CalendarDateTime(2000, 1, 1, 0, 0, 0)), 2451545);
    // A leap day, the last day of a year, and the day on which FILETIME starts counting.
    for (const CalendarDateTime& d : {CalendarDateTime(2012, 2, 29, 0, 0, 0), CalendarDateTime(2013, 12, 31, 0, 0, 0),
                                      CalendarDateTime(1601, 1, 1, 0, 0, 0)})
        EXPECT_EQ(DayNumberToDate(DateToDayNumber(d)), d);
    EXPECT_EQ(DayNumberToDate(DateToDayNumber(CalendarDateTime(2013, 12, 31, 0, 0, 0)) + 1),
              CalendarDateTime(2014, 1, 1, 0, 0, 0));
}

TEST(CalendarViewDays, ADoubleClickOnTheOneSelectedDayOpensTheDayPage)
{
    orquil::test::EnsureApplication();
    FakeCalendarCatalog catalog;
    catalog.AddItem(1, CalendarDateTime(2013, 12, 5, 10, 0, 0));
    orquil::test::FakeBrowserFrame browser;
    CCalendarView view(&browser, nullptr, &catalog);
    view.resize(420, 420);
    view.ShowView(CCalendarView::kViewMonth);
    CCalendarMonthCtrl* month = view.GetMonthCtrl();
    // The cell's rectangle is of use only after the page has been laid out, and the total shows
    // that the item has arrived.
    ASSERT_TRUE(PumpUntil([&] { return month->GetRows() > 0 && month->MonthTotal(2013, 12) == 1; }));
    const RECT fifth = month->DayCellRect(2013, 12, 5);
    // The order in which Windows reports a double click: press, release, double click, release.
    // The first click selects the day, and the double click then opens it because it is the one
    // day selected.
    month->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, Middle(fifth));
    month->WindowProc(WM_LBUTTONUP, 0, Middle(fifth));
    month->WindowProc(WM_LBUTTONDBLCLK, MK_LBUTTON, Middle(fifth));
    month->WindowProc(WM_LBUTTONUP, 0, Middle(fifth));
    EXPECT_EQ(view.GetViewType(), CCalendarView::kViewDay);
    EXPECT_NE(view.GetDayCtrl()->HeaderRect(CalendarDateTime(2013, 12, 5, 0, 0, 0)).right, 0);
    // Opening the day must not add to the selection: the one range from the first click remains.
    EXPECT_EQ(view.GetSelection().selection.size(), 1u);
}

} // namespace
