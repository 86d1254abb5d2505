/*
 * Drives the small import status window against an import session over three 4000-byte files and
 * checks how it folds, asks before stopping, counts, lists errors and closes. The fixture builds
 * the session, the engine and a host frame; most tests then open the window and start a run that
 * an observer pauses at its first file, so assertions meet a known state. Background work and
 * animations finish later, so the tests wait for them through PumpUntil. Message boxes are
 * answered by a scripted service, and a QPointer shows when the window has deleted itself.
 */
#include "ImportTestSupport.h"

#include "core/ThreadLib.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "import/CImportBackgroundTask.h"
#include "import/CImportFileList.h"
#include "import/dialog/CImportErrorDlg.h"
#include "import/dialog/CImportSmallDlg.h"
#include "import/dialog/ImportCommands.h"
#include "platform/window/PromptService.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "ui/taskpane/CZELProgress.h"

#include <QLabel>
#include <QThread>
#include <QListWidget>
#include <QPushButton>
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <filesystem>

namespace fs = std::filesystem;
using orquil::importdialog::CImportSmallDlg;
using orquil::importdialog::ImportDialogContext;
using orquil::test::PumpUntil;
using orquil::test::ScratchFolder;
using orquil::test::U16Path;

namespace {

// Members are destroyed in reverse order of declaration, so the frame goes before the host, the
// recorder and the session, and the prompt scope goes before the service it points to. Keep that
// order when adding members.
class ImportStatusWindow : public ::testing::Test {
protected:
    // The order matters: the application must exist before a widget is made, and the three files
    // must be on disk before the file list is built from their folder.
    void SetUp() override
    {
        orquil::test::LoadImportStrings();
        orquil::test::EnsureApplication();
        ThreadLib::Initialize(31, 0);
        // Three files, all checked below, are the basis of the numbers in the tests: an imported
        // count of 3 for a full run and a bar range of 0 to 3.
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            orquil::test::WriteBytes(source / name, 4000);
        session = std::make_shared<CImportSession>(U16Path(source), kImportSourceFolder);
        // The list gets a plain pointer back to the session, which takes the list over; a shared
        // pointer here would make the two keep each other alive.
        session->SetFileList(std::make_unique<CImportFileList>(session.get()));
        static_cast<CImportFileList*>(session->GetFileList())->CheckAll(true);
        session->destinationFolder = scratch.U16("out");
        framePtr = std::make_unique<QWidget>();
        frame().resize(800, 600);
        frame().show();
        context.owner = &frame();
        context.engine = engine.get();
        context.host = &host;
    }

    /// Starts the run, held by the pause gate inside its first file.
    void StartHeld()
    {
        // The exchange returns false once, for the first file started, so the pause happens a
        // single time. Later starts find true and pass, which lets a resumed run go on to its end.
        // The flag is atomic because the hint may come from the import's thread.
        pauser.onHint = [this](const ImportHint& hint) {
            if (hint.code == ImportItemStarted && !pausedOnce.exchange(true))
                session->PauseJob();
        };
        // The observer is added before the task is queued; otherwise the first file could start
        // unseen and the run would not be held there.
        session->AddObserver(&pauser);
        auto* task = new CImportBackgroundTask(engine.get(), session, &host);
        session->SetBackgroundTask(task);
        ASSERT_TRUE(engine->AddTask(task));
        // Both conditions together give the state the tests start from: the first file is already
        // counted, two are still to come, and the session is paused.
        ASSERT_TRUE(PumpUntil([this] { return session->GetImportedCount() == 1 && session->IsPaused(); }));
    }

    // Also runs after a failed assertion, so it has to cope with a run that is still held as well
    // as with one that ended or never began.
    void TearDown() override
    {
        if (!session->IsComplete() && session->HasBackgroundTask()) {
            // Cancel comes before resume, so the woken run finds itself cancelled instead of
            // starting on the next file. Without the resume a paused run would stay paused and the
            // wait below could not succeed.
            session->Cancel();
            session->ResumeJob();
        }
        // The run has to be over before the observer is taken off and the engine destroyed, since
        // the task was given pointers to the engine and the host.
        PumpUntil([this] { return session->IsComplete() || !session->HasBackgroundTask(); });
        session->RemoveObserver(&pauser);
        engine.reset();
    }

