#pragma once
// What the calendar's pages share through their view: the selection, the selection last handed
// to the browse scope, the focus date and the kind of the last selection.

#include "browser/calendar/CalendarRange.h"

class CCalendarLocaleFonts;

struct CCalendarSelection {
    CalendarRangeSet selection;
    CalendarRangeSet applied;
    /// Empty while its day is 0.
    CalendarDateTime focusDate{0, 0, 0, 12, 0, 0};
    int selectionKind = 5;
    /// 1 when the last change was made with Ctrl held.
    int applyTimerFlag = 0;
    int startOfWeek = 0;
    /// The day page counts hours 0 to 23 rather than in two halves.
    bool use24HourClock = false;
    /// The locale's labels and fonts; null for the plain Western ones.
    const CCalendarLocaleFonts* fonts = nullptr;
};
