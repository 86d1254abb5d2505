#pragma once
// The calendar's date counts: the pages ask for the counts of the span they show, one worker
// thread asks the catalogue one request at a time, the answers are kept by span and announced
// to the observers (codes 23, 24, 25 by level). The same worker finds the first and last dated
// years (code 26). A failed query is announced as a failure and kept nowhere.

#include "browser/calendar/CalendarCatalog.h"
#include "core/CalendarDateTime.h"
#include "core/Observable.h"
#include "core/ThreadStore.h"

#include "platform/base/WinTypes.h"
#include "platform/window/WindowMessages.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/// One stored answer: the records of a span at one level, in date order.
class CCalDateCountSet {
public:
    std::vector<CDBDateCountRec> records;
    CalendarDateTime start;
    CalendarDateTime end;
    int level = 0;
    int Count() const { return static_cast<int>(records.size()); }
};

/// One queued request.
struct CQueryDateCountSet {
    CalendarDateTime start;
    CalendarDateTime end;
    int level = 0;
    int dateTag = 10;
    int useFileListFilters = 1;
};

/// Each record's date cut to the start of its month (interval 1), day (2) or hour (3); records
/// without a date go, records of one period join (their ids in order), and the result is in
/// date order, so duplicate or unordered answers count once per period.
void NormalizeDateCounts(std::vector<CDBDateCountRec>& records, int interval);

/// Whole days from a's date to b's date, counting both; at least 1.
int CalendarDaysBetween(const CalendarDateTime& a, const CalendarDateTime& b);
/// Months from a's month to b's month, counting both; at least 1.
int CalendarMonthsBetween(const CalendarDateTime& a, const CalendarDateTime& b);
/// The same day and time of the month count months later (or earlier), by month lengths.
CalendarDateTime AddCalendarMonths(const CalendarDateTime& date, int months);

class CCalendarCache final : public Observer, public Observable {
public:
    static constexpr int kMaxQueued = 5;
    /// Notification code of a level's answers; a failed query is announced with this code, no
    /// set and the value -1.
    static int CodeOfLevel(int level) { return 23 + level; }
    /// To the view: the catalogue's dated assets changed (wParam the changed date fields).
    static constexpr UINT kMsgAssetsChanged = WM_USER + 2;
    /// To the view: the frame asked for the selection to be dropped.
    static constexpr UINT kMsgDropSelection = WM_USER + 1;

    /// catalog is not owned and must outlive the cache; view may be null.
    CCalendarCache(ICalendarCatalog* catalog, HWND view);
    ~CCalendarCache();
    CCalendarCache(const CCalendarCache&) = delete;
    CCalendarCache& operator=(const CCalendarCache&) = delete;

    /// Observer of the frame: code 36 with date-field bits 1, 2, 4 or 8 and code 39 post to the view.
    bool Update(Observable* observable, void* hint) override;

    /// Level 0 months of years, 1 days of months, 2 hours of days. False when start is after end.
    bool RequestCounts(const CalendarDateTime& start, const CalendarDateTime& end, int level);
    bool SetKeepWindow(const CalendarDateTime& start, const CalendarDateTime& end, int level);
    bool QueueRequest(const CalendarDateTime& start, const CalendarDateTime& end, int level);
    void SetDateField(int tag, int useFileListFilters);
    int GetDateTag() const { return m_dateTag.load(); }
    int GetUseFileListFilters() const { return m_useFileListFilters.load(); }

    /// Drops the queue and every answer and asks for the dated years again.
    void Refresh();
    /// Synchronous, without any of the cache's locks (the events list's worker uses it).
    bool QueryDateCounts(int tag, int useFileListFilters, const FILETIME& start, const FILETIME& end, int interval,
                         std::vector<CDBDateCountRec>& records);
    bool GetPreviousDate(const CalendarDateTime& date, CalendarDateTime& found);
    bool GetNextDate(const CalendarDateTime& date, CalendarDateTime& found);

    /// The last dated years reported (all zero when there are none).
    void GetDateRange(CalendarDateTime& first, CalendarDateTime& last);
    static std::string MakeKey(const CalendarDateTime& start, const CalendarDateTime& end);

    /// For tests: requests waiting, and answers stored at a level.
    int GetQueuedCount();
    int GetStoredCount(int level);

private:
    struct Window {
        CalendarDateTime start;
        CalendarDateTime end;
    };
    static DWORD WorkerMain(void* context);
    void RunWorker();
    void ServeRequest(const CQueryDateCountSet& request);
    void ServeDateRange();
    void StoreCountSet(const std::string& key, std::unique_ptr<CCalDateCountSet> set);

    ICalendarCatalog* m_catalog;
    HWND m_view;
    std::atomic<int> m_dateTag{10};
    std::atomic<int> m_useFileListFilters{1};

    std::mutex m_queueLock;
    std::condition_variable m_wake;
    std::deque<CQueryDateCountSet> m_queue;
    bool m_rangePending = false;
    CThreadStore::QuitThreadPtr m_token;
    bool m_workerDone = false;
    DWORD m_workerId = 0;
    std::condition_variable m_done;

    std::mutex m_windowLock;
    Window m_keep[3];

    std::mutex m_setLock;
    std::vector<std::unique_ptr<CCalDateCountSet>> m_sets[3];
    std::map<std::string, CCalDateCountSet*> m_keys;
    CalendarDateTime m_first;
    CalendarDateTime m_last;
};
