#include "onlineclient/CUploadAdmin.h"

#include "core/DebugPrint.h"
#include "core/ThreadLib.h"
#include "onlineclient/COnlineStorageAccessProtocol.h"
#include "onlineclient/CTCPSocket.h"
#include "onlineclient/TransferPayload.h"
#include "onlineclient/TransferRun.h"
#include "platform/kernel/Timing.h"

std::int32_t CombineTransferResults(std::int32_t current, std::int32_t result)
{
    if (current == result)
        return current;
    if (current == TRANSFER_FAILED || result == TRANSFER_FAILED)
        return TRANSFER_FAILED;
    if (current == TRANSFER_STOPPED || result == TRANSFER_STOPPED)
        return TRANSFER_STOPPED;
    return result;
}

CUploadAdmin::~CUploadAdmin()
{
    Stop(kTransferStopWaitMs);
}

void CUploadAdmin::SetCommitted()
{
    std::lock_guard guard(m_lock);
    m_committed = true;
}

void CUploadAdmin::ReportBytes(std::uint64_t bytes)
{
    if (m_host)
        m_host->ReportUploadBytes(bytes);
}

bool CUploadAdmin::Start(ITransferAdminHost* host, CUploadJob* job, int tasks)
{
    std::unique_lock guard(m_lock);
    m_startTick = GetTickCount64();
    m_host = host;
    m_job = job;
    if (job->jobCallback && !job->jobCallback(job))
        return false;
    CBlockStatusTable table;
    CString path;
    {
        std::lock_guard jobGuard(host->JobLock());
        table = job->blockTable;
        path = job->localPath;
    }
    if (!m_file.Open(path, CBlockArrayFile::kReading, &table, 0))
        return false;
    if (m_file.GetFileLength() > kLargestUploadPackage || m_file.GetBlockCount() == 0) {
        m_file.Close();
        return false;
    }
    m_dwStopping = 0;
    guard.unlock();
    const std::int32_t id = Util_CreateUploadJob(*job, m_file);
    guard.lock();
    DebugPrintf(u"CUploadAdmin::Start::|%s| serverUploadID=%d, m_dwStopping=%d", path.GetString(), id, m_dwStopping);
    if (m_dwStopping || id == 0) {
        m_file.Close();
        return false;
    }
    {
        std::lock_guard jobGuard(host->JobLock());
        job->serverUploadId = id;
        job->state = 4;
        job->blockTable = m_file.GetBlockTable();
        job->size = static_cast<std::int64_t>(m_file.GetFileLength());
        job->bytesDone = static_cast<std::int64_t>(job->blockTable.CountDone()) * CBlockArrayFile::kBlockSize;
        job->secondsRunning = 0;
    }
    m_startSeconds = GetTickCount64() / 1000;
    for (int i = 0; i < tasks; ++i) {
        const std::int32_t block = m_file.NextPendingBlock();
        const bool last = m_file.GetCursor() == -1;
        if (block == -1 || (last && i > 0)) {
            // A block taken here but not sent stays pending in the job's own table.
            break;
        }
        auto task = std::make_shared<CUploadTask>(id, 10, last);
        const DWORD taskId = ++m_nextTaskId;
        m_tasks.emplace(taskId, task);
        if (!task->Start(shared_from_this(), block, last))
            m_tasks.erase(taskId);
    }
    if (m_tasks.empty()) {
        m_file.Close();
        return false;
    }
    return true;
}

std::int32_t CUploadAdmin::Util_CreateUploadJob(CUploadJob& job, CBlockArrayFile& file)
{
    COnlineHTTPClient client = TransferClient(job);
    CTCPSocket socket;
    Semaphore cancel(0, 1);
    DebugPrintf(u"CUploadAdmin::Util_CreateUploadJob - threadID=%lu, |%s|", ThreadLib::GetCurrentThreadId(),
                job.onlinePath.GetString());
    auto fail = [&] {
        m_semAdminDone.Signal();
        return 0;
    };
    if (IsStopping())
        return fail();
    COnlineStorageAccessProtocol protocol;
    COTMOutputPayload payload;
    protocol.BuildUploadRequest(OSAP_CREATEUPLOAD, payload, job, file, -1, 0);
    if (IsStopping())
        return fail();
    CBinaryBlock bytes;
    payload.Serialize(bytes);
    std::vector<std::uint8_t> reply;
    const int result = client.PostBinary(socket, &cancel, kTransferRequestTimeoutMs, bytes.GetData(),
                                         bytes.GetLength(), reply, true);
    socket.Close();
    if (result != COnlineHTTPClient::kOk || IsStopping())
        return fail();
    COTMInputPayload in(reply.data(), reply.size());
    std::int32_t id = 0, parent = 0, restart = 0;
    CString profile;
    if (!protocol.ParseUploadReply(in.GetText(), id, profile, parent, restart) || id == 0)
        return fail();
    if (restart == 1) {
        // The service lost the earlier part: the whole file goes again.
        const std::uint32_t count = file.GetBlockCount();
        const CString path = file.GetFilePath();
        file.Close();
        CBlockStatusTable fresh(count);
        if (!file.Open(path, CBlockArrayFile::kReading, &fresh, 0))
            return fail();
    }
    return id;
}

