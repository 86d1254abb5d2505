/*
 * Runs COnlineTransferStatusWnd over FakeTransferEngine, which holds two real transfer lists and
 * merely records requests to stop or restart jobs. Changes in a queue reach the window as reports,
 * often from another thread, and are applied later, either when events are processed or when one
 * of the window's two timers fires. Tests that depend on this order stop the timers with
 * HoldTimers after showing the window and set them off with FireTimer. The rows hold copies of the
 * jobs, so a test can compare what the window shows with what the queue already contains.
 */
#include "online/mode/status/COnlineTransferStatusWnd.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestClock.h"
#include "ui/controls/OwnerDrawnButtons.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <thread>

namespace transfer_status_wnd_test {

/// The transfer engine over two real transfer lists; the actions are recorded.
struct FakeTransferEngine : IOnlineTransferEngine {
    TransferItemList uploads{TransferItemList::kUploads};
    TransferItemList downloads{TransferItemList::kDownloads};
    // One record for both kinds of request. restart tells them apart: flag is the pause argument
    // of StopJobs when it is false, and the retry argument of RestartJobs when it is true.
    struct Call {
        int queueType;
        std::vector<std::int32_t> ids;
        bool flag;
        bool restart;
    };
    std::vector<Call> calls;
    // Any type other than uploads gets the downloads.
    TransferItemList& GetQueue(int type) override { return type == TransferItemList::kUploads ? uploads : downloads; }
    int GetPendingCount(int type) override
    {
        // Filled only because GetAllIds wants it; its answer, the number of jobs, is what counts.
        // Jobs in states 1 and 5 are taken off as no longer pending.
        std::vector<std::int32_t> ids;
        return GetQueue(type).GetAllIds(ids) - GetQueue(type).CountInState(1) - GetQueue(type).CountInState(5);
    }
    void StopJobs(int type, const std::vector<std::int32_t>& ids, bool pause) override { calls.push_back({type, ids, pause, false}); }
    void RestartJobs(int type, const std::vector<std::int32_t>& ids, bool retry, QWidget*) override
    {
        calls.push_back({type, ids, retry, true});
    }
    QImage GetJobThumbnail(const TransferItem&, bool) override { return {}; }
};

TransferItem Job(std::int32_t id, std::int32_t state)
{
    TransferItem job;
    job.itemId = id;
    job.state = state;
    job.size = 4096;
    // The letter repeats every 26 ids: 1 and 27 both give pb.jpg.
    job.destinationPath = u"//orquil-online-root/Trip/p" + std::u16string(1, static_cast<char16_t>(u'a' + id % 26)) + u".jpg";
    return job;
}

struct WndFixture : ::testing::Test {
    void SetUp() override { orquil::test::EnsureApplication(); }
    std::unique_ptr<COnlineTransferStatusWnd> MakeWindow()
    {
        // Placement is read from and written to the fixture's own fields, so a test can set the
        // rectangle beforehand and count the writes afterwards.
        TransferWindowPlacement placement;
        placement.read = [this] { return stored; };
        placement.write = [this](const std::array<std::int32_t, 4>& r) { stored = r; ++writes; };
        return std::make_unique<COnlineTransferStatusWnd>(nullptr, engine, placement);
    }
    /// The window's timers run only when the test says: a loaded machine must not fire them early.
    static void HoldTimers(COnlineTransferStatusWnd& window)
    {
        // Must come after ShowTransferWindow, which starts both timers.
        window.GetUpdateTimer().stop();
        window.GetRemovalTimer().stop();
    }
    // Called by name because QTimer's timeout signal cannot be emitted from outside the class. It
    // also works on a stopped timer, and the direct call means the window has done its work on
    // return.
    static void FireTimer(QTimer& timer) { QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection); }
    // A member of the fixture, so it outlives the windows made inside the tests, which refer to
    // it.
    FakeTransferEngine engine;
    std::array<std::int32_t, 4> stored{100, 100, 450, 400};
    int writes = 0;
};

