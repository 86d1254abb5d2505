/*
 * Runs thumbnail jobs on a small set of threads made at the first Submit. Submit blocks its caller
 * while the width is used up, Run takes jobs in order of arrival, and Stop empties the queue and
 * joins. One mutex guards the queue, the keys and the running count; m_work wakes threads for
 * jobs, m_room wakes those waiting for jobs to end.
 */
#include "browser/ThumbDecodeWorkers.h"

#include "core/DebugPrint.h"
#include "imaging/OneThreadScope.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>

ThumbDecodeWorkers::ThumbDecodeWorkers(int threads) : m_width(std::max(1, threads)) {}

ThumbDecodeWorkers::~ThumbDecodeWorkers() { Stop(); }

int ThumbDecodeWorkers::DefaultWidth()
{
    // One in the program: on a folder the scanner has not stored yet, several threads side by side
    // ask the catalogue for thumbnails it does not hold, beside the scanner's writes, and the first
    // screen of thumbnails came later than with one.
    return 1;
}

bool ThumbDecodeWorkers::Submit(std::int32_t key, std::function<void()> job)
{
    std::unique_lock lock(m_lock);
    if (m_stopping)
        return false;
    if (m_threads.empty()) {
        for (int i = 0; i < m_width; ++i) {
            try {
                m_threads.emplace_back(&ThumbDecodeWorkers::Run, this);
            } catch (const std::system_error&) {
                break; // the threads made so far do the work
            }
        }
        if (m_threads.empty()) {
            DebugPrintf(u"file list: no thumbnail decode thread could be made\n");
            // With no thread to hand it to, the caller does the job itself, outside the lock.
            lock.unlock();
            job();
            return true;
        }
    }
    if (m_keys.count(key) != 0)
        return true;
    // Queued and running jobs count together: at width 2, one of each already makes the caller
    // wait.
    m_room.wait(lock, [this] { return m_stopping || m_jobs.size() + m_running < static_cast<std::size_t>(m_width); });
    if (m_stopping)
        return false;
    // The wait gave up the lock, so another caller may have queued this key meanwhile.
    if (m_keys.count(key) != 0)
        return true;
    m_keys.insert(key);
    m_jobs.push_back(Job{key, std::move(job)});
    m_work.notify_one();
    return true;
}

void ThumbDecodeWorkers::WaitIdle()
{
    std::unique_lock lock(m_lock);
    m_room.wait(lock, [this] { return m_jobs.empty() && m_running == 0; });
}

bool ThumbDecodeWorkers::IsIdle()
{
    std::lock_guard lock(m_lock);
    return m_jobs.empty() && m_running == 0;
}

void ThumbDecodeWorkers::Stop()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_lock);
        m_stopping = true;
        // Only jobs not started lose their keys here; Run erases the key of a running one.
        for (const Job& job : m_jobs)
            m_keys.erase(m_keys.find(job.key));
        m_jobs.clear();
        // The threads are joined without the lock, which Run needs in order to finish. A second
        // Stop finds none left to join.
        threads.swap(m_threads);
    }
    m_work.notify_all();
    m_room.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

void ThumbDecodeWorkers::Run()
{
    ::pthread_setname_np(::pthread_self(), "ThumbDecode");
    const OneThreadScope oneThread;
    std::unique_lock lock(m_lock);
    for (;;) {
        m_work.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty())
            return; // stopping
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        ++m_running;
        lock.unlock();
        try {
            job.work();
        } catch (...) {
            DebugPrintf(u"file list: a thumbnail decode failed unexpectedly\n");
        }
        // Frees what the job captured while unlocked and before it counts as finished, so WaitIdle
        // returns only after that.
        job.work = nullptr;
        lock.lock();
        m_keys.erase(m_keys.find(job.key));
        --m_running;
        // Submit and WaitIdle wait here for different conditions, so all are woken.
        m_room.notify_all();
    }
}
