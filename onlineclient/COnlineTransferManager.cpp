/*
 * Moves jobs from submission to their end through two parallel sets of containers, one for uploads
 * and one for downloads. The maps own the records, while the waiting and active queues and the
 * engine hold bare pointers to them, so a record must leave its queue before it is erased. AddJobs
 * sends a job to the engine or lets it wait, JobDone reports and erases it, and FillActive then
 * moves waiting jobs into the freed slots. In the state field, 2 is waiting, 3 is active, 5 is
 * ended by Cancel and 0 is refused.
 */
#include "onlineclient/COnlineTransferManager.h"

#include "core/DebugPrint.h"
#include "onlineclient/COnlineLoginManager.h"
#include "platform/kernel/Timing.h"

#include <ctime>
#include <cstdio>

void TransferByteCounter::Add(std::uint64_t n)
{
    std::lock_guard guard(lock);
    // Zero means that nothing has been counted or taken yet. Adding 100 and then 50 makes Take
    // return 150 with the tick of the first Add.
    if (firstTick == 0)
        firstTick = GetTickCount64();
    bytes += static_cast<double>(n);
}

void TransferByteCounter::Take(double& outBytes, std::uint64_t& outTick)
{
    std::lock_guard guard(lock);
    outBytes = bytes;
    outTick = firstTick;
    // The next interval starts here and not at the next Add, so successive intervals join without
    // a gap.
    firstTick = GetTickCount64();
    bytes = 0;
}

namespace {

CString LocalTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0. Zero padding gives a fixed width of 14 digits,
    // so texts compare in the order of the local clock.
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return CString(text);
}

} // namespace

COnlineTransferManager::COnlineTransferManager(COnlineLoginManager* login, const CString& uploadHost)
    : m_login(login), m_uploadHost(uploadHost)
{
}

COnlineTransferManager::~COnlineTransferManager()
{
    // Members are destroyed in reverse order, so the maps go before m_engine. The engine has to be
    // stopped here, while the job records still exist.
    Stop();
}

int COnlineTransferManager::Start()
{
    m_uploadsEnabled = 1;
    m_downloadsEnabled = 1;
    m_running = 1;
    m_uploadWaiting.Init(20000);
    m_uploadActive.Init(20000);
    m_downloadWaiting.Init(20000);
    m_downloadActive.Init(20000);
    m_uploadActive.SetCapacity(static_cast<std::size_t>(m_maxUploads.load()));
    m_downloadActive.SetCapacity(static_cast<std::size_t>(m_maxDownloads.load()));
    // Started last, when the queues and their limits are set up.
    m_engine.Start(this);
    return 1;
}

int COnlineTransferManager::Stop()
{
    // Cleared before the engine stops, so that a job ending meanwhile does not make FillActive
    // dispatch another one.
    m_uploadsEnabled = 0;
    m_downloadsEnabled = 0;
    m_running = 0;
    m_engine.Stop();
    m_uploadWaiting.Reset();
    m_uploadActive.Reset();
    m_downloadWaiting.Reset();
    m_downloadActive.Reset();
    return 1;
}

void COnlineTransferManager::SetJobDoneCallback(std::uintptr_t context, JobDoneCallback callback)
{
    std::lock_guard guard(m_lock);
    m_jobDoneContext = context;
    m_jobDone = callback;
}

void COnlineTransferManager::SetRunning(bool on)
{
    // Turning this off keeps FillActive from moving waiting jobs on; jobs already active are not
    // touched here.
    m_running = on ? 1 : 0;
    if (on) {
        FillActive(m_uploadsEnabled, m_uploadWaiting, m_uploadActive);
        FillActive(m_downloadsEnabled, m_downloadWaiting, m_downloadActive);
    }
}

void COnlineTransferManager::SetMaxUploads(int count)
{
    m_maxUploads = count;
    // A negative count becomes capacity 0; cast directly to an unsigned type, -1 would turn into
    // an enormous limit.
    m_uploadActive.SetCapacity(static_cast<std::size_t>(count < 0 ? 0 : count));
}

void COnlineTransferManager::SetMaxDownloads(int count)
{
    m_maxDownloads = count;
    m_downloadActive.SetCapacity(static_cast<std::size_t>(count < 0 ? 0 : count));
}

