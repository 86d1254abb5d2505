#include "platform/base/OmpWaitPolicy.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// Runs this test program's ReportsOwnWait in a fresh process whose environment is the given one.
int RunOwnWaitReport(std::vector<std::string> entries)
{
    entries.push_back("ORQUIL_OMP_WAIT_REPORT=1");
    std::vector<char*> environment;
    for (std::string& entry : entries)
        environment.push_back(entry.data());
    environment.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=OmpWaitPolicy.ReportsOwnWait";
    char* argv[] = {self.data(), filter.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environment.data()) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

} // namespace

TEST(OmpWaitPolicy, AsksForSleepingWaitUnlessUserChose)
{
    struct Case {
        std::vector<const char*> environment;
        bool unchosen;
        std::vector<std::string> chosen;
    };
    const Case cases[] = {
        {{}, true, {"OMP_WAIT_POLICY=passive"}},
        {{"HOME=/h", "LANG=C"}, true, {"HOME=/h", "LANG=C", "OMP_WAIT_POLICY=passive"}},
        {{"HOME=/h", "OMP_WAIT_POLICY=", "LANG=C"}, true, {"HOME=/h", "LANG=C", "OMP_WAIT_POLICY=passive"}},
        {{"OMP_WAIT_POLICY_X=1"}, true, {"OMP_WAIT_POLICY_X=1", "OMP_WAIT_POLICY=passive"}},
        {{"HOME=/h", "OMP_WAIT_POLICY=active"}, false, {}},
        {{"OMP_WAIT_POLICY=PASSIVE"}, false, {}},
    };
    for (const Case& c : cases) {
        std::vector<char*> environment;
        for (const char* entry : c.environment)
            environment.push_back(const_cast<char*>(entry));
        environment.push_back(nullptr);
        const std::string shown = ::testing::PrintToString(c.environment);
        EXPECT_EQ(orquil::OmpWaitPolicyUnchosen(environment.data()), c.unchosen) << shown;
        if (!c.unchosen)
            continue;
        char** chosen = orquil::WithPassiveOmpWaitPolicy(environment.data());
        ASSERT_NE(chosen, nullptr);
        EXPECT_EQ(EntriesOf(chosen), c.chosen) << shown;
        std::free(chosen);
    }
    EXPECT_TRUE(orquil::OmpWaitPolicyUnchosen(nullptr));
}

// Only meaningful in the process RunOwnWaitReport starts.
TEST(OmpWaitPolicy, ReportsOwnWait)
{
    const char* expected = std::getenv("ORQUIL_OMP_WAIT_EXPECTED");
    if (std::getenv("ORQUIL_OMP_WAIT_REPORT") == nullptr || expected == nullptr)
        GTEST_SKIP() << "run from ProgramStartsWithChosenWait";
    const char* wait = std::getenv("OMP_WAIT_POLICY");
    ASSERT_NE(wait, nullptr);
    EXPECT_STREQ(wait, expected);
}

TEST(OmpWaitPolicy, ProgramStartsWithChosenWait)
{
    std::vector<std::string> others;
    for (const std::string& entry : EntriesOf(environ))
        if (entry.rfind("OMP_WAIT_POLICY=", 0) != 0)
            others.push_back(entry);
    struct Case {
        const char* given;
        const char* expected;
    };
    const Case cases[] = {{nullptr, "passive"}, {"OMP_WAIT_POLICY=", "passive"}, {"OMP_WAIT_POLICY=active", "active"}};
    for (const Case& c : cases) {
        std::vector<std::string> entries = others;
        if (c.given != nullptr)
            entries.push_back(c.given);
        entries.push_back(std::string("ORQUIL_OMP_WAIT_EXPECTED=") + c.expected);
        EXPECT_EQ(RunOwnWaitReport(entries), 0) << (c.given ? c.given : "(unset)");
    }
}
