/*
 * Keeps the list of quit requests and sets their flags when the threads should end. A request is
 * registered with its thread's id and leaves the list through Withdraw or QuitAll. It also points
 * back to the manager; where both locks are held, the request's lock is taken before the
 * manager's.
 */
#include "batch/engine/CBatchEngineThreadManager.h"

#include "core/ThreadLib.h"

#include <algorithm>

namespace {
constexpr int kAboveNormal = 3;
}

CBatchEngineThreadManager::CQuitThread::~CQuitThread() { Withdraw(); }

void CBatchEngineThreadManager::CQuitThread::Withdraw()
{
    // Held across Unregister, so the manager's destructor, which needs this lock to clear
    // m_manager, cannot finish in between.
    std::lock_guard guard(m_lock);
    if (m_manager != nullptr)
        m_manager->Unregister(m_threadId.load());
    m_threadId = 0;
    m_manager = nullptr;
}

CBatchEngineThreadManager::~CBatchEngineThreadManager()
{
    QuitAll();
    // Requests still held by threads must not reach back into a manager that is gone.
    std::vector<QuitRequest> left;
    {
        std::lock_guard guard(m_lock);
        left.swap(m_requests);
    }
    for (const QuitRequest& request : left) {
        std::lock_guard guard(request->m_lock);
        request->m_manager = nullptr;
    }
}

void CBatchEngineThreadManager::Register(const QuitRequest& request, std::uint32_t threadId)
{
    if (!request)
        return;
    std::lock_guard requestGuard(request->m_lock);
    std::lock_guard guard(m_lock);
    request->m_threadId = threadId;
    request->m_manager = this;
    m_requests.insert(m_requests.begin(), request);
}

void CBatchEngineThreadManager::Unregister(std::uint32_t threadId)
{
    std::lock_guard guard(m_lock);
    const auto found = std::find_if(m_requests.begin(), m_requests.end(),
                                    [threadId](const QuitRequest& r) { return r->m_threadId.load() == threadId; });
    // The list's reference must not be the last one, because the request may be inside Withdraw
    // with its own lock held.
    if (found != m_requests.end())
        m_requests.erase(found);
}

void CBatchEngineThreadManager::QuitAll()
{
    std::vector<QuitRequest> taken;
    {
        std::lock_guard guard(m_lock);
        for (const QuitRequest& request : m_requests) {
            request->RequestQuit();
            if (const std::uint32_t id = request->m_threadId.load(); id != 0)
                ThreadLib::SetThreadPriority(id, kAboveNormal);
        }
        // Swapped out so that the request locks are taken after m_lock is released; taking them
        // inside would reverse the order Withdraw uses and could deadlock.
        taken.swap(m_requests);
    }
    // The requests leave the list; a thread that withdraws later finds nothing, which is harmless.
    for (const QuitRequest& request : taken) {
        std::lock_guard guard(request->m_lock);
        request->m_manager = nullptr;
    }
}

std::size_t CBatchEngineThreadManager::GetCount() const
{
    std::lock_guard guard(m_lock);
    return m_requests.size();
}
