// The background engine over a steered data side: one running task per type, pause and
// resume, a re-added preview replacing the old one, tasks saved and loaded again (64-bit asset
// IDs, bad saved values dropped), tasks following renamed, moved and deleted files, a worker
// adding a task while nobody reads the dialog's messages, and an engine that outlives a task
// thread that is slow to stop.

#include "BackgroundTaskTestSupport.h"
#include "core/RegistrySettings.h"
#include "core/StringTable.h"
#include "core/ThreadLib.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/tasks/CRIPGenerationTask.h"
#include "imageio/CFileOperation.h"
#include "imageio/CFileSystemDataManager.h"
#include "imageio/FileOperationHost.h"
#include "platform/registry/Registry.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <thread>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

/// A task that runs until told to end and reports a pause as the preview task does. Of the import
/// type, or of the preview type with a thread that can be made once only (a second start fails as
/// a thread that cannot be created).
class SteeredTask final : public CBackgroundTask {
public:
    // Built with an empty entry and 0 as the last argument, so a test tells these tasks apart by
    // ID and type, not by a file.
    SteeredTask(CBackgroundEngineBase* engine, BackgroundTaskType type) : CBackgroundTask(engine, {}, type, 0) {}
    // Returns the new thread's ID, or 0 when there is no thread. For the preview type a second
    // call ends at the first check, before the engine is told of a thread. The import type can be
    // started again and again.
    DWORD Start() override
    {
        if (GetType() == BGTASK_RIP_GENERATION && m_started)
            return 0;
        m_started = true;
        // The engine is told before the thread exists, because a fast thread could otherwise
        // report its end first. Each such call needs one OnTaskThreadEnded: from Run when the
        // thread was made, or from the branch below when it was not.
        Engine()->OnTaskThreadStarting();
        // Kept before the thread is created, so that Run finds the token of this start and not one
        // from a later RenewQuitToken.
        m_token = GetQuitToken();
        const DWORD id = ThreadLib::CreateThread(&SteeredTask::Run, this, 1);
        SetThreadID(id);
        if (id == 0)
            Engine()->OnTaskThreadEnded();
        return id;
    }
    // Does nothing to the thread. Run ends only when its quit token is asked to quit, and with
    // m_paused unset it then reports BGSTATUS_CANCELLED.
    BOOL Stop() override { return 1; }
    BOOL Pause() override
    {
        // Only notes why the thread is about to end. The flag has to be set before the quit
        // request reaches Run, which reads it once after its loop to choose between paused and
        // cancelled.
        m_paused = true;
        return 1;
    }
    BOOL Resume() override
    {
        m_paused = false;
        return 1;
    }
    int GetProgress() override { return 0; }
    std::u16string GetName() override { return GetType() == BGTASK_IMPORT ? u"import" : u"preview"; }
    BOOL CanPersist() override { return 0; }
    BOOL Save(CRegistrySettings&) override { return 0; }
    BOOL Load(CRegistrySettings&) override { return 0; }

private:
    static DWORD Run(void* argument)
    {
        // Engine, token and ID are copied out before the loop. After the loop the cancelled path
        // uses these copies only, so it does not depend on the task object still being there once
        // the final status is reported.
        auto* task = static_cast<SteeredTask*>(argument);
        CBackgroundEngineBase* engine = task->Engine();
        const QuitToken token = task->m_token;
        const int id = task->GetID();
        engine->OnTaskStatus(id, BGSTATUS_RUNNING);
        // The worker's own poll of its quit flag, as a render checks it between rows.
        while (!token->IsQuitRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (task->m_paused) {
            // The thread ID is cleared and a fresh token put in place before the pause is
            // reported. A resume that follows the report then starts with a token that has no quit
            // request on it; with the old one the new thread would end at once.
            task->SetThreadID(0);
            task->RenewQuitToken();
            engine->OnTaskStatus(id, BGSTATUS_PAUSED);
        } else {
            engine->OnTaskStatus(id, BGSTATUS_CANCELLED);
        }
        // This is the token the thread was started with, even after a pause has given the task a
        // new one.
        token->Unregister();
        // Comes last because it balances OnTaskThreadStarting. Run touches neither the engine nor
        // the task after it.
        engine->OnTaskThreadEnded();
        return 0;
    }
    // Never set back to false, which is what makes the second start of a preview-type task fail.
    bool m_started = false;
    // Atomic because the thread that pauses or resumes writes it while the worker may be reading
    // it.
    std::atomic<bool> m_paused{false};
    QuitToken m_token;
};

// Gives each test an engine with a real worker side but a steered renderer. Status messages are
// checked on m_frame, and task texts and removals on m_dialogWindow. A test usually holds one
// render, so that what is queued behind it stays put while it is examined.
class BackgroundEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureCoreApplication();
        ThreadLib::Initialize(31, 0);
        m_dialogWindow = std::make_unique<RecorderWindow>();
        RecorderWindow* window = m_dialogWindow.get();
        // Set before the engine is built. The lambda keeps a bare pointer to the recorder window,
        // so the window has to live until TearDown has dropped both the engine and this factory.
        SetBackgroundEngineDialogFactory([window](CBackgroundEngine&) -> std::unique_ptr<IBackgroundEngineDialog> {
            return std::make_unique<RecorderDialog>(window);
        });
        m_folder = U16(m_temp.path());
        m_folderEntry = m_entries.Folder(m_folder);
        m_engine = std::make_unique<CBackgroundEngine>(&m_data);
        m_engine->AddNotifyWindow(m_frame.GetSafeHwnd());
    }
    void TearDown() override
    {
        // Releases the held renders before the engine goes. A path that the test has already
        // released is simply released once more.
        for (const std::u16string& path : m_heldPaths)
            m_data.Release(path);
        // The engine goes first because its destruction saves unfinished tasks to the registry.
        // Deleting the key before that would leave those tasks for the next test to load.
        m_engine.reset();
        SetBackgroundEngineDialogFactory({});
        RegDeleteKeyTree(HKEY_CURRENT_USER, CBackgroundEngine::kTasksKeyPath);
    }

    /// An image file in the temporary folder with its entry (and asset ID when given).
    DirEntryRefCountPtr Image(const std::u16string& name, std::int64_t assetId = 0)
    {
        // The file has to exist on disk as well as in the fake tables, since some tests rename,
        // move or remove it for real.
        const fs::path path = m_temp.path() / fs::path(orquil::text::Utf16ToUtf8(name));
        std::ofstream(path) << "x";
        DirEntryRefCountPtr entry = m_entries.Child(m_folderEntry, name);
        // Without an asset ID the entry can be found by path only. With one, the ID is also mapped
        // to the path, which a task loaded from the registry needs to find its file again.
        if (assetId != 0) {
            entry->LockAssetRecord()->ASSET_ID = assetId;
            entry->UnlockAssetRecord();
            m_data.assetPaths[assetId] = entry->GetPath(false);
        }
        m_data.known[entry->GetPath(false)] = entry;
        return entry;
    }
    void Hold(const DirEntryRefCountPtr& entry)
    {
        // Remembered so that TearDown can release it even when a test stops early at a failed
        // ASSERT. Call Hold before Queue, or the render may be over before the hold takes effect.
        m_heldPaths.push_back(entry->GetPath(false));
        m_data.Hold(entry->GetPath(false));
    }
    bool Queue(const DirEntryRefCountPtr& entry)
    {
        // Uses the same size and option for all previews, so tasks differ by entry alone.
        return m_engine->QueueRIPGeneration(entry, nullptr, SIZE{130, 97}, 320) != 0;
    }
    /// Starts a render of busy.jpg that stays running until released, so what is queued after it waits.
    DirEntryRefCountPtr StartHeldRender()
    {
        DirEntryRefCountPtr busy = Image(u"busy.jpg");
        Hold(busy);
        // EXPECT is used because ASSERT cannot leave a function that returns a value. Callers can
        // check HasFailure() afterwards to stop at a failed setup.
        EXPECT_TRUE(Queue(busy));
        EXPECT_TRUE(m_data.WaitRendering(busy->GetPath(false)));
        return busy;
    }
    /// a.jpg in the folder and sub/c.jpg below it, both queued behind a held render.
    struct QueuedPair {
        // The IDs stay 0 until FindTaskID has filled them in.
        DirEntryRefCountPtr busy, a, c;
        int idA = 0, idC = 0;
    };
    QueuedPair QueueFileAndSubfolderFile()
    {
        QueuedPair pair;
        pair.busy = StartHeldRender();
        pair.a = Image(u"a.jpg");
        // Built by hand because Image() only makes files directly in the temporary folder.
        fs::create_directories(m_temp.path() / "sub");
        const DirEntryRefCountPtr sub = m_entries.Folder(m_folder + u"/sub");
        std::ofstream(m_temp.path() / "sub" / "c.jpg") << "x";
        pair.c = m_entries.Child(sub, u"c.jpg");
        m_data.known[pair.c->GetPath(false)] = pair.c;
        // The order matters to callers: a.jpg is queued before sub/c.jpg, so the waiting IDs are
        // expected as idA, then idC.
        EXPECT_TRUE(Queue(pair.a));
        EXPECT_TRUE(Queue(pair.c));
        pair.idA = m_engine->FindTaskID(BGTASK_RIP_GENERATION, pair.a);
        pair.idC = m_engine->FindTaskID(BGTASK_RIP_GENERATION, pair.c);
        return pair;
    }
    bool WaitForStatus(int id, int status)
    {
        // Looks at what the frame window has recorded, so it needs the engine to have that window
        // as a notify window. An engine made anew inside a test has to be given it again.
        return PumpUntil([&] { return m_frame.Has(WM_BGE_TASK_STATUS, static_cast<WPARAM>(id), status); });
    }
    bool WaitIdle()
    {
        // Both halves are needed, since a task can be waiting while none runs and the other way
        // round. -1 counts import tasks too, so this cannot come true while a SteeredTask import
        // is running.
        return PumpUntil([&] { return !m_engine->HasRunningTasks(-1) && m_engine->GetQueuedTaskIDs().empty(); });
    }

    ScopedTempDir m_temp;
    // Declared before m_data, which keeps a reference to it, and so destroyed after it.
    FakeDataManager m_entries;
    SteeredBackgroundData m_data{m_entries};
    std::u16string m_folder;
    DirEntryRefCountPtr m_folderEntry;
    std::unique_ptr<RecorderWindow> m_dialogWindow;
    RecorderWindow m_frame;
    // Declared after the data side and both recorder windows, so that it is destroyed before them
    // even if TearDown has not already reset it.
    std::unique_ptr<CBackgroundEngine> m_engine;
    std::vector<std::u16string> m_heldPaths;
};

