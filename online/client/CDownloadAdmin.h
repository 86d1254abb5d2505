#pragma once
// One download job carried out block by block: the administration asks the service to prepare the
// package, opens the cache file at its size and starts up to three tasks, each fetching blocks over
// its own connection; the task that ends last asks the service to remove the package. The download
// succeeds only when every block was written whole.

#include "online/client/CBlockArrayFile.h"
#include "online/client/CUploadAdmin.h"
#include "online/client/OnlineRecords.h"

#include "core/Semaphore.h"

#include <map>
#include <memory>
#include <mutex>

class CDownloadTask;

class CDownloadAdmin : public std::enable_shared_from_this<CDownloadAdmin> {
public:
    CDownloadAdmin() = default;
    virtual ~CDownloadAdmin();
    CDownloadAdmin(const CDownloadAdmin&) = delete;
    CDownloadAdmin& operator=(const CDownloadAdmin&) = delete;

    bool Start(ITransferAdminHost* host, CDownloadJob* job, int tasks);
    int Stop(std::uint32_t milliseconds);
    bool DownloadTaskDone(const std::shared_ptr<CDownloadTask>& task, std::int32_t result);
    /// CreateDownload: the package size, 0 on failure.
    std::uint64_t CreateDownload(CDownloadJob& job);

    CDownloadJob* GetJob() const { return m_job; }
    CBlockArrayFile& GetBlockFile() { return m_file; }
    bool IsLastTask() const;
    /// A task's thread leaves; true for the one that leaves last (it removes the service's package).
    bool LeaveTask();
    void ReportBytes(std::uint64_t bytes);
    ITransferAdminHost* GetHost() const { return m_host; }
    std::uint64_t SecondsSinceStart() const;
    bool IsStopping() const;
    /// Runs f with the job and the host while they exist: once the administration has ended they
    /// belong to others, and a task thread still running (hard-stopped) must not touch them.
    template <class F>
    bool WithJob(F f)
    {
        std::lock_guard guard(m_jobGate);
        if (m_jobGone || !m_job || !m_host)
            return false;
        f(*m_job, *m_host);
        return true;
    }

private:
    void Finish(std::unique_lock<std::mutex>& guard);

    mutable std::mutex m_lock;
    std::uint64_t m_startSeconds = 0;
    std::map<DWORD, std::shared_ptr<CDownloadTask>> m_tasks;
    DWORD m_nextTaskId = 0;
    int m_running = 0; // task threads that have not left
    CBlockArrayFile m_file;
    CDownloadJob* m_job = nullptr;
    Semaphore m_semDownloadAdminDone{0, 1};
    ITransferAdminHost* m_host = nullptr;
    std::int32_t m_result = TRANSFER_DONE;
    std::int32_t m_dwStopping = 0;
    std::uint64_t m_startTick = 0;
    bool m_finished = false;
    std::mutex m_jobGate;
    bool m_jobGone = false;
};

class CDownloadTask : public std::enable_shared_from_this<CDownloadTask> {
public:
    explicit CDownloadTask(int attempts);
    virtual ~CDownloadTask() = default;

    bool Start(const std::shared_ptr<CDownloadAdmin>& admin, std::int32_t block);
    void AskStop();
    void HardStop();

    struct Run;

private:
    friend struct Run;
    template <class, class, class>
    friend struct TransferRunBase;
    mutable std::mutex m_lock;
    bool m_stop = false;
    bool m_detached = false;
    DWORD m_dwDownloadTaskThreadID = 0;
    std::int32_t m_block = -1;
    std::shared_ptr<CDownloadAdmin> m_admin;
    int m_attempts;
    std::shared_ptr<class CTCPSocket> m_socket;
};
