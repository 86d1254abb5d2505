/*
 * Runs each thread made by CreateThread as a detached pthread whose state lives in a ThreadObject
 * shared by its handles and the thread itself. CreateThread passes a reference to ThreadStart,
 * which publishes the kernel id, applies a waiting priority, holds at the start gate, calls the
 * start routine and marks the record ended. The other calls turn a handle into that record and
 * work on it under StateLock. Suspend counts and termination requests take effect when the thread
 * looks at them, at the gate or in ThreadCheckpoint. A thread made elsewhere gets its record when
 * it first asks for one.
 */
#include "platform/kernel/Thread.h"

#include "platform/base/LastError.h"
#include "platform/base/Text.h"
#include "platform/base/WinError.h"
#include "platform/kernel/KernelObject.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utility>

namespace orquil::kernel {

class ThreadObject : public KernelObject {
public:
    ThreadObject() : KernelObject(ObjectKind::Thread) {}

    bool CanAcquire(const ThreadContext&) const override { return ended; }
    // Taking it changes nothing: an ended thread stays signalled, so every later wait succeeds
    // too.
    Acquired TryAcquire(ThreadContext&) override { return ended ? Acquired::Yes : Acquired::No; }

    // All fields are guarded by StateLock().
    DWORD tid = 0;
    pthread_t thread{};
    // The system's own id, for the scheduler calls; a created thread learns it once it runs.
    pid_t kernelTid = 0;
    bool kernelTidKnown = false;
    // Set when a priority is chosen before kernelTid is known; ThreadStart clears it as it applies
    // the level.
    bool priorityPending = false;
    bool ended = false;
    // True once the thread has passed the start gate; from then on TerminateThread can only ask it
    // to end.
    bool started = false;
    DWORD exitCode = STILL_ACTIVE;
    DWORD suspendCount = 0;
    bool terminateRequested = false;
    std::u16string name;
    int priority = THREAD_PRIORITY_NORMAL;
    LPTHREAD_START_ROUTINE startAddress = nullptr;
    LPVOID parameter = nullptr;
    // Creator and start gate wait here.
    std::condition_variable changed;
};

namespace {

// A created thread finds the record ThreadStart stored; for another thread it is built here from
// that thread's own ids. StateLock is taken inside and is a plain std::mutex, as the waits on
// `changed` require, so the caller must not hold it already.
std::shared_ptr<ThreadObject> CurrentThreadRecord()
{
    ThreadContext& self = CurrentThread();
    std::lock_guard lock(StateLock());
    if (!self.record) {
        auto record = std::make_shared<ThreadObject>();
        record->tid = self.tid;
        record->thread = ::pthread_self();
        record->kernelTid = static_cast<pid_t>(::gettid());
        record->kernelTidKnown = true;
        record->started = true;
        self.record = std::move(record);
    }
    return self.record;
}

} // namespace

std::shared_ptr<KernelObject> CurrentThreadObject()
{
    return CurrentThreadRecord();
}

// The caller holds StateLock. The first end wins: a second call returns early and cannot replace
// an exit code that has already been read.
void EndThreadRecord(ThreadObject& record, DWORD exitCode)
{
    if (record.ended)
        return;
    record.ended = true;
    record.exitCode = exitCode;
    record.WakeWaiters();
    record.changed.notify_all();
}

} // namespace orquil::kernel

using orquil::kernel::ObjectKind;
using orquil::kernel::StateLock;
using orquil::kernel::ThreadObject;

