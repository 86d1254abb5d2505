// The pick list: its nine rows around the current unit, blank rows outside the limits, the
// release that picks, and the auto-scroll that speeds up with the distance.

#include "browser/calendar/CCalendarMenu.h"
#include "tests/support/TestApplication.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

const CalendarDateTime kFirst(2013, 1, 1, 0, 0, 0);
const CalendarDateTime kLast(2013, 12, 31, 23, 59, 59);

LPARAM RowPoint(const CCalendarMenu& menu, int row)
{
    return MAKELPARAM(static_cast<WORD>(menu.GetRowWidth() / 2),
                      static_cast<WORD>(row * menu.GetRowHeight() + menu.GetRowHeight() / 2));
}

struct MenuFixture : ::testing::Test {
    // The application comes first: the list is a widget.
    bool application = (orquil::test::EnsureApplication(), true);
    CCalendarMenu menu;
};

TEST_F(MenuFixture, AMonthListOnTheFirstOfMayShowsJanuaryToSeptember)
{
    menu.Setup(POINT{300, 300}, CalendarDateTime(2013, 5, 1, 0, 0, 0), CCalendarMenu::kMonths,
               CCalendarMenu::kRightButton, kFirst, kLast);
    for (int row = 0; row < CCalendarMenu::kRows; ++row) {
        EXPECT_EQ(menu.RowDate(row), CalendarDateTime(2013, row + 1, 1, 0, 0, 0)) << row;
        EXPECT_FALSE(menu.RowText(row).isEmpty()) << row;
    }
    // Two rows below the middle.
    menu.WindowProc(WM_RBUTTONUP, 0, RowPoint(menu, 6));
    EXPECT_EQ(menu.GetResult(), 1);
    EXPECT_EQ(menu.GetFirstRowDate(), CalendarDateTime(2013, 7, 1, 0, 0, 0));
}

TEST_F(MenuFixture, ReleasesPickOnlyInsideTheLimitsAndWithTheAcceptedButton)
{
    struct Case {
        const char* name;
        UINT release;
        int row;
        int result; // -1 still open
    };
    const Case cases[] = {
        {"the middle row, the current month", WM_RBUTTONUP, 4, 1},
        {"a blank row before the first dated month", WM_RBUTTONUP, 0, 0},
        {"the left button while the right drives", WM_LBUTTONUP, 5, -1},
        {"off the list", WM_RBUTTONUP, 40, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        menu.Setup(POINT{300, 300}, CalendarDateTime(2013, 2, 1, 0, 0, 0), CCalendarMenu::kMonths,
                   CCalendarMenu::kRightButton, kFirst, kLast);
        EXPECT_TRUE(menu.RowText(0).isEmpty());
        EXPECT_TRUE(menu.RowText(2).isEmpty());
        EXPECT_FALSE(menu.RowText(3).isEmpty());
        menu.WindowProc(c.release, 0, RowPoint(menu, c.row));
        EXPECT_EQ(menu.GetResult(), c.result);
        if (c.result == 1) {
            EXPECT_EQ(menu.GetFirstRowDate(), CalendarDateTime(2013, 2, 1, 0, 0, 0));
        }
    }
}

TEST_F(MenuFixture, YearAndDayListsCentreTheClampedCurrentUnit)
{
    menu.Setup(POINT{0, 0}, CalendarDateTime(2020, 1, 1, 0, 0, 0), CCalendarMenu::kYears, CCalendarMenu::kRightButton,
               CalendarDateTime(2003, 1, 1, 0, 0, 0), kLast);
    EXPECT_EQ(menu.RowDate(4).m_year, 2013);
    EXPECT_EQ(menu.RowText(4), QStringLiteral("2013"));
    EXPECT_TRUE(menu.RowText(5).isEmpty());
    menu.Setup(POINT{0, 0}, CalendarDateTime(2013, 3, 1, 0, 0, 0), CCalendarMenu::kDays, CCalendarMenu::kRightButton,
               kFirst, kLast);
    EXPECT_EQ(menu.RowDate(0), CalendarDateTime(2013, 2, 25, 0, 0, 0));
    EXPECT_EQ(menu.RowDate(8), CalendarDateTime(2013, 3, 5, 0, 0, 0));
}

TEST_F(MenuFixture, AutoScrollSpeedsUpWithTheDistanceAndStopsAtTheLimit)
{
    menu.Setup(POINT{300, 300}, CalendarDateTime(2013, 5, 1, 0, 0, 0), CCalendarMenu::kMonths,
               CCalendarMenu::kRightButton, kFirst, kLast);
    const int bottom = menu.y() + CCalendarMenu::kRows * menu.GetRowHeight();
    EXPECT_EQ(menu.ScrollStep(bottom + 50), 150u);
    EXPECT_EQ(menu.GetFirstRowDate(), CalendarDateTime(2013, 2, 1, 0, 0, 0));
    EXPECT_EQ(menu.ScrollStep(bottom + 190), 10u);
    EXPECT_EQ(menu.ScrollStep(bottom + 400), 10u);
    // April to December: the last row shows the upper limit's month, nothing more scrolls.
    for (int i = 0; i < 10; ++i)
        menu.ScrollStep(bottom + 400);
    EXPECT_EQ(menu.GetFirstRowDate(), CalendarDateTime(2013, 4, 1, 0, 0, 0));
    EXPECT_EQ(menu.ScrollStep(menu.y() + 10), 0u);
    EXPECT_EQ(menu.ScrollStep(menu.y() - 20), 180u);
    EXPECT_EQ(menu.GetFirstRowDate(), CalendarDateTime(2013, 3, 1, 0, 0, 0));
}

TEST_F(MenuFixture, AClosedListEndsThePickWithTheCurrentDate)
{
    const CalendarDateTime current(2013, 5, 1, 0, 0, 0);
    struct Case {
        const char* name;
        std::function<void(CCalendarMenu&)> close;
    };
    const Case cases[] = {
        {"Escape", [](CCalendarMenu& m) { QTest::keyClick(&m, Qt::Key_Escape); }},
        {"closed by the system", [](CCalendarMenu& m) { m.close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCalendarMenu list;
        QTimer::singleShot(20, &list, [&] { c.close(list); });
        // Should the close be lost, a release two rows down ends the pick with another date.
        QTimer::singleShot(1500, &list, [&] { list.WindowProc(WM_RBUTTONUP, 0, RowPoint(list, 6)); });
        const CalendarDateTime picked =
            list.PickDate(POINT{300, 300}, current, CCalendarMenu::kMonths, CCalendarMenu::kRightButton, kFirst, kLast);
        EXPECT_EQ(picked, current);
        EXPECT_EQ(list.GetResult(), 0);
        EXPECT_FALSE(list.isVisible());
    }
}

} // namespace
