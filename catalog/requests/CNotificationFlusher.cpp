/*
 * Runs a timer thread that asks for the handlers afresh at each tick and leaves the queue alone
 * when there are none. Start does nothing while a thread is held, and Stop may be called
 * repeatedly.
 */
#include "catalog/requests/CNotificationFlusher.h"

#include "catalog/requests/CNotification.h"

#include <chrono>

CNotificationFlusher::CNotificationFlusher(HandlersSource handlers, CNotificationQueue* queue)
    : m_handlers(std::move(handlers)), m_queue(queue ? queue : &CNotificationQueue::Global())
{
}

CNotificationFlusher::~CNotificationFlusher()
{
    Stop();
}

void CNotificationFlusher::Start()
{
    std::lock_guard guard(m_lock);
    if (m_thread.joinable())
        return;
    m_stop = false;
    m_thread = std::thread([this] {
        std::unique_lock lock(m_lock);
        while (!m_stop) {
            m_wake.wait_for(lock, std::chrono::milliseconds(100), [&] { return m_stop; });
            if (m_stop)
                break;
            // Handlers run without the lock, so Stop can set its flag meanwhile.
            lock.unlock();
            Tick();
            lock.lock();
        }
    });
}

void CNotificationFlusher::Stop()
{
    std::thread thread;
    {
        std::lock_guard guard(m_lock);
        m_stop = true;
        // The join must happen outside the lock, which the thread needs to see m_stop.
        thread.swap(m_thread);
    }
    m_wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void CNotificationFlusher::Tick()
{
    CNotificationHandlers* handlers = m_handlers ? m_handlers() : nullptr;
    if (handlers && m_queue->GetDelayUntilDue() == 0)
        m_queue->Deliver(handlers);
}
