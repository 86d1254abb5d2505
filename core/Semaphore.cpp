/*
 * Wraps a kernel semaphore so that waiting or signalling returns false, without a system call,
 * when creation failed or Close has run.
 */
#include "core/Semaphore.h"

#include "platform/kernel/Synch.h"

Semaphore::Semaphore(LONG initialCount, LONG maximumCount)
    : m_handle(CreateSemaphoreW(nullptr, initialCount, maximumCount, nullptr)), m_initialCount(initialCount),
      m_maximumCount(maximumCount)
{
}

bool Semaphore::Wait()
{
    return WaitFor(INFINITE);
}

bool Semaphore::WaitFor(DWORD milliseconds)
{
    return m_handle && WaitForSingleObject(m_handle, milliseconds) == WAIT_OBJECT_0;
}

bool Semaphore::Signal()
{
    return m_handle && ReleaseSemaphore(m_handle, 1, nullptr);
}

void Semaphore::Close()
{
    // Clearing the handle lets the destructor run after an explicit Close.
    if (m_handle) {
        CloseHandle(m_handle);
        m_handle = nullptr;
    }
}
