#include "core/ThreadStore.h"

#include "core/ThreadLib.h"

#include "platform/kernel/Timing.h"

void CThreadStore::CQuitThread::Unregister()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_store)
        m_store->RemoveThread(GetThreadId());
    m_threadId.store(0, std::memory_order_release);
    m_store = nullptr;
}

CThreadStore::~CThreadStore()
{
    QuitAllThreads(true);
    // Tokens that outlive the store must not call back into it.
    std::lock_guard<std::mutex> lock(m_lock);
    m_tokens.clear();
}

void CThreadStore::AddThread(const QuitThreadPtr& token, DWORD threadId)
{
    if (!token)
        return;
    {
        std::lock_guard<std::recursive_mutex> tokenLock(token->m_lock);
        token->m_threadId.store(threadId, std::memory_order_release);
        token->m_store = this;
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_tokens.push_front(token);
}

void CThreadStore::QuitThread(DWORD threadId, bool wait)
{
    QuitThreadPtr found;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const QuitThreadPtr& token : m_tokens) {
            if (token->GetThreadId() == threadId) {
                found = token;
                break;
            }
        }
        if (!found)
            return;
        found->SetQuit(1);
        ThreadLib::SetThreadPriority(threadId, 3);
    }
    if (wait)
        WaitForUnregister(found);
}

void CThreadStore::RemoveThread(DWORD threadId)
{
    QuitThreadPtr removed;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto it = m_tokens.begin(); it != m_tokens.end(); ++it) {
            if ((*it)->GetThreadId() == threadId) {
                removed = *it;
                m_tokens.erase(it);
                break;
            }
        }
    }
    if (removed)
        Detach(removed);
}

void CThreadStore::Detach(const QuitThreadPtr& token)
{
    // A token that left the list must no longer reach this store (it may be gone by then).
    std::lock_guard<std::recursive_mutex> tokenLock(token->m_lock);
    if (token->m_store == this)
        token->m_store = nullptr;
}

void CThreadStore::QuitAllThreads(bool wait)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        for (const QuitThreadPtr& token : m_tokens) {
            token->SetQuit(1);
            ThreadLib::SetThreadPriority(token->GetThreadId(), 3);
        }
    }
    for (;;) {
        QuitThreadPtr head;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            if (m_tokens.empty())
                return;
            head = m_tokens.front();
            m_tokens.pop_front();
        }
        if (wait)
            WaitForUnregister(head);
        // A worker that did not unregister in time keeps its own reference to the token.
        Detach(head);
    }
}

int CThreadStore::GetCount()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(m_tokens.size());
}

void CThreadStore::WaitForUnregister(const QuitThreadPtr& token)
{
    for (int check = 0; check < kWaitChecks && token->GetThreadId() != 0; ++check)
        Sleep(kWaitStepMs);
}
