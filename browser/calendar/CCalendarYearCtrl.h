#pragma once
// The calendar's year page: panels of years, each a title (the year and its total) over three
// rows of four month cells. Months with items are bold; clicks and drags over months or year
// titles select, and a double click on a selected month opens it on the month page.

#include "browser/calendar/CCalendarBaseCtrl.h"

#include <functional>

class CCalendarYearCtrl : public CCalendarBaseCtrl {
public:
    CCalendarYearCtrl(CCalendarSelection* selection, IBrowser* browser, CCalendarCache* cache)
        : CCalendarBaseCtrl(0, selection, browser, cache)
    {
    }
    BOOL Create(QWidget* parent, const RECT& rect) { return CCalendarBaseCtrl::Create(parent, rect, 1); }

    CalendarDateTime HitTest(POINT point, int& kind, RECT& rect) const override;
    /// Called with the 1st of the month a double click opens.
    void SetOpenMonth(std::function<void(const CalendarDateTime&)> open) { m_openMonth = std::move(open); }

    int YearTotal(int year) const;
    RECT TitleRect(int year) const;
    RECT MonthCellRect(int year, int month) const;
    bool IsMonthSelected(int year, int month) const { return IsCellSelected(CalendarDateTime(year, month, 1, 0, 0, 0)); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    void PaintBlock(QPainter& painter, const RECT& block, int blockIndex) override;

private:
    bool PanelOf(int year, RECT& block) const;
    std::function<void(const CalendarDateTime&)> m_openMonth;
};
