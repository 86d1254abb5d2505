#pragma once
// Watches one registry key, with its whole subtree, on a thread of its own and calls its
// owner's function each time a value is set or a sub-key is added or removed, by this or any
// other process. The watch is armed when Start returns, and armed again before each call, so a
// change made while the callback runs raises one more call; several changes may raise one call
// between them: the callback reads the whole current state of the key each time.

#include "platform/base/WinTypes.h"

#include <atomic>

class RegKeyMonitor {
public:
    using Callback = void (*)(void* userData);

    RegKeyMonitor() = default;
    RegKeyMonitor(const RegKeyMonitor&) = delete;
    RegKeyMonitor& operator=(const RegKeyMonitor&) = delete;
    /// Stops a monitor that is still running, so that its thread never outlives it.
    virtual ~RegKeyMonitor();

    /// FALSE when root or path is missing or the thread cannot start.
    BOOL Start(HKEY root, const char16_t* path, Callback callback, void* userData);
    /// Ends the thread and waits for it; never call it from the callback.
    void Stop();
    bool IsRunning() const { return m_thread != nullptr; }

private:
    static constexpr DWORD kArmWaitMilliseconds = 5000;

    static DWORD ThreadProc(void* monitor);
    DWORD Run();

    HANDLE m_thread = nullptr;
    HANDLE m_stopEvent = nullptr;
    HANDLE m_armedEvent = nullptr;
    std::atomic<DWORD> m_stop{0};
    HKEY m_root = nullptr;
    char16_t m_path[260] = {};
    Callback m_callback = nullptr;
    void* m_userData = nullptr;
};
