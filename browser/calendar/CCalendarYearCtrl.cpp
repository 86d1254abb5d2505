/*
 * Lays out, paints and hit-tests a grid of year panels, each a title over twelve month cells.
 * PanelOf turns a year into its block, TitleRect and MonthCellRect cut that block up, and painting
 * and hit testing both use those rectangles, so a click lands on what is drawn there. Item counts
 * and the selection come from the base class. WindowProc adds one thing to the base handling: a
 * double click on a lone selected month hands that month to a callback.
 */
#include "browser/calendar/CCalendarYearCtrl.h"

#include "browser/calendar/CCalendarLocaleFonts.h"
#include "browser/calendar/CalendarPanelPaint.h"

#include <QApplication>
#include <QLocale>
#include <QPainter>

#include <algorithm>

using namespace orquil::calendar;

// Panels run row by row from the first shown year: with 3 columns starting at 2004, 2008 has index
// 4 and sits in column 1 of row 1. The result is false, with block untouched, when there are no
// rows, when the first shown date has day 0 or when the year is off the grid. Zero columns fail
// the range test too, so the division below is never reached with them.
bool CCalendarYearCtrl::PanelOf(int year, RECT& block) const
{
    if (m_rows == 0 || m_firstShown.m_day == 0)
        return false;
    const int index = year - m_firstShown.m_year;
    if (index < 0 || index >= m_rows * m_columns)
        return false;
    block = BlockRect(index % m_columns, index / m_columns);
    return true;
}

int CCalendarYearCtrl::YearTotal(int year) const
{
    int total = 0;
    for (int month = 1; month <= 12; ++month)
        total += CountItemsAt(CalendarDateTime(year, month, 1, 0, 0, 0));
    return total;
}

// The title takes the top two of eight equal strips of the inset block and stops at least 5 pixels
// short of its right edge. A block of 104 by 82 at the origin insets to 2..102 by 1..81, so m is
// 25, h is 10 and the title spans 2..97 by 1..21. A year off the grid gives an empty rectangle.
RECT CCalendarYearCtrl::TitleRect(int year) const
{
    RECT b{};
    if (!PanelOf(year, b))
        return {};
    const RECT hit{b.left + 2, b.top + 1, b.right - 2, b.bottom - 1};
    const int m = (hit.right - hit.left) / 4;
    const int h = (hit.bottom - hit.top) / 8;
    return RECT{hit.left, hit.top, std::min<LONG>(hit.left + 4 * m, hit.right - 5), hit.top + 2 * h};
}

// Uses the same inset and strips as TitleRect, so the two must change together. Month 6 in that
// 104 by 82 block has q 1 and a 1, giving 27..52 by 41..61.
RECT CCalendarYearCtrl::MonthCellRect(int year, int month) const
{
    RECT b{};
    if (!PanelOf(year, b) || month < 1 || month > 12)
        return {};
    const RECT hit{b.left + 2, b.top + 1, b.right - 2, b.bottom - 1};
    const int m = (hit.right - hit.left) / 4;
    const int h = (hit.bottom - hit.top) / 8;
    const int q = (month - 1) / 4;
    const int a = (month - 1) % 4;
    return RECT{hit.left + a * m, hit.top + (2 + 2 * q) * h, std::min<LONG>(hit.right - 5, hit.left + (a + 1) * m),
                hit.top + (4 + 2 * q) * h};
}

