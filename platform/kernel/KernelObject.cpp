/*
 * Keeps the process-wide tables of handles and names, and the wait loop that blocks a thread on
 * one or several kernel objects. A handle resolves to a shared_ptr; WaitForObjects lists the
 * calling thread's ThreadContext as a waiter on each object, tries to acquire, and sleeps on that
 * context until it is woken or time runs out. It does so under StateLock, which it gives up only
 * while asleep. When a thread ends, its context abandons the mutexes it still owns and ends its
 * thread record.
 */
#include "platform/kernel/KernelObject.h"

#include "platform/base/LastError.h"
#include "platform/base/WinError.h"

#include <algorithm>
#include <chrono>
#include <pthread.h>
#include <unistd.h>
#include <unordered_map>

namespace orquil::kernel {
namespace {

using Clock = std::chrono::steady_clock;

// The handle of GetCurrentThread(), as on Windows.
const std::uintptr_t kCurrentThreadPseudoHandle = static_cast<std::uintptr_t>(-2);

// Process-wide state is created once and never destroyed, so threads that end
// during process exit still find it.
struct HandleTable {
    std::mutex lock;
    std::unordered_map<std::uintptr_t, std::shared_ptr<KernelObject>> objects;
    // Handles are never reused, so a stale one fails cleanly instead of reaching a new object.
    std::uintptr_t next = 0x1000;
};

HandleTable& Handles()
{
    static HandleTable* table = new HandleTable;
    return *table;
}

// The weak pointers let an object die while its name is still listed, so expired entries stay
// behind until RegisterNamed sweeps them.
struct NameTable {
    std::unordered_map<std::string, std::weak_ptr<KernelObject>> objects;
    std::size_t sweepAt = 64;
};

NameTable& Names()
{
    static NameTable* table = new NameTable;
    return *table;
}

// A forked child starts with the forking thread only: it must not inherit a lock
// that another thread held, and its thread id is new.
void LockAllBeforeFork()
{
    // Code that nests these locks has to keep this order: a thread holding a later one while it
    // waits for an earlier one could deadlock with a fork.
    NameLock().lock();
    StateLock().lock();
    Handles().lock.lock();
}

void UnlockAllInParent()
{
    Handles().lock.unlock();
    StateLock().unlock();
    NameLock().unlock();
}

void UnlockAllInChild()
{
    UnlockAllInParent();
    CurrentThread().tid = static_cast<DWORD>(::gettid());
}

void InstallForkHandlers()
{
    // Each new ThreadContext comes through here, but the static initialiser runs once. A second
    // registration would make a fork lock the same mutexes twice and hang.
    static const bool installed = [] {
        ::pthread_atfork(LockAllBeforeFork, UnlockAllInParent, UnlockAllInChild);
        return true;
    }();
    (void)installed;
}

void AbandonOwnedMutexes(ThreadContext& self)
{
    for (const auto& weak : self.ownedMutexes) {
        if (auto mutex = weak.lock())
            mutex->OnOwnerEnded(self.tid);
    }
    self.ownedMutexes.clear();
}

// Stops at the first object it gets, so the lowest index wins and the others stay untouched: with
// object 0 busy and 1 and 2 free, the result is WAIT_OBJECT_0 + 1.
DWORD TryAny(const std::vector<std::shared_ptr<KernelObject>>& objects, ThreadContext& self)
{
    for (std::size_t i = 0; i < objects.size(); ++i) {
        switch (objects[i]->TryAcquire(self)) {
        case Acquired::Yes: return WAIT_OBJECT_0 + static_cast<DWORD>(i);
        case Acquired::Abandoned: return WAIT_ABANDONED + static_cast<DWORD>(i);
        case Acquired::No: break;
        }
    }
    return WAIT_TIMEOUT;
}

// All or nothing: local objects are checked first (their state cannot change while
// StateLock is held); polled ones are taken and given back when one of them is missing.
DWORD TryAll(const std::vector<std::shared_ptr<KernelObject>>& objects, ThreadContext& self)
{
    for (const auto& object : objects) {
        if (!object->IsPolled() && !object->CanAcquire(self))
            return WAIT_TIMEOUT;
    }
    std::vector<KernelObject*> taken;
    bool abandoned = false;
    std::size_t abandonedIndex = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (!objects[i]->IsPolled())
            continue;
        Acquired result = objects[i]->TryAcquire(self);
        if (result == Acquired::No) {
            for (auto it = taken.rbegin(); it != taken.rend(); ++it)
                (*it)->Undo(self);
            return WAIT_TIMEOUT;
        }
        taken.push_back(objects[i].get());
        if (result == Acquired::Abandoned && !abandoned) {
            abandoned = true;
            abandonedIndex = i;
        }
    }
    // Local objects are taken last, with the polled ones already in hand, so a round given up
    // above never has to give a local one back.
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (objects[i]->IsPolled())
            continue;
        Acquired result = objects[i]->TryAcquire(self);
        // The lowest abandoned index is reported: if polled object 3 and local object 1 are both
        // abandoned, the result is WAIT_ABANDONED + 1.
        if (result == Acquired::Abandoned && (!abandoned || i < abandonedIndex)) {
            abandoned = true;
            abandonedIndex = i;
        }
    }
    return abandoned ? WAIT_ABANDONED + static_cast<DWORD>(abandonedIndex) : WAIT_OBJECT_0;
}

} // namespace