// The held render of a.jpg occupies the preview slot. That makes it certain, and not a matter of
// timing, that b.jpg is still waiting when the queue is read.
TEST_F(BackgroundEngineTest, OneRunningTaskPerTypeTheNextStartsWhenItEnds)
{
    const DirEntryRefCountPtr a = Image(u"a.jpg");
    const DirEntryRefCountPtr b = Image(u"b.jpg");
    Hold(a);
    EXPECT_EQ(m_engine->GetState(), BGSTATE_IDLE);
    ASSERT_TRUE(Queue(a));
    ASSERT_TRUE(m_data.WaitRendering(a->GetPath(false)));
    ASSERT_TRUE(Queue(b));
    const int idA = m_engine->FindTaskID(BGTASK_RIP_GENERATION, a);
    const int idB = m_engine->FindTaskID(BGTASK_RIP_GENERATION, b);
    EXPECT_EQ(m_engine->GetQueuedTaskIDs(), std::vector<int>{idB});
    EXPECT_EQ(m_engine->GetState(), BGSTATE_WORKING);

    // A task of another type starts at once beside it.
    m_engine->AddTask(new SteeredTask(m_engine.get(), BGTASK_IMPORT));
    std::vector<int> running;
    m_engine->GetRunningTaskIDs(-1, running);
    // The two are the held preview and the import task. -1 asks for both types.
    EXPECT_EQ(running.size(), 2u);
    // -3 leaves import tasks out: it is true here because of the preview, and false at the end of
    // the test, when only the import is left.
    EXPECT_TRUE(m_engine->HasRunningTasks(-3));
    EXPECT_TRUE(m_engine->HasRunningTasks(BGTASK_IMPORT));
    EXPECT_EQ(m_engine->GetQueuedTaskIDs(), std::vector<int>{idB});

    // Ending a.jpg is what starts b.jpg; nothing else is called in between. The render list then
    // proves the order.
    m_data.Release(a->GetPath(false));
    EXPECT_TRUE(WaitForStatus(idA, BGSTATUS_FINISHED));
    EXPECT_TRUE(WaitForStatus(idB, BGSTATUS_FINISHED));
    EXPECT_EQ(m_data.Rendered(), (std::vector<std::u16string>{a->GetPath(false), b->GetPath(false)}));
    EXPECT_TRUE(PumpUntil([&] { return m_dialogWindow->Has(WM_BGE_TASK_REMOVED, idB, 0); }));
    EXPECT_TRUE(m_frame.Has(WM_BGE_TASK_STATUS, 0, 0)) << "an add is announced to the frames";
    // A finished task can no longer be found by its file, and -1 is the answer for no task.
    EXPECT_EQ(m_engine->FindTaskID(BGTASK_RIP_GENERATION, a), -1);
    // The import task still runs; the engine stays working.
    EXPECT_EQ(m_engine->GetState(), BGSTATE_WORKING);
    EXPECT_FALSE(m_engine->HasRunningTasks(-3));
}

