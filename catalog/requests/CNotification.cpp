/*
 * Turns notifications into byte payloads and back, and keeps waiting ones in a queue that several
 * threads may use. Add folds a newcomer into a waiting notification or appends it; Take removes
 * the front one and remembers its time and primary value, which decide when the next may go.
 * Deliver repeats Take until it yields null. The lock guards the list and the pacing fields, while
 * m_waiting mirrors the length for Take's early exit.
 */
#include "catalog/requests/CNotification.h"

#include "platform/kernel/Timing.h"

#include <cstring>

bool CDBUpdateNotif::Serialize()
{
    m_data.resize(4);
    std::memcpy(m_data.data(), &m_changeBits, 4);
    return true;
}

bool CDBUpdateNotif::Deserialize()
{
    if (m_data.size() < 4)
        return false;
    std::memcpy(&m_changeBits, m_data.data(), 4);
    return true;
}

bool CDBMaintenanceNotif::Serialize()
{
    m_data.resize(8);
    std::memcpy(m_data.data(), &m_value1, 4);
    std::memcpy(m_data.data() + 4, &m_value2, 4);
    return true;
}

bool CDBMaintenanceNotif::Deserialize()
{
    if (m_data.size() < 8)
        return false;
    std::memcpy(&m_value1, m_data.data(), 4);
    std::memcpy(&m_value2, m_data.data() + 4, 4);
    return true;
}

bool CDBUpdateNotif::Merge(const CNotification& other)
{
    if (other.GetKind() != GetKind())
        return false;
    // Bits only accumulate: 0x1 merged with 0x4 gives 0x5.
    m_changeBits |= other.PrimaryValue();
    return true;
}

CNotificationQueue& CNotificationQueue::Global()
{
    static CNotificationQueue queue;
    return queue;
}

void CNotificationQueue::Add(std::unique_ptr<CNotification> notification)
{
    if (!notification)
        return;
    std::lock_guard guard(m_lock);
    for (auto& waiting : m_queue) {
        // A notice that cannot merge is kept behind the waiting one rather than lost.
        if (waiting->GetKind() == notification->GetKind() && waiting->Merge(*notification))
            return;
    }
    m_queue.push_back(std::move(notification));
    m_waiting.store(m_queue.size(), std::memory_order_release);
}

std::unique_ptr<CNotification> CNotificationQueue::Take()
{
    if (m_waiting.load(std::memory_order_acquire) == 0)
        return nullptr;
    std::lock_guard guard(m_lock);
    if (m_queue.empty())
        return nullptr;
    const std::uint32_t now = GetTickCount();
    // Unsigned subtraction survives the wrap of the tick counter: a last take at 0xFFFFFF00 and a
    // present tick of 0x100 give 512, so the wait is over.
    const bool paced = m_taken && now - m_lastTake < 500 && m_queue.front()->PrimaryValue() == m_lastValue;
    if (paced)
        return nullptr;
    m_taken = true;
    m_lastTake = now;
    m_lastValue = m_queue.front()->PrimaryValue();
    auto first = std::move(m_queue.front());
    m_queue.erase(m_queue.begin());
    m_waiting.store(m_queue.size(), std::memory_order_release);
    return first;
}

int CNotificationQueue::GetCount() const
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_queue.size());
}

// The pacing fields are kept, so a notification added afterwards can still be held back by the
// last take.
void CNotificationQueue::Clear()
{
    std::lock_guard guard(m_lock);
    m_queue.clear();
    m_waiting.store(0, std::memory_order_release);
}

int CNotificationQueue::GetDelayUntilDue() const
{
    std::lock_guard guard(m_lock);
    if (m_queue.empty())
        return -1;
    if (!m_taken || m_queue.front()->PrimaryValue() != m_lastValue)
        return 0;
    const std::uint32_t elapsed = GetTickCount() - m_lastTake;
    return elapsed >= 500 ? 0 : static_cast<int>(500 - elapsed);
}

void CNotificationQueue::Deliver(CNotificationHandlers* handlers)
{
    if (!handlers)
        return;
    // Take has released the lock by the time the handler runs, so a handler may add notifications.
    while (auto notification = Take())
        handlers->HandleNotification(*notification);
}
