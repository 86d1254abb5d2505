/*
 * Tests the Win32-style synchronisation calls: critical sections, events, semaphores, mutexes and
 * the waits on them, with the last-error codes they leave behind. State is mostly probed with
 * zero-timeout waits, which answer at once but also consume an auto-reset signal, a semaphore
 * count or a free mutex. The order of the checks is therefore part of each test, and a probe added
 * in between changes what the next one sees. Helper threads play the other owner or waiter and are
 * joined before their results are read.
 */
#include "platform/kernel/Synch.h"

#include "platform/base/LastError.h"
#include "platform/base/WinError.h"
#include "platform/kernel/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

// Generous: only reached when something is broken, never on the path of a passing test.
constexpr DWORD kLongWait = 20000;

// Closes its handle when the scope ends, also when a failed ASSERT returns from the test early. A
// null handle is skipped, so the result of a create call can be wrapped before it is checked.
struct HandleGuard {
    HANDLE handle;
    explicit HandleGuard(HANDLE h) : handle(h) {}
    ~HandleGuard()
    {
        if (handle)
            CloseHandle(handle);
    }
    // Lets a guard be passed straight to the calls under test; the guard keeps ownership.
    operator HANDLE() const { return handle; }
};

TEST(CriticalSection, IsRecursiveAndTryEnterFailsForOtherThreads)
{
    CRITICAL_SECTION section;
    // The spin count only tunes how long a contended enter spins before it blocks, so no check
    // here depends on 4000.
    ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&section, 4000));
    EnterCriticalSection(&section);
    // A second entry by the owner succeeds and raises the depth to two, which is why two leaves
    // follow further down.
    EXPECT_TRUE(TryEnterCriticalSection(&section));
    bool otherGotIt = true;
    // Ownership belongs to a thread, so a refusal can only be seen from another one; the same call
    // made here would succeed as recursion.
    std::thread other([&] {
        otherGotIt = TryEnterCriticalSection(&section);
        if (otherGotIt)
            LeaveCriticalSection(&section);
    });
    other.join();
    EXPECT_FALSE(otherGotIt);
    LeaveCriticalSection(&section);
    LeaveCriticalSection(&section);
    // Runs after both leaves. With one of them missing the section would still be held and this
    // attempt would fail.
    std::thread again([&] {
        otherGotIt = TryEnterCriticalSection(&section);
        if (otherGotIt)
            LeaveCriticalSection(&section);
    });
    again.join();
    EXPECT_TRUE(otherGotIt);
    DeleteCriticalSection(&section);
}

TEST(CriticalSection, ExcludesConcurrentWriters)
{
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    // Not atomic: the section alone keeps increments from being lost, and the joins make the final
    // value visible here. Four threads of 10000 rounds give 40000.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                EnterCriticalSection(&section);
                ++counter;
                LeaveCriticalSection(&section);
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(counter, 40000);
    DeleteCriticalSection(&section);
}

TEST(Event, ManualResetReleasesEveryWaitAndStaysSet)
{
    // Manual reset (TRUE) and not signalled at first (FALSE).
    HandleGuard event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    ASSERT_NE(event.handle, nullptr);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(event, 30), WAIT_TIMEOUT);
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            // A waiter may arrive before or after SetEvent. Both orders pass, since a manual-reset
            // event stays signalled, so the threads need no start-up handshake.
            if (WaitForSingleObject(event, kLongWait) == WAIT_OBJECT_0)
                ++released;
        });
    ASSERT_TRUE(SetEvent(event));
    for (auto& w : waiters)
        w.join();
    EXPECT_EQ(released, 3);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(event));
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST(Event, AutoResetReleasesOneWaitPerSignal)
{
    HandleGuard event(CreateEventW(nullptr, FALSE, TRUE, nullptr));
    // The event starts signalled and resets itself: the first poll takes the signal and the second
    // finds it gone.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);

    // One signal releases exactly one of two waiters, whenever they arrive; the other times out.
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 2; ++i)
        waiters.emplace_back([&] {
            // Short instead of kLongWait, because one of the two waiters is bound to run into the
            // timeout.
            if (WaitForSingleObject(event, 500) == WAIT_OBJECT_0)
                ++released;
        });
    SetEvent(event);
    for (auto& w : waiters)
        w.join();
    EXPECT_EQ(released, 1);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
}

