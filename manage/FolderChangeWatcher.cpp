#include "manage/FolderChangeWatcher.h"

#include "core/ThreadLib.h"
#include "platform/base/Text.h"
#include "platform/kernel/ChangeNotification.h"
#include "platform/window/WindowFunctions.h"

#include <sys/stat.h>

#include <algorithm>

struct FolderChangeWatcher::FolderWatch {
    std::u16string path;
    HANDLE notification = INVALID_HANDLE_VALUE;
    HANDLE stop = nullptr;
    HANDLE finished = nullptr;
    HWND window = nullptr;
    DWORD threadId = 0;
    FolderChangeWatcher* owner = nullptr;
};

namespace {

constexpr DWORD kWatchedChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                  FILE_NOTIFY_CHANGE_ATTRIBUTES | FILE_NOTIFY_CHANGE_SIZE |
                                  FILE_NOTIFY_CHANGE_LAST_WRITE;
constexpr int kBelowNormal = 1;
constexpr int kAboveNormal = 3;

bool FolderExists(const std::u16string& path)
{
    struct stat info {};
    return ::stat(orquil::text::Utf16ToUtf8(path).c_str(), &info) == 0;
}

} // namespace

FolderChangeWatcher::FolderChangeWatcher(Poster poster) : m_poster(std::move(poster))
{
    if (!m_poster)
        m_poster = [](HWND window, std::unique_ptr<FolderChangeNotice> notice) {
            orquil::window::PostOwnedMessage(window, kNoticeMessage, 0, std::move(notice));
        };
    InitializeCriticalSection(&m_lock);
    // Opens the thread library for the calling thread when nobody did yet (it is idempotent).
    ThreadLib::Initialize();
}

FolderChangeWatcher::~FolderChangeWatcher()
{
    Shutdown();
    DeleteCriticalSection(&m_lock);
}

void FolderChangeWatcher::StopLocked(FolderWatch& watch)
{
    ThreadLib::SetThreadPriority(watch.threadId, kAboveNormal);
    SetEvent(watch.stop);
}

void FolderChangeWatcher::ForgetEndedWorkers()
{
    auto ended = std::remove_if(m_finished.begin(), m_finished.end(), [](HANDLE finished) {
        if (WaitForSingleObject(finished, 0) != WAIT_OBJECT_0)
            return false;
        CloseHandle(finished);
        return true;
    });
    m_finished.erase(ended, m_finished.end());
}

void FolderChangeWatcher::StartWatching(const std::vector<std::u16string>& paths, HWND window, bool resume)
{
    for (const std::u16string& path : paths) {
        if (path.empty())
            continue;
        EnterCriticalSection(&m_lock);
        if (m_shutDown) {
            LeaveCriticalSection(&m_lock);
            return;
        }
        ForgetEndedWorkers();
        if (auto paused = m_paused.find(path); paused != m_paused.end()) {
            if (resume) {
                const bool stoppedSince = paused->second == 1;
                m_paused.erase(paused);
                if (stoppedSince) {
                    LeaveCriticalSection(&m_lock);
                    continue;
                }
            } else if (paused->second == 0) {
                paused->second = 1;
            }
        }
        // A second worker on the same folder could never be stopped: the old one goes first.
        if (auto running = m_active.find(path); running != m_active.end()) {
            StopLocked(*running->second);
            m_active.erase(running);
        }
        // Armed before the worker runs, so that no change after the start goes unseen; a folder
        // that cannot be watched gets no worker and no entry.
        HANDLE notification = FindFirstChangeNotificationW(path.c_str(), FALSE, kWatchedChanges);
        if (notification == INVALID_HANDLE_VALUE) {
            LeaveCriticalSection(&m_lock);
            continue;
        }
        auto watch = std::make_unique<FolderWatch>();
        watch->path = path;
        watch->notification = notification;
        watch->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        watch->finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        watch->window = window;
        watch->owner = this;
        HANDLE finished = watch->finished;
        const DWORD id = watch->stop && watch->finished ? ThreadLib::CreateThread(&WatchFolder, watch.get()) : 0;
        if (id == 0) {
            FindCloseChangeNotification(notification);
            if (watch->stop)
                CloseHandle(watch->stop);
            if (watch->finished)
                CloseHandle(watch->finished);
            LeaveCriticalSection(&m_lock);
            continue;
        }
        watch->threadId = id;
        FolderWatch* started = watch.release();
        m_active[path] = started;
        m_finished.push_back(finished);
        ThreadLib::SetThreadPriority(id, kBelowNormal);
        ThreadLib::ResumeThread(id);
        LeaveCriticalSection(&m_lock);
    }
}

