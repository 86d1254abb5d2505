#pragma once
// Threads under the names the program calls.
//
// Suspending and terminating a thread that is already running is cooperative: Linux
// cannot stop a thread at an arbitrary point without risking the locks it holds.
// SuspendThread always counts; a running thread pauses only when it calls
// orquil::ThreadCheckpoint. TerminateThread ends a thread at once only while it has
// not started (created suspended and never resumed); a running thread is asked to end
// (ThreadCheckpoint answers TRUE from then on) and the call fails with ERROR_BUSY.

#include "platform/base/WinTypes.h"

#include <string>

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);

inline constexpr DWORD CREATE_SUSPENDED = 0x00000004u;
inline constexpr DWORD STACK_SIZE_PARAM_IS_A_RESERVATION = 0x00010000u;
inline constexpr DWORD STILL_ACTIVE = 259;

inline constexpr int THREAD_PRIORITY_IDLE = -15;
inline constexpr int THREAD_PRIORITY_LOWEST = -2;
inline constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
inline constexpr int THREAD_PRIORITY_NORMAL = 0;
inline constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
inline constexpr int THREAD_PRIORITY_HIGHEST = 2;
inline constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;
inline constexpr int THREAD_PRIORITY_ERROR_RETURN = 0x7FFFFFFF;

/// Starts a thread; with CREATE_SUSPENDED nothing of it runs before ResumeThread.
/// The handle is signalled when the thread ends.
HANDLE CreateThread(void* attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE startAddress, LPVOID parameter,
                    DWORD creationFlags, DWORD* threadId);
/// Answers the previous suspend count, or (DWORD)-1 on failure.
DWORD ResumeThread(HANDLE thread);
/// Raises the suspend count (see above); answers the previous count, or (DWORD)-1.
DWORD SuspendThread(HANDLE thread);
/// See above: TRUE only when the thread ended (or had ended) without running further.
BOOL TerminateThread(HANDLE thread, DWORD exitCode);
/// STILL_ACTIVE while the thread runs, then its exit code.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode);

/// The pseudo handle of the calling thread (not closed, valid only on that thread).
HANDLE GetCurrentThread();
DWORD GetCurrentThreadId();
DWORD GetThreadId(HANDLE thread);

/// Best effort: lower priorities raise the nice value (idle is SCHED_IDLE); a raise the
/// user may not make is skipped. Only an unknown level or handle fails.
BOOL SetThreadPriority(HANDLE thread, int priority);
/// The level last set (THREAD_PRIORITY_NORMAL at start).
int GetThreadPriority(HANDLE thread);

/// Names a thread: the whole name is kept, the system sees its first 15 bytes (UTF-8).
HRESULT SetThreadDescription(HANDLE thread, LPCWSTR description);

namespace orquil {

/// The full name given with SetThreadDescription (empty when none); false for a bad handle.
bool GetThreadName(HANDLE thread, std::u16string& name);

/// The cooperative point of a running thread: waits while the thread is suspended and
/// answers TRUE when TerminateThread asked it to end.
BOOL ThreadCheckpoint();

} // namespace orquil