TEST_F(BackgroundEngineTest, PauseStopsTheRenderKeepsTheTaskAndResumeRendersAgain)
{
    const DirEntryRefCountPtr a = Image(u"a.jpg");
    Hold(a);
    ASSERT_TRUE(Queue(a));
    ASSERT_TRUE(m_data.WaitRendering(a->GetPath(false)));
    const int id = m_engine->FindTaskID(BGTASK_RIP_GENERATION, a);
    // a.jpg is still held here, so the render can end only through the quit request and not by
    // finishing.
    m_engine->Pause();
    EXPECT_EQ(m_engine->GetState(), BGSTATE_PAUSED);
    EXPECT_TRUE(WaitForStatus(id, BGSTATUS_PAUSED));
    EXPECT_TRUE(m_engine->IsTaskRunning(id)) << "held in the running map without a thread";
    EXPECT_TRUE(m_engine->HasRunningTasks(-3));
    EXPECT_FALSE(m_dialogWindow->Has(WM_BGE_TASK_REMOVED, id, 0));

    // A preview added while paused waits too.
    const DirEntryRefCountPtr b = Image(u"b.jpg");
    ASSERT_TRUE(Queue(b));
    EXPECT_EQ(m_data.RenderCount(b->GetPath(false)), 0);

    // Released before the resume, so that the second render can run through to its end.
    m_data.Release(a->GetPath(false));
    m_engine->Resume();
    EXPECT_TRUE(WaitForStatus(id, BGSTATUS_FINISHED));
    EXPECT_EQ(m_data.RenderCount(a->GetPath(false)), 2) << "the render starts over on a new thread";
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(m_data.RenderCount(b->GetPath(false)), 1);
    EXPECT_TRUE(PumpUntil([&] { return m_engine->GetState() == BGSTATE_IDLE; }));
}

TEST_F(BackgroundEngineTest, AResumeWhileThePausedRenderIsStillStoppingStartsItOnceItHasStopped)
{
    const DirEntryRefCountPtr a = Image(u"a.jpg");
    Hold(a);
    // The render ignores the quit request for 5.5 seconds, longer than Pause waits for the thread.
    // Set before the task is queued, so that it applies from the first row.
    m_data.IgnoreQuitFor(a->GetPath(false), std::chrono::milliseconds(5500));
    ASSERT_TRUE(Queue(a));
    ASSERT_TRUE(m_data.WaitRendering(a->GetPath(false)));
    const int id = m_engine->FindTaskID(BGTASK_RIP_GENERATION, a);
    // The pause gives up waiting for the thread; the resume comes before it has stopped.
    m_engine->Pause();
    m_engine->Resume();
    m_data.Release(a->GetPath(false));
    // The late thread first reports its pause, and only then is the pending resume carried out.
    // Starting at once would have put two threads on the same task.
    EXPECT_TRUE(WaitForStatus(id, BGSTATUS_PAUSED));
    EXPECT_TRUE(WaitForStatus(id, BGSTATUS_FINISHED)) << "the task starts again once its old thread is gone";
    // One count for the render that was stopped and one for the restart.
    EXPECT_EQ(m_data.RenderCount(a->GetPath(false)), 2);
    // The next preview is not kept waiting behind it.
    const DirEntryRefCountPtr b = Image(u"b.jpg");
    ASSERT_TRUE(Queue(b));
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(m_data.RenderCount(b->GetPath(false)), 1);
}

TEST_F(BackgroundEngineTest, APausedPreviewThatCannotStartAgainLetsTheNextOneRun)
{
    // Of the preview type, so its second Start returns 0. The pointer is handed to the engine and
    // not deleted here; its ID is read first, so that the pointer is not needed after AddTask.
    auto* stuck = new SteeredTask(m_engine.get(), BGTASK_RIP_GENERATION);
    const int stuckId = stuck->GetID();
    ASSERT_TRUE(m_engine->AddTask(stuck));
    // Makes sure that Run has been entered, so that the pause meets a live thread.
    ASSERT_TRUE(WaitForStatus(stuckId, BGSTATUS_RUNNING));
    const DirEntryRefCountPtr next = Image(u"next.jpg");
    ASSERT_TRUE(Queue(next));
    m_engine->Pause();
    ASSERT_TRUE(WaitForStatus(stuckId, BGSTATUS_PAUSED));
    // Its new thread cannot be made: it goes, and the preview queued behind it starts.
    m_engine->Resume();
    // Checked without waiting: the task that failed to start has to be gone by the time Resume
    // returns.
    EXPECT_FALSE(m_engine->IsTaskRunning(stuckId));
    EXPECT_TRUE(WaitIdle()) << "the queued preview was left waiting";
    EXPECT_EQ(m_data.RenderCount(next->GetPath(false)), 1);
    EXPECT_EQ(m_engine->GetState(), BGSTATE_IDLE);
}

// With no render to stop, the pause has to act on tasks added later. The new preview takes the
// running place but gets no thread until the resume.
TEST_F(BackgroundEngineTest, PausedWithNothingRunningHoldsANewPreviewUntilResume)
{
    m_engine->Pause();
    const DirEntryRefCountPtr a = Image(u"a.jpg");
    ASSERT_TRUE(Queue(a));
    const int id = m_engine->FindTaskID(BGTASK_RIP_GENERATION, a);
    // Running means here that the task holds the place of its type, not that a render is under
    // way; the render count below stays 0.
    EXPECT_TRUE(m_engine->IsTaskRunning(id));
    EXPECT_TRUE(m_engine->HasRunningTasks(-3));
    // Gives a render that was started by mistake time to show up in the count.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(m_data.RenderCount(a->GetPath(false)), 0);
    m_engine->Resume();
    EXPECT_TRUE(WaitForStatus(id, BGSTATUS_FINISHED));
}

