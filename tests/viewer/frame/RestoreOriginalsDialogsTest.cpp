// The restore-originals dialogs: the worker driven under the progress dialog, its close box
// cancelling, a worker still heard while it is waited for after a cancel, the worker's close after
// the last file ending with the job's result, a bar kept full by steps past the total, and the
// confirmation.

#include "viewer/periphery/CRestoreProgressDlg.h"

#include "imageio/COriginalsController.h"
#include "tests/support/TestApplication.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <QElapsedTimer>
#include <QProgressBar>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace orquil::test {
namespace restore_dialogs_test {

bool PumpRestore(const std::function<bool()>& done)
{
    QElapsedTimer limit;
    limit.start();
    while (!done()) {
        if (limit.elapsed() > 30000)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

/// What the scripted worker saw and did.
struct WorkerLog {
    std::atomic<int> steps{0};
    std::atomic<bool> release{false};
    std::atomic<bool> sawCancel{false};
    std::atomic<bool> reportAnswered{false};
};
WorkerLog* g_log = nullptr;

/// Five steps over a range of three; with a held release it waits for the dialog first.
int ScriptedWorker(void* record)
{
    auto* job = static_cast<OriginalsRestoreJob*>(record);
    job->progress->Begin(CString(), 0, 3, 1, CString(u"first.jpg"), TRUE);
    for (int i = 0; i < 5; ++i) {
        while (!g_log->release.load() && job->running.load() != 0)
            std::this_thread::yield();
        if (job->running.load() == 0) {
            g_log->sawCancel = true;
            return 0;
        }
        job->progress->SetText(CString(u"file.jpg"));
        job->progress->Step(1);
        ++g_log->steps;
    }
    job->result = 1;
    job->running = 0;
    job->progress->Finish();
    return 0;
}

/// The file in hand when Cancel came failed: the worker tells the user on the interface thread,
/// as a message box does, and waits for that (a guard that only a hang meets ends the wait).
int WorkerReportingAfterCancel(void* record)
{
    auto* job = static_cast<OriginalsRestoreJob*>(record);
    job->progress->Begin(CString(), 0, 3, 1, CString(u"first.jpg"), TRUE);
    while (job->running.load() != 0)
        std::this_thread::yield();
    auto told = std::make_shared<std::promise<void>>();
    std::future<void> answer = told->get_future();
    QMetaObject::invokeMethod(
        qApp, [told] { told->set_value(); }, Qt::QueuedConnection);
    g_log->reportAnswered = answer.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    return 0;
}

class RestoreOriginalsDialogsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApplication();
        g_log = &m_log;
    }
    void TearDown() override
    {
        orquil::viewer::SetRestoreDialogRunner({});
        g_log = nullptr;
    }
    WorkerLog m_log;
};

TEST_F(RestoreOriginalsDialogsTest, TheCloseBoxWhileTheWorkerRunsCancels)
{
    OriginalsRestoreJob job;
    orquil::viewer::SetRestoreDialogRunner([&](QDialog& dialog) {
        auto& progress = static_cast<CRestoreProgressDlg&>(dialog);
        EXPECT_EQ(progress.GetState(), CRestoreProgressDlg::Running);
        dialog.close();
        EXPECT_EQ(progress.GetState(), CRestoreProgressDlg::Cancelled);
        return dialog.result();
    });
    EXPECT_EQ(orquil::viewer::RunRestoreWithProgress(&ScriptedWorker, &job, nullptr), 0);
    // The worker heard of it at its next check and stopped; it was waited for.
    EXPECT_EQ(job.running.load(), 0u);
    EXPECT_TRUE(m_log.sawCancel.load());
    EXPECT_EQ(m_log.steps.load(), 0);
    EXPECT_EQ(job.progress, nullptr);
}

TEST_F(RestoreOriginalsDialogsTest, AWorkerThatStillTellsTheUserSomethingAfterCancelIsHeard)
{
    OriginalsRestoreJob job;
    orquil::viewer::SetRestoreDialogRunner([&](QDialog& dialog) {
        dialog.close();
        return dialog.result();
    });
    // The wait for the worker goes on answering it, instead of both waiting on each other.
    EXPECT_EQ(orquil::viewer::RunRestoreWithProgress(&WorkerReportingAfterCancel, &job, nullptr), 0);
    EXPECT_TRUE(m_log.reportAnswered.load());
}

TEST_F(RestoreOriginalsDialogsTest, TheWorkersCloseWhenDoneGivesItsResultWithTheBarFull)
{
    OriginalsRestoreJob job;
    int barValue = -1, barMaximum = -1, position = -1;
    orquil::viewer::SetRestoreDialogRunner([&](QDialog& dialog) {
        auto& progress = static_cast<CRestoreProgressDlg&>(dialog);
        m_log.release = true;
        // The worker's close arrives as a queued call once the flag is clear.
        EXPECT_TRUE(PumpRestore([&] { return progress.GetState() != CRestoreProgressDlg::Running; }));
        QApplication::processEvents();
        barValue = progress.ProgressBar()->value();
        barMaximum = progress.ProgressBar()->maximum();
        position = progress.GetPosition();
        return dialog.result();
    });
    EXPECT_EQ(orquil::viewer::RunRestoreWithProgress(&ScriptedWorker, &job, nullptr), 1);
    EXPECT_EQ(m_log.steps.load(), 5);
    // Five steps over three: the bar stays full.
    EXPECT_EQ(position, 3);
    EXPECT_EQ(barMaximum, 3);
    EXPECT_EQ(barValue, 3);
}

TEST_F(RestoreOriginalsDialogsTest, AWorkerDoneBeforeTheDialogRunsStillClosesItWithItsResult)
{
    OriginalsRestoreJob job;
    // The worker is not held: it may be through before the dialog's loop even starts.
    m_log.release = true;
    bool guardFired = false;
    orquil::viewer::SetRestoreDialogRunner([&](QDialog& dialog) {
        // Only a hung dialog meets the guard.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, &dialog, [&] {
            guardFired = true;
            dialog.reject();
        });
        guard.start(30000);
        return dialog.exec();
    });
    EXPECT_EQ(orquil::viewer::RunRestoreWithProgress(&ScriptedWorker, &job, nullptr), 1);
    EXPECT_FALSE(guardFired);
    EXPECT_EQ(m_log.steps.load(), 5);
}

TEST_F(RestoreOriginalsDialogsTest, NothingRunsWithoutAWorkerOrAJob)
{
    int dialogs = 0;
    orquil::viewer::SetRestoreDialogRunner([&](QDialog&) {
        ++dialogs;
        return static_cast<int>(QDialog::Accepted);
    });
    OriginalsRestoreJob job;
    EXPECT_EQ(orquil::viewer::RunRestoreWithProgress(nullptr, &job, nullptr), 0);
    EXPECT_EQ(orquil::viewer::RunRestoreWithProgress(&ScriptedWorker, nullptr, nullptr), 0);
    EXPECT_EQ(dialogs, 0);
    // The confirmation answers OK only for OK.
    EXPECT_TRUE(orquil::viewer::ConfirmRestoreOriginals(nullptr));
    orquil::viewer::SetRestoreDialogRunner([](QDialog&) { return static_cast<int>(QDialog::Rejected); });
    EXPECT_FALSE(orquil::viewer::ConfirmRestoreOriginals(nullptr));
    EXPECT_EQ(dialogs, 1);
}

} // namespace restore_dialogs_test
} // namespace orquil::test
