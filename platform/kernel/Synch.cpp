/*
 * Implements the Win32 event, semaphore, mutex, critical section and wait calls on top of the
 * kernel object layer. Create and Open calls put an object into the handle table, the others turn
 * a handle back into its object and change it under StateLock(), and waits pass a list of objects
 * to WaitForObjects. Events live in this process alone, while named semaphores and mutexes also
 * have a part shared between processes and are therefore polled. Named creation holds NameLock()
 * from the search to the registration, and takes StateLock() inside it where both are needed.
 * Critical sections stand apart: they are plain pthread mutexes without a handle.
 */
#include "platform/kernel/Synch.h"

#include "platform/base/LastError.h"
#include "platform/base/WinError.h"
#include "platform/kernel/CrossProcess.h"
#include "platform/kernel/KernelObject.h"

#include <algorithm>
#include <optional>

using orquil::kernel::Acquired;
using orquil::kernel::KernelObject;
using orquil::kernel::ObjectKind;
using orquil::kernel::ThreadContext;

namespace {

// An event that is manual-reset stays signalled until Reset, so it lets through every waiter that
// looks in the meantime. An auto-reset one is cleared by the TryAcquire that takes it. Its state
// is guarded by StateLock().
class EventObject : public KernelObject {
public:
    EventObject(bool manualReset, bool signalled)
        : KernelObject(ObjectKind::Event), m_manualReset(manualReset), m_signalled(signalled)
    {
    }

    bool CanAcquire(const ThreadContext&) const override { return m_signalled; }
    Acquired TryAcquire(ThreadContext&) override
    {
        if (!m_signalled)
            return Acquired::No;
        // Set wakes all waiters even for an auto-reset event. Clearing the flag here is what
        // limits one Set to one thread: the first to get here takes it, and the others find it
        // unsignalled.
        if (!m_manualReset)
            m_signalled = false;
        return Acquired::Yes;
    }

    void Set()
    {
        m_signalled = true;
        WakeWaiters();
    }
    void Reset() { m_signalled = false; }

private:
    bool m_manualReset;
    bool m_signalled;
};

// A semaphore in one of two forms. A local one counts in m_count under StateLock(); a shared one
// leaves m_count at 0 and keeps its count in the POSIX semaphore, where other processes can change
// it.
class SemaphoreObject : public KernelObject {
public:
    SemaphoreObject(LONG count, LONG maximum) : KernelObject(ObjectKind::Semaphore), m_count(count), m_maximum(maximum)
    {
    }
    // m_maximum is declared before m_shared, so it is initialised first and reads shared.maximum
    // before shared is moved from. Keep the members in that order.
    explicit SemaphoreObject(orquil::kernel::SharedSemaphore shared)
        : KernelObject(ObjectKind::Semaphore), m_maximum(shared.maximum), m_shared(std::move(shared))
    {
    }

    // Tells the two forms apart by the semaphore pointer, so a default-constructed SharedSemaphore
    // has to hold SEM_FAILED for the local form to work.
    bool IsShared() const { return m_shared.semaphore != SEM_FAILED; }
    bool IsPolled() const override { return IsShared(); }
    // Meaningful for the local form only, as m_count never moves from 0 in a shared one. Waits on
    // a shared semaphore have to go through TryAcquire.
    bool CanAcquire(const ThreadContext&) const override { return m_count > 0; }
    Acquired TryAcquire(ThreadContext&) override
    {
        // sem_trywait never blocks, which matters because StateLock() is held here. Any failure
        // counts as not available.
        if (IsShared())
            return ::sem_trywait(m_shared.semaphore) == 0 ? Acquired::Yes : Acquired::No;
        if (m_count <= 0)
            return Acquired::No;
        --m_count;
        return Acquired::Yes;
    }
    // Returns the one unit that TryAcquire took from the shared semaphore. A local semaphore is
    // not polled, so there is nothing to give back for it.
    void Undo(ThreadContext&) override
    {
        if (IsShared())
            ::sem_post(m_shared.semaphore);
    }

