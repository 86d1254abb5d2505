#include "online/mode/status/TransferChangeCollector.h"

#include "platform/kernel/Timing.h"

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
    if (m_remaining == 0 && now - m_lastTick >= m_quietPeriod) {
        m_collecting = false;
        m_lastTick = now;
        return false;
    }
    m_ids[queueType].insert(jobId);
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

TransferChangeCollector::IdSets TransferChangeCollector::Drain()
{
    IdSets out;
    std::lock_guard guard(m_lock);
    out.swap(m_ids);
    return out;
}

bool TransferChangeCollector::IsCollecting() const
{
    std::lock_guard guard(m_lock);
    return m_collecting;
}
