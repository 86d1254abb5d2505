// The controller base and its fetcher thread: the row map follows the rows, a newer visible range
// replaces the older one after the row in work, real JPEGs reach the cache with one repaint post
// each, a broken file never stops the fetcher, and a controller deleted while its fetcher decodes
// waits for it; with decode threads the view is asked first and a change of folder waits for the
// decodes in work and hears nothing from them (run under ASan and TSan as well).

#include "BrowserTestSupport.h"
#include "FakeEntryServices.h"
#include "browser/CFileListControllerBase.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/data/CThumbnailCache.h"
#include "imaging/CDIBFactory.h"
#include "platform/base/Text.h"
#include "platform/widgets/CWnd.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace orquil::test {
namespace {

/// Polls a condition another thread makes true; the limit only ends a hang.
template <class Condition> bool PollUntil(Condition condition)
{
    for (int i = 0; i < 50000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
}

/// A list window that counts what the fetcher posts it.
class RecordingListWnd final : public CWnd {
public:
    RecordingListWnd() { Create({}, RECT{0, 0, 100, 100}, nullptr, 1); }
    ~RecordingListWnd() override { DestroyHandle(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_FILELIST_THUMBNAIL_READY || message == WM_FILELIST_REPAINT_ROW)
            ++posts[static_cast<std::int32_t>(lParam)];
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::map<std::int32_t, int> posts;
};

/// A controller whose thumbnails come from a script: it records the rows it was asked for and
/// can hold the fetcher (or its decode threads) inside a decode. One decode at a time unless a
/// width is given.
class ScriptedController final : public CFileListControllerBase {
public:
    explicit ScriptedController(IBrowser* browser, int decodeWidth = 1) : CFileListControllerBase(browser, {})
    {
        SetDecodeWidth(decodeWidth);
    }
    ~ScriptedController() override { StopFetcher(2000); }
    void BeginDrag() override {}
    void DrawOverlays(int, QPainter&, const RECT&, BOOL) override {}
    void DrawHotSpots(int, QPainter&, const RECT&, int) override {}
    BOOL OnHotSpotClick(int, const RECT&, POINT, BOOL) override { return FALSE; }

    void HoldAt(std::int32_t uniqueId) { HoldAt(std::set<std::int32_t>{uniqueId}); }
    void HoldAt(const std::set<std::int32_t>& uniqueIds)
    {
        std::lock_guard lock(m_lock);
        m_holdIds = uniqueIds;
    }
    void Release()
    {
        std::lock_guard lock(m_lock);
        m_holdIds.clear();
        m_changed.notify_all();
    }
    void Release(std::int32_t uniqueId)
    {
        std::lock_guard lock(m_lock);
        m_holdIds.erase(uniqueId);
        m_changed.notify_all();
    }
    /// Until that many decodes are held at once.
    bool WaitUntilHeld(int count = 1)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_held >= count; });
    }
    bool WaitForCount(std::size_t count)
    {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(5), [&] { return m_asked.size() >= count; });
    }
    std::vector<std::int32_t> Asked()
    {
        std::lock_guard lock(m_lock);
        return m_asked;
    }
    CGroupTable& Groups() { return m_groups; }
    /// The row's next decodes fail, that many of them; -1: every one.
    void FailNext(std::int32_t uniqueId, int times)
    {
        std::lock_guard lock(m_lock);
        m_failures[uniqueId] = times;
    }

protected:
    int PrepareThumbnail(const DirEntryRefCountPtr& entry, SIZE, SIZE, BOOL) override
    {
        std::unique_lock lock(m_lock);
        const std::int32_t id = entry->GetUniqueID();
        m_asked.push_back(id);
        m_changed.notify_all();
        if (m_holdIds.count(id) != 0) {
            ++m_held;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_holdIds.count(id) == 0; });
            --m_held;
        }
        if (const auto failing = m_failures.find(id); failing != m_failures.end() && failing->second != 0) {
            if (failing->second > 0)
                --failing->second;
            return 0;
        }
        return 2;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::int32_t> m_asked;
    std::map<std::int32_t, int> m_failures;
    std::set<std::int32_t> m_holdIds;
    int m_held = 0;
};

class ControllerFetcherTest : public BrowserUiTest {
protected:
    void SetUp() override { m_folder = m_manager.Folder(U16(m_dir.path())); }