TEST_F(BackgroundEngineTest, AReAddedPreviewReplacesTheQueuedOneAndStopsTheRunningOne)
{
    const DirEntryRefCountPtr a = Image(u"a.jpg");
    const DirEntryRefCountPtr b = Image(u"b.jpg");
    const DirEntryRefCountPtr c = Image(u"c.jpg");
    // Keeps a.jpg in the running place, so that b.jpg and c.jpg are both replaced or kept while
    // waiting.
    Hold(a);
    ASSERT_TRUE(Queue(a));
    ASSERT_TRUE(m_data.WaitRendering(a->GetPath(false)));
    ASSERT_TRUE(Queue(b));
    ASSERT_TRUE(Queue(c));
    const int idA = m_engine->FindTaskID(BGTASK_RIP_GENERATION, a);
    const int oldB = m_engine->FindTaskID(BGTASK_RIP_GENERATION, b);
    const int idC = m_engine->FindTaskID(BGTASK_RIP_GENERATION, c);

    // Another entry object of the same file.
    const DirEntryRefCountPtr b2 = m_entries.Child(m_folderEntry, u"b.jpg");
    // The old task is found by the file's path, since b2 is a different object from b. The queue
    // goes from oldB, idC to idC, newB.
    ASSERT_TRUE(Queue(b2));
    const int newB = m_engine->FindTaskID(BGTASK_RIP_GENERATION, b);
    EXPECT_NE(newB, oldB);
    EXPECT_EQ(m_engine->GetQueuedTaskIDs(), (std::vector<int>{idC, newB})) << "the new one goes to the end";
    EXPECT_TRUE(PumpUntil([&] { return m_dialogWindow->Has(WM_BGE_TASK_REMOVED, oldB, 0); }));

    // Re-adding the running one stops its thread first.
    ASSERT_TRUE(Queue(a));
    // a.jpg is still held, so its cancellation can come only from being added again.
    EXPECT_TRUE(WaitForStatus(idA, BGSTATUS_CANCELLED));
    const int newA = m_engine->FindTaskID(BGTASK_RIP_GENERATION, a);
    EXPECT_NE(newA, idA);
    m_data.Release(a->GetPath(false));
    EXPECT_TRUE(WaitIdle());
    // The replaced task for b.jpg never rendered, so only the new one counts. a.jpg below has two:
    // the stopped render and the new one.
    EXPECT_EQ(m_data.RenderCount(b->GetPath(false)), 1);
    EXPECT_EQ(m_data.RenderCount(a->GetPath(false)), 2);
}

// A round trip through the registry: the engine is destroyed with one render running and two
// waiting, the saved keys are read directly, and a second engine then loads them.
TEST_F(BackgroundEngineTest, ThreeTasksAreSavedInOrderAndComeBackWithTheirAssets)
{
    // 4294967303, whose lower 32 bits are 7. If the ID were cut on saving or loading, the task for
    // b.jpg would come back as one for c.jpg, and the expected render order would not be met.
    constexpr std::int64_t kBigId = (std::int64_t{1} << 32) + 7;
    const DirEntryRefCountPtr a = Image(u"a.jpg", 11);
    const DirEntryRefCountPtr b = Image(u"b.jpg", kBigId);
    const DirEntryRefCountPtr c = Image(u"c.jpg", 7); // 2^32 + 7 cut to 32 bits would name this one
    Hold(a);
    ASSERT_TRUE(Queue(a));
    ASSERT_TRUE(m_data.WaitRendering(a->GetPath(false)));
    ASSERT_TRUE(Queue(b));
    ASSERT_TRUE(Queue(c));
    // Destroying the engine saves its tasks. The running one comes first, followed by the waiting
    // ones in queue order.
    m_engine.reset();

    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, CBackgroundEngine::kTasksKeyPath);
    StringTable names;
    names.SetOwnsItems(true);
    key.EnumSubKeyNames(names);
    ASSERT_EQ(names.GetCount(), 3);
    const std::int64_t expected[] = {11, kBigId, 7};
    for (int index = 0; index < 3; ++index) {
        const std::u16string name = names.GetAt(index);
        // The names are numbered in saving order: Task00000, Task00001, Task00002. Building the
        // last digit from the index works up to 9.
        EXPECT_EQ(name, u"Task0000" + std::u16string(1, static_cast<char16_t>(u'0' + index)));
        CRegistrySettings child;
        child.OpenChild(key, name.c_str());
        EXPECT_EQ(child.ReadInt(u"tasktype", 0), BGTASK_RIP_GENERATION);
        EXPECT_EQ(child.ReadInt64(u"assetid", 0), expected[index]);
    }
    key.Close();

    m_data.Release(a->GetPath(false));
    // Built without a data side, unlike the engine from SetUp; LoadTasks supplies it.
    m_engine = std::make_unique<CBackgroundEngine>();
    m_engine->AddNotifyWindow(m_frame.GetSafeHwnd());
    m_engine->LoadTasks(&m_data);
    EXPECT_TRUE(WaitIdle());
    const std::vector<std::u16string> rendered = m_data.Rendered();
    // Four and not three: entry 0 is the render of a.jpg that was cut short when the first engine
    // went. The loaded tasks follow from entry 1.
    ASSERT_EQ(rendered.size(), 4u);
    EXPECT_EQ(rendered[1], a->GetPath(false));
    EXPECT_EQ(rendered[2], b->GetPath(false));
    EXPECT_EQ(rendered[3], c->GetPath(false));
    CRegistrySettings gone;
    StringTable after;
    after.SetOwnsItems(true);
    gone.Open(HKEY_CURRENT_USER, CBackgroundEngine::kTasksKeyPath);
    gone.EnumSubKeyNames(after);
    EXPECT_EQ(after.GetCount(), 0) << "the saved tasks are deleted once loaded";
}

// One saved task as raw registry data, so that value types and lengths can be tried which the
// engine's own saving would not produce.
struct SavedTaskCase {
    const char* name;
    DWORD taskType;
    DWORD valueType; ///< REG_NONE: no "assetid" at all
    std::vector<std::uint8_t> bytes;
    // Whether good.jpg is expected to be rendered once after loading. In both cases the saved key
    // has to be gone afterwards.
    bool loads;
};

