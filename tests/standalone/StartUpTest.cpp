// The viewer's start-up decision over a recording process starter, the hand-over's queue and
// write slot, the forwarded value, and two real viewers started together.
#include "standalone/viewer/ViewerApp.h"
#include "standalone/viewer/ViewerStartUp.h"

#include "core/RegistrySettings.h"
#include "platform/base/LastError.h"
#include "platform/base/StoreFolders.h"
#include "platform/base/Text.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Synch.h"
#include "platform/kernel/Thread.h"
#include "platform/registry/Registry.h"
#include "platform/window/CWindowBase.h"
#include "platform/window/WindowFunctions.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/PumpUntil.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestSupport.h"
#include "tests/support/WaitUntil.h"
#include "tests/support/HostileFileNames.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using namespace orquil::standalone;

namespace {

// What one call to the process starter was given. The tests compare these fields with the command
// line that went in, so no program has to run.
struct StartRecord {
    fs::path program;
    std::vector<std::u16string> arguments;
    fs::path folder;
};

// Records every start instead of running anything.
class RecordingStarter {
public:
    // Installs a process-wide starter that captures this object, so the object must stay alive and
    // in place while the starter is set. With `failWith` 0 each start seems to succeed; any other
    // value becomes the last error and the start returns null. The attempt is recorded before the
    // failure, so failed starts count in `starts` too.
    explicit RecordingStarter(DWORD failWith = 0)
    {
        SetProcessStarter([this, failWith](const fs::path& program, const std::vector<std::u16string>& arguments,
                                           const fs::path& folder) -> HANDLE {
            starts.push_back({program, arguments, folder});
            if (failWith) {
                SetLastError(failWith);
                return nullptr;
            }
            // An unsignalled event takes the place of the process handle: the code under test gets
            // a real, non-null handle although no process stands behind it.
            return CreateEventW(nullptr, TRUE, FALSE, nullptr);
        });
    }
    // The installed lambda holds a pointer to this object, so it has to be replaced before the
    // object goes.
    ~RecordingStarter() { SetProcessStarter({}); }
    std::vector<StartRecord> starts;
};

// Returns an empty list both for a key that does not exist and for one without values. A test that
// must tell the two apart asks KeyExists as well.
std::vector<std::u16string> ValueNames(HKEY root, const char16_t* path)
{
    std::vector<std::u16string> names;
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return names;
    for (DWORD i = 0;; ++i) {
        char16_t name[256];
        // On input this is the buffer's capacity, on return the length of the name without its
        // terminator. It is therefore set anew on each pass; otherwise a short name would shrink
        // the room for the next one.
        DWORD size = 256;
        if (RegEnumValueW(key, i, name, &size, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.emplace_back(name, size);
    }
    RegCloseKey(key);
    return names;
}

// The values named by a tick count: forwarded files (the key holds the options as well).
std::vector<std::u16string> ForwardedNames()
{
    std::vector<std::u16string> names;
    for (const std::u16string& name : ValueNames(HKEY_CURRENT_USER, kViewerKey)) {
        // A tick count is written as a signed decimal, so "-16" and "12345" pass while "UseVelquo"
        // does not. The empty name needs its own test, because find_first_not_of gives npos for it
        // as well.
        if (!name.empty() && name.find_first_not_of(u"-0123456789") == std::u16string::npos)
            names.push_back(name);
    }
    return names;
}

// An emptied queue and a deleted queue both give no value names; this tells them apart.
bool KeyExists(HKEY root, const char16_t* path)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

void WriteUserDword(const char16_t* path, const char16_t* name, DWORD value)
{
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, path);
    key.WriteInt(name, static_cast<std::int32_t>(value));
    key.Close();
}

// Leaves one entry in the queue, so that a test can see whether a start-up emptied it or kept it.
// The journal test uses the same write to get something into the settings journal.
void SeedKelm()
{
    CRegistrySettings kelm;
    kelm.Open(HKEY_CURRENT_USER, kKelmKey);
    kelm.WriteString(u"12345", u"[cmd-line(\"queued.jpg\")]");
    kelm.Close();
}

// A program folder as the viewer finds it beside itself: its bundle and its decoder.
struct ProgramFolder {
    orquil::test::ScopedTempDir dir;
    fs::path program;
    // Either part can be left out to provoke the matching start-up failure. `program` is just a
    // path inside the folder: no file is made there, and a test that runs the real viewer copies
    // it in itself.
    explicit ProgramFolder(bool withBundle = true, bool withDecoder = true)
    {
        program = dir.path() / "OrquilVXVantor7";
        if (withBundle) {
            fs::create_directories(dir.path() / "lang" / "1033");
            fs::copy_file(fs::path(ORQUIL_LANG_DIR) / "1033" / "OrquilVXVantor7.rcc",
                          dir.path() / "lang" / "1033" / "OrquilVXVantor7.rcc");
        }
        if (withDecoder) {
            fs::create_directories(dir.path() / "PlugIns");
            fs::copy_file(ZELSTD_PLUGIN_PATH, dir.path() / "PlugIns" / "IDE_ZELStd.qxm");
        }
    }
};

// The run of the real application object without its frame: the decision decides; showing is
// recorded.
struct AppRun {
    // Held here rather than in a callback, because one callback makes the object and another
    // destroys it.
    std::unique_ptr<COrquilVelquoApp> app;
    bool shown = false;
    // The callbacks capture this object's address, so it must outlive the returned ViewerRun. The
    // command line is captured by value and may go earlier. Initialising and the can-show test are
    // the real ones; just the showing is replaced by setting `shown`.
    ViewerRun Make(const std::u16string& commandLine)
    {
        ViewerRun run;
        run.initialise = [this, commandLine] {
            app = std::make_unique<COrquilVelquoApp>(nullptr, commandLine);
            return app->InitInstance();
        };
        run.canShow = [](const std::u16string& path) { return ViewerCanShowFile(path); };
        run.run = [this] { shown = true; };
        run.exit = [this] { app.reset(); };
        return run;
    }
};

// A window of the frame's class standing in for a running viewer's frame.
class StandInFrame : public CWindowBase {
public:
    // The wParam of each forwarded message in order of arrival. It carries the tick count that
    // names the registry value holding the command line.
    std::vector<WPARAM> forwarded;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_VIEWER_FORWARDED)
            forwarded.push_back(wParam);
        return CWindowBase::WindowProc(message, wParam, lParam);
    }
};

