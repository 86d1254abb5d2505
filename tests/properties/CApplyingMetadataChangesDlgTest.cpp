// The applying-changes dialog: steps show their count and percentage, a file message shows its
// name, the worker's final message closes it (Cancel only asks the worker to stop), and a worker
// that cannot start ends the dialog at once.
#include "properties/CApplyingMetadataChangesDlg.h"

#include "platform/base/Text.h"
#include "platform/kernel/Timing.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/properties/PropsUiTestSupport.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>

namespace {

// Tests the progress dialog both alone, with messages sent to it by hand, and in DoModal with a
// real worker thread. Progress reaches it by two routes: messages for each file and step, or a
// shared progress object that it reads on a timer tick and again at the end. CountingWorker can
// take either route and closes with WM_APPLY_DONE, which ends the modal loop. The thread library
// has to be initialized before a dialog starts its worker.
class ApplyingDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::PropsApp();
        ASSERT_NE(ThreadLib::Initialize(31, 0), 0u);
    }
    // The hold on timers outlasts the test that set it, so it is lifted here even when that test
    // has failed.
    void TearDown() override { orquil::window::HoldTimers(false); }
};

TEST_F(ApplyingDialogTest, StepsShowCountAndPercentage)
{
    // Without a worker the test is the sole source of messages; OnInitDialog is called directly in
    // place of a modal run.
    CApplyingMetadataChangesDlg dialog(nullptr, nullptr, nullptr, 3);
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(dialog.GetCountText(), QStringLiteral("0 of 3 (0%)"));
    const HWND hwnd = dialog.GetSafeHwnd();
    // The message is posted together with the ownership of its string, so nothing shows until the
    // queue is drained.
    orquil::window::PostOwnedMessage(hwnd, WM_APPLY_FILE, 0, std::make_unique<std::u16string>(u"a.jpg"));
    orquil::test::DrainEvents();
    EXPECT_EQ(dialog.GetFileText(), QStringLiteral("Writing a.jpg"));
    EXPECT_EQ(dialog.GetCountText(), QStringLiteral("0 of 3 (0%)")) << "a file message alone counts nothing";
    std::vector<QString> shown;
    for (int i = 0; i < 3; ++i) {
        // SendMessageW returns after the dialog has handled the step, so the text can be read
        // without draining events.
        EXPECT_EQ(SendMessageW(hwnd, WM_APPLY_STEP, 0, 0), 1);
        shown.push_back(dialog.GetCountText());
    }
    // The percentage is cut off, not rounded: 2 of 3 is 66.67 and shows as 66.
    EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("1 of 3 (33%)"), QStringLiteral("2 of 3 (66%)"),
                                           QStringLiteral("3 of 3 (100%)")}));
}

// The files a worker counts are shown on the timer's tick, not as they happen, and exactly as
// they ended at the worker's final message; steps told by message add to them.
TEST_F(ApplyingDialogTest, CountedProgressShowsOnTheTickAndExactlyAtTheEnd)
{
    // From here timers run only when FireTimer asks, so the test decides when a tick happens.
    orquil::window::HoldTimers(true);
    MetadataApplyProgress progress;
    MetadataApplyContext context;
    context.progress = &progress;
    CApplyingMetadataChangesDlg dialog(nullptr, nullptr, &context, 500);
    ASSERT_TRUE(dialog.OnInitDialog());
    const HWND hwnd = dialog.GetSafeHwnd();
    EXPECT_EQ(orquil::window::GetTimerPeriod(hwnd, CApplyingMetadataChangesDlg::kProgressTimer),
              CApplyingMetadataChangesDlg::kProgressPeriod);
    // One step by message; it must be added to the shared count and not be overwritten by it.
    EXPECT_EQ(SendMessageW(hwnd, WM_APPLY_STEP, 0, 0), 1);
    for (int i = 0; i < 299; ++i) {
        // The names cycle from f0 to f9. The last index is 298, so the name standing at the tick
        // is f8.
        progress.BeginFile(u"f" + std::u16string(1, u'0' + i % 10));
        progress.Step();
    }
    EXPECT_EQ(dialog.GetCountText(), QStringLiteral("1 of 500 (0%)")) << "nothing shown before the tick";
    // The tick adds both routes: 1 step by message and 299 counted ones make 300 of 500, which is
    // 60%.
    ASSERT_TRUE(orquil::window::FireTimer(hwnd, CApplyingMetadataChangesDlg::kProgressTimer));
    EXPECT_EQ(dialog.GetCountText(), QStringLiteral("300 of 500 (60%)"));
    EXPECT_EQ(dialog.GetFileText(), QStringLiteral("Writing f8"));
    for (int i = 0; i < 200; ++i)
        progress.Step();
    progress.BeginFile(u"last.jpg");
    // No tick follows the last 200 steps. The final message has to fetch them itself: 1 + 299 +
    // 200 = 500.
    EXPECT_EQ(SendMessageW(hwnd, WM_APPLY_DONE, 0, 0), 1);
    EXPECT_EQ(dialog.GetCountText(), QStringLiteral("500 of 500 (100%)"));
    EXPECT_EQ(dialog.GetPosition(), 500);
    EXPECT_EQ(dialog.GetFileText(), QStringLiteral("Writing last.jpg"));
    // A period of 0 means that the timer no longer exists.
    EXPECT_EQ(orquil::window::GetTimerPeriod(hwnd, CApplyingMetadataChangesDlg::kProgressTimer), 0u)
        << "no tick after the end";
}

