/*
 * Starts real child programs through RunCommand and SpawnChild and checks what reaches them and
 * what comes back. A result is read in order: started first, then exitStatus and output, or
 * startError when the program did not start. PATH, the working folder, the installed runner and
 * the clock hook belong to the whole process, so a test that changes one puts it back before it
 * ends. Scope objects do this for the first two, explicit calls for the others.
 */
#include "platform/kernel/CommandRunner.h"
#include "platform/kernel/Process.h"
#include "platform/kernel/Timing.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

TEST(CommandRunner, ArgumentsStayWholeAndStdinStdoutAndStatusPass)
{
    // sh from PATH; each argument printed on its own line, then stdin copied, then status 3.
    orquil::CommandResult result = orquil::RunCommand(
        "sh", {"-c", "printf '%s\\n' \"$@\"; cat; exit 3", "sh", "a b", "q\"uote'", "$HOME;x"}, "line 1\nline 2");
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.output, "a b\nq\"uote'\n$HOME;x\nline 1\nline 2");
}

TEST(CommandRunner, LargeInputAndOutputDoNotBlock)
{
    // 1 << 20 is 1048576 bytes, more than a pipe holds by default. If all the input were written
    // before any output was read, cat would block on its full output pipe and both sides would
    // wait for ever.
    std::string input(1 << 20, 'x');
    orquil::CommandResult result = orquil::RunCommand("cat", {}, input);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output.size(), input.size());
}

TEST(CommandRunner, ProgramThatIgnoresStdinDoesNotEndUs)
{
    // The shell closes its stdin at once, so writing the megabyte meets a pipe without a reader.
    // The default action of SIGPIPE would end the test program here; instead the output must still
    // arrive.
    orquil::CommandResult result = orquil::RunCommand("sh", {"-c", "exec 0<&-; echo done"}, std::string(1 << 20, 'y'));
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.output, "done\n");
}

TEST(CommandRunner, MissingProgramIsNotStarted)
{
    orquil::CommandResult result = orquil::RunCommand("orquil-no-such-program-here", {"x"});
    EXPECT_FALSE(result.started);
    EXPECT_EQ(result.startError, ENOENT);
}

TEST(CommandRunner, AChildNeverStartsInOrSearchesTheWorkingFolder)
{
    // The program's working folder is any folder the user started it in; a tool planted there under
    // a common name must not run, even when PATH names "." or holds an empty entry.
    orquil::test::ScopedTempDir planted;
    const std::filesystem::path tool = planted.path() / "orquil-planted-tool";
    // The temporary stream closes at the end of this statement. Linux refuses to execute a file
    // that is still open for writing, and the tool must be runnable, or its not starting would
    // prove nothing.
    std::ofstream(tool) << "#!/bin/sh\necho planted\n";
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(planted.path());
    // Restores the working folder on each way out, including the early return of ASSERT_TRUE. It
    // is declared after the temporary folder and so destroyed first: the process has left that
    // folder before it goes.
    struct Back {
        std::filesystem::path folder;
        ~Back() { std::filesystem::current_path(folder); }
    } back{before};
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    // An empty PATH entry, at the start or the end, means the current folder just as "." does. The
    // real PATH stays in each value so that sh is still found for the second run.
    for (const std::string& hostile : {".:" + path, ":" + path, path + ":", "subfolder/..:" + path}) {
        SCOPED_TRACE(hostile);
        orquil::test::ScopedEnv env("PATH", hostile);
        const orquil::CommandResult planted = orquil::RunCommand("orquil-planted-tool", {});
        EXPECT_FALSE(planted.started) << planted.output;
        EXPECT_EQ(planted.startError, ENOENT);
        const orquil::CommandResult where = orquil::RunCommand("sh", {"-c", "pwd"});
        ASSERT_TRUE(where.started);
        EXPECT_EQ(where.output, std::string(orquil::kChildWorkingFolder) + "\n");
    }
}

TEST(ProcessArguments, ANameThatLooksLikeAnOptionGoesAsAPathToTheSameFile)
{
    struct Case {
        std::string name;
        std::string argument;
    };
    // Only a leading dash gets "./" in front. A dash later in the name or after a slash cannot be
    // read as an option, so those names pass unchanged.
    const Case cases[] = {
        {"-x.jpg", "./-x.jpg"},
        {"--help", "./--help"},
        {"-", "./-"},
        {"x-.jpg", "x-.jpg"},
        {"/photos/-x.jpg", "/photos/-x.jpg"},
        {"sub/-x.jpg", "sub/-x.jpg"},
        {"https://example.org/-x", "https://example.org/-x"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(orquil::PathArgument(c.name), c.argument);
        // Widening char by char is right here because the names are plain ASCII.
        EXPECT_EQ(orquil::PathArgument(std::u16string(c.name.begin(), c.name.end())),
                  std::u16string(c.argument.begin(), c.argument.end()));
    }
    // The started program finds the very file under that argument, from the folder it starts in.
    orquil::test::ScopedTempDir folder;
    std::ofstream(folder.path() / "-x.jpg") << "picture";
    std::vector<char*> argv{const_cast<char*>("sh"), const_cast<char*>("-c"),
                            const_cast<char*>("test -f \"$1\" && cat -- \"$1\" > seen"), const_cast<char*>("sh")};
    std::string argument = orquil::PathArgument(std::string("-x.jpg"));
    // argv keeps a pointer into argument's buffer, so argument must stay alive and unchanged until
    // SpawnChild returns. The null pointer that follows ends the list.
    argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(orquil::SpawnChild(pid, "sh", argv.data(), nullptr, folder.path()), 0);
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::ifstream seen(folder.path() / "seen");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(seen), {}), "picture");
}

TEST(CommandRunner, InstalledRunnerReplacesTheSystemOne)
{
    struct Fake : orquil::CommandRunner {
        std::string seenProgram, seenInput;
        orquil::CommandResult Run(const std::string& program, const std::vector<std::string>&,
                                  std::string_view input) override
        {
            seenProgram = program;
            // Copies the text, since a string_view does not keep it alive after the call.
            seenInput = input;
            orquil::CommandResult r;
            r.started = true;
            r.exitStatus = 7;
            return r;
        }
    } fake;
    orquil::CommandRunner* previous = orquil::SetCommandRunner(&fake);
    orquil::CommandResult result = orquil::GetCommandRunner().Run("anything", {}, "in");
    // Must run before fake goes out of scope, or the installed pointer would dangle for later
    // tests.
    orquil::SetCommandRunner(previous);
    EXPECT_EQ(result.exitStatus, 7);
    EXPECT_EQ(fake.seenProgram, "anything");
    EXPECT_EQ(fake.seenInput, "in");
    EXPECT_NE(&orquil::GetCommandRunner(), &fake);
}

// At namespace scope so that the hook's lambda can read it without a capture.
LONGLONG g_fakeNow = 0;

TEST(ClockHook, DrivesEveryClock)
{
    // The hook counts nanoseconds: 5'000'000'000 reads as 5000 ms, and 16'000'000 more as 5016 ms.
    g_fakeNow = 5'000'000'000LL;
    orquil::SetClockHook([] { return g_fakeNow; });
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    EXPECT_EQ(counter.QuadPart, 5'000'000'000LL);
    EXPECT_EQ(GetTickCount(), 5000u);
    g_fakeNow += 16'000'000;
    EXPECT_EQ(timeGetTime(), 5016u);
    orquil::SetClockHook(nullptr);
    QueryPerformanceCounter(&counter);
    EXPECT_NE(counter.QuadPart, 5'016'000'000LL);
}

} // namespace
