/*
 * Copies the calendar pane's state out of a view and puts it back later. CaptureFrom sets a flag
 * for each part it stores, and ApplyTo restores only the flagged parts, passing over the events
 * list when the view has none.
 */
#include "browser/calendar/CalendarViewState.h"

#include "browser/calendar/CCalendarView.h"
#include "browser/calendar/CEventsListCtrl.h"

void CalendarViewState::CaptureFrom(CCalendarView& view)
{
    Reset(false);
    pending = true;
    flags = kSelection | kCollapsed | kViewType;
    if (CEventsListCtrl* events = view.GetEventsList()) {
        events->GetCollapsedMonths(collapsedMonths);
        // Without a focused day the default date is stored, whatever the call may have written.
        if (!events->GetFocusedDate(focusedDate))
            focusedDate = CalendarDateTime();
    }
    selection = view.GetSelection().selection;
    viewType = view.GetViewType();
}

// The pending mark is left as it is; clearing it is up to the caller.
void CalendarViewState::ApplyTo(CCalendarView& view) const
{
    CEventsListCtrl* events = view.GetEventsList();
    if ((flags & kCollapsed) && events)
        events->RestoreCollapsedMonths(collapsedMonths);
    if (flags & kSelection) {
        CCalendarSelection& shared = view.GetSelection();
        shared.selection = selection;
        // The scope shows this selection already: the restored step hands nothing over again.
        shared.applied = selection;
        if (events) {
            // The empty date goes in first in either case, so the list is told to change its focus
            // even when the state holds no focused day.
            events->SetFocusToDate(CalendarDateTime());
            if (focusedDate.m_day != 0)
                events->SetFocusToDate(focusedDate);
            events->SelectRowsFromRanges(1);
        }
    }
    if (flags & kViewType)
        view.ShowView(viewType);
}

void CalendarViewState::Reset(bool keepPending)
{
    selection.clear();
    focusedDate = CalendarDateTime();
    collapsedMonths.clear();
    viewType = 0;
    flags = 0;
    if (!keepPending)
        pending = false;
}