// The stand-in main program: holds its instance mutex until the test lets it go.
TEST(StartUpRoles, DISABLED_HoldMainInstanceMutex)
{
    // Without both variables the test skips itself, so a run that includes disabled tests does not
    // wait here for a release that never comes.
    const char* home = std::getenv("ORQUIL_STANDIN_HOME");
    const char* release = std::getenv("ORQUIL_STANDIN_RELEASE");
    if (!home || !release)
        GTEST_SKIP();
    ::setenv("ORQUIL_HOME", home, 1);
    HANDLE mutex = CreateMutexW(nullptr, TRUE, kMainInstanceMutex);
    // Reported after the mutex exists: once the parent has read "held", it can rely on finding the
    // mutex.
    if (::write(3, "held\n", 5) != 5)
        std::_Exit(2);
    // The limit lets this process end by itself if the parent dies without writing the release
    // file.
    orquil::test::WaitUntil([&] { return fs::exists(release); }, {}, std::chrono::seconds(120));
    CloseHandle(mutex);
    std::fflush(nullptr);
    // Leaves without running exit handlers or static destructors, which belong to the test program
    // and not to this role. That also skips the usual flushing, hence the fflush before it.
    std::_Exit(0);
}

// Gives each test a picture the viewer can show, a PDF it cannot, and a program folder with bundle
// and decoder. The executable path is a process-wide override, so TearDown clears it before the
// temporary folders are removed with the fixture.
class StartUpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        orquil::test::EnsureApplication();
        ASSERT_TRUE(orquil::test::WriteTestJpeg(folder.path() / "img1.jpg", 64, 48));
        orquil::test::WriteFile(folder.path() / "manual.pdf", "%PDF-1.4\n%%EOF\n");
        SetViewerExecutablePathForTest(programFolder.program);
    }
    void TearDown() override { SetViewerExecutablePathForTest({}); }

    // The form in which a path stands on the command line; PathOf gives the same path bare, as it
    // should come out as an argument.
    std::u16string Quoted(const char* name) const
    {
        return u"\"" + orquil::text::Utf8ToUtf16((folder.path() / name).string()) + u"\"";
    }
    std::u16string PathOf(const char* name) const { return orquil::text::Utf8ToUtf16((folder.path() / name).string()); }

    orquil::test::ScopedTempDir folder;
    ProgramFolder programFolder;
};

