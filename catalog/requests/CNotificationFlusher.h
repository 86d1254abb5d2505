#pragma once
// Delivers change notifications that wait behind the 500 ms pacing when no later catalogue
// operation comes to deliver them: a timer thread looks at the queue and hands what is due to
// the registered handlers.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class CNotificationHandlers;
class CNotificationQueue;

class CNotificationFlusher {
public:
    using HandlersSource = std::function<CNotificationHandlers*()>;

    /// Queue null means the program's queue.
    explicit CNotificationFlusher(HandlersSource handlers, CNotificationQueue* queue = nullptr);
    ~CNotificationFlusher();
    CNotificationFlusher(const CNotificationFlusher&) = delete;
    CNotificationFlusher& operator=(const CNotificationFlusher&) = delete;

    void Start();
    void Stop();
    /// Delivers what is due now (the timer thread calls it every 100 ms).
    void Tick();

private:
    HandlersSource m_handlers;
    CNotificationQueue* m_queue;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_thread;
};
