/*
 * Carries out upload and download jobs in the background. Dispatch puts a job into a blocking
 * queue; a dispatcher thread takes it out, creates an admin for it, enters that admin in a map by
 * job id and starts it. When the admin finishes, its done call removes it from the map, writes the
 * result into the job and tells the owning manager. A job can be withdrawn from the queue at once,
 * or its running admin is stopped from a separate thread. m_lock guards the maps, the owner and
 * the count of done calls, and result fields are written under the job lock instead.
 */
#include "onlineclient/CTransferEngine.h"

#include "core/DebugPrint.h"
#include "core/ThreadLib.h"
#include "onlineclient/COnlineTransferManager.h"
#include "platform/kernel/Timing.h"

// A second Init is refused until Reset, so a queue in use cannot have its limit replaced this way.
template <class Job>
bool CJobQueue<Job>::Init(std::size_t capacity)
{
    std::lock_guard guard(m_lock);
    if (m_started)
        return false;
    m_capacity = capacity;
    m_started = true;
    return true;
}

template <class Job>
void CJobQueue<Job>::Reset()
{
    std::lock_guard guard(m_lock);
    if (!m_started)
        return;
    // Only the pointers are dropped; the queue does not own the jobs and deletes none of them.
    m_jobs.clear();
    m_started = false;
}

template <class Job>
void CJobQueue<Job>::SetCapacity(std::size_t capacity)
{
    std::lock_guard guard(m_lock);
    // Jobs above a lowered limit stay queued. With 5 queued and a new limit of 3, pushes are
    // refused until only 2 are left.
    m_capacity = capacity;
}

template <class Job>
bool CJobQueue<Job>::IsFull() const
{
    std::lock_guard guard(m_lock);
    // The answer can be outdated as soon as the lock is released, so Push checks the limit again
    // itself.
    return m_jobs.size() >= m_capacity;
}

template <class Job>
std::size_t CJobQueue<Job>::GetCount() const
{
    std::lock_guard guard(m_lock);
    return m_jobs.size();
}

template <class Job>
bool CJobQueue<Job>::Push(Job* job)
{
    std::lock_guard guard(m_lock);
    if (m_jobs.size() >= m_capacity)
        return false;
    m_jobs.push_back(job);
    return true;
}

template <class Job>
Job* CJobQueue<Job>::Pop()
{
    std::lock_guard guard(m_lock);
    if (m_jobs.empty())
        return nullptr;
    Job* job = m_jobs.front();
    m_jobs.pop_front();
    return job;
}

template <class Job>
bool CJobQueue<Job>::RemoveById(std::int32_t jobId)
{
    std::lock_guard guard(m_lock);
    // Takes out the first job with this id and stops there; the record itself is not deleted.
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        if ((*it)->jobId == jobId) {
            m_jobs.erase(it);
            return true;
        }
    }
    return false;
}

template <class Job>
void CJobQueue<Job>::Snapshot(std::vector<Job>& out) const
{
    std::lock_guard guard(m_lock);
    out.clear();
    out.reserve(m_jobs.size());
    // Copies the records, not the pointers, so the caller's list stays valid when jobs later leave
    // the queue.
    for (const Job* job : m_jobs)
        out.push_back(*job);
}

// The member bodies are in this source file, so other sources can link only against the job types
// instantiated here. A new job type needs its own entry.
template class CJobQueue<CUploadJob>;
template class CJobQueue<CDownloadJob>;

bool CDispatchingQueue::Start(std::size_t capacity)
{
    std::lock_guard guard(m_lock);
    if (m_started)
        return false;
    m_capacity = capacity;
    m_started = true;
    // Cleared on every start; otherwise a restarted queue would send its dispatchers home from
    // their first Pop.
    m_stop = false;
    return true;
}

void CDispatchingQueue::Stop()
{
    std::lock_guard guard(m_lock);
    if (!m_started)
        return;
    m_stop = true;
    // Jobs still waiting are dropped without a done call. All waiters are woken below, because
    // each dispatcher has to see the stop.
    m_jobs.clear();
    m_started = false;
    m_wake.notify_all();
}

