#pragma once
// What the upload and download administrations share: the tasks and the job under their locks, the
// stop that asks the tasks and hard-stops what is left, and the end that hands the job back to its
// host. Derived gives TaskDone(task, result), NotifyHostDone(result), and its names for the log
// (kLogName, kKind, kStartingName).

#include "onlineclient/CBlockArrayFile.h"
#include "onlineclient/TransferHost.h"

#include "core/DebugPrint.h"
#include "core/Semaphore.h"
#include "platform/kernel/Timing.h"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

/// After a stop that waited in vain: hard-stops each task still listed and reports it ended, one at a
/// time, taking the first under the administration's lock so that a task ending on its own meanwhile
/// is not stopped twice.
template <class Task, class Done>
void HardStopRemainingTasks(std::mutex& lock, const std::map<DWORD, std::shared_ptr<Task>>& tasks, Done done)
{
    for (;;) {
        std::shared_ptr<Task> task;
        {
            std::lock_guard guard(lock);
            if (tasks.empty())
                break;
            task = tasks.begin()->second;
        }
        task->HardStop();
        done(task, TRANSFER_HARD_STOPPED);
    }
}

template <class Derived, class Task, class Job>
class TransferAdmin : public std::enable_shared_from_this<Derived> {
public:
    TransferAdmin() = default;
    TransferAdmin(const TransferAdmin&) = delete;
    TransferAdmin& operator=(const TransferAdmin&) = delete;

    Job* GetJob() const { return m_job; }
    CBlockArrayFile& GetBlockFile() { return m_file; }
    ITransferAdminHost* GetHost() const { return m_host; }

    std::uint64_t SecondsSinceStart() const
    {
        std::lock_guard guard(m_lock);
        return GetTickCount64() / 1000 - m_startSeconds;
    }

    /// The start failed and the engine hands the job back itself: a stopper holding this
    /// administration meanwhile must not reach the job again.
    void Abandon()
    {
        {
            std::lock_guard guard(m_lock);
            m_finished = true;
            m_hostTold = true;
        }
        std::lock_guard gate(m_jobGate);
        m_jobGone = true;
    }

    bool IsStopping() const
    {
        std::lock_guard guard(m_lock);
        return m_dwStopping != 0;
    }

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

    /// Asks the tasks to stop and waits (0: without limit); tasks still running then are hard-stopped.
    int Stop(std::uint32_t milliseconds)
    {
        std::vector<std::shared_ptr<Task>> tasks;
        {
            std::unique_lock guard(m_lock);
            if (!m_host)
                return 1;
            if (m_finished) {
                // An end under way still tells the host, which the stopper may let go next.
                m_hostToldChanged.wait(guard, [this] { return m_hostTold; });
                return 1;
            }
            std::int32_t state;
            {
                std::lock_guard jobGuard(m_host->JobLock());
                state = m_job ? m_job->state : -1;
            }
            if (state == 3) {
                m_dwStopping = 1;
                DebugPrintf(u"%s::Stop::%s--|%s|", Derived::kLogName, Derived::kStartingName,
                            m_job->onlinePath.GetString());
                return 1;
            }
            for (auto& [id, task] : m_tasks)
                tasks.push_back(task);
            DebugPrintf(u"%s::Stop::dwTotal=%d, |%s|", Derived::kLogName, static_cast<int>(tasks.size()),
                        m_job ? m_job->onlinePath.GetString() : u"");
        }
        for (auto& task : tasks)
            task->AskStop();
        if (tasks.empty())
            return 1;
        const bool done = milliseconds == 0 ? m_semAdminDone.Wait() : m_semAdminDone.WaitFor(milliseconds);
        DebugPrintf(u"%s::Stop::m_sem%sAdminDone.Wait=%lu, dwRet=%d", Derived::kLogName, Derived::kKind,
                    milliseconds, done ? 0 : 1);
        if (done)
            return 1;
        HardStopRemainingTasks(m_lock, m_tasks, [this](const std::shared_ptr<Task>& task, std::int32_t result) {
            static_cast<Derived*>(this)->TaskDone(task, result);
        });
        return 1;
    }

protected:
    ~TransferAdmin() = default;

    /// The administration has ended: the job goes back to its host, with the lock given up first.
    void Finish(std::unique_lock<std::mutex>& guard)
    {
        m_finished = true;
        const std::int32_t result = m_result;
        const double seconds = static_cast<double>(GetTickCount64() - m_startTick) / 1000.0;
        const std::shared_ptr<Derived> self = this->shared_from_this();
        guard.unlock();
        {
            std::lock_guard gate(m_jobGate);
            m_jobGone = true;
        }
        const double rate = seconds > 0 ? static_cast<double>(m_job->size) / 1000.0 / seconds : 0.0;
        DebugPrintf(u"%s::|%s|, result=%X, rate=%4.2f kBps (=%4.2f Mbps), time=%4.2f seconds", Derived::kLogName,
                    m_job->onlinePath.GetString(), result, rate, rate * 8 / 1000, seconds);
        if (m_host)
            static_cast<Derived*>(this)->NotifyHostDone(result);
        {
            std::lock_guard told(m_lock);
            m_hostTold = true;
        }
        m_hostToldChanged.notify_all();
        // Only now: a stopper waiting for this may let the engine go.
        m_semAdminDone.Signal();
    }

    mutable std::mutex m_lock;
    std::uint64_t m_startSeconds = 0;
    std::map<DWORD, std::shared_ptr<Task>> m_tasks;
    DWORD m_nextTaskId = 0;
    CBlockArrayFile m_file;
    Job* m_job = nullptr;
    Semaphore m_semAdminDone{0, 1};
    ITransferAdminHost* m_host = nullptr;
    std::int32_t m_result = TRANSFER_DONE;
    std::int32_t m_dwStopping = 0;
    std::uint64_t m_startTick = 0;
    bool m_finished = false;
    /// The host has had the end (or the engine took the job back itself).
    bool m_hostTold = false;
    std::condition_variable m_hostToldChanged;
    std::mutex m_jobGate;
    bool m_jobGone = false;
};
