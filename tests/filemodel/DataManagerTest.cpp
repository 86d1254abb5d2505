// Opening the catalogue through the data manager: the call-backs it relies on, the recovery to a
// fresh default catalogue, one opening (and one prompt) however many threads ask at once, and an
// orderly give-up that leaves the ending of the process to the application.

#include "FakeEntryServices.h"
#include "core/ThreadLib.h"
#include "filemodel/data/CCatalogOpenAhead.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/CatalogIdentity.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace orquil::test {
namespace {

// Opens a catalogue through EnsureCatalogOpen under varying conditions and compares its answer
// with the exit code, the prompts and the call-backs that came with it. The fixture installs
// application call-backs that write to a record, and its Manager helper adds a creator and a
// prompt that log their calls. Tests about the program's own message boxes leave that prompt out
// and put a scripted prompt service in place instead. The last group starts a CCatalogOpenAhead on
// a thread of its own, hands it to a manager and checks that its result is taken over, with gates
// that hold the creation at a known point.
const std::u16string kManagerTag = u"ORQVTAG";

// The numbers are atomic because openings also run on worker threads. The strings are plain, and
// the tests read them after the opening has returned or its threads are joined.
struct AppRecord {
    // What PrepareCatalogNotifications answers. With 0 the opening stops before the creator is
    // called and the application is asked to close.
    std::atomic<int> prepare{1};
    std::atomic<int> prepared{0};
    std::atomic<int> closed{0};
    std::atomic<int> created{0};
    std::u16string defaultFolder;
    // The identity file of the fallback catalogue, with its .dbin ending. It stays empty as long
    // as no fallback was chosen.
    std::u16string option;
};
// The table's call-backs have no captures and find the record of the running test here.
AppRecord* g_app = nullptr;

DataManagerAppCallbacks MakeCallbacks()
{
    DataManagerAppCallbacks table{};
    table.PrepareCatalogNotifications = [] {
        ++g_app->prepared;
        return g_app->prepare.load();
    };
    table.CloseApplication = [] { ++g_app->closed; };
    table.OnCatalogCreated = [](CDataManager* manager) {
        ++g_app->created;
        // The new catalogue is usable from inside the call-back.
        EXPECT_EQ(manager->EnsureCatalogOpen(), 1);
    };
    table.GetDefaultCatalogFolder = [](std::u16string* folder) { *folder = g_app->defaultFolder; };
    table.SetCatalogOption = [](const char16_t* path) { g_app->option = path; };
    return table;
}

class DataManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_app = &m_app;
        // The folder is named here but not made, so a fallback has to cope with a missing default
        // folder unless the test creates it.
        m_app.defaultFolder = U16(m_dir.path() / "defaults");
        const DataManagerAppCallbacks table = MakeCallbacks();
        SetDataManagerAppCallbacks(&table);
    }
    void TearDown() override
    {
        // The table is withdrawn before the pointer is cleared, so no call-back can meet a null
        // record.
        SetDataManagerAppCallbacks(nullptr);
        g_app = nullptr;
    }
    // The creator result decides the course: 513 is a new catalogue, 622 an existing one and 512 a
    // refusal. Creator and prompt capture the fixture, so the manager must not outlive it.
    std::unique_ptr<CDataManager> Manager(const char* name, int creatorResult = 513)
    {
        auto manager = std::make_unique<CDataManager>(U16(m_dir.path() / name), kManagerTag, 0);
        manager->SetCatalogCreator([this, creatorResult](const std::u16string& path) {
            m_createdAt.push_back(path);
            return creatorResult;
        });
        manager->SetCatalogPrompt([this](int message, const std::u16string& path, bool okCancel) {
            m_prompts.emplace_back(message, path);
            // A question with OK and Cancel gets the test's answer; a message with a lone OK can
            // only be confirmed, which is 1.
            return okCancel ? m_answer : 1;
        });
        return manager;
    }

    ScopedTempDir m_dir;
    AppRecord m_app;
    std::vector<std::u16string> m_createdAt;
    // The message number and the path it names, in the order asked.
    std::vector<std::pair<int, std::u16string>> m_prompts;
    // 1 stands for OK as IDOK does, and a test sets 2, IDCANCEL, to refuse the fallback.
    int m_answer = 1;
};

