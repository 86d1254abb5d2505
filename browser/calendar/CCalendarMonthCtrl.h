#pragma once
// The calendar's month page: panels of months in rows and columns, each a small calendar with a
// title (month, year and the month's total), the weekday names and six week rows of days. Days
// with items are bold; a click or drag over days, titles or weekday names selects.

#include "browser/calendar/CCalendarBaseCtrl.h"

/// The day shown in week row 0, column 0 of a month panel (below 1 for a blank cell).
int FirstCellDay(int year, int month, int startOfWeek);

class CCalendarMonthCtrl : public CCalendarBaseCtrl {
public:
    static constexpr int kHitDay = kHitCell;

    CCalendarMonthCtrl(CCalendarSelection* selection, IBrowser* browser, CCalendarCache* cache)
        : CCalendarBaseCtrl(1, selection, browser, cache)
    {
    }
    BOOL Create(QWidget* parent, const RECT& rect) { return CCalendarBaseCtrl::Create(parent, rect, 2); }

    CalendarDateTime HitTest(POINT point, int& kind, RECT& rect) const override;
    /// Selects the month of the date from its day on, brings it into view and hands it over.
    void SelectMonth(const CalendarDateTime& date);
    /// The total of a month as its title shows it.
    int MonthTotal(int year, int month) const;
    /// The cell of a day on the page (empty when the month is not shown).
    RECT DayCellRect(int year, int month, int day) const;
    RECT TitleRect(int year, int month) const;
    RECT WeekdayCellRect(int year, int month, int column) const;
    bool IsDaySelected(int year, int month, int day) const
    {
        return IsCellSelected(CalendarDateTime(year, month, day, 0, 0, 0));
    }
    /// Called with the day a double click opens (one selected day).
    void SetOpenDay(std::function<void(const CalendarDateTime&)> open) { m_openDay = std::move(open); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    /// The title is bold when the month holds items.
    bool IsTitleBold(int year, int month) const { return MonthTotal(year, month) > 0; }
    /// The month whose title the pointer is over (its 1st, 12:00:00; day 0 when none): that title
    /// is drawn raised.
    const CalendarDateTime& GetHoverTitle() const { return m_hoverTitle; }

protected:
    bool CoveredByDrag(const CalendarDateTime& cellStart, bool& selected) const override;
    void PaintBlock(QPainter& painter, const RECT& block, int blockIndex) override;
    void OnWeekdayRelease(bool remove) override;

private:
    bool PanelOf(int year, int month, RECT& block) const;
    void TrackTitleHover(POINT point);
    std::function<void(const CalendarDateTime&)> m_openDay;
    CalendarDateTime m_hoverTitle{0, 0, 0, 12, 0, 0};
    int ColumnOf(const CalendarDateTime& date) const;
};
