/*
 * Answers the calendar's questions from the catalogue through the global request manager. The
 * source's queries first build a filter from the file list's flags and the asset type ids, and
 * skip the request when that filter can match nothing or can't be built. The day store reads,
 * writes and removes per-day records and finds the picture for a day. Throughout, a bool result
 * tells success from failure, and an empty answer is reported through the outputs.
 */
#include "browser/calendar/CCatalogCalendarSource.h"

#include "browser/calendar/CCalendarCache.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "filemodel/data/CDataManager.h"

#include <memory>

namespace {

constexpr int kSucceeded = 513;
// The range, neighbour and day-record lookups and Remove accept this as success with nothing
// there. GetDateCount, Write and FindPicture accept only kSucceeded.
constexpr int kNotFound = 1017;

CDatabaseRequestManager& Requests() { return CDatabaseRequestManager::Global(); }

} // namespace

// Query means run the request with this filter, Nothing means the answer is known to be empty, and
// Failed means a needed type id is missing. Showing images and folders with ids 5 and 9 gives
// Query with types 5 and 9; an image id of 0 gives Failed instead. After Failed the filter may be
// partly filled, so look at the result first.
CalendarFilterKind MakeCalendarDateFilter(bool fixedTypes, const CalendarFileListFlags& flags,
                                          const CalendarAssetTypeIds& types, CDBDateFilter& filter)
{
    filter = CDBDateFilter{};
    filter.skipHidden = !flags.showHiddenFiles;
    // An id of 0 counts as unresolved. Refusing it fails the whole filter rather than quietly
    // counting without that type.
    const auto need = [&filter](std::int64_t type) {
        if (type == 0)
            return false;
        filter.assetTypes.push_back(type);
        return true;
    };
    // Fixed types ignore the show flags apart from the hidden-file one set above.
    if (fixedTypes)
        return need(types.image) && need(types.media) ? CalendarFilterKind::Query : CalendarFilterKind::Failed;
    // The type list stays empty here, so no type is singled out.
    if (flags.showAllFiles)
        return CalendarFilterKind::Query;
    // Folders alone don't make a query: with only showFolders set the answer is still Nothing.
    if (!flags.showImageFiles && !flags.showMediaFiles && !flags.showArchiveFiles)
        return CalendarFilterKind::Nothing;
    if ((flags.showImageFiles && !need(types.image)) || (flags.showMediaFiles && !need(types.media)) ||
        (flags.showArchiveFiles && !need(types.archive)))
        return CalendarFilterKind::Failed;
    // A catalogue without folder assets has no folder type to count.
    if (flags.showFolders && types.folder != 0)
        filter.assetTypes.push_back(types.folder);
    return CalendarFilterKind::Query;
}

// The flags and type ids are fetched anew for each query, so a changed option takes effect on the
// next one. Without a type provider the default filter is used and neither flags nor fixedTypes
// matter.
CalendarFilterKind CCatalogCalendarSource::Filter(bool fixedTypes, CDBDateFilter& filter) const
{
    filter = CDBDateFilter{};
    if (!m_types)
        return CalendarFilterKind::Query;
    const CalendarFileListFlags flags = m_flags ? m_flags() : CalendarFileListFlags{};
    CalendarAssetTypeIds types;
    types.image = m_types->GetImageTypeID();
    types.media = m_types->GetMediaTypeID();
    types.archive = m_types->GetArchiveTypeID();
    types.folder = m_types->GetFolderTypeID();
    return MakeCalendarDateFilter(fixedTypes, flags, types, filter);
}

// True with no records means there is nothing to count; false means the filter or the request
// failed.
bool CCatalogCalendarSource::GetDateCount(int dateTag, bool fixedTypes, const FILETIME& start, const FILETIME& end,
                                          int interval, std::vector<CDBDateCountRec>& records)
{
    records.clear();
    CDBDateFilter filter;
    if (const CalendarFilterKind kind = Filter(fixedTypes, filter); kind != CalendarFilterKind::Query)
        return kind == CalendarFilterKind::Nothing;
    CDBDateCountRec* array = nullptr;
    std::int32_t count = 0;
    const int result = Requests().GetDateCount(m_database, CDBTimestamp(start), CDBTimestamp(end), interval, &array,
                                               &count, dateTag, &filter);
    // Takes ownership before the result is checked, so the array is freed on the failure path too.
    const std::unique_ptr<CDBDateCountRec[]> owned(array);
    if (result != kSucceeded)
        return false;
    for (std::int32_t i = 0; array && i < count; ++i)
        records.push_back(array[i]);
    // The catalogue dates each period by its first item; the calendar dates it by its start.
    NormalizeDateCounts(records, interval);
    return true;
}

