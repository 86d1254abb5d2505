/*
 * Lays out, hit-tests and paints a page of consecutive day blocks counted from m_firstShown.
 * HitTest and PaintBlock both take their areas from HeaderRect, HalfRect and HourRect, which start
 * from BlockOf, so a cell is hit where it is drawn. Uses24Hours changes only the top of a block:
 * the header takes the row of the two halves, and the hours stay in place. ShowDay moves the page
 * when needed, replaces the selection held in m_shared and starts the apply timer if the selection
 * changed.
 */
#include "browser/calendar/CCalendarDayCtrl.h"

#include "browser/calendar/CalendarPanelPaint.h"

#include <QApplication>
#include <QDate>
#include <QLocale>
#include <QPainter>

#include <algorithm>

using namespace orquil::calendar;

bool CCalendarDayCtrl::Uses24Hours() const
{
    return m_shared->use24HourClock || QLocale().amText().isEmpty();
}

bool CCalendarDayCtrl::BlockOf(const CalendarDateTime& day, RECT& block) const
{
    // Before the page has rows or a first day there is no block, and the rectangle methods return
    // empty rectangles.
    if (m_rows == 0 || m_firstShown.m_day == 0)
        return false;
    // Day numbers make this work across month ends. With three columns and 30 May shown first, 3
    // June has index 4, which is column 1, row 1.
    const int index = DateToDayNumber(day) - DateToDayNumber(m_firstShown);
    if (index < 0 || index >= m_rows * m_columns)
        return false;
    block = BlockRect(index % m_columns, index / m_columns);
    return true;
}

int CCalendarDayCtrl::DayTotal(const CalendarDateTime& day) const
{
    int total = 0;
    for (int hour = 0; hour < 24; ++hour)
        total += CountItemsAt(CalendarDateTime(day.m_year, day.m_month, day.m_day, hour, 0, 0));
    return total;
}