    // Refills the controller with `after` from another thread while its held work runs: the change
    // waits, the row `row` still shows the old rows meanwhile, and the refill ends once the work is let go.
    static void RefillWhileHeld(ScriptedController& controller, const CDirRefTable& before,
                                const CDirRefTable& after, int row)
    {
        std::atomic<bool> refilled{false};
        std::thread refiller([&] {
            controller.SetEntries(after);
            refilled = true;
        });
        EXPECT_TRUE(PollUntil([&] { return controller.IsRowsChangeWaiting(); }));
        EXPECT_FALSE(refilled.load());
        EXPECT_EQ(controller.GetEntryAt(row).GetEntryOrNull(), before.GetAt(row).GetEntryOrNull());
        controller.Release();
        refiller.join();
    }

    CDirRefTable Files(int count, const std::string& prefix = "f")
    {
        CDirRefTable files;
        for (int i = 0; i < count; ++i) {
            const std::string name = prefix + std::to_string(i) + ".jpg";
            if (!std::filesystem::exists(m_dir.path() / name))
                WriteFile(m_dir.path() / name, "x");
            files.Add(m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name)));
        }
        return files;
    }

    ScopedTempDir m_dir;
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
    FakeBrowserFrame m_frame;
};

TEST_F(ControllerFetcherTest, RowMapFollowsTheRowsAndTheFetcherRunsUntilStopped)
{
    ScriptedController controller(&m_frame);
    EXPECT_TRUE(controller.IsFetcherRunning());
    CDirRefTable rows = Files(3);
    rows.Add(rows.GetAt(1));
    controller.SetEntries(rows);

    int row = -1;
    ASSERT_TRUE(controller.FindRowOfEntry(rows.GetAt(1)->GetUniqueID(), row));
    EXPECT_EQ(row, 1);
    CSortedIntArray shown;
    ASSERT_TRUE(controller.GetEntryMap().Lookup(rows.GetAt(1)->GetUniqueID(), shown));
    EXPECT_EQ(shown.Values(), (std::vector<int>{1, 3}));
    EXPECT_FALSE(controller.FindRowOfEntry(-12345, row));
    EXPECT_EQ(controller.GetItemCount(TRUE), 4);
    EXPECT_FALSE(controller.GetEntryAt(4));

    EXPECT_EQ(controller.StopFetcher(INFINITE), 1);
    EXPECT_FALSE(controller.IsFetcherRunning());
}

TEST_F(ControllerFetcherTest, ANewerRangeReplacesTheOlderAfterTheRowInWork)
{
    ScriptedController controller(&m_frame);
    CDirRefTable rows = Files(40);
    controller.SetEntries(rows);
    const auto id = [&](int row) { return rows.GetAt(row)->GetUniqueID(); };

    controller.HoldAt(id(2));
    controller.PostRangeRequest(0, 5, 1, 6);
    ASSERT_TRUE(controller.WaitUntilHeld());
    controller.PostRangeRequest(20, 25, 1, 6);
    controller.Release();
    ASSERT_TRUE(controller.WaitForCount(4 + 6));

    const std::vector<std::int32_t> asked = controller.Asked();
    ASSERT_GE(asked.size(), 9u);
    // Rows 0 to 2 of the old view, then the new view from its first row.
    EXPECT_EQ(std::vector<std::int32_t>(asked.begin(), asked.begin() + 4),
              (std::vector<std::int32_t>{id(0), id(1), id(2), id(20)}));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(asked[static_cast<std::size_t>(3 + i)], id(20 + i));
}

TEST_F(ControllerFetcherTest, ARefillDuringAFetchWaitsForTheRowAndDropsTheOldRequest)
{
    ScriptedController controller(&m_frame);
    const CDirRefTable before = Files(10, "a");
    const CDirRefTable after = Files(10, "b");
    controller.SetEntries(before);
    controller.HoldAt(before.GetAt(2)->GetUniqueID());
    controller.PostRangeRequest(0, 9, 1, 10);
    ASSERT_TRUE(controller.WaitUntilHeld());

    // The row in work still sees the rows it was asked for.
    RefillWhileHeld(controller, before, after, 2);

    // The old request ends with the row in work; the same view asked again is the new rows'.
    controller.PostRangeRequest(0, 9, 1, 10);
    ASSERT_TRUE(controller.WaitForCount(3 + 10));
    const std::vector<std::int32_t> asked = controller.Asked();
    std::vector<std::int32_t> expected{before.GetAt(0)->GetUniqueID(), before.GetAt(1)->GetUniqueID(),
                                       before.GetAt(2)->GetUniqueID()};
    for (int row = 0; row < 10; ++row)
        expected.push_back(after.GetAt(row)->GetUniqueID());
    EXPECT_EQ(std::vector<std::int32_t>(asked.begin(), asked.begin() + 13), expected);
}

