// The pane's body over a fake catalogue: the month page's first shown month kept in the calendar
// options as 14 digits, damaged texts ignored, the frame's notices reaching the cache, and folder
// or category browsing ending a browse by date outside selective browsing, and the pane kept with
// each browse-history step.

#include "FakeCalendarCatalog.h"

#include "browser/CViewFilter.h"
#include "browser/UpdateTypes.h"
#include "browser/scope/CHistoryItem.h"
#include "browser/calendar/CCalendarLocaleFonts.h"
#include "browser/calendar/CCalendarMonthCtrl.h"
#include "browser/calendar/CCalendarView.h"
#include "options/TreeOptions.h"
#include "platform/lang/LanguageBundle.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/platform/window/WindowTestSupport.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QEvent>
#include <QLocale>
#include <QMenu>
#include <QToolButton>

#include <thread>

namespace {

using orquil::test::PumpUntil;

// One item on the tenth of each month of 2013, so the dated span is that year and a month's total
// is 1 until a test adds more. A test builds its own view after SetUp, so the view starts with the
// options stored here. The catalogue and frame are members and outlive a view made inside a test
// body.
class CalendarViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        for (int month = 1; month <= 12; ++month)
            catalog.AddItem(month, CalendarDateTime(2013, month, 10, 12, 0, 0));
        // These tests watch the month page: it is the one shown.
        auto group = browser.GetOptions()->GetCalendarViewOptions();
        // The mode is stored as the view type's number; 2 is the month page.
        auto guard = group.GetGuard();
        guard.Lock()->CalendarViewMode = 2;
    }
    void SetMonthText(const std::u16string& text)
    {
        auto group = browser.GetOptions()->GetCalendarViewOptions();
        auto guard = group.GetGuard();
        guard.Lock()->CalendarMonthTime = text;
    }
    std::u16string MonthText()
    {
        auto group = browser.GetOptions()->GetCalendarViewOptions();
        auto guard = group.GetGuard();
        return guard.Lock()->CalendarMonthTime;
    }

    FakeCalendarCatalog catalog;
    orquil::test::FakeBrowserFrame browser;
};

TEST_F(CalendarViewTest, TheFirstShownMonthIsKeptAsFourteenDigitsAndDamagedTextsAreIgnored)
{
    struct Case {
        std::u16string stored;
        CalendarDateTime shown; // year 0: the page follows the last dated month
    };
    const Case cases[] = {
        {u"20130301000000", CalendarDateTime(2013, 3, 1, 0, 0, 0)},
        {u"2013030", CalendarDateTime()},
        {u"20131301000000", CalendarDateTime()},
        {u"201303010000001234", CalendarDateTime()},
        {u"abc", CalendarDateTime()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored.begin(), c.stored.end()));
        SetMonthText(c.stored);
        CalendarDateTime shown;
        {
            // The view lives in this inner block, so it is destroyed before the stored text is
            // read below.
            CCalendarView view(&browser, nullptr, &catalog);
            view.resize(420, 420);
            CCalendarMonthCtrl* page = view.GetMonthCtrl();
            ASSERT_TRUE(PumpUntil([&] { return page->GetRows() > 0; }));
            shown = page->GetFirstShown();
            if (c.shown.m_year != 0) {
                EXPECT_EQ(shown, c.shown);
            } else {
                // The last dated month is on the page.
                const int pageMonths = page->GetRows() * page->GetColumns();
                // Months are numbered year * 12 + month - 1, so December 2013 is 24167. A page of
                // six months ending there starts at July, 24162, and the difference is 5, one less
                // than the page holds.
                EXPECT_EQ((2013 * 12 + 11) - (shown.m_year * 12 + shown.m_month - 1), pageMonths - 1);
            }
        }
        // The shown month is stored in its full 14-digit form, which also replaces a damaged text:
        // after "abc" the option holds a real date again.
        EXPECT_EQ(MonthText(), shown.Format());
    }
}

TEST_F(CalendarViewTest, ChangedDatedAssetsInTheFrameRefreshTheCounts)
{
    CCalendarView view(&browser, nullptr, &catalog);
    view.resize(420, 420);
    view.show();
    CCalendarMonthCtrl* page = view.GetMonthCtrl();
    // The old total is awaited first; otherwise the item added next could be in the first count
    // and a missing refresh would go unnoticed.
    ASSERT_TRUE(PumpUntil([&] { return page->GetRows() > 0 && page->MonthTotal(2013, 12) == 1; }));
    catalog.AddItem(100, CalendarDateTime(2013, 12, 24, 18, 0, 0));
    DatabaseAssetUpdatedUT changed(0x8); // the date taken, which the calendar counts by default
    browser.GetObservable()->NotifyObservers(&changed);
    // The refresh drops the stored answers; the page asks again once it hears the dated years.
    ASSERT_TRUE(PumpUntil([&] { return page->MonthTotal(2013, 12) == 2; }));
}