    ScratchFolder scratch{"import-status"};
    // Initialised from the scratch folder's path, so it must stay declared below it.
    fs::path source = scratch.Path() / "in";
    ImportSessionPtr session;
    std::unique_ptr<CBackgroundEngine> engine = std::make_unique<CBackgroundEngine>();
    orquil::test::RecordingHost host;
    orquil::test::HintRecorder pauser;
    std::atomic<bool> pausedOnce{false};
    // Held by pointer because a QWidget may be constructed only after the application object,
    // which SetUp makes; a plain member would be built too early.
    std::unique_ptr<QWidget> framePtr;
    QWidget& frame() { return *framePtr; }
    ImportDialogContext context;
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService promptScope{&prompts};
};

TEST_F(ImportStatusWindow, TheFileImportedNowShowsThroughTheProgramsThumbnailsOffTheWindowsThread)
{
    // A camera RAW file, which only the program's decoders read.
    orquil::test::WriteBytes(source / "DSC_0001.NEF", 64);
    // The session from SetUp listed the folder before the RAW file was written, so a new one is
    // built here to have that file in its list.
    session = std::make_shared<CImportSession>(U16Path(source), kImportSourceFolder);
    session->SetFileList(std::make_unique<CImportFileList>(session.get()));
    std::mutex lock;
    std::vector<std::u16string> asked;
    bool onWindowThread = false;
    const QThread* windowThread = QThread::currentThread();
    context.thumbnail = [&](const std::u16string& path, QSize box) {
        // The callback runs on another thread than the test body, which reads the same variables
        // at the end; both sides take this lock.
        std::lock_guard guard(lock);
        asked.push_back(path);
        // Once true the flag stays true, so a single call on the window's thread is remembered
        // even if later calls come from elsewhere.
        onWindowThread = onWindowThread || QThread::currentThread() == windowThread;
        QImage image(box, QImage::Format_RGB32);
        image.fill(Qt::red);
        return image;
    };
    auto* window = new CImportSmallDlg(session, context, &frame());
    window->show();
    // Finds the index of the RAW file by name, without assuming a sort order. If it is not listed,
    // raw ends equal to the item count and the assertion below stops the test before that index is
    // used.
    int raw = 0;
    while (raw < session->GetFileList()->GetItemCount() && session->GetFileList()->GetItemFileName(raw) != u"DSC_0001.NEF")
        ++raw;
    ASSERT_LT(raw, session->GetFileList()->GetItemCount());
    session->SetCurrentItem(raw);
    session->NotifyItemStarted(raw);
    ASSERT_TRUE(PumpUntil([&] { return !window->Thumbnail()->pixmap().isNull(); }));
    // The middle pixel is compared, so a border or rounding at the edge of the picture does not
    // matter.
    EXPECT_EQ(window->Thumbnail()->pixmap().toImage().pixelColor(window->Thumbnail()->pixmap().width() / 2,
                                                                 window->Thumbnail()->pixmap().height() / 2),
              QColor(Qt::red));
    {
        std::lock_guard hold(lock);
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.front(), U16Path(source / "DSC_0001.NEF"));
        EXPECT_FALSE(onWindowThread);
    }
    delete window; // no import runs: nothing keeps it
}

TEST_F(ImportStatusWindow, ASecondFoldWhileTheFirstAnimatesIsIgnored)
{
    auto* window = new CImportSmallDlg(session, context, &frame());
    QPointer<CImportSmallDlg> guard(window);
    window->show();
    // The first fold takes effect at once: the window is hidden and the session's flag is cleared
    // while the animation still runs. Until that ends, a further fold and an unfold are both
    // turned down with false.
    EXPECT_TRUE(window->HideToStatusBar());
    EXPECT_TRUE(window->IsAnimating());
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(session->statusWindowShown);
    EXPECT_FALSE(window->HideToStatusBar());
    EXPECT_FALSE(window->ShowFromStatusBar());
    ASSERT_TRUE(PumpUntil([&] { return !window->IsAnimating(); }));
    EXPECT_EQ(window->AnimationWindow(), nullptr);
    EXPECT_FALSE(window->isVisible());
    // Unfolding grows it back.
    EXPECT_TRUE(window->ShowFromStatusBar());
    EXPECT_TRUE(session->statusWindowShown);
    ASSERT_TRUE(PumpUntil([&] { return !window->IsAnimating(); }));
    EXPECT_TRUE(window->isVisible());
    // A second import command brings it forward.
    window->HideToStatusBar();
    ASSERT_TRUE(PumpUntil([&] { return !window->IsAnimating(); }));
    // The session itself can unfold the window; the test does not call the window here.
    session->ShowStatusWindow();
    ASSERT_TRUE(PumpUntil([&] { return !window->IsAnimating() && window->isVisible(); }));
    // Nothing ran: the window closes with its empty run.
    session->SetComplete();
    // The window deletes itself, which turns the QPointer null; the test must not delete it as
    // well.
    ASSERT_TRUE(PumpUntil([&] { return guard.isNull(); }));
}

