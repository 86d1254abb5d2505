#include "browser/calendar/CCatalogCalendarSource.h"

#include "browser/calendar/CCalendarCache.h"
#include "catalog/requests/CDatabaseRequestManager.h"

#include <memory>

namespace {

constexpr int kSucceeded = 513;
constexpr int kNotFound = 1017;

CDatabaseRequestManager& Requests() { return CDatabaseRequestManager::Global(); }

} // namespace

bool CCatalogCalendarSource::GetDateCount(int dateTag, bool, const FILETIME& start, const FILETIME& end, int interval,
                                          std::vector<CDBDateCountRec>& records)
{
    records.clear();
    CDBDateCountRec* array = nullptr;
    std::int32_t count = 0;
    const int result =
        Requests().GetDateCount(m_database, CDBTimestamp(start), CDBTimestamp(end), interval, &array, &count, dateTag);
    const std::unique_ptr<CDBDateCountRec[]> owned(array);
    if (result != kSucceeded)
        return false;
    for (std::int32_t i = 0; array && i < count; ++i)
        records.push_back(array[i]);
    // The catalogue dates each period by its first item; the calendar dates it by its start.
    NormalizeDateCounts(records, interval);
    return true;
}

bool CCatalogCalendarSource::GetDateRange(int dateTag, bool, FILETIME& first, FILETIME& last)
{
    CDBTimestamp a;
    CDBTimestamp b;
    // Unbounded at both ends; a catalogue without dated items answers "not found".
    const int result = Requests().GetDateRange(m_database, CDBTimestamp(), CDBTimestamp(), &a, &b, dateTag);
    if (result == kNotFound) {
        first = FILETIME{};
        last = FILETIME{};
        return true;
    }
    if (result != kSucceeded)
        return false;
    first = a.ToFileTime();
    last = b.ToFileTime();
    return true;
}

bool CCatalogCalendarSource::GetPreviousDate(int dateTag, bool, const FILETIME& date, FILETIME& found)
{
    CDBTimestamp previous;
    const int result = Requests().GetPreviousDate(m_database, CDBTimestamp(date), CDBTimestamp(), &previous, dateTag);
    found = result == kSucceeded ? previous.ToFileTime() : FILETIME{};
    return result == kSucceeded || result == kNotFound;
}

bool CCatalogCalendarSource::GetNextDate(int dateTag, bool, const FILETIME& date, FILETIME& found)
{
    CDBTimestamp next;
    const int result = Requests().GetNextDate(m_database, CDBTimestamp(date), CDBTimestamp(), &next, dateTag);
    found = result == kSucceeded ? next.ToFileTime() : FILETIME{};
    return result == kSucceeded || result == kNotFound;
}