TEST_F(CalendarViewTest, OnlyTheCountedDateRefreshesOnceAfterABurstAndAHiddenPaneWhenShown)
{
    // Timers run by hand through this clock, so the refresh delay is tested without waiting for
    // it. It is in place before the view is built.
    orquil::test::TestClock clock;
    CCalendarView view(&browser, nullptr, &catalog);
    view.resize(420, 420);
    view.show();
    CCalendarMonthCtrl* page = view.GetMonthCtrl();
    ASSERT_TRUE(PumpUntil([&] { return page->GetRows() > 0 && page->MonthTotal(2013, 12) == 1; }));
    const HWND hwnd = view.GetSafeHwnd();
    catalog.AddItem(100, CalendarDateTime(2013, 12, 24, 18, 0, 0));
    // Bits of the other three dates start nothing.
    DatabaseAssetUpdatedUT others(0x1 | 0x2 | 0x4);
    browser.GetObservable()->NotifyObservers(&others);
    // Notices may leave posted work behind, so it is delivered before the timer is looked at.
    QCoreApplication::sendPostedEvents();
    // A period of 0 means the timer is not running: 0x1, 0x2 and 0x4 do not touch the date taken,
    // 0x8, which is counted here.
    EXPECT_EQ(orquil::test::TestClock::Period(hwnd, CCalendarView::kRefreshTimer), 0u);
    DatabaseAssetUpdatedUT taken(0x8);
    // Three notices in a row leave one timer with the normal delay, so a burst ends in a single
    // refresh.
    for (int i = 0; i < 3; ++i)
        browser.GetObservable()->NotifyObservers(&taken);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(orquil::test::TestClock::Period(hwnd, CCalendarView::kRefreshTimer), CCalendarView::kRefreshDelay);
    // The condition is never met, so this just runs the loop until the time is up, giving a
    // premature count the chance to show.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(page->MonthTotal(2013, 12), 1) << "nothing is counted before the delay";
    ASSERT_TRUE(clock.Fire(hwnd, CCalendarView::kRefreshTimer));
    ASSERT_TRUE(PumpUntil([&] { return page->MonthTotal(2013, 12) == 2; }));
    EXPECT_EQ(orquil::test::TestClock::Period(hwnd, CCalendarView::kRefreshTimer), 0u);

    // Hidden, the pane counts again only when it is shown.
    view.hide();
    catalog.AddItem(101, CalendarDateTime(2013, 12, 25, 18, 0, 0));
    browser.GetObservable()->NotifyObservers(&taken);
    QCoreApplication::sendPostedEvents();
    // The timer runs for a hidden pane as well. Firing it must not count, so the total stays 2
    // although the catalogue now has 3 December items; showing the pane does the count that was
    // put off.
    ASSERT_TRUE(clock.Fire(hwnd, CCalendarView::kRefreshTimer));
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(page->MonthTotal(2013, 12), 2);
    view.show();
    ASSERT_TRUE(PumpUntil([&] { return page->MonthTotal(2013, 12) == 3; }));
}

TEST_F(CalendarViewTest, HistoryStepsRestoreTheSelectionAndRangesTakenFromTheScopeLeaveIt)
{
    CCalendarView view(&browser, nullptr, &catalog);
    const auto scopeRange = [](const CalendarDateTime& start, const CalendarDateTime& end) {
        CCalendarDateRange range;
        range.SetStart(ToCatalogTime(start));
        range.SetEnd(ToCatalogTime(end));
        return range;
    };
    CHistoryItem history;
    // Of these three the July range has no end and is skipped, so May and 2 September are
    // restored.
    history.dateRanges = {scopeRange(CalendarDateTime(2013, 5, 1, 0, 0, 0), CalendarDateTime(2013, 5, 31, 23, 59, 59)),
                          scopeRange(CalendarDateTime(2013, 7, 1, 0, 0, 0), CalendarDateTime()),
                          scopeRange(CalendarDateTime(2013, 9, 2, 0, 0, 0), CalendarDateTime(2013, 9, 2, 23, 59, 59))};
    HistoryInvokedUT invoked(&history);
    browser.GetObservable()->NotifyObservers(&invoked);
    const CalendarRangeSet restored{
        CalendarRange(CalendarDateTime(2013, 5, 1, 0, 0, 0), CalendarDateTime(2013, 5, 31, 23, 59, 59)),
        CalendarRange(CalendarDateTime(2013, 9, 2, 0, 0, 0), CalendarDateTime(2013, 9, 2, 23, 59, 59))};
    EXPECT_EQ(view.GetSelection().selection, restored);

    Table<CCalendarDateRange> none;
    CalendarSelDateRangesUpdatedUT removed(
        UpdateCode::SelectedDateRangesChanged, none,
        scopeRange(CalendarDateTime(2013, 5, 10, 0, 0, 0), CalendarDateTime(2013, 5, 10, 23, 59, 59)));
    browser.GetObservable()->NotifyObservers(&removed);
    // Taking 10 May out of 1-31 May splits it into 11-31 and 1-9, the later part first. The
    // September range is untouched and stays last.
    EXPECT_EQ(view.GetSelection().selection,
              (CalendarRangeSet{
                  CalendarRange(CalendarDateTime(2013, 5, 11, 0, 0, 0), CalendarDateTime(2013, 5, 31, 23, 59, 59)),
                  CalendarRange(CalendarDateTime(2013, 5, 1, 0, 0, 0), CalendarDateTime(2013, 5, 9, 23, 59, 59)),
                  restored[1]}));
    // A range without its end takes nothing away.
    CalendarSelDateRangesUpdatedUT unset(UpdateCode::SelectedDateRangesChanged, none, CCalendarDateRange());
    browser.GetObservable()->NotifyObservers(&unset);
    EXPECT_EQ(view.GetSelection().selection.size(), 3u);
}