TEST(Event, NamedEventIsSharedWithinTheProcess)
{
    HandleGuard first(CreateEventW(nullptr, TRUE, FALSE, u"Orquil-Test-Event"));
    ASSERT_NE(first.handle, nullptr);
    // Both a new and an already existing object give a valid handle, so the last error is the only
    // thing that tells them apart. It has to be read before another call can change it.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    // Asks for the opposite reset mode and initial state from the first call, so that applying
    // them to the existing event would show.
    HandleGuard second(CreateEventW(nullptr, FALSE, TRUE, u"Orquil-Test-Event"));
    ASSERT_NE(second.handle, nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // The second call opened the first event as it was: manual reset, not signalled.
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_TIMEOUT);
    HandleGuard opened(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"Orquil-Test-Event"));
    ASSERT_NE(opened.handle, nullptr);
    // Three handles now name one event, so a signal through this one must show in the other two.
    // As it is manual reset, the first poll does not take it from the second.
    SetEvent(opened);
    EXPECT_EQ(WaitForSingleObject(first, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);

    EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"Orquil-Test-No-Such-Event"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    // One namespace for all kinds.
    EXPECT_EQ(CreateSemaphoreW(nullptr, 0, 1, u"Orquil-Test-Event"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(Semaphore, CountsUpToItsMaximum)
{
    HandleGuard semaphore(CreateSemaphoreW(nullptr, 1, 2, nullptr));
    ASSERT_NE(semaphore.handle, nullptr);
    LONG previous = -1;
    // The third argument receives the count from before the release: 1 here. The count is then 2,
    // the maximum, so one more release must fail.
    ASSERT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(previous, 1);
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, &previous));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    // A release that would pass the maximum adds nothing.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 3, nullptr));
    // A previous count of 0 shows that the refused release of 3 did not add a part of it, and 0 +
    // 2 just fits the maximum.
    ASSERT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 0);
}

TEST(Semaphore, RejectsBadCounts)
{
    // The maximum must be at least 1 and the initial count between 0 and the maximum. The cases
    // break this by a zero maximum, a negative count, a count above the maximum and a negative
    // maximum.
    struct Case {
        LONG initial, maximum;
    } cases[] = {{0, 0}, {-1, 1}, {2, 1}, {0, -5}};
    for (const Case& c : cases) {
        // Cleared in each round, so that a code left by the previous case cannot satisfy the
        // check.
        SetLastError(0);
        EXPECT_EQ(CreateSemaphoreW(nullptr, c.initial, c.maximum, nullptr), nullptr) << c.initial << "/" << c.maximum;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    }
    HandleGuard semaphore(CreateSemaphoreW(nullptr, 0, 1, nullptr));
    // Releasing nothing is an error of its own, although 0 + 0 would stay within the maximum.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 0, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(Mutex, IsRecursiveAndOwnedByOneThread)
{
    HandleGuard mutex(CreateMutexW(nullptr, TRUE, nullptr));
    ASSERT_NE(mutex.handle, nullptr);
    // The mutex was created already owned by this thread, so this is its second acquisition and
    // two releases are due.
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    // Both results start with values that fail the checks below: 0 equals WAIT_OBJECT_0, and TRUE
    // would be a successful release.
    DWORD otherResult = 0;
    BOOL otherRelease = TRUE;
    std::thread([&] {
        otherResult = WaitForSingleObject(mutex, 20);
        otherRelease = ReleaseMutex(mutex);
    }).join();
    EXPECT_EQ(otherResult, WAIT_TIMEOUT);
    EXPECT_FALSE(otherRelease);
    ASSERT_TRUE(ReleaseMutex(mutex));
    // Still owned once more.
    std::thread([&] { otherResult = WaitForSingleObject(mutex, 0); }).join();
    EXPECT_EQ(otherResult, WAIT_TIMEOUT);
    ASSERT_TRUE(ReleaseMutex(mutex));
    // The two acquisitions are paid back, so this third release comes from a thread that no longer
    // owns the mutex.
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));
}

TEST(Mutex, OwnerThatEndsAbandonsIt)
{
    HandleGuard mutex(CreateMutexW(nullptr, FALSE, nullptr));
    // The helper takes the mutex and ends without releasing it, which is what abandons it.
    std::thread([&] { EXPECT_EQ(WaitForSingleObject(mutex, kLongWait), WAIT_OBJECT_0); }).join();
    EXPECT_EQ(WaitForSingleObject(mutex, kLongWait), WAIT_ABANDONED);
    // The abandoning is reported once; the waiter owns the mutex now.
    ASSERT_TRUE(ReleaseMutex(mutex));
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(ReleaseMutex(mutex));
}

