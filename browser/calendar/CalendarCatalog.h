#pragma once
// What the calendar asks of the catalogue: date counts, the dated span and the neighbouring
// dated items, all under the date field of a metadata tag. fixedTypes counts images and media
// only; otherwise the file list's filters decide. Dates are catalogue FILETIMEs (wall-clock
// fields, no time zone). Every call may come from a worker thread.

#include "catalog/interface/CDBRecords.h"
#include "platform/base/WinTypes.h"

#include <vector>

class ICalendarCatalog {
public:
    virtual ~ICalendarCatalog() = default;
    /// interval 1 one record per month, 2 per day, 3 per hour, in date order, each with the
    /// ids dated in its period. False when the catalogue could not answer.
    virtual bool GetDateCount(int dateTag, bool fixedTypes, const FILETIME& start, const FILETIME& end,
                              int interval, std::vector<CDBDateCountRec>& records) = 0;
    /// The earliest and latest dated items; both empty when there is none.
    virtual bool GetDateRange(int dateTag, bool fixedTypes, FILETIME& first, FILETIME& last) = 0;
    virtual bool GetPreviousDate(int dateTag, bool fixedTypes, const FILETIME& date, FILETIME& found) = 0;
    virtual bool GetNextDate(int dateTag, bool fixedTypes, const FILETIME& date, FILETIME& found) = 0;
};