TEST_F(ControllerFetcherTest, RangeBandsAfterTheVisibleRowsFollowTheDirection)
{
    // Two visible rows of one: the leading band is rows + max(2 x rows, 5) = 7 rows long, the
    // trailing band 5; moving toward the start fetches the rows after the view first.
    ScriptedController controller(&m_frame);
    const CDirRefTable rows = Files(60);
    controller.SetEntries(rows);
    const auto ids = [&](std::initializer_list<std::pair<int, int>> spans) {
        std::vector<std::int32_t> out;
        for (auto [from, to] : spans)
            for (int r = from; from <= to ? r <= to : r >= to; r += from <= to ? 1 : -1)
                out.push_back(rows.GetAt(r)->GetUniqueID());
        return out;
    };
    struct Case {
        const char* what;
        std::int32_t first;
        std::vector<std::int32_t> order;
    };
    const Case cases[] = {
        {"the first view (direction 2): before, then after", 30, ids({{30, 31}, {29, 23}, {32, 36}})},
        {"toward the start (direction 1): after, then before", 20, ids({{20, 21}, {22, 28}, {19, 15}})},
        {"toward the end (direction 2)", 40, ids({{40, 41}, {39, 33}, {42, 46}})},
        // The band past the end is clamped onto the last row, which is asked again (the cache
        // answers that it holds it).
        {"clamped at the end", 58, ids({{58, 59}, {57, 51}, {59, 59}})},
    };
    std::size_t done = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controller.PostRangeRequest(c.first, c.first + 1, 1, 2);
        ASSERT_TRUE(controller.WaitForCount(done + c.order.size()));
        controller.PostRangeRequest(c.first, c.first + 1, 1, 2); // a repeat: nothing more
        const std::vector<std::int32_t> asked = controller.Asked();
        EXPECT_EQ(std::vector<std::int32_t>(asked.begin() + static_cast<std::ptrdiff_t>(done), asked.end()), c.order);
        done = asked.size();
    }
}

TEST_F(ControllerFetcherTest, GroupBandsRunIntoTheNeighbourGroups)
{
    ScriptedController controller(&m_frame);
    controller.SetFixedBox(FALSE);
    CDirRefTable folders;
    for (int i = 0; i < 3; ++i) {
        std::filesystem::create_directories(m_dir.path() / ("d" + std::to_string(i)));
        folders.Add(m_manager.Child(m_folder, orquil::text::Utf8ToUtf16("d" + std::to_string(i))));
    }
    const CDirRefTable files = Files(7, "n");
    CDirRefTable all = folders;
    for (int i = 0; i < files.GetCount(); ++i)
        all.Add(files.GetAt(i));
    // Group 0: the three folders; group 1: the seven files.
    CGroupTable& groups = controller.Groups();
    groups.SetTag(0);
    groups.AddEntriesQuick(all);
    ASSERT_EQ(groups.GetGroupCount(), 2);
    ASSERT_EQ(groups.GetGroupEntryCount(0, true), 3);
    ASSERT_EQ(groups.GetGroupEntryCount(1, true), 7);
    controller.SetEntries(all);
    const auto order = [&](std::initializer_list<std::pair<int, int>> cells) {
        std::vector<std::int32_t> out;
        for (auto [g, i] : cells)
            out.push_back(groups.GetEntry(g, i)->GetUniqueID());
        return out;
    };

    // Bands of K + 1 = 3 rows; each case's direction comes from the one before.
    struct Case {
        const char* what;
        std::vector<IntTriple> runs;
        std::vector<std::int32_t> order;
    };
    const Case cases[] = {
        {"forward first, on into the next group; backward ends at the first group",
         {{0, 1, 1}},
         order({{0, 1}, {0, 2}, {1, 0}, {1, 1}, {0, 0}})},
        {"both bands inside one group", {{1, 3, 3}}, order({{1, 3}, {1, 4}, {1, 5}, {1, 6}, {1, 2}, {1, 1}, {1, 0}})},
        {"toward the start: backward first, and its end leaves the forward band out",
         {{0, 2, 2}},
         order({{0, 2}, {0, 1}, {0, 0}})},
        {"backward into the previous group",
         {{1, 0, 0}},
         order({{1, 0}, {1, 1}, {1, 2}, {1, 3}, {0, 2}, {0, 1}, {0, 0}})},
        {"the forward band ends past the last group, so the backward band is left out",
         {{1, 5, 6}},
         order({{1, 5}, {1, 6}})},
    };
    std::vector<std::int32_t> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        controller.PostGroupRequest(c.runs, 2);
        expected.insert(expected.end(), c.order.begin(), c.order.end());
        ASSERT_TRUE(controller.WaitForCount(expected.size()));
    }
    // A request with no runs serves nothing; after the stop nothing more was asked.
    controller.PostGroupRequest({}, 2);
    EXPECT_EQ(controller.StopFetcher(INFINITE), 1);
    EXPECT_EQ(controller.Asked(), expected);
}

