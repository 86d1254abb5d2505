/*
 * Runs a worker thread that sleeps on two events, one signalled by the registry and one by Stop,
 * and answers a registry signal with a callback on that same thread. Start hands its settings to
 * the worker through the member fields, then waits for the first attempt at arming. Stop joins the
 * thread before it closes the events, after which the monitor can be started again.
 */
#include "core/RegKeyMonitor.h"

#include "core/EventLog.h"

#include "platform/base/Text.h"
#include "platform/kernel/Synch.h"
#include "platform/kernel/Thread.h"
#include "platform/registry/Registry.h"

#include <exception>
#include <string>

RegKeyMonitor::~RegKeyMonitor()
{
    Stop();
}

BOOL RegKeyMonitor::Start(HKEY root, const char16_t* path, Callback callback, void* userData)
{
    if (!root || !path || m_thread)
        return FALSE;
    const std::u16string text(path);
    // The terminator needs a place too, so 259 units is the longest path accepted and 260 is
    // refused.
    if (text.size() >= std::size(m_path))
        return FALSE;
    text.copy(m_path, text.size());
    m_path[text.size()] = u'\0';
    m_root = root;
    m_callback = callback;
    m_userData = userData;
    m_stop = 0;
    m_stopEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!m_stopEvent)
        return FALSE;
    m_armedEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_armedEvent) {
        CloseHandle(m_stopEvent);
        m_stopEvent = nullptr;
        return FALSE;
    }
    // Run reads the root, path, callback and events without a lock, so all of them are set before
    // the thread exists.
    m_thread = CreateThread(nullptr, 0, &RegKeyMonitor::ThreadProc, this, 0, nullptr);
    if (!m_thread) {
        CloseHandle(m_stopEvent);
        m_stopEvent = nullptr;
        CloseHandle(m_armedEvent);
        m_armedEvent = nullptr;
        return FALSE;
    }
    // A change made as soon as Start returns must not slip past a watch not yet armed.
    WaitForSingleObject(m_armedEvent, kArmWaitMilliseconds);
    return TRUE;
}

void RegKeyMonitor::Stop()
{
    if (!m_thread)
        return;
    // The flag goes first: on the stop event Run leaves its loop only when it also sees the flag
    // as 1.
    m_stop = 1;
    SetEvent(m_stopEvent);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    m_thread = nullptr;
    CloseHandle(m_stopEvent);
    m_stopEvent = nullptr;
    CloseHandle(m_armedEvent);
    m_armedEvent = nullptr;
}

DWORD RegKeyMonitor::ThreadProc(void* monitor)
{
    return static_cast<RegKeyMonitor*>(monitor)->Run();
}

DWORD RegKeyMonitor::Run()
{
    HANDLE changed = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!changed) {
        // Start is waiting on this event; without the signal a failure here would cost it the full
        // timeout.
        SetEvent(m_armedEvent);
        return 0;
    }
    HKEY key = nullptr;
    const auto arm = [&] {
        // One registration reports one change, so the key is closed after a wake-up and opened
        // again here. An open key means the watch is already armed, and a repeated call does
        // nothing.
        if (!key && RegOpenKeyExW(m_root, m_path, 0, KEY_NOTIFY, &key) == ERROR_SUCCESS) {
            if (RegNotifyChangeKeyValue(key, TRUE, REG_NOTIFY_CHANGE_NAME | REG_NOTIFY_CHANGE_LAST_SET, changed,
                                        TRUE) != ERROR_SUCCESS) {
                RegCloseKey(key);
                key = nullptr;
            }
        }
    };
    arm();
    SetEvent(m_armedEvent);
    for (;;) {
        arm();
        const HANDLE events[] = {changed, m_stopEvent};
        const DWORD woken = WaitForMultipleObjects(2, events, FALSE, INFINITE);
        // With both events set the change wins, being first in the array, so Stop may still wait
        // for one more callback.
        if (woken == WAIT_OBJECT_0) {
            if (key) {
                RegCloseKey(key);
                key = nullptr;
            }
            // Watch again before the callback reads, so a change made while it runs (one it
            // may have let another process make) raises a call of its own.
            arm();
            // A callback that throws is reported; the watch goes on.
            try {
                if (m_callback)
                    m_callback(m_userData);
            } catch (const std::exception& error) {
                orquil::core::ReportEvent(u"RegKeyMonitor", EVENTLOG_ERROR_TYPE,
                                          u"RegKeyMonitor callback failed: " + orquil::text::Utf8ToUtf16(error.what()));
            } catch (...) {
                orquil::core::ReportEvent(u"RegKeyMonitor", EVENTLOG_ERROR_TYPE, u"RegKeyMonitor callback failed");
            }
            continue;
        }
        if (m_stop.load() == 1 || woken != WAIT_OBJECT_0 + 1)
            break;
        if (key) {
            RegCloseKey(key);
            key = nullptr;
        }
    }
    if (key)
        RegCloseKey(key);
    CloseHandle(changed);
    return 0;
}
