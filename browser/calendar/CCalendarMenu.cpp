/*
 * Runs a modal pick list inside a nested event loop. Setup fixes the limits, the first row's date
 * and the geometry; row dates are then worked out from m_first, so scrolling just moves that one
 * date. Mouse messages drive the highlight and the scroll timer until a release writes m_result
 * and puts the picked row's date into m_first, which PickDate reads once the loop has quit. m_loop
 * is set just while that loop may run, and the release and hide handlers test it before use.
 */
#include "browser/calendar/CCalendarMenu.h"

#include "browser/calendar/CCalendarLocaleFonts.h"

#include "platform/gdi/CDC.h"

#include <QApplication>
#include <QCursor>
#include <QDate>
#include <QEventLoop>
#include <QFontMetrics>
#include <QLocale>
#include <QPainter>

#include <algorithm>

namespace {

const CalendarTimeSpan kMenuDay(1, 0, 0, 0);

// From the first of a month this lands on the first of the one before: 1 March 2023 less a day is
// 28 February, and 27 more days back is 1 February. The length must be read after the first step,
// when d is already in the earlier month.
CalendarDateTime MonthBack(CalendarDateTime d)
{
    d -= kMenuDay;
    return d - CalendarTimeSpan(DaysInMonth(d.m_year, d.m_month) - 1, 0, 0, 0);
}

} // namespace

CCalendarMenu::CCalendarMenu()
    : CWnd(nullptr, Qt::Popup | Qt::FramelessWindowHint), m_font(CCalendarLocaleFonts().menuFont)
{
    // Without tracking, Qt reports moves only while a button is held, and the highlight has to
    // follow the others too.
    setMouseTracking(true);
    setFont(m_font);
}

CCalendarMenu::CCalendarMenu(std::string_view posixLocale, std::u16string_view calendarType)
    : CWnd(nullptr, Qt::Popup | Qt::FramelessWindowHint),
      m_font(CCalendarLocaleFonts(posixLocale, calendarType).menuFont)
{
    setMouseTracking(true);
    setFont(m_font);
}

CCalendarMenu::~CCalendarMenu()
{
    DestroyHandle();
}

void CCalendarMenu::Setup(POINT screenPoint, const CalendarDateTime& current, int kind, int buttons,
                          const CalendarDateTime& lower, const CalendarDateTime& upper)
{
    m_kind = std::clamp(kind, 0, 2);
    m_buttons = buttons;
    m_current = current;
    m_result = -1;
    CalendarDateTime p = current;
    if (m_kind == kYears) {
        // The current year, pulled into the limits, goes four rows below the top: 2024 lists 2020
        // to 2028.
        const int year = p < lower ? lower.m_year : p > upper ? upper.m_year : p.m_year;
        m_first = p;
        m_first.m_year = year - 4;
        // Limits widen to whole units because a row keeps the month and day of the current date:
        // with a lower limit of 15 June 2010, a row dated 1 March 2010 must still count.
        m_lower = CalendarDateTime(lower.m_year, 1, 1, 0, 0, 0);
        m_upper = CalendarDateTime(upper.m_year, 12, 31, 23, 59, 59);
    } else if (m_kind == kMonths) {
        if (p < lower)
            p.m_year = lower.m_year, p.m_month = lower.m_month;
        else if (p > upper)
            p.m_year = upper.m_year, p.m_month = upper.m_month;
        m_first = p;
        for (int i = 0; i < 4; ++i)
            m_first = MonthBack(m_first);
        m_lower = CalendarDateTime(lower.m_year, lower.m_month, 1, 0, 0, 0);
        m_upper = CalendarDateTime(upper.m_year, upper.m_month, DaysInMonth(upper.m_year, upper.m_month), 23, 59, 59);
    } else {
        if (p < lower)
            p.m_year = lower.m_year, p.m_month = lower.m_month, p.m_day = lower.m_day;
        else if (p > upper)
            p.m_year = upper.m_year, p.m_month = upper.m_month, p.m_day = upper.m_day;
        m_first = p - CalendarTimeSpan(4, 0, 0, 0);
        m_lower = CalendarDateTime(lower.m_year, lower.m_month, lower.m_day, 0, 0, 0);
        m_upper = CalendarDateTime(upper.m_year, upper.m_month, upper.m_day, 23, 59, 59);
    }

    // Rows as wide as the widest text of the kind, plus a margin.
    const QFontMetrics metrics(m_font);
    int widest = 0;
    if (m_kind == kYears) {
        widest = 4 * metrics.horizontalAdvance(QStringLiteral("0"));
    } else {
        const QLocale locale;
        for (int month = 1; month <= 12; ++month) {
            // Day 25 makes the measured day numbers two digits wide.
            const QDate date(2000, month, m_kind == kMonths ? 1 : 25);
            const QString text = m_kind == kMonths ? locale.toString(date, QStringLiteral("MMMM yyyy"))
                                                   : locale.toString(date, QLocale::LongFormat);
            widest = std::max(widest, metrics.horizontalAdvance(text));
        }
    }
    m_rowHeight = metrics.height();
    m_rowWidth = widest + 32;
    // The point falls in the middle row: with rows 20 high the top is 90 above it, and row 4
    // covers 80 to 99.
    m_position = POINT{screenPoint.x - m_rowWidth / 2, screenPoint.y - (kRows * m_rowHeight) / 2};
    setGeometry(m_position.x, m_position.y, m_rowWidth, kRows * m_rowHeight);
}