TEST_F(ControllerFetcherTest, AnEmptyListServesNothing)
{
    ScriptedController controller(&m_frame);
    controller.PostRangeRequest(0, 10, 1, 10);
    controller.PostRangeRequest(0, 11, 1, 10);
    EXPECT_EQ(controller.StopFetcher(INFINITE), 1);
    EXPECT_TRUE(controller.Asked().empty());
}

TEST_F(ControllerFetcherTest, DeletingTheControllerWhileItsFetcherDecodesWaitsForIt)
{
    auto controller = std::make_unique<ScriptedController>(&m_frame);
    CDirRefTable rows = Files(10);
    controller->SetEntries(rows);
    controller->HoldAt(rows.GetAt(0)->GetUniqueID());
    controller->PostRangeRequest(0, 9, 1, 10);
    ASSERT_TRUE(controller->WaitUntilHeld());

    std::atomic<bool> deleted{false};
    ScriptedController* raw = controller.get();
    std::thread releaser([&] {
        // The decode outlasts the old 2-second wait; the controller must still be alive then.
        std::this_thread::sleep_for(std::chrono::milliseconds(2300));
        EXPECT_FALSE(deleted.load());
        raw->Release();
    });
    controller.reset();
    deleted = true;
    releaser.join();
}

TEST_F(ControllerFetcherTest, DecodeThreadsAskForTheViewFirstAndEveryRowOfTheBands)
{
    // Four decodes at once: a row is handed out only when one of four is free. Every decode is held
    // and let go one at a time, so the rows asked are always the walk's first ones: the view, then
    // the band before it (the first view moves toward the end), then the band after it. Which of
    // the four held rows a thread reaches first is the scheduler's, so only the set is compared.
    ScriptedController controller(&m_frame, 4);
    const CDirRefTable rows = Files(40);
    std::vector<std::int32_t> walk;
    std::set<std::int32_t> all;
    const auto add = [&](int from, int to) {
        for (int r = from; from <= to ? r <= to : r >= to; r += from <= to ? 1 : -1)
            walk.push_back(rows.GetAt(r)->GetUniqueID());
    };
    add(20, 29);
    add(19, 0);
    add(30, 39);
    ASSERT_EQ(walk.size(), 40u);
    all.insert(walk.begin(), walk.end());
    controller.HoldAt(all);
    controller.SetEntries(rows);
    controller.PostRangeRequest(20, 29, 1, 10);

    for (std::size_t released = 0; released < walk.size(); ++released) {
        SCOPED_TRACE(released);
        const std::size_t inWork = std::min<std::size_t>(4, walk.size() - released);
        ASSERT_TRUE(controller.WaitForCount(released + inWork));
        ASSERT_TRUE(controller.WaitUntilHeld(static_cast<int>(inWork)));
        const std::vector<std::int32_t> asked = controller.Asked();
        ASSERT_EQ(std::set<std::int32_t>(asked.begin(), asked.end()),
                  std::set<std::int32_t>(walk.begin(), walk.begin() + static_cast<std::ptrdiff_t>(released + inWork)));
        ASSERT_EQ(asked.size(), released + inWork);
        controller.Release(asked[released]);
    }
    EXPECT_EQ(controller.StopFetcher(INFINITE), 1);
    EXPECT_EQ(controller.Asked().size(), walk.size());
}

