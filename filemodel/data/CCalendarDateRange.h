#pragma once
// One selected span of dates: a start and an end time stamp, both zero when nothing is set.

#include "platform/base/WinTypes.h"

class CCalendarDateRange {
public:
    CCalendarDateRange() = default;
    CCalendarDateRange(const CCalendarDateRange& other) = default;
    CCalendarDateRange& operator=(const CCalendarDateRange& other) = default;
    virtual ~CCalendarDateRange() = default;

    void GetStart(FILETIME& start) const { start = m_start; }
    void GetEnd(FILETIME& end) const { end = m_end; }
    void SetStart(const FILETIME& start) { m_start = start; }
    void SetEnd(const FILETIME& end) { m_end = end; }

private:
    FILETIME m_start;
    FILETIME m_end;
};