TEST_F(DataManagerTest, ANewCatalogueIsCreatedAndAnnouncedOnce)
{
    auto manager = Manager("Main");
    EXPECT_EQ(manager->EnsureCatalogOpen(), 1);
    // The second call is answered from the open catalogue, so the counters below stay at 1.
    EXPECT_EQ(manager->EnsureCatalogOpen(), 1);
    EXPECT_EQ(m_app.prepared, 1);
    EXPECT_EQ(m_app.created, 1);
    ASSERT_EQ(m_createdAt.size(), 1u);
    EXPECT_EQ(m_createdAt[0], U16(m_dir.path() / "Main"));
    // The creator here merely notes the path, so the identity file must come from the data manager
    // itself.
    EXPECT_TRUE(std::filesystem::exists(m_dir.path() / "Main.dbin"));
    EXPECT_TRUE(m_prompts.empty());
}

TEST_F(DataManagerTest, TheScanSeesTheHighQualityThumbnailOptionAsItIsSet)
{
    auto manager = Manager("Main");
    orquil::browse::IBrowseDataManager& scanSide = *manager;
    // Going back to 1 after 0 shows that the flag can be set again once cleared. It is written as
    // a number on the manager and read as a bool through the browsing interface.
    for (const int on : {1, 0, 1}) {
        manager->SetScanDisplayFlag(on);
        EXPECT_EQ(scanSide.GetScanDisplayFlag(), on != 0);
    }
}

TEST_F(DataManagerTest, AnExistingCatalogueIsNotAnnouncedAsNew)
{
    // 622 opens the catalogue just as 513 does, but without the call to OnCatalogCreated.
    auto manager = Manager("Main", 622);
    EXPECT_EQ(manager->EnsureCatalogOpen(), 1);
    EXPECT_EQ(m_app.created, 0);
}

// With no call-back to prepare the notifications, the opening gives up before it reaches the
// creator. No exit code is set, unlike in the cases where a message ends the run.
TEST_F(DataManagerTest, WithEmptyCallbackTablesOpeningFailsQuietly)
{
    SetDataManagerAppCallbacks(nullptr);
    auto manager = Manager("Main");
    EXPECT_EQ(manager->EnsureCatalogOpen(), 0);
    EXPECT_TRUE(m_createdAt.empty());
    EXPECT_EQ(manager->GetExitCode(), 0) << "the application closing is its own choice";
}

TEST_F(DataManagerTest, NoNotificationsMeansTheApplicationCloses)
{
    m_app.prepare = 0;
    auto manager = Manager("Main");
    EXPECT_EQ(manager->EnsureCatalogOpen(), 0);
    EXPECT_EQ(m_app.closed, 1);
    EXPECT_TRUE(m_createdAt.empty());
}

TEST_F(DataManagerTest, UnusableCataloguesEndTheRunInOrder)
{
    struct Case {
        const char* what;
        // The content of the identity file; empty means that none is written.
        std::string dbin;
        bool folderWithFile;
        int creatorResult;
        int message;
    };
    // The lengths 8 and 12 are spelled out because the texts contain zero bytes, at which a string
    // built from a bare literal would end. The three cases fail at different stages: reading the
    // identity, finding a used folder without one, and the creator's answer of 512.
    const Case cases[] = {
        {"unknown version", std::string("ORQVTAG\0", 8) + std::string("\1\0\0\0\1\0\0\0\0\0\0\0", 12), false, 513,
         CDataManager::kMsgCatalogUnusable},
        {"folder in use without identity", "", true, 513, CDataManager::kMsgCatalogUnusable},
        {"the catalogue layer refuses", "", false, 512, CDataManager::kMsgCatalogNotCreated},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A name per case keeps the files of one from influencing the next.
        const std::string name = "cat" + std::to_string(n++);
        if (!c.dbin.empty())
            WriteFile(m_dir.path() / (name + ".dbin"), c.dbin);
        if (c.folderWithFile) {
            std::filesystem::create_directories(m_dir.path() / name);
            // The file makes the folder count as in use; its name and content play no part in the
            // checks.
            WriteFile(m_dir.path() / name / "t", "x");
        }
        m_prompts.clear();
        m_app.closed = 0;
        auto manager = Manager(name.c_str(), c.creatorResult);
        EXPECT_EQ(manager->EnsureCatalogOpen(), 0) << c.what;
        ASSERT_EQ(m_prompts.size(), 1u) << c.what;
        EXPECT_EQ(m_prompts[0].first, c.message) << c.what;
        EXPECT_EQ(manager->GetExitCode(), 1) << c.what;
        EXPECT_EQ(m_app.closed, 1) << c.what;
        EXPECT_EQ(manager->EnsureCatalogOpen(), 0) << c.what << ": it is not tried again";
    }
}