bool CDispatchingQueue::Push(TransferJobBase* job)
{
    std::lock_guard guard(m_lock);
    if (m_jobs.size() >= m_capacity)
        return false;
    m_jobs.push_back(job);
    m_wake.notify_one();
    return true;
}

TransferJobBase* CDispatchingQueue::Pop()
{
    std::unique_lock guard(m_lock);
    // The list is looked at before every wait, so no push is ever missed.
    m_wake.wait(guard, [&] { return m_stop || !m_jobs.empty(); });
    // The stop is tested before the list, and the null result is what ends DispatcherLoop.
    if (m_stop)
        return nullptr;
    TransferJobBase* job = m_jobs.front();
    m_jobs.pop_front();
    return job;
}

// Compares addresses, not ids. False usually means that a dispatcher already has the job, which
// RemoveJob answers with a removal thread.
bool CDispatchingQueue::Remove(TransferJobBase* job)
{
    std::lock_guard guard(m_lock);
    for (auto it = m_jobs.begin(); it != m_jobs.end(); ++it) {
        if (*it == job) {
            m_jobs.erase(it);
            return true;
        }
    }
    return false;
}

namespace {

DWORD DispatcherThreadFunc(void* engine)
{
    DebugPrintf(u"CTransferEngine::DispatcherThreadFunc - threadID=%lu", ThreadLib::GetCurrentThreadId());
    static_cast<CTransferEngine*>(engine)->DispatcherLoop();
    return 1;
}

// The job's kind and id, not the job: its record may be gone by the time the thread runs, when the
// job ends on its own meanwhile.
struct RemoveRecord {
    CTransferEngine* engine;
    int kind;
    std::int32_t jobId;
    // Points at the engine's m_removeThreads, which WaitForRemoveThreads watches.
    std::atomic<int>* count;
};

DWORD RemoveJobThreadFunc(void* argument)
{
    std::unique_ptr<RemoveRecord> record(static_cast<RemoveRecord*>(argument));
    record->engine->Util_RemoveJob(record->kind, record->jobId);
    // Must stay the last use of the engine's memory: once the count is back at 0, a waiter may go
    // on to tear the engine down.
    --*record->count;
    return 1;
}

std::int32_t JobIdOf(TransferJobBase* job)
{
    // The id is a member of each concrete job type, so the kind decides which cast is valid.
    return job->kind == 1 ? static_cast<CUploadJob*>(job)->jobId : static_cast<CDownloadJob*>(job)->jobId;
}

} // namespace

CTransferEngine::~CTransferEngine()
{
    Stop();
}

std::recursive_mutex& CTransferEngine::JobLock()
{
    // Without an owner the engine's own mutex stands in, so job results are written under a lock
    // either way.
    return m_owner ? m_owner->JobLock() : m_ownerlessJobLock;
}

bool CTransferEngine::Start(COnlineTransferManager* owner)
{
    ThreadLib::Initialize();
    std::lock_guard guard(m_lock);
    if (m_started || !m_queue.Start(kDispatchCapacity))
        return false;
    // Set before the dispatchers are resumed, since they report to the owner. A thread that could
    // not be created leaves the id 0, which Stop passes over.
    m_owner = owner;
    for (DWORD& id : m_dispatchers) {
        id = ThreadLib::CreateThread(&DispatcherThreadFunc, this);
        if (id) {
            ThreadLib::SetThreadName(id, u"DispatcherThreadFunc");
            ThreadLib::ResumeThread(id);
        }
    }
    m_started = true;
    return true;
}