std::vector<std::uint8_t> Bytes64(std::int64_t value)
{
    std::vector<std::uint8_t> bytes(8);
    // Copies the bytes in the machine's own order, which on Windows puts the lowest first: 21
    // becomes 21 followed by seven zeros, as a REG_QWORD is stored.
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

// Several bad values are chosen so that a careless reader would still arrive at 21, the ID of
// good.jpg, and render it. The text case holds "21" in UTF-16, and the three-byte case would read
// as 21 if padded with zeros.
TEST_F(BackgroundEngineTest, SavedTasksWithoutAUsableAssetAreDropped)
{
    const DirEntryRefCountPtr good = Image(u"good.jpg", 21);
    const DirEntryRefCountPtr flagged = Image(u"flagged.jpg", 22);
    // Asset 22 can be looked up but not rendered, so its case fails on the format, whereas 99
    // fails because there is no such asset.
    m_data.unrenderable.insert(flagged->GetPath(false));
    const SavedTaskCase cases[] = {
        {"64-bit asset ID", 1, REG_QWORD, Bytes64(21), true},
        {"older 32-bit save", 1, REG_DWORD, {21, 0, 0, 0}, true},
        {"no asset ID", 1, REG_NONE, {}, false},
        {"asset ID 0", 1, REG_QWORD, Bytes64(0), false},
        {"negative asset ID", 1, REG_QWORD, Bytes64(-5), false},
        {"asset ID as text", 1, REG_SZ, {'2', 0, '1', 0, 0, 0}, false},
        {"three bytes", 1, REG_BINARY, {21, 0, 0}, false},
        {"asset no longer catalogued", 1, REG_QWORD, Bytes64(99), false},
        {"format without previews", 1, REG_QWORD, Bytes64(22), false},
        {"import task", 2, REG_QWORD, Bytes64(21), false},
    };
    for (const SavedTaskCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous engine goes before the key is deleted, because its destruction may write to
        // that key. In the first round this is the engine from SetUp.
        m_engine.reset();
        RegDeleteKeyTree(HKEY_CURRENT_USER, CBackgroundEngine::kTasksKeyPath);
        {
            CRegistrySettings key;
            // The handles live in a block of their own, so they are closed before the next engine
            // opens the same key.
            key.Open(HKEY_CURRENT_USER, CBackgroundEngine::kTasksKeyPath);
            CRegistrySettings child;
            child.OpenChild(key, u"Task00000");
            child.WriteInt(u"tasktype", static_cast<std::int32_t>(c.taskType));
            if (c.valueType != REG_NONE)
                child.WriteValue(u"assetid", c.bytes.data(), static_cast<DWORD>(c.bytes.size()), c.valueType);
        }
        // The count keeps growing from case to case, so only the difference belongs to this one.
        const int before = m_data.RenderCount(good->GetPath(false));
        m_engine = std::make_unique<CBackgroundEngine>();
        m_engine->LoadTasks(&m_data);
        EXPECT_TRUE(WaitIdle());
        EXPECT_EQ(m_data.RenderCount(good->GetPath(false)) - before, c.loads ? 1 : 0);
        EXPECT_EQ(m_data.RenderCount(flagged->GetPath(false)), 0);
        CRegistrySettings key;
        StringTable names;
        names.SetOwnsItems(true);
        key.Open(HKEY_CURRENT_USER, CBackgroundEngine::kTasksKeyPath);
        key.EnumSubKeyNames(names);
        // Dropped tasks are removed as well as loaded ones, so a bad value is not tried again at
        // the next start.
        EXPECT_EQ(names.GetCount(), 0);
    }
}

/// A data side that cannot look assets up yet.
class BlindBackgroundData final : public IBackgroundDataManager {
public:
    explicit BlindBackgroundData(IBackgroundDataManager& inner) : m_inner(inner) {}
    // This answer separates "cannot tell yet" from "no such asset". An empty lookup result alone
    // looks like asset 99 in the test above, whose task is dropped.
    bool CanFindAssets() override { return false; }
    DirEntryRefCountPtr GetDirEntryFromAssetID(std::int64_t) override { return {}; }
    DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string& path) override
    {
        return m_inner.GetDirEntryFromPathString(path);
    }
    bool CanRenderPreview(const DirEntryRefCountPtr& entry) override { return m_inner.CanRenderPreview(entry); }
    bool RenderPreview(const DirEntryRefCountPtr& entry, CThumbnailCache* target, int option, SIZE size,
                       RenderProgressCallback progress, void* context) override
    {
        return m_inner.RenderPreview(entry, target, option, size, progress, context);
    }

private:
    // Not owned; the inner data side has to outlive this object.
    IBackgroundDataManager& m_inner;
};

// A saved task that cannot be judged yet has to survive a whole engine lifetime, together with a
// task added during it.
TEST_F(BackgroundEngineTest, SavedTasksWaitWhileAssetsCannotBeLookedUp)
{
    const DirEntryRefCountPtr later = Image(u"later.jpg", 31);
    // Destroyed before the key is filled, so that its own saving cannot disturb the planted task.
    m_engine.reset();
    {
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, CBackgroundEngine::kTasksKeyPath);
        CRegistrySettings child;
        child.OpenChild(key, u"Task00000");
        child.WriteInt(u"tasktype", BGTASK_RIP_GENERATION);
        // No image with this ID is made: the task is expected to stay in the registry without
        // being resolved.
        child.WriteInt64(u"assetid", 21);
    }
    BlindBackgroundData blind(m_data);
    m_engine = std::make_unique<CBackgroundEngine>(&blind);
    m_engine->LoadTasks(&blind);
    // Keeps later.jpg from being rendered, so that it is still unfinished and gets saved when the
    // engine goes.
    m_engine->Pause();
    ASSERT_TRUE(Queue(later));
    m_engine.reset();

    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, CBackgroundEngine::kTasksKeyPath);
    StringTable names;
    names.SetOwnsItems(true);
    key.EnumSubKeyNames(names);
    ASSERT_EQ(names.GetCount(), 2);
    // The planted 21 keeps its place and the new 31 is saved behind it. Numbering from Task00000
    // again would overwrite 21 and leave a single key.
    const std::int64_t expected[] = {21, 31};
    for (int index = 0; index < 2; ++index) {
        CRegistrySettings child;
        child.OpenChild(key, names.GetAt(index));
        EXPECT_EQ(child.ReadInt64(u"assetid", 0), expected[index]) << "the older task is kept and not overwritten";
    }
}