TEST_F(ImportStatusWindow, ClosingTheFrameMidImportAsksAndNoKeepsBoth)
{
    auto* window = new CImportSmallDlg(session, context, &frame());
    QPointer<CImportSmallDlg> guard(window);
    window->show();
    StartHeld();
    // The answer has to be queued before the call, because the question is put and answered inside
    // ConfirmCloseDuringImport.
    prompts.QueueAnswer(IDNO);
    EXPECT_FALSE(window->ConfirmCloseDuringImport(&frame()));
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_FALSE(session->IsCancelled());
    // The question resumed the run: it ends with every file, the frame stays, the notice shows.
    ASSERT_TRUE(PumpUntil([&] { return guard && guard->IsFinished(); }));
    EXPECT_TRUE(frame().isVisible());
    EXPECT_EQ(session->GetImportedCount(), 3u);
    // The count includes the file that was held: one started before the pause and two after it.
    EXPECT_EQ(window->GetStartedCount(), 3);
    EXPECT_TRUE(window->isVisible());
    // After the end the frame closes without a question.
    EXPECT_TRUE(window->ConfirmCloseDuringImport(&frame()));
    EXPECT_EQ(prompts.Questions().size(), 1u);
    // With the run finished this button closes the window. During a run the same button asks
    // whether to stop, as StopAsksAndAnswersNoToKeepImporting shows.
    window->SecondButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return guard.isNull(); }));
}

TEST_F(ImportStatusWindow, YesStopsTheImportAndClosesTheFrameOnceItHasStopped)
{
    auto* window = new CImportSmallDlg(session, context, &frame());
    QPointer<CImportSmallDlg> guard(window);
    window->show();
    StartHeld();
    prompts.QueueAnswer(IDYES);
    EXPECT_TRUE(window->ConfirmCloseDuringImport(&frame()));
    EXPECT_TRUE(session->IsCancelled());
    // The call above returns while the run may still be ending, so the window's deletion and the
    // frame's closing are awaited together.
    ASSERT_TRUE(PumpUntil([&] { return guard.isNull() && !frame().isVisible(); }));
    // One file was counted when the run was held, and the cancellation keeps it from reaching all
    // three.
    EXPECT_LT(session->GetImportedCount(), 3u);
    EXPECT_FALSE(session->HasBackgroundTask());
}

TEST_F(ImportStatusWindow, AFrameThatAskedItselfStopsTheImportAndClosesAfterIt)
{
    auto* window = new CImportSmallDlg(session, context, &frame());
    QPointer<CImportSmallDlg> guard(window);
    window->show();
    StartHeld();
    EXPECT_FALSE(window->HasDeferredClose());
    // For a frame that has already put its own question: the run is cancelled without a prompt and
    // the close is remembered until the run has stopped.
    window->StopAndCloseAfter(&frame());
    EXPECT_TRUE(window->HasDeferredClose());
    EXPECT_TRUE(session->IsCancelled());
    EXPECT_TRUE(prompts.Questions().empty());
    // A second close of the frame meanwhile asks nothing more.
    EXPECT_TRUE(window->ConfirmCloseDuringImport(&frame()));
    ASSERT_TRUE(PumpUntil([&] { return guard.isNull() && !frame().isVisible(); }));
    EXPECT_TRUE(prompts.Questions().empty());
}

