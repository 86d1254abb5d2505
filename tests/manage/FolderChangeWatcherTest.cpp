// The folder change watcher: its notices, the end of a worker whose folder went, the pause list,
// and a shut-down that waits for every worker it ever started.
#include "manage/FolderChangeWatcher.h"

#include "core/ThreadLib.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace {

/// Collects the notices; optionally holds the workers in their post until opened.
class Notices {
public:
    // The returned function keeps a pointer to this object and runs on the workers' threads, so
    // the object must outlive the watcher that holds it. The fixture owns the notices and each
    // test owns its watcher, which gives that order.
    FolderChangeWatcher::Poster Poster()
    {
        return [this](HWND, std::unique_ptr<FolderChangeNotice> notice) {
            std::unique_lock lock(m_mutex);
            // Counted before the hold, while the notice is stored after it. A held post is thus
            // visible to WaitEntered but not yet to WaitPosted or Get.
            ++m_entered;
            m_changed.notify_all();
            // With m_holdFirstOnly just the post that raised the count to 1 waits. A second post
            // that comes meanwhile raises it to 2 and passes, because waiting on the condition
            // gives up the mutex.
            if (m_held && (!m_holdFirstOnly || m_entered == 1))
                m_changed.wait(lock, [&] { return !m_held; });
            m_notices.push_back(*notice);
            m_changed.notify_all();
        };
    }
    // Call it before the posts it should catch. The count is never reset, so a first-only hold set
    // after a post has begun catches nothing.
    void Hold(bool firstOnly = false)
    {
        std::lock_guard lock(m_mutex);
        m_held = true;
        m_holdFirstOnly = firstOnly;
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_held = false;
        // Held workers and a waiting test share one condition, so all of them have to be woken;
        // each then checks its own predicate.
        m_changed.notify_all();
    }
    /// Waits until so many posts began or ended; the limit only ends a hang.
    bool WaitEntered(int count)
    {
        std::unique_lock lock(m_mutex);
        // Returns at once if the count has already been reached, and false if thirty seconds pass
        // without it.
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return m_entered >= count; });
    }
    bool WaitPosted(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return int(m_notices.size()) >= count; });
    }
    std::vector<FolderChangeNotice> Get()
    {
        std::lock_guard lock(m_mutex);
        // Hands out a copy made under the lock, so a test can look through it while workers go on
        // posting.
        return m_notices;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<FolderChangeNotice> m_notices;
    int m_entered = 0;
    bool m_held = false;
    bool m_holdFirstOnly = false;
};

/// Polls a condition; the limit only ends a hang.
template <class Condition> bool PollUntil(Condition condition)
{
    // At least a millisecond for each of 30000 rounds makes a limit of thirty seconds or more. The
    // condition gets one last look after the final sleep.
    for (int i = 0; i < 30000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// Each test has its own folder and collector, while ThreadLib is initialized once for the whole
// suite, before any worker starts.
class FolderChangeWatcherTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ThreadLib::Initialize(); }

    std::u16string MakeFolder(const std::string& name)
    {
        const fs::path folder = m_dir.path() / name;
        fs::create_directories(folder);
        return folder.u16string();
    }

    orquil::test::ScopedTempDir m_dir;
    Notices m_notices;
};

} // namespace

TEST_F(FolderChangeWatcherTest, ANewFilePostsOneNoticeForItsFolder)
{
    const std::u16string folder = MakeFolder("photos");
    // Made outside and moved in: one change, one event.
    std::ofstream(m_dir.path() / "new.jpg") << "jpeg";
    {
        FolderChangeWatcher watcher(m_notices.Poster());
        // The empty path beside the real one must be passed over: the list of watched paths below
        // holds the folder alone.
        watcher.StartWatching({folder, u""}, nullptr, false);
        EXPECT_EQ(watcher.GetWatchedPaths(), (std::vector<std::u16string>{folder}));
        // Both places are in the same temporary folder, so this is a single move within one file
        // system. Creating and writing the file in place would raise several events and could post
        // more than one notice.
        fs::rename(m_dir.path() / "new.jpg", fs::path(folder) / "new.jpg");
        ASSERT_TRUE(m_notices.WaitPosted(1));
        // The workers have ended when this returns, so the count of exactly one notice is final
        // and no late post can change it.
        watcher.Shutdown();
    }
    const std::vector<FolderChangeNotice> notices = m_notices.Get();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].path, folder);
    EXPECT_EQ(notices[0].kind, 1);
}