TEST(Wait, AnyAnswersTheLowestSignalledIndexAndConsumesOnlyIt)
{
    HandleGuard first(CreateEventW(nullptr, FALSE, FALSE, nullptr));
    HandleGuard second(CreateEventW(nullptr, FALSE, TRUE, nullptr));
    HandleGuard third(CreateSemaphoreW(nullptr, 1, 1, nullptr));
    // Index 0 is unset while 1 and 2 are ready, so the first wait answers 1 and resets that event.
    // The second then answers 2 and takes the only count, and the third finds nothing ready.
    HANDLE handles[] = {first, second, third};
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
    // The semaphore was not consumed by that wait.
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 2);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_TIMEOUT);

    std::thread setter([&] { SetEvent(first); });
    // Only index 0 can become ready now, either before this wait begins or while it blocks.
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, kLongWait), WAIT_OBJECT_0);
    setter.join();
}

TEST(Wait, AllTakesEveryObjectAtOnceOrNone)
{
    HandleGuard event(CreateEventW(nullptr, FALSE, TRUE, nullptr));
    HandleGuard semaphore(CreateSemaphoreW(nullptr, 0, 1, nullptr));
    HANDLE handles[] = {event, semaphore};
    // The event is set but the semaphore is at 0, so the pair is never complete.
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 20), WAIT_TIMEOUT);
    // The failed wait-all left the auto-reset event set.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_OBJECT_0);
    // The poll above used up the signal, so the event is set again for the second wait-all.
    SetEvent(event);

    std::thread releaser([&] { ReleaseSemaphore(semaphore, 1, nullptr); });
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, kLongWait), WAIT_OBJECT_0);
    releaser.join();
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
}

TEST(Wait, AllReportsAnAbandonedMutex)
{
    HandleGuard event(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    HandleGuard mutex(CreateMutexW(nullptr, FALSE, nullptr));
    // Leaves the mutex abandoned, as the thread ends while it owns it.
    std::thread([&] { WaitForSingleObject(mutex, kLongWait); }).join();
    HANDLE handles[] = {event, mutex};
    // The answer carries the index of the abandoned object: the mutex is at 1. The wait still
    // grants ownership, hence the release below.
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, kLongWait), WAIT_ABANDONED_0 + 1);
    EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(Wait, BadHandlesAndArgumentsFail)
{
    HANDLE closed = CreateEventW(nullptr, TRUE, TRUE, nullptr);
    ASSERT_TRUE(CloseHandle(closed));
    // Created after the close above, so the loop also relies on the closed handle's value not
    // being given to this event.
    HandleGuard good(CreateEventW(nullptr, TRUE, TRUE, nullptr));
    for (HANDLE bad : {HANDLE{}, INVALID_HANDLE_VALUE, closed, reinterpret_cast<HANDLE>(0x12345)}) {
        SetLastError(0);
        EXPECT_EQ(WaitForSingleObject(bad, 0), WAIT_FAILED);
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
        HANDLE pair[] = {good, bad};
        // The good handle at index 0 is signalled and could satisfy a wait for any, yet one bad
        // handle fails the whole call.
        EXPECT_EQ(WaitForMultipleObjects(2, pair, FALSE, 0), WAIT_FAILED);
        EXPECT_FALSE(SetEvent(bad));
        EXPECT_FALSE(ReleaseSemaphore(bad, 1, nullptr));
        EXPECT_FALSE(ReleaseMutex(bad));
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    }
    // A handle of another kind.
    EXPECT_FALSE(ReleaseSemaphore(good, 1, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(ReleaseMutex(good));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

    // The same handle twice is refused when waiting for all and accepted when waiting for any.
    HANDLE twice[] = {good, good};
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForMultipleObjects(0, twice, FALSE, 0), WAIT_FAILED);
    // Must be refused on the count alone, since the array holds just two handles.
    EXPECT_EQ(WaitForMultipleObjects(MAXIMUM_WAIT_OBJECTS + 1, twice, FALSE, 0), WAIT_FAILED);
}

} // namespace
