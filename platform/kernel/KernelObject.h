#pragma once
// Internal to platform/kernel: the objects behind kernel HANDLEs, the handle table,
// the table of named objects and the one wait routine every kind shares.
//
// Lock order: NameLock() before StateLock(). A KernelObject's destructor takes no lock,
// so the last reference may be dropped anywhere.

#include "platform/base/WinTypes.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace orquil::kernel {

enum class ObjectKind { Event, Semaphore, Mutex, Thread, Process, ChangeNotification };
enum class Acquired { No, Yes, Abandoned };

class KernelObject;
class ThreadObject;

/// What the layer knows about one system thread, whoever started it.
struct ThreadContext {
    ThreadContext();
    ~ThreadContext();
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

    DWORD tid = 0;
    // A wait parks here; objects that change state set woken and notify.
    std::condition_variable wake;
    bool woken = false;
    // Mutexes this thread owns, abandoned when it ends without releasing them.
    std::vector<std::weak_ptr<KernelObject>> ownedMutexes;
    // The thread's record (its handle object); made on first need for foreign threads.
    std::shared_ptr<ThreadObject> record;
};

ThreadContext& CurrentThread();

/// Guards the state of every kernel object and every wait.
std::mutex& StateLock();
/// Guards the table of named objects and the files behind cross-process names.
std::mutex& NameLock();

class KernelObject : public std::enable_shared_from_this<KernelObject> {
public:
    explicit KernelObject(ObjectKind kind) : m_kind(kind) {}
    virtual ~KernelObject() = default;
    KernelObject(const KernelObject&) = delete;
    KernelObject& operator=(const KernelObject&) = delete;

    ObjectKind Kind() const { return m_kind; }

    // Everything below runs with StateLock() held.

    /// True for objects whose state may change without a call in this process; waits poll them.
    virtual bool IsPolled() const { return false; }
    /// Whether TryAcquire would succeed now (objects that are not polled).
    virtual bool CanAcquire(const ThreadContext& self) const = 0;
    /// Takes the object for the calling thread when it is signalled.
    virtual Acquired TryAcquire(ThreadContext& self) = 0;
    /// Gives back what a successful TryAcquire of a polled object took.
    virtual void Undo(ThreadContext&) {}
    /// The thread tid ended; a mutex it owns becomes abandoned.
    virtual void OnOwnerEnded(DWORD) {}

    void AddWaiter(ThreadContext* waiter);
    void RemoveWaiter(ThreadContext* waiter);
    /// Wakes every thread waiting on this object; call after a change that may signal it.
    void WakeWaiters();

private:
    ObjectKind m_kind;
    std::vector<ThreadContext*> m_waiters;
};

/// Enters an object into the handle table; the handle stays unique for the life of the process.
HANDLE InsertHandle(std::shared_ptr<KernelObject> object);
/// The object behind a handle (the current-thread pseudo handle included), or null.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle);
/// As LookupHandle, but only of the given kind; sets ERROR_INVALID_HANDLE when there is none.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle, ObjectKind kind);
/// Removes a handle; false when it was not in the table.
bool RemoveHandle(HANDLE handle);

/// The record of the calling thread (made for threads this layer did not start).
std::shared_ptr<KernelObject> CurrentThreadObject();
/// Marks a thread record ended with the exit code and wakes its waiters (StateLock held).
void EndThreadRecord(ThreadObject& record, DWORD exitCode);

/// With NameLock() held: the live object registered under key, or null.
std::shared_ptr<KernelObject> FindNamed(const std::string& key);
/// With NameLock() held: registers an object under key (replacing a dead entry).
void RegisterNamed(const std::string& key, const std::shared_ptr<KernelObject>& object);

/// Waits for one (waitAll false) or all of the objects; the result is a WAIT_ code.
DWORD WaitForObjects(const std::vector<std::shared_ptr<KernelObject>>& objects, bool waitAll, DWORD milliseconds);

/// Records that the calling thread now owns a mutex (StateLock held).
void NoteOwnedMutex(ThreadContext& self, const std::shared_ptr<KernelObject>& mutex);
/// Forgets an owned mutex once fully released (StateLock held).
void ForgetOwnedMutex(ThreadContext& self, const KernelObject* mutex);

} // namespace orquil::kernel
