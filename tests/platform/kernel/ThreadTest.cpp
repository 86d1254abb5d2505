/*
 * Tests the Win32-style thread calls (creation, suspend counts, termination, names, priorities,
 * ids) and then the clocks and Sleep. A test hands a probe to a worker as its parameter, the
 * worker records what it sees from inside the thread, and the test compares that with what the
 * calls report outside. Probes live on the test's stack, so a worker has to end before its test
 * returns. A running worker meets suspend and terminate requests at ThreadCheckpoint, and an event
 * keeps it short of that point until the request is made.
 */
#include "platform/kernel/Thread.h"

#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"
#include "platform/kernel/Synch.h"
#include "platform/kernel/Timing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

// In milliseconds, and a bound for waits that should succeed; waits that are meant to time out use
// 50 or 100.
constexpr DWORD kLongWait = 20000;

// Shared between a worker and its test. The atomics may be read while the worker can still run;
// systemName and terminateSeen are plain fields, to be read only after a wait on the thread has
// succeeded.
struct Probe {
    std::atomic<bool> ran{false};
    std::atomic<DWORD> seenId{0};
    HANDLE go = nullptr;
    char systemName[32] = {};
    BOOL terminateSeen = FALSE;
};

// The exit code 42 can be told apart from 0 and from STILL_ACTIVE.
DWORD MarkRan(LPVOID parameter)
{
    auto* probe = static_cast<Probe*>(parameter);
    // Stored before the flag, so whoever sees ran as true also finds the id.
    probe->seenId = GetCurrentThreadId();
    probe->ran = true;
    return 42;
}

// Reads the name as the system holds it, which can be shorter than the one given to
// SetThreadDescription.
DWORD ReadOwnName(LPVOID parameter)
{
    auto* probe = static_cast<Probe*>(parameter);
    ::pthread_getname_np(::pthread_self(), probe->systemName, sizeof probe->systemName);
    return 0;
}

// Waits for the go event, then reaches its cooperative point.
DWORD CooperativeWorker(LPVOID parameter)
{
    auto* probe = static_cast<Probe*>(parameter);
    WaitForSingleObject(probe->go, kLongWait);
    // A pending suspend holds the thread inside this call and a pending terminate makes it return
    // true. The flag below is set afterwards, so ran staying false shows that the thread has not
    // got past this point.
    probe->terminateSeen = orquil::ThreadCheckpoint();
    probe->ran = true;
    return probe->terminateSeen ? 7 : 0;
}

TEST(Thread, NothingRunsBeforeResume)
{
    Probe probe;
    DWORD id = 0;
    // Created with a suspend count of 1, so the id must be known before any code of the thread has
    // run.
    HANDLE thread = CreateThread(nullptr, 0, MarkRan, &probe, CREATE_SUSPENDED, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_NE(id, 0u);
    EXPECT_EQ(GetThreadId(thread), id);
    EXPECT_EQ(WaitForSingleObject(thread, 100), WAIT_TIMEOUT);
    EXPECT_FALSE(probe.ran);
    DWORD code = 0;
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);

    // Counts: one more suspend needs one more resume.
    EXPECT_EQ(SuspendThread(thread), 1u);
    // Both calls return the count from before the change. Suspending went from 1 to 2 and gave 1;
    // this resume goes from 2 to 1, gives 2 and starts nothing. The next one goes from 1 to 0,
    // gives 1 and lets the thread run.
    EXPECT_EQ(ResumeThread(thread), 2u);
    EXPECT_EQ(WaitForSingleObject(thread, 50), WAIT_TIMEOUT);
    EXPECT_FALSE(probe.ran);
    EXPECT_EQ(ResumeThread(thread), 1u);

    EXPECT_EQ(WaitForSingleObject(thread, kLongWait), WAIT_OBJECT_0);
    EXPECT_TRUE(probe.ran);
    EXPECT_EQ(probe.seenId, id);
    ASSERT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    // Resuming an ended thread is no error: it reports a count of 0, where a bad handle gives -1.
    EXPECT_EQ(ResumeThread(thread), 0u);
    EXPECT_TRUE(CloseHandle(thread));
}

TEST(Thread, WaitAllOnSeveralThreads)
{
    Probe probes[3];
    HANDLE threads[3];
    // Starts at once with a requested stack of 64 KiB; the null last argument means that the id is
    // not wanted.
    for (int i = 0; i < 3; ++i)
        threads[i] = CreateThread(nullptr, 64 * 1024, MarkRan, &probes[i], 0, nullptr);
    EXPECT_EQ(WaitForMultipleObjects(3, threads, TRUE, kLongWait), WAIT_OBJECT_0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(probes[i].ran);
        CloseHandle(threads[i]);
    }
}

