#include "onlineclient/CDownloadAdmin.h"

#include "core/DebugPrint.h"
#include "core/ThreadLib.h"
#include "onlineclient/Base64.h"
#include "onlineclient/COnlineStorageAccessProtocol.h"
#include "onlineclient/CTCPSocket.h"
#include "onlineclient/TransferPayload.h"
#include "onlineclient/TransferRun.h"
#include "platform/kernel/Timing.h"

CDownloadAdmin::~CDownloadAdmin()
{
    Stop(kTransferStopWaitMs);
}

bool CDownloadAdmin::IsLastTask() const
{
    std::lock_guard guard(m_lock);
    return m_tasks.size() == 1;
}

bool CDownloadAdmin::LeaveTask()
{
    std::lock_guard guard(m_lock);
    return --m_running == 0;
}

void CDownloadAdmin::ReportBytes(std::uint64_t bytes)
{
    if (m_host)
        m_host->ReportDownloadBytes(bytes);
}

bool CDownloadAdmin::Start(ITransferAdminHost* host, CDownloadJob* job, int tasks)
{
    std::unique_lock guard(m_lock);
    m_startTick = GetTickCount64();
    m_host = host;
    m_job = job;
    if (job->jobCallback && !job->jobCallback(job))
        return false;
    CString cachePath;
    {
        std::lock_guard jobGuard(host->JobLock());
        cachePath = job->cachePath;
    }
    guard.unlock();
    const std::uint64_t size = CreateDownload(*job);
    guard.lock();
    if (m_dwStopping || size == 0)
        return false;
    CBlockStatusTable table;
    {
        std::lock_guard jobGuard(host->JobLock());
        table = job->blockTable;
    }
    if (!m_file.Open(cachePath, CBlockArrayFile::kWriting, &table, size))
        return false;
    m_dwStopping = 0;
    DebugPrintf(u"CDownloadAdmin::Start::|%s|, m_dwStopping=%d", cachePath.GetString(), m_dwStopping);
    {
        std::lock_guard jobGuard(host->JobLock());
        job->state = 4;
        job->blockTable = m_file.GetBlockTable();
        job->size = static_cast<std::int64_t>(m_file.GetFileLength());
        job->bytesDone = static_cast<std::int64_t>(job->blockTable.CountDone()) * CBlockArrayFile::kBlockSize;
        job->secondsRunning = 0;
    }
    m_startSeconds = GetTickCount64() / 1000;
    for (int i = 0; i < tasks; ++i) {
        const std::int32_t block = m_file.NextPendingBlock();
        if (block == -1)
            break;
        auto task = std::make_shared<CDownloadTask>(10);
        const DWORD taskId = ++m_nextTaskId;
        m_tasks.emplace(taskId, task);
        ++m_running;
        if (!task->Start(shared_from_this(), block)) {
            --m_running;
            m_tasks.erase(taskId);
        }
    }
    if (m_tasks.empty()) {
        // Nothing is pending (every block came before) or no task could start: settled at once.
        const CBlockStatusTable done = m_file.GetBlockTable();
        m_file.Close();
        if (done.CountDone() != done.GetCount())
            return false;
        m_result = TRANSFER_DONE;
        Finish(guard);
    }
    return true;
}

std::uint64_t CDownloadAdmin::CreateDownload(CDownloadJob& job)
{
    COnlineHTTPClient client = TransferClient(job);
    CTCPSocket socket;
    Semaphore cancel(0, 1);
    DebugPrintf(u"CDownloadAdmin::CDownloadAdmin - threadID=%lu, |%s|", ThreadLib::GetCurrentThreadId(),
                job.onlinePath.GetString());
    auto fail = [&]() -> std::uint64_t {
        m_semAdminDone.Signal();
        return 0;
    };
    if (IsStopping())
        return fail();
    COnlineStorageAccessProtocol protocol;
    COTMOutputPayload payload;
    protocol.BuildDownloadRequest(OSAP_CREATEDOWNLOAD, payload, job, m_file, -1);
    CBinaryBlock bytes;
    payload.Serialize(bytes);
    std::vector<std::uint8_t> reply;
    const int result = client.PostBinary(socket, &cancel, kTransferRequestTimeoutMs, bytes.GetData(),
                                         bytes.GetLength(), reply, true);
    socket.Close();
    if (result != COnlineHTTPClient::kOk || IsStopping())
        return fail();
    COTMInputPayload in(reply.data(), reply.size());
    std::int32_t value = 0, size = 0;
    CString blockPayload, packagePath;
    if (!protocol.ParseDownloadReply(in.GetText(), value, blockPayload, packagePath, size) || value == 0 || size <= 0)
        return fail();
    {
        std::lock_guard jobGuard(m_host->JobLock());
        job.servicePackagePath = packagePath;
    }
    return static_cast<std::uint64_t>(size);
}

