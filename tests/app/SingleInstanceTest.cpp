// The single-instance hand-over: in this process between two records, and between real processes
// of the built program.
#include "app/COrquilApp.h"
#include "app/SingleInstance.h"
#include "tests/support/TestSupport.h"

#include "core/RegistrySettings.h"
#include "core/StringTable.h"
#include "platform/kernel/Synch.h"
#include "platform/registry/Registry.h"
#include "platform/window/PromptService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The key where requests wait, each as one value that the first instance reads and deletes.
const std::u16string kKelm = std::u16string(kProgramRegistryKey) + u"\\Kelm";

// Polls every 10 ms and returns as soon as the condition holds. Only the sleeps are counted, so a
// slow condition makes the real wait longer than the limit.
template <class Condition> bool WaitFor(Condition condition, int milliseconds = 20000)
{
    for (int waited = 0; waited < milliseconds; waited += 10) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // One more try, for a condition that came true during the last sleep.
    return condition();
}

int KelmValueCount()
{
    CRegistrySettings key;
    key.Open(HKEY_CURRENT_USER, kKelm.c_str());
    StringTable names;
    names.SetOwnsItems(true);
    key.EnumValueNames(names);
    return names.GetSize();
}

} // namespace

// Several records in one process play the parts of separate starts.
TEST(SingleInstance, SecondInstanceHandsItsLineToTheFirst)
{
    {
        // A request left by a crashed run.
        CRegistrySettings key;
        // Has the same form as a real request, so the first instance would run it if it were not
        // cleared.
        key.Open(HKEY_CURRENT_USER, kKelm.c_str());
        key.WriteString(u"12345", u"[cmd-line(/stale)]");
    }
    SingleInstanceState first;
    ASSERT_TRUE(first.Check(kProgramRegistryKey, u"/tray"));
    EXPECT_TRUE(first.IsFirstInstance());
    // Checked without waiting: the clearing must be over when Check returns.
    EXPECT_EQ(KelmValueCount(), 0) << "no stale request survives";

    // Requests written during start-up wait in order; the semaphore lets one writer at a time.
    SingleInstanceState second;
    EXPECT_FALSE(second.Check(kProgramRegistryKey, u"\"/a b/c.jpg\""));
    EXPECT_FALSE(second.IsFirstInstance());
    // The third start writes only after this request is queued, which makes the order checked
    // below certain.
    ASSERT_TRUE(WaitFor([&] { return first.QueuedCount() == 1; }));
    SingleInstanceState third;
    EXPECT_FALSE(third.Check(kProgramRegistryKey, u"/kill"));
    ASSERT_TRUE(WaitFor([&] { return first.QueuedCount() == 2; }));
    // Checked at once, so a value must already be deleted when its request is counted as queued.
    EXPECT_EQ(KelmValueCount(), 0) << "each request is deleted when read";

    // Hands over the waiting requests and ends the queueing: later ones no longer collect.
    const std::vector<std::u16string> queued = first.MarkReadyAndTakeQueue();
    EXPECT_EQ(queued, (std::vector<std::u16string>{u"[cmd-line(\"/a b/c.jpg\")]", u"[cmd-line(/kill)]"}));
    second.Stop();
    third.Stop();

    // Once ready without a tray window, a request is read and dropped, not queued.
    SingleInstanceState late;
    EXPECT_FALSE(late.Check(kProgramRegistryKey, u"x"));
    // The value's disappearance is the sign that the request was read; only then does an empty
    // queue mean that it was dropped.
    ASSERT_TRUE(WaitFor([&] { return KelmValueCount() == 0; }));
    EXPECT_EQ(first.QueuedCount(), 0u);
    EXPECT_TRUE(first.Stop().empty());
    late.Stop();
}

TEST(SingleInstance, RequestsStillQueuedAtShutDownAreDropped)
{
    SingleInstanceState first;
    ASSERT_TRUE(first.Check(kProgramRegistryKey, u""));
    SingleInstanceState second;
    EXPECT_FALSE(second.Check(kProgramRegistryKey, u"/p x.jpg"));
    ASSERT_TRUE(WaitFor([&] { return first.QueuedCount() == 1; }));
    // Stop returns what nobody took, so the caller can see which requests were lost.
    EXPECT_EQ(first.Stop(), std::vector<std::u16string>{u"[cmd-line(/p x.jpg)]"});
    EXPECT_EQ(first.QueuedCount(), 0u);
    second.Stop();

    // The objects are gone with it: the next start is a first instance again.
    SingleInstanceState next;
    // A named mutex lives until its last handle is closed, so both earlier records are stopped
    // before this check.
    EXPECT_TRUE(next.Check(kProgramRegistryKey, u""));
    next.Stop();
}

TEST(SingleInstance, AHandOverThatCannotBeMadeStartsOnItsOwnAndSaysWhy)
{
    // The instance mutex is held, but nobody created the write semaphore (or another user's
    // stands in its place): the start's file must not vanish without a word.
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kInstanceMutexName);
    ASSERT_NE(mutex, nullptr);
    orquil::window::CScriptedPromptService prompts;
    orquil::window::CScopedPromptService installed(&prompts);
    // Queued ahead, because the question is asked inside Check and nobody is there to answer it.
    prompts.QueueAnswer(IDOK);
    SingleInstanceState writer;
    // The two results are separate: Check returning true lets this start go on, while
    // IsFirstInstance tells whether it serves others.
    EXPECT_TRUE(writer.Check(kProgramRegistryKey, u"/tray"));
    EXPECT_FALSE(writer.IsFirstInstance()) << "it takes no requests of others";
    // No request may stay behind for a later first instance to run.
    EXPECT_EQ(KelmValueCount(), 0);
    ASSERT_EQ(prompts.Questions().size(), 1u);
    EXPECT_NE(prompts.Questions()[0].text.find(u"starts on its own"), std::u16string::npos);
    writer.Stop();
    // Kept open until now, since closing the last handle would remove the mutex the test depends
    // on.
    CloseHandle(mutex);
}

