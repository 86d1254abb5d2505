#include "catalog/requests/CQueryResultQueue.h"

#include <array>
#include <string>

namespace {

constexpr int kKinds = 32;

void DeleteText(void* data)
{
    delete static_cast<std::u16string*>(data);
}

std::mutex& DeletersLock()
{
    static std::mutex lock;
    return lock;
}

std::array<CQueryResultQueue::Deleter, kKinds>& Deleters()
{
    // Progress texts of the maintenance jobs; the other kinds register their own types.
    static std::array<CQueryResultQueue::Deleter, kKinds> deleters = [] {
        std::array<CQueryResultQueue::Deleter, kKinds> table{};
        for (int kind : {4, 5, 6, 7, 8, 10})
            table[static_cast<std::size_t>(kind)] = &DeleteText;
        return table;
    }();
    return deleters;
}

} // namespace

void CQueryResultQueue::RegisterResultKind(int kind, Deleter deleter)
{
    if (kind < 0 || kind >= kKinds)
        return;
    std::lock_guard guard(DeletersLock());
    Deleters()[static_cast<std::size_t>(kind)] = deleter;
}

CQueryResultQueue::Deleter CQueryResultQueue::DeleterFor(int kind)
{
    if (kind < 0 || kind >= kKinds)
        return nullptr;
    std::lock_guard guard(DeletersLock());
    return Deleters()[static_cast<std::size_t>(kind)];
}

CQueryResultQueue::CQueryResultQueue(int resultKind) : m_kind(resultKind) {}

CQueryResultQueue::~CQueryResultQueue()
{
    for (const Result& result : m_results)
        Free(result.data);
}

void CQueryResultQueue::Free(void* data) const
{
    if (!data)
        return;
    if (Deleter deleter = DeleterFor(m_kind))
        deleter(data);
}

int CQueryResultQueue::Post(void* data, std::int32_t code, std::int64_t value)
{
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [&] { return m_cancelled || m_finished || m_results.size() < kCapacity; });
    if (m_cancelled || m_finished) {
        guard.unlock();
        Free(data);
        return 0;
    }
    m_results.push_back(Result{data, code, value});
    m_changed.notify_all();
    return 1;
}

bool CQueryResultQueue::Take(Result& result)
{
    std::unique_lock guard(m_lock);
    m_changed.wait(guard, [&] { return m_cancelled || m_finished || !m_results.empty(); });
    if (m_results.empty() || m_cancelled)
        return false;
    result = m_results.front();
    m_results.pop_front();
    m_changed.notify_all();
    return true;
}

void CQueryResultQueue::Cancel()
{
    std::deque<Result> dropped;
    {
        std::lock_guard guard(m_lock);
        m_cancelled = true;
        dropped.swap(m_results);
    }
    m_changed.notify_all();
    for (const Result& result : dropped)
        Free(result.data);
}

void CQueryResultQueue::Finish()
{
    {
        std::lock_guard guard(m_lock);
        m_finished = true;
    }
    m_changed.notify_all();
}

bool CQueryResultQueue::IsActive()
{
    std::lock_guard guard(m_lock);
    return !m_cancelled && !m_finished;
}

bool CQueryResultQueue::IsCancelled()
{
    std::lock_guard guard(m_lock);
    return m_cancelled;
}