CalendarDateTime CCalendarYearCtrl::HitTest(POINT point, int& kind, RECT& rect) const
{
    kind = kHitNone;
    rect = RECT{};
    for (int row = 0; row < m_rows; ++row) {
        for (int column = 0; column < m_columns; ++column) {
            const RECT block = BlockRect(column, row);
            const RECT hit{block.left + 2, block.top + 1, block.right - 2, block.bottom - 1};
            if (!InRect(hit, point))
                continue;
            const int year = m_firstShown.m_year + row * m_columns + column;
            // A panel can show a year outside the data's range; it then answers as a miss.
            if (!InDataYears(year))
                return {};
            const RECT title = TitleRect(year);
            if (InRect(title, point)) {
                kind = kHitTitle;
                rect = title;
                return CalendarDateTime(year, 1, 1, 0, 0, 0);
            }
            for (int month = 1; month <= 12; ++month) {
                const RECT cell = MonthCellRect(year, month);
                if (InRect(cell, point)) {
                    kind = kHitCell;
                    rect = cell;
                    return CalendarDateTime(year, month, 1, 0, 0, 0);
                }
            }
            // The point is in this panel but on neither title nor cell, such as the strip left
            // over by the integer divisions.
            return {};
        }
    }
    return {};
}

LRESULT CCalendarYearCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDBLCLK) {
        // The casts to SHORT keep the sign of coordinates left of or above the window.
        const POINT point{static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                          static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)))};
        int kind = 0;
        RECT rect{};
        HitTest(point, kind, rect);
        const LRESULT result = CCalendarBaseCtrl::WindowProc(message, wParam, lParam);
        // One selected month opens on the month page.
        const auto& selection = m_shared->selection;
        // The hit was taken before the base class handled the click, while the selection is read
        // after it. A year title never opens a month, and a range reaching into a second month
        // doesn't either.
        if (kind == kHitCell && selection.size() == 1 && selection[0].start.m_year == selection[0].end.m_year &&
            selection[0].start.m_month == selection[0].end.m_month && m_openMonth) {
            // The release that follows belongs to the month page now.
            m_doubleClick = false;
            m_openMonth(MonthStart(selection[0].start));
        }
        return result;
    }
    return CCalendarBaseCtrl::WindowProc(message, wParam, lParam);
}

// The last argument is used as the year itself, which TitleRect and MonthCellRect map back to the
// panel.
void CCalendarYearCtrl::PaintBlock(QPainter& painter, const RECT& block, int year)
{
    QFont font = QApplication::font();
    QFont bold = font;
    bold.setBold(true);
    const RECT title = TitleRect(year);
    painter.fillRect(ToQRect(title), kHeaderFill);
    const int total = YearTotal(year);
    QRect text = ToQRect(title).adjusted(2, 0, -2, 0);
    if (total > 0) {
        painter.setFont(bold);
        painter.setPen(kTotalText);
        painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, QString::number(total));
        // The year's text gives up the width of the total plus 2 pixels, so the two don't overlap.
        text.setRight(text.right() - QFontMetrics(bold).horizontalAdvance(QString::number(total)) - 2);
    }
    painter.setFont(total > 0 ? bold : font);
    painter.setPen(kText);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, QString::number(year));

    const bool focused = hasFocus();
    for (int month = 1; month <= 12; ++month) {
        const QRect cell = ToQRect(MonthCellRect(year, month));
        const int count = CountItemsAt(CalendarDateTime(year, month, 1, 0, 0, 0));
        QColor colour = count > 0 ? kItemsText : kNoItemsText;
        // Selection replaces the text colour, but the bold font still marks a month with items.
        if (IsMonthSelected(year, month)) {
            painter.fillRect(cell, focused ? kSelectionFill : kUnfocusedSelectionFill);
            colour = kSelectionText;
        } else {
            painter.fillRect(cell, kGridBackground);
        }
        painter.setFont(count > 0 ? bold : font);
        painter.setPen(colour);
        painter.drawText(cell, Qt::AlignCenter,
                         Labels().MonthCellLabel(month));
    }
    // Drawn after the fills because the bottom line crosses the last row of cells: at y 75 in the
    // 104 by 82 block, where that row spans 61..81.
    painter.setPen(kGridPen);
    painter.drawRect(QRect(block.left + 1, block.top, block.right - block.left - 5, block.bottom - block.top - 7));
}
