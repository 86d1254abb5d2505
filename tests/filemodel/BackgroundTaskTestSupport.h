#pragma once
// A data side for the background engine whose renders the test steers, entries over a
// temporary folder, and a window that records what the engine posts.

#include "FakeEntryServices.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "platform/window/CWindowBase.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace orquil::test {

/// Gives the calling thread a Qt event loop to deliver posted messages to.
void EnsureCoreApplication();
/// Runs posted messages until the test holds; false only when the limit, there to end a hung test, is up.
bool PumpUntil(const std::function<bool()>& done, int milliseconds = 30000);

struct PostedMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    std::u16string text; ///< caption of 33171 and 33175
    int flag = 0;        ///< non-cancellable flag of 33171
};

class RecorderWindow final : public CWindowBase {
public:
    RecorderWindow() { CreateHandle(); }
    ~RecorderWindow() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    std::vector<PostedMessage> Messages();
    bool Has(UINT message, WPARAM wParam, LPARAM lParam);
    /// The last text posted for the task.
    std::u16string LastText(int taskId);

private:
    std::mutex m_lock;
    std::vector<PostedMessage> m_messages;
};

/// The engine's dialog as a recorder.
class RecorderDialog final : public IBackgroundEngineDialog {
public:
    explicit RecorderDialog(RecorderWindow* window) : m_window(window) {}
    HWND GetSafeHwnd() const override { return m_window->GetSafeHwnd(); }
    void ShowInFront() override {}
    void RaiseIfVisible() override {}

private:
    RecorderWindow* m_window;
};

class SteeredBackgroundData final : public IBackgroundDataManager {
public:
    SteeredBackgroundData(FakeDataManager& entries) : m_entries(entries) {}

    DirEntryRefCountPtr GetDirEntryFromAssetID(std::int64_t assetId) override;
    DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string& path) override;
    bool CanRenderPreview(const DirEntryRefCountPtr& entry) override;
    bool RenderPreview(const DirEntryRefCountPtr& entry, CThumbnailCache* target, int option, SIZE size,
                       RenderProgressCallback progress, void* context) override;

    /// Renders of the path run until released (the quit flag still stops them).
    void Hold(const std::u16string& path);
    void Release(const std::u16string& path);
    /// Renders of the path go on this long after a quit request before they give up.
    void IgnoreQuitFor(const std::u16string& path, std::chrono::milliseconds time);
    bool WaitRendering(const std::u16string& path, int milliseconds = 5000);
    std::vector<std::u16string> Rendered();
    int RenderCount(const std::u16string& path);

    std::map<std::int64_t, std::u16string> assetPaths;
    std::set<std::u16string> unrenderable;
    std::map<std::u16string, DirEntryRefCountPtr> known;
    std::atomic<bool> renderResult{true};
    std::atomic<bool> lateRenderEnded{false};

private:
    FakeDataManager& m_entries;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::set<std::u16string> m_held;
    std::set<std::u16string> m_rendering;
    std::map<std::u16string, std::chrono::milliseconds> m_ignoreQuit;
    std::vector<std::u16string> m_rendered;
};

} // namespace orquil::test
