#pragma once
// Watches the shown folder on a worker: every change (an overflow of the change queue counts as
// one, and so does the folder going away) posts WM_FOLDER_CHANGED to the window; the window lists
// the folder again once the changes have settled. Stopped cooperatively and joined, never killed.

#include "platform/base/WinTypes.h"
#include "platform/window/WindowMessages.h"

#include <memory>
#include <mutex>
#include <string>

namespace orquil::standalone {

inline constexpr UINT WM_FOLDER_CHANGED = WM_APP + 4;

class FolderWatcher {
public:
    FolderWatcher() = default;
    ~FolderWatcher() { Stop(); }
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    /// Nothing for an empty folder or while a watch runs.
    void Start(const std::u16string& folder, HWND window);
    /// Ends the watch and waits for its worker.
    void Stop();
    bool IsWatching();

    struct Watch;

private:
    std::mutex m_lock;
    std::shared_ptr<Watch> m_watch;
};

} // namespace orquil::standalone
