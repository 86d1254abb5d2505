#pragma once
// The calendar's selection: inclusive date-time spans of one-second resolution, the set
// operations every calendar page uses, and the mapping to and from the browse scope's ranges.

#include "core/CalendarDateTime.h"
#include "core/Table.h"
#include "filemodel/data/CCalendarDateRange.h"

#include <memory>
#include <vector>

class CalendarRange {
public:
    CalendarRange() = default;
    CalendarRange(const CalendarDateTime& start, const CalendarDateTime& end) : start(start), end(end) {}

    /// Inclusive at both ends; a range whose start is later than its end answers for the
    /// seconds between them as well.
    bool Contains(const CalendarDateTime& date) const;
    bool operator==(const CalendarRange&) const = default;

    CalendarDateTime start;
    CalendarDateTime end;
};

/// The selection set, in the order the spans are handed to the browse scope.
using CalendarRangeSet = std::vector<CalendarRange>;

bool ContainsDate(const CalendarRangeSet& set, const CalendarDateTime& date);
/// One merging pass: overlapping, enclosing and adjacent (one second apart) ranges join the
/// one of lower index. A pass may leave ranges that only became mergeable as a range grew.
void MergeRanges(CalendarRangeSet& set);
/// Passes until one changes nothing.
void MergeRangesFully(CalendarRangeSet& set);
/// Takes the span out of every range; a range split in two keeps its later part first.
void SubtractRange(CalendarRangeSet& set, const CalendarRange& span);
/// Inserts before the first range whose start is not earlier than the new start.
void InsertRangeOrdered(CalendarRangeSet& set, const CalendarRange& range);
/// Keeps the set inside the dated span: a range wholly before or after it is subtracted (with
/// whatever it holds), a range reaching past an end is cut there. Each range is looked at once,
/// in order; ranges an earlier subtraction removed are not.
void ClipRangesToSpan(CalendarRangeSet& set, const CalendarDateTime& first, const CalendarDateTime& last);

/// A calendar date as the catalogue stores it: field by field, no time-zone shift. A date
/// whose fields do not form a valid time gives an all-zero value.
FILETIME ToCatalogTime(const CalendarDateTime& date);
CalendarDateTime FromCatalogTime(const FILETIME& time);
bool IsCatalogTimeEmpty(const FILETIME& time);

/// The browse scope's ranges for the selection, in set order; the table owns its ranges.
std::unique_ptr<Table<CCalendarDateRange>> ToScopeRanges(const CalendarRangeSet& set);
/// The selection of the scope's ranges; ranges with an unset start or end are skipped.
CalendarRangeSet FromScopeRanges(const Table<CCalendarDateRange>& ranges);