void CTransferEngine::DispatcherLoop()
{
    while (TransferJobBase* job = m_queue.Pop()) {
        if (job->kind == 1) {
            auto* upload = static_cast<CUploadJob*>(job);
            auto admin = std::make_shared<CUploadAdmin>();
            {
                std::lock_guard guard(m_lock);
                // Registered before it starts, so that Stop or a removal can reach the admin while
                // its Start is still running.
                m_uploadAdmins[upload->jobId] = admin;
            }
            // Once started, the admin reports through UploadAdminDone and this thread goes on to
            // the next job. Only a failed start is finished here.
            if (admin->Start(this, upload, kUploadTasks))
                continue;
            {
                std::lock_guard guard(m_lock);
                const auto found = m_uploadAdmins.find(upload->jobId);
                // The entry is erased only if it still holds this admin; it may be gone, or the id
                // may belong to another one by now.
                if (found != m_uploadAdmins.end() && found->second == admin)
                    m_uploadAdmins.erase(found);
                DebugPrintf(u"CTransferEngine::UploadAdminDone::delete pCurrentUploadAdmin");
            }
            admin->Abandon(); // a removal under way may still hold it
            admin.reset(); // before the job record goes
            {
                std::lock_guard guard(JobLock());
                upload->outcome = 0;
                upload->state = 0;
                upload->errorCode = 6;
            }
            // The job is not touched after this call, as the owner may let its record go.
            if (m_owner)
                m_owner->UploadJobDone(upload);
        } else if (job->kind == 2) {
            auto* download = static_cast<CDownloadJob*>(job);
            // Downloads follow the same order as uploads: register, start, and on failure
            // unregister, let the admin go, write the result, report.
            auto admin = std::make_shared<CDownloadAdmin>();
            {
                std::lock_guard guard(m_lock);
                m_downloadAdmins[download->jobId] = admin;
            }
            if (admin->Start(this, download, kDownloadTasks))
                continue;
            {
                std::lock_guard guard(m_lock);
                const auto found = m_downloadAdmins.find(download->jobId);
                if (found != m_downloadAdmins.end() && found->second == admin)
                    m_downloadAdmins.erase(found);
                DebugPrintf(u"CTransferEngine::DownloadAdminDone::delete pCurrentDownloadAdmin");
            }
            admin->Abandon(); // a removal under way may still hold it
            admin.reset(); // before the job record goes
            {
                std::lock_guard guard(JobLock());
                download->outcome = 0;
                download->state = 0;
                download->errorCode = 6;
            }
            if (m_owner)
                m_owner->DownloadJobDone(download);
        }
    }
}

// Ends the dispatchers first, so that no new admin can appear, then the admins, and finally waits
// for done calls still in progress. A second call returns at once.
void CTransferEngine::Stop()
{
    DWORD dispatchers[2];
    {
        std::lock_guard guard(m_lock);
        if (!m_started)
            return;
        // Wakes dispatchers waiting for a job. m_lock is released before they are joined, because
        // DispatcherLoop needs it to register and remove admins.
        m_queue.Stop();
        dispatchers[0] = m_dispatchers[0];
        dispatchers[1] = m_dispatchers[1];
    }
    // A dispatcher inside an admin's start is told to give up, then waited for: it uses the engine.
    for (DWORD id : dispatchers) {
        if (id && !ThreadLib::JoinThread(id, 1000)) {
            StopAllAdmins();
            ThreadLib::JoinThread(id, INFINITE);
        }
    }
    // Runs again after the joins to catch admins that were started in the meantime; from here on
    // the maps can gain no more.
    StopAllAdmins();
    std::unique_lock guard(m_lock);
    m_dispatchers[0] = m_dispatchers[1] = 0;
    m_uploadAdmins.clear();
    m_downloadAdmins.clear();
    m_owner = nullptr;
    m_started = false;
    // Done calls work with their own copy of the owner pointer, so Stop must not return while one
    // is running. The wait releases m_lock, which LeaveDone needs to count down.
    m_doneIdle.wait(guard, [&] { return m_doneCalls == 0; });
}

