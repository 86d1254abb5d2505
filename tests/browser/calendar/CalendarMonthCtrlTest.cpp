// The month page offscreen over a fake catalogue: counts shown per day and month, drags over
// days and weekday names, the selection handed to the browse scope 70 ms after the last change,
// scrolling by wheel, the info tip of a day the pointer rests on.

#include "FakeCalendarCatalog.h"

#include "browser/calendar/CCalendarLocaleFonts.h"
#include "browser/calendar/CCalendarMonthCtrl.h"
#include "browser/calendar/CalendarPanelPaint.h"
#include "core/LocaleFormat.h"
#include "platform/lang/LanguageBundle.h"
#include "ui/bars/CThumbnailInfoTips.h"
#include "platform/base/TimeConv.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/platform/window/WindowTestSupport.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestClock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScrollBar>
#include <QToolButton>

#include <thread>

namespace {

/// Keeps every range table the page hands over, and answers whether the scope shows dates.
class RecordingBrowser : public orquil::test::FakeBrowserFrame {
public:
    void BrowseCalendarDates(const Table<CCalendarDateRange>& ranges) override
    {
        std::vector<std::pair<FILETIME, FILETIME>> table;
        for (int i = 0; i < ranges.GetCount(); ++i) {
            std::pair<FILETIME, FILETIME> range;
            ranges.GetAt(i)->GetStart(range.first);
            ranges.GetAt(i)->GetEnd(range.second);
            table.push_back(range);
        }
        handed.push_back(table);
    }
    void IsCalendarScope(int& calendar) override { calendar = handed.empty() ? 0 : 1; }

    std::vector<std::vector<std::pair<FILETIME, FILETIME>>> handed;
};

using orquil::test::PumpUntil;

LPARAM At(const RECT& r)
{
    return MAKELPARAM(static_cast<WORD>((r.left + r.right) / 2), static_cast<WORD>((r.top + r.bottom) / 2));
}

FILETIME Stamp(int y, int mo, int d, int h, int mi, int s)
{
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(y);
    t.wMonth = static_cast<WORD>(mo);
    t.wDay = static_cast<WORD>(d);
    t.wHour = static_cast<WORD>(h);
    t.wMinute = static_cast<WORD>(mi);
    t.wSecond = static_cast<WORD>(s);
    FILETIME f{};
    ::SystemTimeToFileTime(&t, &f);
    return f;
}

class MonthPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        catalog.AddItem(1, CalendarDateTime(2013, 5, 3, 9, 15, 0));
        catalog.AddItem(2, CalendarDateTime(2013, 5, 5, 20, 0, 0));
        catalog.AddItem(3, CalendarDateTime(2013, 1, 10, 8, 0, 0));
        cache = std::make_unique<CCalendarCache>(&catalog, nullptr);
        page = std::make_unique<CCalendarMonthCtrl>(&shared, &browser, cache.get());
        ASSERT_TRUE(page->Create(nullptr, RECT{0, 0, 2 * 200, 2 * 180}));
        cache->Refresh();
        ASSERT_TRUE(PumpUntil([&] { return page->GetRows() > 0; }));
        page->ScrollToPosition(4); // May 2013 first
        ASSERT_TRUE(PumpUntil([&] { return page->MonthTotal(2013, 5) == 2; }));
    }
    void TearDown() override
    {
        page.reset();
        cache.reset();
    }
    void Drag(const RECT& from, const RECT& to, WPARAM keys = 0)
    {
        page->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON | keys, At(from));
        page->WindowProc(WM_MOUSEMOVE, MK_LBUTTON | keys, At(to));
        page->WindowProc(WM_LBUTTONUP, keys, At(to));
    }

    orquil::test::TestClock clock;
    FakeCalendarCatalog catalog;
    RecordingBrowser browser;
    CCalendarSelection shared;
    std::unique_ptr<CCalendarCache> cache;
    std::unique_ptr<CCalendarMonthCtrl> page;
};

