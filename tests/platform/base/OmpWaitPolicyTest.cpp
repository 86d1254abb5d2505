/*
 * Checks that the program starts with passive OpenMP waiting unless the user chose otherwise, and
 * that the user's own setting is left as given. The wait is settled at program start, so
 * ProgramStartsWithChosenWait runs this same binary anew for each environment and ReportsOwnWait
 * judges the outcome inside that child. The parent passes its expectations in ORQUIL_OMP_WAIT_
 * variables and gets the verdict back as the exit status.
 */
#include "platform/base/OmpWaitPolicy.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <link.h>
#include <omp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::vector<std::string> EntriesOf(char** environment)
{
    std::vector<std::string> entries;
    for (char** entry = environment; *entry != nullptr; ++entry)
        entries.emplace_back(*entry);
    return entries;
}

std::string OwnProgramPath()
{
    char path[4096];
    // readlink adds no terminator, so the string is built from the returned length. Failure gives
    // an empty string.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// The dynamic loader this test program names for itself.
std::string OwnInterpreter()
{
    std::string interpreter;
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* found) -> int {
            // The segment address is relative to where the program was loaded, so dlpi_addr must
            // be added. A program without a PT_INTERP segment leaves the result empty.
            for (int i = 0; i < info->dlpi_phnum; ++i)
                if (info->dlpi_phdr[i].p_type == PT_INTERP)
                    *static_cast<std::string*>(found) =
                        reinterpret_cast<const char*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
            return 1; // the first object is the program itself
        },
        &interpreter);
    return interpreter;
}

