// Start-up and shut-down of the application object in this process, with recording frames and a
// fake data manager: the crash flag, the crash clean-up and the order in which services stop.
#include "app/COrquilApp.h"
#include "app/ApplicationBackgroundEngine.h"
#include "app/CShellDataManager.h"
#include "app/SingleInstance.h"
#include "app/frames/ComponentManagerHostAdapter.h"
#include "shell/services/OptionGroupAccess.h"
#include "shell/services/ShellGlobals.h"
#include "tests/app/RecordingShellFrames.h"
#include "tests/support/FakeBrowserFrame.h"
#include "tests/plugins/components/TestComponentGuids.h"
#include "tests/support/TestSupport.h"

#include "browser/CInfoPalette.h"
#include "core/FileSystem.h"
#include "core/RegistrySettings.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/DataCallbacks.h"
#include "filemodel/folders/DiscIndex.h"
#include "filemodel/tasks/CBackgroundEngine.h"
#include "imageio/CImageProfileResolver.h"
#include "imageio/IImage.h"
#include "imageio/SaverServices.h"
#include "platform/base/SpecialFolders.h"
#include "platform/base/Text.h"
#include "platform/dng/dng_xmp_sdk.h"
#include "platform/lang/LanguageBundle.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"
#include "plugins/ID_PlugIn.h"
#include "plugins/PlugInManager.h"
#include "ui/plugins/PlugInLoadingWindow.h"
#include "ui/ColorSchemes.h"
#include "ui/sliders/SliderBitmapCache.h"
#include "properties/editors/CGenericPropertyPickerDialog.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <vector>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Qt allows one application object per process, so the first call makes it and later calls return
// the same one. It is held by a plain pointer and not deleted, so no static destructor tears Qt
// down at process exit.
QApplication& ShellTestApp()
{
    // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
    // be static; locals would dangle after the first call returned.
    static int argc = 1;
    static char name[] = "test_app_shell";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

/// What shut-down did, in order.
struct Journal {
    // Guards additions made through Add. The test reads events directly, without the lock, and
    // does so after ExitInstance has returned.
    std::mutex lock;
    std::vector<std::string> events;
    void Add(std::string event)
    {
        std::lock_guard guard(lock);
        events.push_back(std::move(event));
    }
};

/// A data manager with one browse job whose worker reads a buffer the manager frees.
class BrowsingDataManager final : public IShellDataManager {
public:
    // The thread starts in the body, after the member initialisers have run and the buffer has
    // been filled, so the worker finds the flags and the buffer ready even though m_sum is
    // declared after m_worker.
    BrowsingDataManager(std::u16string path, Journal& journal) : m_path(std::move(path)), m_journal(journal)
    {
        m_buffer = std::make_unique<std::vector<int>>(1000, 1);
        m_worker = std::thread([this] {
            long sum = 0;
            while (!m_cancel.load()) {
                for (int value : *m_buffer)
                    sum += value;
                // Set after a full pass over the buffer, so a true value proves that the job has
                // read memory owned by the manager, not merely that the thread exists.
                m_running = true;
                std::this_thread::yield();
            }
            // Written once, after the loop has seen the cancel flag. Storing the sum gives the
            // buffer reads a result that is used.
            m_sum = sum;
        });
    }
    // Whether the worker is still joinable tells the two orders apart: after CancelAllJobsAndWait
    // it is not, and the entry reads "released". The entry is taken before the join below, which
    // would hide the difference.
    ~BrowsingDataManager() override
    {
        m_journal.Add(m_worker.joinable() ? "released with the job running" : "released");
        // A manager released without a prior cancel must still stop its worker here: destroying a
        // joinable std::thread ends the process, and m_buffer is freed once this body is done.
        m_cancel = true;
        if (m_worker.joinable())
            m_worker.join();
    }
    std::u16string GetCatalogPath() const override { return m_path; }
    /// True once the job has read the buffer; false only for a hung test.
    bool WaitUntilRunning() const
    {
        // The 30 seconds bound the wait so that a worker that does not start makes the test fail
        // instead of hang. The steady clock is not affected by changes to the system time.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!m_running.load() && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        return m_running.load();
    }
    // Raises the flag, joins, and then writes the journal, so the entry means that the worker has
    // ended and no longer reads the buffer. The join leaves the thread not joinable, which the
    // destructor looks at.
    void CancelAllJobsAndWait() override
    {
        m_cancel = true;
        m_worker.join();
        m_journal.Add("jobs cancelled and awaited");
    }

private:
    std::u16string m_path;
    // Held by reference, so the journal has to outlive the manager; the test declares it before
    // the application for that reason.
    Journal& m_journal;
    std::unique_ptr<std::vector<int>> m_buffer;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_running{false};
    std::thread m_worker;
    long m_sum = 0;
};

// Writes one value under the program's key, where the next InitInstance finds it. The value passes
// through DWORD and back to a signed 32-bit integer, so a case that stores -1 ends up with -1 in
// the registry.
void SetProgramValue(const char16_t* name, DWORD value)
{
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
    key.WriteInt(name, static_cast<std::int32_t>(value));
}

} // namespace