/// A frame whose scope shows calendar dates and that keeps every range table handed to it.
class CalendarScopeFrame : public orquil::test::FakeBrowserFrame {
public:
    void BrowseCalendarDates(const Table<CCalendarDateRange>& ranges) override
    {
        CalendarRangeSet set = FromScopeRanges(ranges);
        handed.push_back(set);
    }
    void IsCalendarScope(int& calendar) override { calendar = 1; }

    std::vector<CalendarRangeSet> handed;
};

TEST_F(CalendarViewTest, HistoryStepsAndRangesTakenFromTheScopeBringTheSelectionIntoView)
{
    CalendarScopeFrame frame;
    {
        // This frame has options of its own; the mode stored by SetUp went to the fixture's frame.
        auto group = frame.GetOptions()->GetCalendarViewOptions();
        auto guard = group.GetGuard();
        guard.Lock()->CalendarViewMode = 2;
    }
    CCalendarView view(&frame, nullptr, &catalog);
    view.resize(420, 420);
    CCalendarMonthCtrl* page = view.GetMonthCtrl();
    ASSERT_TRUE(PumpUntil([&] { return page->GetRows() > 0; }));
    const int pageMonths = page->GetRows() * page->GetColumns();
    ASSERT_LT(pageMonths, 12); // the page ends at December and does not show February
    const auto monthOf = [](const CalendarDateTime& d) { return d.m_year * 12 + d.m_month - 1; };
    const auto shows = [&](int year, int month) {
        // Same month numbering as in the first test: with a page of six months starting at July
        // 2013, 24162 to 24167 are shown and February, 24157, is not.
        const int first = monthOf(page->GetFirstShown());
        const int wanted = year * 12 + month - 1;
        return wanted >= first && wanted < first + pageMonths;
    };
    ASSERT_FALSE(shows(2013, 2));

    CHistoryItem history;
    CCalendarDateRange february;
    february.SetStart(ToCatalogTime(CalendarDateTime(2013, 2, 3, 0, 0, 0)));
    february.SetEnd(ToCatalogTime(CalendarDateTime(2013, 2, 5, 23, 59, 59)));
    history.dateRanges = {february};
    HistoryInvokedUT invoked(&history);
    frame.GetObservable()->NotifyObservers(&invoked);
    EXPECT_TRUE(shows(2013, 2));

    // Back at the end of the year, a range taken out in the status bar brings what is left into
    // view and hands it to the scope once.
    page->ScrollToPosition(11);
    ASSERT_FALSE(shows(2013, 2));
    CCalendarDateRange third;
    third.SetStart(ToCatalogTime(CalendarDateTime(2013, 2, 3, 0, 0, 0)));
    third.SetEnd(ToCatalogTime(CalendarDateTime(2013, 2, 3, 23, 59, 59)));
    Table<CCalendarDateRange> none;
    CalendarSelDateRangesUpdatedUT removed(UpdateCode::SelectedDateRangesChanged, none, third);
    frame.GetObservable()->NotifyObservers(&removed);
    EXPECT_TRUE(shows(2013, 2));
    const CalendarRangeSet left{
        CalendarRange(CalendarDateTime(2013, 2, 4, 0, 0, 0), CalendarDateTime(2013, 2, 5, 23, 59, 59))};
    // The hand-over to the scope comes later through the loop, while the scroll has already
    // happened when the notice returns.
    ASSERT_TRUE(PumpUntil([&] { return !frame.handed.empty(); }));
    EXPECT_EQ(frame.handed.back(), left);
}

TEST_F(CalendarViewTest, ADroppedSelectionReachesTheScopeEmpty)
{
    CalendarScopeFrame frame;
    CCalendarView view(&frame, nullptr, &catalog);
    view.GetSelection().selection = {
        CalendarRange(CalendarDateTime(2013, 6, 1, 0, 0, 0), CalendarDateTime(2013, 6, 30, 23, 59, 59))};
    // Set as if an apply were still pending; dropping the selection has to clear it.
    view.GetSelection().applyTimerFlag = 1;
    // The message is posted, so nothing changes until the loop runs. The scope then gets one table
    // and it is empty, which is how it learns that the dates are gone.
    PostMessageW(view.GetSafeHwnd(), CCalendarCache::kMsgDropSelection, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !frame.handed.empty(); }));
    EXPECT_TRUE(view.GetSelection().selection.empty());
    EXPECT_EQ(view.GetSelection().applyTimerFlag, 0);
    EXPECT_EQ(frame.handed.size(), 1u);
    EXPECT_TRUE(frame.handed.back().empty());
}