TEST_F(ControllerFetcherTest, AFailedDecodeIsTriedOnceMoreBeforeTheRowKeepsItsIcon)
{
    // The list asks for a view once: a row whose decode failed for a passing reason must still get
    // its thumbnail, and a file that never decodes is not asked for without end.
    struct Case {
        const char* what;
        int width;
        int failures; // of the failing row's decodes; -1: every one
        bool told;
    };
    const Case cases[] = {
        {"one decode at a time, the first try fails", 1, 1, true},
        {"four decode threads, the first try fails", 4, 1, true},
        {"one decode at a time, the file never decodes", 1, -1, false},
        {"four decode threads, the file never decodes", 4, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingListWnd list;
        ScriptedController controller(&m_frame, c.width);
        controller.SetListWnd(list.GetSafeHwnd());
        const CDirRefTable rows = Files(20, "f" + std::to_string(c.width) + std::to_string(c.failures) + "_");
        const std::int32_t failing = rows.GetAt(10)->GetUniqueID();
        controller.FailNext(failing, c.failures);
        controller.SetEntries(rows);
        // One row of six in view, the bands before and after it reaching both ends of the list.
        controller.PostRangeRequest(8, 13, 6, 1);
        // With decode threads the failing row's two tries may still be in work when the other
        // rows are told: wait for them, not only for the others.
        const std::size_t toldRows = c.told ? 20 : 19;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const std::vector<std::int32_t> asked = controller.Asked();
                return list.posts.size() >= toldRows && std::count(asked.begin(), asked.end(), failing) >= 2;
            },
            5000))
            << list.posts.size();
        controller.StopFetcher(2000);
        QCoreApplication::processEvents();
        EXPECT_EQ(list.posts.count(failing), c.told ? 1u : 0u);
        const std::vector<std::int32_t> asked = controller.Asked();
        EXPECT_EQ(std::count(asked.begin(), asked.end(), failing), 2);
        for (int row = 0; row < 20; ++row) {
            if (row != 10) {
                EXPECT_EQ(list.posts[rows.GetAt(row)->GetUniqueID()], 1) << row;
            }
        }
    }
}

TEST_F(ControllerFetcherTest, AFolderLeftMidDecodeWaitsForTheDecodesAndTellsTheNextRowsNothing)
{
    struct Case {
        const char* what;
        int rows;
        int held; // the first rows, each on a decode thread of its own
    };
    const Case cases[] = {
        {"every decode thread held, the fetcher waiting for one", 10, 4},
        {"the fetcher done, one decode still in work", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string tag = std::to_string(c.rows);
        RecordingListWnd list;
        ScriptedController controller(&m_frame, 4);
        controller.SetListWnd(list.GetSafeHwnd());
        const CDirRefTable before = Files(c.rows, "a" + tag + "_");
        const CDirRefTable after = Files(c.rows, "b" + tag + "_");
        controller.SetEntries(before);
        std::set<std::int32_t> held;
        for (int row = 0; row < c.held; ++row)
            held.insert(before.GetAt(row)->GetUniqueID());
        controller.HoldAt(held);
        controller.PostRangeRequest(0, c.rows - 1, 1, c.rows);
        ASSERT_TRUE(controller.WaitUntilHeld(c.held));

        // The change waits for the decodes of the old rows, which still see those rows.
        RefillWhileHeld(controller, before, after, 0);
        QCoreApplication::processEvents();

        // No old row past the held ones was decoded, and none made after the change was told.
        std::set<std::int32_t> oldAsked;
        for (std::int32_t id : controller.Asked())
            for (int row = 0; row < c.rows; ++row)
                if (id == before.GetAt(row)->GetUniqueID())
                    oldAsked.insert(id);
        EXPECT_EQ(oldAsked, held);
        for (int row = 0; row < c.rows; ++row)
            EXPECT_EQ(list.posts.count(before.GetAt(row)->GetUniqueID()), 0u) << row;

        // The new rows are served as usual.
        controller.PostRangeRequest(0, c.rows - 1, 1, c.rows);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (int row = 0; row < c.rows; ++row)
                    if (list.posts.count(after.GetAt(row)->GetUniqueID()) == 0)
                        return false;
                return true;
            },
            10000));
        EXPECT_EQ(controller.StopFetcher(INFINITE), 1);
    }
}