bool CUploadAdmin::StartTask(std::int32_t serverUploadId, bool finisher)
{
    const std::int32_t block = m_file.NextPendingBlock();
    if (block == -1)
        return false;
    const bool last = m_file.GetCursor() == -1;
    auto task = std::make_shared<CUploadTask>(serverUploadId, 10, finisher);
    const DWORD taskId = ++m_nextTaskId;
    m_tasks.emplace(taskId, task);
    if (task->Start(shared_from_this(), block, last))
        return true;
    m_tasks.erase(taskId);
    return false;
}

bool CUploadAdmin::UploadTaskDone(const std::shared_ptr<CUploadTask>& task, std::int32_t result)
{
    std::unique_lock guard(m_lock);
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        if (it->second == task) {
            m_tasks.erase(it);
            DebugPrintf(u"CUploadAdmin::UploadTaskDone::delete pCurrentUploadTask");
            break;
        }
    }
    m_result = CombineTransferResults(m_result, result);
    if (!m_tasks.empty() || m_finished)
        return false;
    if (m_result != TRANSFER_DONE) {
        m_file.Close();
        Finish(guard);
        return true;
    }
    const CBlockStatusTable table = m_file.GetBlockTable();
    if (table.CountDone() < table.GetCount()) {
        // Only the last block is left: one finisher sends it alone.
        const CString path = m_file.GetFilePath();
        m_file.Close();
        CBlockStatusTable jobTable;
        std::int32_t serverUploadId = 0;
        {
            std::lock_guard jobGuard(m_host->JobLock());
            jobTable = m_job->blockTable;
            serverUploadId = m_job->serverUploadId;
        }
        if (!m_file.Open(path, CBlockArrayFile::kReading, &jobTable, 0) || !StartTask(serverUploadId, true)) {
            m_file.Close();
            m_result = TRANSFER_FAILED;
            Finish(guard);
            return true;
        }
        return false;
    }
    m_file.Close();
    if (!m_committed)
        m_result = TRANSFER_FAILED; // every block sent but the service never took the upload
    Finish(guard);
    return true;
}

// The task's thread.
struct CUploadTask::Run : TransferRunBase<CUploadTask, CUploadAdmin, CUploadJob> {
    std::int32_t UploadBlock(COnlineHTTPClient& client)
    {
        CUploadJob job;
        if (!Snapshot(job))
            return 0;
        CBlockArrayFile& file = admin->GetBlockFile();
        std::int32_t block;
        bool last;
        {
            std::lock_guard guard(task->m_lock);
            block = task->m_block;
            last = task->m_lastBlock;
        }
        COnlineStorageAccessProtocol protocol;
        COTMOutputPayload payload;
        protocol.BuildUploadRequest(OSAP_UPLOADBLOCK, payload, job, file, block, last ? 1 : 0);
        CBinaryBlock bytes;
        payload.Serialize(bytes);
        std::vector<std::uint8_t> reply;
        std::int32_t result = 0, parent = 0, restart = 0;
        CString profile;
        if (client.PostBinary(*socket, &cancel, kTransferRequestTimeoutMs, bytes.GetData(), bytes.GetLength(), reply,
                              false) != COnlineHTTPClient::kOk) {
            SetSeconds();
            return 0;
        }
        COTMInputPayload in(reply.data(), reply.size());
        if (!protocol.ParseUploadReply(in.GetText(), result, profile, parent, restart)) {
            SetSeconds();
            return 0;
        }
        if (result == 1 || result == 2) {
            const auto index = static_cast<std::uint32_t>(block);
            file.SetBlockDone(index);
            admin->WithJob([&](CUploadJob& live, ITransferAdminHost& host) {
                std::uint64_t reported = 0;
                {
                    std::lock_guard guard(host.JobLock());
                    if (!live.blockTable.IsDone(index)) {
                        reported = file.GetBlockSize(index);
                        live.bytesDone += static_cast<std::int64_t>(reported);
                        live.blockTable.SetDone(index);
                    }
                    if (result == 2) {
                        live.parentFolderId = parent;
                        live.replyProfile = profile;
                    }
                }
                if (reported)
                    host.ReportUploadBytes(reported);
            });
        }
        SetSeconds();
        return result;
    }