// Gives every test its own temporary folder, a stored catalogue path inside it and a scripted
// prompt service, so message boxes are answered and recorded instead of waiting for a user. The
// tests call InitInstance and ExitInstance themselves, since the state before, between and after
// the two is what they check.
class StartUpShutDown : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before any widget is made, because Qt aborts when a widget is constructed
        // without an application object.
        ShellTestApp();
        catalogFolder = dir.path() / "Catalogs" / "Main";
        // The catalogue is a pair: the file Main.dbin and, beside it, the folder Main. Only the
        // folder is created here; the file is merely named in the registry.
        fs::create_directories(catalogFolder);
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
        const std::u16string dbin = orquil::text::Utf8ToUtf16((dir.path() / "Catalogs" / "Main.dbin").string());
        key.WriteString(u"DBFile", dbin.c_str());
    }

    // Returns an application that is configured but not started, so a test can still change the
    // executable path or set hooks before InitInstance. With a journal, the browsing data manager
    // and a recording stop hook are put in; without one, both keep the application's own defaults.
    std::unique_ptr<COrquilApp> MakeApp(Journal* journal = nullptr)
    {
        auto app = std::make_unique<COrquilApp>();
        app->SetExecutablePath(ORQUIL_PROGRAM);
        app->SetFrames(std::make_unique<orquil::test::RecordingShellFrames>());
        if (journal) {
            // The lambdas capture the journal pointer by value and run as late as ExitInstance, so
            // the journal must live at least until then.
            app->SetDataManagerFactory([journal](const std::u16string& path, const std::u16string&, int) {
                return std::make_unique<BrowsingDataManager>(path, *journal);
            });
            app->SetRequestLayerStop([journal] { journal->Add("request layer stopped"); });
        }
        return app;
    }

    orquil::test::ScopedTempDir dir;
    fs::path catalogFolder;
    orquil::window::CScriptedPromptService prompts;
    // Takes the address of prompts, so it has to be declared after it: members are destroyed in
    // reverse order, and the scope therefore ends while the service it points to still exists.
    orquil::window::CScopedPromptService installed{&prompts};
};

TEST_F(StartUpShutDown, CleanRunSetsAndClearsTheCrashFlag)
{
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance(u"/tray"));
    EXPECT_TRUE(IsFirstInstance());
    // The flag is 1 for as long as the program runs and ExitInstance brings it back to 0, so a run
    // that dies in between leaves 1 for the next start to find.
    EXPECT_EQ(COrquilApp::IsCrashDetected(), 1);
    EXPECT_TRUE(dng_xmp_sdk::IsInitialized()) << "XMP toolkit up after start-up";
    EXPECT_NE(app->GetMainWindow(), nullptr);
    // The stored file is Main.dbin and the base is that path without its extension, which is the
    // catalogue folder made in SetUp.
    EXPECT_EQ(app->GetCatalogBasePath(), orquil::text::Utf8ToUtf16(catalogFolder.string()));
    app->ExitInstance();
    EXPECT_EQ(COrquilApp::IsCrashDetected(), 0);
    EXPECT_FALSE(dng_xmp_sdk::IsInitialized()) << "XMP toolkit down after exit";
}

// Giving up on the catalogue ends the run with code 1; a run that opened it ends with 0.
TEST_F(StartUpShutDown, ARunThatCouldNotUseItsCatalogueEndsWithCodeOne)
{
    // The usable case has to run first: both rounds share one folder, and the three bytes "bad"
    // written to Main.dbin for the second round stay there.
    for (const bool unusable : {false, true}) {
        SCOPED_TRACE(unusable ? "unusable" : "usable");
        if (unusable)
            orquil::test::WriteFile(catalogFolder.parent_path() / "Main.dbin", "bad");
        auto app = MakeApp();
        ASSERT_TRUE(app->InitInstance(u"/tray"));
        CDataManager* data = GetDataSideManager(app->GetCurrentDataManager());
        ASSERT_NE(data, nullptr);
        // The open is forced here, so the outcome is known before exit: 0 for the spoilt file,
        // followed by exit code 1, and 1 for the usable one, followed by exit code 0.
        EXPECT_EQ(data->EnsureCatalogOpen(), unusable ? 0 : 1);
        EXPECT_EQ(app->ExitInstance(), unusable ? 1 : 0);
    }
}

TEST_F(StartUpShutDown, TheRunningBackgroundEngineHearsOfDeletedAndChangedEntries)
{
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance(u"/tray"));
    EXPECT_NE(GetApplicationBackgroundEngine(), nullptr);
    EXPECT_TRUE(app->HasBackgroundEngine()) << "the frames' broadcasts reach the engine";
    // The tables are empty, so these two calls check that the broadcasts can be made while the
    // engine is running, not what it does with particular entries.
    app->BackgroundEntriesDeleted(CDirRefTable());
    app->BackgroundEntriesChanged(CDirRefTable());
    app->ExitInstance();
    EXPECT_FALSE(app->HasBackgroundEngine());
}

TEST_F(StartUpShutDown, TheBackgroundEngineGoesWithItsDataManagerAndANewFrameMakesANewOne)
{
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance(u"/tray"));
    ASSERT_NE(GetApplicationBackgroundEngine(), nullptr);
    ASSERT_NE(app->GetCurrentDataManager(), nullptr);
    // The last family went: its data manager goes, and the engine whose tasks work on it first.
    app->ReleaseDataManager(nullptr);
    EXPECT_EQ(app->GetCurrentDataManager(), nullptr);
    EXPECT_FALSE(app->HasBackgroundEngine()) << "no engine is left over a freed data manager";
    // A frame opened afterwards gets a data manager and a new engine, as at start-up.
    ASSERT_NE(app->GetOrCreateDataManager(app->GetCatalogBasePath(), 1, 0), nullptr);
    // The data manager is fetched first because the engine's tasks work on it; this is the reverse
    // of the release above, where both went together.
    app->CreateBackgroundEngine();
    EXPECT_TRUE(app->HasBackgroundEngine());
    CBackgroundEngine* engine = GetApplicationBackgroundEngine();
    ASSERT_NE(engine, nullptr);
    // The new engine starts without work, so nothing is carried over from the one that went with
    // the old data manager.
    EXPECT_EQ(engine->GetState(), BGSTATE_IDLE);
    app->ExitInstance();
    EXPECT_FALSE(app->HasBackgroundEngine());
}