/// A catalogue's list thumbnails by asset, counting the reads of each (the fetcher reads on its thread).
class CountingThumbnailStore final : public IThumbnailStore {
public:
    bool ReadThumbnail(std::int64_t assetId, CDIBPtr& image, bool) override
    {
        std::lock_guard lock(m_lock);
        ++m_reads[assetId];
        const auto found = m_stored.find(assetId);
        if (found == m_stored.end())
            return false;
        image = found->second;
        return true;
    }
    bool ReadThumbnailByName(std::int64_t, const std::u16string&, CDIBPtr&, bool) override { return false; }
    bool DeleteThumbnails(std::int64_t) override { return false; }
    bool StoreThumbnails(std::int64_t, const CDIBPtr&, int, const CDIBPtr&, int) override { return false; }
    bool StoreListThumbnail(std::int64_t assetId, const CDIBPtr& list, int, int) override
    {
        std::lock_guard lock(m_lock);
        m_stored[assetId] = list;
        return true;
    }
    int Reads(std::int64_t assetId)
    {
        std::lock_guard lock(m_lock);
        return m_reads[assetId];
    }

private:
    std::mutex m_lock;
    std::map<std::int64_t, CDIBPtr> m_stored;
    std::map<std::int64_t, int> m_reads;
};

class RealThumbnailOwner final : public IThumbnailCacheOwner {
public:
    IThumbnailStore* GetThumbnailStore() override { return store; }
    IThumbnailStore* store = nullptr;
    int GetUseRawEmbeddedPreview() override { return 1; }
    int GetProfileResolverState() override { return 0; }
    int GetCreationValue() override { return 0; }
};

/// The plain base over the real thumbnail cache and the standard decoder.
class PlainController final : public CFileListControllerBase {
public:
    explicit PlainController(IBrowser* browser, int decodeWidth = 0) : CFileListControllerBase(browser, {})
    {
        if (decodeWidth > 0)
            SetDecodeWidth(decodeWidth);
    }
    ~PlainController() override { StopFetcher(2000); }
    CGroupTable& Groups() { return m_groups; }
    void BeginDrag() override {}
    void DrawOverlays(int, QPainter&, const RECT&, BOOL) override {}
    void DrawHotSpots(int, QPainter&, const RECT&, int) override {}
    BOOL OnHotSpotClick(int, const RECT&, POINT, BOOL) override { return FALSE; }
};

class RealThumbnailFetchTest : public ControllerFetcherTest {
protected:
    void SetUp() override
    {
#ifndef ZELSTD_PLUGIN_PATH
        GTEST_SKIP() << "the standard decoder plug-in is not built";
#else
        ControllerFetcherTest::SetUp();
        CThumbnailCache::SetPhysicalMemoryProvider([] { return 1024ull * 1024 * 1024; });
        m_plugIns = std::make_unique<DecoderPlugIns>();
        m_manager.useProgramPlugIns = true;
        m_cache = std::make_unique<CThumbnailCache>(&m_owner);
        m_cache->SetThumbnailSize(SIZE{80, 60}, true);
        m_frame.SetCache(m_cache.get());
#endif
    }
    void TearDown() override
    {
#ifdef ZELSTD_PLUGIN_PATH
        m_frame.SetCache(nullptr);
        m_cache.reset();
        m_plugIns.reset();
        CThumbnailCache::SetPhysicalMemoryProvider(nullptr);
#endif
    }

    /// The thumbnail the fetch left in the cache is the one a lone decode of the file gives.
    void ExpectCachedAsALoneDecode(const DirEntryRefCountPtr& entry)
    {
        CDIBPtr cached;
        ASSERT_TRUE(m_cache->GetEntryThumbnail(entry, SIZE{80, 60}, 0, cached, false, false));
        CDIBPtr alone;
        ASSERT_TRUE(m_cache->DecodeThumbnail(entry, SIZE{80, 60}, true, true, alone));
        ASSERT_EQ(cached->GetWidth(), alone->GetWidth());
        ASSERT_EQ(cached->GetHeight(), alone->GetHeight());
        ASSERT_EQ(cached->GetBitCount(), alone->GetBitCount());
        const int rowBytes = (cached->GetWidth() * cached->GetBitCount() + 7) / 8;
        for (int y = 0; y < cached->GetHeight(); ++y)
            ASSERT_EQ(std::memcmp(cached->GetScanLine(y), alone->GetScanLine(y), static_cast<std::size_t>(rowBytes)), 0)
                << "line " << y;
    }

#ifdef ZELSTD_PLUGIN_PATH
    std::unique_ptr<DecoderPlugIns> m_plugIns;
#endif
    RealThumbnailOwner m_owner;
    std::unique_ptr<CThumbnailCache> m_cache;
};