TEST_F(WndFixture, FollowsTheQueuesFromWorkerThreadsAndStopsOnClose)
{
    // Added before the window exists: showing it must fill both lists from the queues.
    engine.uploads.Add(Job(1, TRANSFER_RUNNING));
    engine.downloads.Add(Job(2, TRANSFER_COMPLETED));
    auto window = MakeWindow();
    window->ShowTransferWindow();
    EXPECT_TRUE(window->GetUpdateTimer().isActive());
    EXPECT_TRUE(window->GetRemovalTimer().isActive());
    HoldTimers(*window);
    EXPECT_EQ(window->GetList(1)->count(), 1);
    EXPECT_EQ(window->GetList(2)->count(), 1);
    EXPECT_EQ(window->GetHeader(1)->Text(), QStringLiteral("Uploads [1]"));

    // The reports are raised on the worker's thread, but the list may change only on this one, so
    // they take effect when events are pumped below.
    std::thread worker([&] {
        for (int id = 10; id < 15; ++id)
            engine.uploads.Add(Job(id, TRANSFER_WAITING));
        TransferItem renamed = Job(20, TRANSFER_PAUSED);
        engine.uploads.Replace(1, renamed);
    });
    worker.join();
    // Job 1 and the five new ones; the replacement changes a row and adds none.
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return window->GetList(1)->count() == 6; }));
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return window->GetList(1)->FindJobRow(20) == 0; }))
        << "a job found under its new id";
    EXPECT_EQ(window->GetList(1)->GetTransferItem(0)->job.state, TRANSFER_PAUSED);

    // Changes in place are gathered and applied by the first timer.
    {
        // The queue stays locked from here to UnlockItem, so the job can be changed through the
        // pointer. Changing it this way sends no report; OnItemChanged below does that.
        TransferItem* job = engine.uploads.LockItem(10, true);
        ASSERT_NE(job, nullptr);
        job->state = TRANSFER_RUNNING;
        engine.uploads.UnlockItem();
    }
    window->OnItemChanged(1, 10, 0);
    QCoreApplication::processEvents();
    // Processing events is not enough, the row still shows its old copy until the update timer
    // fires.
    EXPECT_EQ(window->GetList(1)->GetTransferItem(window->GetList(1)->FindJobRow(10))->job.state, TRANSFER_WAITING);
    FireTimer(window->GetUpdateTimer());
    EXPECT_EQ(window->GetList(1)->GetTransferItem(window->GetList(1)->FindJobRow(10))->job.state, TRANSFER_RUNNING);

    window->CloseTransferWindow();
    EXPECT_EQ(writes, 1) << "the rectangle is stored on closing";
    // The window has taken itself off the queue, so later additions have nobody to report to.
    EXPECT_EQ(engine.uploads.GetListener(), nullptr);
    window->OnItemAdded(1, 14); // a late report from a transfer thread
    std::thread late([&] { engine.uploads.Add(Job(30, TRANSFER_WAITING)); });
    late.join();
    QCoreApplication::processEvents();
    EXPECT_EQ(window->GetList(1)->count(), 6) << "nothing reaches a closed window";

    window->ShowTransferWindow();
    // The six rows from before and job 30, which was added while the window was closed.
    EXPECT_EQ(window->GetList(1)->count(), 7) << "reopening refills from the queue";
    EXPECT_TRUE(window->GetUpdateTimer().isActive()) << "the timers run again";
}