TEST_F(StartUpShutDown, AFailedOriginalAsksWhetherToSaveWithoutItAndYesLetsTheSaveGoOn)
{
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance(u"/tray"));
    // The callback table is filled during start-up, so the pointer is read after InitInstance and
    // called directly, as the data side would call it.
    const auto ask = GetDataManagerAppCallbacks().AskOriginalsCopyFailed;
    ASSERT_NE(ask, nullptr);
    const std::u16string question = orquil::lang::LoadString(21484);
    ASSERT_FALSE(question.empty());
    struct Case {
        int kind;
        int answer;
        UINT text; // 0: no box
        bool goesOn;
    };
    // Kind picks the opening text and the answer decides the result: kind 2 with Yes gives a box
    // that begins with string 21483 and returns kGoOnWithoutOriginal. Kind 0 shows no box and
    // returns 0, so its IDYES is never queued.
    const Case cases[] = {{1, IDYES, 21491, true}, {2, IDYES, 21483, true}, {1, IDNO, 21491, false}, {0, IDYES, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "kind " << c.kind << " answer " << c.answer);
        // The service keeps its questions across the cases, so each case compares against the
        // count it started with. For the same reason an answer is queued only when a box is
        // expected; otherwise it would be left for the next case.
        const std::size_t before = prompts.Questions().size();
        if (c.text)
            prompts.QueueAnswer(c.answer);
        const int result = ask(nullptr, c.kind);
        EXPECT_EQ(result == kGoOnWithoutOriginal, c.goesOn);
        const auto questions = prompts.Questions();
        if (!c.text) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(questions.size(), before);
            continue;
        }
        ASSERT_EQ(questions.size(), before + 1);
        const std::u16string& text = questions.back().text;
        // A position of 0 means that the box text begins with the message for this kind; the
        // question common to the kinds may stand anywhere in it.
        EXPECT_EQ(text.find(orquil::lang::LoadString(c.text)), 0u);
        EXPECT_NE(text.find(question), std::u16string::npos) << "the box asks what Yes and No answer";
        EXPECT_EQ(questions.back().caption, orquil::lang::LoadString(21482));
        // The mask keeps the button set and drops the icon and default-button bits, so those may
        // change without breaking the test.
        EXPECT_EQ(questions.back().type & MB_TYPEMASK, MB_YESNO);
    }
    app->ExitInstance();
}

TEST_F(StartUpShutDown, TheSliderCacheTakesTheProductAndEdition)
{
    ProductNameStrings& product = GetProductNameStrings();
    // The product strings are process-wide, so they are copied here and put back below. The
    // edition is changed before InitInstance, which is where the slider cache takes it over.
    const ProductNameStrings saved = product;
    product.edition = u"Pro";
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance(u"/tray"));
    const fs::path folder = orquil::sliders::SliderCacheFolder();
    app->ExitInstance();
    product = saved;
    // Putting the strings back does not reach the cache, which was given "Pro" at start-up, so it
    // is set again by hand. Both are restored before the checks, so a failed check on the folder
    // does not leave the changed edition to later tests.
    orquil::sliders::SetSliderCacheProduct(saved.displayName, saved.edition);
    ASSERT_FALSE(folder.empty());
    // <cache>/SliderCache/<product>/<edition>/bundle-<hash>
    EXPECT_EQ(folder.parent_path().filename(), "Pro");
    EXPECT_EQ(folder.parent_path().parent_path().filename(), orquil::text::Utf16ToUtf8(saved.displayName));
    EXPECT_EQ(folder.parent_path().parent_path().parent_path().filename(), "SliderCache");
}

TEST_F(StartUpShutDown, AfterACrashOnlyTheProgramsOwnTemporaryTablesGo)
{
    const fs::path own = COrquilApp::TemporaryFolder();
    // The mask leaves the nine read, write and execute bits, which must give the owner full access
    // and nobody else any (octal 700).
    EXPECT_EQ(fs::status(own).permissions() & fs::perms::all, fs::perms::owner_all);
    // Three files of one table that must go, and a text file that must stay, which shows that the
    // clean-up chooses by file type and does not empty the folder.
    for (const char* name : {"t1.dbf", "t1.fpt", "t1.cdx", "keep.txt"})
        orquil::test::WriteFile(own / name, "x");
    for (const char* name : {"assets.cdx", "assets.dbf"})
        orquil::test::WriteFile(catalogFolder / name, "x");
    // A decoy of another program in the shared temporary folder.
    const fs::path decoy = orquil::TempFolder() / ("orquil-decoy-" + std::to_string(::getpid()) + ".dbf");
    orquil::test::WriteFile(decoy, "x");
    // Stands in for a run that ended without ExitInstance. It must be written before InitInstance,
    // which reads it to decide on the clean-up.
    SetProgramValue(u"CrashDetected", 1);

    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance(u"/tray"));
    EXPECT_EQ(COrquilApp::IsCrashDetected(), 1) << "stays set while running";
    EXPECT_FALSE(fs::exists(own / "t1.dbf"));
    EXPECT_FALSE(fs::exists(own / "t1.fpt"));
    EXPECT_FALSE(fs::exists(own / "t1.cdx"));
    EXPECT_TRUE(fs::exists(own / "keep.txt"));
    EXPECT_FALSE(fs::exists(catalogFolder / "assets.cdx")) << "stale indexes are rebuilt";
    EXPECT_TRUE(fs::exists(catalogFolder / "assets.dbf"));
    EXPECT_TRUE(fs::exists(decoy)) << "the shared temporary folder is not the program's";
    app->ExitInstance();
    EXPECT_EQ(COrquilApp::IsCrashDetected(), 0);
    // The decoy lies outside the test's temporary folder, so it has to be removed by hand.
    fs::remove(decoy);
}