// Ids are positive and unique across both maps, so an upload and a download never share one. The
// caller must hold m_jobLock, as AddJobs does.
std::int32_t COnlineTransferManager::NextJobId()
{
    do {
        ++m_lastJobId;
    } while (m_lastJobId <= 0 || m_uploadJobs.count(m_lastJobId) || m_downloadJobs.count(m_lastJobId));
    return m_lastJobId;
}

template <class Job>
bool COnlineTransferManager::AddJobs(std::vector<Job>& jobs, std::map<std::int32_t, std::unique_ptr<Job>>& map,
                                     CJobQueue<Job>& waiting, CJobQueue<Job>& active)
{
    if (!m_login)
        return false;
    const CString uid = m_login->GetUid();
    const CString secret = m_login->GetSessionSecret();
    const std::int32_t sessionId = m_login->GetSessionId();
    // Without a session nothing is added and the elements stay as they were.
    if (sessionId == 0 || uid.IsEmpty())
        return false;
    bool result = true;
    // Elements are taken one at a time. If the third of five fails, the first two stay submitted
    // and the last two are not looked at.
    for (Job& element : jobs) {
        if constexpr (std::is_same_v<Job, CUploadJob>) {
            // "assetsize" is 32-bit: such a package could never be announced.
            if (static_cast<std::uint64_t>(element.size) > kLargestUploadPackage) {
                element.state = 0;
                element.errorCode = kTransferErrorTooLarge;
                DebugPrintf(u"COnlineTransferManager::AddUploadJobs - |%s| is too large to upload",
                            element.onlinePath.GetString());
                return false;
            }
        }
        // Held until the end of this round. A job that ends at once on another thread has to wait
        // for this lock in JobDone, so its record is still there when its state is copied back
        // below.
        std::unique_lock guard(m_jobLock);
        auto record = std::make_unique<Job>(element);
        Job* job = record.get();
        job->jobId = NextJobId();
        job->host = m_uploadHost;
        job->sessionId = sessionId;
        job->sessionSecret = secret;
        job->uid = uid;
        job->addedTimeText = LocalTimeText();
        element.jobId = job->jobId;
        // In the map before anyone else can see it, so an early end finds it there.
        map.emplace(job->jobId, std::move(record));
        if (active.IsFull()) {
            job->state = 2;
            result = waiting.Push(job);
        } else {
            job->state = 3;
            result = active.Push(job);
            if (result && !m_engine.Dispatch(job)) {
                active.RemoveById(job->jobId);
                result = false;
            }
        }
        element.state = job->state;
        if (!result) {
            // Not taken anywhere: undone and failed.
            waiting.RemoveById(job->jobId);
            map.erase(element.jobId);
            element.state = 0;
            return false;
        }
    }
    return result;
}

bool COnlineTransferManager::AddUploadJobs(std::vector<CUploadJob>& jobs)
{
    return AddJobs(jobs, m_uploadJobs, m_uploadWaiting, m_uploadActive);
}

bool COnlineTransferManager::AddDownloadJobs(std::vector<CDownloadJob>& jobs)
{
    return AddJobs(jobs, m_downloadJobs, m_downloadWaiting, m_downloadActive);
}

// With a limit of 3, two active jobs and five waiting, one job moves over and the loop ends. An
// empty waiting queue also ends it.
template <class Job>
void COnlineTransferManager::FillActive(std::atomic<int>& enabled, CJobQueue<Job>& waiting, CJobQueue<Job>& active)
{
    if (!enabled || !m_running)
        return;
    while (!active.IsFull()) {
        Job* job = waiting.Pop();
        if (!job)
            return;
        {
            std::lock_guard guard(m_jobLock);
            job->state = 3;
        }
        // Queued before it is dispatched, so that JobDone finds it in the active queue even if it
        // ends immediately.
        active.Push(job);
        m_engine.Dispatch(job);
    }
}

// Both call-backs run before the erase, so the record is still valid for them; afterwards the job
// pointer is dead. The result tells whether the job held an active slot, so it is false for a job
// cancelled while waiting.
template <class Job>
bool COnlineTransferManager::JobDone(Job* job, std::map<std::int32_t, std::unique_ptr<Job>>& map,
                                     CJobQueue<Job>& active, const char16_t* format)
{
    std::int32_t error;
    {
        std::lock_guard guard(m_jobLock);
        error = job->errorCode;
    }
    {
        std::lock_guard guard(m_lock);
        if (m_jobDone)
            m_jobDone(m_jobDoneContext, error);
    }
    if (job->jobCallback)
        job->jobCallback(job);
    const bool wasActive = active.RemoveById(job->jobId);
    DebugPrintf(format, job->onlinePath.GetString());
    {
        std::lock_guard guard(m_jobLock);
        map.erase(job->jobId);
    }
    return wasActive;
}

