#pragma once
// Quit tokens: an owner keeps one token per worker it started, raises their quit flags and
// waits, for a bounded time, until each worker has said that it is gone.

#include "core/RefCountPtr.h"

#include "platform/base/WinTypes.h"

#include <atomic>
#include <list>
#include <mutex>

class CThreadStore {
public:
    class CQuitThread {
    public:
        CQuitThread() = default;
        CQuitThread(const CQuitThread&) = delete;
        CQuitThread& operator=(const CQuitThread&) = delete;
        virtual ~CQuitThread() { Unregister(); }

        /// Polled by the worker between steps.
        DWORD IsQuitRequested() const { return m_quit.load(std::memory_order_acquire); }
        void SetQuit(DWORD value) { m_quit.store(value, std::memory_order_release); }
        DWORD GetThreadId() const { return m_threadId.load(std::memory_order_acquire); }
        /// The worker's last act: drops the store's entry for this token.
        void Unregister();

    private:
        friend class CThreadStore;

        std::atomic<DWORD> m_quit{0};
        std::atomic<DWORD> m_threadId{0};
        CThreadStore* m_store = nullptr;
        std::recursive_mutex m_lock;
    };

    using QuitThreadPtr = RefCountPtr<CQuitThread, CRefCountRep<CQuitThread>, CQuitThread*>;

    static constexpr int kWaitChecks = 250;
    static constexpr DWORD kWaitStepMs = 20;

    CThreadStore() = default;
    CThreadStore(const CThreadStore&) = delete;
    CThreadStore& operator=(const CThreadStore&) = delete;
    /// QuitAllThreads with wait.
    virtual ~CThreadStore();

    void AddThread(const QuitThreadPtr& token, DWORD threadId);
    /// Flags one worker; with wait, gives it up to 250 x 20 ms to unregister.
    void QuitThread(DWORD threadId, bool wait);
    void RemoveThread(DWORD threadId);
    /// Flags every worker, then (with wait) gives each up to 250 x 20 ms in turn.
    void QuitAllThreads(bool wait);
    int GetCount();

private:
    static void WaitForUnregister(const QuitThreadPtr& token);
    void Detach(const QuitThreadPtr& token);

    std::mutex m_lock;
    std::list<QuitThreadPtr> m_tokens; // newest first
};