TEST_F(DataManagerTest, AForeignCatalogueFallsBackToAFreshDefaultOneWhenTheUserAgrees)
{
    WriteFile(m_dir.path() / "Main.dbin", std::string("OTHERPRG") + std::string("\1\0\0\0\x0c\0\0\0\0\0\0\0", 12));
    // The name Default is taken by this folder, so the fallback has to move on to Default1.
    std::filesystem::create_directories(m_dir.path() / "defaults" / "Default");
    auto manager = Manager("Main");
    EXPECT_EQ(manager->EnsureCatalogOpen(), 1);
    ASSERT_EQ(m_prompts.size(), 1u);
    EXPECT_EQ(m_prompts[0].first, CDataManager::kMsgForeignCatalog);
    // The prompt names the identity file with its ending, while the creator and GetCatalogPath use
    // the path without it.
    EXPECT_EQ(m_prompts[0].second, U16(m_dir.path() / "Main.dbin"));
    EXPECT_EQ(m_app.option, U16(m_dir.path() / "defaults" / "Default1.dbin"));
    EXPECT_EQ(manager->GetCatalogPath(), U16(m_dir.path() / "defaults" / "Default1"));
    // One creation in all: the creator was not called for Main, whose identity file belongs to
    // another program.
    ASSERT_EQ(m_createdAt.size(), 1u);
    EXPECT_EQ(m_createdAt[0], U16(m_dir.path() / "defaults" / "Default1"));
}

TEST_F(DataManagerTest, CancellingTheFallBackEndsTheRun)
{
    // The file carries the manager's own tag, so the question is about the version and not about a
    // foreign catalogue.
    WriteFile(m_dir.path() / "Main.dbin", std::string("ORQVTAG\0", 8) + std::string("\1\0\0\0\x0b\0\0\0\0\0\0\0", 12));
    m_answer = 2;
    auto manager = Manager("Main");
    EXPECT_EQ(manager->EnsureCatalogOpen(), 0);
    ASSERT_EQ(m_prompts.size(), 1u);
    EXPECT_EQ(m_prompts[0].first, CDataManager::kMsgCatalogVersion);
    EXPECT_EQ(manager->GetExitCode(), 1);
    EXPECT_EQ(m_app.closed, 1);
    // A cancelled fallback must leave the application's catalogue setting untouched.
    EXPECT_TRUE(m_app.option.empty());
}

// A catalogue folder that cannot be made: the system's reason is shown first (not by the early
// opening, which asks no one), then the run ends with the message about the identity file.
TEST_F(DataManagerTest, ACatalogueFolderThatCannotBeMadeShowsTheReasonThenEndsTheRun)
{
    orquil::window::CScriptedPromptService boxes;
    orquil::window::CScopedPromptService scope(&boxes);
    // A plain file where a parent folder is needed: no folder plain/Main can be made below it.
    WriteFile(m_dir.path() / "plain", "x");
    // The opening's thread registers with the thread library, which the program has opened by then.
    ThreadLib::Initialize();
    CCatalogOpenAhead ahead(U16(m_dir.path() / "plain" / "Main"), kManagerTag,
                            [](const std::u16string&) { return 513; });
    ASSERT_TRUE(ahead.Start());
    ahead.Join();
    EXPECT_TRUE(boxes.Questions().empty()) << "the early opening asks no one";
    // The early opening is not handed to this manager, which therefore meets the failure itself
    // and shows the reason.
    auto manager = Manager("plain/Main");
    EXPECT_EQ(manager->EnsureCatalogOpen(), 0);
    const auto questions = boxes.Questions();
    // The system's reason goes to the message boxes, while the catalogue message goes to the
    // prompt set by Manager. That is why each of the two logs holds one entry.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].caption, u"New Folder Failed");
    EXPECT_FALSE(questions[0].text.empty());
    ASSERT_EQ(m_prompts.size(), 1u);
    EXPECT_EQ(m_prompts[0].first, CDataManager::kMsgCatalogUnusable);
    EXPECT_EQ(m_prompts[0].second, U16(m_dir.path() / "plain" / "Main.dbin"));
    EXPECT_EQ(manager->GetExitCode(), 1);
}

