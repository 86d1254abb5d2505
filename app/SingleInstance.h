#pragma once
// One instance of the main program per user: a second instance writes its command line as a
// request under the program key's "Kelm" sub-key and ends; the first reads it on a monitor
// thread, holds it until its start-up is complete and then hands it to its tray window.

#include "shell/services/ShellConstants.h"
#include "core/RegKeyMonitor.h"

#include "platform/base/WinTypes.h"

#include <atomic>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

inline constexpr const char16_t* kInstanceMutexName = u"OrquilVantor70-Instance";
inline constexpr const char16_t* kWriteSemaphoreName = u"OrquilVantor70-AllowWrite";

class SingleInstanceState {
public:
    SingleInstanceState() = default;
    ~SingleInstanceState();
    SingleInstanceState(const SingleInstanceState&) = delete;
    SingleInstanceState& operator=(const SingleInstanceState&) = delete;

    /// Decides whether this process is the first instance. A second one writes
    /// "[cmd-line(<line>)]" (when the running one lets it within 5 s) and answers false. When the
    /// hand-over cannot be made (the instance lock or the running one's semaphore cannot be
    /// opened, or it does not answer in time) the user is told why, and this one answers true and
    /// runs on its own, taking no requests of others.
    bool Check(const std::u16string& programKey, std::u16string_view commandLine);
    bool IsFirstInstance() const { return m_firstInstance.load() != 0; }

    /// The window that receives requests once start-up is complete.
    void SetTrayWindow(HWND tray) { m_tray.store(tray); }
    /// Start-up is complete: later requests go to the tray window. Answers the requests that
    /// came meanwhile, in the order they were read.
    std::vector<std::u16string> MarkReadyAndTakeQueue();

    /// Requests read and held until start-up completes.
    std::size_t QueuedCount()
    {
        std::lock_guard lock(m_queueLock);
        return m_queue.size();
    }

    void SetForwardingBlocked(bool blocked) { m_busy.store(blocked ? 1 : 0); }
    bool IsForwardingBlocked() const { return m_busy.load() != 0; }

    /// Stops the monitor and closes the objects. Requests still queued are dropped (their
    /// services are going away) and answered so the caller can log them.
    std::vector<std::u16string> Stop();

    /// The monitor's call-back (monitor thread).
    static void ReadForwardedRequests(void* state);

private:
    void ReadRequests();

    HANDLE m_instanceMutex = nullptr;
    HANDLE m_writeSemaphore = nullptr;
    HANDLE m_readyEvent = nullptr;
    std::atomic<int> m_firstInstance{0};
    std::atomic<int> m_busy{0};
    std::u16string m_keyPath;
    RegKeyMonitor m_monitor;
    std::mutex m_queueLock; // the ready test and the queue change together
    bool m_ready = false;
    std::deque<std::u16string> m_queue;
    std::atomic<HWND> m_tray{nullptr};
};

/// The process's one record.
SingleInstanceState& GetSingleInstanceState();
bool IsFirstInstance();
/// Long operations of the Manage frame and the viewer set it while they run.
void SetForwardingBlocked(bool blocked);
