// The applying-changes dialog: steps show their count and percentage, a file message shows its
// name, the worker's final message closes it (Cancel only asks the worker to stop), and a worker
// that cannot start ends the dialog at once.
#include "viewer/properties/CApplyingMetadataChangesDlg.h"

#include "platform/kernel/Timing.h"
#include "platform/window/PromptService.h"
#include "platform/window/WindowFunctions.h"
#include "tests/viewer/properties/PropsUiTestSupport.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <atomic>

namespace {

// The worker tests need the thread library running before DoModal starts a thread, so it is set up
// here for all of them.
class ApplyingDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::PropsApp();
        ASSERT_NE(ThreadLib::Initialize(31, 0), 0u);
    }
};

TEST_F(ApplyingDialogTest, StepsShowCountAndPercentage)
{
    // No worker is given: the test plays its part and sends the messages itself.
    CApplyingMetadataChangesDlg dialog(nullptr, nullptr, nullptr, 3);
    ASSERT_TRUE(dialog.OnInitDialog());
    EXPECT_EQ(dialog.GetCountText(), QStringLiteral("0 of 3 (0%)"));
    const HWND hwnd = dialog.GetSafeHwnd();
    // The message is posted, so the text changes only once the events are drained. The string
    // travels in a unique_ptr, which hands its ownership over with the message.
    orquil::window::PostOwnedMessage(hwnd, WM_APPLY_FILE, 0, std::make_unique<std::u16string>(u"a.jpg"));
    orquil::test::DrainEvents();
    EXPECT_EQ(dialog.GetFileText(), QStringLiteral("Writing a.jpg"));
    EXPECT_EQ(dialog.GetCountText(), QStringLiteral("0 of 3 (0%)")) << "a file message alone counts nothing";
    std::vector<QString> shown;
    for (int i = 0; i < 3; ++i) {
        // SendMessageW returns after the dialog has handled the step, so the count can be read at
        // once, without draining events.
        EXPECT_EQ(SendMessageW(hwnd, WM_APPLY_STEP, 0, 0), 1);
        shown.push_back(dialog.GetCountText());
    }
    // Percentages are cut, not rounded: 2 of 3 is 66.7 and shows as 66.
    EXPECT_EQ(shown, (std::vector<QString>{QStringLiteral("1 of 3 (33%)"), QStringLiteral("2 of 3 (66%)"),
                                           QStringLiteral("3 of 3 (100%)")}));
}

// The dialog is given the address of head, and the worker casts that same address back to this
// struct, so head must stay the first member. The counters are atomic because the worker and the
// test's thread both use them.
struct CountingContext {
    MetadataApplyContext head;
    int files = 0;
    std::atomic<int> written{0};
    std::atomic<bool> waitForStop{false};
};

// Runs on the worker's thread and reaches the dialog through posted messages alone. The test never
// fills in head.dialog, so the dialog has to do so before the thread starts. The final message is
// posted after a stop as well; without it the dialog would stay open.
DWORD CountingWorker(void* context)
{
    auto* job = static_cast<CountingContext*>(context);
    for (int i = 0; i < job->files; ++i) {
        if (job->waitForStop.load()) {
            // The last file takes until the user asks to stop.
            while (!(*job->head.quit)->IsQuitRequested())
                Sleep(1);
        }
        // Asked before a file is counted, so a stop during the wait above leaves written at 0.
        if (job->head.quit && (*job->head.quit)->IsQuitRequested())
            break;
        // The name gets a single digit, as in file3 for i = 3, which suits jobs of up to ten
        // files.
        orquil::window::PostOwnedMessage(job->head.dialog, WM_APPLY_FILE, 0,
                                         std::make_unique<std::u16string>(u"file" + std::u16string(1, u'0' + i)));
        ++job->written;
        PostMessageW(job->head.dialog, WM_APPLY_STEP, 0, 0);
    }
    PostMessageW(job->head.dialog, WM_APPLY_DONE, 0, 0);
    return 0;
}

TEST_F(ApplyingDialogTest, TheWorkersFinalMessageClosesTheDialog)
{
    // The job keeps the address of this pointer, so it is declared first and outlives both the job
    // and the dialog.
    CThreadStore::QuitThreadPtr quit(new CThreadStore::CQuitThread);
    CountingContext job;
    job.head.quit = &quit;
    job.files = 4;
    CApplyingMetadataChangesDlg dialog(nullptr, &CountingWorker, &job.head, job.files);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(job.written.load(), 4);
    // Posted messages arrive in order, so all four steps are counted before the final message ends
    // DoModal.
    EXPECT_EQ(dialog.GetPosition(), 4);
    EXPECT_EQ(dialog.GetSafeHwnd(), job.head.dialog);
}

TEST_F(ApplyingDialogTest, CancelAsksTheWorkerAndWaitsForItsAnswer)
{
    CThreadStore::QuitThreadPtr quit(new CThreadStore::CQuitThread);
    CountingContext job;
    job.head.quit = &quit;
    job.files = 2;
    job.waitForStop = true;
    CApplyingMetadataChangesDlg dialog(nullptr, &CountingWorker, &job.head, job.files);
    // A zero timer fires once DoModal runs its event loop, so Cancel comes while the dialog is
    // open. The worker waits for that request; if reject did not pass it on, DoModal would never
    // return.
    QTimer::singleShot(0, &dialog, [&] {
        dialog.reject();
        EXPECT_TRUE(dialog.isVisible()) << "Cancel alone does not close";
    });
    EXPECT_EQ(dialog.DoModal(), IDOK) << "this worker ends with 10143 after a stop too";
    EXPECT_EQ(job.written.load(), 0);
}

class UnstartableDialog : public CApplyingMetadataChangesDlg {
public:
    using CApplyingMetadataChangesDlg::CApplyingMetadataChangesDlg;

protected:
    // A thread id of 0 means that no thread was started.
    DWORD CreateWorkerThread() override { return 0; }
};

TEST_F(ApplyingDialogTest, AWorkerThatCannotStartEndsTheDialogAtOnce)
{
    // The quit pointer is not set, since the worker that would read it never runs; written staying
    // at 0 confirms that.
    CountingContext job;
    job.files = 2;
    UnstartableDialog dialog(nullptr, &CountingWorker, &job.head, job.files);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    EXPECT_EQ(job.written.load(), 0);
    EXPECT_FALSE(dialog.isVisible());
}

} // namespace
