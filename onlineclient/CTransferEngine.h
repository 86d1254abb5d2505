#pragma once
// The transfer engine: two dispatcher threads take active jobs from one queue and start their
// administrations; the engine keeps the running admins by job id, stops one on a remove-job thread
// when its job is cancelled, and hands every ended job back to the transfer manager. Admins are
// shared-owned, so an admin that ends while a remove-job thread stops it stays alive until that stop
// has returned.

#include "onlineclient/CDownloadAdmin.h"
#include "onlineclient/CUploadAdmin.h"

#include "core/Semaphore.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

class COnlineTransferManager;

/// A bounded, locked queue of job records (not owned).
template <class Job>
class CJobQueue {
public:
    explicit CJobQueue(std::size_t capacity = 20000) : m_capacity(capacity) {}
    bool Init(std::size_t capacity);
    void Reset();
    void SetCapacity(std::size_t capacity);
    bool IsFull() const;
    std::size_t GetCount() const;
    bool Push(Job* job);
    Job* Pop();
    bool RemoveById(std::int32_t jobId);
    /// Copies of the queued jobs in queue order.
    void Snapshot(std::vector<Job>& out) const;

private:
    mutable std::mutex m_lock;
    std::deque<Job*> m_jobs;
    std::size_t m_capacity;
    bool m_started = false;
};
using CUploadQueue = CJobQueue<CUploadJob>;
using CDownloadQueue = CJobQueue<CDownloadJob>;

/// Jobs of both kinds waiting for a dispatcher thread.
class CDispatchingQueue {
public:
    bool Start(std::size_t capacity);
    void Stop();
    bool Push(TransferJobBase* job);
    /// Blocks until a job comes or the queue stops (then null).
    TransferJobBase* Pop();
    bool Remove(TransferJobBase* job);

private:
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::deque<TransferJobBase*> m_jobs;
    std::size_t m_capacity = 1000;
    bool m_started = false;
    bool m_stop = false;
};

class CTransferEngine : public ITransferAdminHost {
public:
    static constexpr std::size_t kDispatchCapacity = 1000;
    static constexpr int kUploadTasks = 2;
    static constexpr int kDownloadTasks = 3;

    CTransferEngine() = default;
    ~CTransferEngine() override;

    bool Start(COnlineTransferManager* owner);
    void Stop();
    bool Dispatch(TransferJobBase* job);
    /// done 1: the job was still queued (the caller finishes it); 0: its admin is being stopped.
    bool RemoveJob(TransferJobBase* job, int& done);
    bool WaitForRemoveThreads(DWORD milliseconds);

    bool UploadAdminDone(CUploadAdmin* admin, std::int32_t result, std::int32_t code) override;
    bool DownloadAdminDone(CDownloadAdmin* admin, std::int32_t result, std::int32_t code) override;
    void ReportUploadBytes(std::uint64_t bytes) override;
    void ReportDownloadBytes(std::uint64_t bytes) override;
    std::recursive_mutex& JobLock() override;

    void Util_RemoveJob(int kind, std::int32_t jobId);
    void DispatcherLoop();

private:
    void StopAllAdmins();

    std::mutex m_lock;
    std::map<std::int32_t, std::shared_ptr<CUploadAdmin>> m_uploadAdmins;
    std::map<std::int32_t, std::shared_ptr<CDownloadAdmin>> m_downloadAdmins;
    std::atomic<int> m_removeThreads{0};
    bool m_started = false;
    DWORD m_dispatchers[2] = {0, 0};
    CDispatchingQueue m_queue;
    COnlineTransferManager* m_owner = nullptr;
    std::recursive_mutex m_ownerlessJobLock;
    // Done paths under way: a stop waits for them, so none reaches a manager that is going.
    int m_doneCalls = 0;
    std::condition_variable m_doneIdle;
    void LeaveDone();
};