void CTransferEngine::LeaveDone()
{
    std::lock_guard guard(m_lock);
    // Notified with the lock still held, so the waiting Stop cannot return and let the engine be
    // destroyed before the notification is over.
    if (--m_doneCalls == 0)
        m_doneIdle.notify_all();
}

void CTransferEngine::StopAllAdmins()
{
    std::vector<std::shared_ptr<CUploadAdmin>> uploads;
    std::vector<std::shared_ptr<CDownloadAdmin>> downloads;
    {
        // The admins are copied out and stopped without the lock: a finishing admin takes m_lock
        // in its done call and erases itself from the map, which would otherwise block or upset
        // the loop.
        std::lock_guard guard(m_lock);
        for (auto& [id, admin] : m_uploadAdmins)
            uploads.push_back(admin);
        for (auto& [id, admin] : m_downloadAdmins)
            downloads.push_back(admin);
    }
    for (auto& admin : uploads)
        admin->Stop(kTransferStopWaitMs);
    for (auto& admin : downloads)
        admin->Stop(kTransferStopWaitMs);
}

bool CTransferEngine::Dispatch(TransferJobBase* job)
{
    return m_queue.Push(job);
}

// Sets done to 1 when the job was still queued; it is then out at once and no done call follows.
// With 0 the job had left the queue, and stopping it is left to a thread so the caller does not
// wait.
bool CTransferEngine::RemoveJob(TransferJobBase* job, int& done)
{
    if (m_queue.Remove(job)) {
        done = 1;
        return true;
    }
    done = 0;
    // Counted before the thread exists, so WaitForRemoveThreads cannot see 0 between its creation
    // and its first step.
    ++m_removeThreads;
    auto* record = new RemoveRecord{this, job->kind, JobIdOf(job), &m_removeThreads};
    const DWORD id = ThreadLib::CreateThread(&RemoveJobThreadFunc, record);
    if (!id) {
        // No thread took over the record, so it is freed here and the count is taken back.
        delete record;
        --m_removeThreads;
        return true;
    }
    ThreadLib::SetThreadName(id, u"RemoveJobThreadFunc");
    ThreadLib::ResumeThread(id);
    return true;
}

// Finds nothing when the job has already ended, and then does nothing. The stops run without
// m_lock, because the admin's done call needs it.
void CTransferEngine::Util_RemoveJob(int kind, std::int32_t id)
{
    std::shared_ptr<CUploadAdmin> upload;
    std::shared_ptr<CDownloadAdmin> download;
    {
        std::lock_guard guard(m_lock);
        if (kind == 1) {
            const auto found = m_uploadAdmins.find(id);
            if (found != m_uploadAdmins.end())
                upload = found->second;
        } else {
            const auto found = m_downloadAdmins.find(id);
            if (found != m_downloadAdmins.end())
                download = found->second;
        }
    }
    DebugPrintf(u"CTransferEngine::Util_RemoveJob RemoveThreadID=%lu", ThreadLib::GetCurrentThreadId());
    // The shared references keep the admins alive while they stop, even when their done path ends them.
    if (upload)
        upload->Stop(kTransferStopWaitMs);
    if (download)
        download->Stop(kTransferStopWaitMs);
}

bool CTransferEngine::WaitForRemoveThreads(DWORD milliseconds)
{
    // One quarter-second step is held back: 1000 ms gives 4 polls, which means three sleeps, or
    // 750 ms, before giving up. Anything under 500 ms checks once and does not sleep.
    DWORD polls = milliseconds / 250;
    while (m_removeThreads.load() != 0) {
        if (polls <= 1)
            return false;
        --polls;
        Sleep(250);
    }
    return true;
}

