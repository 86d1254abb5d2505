/*
 * Runs one worker thread per watch, which sleeps until the folder changes or the stop event is
 * set, and posts a message to the window for a change. Start and the worker share a Watch record,
 * and its ready event holds Start back until the notification is in place. Stop takes the record
 * away, signals the worker, joins it and closes the events.
 */
#include "standalone/viewer/FolderWatcher.h"

#include "core/ThreadLib.h"
#include "platform/base/Text.h"
#include "platform/kernel/ChangeNotification.h"
#include "platform/kernel/Synch.h"
#include "platform/window/WindowFunctions.h"

#include <filesystem>

namespace orquil::standalone {

// Filled in before ResumeThread lets the worker run and not changed afterwards, so the worker
// reads it without the lock.
struct FolderWatcher::Watch {
    std::u16string folder;
    HWND window = nullptr;
    HANDLE stop = nullptr;
    HANDLE ready = nullptr; // the notification is set up (or failed)
    DWORD thread = 0;
};

namespace {

DWORD WatchThread(void* data)
{
    // The worker holds its own reference: the record outlives any Stop that gives up on it.
    std::unique_ptr<std::shared_ptr<FolderWatcher::Watch>> hold(static_cast<std::shared_ptr<FolderWatcher::Watch>*>(data));
    FolderWatcher::Watch& watch = **hold;
    HANDLE change = FindFirstChangeNotificationW(watch.folder.c_str(), FALSE,
                                                 FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                                     FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                                     FILE_NOTIFY_CHANGE_LAST_WRITE);
    // Set on failure too, or Start would sit out its full 30 seconds.
    SetEvent(watch.ready);
    if (change == INVALID_HANDLE_VALUE || !change) {
        // A folder that cannot be watched (gone already): the window looks once more.
        PostMessageW(watch.window, WM_FOLDER_CHANGED, 0, 0);
        return 0;
    }
    const HANDLE handles[2] = {change, watch.stop};
    for (;;) {
        const DWORD woken = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
        // Index 0 is the change; the stop event or a failed wait ends the loop.
        if (woken != WAIT_OBJECT_0)
            break;
        // Posted before the folder is checked, so its disappearance is reported as well.
        PostMessageW(watch.window, WM_FOLDER_CHANGED, 0, 0);
        std::error_code error;
        if (!std::filesystem::is_directory(std::filesystem::path(text::Utf16ToUtf8(watch.folder)), error) ||
            !FindNextChangeNotification(change))
            break;
    }
    FindCloseChangeNotification(change);
    return 1;
}

} // namespace

void FolderWatcher::Start(const std::u16string& folder, HWND window)
{
    if (folder.empty())
        return;
    std::lock_guard lock(m_lock);
    if (m_watch)
        return;
    auto watch = std::make_shared<Watch>();
    watch->folder = folder;
    watch->window = window;
    watch->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    watch->ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Carries a reference through the void pointer. The worker frees it; if no thread was created,
    // Start must.
    auto* hold = new std::shared_ptr<Watch>(watch);
    watch->thread = ThreadLib::CreateThread(&WatchThread, hold, 1);
    if (!watch->thread) {
        delete hold;
        CloseHandle(watch->stop);
        CloseHandle(watch->ready);
        return;
    }
    ThreadLib::SetThreadPriority(watch->thread, 2);
    ThreadLib::ResumeThread(watch->thread);
    // A change made right after the start is seen: the watch is in place when Start returns.
    WaitForSingleObject(watch->ready, 30000);
    m_watch = std::move(watch);
}

void FolderWatcher::Stop()
{
    std::shared_ptr<Watch> watch;
    {
        std::lock_guard lock(m_lock);
        // Taken out under the lock but joined outside it, so IsWatching need not wait for the
        // worker and a second Stop finds nothing to do.
        watch = std::move(m_watch);
    }
    if (!watch)
        return;
    SetEvent(watch->stop);
    ThreadLib::JoinThread(watch->thread, INFINITE);
    // The worker waits on these events, so they are closed only after the join.
    CloseHandle(watch->stop);
    CloseHandle(watch->ready);
}

// Stays true until Stop, even if the worker has already ended because the folder went away; Start
// does nothing until then.
bool FolderWatcher::IsWatching()
{
    std::lock_guard lock(m_lock);
    return m_watch != nullptr;
}

} // namespace orquil::standalone