TEST_F(StartUpShutDown, WithoutACrashNothingIsDeleted)
{
    const fs::path own = COrquilApp::TemporaryFolder();
    // A .dbf here is just what the crash clean-up removes, so the file survives only because
    // start-up did not find the crash flag set.
    orquil::test::WriteFile(own / "busy.dbf", "x");
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance(u"/tray"));
    EXPECT_TRUE(fs::exists(own / "busy.dbf"));
    app->ExitInstance();
}

TEST_F(StartUpShutDown, RunsThatNeverReachedTheCrashCheckLeaveTheFlag)
{
    struct Case {
        const char* what;
        std::u16string line;
        bool withLanguage;
    };
    const Case cases[] = {
        {"a first instance started with /kill", u"/KILL", true},
        {"a start without its language bundle", u"/tray", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, so a 1 at the end can only mean that neither the failed start
        // nor ExitInstance cleared it. If they did, the left-over files of the crashed run would
        // stay for good.
        SetProgramValue(u"CrashDetected", 1);
        auto app = MakeApp();
        // Points to a folder that does not exist, so start-up finds no language bundle for the
        // program and gives up early.
        if (!c.withLanguage)
            app->SetExecutablePath(dir.path() / "nowhere" / "OrquilVantor7");
        EXPECT_FALSE(app->InitInstance(c.line));
        app->ExitInstance();
        EXPECT_EQ(COrquilApp::IsCrashDetected(), 1) << "the next start must still clean up";
    }
}

TEST_F(StartUpShutDown, AFailedCommandLineStillEndsCleanly)
{
    auto app = MakeApp();
    // InitInstance fails here as in the test above, but the run must end with the flag at 0: a
    // wrong command line is not a crash and must not start a clean-up next time.
    EXPECT_FALSE(app->InitInstance(u"/p")); // print without files
    app->ExitInstance();
    EXPECT_EQ(COrquilApp::IsCrashDetected(), 0);
}

TEST_F(StartUpShutDown, BrowseJobsEndBeforeTheRequestLayerStopsAndTheDataManagerGoes)
{
    // Declared before the application, so it is destroyed after it and after the data manager,
    // which writes to it from its destructor.
    Journal journal;
    auto app = MakeApp(&journal);
    ASSERT_TRUE(app->InitInstance(u"/tray"));
    auto* manager = dynamic_cast<BrowsingDataManager*>(app->GetCurrentDataManager());
    ASSERT_NE(manager, nullptr);
    // Without this wait, exit could cancel the job before it had read anything, and the order
    // would not be tested against a worker that is using the manager's buffer.
    ASSERT_TRUE(manager->WaitUntilRunning());
    // The data manager is freed inside this call, as the entry "released" shows, so the manager
    // pointer must not be used after it.
    app->ExitInstance();
    EXPECT_EQ(journal.events,
              (std::vector<std::string>{"jobs cancelled and awaited", "request layer stopped", "released"}));
}

TEST_F(StartUpShutDown, ColourSchemeIsClampedAsUnsigned)
{
    struct Case {
        std::int32_t stored;
        int expected;
    };
    // The largest scheme is 2. Stored -1 reads as 4294967295 when unsigned, which is above 2 and
    // so becomes 2; a signed clamp would give 0 instead.
    for (const Case& c : {Case{0, 0}, Case{1, 1}, Case{2, 2}, Case{3, 2}, Case{-1, 2}}) {
        SetProgramValue(u"ColorScheme", static_cast<DWORD>(c.stored));
        auto app = MakeApp();
        ASSERT_TRUE(app->InitInstance(u"/tray"));
        EXPECT_EQ(app->GetColorScheme(), c.expected) << c.stored;
        app->ExitInstance();
    }
}

// The Manage frame's preview has an info palette before any viewer is made: the program, not the
// viewer, gives it its field picker, which chooses one field as the options page does.
TEST_F(StartUpShutDown, TheInfoPalettesFieldsAreChosenOneAtATimeWithoutAViewer)
{
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance(u"/tray"));
    orquil::test::FakeBrowserFrame frame;
    CInfoPalette palette(nullptr, &frame);
    bool ran = false;
    // Starts with the value that fails, so the check below passes only if the picker was really
    // asked.
    bool multiChoice = true;
    // ChooseBottomFields blocks in the picker's modal loop, so the inspection has to be queued
    // beforehand. The zero timer fires inside that loop, reads the mode and rejects the dialog,
    // which lets the call return.
    QTimer::singleShot(0, [&] {
        auto* picker = dynamic_cast<CGenericPropertyPickerDialog*>(QApplication::activeModalWidget());
        if (!picker)
            return;
        ran = true;
        multiChoice = picker->IsMultiChoice();
        picker->reject();
    });
    palette.ChooseBottomFields();
    EXPECT_TRUE(ran) << "the picker opened";
    EXPECT_FALSE(multiChoice);
    app->ExitInstance();
}

