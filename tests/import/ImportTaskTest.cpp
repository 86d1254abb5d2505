/*
 * Runs imports of three small files on a real background engine and checks how task, session and
 * engine end together. The fixture prepares session, file list and host; a test then creates the
 * task, links it to the session, attaches an observer and only after that hands the task to the
 * engine. Hints can arrive on the import thread, so the callbacks write to atomics while the test
 * thread polls with WaitUntil. The last test needs neither engine nor fixture: it drives the entry
 * function of the import dialog with replaceable steps.
 */
#include "ImportTestSupport.h"

#include "core/ThreadLib.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "import/CImportBackgroundTask.h"
#include "import/CImportFileList.h"
#include "platform/window/PromptService.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>

namespace fs = std::filesystem;
using orquil::test::ScratchFolder;
using orquil::test::U16Path;
using orquil::test::WaitUntil;
using orquil::test::WriteBytes;

namespace {

// Returns early when an application object exists, because Qt allows one per process and SetUp
// runs before each test.
void EnsureApplication()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    // QCoreApplication keeps referring to argc and argv for as long as it lives, so they are
    // static and not locals of this call.
    static int argc = 1;
    static char name[] = "test_import";
    static char* argv[] = {name, nullptr};
    new QCoreApplication(argc, argv); // lives until the process ends
}

class ImportTask : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::LoadImportStrings();
        EnsureApplication();
        ThreadLib::Initialize(31, 0);
        for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
            WriteBytes(source / name, 1000);
        session = std::make_shared<CImportSession>(U16Path(source), kImportSourceFolder);
        // The list is built from the raw session pointer and then owned by that session, so the
        // session has to exist first.
        session->SetFileList(std::make_unique<CImportFileList>(session.get()));
        static_cast<CImportFileList*>(session->GetFileList())->CheckAll(true);
        session->destinationFolder = U16Path(scratch.Path() / "out");
    }

    ScratchFolder scratch{"task"};
    // Members are initialised in the order of declaration, so scratch has to stay above source,
    // which calls scratch.Path().
    fs::path source = scratch.Path() / "in";
    ImportSessionPtr session;
    orquil::test::RecordingHost host;
};

TEST_F(ImportTask, RunsOnTheEngineAndLetsGoOfTheSessionBeforeItsEnd)
{
    auto engine = std::make_unique<CBackgroundEngine>();
    auto* task = new CImportBackgroundTask(engine.get(), session, &host);
    EXPECT_EQ(task->GetProgress(), 0); // no total yet
    EXPECT_EQ(task->GetName(), task->GetCaption());
    EXPECT_NE(task->GetCaption().find(session->sourcePath), std::u16string::npos);
    EXPECT_FALSE(task->CanPersist());
    EXPECT_FALSE(task->ShowUI());
    session->SetBackgroundTask(task);

    std::atomic<bool> taskClearedAtEnd{false};
    orquil::test::HintRecorder recorder;
    // Samples the session at the very moment ImportComplete is sent; a check after the wait could
    // not tell whether the task was let go before the hint or after it.
    recorder.onHint = [&](const ImportHint& hint) {
        if (hint.code == ImportComplete)
            taskClearedAtEnd = !session->HasBackgroundTask();
    };
    session->AddObserver(&recorder);
    // The id is read before the hand-over. From AddTask on the test names the task by this id
    // alone and leaves the pointer untouched.
    const int id = task->GetID();
    ASSERT_TRUE(engine->AddTask(task));
    // Two ends are awaited: the session reports its own completion, the engine that the task has
    // stopped running. With one of them alone the observer could be removed while the other side
    // is still at work.
    ASSERT_TRUE(WaitUntil([&] { return session->IsComplete() && !engine->IsTaskRunning(id); }));
    session->RemoveObserver(&recorder);
    EXPECT_TRUE(taskClearedAtEnd);
    // The status window's buttons after the end reach no task.
    session->PauseJob();
    session->ResumeJob();
    // Three entries and one ImportComplete show that the late pause and resume neither restarted
    // the run nor ended it twice.
    EXPECT_EQ(session->GetImportedEntries().size(), 3u);
    EXPECT_EQ(recorder.Count(ImportComplete), 1);
    // Destroyed by hand while the recorder and the flag still exist; as later locals they would
    // otherwise go before the engine.
    engine.reset();
}