TEST_F(WndFixture, ClearingManyFinishedUploadsRemovesThemInOneBatch)
{
    // The two sides of the limit: more than 50 finished jobs are gathered and removed together, 50
    // are removed one by one.
    for (const int finished : {51, 50}) {
        SCOPED_TRACE(finished);
        orquil::test::TestClock clock;
        // The engine is shared by both passes, so the first one's leftover job has to go.
        engine.uploads.ClearQuietly();
        // Odd ids are completed and even ones stopped; the command clears both kinds.
        for (int id = 1; id <= finished; ++id)
            engine.uploads.Add(Job(id, id % 2 ? TRANSFER_COMPLETED : TRANSFER_STOPPED));
        // Still running, so it must survive the clearing.
        engine.uploads.Add(Job(500, TRANSFER_RUNNING));
        auto window = MakeWindow();
        window->ShowTransferWindow();
        HoldTimers(*window);
        ASSERT_EQ(window->GetList(1)->count(), finished + 1);
        EXPECT_TRUE(window->GetButton(kTransferClearFinished)->isEnabled());

        window->RunCommand(kTransferClearFinished);
        QCoreApplication::processEvents();
        if (finished > 50) {
            EXPECT_EQ(window->GetList(1)->count(), finished + 1) << "gathered for the timer";
            // Moves the clock past the quiet time, so that the timer's next run takes the gathered
            // removals as finished.
            clock.AdvanceMs(650);
            FireTimer(window->GetRemovalTimer());
            EXPECT_EQ(window->GetBatchRemovals(), 1);
        } else {
            EXPECT_EQ(window->GetBatchRemovals(), 0) << "one message at a time";
        }
        // Both ways must end alike, with the running job alone.
        EXPECT_EQ(window->GetList(1)->count(), 1);
        EXPECT_EQ(window->GetList(1)->GetTransferItem(0)->job.itemId, 500);
        EXPECT_FALSE(window->GetButton(kTransferClearFinished)->isEnabled()) << "only a pending job is left";
        EXPECT_EQ(window->GetHeader(1)->GetCount(), 1);
    }
}

TEST_F(WndFixture, TheSixButtonsAreTheProgramsIconButtonsInTheRowsColours)
{
    auto window = MakeWindow();
    window->ShowTransferWindow();
    struct Case {
        int id;
        const char* tip;
    };
    const Case cases[] = {{kTransferClearFinished, "Clear finished transfers"},
                          {kTransferSelectAll, "Select all"},
                          {kTransferCancel, "Cancel"},
                          {kTransferPause, "Pause"},
                          {kTransferResume, "Resume"},
                          {kTransferRetry, "Retry"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tip);
        CButtonSTExt* button = window->GetButton(c.id);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetDlgCtrlID(), c.id);
        EXPECT_EQ(button->GetIconIn().size(), QSize(16, 16)) << "a 16 by 16 icon";
        COLORREF normal = 0, focused = 0, hot = 0;
        button->GetColor(CButtonST::BTNST_COLOR_BK_OUT, &normal);
        button->GetColor(CButtonST::BTNST_COLOR_BK_FOCUS, &focused);
        button->GetColor(CButtonST::BTNST_COLOR_BK_IN, &hot);
        const QColor row = COnlineTransferStatusListBox::RowBackground();
        const QColor selected = COnlineTransferStatusListBox::SelectedBackground();
        EXPECT_EQ(normal, RGB(row.red(), row.green(), row.blue()));
        // Keyboard focus must not change a button's background; only the mouse does.
        EXPECT_EQ(focused, normal);
        EXPECT_EQ(hot, RGB(selected.red(), selected.green(), selected.blue())) << "under the mouse";
    }
}

