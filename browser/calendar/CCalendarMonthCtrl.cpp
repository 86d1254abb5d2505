/*
 * Lays out, hit-tests, selects and paints a page of month panels. A panel is eight equal lines,
 * the title, the weekday names and six weeks, by seven columns, and FirstCellDay ties day numbers
 * to cells for both painting and hit-testing, so the two must change together. Panels are found by
 * their month's distance from m_firstShown. Selection lives in m_shared; a weekday drag is
 * previewed by CoveredByDrag and carried out by OnWeekdayRelease, which rank dates by the same
 * year, month and column order.
 */
#include "browser/calendar/CCalendarMonthCtrl.h"

#include "browser/calendar/CCalendarLocaleFonts.h"
#include "browser/calendar/CalendarPanelPaint.h"

#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <algorithm>
#include <tuple>

using namespace orquil::calendar;

// Gives the day number of the grid's top left cell, from -5 to 1; values below 1 are blank cells
// before the first. May 2024 begins on a Wednesday (3), so a Monday start (1) gives 1 - 3 + 1 =
// -1: Monday is -1, Tuesday 0, Wednesday 1. A Saturday start (6) gives 4, which would lose the
// first days, so a week is taken off to make -3.
int FirstCellDay(int year, int month, int startOfWeek)
{
    const int w1 = DayOfWeekOfFirst(year, month);
    int d0 = startOfWeek - w1 + 1;
    if (d0 > 1)
        d0 -= 7;
    return d0;
}

void CCalendarMonthCtrl::TrackTitleHover(POINT point)
{
    int kind = kHitNone;
    RECT rect{};
    // With a button down no hit test is made and kind stays kHitNone, so a drag clears the raised
    // title.
    const CalendarDateTime date = m_pressed ? CalendarDateTime() : HitTest(point, kind, rect);
    // The date is reduced to its month so that all points of one title compare equal; day 0 stands
    // for no title, which PaintBlock tests.
    const CalendarDateTime hover = kind == kHitTitle ? CalendarDateTime(date.m_year, date.m_month, 1, 12, 0, 0)
                                                     : CalendarDateTime(0, 0, 0, 12, 0, 0);
    // Only a change of title repaints: moving along one title draws nothing again.
    if (hover != m_hoverTitle) {
        m_hoverTitle = hover;
        Invalidate(FALSE);
    }
}

LRESULT CCalendarMonthCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    const POINT point{static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                      static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)))};
    if (message == WM_MOUSEMOVE && !m_pressed)
        TrackTitleHover(point);
    else if (message == WM_MOUSELEAVE)
        TrackTitleHover(POINT{-1, -1});
    if (message != WM_LBUTTONDBLCLK)
        return CCalendarBaseCtrl::WindowProc(message, wParam, lParam);
    int kind = 0;
    RECT rect{};
    // Tested before the base class handles the message, so kind describes the page as it stood
    // under the click. The selection is read afterwards, once the base class has had its turn.
    HitTest(point, kind, rect);
    const LRESULT result = CCalendarBaseCtrl::WindowProc(message, wParam, lParam);
    // One selected day opens on the day page.
    const auto& selection = m_shared->selection;
    // Opening needs one range that begins and ends on the same day; a longer range or several
    // ranges leave the page as it is.
    if (kind == kHitDay && selection.size() == 1 && DayStart(selection[0].start) == DayStart(selection[0].end) &&
        m_openDay) {
        m_doubleClick = false; // the release that follows belongs to the day page
        m_openDay(DayStart(selection[0].start));
    }
    return result;
}

bool CCalendarMonthCtrl::PanelOf(int year, int month, RECT& block) const
{
    if (m_rows == 0 || m_firstShown.m_day == 0)
        return false;
    // With March 2024 shown first in two columns, May 2024 has index 2 and so lies in column 0 of
    // row 1. Months before the page give a negative index and are refused with those after it.
    const int index = year * 12 + month - 1 - MonthIndex(m_firstShown);
    if (index < 0 || index >= m_rows * m_columns)
        return false;
    block = BlockRect(index % m_columns, index / m_columns);
    return true;
}

int CCalendarMonthCtrl::MonthTotal(int year, int month) const
{
    int total = 0;
    for (int d = 1; d <= DaysInMonth(year, month); ++d)
        total += CountItemsAt(CalendarDateTime(year, month, d, 0, 0, 0));
    return total;
}