// Without a prompt of its own the data manager asks through the program's message boxes: the
// language bundle's text naming the identity file, OK and Cancel with a warning where the user may
// start afresh, a lone OK where the run ends.
TEST_F(DataManagerTest, TheProgramsMessageBoxesAskAboutAnUnusableCatalogue)
{
    ASSERT_TRUE(orquil::lang::LoadBundle(ORQUIL_LANGUAGE_BUNDLE));
    // Unloads the bundle on leaving the test, also when a failed ASSERT returns early.
    struct Unload {
        ~Unload() { orquil::lang::UnloadBundle(); }
    } unload;
    const std::string foreign = std::string("OTHERPRG") + std::string("\1\0\0\0\x0c\0\0\0\0\0\0\0", 12);
    const std::string unknown = std::string("ORQVTAG\0", 8) + std::string("\1\0\0\0\1\0\0\0\0\0\0\0", 12);
    struct Case {
        const char* what;
        std::string dbin;
        int answer;
        int opened;
        UINT message;
        UINT type;
    };
    // The same answer has different effects: OK on a foreign catalogue agrees to a fallback, which
    // opens, while OK on the unknown version just confirms the message and the opening fails.
    const Case cases[] = {
        {"another program's, OK", foreign, IDOK, 1, CDataManager::kMsgForeignCatalog, MB_OKCANCEL | MB_ICONWARNING},
        {"another program's, Cancel", foreign, IDCANCEL, 0, CDataManager::kMsgForeignCatalog,
         MB_OKCANCEL | MB_ICONWARNING},
        {"of no known version", unknown, IDOK, 0, CDataManager::kMsgCatalogUnusable, MB_OK},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "box" + std::to_string(n++);
        WriteFile(m_dir.path() / (name + ".dbin"), c.dbin);
        orquil::window::CScriptedPromptService prompts;
        orquil::window::CScopedPromptService scope(&prompts);
        // The answer is queued before the opening, which asks during the call.
        prompts.QueueAnswer(c.answer);
        // Built without SetCatalogPrompt, unlike in the Manager helper, so the question takes the
        // way through the prompt service.
        auto manager = std::make_unique<CDataManager>(U16(m_dir.path() / name), kManagerTag, 0);
        manager->SetCatalogCreator([](const std::u16string&) { return 513; });
        EXPECT_EQ(manager->EnsureCatalogOpen(), c.opened) << c.what;
        const auto questions = prompts.Questions();
        ASSERT_EQ(questions.size(), 1u) << c.what;
        std::u16string text = orquil::lang::LoadString(c.message);
        ASSERT_NE(text.find(u"%1"), std::u16string::npos) << c.what;
        // Puts the identity file's path where the bundle's text has its placeholder. For the first
        // case that is box0.dbin in the test's directory.
        text.replace(text.find(u"%1"), 2, U16(m_dir.path() / (name + ".dbin")));
        EXPECT_EQ(questions[0].text, text) << c.what;
        EXPECT_EQ(questions[0].type, c.type) << c.what;
        EXPECT_EQ(questions[0].caption, orquil::lang::LoadString(57344)) << c.what;
        EXPECT_EQ(manager->GetExitCode(), c.opened ? 0 : 1) << c.what;
    }
}

