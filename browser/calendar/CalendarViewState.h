#pragma once
// What the browse history keeps of the calendar pane with each step: the shown page, the
// selection with the events list's focused day, and the months collapsed in the events list.

#include "browser/calendar/CalendarRange.h"
#include "browser/scope/CHistoryItem.h"

#include <cstdint>
#include <vector>

class CCalendarView;

class CalendarViewState : public CHistoryPaneState {
public:
    static constexpr std::uint32_t kSelection = 1; ///< selection and focused day are set
    static constexpr std::uint32_t kCollapsed = 2; ///< collapsed months are set
    static constexpr std::uint32_t kViewType = 4;  ///< the view type is set

    /// The state waits to be applied (kept by a pane whose view is not made yet).
    bool pending = false;
    int viewType = 0;
    CalendarRangeSet selection;
    std::vector<CalendarDateTime> collapsedMonths;
    /// Day 0 for none.
    CalendarDateTime focusedDate;
    std::uint32_t flags = 0;

    /// Everything the view shows now; pending, with every part set.
    void CaptureFrom(CCalendarView& view);
    /// The parts the flags name, onto the view.
    void ApplyTo(CCalendarView& view) const;
    /// Nothing set; pending as asked.
    void Reset(bool keepPending);
};