TEST_F(MonthPage, DaysWithItemsAreCountedAndTheMonthShowsItsTotal)
{
    EXPECT_EQ(page->GetFirstShown(), CalendarDateTime(2013, 5, 1, 0, 0, 0));
    EXPECT_EQ(page->CountItemsAt(CalendarDateTime(2013, 5, 3, 0, 0, 0)), 1);
    EXPECT_EQ(page->CountItemsAt(CalendarDateTime(2013, 5, 5, 0, 0, 0)), 1);
    EXPECT_EQ(page->CountItemsAt(CalendarDateTime(2013, 5, 4, 0, 0, 0)), 0);
    EXPECT_TRUE(page->IsTitleBold(2013, 5));
    EXPECT_FALSE(page->IsTitleBold(2013, 6));
    EXPECT_EQ(page->MonthTotal(2013, 6), 0);
}

TEST_F(MonthPage, ADragOverDaysReachesTheScopeSeventyMillisecondsLaterAsOneRange)
{
    Drag(page->DayCellRect(2013, 5, 3), page->DayCellRect(2013, 5, 5));
    EXPECT_TRUE(browser.handed.empty());
    EXPECT_EQ(orquil::test::TestClock::Period(page->GetSafeHwnd(), CCalendarMonthCtrl::kApplyTimer), 70u);
    ASSERT_TRUE(clock.Fire(page->GetSafeHwnd(), CCalendarMonthCtrl::kApplyTimer));
    ASSERT_EQ(browser.handed.size(), 1u);
    ASSERT_EQ(browser.handed[0].size(), 1u);
    EXPECT_EQ(browser.handed[0][0].first, Stamp(2013, 5, 3, 0, 0, 0));
    EXPECT_EQ(browser.handed[0][0].second, Stamp(2013, 5, 5, 23, 59, 59));
    for (int day = 1; day <= 31; ++day)
        EXPECT_EQ(page->IsDaySelected(2013, 5, day), day >= 3 && day <= 5) << day;

    // The same drag again: the scope already shows it, nothing is sent.
    Drag(page->DayCellRect(2013, 5, 3), page->DayCellRect(2013, 5, 5));
    EXPECT_EQ(orquil::test::TestClock::Period(page->GetSafeHwnd(), CCalendarMonthCtrl::kApplyTimer), 0u);
    EXPECT_EQ(browser.handed.size(), 1u);
}

TEST_F(MonthPage, ChangesWithinSeventyMillisecondsMakeOneScopeChange)
{
    Drag(page->DayCellRect(2013, 5, 3), page->DayCellRect(2013, 5, 3));
    clock.AdvanceMs(30);
    Drag(page->DayCellRect(2013, 5, 10), page->DayCellRect(2013, 5, 10), MK_CONTROL);
    EXPECT_TRUE(browser.handed.empty());
    // The Ctrl change runs on its own timer, which replaced the first.
    EXPECT_EQ(orquil::test::TestClock::Period(page->GetSafeHwnd(), CCalendarMonthCtrl::kApplyTimer), 0u);
    ASSERT_TRUE(clock.Fire(page->GetSafeHwnd(), CCalendarMonthCtrl::kApplyCtrlTimer));
    ASSERT_EQ(browser.handed.size(), 1u);
    EXPECT_EQ(browser.handed[0].size(), 2u);
}

