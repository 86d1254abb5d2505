/*
 * Answers calendar queries from a plain list of ids and dates, with one mutex around all state so
 * that a test and a querying thread can use it together. A test can call Hold, start a query, wait
 * in WaitUntilHolding, change or inspect things, and then call Release. Count and range queries
 * stop at that gate, while the searches for a previous or next date pass it by. One condition
 * variable carries both signals: a query has arrived, and the hold is over.
 */
#pragma once
// A catalogue of dated items in memory for the calendar's tests: it groups its items per month,
// day or hour like the real one, counts its calls, can fail, and can hold a query until the test
// lets it go.

#include "browser/calendar/CalendarCatalog.h"
#include "browser/calendar/CalendarRange.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

class FakeCalendarCatalog : public ICalendarCatalog {
public:
    void AddItem(std::int64_t id, const CalendarDateTime& date)
    {
        // Items stay in the order they were added and duplicates are kept. The queries sort or
        // scan for themselves, so tests may add dates in any order.
        std::lock_guard lock(m_lock);
        m_items.emplace_back(id, date);
    }
    /// Answers every count query with these records as they stand.
    void SetRawAnswer(std::vector<CDBDateCountRec> records)
    {
        // Once set, the raw answer stays in force for this object and the requested span no longer
        // filters anything. A failing catalogue still fails, since that is checked first.
        std::lock_guard lock(m_lock);
        m_raw = std::move(records);
        m_useRaw = true;
    }
    void SetFailing(bool failing)
    {
        std::lock_guard lock(m_lock);
        m_failing = failing;
    }
    /// Queries wait in the catalogue until Release.
    void Hold()
    {
        std::lock_guard lock(m_lock);
        m_held = true;
    }
    void Release()
    {
        {
            std::lock_guard lock(m_lock);
            m_held = false;
        }
        // Notifying after the inner block has freed the mutex lets a woken query take it at once.
        m_changed.notify_all();
    }
    /// Waits (a generous limit that only ends a hung test) until a query is held.
    bool WaitUntilHolding()
    {
        std::unique_lock lock(m_lock);
        // Returns false if the time runs out. A query that passes without being held also raises
        // the counter, but lowers it again before giving up the mutex, so it is never seen here.
        return m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_holding > 0; });
    }
    int CountCalls()
    {
        std::lock_guard lock(m_lock);
        return m_countCalls;
    }
    std::vector<std::pair<CalendarDateTime, CalendarDateTime>> CountSpans()
    {
        std::lock_guard lock(m_lock);
        return m_spans;
    }
    int LastTag()
    {
        std::lock_guard lock(m_lock);
        return m_lastTag;
    }

    bool GetDateCount(int dateTag, bool, const FILETIME& start, const FILETIME& end, int interval,
                      std::vector<CDBDateCountRec>& records) override
    {
        std::unique_lock lock(m_lock);
        ++m_countCalls;
        // Calls, tag and span are recorded before the wait, so a test can read them while the
        // query is held, and failed queries count too.
        m_lastTag = dateTag;
        const CalendarDateTime from = FromCatalogTime(start);
        const CalendarDateTime to = FromCatalogTime(end);
        m_spans.emplace_back(from, to);
        WaitWhileHeld(lock);
        // Read after the wait, so a test can still decide the outcome of a query that is being
        // held.
        if (m_failing)
            return false;
        if (m_useRaw) {
            records = m_raw;
            return true;
        }
        std::vector<std::pair<CalendarDateTime, std::int64_t>> dated;
        for (const auto& [id, date] : m_items)
            if (from <= date && date <= to)
                dated.emplace_back(date, id);
        // The date comes first in each pair, so this sorts by date and then by id. The grouping
        // below compares only with the last record and needs equal periods side by side.
        std::sort(dated.begin(), dated.end());
        for (const auto& [date, id] : dated) {
            // Cuts the date down to the start of its period. For 5 February 2013 10:00, interval 1
            // gives 1 February 0:00, interval 3 gives 5 February 10:00, and other values give 5
            // February 0:00.
            CalendarDateTime period(date.m_year, date.m_month, interval == 1 ? 1 : date.m_day,
                                    interval == 3 ? date.m_hour : 0, 0, 0);
            const FILETIME stamp = ToCatalogTime(period);
            if (records.empty() || !((records.back().Date == CDBTimestamp(stamp))))
                records.emplace_back().Date = CDBTimestamp(stamp);
            // With interval 1, items of 5 and 6 February 2013 share the stamp of 1 February and
            // end up as two ids in one record.
            records.back().AssetIds.Add(id);
        }
        return true;
    }
    bool GetDateRange(int, bool, FILETIME& first, FILETIME& last) override
    {
        std::unique_lock lock(m_lock);
        WaitWhileHeld(lock);
        if (m_failing)
            return false;
        first = FILETIME{};
        last = FILETIME{};
        // An empty catalogue is a success with both times zero, which keeps it distinct from a
        // failure.
        if (m_items.empty())
            return true;
        CalendarDateTime a = m_items.front().second;
        CalendarDateTime b = a;
        for (const auto& item : m_items) {
            a = std::min(a, item.second);
            b = std::max(b, item.second);
        }
        first = ToCatalogTime(a);
        last = ToCatalogTime(b);
        return true;
    }
    bool GetPreviousDate(int, bool, const FILETIME& date, FILETIME& found) override
    {
        std::lock_guard lock(m_lock);
        const CalendarDateTime at = FromCatalogTime(date);
        bool any = false;
        CalendarDateTime best;
        for (const auto& item : m_items)
            if (item.second < at && (!any || item.second > best))
                best = item.second, any = true;
        found = any ? ToCatalogTime(best) : FILETIME{};
        // Finding nothing still returns true with a zero time; only the failing switch gives
        // false.
        return !m_failing;
    }
    bool GetNextDate(int, bool, const FILETIME& date, FILETIME& found) override
    {
        std::lock_guard lock(m_lock);
        const CalendarDateTime at = FromCatalogTime(date);
        bool any = false;
        CalendarDateTime best;
        for (const auto& item : m_items)
            if (item.second > at && (!any || item.second < best))
                best = item.second, any = true;
        found = any ? ToCatalogTime(best) : FILETIME{};
        return !m_failing;
    }

private:
    // The caller must already own the mutex through this lock. Waiting gives it up, which is what
    // lets Release and the setters in while a query is held.
    void WaitWhileHeld(std::unique_lock<std::mutex>& lock)
    {
        ++m_holding;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_held; });
        --m_holding;
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::pair<std::int64_t, CalendarDateTime>> m_items;
    std::vector<std::pair<CalendarDateTime, CalendarDateTime>> m_spans;
    std::vector<CDBDateCountRec> m_raw;
    bool m_useRaw = false;
    bool m_failing = false;
    bool m_held = false;
    // Queries currently inside WaitWhileHeld. It is a number and not a flag because several can be
    // held at once.
    int m_holding = 0;
    int m_countCalls = 0;
    int m_lastTag = 0;
};