bool CDownloadAdmin::DownloadTaskDone(const std::shared_ptr<CDownloadTask>& task, std::int32_t result)
{
    std::unique_lock guard(m_lock);
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it) {
        if (it->second == task) {
            m_tasks.erase(it);
            DebugPrintf(u"CDownloadAdmin::DownloadTaskDone::delete pCurrentDownloadTask");
            break;
        }
    }
    m_result = CombineTransferResults(m_result, result);
    if (!m_tasks.empty() || m_finished)
        return false;
    // A block skipped or written short would leave a hole: such a download is a failure.
    const CBlockStatusTable table = m_file.GetBlockTable();
    if (m_result == TRANSFER_DONE && table.CountDone() != table.GetCount())
        m_result = TRANSFER_FAILED;
    m_file.Close();
    Finish(guard);
    return true;
}

struct CDownloadTask::Run : TransferRunBase<CDownloadTask, CDownloadAdmin, CDownloadJob> {
    // 1 written, 0 a failed attempt, any other value the service's block result.
    std::int32_t DownloadBlock(COnlineHTTPClient& client)
    {
        CBlockArrayFile& file = admin->GetBlockFile();
        std::int32_t block;
        {
            std::lock_guard guard(task->m_lock);
            block = task->m_block;
        }
        COnlineStorageAccessProtocol protocol;
        COTMOutputPayload payload;
        CDownloadJob request;
        if (!Snapshot(request))
            return 0;
        protocol.BuildDownloadRequest(OSAP_DOWNLOADBLOCK, payload, request, file, block);
        CBinaryBlock bytes;
        payload.Serialize(bytes);
        std::vector<std::uint8_t> reply;
        std::int32_t result = 0, size = 0;
        CString text, path;
        if (client.PostBinary(*socket, &cancel, kTransferRequestTimeoutMs, bytes.GetData(), bytes.GetLength(), reply,
                              false) != COnlineHTTPClient::kOk) {
            SetSeconds();
            return 0;
        }
        COTMInputPayload in(reply.data(), reply.size());
        if (!protocol.ParseDownloadReply(in.GetText(), result, text, path, size)) {
            SetSeconds();
            return 0;
        }
        if (result != 1 || text.IsEmpty()) {
            SetSeconds();
            return result;
        }
        const auto index = static_cast<std::uint32_t>(block);
        const std::uint32_t blockSize = file.GetBlockSize(index);
        std::vector<std::uint8_t> data = in.GetData().Bytes();
        if (data.empty() && !Base64DecodeToBytes(text.ToUtf8(), data))
            data.clear();
        // Only a whole block is written; a short one counts as a failed attempt.
        if (data.size() < blockSize || !file.WriteBlock(index, data.data(), blockSize)) {
            SetSeconds();
            return 0;
        }
        admin->WithJob([&](CDownloadJob& live, ITransferAdminHost& host) {
            std::uint64_t reported = 0;
            {
                std::lock_guard guard(host.JobLock());
                if (!live.blockTable.IsDone(index)) {
                    reported = blockSize;
                    live.bytesDone += blockSize;
                    live.blockTable.SetDone(index);
                }
            }
            if (reported)
                host.ReportDownloadBytes(reported);
        });
        SetSeconds();
        return 1;
    }

    void RemoveDownload(COnlineHTTPClient& client)
    {
        CDownloadJob request;
        if (!Snapshot(request))
            return;
        COnlineStorageAccessProtocol protocol;
        COTMOutputPayload payload;
        protocol.BuildDownloadRequest(OSAP_REMOVEDOWNLOAD, payload, request, admin->GetBlockFile(), -1);
        CBinaryBlock bytes;
        payload.Serialize(bytes);
        std::vector<std::uint8_t> reply;
        // Over the task's connection; when that is gone (a failure may have closed it) over a new one.
        // The answer is not used: the service's package is only left over when both fail.
        const bool connected = socket->IsConnected() != 0;
        if (client.PostBinary(*socket, &cancel, kTransferRequestTimeoutMs, bytes.GetData(), bytes.GetLength(), reply,
                              !connected) != COnlineHTTPClient::kOk &&
            connected)
            client.PostBinary(*socket, &cancel, kTransferRequestTimeoutMs, bytes.GetData(), bytes.GetLength(), reply,
                              true);
    }

