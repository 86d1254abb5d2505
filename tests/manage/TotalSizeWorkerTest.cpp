// The total-size worker: its total posted to the frame window, and a second request quitting the
// first worker before it posts.

#include "browser/IBrowser.h"
#include "manage/CBrowserEntrySources.h"
#include "manage/CTotalSizeWorker.h"
#include "core/ThreadLib.h"
#include "core/ThreadStore.h"
#include "filemodel/CDirEntry.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/WindowFunctions.h"
#include "tests/platform/window/WindowTestSupport.h"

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
    // The function-local static makes ThreadLib::Initialize run once, in the first test that gets
    // here. Later calls go straight on to EnsureCoreApp.
    static const DWORD mainThread = ThreadLib::Initialize();
    (void)mainThread;
    orquil::test::EnsureCoreApp();
}

using orquil::test::PumpUntil;

/// Sized entries alive: a worker lets go of its copies only after it posted (or chose not to).
std::atomic<int> g_liveSizedEntries{0};

/// An entry of a fixed size; a gated one holds the worker inside its size until released.
class SizedEntry final : public CDirEntry {
public:
    explicit SizedEntry(std::uint64_t size)
        : CDirEntry(nullptr, nullptr, DirEntryRefCountPtr(), nullptr, nullptr), m_size(size)
    {
        // Matched by the decrement in the destructor, so g_liveSizedEntries reads 0 again once the
        // last reference to each entry is gone.
        ++g_liveSizedEntries;
    }
    // Runs in whichever thread drops the last reference, a worker or the test itself, which is why
    // the counter is atomic.
    ~SizedEntry() override { --g_liveSizedEntries; }
    // Notes its arrival before it waits, so WaitEntered can return while the gate is still shut.
    // An entry that was never gated passes straight through with its size.
    bool GetFileSize(std::uint64_t& size, int) override
    {
        std::unique_lock lock(m_lock);
        m_entered = true;
        m_changed.notify_all();
        // The wait gives up m_lock while it sleeps, which lets Release in. The condition is tested
        // before sleeping too, so a Release that came first is not missed.
        m_changed.wait(lock, [this] { return !m_gated; });
        size = m_size;
        return true;
    }
    // Has to come before the entry is handed to a worker, since a GetFileSize call that is past
    // its wait can no longer be held.
    void Gate()
    {
        std::lock_guard lock(m_lock);
        m_gated = true;
    }
    void Release()
    {
        std::lock_guard lock(m_lock);
        m_gated = false;
        // Notifying under the lock keeps the worker from leaving GetFileSize, and perhaps
        // destroying this entry, before notify_all has returned.
        m_changed.notify_all();
    }
    // Returns false after 30 seconds instead of hanging the test run. m_entered is never reset, so
    // it tells that some call has arrived, not that one is waiting now.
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

class TotalsWindow final : public CWindowBase {
public:
    TotalsWindow() { CreateHandle(); }
    // The handle goes first: results is destroyed after this body has run.
    ~TotalsWindow() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM, LPARAM lParam) override
    {
        // The image basket's message is recorded through this range as well, so its identifier has
        // to lie between the two ends. The total comes as an owned object behind lParam, and a
        // message without one adds nothing to results.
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

// Each entry is owned by the table's counted pointers alone. Sizes 3000, 4000000 and 7 raise the
// live count by 3 and should total 4003007.
CDirRefTable SizedEntries(std::initializer_list<std::uint64_t> sizes)
{
    CDirRefTable entries;
    for (const std::uint64_t size : sizes)
        entries.Add(DirEntryRefCountPtr(new SizedEntry(size)));
    return entries;
}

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
        // The window serves all cases. With an old result left in place the wait below would end
        // at once and the checks would read the previous case.
        window.results.clear();
        ASSERT_TRUE(
            CTotalSizeWorker::Start(store, window.GetSafeHwnd(), SizedEntries({3000, 4000000, 7}), test.source));
        ASSERT_TRUE(PumpUntil([&] { return !window.results.empty(); }));
        EXPECT_EQ(window.results[0].message, test.message);
        EXPECT_EQ(window.results[0].result.source, test.source);
        EXPECT_EQ(window.results[0].result.bytes, 4003007u);
        // Lets this worker drop its entries before the next case starts, so the count of one case
        // never mixes with that of another.
        ASSERT_TRUE(PumpUntil([&] { return g_liveSizedEntries == 0; }));
    }
    // A source without a total starts nothing.
    EXPECT_FALSE(CTotalSizeWorker::Start(store, window.GetSafeHwnd(), SizedEntries({1}), 0));
    // Source 0 adds no thread, and the three finished workers have left the store too.
    EXPECT_EQ(store.GetCount(), 0);
}