// The program's boxes belong to the user-interface thread, which may itself be waiting for the
// opening: a worker that meets a question leaves the opening to the next caller, and the
// user-interface thread asks.
TEST_F(DataManagerTest, AWorkerLeavesTheCatalogueQuestionToTheUserInterfaceThread)
{
    // QCoreApplication keeps referring to argc and argv, so they are declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    // Creating the application makes this thread the main one for Qt, which gives the manager a
    // user-interface thread to tell the worker from.
    QCoreApplication application(argc, argv);
    WriteFile(m_dir.path() / "Main.dbin", std::string("OTHERPRG") + std::string("\1\0\0\0\x0c\0\0\0\0\0\0\0", 12));
    // Notes the thread of every question and agrees to it at once.
    struct ThreadPrompts : orquil::window::IPromptService {
        int MessageBox(HWND, std::u16string_view, std::u16string_view, UINT) override
        {
            threads.push_back(std::this_thread::get_id());
            return IDOK;
        }
        std::vector<std::thread::id> threads;
    } prompts;
    orquil::window::CScopedPromptService scope(&prompts);
    auto manager = std::make_unique<CDataManager>(U16(m_dir.path() / "Main"), kManagerTag, 0);
    manager->SetCatalogCreator([this](const std::u16string& path) {
        m_createdAt.push_back(path);
        return 513;
    });
    int workerOpened = -1;
    std::thread worker([&] { workerOpened = manager->EnsureCatalogOpen(); });
    // The join comes before the checks, since workerOpened and the list of threads are not atomic.
    worker.join();
    EXPECT_EQ(workerOpened, 0);
    EXPECT_TRUE(prompts.threads.empty()) << "not asked from the worker";
    // The worker's 0 is not final here, in contrast to a failed opening, which answers 0 again on
    // the next call.
    EXPECT_FALSE(manager->CatalogFailed()) << "still to be opened";
    EXPECT_EQ(manager->EnsureCatalogOpen(), 1);
    ASSERT_EQ(prompts.threads.size(), 1u);
    EXPECT_EQ(prompts.threads[0], std::this_thread::get_id());
    // Nothing occupies the name Default in this test, so the fallback takes it without a number.
    EXPECT_EQ(m_app.option, U16(m_dir.path() / "defaults" / "Default.dbin"));
    EXPECT_EQ(m_createdAt, std::vector<std::u16string>{U16(m_dir.path() / "defaults" / "Default")});
}

// Many threads need the catalogue while the recovery question is on screen: one question, one
// fallback catalogue, and every thread gets the same answer once the user has chosen.
TEST_F(DataManagerTest, ThreadsWaitForTheOneOpeningInsteadOfPromptingAgain)
{
    WriteFile(m_dir.path() / "Main.dbin", std::string("OTHERPRG") + std::string("\1\0\0\0\x0c\0\0\0\0\0\0\0", 12));
    auto manager = std::make_unique<CDataManager>(U16(m_dir.path() / "Main"), kManagerTag, 0);
    manager->SetCatalogCreator([](const std::u16string&) { return 513; });
    std::atomic<int> prompts{0};
    std::atomic<bool> release{false};
    manager->SetCatalogPrompt([&](int, const std::u16string&, bool) {
        ++prompts;
        // Keeps the question on screen until the test releases it, so that the other threads
        // arrive while the opening is undecided.
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 1;
    });
    std::vector<std::thread> threads;
    std::atomic<int> opened{0};
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&] { opened += manager->EnsureCatalogOpen(); });
    // From here on one thread is known to be inside the prompt.
    while (prompts.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Gives the remaining threads time to ask for the catalogue. One that prompted for itself
    // would raise the count checked below.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    release = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(prompts.load(), 1);
    // Six threads each add their own result, so 6 means that all of them got 1.
    EXPECT_EQ(opened.load(), 6);
    EXPECT_EQ(m_app.created, 1);
    // A second recovery would have found Default taken and created this one.
    EXPECT_FALSE(std::filesystem::exists(m_dir.path() / "defaults" / "Default1.dbin"));
}