TEST(Thread, TerminateEndsOnlyAThreadThatHasNotStarted)
{
    Probe waiting;
    HANDLE thread = CreateThread(nullptr, 0, MarkRan, &waiting, CREATE_SUSPENDED, nullptr);
    // The thread is still held at its creation, so it can be ended without running: its handle
    // becomes signalled and the given 5 is its exit code.
    ASSERT_TRUE(TerminateThread(thread, 5));
    EXPECT_EQ(WaitForSingleObject(thread, kLongWait), WAIT_OBJECT_0);
    DWORD code = 0;
    GetExitCodeThread(thread, &code);
    EXPECT_EQ(code, 5u);
    // Resuming it now must not start it.
    ResumeThread(thread);
    CloseHandle(thread);
    EXPECT_FALSE(waiting.ran);

    Probe running;
    running.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    thread = CreateThread(nullptr, 0, CooperativeWorker, &running, 0, nullptr);
    SetLastError(0);
    // The go event is still unset, so the worker cannot have finished yet. The call fails as busy,
    // but the request stays and the worker finds it at its checkpoint.
    EXPECT_FALSE(TerminateThread(thread, 5));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUSY));
    SetEvent(running.go);
    EXPECT_EQ(WaitForSingleObject(thread, kLongWait), WAIT_OBJECT_0);
    EXPECT_TRUE(running.terminateSeen);
    GetExitCodeThread(thread, &code);
    // The worker's own return value, not the 5 passed to the refused call.
    EXPECT_EQ(code, 7u);
    CloseHandle(thread);
    CloseHandle(running.go);
}

TEST(Thread, SuspendingARunningThreadHoldsItAtItsCheckpoint)
{
    Probe probe;
    probe.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, CooperativeWorker, &probe, 0, nullptr);
    // Has to come before SetEvent, or the worker could pass its checkpoint before the suspend
    // reaches it. The previous count of a running thread is 0.
    EXPECT_EQ(SuspendThread(thread), 0u);
    SetEvent(probe.go);
    EXPECT_EQ(WaitForSingleObject(thread, 100), WAIT_TIMEOUT);
    EXPECT_FALSE(probe.ran);
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, kLongWait), WAIT_OBJECT_0);
    EXPECT_TRUE(probe.ran);
    // A suspend and resume must not look like a request to end.
    EXPECT_FALSE(probe.terminateSeen);
    CloseHandle(thread);
    CloseHandle(probe.go);
}

TEST(Thread, NameIsKeptWholeAndCutForTheSystem)
{
    // 14 ASCII bytes and a two-byte character across the 15-byte limit.
    const std::u16string name = u"Service::Front\u00e9Desk_MultiStaticPool_ThreadFunc";
    Probe probe;
    // Suspended, so that the name is in place before the worker reads it.
    HANDLE thread = CreateThread(nullptr, 0, ReadOwnName, &probe, CREATE_SUSPENDED, nullptr);
    ASSERT_EQ(SetThreadDescription(thread, name.c_str()), S_OK);
    ResumeThread(thread);
    WaitForSingleObject(thread, kLongWait);
    // The accented letter takes two bytes in UTF-8, and 14 + 2 = 16 is over the limit. It is
    // dropped whole, not cut in half.
    EXPECT_STREQ(probe.systemName, "Service::Front");
    std::u16string kept;
    ASSERT_TRUE(orquil::GetThreadName(thread, kept));
    EXPECT_EQ(kept, name);
    // An ended thread keeps its name in the record.
    EXPECT_EQ(SetThreadDescription(thread, u"after"), S_OK);
    ASSERT_TRUE(orquil::GetThreadName(thread, kept));
    EXPECT_EQ(kept, u"after");
    CloseHandle(thread);

    // A thread that CreateThread did not make can be named through GetCurrentThread as well, both
    // for the system and in the record.
    std::thread([&] {
        EXPECT_EQ(SetThreadDescription(GetCurrentThread(), u"foreign"), S_OK);
        char system[32] = {};
        ::pthread_getname_np(::pthread_self(), system, sizeof system);
        EXPECT_STREQ(system, "foreign");
        EXPECT_TRUE(orquil::GetThreadName(GetCurrentThread(), kept));
    }).join();
    EXPECT_EQ(kept, u"foreign");
}

// Reports its own scheduling as it starts, then waits for the go event.
struct PriorityProbe {
    std::atomic<pid_t> kernelTid{0};
    std::atomic<int> niceAtStart{0};
    HANDLE go = nullptr;
};

DWORD ReportPriority(LPVOID parameter)
{
    auto* probe = static_cast<PriorityProbe*>(parameter);
    errno = 0;
    // On Linux nice values belong to threads, and an id of 0 means the calling one.
    probe->niceAtStart = ::getpriority(PRIO_PROCESS, 0);
    // Stored last: the test spins until this is nonzero and then reads niceAtStart.
    probe->kernelTid = static_cast<pid_t>(::gettid());
    WaitForSingleObject(probe->go, kLongWait);
    return 0;
}