TEST_F(MonthPage, TitlesAndWeekdayNamesSelectWholeMonthsAndColumns)
{
    Drag(page->TitleRect(2013, 5), page->TitleRect(2013, 6));
    EXPECT_EQ(shared.selection, (CalendarRangeSet{CalendarRange(CalendarDateTime(2013, 5, 1, 0, 0, 0),
                                                                CalendarDateTime(2013, 6, 30, 23, 59, 59))}));

    // Weeks starting on Monday: Friday to Sunday column of May 2013 (which begins on a Wednesday).
    shared.startOfWeek = 1;
    Drag(page->WeekdayCellRect(2013, 5, 4), page->WeekdayCellRect(2013, 5, 6));
    std::vector<int> days;
    for (int day = 1; day <= 31; ++day)
        if (page->IsDaySelected(2013, 5, day))
            days.push_back(day);
    EXPECT_EQ(days, (std::vector<int>{3, 4, 5, 10, 11, 12, 17, 18, 19, 24, 25, 26, 31}));
    EXPECT_EQ(shared.selection.size(), 5u);

    // Ctrl over the same columns starting on a selected day takes them out again.
    Drag(page->WeekdayCellRect(2013, 5, 4), page->WeekdayCellRect(2013, 5, 5), MK_CONTROL);
    days.clear();
    for (int day = 1; day <= 31; ++day)
        if (page->IsDaySelected(2013, 5, day))
            days.push_back(day);
    EXPECT_EQ(days, (std::vector<int>{5, 12, 19, 26}));
}

TEST_F(MonthPage, AClickOnNothingClearsTheSelectionAtTheRelease)
{
    Drag(page->DayCellRect(2013, 5, 3), page->DayCellRect(2013, 5, 3));
    ASSERT_EQ(shared.selection.size(), 1u);
    page->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(1, 1));
    page->WindowProc(WM_LBUTTONUP, 0, MAKELPARAM(1, 1));
    EXPECT_TRUE(shared.selection.empty());
}

TEST_F(MonthPage, PreviousAndNextDateJumpToTheNeighbouringDatedDays)
{
    using Day = std::pair<CalendarDateTime, CalendarDateTime>;
    const auto selected = [&] {
        std::vector<Day> days;
        for (const CalendarRange& r : shared.selection)
            days.emplace_back(r.start, r.end);
        return days;
    };
    Drag(page->DayCellRect(2013, 5, 3), page->DayCellRect(2013, 5, 3));
    page->WindowProc(WM_COMMAND, CCalendarMonthCtrl::kCmdNextDate, 0);
    EXPECT_EQ(selected(), (std::vector<Day>{{CalendarDateTime(2013, 5, 5, 0, 0, 0), CalendarDateTime(2013, 5, 5, 23, 59, 59)}}));
    EXPECT_EQ(orquil::test::TestClock::Period(page->GetSafeHwnd(), CCalendarMonthCtrl::kApplyTimer), 70u);
    // Past the last dated item nothing moves.
    EXPECT_FALSE(page->GoToNextDate());
    page->WindowProc(WM_COMMAND, CCalendarMonthCtrl::kCmdPreviousDate, 0);
    page->WindowProc(WM_COMMAND, CCalendarMonthCtrl::kCmdPreviousDate, 0);
    // January is off the page: the page moves to show it first.
    EXPECT_EQ(selected(), (std::vector<Day>{{CalendarDateTime(2013, 1, 10, 0, 0, 0), CalendarDateTime(2013, 1, 10, 23, 59, 59)}}));
    EXPECT_EQ(page->GetFirstShown(), CalendarDateTime(2013, 1, 1, 0, 0, 0));
    ASSERT_TRUE(clock.Fire(page->GetSafeHwnd(), CCalendarMonthCtrl::kApplyTimer));
    ASSERT_EQ(browser.handed.size(), 1u);
    EXPECT_EQ(browser.handed[0][0].first, Stamp(2013, 1, 10, 0, 0, 0));
}