TEST_F(RealThumbnailFetchTest, SixtyJpegsReachTheCacheWithOneRepaintPostEach)
{
    CDirRefTable rows;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        ASSERT_TRUE(WriteTestJpeg(m_dir.path() / name, 320, 240, i));
        rows.Add(m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name)));
    }
    RecordingListWnd list;
    PlainController controller(&m_frame);
    controller.SetListWnd(list.GetSafeHwnd());
    controller.SetEntries(rows);
    controller.PostRangeRequest(0, 59, 6, 10);

    ASSERT_TRUE(QTest::qWaitFor([&] { return list.posts.size() == 60; }, 30000)) << list.posts.size();
    controller.StopFetcher(2000);
    QCoreApplication::processEvents();
    for (int row = 0; row < 60; ++row) {
        const std::int32_t id = rows.GetAt(row)->GetUniqueID();
        EXPECT_EQ(list.posts[id], 1) << row;
        CDIBPtr image;
        EXPECT_TRUE(m_cache->GetEntryThumbnail(rows.GetAt(row), SIZE{80, 60}, 0, image, false, false)) << row;
    }
}

TEST_F(RealThumbnailFetchTest, AViewOfTheFirstRowDecodesTheWholeFolderAsOneDecodeAtATimeWould)
{
    // A list of one row of six in view: the bands, then the rest of the folder in list order, on
    // four decode threads; each thumbnail the same bytes a lone decode on this thread gives.
    CDirRefTable rows;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "w" + std::to_string(i) + ".jpg";
        ASSERT_TRUE(WriteTestJpeg(m_dir.path() / name, 200 + 7 * i, 120 + 5 * (i % 9), i));
        rows.Add(m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name)));
    }
    RecordingListWnd list;
    PlainController controller(&m_frame, 4);
    controller.SetListWnd(list.GetSafeHwnd());
    controller.SetEntries(rows);
    controller.PostRangeRequest(0, 5, 6, 1);

    ASSERT_TRUE(QTest::qWaitFor([&] { return list.posts.size() == 60; }, 60000)) << list.posts.size();
    controller.StopFetcher(2000);
    for (int row = 0; row < 60; ++row) {
        SCOPED_TRACE(row);
        ExpectCachedAsALoneDecode(rows.GetAt(row));
    }
}

TEST_F(RealThumbnailFetchTest, CameraPicturesOnEveryDecodeThreadAllArriveAsALoneDecodeGivesThem)
{
    // Camera-sized pictures, most carrying their own small JPEG in the EXIF block, decoded on four
    // threads at once: every row is told once, each thumbnail the same bytes a lone decode gives.
    ASSERT_TRUE(WriteTestJpeg(m_dir.path() / "small.jpg", 160, 120, 3));
    const std::string small = ReadFile(m_dir.path() / "small.jpg");
    const std::vector<std::uint8_t> exif = ExifWithJpegThumbnail(std::vector<std::uint8_t>(small.begin(), small.end()));
    CDirRefTable rows;
    for (int i = 0; i < 24; ++i) {
        const std::string name = "DSC" + std::to_string(i) + ".jpg";
        ASSERT_TRUE(WriteTestJpeg(m_dir.path() / name, 4000, 3000, i));
        if (i % 3 != 2) {
            const std::string bytes = ReadFile(m_dir.path() / name);
            const std::vector<std::uint8_t> with = JpegWithExif(std::vector<std::uint8_t>(bytes.begin(), bytes.end()), exif);
            WriteFile(m_dir.path() / name, std::string(with.begin(), with.end()));
        }
        rows.Add(m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name)));
    }
    RecordingListWnd list;
    PlainController controller(&m_frame, 4);
    controller.SetListWnd(list.GetSafeHwnd());
    controller.SetEntries(rows);
    controller.PostRangeRequest(0, 11, 6, 2);

    ASSERT_TRUE(QTest::qWaitFor([&] { return list.posts.size() == 24; }, 120000)) << list.posts.size();
    controller.StopFetcher(2000);
    for (int row = 0; row < 24; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(list.posts[rows.GetAt(row)->GetUniqueID()], 1);
        ExpectCachedAsALoneDecode(rows.GetAt(row));
    }
}