TEST_F(StartUpShutDown, TheAboutBoxGoesToTheShowerTheProgramSet)
{
    auto app = MakeApp();
    // A marker that is passed through and compared, never a real window. InitInstance is not
    // called in this test, so the about box must work on an application that has only been made.
    const HWND owner = reinterpret_cast<HWND>(std::uintptr_t{0x51});

    // A shell on its own still tells the user what it is.
    app->ShowAboutBox(owner);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_EQ(prompts.Questions()[0].owner, owner);
    EXPECT_NE(prompts.Questions()[0].text.find(u"Orquil Vantor 7"), std::u16string::npos);

    std::vector<HWND> shownOver;
    app->SetAboutBoxShower([&](HWND over) { shownOver.push_back(over); });
    app->ShowAboutBox(owner);
    EXPECT_EQ(shownOver, std::vector<HWND>{owner});
    // The count is still the 1 from the first call, so the shower replaces the message box and
    // does not come on top of it.
    EXPECT_EQ(prompts.Questions().size(), 1u) << "no message box once the dialog is there";
}

TEST_F(StartUpShutDown, TheGlobalGroupIsOneObjectSavedAtExit)
{
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance(u"/tray"));
    const std::u16string stored = orquil::text::Utf8ToUtf16((dir.path() / "Catalogs" / "Main.dbin").string());
    {
        LockedSharedRef<CGlobalOptions> first = app->GetGlobalOptions();
        LockedSharedRef<CGlobalOptions> second = app->GetGlobalOptions();
        // Two separate requests must give equal references, and further down the addresses of the
        // groups behind them are compared as well. Two copies would let one holder's save
        // overwrite the changes of another.
        EXPECT_TRUE(first == second);
        CGlobalOptions* firstGroup = nullptr;
        CGlobalOptions* secondGroup = nullptr;
        WithOptionGroup(first, [&](CGlobalOptions& group) { firstGroup = &group; });
        WithOptionGroup(second, [&](CGlobalOptions& group) {
            secondGroup = &group;
            EXPECT_EQ(group.DBFile, stored);
            group.RunInTray = 1;
        });
        EXPECT_EQ(firstGroup, secondGroup);
    }
    EXPECT_EQ(app->GetCatalogFileOption(), stored);
    EXPECT_EQ(app->GetRunInTray(), 1u) << "every reference reaches the same values";
    // The references above went out of scope with their block, so none is held when the group is
    // saved. The registry is read while the application object still exists, so the save must
    // happen in ExitInstance and not later in the destructor.
    app->ExitInstance();

    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
    EXPECT_EQ(key.ReadInt(u"RunInTray", 0), 1) << "saved when the application deletes it";
}

TEST_F(StartUpShutDown, WithoutAStoredCatalogueTheDefaultOneIsUsed)
{
    {
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
        // Takes away the path that SetUp stored, so the option has to fall back to the default
        // folder. The application is not started; the getters give the path without InitInstance.
        key.DeleteValue(u"DBFile");
    }
    auto app = MakeApp();
    const std::u16string folder = COrquilApp::DefaultCatalogFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(app->GetCatalogFileOption(), folder + u"/Default.dbin");
    EXPECT_EQ(app->GetCatalogBasePath(), folder + u"/Default");
}

TEST_F(StartUpShutDown, TheCatalogueBaseIsTheFileWithoutItsExtension)
{
    const std::u16string root = orquil::text::Utf8ToUtf16(dir.path().string());
    const struct {
        std::u16string file;
        // Only the last extension of the file name goes: Trip.2024.dbin gives Trip.2024. The dot
        // in my.photos belongs to a folder, so cutting at the last dot of the whole path would
        // turn my.photos/Trip into a wrong base instead of an empty one.
        std::u16string base;
    } cases[] = {
        {root + u"/Trip.dbin", root + u"/Trip"},
        {root + u"/Trip.2024.dbin", root + u"/Trip.2024"},
        {root + u"/my.photos/Trip.dbin", root + u"/my.photos/Trip"},
        // Without an extension there is no base, even below a folder with a dot in its name.
        {root + u"/my.photos/Trip", u""},
        {root + u"/.hidden/Trip", u""},
    };
    for (const auto& c : cases) {
        {
            CRegistrySettings key;
            key.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
            key.WriteString(u"DBFile", c.file.c_str());
        }
        // A new application for each case, made after the value is stored, so that no options read
        // for an earlier case are used again.
        auto app = MakeApp();
        EXPECT_EQ(app->GetCatalogBasePath(), c.base) << orquil::text::Utf16ToUtf8(c.file);
    }
}

