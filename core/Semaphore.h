#pragma once
// The thin semaphore wrapper that the observer lists, the tuple tables and the thread pools
// use as their lock and wake-up primitive.

#include "platform/base/WinTypes.h"

class Semaphore {
public:
    /// A binary semaphore that starts taken: owners that need it free signal it once.
    Semaphore() : Semaphore(0, 1) {}
    Semaphore(LONG initialCount, LONG maximumCount);
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;
    /// Closes the handle unless CloseHeldHandle did already.
    ~Semaphore() { Close(); }

    /// Waits without time-out; true when acquired.
    bool Wait();
    /// True when acquired within the time; false on time-out or failure.
    bool WaitFor(DWORD milliseconds);
    /// Releases one count; false when the count is already at its maximum.
    bool Signal();

    HANDLE GetHandle() const { return m_handle; }
    LONG GetInitialCount() const { return m_initialCount; }
    LONG GetMaximumCount() const { return m_maximumCount; }
    void Close();

private:
    HANDLE m_handle = nullptr;
    LONG m_initialCount;
    LONG m_maximumCount;
};

/// Closes the handle an object holds (semaphores; the explicit close their owners make).
inline void CloseHeldHandle(Semaphore& semaphore)
{
    semaphore.Close();
}
