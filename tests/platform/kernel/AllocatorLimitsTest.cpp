#include "platform/kernel/Process.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <latch>
#include <malloc.h>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Blocks kept where the compiler must assume they are used, so that no allocation is left out.
void* volatile g_kept = nullptr;

/// The allocator's own account of its arenas.
int ArenaCount()
{
    char* text = nullptr;
    std::size_t size = 0;
    FILE* out = ::open_memstream(&text, &size);
    if (!out)
        return -1;
    ::malloc_info(0, out);
    std::fclose(out);
    const std::string info(text, size);
    std::free(text);
    int heaps = 0;
    for (std::size_t at = info.find("<heap nr="); at != std::string::npos; at = info.find("<heap nr=", at + 1))
        ++heaps;
    return heaps;
}

/// More threads than the cap allocating at once, each holding its block until all hold one: a
/// thread of its own arena each unless they are capped. Ends the process with 0 when the arenas
/// stayed within the cap.
[[noreturn]] void AllocateOnThreadsAndExit(bool limited)
{
    if (limited)
        orquil::LimitAllocatorArenas();
    constexpr int kThreads = orquil::kAllocatorArenas + 8;
    std::latch allHold(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&allHold] {
            void* block = std::malloc(256);
            g_kept = block;
            allHold.arrive_and_wait();
            std::free(block);
        });
    for (std::thread& thread : threads)
        thread.join();
    std::_Exit(ArenaCount() <= orquil::kAllocatorArenas ? 0 : 1);
}

/// A large block freed and asked for again, as a picture decoded after the one before: with the
/// allocator's moving threshold the second comes from the heap, where it stays resident when freed.
/// Ends the process with 0 when the second block was a mapping of its own.
[[noreturn]] void AllocateLargeTwiceAndExit(bool limited)
{
    if (limited)
        orquil::LimitAllocatorArenas();
    const std::size_t large = 2 * static_cast<std::size_t>(orquil::kOwnMappingFrom);
    void* first = std::malloc(large);
    g_kept = first;
    std::free(first);
    void* second = std::malloc(large);
    g_kept = second;
    const bool ownMapping = ::mallinfo2().hblkhd >= large;
    std::free(second);
    std::_Exit(ownMapping ? 0 : 1);
}

/// The rows a camera picture's decode holds, made and freed on a worker as a decode of 4000
/// pixels across makes them. Ends the process with 0 when the worker left no free room behind in
/// the allocator's heaps, the rows handed back to the system with the free.
[[noreturn]] void DecodeRowsOnAWorkerAndExit()
{
    orquil::LimitAllocatorArenas();
    constexpr std::size_t kDecodeRows = 760 * 1024;
    const std::size_t freeBefore = ::mallinfo2().fordblks;
    std::thread([] {
        void* rows = std::malloc(kDecodeRows);
        std::memset(rows, 1, kDecodeRows);
        g_kept = rows;
        std::free(rows);
    }).join();
    const std::size_t freeAfter = ::mallinfo2().fordblks;
    std::_Exit(freeAfter < freeBefore + kDecodeRows / 4 ? 0 : 1);
}

/// Small blocks making up some megabytes, freed and made again, as a folder's entries when it is
/// listed a second time. Ends the process with 0 when the second round found its pages resident,
/// none handed back in between.
[[noreturn]] void AllocateSmallTwiceAndExit(bool limited)
{
    if (limited)
        orquil::LimitAllocatorArenas();
    constexpr std::size_t kBlockSize = 1024;
    constexpr std::size_t kBlocks = 24 * 1024;
    static_assert(kBlocks * kBlockSize <= orquil::kKeptFreeHeap * 3ull / 4, "under the room kept");
    static void* blocks[kBlocks];
    const auto round = [] {
        for (void*& block : blocks) {
            block = std::malloc(kBlockSize);
            std::memset(block, 1, kBlockSize);
            g_kept = block;
        }
        for (void* block : blocks)
            std::free(block);
    };
    round();
    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    round();
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    const long pages = static_cast<long>(kBlocks * kBlockSize) / ::sysconf(_SC_PAGESIZE);
    std::_Exit(after.ru_minflt - before.ru_minflt < pages / 8 ? 0 : 1);
}

class AllocatorLimits : public ::testing::Test {
protected:
    // Each case in a fresh process: arenas made by earlier tests' threads would count.
    void SetUp() override
    {
#ifdef ORQUIL_TEST_SANITIZED
        GTEST_SKIP() << "a sanitizer build allocates through its own allocator, which has no arenas or threshold to set";
#endif
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(AllocatorLimits, ThreadsShareTheCappedArenas)
{
    EXPECT_EXIT(AllocateOnThreadsAndExit(true), ::testing::ExitedWithCode(0), "");
    // Without the cap the same threads make more: the check above can fail.
    EXPECT_EXIT(AllocateOnThreadsAndExit(false), ::testing::ExitedWithCode(1), "");
}

TEST_F(AllocatorLimits, ALargeBlockAskedForAgainIsItsOwnMapping)
{
    EXPECT_EXIT(AllocateLargeTwiceAndExit(true), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(AllocateLargeTwiceAndExit(false), ::testing::ExitedWithCode(1), "");
}

TEST_F(AllocatorLimits, AWorkersDecodeRowsLeaveWithTheirFree)
{
    EXPECT_EXIT(DecodeRowsOnAWorkerAndExit(), ::testing::ExitedWithCode(0), "");
}

TEST_F(AllocatorLimits, BlocksFreedAndMadeAgainKeepTheirPages)
{
    EXPECT_EXIT(AllocateSmallTwiceAndExit(true), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(AllocateSmallTwiceAndExit(false), ::testing::ExitedWithCode(1), "");
}

} // namespace