CalendarDateTime CCalendarMenu::Advance(const CalendarDateTime& date, int units) const
{
    CalendarDateTime d = date;
    if (m_kind == kYears) {
        d.m_year += units;
    } else if (m_kind == kMonths) {
        // Months differ in length, so they are stepped singly, each step adding the length of the
        // month reached so far: 1 January plus 31 days is 1 February. Negative units skip this
        // loop and run the next.
        for (int i = 0; i < units; ++i)
            d += CalendarTimeSpan(DaysInMonth(d.m_year, d.m_month), 0, 0, 0);
        for (int i = 0; i > units; --i)
            d = MonthBack(d);
    } else {
        d = units >= 0 ? d + CalendarTimeSpan(units, 0, 0, 0) : d - CalendarTimeSpan(-units, 0, 0, 0);
    }
    return d;
}

CalendarDateTime CCalendarMenu::RowDate(int row) const
{
    return Advance(m_first, row);
}

bool CCalendarMenu::InLimits(const CalendarDateTime& date) const
{
    return !(date < m_lower) && !(date > m_upper);
}

QString CCalendarMenu::RowText(int row) const
{
    const CalendarDateTime d = RowDate(row);
    // A row outside the limits keeps its place but stays blank, and a release on it picks nothing.
    if (!InLimits(d))
        return {};
    const QLocale locale;
    switch (m_kind) {
    case kYears: return QString::number(d.m_year);
    case kMonths: return locale.toString(QDate(d.m_year, d.m_month, 1), QStringLiteral("MMMM yyyy"));
    default: return locale.toString(QDate(d.m_year, d.m_month, d.m_day), QLocale::LongFormat);
    }
}

CalendarDateTime CCalendarMenu::PickDate(POINT screenPoint, const CalendarDateTime& current, int kind, int buttons,
                                         const CalendarDateTime& lower, const CalendarDateTime& upper)
{
    Setup(screenPoint, current, kind, buttons, lower, upper);
    if (!GetSafeHwnd())
        CreateHandle({}, {}, this);
    show();
    grabMouse();
    QEventLoop loop;
    m_loop = &loop;
    // A release handled during show() has already set m_result but found no loop to quit; entering
    // the loop then would wait for another one.
    if (m_result < 0)
        loop.exec();
    // Cleared before hide(), so that hideEvent returns early and leaves the result alone; the loop
    // is also a local that dies on return.
    m_loop = nullptr;
    releaseMouse();
    hide();
    return m_result == 1 ? m_first : current;
}