// The hit geometry: the block shrunk by one more pixel on every side.
RECT CCalendarDayCtrl::HeaderRect(const CalendarDateTime& day) const
{
    RECT b{};
    if (!BlockOf(day, b))
        return {};
    const RECT hit{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
    // Eight rows share the height: one for the header, one for the halves and six for hours. A
    // block of 102 by 82 at the origin gives a hit area from 1 to 101 and 1 to 81, so unit is 10
    // and quarter is 25. The header then ends at y 11, or at 21 in 24-hour mode.
    const int unit = (hit.bottom - hit.top) / 8;
    const int quarter = (hit.right - hit.left) / 4;
    // The cut at hit.right - 5 keeps the header left of the frame line that PaintBlock draws at
    // block.right - 4.
    return RECT{hit.left, hit.top, std::min<LONG>(hit.left + 4 * quarter, hit.right - 5),
                hit.top + (Uses24Hours() ? 2 : 1) * unit};
}

RECT CCalendarDayCtrl::HalfRect(const CalendarDateTime& day, int half) const
{
    RECT b{};
    if (Uses24Hours() || !BlockOf(day, b))
        return {};
    const RECT hit{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
    const int unit = (hit.bottom - hit.top) / 8;
    const int quarter = (hit.right - hit.left) / 4;
    // The morning spans the first two hour columns, 0 to 11, and the afternoon the last two, 12 to
    // 23.
    if (half == 0)
        return RECT{hit.left, hit.top + unit, hit.left + 2 * quarter, hit.top + 2 * unit};
    return RECT{hit.left + 2 * quarter, hit.top + unit, std::min<LONG>(hit.left + 4 * quarter, hit.right - 5),
                hit.top + 2 * unit};
}

RECT CCalendarDayCtrl::HourRect(const CalendarDateTime& day, int hour) const
{
    RECT b{};
    if (!BlockOf(day, b) || hour < 0 || hour > 23)
        return {};
    const RECT hit{b.left + 1, b.top + 1, b.right - 1, b.bottom - 1};
    const int unit = (hit.bottom - hit.top) / 8;
    const int quarter = (hit.right - hit.left) / 4;
    // Hours run down each column. Hour 14 is column 2, row 2; with the sizes worked out in
    // HeaderRect its cell is x 51 to 76 and y 41 to 51.
    const int column = hour / 6;
    const int row = hour % 6;
    return RECT{hit.left + column * quarter, hit.top + (2 + row) * unit,
                std::min<LONG>(hit.left + (column + 1) * quarter, hit.right - 5), hit.top + (3 + row) * unit};
}

CalendarDateTime CCalendarDayCtrl::HitTest(POINT point, int& kind, RECT& rect) const
{
    kind = kHitNone;
    rect = RECT{};
    for (int index = 0; index < m_rows * m_columns; ++index) {
        const CalendarDateTime day = DayNumberToDate(DateToDayNumber(m_firstShown) + index);
        const RECT block = BlockRect(index % m_columns, index / m_columns);
        const RECT hit{block.left + 1, block.top + 1, block.right - 1, block.bottom - 1};
        if (!InRect(hit, point))
            continue;
        // A block outside the data years is painted but cannot be hit: kind stays kHitNone and the
        // date is empty.
        if (!InDataYears(day.m_year))
            return {};
        if (const RECT header = HeaderRect(day); InRect(header, point)) {
            kind = kHitTitle;
            rect = header;
            return day;
        }
        for (int half = 0; half < 2; ++half) {
            const RECT r = HalfRect(day, half);
            if (InRect(r, point)) {
                kind = half == 0 ? kHitMorning : kHitAfternoon;
                rect = r;
                // The returned hour tells which half was hit: 0 for the morning, 12 for the
                // afternoon.
                return CalendarDateTime(day.m_year, day.m_month, day.m_day, half * 12, 0, 0);
            }
        }
        for (int hour = 0; hour < 24; ++hour) {
            const RECT r = HourRect(day, hour);
            if (InRect(r, point)) {
                kind = kHitCell;
                rect = r;
                return CalendarDateTime(day.m_year, day.m_month, day.m_day, hour, 0, 0);
            }
        }
        // The point is in this block but in a strip left over by the rounding or the right-hand
        // cut; no other block needs a look.
        return {};
    }
    return {};
}

void CCalendarDayCtrl::ShowDay(const CalendarDateTime& day)
{
    // The old selection is parked in applied, so the comparison at the end can tell whether the
    // new one differs.
    m_shared->applied = m_shared->selection;
    m_shared->selection.clear();
    const int first = DateToDayNumber(m_firstShown);
    const int number = DateToDayNumber(day);
    if (m_firstShown.m_day == 0 || number < first) {
        m_firstShown = DayStart(day);
        m_pagePositioned = true;
    } else if (number >= first + PageBlocks()) {
        // A later day becomes the last block, not the first. With first 100, six blocks and day
        // 108, the page starts at 103 and ends at 108.
        m_firstShown = DayNumberToDate(number - (PageBlocks() - 1));
        m_pagePositioned = true;
    }
    m_shared->selection.emplace_back(DayStart(day), DayEnd(day));
    m_shared->focusDate = DayStart(day);
    UpdateScrollRange();
    Invalidate(FALSE);
    RequestVisibleCounts();
    if (m_shared->selection != m_shared->applied) {
        m_shared->applied = m_shared->selection;
        // Started only on a real change, so showing the day that is already selected alone does
        // not hand it over again.
        StartApplyTimer(false);
    }
}

QString CCalendarDayCtrl::HourLabel(int hour) const
{
    if (Uses24Hours())
        return QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0'));
    // Hours 0 and 12 both read "12" and 13 reads "1"; the half a cell belongs to shows only in its
    // column.
    return QString::number(hour % 12 == 0 ? 12 : hour % 12);
}

void CCalendarDayCtrl::PaintBlock(QPainter& painter, const RECT& block, int dayNumber)
{
    const CalendarDateTime day = DayNumberToDate(dayNumber);
    const QLocale locale;
    QFont font = QApplication::font();
    QFont bold = font;
    bold.setBold(true);
    // The areas are found from the date, not from block, so m_firstShown must match the page being
    // painted.
    const RECT header = HeaderRect(day);
    painter.fillRect(ToQRect(header), kHeaderFill);
    const int total = DayTotal(day);
    QRect text = ToQRect(header).adjusted(2, 0, -2, 0);
    if (total > 0) {
        painter.setFont(bold);
        painter.setPen(kTotalText);
        painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, QString::number(total));
        // The date's room shrinks by the width of the total, measured in the bold font it was
        // drawn with; hence the total is drawn first.
        text.setRight(text.right() - QFontMetrics(bold).horizontalAdvance(QString::number(total)) - 2);
    }
    painter.setFont(total > 0 ? bold : font);
    painter.setPen(kText);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     locale.toString(QDate(day.m_year, day.m_month, day.m_day), QLocale::ShortFormat));
    if (!Uses24Hours()) {
        painter.setFont(font);
        painter.setPen(kNoItemsText);
        for (int half = 0; half < 2; ++half) {
            const QRect r = ToQRect(HalfRect(day, half));
            painter.fillRect(r, kHeaderFill);
            painter.drawText(r, Qt::AlignCenter, half == 0 ? locale.amText() : locale.pmText());
        }
    }
    const bool focused = hasFocus();
    for (int hour = 0; hour < 24; ++hour) {
        const QRect cell = ToQRect(HourRect(day, hour));
        const int count = CountItemsAt(CalendarDateTime(day.m_year, day.m_month, day.m_day, hour, 0, 0));
        QColor colour = count > 0 ? kItemsText : kNoItemsText;
        if (IsHourSelected(day, hour)) {
            painter.fillRect(cell, focused ? kSelectionFill : kUnfocusedSelectionFill);
            colour = kSelectionText;
        } else {
            painter.fillRect(cell, kGridBackground);
        }
        // The weight follows the count even in a selected cell, where the colour no longer shows
        // whether there are items.
        painter.setFont(count > 0 ? bold : font);
        painter.setPen(colour);
        painter.drawText(cell, Qt::AlignCenter, HourLabel(hour));
    }
    painter.setPen(kGridPen);
    // Drawn last, so the fills above cannot cover the frame.
    painter.drawRect(QRect(block.left + 1, block.top, block.right - block.left - 5, block.bottom - block.top - 7));
}