TEST_F(RealThumbnailFetchTest, ARowTheCatalogueHoldsNoThumbnailOfYetIsLookedUpOnce)
{
    // The browser's list (groups, no fixed box) fills its cache from the catalogue alone: a row
    // whose thumbnail the scan has not stored yet failed nothing, so its catalogue read is made once.
    CountingThumbnailStore store;
    m_owner.store = &store;
    CDirRefTable rows;
    const CDIBPtr stored = CDIBFactory::Acquire()->GetDIB(80, 60, 24);
    for (int i = 0; i < 20; ++i) {
        const std::string name = "s" + std::to_string(i) + ".jpg";
        AssetRecord row;
        row.NAME = orquil::text::Utf8ToUtf16(name);
        m_manager.catalog.AddRow(m_manager.catalog.FolderId(U16(m_dir.path()), true), row);
        WriteFile(m_dir.path() / name, "x");
        rows.Add(m_manager.Child(m_folder, row.NAME));
        const std::int64_t assetId = rows.GetAt(i)->GetAssetID(1);
        ASSERT_NE(assetId, 0) << i;
        if (i != 10)
            store.StoreListThumbnail(assetId, stored, 0, 0);
    }
    RecordingListWnd list;
    PlainController controller(&m_frame);
    controller.SetFixedBox(FALSE);
    controller.SetListWnd(list.GetSafeHwnd());
    controller.Groups().SetTag(0);
    controller.Groups().AddEntriesQuick(rows);
    ASSERT_EQ(controller.Groups().GetGroupCount(), 1);
    controller.SetEntries(rows);
    // The whole group in view: each row walked once, no band beyond it.
    controller.PostGroupRequest({{0, 0, 19}}, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.posts.size() >= 19; }, 20000)) << list.posts.size();
    controller.StopFetcher(2000);
    QCoreApplication::processEvents();
    const DirEntryRefCountPtr missing = rows.GetAt(10);
    EXPECT_EQ(store.Reads(missing->GetAssetID(0)), 1);
    EXPECT_EQ(list.posts.count(missing->GetUniqueID()), 0u);
    CDIBPtr image;
    EXPECT_FALSE(m_cache->GetEntryThumbnail(missing, SIZE{80, 60}, 0, image, false, false));
    for (int row = 0; row < 20; ++row) {
        if (row != 10) {
            EXPECT_EQ(list.posts[rows.GetAt(row)->GetUniqueID()], 1) << row;
        }
    }
}

TEST_F(RealThumbnailFetchTest, ABrokenFileKeepsItsIconAndTheFetcherGoesOn)
{
    ASSERT_TRUE(WriteTestJpeg(m_dir.path() / "a.jpg", 200, 150, 1));
    std::string whole = ReadFile(m_dir.path() / "a.jpg");
    WriteFile(m_dir.path() / "b.jpg", whole.substr(0, whole.size() / 3));
    WriteFile(m_dir.path() / "c.jpg", "not a picture at all");
    ASSERT_TRUE(WriteTestJpeg(m_dir.path() / "d.jpg", 200, 150, 4));
    CDirRefTable rows;
    for (const char16_t* name : {u"a.jpg", u"b.jpg", u"c.jpg", u"d.jpg"})
        rows.Add(m_manager.Child(m_folder, name));

    RecordingListWnd list;
    PlainController controller(&m_frame);
    controller.SetListWnd(list.GetSafeHwnd());
    controller.SetEntries(rows);
    controller.PostRangeRequest(0, 3, 4, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list.posts.count(rows.GetAt(3)->GetUniqueID()) == 1; }, 20000));
    EXPECT_TRUE(controller.IsFetcherRunning());
    EXPECT_EQ(list.posts.count(rows.GetAt(2)->GetUniqueID()), 0u);
    CDIBPtr image;
    EXPECT_FALSE(m_cache->GetEntryThumbnail(rows.GetAt(2), SIZE{80, 60}, 0, image, false, false));
    EXPECT_EQ(controller.GetItemIconIndex(2), 0);
    EXPECT_TRUE(controller.GetItemThumbnail(2).IsNull());
}

} // namespace
} // namespace orquil::test