namespace {

/// One run of the built program with debug output captured.
class ProgramRun {
public:
    // The arguments are taken by value because argv needs writable strings that last until the
    // spawn.
    ProgramRun(const fs::path& output, std::vector<std::string> arguments) : m_output(output)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Must follow the open: stderr copies whatever stdout is at that point, so both end up in
        // the file.
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        std::vector<char*> argv{const_cast<char*>(ORQUIL_PROGRAM)};
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        ::setenv("ORQUIL_DEBUG", "1", 1);
        // The child gets the environment as it is now, with the debug variable set. The variable
        // is removed right after, so later children do not inherit it from here.
        if (posix_spawn(&m_pid, ORQUIL_PROGRAM, &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        ::unsetenv("ORQUIL_DEBUG");
        posix_spawn_file_actions_destroy(&actions);
    }
    // Ends a program still running when an assertion leaves the test early, so it cannot hold the
    // instance lock against later tests. A child already waited for is skipped, as its process id
    // may belong to another by then.
    ~ProgramRun()
    {
        if (m_pid > 0 && m_exitCode < 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    std::string Output() const { return orquil::test::ReadFile(m_output); }
    // Stops waiting when the program ends, and then returns false even if the start-up line was
    // written.
    bool HasStarted()
    {
        return WaitFor([&] { return Output().find("Startup complete.") != std::string::npos || HasEnded(); }) &&
               !HasEnded();
    }
    // A child can be waited for only once, so the first success stores the code and later calls
    // answer from it.
    bool HasEnded()
    {
        if (m_exitCode >= 0)
            return true;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // A signal is reported as 128 plus its number: SIGKILL is 9 and gives 137.
            m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        return false;
    }
    /// The exit code, or -1 when it did not end in time.
    int Wait()
    {
        WaitFor([&] { return HasEnded(); }, 30000);
        return m_exitCode;
    }
    void Kill()
    {
        ::kill(m_pid, SIGKILL);
        // Waits so that the process is really gone, with its locks, before the test goes on.
        Wait();
    }
    // Counts substrings, so "Forwarded request: cmd-line" matches whatever text follows it.
    std::size_t Count(const std::string& line) const
    {
        const std::string output = Output();
        std::size_t count = 0;
        for (auto at = output.find(line); at != std::string::npos; at = output.find(line, at + 1))
            ++count;
        return count;
    }

private:
    fs::path m_output;
    pid_t m_pid = -1;
    int m_exitCode = -1;
};

} // namespace

TEST(TwoProcesses, SecondHandsOverKillEndsFirstAndAKilledFirstIsReplaced)
{
    orquil::test::ScopedTempDir dir;
    // Each run is declared after the directory and so is ended before the directory with its
    // output file goes.
    ProgramRun first(dir.path() / "first.txt", {"/tray"});
    ASSERT_TRUE(first.HasStarted()) << first.Output();
    // The flag is also set while a program is running normally; only an orderly end clears it.
    EXPECT_EQ(COrquilApp::IsCrashDetected(), 1);

    ProgramRun second(dir.path() / "second.txt", {"/tray"});
    EXPECT_EQ(second.Wait(), 1) << "a second instance ends at once";
    EXPECT_EQ(second.Output().find("Startup complete."), std::string::npos);
    // The second program may end before the first has handled its request, hence the wait.
    ASSERT_TRUE(WaitFor([&] { return first.Count("Forwarded request: cmd-line") == 1; })) << first.Output();

    ProgramRun killer(dir.path() / "killer.txt", {"/kill"});
    EXPECT_EQ(killer.Wait(), 1);
    EXPECT_EQ(first.Wait(), 0) << "the first instance closed its tray window and ended";
    // One from the second start and one from /kill. The first program has ended, so its output is
    // complete.
    EXPECT_EQ(first.Count("Forwarded request: cmd-line"), 2u) << "each request ran once";
    EXPECT_EQ(COrquilApp::IsCrashDetected(), 0);

    // A first instance that dies leaves its flag set and its lock free.
    ProgramRun doomed(dir.path() / "doomed.txt", {"/tray"});
    ASSERT_TRUE(doomed.HasStarted()) << doomed.Output();
    // Stands for a file that a dead run left behind; the next start must remove it.
    orquil::test::WriteFile(COrquilApp::TemporaryFolder() / "left.dbf", "x");
    doomed.Kill();
    EXPECT_EQ(COrquilApp::IsCrashDetected(), 1);

    ProgramRun next(dir.path() / "next.txt", {"/tray"});
    // The removal is checked only after start-up has finished, as the next line does not wait.
    ASSERT_TRUE(next.HasStarted()) << next.Output();
    EXPECT_FALSE(fs::exists(COrquilApp::TemporaryFolder() / "left.dbf"));
    ProgramRun closer(dir.path() / "closer.txt", {"/kill"});
    EXPECT_EQ(closer.Wait(), 1);
    EXPECT_EQ(next.Wait(), 0);
    EXPECT_EQ(COrquilApp::IsCrashDetected(), 0);
}