// When no item is dated, both ends stay zero and the result is still true, so callers must test
// the times as well as the result.
bool CCatalogCalendarSource::GetDateRange(int dateTag, bool fixedTypes, FILETIME& first, FILETIME& last)
{
    first = FILETIME{};
    last = FILETIME{};
    CDBDateFilter filter;
    if (const CalendarFilterKind kind = Filter(fixedTypes, filter); kind != CalendarFilterKind::Query)
        return kind == CalendarFilterKind::Nothing;
    CDBTimestamp a;
    CDBTimestamp b;
    // Unbounded at both ends; a catalogue without dated items answers "not found".
    const int result = Requests().GetDateRange(m_database, CDBTimestamp(), CDBTimestamp(), &a, &b, dateTag, &filter);
    if (result == kNotFound)
        return true;
    if (result != kSucceeded)
        return false;
    first = a.ToFileTime();
    last = b.ToFileTime();
    return true;
}

// A zero found with a true result means there is no previous date. The default timestamp leaves
// the far end open, as in GetDateRange.
bool CCatalogCalendarSource::GetPreviousDate(int dateTag, bool fixedTypes, const FILETIME& date, FILETIME& found)
{
    found = FILETIME{};
    CDBDateFilter filter;
    if (const CalendarFilterKind kind = Filter(fixedTypes, filter); kind != CalendarFilterKind::Query)
        return kind == CalendarFilterKind::Nothing;
    CDBTimestamp previous;
    const int result =
        Requests().GetPreviousDate(m_database, CDBTimestamp(date), CDBTimestamp(), &previous, dateTag, &filter);
    if (result == kSucceeded)
        found = previous.ToFileTime();
    return result == kSucceeded || result == kNotFound;
}

// Keeps the same contract as GetPreviousDate in the other direction.
bool CCatalogCalendarSource::GetNextDate(int dateTag, bool fixedTypes, const FILETIME& date, FILETIME& found)
{
    found = FILETIME{};
    CDBDateFilter filter;
    if (const CalendarFilterKind kind = Filter(fixedTypes, filter); kind != CalendarFilterKind::Query)
        return kind == CalendarFilterKind::Nothing;
    CDBTimestamp next;
    const int result = Requests().GetNextDate(m_database, CDBTimestamp(date), CDBTimestamp(), &next, dateTag, &filter);
    if (result == kSucceeded)
        found = next.ToFileTime();
    return result == kSucceeded || result == kNotFound;
}

// A catalogue without day records succeeds with an empty list; a missing database fails.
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

// The record is meaningful only when found is set; a true result alone just says that the lookup
// worked.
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
    // The request takes a pointer to a mutable record, so the caller's const one is copied. Its
    // own DATE is the key.
    CDBDateInfoRec copy = record;
    return Requests().UpdateDateInfoByDate(m_database, &copy, record.DATE) == kSucceeded;
}

// Removing a day that has no record succeeds, so the call can be repeated.
bool CCatalogCalendarDayStore::Remove(const CDBDate& day)
{
    if (!m_database)
        return false;
    const int result = Requests().DeleteDateInfoByDate(m_database, day);
    return result == kSucceeded || result == kNotFound;
}

// Returns 0 when the day has no picture or the request fails. The unnamed last argument has no
// effect.
std::int64_t CCatalogCalendarDayStore::FindPicture(const CDBDate& day, std::int64_t assigned, int)
{
    if (!m_database)
        return 0;
    // A chosen picture whose asset is gone gives way to the day's first item.
    if (assigned > 0 && IsCataloguedImage(assigned))
        return assigned;
    // The request fills in ASSET_ID, which starts at 0 so that no earlier choice is carried in.
    // The record is local, and nothing here stores the pick as the day's chosen picture.
    CDBDateInfoRec record;
    record.DATE = day;
    record.ASSET_ID = 0;
    if (Requests().FillCalendarThumbnail(m_database, &record, nullptr) != kSucceeded)
        return 0;
    return record.ASSET_ID;
}

// Without a data manager no asset can be confirmed, so FindPicture then passes over even an
// assigned picture.
bool CCatalogCalendarDayStore::IsCataloguedImage(std::int64_t assetId)
{
    if (assetId <= 0 || !m_data)
        return false;
    DirEntryRefCountPtr entry = m_data->GetDirEntryFromAssetID(assetId);
    return !entry.IsNull() && entry->IsImage();
}

bool CCatalogCalendarDayStore::LoadThumbnail(std::int64_t assetId, CDIBPtr& out)
{
    CCatalogAccess* access = m_data ? m_data->GetCatalogGateway() : nullptr;
    // The tests run left to right, so the gateway is used only for a positive id and out is
    // checked only after a successful fetch.
    return assetId > 0 && access && access->GetThumbnail(assetId, out, false) && out.IsValid();
}
