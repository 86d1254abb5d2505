#pragma once
// The calendar's day page: blocks of consecutive days, each a header (the date and the day's
// total), in 12-hour mode a morning and an afternoon half, and the 24 hours in four columns of
// six. Hours with items are bold; headers, halves and hours are selected alone or in runs.

#include "browser/calendar/CCalendarBaseCtrl.h"

class CCalendarDayCtrl : public CCalendarBaseCtrl {
public:
    CCalendarDayCtrl(CCalendarSelection* selection, IBrowser* browser, CCalendarCache* cache)
        : CCalendarBaseCtrl(2, selection, browser, cache)
    {
    }
    BOOL Create(QWidget* parent, const RECT& rect) { return CCalendarBaseCtrl::Create(parent, rect, 3); }

    CalendarDateTime HitTest(POINT point, int& kind, RECT& rect) const override;
    /// Selects the whole day alone, brings it into view and hands it over when that changed.
    void ShowDay(const CalendarDateTime& day);
    /// Hours 0 to 23 (the option, or a locale without an AM/PM designator) or two halves.
    bool Uses24Hours() const;
    int DayTotal(const CalendarDateTime& day) const;
    RECT HeaderRect(const CalendarDateTime& day) const;
    /// Half 0 the morning, 1 the afternoon; empty in 24-hour mode.
    RECT HalfRect(const CalendarDateTime& day, int half) const;
    RECT HourRect(const CalendarDateTime& day, int hour) const;
    bool IsHourSelected(const CalendarDateTime& day, int hour) const
    {
        return IsCellSelected(CalendarDateTime(day.m_year, day.m_month, day.m_day, hour, 0, 0));
    }
    /// The label of an hour cell: "00" to "23", or "12", "1" ... "11" twice.
    QString HourLabel(int hour) const;

protected:
    void PaintBlock(QPainter& painter, const RECT& block, int blockIndex) override;

private:
    bool BlockOf(const CalendarDateTime& day, RECT& block) const;
};