TEST_F(BackgroundEngineTest, ARenamedOrMovedFileKeepsItsTask)
{
    const QueuedPair queued = QueueFileAndSubfolderFile();
    // The helper reports its failures with EXPECT, so the test has to stop itself when the setup
    // did not work.
    ASSERT_FALSE(HasFailure());
    const DirEntryRefCountPtr& busy = queued.busy;
    const int idA = queued.idA;
    const int idC = queued.idC;

    // A rename, as the file operations report it.
    fs::rename(m_temp.path() / "a.jpg", m_temp.path() / "b.jpg");
    GetFileOperationTaskQueue()->OnPathChanged(m_folder + u"/a.jpg", m_folder + u"/b.jpg");
    const DirEntryRefCountPtr b = m_entries.Child(m_folderEntry, u"b.jpg");
    // The same ID shows that the waiting task was given the new path, not cancelled and added
    // again.
    EXPECT_EQ(m_engine->FindTaskID(BGTASK_RIP_GENERATION, b), idA);
    EXPECT_TRUE(PumpUntil([&] { return m_dialogWindow->LastText(idA).ends_with(u"b.jpg"); }));

    // A folder move takes the tasks below it along.
    fs::rename(m_temp.path() / "sub", m_temp.path() / "moved");
    GetFileOperationTaskQueue()->OnPathChanged(m_folder + u"/sub", m_folder + u"/moved");
    const DirEntryRefCountPtr moved = m_entries.GetDirEntryFromPathString(m_folder + u"/moved/c.jpg", {});
    // Only the folder was reported as moved; the task's path below it has to be worked out from
    // /sub/c.jpg to /moved/c.jpg.
    EXPECT_EQ(m_engine->FindTaskID(BGTASK_RIP_GENERATION, moved), idC);

    // A file that went where nothing can be found any more loses its task.
    const DirEntryRefCountPtr d = Image(u"d.jpg");
    ASSERT_TRUE(Queue(d));
    const int idD = m_engine->FindTaskID(BGTASK_RIP_GENERATION, d);
    fs::remove(m_temp.path() / "d.jpg");
    // Taken off the disk and out of the table, so the file is found neither under its old path nor
    // under the reported new one.
    m_data.known.erase(d->GetPath(false));
    GetFileOperationTaskQueue()->OnPathChanged(m_folder + u"/d.jpg", m_folder + u"/gone/d.jpg");
    EXPECT_TRUE(PumpUntil([&] { return m_dialogWindow->Has(WM_BGE_TASK_REMOVED, idD, 0); }));
    // The two moved tasks keep their places in the queue as well as their IDs.
    EXPECT_EQ(m_engine->GetQueuedTaskIDs(), (std::vector<int>{idA, idC}));

    m_data.Release(busy->GetPath(false));
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(m_data.RenderCount(m_folder + u"/b.jpg"), 1) << "the renamed file is rendered under its new name";
    EXPECT_EQ(m_data.RenderCount(m_folder + u"/moved/c.jpg"), 1);
}

TEST_F(BackgroundEngineTest, TheEngineIsTheFileOperationsQueueWhileItLives)
{
    // Nothing in the fixture installs the engine as the queue; creating it was enough.
    ASSERT_NE(GetFileOperationTaskQueue(), nullptr);
    // Pausing through the file operations pauses the engine.
    GetFileOperationTaskQueue()->Pause();
    EXPECT_EQ(m_engine->GetState(), BGSTATE_PAUSED);
    GetFileOperationTaskQueue()->Resume();
    EXPECT_NE(m_engine->GetState(), BGSTATE_PAUSED);

    // Another queue installed meanwhile is not removed by the engine going.
    struct NoQueue final : IFileOperationTaskQueue {
        void Pause() override {}
        void Resume() override {}
        void CancelTaskForPath(const std::u16string&) override {}
        void CopyTaskToPath(const std::u16string&, const std::u16string&) override {}
        void OnPathChanged(const std::u16string&, const std::u16string&) override {}
    } other;
    IFileOperationTaskQueue* engine = SetFileOperationTaskQueue(&other);
    // SetFileOperationTaskQueue gives back the queue that was installed before, so it can be
    // compared with the engine itself.
    EXPECT_EQ(engine, static_cast<IFileOperationTaskQueue*>(m_engine.get()));
    // Put back so that the following reset shows the engine removing itself.
    SetFileOperationTaskQueue(engine);
    m_engine.reset();
    EXPECT_EQ(GetFileOperationTaskQueue(), nullptr) << "a gone engine is no longer called";
    m_engine = std::make_unique<CBackgroundEngine>(&m_data);
    SetFileOperationTaskQueue(&other);
    m_engine.reset();
    // Returns the queue still installed, which proves that the engine left it alone, and clears it
    // before the local object goes out of scope.
    EXPECT_EQ(SetFileOperationTaskQueue(nullptr), &other);
}

// The call is stopped halfway by two promises: entered tells the test that the call is inside the
// queue, and release lets it go on.
TEST(FileOperationTaskQueueTest, RemovalWaitsForACallStillRunning)
{
    struct BlockingQueue final : IFileOperationTaskQueue {
        std::promise<void> entered;
        std::promise<void> release;
        std::atomic<bool> returned{false};
        void Pause() override {}
        void Resume() override {}
        void CancelTaskForPath(const std::u16string&) override {}
        void CopyTaskToPath(const std::u16string&, const std::u16string&) override {}
        void OnPathChanged(const std::u16string&, const std::u16string&) override
        {
            // A promise can be set only once, so a second call that reached this queue would
            // throw. The call made after the removal relies on this.
            entered.set_value();
            release.get_future().wait();
            // Set as the last step, so that true means the call has nothing left to do in the
            // queue.
            returned = true;
        }
    } queue;
    // Kept so that it can be installed again at the end and the test leaves the global state as it
    // was.
    IFileOperationTaskQueue* previous = SetFileOperationTaskQueue(&queue);
    IFileOperationTaskQueue* installed = GetFileOperationTaskQueue();
    ASSERT_NE(installed, nullptr);
    std::thread caller([installed] { installed->OnPathChanged(u"/a/x.jpg", u"/a/y.jpg"); });
    queue.entered.get_future().wait();
    // Runs on a thread of its own because the removal blocks until the call is over, and it is
    // this thread that has to let the call go on.
    std::thread remover([&] { EXPECT_TRUE(RemoveFileOperationTaskQueue(&queue)); });
    // Gives the remover time to get into the removal while the call is still blocked.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(queue.returned);
    queue.release.set_value();
    remover.join();
    EXPECT_TRUE(queue.returned) << "the removal returned while the call was still running";
    caller.join();
    // A call through the handle after removal reaches nothing.
    installed->OnPathChanged(u"/a/x.jpg", u"/a/y.jpg");
    // The queue is no longer the installed one, so a second removal reports false.
    EXPECT_FALSE(RemoveFileOperationTaskQueue(&queue));
    SetFileOperationTaskQueue(previous);
}

