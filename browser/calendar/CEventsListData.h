#pragma once
// The events list's days and their item counts, filled by one refresh worker from the date-count
// cache. The first successful refresh fills the tables; later ones compare the answer with the
// kept one and change only the days that were added, removed or changed, so the list's rows,
// selection and scroll position survive. Requests arriving while a refresh runs are coalesced
// into one pending refresh over the latest span. A failed query changes nothing.

#include "browser/calendar/CalendarEventTables.h"
#include "catalog/interface/CDBRecords.h"
#include "core/CalendarDateTime.h"
#include "core/ThreadStore.h"

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>

class CCalendarCache;

class CEventsListData {
public:
    /// What a finished refresh reports (from the worker thread).
    enum Result { kFailed = -1, kFull = 0, kIncremental = 1 };

    /// cache is not owned and must outlive the data; null answers nothing.
    explicit CEventsListData(CCalendarCache* cache);
    /// Asks the worker to quit and waits for it: a refresh is never abandoned half-way through
    /// the tables.
    ~CEventsListData();
    CEventsListData(const CEventsListData&) = delete;
    CEventsListData& operator=(const CEventsListData&) = delete;

    /// Called on the worker thread when a refresh has finished, and with true and false around
    /// each refresh (the pane's busy caption). Set before the first StartRefresh.
    std::function<void(int result)> onReady;
    std::function<void(bool busy)> onBusy;

    /// Queues a refresh over the span; a span with a day 0 end answers no days.
    void StartRefresh(const CalendarDateTime& start, const CalendarDateTime& end);
    /// The refresh itself, on the calling thread (the worker runs it). incremental 0 fills the
    /// tables anew.
    int QueryDayCounts(const CalendarDateTime& start, const CalendarDateTime& end, int incremental);
    bool IsBusy();
    /// Whether a refresh has succeeded once.
    bool HasData();

    // Locked readers: months ascend by year and month, days by date.
    int GetMonthCount();
    bool GetMonthKey(int month, CDBTimestamp& out);
    int GetMonthDayCount(int month);
    bool GetDayDate(int month, int day, CDBTimestamp& out);
    int GetDayItemCount(int month, int day);
    int GetDayTotal();
    /// The stored records (a copy), in date order.
    std::map<std::uint64_t, int> GetStoredCounts();

    // Table changes, each under the months lock.
    void AddDay(const CDBDate& day, int itemCount);
    void RemoveDay(const CDBDate& day);
    void SortMonths();

private:
    struct Request {
        CalendarDateTime start;
        CalendarDateTime end;
    };
    static DWORD RefreshWorker(void* context);
    void RunWorker();

    CCalendarCache* m_cache;

    std::mutex m_monthsLock;
    CYearMonthTable m_months;

    std::mutex m_countsLock;
    /// The last answer's item count per day (ticks of its midnight).
    std::map<std::uint64_t, int> m_dayCounts;
    bool m_hasData = false;

    std::mutex m_queueLock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    bool m_pending = false;
    bool m_running = false;
    bool m_workerDone = false;
    Request m_request;
    CThreadStore::QuitThreadPtr m_token;
    DWORD m_workerId = 0;
};