TEST_F(DataManagerTest, FolderRootsAreServedOnlyByAnOpenCatalogue)
{
    auto opened = Manager("Main");
    // No EnsureCatalogOpen comes before this call: asking for the roots opens the catalogue by
    // itself.
    IFolderRootCatalog* roots = opened->GetFolderRootCatalog();
    ASSERT_NE(roots, nullptr);
    EXPECT_EQ(opened->GetCatalogGateway()->GetCatalogPath(), U16(m_dir.path() / "Main"));

    // Changed after the first manager has opened, so it affects just the second one, whose opening
    // then fails and yields null.
    m_app.prepare = 0;
    auto closed = Manager("Other");
    EXPECT_EQ(closed->GetFolderRootCatalog(), nullptr);
}

TEST_F(DataManagerTest, PathsAreLookedUpWithinTheSystemsLimits)
{
    auto manager = Manager("Main");
    manager->InitRootsAndOnline();
    WriteFile(m_dir.path() / "a.jpg", "x");
    EXPECT_FALSE(manager->GetDirEntryFromPath(U16(m_dir.path() / "a.jpg"), {}).IsNull());
    EXPECT_FALSE(manager->GetDirEntryFromPath(U16(m_dir.path()) + u"/", {}).IsNull()) << "trailing separator";
    EXPECT_TRUE(manager->GetDirEntryFromPath(u"", {}).IsNull());
    // One slash and 4096 letters make 4097 characters, more than the 4096 bytes of PATH_MAX on
    // Linux.
    EXPECT_TRUE(manager->GetDirEntryFromPath(u"/" + std::u16string(4096, u'a'), {}).IsNull());
    // The root keeps its slash, as cutting it off would leave an empty path. Other paths lose a
    // trailing one.
    EXPECT_EQ(CDataManager::NormalizeRootPath(u"/"), u"/");
    EXPECT_EQ(CDataManager::NormalizeRootPath(u"/photos/"), u"/photos");
}

// ---- An opening started before the data manager (the program's start) ----

