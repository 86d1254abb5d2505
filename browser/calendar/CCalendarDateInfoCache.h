#pragma once
// The days' descriptions and pictures: the catalogue's date-info records kept in memory, and for
// each day that was shown its resolved info (text and picture). Resolving may search the day's
// items, so a loader thread does it and announces each resolved day (code 29). Saving reads the
// day's record from the catalogue, changes the one field and writes it back, so a description
// never drops the picture nor a picture the description; the memory follows only a write that
// succeeded. A day's picture is read from the catalogue by the loader too, so painting a day
// never waits for a thumbnail.

#include "browser/calendar/CalendarDayStore.h"
#include "core/CalendarDateTime.h"
#include "core/Observable.h"
#include "core/ThreadStore.h"

#include "platform/base/WinTypes.h"

#include <QImage>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>

/// A resolved day.
struct CCalendarDateInfo {
    CalendarDateTime date;
    std::u16string description;
    /// The day's picture, 0 for none.
    std::int64_t pictureId = 0;
};

class CCalendarDateInfoCache : public Observable {
public:
    static constexpr std::int32_t kCodeDayResolved = 29;

    /// store is not owned and must outlive the cache.
    explicit CCalendarDateInfoCache(ICalendarDayStore* store);
    ~CCalendarDateInfoCache();
    CCalendarDateInfoCache(const CCalendarDateInfoCache&) = delete;
    CCalendarDateInfoCache& operator=(const CCalendarDateInfoCache&) = delete;

    /// Reads every record once; a failed read is tried again on the next call.
    bool LoadDateInfoRecs();
    bool IsLoaded();
    bool GetDateInfoRec(const CalendarDateTime& day, CDBDateInfoRec& out);
    /// The resolved info of the day; false (and the day queued for the loader) when it is not
    /// resolved yet.
    bool GetDateInfo(const CalendarDateTime& day, CCalendarDateInfo& out);
    bool FindDateInfo(const CalendarDateTime& day, CCalendarDateInfo& out);
    /// The day's picture as the loader read it; false (and the day queued for the loader) while
    /// it is not read yet. A picture whose read failed is not asked for again until Reset.
    bool GetDateThumbnail(const CalendarDateTime& day, QImage& out);
    void RemoveDateInfo(const CalendarDateTime& day);
    void QueueDate(const CalendarDateTime& day);
    /// Forgets the resolved days, their pictures and the queue; the records stay.
    void Reset();
    void SetDateTag(int tag) { m_dateTag = tag; }

    /// Stores the day's text (empty removes it) with the picture the catalogue holds for the day.
    /// False when the catalogue could not be read or written; nothing changes then.
    bool SaveDescription(const CalendarDateTime& day, const std::u16string& text);
    /// Gives the day a picture (0 takes it away). A picture that is no catalogued image is
    /// refused. The day's text stays.
    bool SavePicture(const CalendarDateTime& day, std::int64_t pictureId);

    /// A text another window stored: kept in memory only, the catalogue holds it already.
    void AdoptDescription(const CalendarDateTime& day, const std::u16string& text);

    int GetQueuedCount();

private:
    static DWORD LoaderMain(void* context);
    void RunLoader();
    void Resolve(const CalendarDateTime& day);
    // Reads the picture unless it is held or its read failed; true when it was read now.
    bool LoadPicture(std::int64_t pictureId);
    bool SaveRecord(const CalendarDateTime& day, const std::u16string* text, const std::int64_t* picture);
    static CDBDate ToDay(const CalendarDateTime& day);

    ICalendarDayStore* m_store;
    std::atomic<int> m_dateTag{10};

    std::mutex m_recordsLock;
    std::map<CalendarDateTime, CDBDateInfoRec> m_records;
    bool m_loaded = false;

    std::mutex m_resolvedLock;
    std::map<CalendarDateTime, CCalendarDateInfo> m_resolved;
    // The pictures by asset, and those whose read failed; under m_resolvedLock.
    std::map<std::int64_t, QImage> m_pictures;
    std::set<std::int64_t> m_unreadable;

    std::mutex m_queueLock;
    std::condition_variable m_wake;
    std::deque<CalendarDateTime> m_pending;
    bool m_workerDone = false;
    std::condition_variable m_done;
    DWORD m_workerId = 0;
    CThreadStore::QuitThreadPtr m_token;
};
