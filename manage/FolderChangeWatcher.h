#pragma once
// Keeps the folders the Manage frame shows up to date: one worker per watched folder waits for a
// change notification and posts a FolderChangeNotice (WM_APP + 4) to the frame, which lists the
// folder again. A pause list remembers folders stopped on request, so that a later resume does not
// revive a watch that the frame stopped again in between.

#include "platform/base/WinTypes.h"
#include "platform/kernel/Synch.h"
#include "platform/window/WindowMessages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

/// The payload of WM_APP + 4 from a watcher; the receiver owns it.
struct FolderChangeNotice {
    std::u16string path;
    std::int32_t kind = 1;
};

class FolderChangeWatcher {
public:
    static constexpr UINT kNoticeMessage = WM_APP + 4;
    /// Delivers a notice to a window (by default posted as an owned payload); called on the workers.
    using Poster = std::function<void(HWND window, std::unique_ptr<FolderChangeNotice> notice)>;

    explicit FolderChangeWatcher(Poster poster = {});
    ~FolderChangeWatcher();
    FolderChangeWatcher(const FolderChangeWatcher&) = delete;
    FolderChangeWatcher& operator=(const FolderChangeWatcher&) = delete;

    /// Starts a watch per non-empty path (a folder already watched is stopped and started again).
    /// With resume, a path paused on request is resumed, unless a stop came since; without, a
    /// pause on request is marked as stopped since and the watch starts anyway.
    void StartWatching(const std::vector<std::u16string>& paths, HWND window, bool resume);
    /// Stops the paths' watches. With pause the stopped paths enter the pause list and the answer
    /// is TRUE when one was stopped; without, a path paused on request is marked stopped since.
    BOOL StopWatching(const std::vector<std::u16string>& paths, bool pause);
    /// Stops every watch and waits for every worker ever started to end.
    void Shutdown();

    bool IsWatching(const std::u16string& path) const;
    std::vector<std::u16string> GetWatchedPaths() const;
    /// 0 paused on request, 1 paused and stopped since, -1 not paused.
    int GetPauseState(const std::u16string& path) const;

private:
    struct FolderWatch;
    static DWORD WatchFolder(void* data);
    /// With the lock held.
    void StopLocked(FolderWatch& watch);
    /// Closes the finished events of workers that have ended (lock held).
    void ForgetEndedWorkers();

    Poster m_poster;
    mutable CRITICAL_SECTION m_lock;
    std::unordered_map<std::u16string, FolderWatch*> m_active;
    std::unordered_map<std::u16string, int> m_paused;
    // The finished event of every worker started and not yet seen ended: a stopped worker may
    // still post and touch the maps, so shut-down waits for all of them, not only the mapped ones.
    std::vector<HANDLE> m_finished;
    bool m_shutDown = false;
};