TEST_F(CalendarViewTest, AfterARescanTheSelectionKeepsToTheDatedSpanAndTheScopeHearsIt)
{
    CalendarScopeFrame frame;
    CCalendarView view(&frame, nullptr, &catalog);
    view.resize(420, 420);
    CCalendarMonthCtrl* page = view.GetMonthCtrl();
    ASSERT_TRUE(PumpUntil([&] { return page->GetRows() > 0; }));
    // The dated span is the year 2013.
    const auto days = [](const CalendarDateTime& first, const CalendarDateTime& last) {
        return CalendarRange(first, CalendarDateTime(last.m_year, last.m_month, last.m_day, 23, 59, 59));
    };
    // Four ranges cover the cases: before the span, across its start, inside it and after it. The
    // first and last are dropped, and 20 December 2012 to 2 February 2013 is cut to begin on 1
    // January.
    view.GetSelection().selection = {days(CalendarDateTime(2011, 4, 1, 0, 0, 0), CalendarDateTime(2011, 4, 9, 0, 0, 0)),
                                     days(CalendarDateTime(2012, 12, 20, 0, 0, 0), CalendarDateTime(2013, 2, 2, 0, 0, 0)),
                                     days(CalendarDateTime(2013, 6, 1, 0, 0, 0), CalendarDateTime(2013, 6, 30, 0, 0, 0)),
                                     days(CalendarDateTime(2015, 1, 1, 0, 0, 0), CalendarDateTime(2015, 1, 1, 0, 0, 0))};
    // Emptied so that the count of one below covers just what the rescan hands over.
    frame.handed.clear();
    // A hidden pane would put the refresh off, so the view is shown before the notice.
    view.show();
    DatabaseAssetUpdatedUT changed(0x8);
    frame.GetObservable()->NotifyObservers(&changed);
    const CalendarRangeSet clipped{
        CalendarRange(CalendarDateTime(2013, 1, 1, 0, 0, 0), CalendarDateTime(2013, 2, 2, 23, 59, 59)),
        days(CalendarDateTime(2013, 6, 1, 0, 0, 0), CalendarDateTime(2013, 6, 30, 0, 0, 0))};
    ASSERT_TRUE(PumpUntil([&] { return view.GetSelection().selection == clipped; }));
    ASSERT_TRUE(PumpUntil([&] { return !frame.handed.empty(); }));
    EXPECT_EQ(frame.handed.size(), 1u);
    EXPECT_EQ(frame.handed.back(), clipped);
}

TEST_F(CalendarViewTest, ThePagesCommandsShowTheirViewAndKeepIt)
{
    CCalendarView view(&browser, nullptr, &catalog);
    view.resize(420, 420);
    struct Case {
        WORD command;
        int viewType;
    };
    // Two command numbers can lead to the same view, 1084 and 2146 to the year for instance; 1089
    // for the events list stands alone here. The cases run in sequence on one view, so a case
    // starts from the page the one before it left.
    const Case cases[] = {{1084, CCalendarView::kViewYear},  {1086, CCalendarView::kViewDay},
                          {1097, CCalendarView::kViewMonthExpanded}, {2147, CCalendarView::kViewMonth},
                          {2148, CCalendarView::kViewDay},   {1112, CCalendarView::kViewMonthExpanded},
                          {2146, CCalendarView::kViewYear},  {1085, CCalendarView::kViewMonth},
                          {1089, CCalendarView::kViewEvents}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // Fetched again on every round, because the previous command has changed the shown page
        // and the next must go to that one.
        CCalendarBaseCtrl* shown = view.GetShownPage();
        ASSERT_NE(shown, nullptr);
        shown->WindowProc(WM_COMMAND, c.command, 0);
        EXPECT_EQ(view.GetViewType(), c.viewType);
        auto group = browser.GetOptions()->GetCalendarViewOptions();
        auto guard = group.GetGuard();
        EXPECT_EQ(guard.Lock()->CalendarViewMode, static_cast<DWORD>(c.viewType));
        if (c.viewType == CCalendarView::kViewEvents)
            break;
    }
}