TEST_F(ImportStatusWindow, TheProgramsBarCountsTheCheckedFilesStarted)
{
    auto* window = new CImportSmallDlg(session, context, &frame());
    QPointer<CImportSmallDlg> guard(window);
    window->show();
    CZELProgress* bar = nullptr;
    // The bar is found by its C++ type through dynamic_cast, so the search does not depend on an
    // object name or on Qt's own type information.
    for (QWidget* child : window->findChildren<QWidget*>())
        if (auto* found = dynamic_cast<CZELProgress*>(child))
            bar = found;
    ASSERT_NE(bar, nullptr) << "the program's own gliding bar, ten pixels high";
    EXPECT_EQ(bar->height(), 10);
    EXPECT_EQ(bar->GetMin(), 0);
    EXPECT_EQ(bar->GetMax(), 3) << "one step per checked file";
    EXPECT_EQ(bar->GetShownPos(), 0);
    StartHeld();
    ASSERT_TRUE(PumpUntil([&] { return window->GetStartedCount() >= 1; }));
    EXPECT_EQ(bar->GetShownPos(), window->GetStartedCount()) << "a range this small never glides, so it is set at once";
    // No question was asked in this test, so nothing else lets the held run continue; it must be
    // resumed explicitly.
    session->ResumeJob();
    ASSERT_TRUE(PumpUntil([&] { return guard && guard->IsFinished(); }));
    window->SecondButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return guard.isNull(); }));
}

TEST_F(ImportStatusWindow, StopAsksAndAnswersNoToKeepImporting)
{
    auto* window = new CImportSmallDlg(session, context, &frame());
    QPointer<CImportSmallDlg> guard(window);
    window->show();
    StartHeld();
    prompts.QueueAnswer(IDNO);
    // While the run is on, this button asks before stopping. The answer No lets the held run go
    // on, which is why no ResumeJob call follows.
    window->SecondButton()->click();
    EXPECT_FALSE(session->IsCancelled());
    ASSERT_TRUE(PumpUntil([&] { return guard && guard->IsFinished(); }));
    EXPECT_EQ(session->GetImportedCount(), 3u);
    EXPECT_TRUE(window->ProgressText()->isHidden());
    window->SecondButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return guard.isNull(); }));
}

} // namespace

namespace {

TEST_F(ImportStatusWindow, TheErrorsOfTheRunAreListedBeforeTheNotice)
{
    std::vector<QString> shown;
    // Stands in for showing the error dialog and copies its rows. It captures a local by
    // reference, so it has to be taken out again before the test returns.
    orquil::importdialog::CImportErrorDlg::SetRunner([&](orquil::importdialog::CImportErrorDlg& dialog) {
        for (int row = 0; row < dialog.List()->count(); ++row)
            shown.push_back(dialog.List()->item(row)->text());
    });
    fs::remove(source / "b.jpg"); // gone between the listing and the run
    auto* window = new CImportSmallDlg(session, context, &frame());
    QPointer<CImportSmallDlg> guard(window);
    window->show();
    // Started directly instead of through StartHeld, so there is no pause and the run goes
    // straight through its three files.
    auto* task = new CImportBackgroundTask(engine.get(), session, &host);
    session->SetBackgroundTask(task);
    ASSERT_TRUE(engine->AddTask(task));
    ASSERT_TRUE(PumpUntil([&] { return guard && guard->IsFinished(); }));
    // One of the three checked files is missing, which gives one error row and 3 - 1 = 2 imported
    // files.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("b.jpg")));
    EXPECT_EQ(session->GetImportedCount(), 2u);
    EXPECT_TRUE(window->isVisible()); // the notice of the two that came
    orquil::importdialog::CImportErrorDlg::SetRunner({});
    window->SecondButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return guard.isNull(); }));
}

} // namespace

namespace {

TEST_F(ImportStatusWindow, AnImportCommandDuringAnImportBringsItsWindowForward)
{
    auto* window = new CImportSmallDlg(session, context, &frame());
    QPointer<CImportSmallDlg> guard(window);
    window->show();
    StartHeld();
    // Makes the session known as the running import, so that the import command below finds it and
    // unfolds its window.
    orquil::import::RegisterActiveImport(session);
    ASSERT_TRUE(window->HideToStatusBar());
    ASSERT_TRUE(PumpUntil([&] { return !window->IsAnimating(); }));
    EXPECT_FALSE(window->isVisible());
    // No source is asked for and no second dialog opens.
    EXPECT_EQ(orquil::importdialog::RunImportCommand(context, kImportSourceFolder), 1);
    ASSERT_TRUE(PumpUntil([&] { return window->isVisible() && !window->IsAnimating(); }));
    EXPECT_TRUE(prompts.Questions().empty());
    session->ResumeJob();
    ASSERT_TRUE(PumpUntil([&] { return guard && guard->IsFinished(); }));
    window->SecondButton()->click();
    ASSERT_TRUE(PumpUntil([&] { return guard.isNull(); }));
}

} // namespace