// Runs this test program's ReportsOwnWait in a fresh process whose environment is the given one,
// started by its own path or through the dynamic loader.
int RunOwnWaitReport(std::vector<std::string> entries, bool throughLoader)
{
    // The entries are a copy owned by this call. The environment array points into them, so none
    // may be added once the pointers are taken.
    entries.push_back("ORQUIL_OMP_WAIT_REPORT=1");
    std::vector<char*> environment;
    for (std::string& entry : entries)
        environment.push_back(entry.data());
    environment.push_back(nullptr);
    std::string self = OwnProgramPath();
    std::string loader = OwnInterpreter();
    // -1 cannot be mistaken for an exit status, which lies between 0 and 255.
    if (self.empty() || (throughLoader && loader.empty()))
        return -1;
    std::string filter = "--gtest_filter=OmpWaitPolicy.ReportsOwnWait";
    std::vector<char*> argv;
    // The loader then becomes argv[0] and takes the test program as its first argument. In such a
    // child /proc/self/exe names the loader, not the test program.
    if (throughLoader)
        argv.push_back(loader.data());
    argv.push_back(self.data());
    argv.push_back(filter.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environment.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// How long the OpenMP runtime lets an idle thread spin, as it shows its own settings: libgomp's
// spin count or libomp's block time.
std::string OmpSpinShown()
{
    std::FILE* shown = std::tmpfile();
    if (shown == nullptr)
        return {};
    std::fflush(stderr);
    // The redirection works on the descriptor, so it catches output however the runtime writes it.
    // Flushing before keeps earlier text out of the file, and flushing after gets the report in
    // before stderr is restored.
    const int savedError = ::dup(STDERR_FILENO);
    ::dup2(::fileno(shown), STDERR_FILENO);
    omp_display_env(1);
    std::fflush(stderr);
    ::dup2(savedError, STDERR_FILENO);
    ::close(savedError);
    std::string text;
    std::rewind(shown);
    for (int c = std::fgetc(shown); c != EOF; c = std::fgetc(shown))
        text.push_back(static_cast<char>(c));
    std::fclose(shown);
    for (const char* name : {"GOMP_SPINCOUNT", "KMP_BLOCKTIME"}) {
        const std::size_t at = text.find(name);
        if (at == std::string::npos)
            continue;
        // Takes the text between the quotes after the name: GOMP_SPINCOUNT = '0' gives "0". When
        // no opening quote is found, the second search is skipped, since npos + 1 would wrap to 0
        // and search from the start.
        const std::size_t open = text.find('\'', at);
        const std::size_t close = open == std::string::npos ? open : text.find('\'', open + 1);
        if (close != std::string::npos)
            return text.substr(open + 1, close - open - 1);
    }
    return {};
}

} // namespace

TEST(OmpWaitPolicy, UserChoiceIsAnyNonEmptyValue)
{
    struct Case {
        std::vector<const char*> environment;
        bool unchosen;
    };
    // An empty value counts as no choice, and so do a longer name with the same beginning and an
    // entry without "=".
    const Case cases[] = {
        {{}, true},
        {{"HOME=/h", "LANG=C"}, true},
        {{"HOME=/h", "OMP_WAIT_POLICY=", "LANG=C"}, true},
        {{"OMP_WAIT_POLICY_X=1"}, true},
        {{"OMP_WAIT_POLICY"}, true},
        {{"HOME=/h", "OMP_WAIT_POLICY=active"}, false},
        {{"OMP_WAIT_POLICY=PASSIVE"}, false},
    };
    for (const Case& c : cases) {
        std::vector<char*> environment;
        for (const char* entry : c.environment)
            environment.push_back(const_cast<char*>(entry));
        environment.push_back(nullptr);
        EXPECT_EQ(orquil::OmpWaitPolicyUnchosen(environment.data()), c.unchosen)
            << ::testing::PrintToString(c.environment);
    }
    EXPECT_TRUE(orquil::OmpWaitPolicyUnchosen(nullptr));
}

// Only meaningful in the process RunOwnWaitReport starts.
TEST(OmpWaitPolicy, ReportsOwnWait)
{
    const char* expected = std::getenv("ORQUIL_OMP_WAIT_EXPECTED");
    if (std::getenv("ORQUIL_OMP_WAIT_REPORT") == nullptr || expected == nullptr)
        GTEST_SKIP() << "run from ProgramStartsWithChosenWait";
    // The programs this one starts get the environment as the user gave it.
    const char* given = std::getenv("ORQUIL_OMP_WAIT_GIVEN");
    const char* wait = std::getenv("OMP_WAIT_POLICY");
    if (given == nullptr)
        EXPECT_EQ(wait, nullptr) << wait;
    else
        EXPECT_STREQ(wait, given);
    const std::string spin = OmpSpinShown();
    ASSERT_FALSE(spin.empty());
    // Passive waiting shows as a spin of exactly "0". For an active wait any other value will do,
    // as the figure depends on the runtime.
    if (std::strcmp(expected, "passive") == 0)
        EXPECT_EQ(spin, "0");
    else
        EXPECT_NE(spin, "0");
}

TEST(OmpWaitPolicy, ProgramStartsWithChosenWait)
{
    // Drops a policy set in the environment of the test run, or the unset case would not be unset.
    // The "=" in the prefix keeps variables whose names are merely longer.
    std::vector<std::string> others;
    for (const std::string& entry : EntriesOf(environ))
        if (entry.rfind("OMP_WAIT_POLICY=", 0) != 0)
            others.push_back(entry);
    struct Case {
        const char* given;
        const char* expected;
    };
    // An empty value must lead to passive waiting like an unset one, yet the child must still see
    // it as empty rather than missing.
    const Case cases[] = {{nullptr, "passive"}, {"", "passive"}, {"active", "active"}};
    for (const bool throughLoader : {false, true}) {
        for (const Case& c : cases) {
            std::vector<std::string> entries = others;
            if (c.given != nullptr) {
                entries.push_back(std::string("OMP_WAIT_POLICY=") + c.given);
                entries.push_back(std::string("ORQUIL_OMP_WAIT_GIVEN=") + c.given);
            }
            entries.push_back(std::string("ORQUIL_OMP_WAIT_EXPECTED=") + c.expected);
            EXPECT_EQ(RunOwnWaitReport(entries, throughLoader), 0)
                << (c.given ? c.given : "(unset)") << (throughLoader ? " through the loader" : "");
        }
    }
}
