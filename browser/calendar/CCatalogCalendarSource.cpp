#include "browser/calendar/CCatalogCalendarSource.h"

#include "browser/calendar/CCalendarCache.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CDataManager.h"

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

bool CCatalogCalendarDayStore::LoadAll(std::vector<CDBDateInfoRec>& records)
{
    records.clear();
    if (!m_database)
        return false;
    CDBDateInfoRec* array = nullptr;
    int count = 0;
    const int result = Requests().GetDateInfoList(m_database, nullptr, &array, &count);
    const std::unique_ptr<CDBDateInfoRec[]> owned(array);
    if (result == kNotFound)
        return true;
    if (result != kSucceeded)
        return false;
    for (int i = 0; array && i < count; ++i)
        records.push_back(array[i]);
    return true;
}

bool CCatalogCalendarDayStore::Read(const CDBDate& day, CDBDateInfoRec& record, bool& found)
{
    found = false;
    if (!m_database)
        return false;
    const int result = Requests().GetDateInfoByDate(m_database, day, &record, nullptr);
    if (result == kNotFound)
        return true;
    if (result != kSucceeded)
        return false;
    found = true;
    return true;
}

bool CCatalogCalendarDayStore::Write(const CDBDateInfoRec& record)
{
    if (!m_database)
        return false;
    CDBDateInfoRec copy = record;
    return Requests().UpdateDateInfoByDate(m_database, &copy, record.DATE) == kSucceeded;
}

bool CCatalogCalendarDayStore::Remove(const CDBDate& day)
{
    if (!m_database)
        return false;
    const int result = Requests().DeleteDateInfoByDate(m_database, day);
    return result == kSucceeded || result == kNotFound;
}

std::int64_t CCatalogCalendarDayStore::FindPicture(const CDBDate& day, std::int64_t assigned, int)
{
    if (!m_database)
        return 0;
    // A chosen picture whose asset is gone gives way to the day's first item.
    if (assigned > 0 && IsCataloguedImage(assigned))
        return assigned;
    CDBDateInfoRec record;
    record.DATE = day;
    record.ASSET_ID = 0;
    if (Requests().FillCalendarThumbnail(m_database, &record, nullptr) != kSucceeded)
        return 0;
    return record.ASSET_ID;
}

bool CCatalogCalendarDayStore::IsCataloguedImage(std::int64_t assetId)
{
    if (assetId <= 0 || !m_data)
        return false;
    DirEntryRefCountPtr entry = m_data->GetDirEntryFromAssetID(assetId);
    return !entry.IsNull() && entry->IsImage();
}