    std::int32_t Body(COnlineHTTPClient& client)
    {
        if (Stopping())
            return TRANSFER_STOPPED;
        std::int32_t connected = Connect(client);
        if (connected != 1)
            return connected;
        int budget = task->m_attempts;
        for (;;) {
            if (Stopping())
                return TRANSFER_STOPPED;
            const std::int32_t r = DownloadBlock(client);
            if (r == 1) {
                std::lock_guard guard(task->m_lock);
                const std::int32_t next = admin->GetBlockFile().NextPendingBlock();
                if (next == -1)
                    return TRANSFER_DONE;
                task->m_block = next;
                budget = task->m_attempts;
                continue;
            }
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
            // Any other block result: the block cannot be had, so the download cannot be whole.
            return TRANSFER_FAILED;
        }
    }

    static DWORD Thread(void* argument)
    {
        std::unique_ptr<std::shared_ptr<CDownloadTask>> holder(
            static_cast<std::shared_ptr<CDownloadTask>*>(argument));
        Run run;
        run.task = *holder;
        {
            std::lock_guard guard(run.task->m_lock);
            run.admin = run.task->m_admin;
            run.socket = run.task->m_socket;
        }
        CDownloadJob job;
        const bool alive = run.Snapshot(job);
        COnlineHTTPClient client = TransferClient(job);
        const std::int32_t result = alive ? run.Body(client) : TRANSFER_STOPPED;
        bool detached;
        {
            std::lock_guard guard(run.task->m_lock);
            detached = run.task->m_detached;
        }
        if (run.admin->LeaveTask() && !detached)
            run.RemoveDownload(client);
        {
            std::lock_guard guard(run.task->m_lock);
            detached = run.task->m_detached;
            run.task->m_dwDownloadTaskThreadID = 0;
            run.task->m_stop = false;
            run.task->m_block = -1;
            run.task->m_admin.reset();
        }
        if (!detached)
            run.admin->DownloadTaskDone(run.task, result);
        DebugPrintf(u"DownloadTaskThreadFunc Exit... - threadID=%lu", ThreadLib::GetCurrentThreadId());
        run.socket->Close();
        return 0;
    }
};

CDownloadTask::CDownloadTask(int attempts) : m_attempts(attempts), m_socket(std::make_shared<CTCPSocket>())
{
}

bool CDownloadTask::Start(const std::shared_ptr<CDownloadAdmin>& admin, std::int32_t block)
{
    ThreadLib::Initialize();
    std::lock_guard guard(m_lock);
    m_admin = admin;
    m_block = block;
    auto* argument = new std::shared_ptr<CDownloadTask>(shared_from_this());
    const DWORD id = ThreadLib::CreateThread(&Run::Thread, argument);
    if (id == 0) {
        delete argument;
        m_admin.reset();
        return false;
    }
    m_dwDownloadTaskThreadID = id;
    ThreadLib::SetThreadName(id, u"DownloadTaskThreadFunc");
    DebugPrintf(u"CDownloadTask::Start - m_dwDownloadTaskThreadID=%lu, |%s| %d", id,
                admin->GetBlockFile().GetFilePath().GetString(), block);
    ThreadLib::ResumeThread(id);
    return true;
}

void CDownloadTask::AskStop()
{
    std::lock_guard guard(m_lock);
    if (m_dwDownloadTaskThreadID) {
        m_stop = true;
        DebugPrintf(u"CDownloadTask::Asked thread to Stop... - m_dwDownloadTaskThreadID=%lu",
                    m_dwDownloadTaskThreadID);
    }
}

void CDownloadTask::HardStop()
{
    std::lock_guard guard(m_lock);
    if (!m_dwDownloadTaskThreadID)
        return;
    DebugPrintf(u"CDownloadTask::HardStop - m_dwDownloadTaskThreadID=%lu, calling thread=%lu",
                m_dwDownloadTaskThreadID, ThreadLib::GetCurrentThreadId());
    m_stop = true;
    m_detached = true;
    m_socket->Shutdown();
    m_dwDownloadTaskThreadID = 0;
    m_block = -1;
}
