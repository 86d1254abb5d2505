/*
 * Derives the tick counts and the performance counter from one nanosecond reading, taken from the
 * hook if one is set and from CLOCK_MONOTONIC otherwise. Sleep uses the system clock directly, so
 * a hook does not shorten or lengthen it.
 */
#include "platform/kernel/Timing.h"

#include "platform/base/LastError.h"
#include "platform/base/WinError.h"

#include <atomic>
#include <cerrno>
#include <sched.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr LONGLONG kNanosecondsPerSecond = 1'000'000'000;

std::atomic<orquil::ClockNanoseconds> g_clockHook{nullptr};

LONGLONG MonotonicNanoseconds()
{
    // Loaded once into a local, so a hook cleared meanwhile cannot become null between test and
    // call.
    if (orquil::ClockNanoseconds hook = g_clockHook.load(std::memory_order_acquire))
        return hook();
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<LONGLONG>(now.tv_sec) * kNanosecondsPerSecond + now.tv_nsec;
}

} // namespace

DWORD GetTickCount()
{
    // The cast keeps the low 32 bits: 4294967301 ms reads as 5.
    return static_cast<DWORD>(GetTickCount64());
}

ULONGLONG GetTickCount64()
{
    return static_cast<ULONGLONG>(MonotonicNanoseconds() / 1'000'000);
}

DWORD timeGetTime()
{
    return GetTickCount();
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count)
{
    if (!count) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    count->QuadPart = MonotonicNanoseconds();
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    frequency->QuadPart = kNanosecondsPerSecond;
    return TRUE;
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        ::sched_yield();
        return;
    }
    if (milliseconds == INFINITE) {
        for (;;)
            ::pause();
    }
    // 1500 ms becomes 1 s and 500000000 ns. A signal leaves the unslept rest in `remaining`, and
    // the loop sleeps just that.
    timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1'000'000};
    while (::clock_nanosleep(CLOCK_MONOTONIC, 0, &remaining, &remaining) == EINTR) {
    }
}

void orquil::SetClockHook(ClockNanoseconds clock)
{
    g_clockHook.store(clock, std::memory_order_release);
}
