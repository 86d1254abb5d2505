#pragma once
// One download job carried out block by block: the administration asks the service to prepare the
// package, opens the cache file at its size and starts up to three tasks, each fetching blocks over
// its own connection; the task that ends last asks the service to remove the package. The download
// succeeds only when every block was written whole.

#include "onlineclient/CBlockArrayFile.h"
#include "onlineclient/CUploadAdmin.h"
#include "onlineclient/OnlineRecords.h"

#include "core/Semaphore.h"

#include <map>
#include <memory>
#include <mutex>

class CDownloadTask;

class CDownloadAdmin : public TransferAdmin<CDownloadAdmin, CDownloadTask, CDownloadJob> {
public:
    CDownloadAdmin() = default;
    virtual ~CDownloadAdmin();

    bool Start(ITransferAdminHost* host, CDownloadJob* job, int tasks);
    bool DownloadTaskDone(const std::shared_ptr<CDownloadTask>& task, std::int32_t result);
    /// CreateDownload: the package size, 0 on failure.
    std::uint64_t CreateDownload(CDownloadJob& job);

    bool IsLastTask() const;
    /// A task's thread leaves; true for the one that leaves last (it removes the service's package).
    bool LeaveTask();
    void ReportBytes(std::uint64_t bytes);

private:
    friend class TransferAdmin<CDownloadAdmin, CDownloadTask, CDownloadJob>;
    static constexpr const char16_t* kLogName = u"CDownloadAdmin";
    static constexpr const char16_t* kKind = u"Download";
    static constexpr const char16_t* kStartingName = u"DOWNLOAD_STATUS_STARTING";
    bool TaskDone(const std::shared_ptr<CDownloadTask>& task, std::int32_t result)
    {
        return DownloadTaskDone(task, result);
    }
    void NotifyHostDone(std::int32_t result) { m_host->DownloadAdminDone(this, result, 0); }

    int m_running = 0; // task threads that have not left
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