TEST_F(WndFixture, ButtonsActOnTheActiveListsSelection)
{
    // One running, one paused and one completed job, so that each action suits only part of a full
    // selection.
    engine.uploads.Add(Job(1, TRANSFER_RUNNING));
    engine.uploads.Add(Job(2, TRANSFER_PAUSED));
    engine.uploads.Add(Job(3, TRANSFER_COMPLETED));
    engine.downloads.Add(Job(7, TRANSFER_STOPPED));
    auto window = MakeWindow();
    window->ShowTransferWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    for (int id : {kTransferPause, kTransferResume, kTransferRetry, kTransferCancel})
        EXPECT_FALSE(window->GetButton(id)->isEnabled()) << "nothing selected: " << id;
    EXPECT_TRUE(window->GetButton(kTransferSelectAll)->isEnabled());

    // Job 1 switches pause on and job 2 resume, as one fitting job in the selection is enough.
    window->GetButton(kTransferSelectAll)->click();
    EXPECT_TRUE(window->GetButton(kTransferPause)->isEnabled());
    EXPECT_TRUE(window->GetButton(kTransferResume)->isEnabled());
    window->GetButton(kTransferCancel)->click();
    window->GetButton(kTransferResume)->click();
    ASSERT_EQ(engine.calls.size(), 2u);
    // The list box passes on every selected job; those the action does not suit are dropped before
    // the engine is called.
    EXPECT_EQ(engine.calls[0].ids, (std::vector<std::int32_t>{1, 2})) << "a finished job is not cancelled";
    // Cancel and pause both go through StopJobs, and false is what marks a cancel.
    EXPECT_FALSE(engine.calls[0].flag);
    EXPECT_FALSE(engine.calls[0].restart);
    EXPECT_EQ(engine.calls[1].ids, (std::vector<std::int32_t>{2}));
    EXPECT_TRUE(engine.calls[1].restart);

    // The downloads header: the buttons and commands now work on the downloads list.
    QTest::mouseClick(window->GetHeader(2), Qt::LeftButton);
    // Tabs count from 0, while the queue types given to GetList and GetHeader count from 1, so tab
    // 1 is queue 2.
    EXPECT_EQ(window->GetActiveTab(), 1);
    EXPECT_TRUE(window->GetList(2)->isVisible());
    EXPECT_FALSE(window->GetList(1)->isVisible());
    EXPECT_FALSE(window->GetButton(kTransferPause)->isEnabled());
    // The same command as the button's, now reaching the downloads because their list is the
    // active one.
    window->RunCommand(kTransferSelectAll);
    EXPECT_TRUE(window->GetButton(kTransferRetry)->isEnabled());
    window->RunCommand(kTransferRetry);
    ASSERT_EQ(engine.calls.size(), 3u);
    EXPECT_EQ(engine.calls[2].queueType, 2);
    EXPECT_EQ(engine.calls[2].ids, (std::vector<std::int32_t>{7}));
    // Retry and resume both end in RestartJobs; true marks a retry.
    EXPECT_TRUE(engine.calls[2].flag);

    // A right click on the window outside the headers opens the active list's menu.
    int menus = 0;
    // Set on the downloads list alone, and the answer 0 closes the menu without a choice.
    window->GetList(2)->SetMenuRunner([&](const std::vector<TransferMenuEntry>& entries, QPoint) {
        ++menus;
        EXPECT_EQ(entries.back().command, kTransferMenuSelectAll);
        return 0;
    });
    QTest::mouseClick(window.get(), Qt::RightButton, {}, QPoint(window->width() - 3, window->height() - 3));
    QTest::mouseClick(window.get(), Qt::RightButton, {}, QPoint(40, 10)); // on the uploads header: its own
    // Only the first click, near the bottom right corner, counts; the one on the header does not
    // reach this menu.
    EXPECT_EQ(menus, 1);

    // A job gone from its queue before the action is skipped.
    engine.downloads.Remove(7);
    // Job 7 has just left the queue, so no empty request may be sent to the engine either.
    window->OnDownloadListAction({7}, TRANSFER_ACTION_RETRY);
    EXPECT_EQ(engine.calls.size(), 3u);
}

