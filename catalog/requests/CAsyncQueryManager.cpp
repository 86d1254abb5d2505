#include "catalog/requests/CAsyncQueryManager.h"

#include "catalog/interface/CDBConnection.h"
#include "catalog/requests/DBRequestCodes.h"
#include "platform/kernel/Timing.h"

#include <chrono>

CAsyncQueryManager::~CAsyncQueryManager()
{
    Stop();
}

CAsyncQueryManager& CAsyncQueryManager::Global()
{
    static CAsyncQueryManager manager;
    return manager;
}

int CAsyncQueryManager::Start(ReleaseCallback release, bool runTimer)
{
    {
        std::lock_guard guard(m_lock);
        m_release = std::move(release);
    }
    m_state = 0;
    if (runTimer && !m_timer.joinable()) {
        {
            std::lock_guard guard(m_timerLock);
            m_timerStop = false;
        }
        m_timer = std::thread([this] { TimeoutThread(); });
    }
    return 1;
}

int CAsyncQueryManager::StartQuery(std::uint64_t& queryId, CDBConnection* connection, std::int32_t token,
                                   int resultKind, WorkFunction work, void* data, bool endSession)
{
    queryId = 0;
    if (!connection || !connection->IsConnected() || !work || m_state != 0)
        return kDBNoSession;
    auto query = std::make_shared<Query>();
    query->queue = std::make_unique<CQueryResultQueue>(resultKind);
    ReleaseCallback release;
    {
        std::lock_guard guard(m_lock);
        release = m_release;
        queryId = ++m_nextId;
        m_queries[queryId] = query;
    }
    Query* raw = query.get();
    try {
        query->thread = std::thread([raw, connection, token, work, data, endSession, release] {
            work(connection, *raw->queue, data);
            raw->queue->Finish();
            if (release)
                release(connection, token, endSession);
            std::lock_guard guard(raw->lock);
            raw->ended = true;
            raw->endedWake.notify_all();
        });
    } catch (...) {
        std::lock_guard guard(m_lock);
        m_queries.erase(queryId);
        queryId = 0;
        return kDBNoSession;
    }
    return kDBRequestSuccess;
}

std::shared_ptr<CAsyncQueryManager::Query> CAsyncQueryManager::Find(std::uint64_t queryId)
{
    std::lock_guard guard(m_lock);
    auto found = m_queries.find(queryId);
    return found == m_queries.end() ? nullptr : found->second;
}

int CAsyncQueryManager::GetNextResult(std::uint64_t queryId, std::int32_t& code, std::int64_t& value, void*& data)
{
    if (m_state != 0)
        return 0;
    code = 0;
    value = 0;
    data = nullptr;
    auto query = Find(queryId);
    if (!query || !query->queue)
        return 0;
    {
        std::lock_guard guard(query->lock);
        query->counting = false;
    }
    CQueryResultQueue::Result result;
    if (!query->queue->Take(result))
        return 0;
    if (result.code != 0)
        query->queue->Cancel();
    code = result.code;
    value = result.value;
    data = result.data;
    std::lock_guard guard(query->lock);
    query->counting = true;
    query->lastRead = GetTickCount();
    return 1;
}

int CAsyncQueryManager::CancelQuery(std::uint64_t queryId)
{
    auto query = Find(queryId);
    if (!query)
        return 0;
    query->queue->Cancel();
    return 1;
}

void CAsyncQueryManager::WaitForEnd(std::uint64_t queryId)
{
    auto query = Find(queryId);
    if (!query)
        return; // retired: it ended long ago
    std::unique_lock guard(query->lock);
    query->endedWake.wait(guard, [&] { return query->ended.load(); });
}

void CAsyncQueryManager::TimeoutRound()
{
    std::vector<std::pair<std::uint64_t, std::shared_ptr<Query>>> snapshot;
    {
        std::lock_guard guard(m_lock);
        snapshot.assign(m_queries.begin(), m_queries.end());
    }
    std::vector<std::shared_ptr<Query>> finished;
    for (auto& [id, query] : snapshot) {
        if (query->queue->IsActive()) {
            std::lock_guard guard(query->lock);
            if (query->counting && GetTickCount() - query->lastRead >= kReaderSilenceMs)
                query->queue->Cancel(); // nobody reads it any more
        }
        if (!query->queue->IsActive() && query->ended) {
            std::lock_guard guard(m_lock);
            m_queries.erase(id);
            finished.push_back(query);
        }
    }
    // A late GetNextResult or CancelQuery with a retired identifier finds nothing.
    for (auto& query : finished)
        if (query->thread.joinable())
            query->thread.join();
}

void CAsyncQueryManager::TimeoutThread()
{
    std::unique_lock guard(m_timerLock);
    while (!m_timerStop) {
        m_timerWake.wait_for(guard, std::chrono::seconds(1), [&] { return m_timerStop; });
        if (m_timerStop)
            break;
        guard.unlock();
        TimeoutRound();
        guard.lock();
    }
}

void CAsyncQueryManager::Stop()
{
    if (m_state == 2 && !m_timer.joinable())
        return;
    m_state = 1;
    std::map<std::uint64_t, std::shared_ptr<Query>> queries;
    {
        std::lock_guard guard(m_lock);
        queries.swap(m_queries);
    }
    // Cancel first, so that every work sees its next post refused; then join.
    for (auto& [id, query] : queries)
        query->queue->Cancel();
    for (auto& [id, query] : queries)
        if (query->thread.joinable())
            query->thread.join();
    m_state = 2;
    {
        std::lock_guard guard(m_timerLock);
        m_timerStop = true;
    }
    m_timerWake.notify_all();
    if (m_timer.joinable())
        m_timer.join();
}

int CAsyncQueryManager::GetQueryCount()
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(m_queries.size());
}
