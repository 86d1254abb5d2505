// The year page offscreen over a fake catalogue: month counts and year totals, drags over year
// titles and month cells, Ctrl taking months out again, and a double click opening the month.

#include "FakeCalendarCatalog.h"

#include "browser/calendar/CCalendarMonthCtrl.h"
#include "browser/calendar/CCalendarView.h"
#include "browser/calendar/CCalendarYearCtrl.h"
#include "options/TreeOptions.h"
#include "tests/platform/window/WindowTestSupport.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestClock.h"

#include <gtest/gtest.h>

namespace {

using orquil::test::PumpUntil;

// Packs the middle of the rectangle as a mouse message carries it, x in the low word and y in the
// high word: {10, 20, 30, 60} gives x 20 and y 40.
LPARAM Centre(const RECT& r)
{
    return MAKELPARAM(static_cast<WORD>((r.left + r.right) / 2), static_cast<WORD>((r.top + r.bottom) / 2));
}

// Each test starts with one item in November 2012 and two in February 2013. The expected totals
// and the two visible years follow from these dates.
class YearPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        catalog.AddItem(1, CalendarDateTime(2012, 11, 3, 9, 0, 0));
        catalog.AddItem(2, CalendarDateTime(2013, 2, 5, 10, 0, 0));
        catalog.AddItem(3, CalendarDateTime(2013, 2, 6, 11, 0, 0));
        cache = std::make_unique<CCalendarCache>(&catalog, nullptr);
        page = std::make_unique<CCalendarYearCtrl>(&shared, nullptr, cache.get());
        // Two years side by side, beside the period bar.
        ASSERT_TRUE(page->Create(nullptr, RECT{0, 0, 2 * page->GetBlockWidth() + 10 + CCalendarBaseCtrl::PeriodBarThickness(),
                                               page->GetBlockHeight() + 10}));
        cache->Refresh();
        // The counts are awaited by pumping messages, not read straight after Refresh. Rows and
        // the 2013 total must both be there before a test asks for rectangles or counts.
        ASSERT_TRUE(PumpUntil([&] { return page->GetRows() > 0 && page->YearTotal(2013) == 2; }));
    }
    void TearDown() override
    {
        // The page was given a bare pointer to the cache, so it has to go first. The cache points
        // to the catalogue, a plain member that outlives both.
        page.reset();
        cache.reset();
    }
    // Plays press, one move and release straight into the window procedure. The modifier goes with
    // all three messages, while MK_LBUTTON is left out of the release because the button is up by
    // then. With equal rectangles this amounts to a click.
    void Drag(const RECT& from, const RECT& to, WPARAM keys = 0)
    {
        page->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON | keys, Centre(from));
        page->WindowProc(WM_MOUSEMOVE, MK_LBUTTON | keys, Centre(to));
        page->WindowProc(WM_LBUTTONUP, keys, Centre(to));
    }
    std::vector<int> SelectedMonths(int year)
    {
        std::vector<int> months;
        for (int month = 1; month <= 12; ++month)
            if (page->IsMonthSelected(year, month))
                months.push_back(month);
        return months;
    }

    orquil::test::TestClock clock;
    FakeCalendarCatalog catalog;
    // The page receives this object's address at creation, so the tests read the outcome of a drag
    // here.
    CCalendarSelection shared;
    std::unique_ptr<CCalendarCache> cache;
    std::unique_ptr<CCalendarYearCtrl> page;
};

TEST_F(YearPage, MonthsCountTheirItemsAndYearsShowTheirTotals)
{
    EXPECT_EQ(page->GetPeriodCount(), 2);
    EXPECT_EQ(page->GetFirstShown(), CalendarDateTime(2012, 1, 1, 0, 0, 0));
    EXPECT_EQ(page->CountItemsAt(CalendarDateTime(2013, 2, 1, 0, 0, 0)), 2);
    // Any moment in a month stands for that month: asking on 20 November finds the item of 3
    // November.
    EXPECT_EQ(page->CountItemsAt(CalendarDateTime(2012, 11, 20, 0, 0, 0)), 1);
    EXPECT_EQ(page->CountItemsAt(CalendarDateTime(2013, 3, 1, 0, 0, 0)), 0);
    EXPECT_EQ(page->YearTotal(2012), 1);
    EXPECT_EQ(page->YearTotal(2013), 2);
}

// Expected ranges run from the first second of the first period to the last second of the last
// one, so February 2013 ends on the 28th at 23:59:59.
TEST_F(YearPage, DragsOverTitlesSelectWholeYearsAndOverMonthsWholeMonths)
{
    struct Case {
        const char* name;
        RECT from;
        RECT to;
        CalendarRange expected;
    };
    const Case cases[] = {
        {"one title", page->TitleRect(2013), page->TitleRect(2013),
         CalendarRange(CalendarDateTime(2013, 1, 1, 0, 0, 0), CalendarDateTime(2013, 12, 31, 23, 59, 59))},
        {"two titles", page->TitleRect(2012), page->TitleRect(2013),
         CalendarRange(CalendarDateTime(2012, 1, 1, 0, 0, 0), CalendarDateTime(2013, 12, 31, 23, 59, 59))},
        {"months across years", page->MonthCellRect(2012, 11), page->MonthCellRect(2013, 2),
         CalendarRange(CalendarDateTime(2012, 11, 1, 0, 0, 0), CalendarDateTime(2013, 2, 28, 23, 59, 59))},
        {"backwards", page->MonthCellRect(2013, 2), page->MonthCellRect(2012, 11),
         CalendarRange(CalendarDateTime(2012, 11, 1, 0, 0, 0), CalendarDateTime(2013, 2, 28, 23, 59, 59))},
    };
    // The cases share one page with nothing cleared between them. Each plain drag must therefore
    // replace the previous selection, and a leftover range would fail the comparison of whole
    // sets.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drag(c.from, c.to);
        EXPECT_EQ(shared.selection, CalendarRangeSet{c.expected});
    }
}

