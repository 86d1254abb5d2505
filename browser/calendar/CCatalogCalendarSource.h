#pragma once
// The calendar's questions put to a catalogue through the request layer, under the date field the
// pane is set to and the asset types it counts.

#include "browser/calendar/CalendarCatalog.h"
#include "catalog/requests/CDBTimestamp.h"

#include <cstdint>
#include <functional>

class CAssetDatabase;
class CCatalogAccess;

/// The file list's filters the calendar may count by.
struct CalendarFileListFlags {
    bool showAllFiles = false;
    bool showImageFiles = false;
    bool showFolders = false;
    bool showMediaFiles = false;
    bool showArchiveFiles = false;
    bool showHiddenFiles = false;
};

/// The catalogue's asset types; 0 for one it could not name.
struct CalendarAssetTypeIds {
    std::int64_t image = 0;
    std::int64_t media = 0;
    std::int64_t archive = 0;
    std::int64_t folder = 0;
};

enum class CalendarFilterKind {
    Query,   ///< ask the catalogue with the filter
    Nothing, ///< nothing the file list shows can be dated: an empty answer
    Failed,  ///< an asset type the filter needs is unknown: the question fails
};

/// The date filter of a question. fixedTypes counts images and media; otherwise every type when
/// the list shows all files, else the types the list shows (nothing unless images, media or
/// archives are among them). Hidden items are left out unless the list shows them.
CalendarFilterKind MakeCalendarDateFilter(bool fixedTypes, const CalendarFileListFlags& flags,
                                          const CalendarAssetTypeIds& types, CDBDateFilter& filter);

class CCatalogCalendarSource : public ICalendarCatalog {
public:
    /// Nothing is owned; all must outlive the source. Without types every asset counts, as the
    /// catalogue stores it; with them the file list's flags (all off when there are none) decide.
    explicit CCatalogCalendarSource(CAssetDatabase* database, CCatalogAccess* types = nullptr,
                                    std::function<CalendarFileListFlags()> flags = {})
        : m_database(database), m_types(types), m_flags(std::move(flags))
    {
    }

    bool GetDateCount(int dateTag, bool fixedTypes, const FILETIME& start, const FILETIME& end, int interval,
                      std::vector<CDBDateCountRec>& records) override;
    bool GetDateRange(int dateTag, bool fixedTypes, FILETIME& first, FILETIME& last) override;
    bool GetPreviousDate(int dateTag, bool fixedTypes, const FILETIME& date, FILETIME& found) override;
    bool GetNextDate(int dateTag, bool fixedTypes, const FILETIME& date, FILETIME& found) override;

private:
    /// The filter of a question, or why none is asked.
    CalendarFilterKind Filter(bool fixedTypes, CDBDateFilter& filter) const;

    CAssetDatabase* m_database;
    CCatalogAccess* m_types;
    std::function<CalendarFileListFlags()> m_flags;
};

#include "browser/calendar/CalendarDayStore.h"

class CDataManager;

/// The days' descriptions and pictures in a catalogue, through the request layer.
class CCatalogCalendarDayStore : public ICalendarDayStore {
public:
    /// Neither is owned; both must outlive the store. Without a data manager no asset counts as a
    /// catalogued image (no picture can be given), and a day's picture is its first item.
    CCatalogCalendarDayStore(CAssetDatabase* database, CDataManager* data) : m_database(database), m_data(data) {}

    bool LoadAll(std::vector<CDBDateInfoRec>& records) override;
    bool Read(const CDBDate& day, CDBDateInfoRec& record, bool& found) override;
    bool Write(const CDBDateInfoRec& record) override;
    bool Remove(const CDBDate& day) override;
    std::int64_t FindPicture(const CDBDate& day, std::int64_t assigned, int dateTag) override;
    bool IsCataloguedImage(std::int64_t assetId) override;
    bool LoadThumbnail(std::int64_t assetId, CDIBPtr& out) override;

private:
    CAssetDatabase* m_database;
    CDataManager* m_data;
};