ThreadContext::ThreadContext() : tid(static_cast<DWORD>(::gettid()))
{
    InstallForkHandlers();
}

ThreadContext::~ThreadContext()
{
    // Declared outside the locked block, so if this is the last reference, the record is destroyed
    // after StateLock is released.
    std::shared_ptr<ThreadObject> ended;
    {
        std::lock_guard lock(StateLock());
        AbandonOwnedMutexes(*this);
        if (record) {
            EndThreadRecord(*record, 0);
            ended = std::move(record);
        }
    }
}

ThreadContext& CurrentThread()
{
    thread_local ThreadContext context;
    return context;
}

std::mutex& StateLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

std::mutex& NameLock()
{
    static std::mutex* lock = new std::mutex;
    return *lock;
}

void KernelObject::AddWaiter(ThreadContext* waiter)
{
    m_waiters.push_back(waiter);
}

void KernelObject::RemoveWaiter(ThreadContext* waiter)
{
    auto it = std::find(m_waiters.begin(), m_waiters.end(), waiter);
    if (it != m_waiters.end())
        m_waiters.erase(it);
}

// Waiters stay listed; each one retries for itself in WaitForObjects and sleeps again if it gets
// nothing. The flag tells a real wake-up from a spurious one.
void KernelObject::WakeWaiters()
{
    for (ThreadContext* waiter : m_waiters) {
        waiter->woken = true;
        waiter->wake.notify_one();
    }
}

HANDLE InsertHandle(std::shared_ptr<KernelObject> object)
{
    HandleTable& table = Handles();
    std::lock_guard lock(table.lock);
    // Values run 0x1000, 0x1004, 0x1008 and so on.
    std::uintptr_t value = table.next;
    table.next += 4;
    table.objects.emplace(value, std::move(object));
    return reinterpret_cast<HANDLE>(value);
}

