#pragma once
// Quit requests of the batch engine's threads: a flag each thread polls between its steps.
// Asking to quit never waits here; the engine joins its worker where it may (the next run, its
// own end), so nobody waits for a worker that is itself waiting for an answer.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CBatchEngineThreadManager {
public:
    class CQuitThread {
    public:
        CQuitThread() = default;
        ~CQuitThread();
        CQuitThread(const CQuitThread&) = delete;
        CQuitThread& operator=(const CQuitThread&) = delete;

        void RequestQuit() { m_quit.exchange(1); }
        bool IsQuitRequested() const { return m_quit.load() != 0; }
        /// Leaves the manager's list; the thread's last act.
        void Withdraw();
        std::uint32_t GetThreadId() const { return m_threadId.load(); }

    private:
        friend class CBatchEngineThreadManager;
        std::atomic<std::int32_t> m_quit{0};
        std::atomic<std::uint32_t> m_threadId{0};
        CBatchEngineThreadManager* m_manager = nullptr;
        std::mutex m_lock;
    };
    using QuitRequest = std::shared_ptr<CQuitThread>;

    CBatchEngineThreadManager() = default;
    ~CBatchEngineThreadManager();
    CBatchEngineThreadManager(const CBatchEngineThreadManager&) = delete;
    CBatchEngineThreadManager& operator=(const CBatchEngineThreadManager&) = delete;

    void Register(const QuitRequest& request, std::uint32_t threadId);
    void Unregister(std::uint32_t threadId);
    /// Sets every registered request's flag, raises its thread's priority and empties the list.
    /// It never waits: the owner of the threads joins them.
    void QuitAll();
    std::size_t GetCount() const;

private:
    mutable std::mutex m_lock;
    std::vector<QuitRequest> m_requests; ///< newest first
};
