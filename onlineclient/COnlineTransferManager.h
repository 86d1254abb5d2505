#pragma once
// The transfer manager: it owns every upload and download job of the online client, keeps at most
// a set number of each kind active in the engine and the rest waiting, cancels, pauses and resumes,
// and counts the bytes of finished blocks. Job records are reached from outside only as copies taken
// under the job lock, which also guards every write of a running job's progress.

#include "onlineclient/CTransferEngine.h"
#include "options/OnlineOptions.h"

#include <map>
#include <mutex>
#include <vector>

class COnlineLoginManager;

/// Error code of a job refused at submission: its package would be 2 GiB or more.
inline constexpr std::int32_t kTransferErrorTooLarge = 9;

struct TransferByteCounter {
    double bytes = 0;
    std::uint64_t firstTick = 0;
    std::mutex lock;
    void Add(std::uint64_t n);
    void Take(double& outBytes, std::uint64_t& outTick);
};

class COnlineTransferManager : public IOnlineTransferLimits {
public:
    using JobDoneCallback = void (*)(std::uintptr_t context, std::int32_t errorCode);

    COnlineTransferManager(COnlineLoginManager* login, const CString& uploadHost);
    ~COnlineTransferManager() override;

    int Start();
    int Stop();
    void SetJobDoneCallback(std::uintptr_t context, JobDoneCallback callback);
    void SetRunning(bool on);
    void SetMaxUploads(int count) override;
    void SetMaxDownloads(int count) override;
    int GetMaxUploads() const { return m_maxUploads.load(); }
    int GetMaxDownloads() const { return m_maxDownloads.load(); }

    /// Each element gets its job id and first state; false (and the rest not added) when a job cannot be.
    bool AddUploadJobs(std::vector<CUploadJob>& jobs);
    bool AddDownloadJobs(std::vector<CDownloadJob>& jobs);
    int CancelUploads(const std::int32_t* ids, int count);
    int CancelDownloads(const std::int32_t* ids, int count);
    bool GetUploadJob(std::int32_t id, CUploadJob& out);
    bool GetDownloadJob(std::int32_t id, CDownloadJob& out);
    void GetActiveUploads(std::vector<CUploadJob>& out) const;
    void GetActiveDownloads(std::vector<CDownloadJob>& out) const;

    bool UploadJobDone(CUploadJob* job);
    bool DownloadJobDone(CDownloadJob* job);
    void AddUploadBytes(std::uint64_t bytes) { m_uploadBytes.Add(bytes); }
    void AddDownloadBytes(std::uint64_t bytes) { m_downloadBytes.Add(bytes); }
    void TakeUploadBytes(double& bytes, std::uint64_t& tick) { m_uploadBytes.Take(bytes, tick); }
    void TakeDownloadBytes(double& bytes, std::uint64_t& tick) { m_downloadBytes.Take(bytes, tick); }
    std::uint32_t GetRequestTimeout() const { return m_requestTimeout; }
    void SetRequestTimeout(std::uint32_t ms) { m_requestTimeout = ms; }
    bool WaitForRemoveThreads(DWORD ms) { return m_engine.WaitForRemoveThreads(ms); }

    std::recursive_mutex& JobLock() { return m_jobLock; }

private:
    template <class Job>
    bool AddJobs(std::vector<Job>& jobs, std::map<std::int32_t, std::unique_ptr<Job>>& map, CJobQueue<Job>& waiting,
                 CJobQueue<Job>& active);
    template <class Job>
    bool JobDone(Job* job, std::map<std::int32_t, std::unique_ptr<Job>>& map, CJobQueue<Job>& active,
                 const char16_t* format);
    template <class Job>
    void FillActive(std::atomic<int>& enabled, CJobQueue<Job>& waiting, CJobQueue<Job>& active);
    template <class Job>
    int Cancel(const std::int32_t* ids, int count, std::atomic<int>& enabled,
               std::map<std::int32_t, std::unique_ptr<Job>>& map, CJobQueue<Job>& waiting);
    std::int32_t NextJobId();

    std::mutex m_lock;
    JobDoneCallback m_jobDone = nullptr;
    std::uintptr_t m_jobDoneContext = 0;
    CTransferEngine m_engine;
    // One lock for both maps and every running job's fields.
    std::recursive_mutex m_jobLock;
    std::map<std::int32_t, std::unique_ptr<CUploadJob>> m_uploadJobs;
    std::map<std::int32_t, std::unique_ptr<CDownloadJob>> m_downloadJobs;
    std::atomic<int> m_uploadsEnabled{0};
    std::atomic<int> m_downloadsEnabled{0};
    std::atomic<int> m_running{0};
    CUploadQueue m_uploadWaiting, m_uploadActive;
    CDownloadQueue m_downloadWaiting, m_downloadActive;
    COnlineLoginManager* m_login;
    CString m_uploadHost;
    std::atomic<int> m_maxUploads{3};
    std::atomic<int> m_maxDownloads{3};
    TransferByteCounter m_uploadBytes;
    TransferByteCounter m_downloadBytes;
    std::atomic<std::uint32_t> m_requestTimeout{kTransferRequestTimeoutMs};
    std::int32_t m_lastJobId = 0;
};