TEST_F(StartUpTest, TheDecisionStartsTheMainProgramShowsOrForwards)
{
    enum class Setting { none, useVelquoOff, mainRunning, viewerRunning };
    struct Case {
        const char* what;
        Setting setting;
        std::u16string commandLine;
        int exitCode;
        bool started;
        std::vector<std::u16string> argv;
        bool kelmEmptied;
        bool shown;
    };
    // The exit code is 1 where the viewer itself showed the picture and 0 where another program
    // took over. The queue is emptied when the main program is started while none runs; a running
    // one still needs its entries. An empty line gives no arguments at all, whereas a pair of
    // quotes gives one empty argument.
    const Case cases[] = {
        {"an empty command line", Setting::none, u"", 0, true, {}, true, false},
        {"a switch with what follows", Setting::none, u"/p x", 0, true, {u"/p", u"x"}, true, false},
        {"\"UseVelquo\" 0", Setting::useVelquoOff, Quoted("img1.jpg"), 0, true, {PathOf("img1.jpg")}, true, false},
        {"the main program runs", Setting::mainRunning, Quoted("img1.jpg"), 0, true, {PathOf("img1.jpg")}, false, false},
        {"a viewer runs", Setting::viewerRunning, Quoted("img1.jpg"), 0, false, {}, false, false},
        {"a PDF the viewer cannot show", Setting::none, Quoted("manual.pdf"), 0, true, {PathOf("manual.pdf")}, true,
         false},
        {"a picture the viewer shows", Setting::none, Quoted("img1.jpg"), 1, false, {}, false, true},
        {"a path past the system's limit", Setting::none, u"\"/" + std::u16string(5000, u'a') + u".jpg\"", 0, true,
         {u"/" + std::u16string(5000, u'a') + u".jpg"}, true, false},
        {"only quotes: an empty argument", Setting::none, u"\"\"", 0, true, {u""}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The cases share one registry. Deleting the key drops the "UseVelquo" 0 of an earlier
        // case, and the queue is seeded after that so each case begins with one entry.
        RegDeleteKeyTree(HKEY_CURRENT_USER, kProgramKey);
        SeedKelm();
        if (c.setting == Setting::useVelquoOff)
            WriteUserDword(kProgramKey, u"UseVelquo", 0);

        pid_t standIn = -1;
        orquil::test::ScopedTempDir releaseDir;
        const fs::path release = releaseDir.path() / "release";
        // The main program's mutex is held by a separate process, as it would be in a real run.
        // The parent closes its own copy of the pipe's writing end, so that reading ends instead
        // of hanging if the child dies before it reports.
        if (c.setting == Setting::mainRunning) {
            int fds[2];
            ASSERT_EQ(::pipe(fds), 0);
            orquil::test::SelfRole role;
            role.test = "StartUpRoles.DISABLED_HoldMainInstanceMutex";
            role.setVariables = {"ORQUIL_STANDIN_HOME=" + orquil::test::TestHome().string(),
                                 "ORQUIL_STANDIN_RELEASE=" + release.string()};
            role.reportFd = fds[1];
            standIn = orquil::test::StartSelfRole(role);
            ::close(fds[1]);
            ASSERT_NE(standIn, -1);
            ASSERT_EQ(orquil::test::ReadLineFrom(fds[0]), "held");
            ::close(fds[0]);
        }
        HANDLE viewerMutex = nullptr;
        StandInFrame frame;
        // A running viewer is seen by two things: its mutex, and a window of the frame's class
        // that can receive the forwarded message. This case supplies both.
        if (c.setting == Setting::viewerRunning) {
            viewerMutex = CreateMutexW(nullptr, FALSE, kViewerMutex);
            ASSERT_NE(frame.CreateHandle(kFrameClass), nullptr);
        }

        RecordingStarter starter;
        AppRun app;
        EXPECT_EQ(RunViewerStartUp(c.commandLine, app.Make(c.commandLine)), c.exitCode);
        EXPECT_EQ(app.shown, c.shown);
        // An ASSERT, because the next checks index the first start.
        ASSERT_EQ(starter.starts.size(), c.started ? 1u : 0u);
        if (c.started) {
            EXPECT_EQ(starter.starts[0].arguments, c.argv);
            EXPECT_EQ(starter.starts[0].program.filename(), "OrquilVantor7");
        }
        // Read after the decision. The key itself must remain in every case, for emptying the
        // queue means deleting its values, not the key.
        const std::vector<std::u16string> queued = ValueNames(HKEY_CURRENT_USER, kKelmKey);
        EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, kKelmKey));
        EXPECT_EQ(queued.empty(), c.kelmEmptied) << "the queue of a running main program is kept";

        if (c.setting == Setting::viewerRunning) {
            // The message is delivered through the message loop, so it has to be pumped before
            // anything was received.
            ASSERT_TRUE(orquil::test::PumpUntil([&] { return !frame.forwarded.empty(); }));
            const std::vector<std::u16string> names = ForwardedNames();
            ASSERT_EQ(names.size(), 1u);
            // The value's name is the tick count as a signed 32-bit number: wParam is first cut to
            // a DWORD and then read as signed, so 0xFFFFFFF0 gives "-16" and not "4294967280".
            EXPECT_EQ(orquil::text::Utf16ToUtf8(names[0]),
                      std::to_string(static_cast<std::int32_t>(static_cast<DWORD>(frame.forwarded[0]))));
            EXPECT_EQ(TakeForwardedCommandLine(frame.forwarded[0]), c.commandLine);
            EXPECT_TRUE(ForwardedNames().empty()) << "the value is deleted once read";
            // Window and mutex go before the next case, which would otherwise still find a viewer
            // running.
            frame.DestroyHandle();
            CloseHandle(viewerMutex);
        }
        if (standIn != -1) {
            // The file's existence is the signal, its content does not matter. Waiting for the
            // exit makes sure the mutex is gone before the next case begins.
            orquil::test::WriteFile(release, "");
            EXPECT_EQ(orquil::test::WaitForExit(standIn), 0);
        }
    }
}