    /// Local semaphores only; StateLock held.
    BOOL ReleaseLocal(LONG count, LONG* previousCount)
    {
        // Written as a subtraction because m_count + count could overflow a LONG, while m_count
        // stays between 0 and m_maximum. With a maximum of 5 and a count of 3, releasing 2 passes
        // and releasing 3 fails. A refused release changes neither the count nor *previousCount.
        if (count > m_maximum - m_count) {
            SetLastError(ERROR_TOO_MANY_POSTS);
            return FALSE;
        }
        if (previousCount)
            *previousCount = m_count;
        m_count += count;
        WakeWaiters();
        return TRUE;
    }
    /// Shared semaphores only; no lock held (the release is serialised between processes).
    BOOL ReleaseShared(LONG count, LONG* previousCount)
    {
        return orquil::kernel::ReleaseSharedSemaphore(m_shared, count, previousCount);
    }

private:
    LONG m_count = 0;
    LONG m_maximum;
    orquil::kernel::SharedSemaphore m_shared;
};

// A recursive mutex owned by a thread id. For a shared one, m_owner and m_recursion describe
// ownership by threads of this process, and the lock on m_files.owner keeps other processes out
// for as long as m_owner is set.
class MutexObject : public KernelObject {
public:
    MutexObject() : KernelObject(ObjectKind::Mutex) {}
    explicit MutexObject(orquil::kernel::SharedMutexFiles files)
        : KernelObject(ObjectKind::Mutex), m_files(std::move(files)), m_shared(true)
    {
    }

    bool IsPolled() const override { return m_shared; }
    bool CanAcquire(const ThreadContext& self) const override { return m_owner == 0 || m_owner == self.tid; }
    Acquired TryAcquire(ThreadContext& self) override
    {
        // A nested acquire by the owner only counts up and leaves the lock between processes
        // alone. After two acquires m_recursion is 2, so the first Release brings it to 1 and the
        // second frees the mutex.
        if (m_owner != 0) {
            if (m_owner != self.tid)
                return Acquired::No;
            ++m_recursion;
            m_lastAcquireAbandoned = false;
            return Acquired::Yes;
        }
        // The lock between processes comes before any change to the fields, so a failure here
        // leaves the object as it was.
        if (m_shared && !orquil::kernel::TryLockOwner(m_files.owner))
            return Acquired::No;
        m_owner = self.tid;
        m_recursion = 1;
        // Lets the mutex be abandoned if the thread ends while owning it. shared_from_this needs
        // the object to be held by a shared_ptr already, so a MutexObject has to be created with
        // make_shared or the like.
        orquil::kernel::NoteOwnedMutex(self, shared_from_this());
        // Abandonment is reported once, to the next owner. The flag moves to
        // m_lastAcquireAbandoned so that Undo can put it back.
        m_lastAcquireAbandoned = m_abandoned;
        m_abandoned = false;
        return m_lastAcquireAbandoned ? Acquired::Abandoned : Acquired::Yes;
    }
    void Undo(ThreadContext& self) override
    {
        if (--m_recursion == 0) {
            Free(self);
            // The wait that took the mutex did not keep it, so the abandoned mark must survive for
            // whoever acquires it next. If m_abandoned was true, TryAcquire cleared it and this
            // line sets it again.
            m_abandoned = m_lastAcquireAbandoned;
        }
    }
    void OnOwnerEnded(DWORD tid) override
    {
        // The mutex may have been released or taken by another thread since, and then the end of
        // this one must not touch it.
        if (m_owner != tid)
            return;
        m_owner = 0;
        // The whole ownership ends at once, however deeply it was nested, since no Release calls
        // will follow from the ended thread.
        m_recursion = 0;
        m_abandoned = true;
        if (m_shared)
            orquil::kernel::UnlockOwner(m_files.owner);
        WakeWaiters();
    }

    BOOL Release(ThreadContext& self)
    {
        // The test for 0 keeps a free mutex from being released even by a context whose tid is
        // still 0.
        if (m_owner == 0 || m_owner != self.tid) {
            SetLastError(ERROR_NOT_OWNER);
            return FALSE;
        }
        if (--m_recursion == 0) {
            Free(self);
            WakeWaiters();
        }
        return TRUE;
    }

private:
    // Ends ownership once the caller has brought m_recursion to 0. It also drops the mutex from
    // the thread's owned list, so that the thread's later end does not count it as abandoned.
    // Waking waiters is left to the caller.
    void Free(ThreadContext& self)
    {
        m_owner = 0;
        if (m_shared)
            orquil::kernel::UnlockOwner(m_files.owner);
        orquil::kernel::ForgetOwnedMutex(self, this);
    }

