#include "online/transfer/TransferItem.h"

#include "metadata/TimeDigits.h"

#include <algorithm>
#include <ctime>

void TransferItemList::SetListener(COnlineTransferOperationQueueHandler* listener)
{
    std::lock_guard guard(m_lock);
    m_listener = listener;
}

COnlineTransferOperationQueueHandler* TransferItemList::Listener() const
{
    std::lock_guard guard(m_lock);
    return m_listener;
}

void TransferItemList::NotifyChanged(std::int32_t itemId, std::int32_t newId)
{
    std::lock_guard guard(m_lock);
    if (m_listener)
        m_listener->OnItemChanged(m_kind, itemId, newId);
}

void TransferItemList::NotifyReset()
{
    std::lock_guard guard(m_lock);
    if (m_listener)
        m_listener->OnItemsReset(m_kind);
}

std::int32_t TransferItemList::GetSessionNumber() const
{
    std::lock_guard guard(m_lock);
    return m_session;
}

void TransferItemList::RaiseSessionNumber()
{
    std::lock_guard guard(m_lock);
    ++m_session;
}

std::int32_t TransferItemList::NextId() const
{
    std::lock_guard guard(m_lock);
    return m_items.empty() ? 1 : m_items.rbegin()->first + 1;
}

void TransferItemList::Add(TransferItem item)
{
    const std::int32_t id = item.itemId;
    std::lock_guard guard(m_lock);
    item.sessionNumber = m_session;
    if (item.addedTimeText.IsEmpty())
        item.addedTimeText = FormatLocalTimeDigits(static_cast<std::int64_t>(std::time(nullptr)));
    if (const auto [it, added] = m_items.emplace(id, std::move(item)); added)
        m_byId[id] = &it->second;
    if (m_listener)
        m_listener->OnItemAdded(m_kind, id);
}

void TransferItemList::Replace(std::int32_t oldId, TransferItem item)
{
    const std::int32_t id = item.itemId;
    std::lock_guard guard(m_lock);
    m_items.erase(oldId);
    m_byId.erase(oldId);
    item.sessionNumber = m_session;
    if (item.addedTimeText.IsEmpty())
        item.addedTimeText = FormatLocalTimeDigits(static_cast<std::int64_t>(std::time(nullptr)));
    if (const auto [it, added] = m_items.emplace(id, std::move(item)); added)
        m_byId[id] = &it->second;
    if (m_listener)
        m_listener->OnItemChanged(m_kind, oldId, id);
}

void TransferItemList::RemoveInState(std::int32_t state)
{
    std::lock_guard guard(m_lock);
    for (auto it = m_items.begin(); it != m_items.end();) {
        if (it->second.state == state) {
            const std::int32_t id = it->first;
            it = m_items.erase(it);
            m_byId.erase(id);
            if (m_listener)
                m_listener->OnItemRemoved(m_kind, id);
        } else {
            ++it;
        }
    }
}

bool TransferItemList::Remove(std::int32_t id)
{
    std::lock_guard guard(m_lock);
    m_byId.erase(id);
    const bool removed = m_items.erase(id) != 0;
    if (removed && m_listener)
        m_listener->OnItemRemoved(m_kind, id);
    return removed;
}

void TransferItemList::Clear()
{
    std::lock_guard guard(m_lock);
    m_items.clear();
    m_byId.clear();
    if (m_listener)
        m_listener->OnItemRemoved(m_kind, 0);
}

void TransferItemList::ClearQuietly()
{
    std::lock_guard guard(m_lock);
    m_items.clear();
    m_byId.clear();
}

TransferItem* TransferItemList::LockItem(std::int32_t id, bool wait)
{
    if (wait)
        m_lock.lock();
    else if (!m_lock.try_lock())
        return nullptr;
    const auto it = m_byId.find(id);
    if (it == m_byId.end()) {
        m_lock.unlock();
        return nullptr;
    }
    return it->second;
}

bool TransferItemList::GetItem(std::int32_t id, TransferItem& out) const
{
    std::lock_guard guard(m_lock);
    const auto it = m_byId.find(id);
    if (it == m_byId.end())
        return false;
    out = *it->second;
    return true;
}

std::vector<TransferItem> TransferItemList::Snapshot() const
{
    std::lock_guard guard(m_lock);
    std::vector<TransferItem> items;
    items.reserve(m_items.size());
    for (const auto& [id, item] : m_items)
        items.push_back(item);
    return items;
}

int TransferItemList::CountInState(std::int32_t state) const
{
    std::lock_guard guard(m_lock);
    int count = 0;
    for (const auto& [id, item] : m_items)
        count += item.state == state;
    return count;
}

int TransferItemList::CountActive(int* running) const
{
    std::lock_guard guard(m_lock);
    int active = 0, inRun = 0;
    for (const auto& [id, item] : m_items) {
        active += item.state == TRANSFER_ITEM_WAITING || item.state == TRANSFER_ITEM_RUNNING;
        inRun += item.state == TRANSFER_ITEM_RUNNING;
    }
    if (running)
        *running = inRun;
    return active;
}

void TransferItemList::GetIdsInState(std::int32_t state, std::vector<std::int32_t>& out) const
{
    out.clear();
    std::lock_guard guard(m_lock);
    for (const auto& [id, item] : m_items)
        if (item.state == state)
            out.push_back(id);
}

int TransferItemList::GetAllIds(std::vector<std::int32_t>& out) const
{
    std::lock_guard guard(m_lock);
    for (const auto& [id, item] : m_items)
        out.push_back(id);
    return static_cast<int>(m_items.size());
}

double PollTransferItem(TransferItem& item, std::int64_t jobBytesDone, std::int32_t jobSecondsRunning,
                        std::int32_t nowSeconds)
{
    double sample = 0;
    const std::int32_t elapsed = jobSecondsRunning - item.secondsSample;
    if (item.state == TRANSFER_ITEM_RUNNING && elapsed >= 1)
        sample = static_cast<double>(jobBytesDone - item.bytesDone) / elapsed / 1000.0;
    item.rate = item.rate < 0.1 ? sample : item.rate * 0.9 + sample * 0.1;
    item.state = TRANSFER_ITEM_RUNNING;
    item.bytesDone = jobBytesDone;
    item.secondsSample = jobSecondsRunning;
    std::int32_t stall = 0;
    if (jobSecondsRunning != item.lastSecondsSeen || item.lastSecondsSeen == -1) {
        item.lastSecondsSeen = jobSecondsRunning;
        item.lastChange = nowSeconds;
    } else {
        stall = nowSeconds - item.lastChange;
    }
    if (item.bytesDone > item.size)
        item.bytesDone = item.size;
    if (item.bytesDone <= 0) {
        item.secondsLeft = 0;
        return 0;
    }
    const double perByte = static_cast<double>(item.earlierSeconds + item.lastSecondsSeen + stall) /
                           static_cast<double>(item.bytesDone);
    const double left = static_cast<double>(item.size - item.bytesDone) * perByte;
    item.secondsLeft = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::min(left, 2147483647.0)));
    return perByte;
}

double SmoothTransferRate(double rate, double bytes, double seconds)
{
    if (seconds > 10)
        return 0;
    if (seconds <= 0)
        return rate;
    const double sample = bytes / 1000.0 / seconds;
    return rate < 1 ? sample : rate * 0.9 + sample * 0.1;
}