UINT CCalendarMenu::ScrollStep(int screenY)
{
    const int top = m_position.y;
    const int bottom = m_position.y + kRows * m_rowHeight;
    if (screenY > bottom) {
        // Moves on while the row about to enter at the bottom is still below the upper limit.
        if (Advance(m_first, kRows) < m_upper) {
            m_first = Advance(m_first, 1);
            update();
        }
        // The delay shrinks with distance: 50 pixels below gives 150 ms, 190 or more gives 10. It
        // is returned at the limit too, so the timer goes on.
        return static_cast<UINT>(std::max(10, 200 - (screenY - bottom)));
    }
    if (screenY < top) {
        if (m_first > m_lower) {
            m_first = Advance(m_first, -1);
            update();
        }
        return static_cast<UINT>(std::max(10, 200 - (top - screenY)));
    }
    return 0;
}

void CCalendarMenu::OnRelease(int button, POINT point)
{
    if ((m_buttons & button) == 0)
        return;
    m_result = 0;
    if (point.x >= 0 && point.x < m_rowWidth && point.y >= 0 && point.y < kRows * m_rowHeight) {
        if (m_scrolling) {
            ::KillTimer(GetSafeHwnd(), kScrollTimer);
            m_scrolling = false;
        }
        // Resolved before m_first is overwritten, because RowDate counts from it.
        const CalendarDateTime picked = RowDate(point.y / std::max(1, m_rowHeight));
        m_first = picked;
        m_result = InLimits(picked) ? 1 : 0;
    }
    if (m_loop)
        m_loop->quit();
}

void CCalendarMenu::hideEvent(QHideEvent* event)
{
    CWnd::hideEvent(event);
    if (!m_loop)
        return;
    if (m_scrolling) {
        ::KillTimer(GetSafeHwnd(), kScrollTimer);
        m_scrolling = false;
    }
    // A result already written by a release is kept.
    if (m_result < 0)
        m_result = 0;
    m_loop->quit();
}

LRESULT CCalendarMenu::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The halves are signed: above or left of the list the coordinates are negative, and 0xFFFB
    // must read as -5.
    const POINT point{static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))),
                      static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)))};
    switch (message) {
    case WM_MOUSEMOVE:
        if (point.y < 0 || point.y >= kRows * m_rowHeight) {
            // Armed on the first move outside only; rearming on each move would keep putting off
            // the first step.
            if (!m_scrolling && GetSafeHwnd())
                ::SetTimer(GetSafeHwnd(), kScrollTimer, kScrollDelay);
            m_scrolling = true;
        } else if (m_scrolling) {
            ::KillTimer(GetSafeHwnd(), kScrollTimer);
            m_scrolling = false;
        }
        update();
        return 0;
    case WM_TIMER:
        if (wParam == kScrollTimer) {
            // WM_TIMER carries no mouse position, so the cursor is asked for, in the screen
            // coordinates ScrollStep compares with.
            const UINT next = ScrollStep(QCursor::pos().y());
            if (next != 0)
                ::SetTimer(GetSafeHwnd(), kScrollTimer, next);
        }
        return 0;
    case WM_LBUTTONUP: OnRelease(kLeftButton, point); return 0;
    case WM_RBUTTONUP: OnRelease(kRightButton, point); return 0;
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CCalendarMenu::OnPaint(CDC* dc)
{
    QPainter* target = dc ? dc->GetPainter() : nullptr;
    if (!target)
        return;
    QImage image(std::max(1, m_rowWidth), std::max(1, kRows * m_rowHeight), QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(m_font);
    const QPoint cursor = mapFromGlobal(QCursor::pos());
    for (int i = 0; i < kRows; ++i) {
        const QRect row(0, i * m_rowHeight, m_rowWidth, m_rowHeight);
        const bool hot = row.contains(cursor);
        painter.fillRect(row, hot ? Qt::black : Qt::white);
        painter.setPen(hot ? Qt::white : Qt::black);
        painter.drawText(row, Qt::AlignCenter, RowText(i));
    }
    painter.setPen(Qt::black);
    // With a one-pixel pen drawRect reaches one pixel past the width and height, hence the
    // shrunken rectangle.
    painter.drawRect(image.rect().adjusted(0, 0, -1, -1));
    painter.end();
    target->drawImage(0, 0, image);
}
