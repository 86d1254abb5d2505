/*
 * Collects item counts for the calendar's spans on one worker thread. RequestCounts fits the shown
 * span to the level, sets the stretch worth keeping and queues a request; the worker then reuses a
 * stored answer or queries the catalogue, and notifies the observers on its own thread. Three
 * mutexes divide the shared state: m_queueLock guards the queue and the worker's flags,
 * m_windowLock the keep windows, and m_setLock the stored answers and the dated years. Where two
 * are held together, m_setLock is taken before m_windowLock, and new code has to keep that order.
 */
#include "browser/calendar/CCalendarCache.h"

#include "browser/UpdateTypes.h"
#include "browser/calendar/CalendarRange.h"
#include "core/ThreadLib.h"
#include "platform/window/WindowFunctions.h"

#include <algorithm>
#include <cstdio>

namespace {

const CalendarTimeSpan kCacheSecond(0, 0, 0, 1);
const CalendarTimeSpan kCacheDay(1, 0, 0, 0);

constexpr std::uint32_t kDateFieldBits = 1 | 2 | 4 | 8;

CalendarDateTime AtNoon(const CalendarDateTime& d) { return CalendarDateTime(d.m_year, d.m_month, d.m_day, 12, 0, 0); }

// Expects the last day of a month: 31 January plus a day is 1 February, and the month's length
// less one leads to its last day. The time of day stays.
CalendarDateTime NextMonth(CalendarDateTime d)
{
    d += kCacheDay;
    return d + CalendarTimeSpan(DaysInMonth(d.m_year, d.m_month) - 1, 0, 0, 0);
}

// Mirror of NextMonth for the first day of a month: 1 March less a day is the end of February, and
// the rest of that month back gives 1 February.
CalendarDateTime PreviousMonth(CalendarDateTime d)
{
    d -= kCacheDay;
    return d - CalendarTimeSpan(DaysInMonth(d.m_year, d.m_month) - 1, 0, 0, 0);
}

} // namespace

void NormalizeDateCounts(std::vector<CDBDateCountRec>& records, int interval)
{
    // The ordered map does both the joining and the sorting.
    std::map<CalendarDateTime, CDBIDVector> periods;
    for (const CDBDateCountRec& record : records) {
        if (record.Date.IsEmpty())
            continue;
        const CalendarDateTime d = FromCatalogTime(record.Date.ToFileTime());
        if (d.m_day == 0)
            continue;
        // With 3 May 2024 14:37, interval 1 gives 1 May 00:00, interval 2 gives 3 May 00:00 and
        // interval 3 gives 3 May 14:00.
        const CalendarDateTime period(d.m_year, d.m_month, interval == 1 ? 1 : d.m_day, interval == 3 ? d.m_hour : 0,
                                      0, 0);
        CDBIDVector& ids = periods[period];
        for (int i = 0; i < record.AssetIds.GetCount(); ++i)
            ids.Add(record.AssetIds.GetAt(i));
    }
    records.clear();
    records.reserve(periods.size());
    for (auto& [period, ids] : periods) {
        CDBDateCountRec& record = records.emplace_back();
        record.Date = CDBTimestamp(ToCatalogTime(period));
        record.AssetIds = ids;
    }
}

int CalendarDaysBetween(const CalendarDateTime& a, const CalendarDateTime& b)
{
    // Both ends move to noon so that only the dates count: 3 May 23:00 to 4 May 01:00 takes one
    // step and gives 2. The loop runs once per day, and an end before the start leaves 1.
    CalendarDateTime p = AtNoon(a);
    const CalendarDateTime q = AtNoon(b);
    int n = 1;
    while (p < q) {
        p += kCacheDay;
        ++n;
    }
    return n;
}

int CalendarMonthsBetween(const CalendarDateTime& a, const CalendarDateTime& b)
{
    // Counted on the years and months alone, so a start that is not the 1st cannot overshoot.
    const int months = (b.m_year - a.m_year) * 12 + (b.m_month - a.m_month);
    // November 2023 to February 2024 is 12 - 9 = 3 months apart, so 4 are counted.
    return months < 0 ? 1 : months + 1;
}

// Steps forward by the length of the month it stands in, so 1 January plus 31 days is 1 February.
// Steps back go through PreviousMonth, which expects the first day of a month.
CalendarDateTime AddCalendarMonths(const CalendarDateTime& date, int months)
{
    CalendarDateTime d = date;
    for (; months > 0; --months)
        d = d + CalendarTimeSpan(DaysInMonth(d.m_year, d.m_month), 0, 0, 0);
    for (; months < 0; ++months)
        d = PreviousMonth(d);
    return d;
}