TEST_F(CalendarViewTest, TheDateFieldButtonOffersTheFourDatesWithTheCountedOneChecked)
{
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    CCalendarView view(&browser, nullptr, &catalog);
    view.resize(300, 400);
    view.show();
    QToolButton* button = view.GetDateFieldButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->property("controlId").toInt(), 300);
    EXPECT_FALSE(button->toolTip().isEmpty());
    EXPECT_FALSE(view.GetSelector()->toolTip().isEmpty());
    // Selector and button share a row; the selector's last column may not pass the button's first.
    EXPECT_LE(view.GetSelector()->geometry().right(), button->geometry().left());
    struct Case {
        DWORD group, tag;
        // 0 stands for a group and tag pair that matches none of the four dates, such as 5/5; the
        // menu then has no entry checked.
        UINT checked;
    };
    for (const Case c : {Case{8, 83, 12232}, Case{2, 18, 12231}, Case{1, 10, 12233}, Case{1, 11, 12234}, Case{5, 5, 0}}) {
        {
            // Written in a block of its own, so the guard is gone before MakeDateFieldMenu reads
            // the options.
            auto group = browser.GetOptions()->GetCalendarViewOptions();
            auto guard = group.GetGuard();
            guard.Lock()->CalendarGroupName = c.group;
            guard.Lock()->CalendarTagName = c.tag;
        }
        const std::unique_ptr<QMenu> menu = view.MakeDateFieldMenu();
        ASSERT_EQ(menu->actions().size(), 4);
        std::vector<UINT> checked;
        for (const QAction* action : menu->actions()) {
            EXPECT_FALSE(action->text().isEmpty());
            // An entry carries its command number as data, so the test does not depend on the
            // translated text or the order.
            if (action->isChecked())
                checked.push_back(action->data().toUInt());
        }
        EXPECT_EQ(checked, c.checked ? std::vector<UINT>{c.checked} : std::vector<UINT>{}) << c.group << "/" << c.tag;
    }
    orquil::lang::UnloadBundle();
}

/// A frame whose browse scope is a plain scope object of a chosen kind.
class ScopedBrowserFrame : public orquil::test::FakeBrowserFrame {
public:
    CViewFilter* GetViewFilter() override { return &scope; }
    // GetViewFilter hands out this member's address, so the frame has to outlive the view; the
    // test below declares it first.
    CViewFilter scope;
};

TEST_F(CalendarViewTest, BrowsingFoldersOrCategoriesDropsTheSelectionOutsideSelectiveBrowsing)
{
    struct Case {
        const char* name;
        std::int32_t code;
        std::uint32_t scopeKind;
        bool dropped;
    };
    // The kind is a set of bits. Folders or categories browsed alone end the browse by date, but
    // with the selective browsing bit set the dates stay. The last case has a folder scope and
    // shows that the notice matters too, not just the scope.
    const Case cases[] = {
        {"folders browsed", UpdateCode::FoldersUpdated, kScopeFolders, true},
        {"categories browsed", UpdateCode::CategoryScopeSet, kScopeCategories, true},
        {"folders within selective browsing", UpdateCode::FoldersUpdated, kScopeSelectiveBrowsing | kScopeFolders,
         false},
        {"categories within selective browsing", UpdateCode::CategoryScopeSet,
         kScopeSelectiveBrowsing | kScopeCategories | kScopeDates, false},
        {"another notice", UpdateCode::SelectiveBrowsingCriteriaSet, kScopeFolders, false},
    };
    const CalendarRangeSet may{
        CalendarRange(CalendarDateTime(2013, 5, 1, 0, 0, 0), CalendarDateTime(2013, 5, 31, 23, 59, 59))};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedBrowserFrame frame;
        frame.scope.SetKind(c.scopeKind);
        CCalendarView view(&frame, nullptr, &catalog);
        // Both are filled, since dropping has to empty the selection and the record of what was
        // applied.
        view.GetSelection().selection = may;
        view.GetSelection().applied = may;
        std::unique_ptr<UpdateType> notice;
        if (c.code == UpdateCode::FoldersUpdated)
            notice = std::make_unique<FoldersUpdatedUT>(CDirRefTable(), 0, 0);
        else
            notice = std::make_unique<CategoriesUpdatedUT>(c.code);
        frame.GetObservable()->NotifyObservers(notice.get());
        EXPECT_EQ(view.GetSelection().selection, c.dropped ? CalendarRangeSet{} : may);
        EXPECT_EQ(view.GetSelection().applied, c.dropped ? CalendarRangeSet{} : may);
    }
}

} // namespace

#include "FakeCalendarDayStore.h"
#include "browser/calendar/CalendarViewState.h"
#include "browser/calendar/CCalendarMonthExpandedCtrl.h"
#include "browser/calendar/CEventsListCtrl.h"

#include <QComboBox>
#include <QDockWidget>

#include "platform/lang/LanguageBundle.h"

