// The homes the test entry point gives each test: what a run of a test program leaves in the
// temporary folder, however its tests and the copies they start end.
#include "tests/support/ChildProcesses.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace orquil::test;

namespace {

constexpr char kHomesRoleVariable[] = "ORQUIL_TEST_HOMES_ROLE";

bool InHomesRole()
{
    return std::getenv(kHomesRoleVariable) != nullptr;
}

// Runs the tests named by filter in a copy of this program whose temporary folder is temp; its exit
// code, or 128 + signal. startedByTest false: the copy runs as a test program on its own does.
int RunHomesCopy(const std::string& filter, const fs::path& temp, bool startedByTest)
{
    SelfRole role{filter,
                  {"TMPDIR=", std::string(kHomesRoleVariable) + "="},
                  {"TMPDIR=" + temp.string(), std::string(kHomesRoleVariable) + "=1"}};
    if (!startedByTest)
        role.dropVariables.push_back("ORQUIL_TEST_STARTING_HOME=");
    const pid_t pid = StartSelfRole(role);
    return pid > 0 ? WaitForExit(pid) : -1;
}

std::string Listing(const fs::path& folder)
{
    std::string names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names += entry.path().lexically_relative(folder).string() + " ";
    return names;
}

fs::path g_keptHome;

} // namespace

// The copies' roles. The first keeps its home's path; the second writes there once that home is
// gone, as a library that holds on to the first settings folder it found does.
TEST(TestHomesChild, DISABLED_KeepHome)
{
    if (!InHomesRole())
        GTEST_SKIP() << "runs only in a copy started by the home tests";
    g_keptHome = TestHome();
}

TEST(TestHomesChild, DISABLED_WriteIntoFinishedHome)
{
    if (!InHomesRole())
        GTEST_SKIP() << "runs only in a copy started by the home tests";
    ASSERT_FALSE(g_keptHome.empty());
    ASSERT_FALSE(fs::exists(g_keptHome));
    fs::create_directories(g_keptHome / "xdg-config");
    std::ofstream(g_keptHome / "xdg-config" / "Late.conf") << "[Dialog]\n";
}

TEST(TestHomesChild, DISABLED_EndAtOnce)
{
    if (!InHomesRole())
        GTEST_SKIP() << "runs only in a copy started by the home tests";
    std::fflush(nullptr);
    ::_exit(0);
}

TEST(TestHomes, ARunLeavesNothingEvenWhereAFinishedTestsHomeIsWrittenAgain)
{
    const ScopedTempDir temp;
    ASSERT_EQ(RunHomesCopy("TestHomesChild.DISABLED_KeepHome:TestHomesChild.DISABLED_WriteIntoFinishedHome",
                           temp.path(), false),
              0);
    EXPECT_EQ(Listing(temp.path()), "");
}

TEST(TestHomes, ACopyThatEndsAtOnceLeavesItsHomesToTheTestThatStartedIt)
{
    const ScopedTempDir temp;
    ASSERT_EQ(RunHomesCopy("TestHomesChild.DISABLED_EndAtOnce", temp.path(), true), 0);
    EXPECT_EQ(Listing(temp.path()), "");
    // What the copy made lies in this test's home, which goes when the test ends.
    int made = 0;
    for (const auto& entry : fs::directory_iterator(TestHome()))
        made += entry.path().filename().string().starts_with("orquil-test-") ? 1 : 0;
    EXPECT_EQ(made, 1);
}

TEST(TestHomes, AForkedChildThatExitsLeavesItsParentsFoldersAlone)
{
    // exit() runs the destructors of statics in the child, the folder all test homes lie in among them.
    EXPECT_EQ(RunInChild([] {
                  std::exit(0);
                  return 1;
              }),
              0);
    EXPECT_TRUE(fs::is_directory(TestHome()));
}
