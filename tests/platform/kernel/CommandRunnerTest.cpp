#include "platform/kernel/CommandRunner.h"
#include "platform/kernel/Timing.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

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
    std::string input(1 << 20, 'x');
    orquil::CommandResult result = orquil::RunCommand("cat", {}, input);
    ASSERT_TRUE(result.started);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.output.size(), input.size());
}

TEST(CommandRunner, ProgramThatIgnoresStdinDoesNotEndUs)
{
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

TEST(CommandRunner, InstalledRunnerReplacesTheSystemOne)
{
    struct Fake : orquil::CommandRunner {
        std::string seenProgram, seenInput;
        orquil::CommandResult Run(const std::string& program, const std::vector<std::string>&,
                                  std::string_view input) override
        {
            seenProgram = program;
            seenInput = input;
            orquil::CommandResult r;
            r.started = true;
            r.exitStatus = 7;
            return r;
        }
    } fake;
    orquil::CommandRunner* previous = orquil::SetCommandRunner(&fake);
    orquil::CommandResult result = orquil::GetCommandRunner().Run("anything", {}, "in");
    orquil::SetCommandRunner(previous);
    EXPECT_EQ(result.exitStatus, 7);
    EXPECT_EQ(fake.seenProgram, "anything");
    EXPECT_EQ(fake.seenInput, "in");
    EXPECT_NE(&orquil::GetCommandRunner(), &fake);
}

LONGLONG g_fakeNow = 0;

TEST(ClockHook, DrivesEveryClock)
{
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