// Holds a creator until the test lets it go, and tells when it is inside.
class Gate {
public:
    // The gate stays open for good, so a Wait that comes after Open returns at once and the order
    // of the two does not matter.
    void Open()
    {
        std::lock_guard lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock lock(m_lock);
        // The condition covers both a wake-up without cause and an Open that happened before the
        // wait began.
        m_changed.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

// The opening's thread registers with the thread library, which the program has opened by then.
struct EarlyCreator {
    std::atomic<int> calls{0};
    // Set after the hold is over, so it tells that the creation ran to its end and not merely that
    // it began.
    std::atomic<bool> finished{false};
    std::thread::id thread;
    std::u16string path;
    int result = 513;
    // Null lets the creation run straight through. A gate set here must be opened by the test, or
    // the opening's thread does not end.
    Gate* hold = nullptr;
    // Opened when the creator is entered, so a test can wait until the creation is really under
    // way.
    Gate inside;

    // Gives null if the opening could not be started, which the tests check before going on.
    std::shared_ptr<CCatalogOpenAhead> Start(const std::u16string& catalogPath)
    {
        ThreadLib::Initialize();
        auto ahead = std::make_shared<CCatalogOpenAhead>(catalogPath, kManagerTag, Make());
        return ahead->Start() ? ahead : nullptr;
    }
    // The returned creator writes to this object, which therefore has to live until the opening's
    // thread has ended.
    CCatalogOpenAhead::Creator Make()
    {
        return [this](const std::u16string& at) {
            ++calls;
            thread = std::this_thread::get_id();
            path = at;
            // This must come before the wait on the hold. A test waits for this gate first and
            // opens the hold later, so the reverse order would leave both threads waiting.
            inside.Open();
            if (hold)
                hold->Wait();
            finished = true;
            return result;
        };
    }
};

TEST_F(DataManagerTest, AnEarlyOpeningThatEndedIsTakenInsteadOfCreatingAgain)
{
    struct Case {
        const char* what;
        int early;
        // When false, the early opening works on another path, for instance cat2x beside the
        // manager's cat2, and its result must not be used.
        bool sameCatalogue;
        int announced;
        // How often the manager's own creator runs: not at all when the early result is taken,
        // once when it belongs to another catalogue.
        std::size_t ownCreations;
    };
    const Case cases[] = {
        {"a new catalogue", 513, true, 1, 0},
        {"an existing catalogue", 622, true, 0, 0},
        {"an opening of another catalogue is left alone", 513, false, 1, 1},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "cat" + std::to_string(n++);
        const std::u16string aheadPath = U16(m_dir.path() / (c.sameCatalogue ? name : name + "x"));
        m_app.created = 0;
        m_app.prepared = 0;
        m_createdAt.clear();
        EarlyCreator early;
        early.result = c.early;
        auto ahead = early.Start(aheadPath);
        ASSERT_TRUE(ahead) << c.what;
        // This goes by what was at the path at the start and not by the creator's result, so it is
        // true for the 622 case too.
        EXPECT_TRUE(ahead->IsMadeAnew()) << c.what << ": nothing was at its path";
        // The result is complete before the manager asks. The join also makes the plain members
        // thread and path readable here.
        ahead->Join();
        auto manager = Manager(name.c_str());
        manager->SetCatalogOpenAhead(ahead);
        EXPECT_EQ(manager->EnsureCatalogOpen(), 1) << c.what;
        EXPECT_EQ(early.calls, 1) << c.what;
        EXPECT_EQ(early.path, aheadPath) << c.what;
        EXPECT_NE(early.thread, std::this_thread::get_id()) << c.what;
        EXPECT_EQ(m_createdAt.size(), c.ownCreations) << c.what;
        // The early opening calls nothing of the application. The announcement follows from its
        // result when the manager takes it: 1 for 513 and 0 for 622.
        EXPECT_EQ(m_app.created, c.announced) << c.what << ": announced by the data manager's opening";
        EXPECT_EQ(m_app.prepared, 1) << c.what;
        EXPECT_TRUE(m_prompts.empty()) << c.what;
        EXPECT_TRUE(std::filesystem::exists(m_dir.path() / (name + ".dbin"))) << c.what;
        // Handed over once, and only to the opening of its own catalogue.
        EXPECT_EQ(ahead->Take(aheadPath), c.sameCatalogue ? CCatalogOpenAhead::kNotDone : c.early) << c.what;
        // The next start finds it there.
        CCatalogOpenAhead next(U16(m_dir.path() / name), kManagerTag, early.Make());
        ASSERT_TRUE(next.Start()) << c.what;
        EXPECT_FALSE(next.IsMadeAnew()) << c.what;
    }
}

// The first request comes while the creation runs: it waits for that result, and no second
// creation starts beside the first.
TEST_F(DataManagerTest, ARequestDuringTheEarlyOpeningWaitsForItsResult)
{
    Gate hold;
    EarlyCreator early;
    early.hold = &hold;
    auto ahead = early.Start(U16(m_dir.path() / "Main"));
    ASSERT_TRUE(ahead);
    // Makes sure that the creator is running and held before the manager is asked.
    early.inside.Wait();
    auto manager = Manager("Main");
    manager->SetCatalogOpenAhead(ahead);
    // The test gives up its share, so the opening now depends on the one passed to the manager.
    ahead.reset();
    Gate asking;
    std::atomic<int> opened{-1};
    std::thread asker([&] {
        // Signals just before the request, so the main thread knows that the asker has started
        // before it releases the creation.
        asking.Open();
        opened = manager->EnsureCatalogOpen();
    });
    asking.Wait();
    // The creation is still held at this point, so the asker cannot have its result yet.
    EXPECT_FALSE(early.finished.load());
    hold.Open();
    asker.join();
    EXPECT_EQ(opened.load(), 1);
    EXPECT_EQ(early.calls, 1);
    // The manager's own creator was not used, neither beside the early one nor after it.
    EXPECT_TRUE(m_createdAt.empty());
    EXPECT_EQ(m_app.created, 1);
    EXPECT_EQ(manager->EnsureCatalogOpen(), 1);
}

// The early opening asks no one: a failed creation and a catalogue of another program are put
// to the user by the thread that asks for the catalogue, and nothing is tried twice.
TEST_F(DataManagerTest, WhatTheEarlyOpeningCannotDoIsPromptedByTheThreadThatAsks)
{
    const std::string foreign = std::string("OTHERPRG") + std::string("\1\0\0\0\x0c\0\0\0\0\0\0\0", 12);
    struct Case {
        const char* what;
        bool foreignIdentity;
        int early;
        // A foreign identity file stops the early opening before its creator, so 0 calls are
        // expected there although the result is set to 513.
        int earlyCalls;
        int message;
    };
    const Case cases[] = {
        {"the creation failed", false, 512, 1, CDataManager::kMsgCatalogNotCreated},
        {"another program's catalogue", true, 513, 0, CDataManager::kMsgForeignCatalog},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "cat" + std::to_string(n++);
        if (c.foreignIdentity)
            WriteFile(m_dir.path() / (name + ".dbin"), foreign);
        m_prompts.clear();
        m_createdAt.clear();
        m_app.closed = 0;
        // Cancel, so that the foreign catalogue ends the run and no fallback is created.
        m_answer = 2;
        EarlyCreator early;
        early.result = c.early;
        auto ahead = early.Start(U16(m_dir.path() / name));
        ASSERT_TRUE(ahead) << c.what;
        EXPECT_EQ(ahead->IsMadeAnew(), !c.foreignIdentity) << c.what;
        ahead->Join();
        auto manager = Manager(name.c_str());
        std::vector<std::thread::id> promptThreads;
        // Replaces the prompt set by Manager with one that also notes the thread, to show that the
        // question comes from the caller and not from the opening's thread.
        manager->SetCatalogPrompt([&](int message, const std::u16string& path, bool) {
            m_prompts.emplace_back(message, path);
            promptThreads.push_back(std::this_thread::get_id());
            return m_answer;
        });
        manager->SetCatalogOpenAhead(ahead);
        EXPECT_EQ(manager->EnsureCatalogOpen(), 0) << c.what;
        EXPECT_EQ(early.calls, c.earlyCalls) << c.what;
        // An early failure with 512 counts as the answer. The manager does not try its own
        // creator, which would have returned 513.
        EXPECT_TRUE(m_createdAt.empty()) << c.what << ": not created again";
        ASSERT_EQ(m_prompts.size(), 1u) << c.what;
        EXPECT_EQ(m_prompts[0].first, c.message) << c.what;
        EXPECT_EQ(promptThreads[0], std::this_thread::get_id()) << c.what;
        EXPECT_EQ(manager->GetExitCode(), 1) << c.what;
        EXPECT_EQ(m_app.closed, 1) << c.what;
        if (c.foreignIdentity)
            EXPECT_EQ(ReadFile(m_dir.path() / (name + ".dbin")), foreign) << c.what << ": left as it was";
    }
}

// The run ends before any data manager asked: the data manager lets go of its share at once,
// and the last owner waits for the creation to end instead of cutting it short.
TEST_F(DataManagerTest, AnExitDuringTheEarlyOpeningWaitsForTheCreationToEnd)
{
    Gate hold;
    EarlyCreator early;
    early.hold = &hold;
    auto ahead = early.Start(U16(m_dir.path() / "Main"));
    ASSERT_TRUE(ahead);
    early.inside.Wait();
    auto manager = Manager("Main");
    manager->SetCatalogOpenAhead(ahead);
    // The creation is still held here, so a destructor that waited for it would not return, and
    // the hold further down would never be opened.
    manager.reset();
    std::atomic<bool> finishedAtExit{false};
    Gate exiting;
    // Dropping the last share blocks until the creation ends, so it runs on another thread and
    // leaves this one free to open the hold.
    std::thread exit([&] {
        exiting.Open();
        ahead.reset();
        // Read right after the release: true shows that the creation had ended by the time the
        // last owner was gone.
        finishedAtExit = early.finished.load();
    });
    exiting.Wait();
    hold.Open();
    exit.join();
    EXPECT_TRUE(finishedAtExit.load());
    EXPECT_EQ(early.calls, 1);
    EXPECT_TRUE(m_createdAt.empty());
    EXPECT_EQ(m_app.prepared, 0) << "nothing of the application was called";
}

} // namespace
} // namespace orquil::test