TEST_F(MonthPage, ThePeriodBarScrollsByMonthsAndItsButtonsGoToTheNeighbouringDatedDays)
{
    // The data range is 2013: twelve months, four on the page.
    QScrollBar* bar = page->GetPeriodBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->property("controlId").toInt(), CCalendarMonthCtrl::kPeriodBarId);
    const int pageMonths = page->GetRows() * page->GetColumns();
    ASSERT_EQ(pageMonths, 4);
    EXPECT_EQ(bar->maximum(), 12 - pageMonths);
    EXPECT_EQ(bar->pageStep(), pageMonths);
    EXPECT_EQ(bar->value(), 4); // May first
    EXPECT_TRUE(bar->isEnabled());
    // The bar and the buttons sit at the right edge; the blocks keep left of them.
    const QRect barRect = bar->geometry();
    EXPECT_EQ(barRect.right(), page->width() - 1);
    EXPECT_EQ(page->GetNextDateButton()->geometry().bottom(), page->height() - 1);
    EXPECT_GT(page->GetPreviousDateButton()->geometry().top(), barRect.bottom());
    EXPECT_LE(page->DayCellRect(2013, 6, 30).right, barRect.left());

    bar->setValue(0);
    EXPECT_EQ(page->GetFirstShown(), CalendarDateTime(2013, 1, 1, 0, 0, 0));
    bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(page->GetFirstShown(), CalendarDateTime(2013, 5, 1, 0, 0, 0));
    page->WindowProc(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(static_cast<SHORT>(-120))) << 16, 0);
    EXPECT_EQ(bar->value(), 5) << "the bar follows the wheel";

    bar->setValue(4);
    Drag(page->DayCellRect(2013, 5, 3), page->DayCellRect(2013, 5, 3));
    page->GetNextDateButton()->click();
    ASSERT_EQ(shared.selection.size(), 1u);
    EXPECT_EQ(shared.selection[0].start, CalendarDateTime(2013, 5, 5, 0, 0, 0));
    page->GetPreviousDateButton()->click();
    EXPECT_EQ(shared.selection[0].start, CalendarDateTime(2013, 5, 3, 0, 0, 0));
}

TEST(CalendarPages, BeforeTheDataRangeIsKnownThePeriodBarIsDisabled)
{
    orquil::test::EnsureApplication();
    CCalendarSelection shared;
    CCalendarMonthCtrl page(&shared, nullptr, nullptr);
    ASSERT_TRUE(page.Create(nullptr, RECT{0, 0, 400, 360}));
    EXPECT_EQ(page.GetRows(), 0);
    ASSERT_NE(page.GetPeriodBar(), nullptr);
    EXPECT_FALSE(page.GetPeriodBar()->isEnabled());
    EXPECT_EQ(page.GetPeriodBar()->maximum(), 0);
}

TEST_F(MonthPage, AMonthPickedForATitleScrollsThePageUntilThatPanelShowsIt)
{
    // The page shows May and three more months; pick three months later on the second panel.
    ASSERT_GE(page->GetRows() * page->GetColumns(), 2);
    CalendarDateTime asked;
    page->SetDatePicker([&](POINT, const CalendarDateTime& current, int kind, int buttons, const CalendarDateTime&,
                            const CalendarDateTime&) {
        asked = current;
        EXPECT_EQ(kind, 1);
        EXPECT_EQ(buttons, 2);
        return CalendarDateTime(current.m_year, current.m_month + 3, 1, 0, 0, 0);
    });
    page->WindowProc(WM_RBUTTONDOWN, MK_RBUTTON, At(page->TitleRect(2013, 6)));
    EXPECT_EQ(asked, CalendarDateTime(2013, 6, 1, 0, 0, 0));
    EXPECT_EQ(page->GetFirstShown(), CalendarDateTime(2013, 8, 1, 0, 0, 0));
    EXPECT_NE(page->TitleRect(2013, 9).right, 0);

    // Near the end of the data range the page stops early.
    const int pageMonths = page->GetRows() * page->GetColumns();
    page->WindowProc(WM_RBUTTONDOWN, MK_RBUTTON, At(page->TitleRect(2013, 8)));
    EXPECT_EQ(page->GetFirstShown(), CalendarDateTime(2013, 13 - pageMonths, 1, 0, 0, 0));
}

TEST_F(MonthPage, TheWheelMovesOneMonthWhateverItsDelta)
{
    const int before = page->GetScrollPos();
    page->WindowProc(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(240)) << 16, 0);
    EXPECT_EQ(page->GetScrollPos(), before - 1);
    page->WindowProc(WM_MOUSEWHEEL, static_cast<WPARAM>(static_cast<WORD>(static_cast<SHORT>(-480))) << 16, 0);
    EXPECT_EQ(page->GetScrollPos(), before);
}

