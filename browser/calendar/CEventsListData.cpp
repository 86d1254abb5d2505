/*
 * Keeps a month table and a per-day count map in step with the catalogue's answers, on one worker
 * thread that lives as long as the object. StartRefresh leaves a span for the worker, which runs
 * QueryDayCounts on it and reports through onBusy and onReady. A refresh compares the new answer
 * with the kept map, edits the month table day by day, sorts it and only then replaces the map.
 * The queue state, the months and the counts each have their own mutex, and no method holds two of
 * them at once.
 */
#include "browser/calendar/CEventsListData.h"

#include "browser/calendar/CCalendarCache.h"
#include "browser/calendar/CalendarRange.h"
#include "core/ThreadLib.h"

#include <vector>

// The worker starts in the body, when all members are built. It touches onReady and onBusy only
// once a request is pending, so they can be set after construction.
CEventsListData::CEventsListData(CCalendarCache* cache) : m_cache(cache), m_token(new CThreadStore::CQuitThread)
{
    ThreadLib::Initialize();
    m_workerId = ThreadLib::CreateThread(&CEventsListData::RefreshWorker, this);
    if (m_workerId == 0 || !ThreadLib::ResumeThread(m_workerId)) {
        if (m_workerId != 0)
            ThreadLib::KillThread(m_workerId);
        m_workerId = 0;
        std::lock_guard lock(m_queueLock);
        // With no worker running, this flag keeps the destructor from waiting forever.
        m_workerDone = true;
    }
}