namespace {

// The static cast relies on the kind passed to LookupHandle. Callers treat null as failure and set
// no error of their own.
std::shared_ptr<ThreadObject> LookupThread(HANDLE thread)
{
    return std::static_pointer_cast<ThreadObject>(orquil::kernel::LookupHandle(thread, ObjectKind::Thread));
}

void ApplyPriority(pid_t tid, int priority);

// Ids of the threads made here, given at creation so that the creator need not wait for the
// thread to run. They lie above every id the system gives (at most 2^22), so they never meet
// the id of a thread made elsewhere.
DWORD NextCreatedThreadId()
{
    static std::atomic<DWORD> next{0x40000000u};
    // Relaxed order is enough: only the uniqueness of the number matters, and no other data is
    // published through the counter.
    return next.fetch_add(1, std::memory_order_relaxed);
}

void* ThreadStart(void* argument)
{
    // Takes over the reference and frees the holder CreateThread allocated. The local record now
    // keeps the object alive even if every handle is closed.
    std::shared_ptr<ThreadObject> record(std::move(*static_cast<std::shared_ptr<ThreadObject>*>(argument)));
    delete static_cast<std::shared_ptr<ThreadObject>*>(argument);

    orquil::kernel::ThreadContext& self = orquil::kernel::CurrentThread();
    std::unique_lock lock(StateLock());
    // The id given at creation replaces the thread's own, so GetCurrentThreadId agrees with what
    // the creator received.
    self.tid = record->tid;
    self.record = record;
    record->kernelTid = static_cast<pid_t>(::gettid());
    record->kernelTidKnown = true;
    // SetThreadPriority tests kernelTidKnown under the same lock, so a level is either left
    // pending before this point or applied directly after it; none is lost between.
    if (std::exchange(record->priorityPending, false))
        ApplyPriority(record->kernelTid, record->priority);
    // The start gate: nothing of the thread's own code runs before it is resumed.
    record->changed.wait(lock, [&] { return record->suspendCount == 0 || record->terminateRequested; });
    // Tests ended, not terminateRequested: a thread made to run but not yet scheduled may carry a
    // request that was answered with ERROR_BUSY. It must still run, and learns of the request from
    // ThreadCheckpoint.
    if (record->ended)
        return nullptr; // terminated before it started
    record->started = true;
    // The start routine must run unlocked, since most calls here take StateLock themselves.
    lock.unlock();

    DWORD exitCode = record->startAddress(record->parameter);

    lock.lock();
    // Mutexes are given up before the record ends, within one hold of the lock, so whoever sees
    // the thread ended also sees its mutexes released. The references are weak because a mutex may
    // be gone already.
    for (const auto& weak : self.ownedMutexes) {
        if (auto mutex = weak.lock())
            mutex->OnOwnerEnded(self.tid);
    }
    self.ownedMutexes.clear();
    orquil::kernel::EndThreadRecord(*record, exitCode);
    return nullptr;
}

// Windows levels as steps of the nice value, relative to the process's own.
int NiceStep(int priority)
{
    // THREAD_PRIORITY_IDLE does not come here: ApplyPriority handles it first, by scheduling
    // policy.
    switch (priority) {
    case THREAD_PRIORITY_LOWEST: return 8;
    case THREAD_PRIORITY_BELOW_NORMAL: return 4;
    case THREAD_PRIORITY_NORMAL: return 0;
    case THREAD_PRIORITY_ABOVE_NORMAL: return -4;
    case THREAD_PRIORITY_HIGHEST: return -8;
    case THREAD_PRIORITY_TIME_CRITICAL: return -15;
    default: return 0;
    }
}

// The levels have gaps: -15, -2 to 2 and 15 pass, while 3 or -7 is refused.
bool IsPriorityLevel(int priority)
{
    return priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL ||
           (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST);
}

int ProcessNice()
{
    // Read once and kept, so later changes to the process's nice value are not followed. As -1 is
    // a valid nice value, only errno tells a failure, which counts as 0.
    static const int nice = [] {
        errno = 0;
        int value = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::getpid()));
        return errno == 0 ? value : 0;
    }();
    return nice;
}

// The thread is alive while StateLock is held and its record not ended, so its id is its own.
void ApplyPriority(pid_t tid, int priority)
{
    sched_param param{};
    if (priority == THREAD_PRIORITY_IDLE) {
        ::sched_setscheduler(tid, SCHED_IDLE, &param);
        return;
    }
    // Leave the idle policy first; under it the thread would stay idle whatever its nice value.
    if (::sched_getscheduler(tid) == SCHED_IDLE)
        ::sched_setscheduler(tid, SCHED_OTHER, &param);
    // With a process nice of 5, LOWEST gives 13 and TIME_CRITICAL -10; with 15, LOWEST would give
    // 23 and is held at 19.
    int nice = std::clamp(ProcessNice() + NiceStep(priority), -20, 19);
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice);
}

// The system keeps 15 bytes of a thread's name; cut at a character boundary.
std::string SystemThreadName(const std::u16string& name)
{
    std::string utf8 = orquil::text::Utf16ToUtf8(name);
    // Fourteen ASCII letters and a two-byte character make 16 bytes: the cut at 15 would fall on
    // the second byte of the character, so the loop steps back to 14 and drops it whole. A name
    // over 15 bytes would be refused by pthread_setname_np.
    std::size_t length = std::min<std::size_t>(utf8.size(), 15);
    while (length > 0 && length < utf8.size() && (static_cast<unsigned char>(utf8[length]) & 0xC0) == 0x80)
        --length;
    return utf8.substr(0, length);
}

} // namespace

HANDLE CreateThread(void*, SIZE_T stackSize, LPTHREAD_START_ROUTINE startAddress, LPVOID parameter, DWORD creationFlags,
                    DWORD* threadId)
{
    if (!startAddress) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto record = std::make_shared<ThreadObject>();
    record->tid = NextCreatedThreadId();
    record->startAddress = startAddress;
    record->parameter = parameter;
    record->suspendCount = (creationFlags & CREATE_SUSPENDED) ? 1 : 0;

    pthread_attr_t attributes;
    ::pthread_attr_init(&attributes);
    ::pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    // Rounded up to whole pages and never below the system's minimum: with 4096-byte pages, 10000
    // becomes 12288. Zero keeps the default size.
    if (stackSize > 0) {
        long page = ::sysconf(_SC_PAGESIZE);
        SIZE_T rounded =
            (stackSize + static_cast<SIZE_T>(page) - 1) / static_cast<SIZE_T>(page) * static_cast<SIZE_T>(page);
        ::pthread_attr_setstacksize(&attributes, std::max<SIZE_T>(rounded, PTHREAD_STACK_MIN));
    }
    // The new thread needs a reference of its own, as this function may return before it runs.
    // ThreadStart frees the holder; if no thread was made, it is freed here.
    auto* argument = new std::shared_ptr<ThreadObject>(record);
    pthread_t thread{};
    int result = ::pthread_create(&thread, &attributes, ThreadStart, argument);
    ::pthread_attr_destroy(&attributes);
    if (result != 0) {
        delete argument;
        SetLastError(orquil::ErrnoToWinError(result));
        return nullptr;
    }
    {
        std::lock_guard lock(StateLock());
        record->thread = thread;
    }
    if (threadId)
        *threadId = record->tid;
    SetLastError(ERROR_SUCCESS);
    return orquil::kernel::InsertHandle(std::move(record));
}