// Goes through CFileOperation rather than calling OnPathChanged by hand, so it also covers the
// operation reporting its new path to the installed queue.
TEST_F(BackgroundEngineTest, ARealFileOperationRenameReachesTheEngine)
{
    const DirEntryRefCountPtr busy = StartHeldRender();
    ASSERT_FALSE(HasFailure());
    const DirEntryRefCountPtr a = Image(u"a.jpg");
    ASSERT_TRUE(Queue(a));
    const int idA = m_engine->FindTaskID(BGTASK_RIP_GENERATION, a);
    // The old path must not be answered from the table once the file has a new name.
    m_data.known.erase(a->GetPath(false));

    CFileSystemDataManager files;
    CFileOperation rename(&files);
    rename.kind = FileOperationKind::Rename;
    rename.AddEntry(files.GetDirEntryFromPath(m_folder + u"/a.jpg"));
    rename.newName = u"b.jpg";
    ASSERT_EQ(rename.Execute(), 0);
    ASSERT_TRUE(fs::exists(m_temp.path() / "b.jpg"));
    const DirEntryRefCountPtr b = m_entries.Child(m_folderEntry, u"b.jpg");
    EXPECT_EQ(m_engine->FindTaskID(BGTASK_RIP_GENERATION, b), idA);

    // A move into a folder takes the task along as well.
    fs::create_directories(m_temp.path() / "into");
    CFileOperation move(&files);
    move.kind = FileOperationKind::Move;
    // Starts from the name given by the rename. The ID can survive this second step only if the
    // task had really taken over the first new path.
    move.AddEntry(files.GetDirEntryFromPath(m_folder + u"/b.jpg"));
    move.destination = m_folder + u"/into";
    ASSERT_EQ(move.Execute(), 0);
    ASSERT_TRUE(fs::exists(m_temp.path() / "into" / "b.jpg"));
    const DirEntryRefCountPtr moved = m_entries.GetDirEntryFromPathString(m_folder + u"/into/b.jpg", {});
    EXPECT_EQ(m_engine->FindTaskID(BGTASK_RIP_GENERATION, moved), idA);

    m_data.Release(busy->GetPath(false));
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(m_data.RenderCount(m_folder + u"/into/b.jpg"), 1);
}

TEST_F(BackgroundEngineTest, PathsCancelAndCopyTasks)
{
    // The held render keeps both tasks waiting, so copying and cancelling act on the queue and no
    // task ends by itself.
    const QueuedPair queued = QueueFileAndSubfolderFile();
    ASSERT_FALSE(HasFailure());
    const DirEntryRefCountPtr& busy = queued.busy;
    const DirEntryRefCountPtr& c = queued.c;
    const int idA = queued.idA;
    const int idC = queued.idC;
    IFileOperationTaskQueue* queue = GetFileOperationTaskQueue();

    // A copied file gets a task of its own.
    std::ofstream(m_temp.path() / "copy.jpg") << "x";
    const DirEntryRefCountPtr copy = m_entries.Child(m_folderEntry, u"copy.jpg");
    m_data.known[copy->GetPath(false)] = copy;
    queue->CopyTaskToPath(m_folder + u"/a.jpg", m_folder + u"/copy.jpg");
    const int idCopy = m_engine->FindTaskID(BGTASK_RIP_GENERATION, copy);
    EXPECT_NE(idCopy, 0);
    // The copy gets a new task, while the one for a.jpg stays until its own path is cancelled
    // below.
    EXPECT_NE(idCopy, idA);

    // A deleted folder takes its files' tasks along; a path beside it ("sub2") is not inside.
    queue->CancelTaskForPath(m_folder + u"/su");
    // "/su" is the beginning of "/sub/c.jpg" as text but not a folder above it. A plain prefix
    // comparison would have cancelled this task.
    EXPECT_EQ(m_engine->FindTaskID(BGTASK_RIP_GENERATION, c), idC);
    queue->CancelTaskForPath(m_folder + u"/sub");
    EXPECT_TRUE(PumpUntil([&] { return m_dialogWindow->Has(WM_BGE_TASK_REMOVED, idC, 0); }));
    queue->CancelTaskForPath(m_folder + u"/a.jpg");
    EXPECT_EQ(m_engine->GetQueuedTaskIDs(), (std::vector<int>{idCopy}));

    m_data.Release(busy->GetPath(false));
    EXPECT_TRUE(WaitIdle());
}

// Drives the two steps of a folder move directly on the engine: copy the tasks to the new folder,
// then cancel those in the old one.
TEST_F(BackgroundEngineTest, AMovedFolderTakesItsQueuedTasksAlongThroughTheMoveSteps)
{
    const DirEntryRefCountPtr busy = Image(u"busy.jpg");
    fs::create_directories(m_temp.path() / "old");
    const DirEntryRefCountPtr oldFolder = m_entries.Folder(m_folder + u"/old");
    std::vector<DirEntryRefCountPtr> inside;
    for (const char16_t* name : {u"x.jpg", u"y.jpg", u"z.jpg"}) {
        std::ofstream(m_temp.path() / "old" / fs::path(orquil::text::Utf16ToUtf8(name))) << "x";
        inside.push_back(m_entries.Child(oldFolder, name));
    }
    Hold(busy);
    ASSERT_TRUE(Queue(busy));
    ASSERT_TRUE(m_data.WaitRendering(busy->GetPath(false)));
    std::vector<int> oldIds;
    for (const DirEntryRefCountPtr& entry : inside) {
        ASSERT_TRUE(Queue(entry));
        oldIds.push_back(m_engine->FindTaskID(BGTASK_RIP_GENERATION, entry));
    }
    // z.jpg did not arrive at the new place.
    fs::create_directories(m_temp.path() / "new");
    // The files are moved before the tasks are copied, because a copy is made only for a file
    // found in the new folder. Three tasks are waiting, and two are expected afterwards.
    for (const char* name : {"x.jpg", "y.jpg"})
        fs::rename(m_temp.path() / "old" / name, m_temp.path() / "new" / name);
    const DirEntryRefCountPtr newFolder = m_entries.Folder(m_folder + u"/new");
    // Has to come before the cancelling, which removes the very tasks that are copied here.
    m_engine->CopyTasksToFolder(oldFolder, newFolder);
    m_engine->CancelTasksInFolder(BGTASK_RIP_GENERATION, oldFolder);

    const std::vector<int> queued = m_engine->GetQueuedTaskIDs();
    ASSERT_EQ(queued.size(), 2u);
    for (const int id : oldIds)
        EXPECT_TRUE(std::find(queued.begin(), queued.end(), id) == queued.end());
    const DirEntryRefCountPtr movedX = m_entries.GetDirEntryFromPathString(m_folder + u"/new/x.jpg", {});
    // The copies have new IDs but keep the order of the originals, so x.jpg is first.
    EXPECT_EQ(m_engine->FindTaskID(BGTASK_RIP_GENERATION, movedX), queued[0]);
    EXPECT_NE(m_engine->FindTaskID(BGTASK_RIP_GENERATION, busy), -1) << "a task outside the folder stays";
}