CEventsListData::~CEventsListData()
{
    {
        std::lock_guard lock(m_queueLock);
        m_pending = false;
        // Set under the queue lock so that the worker cannot test its wait condition, miss the
        // flag and then sleep through the notification.
        m_token->SetQuit(1);
    }
    m_wake.notify_all();
    {
        std::unique_lock lock(m_queueLock);
        m_idle.wait(lock, [this] { return m_workerDone; });
    }
    if (m_workerId != 0)
        ThreadLib::JoinThread(m_workerId, 60'000);
}

DWORD CEventsListData::RefreshWorker(void* context)
{
    static_cast<CEventsListData*>(context)->RunWorker();
    return 0;
}

void CEventsListData::RunWorker()
{
    for (;;) {
        Request request;
        {
            std::unique_lock lock(m_queueLock);
            m_running = false;
            m_idle.notify_all();
            m_wake.wait(lock, [this] { return m_token->IsQuitRequested() || m_pending; });
            if (m_token->IsQuitRequested())
                break;
            request = m_request;
            // Both flags change under one lock, so IsBusy sees no idle gap between pending and
            // running.
            m_pending = false;
            m_running = true;
        }
        if (onBusy)
            onBusy(true);
        // Until one refresh has succeeded HasData stays false, so a failed first refresh is
        // followed by another full one.
        const int result = QueryDayCounts(request.start, request.end, HasData() ? 1 : 0);
        if (onBusy)
            onBusy(false);
        if (onReady && !m_token->IsQuitRequested())
            onReady(result);
    }
    std::lock_guard lock(m_queueLock);
    m_running = false;
    m_workerDone = true;
    m_idle.notify_all();
}

void CEventsListData::StartRefresh(const CalendarDateTime& start, const CalendarDateTime& end)
{
    {
        std::lock_guard lock(m_queueLock);
        // One pending refresh: a newer span replaces the one not started yet.
        m_request = Request{start, end};
        m_pending = true;
    }
    m_wake.notify_one();
}

bool CEventsListData::IsBusy()
{
    std::lock_guard lock(m_queueLock);
    return m_running || m_pending;
}

bool CEventsListData::HasData()
{
    std::lock_guard lock(m_countsLock);
    return m_hasData;
}

int CEventsListData::QueryDayCounts(const CalendarDateTime& start, const CalendarDateTime& end, int incremental)
{
    std::vector<CDBDateCountRec> answer;
    // A day 0 at either end skips the query and leaves the answer empty. That counts as success,
    // so an incremental run then removes every stored day.
    if (start.m_day != 0 && end.m_day != 0) {
        if (!m_cache)
            return kFailed;
        if (!m_cache->QueryDateCounts(m_cache->GetDateTag(), m_cache->GetUseFileListFilters(), ToCatalogTime(start),
                                      ToCatalogTime(end), 2, answer))
            return kFailed; // the days shown stay: a failure is no empty catalogue
    }
    // One count per day: the first record of a day counts, records without a date do not.
    std::map<std::uint64_t, int> fresh;
    for (const CDBDateCountRec& record : answer) {
        if (record.Date.IsEmpty())
            continue;
        const CDBDate day(record.Date);
        // try_emplace keeps the first entry: records of 3 and then 5 items for one day give 3.
        fresh.try_emplace(day.GetTicks(), record.AssetIds.GetCount());
    }
    // The last point to give up: once the tables start to change, the run finishes, so months and
    // counts agree.
    if (m_token->IsQuitRequested())
        return kFailed;

    std::map<std::uint64_t, int> stored;
    {
        std::lock_guard lock(m_countsLock);
        stored = incremental ? m_dayCounts : std::map<std::uint64_t, int>{};
    }
    if (!incremental) {
        std::lock_guard lock(m_monthsLock);
        m_months.Clear();
    }
    // With stored {A:3, B:5} and fresh {B:6, C:1}, B and C are added here and A is removed below.
    // A full run has nothing stored, so it adds every day.
    for (const auto& [ticks, count] : fresh) {
        const auto old = stored.find(ticks);
        if (old == stored.end() || old->second != count)
            AddDay(CDBDate(CDBTimestamp(ticks)), count);
    }
    for (const auto& [ticks, count] : stored)
        if (fresh.count(ticks) == 0)
            RemoveDay(CDBDate(CDBTimestamp(ticks)));
    SortMonths();
    {
        std::lock_guard lock(m_countsLock);
        m_dayCounts = std::move(fresh);
        m_hasData = true;
    }
    return incremental ? kIncremental : kFull;
}

void CEventsListData::AddDay(const CDBDate& day, int itemCount)
{
    std::lock_guard lock(m_monthsLock);
    auto item = std::make_unique<CDateItem>(day, itemCount);
    const int found = m_months.FindMonth(day);
    if (found >= 0) {
        m_months.GetAt(found)->AddDay(std::move(item));
        return;
    }
    auto month = std::make_unique<CYearMonthItem>(day);
    month->AddDay(std::move(item));
    m_months.Add(std::move(month));
}

void CEventsListData::RemoveDay(const CDBDate& day)
{
    std::lock_guard lock(m_monthsLock);
    const int found = m_months.FindMonth(day);
    if (found < 0)
        return;
    CYearMonthItem* month = m_months.GetAt(found);
    month->RemoveDay(day);
    // A month goes with its last day, so no empty month is left as a group.
    if (month->GetDayCount() == 0)
        m_months.RemoveAt(found);
}

void CEventsListData::SortMonths()
{
    std::lock_guard lock(m_monthsLock);
    m_months.Sort();
}

int CEventsListData::GetMonthCount()
{
    std::lock_guard lock(m_monthsLock);
    return m_months.GetCount();
}

bool CEventsListData::GetMonthKey(int month, CDBTimestamp& out)
{
    std::lock_guard lock(m_monthsLock);
    return m_months.GetMonthKey(month, out);
}

int CEventsListData::GetMonthDayCount(int month)
{
    std::lock_guard lock(m_monthsLock);
    return m_months.GetDayCount(month);
}

bool CEventsListData::GetDayDate(int month, int day, CDBTimestamp& out)
{
    std::lock_guard lock(m_monthsLock);
    return m_months.GetDate(month, day, out);
}

int CEventsListData::GetDayItemCount(int month, int day)
{
    std::lock_guard lock(m_monthsLock);
    return m_months.GetItemCount(month, day);
}

int CEventsListData::GetDayTotal()
{
    std::lock_guard lock(m_monthsLock);
    int total = 0;
    // Reads the table directly, since calling GetMonthCount here would lock the non-recursive
    // mutex twice. One lock over the loop makes the total match a single table state.
    for (int m = 0; m < m_months.GetCount(); ++m)
        total += m_months.GetDayCount(m);
    return total;
}

std::map<std::uint64_t, int> CEventsListData::GetStoredCounts()
{
    std::lock_guard lock(m_countsLock);
    return m_dayCounts;
}
