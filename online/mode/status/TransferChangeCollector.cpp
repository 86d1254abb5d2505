/*
 * Decides for each notification whether it is gathered for a later bulk pass or handed back to the
 * caller by returning false. Hold opens or extends the collecting, Collect ends it once the count
 * is used up and a quiet period has passed, and Drain takes the ids. One lock guards the state
 * they share.
 */
#include "online/mode/status/TransferChangeCollector.h"

#include "platform/kernel/Timing.h"

#include <algorithm>

TransferChangeCollector::TransferChangeCollector(DWORD quietPeriodMs, bool collecting)
    : m_quietPeriod(quietPeriodMs), m_collecting(collecting)
{
}

bool TransferChangeCollector::Collect(std::int32_t queueType, std::int32_t jobId, std::int32_t immediate)
{
    if (immediate != 0 || jobId == 0)
        return false;
    std::lock_guard guard(m_lock);
    if (!m_collecting)
        return false;
    const DWORD now = GetTickCount();
    // After Hold(3) with 200 ms, three are taken whatever the gaps; a fourth 200 ms or more later
    // ends collecting and is itself refused. A negative remainder never gets here.
    if (m_remaining == 0 && now - m_lastTick >= m_quietPeriod) {
        m_collecting = false;
        m_lastTick = now;
        return false;
    }
    // A flood repeats the same jobs: appending keeps each change cheap, folding keeps it bounded.
    Pending& pending = m_ids[queueType];
    pending.ids.push_back(jobId);
    if (pending.ids.size() >= pending.foldAt) {
        Fold(pending.ids);
        // 1024 ids folding to 900 fold next at 1800.
        pending.foldAt = std::max<std::size_t>(1024, 2 * pending.ids.size());
    }
    if (m_remaining > 0)
        --m_remaining;
    m_lastTick = now;
    return true;
}

void TransferChangeCollector::Hold(int count)
{
    std::lock_guard guard(m_lock);
    m_collecting = true;
    if (count < 0)
        m_remaining = -1;
    else if (m_remaining < 0)
        m_remaining = count;
    else
        m_remaining += count;
    m_lastTick = GetTickCount();
}

void TransferChangeCollector::Fold(std::vector<std::int32_t>& ids)
{
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

TransferChangeCollector::IdSets TransferChangeCollector::Drain()
{
    std::map<std::int32_t, Pending> taken;
    {
        // Only the swap needs the lock; sorting happens outside it, so reporting threads do not
        // wait.
        std::lock_guard guard(m_lock);
        taken.swap(m_ids);
    }
    IdSets out;
    for (auto& [type, pending] : taken) {
        Fold(pending.ids);
        out.emplace(type, std::move(pending.ids));
    }
    return out;
}

bool TransferChangeCollector::IsCollecting() const
{
    std::lock_guard guard(m_lock);
    return m_collecting;
}