    // 0 means no thread of this process owns the mutex; m_recursion is above 0 exactly while an
    // owner is set.
    DWORD m_owner = 0;
    LONG m_recursion = 0;
    bool m_abandoned = false;
    bool m_lastAcquireAbandoned = false;
    orquil::kernel::SharedMutexFiles m_files;
    bool m_shared = false;
};

// A null name and an empty one both mean an unnamed object.
bool HasName(LPCWSTR name)
{
    return name && *name;
}

// Sets the last error after the handle was made, since the InsertHandle call is evaluated as an
// argument first. Callers of the Create functions tell a new object from an opened one by this
// code alone.
HANDLE Success(HANDLE handle, bool alreadyExisted)
{
    SetLastError(alreadyExisted ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

// A name that exists already (in this process) opens that object when it is of the
// same kind; another kind answers ERROR_INVALID_HANDLE, as one namespace serves all kinds.
std::optional<HANDLE> OpenExistingNamed(const orquil::kernel::ObjectName& name, ObjectKind kind)
{
    std::shared_ptr<KernelObject> existing = orquil::kernel::FindNamed(name.key);
    // An empty optional tells the caller to go on and create the object. An optional holding a
    // null handle means the name is taken by another kind, and the caller must return it as the
    // failure it is.
    if (!existing)
        return std::nullopt;
    if (existing->Kind() != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return HANDLE{};
    }
    return Success(orquil::kernel::InsertHandle(std::move(existing)), true);
}

// The static cast checks nothing itself: it is right only because LookupHandle compares the kind,
// so each caller must pass the kind that belongs to T. On a mismatch the result is null with the
// last error set.
template <class T> std::shared_ptr<T> Lookup(HANDLE handle, ObjectKind kind)
{
    return std::static_pointer_cast<T>(orquil::kernel::LookupHandle(handle, kind));
}

// Looks among this process's objects first, then for a mutex or semaphore among the names shared
// between processes. Unlike the Create functions it reports ERROR_SUCCESS for an object that was
// found.
HANDLE OpenNamed(LPCWSTR name, ObjectKind kind)
{
    if (!HasName(name)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    orquil::kernel::ObjectName mapped;
    if (!orquil::kernel::MapObjectName(name, mapped))
        return nullptr;
    std::lock_guard names(orquil::kernel::NameLock());
    if (auto existing = orquil::kernel::FindNamed(mapped.key)) {
        if (existing->Kind() != kind) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        return Success(orquil::kernel::InsertHandle(std::move(existing)), false);
    }
    std::shared_ptr<KernelObject> object;
    if (kind == ObjectKind::Mutex) {
        orquil::kernel::SharedMutexFiles files;
        if (!orquil::kernel::OpenSharedMutex(mapped, false, files))
            return nullptr;
        object = std::make_shared<MutexObject>(std::move(files));
    } else if (kind == ObjectKind::Semaphore) {
        orquil::kernel::SharedSemaphore shared;
        if (!orquil::kernel::OpenSharedSemaphore(mapped, false, 0, 1, shared))
            return nullptr;
        object = std::make_shared<SemaphoreObject>(std::move(shared));
    } else {
        // Events have no shared part, so one that is not in this process's table does not exist.
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // Registered so that the next open of this name in the process shares this object, and with it
    // the owner and recursion fields of a mutex.
    orquil::kernel::RegisterNamed(mapped.key, object);
    return Success(orquil::kernel::InsertHandle(std::move(object)), false);
}

} // namespace

void InitializeCriticalSection(LPCRITICAL_SECTION section)
{
    InitializeCriticalSectionAndSpinCount(section, 0);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount)
{
    if (!section) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The recursive type lets the owning thread enter again without deadlock; it must then leave
    // as many times as it entered.
    pthread_mutexattr_t attributes;
    ::pthread_mutexattr_init(&attributes);
    ::pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    int result = ::pthread_mutex_init(&section->Mutex, &attributes);
    ::pthread_mutexattr_destroy(&attributes);
    // The count is only stored; the pthread mutex is not set up with it.
    section->SpinCount = spinCount;
    if (result != 0) {
        SetLastError(orquil::ErrnoToWinError(result));
        return FALSE;
    }
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section)
{
    if (section)
        ::pthread_mutex_lock(&section->Mutex);
}

BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section)
{
    return section && ::pthread_mutex_trylock(&section->Mutex) == 0 ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section)
{
    if (section)
        ::pthread_mutex_unlock(&section->Mutex);
}

void DeleteCriticalSection(LPCRITICAL_SECTION section)
{
    if (section)
        ::pthread_mutex_destroy(&section->Mutex);
}

// Removes the handle, not necessarily the object: a wait in progress holds its own reference until
// it returns, as do other handles to the same object.
BOOL CloseHandle(HANDLE handle)
{
    if (!orquil::kernel::RemoveHandle(handle)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

HANDLE CreateEventW(void*, BOOL manualReset, BOOL initialState, LPCWSTR name)
{
    if (!HasName(name))
        return Success(orquil::kernel::InsertHandle(std::make_shared<EventObject>(manualReset, initialState)), false);
    orquil::kernel::ObjectName mapped;
    if (!orquil::kernel::MapObjectName(name, mapped))
        return nullptr;
    // Held to the end of the function, so two threads creating the same name cannot both miss it
    // and register two events. When the event exists already, manualReset and initialState are
    // ignored.
    std::lock_guard names(orquil::kernel::NameLock());
    if (auto existing = OpenExistingNamed(mapped, ObjectKind::Event))
        return *existing;
    auto event = std::make_shared<EventObject>(manualReset, initialState);
    orquil::kernel::RegisterNamed(mapped.key, event);
    return Success(orquil::kernel::InsertHandle(std::move(event)), false);
}

HANDLE OpenEventW(DWORD, BOOL, LPCWSTR name)
{
    return OpenNamed(name, ObjectKind::Event);
}

BOOL SetEvent(HANDLE event)
{
    auto object = Lookup<EventObject>(event, ObjectKind::Event);
    if (!object)
        return FALSE;
    std::lock_guard lock(orquil::kernel::StateLock());
    object->Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event)
{
    auto object = Lookup<EventObject>(event, ObjectKind::Event);
    if (!object)
        return FALSE;
    std::lock_guard lock(orquil::kernel::StateLock());
    object->Reset();
    return TRUE;
}

HANDLE CreateSemaphoreW(void*, LONG initialCount, LONG maximumCount, LPCWSTR name)
{
    // Checked before the name is looked up, so bad counts fail even when the semaphore exists. An
    // initial count of 3 with a maximum of 2 is refused; 0 with a maximum of 2 is fine.
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (!HasName(name)) {
        auto semaphore = std::make_shared<SemaphoreObject>(initialCount, maximumCount);
        return Success(orquil::kernel::InsertHandle(std::move(semaphore)), false);
    }
    orquil::kernel::ObjectName mapped;
    if (!orquil::kernel::MapObjectName(name, mapped))
        return nullptr;
    std::lock_guard names(orquil::kernel::NameLock());
    if (auto existing = OpenExistingNamed(mapped, ObjectKind::Semaphore))
        return *existing;
    orquil::kernel::SharedSemaphore shared;
    if (!orquil::kernel::OpenSharedSemaphore(mapped, true, initialCount, maximumCount, shared))
        return nullptr;
    // Read before shared is moved into the object. It is true when the semaphore was found outside
    // this process's table, so the caller still sees ERROR_ALREADY_EXISTS.
    bool existed = !shared.created;
    auto semaphore = std::make_shared<SemaphoreObject>(std::move(shared));
    orquil::kernel::RegisterNamed(mapped.key, semaphore);
    return Success(orquil::kernel::InsertHandle(std::move(semaphore)), existed);
}

HANDLE OpenSemaphoreW(DWORD, BOOL, LPCWSTR name)
{
    return OpenNamed(name, ObjectKind::Semaphore);
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LONG* previousCount)
{
    auto object = Lookup<SemaphoreObject>(semaphore, ObjectKind::Semaphore);
    if (!object)
        return FALSE;
    if (releaseCount <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (object->IsShared()) {
        if (!object->ReleaseShared(releaseCount, previousCount))
            return FALSE;
        // The units are already posted by now, and StateLock() is taken only to walk the waiter
        // list. This wakes threads of this process at once; those in other processes notice by
        // polling.
        std::lock_guard lock(orquil::kernel::StateLock());
        object->WakeWaiters();
        return TRUE;
    }
    std::lock_guard lock(orquil::kernel::StateLock());
    return object->ReleaseLocal(releaseCount, previousCount);
}

HANDLE CreateMutexW(void*, BOOL initialOwner, LPCWSTR name)
{
    std::shared_ptr<MutexObject> mutex;
    bool existed = false;
    // Stays empty for an unnamed mutex. For a named one it holds NameLock() until the return,
    // across the acquire and the registration below.
    std::unique_lock<std::mutex> names;
    std::string key;
    if (!HasName(name)) {
        mutex = std::make_shared<MutexObject>();
    } else {
        orquil::kernel::ObjectName mapped;
        if (!orquil::kernel::MapObjectName(name, mapped))
            return nullptr;
        names = std::unique_lock(orquil::kernel::NameLock());
        // An existing mutex is opened as it is: the initial-owner request is for its creator.
        if (auto existing = OpenExistingNamed(mapped, ObjectKind::Mutex))
            return *existing;
        orquil::kernel::SharedMutexFiles files;
        if (!orquil::kernel::OpenSharedMutex(mapped, true, files))
            return nullptr;
        existed = !files.created;
        mutex = std::make_shared<MutexObject>(std::move(files));
        key = mapped.key;
    }
    // Ownership is taken before the mutex has a handle or a registered name, so no other thread
    // here can get in first, and a failure leaves no entry behind. A mutex that already existed
    // elsewhere is not acquired, even when initialOwner is set.
    if (initialOwner && !existed) {
        std::lock_guard lock(orquil::kernel::StateLock());
        if (mutex->TryAcquire(orquil::kernel::CurrentThread()) == Acquired::No) {
            // Another process owns it although none had it open a moment ago.
            SetLastError(ERROR_BUSY);
            return nullptr;
        }
    }
    if (!key.empty())
        orquil::kernel::RegisterNamed(key, mutex);
    return Success(orquil::kernel::InsertHandle(std::move(mutex)), existed);
}

HANDLE OpenMutexW(DWORD, BOOL, LPCWSTR name)
{
    return OpenNamed(name, ObjectKind::Mutex);
}

BOOL ReleaseMutex(HANDLE mutex)
{
    auto object = Lookup<MutexObject>(mutex, ObjectKind::Mutex);
    if (!object)
        return FALSE;
    std::lock_guard lock(orquil::kernel::StateLock());
    return object->Release(orquil::kernel::CurrentThread());
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds)
{
    return WaitForMultipleObjects(1, &handle, FALSE, milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds)
{
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || !handles) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // Holds a reference to each object for the whole wait, so closing a handle meanwhile does not
    // destroy what is being waited on. The order follows handles, and one invalid handle fails the
    // call before any waiting.
    std::vector<std::shared_ptr<KernelObject>> objects;
    objects.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        auto object = orquil::kernel::LookupHandle(handles[i]);
        if (!object) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(object));
    }
    if (waitAll) {
        // One object twice in a wait-all cannot be taken "at once".
        std::vector<KernelObject*> distinct;
        // Compares objects rather than handles, because two handles can stand for one object, as
        // after CreateEventW and OpenEventW with the same name. The sort works on a copy so that
        // objects keeps the caller's order.
        for (const auto& object : objects)
            distinct.push_back(object.get());
        std::sort(distinct.begin(), distinct.end());
        if (std::adjacent_find(distinct.begin(), distinct.end()) != distinct.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
    }
    return orquil::kernel::WaitForObjects(objects, waitAll != FALSE, milliseconds);
}