TEST_F(ImportTask, PauseHoldsTheRunBetweenFilesAndAQuitEndsIt)
{
    auto engine = std::make_unique<CBackgroundEngine>();
    auto* task = new CImportBackgroundTask(engine.get(), session, &host);
    session->SetBackgroundTask(task);
    std::atomic<int> started{0};
    orquil::test::HintRecorder recorder;
    recorder.onHint = [&](const ImportHint& hint) {
        // fetch_add returns the count before the increment, so only the first start sees 0 and
        // pauses. The two later starts see 1 and 2 and merely count, which gives the 3 checked at
        // the end.
        if (hint.code == ImportItemStarted && started.fetch_add(1) == 0)
            session->PauseJob(); // on the import thread, inside the first file
    };
    session->AddObserver(&recorder);
    const int id = task->GetID();
    ASSERT_TRUE(engine->AddTask(task));
    // A pause does not break off the file in progress: the first one still finishes and raises the
    // count to 1.
    ASSERT_TRUE(WaitUntil([&] { return session->GetImportedCount() == 1; }));
    // The gate is shut: the second file has not started, and does not while paused.
    EXPECT_EQ(started.load(), 1);
    EXPECT_TRUE(session->IsPaused());
    EXPECT_FALSE(session->IsComplete());
    session->ResumeJob();
    ASSERT_TRUE(WaitUntil([&] { return session->IsComplete() && !engine->IsTaskRunning(id); }));
    EXPECT_EQ(started.load(), 3);
    session->RemoveObserver(&recorder);

    // A quit from the engine while paused: the run wakes, cancels and completes.
    ScratchFolder second("task-quit");
    auto other = std::make_shared<CImportSession>(U16Path(source), kImportSourceFolder);
    other->SetFileList(std::make_unique<CImportFileList>(other.get()));
    static_cast<CImportFileList*>(other->GetFileList())->CheckAll(true);
    // A destination of its own keeps the three files of the first run out of this one.
    other->destinationFolder = U16Path(second.Path());
    auto* quitting = new CImportBackgroundTask(engine.get(), other, &host);
    other->SetBackgroundTask(quitting);
    orquil::test::HintRecorder pauser;
    std::atomic<bool> paused{false};
    pauser.onHint = [&](const ImportHint& hint) {
        // exchange returns the old value, so only the first start pauses and the quit below meets
        // a run that is already held.
        if (hint.code == ImportItemStarted && !paused.exchange(true))
            other->PauseJob();
    };
    other->AddObserver(&pauser);
    const int quitId = quitting->GetID();
    ASSERT_TRUE(engine->AddTask(quitting));
    ASSERT_TRUE(WaitUntil([&] { return other->GetImportedCount() == 1; }));
    // Nobody calls ResumeJob on this session. If the pause held against the cancel, the wait below
    // would run into its limit and fail.
    engine->CancelTask(quitId);
    ASSERT_TRUE(WaitUntil([&] { return other->IsComplete() && !engine->IsTaskRunning(quitId); }));
    EXPECT_TRUE(other->IsCancelled());
    EXPECT_LT(other->GetImportedCount(), 3u);
    other->RemoveObserver(&pauser);
    engine.reset();
}

TEST(ImportEntry, OneImportAtATimeAndACancelledPrepareOpensNoDialog)
{
    using orquil::import::ImportDialogSteps;
    using orquil::import::OpenImportDialog;
    int dialogs = 0;
    int selections = 0;
    ImportDialogSteps steps;
    steps.selectSource = [&](std::uint32_t& kind, std::u16string& path) {
        ++selections;
        kind = kImportSourceRemovable;
        path = u"/media/card";
        return 1;
    };
    steps.prepare = [](std::uint32_t, const std::u16string&) { return IDCANCEL; };
    steps.runDialog = [&] {
        ++dialogs;
        EXPECT_TRUE(orquil::import::IsImportDialogOpen());
    };
    // A cancelled prepare also returns 0, the same as a dialog that ran, so the dialogs counter is
    // what tells the two apart.
    EXPECT_EQ(OpenImportDialog(kImportSourceRemovable, nullptr, steps), 0);
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(selections, 1);

    steps.prepare = [](std::uint32_t, const std::u16string&) { return IDOK; };
    EXPECT_EQ(OpenImportDialog(kImportSourceRemovable, nullptr, steps), 0);
    EXPECT_EQ(dialogs, 1);
    EXPECT_FALSE(orquil::import::IsImportDialogOpen());

    // prepare still answers IDOK from above, so the selection alone ends these two calls: its 0
    // comes back as 3 and, for the device source, its 2 as 4.
    steps.selectSource = [](std::uint32_t&, std::u16string&) { return 0; };
    EXPECT_EQ(OpenImportDialog(kImportSourceRemovable, nullptr, steps), 3);
    steps.selectSource = [](std::uint32_t&, std::u16string&) { return 2; };
    EXPECT_EQ(OpenImportDialog(kImportSourceDevice, nullptr, steps), 4);

    // While an import runs, a second command brings its status window forward.
    auto running = std::make_shared<CImportSession>(u"/media/card");
    int shown = 0;
    running->SetStatusWindowShower([&shown] { ++shown; });
    orquil::import::RegisterActiveImport(running);
    const std::u16string path = u"/media/other";
    EXPECT_EQ(OpenImportDialog(kImportSourceFolder, &path, steps), 1);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(dialogs, 1);
    running->SetComplete();
    // selectSource still returns 2 here, yet the dialog runs, so a path passed in takes the place
    // of the selection. The session is still registered, but once complete it no longer blocks a
    // new import.
    EXPECT_EQ(OpenImportDialog(kImportSourceFolder, &path, steps), 0);
    EXPECT_EQ(dialogs, 2);
    // The registration is process-wide state and the shower refers to the local counter, so it is
    // cleared before the test ends.
    orquil::import::RegisterActiveImport(nullptr);
}

} // namespace
