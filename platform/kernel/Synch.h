#pragma once
// Synchronisation objects under the names the program calls: critical sections,
// events, semaphores, mutexes and the waits on them.
//
// Every call reports failure by its result and SetLastError, never by an exception.
// A handle that is null, INVALID_HANDLE_VALUE, closed or of the wrong kind gives
// ERROR_INVALID_HANDLE. Named events are shared within the process; named mutexes and
// semaphores are shared with other processes of the same user and ORQUIL_HOME through
// the runtime folder (see docs/platform-kernel.md).

#include "platform/base/WinTypes.h"

#include <pthread.h>

// Access rights are accepted for the calls' sake; objects are always fully accessible
// to the user who made them.
inline constexpr DWORD SYNCHRONIZE = 0x00100000u;
inline constexpr DWORD EVENT_MODIFY_STATE = 0x0002u;
inline constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003u;
inline constexpr DWORD MUTEX_MODIFY_STATE = 0x0001u;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001u;
inline constexpr DWORD SEMAPHORE_MODIFY_STATE = 0x0002u;
inline constexpr DWORD SEMAPHORE_ALL_ACCESS = 0x001F0003u;

inline constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
inline constexpr DWORD WAIT_ABANDONED_0 = WAIT_ABANDONED;

/// A recursive lock owned by one thread at a time. Initialise before use, delete after.
struct CRITICAL_SECTION {
    pthread_mutex_t Mutex;
    DWORD SpinCount;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
/// The spin count is kept but not used: the system lock spins on its own.
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
void EnterCriticalSection(LPCRITICAL_SECTION section);
/// TRUE when the section was free or already owned by the caller (then entered once more).
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

/// Closes a handle of any kernel object; the object lives on while other handles or waits use it.
BOOL CloseHandle(HANDLE handle);

/// An event; a named one that exists already is opened (ERROR_ALREADY_EXISTS, its state unchanged).
HANDLE CreateEventW(void* attributes, BOOL manualReset, BOOL initialState, LPCWSTR name);
HANDLE OpenEventW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

/// A counting semaphore; a name shares it with other processes.
HANDLE CreateSemaphoreW(void* attributes, LONG initialCount, LONG maximumCount, LPCWSTR name);
HANDLE OpenSemaphoreW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
/// Adds releaseCount; fails with ERROR_TOO_MANY_POSTS, the count unchanged, when that passes the maximum.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount);

/// A mutex owned recursively by one thread; a name shares it with other processes
/// (ERROR_ALREADY_EXISTS when another process or an earlier call made it).
HANDLE CreateMutexW(void* attributes, BOOL initialOwner, LPCWSTR name);
/// Opens a named mutex that some process holds open; ERROR_FILE_NOT_FOUND when none does.
HANDLE OpenMutexW(DWORD desiredAccess, BOOL inheritHandle, LPCWSTR name);
/// ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

/// WAIT_OBJECT_0, WAIT_ABANDONED (a mutex whose owner ended), WAIT_TIMEOUT or WAIT_FAILED.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
/// Wait-any answers the lowest signalled index; wait-all takes every object at once or none.
/// Auto-reset events and semaphores are consumed only by the wait that succeeds.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