namespace {

TEST_F(CalendarViewTest, TheEventsListFillsFromTheCatalogueAndThePagesGoRoundWithCtrlAndTheWheel)
{
    // Declared before the view, which gets a pointer to it, so it is destroyed after the view.
    FakeDayStore store;
    CCalendarView view(&browser, nullptr, &catalog, &store);
    view.resize(420, 420);
    view.ShowView(CCalendarView::kViewEvents);
    CEventsListCtrl* events = view.GetEventsList();
    ASSERT_NE(events, nullptr);
    // The cache's dated years start the list's first refresh: twelve days in twelve months.
    ASSERT_TRUE(PumpUntil([&] { return events->GetRowCount() == 24; }));
    EXPECT_EQ(view.GetSelector()->count(), 5);

    // Ctrl with the wheel moves one view on, and from the expanded month it reaches the events
    // list. Each pair starts from a picked view, so a failure in one does not carry into the next.
    const std::pair<int, int> ring[] = {{CCalendarView::kViewYear, CCalendarView::kViewMonth},
                                        {CCalendarView::kViewMonth, CCalendarView::kViewDay},
                                        {CCalendarView::kViewDay, CCalendarView::kViewMonthExpanded},
                                        {CCalendarView::kViewMonthExpanded, CCalendarView::kViewEvents}};
    for (const auto& [from, to] : ring) {
        view.PickView(from);
        view.GetShownPage()->WindowProc(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, 120), 0);
        EXPECT_EQ(view.GetViewType(), to) << from;
    }
    EXPECT_TRUE(events->isVisibleTo(&view));
    // The wheel distance sits in the high word, so -120 is cast to 16 bits, where it becomes 65416
    // and is read back as signed.
    events->WindowProc(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(view.GetViewType(), CCalendarView::kViewMonthExpanded);
    EXPECT_EQ(view.GetShownPage(), view.GetMonthExpandedCtrl());

    // A day selected in the list is the calendar's selection for every page.
    view.ShowView(CCalendarView::kViewEvents);
    // Row 1 is dated 10 December 2013, the newest day, so the list runs latest first. The
    // selection expected from it is the whole of December, from its first to its last second, not
    // that single day.
    events->SelectItem(1, TRUE, FALSE);
    events->ApplySelectionToCalendar();
    CalendarDateTime latest;
    ASSERT_TRUE(events->GetRowDate(1, latest));
    EXPECT_EQ(latest, CalendarDateTime(2013, 12, 10, 0, 0, 0));
    EXPECT_EQ(view.GetSelection().selection,
              (CalendarRangeSet{CalendarRange(CalendarDateTime(2013, 12, 1, 0, 0, 0),
                                              CalendarDateTime(2013, 12, 31, 23, 59, 59))}));

    // The page shown next brings that selection into view.
    CCalendarMonthExpandedCtrl* expanded = view.GetMonthExpandedCtrl();
    // Moved to January first, so that December afterwards comes from ShowView.
    expanded->ScrollToPosition(0);
    EXPECT_EQ(expanded->GetFirstShown(), CalendarDateTime(2013, 1, 1, 0, 0, 0));
    view.ShowView(CCalendarView::kViewMonthExpanded);
    EXPECT_EQ(expanded->GetFirstShown(), CalendarDateTime(2013, 12, 1, 0, 0, 0));
}

} // namespace

namespace {

TEST_F(CalendarViewTest, AnotherDateFieldCountsAgainUnderItAndDropsTheSelection)
{
    CCalendarView view(&browser, nullptr, &catalog);
    view.resize(420, 420);
    CCalendarMonthCtrl* page = view.GetMonthCtrl();
    ASSERT_TRUE(PumpUntil([&] { return page->GetRows() > 0 && page->MonthTotal(2013, 12) == 1; }));
    view.GetSelection().selection = {
        CalendarRange(CalendarDateTime(2013, 5, 1, 0, 0, 0), CalendarDateTime(2013, 5, 31, 23, 59, 59))};
    // Taken before the change, so the check at the end waits for a count made after it. The old
    // tag shows that the first notice altered nothing.
    const int calls = catalog.CountCalls();
    const int tag = view.GetCache()->GetDateTag();
    {
        auto group = browser.GetOptions()->GetCalendarViewOptions();
        auto guard = group.GetGuard();
        // Storing the option is not enough: the cache keeps the old tag until a notice with bit
        // 0x2 arrives.
        guard.Lock()->CalendarTagName = 36867;
    }
    OptionsUpdatedUT other(0x1);
    browser.GetObservable()->NotifyObservers(&other); // not the calendar's options
    EXPECT_EQ(view.GetCache()->GetDateTag(), tag);
    EXPECT_FALSE(view.GetSelection().selection.empty());
    OptionsUpdatedUT changed(0x2);
    browser.GetObservable()->NotifyObservers(&changed);
    EXPECT_EQ(view.GetCache()->GetDateTag(), 36867);
    // The tag changes and the selection is emptied within the notice; the new count comes later
    // and is awaited.
    EXPECT_TRUE(view.GetSelection().selection.empty());
    ASSERT_TRUE(PumpUntil([&] { return catalog.CountCalls() > calls && catalog.LastTag() == 36867; }));
}

} // namespace