// A miss returns an empty date with kind left at kHitNone, so callers should look at kind before
// using the date.
CalendarDateTime CCalendarMonthCtrl::HitTest(POINT point, int& kind, RECT& rect) const
{
    kind = kHitNone;
    rect = RECT{};
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            const RECT block = BlockRect(column, row);
            // The same insets as in TitleRect, from which the painted cells derive.
            const RECT hit{block.left + 2, block.top + 1, block.right - 2, block.bottom - 1};
            if (!InRect(hit, point))
                continue;
            const CalendarDateTime month = FromMonthIndex(MonthIndex(m_firstShown) + row * m_columns + column);
            const int cw = (hit.right - hit.left) / 7;
            const int h = (hit.bottom - hit.top) / 8;
            // The last 5 pixels at the right take no hits: a hit area 140 wide has columns of 20
            // but ends at 135.
            const int right = std::min<LONG>(hit.left + 7 * cw, hit.right - 5);
            const int d0 = FirstCellDay(month.m_year, month.m_month, m_shared->startOfWeek);
            const int days = DaysInMonth(month.m_year, month.m_month);
            if (!InDataYears(month.m_year))
                return {};
            const RECT title{hit.left, hit.top, right, hit.top + h};
            if (InRect(title, point)) {
                kind = kHitTitle;
                rect = title;
                return month;
            }
            const RECT header{hit.left, hit.top + h, right, hit.top + 2 * h};
            if (InRect(header, point)) {
                // A press on a weekday name yields that weekday's first date in the month: in May
                // 2024 with a Monday start, column 0 is day -1, moved on a week to the 6th. The
                // rectangle stays empty for this kind.
                const int col = std::clamp(static_cast<int>((point.x - hit.left) / cw), 0, 6);
                int day = d0 + col;
                if (day < 1 || day > days)
                    day += 7;
                kind = kHitWeekdays;
                return CalendarDateTime(month.m_year, month.m_month, day, 0, 0, 0);
            }
            for (int r = 2; r <= 7; ++r) {
                const RECT line{hit.left, hit.top + r * h, right, hit.top + (r + 1) * h};
                if (!InRect(line, point))
                    continue;
                const int col = std::clamp(static_cast<int>((point.x - hit.left) / cw), 0, 6);
                const int day = d0 + 7 * (r - 2) + col;
                if (day < 1 || day > days)
                    return {};
                kind = kHitDay;
                rect = RECT{hit.left + col * cw, line.top, hit.left + (col + 1) * cw, line.bottom};
                return CalendarDateTime(month.m_year, month.m_month, day, 0, 0, 0);
            }
            return {};
        }
    }
    return {};
}

// The base of the cell rectangles: the weekday and day cells take their column width and line
// height from it. Empty when the month is not on the page.
RECT CCalendarMonthCtrl::TitleRect(int year, int month) const
{
    RECT b{};
    if (!PanelOf(year, month, b))
        return {};
    const int cw = (b.right - b.left - 4) / 7;
    const int h = (b.bottom - b.top - 2) / 8;
    return RECT{b.left + 2, b.top + 1, b.left + 2 + 7 * cw, b.top + 1 + h};
}

RECT CCalendarMonthCtrl::WeekdayCellRect(int year, int month, int column) const
{
    const RECT title = TitleRect(year, month);
    // A right edge of 0 marks the empty rectangle of a month that is not shown.
    if (title.right == 0)
        return {};
    const int cw = (title.right - title.left) / 7;
    const int h = title.bottom - title.top;
    return RECT{title.left + column * cw, title.bottom, title.left + (column + 1) * cw, title.bottom + h};
}

RECT CCalendarMonthCtrl::DayCellRect(int year, int month, int day) const
{
    const RECT title = TitleRect(year, month);
    if (title.right == 0 || day < 1 || day > DaysInMonth(year, month))
        return {};
    const int cw = (title.right - title.left) / 7;
    const int h = title.bottom - title.top;
    const int index = day - FirstCellDay(year, month, m_shared->startOfWeek);
    const int row = index / 7 + 2;
    const int column = index % 7;
    return RECT{title.left + column * cw, title.top + row * h, title.left + (column + 1) * cw, title.top + (row + 1) * h};
}

int CCalendarMonthCtrl::ColumnOf(const CalendarDateTime& date) const
{
    SYSTEMTIME time{};
    CalendarDateTime(date.m_year, date.m_month, date.m_day, 12, 0, 0).ToSystemTime(time);
    // Adding 7 keeps the remainder from going negative: Sunday (0) with a Monday start gives 6,
    // the last column.
    return (time.wDayOfWeek - m_shared->startOfWeek + 7) % 7;
}

