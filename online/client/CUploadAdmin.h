#pragma once
// One upload job carried out block by block: the administration asks the service to create the
// upload and starts up to two tasks, each on its own thread and connection; the last block goes
// alone, by a finisher task, once every other block is done. Admins and tasks are shared-owned: a
// task thread that outlives a stop holds what it touches, and a hard stop shuts its socket down.

#include "online/client/CBlockArrayFile.h"
#include "online/client/OnlineRecords.h"

#include "core/Semaphore.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class CUploadAdmin;
class CDownloadAdmin;

/// What the administrations report to (the transfer engine).
class ITransferAdminHost {
public:
    virtual ~ITransferAdminHost() = default;
    virtual bool UploadAdminDone(CUploadAdmin* admin, std::int32_t result, std::int32_t code) = 0;
    virtual bool DownloadAdminDone(CDownloadAdmin* admin, std::int32_t result, std::int32_t code) = 0;
    virtual void ReportUploadBytes(std::uint64_t bytes) = 0;
    virtual void ReportDownloadBytes(std::uint64_t bytes) = 0;
    /// Guards the job records' progress fields and tables against the progress poll's copies.
    virtual std::recursive_mutex& JobLock() = 0;
};

/// Results of tasks and administrations.
enum TransferTaskResult : std::int32_t {
    TRANSFER_FAILED = 0,
    TRANSFER_DONE = 1,
    TRANSFER_STOPPED = -1,
    TRANSFER_BLOCK_FAILED = -2,
    TRANSFER_NO_CONNECTION = -3,
    TRANSFER_HARD_STOPPED = -4,
    TRANSFER_REFUSED_1 = -5,
    TRANSFER_REFUSED_2 = -6,
};

/// Two task results as one: a failure wins over a stop, a stop over the rest, else the newest.
std::int32_t CombineTransferResults(std::int32_t current, std::int32_t result);

inline constexpr std::uint32_t kTransferRequestTimeoutMs = 60000;
inline constexpr std::uint32_t kTransferConnectTimeoutMs = 5000;
inline constexpr std::uint32_t kTransferStopWaitMs = 60000;
/// "assetsize" is a signed 32-bit number: larger packages cannot be announced.
inline constexpr std::uint64_t kLargestUploadPackage = 0x7FFFFFFFu;

class CUploadTask;

class CUploadAdmin : public std::enable_shared_from_this<CUploadAdmin> {
public:
    CUploadAdmin() = default;
    virtual ~CUploadAdmin();
    CUploadAdmin(const CUploadAdmin&) = delete;
    CUploadAdmin& operator=(const CUploadAdmin&) = delete;

    /// Builds the package through the job's call-back, creates the upload and starts the tasks.
    bool Start(ITransferAdminHost* host, CUploadJob* job, int tasks);
    /// Asks the tasks to stop and waits (0: without limit); tasks still running then are hard-stopped.
    int Stop(std::uint32_t milliseconds);
    /// A task has ended; true when the administration has ended with it.
    bool UploadTaskDone(const std::shared_ptr<CUploadTask>& task, std::int32_t result);

    CUploadJob* GetJob() const { return m_job; }
    CBlockArrayFile& GetBlockFile() { return m_file; }
    void SetCommitted();
    void ReportBytes(std::uint64_t bytes);
    /// CreateUpload: the service's upload id, 0 on failure.
    std::int32_t Util_CreateUploadJob(CUploadJob& job, CBlockArrayFile& file);

    // Used by the tasks.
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
    bool StartTask(std::int32_t serverUploadId, bool finisher);
    void Finish(std::unique_lock<std::mutex>& guard);

    mutable std::mutex m_lock;
    std::uint64_t m_startSeconds = 0;
    std::map<DWORD, std::shared_ptr<CUploadTask>> m_tasks;
    DWORD m_nextTaskId = 0;
    CBlockArrayFile m_file;
    CUploadJob* m_job = nullptr;
    Semaphore m_semUploadAdminDone{0, 1};
    ITransferAdminHost* m_host = nullptr;
    std::int32_t m_result = TRANSFER_DONE;
    std::int32_t m_dwStopping = 0;
    std::uint64_t m_startTick = 0;
    bool m_committed = false;
    bool m_finished = false;
    std::mutex m_jobGate;
    bool m_jobGone = false;
};

class CUploadTask : public std::enable_shared_from_this<CUploadTask> {
public:
    CUploadTask(std::int32_t serverUploadId, int attempts, bool finisher);
    virtual ~CUploadTask() = default;

    bool Start(const std::shared_ptr<CUploadAdmin>& admin, std::int32_t block, bool lastBlock);
    void AskStop();
    /// Ends the task's exchange at once; its thread reports nothing after this.
    void HardStop();
    /// Under the task lock: the next pending block, when this task may send it.
    bool TakeNextBlock();
    DWORD GetThreadId() const;

    struct Run;

private:
    friend struct Run;
    template <class, class, class>
    friend struct TransferRunBase;
    mutable std::mutex m_lock;
    std::int32_t m_serverUploadId;
    bool m_stop = false;
    bool m_detached = false;
    DWORD m_dwUploadTaskThreadID = 0;
    std::int32_t m_block = -1;
    std::shared_ptr<CUploadAdmin> m_admin;
    int m_attempts;
    bool m_finisher;
    bool m_lastBlock = false;
    std::shared_ptr<class CTCPSocket> m_socket;
};