namespace {

TEST_F(CalendarViewTest, AShownCalendarTakesANewFirstDayOfTheWeekAndClockAtOnce)
{
    CCalendarView view(&browser, nullptr, &catalog);
    view.resize(420, 420);
    CCalendarMonthCtrl* page = view.GetMonthCtrl();
    ASSERT_TRUE(PumpUntil([&] { return page->GetRows() > 0; }));
    const int tag = view.GetCache()->GetDateTag();
    view.GetSelection().selection = {
        CalendarRange(CalendarDateTime(2013, 5, 1, 0, 0, 0), CalendarDateTime(2013, 5, 31, 23, 59, 59))};
    {
        auto group = browser.GetOptions()->GetCalendarViewOptions();
        auto guard = group.GetGuard();
        // One day further, wrapping from 6 to 0, so the new value surely differs from the current
        // one.
        guard.Lock()->CalendarStartOfWeek = (view.GetSelection().startOfWeek + 1) % 7;
        guard.Lock()->CalendarUse24HourClock = view.GetSelection().use24HourClock ? 0 : 1;
    }
    // Worked out before the notice, since the notice changes the values they are derived from.
    const int wantedStart = (view.GetSelection().startOfWeek + 1) % 7;
    const bool wantedClock = !view.GetSelection().use24HourClock;
    OptionsUpdatedUT changed(0x2);
    browser.GetObservable()->NotifyObservers(&changed);
    EXPECT_EQ(view.GetSelection().startOfWeek, wantedStart);
    EXPECT_EQ(view.GetSelection().use24HourClock, wantedClock);
    // The notice is the same kind that drops the selection after a change of date field. Here the
    // tag is the same as before, so the selection stays.
    EXPECT_EQ(view.GetCache()->GetDateTag(), tag);
    EXPECT_FALSE(view.GetSelection().selection.empty()) << "the same date field keeps the selection";
}

/// Counts the paints a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    // Returning false passes the event on, so the page still paints while it is being counted.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(CalendarViewTest, ANewColourSchemeRepaintsTheShownPageAndOtherOptionsLeaveIt)
{
    CCalendarView view(&browser, nullptr, &catalog);
    view.resize(420, 420);
    view.show();
    CCalendarMonthCtrl* page = view.GetMonthCtrl();
    ASSERT_TRUE(PumpUntil([&] { return page->GetRows() > 0 && page->MonthTotal(2013, 12) == 1; }));
    // Lets paints left from showing and counting run out before the counter is attached.
    PumpUntil([] { return false; }, 50);
    PaintCounter counter;
    page->installEventFilter(&counter);
    struct Case {
        DWORD flags;
        bool repaints;
    };
    // 0x40 is the bit that repaints. 0x04 alone does not, and 0x42 shows that it also works
    // together with the calendar's own bit 0x2.
    for (const Case& c : {Case{0x04, false}, Case{0x40, true}, Case{0x42, true}}) {
        counter.paints = 0;
        OptionsUpdatedUT changed(c.flags);
        browser.GetObservable()->NotifyObservers(&changed);
        // A requested repaint is delivered by the loop, so it has to run before the paints are
        // read.
        PumpUntil([] { return false; }, 50);
        EXPECT_EQ(counter.paints > 0, c.repaints) << "flags " << c.flags;
    }
    page->removeEventFilter(&counter);
}

TEST_F(CalendarViewTest, AChangedSystemLocaleRenamesTheMonthsAndRepaints)
{
    // A default-made QLocale takes the current default, kept here so it can be put back at the
    // end.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    CCalendarView view(&browser, nullptr, &catalog);
    view.resize(420, 420);
    view.show();
    CCalendarMonthCtrl* page = view.GetMonthCtrl();
    ASSERT_TRUE(PumpUntil([&] { return page->GetRows() > 0; }));
    PumpUntil([] { return false; }, 50);
    const CCalendarLocaleFonts* labels = view.GetSelection().fonts;
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(labels->MonthCellLabel(5), QStringLiteral("May"));
    PaintCounter counter;
    page->installEventFilter(&counter);

    // Setting the default sends no event, so the LocaleChange is sent to the application by hand.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    QEvent changed(QEvent::LocaleChange);
    QCoreApplication::sendEvent(qApp, &changed);
    PumpUntil([] { return false; }, 50);
    // labels was fetched before the change and is not fetched again: the names are renewed in the
    // same object.
    EXPECT_TRUE(labels->isFrench);
    EXPECT_EQ(labels->MonthCellLabel(5), QStringLiteral("mai"));
    EXPECT_GT(counter.paints, 0);
    page->removeEventFilter(&counter);

    QLocale::setDefault(before);
    QCoreApplication::sendEvent(qApp, &changed);
    EXPECT_FALSE(labels->isFrench);
}

TEST_F(CalendarViewTest, EachHistoryStepKeepsThePaneAsItWasAndGivesItBack)
{
    FakeDayStore store;
    CCalendarView view(&browser, nullptr, &catalog, &store);
    view.resize(420, 420);
    view.ShowView(CCalendarView::kViewEvents);
    CEventsListCtrl* events = view.GetEventsList();
    // 24 rows are the twelve months and one dated day in each; the list has to be full before its
    // months can be collapsed.
    ASSERT_TRUE(PumpUntil([&] { return events->GetRowCount() == 24; }));
    const auto month = [](int m) {
        // Whole month to its last second, with the length from DaysInMonth: month(5) ends on the
        // 31st.
        return CalendarRangeSet{CalendarRange(CalendarDateTime(2013, m, 1, 0, 0, 0),
                                              CalendarDateTime(2013, m, DaysInMonth(2013, m), 23, 59, 59))};
    };
    const auto collapsed = [&] {
        std::vector<CalendarDateTime> months;
        events->GetCollapsedMonths(months);
        return months;
    };

    orquil::scope::CScopeHistory history;
    // The history calls this when it needs the pane's state. view is captured by reference, and
    // history is declared after it and so destroyed before it.
    history.SetCalendarCapture([&view]() -> std::shared_ptr<const CHistoryPaneState> {
        auto state = std::make_shared<CalendarViewState>();
        state->CaptureFrom(view);
        return state;
    });
    const auto apply = [&view](const std::unique_ptr<CHistoryItem>& step) {
        ASSERT_NE(step, nullptr);
        const auto* state = dynamic_cast<const CalendarViewState*>(step->calendarState.get());
        ASSERT_NE(state, nullptr);
        state->ApplyTo(view);
    };
    const orquil::scope::ScopeSelection anyScope;

    // The step taken on the year page with May selected and the months collapsed.
    events->CollapseAll(true);
    const std::vector<CalendarDateTime> allCollapsed = collapsed();
    ASSERT_EQ(allCollapsed.size(), 12u);
    view.GetSelection().selection = month(5);
    view.ShowView(CCalendarView::kViewYear);
    history.Record(anyScope, false);

    // Then the month page, July, every month open.
    events->CollapseAll(false);
    view.GetSelection().selection = month(7);
    view.GetSelection().applied = month(7);
    view.ShowView(CCalendarView::kViewMonth);

    // The July state was not recorded by hand. GoBack captures the pane as it stands, which is how
    // GoForward can bring July and the open months back.
    apply(history.GoBack(anyScope, false));
    EXPECT_EQ(view.GetViewType(), CCalendarView::kViewYear);
    EXPECT_EQ(view.GetSelection().selection, month(5));
    EXPECT_EQ(view.GetSelection().applied, month(5)) << "the restored scope shows it already";
    EXPECT_EQ(collapsed(), allCollapsed);

    apply(history.GoForward(anyScope));
    EXPECT_EQ(view.GetViewType(), CCalendarView::kViewMonth);
    EXPECT_EQ(view.GetSelection().selection, month(7));
    EXPECT_TRUE(collapsed().empty());

    // Only the parts a state names are applied.
    CalendarViewState viewOnly;
    viewOnly.viewType = CCalendarView::kViewDay;
    // The state's selection is left empty and its flag is not set. July surviving shows that the
    // flags decide, not the values.
    viewOnly.flags = CalendarViewState::kViewType;
    viewOnly.ApplyTo(view);
    EXPECT_EQ(view.GetViewType(), CCalendarView::kViewDay);
    EXPECT_EQ(view.GetSelection().selection, month(7));
}

TEST_F(CalendarViewTest, ThePanesCaptionSaysSoWhileTheEventsListCounts)
{
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    QDockWidget bar(QStringLiteral("Calendar"));
    FakeDayStore store;
    // Held before the view is made, so the catalogue's answers do not arrive before the pane is in
    // its dock.
    catalog.Hold();
    auto* view = new CCalendarView(&browser, &bar, &catalog, &store);
    bar.setWidget(view);
    // The dated years come first, then the list's day counts wait in the catalogue.
    catalog.Release();
    ASSERT_TRUE(PumpUntil([&] { return view->GetEventsList()->GetRefreshesFinished() >= 1; }));
    // The refresh has ended, but the caption may be put back through the loop, so it gets its own
    // wait.
    ASSERT_TRUE(PumpUntil([&] { return bar.windowTitle() == QStringLiteral("Calendar"); }));
    EXPECT_EQ(bar.windowTitle(), QStringLiteral("Calendar"));
    catalog.Hold();
    view->GetEventsList()->StartRefresh(CalendarDateTime(2013, 1, 1, 0, 0, 0), CalendarDateTime(2013, 12, 31, 23, 59, 59));
    // Waits until a count really is stuck in the catalogue; otherwise the refresh could end before
    // the caption is seen to change.
    ASSERT_TRUE(catalog.WaitUntilHolding());
    ASSERT_TRUE(PumpUntil([&] { return bar.windowTitle() != QStringLiteral("Calendar"); }));
    EXPECT_TRUE(bar.windowTitle().startsWith(QStringLiteral("Calendar")));
    catalog.Release();
    ASSERT_TRUE(PumpUntil([&] { return bar.windowTitle() == QStringLiteral("Calendar"); }));
    // The dock would delete its widget too, but it is destroyed after store, which the view points
    // to. Deleting the view here ends it first, and Qt takes it out of the dock.
    delete view;
}

} // namespace