TEST_F(StartUpShutDown, TheGeneralGroupSavesTheSchemeInUse)
{
    SetProgramValue(u"ColorScheme", 1);
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance(u"/tray"));
    EXPECT_EQ(GetColorScheme(), 1) << "installed process-wide";
    // The options page changes the process-wide scheme; whichever general group saves next stores it.
    SetColorScheme(0);
    {
        COptions options(kProgramRegistryKey);
        // Asking for the group loads it, with the stored scheme 1; when the set is destroyed at
        // the end of the block it saves the process-wide scheme 0 instead.
        options.GetGenericOptions();
    }
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
    // The default of -5 is no scheme, so a missing value cannot pass for a saved one.
    EXPECT_EQ(key.ReadInt(u"ColorScheme", -5), 0);
    app->ExitInstance();
    // The second half needs the application object gone, to show that the scheme is not kept in
    // it: 1 is stored again, and a fresh option set must still write 0 over it.
    app.reset();

    // The scheme stays the process's own once the application is gone.
    SetProgramValue(u"ColorScheme", 1);
    {
        COptions options(kProgramRegistryKey);
        options.GetGenericOptions();
    }
    EXPECT_EQ(key.ReadInt(u"ColorScheme", -5), 0);
    SetColorScheme(2);
}

TEST_F(StartUpShutDown, TheStoredDiscIdentificationModeReachesTheFolderModel)
{
    struct Case {
        const char* what;
        std::optional<std::int32_t> stored;
        std::int32_t applied;
    };
    // Only 0, 1 and 2 are accepted. Anything else falls back to 1 and is not clamped to the
    // nearest value, so 7 gives 1 and not 2.
    const Case cases[] = {
        {"absent", std::nullopt, 1}, {"label", 0, 0}, {"serial", 1, 1}, {"both", 2, 2},
        {"out of range", 7, 1},      {"negative", -1, 1},
    };
    const std::u16string basketKey = std::u16string(kProgramRegistryKey) + u"\\BurnBasket";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            CRegistrySettings key;
            key.Open(HKEY_CURRENT_USER, basketKey.c_str());
            if (c.stored)
                key.WriteInt(u"VaultrineIdMode", *c.stored);
            else
                key.DeleteValue(u"VaultrineIdMode");
        }
        // Starts from a mode other than the expected one, so the check cannot pass on a left-over
        // value: for stored 7 the mode is set to 0 and start-up has to change it to 1.
        SetVaultrineIdMode(c.applied == 1 ? 0 : 1);
        auto app = MakeApp();
        ASSERT_TRUE(app->InitInstance(u"/tray"));
        EXPECT_EQ(GetVaultrineIdMode(), c.applied);
        app->ExitInstance();
    }
    // The mode is process-wide, so it is put back to the value that start-up uses when nothing is
    // stored.
    SetVaultrineIdMode(1);
}

TEST_F(StartUpShutDown, FirstManageFrameOpensTheStartupPanelWhenItsOptionIsOn)
{
    struct StartupPanelCase {
        DWORD option;
        std::size_t shown;
    };
    for (const StartupPanelCase& c : {StartupPanelCase{1, 1}, StartupPanelCase{0, 0}}) {
        SetProgramValue(u"ShowStartupWizard", c.option);
        auto app = MakeApp();
        std::vector<std::tuple<HWND, int, int>> shown;
        app->SetStartupWizardShower([&shown](HWND parent, int viewer, int found) {
            shown.emplace_back(parent, viewer, found);
        });
        ASSERT_TRUE(app->InitInstance(u"/tray"));
        CBrowser* first = app->NewBrowserFrame({}, false);
        ASSERT_NE(first, nullptr);
        // A second frame is opened in the same run, so the expected count of 1 also shows that
        // only the first frame offers the panel.
        ASSERT_NE(app->NewBrowserFrame({}, false), nullptr);
        // The panel is opened from the event queue and not by NewBrowserFrame itself. Several
        // rounds are run because handling one event can post another.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        ASSERT_EQ(shown.size(), c.shown) << c.option;
        if (c.shown) {
            EXPECT_EQ(shown.front(), std::make_tuple(first->GetSafeHwnd(), 0, 0));
        }
        app->ExitInstance();
    }
}

TEST_F(StartUpShutDown, TheFramePaintsWhatItHasWaitingBeforeTheStartupPanelOpens)
{
    SetProgramValue(u"ShowStartupWizard", 1);
    // The paint passes the frame's window receives.
    struct PaintPasses : QObject {
        int count = 0;
        // Returning false lets the event go on to the window, so the frame really paints and the
        // filter only counts.
        bool eventFilter(QObject*, QEvent* event) override
        {
            // Qt sends UpdateRequest to a top-level window when it has waiting changes to paint,
            // so one event stands for one paint pass.
            if (event->type() == QEvent::UpdateRequest)
                ++count;
            return false;
        }
    };
    struct PaintCase {
        bool changed; // something of the frame changes just before the panel's turn comes
        int passes;   // paint passes of the frame until the panel opens
    };
    for (const PaintCase& c : {PaintCase{true, 1}, PaintCase{false, 0}}) {
        SCOPED_TRACE(c.changed);
        auto app = MakeApp();
        ASSERT_TRUE(app->InitInstance(u"/tray"));
        CBrowser* first = app->NewBrowserFrame({}, false);
        ASSERT_NE(first, nullptr);
        // Shown and painted, as the program shows a new frame, its start-up run with no panel yet.
        first->window()->show();
        // Drains the paints caused by showing the frame before the filter is installed, so the
        // count starts from a frame with nothing waiting.
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        PaintPasses passes;
        first->window()->installEventFilter(&passes);
        std::optional<int> passesAtOpen;
        std::optional<int> waitingAtOpen;
        app->SetStartupWizardShower([&](HWND, int, int) {
            // The passes so far are noted first; then any paint still waiting is delivered on the
            // spot, which raises the count through the filter. The difference is the number of
            // paints the panel would have held up, and it must be 0.
            passesAtOpen = passes.count;
            // Delivering a paint the frame still has waiting counts it.
            QCoreApplication::sendPostedEvents(first->window(), QEvent::UpdateRequest);
            waitingAtOpen = passes.count - *passesAtOpen;
        });
        // As the folder's first listing does.
        if (c.changed)
            QTimer::singleShot(0, first, [first] { first->update(); });
        // Called after the change has been queued, so the frame's update comes before the panel's
        // turn. With a change, one paint pass must precede the panel; without one, the panel must
        // open with no pass at all.
        ASSERT_TRUE(app->OfferStartupPanel(first, false));
        for (int i = 0; i < 5 && !waitingAtOpen; ++i)
            QCoreApplication::processEvents();
        ASSERT_TRUE(waitingAtOpen.has_value());
        EXPECT_EQ(*waitingAtOpen, 0);
        EXPECT_EQ(*passesAtOpen, c.passes);
        first->window()->removeEventFilter(&passes);
        app->ExitInstance();
    }
}