TEST_F(StartUpTest, WithoutItsBundleOrItsDecoderTheViewerEndsWithItsCode)
{
    struct Case {
        const char* what;
        bool bundle;
        bool decoder;
        int exitCode;
    };
    // Exit code 1 is also what a viewer returns after showing a picture, so the code alone does
    // not prove the failure. The checks that nothing was started and nothing shown make the
    // difference.
    const Case cases[] = {
        {"no language bundle", false, true, 1},
        {"no decoder plug-in", true, false, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramFolder other(c.bundle, c.decoder);
        // Replaces the path set by the fixture; TearDown clears whichever was set last.
        SetViewerExecutablePathForTest(other.program);
        RecordingStarter starter;
        AppRun app;
        EXPECT_EQ(RunViewerStartUp(Quoted("img1.jpg"), app.Make(Quoted("img1.jpg"))), c.exitCode);
        EXPECT_TRUE(starter.starts.empty());
        EXPECT_FALSE(app.shown);
    }
}

TEST_F(StartUpTest, TheViewerFoldsTheSettingsJournalIntoTheFileAtItsEnd)
{
    SeedKelm();
    const fs::path journal = orquil::store::ConfigFolder() / "registry.db-wal";
    ASSERT_GT(fs::file_size(journal), 0u) << "a write stands in the journal";
    RecordingStarter starter;
    AppRun app;
    EXPECT_EQ(RunViewerStartUp(Quoted("img1.jpg"), app.Make(Quoted("img1.jpg"))), 1);
    EXPECT_TRUE(app.shown);
    // file_size throws for a missing file, so this asks for a journal that is still there but cut
    // to zero length.
    EXPECT_EQ(fs::file_size(journal), 0u) << "the next start has no journal to read through";
}

TEST_F(StartUpTest, TheMainProgramStartsFromItsFolderAndAFailedStartGivesItsCode)
{
    struct Case {
        const char* what;
        // nullopt writes no value at all, which is a different case from an empty string.
        std::optional<std::u16string> installDir;
        DWORD failure;
        int result;
        fs::path folder;
    };
    const fs::path own = orquil::test::SelfExecutable().parent_path();
    // A failed start returns the system's error number unchanged: 2 for a missing file, 5 for no
    // access, 8 for no memory.
    const Case cases[] = {
        {"\"InstallDir\" without its trailing slash is joined as a path", u"/opt/orquil", 0, 0, "/opt/orquil"},
        {"with its trailing slash", u"/opt/orquil/", 0, 0, "/opt/orquil/"},
        {"no \"InstallDir\": this program's own folder", std::nullopt, 0, 0, own},
        {"the program is missing", u"/opt/orquil", ERROR_FILE_NOT_FOUND, 2, "/opt/orquil"},
        {"no access", u"/opt/orquil", ERROR_ACCESS_DENIED, 5, "/opt/orquil"},
        {"no memory", u"/opt/orquil", ERROR_NOT_ENOUGH_MEMORY, 8, "/opt/orquil"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RegDeleteKeyTree(HKEY_LOCAL_MACHINE, kProgramKey);
        if (c.installDir) {
            CRegistrySettings machine;
            machine.Open(HKEY_LOCAL_MACHINE, kProgramKey);
            machine.WriteString(u"InstallDir", c.installDir->c_str());
            machine.Close();
        }
        RecordingStarter starter(c.failure);
        EXPECT_EQ(HandOverToMainProgram(u"\"/home/u/a b.jpg\" /p"), c.result);
        // Exactly one attempt, also in the failing cases: a failed start is not tried again.
        ASSERT_EQ(starter.starts.size(), 1u);
        EXPECT_EQ(starter.starts[0].program, c.folder / "OrquilVantor7");
        // Paths compare by their elements, so "/opt/orquil" and "/opt/orquil/" are not equal. The
        // working folder must therefore be passed on as it was written, although both spellings
        // give the same program path.
        EXPECT_EQ(starter.starts[0].folder, c.folder);
        EXPECT_EQ(starter.starts[0].arguments, (std::vector<std::u16string>{u"/home/u/a b.jpg", u"/p"}));
    }
}

TEST_F(StartUpTest, AHandOverOpensTheWriteSlotOnlyWhenItMadeIt)
{
    RecordingStarter starter;
    // No main program and no semaphore yet: the hand-over makes it and gives it its slot.
    ASSERT_EQ(HandOverToMainProgram(u"\"/x.jpg\""), 0);
    // Opening fails for a name that does not exist, so a handle here shows that the hand-over made
    // the semaphore and that it outlives the call.
    HANDLE slot = OpenSemaphoreW(SEMAPHORE_ALL_ACCESS, FALSE, kWriteSemaphore);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(WaitForSingleObject(slot, 0), static_cast<DWORD>(WAIT_OBJECT_0)) << "one slot is open";
    // The slot is taken now (a writer holds it): a second hand-over must not add one.
    ASSERT_EQ(HandOverToMainProgram(u"\"/y.jpg\""), 0);
    // The wait above took the count from 1 to 0. Had the second hand-over released a slot, the
    // count would be 1 again and this wait would succeed. The timeout of 0 makes it a probe that
    // never blocks.
    EXPECT_EQ(WaitForSingleObject(slot, 0), static_cast<DWORD>(WAIT_TIMEOUT)) << "a slot it did not take was freed";
    CloseHandle(slot);
}

TEST_F(StartUpTest, CommandLinesKeepTheirBytes)
{
    // A lone E9 byte followed by a full stop is not valid UTF-8. The escape ends at the stop,
    // which is not a hexadecimal digit; a letter from a to f there would be read as part of it.
    const std::string notUtf8 = (folder.path() / "caf\xE9.jpg").string();
    struct Case {
        const char* what;
        std::vector<std::string> argv;
        std::u16string line;
    };
    // Switches and absolute paths both begin with a slash here, so the table sets "/p", which
    // stays bare, against "/home/u/a b.jpg", which is quoted.
    const Case cases[] = {
        {"nothing", {}, u""},
        {"one path is quoted", {"/home/u/a b.jpg"}, u"\"/home/u/a b.jpg\""},
        {"a switch stays a switch", {"/p"}, u"/p"},
        {"a switch and a path", {"/si", "/home/u/a b.jpg"}, u"/si \"/home/u/a b.jpg\""},
        {"of several files the first", {"/home/u/a b.jpg", "/home/u/c.jpg"}, u"\"/home/u/a b.jpg\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CommandLineFromArguments(c.argv), c.line);
    }
    // A name that is not UTF-8 comes back with the same bytes through the hand-over.
    const std::u16string line = CommandLineFromArguments({notUtf8});
    const std::vector<std::u16string> argv = SplitCommandLine(line);
    ASSERT_EQ(argv.size(), 1u);
    EXPECT_EQ(orquil::text::Utf16ToUtf8(argv[0]), notUtf8);
    EXPECT_EQ(orquil::text::Utf16ToUtf8(PathOfCommandLine(line)), notUtf8);
    // Quotes are removed only when both are there.
    EXPECT_EQ(PathOfCommandLine(u"\"/a.jpg"), u"\"/a.jpg");
    // A single quote is both the first and the last character, but it is not a pair and must stay.
    EXPECT_EQ(PathOfCommandLine(u"\""), u"\"");
}

TEST_F(StartUpTest, AnyFileNameIsOnePathToThisViewerAndThroughTheHandOver)
{
    for (const std::string& name : orquil::test::HostileFileNames()) {
        SCOPED_TRACE(name);
        const std::string file = (folder.path() / name).string();
        // Covers a name that has a folder part of its own.
        fs::create_directories(fs::path(file).parent_path());
        // The stream is a temporary that closes at the end of the statement, so the file is
        // complete before it is used.
        std::ofstream(file) << "x";
        const std::u16string path = orquil::text::Utf8ToUtf16Lossless(file);
        // Shown here: the line is the one path.
        const std::u16string line = CommandLineFromArguments({file});
        EXPECT_EQ(PathOfCommandLine(line), path);
        EXPECT_EQ(SplitCommandLine(line), std::vector<std::u16string>{path});
        // Handed over to the main program, alone or after a switch: one argument, the same bytes.
        for (const std::vector<std::string>& arguments :
             {std::vector<std::string>{file}, std::vector<std::string>{"/si", file}}) {
            // Made anew for each argument list, so the count of one start holds for both. The file
            // is the last argument in either list, which is why back() finds it.
            RecordingStarter starter;
            ASSERT_EQ(HandOverToMainProgram(CommandLineFromArguments(arguments)), 0);
            ASSERT_EQ(starter.starts.size(), 1u);
            ASSERT_EQ(starter.starts[0].arguments.size(), arguments.size());
            EXPECT_EQ(orquil::text::Utf16ToUtf8(starter.starts[0].arguments.back()), file);
        }
    }
}

TEST_F(StartUpTest, ABadForwardedValueIsIgnored)
{
    const DWORD tick = 0xFFFFFFF0u; // named "-16"
    struct Case {
        const char* what;
        std::function<void(CRegistrySettings&)> write;
        std::u16string expected;
    };
    // Longer than the limit by ten characters. The expected result is an empty line, not the first
    // part of the value: a cut-off path would name another file.
    const std::u16string huge(kMaxForwardedChars + 10, u'x');
    const Case cases[] = {
        {"a good value", [](CRegistrySettings& key) { key.WriteString(u"-16", u"\"/a.jpg\""); }, u"\"/a.jpg\""},
        {"missing", [](CRegistrySettings&) {}, u""},
        {"of the wrong type", [](CRegistrySettings& key) { key.WriteInt(u"-16", 5); }, u""},
        {"huge", [&](CRegistrySettings& key) { key.WriteString(u"-16", huge.c_str()); }, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CRegistrySettings key;
        key.Open(HKEY_CURRENT_USER, kViewerKey);
        c.write(key);
        // Written and closed first, so the reader opens the key by itself, as it would for a value
        // left by another process.
        key.Close();
        EXPECT_EQ(TakeForwardedCommandLine(tick), c.expected);
        // A rejected value must be deleted just like a good one; otherwise bad entries would pile
        // up in the key.
        EXPECT_TRUE(ForwardedNames().empty());
    }
}

TEST_F(StartUpTest, TheWaitForTheMainProgramEndsAndClosesTheFrame)
{
    StandInFrame frame;
    struct Destroyed : CWindowBase {
        int destroyed = 0;
        LRESULT WindowProc(UINT message, WPARAM, LPARAM) override
        {
            if (message == WM_DESTROY)
                ++destroyed;
            return 0;
        }
    } target;
    const HWND hwnd = target.CreateHandle();
    DWORD slept = 0;
    int sleeps = 0;
    // The wait takes its sleeping function from the caller, so the whole run of 34 × 300 + 1000 =
    // 11200 ms is added up here without any time passing.
    WaitForMainProgram(hwnd, [&](DWORD ms) {
        slept += ms;
        ++sleeps;
    });
    // A main program that never comes: 34 tests 300 ms apart at most, then the last second.
    EXPECT_EQ(sleeps, 34 + 1);
    EXPECT_EQ(slept, 34u * 300u + 1000u);
    ASSERT_TRUE(orquil::test::PumpUntil([&] { return target.destroyed > 0; }));
    target.DestroyHandle();
}

// Two viewers started together: one shows the picture, the other forwards it and ends with 0.
TEST_F(StartUpTest, TwoRealViewersStartedTogether)
{
    ProgramFolder real;
    // Here the real program is put beside its bundle and decoder. No recording starter is
    // installed, so the processes below really run.
    fs::copy_file(ORQUIL_VIEWER_PROGRAM, real.program);
    fs::permissions(real.program, fs::perms::owner_all);
    const std::u16string picture = PathOf("img1.jpg");
    const std::string path = orquil::text::Utf16ToUtf8(picture);

    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    HANDLE first = orquil::StartProcess(real.program, {picture});
    HANDLE second = orquil::StartProcess(real.program, {picture});
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // One of them ends soon with 0 (it forwarded, or found the other's mutex before its window).
    DWORD firstCode = STILL_ACTIVE;
    DWORD secondCode = STILL_ACTIVE;
    // Which of the two wins is left to timing, so the wait accepts either one ending.
    ASSERT_TRUE(orquil::test::PumpUntil(
        [&] {
            GetExitCodeProcess(first, &firstCode);
            GetExitCodeProcess(second, &secondCode);
            return firstCode != STILL_ACTIVE || secondCode != STILL_ACTIVE;
        },
        60000));
    // If both had ended, this would pick the second, and the check below that the shower still
    // runs would fail.
    HANDLE shower = firstCode == STILL_ACTIVE ? first : second;
    const DWORD ended = firstCode == STILL_ACTIVE ? secondCode : firstCode;
    EXPECT_EQ(ended, 0u);
    // The other one shows: its frame is there to be found.
    ASSERT_TRUE(orquil::test::PumpUntil([] { return FindWindowW(kFrameClass, nullptr) != nullptr; }, 60000));
    DWORD code = 0;
    GetExitCodeProcess(shower, &code);
    // Asked after the frame was found, so a viewer that opened its window and then ended does not
    // pass.
    EXPECT_EQ(code, STILL_ACTIVE);
    // A third start while it shows forwards, and the shower takes the value.
    HANDLE third = orquil::StartProcess(real.program, {picture});
    ASSERT_NE(third, nullptr);
    ASSERT_EQ(WaitForSingleObject(third, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    GetExitCodeProcess(third, &code);
    EXPECT_EQ(code, 0u);
    // The third viewer has already ended, so the value can be removed just by the one that shows.
    // An empty list means it received the message and took the value.
    EXPECT_TRUE(orquil::test::PumpUntil([] { return ForwardedNames().empty(); }, 60000));
    // The shower closes through its own command.
    PostMessageW(FindWindowW(kFrameClass, nullptr), WM_COMMAND, 4412, 0);
    EXPECT_EQ(WaitForSingleObject(shower, 60000), static_cast<DWORD>(WAIT_OBJECT_0));
    GetExitCodeProcess(shower, &code);
    // The same code as in the decision table for a viewer that showed its picture.
    EXPECT_EQ(code, 1u);
    for (HANDLE h : {first, second, third})
        CloseHandle(h);
}

} // namespace