CCalendarCache::CCalendarCache(ICalendarCatalog* catalog, HWND view)
    : m_catalog(catalog), m_view(view), m_token(new CThreadStore::CQuitThread)
{
    ThreadLib::Initialize();
    const DWORD id = ThreadLib::CreateThread(&CCalendarCache::WorkerMain, this);
    // Stored before ResumeThread; the destructor joins the thread by this id.
    m_workerId = id;
    if (id == 0 || !ThreadLib::ResumeThread(id)) {
        if (id != 0)
            ThreadLib::KillThread(id);
        std::lock_guard lock(m_queueLock);
        // Without a running worker nobody else would set this flag, and the destructor would wait
        // for it forever.
        m_workerDone = true;
    }
}

CCalendarCache::~CCalendarCache()
{
    {
        std::lock_guard lock(m_queueLock);
        m_queue.clear();
        m_rangePending = false;
        // Set under the lock the worker holds while testing its wait condition, so the wake-up
        // cannot slip in between the test and the sleep.
        m_token->SetQuit(1);
    }
    m_wake.notify_all();
    // A query under way ends with its notification before the worker leaves.
    {
        std::unique_lock lock(m_queueLock);
        m_done.wait(lock, [this] { return m_workerDone; });
    }
    if (m_workerId != 0)
        ThreadLib::JoinThread(m_workerId, 60'000);
}

DWORD CCalendarCache::WorkerMain(void* context)
{
    static_cast<CCalendarCache*>(context)->RunWorker();
    return 0;
}

void CCalendarCache::RunWorker()
{
    for (;;) {
        CQueryDateCountSet request;
        bool range = false;
        {
            std::unique_lock lock(m_queueLock);
            m_wake.wait(lock, [this] { return m_token->IsQuitRequested() || m_rangePending || !m_queue.empty(); });
            // Quitting comes before pending work, so requests still queued at that point are not
            // served.
            if (m_token->IsQuitRequested())
                break;
            // A pending date range goes ahead of the queued counts. Either job is only taken out
            // under the lock and runs after it is released, so callers can go on queueing during a
            // query.
            if (m_rangePending) {
                m_rangePending = false;
                range = true;
            } else {
                request = m_queue.front();
                m_queue.pop_front();
            }
        }
        if (range)
            ServeDateRange();
        else
            ServeRequest(request);
    }
    std::lock_guard lock(m_queueLock);
    m_workerDone = true;
    m_done.notify_all();
}

bool CCalendarCache::Update(Observable*, void* hint)
{
    const auto* update = static_cast<const UpdateType*>(hint);
    if (!update)
        return false;
    if (update->GetCode() == UpdateCode::DatabaseAssetUpdated) {
        const auto bits = static_cast<std::uint32_t>(static_cast<const DatabaseAssetUpdatedUT*>(update)->GetValue());
        // Only the date bits pass: a value of 20 posts 4, while 16 posts nothing but still counts
        // as handled. Posting leaves the work to the view's own thread.
        if ((bits & kDateFieldBits) != 0 && m_view)
            ::PostMessageW(m_view, kMsgAssetsChanged, bits & kDateFieldBits, 0);
        return true;
    }
    if (update->GetCode() == UpdateCode::CalendarCacheRefresh) {
        if (m_view)
            ::PostMessageW(m_view, kMsgDropSelection, 0, 0);
        return true;
    }
    return false;
}

// Sets the stretch outside which StoreCountSet drops answers of this level. An unknown level
// returns true and changes nothing, which also keeps the index into m_keep within 0 to 2.
bool CCalendarCache::SetKeepWindow(const CalendarDateTime& start, const CalendarDateTime& end, int level)
{
    if (start > end)
        return false;
    Window window;
    switch (level) {
    case 0: {
        // Four times the shown years on each side: 2024 alone keeps 2020 to 2028.
        const int n = end.m_year - start.m_year + 1;
        window.start = start;
        window.start.m_year -= 4 * n;
        window.end = end;
        window.end.m_year += 4 * n;
        break;
    }
    case 1: {
        const int m = CalendarMonthsBetween(start, end);
        window.start = start;
        window.end = end;
        // Eight times the shown months on each side: May 2024 keeps 1 September 2023 to 31 January
        // 2025. The steps need a start on the first and an end on the last day of a month.
        for (int i = 0; i < 8 * m; ++i) {
            window.start = PreviousMonth(window.start);
            window.end = NextMonth(window.end);
        }
        break;
    }
    case 2: {
        const int d = CalendarDaysBetween(start, end);
        // Thirty-two times the shown days on each side, so a single day keeps 32 days before and
        // after it.
        window.start = start - CalendarTimeSpan(32 * d, 0, 0, 0);
        window.end = end + CalendarTimeSpan(32 * d, 0, 0, 0);
        break;
    }
    default: return true;
    }
    std::lock_guard lock(m_windowLock);
    m_keep[level] = window;
    return true;
}

bool CCalendarCache::RequestCounts(const CalendarDateTime& start, const CalendarDateTime& end, int level)
{
    if (start > end)
        return false;
    if (level < 0 || level > 2)
        return true;
    // Has to come before queueing: the worker could otherwise measure the new answer against the
    // previous window and drop it at once.
    SetKeepWindow(start, end, level);
    CalendarDateTime last = end;
    if (level == 1) {
        // Ends one second before the month after the last: 1 January to some day in March counts 3
        // months, reaches 1 April 00:00:00 and gives 31 March 23:59:59.
        last = AddCalendarMonths(start, CalendarMonthsBetween(start, end)) - kCacheSecond;
    } else if (level == 2) {
        const CalendarDateTime sameDay(start.m_year, start.m_month, start.m_day, end.m_hour, end.m_minute, end.m_second);
        last = sameDay + CalendarTimeSpan(CalendarDaysBetween(start, end) - 1, 0, 0, 0);
    }
    return QueueRequest(start, last, level);
}

bool CCalendarCache::QueueRequest(const CalendarDateTime& start, const CalendarDateTime& end, int level)
{
    if (level < 0 || level > 2)
        return false;
    CQueryDateCountSet request;
    request.start = start;
    request.end = end;
    request.level = level;
    // The date field and filter setting are copied now, so a later SetDateField does not alter a
    // request already waiting.
    request.dateTag = m_dateTag.load();
    request.useFileListFilters = m_useFileListFilters.load();
    {
        std::lock_guard lock(m_queueLock);
        m_queue.push_back(request);
        // Newer requests win: fast scrolling asks only for what is shown last.
        while (static_cast<int>(m_queue.size()) > kMaxQueued)
            m_queue.pop_front();
    }
    m_wake.notify_one();
    return true;
}

// Stored answers are looked up without these two values, so Refresh has to follow a change;
// otherwise a span already stored is answered with its old counts.
void CCalendarCache::SetDateField(int tag, int useFileListFilters)
{
    m_dateTag.store(tag);
    m_useFileListFilters.store(useFileListFilters);
}

void CCalendarCache::Refresh()
{
    {
        std::lock_guard lock(m_queueLock);
        m_queue.clear();
        m_rangePending = true; // one pending date-range query, however often asked
    }
    {
        // The worker holds this lock during a count query, so Refresh can wait here until that
        // query ends. The keys point into the sets, so both are cleared together.
        std::lock_guard lock(m_setLock);
        for (auto& level : m_sets)
            level.clear();
        m_keys.clear();
    }
    m_wake.notify_one();
}

bool CCalendarCache::QueryDateCounts(int tag, int useFileListFilters, const FILETIME& start, const FILETIME& end,
                                     int interval, std::vector<CDBDateCountRec>& records)
{
    records.clear();
    if (!m_catalog)
        return false;
    // The catalogue takes the filter setting inverted: 0 here is passed as true.
    return m_catalog->GetDateCount(tag, useFileListFilters == 0, start, end, interval, records);
}

// Asks the catalogue directly on the calling thread, bypassing queue and stored answers. When it
// returns false, found is left as it was.
bool CCalendarCache::GetPreviousDate(const CalendarDateTime& date, CalendarDateTime& found)
{
    FILETIME out{};
    if (!m_catalog || !m_catalog->GetPreviousDate(m_dateTag.load(), m_useFileListFilters.load() == 0,
                                                  ToCatalogTime(date), out))
        return false;
    if (IsCatalogTimeEmpty(out))
        return false;
    const CalendarDateTime value = FromCatalogTime(out);
    if (value.m_day == 0)
        return false;
    found = value;
    return true;
}

bool CCalendarCache::GetNextDate(const CalendarDateTime& date, CalendarDateTime& found)
{
    FILETIME out{};
    if (!m_catalog ||
        !m_catalog->GetNextDate(m_dateTag.load(), m_useFileListFilters.load() == 0, ToCatalogTime(date), out))
        return false;
    if (IsCatalogTimeEmpty(out))
        return false;
    const CalendarDateTime value = FromCatalogTime(out);
    if (value.m_day == 0)
        return false;
    found = value;
    return true;
}

void CCalendarCache::GetDateRange(CalendarDateTime& first, CalendarDateTime& last)
{
    std::lock_guard lock(m_setLock);
    first = m_first;
    last = m_last;
}

std::string CCalendarCache::MakeKey(const CalendarDateTime& start, const CalendarDateTime& end)
{
    char buffer[96];
    // 1 January 2024 00:00 to 31 December 2024 23:59 gives 202401010000202412312359. Seconds are
    // left out, so spans differing only in them share a key.
    std::snprintf(buffer, sizeof buffer, "%d%02d%02d%02d%02d%d%02d%02d%02d%02d", start.m_year, start.m_month,
                  start.m_day, start.m_hour, start.m_minute, end.m_year, end.m_month, end.m_day, end.m_hour,
                  end.m_minute);
    return buffer;
}

int CCalendarCache::GetQueuedCount()
{
    std::lock_guard lock(m_queueLock);
    return static_cast<int>(m_queue.size());
}

int CCalendarCache::GetStoredCount(int level)
{
    std::lock_guard lock(m_setLock);
    return level >= 0 && level <= 2 ? static_cast<int>(m_sets[level].size()) : 0;
}

void CCalendarCache::ServeRequest(const CQueryDateCountSet& request)
{
    const std::string key = MakeKey(request.start, request.end);
    // Held through the query and the notification, so Refresh cannot free a set while observers
    // read it. They must copy what they need and must not call back into a method that takes
    // m_setLock, as std::mutex is not recursive.
    std::lock_guard lock(m_setLock);
    const int code = CodeOfLevel(request.level);
    if (const auto found = m_keys.find(key); found != m_keys.end()) {
        CalendarDateCountSetUT hint(code, found->second, found->second->Count());
        NotifyObservers(&hint);
        return;
    }
    auto set = std::make_unique<CCalDateCountSet>();
    set->start = request.start;
    set->end = request.end;
    set->level = request.level;
    if (!QueryDateCounts(request.dateTag, request.useFileListFilters, ToCatalogTime(request.start),
                         ToCatalogTime(request.end), request.level + 1, set->records)) {
        // Nothing is kept: the next request for this span asks the catalogue again.
        CalendarDateCountSetUT failed(code, nullptr, -1);
        NotifyObservers(&failed);
        return;
    }
    NormalizeDateCounts(set->records, request.level + 1);
    CalendarDateCountSetUT hint(code, set.get(), set->Count());
    // Announced before it is stored, because StoreCountSet may drop and free the set straight away
    // when the window has moved on.
    NotifyObservers(&hint);
    StoreCountSet(key, std::move(set));
}

void CCalendarCache::StoreCountSet(const std::string& key, std::unique_ptr<CCalDateCountSet> set)
{
    const int level = set->level;
    Window window;
    {
        std::lock_guard lock(m_windowLock);
        window = m_keep[level];
    }
    auto& table = m_sets[level];
    // The key and the insert position are worked out while set still owns the object; the move
    // into the table empties it.
    m_keys[key] = set.get();
    const auto at = std::find_if(table.begin(), table.end(), [&](const auto& s) { return s->start > set->start; });
    table.insert(at, std::move(set));
    // Walks backwards, since erase returns the element after the gap and the next decrement then
    // reaches the one before it. A set reaching past either edge of the window goes, together with
    // its key.
    for (auto it = table.end(); it != table.begin();) {
        --it;
        if ((*it)->start < window.start || (*it)->end > window.end) {
            m_keys.erase(MakeKey((*it)->start, (*it)->end));
            it = table.erase(it);
        }
    }
}

void CCalendarCache::ServeDateRange()
{
    FILETIME first{};
    FILETIME last{};
    const bool ok = m_catalog && m_catalog->GetDateRange(m_dateTag.load(), m_useFileListFilters.load() == 0, first, last);
    CCalendarDateRange range;
    {
        std::lock_guard lock(m_setLock);
        // A failed query keeps the years found before, whereas a successful one without dates
        // resets them to zero.
        if (ok) {
            if (IsCatalogTimeEmpty(first) || IsCatalogTimeEmpty(last)) {
                m_first = CalendarDateTime();
                m_last = CalendarDateTime();
            } else {
                const CalendarDateTime a = FromCatalogTime(first);
                const CalendarDateTime b = FromCatalogTime(last);
                if (a.m_day != 0 && b.m_day != 0) {
                    // Widened to whole years: items from 3 May 2011 to 10 February 2014 give 1
                    // January 2011 to 31 December 2014 23:59:59.
                    m_first = CalendarDateTime(a.m_year, 1, 1, 0, 0, 0);
                    m_last = CalendarDateTime(b.m_year, 12, 31, 23, 59, 59);
                }
            }
        }
        range.SetStart(ToCatalogTime(m_first));
        range.SetEnd(ToCatalogTime(m_last));
    }
    CalendarDateRangeUT hint(UpdateCode::CalendarYearRange, range);
    // Sent after a failure too, with the range still held. The lock is already released, so an
    // observer may call GetDateRange from here.
    NotifyObservers(&hint);
}