TEST_F(WndFixture, FloodsOfChangesAndAResetRefreshTheRowsInBulk)
{
    for (int id = 1; id <= 30; ++id)
        engine.uploads.Add(Job(id, TRANSFER_WAITING));
    auto window = MakeWindow();
    window->ShowTransferWindow();
    HoldTimers(*window);
    // Changes a job in place without any report, as the later check on job 20 needs. The byte
    // counts are beyond 32 bits on purpose: 5 of 10 billion must still come out as 50 %.
    auto setState = [&](std::int32_t id, std::int32_t state) {
        TransferItem* job = engine.uploads.LockItem(id, true);
        ASSERT_NE(job, nullptr);
        job->state = state;
        job->bytesDone = 5'000'000'000LL;
        job->size = 10'000'000'000LL;
        engine.uploads.UnlockItem();
    };
    // Reads the row's copy, not the queue, and so tells what the window shows. The job must have a
    // row.
    auto shownState = [&](std::int32_t id) {
        return window->GetList(1)->GetTransferItem(window->GetList(1)->FindJobRow(id))->job.state;
    };
    std::thread worker([&] {
        for (int id = 1; id <= 12; ++id) {
            setState(id, TRANSFER_RUNNING);
            // Reported by hand, from the worker's thread, because a change in place does not
            // report itself.
            engine.uploads.GetListener()->OnItemChanged(1, id, 0);
        }
    });
    worker.join();
    setState(20, TRANSFER_PAUSED); // changed without a report
    FireTimer(window->GetUpdateTimer());
    for (int id = 1; id <= 12; ++id)
        EXPECT_EQ(shownState(id), TRANSFER_RUNNING) << id;
    EXPECT_EQ(shownState(20), TRANSFER_WAITING) << "a row nobody reported keeps its item";
    EXPECT_EQ(TransferPercent(window->GetList(1)->GetTransferItem(0)->job.bytesDone,
                              window->GetList(1)->GetTransferItem(0)->job.size), 50);

    // A reset makes the window read all jobs again, which brings in the silent change to job 20.
    window->OnItemsReset(1);
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return shownState(20) == TRANSFER_PAUSED; }));
    engine.uploads.Remove(21);
    QCoreApplication::processEvents();
    window->OnItemsReset(1); // the removed job went with its own report
    QCoreApplication::processEvents();
    // 30 less the removed one: the second reset must neither bring it back nor double the others.
    EXPECT_EQ(window->GetList(1)->count(), 29);
    // Only a report: the queue keeps its 29 jobs while the window's list is emptied.
    window->OnItemRemoved(1, 0);
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return window->GetList(1)->count() == 0; })) << "id 0 empties the list";
}

TEST_F(WndFixture, AStoredRectangleOffEveryScreenIsIgnored)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QRect placed;
    // Given as left, top, right, bottom, so the size is the difference: 360 - 10 = 350 by 310 - 10
    // = 300.
    EXPECT_TRUE(COnlineTransferStatusWnd::PlaceOnScreens({screen.left() + 10, screen.top() + 10, screen.left() + 360,
                                                          screen.top() + 310}, placed));
    EXPECT_EQ(placed, QRect(screen.left() + 10, screen.top() + 10, 350, 300));
    // QRect::right() is the last column inside the screen, so this rectangle begins just beyond it
    // and shares only the edge.
    EXPECT_TRUE(COnlineTransferStatusWnd::PlaceOnScreens({screen.right() + 1, 0, screen.right() + 300, 300}, placed))
        << "touching counts";
    EXPECT_FALSE(COnlineTransferStatusWnd::PlaceOnScreens({screen.right() + 500, 0, screen.right() + 800, 300}, placed));
    EXPECT_FALSE(COnlineTransferStatusWnd::PlaceOnScreens({50, 50, 50, 50}, placed)) << "empty";

    // The same rectangle that was refused above, now as the stored one: the window must open
    // somewhere left of it.
    stored = {screen.right() + 500, 0, screen.right() + 800, 300};
    auto window = MakeWindow();
    const QRect before = window->geometry();
    window->ShowTransferWindow();
    EXPECT_LT(window->geometry().left(), screen.right() + 500);
    (void)before;
}

} // namespace transfer_status_wnd_test