TEST_F(StartUpShutDown, ShowAtStartupSwitchOutlivesTheRun)
{
    SetProgramValue(u"ShowStartupWizard", 1);
    {
        auto app = MakeApp();
        ASSERT_TRUE(app->InitInstance(u"/tray"));
        // Checks that start-up loaded the stored 1, then switches the option off in the group
        // itself. Nothing is written to the registry here; the save at exit has to do that.
        WithOptionGroup(app->GetGlobalOptions(), [](CGlobalOptions& global) {
            EXPECT_EQ(global.ShowStartupWizard, 1u);
            global.ShowStartupWizard = 0;
        });
        app->ExitInstance();
    }
    CRegistrySettings key;
    key.SetReadKey(HKEY_CURRENT_USER, kProgramRegistryKey);
    // The default of 7 separates a value that was never saved from a saved 0.
    EXPECT_EQ(key.ReadInt(u"ShowStartupWizard", 7), 0);
}

TEST_F(StartUpShutDown, StartUpsGroupsAreReadOnceForTheFirstFrameAndNotWrittenAtStart)
{
    const std::u16string basketKey = std::u16string(kProgramRegistryKey) + u"\\BurnBasket";
    SetProgramValue(u"ColorScheme", 1);
    CRegistrySettings program;
    program.Open(HKEY_CURRENT_USER, kProgramRegistryKey);
    CRegistrySettings basket;
    basket.Open(HKEY_CURRENT_USER, basketKey.c_str());
    basket.WriteInt(u"VaultrineIdMode", 0);
    // Values only a group's save writes.
    program.DeleteValue(u"StretchWallpaper");
    basket.DeleteValue(u"BurnBasketShowWelcomePage");
    // Differs from the stored 0, so the later check proves that start-up applied the stored mode.
    SetVaultrineIdMode(1);

    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance(u"/tray"));
    EXPECT_EQ(app->GetColorScheme(), 1);
    EXPECT_EQ(GetVaultrineIdMode(), 0);
    // The value was deleted above and -7 is the default, so reading -7 means that it is still
    // absent and the group has not been saved.
    EXPECT_EQ(program.ReadInt(u"StretchWallpaper", -7), -7) << "the general group is not written at start";
    EXPECT_EQ(basket.ReadInt(u"BurnBasketShowWelcomePage", -7), -7) << "nor the burn-basket group";

    // Stored after start-up read it: the first frame keeps what start-up read.
    SetProgramValue(u"ColorScheme", 0);
    CBrowser* first = app->NewBrowserFrame({}, false);
    ASSERT_NE(first, nullptr);
    // The application no longer holds the set after the first frame, so a later frame cannot be
    // given the same one.
    EXPECT_FALSE(app->HasStartUpOptions());
    EXPECT_EQ(app->GetColorScheme(), 1);
    COptions* options = first->GetFrameOptions();
    ASSERT_NE(options, nullptr);
    WithOptionGroup(options->GetGenericOptions(), [](CGenericOptions& generic) {
        EXPECT_EQ(generic.ColorScheme, 1u);
        // A changed value that can be recognised in the registry: until the set is saved the entry
        // is missing, and afterwards it is 0. The burn-basket group below is marked in the same
        // way.
        generic.StretchWallpaper = 0;
    });
    WithOptionGroup(options->GetBurnBasketOptions(), [](CBurnBasketOptions& group) {
        EXPECT_EQ(group.VaultrineIdMode, 0u);
        group.BurnBasketShowWelcomePage = 0;
    });
    app->ExitInstance();
    // The application is destroyed before the registry is read, so the frame's option set has been
    // saved by then.
    app.reset();
    EXPECT_EQ(program.ReadInt(u"StretchWallpaper", -7), 0) << "a changed value is saved with the frame's set";
    EXPECT_EQ(basket.ReadInt(u"BurnBasketShowWelcomePage", -7), 0);
    SetVaultrineIdMode(1);
    SetColorScheme(2);
}

