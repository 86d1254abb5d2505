/*
 * Holds the newest view posted by a list until the fetcher takes it. Post compares a new request
 * with the pending one, or with the last one taken when the slot is empty, drops a repeat, and
 * otherwise works out a direction and wakes the fetcher. Take empties the slot and remembers what
 * it handed out for the next comparison. The slot, direction and signal change only under m_lock;
 * the stop flag and reset count are atomic so they can be read without it.
 */
#include "browser/ThumbFetchQueue.h"

#include <tuple>

void ThumbFetchRequest::Clear()
{
    first = last = perRow = rows = -1;
    prefetchCount = -1;
    kind = kEmpty;
    // The swap gives the memory back, which clear() would not.
    std::vector<IntTriple>().swap(runs);
}

void ThumbFetchRequest::SetRange(std::int32_t firstRow, std::int32_t lastRow, std::int32_t itemsPerRow,
                                 std::int32_t visibleRows)
{
    first = firstRow;
    last = lastRow;
    perRow = itemsPerRow;
    rows = visibleRows;
    kind = kRange;
}

void ThumbFetchRequest::SetGroups(const std::vector<IntTriple>& visibleRuns, std::int32_t prefetch)
{
    runs = visibleRuns;
    prefetchCount = prefetch;
    kind = kGroups;
}

bool ThumbFetchRequest::IsSameAs(const ThumbFetchRequest& other) const
{
    if (kind == kRange)
        return first == other.first && last == other.last;
    return runs == other.runs;
}

std::int32_t ThumbFetchRequest::DirectionFrom(const ThumbFetchRequest& other) const
{
    if (kind == kRange)
        return first < other.first ? 1 : 2;
    if (runs.empty() || other.runs.empty())
        return 2;
    const IntTriple& mine = runs.front();
    const IntTriple& theirs = other.runs.front();
    // Compares the group first, then the row: a view starting at group 2, row 5 lies before one at
    // group 3, row 0, giving 1.
    return std::tie(mine.group, mine.first) < std::tie(theirs.group, theirs.first) ? 1 : 2;
}

ThumbFetchQueue::ThumbFetchQueue() = default;

ThumbFetchQueue::~ThumbFetchQueue()
{
    Stop();
}

void ThumbFetchQueue::PostRange(std::int32_t first, std::int32_t last, std::int32_t perRow, std::int32_t rows)
{
    ThumbFetchRequest request;
    request.SetRange(first, last, perRow, rows);
    Post(std::move(request));
}

void ThumbFetchQueue::PostGroups(const std::vector<IntTriple>& runs, std::int32_t prefetchCount)
{
    ThumbFetchRequest request;
    request.SetGroups(runs, prefetchCount);
    Post(std::move(request));
}

void ThumbFetchQueue::Post(ThumbFetchRequest&& request)
{
    std::lock_guard lock(m_lock);
    if (m_pending.kind != ThumbFetchRequest::kEmpty) {
        if (request.IsSameAs(m_pending))
            return;
        // The replaced request stands in as the last one, so direction follows the newest view.
        // With 40 taken and 20 pending, a range from 30 gives 2, though it lies before 40.
        m_lastTaken = m_pending;
        m_direction = request.DirectionFrom(m_pending);
    } else {
        if (m_lastTaken.kind != ThumbFetchRequest::kEmpty && request.IsSameAs(m_lastTaken))
            return;
        m_direction = request.DirectionFrom(m_lastTaken);
    }
    m_pending = std::move(request);
    WakeLocked();
}

// The caller must hold m_lock.
void ThumbFetchQueue::WakeLocked()
{
    // A second release before the fetcher woke is absorbed, as by a semaphore of maximum 1.
    if (!m_signalled)
        ++m_wakeCount;
    m_signalled = true;
    m_wakeSignal.notify_one();
}

bool ThumbFetchQueue::Take(ThumbFetchRequest& request, std::int32_t& direction, std::uint32_t* resets)
{
    std::unique_lock lock(m_lock);
    // A post that Take picked up without waiting leaves its signal set; the next Take then wakes
    // once for nothing, finds the slot empty and waits again. A stop is looked at only when the
    // slot is empty, so a pending request is still handed out.
    while (m_pending.kind == ThumbFetchRequest::kEmpty) {
        m_wakeSignal.wait(lock, [this] { return m_signalled; });
        m_signalled = false;
        if (IsStopRequested())
            return false;
    }
    request = m_pending;
    direction = m_direction;
    // Read under the lock that Reset also takes, so the count belongs to exactly this request.
    if (resets)
        *resets = m_resets.load(std::memory_order_acquire);
    m_lastTaken = m_pending;
    m_pending.Clear();
    return true;
}

void ThumbFetchQueue::Stop()
{
    std::lock_guard lock(m_lock);
    // Only the first stop wakes the fetcher; repeats change nothing until Reset.
    if (m_stop.exchange(1, std::memory_order_acq_rel) == 0)
        WakeLocked();
}

void ThumbFetchQueue::Reset()
{
    std::lock_guard lock(m_lock);
    m_resets.fetch_add(1, std::memory_order_acq_rel);
    m_stop.store(0, std::memory_order_release);
    m_direction = 0;
    m_pending.Clear();
    // Forgetting the last request lets the same view be posted again after a reset.
    m_lastTaken.Clear();
}

bool ThumbFetchQueue::HasPending() const
{
    std::lock_guard lock(m_lock);
    return m_pending.kind != ThumbFetchRequest::kEmpty;
}

int ThumbFetchQueue::GetWakeCount() const
{
    std::lock_guard lock(m_lock);
    return m_wakeCount;
}
