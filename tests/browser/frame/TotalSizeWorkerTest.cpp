// The total-size worker: its total posted to the frame window, and a second request quitting the
// first worker before it posts.

#include "browser/frame/CTotalSizeWorker.h"
#include "core/ThreadLib.h"
#include "core/ThreadStore.h"
#include "filemodel/CDirEntry.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/WindowFunctions.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using orquil::browser::CTotalSizeWorker;
using orquil::browser::TotalSizeResult;

void EnsureApplication()
{
    // The static makes the thread library start once, on the thread of the first test that calls
    // this; later calls fall through to the check for an application.
    static const DWORD mainThread = ThreadLib::Initialize();
    (void)mainThread;
    if (QCoreApplication::instance())
        return;
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both
    // are static and not locals of this call.
    static int argc = 1;
    static char name[] = "test_browser_frame";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // lives until the process ends
}

/// Runs posted messages until the condition holds; the limit only ends a hung test.
bool PumpUntil(const std::function<bool()>& done)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        // At the limit the condition is asked one last time, so a result that arrived in the last
        // round still counts.
        if (std::chrono::steady_clock::now() > end)
            return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// Sized entries alive: a worker lets go of its copies only after it posted (or chose not to).
std::atomic<int> g_liveSizedEntries{0};

/// An entry of a fixed size; a gated one holds the worker inside its size until released.
class SizedEntry final : public CDirEntry {
public:
    explicit SizedEntry(std::uint64_t size)
        : CDirEntry(nullptr, nullptr, DirEntryRefCountPtr(), nullptr, nullptr), m_size(size)
    {
        ++g_liveSizedEntries;
    }
    ~SizedEntry() override { --g_liveSizedEntries; }
    // m_entered is set before the wait, so WaitEntered returns while the worker is still held
    // here. The wait gives up the lock, which lets Release take it; an entry that is not gated
    // passes straight through.
    bool GetFileSize(std::uint64_t& size, int) override
    {
        std::unique_lock lock(m_lock);
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return !m_gated; });
        size = m_size;
        return true;
    }
    // This has to be called before the worker starts, or the worker may already have read the
    // size.
    void Gate()
    {
        std::lock_guard lock(m_lock);
        m_gated = true;
    }
    void Release()
    {
        std::lock_guard lock(m_lock);
        m_gated = false;
        m_changed.notify_all();
    }
    // m_entered is not reset, so the answer is true even if the worker came in before this call.
    // After 30 seconds without it the result is false.
    bool WaitEntered()
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_entered; });
    }

private:
    std::uint64_t m_size;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_gated = false;
    bool m_entered = false;
};

// A window that collects the posted totals in the order they arrive, each with the message that
// brought it.
class TotalsWindow final : public CWindowBase {
public:
    TotalsWindow() { CreateHandle(); }
    ~TotalsWindow() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override
    {
        // Only the total messages carry a TotalSizeResult in lParam, so the payload is taken over
        // for these alone. Each is copied into results, and an empty payload adds nothing.
        if (message >= orquil::browser::WM_TOTALSIZE_SCOPE && message <= orquil::browser::WM_TOTALSIZE_BURNBASKET)
            if (auto result = orquil::window::TakeOwnedPayload<TotalSizeResult>(lParam))
                results.push_back({message, *result});
        return 0;
    }
    struct Posted {
        UINT message;
        TotalSizeResult result;
    };
    std::vector<Posted> results;
};

CDirRefTable SizedEntries(std::initializer_list<std::uint64_t> sizes)
{
    CDirRefTable entries;
    for (const std::uint64_t size : sizes)
        entries.Add(DirEntryRefCountPtr(new SizedEntry(size)));
    return entries;
}

// The three sizes add up to 3000 + 4000000 + 7 = 4003007, and the source number decides the
// message: 3 for the image basket, 4 for the burn basket, 5 for the scope.
TEST(TotalSizeWorkerTest, PostsTheTotalOfItsSource)
{
    EnsureApplication();
    TotalsWindow window;
    CThreadStore store;
    const struct {
        int source;
        UINT message;
    } cases[] = {{3, orquil::browser::WM_TOTALSIZE_IMAGEBASKET},
                 {4, orquil::browser::WM_TOTALSIZE_BURNBASKET},
                 {5, orquil::browser::WM_TOTALSIZE_SCOPE}};
    for (const auto& test : cases) {
        window.results.clear();
        ASSERT_TRUE(
            CTotalSizeWorker::Start(store, window.GetSafeHwnd(), SizedEntries({3000, 4000000, 7}), test.source));
        ASSERT_TRUE(PumpUntil([&] { return !window.results.empty(); }));
        EXPECT_EQ(window.results[0].message, test.message);
        EXPECT_EQ(window.results[0].result.source, test.source);
        EXPECT_EQ(window.results[0].result.bytes, 4003007u);
        // The next case starts only after this worker has let go of its entries, so the runs do
        // not overlap.
        ASSERT_TRUE(PumpUntil([&] { return g_liveSizedEntries == 0; }));
    }
    // A source without a total starts nothing.
    EXPECT_FALSE(CTotalSizeWorker::Start(store, window.GetSafeHwnd(), SizedEntries({1}), 0));
    // A count of zero shows both that the finished workers have left the store and that the
    // refused start added none.
    EXPECT_EQ(store.GetCount(), 0);
}

// The gate holds the first worker inside its first entry, so the second request is certain to meet
// a running worker. The first total would be 1001 and the second is 7, so the value tells which
// worker posted.
TEST(TotalSizeWorkerTest, SecondRequestStopsTheFirstUnposted)
{
    EnsureApplication();
    TotalsWindow window;
    CThreadStore store;
    auto* gate = new SizedEntry(1000);
    gate->Gate();
    CDirRefTable first;
    first.Add(DirEntryRefCountPtr(gate));
    first.Add(DirEntryRefCountPtr(new SizedEntry(1)));
    ASSERT_TRUE(CTotalSizeWorker::Start(store, window.GetSafeHwnd(), std::move(first), 5));
    ASSERT_TRUE(gate->WaitEntered());

    ASSERT_TRUE(CTotalSizeWorker::Start(store, window.GetSafeHwnd(), SizedEntries({7}), 5));
    // The second total arrives while the first worker is still held, so the second request does
    // not wait for the first to end.
    ASSERT_TRUE(PumpUntil([&] { return !window.results.empty(); }));
    // The entry may be deleted as soon as the worker moves on, so the raw pointer is not used
    // after this line.
    gate->Release();
    // Each worker drops its entries after it posted: once they are gone, every post is queued.
    ASSERT_TRUE(PumpUntil([&] { return g_liveSizedEntries == 0; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(window.results.size(), 1u);
    EXPECT_EQ(window.results[0].result.bytes, 7u);
}

// With a single entry no further one follows at which the worker could notice the quit, so it has
// to look again after the last size and before it posts.
TEST(TotalSizeWorkerTest, QuitDuringTheLastEntryPostsNothing)
{
    EnsureApplication();
    TotalsWindow window;
    CThreadStore store;
    auto* gate = new SizedEntry(1000);
    gate->Gate();
    CDirRefTable only;
    only.Add(DirEntryRefCountPtr(gate));
    ASSERT_TRUE(CTotalSizeWorker::Start(store, window.GetSafeHwnd(), std::move(only), 3));
    ASSERT_TRUE(gate->WaitEntered());
    // The quit request must return while the worker is still held: the gate opens only on the next
    // line.
    store.QuitAllThreads(false);
    gate->Release();
    ASSERT_TRUE(PumpUntil([&] { return g_liveSizedEntries == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.results.empty());
}

} // namespace