// Walks the weekday columns from one end of the drag to the other, across months if need be, and
// adds or removes each date of that weekday in the month.
void CCalendarMonthCtrl::OnWeekdayRelease(bool remove)
{
    CalendarDateTime a = m_dragAnchor;
    CalendarDateTime b = m_dragCurrent;
    // Brings both ends back to the first such weekday of their month, for instance 20 to 13 to 6,
    // so that the inner loop starts at the earliest date.
    while (a.m_day > 7)
        a.m_day -= 7;
    while (b.m_day > 7)
        b.m_day -= 7;
    // Ranks by column rather than by date: when a month starts midweek, the first Monday may fall
    // later than the first Wednesday, though its column comes first.
    const auto order = [this](const CalendarDateTime& x) {
        return std::make_tuple(x.m_year, x.m_month, ColumnOf(x));
    };
    CalendarDateTime r = order(a) <= order(b) ? a : b;
    const CalendarDateTime e = order(a) <= order(b) ? b : a;
    // The count bounds the walk should the end column not be met.
    for (int guard = 0; guard < 10'000; ++guard) {
        for (CalendarDateTime q = r; q.m_month == r.m_month && q.m_year == r.m_year;
             q += CalendarTimeSpan(7, 0, 0, 0)) {
            const CalendarRange day(DayStart(q), DayEnd(q));
            if (remove)
                SubtractRange(m_shared->selection, day);
            else
                InsertRangeOrdered(m_shared->selection, day);
        }
        // Compared after the column has been handled, so the end column is included and a press
        // without a drag still covers one.
        if (order(r) == order(e))
            break;
        // After the last column comes column 0 of the next month. May 2024 starts in column 2
        // under a Monday start, so 5 days are added to reach the 6th.
        if (ColumnOf(r) == 6) {
            CalendarDateTime first = FromMonthIndex(MonthIndex(r) + 1);
            const int column = ColumnOf(first);
            if (column != 0)
                first += CalendarTimeSpan(7 - column, 0, 0, 0);
            r = first;
        } else {
            // The next column's date can be the 8th, which is brought back to the 1st to keep r
            // the earliest of its weekday.
            r += CalendarTimeSpan(1, 0, 0, 0);
            while (r.m_day > 7)
                r.m_day -= 7;
        }
    }
}

void CCalendarMonthCtrl::SelectMonth(const CalendarDateTime& date)
{
    // Keeps the old selection for the comparison at the end, before it is cleared.
    m_shared->applied = m_shared->selection;
    m_shared->selection.clear();
    const int pageMonths = std::max(1, m_rows * m_columns);
    // The page moves just far enough: an earlier month becomes the first panel, a later one the
    // last. On a six-month page starting in January, choosing August makes March the first.
    if (MonthIndex(date) < MonthIndex(m_firstShown)) {
        m_firstShown = MonthStart(date);
        m_pagePositioned = true;
    } else if (MonthIndex(date) >= MonthIndex(m_firstShown) + pageMonths) {
        m_firstShown = FromMonthIndex(MonthIndex(date) - (pageMonths - 1));
        m_pagePositioned = true;
    }
    // The range starts at the day passed in, not at the month's first.
    m_shared->selection.emplace_back(DayStart(date), MonthEnd(date));
    m_shared->focusDate = DayStart(date);
    UpdateScrollRange();
    Invalidate(FALSE);
    RequestVisibleCounts();
    // Choosing what was already selected starts no timer.
    if (m_shared->selection != m_shared->applied) {
        m_shared->applied = m_shared->selection;
        StartApplyTimer(false);
    }
}

// Tells whether a day lies in the current drag and, through selected, whether the drag would
// select it or take it out. Drags that did not start on a weekday name go to the base class.
bool CCalendarMonthCtrl::CoveredByDrag(const CalendarDateTime& day, bool& selected) const
{
    if (!m_pressed || m_pressKind != kHitWeekdays)
        return CCalendarBaseCtrl::CoveredByDrag(day, selected);
    // A drag deselects when Control is held and m_pressedOutside is false.
    selected = !(!m_pressedOutside && (m_lastFlags & MK_CONTROL));
    const auto order = [this](const CalendarDateTime& x) { return std::make_tuple(x.m_year, x.m_month, ColumnOf(x)); };
    const CalendarDateTime r = order(m_dragAnchor) <= order(m_dragCurrent) ? m_dragAnchor : m_dragCurrent;
    const CalendarDateTime e = order(m_dragAnchor) <= order(m_dragCurrent) ? m_dragCurrent : m_dragAnchor;
    const bool inR = MonthIndex(day) == MonthIndex(r);
    const bool inE = MonthIndex(day) == MonthIndex(e);
    // The first month is covered from the start column on, up to the end column if the drag ends
    // there too. The last month is covered up to the end column, and months between them wholly.
    if (inR)
        return ColumnOf(day) >= ColumnOf(r) && (!inE || ColumnOf(day) <= ColumnOf(e));
    if (inE)
        return ColumnOf(day) <= ColumnOf(e);
    return MonthIndex(day) > MonthIndex(r) && MonthIndex(day) < MonthIndex(e);
}

