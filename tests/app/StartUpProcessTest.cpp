// The built program, started as a user would: it ends quietly when its language bundle is
// missing or the language setting is unusable.
#include "tests/app/AppTestSupport.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

struct Outcome {
    int exitCode = -1;
    std::string output; // stdout and stderr together
};

// Runs the program with no arguments and waits (generously) for it to end.
Outcome RunProgram(const fs::path& program, const fs::path& outputFile)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    Outcome outcome;
    if (spawned != 0)
        return outcome;
    // A program still running at the limit showed a window instead of ending.
    outcome.exitCode = orquil::test::WaitForExit(pid, std::chrono::seconds(60));
    if (outcome.exitCode >= 0)
        outcome.output = orquil::test::ReadFile(outputFile);
    return outcome;
}

} // namespace

TEST(StartUpProcess, EndsQuietlyWithoutItsLanguageBundle)
{
    orquil::test::ScopedTempDir dir;
    const fs::path program = dir.path() / "OrquilVantor7";
    fs::copy_file(ORQUIL_PROGRAM, program);
    fs::permissions(program, fs::perms::owner_all);
    // The bundle of 1033 is there; each case makes start-up miss it.
    fs::create_directories(dir.path() / "lang" / "1033");
    fs::copy_file(fs::path(ORQUIL_LANG_DIR) / "1033" / "OrquilVantor7.rcc",
                  dir.path() / "lang" / "1033" / "OrquilVantor7.rcc");
    fs::create_directories(dir.path() / "lang" / "9999");
    orquil::test::WriteFile(dir.path() / "lang" / "9999" / "OrquilVantor7.rcc", "not a bundle");

    struct Case {
        const char* what;
        std::u16string langId;
    };
    const Case cases[] = {
        {"a language without a bundle", u"1031"},
        {"a broken bundle", u"9999"},
        {"a value that is no language number", u"../lang/1033"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(orquil::test::SetResourceLangID(program, c.langId), ERROR_SUCCESS);
        const Outcome outcome = RunProgram(program, dir.path() / "output.txt");
        EXPECT_NE(outcome.exitCode, -1) << "did not end";
        EXPECT_NE(outcome.exitCode, 0);
        EXPECT_EQ(outcome.output, "") << "ends without a message";
    }

    // The default language, with its bundle moved away.
    ASSERT_EQ(orquil::test::SetResourceLangID(program, u"1033"), ERROR_SUCCESS);
    fs::rename(dir.path() / "lang", dir.path() / "lang-moved");
    const Outcome outcome = RunProgram(program, dir.path() / "output.txt");
    EXPECT_NE(outcome.exitCode, -1) << "did not end";
    EXPECT_NE(outcome.exitCode, 0);
    EXPECT_EQ(outcome.output, "");
}