TEST_F(FolderChangeWatcherTest, DeletingTheFolderPostsANoticeAndEndsItsWorker)
{
    const std::u16string folder = MakeFolder("gone");
    FolderChangeWatcher watcher(m_notices.Poster());
    watcher.StartWatching({folder}, nullptr, false);
    fs::remove_all(fs::path(folder));
    ASSERT_TRUE(m_notices.WaitPosted(1));
    // Polled, because the notice can arrive before the worker has taken its folder out of the
    // watched ones.
    EXPECT_TRUE(PollUntil([&] { return !watcher.IsWatching(folder); }));
    // A folder that is missing from the start gets no watch.
    watcher.StartWatching({(m_dir.path() / "never").u16string()}, nullptr, false);
    EXPECT_TRUE(watcher.GetWatchedPaths().empty());
    watcher.Shutdown();
}

TEST_F(FolderChangeWatcherTest, PausesAndResumesFollowTheirTable)
{
    enum Op { Stop, Pause, Start, Resume };
    struct Case {
        const char* name;
        // Each case begins with the folder watched. Pausing a watched folder answers TRUE; pausing
        // it again, or stopping it without a pause, answers FALSE.
        std::vector<Op> ops;
        std::vector<BOOL> stopAnswers; // the answers of the stops, in order
        bool watching;
        // The pause list's entry after the steps: -1 is no entry, 0 is paused, 1 is paused and
        // then started by the list. A resume removes the entry. It starts the folder again from
        // state 0, but not after a plain stop that followed the pause; with no entry at all it
        // acts as an ordinary start.
        int pauseState;
    };
    const Case cases[] = {
        {"paused, then resumed", {Pause, Resume}, {TRUE}, true, -1},
        {"paused, stopped again, then resumed", {Pause, Stop, Resume}, {TRUE, FALSE}, false, -1},
        {"paused, then started by the list", {Pause, Start}, {TRUE}, true, 1},
        {"paused, started by the list, then resumed", {Pause, Start, Resume}, {TRUE}, true, -1},
        {"paused twice", {Pause, Pause}, {TRUE, FALSE}, false, 0},
        {"stopped without a pause", {Stop}, {FALSE}, false, -1},
        {"stopped, then resumed", {Stop, Resume}, {FALSE}, true, -1},
    };
    const std::u16string folder = MakeFolder("paused");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderChangeWatcher watcher(m_notices.Poster());
        watcher.StartWatching({folder}, nullptr, false);
        std::vector<BOOL> answers;
        for (Op op : c.ops) {
            // Pause and Resume are the same calls as Stop and Start with the last argument true.
            switch (op) {
            case Stop: answers.push_back(watcher.StopWatching({folder}, false)); break;
            case Pause: answers.push_back(watcher.StopWatching({folder}, true)); break;
            case Start: watcher.StartWatching({folder}, nullptr, false); break;
            case Resume: watcher.StartWatching({folder}, nullptr, true); break;
            }
        }
        EXPECT_EQ(answers, c.stopAnswers);
        EXPECT_EQ(watcher.IsWatching(folder), c.watching);
        EXPECT_EQ(watcher.GetPauseState(folder), c.pauseState);
        // An empty list has nothing to pause and answers FALSE, whatever state the case ended in.
        EXPECT_EQ(watcher.StopWatching({}, true), FALSE);
    }
}

TEST_F(FolderChangeWatcherTest, StartingAWatchedFolderAgainLeavesOneWatchThatStops)
{
    const std::u16string folder = MakeFolder("twice");
    FolderChangeWatcher watcher(m_notices.Poster());
    watcher.StartWatching({folder}, nullptr, false);
    watcher.StartWatching({folder}, nullptr, false);
    EXPECT_EQ(watcher.GetWatchedPaths(), (std::vector<std::u16string>{folder}));
    // One stop must be enough after two starts. A second watch left behind would go on posting for
    // a folder that is no longer listed.
    EXPECT_TRUE(watcher.StopWatching({folder}, true));
    EXPECT_FALSE(watcher.IsWatching(folder));
    // Waits for the workers to end before the file is made. The empty list of notices can then be
    // checked at once, without a delay to see whether one still arrives.
    watcher.Shutdown();
    // Nothing watches the folder any more: a change now posts nothing.
    std::ofstream(fs::path(folder) / "late.jpg") << "x";
    EXPECT_TRUE(m_notices.Get().empty());
}