#if defined(COMPONENT_ALPHA_PATH)
// The application's component manager is filled from the shared components folder at start-up,
// serves the host's objects through the adapter with the data manager, is the one the Manage frames
// register with, and is emptied at exit.
TEST_F(StartUpShutDown, TheComponentManagerIsFilledAtStartAndEmptiedAtExit)
{
    std::u16string folder;
    ASSERT_TRUE(GetCommonAppDataFolder(nullptr, u"ZEL Systems", u"Components", folder, true));
    // The libraries must lie in the shared folder before InitInstance, because that is when the
    // manager is filled.
    const fs::path components = orquil::text::Utf16ToUtf8(folder);
    for (const char* library : {COMPONENT_ALPHA_PATH, COMPONENT_BETA_PATH})
        fs::copy_file(library, components / fs::path(library).filename(), fs::copy_options::overwrite_existing);

    auto app = MakeApp();
    // A reference into the application, so it may be used after ExitInstance but not after the
    // reset at the end; the last check therefore goes through the static function of CBrowser.
    CComponentManager& manager = app->GetComponentManager();
    EXPECT_EQ(CBrowser::GetInstalledComponentManager(), &manager) << "frames made by the command line find it";
    EXPECT_EQ(manager.GetComponentLibraryCount(), 0) << "empty until start-up";
    ASSERT_TRUE(app->InitInstance(u"/tray"));
    EXPECT_EQ(manager.GetComponentLibraryCount(), 2);
    // The two libraries together provide the components for seeds 1 to 3. Seed 4 belongs to
    // neither, which shows that the lookup returns null for an unknown id.
    for (int seed : {1, 2, 3})
        EXPECT_NE(manager.FindComponent(TestComponentGuid(seed)), nullptr) << seed;
    EXPECT_EQ(manager.FindComponent(TestComponentGuid(4)), nullptr);
    ASSERT_NE(app->GetHostAdapter(), nullptr);
    ASSERT_NE(app->GetHostAdapter()->GetHostDataManager(), nullptr) << "the adapter has the data manager";
    EXPECT_EQ(manager.GetDataManager(), app->GetHostAdapter()->GetDataManager());
    // The file does not exist, and none is needed: the object alone proves that the request went
    // through the host adapter. The caller owns the reference and has to release it. After exit
    // the same call must give null.
    IImage* image = manager.CreateImage(u"/no/such/picture.jpg");
    ASSERT_NE(image, nullptr) << "the host adapter is set";
    image->Release();

    app->ExitInstance();
    EXPECT_EQ(manager.GetComponentLibraryCount(), 0);
    EXPECT_EQ(manager.FindComponent(TestComponentGuid(1)), nullptr);
    EXPECT_EQ(manager.CreateImage(u"/no/such/picture.jpg"), nullptr) << "no adapter after exit";
    app.reset();
    EXPECT_EQ(CBrowser::GetInstalledComponentManager(), nullptr);
}
#endif

// At exit the colour-profile cache is emptied once it has grown to a thousand files.
TEST_F(StartUpShutDown, ExitEmptiesAProfileCacheOfAThousandFiles)
{
    const fs::path cache = orquil::text::Utf16ToUtf8(ProfileCacheFolder());
    // Names run from profile0 to profile999, exactly a thousand files, so the test sits on the
    // limit itself.
    for (int i = 0; i < 1000; ++i)
        orquil::test::WriteFile(cache / ("profile" + std::to_string(i) + ".icm"), "x");
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance(u"/tray"));
    // Start-up must leave the cache alone, so the emptying seen below can only come from
    // ExitInstance.
    EXPECT_FALSE(fs::is_empty(cache));
    app->ExitInstance();
    EXPECT_TRUE(fs::is_empty(cache));
}

// Once the program has started its plug-ins, a plug-in that failed is reported in the plug-in
// error dialog, not only as a debugger line.
TEST_F(StartUpShutDown, AFailedPlugInIsReportedInTheErrorDialog)
{
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance(u"/tray"));
    // The scan comes first because the program starts its plug-ins there; the error dialog is
    // expected from that point on.
    app->ScanPlugIns(0);
    // Only the path is set, which is enough for a report; no library is loaded from it.
    ID_PlugIn failed;
    failed.SetPath(u"/nowhere/ID_Failing.qxm");
    std::vector<std::string> shown;
    // ReportFault stays in the dialog's modal loop, so a repeating timer, started beforehand,
    // closes it from inside. It notes the title before rejecting, and a second dialog would
    // therefore make the count 2.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&shown] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            shown.push_back(dialog->windowTitle().toStdString());
            dialog->reject();
        }
    });
    closer.start(5);
    app->GetPlugInManager().ReportFault(failed);
    closer.stop();
    EXPECT_EQ(shown.size(), 1u) << "the error dialog came up once";
    app->ExitInstance();
}

// A scan that reads libraries for their records shows the loading window meanwhile and closes it
// at the end.
TEST_F(StartUpShutDown, APlugInScanShowsTheLoadingWindow)
{
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance(u"/tray"));
    bool seen = false;
    QTimer watch;
    // The flag stays true once the window has been seen, because later ticks may come when it has
    // already closed.
    QObject::connect(&watch, &QTimer::timeout, [&seen] { seen = seen || PlugInLoadingWindow() != nullptr; });
    // An interval of 0 fires whenever events are processed, so the window is noticed if the scan
    // lets events through while it is open.
    watch.start(0);
    app->ScanPlugIns(PLUGIN_KIND_DECODER);
    watch.stop();
    EXPECT_TRUE(seen) << "the first scan loads every decoder library for its record";
    // The scan has returned, so the window must be gone without any further event processing.
    EXPECT_EQ(PlugInLoadingWindow(), nullptr);
    app->ExitInstance();
}