DWORD ResumeThread(HANDLE thread)
{
    auto record = LookupThread(thread);
    if (!record)
        return static_cast<DWORD>(-1);
    std::lock_guard lock(StateLock());
    DWORD previous = record->suspendCount;
    // A count of 2 falls to 1 and wakes nobody; only the step to 0 lets the thread go on. At 0 the
    // count stays there and the answer is 0.
    if (previous > 0 && --record->suspendCount == 0)
        record->changed.notify_all();
    return previous;
}

DWORD SuspendThread(HANDLE thread)
{
    auto record = LookupThread(thread);
    if (!record)
        return static_cast<DWORD>(-1);
    std::lock_guard lock(StateLock());
    if (record->ended) {
        SetLastError(ERROR_ACCESS_DENIED);
        return static_cast<DWORD>(-1);
    }
    return record->suspendCount++;
}

BOOL TerminateThread(HANDLE thread, DWORD exitCode)
{
    auto record = LookupThread(thread);
    if (!record)
        return FALSE;
    std::lock_guard lock(StateLock());
    if (record->ended)
        return TRUE;
    // Set in both outcomes: it also opens the gate for a thread held there, which then finds its
    // record ended and returns.
    record->terminateRequested = true;
    // Held at the start gate (or made held and not there yet): it ends there without running. A
    // thread made to run is running as far as its creator knows, even before it is scheduled.
    if (!record->started && (record->kernelTidKnown || record->suspendCount > 0)) {
        orquil::kernel::EndThreadRecord(*record, exitCode);
        return TRUE;
    }
    record->changed.notify_all();
    SetLastError(ERROR_BUSY);
    return FALSE;
}

// A thread that itself returns 259 cannot be told from a running one by this code; a wait on the
// handle can tell.
BOOL GetExitCodeThread(HANDLE thread, DWORD* exitCode)
{
    auto record = LookupThread(thread);
    if (!record)
        return FALSE;
    if (!exitCode) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(StateLock());
    *exitCode = record->exitCode;
    return TRUE;
}

HANDLE GetCurrentThread()
{
    return reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));
}

DWORD GetCurrentThreadId()
{
    return orquil::kernel::CurrentThread().tid;
}

DWORD GetThreadId(HANDLE thread)
{
    auto record = LookupThread(thread);
    if (!record)
        return 0;
    std::lock_guard lock(StateLock());
    return record->tid;
}

BOOL SetThreadPriority(HANDLE thread, int priority)
{
    auto record = LookupThread(thread);
    if (!record)
        return FALSE;
    if (!IsPriorityLevel(priority)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard lock(StateLock());
    record->priority = priority;
    // The kernel id of an ended thread may already belong to another, so the level is only
    // recorded.
    if (record->ended)
        return TRUE;
    if (record->kernelTidKnown)
        ApplyPriority(record->kernelTid, priority);
    else
        record->priorityPending = true; // the thread applies it as it starts
    return TRUE;
}

int GetThreadPriority(HANDLE thread)
{
    auto record = LookupThread(thread);
    if (!record)
        return THREAD_PRIORITY_ERROR_RETURN;
    std::lock_guard lock(StateLock());
    return record->priority;
}

HRESULT SetThreadDescription(HANDLE thread, LPCWSTR description)
{
    auto record = LookupThread(thread);
    if (!record)
        return E_INVALIDARG;
    if (!description) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_INVALIDARG;
    }
    std::lock_guard lock(StateLock());
    record->name = description;
    // An ended thread keeps its name in the record only.
    if (!record->ended)
        ::pthread_setname_np(record->thread, SystemThreadName(record->name).c_str());
    return S_OK;
}

namespace orquil {

bool GetThreadName(HANDLE thread, std::u16string& name)
{
    auto record = LookupThread(thread);
    if (!record)
        return false;
    std::lock_guard lock(StateLock());
    name = record->name;
    return true;
}

BOOL ThreadCheckpoint()
{
    // Fetched before locking, because CurrentThreadObject takes StateLock itself.
    auto record = std::static_pointer_cast<ThreadObject>(orquil::kernel::CurrentThreadObject());
    std::unique_lock lock(StateLock());
    // A termination request ends the wait even while the count is above zero, so a suspended
    // thread can still leave.
    record->changed.wait(lock, [&] { return record->suspendCount == 0 || record->terminateRequested; });
    return record->terminateRequested ? TRUE : FALSE;
}

} // namespace orquil