BOOL FolderChangeWatcher::StopWatching(const std::vector<std::u16string>& paths, bool pause)
{
    if (paths.empty())
        return FALSE;
    bool stopped = false;
    EnterCriticalSection(&m_lock);
    for (const std::u16string& path : paths) {
        bool stoppedThis = false;
        if (auto running = m_active.find(path); running != m_active.end()) {
            StopLocked(*running->second);
            m_active.erase(running);
            stoppedThis = true;
        }
        if (pause) {
            if (stoppedThis)
                m_paused[path] = 0;
            stopped = stopped || stoppedThis;
        } else if (auto paused = m_paused.find(path); paused != m_paused.end() && paused->second == 0) {
            paused->second = 1;
        }
    }
    LeaveCriticalSection(&m_lock);
    return pause && stopped ? TRUE : FALSE;
}

void FolderChangeWatcher::Shutdown()
{
    EnterCriticalSection(&m_lock);
    m_shutDown = true;
    for (auto& [path, watch] : m_active)
        StopLocked(*watch);
    m_active.clear();
    m_paused.clear();
    std::vector<HANDLE> finished;
    finished.swap(m_finished);
    LeaveCriticalSection(&m_lock);
    // One at a time: there may be more workers than one wait can take.
    for (HANDLE event : finished) {
        WaitForSingleObject(event, INFINITE);
        CloseHandle(event);
    }
}

bool FolderChangeWatcher::IsWatching(const std::u16string& path) const
{
    EnterCriticalSection(&m_lock);
    const bool watching = m_active.count(path) != 0;
    LeaveCriticalSection(&m_lock);
    return watching;
}

std::vector<std::u16string> FolderChangeWatcher::GetWatchedPaths() const
{
    EnterCriticalSection(&m_lock);
    std::vector<std::u16string> paths;
    for (const auto& entry : m_active)
        paths.push_back(entry.first);
    LeaveCriticalSection(&m_lock);
    std::sort(paths.begin(), paths.end());
    return paths;
}

int FolderChangeWatcher::GetPauseState(const std::u16string& path) const
{
    EnterCriticalSection(&m_lock);
    const auto found = m_paused.find(path);
    const int state = found == m_paused.end() ? -1 : found->second;
    LeaveCriticalSection(&m_lock);
    return state;
}

DWORD FolderChangeWatcher::WatchFolder(void* data)
{
    std::unique_ptr<FolderWatch> watch(static_cast<FolderWatch*>(data));
    FolderChangeWatcher& owner = *watch->owner;
    // Removes the path's entry only while it is this worker's: a newer watch of the path stays.
    auto forgetOwnEntry = [&] {
        EnterCriticalSection(&owner.m_lock);
        if (auto entry = owner.m_active.find(watch->path);
            entry != owner.m_active.end() && entry->second == watch.get())
            owner.m_active.erase(entry);
        LeaveCriticalSection(&owner.m_lock);
    };
    const HANDLE notification = watch->notification;
    const HANDLE handles[2] = {watch->stop, notification};
    for (;;) {
        if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
            break;
        owner.m_poster(watch->window, std::make_unique<FolderChangeNotice>(FolderChangeNotice{watch->path, 1}));
        if (!FolderExists(watch->path)) {
            forgetOwnEntry();
            break;
        }
        if (!FindNextChangeNotification(notification))
            break;
    }
    FindCloseChangeNotification(notification);
    CloseHandle(watch->stop);
    // The last touch of anything the watcher owns; the record is this worker's own.
    SetEvent(watch->finished);
    return 0;
}
