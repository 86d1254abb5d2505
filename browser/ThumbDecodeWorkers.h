#pragma once
// The threads a file list's fetcher hands its thumbnails to. They live as long as the list, so a
// folder of pictures costs no thread start per picture, and each keeps the parallel pixel loops of
// its decodes to itself: with every core decoding a picture of its own, a team of threads per
// decode would only crowd the processors and the memory.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class ThumbDecodeWorkers {
public:
    /// Threads are started at the first job; at least one.
    explicit ThumbDecodeWorkers(int threads);
    ~ThumbDecodeWorkers();
    ThumbDecodeWorkers(const ThumbDecodeWorkers&) = delete;
    ThumbDecodeWorkers& operator=(const ThumbDecodeWorkers&) = delete;

    /// The width the program's lists run with.
    static int DefaultWidth();
    int Width() const { return m_width; }

    /// Queues the job once fewer than Width() jobs are queued or running, so the caller walks no
    /// further ahead than the threads decode. A job for a key already queued or running is left
    /// out: that one does the work. False (the job dropped) once stopping.
    bool Submit(std::int32_t key, std::function<void()> job);
    /// Returns once no job is queued or running.
    void WaitIdle();
    bool IsIdle();
    /// Drops the jobs not started yet, waits for the running ones and ends the threads. Submit
    /// refuses from then on.
    void Stop();

private:
    void Run();

    const int m_width;
    std::mutex m_lock;
    std::condition_variable m_work;
    std::condition_variable m_room;
    struct Job {
        std::int32_t key = 0;
        std::function<void()> work;
    };
    std::deque<Job> m_jobs;
    std::multiset<std::int32_t> m_keys; // of the jobs queued or running
    std::size_t m_running = 0;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};