TEST_F(BackgroundEngineTest, AChangedFileRestartsOnlyTheRenderOfThatFile)
{
    const DirEntryRefCountPtr a = Image(u"a.jpg");
    const DirEntryRefCountPtr b = Image(u"b.jpg");
    Hold(a);
    ASSERT_TRUE(Queue(a));
    ASSERT_TRUE(m_data.WaitRendering(a->GetPath(false)));
    ASSERT_TRUE(Queue(b));
    const int idA = m_engine->FindTaskID(BGTASK_RIP_GENERATION, a);
    const int idB = m_engine->FindTaskID(BGTASK_RIP_GENERATION, b);

    // A change to a file whose task is still waiting needs no action, since its render has not
    // begun. The ID stays and the running render is left alone.
    CDirRefTable queuedChange;
    queuedChange.Add(m_entries.Child(m_folderEntry, u"b.jpg"));
    m_engine->OnEntriesChanged(queuedChange);
    EXPECT_EQ(m_engine->GetQueuedTaskIDs(), std::vector<int>{idB});
    EXPECT_EQ(m_data.RenderCount(a->GetPath(false)), 1);

    // Paths that differ in letter case name the same file here.
    const std::u16string upper = m_folder + u"/A.JPG";
    // The hold was set for the spelling a.jpg, and renders are counted under the path they are
    // given. The restart as A.JPG can therefore finish before the release below and is counted
    // separately.
    const DirEntryRefCountPtr changed = m_entries.Child(m_folderEntry, u"A.JPG");
    CDirRefTable renderedChange;
    renderedChange.Add(changed);
    m_engine->OnEntriesChanged(renderedChange);
    EXPECT_TRUE(PumpUntil([&] { return m_data.RenderCount(upper) == 1; }))
        << "the render starts over on the changed entry object";
    EXPECT_TRUE(WaitForStatus(idA, BGSTATUS_FINISHED));
    // The restart happens within the same task: it finishes under its old ID and is never
    // announced as cancelled.
    EXPECT_FALSE(m_frame.Has(WM_BGE_TASK_STATUS, idA, BGSTATUS_CANCELLED));
    m_data.Release(a->GetPath(false));
    EXPECT_TRUE(WaitIdle());
    EXPECT_EQ(m_data.RenderCount(a->GetPath(false)), 1);
}

TEST_F(BackgroundEngineTest, DeletedFilesLoseTheirTasksARunningRenderIsStopped)
{
    const DirEntryRefCountPtr a = Image(u"a.jpg");
    const DirEntryRefCountPtr b = Image(u"b.jpg");
    Hold(a);
    ASSERT_TRUE(Queue(a));
    ASSERT_TRUE(m_data.WaitRendering(a->GetPath(false)));
    ASSERT_TRUE(Queue(b));
    const int idA = m_engine->FindTaskID(BGTASK_RIP_GENERATION, a);
    const int idB = m_engine->FindTaskID(BGTASK_RIP_GENERATION, b);
    // Held before a.jpg is deleted, because b.jpg starts as soon as that render has stopped and
    // could otherwise finish before it is deleted too.
    Hold(b);
    CDirRefTable deleted;
    deleted.Add(a);
    m_engine->OnEntriesDeleted(deleted);
    EXPECT_TRUE(WaitForStatus(idA, BGSTATUS_CANCELLED));
    EXPECT_TRUE(m_data.WaitRendering(b->GetPath(false))) << "the next one starts";
    CDirRefTable second;
    second.Add(b);
    m_engine->OnEntriesDeleted(second);
    EXPECT_TRUE(WaitForStatus(idB, BGSTATUS_CANCELLED));
    EXPECT_TRUE(WaitIdle());
}

// One running preview, one waiting preview and one running import cover the cases that CancelAll
// has to tell apart.
TEST_F(BackgroundEngineTest, CancelAllLeavesImportTasks)
{
    const DirEntryRefCountPtr a = Image(u"a.jpg");
    const DirEntryRefCountPtr b = Image(u"b.jpg");
    Hold(a);
    ASSERT_TRUE(Queue(a));
    ASSERT_TRUE(m_data.WaitRendering(a->GetPath(false)));
    ASSERT_TRUE(Queue(b));
    auto* import = new SteeredTask(m_engine.get(), BGTASK_IMPORT);
    const int importId = import->GetID();
    m_engine->AddTask(import);
    m_engine->CancelAll();
    EXPECT_TRUE(m_engine->GetQueuedTaskIDs().empty());
    EXPECT_TRUE(m_engine->IsTaskRunning(importId));
    // Read directly after CancelAll, without waiting: the running preview no longer counts by the
    // time the call returns.
    EXPECT_FALSE(m_engine->HasRunningTasks(-3));
    EXPECT_EQ(m_data.RenderCount(b->GetPath(false)), 0);
}

TEST_F(BackgroundEngineTest, AWorkerAddsATaskWhileTheDialogThreadIsNotListening)
{
    // The dialog's thread (this one) reads no messages while the worker adds.
    const DirEntryRefCountPtr a = Image(u"a.jpg");
    // Held while it renders: a task that ended already would have no ID left to find.
    Hold(a);
    auto added = std::async(std::launch::async, [&] { return Queue(a); });
    // Adding from a worker must not wait for an answer from the dialog's thread, which is standing
    // here. If it did, neither side could go on and the five seconds would run out.
    ASSERT_EQ(added.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_TRUE(added.get());
    ASSERT_TRUE(m_data.WaitRendering(a->GetPath(false)));
    const int id = m_engine->FindTaskID(BGTASK_RIP_GENERATION, a);
    ASSERT_NE(id, -1);
    // Only now are messages read, so the text that was sent during the add arrives here.
    EXPECT_TRUE(PumpUntil([&] { return !m_dialogWindow->LastText(id).empty(); }));
    EXPECT_TRUE(m_dialogWindow->LastText(id).ends_with(u"a.jpg"));
    m_data.Release(a->GetPath(false));
    EXPECT_TRUE(WaitIdle());
}

TEST_F(BackgroundEngineTest, TheEngineOutlivesATaskThreadThatIsSlowToStop)
{
    // Given an asset ID because a saved task without one is dropped on loading, and the end of
    // this test looks for the saved task.
    const DirEntryRefCountPtr a = Image(u"a.jpg", 5);
    Hold(a);
    m_data.IgnoreQuitFor(a->GetPath(false), std::chrono::milliseconds(5500));
    ASSERT_TRUE(Queue(a));
    ASSERT_TRUE(m_data.WaitRendering(a->GetPath(false)));
    // Has to block until the render has ended, more than five seconds later, since the thread
    // still calls into the engine when it finishes.
    m_engine.reset();
    EXPECT_TRUE(m_data.lateRenderEnded) << "the engine went before its task thread ended";
    CRegistrySettings key;
    StringTable names;
    names.SetOwnsItems(true);
    key.Open(HKEY_CURRENT_USER, CBackgroundEngine::kTasksKeyPath);
    key.EnumSubKeyNames(names);
    EXPECT_EQ(names.GetCount(), 1) << "the unfinished task is saved";
}

} // namespace
} // namespace orquil::test