    std::int32_t Body()
    {
        CUploadJob job;
        if (!Snapshot(job) || Stopping())
            return TRANSFER_STOPPED;
        COnlineHTTPClient client = TransferClient(job);
        std::int32_t connected = Connect(client);
        if (connected != 1)
            return connected;
        int budget = task->m_attempts;
        for (;;) {
            if (Stopping())
                return TRANSFER_STOPPED;
            const std::int32_t r = UploadBlock(client);
            if (r == 0) {
                --budget;
                DebugPrintf(u"Thread:|%lu| Retrying ... |%d|", ThreadLib::GetCurrentThreadId(), budget);
                if (budget == 0)
                    return TRANSFER_BLOCK_FAILED;
                socket->Close();
                Sleep(100);
                connected = Connect(client);
                if (connected != 1)
                    return connected;
                continue;
            }
            if (r == 1) {
                if (!task->TakeNextBlock())
                    return TRANSFER_DONE;
                budget = task->m_attempts;
                continue;
            }
            if (r == 2) {
                admin->SetCommitted();
                return TRANSFER_DONE;
            }
            if (r == -1)
                return TRANSFER_REFUSED_1;
            if (r == -2)
                return TRANSFER_REFUSED_2;
            return TRANSFER_FAILED;
        }
    }

    static DWORD Thread(void* argument)
    {
        std::unique_ptr<std::shared_ptr<CUploadTask>> holder(static_cast<std::shared_ptr<CUploadTask>*>(argument));
        Run run;
        run.task = *holder;
        {
            std::lock_guard guard(run.task->m_lock);
            run.admin = run.task->m_admin;
            run.socket = run.task->m_socket;
        }
        const std::int32_t result = run.Body();
        bool detached;
        {
            std::lock_guard guard(run.task->m_lock);
            detached = run.task->m_detached;
            run.task->m_dwUploadTaskThreadID = 0;
            run.task->m_serverUploadId = 0;
            run.task->m_stop = false;
            run.task->m_block = -1;
            run.task->m_admin.reset();
        }
        // A hard-stopped task was reported by its stopper already.
        if (!detached)
            run.admin->UploadTaskDone(run.task, result);
        DebugPrintf(u"UploadTaskThreadFunc Exit... - threadID=%lu", ThreadLib::GetCurrentThreadId());
        run.socket->Close();
        return 0;
    }
};

CUploadTask::CUploadTask(std::int32_t serverUploadId, int attempts, bool finisher)
    : m_serverUploadId(serverUploadId), m_attempts(attempts), m_finisher(finisher),
      m_socket(std::make_shared<CTCPSocket>())
{
}

bool CUploadTask::Start(const std::shared_ptr<CUploadAdmin>& admin, std::int32_t block, bool lastBlock)
{
    ThreadLib::Initialize();
    std::lock_guard guard(m_lock);
    m_admin = admin;
    m_block = block;
    m_lastBlock = lastBlock;
    auto* argument = new std::shared_ptr<CUploadTask>(shared_from_this());
    const DWORD id = ThreadLib::CreateThread(&Run::Thread, argument);
    if (id == 0) {
        delete argument;
        m_admin.reset();
        return false;
    }
    m_dwUploadTaskThreadID = id;
    ThreadLib::SetThreadName(id, u"UploadTaskThreadFunc");
    ThreadLib::ResumeThread(id);
    return true;
}

void CUploadTask::AskStop()
{
    std::lock_guard guard(m_lock);
    if (m_dwUploadTaskThreadID) {
        m_stop = true;
        DebugPrintf(u"CUploadTask::Asked thread to Stop... - m_dwUploadTaskThreadID=%lu", m_dwUploadTaskThreadID);
    }
}

void CUploadTask::HardStop()
{
    std::lock_guard guard(m_lock);
    if (!m_dwUploadTaskThreadID)
        return;
    DebugPrintf(u"CUploadTask::HardStop - m_dwUploadTaskThreadID=%lu, calling thread=%lu", m_dwUploadTaskThreadID,
                ThreadLib::GetCurrentThreadId());
    m_stop = true;
    m_detached = true;
    m_socket->Shutdown();
    m_dwUploadTaskThreadID = 0;
    m_serverUploadId = 0;
    m_block = -1;
}

bool CUploadTask::TakeNextBlock()
{
    std::lock_guard guard(m_lock);
    if (!m_admin)
        return false;
    CBlockArrayFile& file = m_admin->GetBlockFile();
    const std::int32_t block = file.NextPendingBlock();
    if (block == -1)
        return false;
    const std::int32_t cursor = file.GetCursor();
    if (cursor != -1 || m_finisher) {
        m_block = block;
        m_lastBlock = cursor == -1;
        return true;
    }
    return false;
}

DWORD CUploadTask::GetThreadId() const
{
    std::lock_guard guard(m_lock);
    return m_dwUploadTaskThreadID;
}