TEST_F(MonthPage, AFailingCountQueryKeepsTheCountsShown)
{
    catalog.SetFailing(true);
    cache->Refresh(); // drops the stored answers, so the next request asks the catalogue
    page->ScrollToPosition(4);
    const int before = page->GetCountNotices();
    ASSERT_TRUE(PumpUntil([&] { return page->GetCountNotices() > before; }));
    EXPECT_EQ(page->MonthTotal(2013, 5), 2);
    EXPECT_EQ(page->CountItemsAt(CalendarDateTime(2013, 5, 3, 0, 0, 0)), 1);
}

TEST(CalendarPages, PeriodCountsPerKindOverSevenYears)
{
    const CalendarDateTime first(2003, 1, 1, 0, 0, 0);
    const CalendarDateTime last(2009, 12, 31, 23, 59, 59);
    EXPECT_EQ(CalendarPeriodCount(0, first, last), 7);
    EXPECT_EQ(CalendarPeriodCount(1, first, last), 84);
    EXPECT_EQ(CalendarPeriodCount(2, first, last), 2557);
    EXPECT_EQ(CalendarPeriodCount(1, CalendarDateTime(), last), 0);
}

TEST(CalendarPages, FirstCellOfAMonthFollowsTheStartOfTheWeek)
{
    struct Case {
        int year, month, startOfWeek, firstCell;
    };
    const Case cases[] = {
        {2013, 5, 0, -2}, // a Wednesday: Sunday column holds -2
        {2013, 5, 1, -1},
        {2013, 5, 3, 1},  // the 1st in column 0
        {2013, 9, 0, 1},  // September 2013 begins on a Sunday
        {2013, 3, 0, -4}, // a 31-day month from a Friday fills the sixth row
    };
    for (const Case& c : cases)
        EXPECT_EQ(FirstCellDay(c.year, c.month, c.startOfWeek), c.firstCell) << c.year << "-" << c.month;
}

} // namespace

