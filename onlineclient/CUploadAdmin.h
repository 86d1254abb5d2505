#pragma once
// One upload job carried out block by block: the administration asks the service to create the
// upload and starts up to two tasks, each on its own thread and connection; the last block goes
// alone, by a finisher task, once every other block is done. Admins and tasks are shared-owned: a
// task thread that outlives a stop holds what it touches, and a hard stop shuts its socket down.

#include "onlineclient/CBlockArrayFile.h"
#include "onlineclient/OnlineRecords.h"
#include "onlineclient/TransferAdmin.h"
#include "onlineclient/TransferHost.h"

#include "core/Semaphore.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

class CUploadTask;

class CUploadAdmin : public TransferAdmin<CUploadAdmin, CUploadTask, CUploadJob> {
public:
    CUploadAdmin() = default;
    virtual ~CUploadAdmin();

    /// Builds the package through the job's call-back, creates the upload and starts the tasks.
    bool Start(ITransferAdminHost* host, CUploadJob* job, int tasks);
    /// A task has ended; true when the administration has ended with it.
    bool UploadTaskDone(const std::shared_ptr<CUploadTask>& task, std::int32_t result);

    void SetCommitted();
    void ReportBytes(std::uint64_t bytes);
    /// CreateUpload: the service's upload id, 0 on failure.
    std::int32_t Util_CreateUploadJob(CUploadJob& job, CBlockArrayFile& file);

private:
    friend class TransferAdmin<CUploadAdmin, CUploadTask, CUploadJob>;
    static constexpr const char16_t* kLogName = u"CUploadAdmin";
    static constexpr const char16_t* kKind = u"Upload";
    static constexpr const char16_t* kStartingName = u"UPLOAD_STATUS_STARTING";
    bool TaskDone(const std::shared_ptr<CUploadTask>& task, std::int32_t result)
    {
        return UploadTaskDone(task, result);
    }
    void NotifyHostDone(std::int32_t result) { m_host->UploadAdminDone(this, result, 0); }
    bool StartTask(std::int32_t serverUploadId, bool finisher);

    bool m_committed = false;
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