TEST_F(YearPage, ACtrlDragStartingOnASelectedMonthTakesTheMonthsOut)
{
    // Clicking the title selects all twelve months, which makes March a selected month when the
    // Ctrl drag begins. March to May then leave the selection.
    Drag(page->TitleRect(2012), page->TitleRect(2012));
    Drag(page->MonthCellRect(2012, 3), page->MonthCellRect(2012, 5), MK_CONTROL);
    EXPECT_EQ(SelectedMonths(2012), (std::vector<int>{1, 2, 6, 7, 8, 9, 10, 11, 12}));
    // Ctrl from a month outside the selection adds.
    Drag(page->MonthCellRect(2012, 4), page->MonthCellRect(2012, 4), MK_CONTROL);
    // Only April comes back. March and May stay out, so the selection now has gaps on both sides
    // of April.
    EXPECT_EQ(SelectedMonths(2012), (std::vector<int>{1, 2, 4, 6, 7, 8, 9, 10, 11, 12}));
}

TEST_F(YearPage, ADoubleClickOpensTheMonthOnlyWhenItAloneIsSelected)
{
    std::vector<CalendarDateTime> opened;
    page->SetOpenMonth([&](const CalendarDateTime& month) { opened.push_back(month); });
    const RECT february = page->MonthCellRect(2013, 2);
    // Windows reports a double click as press, release, double click, release. This drag stands
    // for the first pair, and it leaves February as the only selected month.
    Drag(february, february);
    page->WindowProc(WM_LBUTTONDBLCLK, MK_LBUTTON, Centre(february));
    page->WindowProc(WM_LBUTTONUP, 0, Centre(february));
    EXPECT_EQ(opened, (std::vector<CalendarDateTime>{CalendarDateTime(2013, 2, 1, 0, 0, 0)}));

    // Here the double click follows the two-month drag with no click between them. A plain click
    // on February would first cut the selection down to that month, and the double click would
    // then open it.
    Drag(page->MonthCellRect(2013, 1), february);
    page->WindowProc(WM_LBUTTONDBLCLK, MK_LBUTTON, Centre(february));
    page->WindowProc(WM_LBUTTONUP, 0, Centre(february));
    EXPECT_EQ(opened.size(), 1u);
    // The release of a double click that opened nothing empties the selection.
    EXPECT_TRUE(shared.selection.empty());
}

TEST(CalendarViewPages, TheSelectorSwitchesPagesAndAYearDoubleClickOpensTheMonthPage)
{
    orquil::test::EnsureApplication();
    FakeCalendarCatalog catalog;
    catalog.AddItem(1, CalendarDateTime(2013, 2, 5, 10, 0, 0));
    orquil::test::FakeBrowserFrame browser;
    {
        auto group = browser.GetOptions()->GetCalendarViewOptions();
        auto guard = group.GetGuard();
        // The mode is stored before the view is constructed, because the checks right after
        // construction expect the view to have started from it. The inner block also ends the
        // guard's life before the view is built.
        guard.Lock()->CalendarViewMode = 0; // the events list
    }
    CCalendarView view(&browser, nullptr, &catalog);
    view.resize(420, 420);
    EXPECT_EQ(view.GetViewType(), CCalendarView::kViewEvents);
    // The events list has no calendar page to report, so the shown page is null until another view
    // is picked.
    EXPECT_EQ(view.GetShownPage(), nullptr);
    CCalendarYearCtrl* year = view.GetYearCtrl();
    view.PickView(CCalendarView::kViewYear);
    EXPECT_EQ(view.GetShownPage(), year);
    ASSERT_TRUE(PumpUntil([&] { return year->GetRows() > 0 && year->YearTotal(2013) == 1; }));
    {
        auto group = browser.GetOptions()->GetCalendarViewOptions();
        auto guard = group.GetGuard();
        // Picking the year view must also write the choice back to the options, turning the stored
        // 0 into 1.
        EXPECT_EQ(guard.Lock()->CalendarViewMode, DWORD{1});
    }
    const RECT february = year->MonthCellRect(2013, 2);
    // The first click selects February alone, the condition for the double click to open it. The
    // view then moves to the month page and keeps February as its selection.
    year->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, Centre(february));
    year->WindowProc(WM_LBUTTONUP, 0, Centre(february));
    year->WindowProc(WM_LBUTTONDBLCLK, MK_LBUTTON, Centre(february));
    year->WindowProc(WM_LBUTTONUP, 0, Centre(february));
    EXPECT_EQ(view.GetViewType(), CCalendarView::kViewMonth);
    EXPECT_EQ(view.GetSelection().selection,
              (CalendarRangeSet{CalendarRange(CalendarDateTime(2013, 2, 1, 0, 0, 0), CalendarDateTime(2013, 2, 28, 23, 59, 59))}));
    // February is on the month page.
    EXPECT_NE(view.GetMonthCtrl()->DayCellRect(2013, 2, 1).right, 0);
}

} // namespace
