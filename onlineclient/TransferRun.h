#pragma once
// What the upload and download tasks share: the connection to the upload host and the job's request
// target, and the job's progress fields written under the host's job lock.

#include "onlineclient/COnlineHTTPClient.h"
#include "onlineclient/CTCPSocket.h"
#include "onlineclient/TransferHost.h"
#include "onlineclient/OnlineHosts.h"
#include "onlineclient/OnlineRecords.h"

#include "core/Semaphore.h"

#include <memory>
#include <mutex>
#include <string>

inline CString TransferTarget(std::int32_t sessionId)
{
    return CString(u"/client/otm.php?osap=2-0-0&sid=") + CString(std::to_string(sessionId).c_str());
}

inline COnlineHTTPClient TransferClient(const TransferJobBase& job)
{
    CString host;
    int port = COnlineHTTPClient::DefaultPort();
    SplitHostPort(job.host, port, host, port);
    return COnlineHTTPClient(host, port, TransferTarget(job.sessionId), job.sessionSecret);
}

/// The part of a task's thread state that uploads and downloads share: the task, its administration
/// and connection, and the calls that read the stop flag, connect and touch the job under its lock.
/// Task grants it friendship for m_lock, m_stop and m_attempts.
template <class Task, class Admin, class Job> struct TransferRunBase {
    std::shared_ptr<Task> task;
    std::shared_ptr<Admin> admin;
    std::shared_ptr<CTCPSocket> socket;
    Semaphore cancel{0, 1};

    bool Stopping() const
    {
        std::lock_guard guard(task->m_lock);
        return task->m_stop;
    }

    // 1 connected, -1 stopped, -3 no connection.
    std::int32_t Connect(COnlineHTTPClient& client)
    {
        for (int i = 0; i < task->m_attempts; ++i) {
            if (Stopping())
                return TRANSFER_STOPPED;
            if (client.Connect(*socket, &cancel, kTransferConnectTimeoutMs) == COnlineHTTPClient::kOk)
                return 1;
        }
        return Stopping() ? TRANSFER_STOPPED : TRANSFER_NO_CONNECTION;
    }

    void SetSeconds()
    {
        const auto seconds = static_cast<std::int32_t>(admin->SecondsSinceStart());
        admin->WithJob([&](Job& job, ITransferAdminHost& host) {
            std::lock_guard guard(host.JobLock());
            job.secondsRunning = seconds;
        });
    }

    bool Snapshot(Job& copy)
    {
        return admin->WithJob([&](Job& job, ITransferAdminHost& host) {
            std::lock_guard guard(host.JobLock());
            copy = job;
        });
    }
};
