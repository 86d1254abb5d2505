/*
 * Steers and records the background engine's work for tests. RenderPreview runs in small steps and
 * stops when the progress callback returns 0, while the test shapes it through Hold, Release and
 * IgnoreQuitFor. Messages posted to the window are recorded by WindowProc once events are pumped,
 * which needs EnsureCoreApplication first and PumpUntil after. A mutex in each object guards its
 * records, but public maps such as assetPaths are read without it, so fill them before work
 * starts.
 */
#include "BackgroundTaskTestSupport.h"

#include "filemodel/CDirEntry.h"
#include "platform/window/WindowFunctions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <thread>

namespace orquil::test {

void EnsureCoreApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both
    // need static storage; locals would dangle once this function returned.
    static int argc = 1;
    static char name[] = "test_filemodel_tasks";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // lives until the process ends
}

bool PumpUntil(const std::function<bool()>& done, int milliseconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

LRESULT RecorderWindow::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    PostedMessage posted{message, wParam, lParam, {}, 0};
    if (message == WM_BGE_TASK_ADDED) {
        // The payload is taken over here, so its text is copied into the record now; the stored
        // lParam is then just a number to compare and must not be read as a pointer again.
        if (auto record = orquil::window::TakeOwnedPayload<BackgroundTaskAddedRecord>(lParam)) {
            posted.text = record->caption;
            posted.flag = record->nonCancellable;
        }
    } else if (message == WM_BGE_TASK_RENAMED) {
        if (auto text = orquil::window::TakeOwnedPayload<std::u16string>(lParam))
            posted.text = *text;
    }
    std::lock_guard guard(m_lock);
    m_messages.push_back(posted);
    return 0;
}

std::vector<PostedMessage> RecorderWindow::Messages()
{
    std::lock_guard guard(m_lock);
    return m_messages;
}

bool RecorderWindow::Has(UINT message, WPARAM wParam, LPARAM lParam)
{
    std::lock_guard guard(m_lock);
    for (const PostedMessage& posted : m_messages)
        if (posted.message == message && posted.wParam == wParam && posted.lParam == lParam)
            return true;
    return false;
}

std::u16string RecorderWindow::LastText(int taskId)
{
    std::lock_guard guard(m_lock);
    std::u16string text;
    // Without an early return the newest match wins: added as "a", then renamed to "b", gives "b".
    // No match gives an empty string.
    for (const PostedMessage& posted : m_messages)
        if ((posted.message == WM_BGE_TASK_ADDED || posted.message == WM_BGE_TASK_RENAMED) &&
            posted.wParam == static_cast<WPARAM>(taskId))
            text = posted.text;
    return text;
}

DirEntryRefCountPtr SteeredBackgroundData::GetDirEntryFromAssetID(std::int64_t assetId)
{
    const auto found = assetPaths.find(assetId);
    return found == assetPaths.end() ? DirEntryRefCountPtr() : GetDirEntryFromPathString(found->second);
}

DirEntryRefCountPtr SteeredBackgroundData::GetDirEntryFromPathString(const std::u16string& path)
{
    const auto found = known.find(path);
    if (found != known.end())
        return found->second;
    return m_entries.GetDirEntryFromPathString(path, {});
}

bool SteeredBackgroundData::CanRenderPreview(const DirEntryRefCountPtr& entry)
{
    return !entry.IsNull() && unrenderable.count(entry->GetPath(false)) == 0;
}

bool SteeredBackgroundData::RenderPreview(const DirEntryRefCountPtr& entry, CThumbnailCache*, int, SIZE,
                                          RenderProgressCallback progress, void* context)
{
    const std::u16string path = entry.IsNull() ? std::u16string() : entry->GetPath(false);
    std::unique_lock lock(m_lock);
    m_rendering.insert(path);
    m_rendered.push_back(path);
    m_changed.notify_all();
    bool stopped = false;
    for (int step = 1; !stopped; ++step) {
        // The callback runs unlocked: the mutex is not recursive, so a callback that called Hold
        // or Release would otherwise block on itself.
        lock.unlock();
        // Capped at 99, so that a long held render does not report 100 of 100 before it has
        // finished.
        const bool goOn = progress(context, std::min(step, 99), 100) != 0;
        lock.lock();
        if (!goOn) {
            const auto late = m_ignoreQuit.find(path);
            if (late != m_ignoreQuit.end()) {
                // The wait is copied before unlocking, because IgnoreQuitFor may change the map
                // meanwhile.
                const auto wait = late->second;
                lock.unlock();
                std::this_thread::sleep_for(wait);
                lateRenderEnded = true;
                lock.lock();
            }
            stopped = true;
            break;
        }
        // A free path ends at its third step, with a wait of up to 5 ms after the first two; a
        // held one keeps stepping until Release or a quit.
        if (m_held.count(path) == 0 && step >= 3)
            break;
        m_changed.wait_for(lock, std::chrono::milliseconds(5));
    }
    if (!stopped)
        progress(context, 100, 100);
    m_rendering.erase(path);
    m_changed.notify_all();
    return !stopped && renderResult.load();
}

void SteeredBackgroundData::Hold(const std::u16string& path)
{
    std::lock_guard guard(m_lock);
    m_held.insert(path);
}

void SteeredBackgroundData::Release(const std::u16string& path)
{
    std::lock_guard guard(m_lock);
    m_held.erase(path);
    m_changed.notify_all();
}

void SteeredBackgroundData::IgnoreQuitFor(const std::u16string& path, std::chrono::milliseconds time)
{
    std::lock_guard guard(m_lock);
    m_ignoreQuit[path] = time;
}

bool SteeredBackgroundData::WaitRendering(const std::u16string& path, int milliseconds)
{
    std::unique_lock lock(m_lock);
    // Tests what is running now: a render that began and ended before the call is not seen, so
    // hold the path first to catch it reliably.
    return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [&] { return m_rendering.count(path) != 0; });
}

std::vector<std::u16string> SteeredBackgroundData::Rendered()
{
    std::lock_guard guard(m_lock);
    return m_rendered;
}

int SteeredBackgroundData::RenderCount(const std::u16string& path)
{
    std::lock_guard guard(m_lock);
    return static_cast<int>(std::count(m_rendered.begin(), m_rendered.end(), path));
}

} // namespace orquil::test