TEST(Thread, PriorityIsBestEffortAndRejectsUnknownLevels)
{
    PriorityProbe probe;
    probe.go = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, ReportPriority, &probe, CREATE_SUSPENDED, nullptr);
    SetLastError(0);
    // An unknown level is refused and leaves the priority as it was, which the next checks
    // confirm.
    EXPECT_FALSE(SetThreadPriority(thread, 5));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_NORMAL);

    errno = 0;
    int processNice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
    // Set before the thread has run at all: it starts with it.
    ASSERT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_LOWEST));
    EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_LOWEST);
    ResumeThread(thread);
    // After reporting, the worker stays in its wait for the go event, so its kernel id remains
    // valid for the scheduler queries below.
    while (probe.kernelTid == 0)
        std::this_thread::yield();
    // The lowest level is 8 nice steps weaker than the process, capped at 19. A process at 0 gives
    // 8, one at 15 gives 19 instead of 23.
    EXPECT_EQ(probe.niceAtStart, std::min(processNice + 8, 19));

    // Set while it runs.
    const pid_t tid = probe.kernelTid;
    ASSERT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_IDLE));
    EXPECT_EQ(::sched_getscheduler(tid), SCHED_IDLE);
    // Raising may be refused by the system; the call still succeeds.
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_HIGHEST));
    // Even if a stronger nice value is refused, the thread must have left the idle policy.
    EXPECT_NE(::sched_getscheduler(tid), SCHED_IDLE);
    EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_ABOVE_NORMAL));

    SetEvent(probe.go);
    WaitForSingleObject(thread, kLongWait);
    CloseHandle(thread);
    CloseHandle(probe.go);
}

TEST(Thread, AThreadMadeHereHasItsIdBeforeItRunsAndNoOtherThreadHasIt)
{
    // Ids given at creation lie above every id the system gives, so a thread made elsewhere
    // (std::thread, the C library's) never shares one.
    Probe first;
    Probe second;
    DWORD ids[2] = {};
    // Both are created suspended, so the ids are compared while neither thread has run and both
    // exist.
    HANDLE threads[2] = {CreateThread(nullptr, 0, MarkRan, &first, CREATE_SUSPENDED, &ids[0]),
                         CreateThread(nullptr, 0, MarkRan, &second, CREATE_SUSPENDED, &ids[1])};
    EXPECT_NE(ids[0], ids[1]);
    DWORD foreign = 0;
    std::thread([&foreign] { foreign = GetCurrentThreadId(); }).join();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(GetThreadId(threads[i]), ids[i]);
        EXPECT_NE(ids[i], foreign);
        EXPECT_NE(ids[i], GetCurrentThreadId());
        ResumeThread(threads[i]);
    }
    EXPECT_EQ(WaitForMultipleObjects(2, threads, TRUE, kLongWait), WAIT_OBJECT_0);
    // The id seen inside the thread must be the one handed out at its creation.
    EXPECT_EQ(first.seenId, ids[0]);
    EXPECT_EQ(second.seenId, ids[1]);
    for (HANDLE thread : threads)
        CloseHandle(thread);
}

TEST(Thread, BadHandlesFail)
{
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Null, the invalid value, and a live handle of an object that is not a thread.
    for (HANDLE bad : {HANDLE{}, INVALID_HANDLE_VALUE, event}) {
        SetLastError(0);
        // Failure is -1 because 0 is a valid previous suspend count.
        EXPECT_EQ(ResumeThread(bad), static_cast<DWORD>(-1));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        EXPECT_EQ(SuspendThread(bad), static_cast<DWORD>(-1));
        DWORD code = 0;
        EXPECT_FALSE(GetExitCodeThread(bad, &code));
        EXPECT_FALSE(TerminateThread(bad, 0));
        EXPECT_FALSE(SetThreadPriority(bad, 0));
        EXPECT_NE(SetThreadDescription(bad, u"x"), S_OK);
    }
    CloseHandle(event);
    EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Timing, ClocksAreMonotonicAndSleepWaitsAtLeastItsTime)
{
    LARGE_INTEGER frequency{}, before{}, after{};
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    // One tick is a nanosecond, so the 20 ms sleep below must span at least 20,000,000 ticks.
    EXPECT_EQ(frequency.QuadPart, 1'000'000'000);
    ASSERT_TRUE(QueryPerformanceCounter(&before));
    ULONGLONG ticksBefore = GetTickCount64();
    Sleep(20);
    ASSERT_TRUE(QueryPerformanceCounter(&after));
    EXPECT_GE(after.QuadPart - before.QuadPart, 20'000'000);
    // One less than the sleep, leaving slack for a clock that counts whole milliseconds.
    EXPECT_GE(GetTickCount64() - ticksBefore, 19u);
    // The 32-bit count should equal the low half of the 64-bit one; the cast keeps this true after
    // the shorter count has wrapped.
    EXPECT_EQ(static_cast<DWORD>(GetTickCount64()) - GetTickCount(), 0u);
    EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

} // namespace
