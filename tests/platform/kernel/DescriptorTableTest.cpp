// The table of open files grown once at start-up: later opens, on several threads, find it large
// enough; no descriptor is left behind, and a low open-file limit is kept to.

#include "platform/kernel/Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

/// The slots of the process's table of open files, as the kernel reports them.
int TableSlots()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("FDSize:", 0) == 0)
            return std::atoi(line.c_str() + 7);
    return -1;
}

std::set<int> OpenDescriptors()
{
    std::set<int> open;
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return open;
    const int own = ::dirfd(folder);
    while (const dirent* item = ::readdir(folder)) {
        if (item->d_name[0] != '.' && std::atoi(item->d_name) != own)
            open.insert(std::atoi(item->d_name));
    }
    ::closedir(folder);
    return open;
}

/// Under the open-file limit given (0: as it is), reserves the table or not, then opens `opened`
/// files on four threads at once, as a catalogue connection beside the window's threads. Ends
/// the process with 0 when the table had every slot needed before the opens, no descriptor of
/// the reservation was left open, and the table was grown no further than the limit needs.
[[noreturn]] void OpenOnThreadsAndExit(bool reserve, rlim_t limit, int opened)
{
    rlimit saved{};
    if (::getrlimit(RLIMIT_NOFILE, &saved) != 0)
        std::_Exit(3);
    if (limit != 0) {
        rlimit low = saved;
        low.rlim_cur = limit;
        if (::setrlimit(RLIMIT_NOFILE, &low) != 0)
            std::_Exit(3);
    }
    const std::set<int> before = OpenDescriptors();
    const int startSlots = TableSlots();
    if (reserve)
        orquil::ReserveDescriptorTable();
    if (OpenDescriptors() != before)
        std::_Exit(2);
    const int reserved = TableSlots();
    std::vector<std::vector<int>> made(4);
    std::vector<std::thread> threads;
    for (std::vector<int>& mine : made)
        threads.emplace_back([&mine, opened] {
            for (int i = 0; i < opened / 4; ++i)
                if (const int fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC); fd >= 0)
                    mine.push_back(fd);
        });
    for (std::thread& thread : threads)
        thread.join();
    const int after = TableSlots();
    for (const std::vector<int>& mine : made)
        for (const int fd : mine)
            ::close(fd);
    // The kernel sizes the table in powers of two.
    rlim_t bound = 1;
    while (bound < (limit != 0 ? limit : saved.rlim_cur))
        bound *= 2;
    if (reserved < 0 || static_cast<rlim_t>(reserved) > std::max(bound, static_cast<rlim_t>(startSlots)))
        std::_Exit(4);
    std::_Exit(after == reserved ? 0 : 1);
}

class DescriptorTable : public ::testing::Test {
protected:
    // Each case in a fresh process: a table grown by an earlier case never shrinks.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(DescriptorTable, OpensOnSeveralThreadsAfterTheReservationFindTheTableLargeEnough)
{
    EXPECT_EXIT(OpenOnThreadsAndExit(true, 0, 600), ::testing::ExitedWithCode(0), "");
    // Without it the same opens grow the table: the check above can fail.
    EXPECT_EXIT(OpenOnThreadsAndExit(false, 0, 600), ::testing::ExitedWithCode(1), "");
}

TEST_F(DescriptorTable, ALowOpenFileLimitIsKeptTo)
{
    struct Case {
        const char* what;
        rlim_t limit;
        int opened;
    };
    const Case cases[] = {
        {"a limit below the reservation: the table reaches the limit", 200, 150},
        {"a limit below the table's first size: the table stays as it is", 40, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EXIT(OpenOnThreadsAndExit(true, c.limit, c.opened), ::testing::ExitedWithCode(0), "");
    }
}

} // namespace