namespace {

// Turns an admin's result into the three job fields. Success gives 1, 1, 0 and a stop gives 2, 5
// and the code; every other result keeps outcome and state at 0 and differs only in the error. The
// two refusals carry an error for uploads only, and an unknown result leaves all three at 0.
void ApplyResult(std::int32_t result, std::int32_t code, bool upload, std::int32_t& outcome, std::int32_t& state,
                 std::int32_t& error)
{
    outcome = 0;
    state = 0;
    error = 0;
    switch (result) {
    case TRANSFER_DONE:
        outcome = 1;
        state = 1;
        break;
    case TRANSFER_FAILED:
        error = code;
        break;
    case TRANSFER_STOPPED:
        outcome = 2;
        state = 5;
        error = code;
        break;
    case TRANSFER_BLOCK_FAILED:
        error = 5;
        break;
    case TRANSFER_NO_CONNECTION:
        error = 2;
        break;
    case TRANSFER_REFUSED_1:
        error = upload ? 7 : 0;
        break;
    case TRANSFER_REFUSED_2:
        error = upload ? 8 : 0;
        break;
    default:
        break;
    }
}

} // namespace

bool CTransferEngine::UploadAdminDone(CUploadAdmin* admin, std::int32_t result, std::int32_t code)
{
    CUploadJob* job = admin->GetJob();
    // Holds the admin alive until this call returns. Without it, erasing the map entry could
    // destroy the admin that is still making the call.
    std::shared_ptr<CUploadAdmin> keep;
    COnlineTransferManager* owner;
    {
        // Counted in the same step as it leaves the map, so a stop never misses it.
        std::lock_guard guard(m_lock);
        const auto found = m_uploadAdmins.find(job->jobId);
        if (found != m_uploadAdmins.end() && found->second.get() == admin) {
            keep = found->second;
            m_uploadAdmins.erase(found);
        }
        ++m_doneCalls;
        // Copied under the lock because Stop clears m_owner; the count raised just above keeps
        // Stop waiting while the copy is in use.
        owner = m_owner;
        DebugPrintf(u"CTransferEngine::UploadAdminDone::delete pCurrentUploadAdmin");
    }
    {
        // Taken only after m_lock has been released, so the two locks are not nested here.
        std::lock_guard guard(owner ? owner->JobLock() : m_ownerlessJobLock);
        ApplyResult(result, code, true, job->outcome, job->state, job->errorCode);
    }
    // The result must already be in the job, since the owner reads it from there. The job is not
    // used afterwards.
    const bool answer = owner ? owner->UploadJobDone(job) : true;
    // Counted down only after the owner's call has returned, which is what lets Stop promise that
    // the owner is no longer in use by a done call.
    LeaveDone();
    return answer;
}

// Takes the same steps as UploadAdminDone, in the same order, so a change to the locking or
// counting in one belongs in both.
bool CTransferEngine::DownloadAdminDone(CDownloadAdmin* admin, std::int32_t result, std::int32_t code)
{
    CDownloadJob* job = admin->GetJob();
    std::shared_ptr<CDownloadAdmin> keep;
    COnlineTransferManager* owner;
    {
        // Counted in the same step as it leaves the map, so a stop never misses it.
        std::lock_guard guard(m_lock);
        const auto found = m_downloadAdmins.find(job->jobId);
        if (found != m_downloadAdmins.end() && found->second.get() == admin) {
            keep = found->second;
            m_downloadAdmins.erase(found);
        }
        ++m_doneCalls;
        owner = m_owner;
        DebugPrintf(u"CTransferEngine::DownloadAdminDone::delete pCurrentDownloadAdmin");
    }
    {
        std::lock_guard guard(owner ? owner->JobLock() : m_ownerlessJobLock);
        ApplyResult(result, code, false, job->outcome, job->state, job->errorCode);
    }
    const bool answer = owner ? owner->DownloadJobDone(job) : true;
    LeaveDone();
    return answer;
}

void CTransferEngine::ReportUploadBytes(std::uint64_t bytes)
{
    // Without an owner the byte count is simply dropped.
    if (m_owner)
        m_owner->AddUploadBytes(bytes);
}

void CTransferEngine::ReportDownloadBytes(std::uint64_t bytes)
{
    if (m_owner)
        m_owner->AddDownloadBytes(bytes);
}
