#pragma once
// Clocks and sleeping under the names the program calls. Every clock here is
// CLOCK_MONOTONIC: it never jumps with the wall clock and counts from boot.

#include "platform/base/WinTypes.h"

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};
static_assert(sizeof(LARGE_INTEGER) == 8);

/// Milliseconds, wrapping after about 49.7 days as on Windows.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
/// The multimedia timer: the same clock as GetTickCount.
DWORD timeGetTime();
/// Nanoseconds; the frequency is always 1 000 000 000.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
/// Sleep(0) yields the processor; INFINITE sleeps for ever.
void Sleep(DWORD milliseconds);

namespace orquil {

/// Replaces the monotonic clock under GetTickCount, timeGetTime and QueryPerformanceCounter with
/// a function answering nanoseconds (tests); null restores the system clock.
using ClockNanoseconds = LONGLONG (*)();
void SetClockHook(ClockNanoseconds clock);

} // namespace orquil