bool COnlineTransferManager::UploadJobDone(CUploadJob* job)
{
    const bool result =
        JobDone(job, m_uploadJobs, m_uploadActive, u"COnlineTransferManager::UploadJobDone::delete pCurrentUploadJob, |%s|");
    // Runs after JobDone has given up the slot, otherwise a full active queue would stay full.
    FillActive(m_uploadsEnabled, m_uploadWaiting, m_uploadActive);
    return result;
}

bool COnlineTransferManager::DownloadJobDone(CDownloadJob* job)
{
    const bool result = JobDone(job, m_downloadJobs, m_downloadActive,
                                u"COnlineTransferManager::DownloadJobDone::delete pCurrentDownloadJob, |%s|");
    FillActive(m_downloadsEnabled, m_downloadWaiting, m_downloadActive);
    return result;
}

template <class Job>
int COnlineTransferManager::Cancel(const std::int32_t* ids, int count, std::atomic<int>& enabled,
                                   std::map<std::int32_t, std::unique_ptr<Job>>& map, CJobQueue<Job>& waiting)
{
    // While this is 0, FillActive does nothing. Otherwise, cancelling active job 7 and waiting job
    // 8 together would start 8 as soon as 7 ended.
    const int previous = enabled.exchange(0);
    for (int i = 0; i < count; ++i) {
        std::unique_lock guard(m_jobLock);
        const auto found = map.find(ids[i]);
        // Unknown ids are skipped, and so is a repeated id whose job was already finished in this
        // loop.
        if (found == map.end())
            continue;
        Job* job = found->second.get();
        bool finish = false;
        if (job->state == 2) {
            waiting.RemoveById(job->jobId);
            finish = true;
        } else if (job->state == 3 || job->state == 4) {
            int done = 0;
            m_engine.RemoveJob(job, done);
            // Unless the engine sets done to 1, the job is not ended here and its record stays in
            // the map.
            finish = done == 1;
        }
        if (finish) {
            job->outcome = 2;
            job->state = 5;
            // Set before the done call, since JobDone reads the code and passes it to the
            // call-back.
            job->errorCode = 1;
            if constexpr (std::is_same_v<Job, CUploadJob>)
                UploadJobDone(job);
            else
                DownloadJobDone(job);
        }
    }
    // Puts back the earlier value and not 1, so cancelling does not enable a stopped manager.
    enabled = previous;
    return 1;
}

int COnlineTransferManager::CancelUploads(const std::int32_t* ids, int count)
{
    return Cancel(ids, count, m_uploadsEnabled, m_uploadJobs, m_uploadWaiting);
}

int COnlineTransferManager::CancelDownloads(const std::int32_t* ids, int count)
{
    return Cancel(ids, count, m_downloadsEnabled, m_downloadJobs, m_downloadWaiting);
}

bool COnlineTransferManager::GetUploadJob(std::int32_t id, CUploadJob& out)
{
    std::lock_guard guard(m_jobLock);
    const auto found = m_uploadJobs.find(id);
    if (found == m_uploadJobs.end())
        return false;
    // A full copy made under the lock, so the caller holds no pointer into the map. When the id is
    // unknown, out is left alone.
    out = *found->second;
    return true;
}

bool COnlineTransferManager::GetDownloadJob(std::int32_t id, CDownloadJob& out)
{
    std::lock_guard guard(m_jobLock);
    const auto found = m_downloadJobs.find(id);
    if (found == m_downloadJobs.end())
        return false;
    out = *found->second;
    return true;
}

void COnlineTransferManager::GetActiveUploads(std::vector<CUploadJob>& out) const
{
    // The queue holds pointers to records that JobDone erases under this same lock. The cast is
    // there because the method is const and the mutex is not mutable.
    std::lock_guard guard(const_cast<std::recursive_mutex&>(m_jobLock));
    m_uploadActive.Snapshot(out);
}

void COnlineTransferManager::GetActiveDownloads(std::vector<CDownloadJob>& out) const
{
    std::lock_guard guard(const_cast<std::recursive_mutex&>(m_jobLock));
    m_downloadActive.Snapshot(out);
}
