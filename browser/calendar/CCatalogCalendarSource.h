#pragma once
// The calendar's questions put to a catalogue through the request layer. The catalogue's date
// column and all asset types answer for now: the request layer's date requests take neither a
// date field nor asset types yet.

#include "browser/calendar/CalendarCatalog.h"

class CAssetDatabase;

class CCatalogCalendarSource : public ICalendarCatalog {
public:
    /// The handle is not owned and must outlive the source.
    explicit CCatalogCalendarSource(CAssetDatabase* database) : m_database(database) {}

    bool GetDateCount(int dateTag, bool fixedTypes, const FILETIME& start, const FILETIME& end, int interval,
                      std::vector<CDBDateCountRec>& records) override;
    bool GetDateRange(int dateTag, bool fixedTypes, FILETIME& first, FILETIME& last) override;
    bool GetPreviousDate(int dateTag, bool fixedTypes, const FILETIME& date, FILETIME& found) override;
    bool GetNextDate(int dateTag, bool fixedTypes, const FILETIME& date, FILETIME& found) override;

private:
    CAssetDatabase* m_database;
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

private:
    CAssetDatabase* m_database;
    CDataManager* m_data;
};