TEST(TotalSizeWorkerTest, SecondRequestStopsTheFirstUnposted)
{
    EnsureApplication();
    TotalsWindow window;
    CThreadStore store;
    // The raw pointer is kept to work the gate after ownership has gone to the table. It stays
    // valid while the blocked worker holds the entry, so it is not touched after Release.
    auto* gate = new SizedEntry(1000);
    gate->Gate();
    CDirRefTable first;
    first.Add(DirEntryRefCountPtr(gate));
    first.Add(DirEntryRefCountPtr(new SizedEntry(1)));
    ASSERT_TRUE(CTotalSizeWorker::Start(store, window.GetSafeHwnd(), std::move(first), 5));
    // Makes sure the first worker is inside the gated entry, so it cannot have posted when the
    // second request arrives.
    ASSERT_TRUE(gate->WaitEntered());

    ASSERT_TRUE(CTotalSizeWorker::Start(store, window.GetSafeHwnd(), SizedEntries({7}), 5));
    // The second total arrives while the first worker is still blocked, so a new request does not
    // wait for the old worker to end.
    ASSERT_TRUE(PumpUntil([&] { return !window.results.empty(); }));
    gate->Release();
    // Each worker drops its entries after it posted: once they are gone, every post is queued.
    ASSERT_TRUE(PumpUntil([&] { return g_liveSizedEntries == 0; }));
    QCoreApplication::processEvents();
    // One result of 7 means the first worker's 1001, or a part of it, was never posted.
    ASSERT_EQ(window.results.size(), 1u);
    EXPECT_EQ(window.results[0].result.bytes, 7u);
}

// With a single entry there is no next entry at which the quit could be noticed. The worker has to
// look once more between the last size and the post.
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
    // The quit is requested while the worker is held in GetFileSize, so the size comes back
    // normally afterwards and must still not be posted.
    store.QuitAllThreads(false);
    gate->Release();
    ASSERT_TRUE(PumpUntil([&] { return g_liveSizedEntries == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.results.empty());
}

/// Panes with a scope and, when made, a burn basket; never an image basket.
class SizePanes final : public orquil::browser::IBrowserPanes, public orquil::browser::IEntryListPane {
public:
    // The flag is separate from the table because a missing burn basket (a null pane) is not the
    // same as an empty one.
    SizePanes(CDirRefTable scope, CDirRefTable burnBasket, bool hasBurnBasket)
        : m_scope(std::move(scope)), m_burnBasket(std::move(burnBasket)), m_hasBurnBasket(hasBurnBasket)
    {
    }
    IEntryListPane* GetFileList() override { return nullptr; }
    IEntryListPane* GetImageBasket() override { return nullptr; }
    // The object is its own burn basket, so the IEntryListPane methods below answer for
    // m_burnBasket.
    IEntryListPane* GetBurnBasket() override { return m_hasBurnBasket ? this : nullptr; }
    orquil::browser::IEntryTreePane* GetTree(int) override { return nullptr; }
    int GetFocusedPane() override { return kPaneFileList; }
    DirEntryRefCountPtr GetCurrentFolder() override { return {}; }
    void CopyScopeEntries(CDirRefTable& entries) override { entries = m_scope; }
    bool GetComparatorEntries(CDirRefTable&) override { return false; }
    // The burn basket.
    void GetEntries(CDirRefTable& entries, bool) override { entries = m_burnBasket; }
    int GetItemCount() override { return m_burnBasket.GetCount(); }
    int GetSelectedCount() override { return 0; }
    DirEntryRefCountPtr GetFocusedEntry() override { return {}; }
    bool IsVisible() override { return true; }
    CSelectionProperties* GetSelectionProperties() override { return nullptr; }

    // Drops the panes' references, so that a worker still running lives on the entries it took for
    // itself.
    void Clear()
    {
        m_scope.RemoveAll();
        m_burnBasket.RemoveAll();
    }

private:
    CDirRefTable m_scope;
    CDirRefTable m_burnBasket;
    bool m_hasBurnBasket;
};

TEST(TotalSizeWorkerTest, UpdateTotalsTheSourceAndSkipsAMissingBasket)
{
    EnsureApplication();
    TotalsWindow window;
    CThreadStore store;
    {
        SizePanes panes(SizedEntries({5, 6}), SizedEntries({40}), true);
        // Source 4 must read the burn basket: the expected total is 40, not the 11 of the scope.
        // Clearing the panes right after shows that Update took its entries before it returned.
        ASSERT_TRUE(CTotalSizeWorker::Update(store, window.GetSafeHwnd(), panes, 4));
        panes.Clear();
    }
    ASSERT_TRUE(PumpUntil([&] { return g_liveSizedEntries == 0; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(window.results.size(), 1u);
    EXPECT_EQ(window.results[0].message, orquil::browser::WM_TOTALSIZE_BURNBASKET);
    EXPECT_EQ(window.results[0].result.bytes, 40u);

    // A scope total running, then a total of the image basket the frame does not have: the running
    // worker quits, no other starts, nothing is posted.
    window.results.clear();
    auto* gate = new SizedEntry(1000);
    gate->Gate();
    {
        CDirRefTable scope;
        scope.Add(DirEntryRefCountPtr(gate));
        SizePanes panes(std::move(scope), CDirRefTable(), false);
        ASSERT_TRUE(CTotalSizeWorker::Update(store, window.GetSafeHwnd(), panes, 5));
        panes.Clear();
        ASSERT_TRUE(gate->WaitEntered());
        // Starts nothing, yet has to quit the scope worker that is blocked at the gate. Source 4
        // then meets the missing burn basket in the same way.
        EXPECT_FALSE(CTotalSizeWorker::Update(store, window.GetSafeHwnd(), panes, 3));
        EXPECT_FALSE(CTotalSizeWorker::Update(store, window.GetSafeHwnd(), panes, 4));
    }
    gate->Release();
    ASSERT_TRUE(PumpUntil([&] { return g_liveSizedEntries == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.results.empty());
    EXPECT_EQ(store.GetCount(), 0);
}

} // namespace
