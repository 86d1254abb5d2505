// The crash filter, in a fresh copy of this program that faults on purpose: the process ends by its
// own signal, soon, and with the prepared text on the standard error output, wherever the fault was.
#include "app/CrashFilter.h"
#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDBJobRecords.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "core/ThreadLib.h"
#include "tests/support/ChildProcesses.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr char16_t kCrashText[] = u"The program met a fault and ends.";

// The role's standard error output goes to descriptor 3, which the test reads.
void PrepareRole()
{
    ::dup2(3, STDERR_FILENO);
    ThreadLib::Initialize(31, 0);
    InstallCrashExceptionFilter(true, kCrashText);
}

int FaultInCallback(void*, const CDBJobStatus&, void*, std::int64_t, int)
{
    std::raise(SIGSEGV);
    return 0;
}

TEST(CrashFilterRole, DISABLED_FaultOnTheMainThread)
{
    PrepareRole();
    ASSERT_EQ(1, InitDatabaseRequestManager(nullptr));
    std::raise(SIGSEGV);
    std::_Exit(0);
}

// A fault on a catalogue worker: stopping the layer joins that very thread.
TEST(CrashFilterRole, DISABLED_FaultOnACatalogueWorker)
{
    PrepareRole();
    ASSERT_EQ(1, InitDatabaseRequestManager(nullptr));
    // Without a translation table the request answers at once, on the worker, through the call-back.
    CDatabaseRequestManager::Global().ConvertDatabaseAsync(new CLocalDatabase(u"/nowhere"), &FaultInCallback,
                                                           nullptr, 3, u"/old", u"", nullptr);
    // The fault on the worker ends this process; nothing here may end it first.
    for (;;)
        ::pause();
}

TEST(CrashFilterTest, AFaultEndsTheProcessByItsSignalWithTheCrashText)
{
#if defined(ORQUIL_TEST_SANITIZED)
    // The sanitizer's own fault handlers stay in place there: the program installs none of its own.
    GTEST_SKIP() << "a sanitized build reports faults through the sanitizer";
#endif
    for (const char* role : {"CrashFilterRole.DISABLED_FaultOnTheMainThread",
                             "CrashFilterRole.DISABLED_FaultOnACatalogueWorker"}) {
        int pipeFds[2];
        ASSERT_EQ(0, ::pipe2(pipeFds, O_CLOEXEC));
        orquil::test::SelfRole self;
        self.test = role;
        self.reportFd = pipeFds[1];
        const auto started = std::chrono::steady_clock::now();
        const pid_t pid = orquil::test::StartSelfRole(self);
        ::close(pipeFds[1]);
        ASSERT_GT(pid, 0) << role;
        const int code = orquil::test::WaitForExit(pid, std::chrono::seconds(20));
        const auto took = std::chrono::steady_clock::now() - started;
        std::string output;
        char buffer[512];
        for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            output.append(buffer, std::size_t(got));
        ::close(pipeFds[0]);
        EXPECT_EQ(code, 128 + SIGSEGV) << role << "\n" << output;
        EXPECT_NE(output.find("The program met a fault and ends."), std::string::npos) << role << "\n" << output;
        EXPECT_LT(took, std::chrono::seconds(10)) << role;
    }
}

} // namespace