// Here blockIndex is the month's absolute index, which FromMonthIndex turns back into year and
// month, not its place on the page.
void CCalendarMonthCtrl::PaintBlock(QPainter& painter, const RECT& block, int blockIndex)
{
    struct {
        RECT block;
        int year;
        int month;
    } panel{block, FromMonthIndex(blockIndex).m_year, FromMonthIndex(blockIndex).m_month};
    const RECT title = TitleRect(panel.year, panel.month);
    const int h = title.bottom - title.top;
    const int cw = (title.right - title.left) / 7;
    painter.fillRect(ToQRect(title), kHeaderFill);
    if (m_hoverTitle.m_year == panel.year && m_hoverTitle.m_month == panel.month && m_hoverTitle.m_day != 0) {
        // The title under the pointer is raised: light above and left, dark below and right.
        const QRect band = ToQRect(title);
        painter.setPen(kLightEdge);
        painter.drawLine(band.topLeft(), band.topRight());
        painter.drawLine(band.topLeft(), band.bottomLeft());
        painter.setPen(kDarkEdge);
        painter.drawLine(band.bottomLeft(), band.bottomRight());
        painter.drawLine(band.topRight(), band.bottomRight());
    }
    // The locale's fonts: the small ones for titles and weekday names, the stock ones for numbers.
    const CCalendarLocaleFonts& labels = Labels();
    const QFont font = labels.guiFont;
    const QFont bold = labels.guiBoldFont;

    const int total = MonthTotal(panel.year, panel.month);
    QRect titleText = ToQRect(title).adjusted(2, 0, -2, 0);
    if (total > 0) {
        painter.setFont(bold);
        painter.setPen(kTotalText);
        painter.drawText(titleText, Qt::AlignRight | Qt::AlignVCenter, QString::number(total));
        // The title text is left the width beside the total, less a gap of 2, so a long month name
        // does not run under the number.
        titleText.setRight(titleText.right() - QFontMetrics(bold).horizontalAdvance(QString::number(total)) - 2);
    }
    painter.setFont(total > 0 ? labels.smallBoldFont : labels.smallFont);
    painter.setPen(kText);
    painter.drawText(titleText, Qt::AlignLeft | Qt::AlignVCenter, labels.MonthTitle(panel.year, panel.month));

    painter.setFont(labels.smallFont);
    painter.setPen(kNoItemsText);
    for (int k = 0; k < 7; ++k) {
        const RECT cell = WeekdayCellRect(panel.year, panel.month, k);
        painter.fillRect(ToQRect(cell), kHeaderFill);
        // With a Monday start the seventh column is (6 + 1) % 7 = 0, Sunday.
        const int weekday = (k + m_shared->startOfWeek) % 7; // 0 Sunday
        painter.drawText(ToQRect(cell), Qt::AlignCenter, labels.WeekdayLabel(weekday));
    }
    painter.setPen(kGridPen);
    // Drawn on the last pixel line of the weekday names, just above the first week; it has to
    // follow their fill, which would cover it.
    painter.drawLine(title.left, title.top + 2 * h - 1, title.right, title.top + 2 * h - 1);
    painter.drawRect(QRect(panel.block.left + 1, panel.block.top, panel.block.right - panel.block.left - 5,
                           panel.block.bottom - panel.block.top - 7));

    const int d0 = FirstCellDay(panel.year, panel.month, m_shared->startOfWeek);
    const int days = DaysInMonth(panel.year, panel.month);
    const bool focused = hasFocus();
    for (int i = 0; i < 6; ++i)
        for (int k = 0; k < 7; ++k) {
            const QRect cell(title.left + k * cw, title.top + (i + 2) * h, cw, h);
            // The same sum as in HitTest, so a click finds the number drawn here.
            const int day = d0 + 7 * i + k;
            if (day < 1 || day > days) {
                painter.fillRect(cell, kGridBackground);
                continue;
            }
            const int count = CountItemsAt(CalendarDateTime(panel.year, panel.month, day, 0, 0, 0));
            QColor text = count > 0 ? kItemsText : kNoItemsText;
            // Selection overrides the text colour but not the font: a selected day with items
            // stays bold. The fill depends on whether the control has the focus.
            if (IsDaySelected(panel.year, panel.month, day)) {
                painter.fillRect(cell, focused ? kSelectionFill : kUnfocusedSelectionFill);
                text = kSelectionText;
            }
            painter.setFont(count > 0 ? bold : font);
            painter.setPen(text);
            painter.drawText(cell, Qt::AlignCenter, QString::number(day));
        }
    (void)cw;
}