// The shared_ptr keeps the object alive even if another thread closes the handle meanwhile. An
// unknown handle gives null without setting the last error; the overload that checks the kind sets
// it.
std::shared_ptr<KernelObject> LookupHandle(HANDLE handle)
{
    auto value = reinterpret_cast<std::uintptr_t>(handle);
    if (value == kCurrentThreadPseudoHandle)
        return CurrentThreadObject();
    HandleTable& table = Handles();
    std::lock_guard lock(table.lock);
    auto it = table.objects.find(value);
    return it == table.objects.end() ? nullptr : it->second;
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle, ObjectKind kind)
{
    std::shared_ptr<KernelObject> object = LookupHandle(handle);
    if (!object || object->Kind() != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return object;
}

bool RemoveHandle(HANDLE handle)
{
    std::shared_ptr<KernelObject> removed; // dies after the table's lock is released
    HandleTable& table = Handles();
    std::lock_guard lock(table.lock);
    auto it = table.objects.find(reinterpret_cast<std::uintptr_t>(handle));
    if (it == table.objects.end())
        return false;
    removed = std::move(it->second);
    table.objects.erase(it);
    return true;
}

// Null means either that the name was never registered or that its object has gone. Neither this
// nor RegisterNamed takes a lock, so callers must serialise them.
std::shared_ptr<KernelObject> FindNamed(const std::string& key)
{
    auto& names = Names().objects;
    auto it = names.find(key);
    return it == names.end() ? nullptr : it->second.lock();
}

void RegisterNamed(const std::string& key, const std::shared_ptr<KernelObject>& object)
{
    NameTable& table = Names();
    table.objects[key] = object;
    // Setting the next sweep at twice the survivors keeps sweeps rare as the table grows: 50 live
    // names put it at 100, while 10 leave it at 64.
    if (table.objects.size() >= table.sweepAt) {
        std::erase_if(table.objects, [](const auto& entry) { return entry.second.expired(); });
        table.sweepAt = std::max<std::size_t>(64, table.objects.size() * 2);
    }
}

DWORD WaitForObjects(const std::vector<std::shared_ptr<KernelObject>>& objects, bool waitAll, DWORD milliseconds)
{
    ThreadContext& self = CurrentThread();
    const bool polled = std::any_of(objects.begin(), objects.end(), [](const auto& o) { return o->IsPolled(); });
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    std::chrono::milliseconds pollInterval(1);

    std::unique_lock lock(StateLock());
    // An object listed twice is added twice here, and the loop at the end removes one entry for
    // each.
    for (const auto& object : objects)
        object->AddWaiter(&self);
    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        // Cleared before the try, or a wake-up from an earlier round would end the next sleep at
        // once.
        self.woken = false;
        result = waitAll ? TryAll(objects, self) : TryAny(objects, self);
        // A timeout of 0 tries once and never sleeps. For other timeouts the deadline is checked
        // after the try, so a sleep that lasts until the deadline is still followed by one last
        // attempt.
        if (result != WAIT_TIMEOUT || milliseconds == 0)
            break;
        const Clock::time_point now = Clock::now();
        if (milliseconds != INFINITE && now >= deadline)
            break;
        Clock::time_point until = milliseconds == INFINITE ? Clock::time_point::max() : deadline;
        if (polled) {
            // State changed by other processes raises no wake-up here: look again soon.
            until = std::min(until, now + pollInterval);
            // The pauses grow 1, 2, 4, 8, then stay at 16 ms, quick for short waits and cheap for
            // long ones.
            pollInterval = std::min(pollInterval * 2, std::chrono::milliseconds(16));
        }
        if (until == Clock::time_point::max())
            self.wake.wait(lock, [&] { return self.woken; });
        else
            self.wake.wait_until(lock, until, [&] { return self.woken; });
    }
    // The waiter lists hold raw pointers to this thread's context, so the entries must go before
    // the wait returns, while the lock is still held.
    for (const auto& object : objects)
        object->RemoveWaiter(&self);
    return result;
}

void NoteOwnedMutex(ThreadContext& self, const std::shared_ptr<KernelObject>& mutex)
{
    self.ownedMutexes.push_back(mutex);
}

void ForgetOwnedMutex(ThreadContext& self, const KernelObject* mutex)
{
    // Entries whose mutex no longer exists are dropped along the way.
    std::erase_if(self.ownedMutexes, [&](const std::weak_ptr<KernelObject>& weak) {
        auto owned = weak.lock();
        return !owned || owned.get() == mutex;
    });
}

} // namespace orquil::kernel