namespace {

TEST_F(MonthPage, ArrowKeysStepFromTheFocusedDayAndStopAtTheDataRange)
{
    // The keys are the bundle's table for the pages.
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    struct Case {
        int key;
        CalendarDateTime from;
        CalendarDateTime to;
    };
    const Case cases[] = {
        {0x27, CalendarDateTime(2013, 5, 3, 0, 0, 0), CalendarDateTime(2013, 5, 4, 0, 0, 0)},     // right
        {0x25, CalendarDateTime(2013, 5, 3, 0, 0, 0), CalendarDateTime(2013, 5, 2, 0, 0, 0)},     // left
        {0x28, CalendarDateTime(2013, 5, 3, 0, 0, 0), CalendarDateTime(2013, 5, 10, 0, 0, 0)},    // down
        {0x26, CalendarDateTime(2013, 5, 3, 0, 0, 0), CalendarDateTime(2013, 4, 26, 0, 0, 0)},    // up
        {0x26, CalendarDateTime(2013, 1, 5, 0, 0, 0), CalendarDateTime(2013, 1, 5, 0, 0, 0)},     // before the data: stays
        {0x28, CalendarDateTime(2013, 12, 28, 0, 0, 0), CalendarDateTime(2013, 12, 28, 0, 0, 0)}, // after it: stays
    };
    for (const Case& c : cases) {
        shared.focusDate = c.from;
        page->WindowProc(WM_KEYDOWN, static_cast<WPARAM>(c.key), 0);
        EXPECT_EQ(shared.focusDate, c.to) << c.key << " from " << c.from.m_month << "/" << c.from.m_day;
    }
    // The step selects the day it reaches.
    shared.focusDate = CalendarDateTime(2013, 5, 3, 0, 0, 0);
    page->WindowProc(WM_KEYDOWN, 0x27, 0);
    ASSERT_EQ(shared.selection.size(), 1u);
    EXPECT_EQ(shared.selection[0],
              CalendarRange(CalendarDateTime(2013, 5, 4, 0, 0, 0), CalendarDateTime(2013, 5, 4, 23, 59, 59)));
    // Page Down and Page Up go to the next and the previous dated day.
    page->WindowProc(WM_KEYDOWN, 0x22, 0);
    EXPECT_EQ(shared.focusDate, CalendarDateTime(2013, 5, 5, 0, 0, 0));
    page->WindowProc(WM_KEYDOWN, 0x21, 0);
    page->WindowProc(WM_KEYDOWN, 0x21, 0);
    EXPECT_EQ(shared.focusDate, CalendarDateTime(2013, 1, 10, 0, 0, 0));
    orquil::lang::UnloadBundle();
}

TEST_F(MonthPage, ADayCellsTipIsItsShortDate)
{
    const auto locale = orquil::locale::UserLocale();
    SYSTEMTIME may4{};
    may4.wYear = 2013;
    may4.wMonth = 5;
    may4.wDay = 4;
    may4.wDayOfWeek = 6;
    const QString expected =
        QString::fromStdU16String(orquil::locale::FormatDatePicture(*locale, locale->shortDatePattern, may4));
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(page->BuildToolTipText(CalendarDateTime(2013, 5, 4, 0, 0, 0)), expected);
    // A day without items shows its date; a day with items shows its info tip instead.
    const RECT cell = page->DayCellRect(2013, 5, 4);
    page->WindowProc(WM_MOUSEMOVE, 0, At(cell));
    EXPECT_EQ(page->toolTip(), expected);
    // Nothing under the pointer, no tip.
    page->WindowProc(WM_MOUSEMOVE, 0, MAKELPARAM(1, 1));
    EXPECT_TRUE(page->toolTip().isEmpty());
}

TEST_F(MonthPage, TheTitleUnderThePointerIsRaisedUntilThePointerLeavesTheTitles)
{
    using orquil::calendar::kHeaderFill;
    using orquil::calendar::kLightEdge;
    const RECT may = page->TitleRect(2013, 5);
    const RECT june = page->TitleRect(2013, 6);
    const QPoint corner(may.left + 3, may.top);
    const CalendarDateTime none(0, 0, 0, 12, 0, 0);
    EXPECT_EQ(page->GetHoverTitle(), none);
    EXPECT_EQ(page->Render().pixelColor(corner), QColor(kHeaderFill));

    page->WindowProc(WM_MOUSEMOVE, 0, At(may));
    EXPECT_EQ(page->GetHoverTitle(), CalendarDateTime(2013, 5, 1, 12, 0, 0));
    EXPECT_EQ(page->Render().pixelColor(corner), QColor(kLightEdge));
    page->WindowProc(WM_MOUSEMOVE, 0, At(june));
    EXPECT_EQ(page->GetHoverTitle(), CalendarDateTime(2013, 6, 1, 12, 0, 0));
    EXPECT_EQ(page->Render().pixelColor(corner), QColor(kHeaderFill)) << "one title is raised at a time";

    // Off the titles, or out of the page, nothing is raised.
    page->WindowProc(WM_MOUSEMOVE, 0, At(page->DayCellRect(2013, 6, 12)));
    EXPECT_EQ(page->GetHoverTitle(), none);
    page->WindowProc(WM_MOUSEMOVE, 0, At(may));
    page->WindowProc(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(page->GetHoverTitle(), none);
    EXPECT_EQ(page->Render().pixelColor(corner), QColor(kHeaderFill));
}

TEST_F(MonthPage, TitlesAndDayNumbersAreDrawnInTheLocalesFonts)
{
    CCalendarLocaleFonts fonts("en_US", u"1");
    shared.fonts = &fonts;
    const RECT title = page->TitleRect(2013, 6);
    const RECT day = page->DayCellRect(2013, 6, 12);
    const QImage before = page->Render();
    fonts.smallFont.setPixelSize(20);
    fonts.smallBoldFont.setPixelSize(20);
    const QImage largerTitles = page->Render();
    EXPECT_NE(largerTitles.copy(orquil::calendar::ToQRect(title)), before.copy(orquil::calendar::ToQRect(title)));
    EXPECT_EQ(largerTitles.copy(orquil::calendar::ToQRect(day)), before.copy(orquil::calendar::ToQRect(day)));
    fonts.guiFont.setPixelSize(20);
    const QImage largerDays = page->Render();
    EXPECT_NE(largerDays.copy(orquil::calendar::ToQRect(day)), largerTitles.copy(orquil::calendar::ToQRect(day)));
    shared.fonts = nullptr;
}

TEST_F(MonthPage, APointerRestingOnADayWithItemsShowsTheirInfoTipAndLeavingHidesIt)
{
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    {
        // Shown and hidden at once, not faded.
        auto group = browser.GetOptions()->GetFileListOptions();
        auto guard = group.GetGuard();
        guard.Lock()->UseAnimations = 0;
    }
    const HWND window = page->GetSafeHwnd();
    const auto rest = [&](const RECT& cell) {
        page->WindowProc(WM_MOUSEMOVE, 0, At(cell));
        EXPECT_EQ(orquil::test::TestClock::Period(window, CCalendarMonthCtrl::kHoverTimer), 250u);
        return clock.Fire(window, CCalendarMonthCtrl::kHoverTimer);
    };
    ASSERT_TRUE(rest(page->DayCellRect(2013, 5, 3)));
    EXPECT_TRUE(page->toolTip().isEmpty()) << "the date's own tip would cover the info tip";
    CThumbnailInfoTips* tip = page->GetInfoTip();
    ASSERT_NE(tip, nullptr);
    EXPECT_TRUE(tip->IsVisible());
    const auto locale = orquil::locale::UserLocale();
    // The tip pads its title with a space of its own.
    EXPECT_EQ(tip->GetTitle(), locale->abbreviatedDayNames[5] + u",  " + locale->monthNames[4] + u" 3,  2013 ");
    EXPECT_EQ(tip->GetSubtitle(), u"- 1 item");

    // Resting on a day without items, or leaving the page, hides it.
    ASSERT_TRUE(rest(page->DayCellRect(2013, 5, 4)));
    EXPECT_FALSE(tip->IsVisible());
    ASSERT_TRUE(rest(page->DayCellRect(2013, 5, 5)));
    EXPECT_TRUE(tip->IsVisible());
    page->WindowProc(WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(tip->IsVisible());
    EXPECT_EQ(orquil::test::TestClock::Period(window, CCalendarMonthCtrl::kHoverTimer), 0u);
    // A press hides it as well.
    ASSERT_TRUE(rest(page->DayCellRect(2013, 5, 5)));
    page->WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, At(page->DayCellRect(2013, 5, 5)));
    page->WindowProc(WM_LBUTTONUP, 0, At(page->DayCellRect(2013, 5, 5)));
    EXPECT_FALSE(tip->IsVisible());
    orquil::lang::UnloadBundle();
}

TEST(CalendarCellItems, ATipShowsAllOfFewerThanFiveItemsElseFourSpreadOverTheList)
{
    const auto ids = [](int n) {
        std::vector<std::int64_t> list;
        for (int i = 0; i < n; ++i)
            list.push_back(100 + i);
        return list;
    };
    const struct {
        int count;
        std::vector<std::int64_t> shown;
    } cases[] = {
        {0, {}},
        {1, {100}},
        {4, {100, 101, 102, 103}},
        {5, {100, 101, 102, 103}},
        {9, {100, 102, 104, 106}},
        {17, {100, 104, 108, 112}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.count);
        EXPECT_EQ(SampleCellItems(ids(c.count)), c.shown);
    }
}

TEST_F(MonthPage, CtrlAndTheWheelAskForAnotherPage)
{
    std::vector<int> asked;
    page->switchPage = [&](int delta) { asked.push_back(delta); };
    const CalendarDateTime shown = page->GetFirstShown();
    page->WindowProc(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, 120), 0);
    page->WindowProc(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(asked, (std::vector<int>{120, -120}));
    EXPECT_EQ(page->GetFirstShown(), shown);
}

} // namespace