TEST_F(FolderChangeWatcherTest, AnOldWorkerWhoseFolderWentLeavesTheNewerWatchOfThePath)
{
    // The path is a link, so that the newer watch can stand on a folder that lives on while the
    // old worker finds the path gone.
    const fs::path first = m_dir.path() / "first";
    const fs::path second = m_dir.path() / "second";
    fs::create_directories(first);
    fs::create_directories(second);
    const fs::path link = m_dir.path() / "link";
    fs::create_directory_symlink(first, link);
    const std::u16string path = link.u16string();

    FolderChangeWatcher watcher(m_notices.Poster());
    // Taken before the first start, so the end of the old worker can be read from the count: two
    // workers make it two higher, and it falls to one higher when the old one is gone.
    const int threadsBefore = ThreadLib::GetThreadCount();
    // Holds the old worker alone, so a post of the newer one would not be stopped.
    m_notices.Hold(true);
    watcher.StartWatching({path}, nullptr, false);
    std::ofstream(first / "a.jpg") << "x";
    ASSERT_TRUE(m_notices.WaitEntered(1)) << "the old worker is held in its post";

    fs::remove(link);
    fs::create_directory_symlink(second, link);
    // Armed when the start returns: the newer worker watches the second folder.
    watcher.StartWatching({path}, nullptr, false);
    // The path is now gone for the old worker, which is still in its post, while the newer watch
    // stands on the second folder itself and is not ended by losing the link.
    fs::remove(link);
    m_notices.Release();
    ASSERT_TRUE(PollUntil([&] { return ThreadLib::GetThreadCount() <= threadsBefore + 1; })) << "the old worker ended";
    EXPECT_TRUE(watcher.IsWatching(path)) << "the newer watch is still known, so it can be stopped";
    // TRUE is the answer for pausing a watched folder, so this shows that the old worker did not
    // take the newer watch's entry away with its own.
    EXPECT_TRUE(watcher.StopWatching({path}, true));
    watcher.Shutdown();
}

TEST_F(FolderChangeWatcherTest, ShutDownWaitsForEveryWorkerStartedEvenStoppedOnes)
{
    constexpr int kFolders = 100; // more than one wait can take
    std::vector<std::u16string> folders;
    for (int i = 0; i < kFolders; ++i)
        folders.push_back(MakeFolder("f" + std::to_string(i)));
    auto watcher = std::make_unique<FolderChangeWatcher>(m_notices.Poster());
    // Holds every post, not just the first, so all hundred workers are alive and stuck when they
    // are stopped and the shut-down begins.
    m_notices.Hold();
    watcher->StartWatching(folders, nullptr, false);
    for (const std::u16string& folder : folders)
        std::ofstream(fs::path(folder) / "new.jpg") << "x";
    ASSERT_TRUE(m_notices.WaitEntered(kFolders)) << "every worker is in its post";
    // Stopped: no longer in the map, but still running.
    EXPECT_TRUE(watcher->StopWatching(folders, false) == FALSE);
    EXPECT_TRUE(watcher->GetWatchedPaths().empty());

    std::atomic<bool> returned{false};
    // Stays -1 until the shut-down has returned. It is stored before `returned` is set, and holds
    // how many posts had ended by then.
    std::atomic<int> postedAtReturn{-1};
    std::thread shutdown([&] {
        watcher->Shutdown();
        // A shut-down that forgets the stopped workers would return while they are all held and
        // record 0 here. One that waits can return only after the release, with all 100 posted.
        postedAtReturn = static_cast<int>(m_notices.Get().size());
        returned = true;
    });
    // A shut-down that does not wait returns at once; one that waits is released after this look.
    for (int i = 0; i < 200 && !returned; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Must come before the join: the shut-down waits for workers that are held until now, so the
    // other order would hang.
    m_notices.Release();
    shutdown.join();
    EXPECT_EQ(postedAtReturn.load(), kFolders) << "shut-down returned while workers still ran";
    watcher.reset();
}

TEST_F(FolderChangeWatcherTest, ALostEventQueueStillPostsANoticeAndTheWatchGoesOn)
{
    // Stands if the system's value cannot be read, since a stream that failed to open leaves the
    // variable alone.
    int limit = 16384;
    std::ifstream("/proc/sys/fs/inotify/max_queued_events") >> limit;
    // The test makes one directory more than the queue can hold, 16385 for a limit of 16384. Each
    // has a name of its own, so their events are not merged into one. A very long queue would take
    // too many directories.
    if (limit > 100000)
        GTEST_SKIP() << "the event queue is too long to fill here";
    const std::u16string folder = MakeFolder("flooded");
    FolderChangeWatcher watcher(m_notices.Poster());
    m_notices.Hold(true);
    watcher.StartWatching({folder}, nullptr, false);
    std::ofstream(fs::path(folder) / "first.jpg") << "x";
    ASSERT_TRUE(m_notices.WaitEntered(1));
    // The worker is held in its post: nothing reads the queue while it overflows.
    for (int i = 0; i <= limit; ++i)
        fs::create_directory(fs::path(folder) / std::to_string(i));
    m_notices.Release();
    // The first notice belongs to the held post. The second must come from what the worker finds
    // in the overrun queue.
    ASSERT_TRUE(m_notices.WaitPosted(2)) << "the overflow is a change to look at";
    EXPECT_TRUE(watcher.IsWatching(folder));
    // How many notices the flood produced is not fixed, so the last check asks for one more than
    // there are now.
    const std::size_t before = m_notices.Get().size();
    std::ofstream(fs::path(folder) / "after.jpg") << "x";
    EXPECT_TRUE(m_notices.WaitPosted(static_cast<int>(before) + 1)) << "still watching";
    watcher.Shutdown();
}