struct CountingContext {
    // Must stay the first member: the tests hand the dialog the address of head, and
    // CountingWorker casts that address back to the whole structure.
    MetadataApplyContext head;
    int files = 0;
    // Atomic because the worker thread writes it while the test thread may read it.
    std::atomic<int> written{0};
    std::atomic<bool> waitForStop{false};
};

// Stands in for the real worker: reports each file by the shared progress object if there is one,
// by messages otherwise. With waitForStop set, quit must point to a valid object, because the wait
// reads it without a null check.
DWORD CountingWorker(void* context)
{
    auto* job = static_cast<CountingContext*>(context);
    for (int i = 0; i < job->files; ++i) {
        if (job->waitForStop.load()) {
            // The last file takes until the user asks to stop.
            while (!(*job->head.quit)->IsQuitRequested())
                Sleep(1);
        }
        // Stands after the wait and before the count, so a stopped run leaves the file it was
        // waiting on uncounted.
        if (job->head.quit && (*job->head.quit)->IsQuitRequested())
            break;
        std::u16string name = u"file" + orquil::text::Utf8ToUtf16(std::to_string(i));
        ++job->written;
        if (job->head.progress) {
            job->head.progress->BeginFile(name);
            job->head.progress->Step();
            continue;
        }
        // The name is moved into the message, whose receiver then owns it; it must not be used
        // here afterwards.
        orquil::window::PostOwnedMessage(job->head.dialog, WM_APPLY_FILE, 0,
                                         std::make_unique<std::u16string>(std::move(name)));
        PostMessageW(job->head.dialog, WM_APPLY_STEP, 0, 0);
    }
    // Posted on every way out of the loop, a stop included, because the dialog waits for it before
    // it closes. It comes after the step messages in the same queue, so those are handled first.
    PostMessageW(job->head.dialog, WM_APPLY_DONE, 0, 0);
    return 0;
}

TEST_F(ApplyingDialogTest, TheWorkersFinalMessageClosesTheDialog)
{
    // The job keeps the address of this pointer, so it must live until the modal run has ended.
    CThreadStore::QuitThreadPtr quit(new CThreadStore::CQuitThread);
    CountingContext job;
    job.head.quit = &quit;
    job.files = 4;
    CApplyingMetadataChangesDlg dialog(nullptr, &CountingWorker, &job.head, job.files);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(job.written.load(), 4);
    EXPECT_EQ(dialog.GetPosition(), 4);
    // The dialog writes its own window handle into the context, which is how the worker knows
    // where to post.
    EXPECT_EQ(dialog.GetSafeHwnd(), job.head.dialog);
}

TEST_F(ApplyingDialogTest, AWorkerThatCountsManyFilesEndsWithTheirExactCountAndTheLastName)
{
    // No tick ever comes: what is shown is what the final message found.
    orquil::window::HoldTimers(true);
    CThreadStore::QuitThreadPtr quit(new CThreadStore::CQuitThread);
    MetadataApplyProgress progress;
    CountingContext job;
    job.head.quit = &quit;
    job.head.progress = &progress;
    job.files = 2000;
    CApplyingMetadataChangesDlg dialog(nullptr, &CountingWorker, &job.head, job.files);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(job.written.load(), 2000);
    EXPECT_EQ(dialog.GetPosition(), 2000);
    EXPECT_EQ(dialog.GetCountText(), QStringLiteral("2000 of 2000 (100%)"));
    // Names count from 0, so the last of 2000 files is file1999.
    EXPECT_EQ(dialog.GetFileText(), QStringLiteral("Writing file1999"));
}

TEST_F(ApplyingDialogTest, CancelAsksTheWorkerAndWaitsForItsAnswer)
{
    CThreadStore::QuitThreadPtr quit(new CThreadStore::CQuitThread);
    CountingContext job;
    job.head.quit = &quit;
    job.files = 2;
    job.waitForStop = true;
    CApplyingMetadataChangesDlg dialog(nullptr, &CountingWorker, &job.head, job.files);
    // A zero timer fires once DoModal runs its event loop, so the cancel arrives while the dialog
    // is open and the worker is waiting.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.reject();
        EXPECT_TRUE(dialog.isVisible()) << "Cancel alone does not close";
    });
    EXPECT_EQ(dialog.DoModal(), IDOK) << "this worker ends with 10143 after a stop too";
    // The worker saw the request while waiting for its first file, before it had counted anything.
    EXPECT_EQ(job.written.load(), 0);
}

class UnstartableDialog : public CApplyingMetadataChangesDlg {
public:
    using CApplyingMetadataChangesDlg::CApplyingMetadataChangesDlg;

protected:
    // A thread id of 0 is how the dialog learns that no worker was started.
    DWORD CreateWorkerThread() override { return 0; }
};

TEST_F(ApplyingDialogTest, AWorkerThatCannotStartEndsTheDialogAtOnce)
{
    CountingContext job;
    job.files = 2;
    UnstartableDialog dialog(nullptr, &CountingWorker, &job.head, job.files);
    // With no worker there will be no final message, so the dialog must end by itself or DoModal
    // would not return.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(job.written.load(), 0);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
