#include "plugins/CIDirEntryRefCountPtr.h"

#include <utility>

namespace {

std::atomic<CRITICAL_SECTION*> g_idirEntryLock{nullptr};
std::atomic<IDirEntryReleaseNotice> g_idirEntryReleaseNotice{nullptr};

} // namespace

void SetIDirEntryLock(CRITICAL_SECTION* lock)
{
    g_idirEntryLock.store(lock, std::memory_order_release);
}

CRITICAL_SECTION* GetIDirEntryLock()
{
    return g_idirEntryLock.load(std::memory_order_acquire);
}

void SetIDirEntryReleaseNotice(IDirEntryReleaseNotice notice)
{
    g_idirEntryReleaseNotice.store(notice, std::memory_order_release);
}

CIDirEntryRefCountPtr& CIDirEntryRefCountPtr::operator=(CIDirEntryRefCountPtr&& other) noexcept
{
    if (this != &other) {
        Release();
        m_holder = std::exchange(other.m_holder, nullptr);
    }
    return *this;
}

void CIDirEntryRefCountPtr::CopyConstruct(const CIDirEntryRefCountPtr& other)
{
    m_holder = other.m_holder;
    if (m_holder)
        m_holder->count.fetch_add(1, std::memory_order_relaxed);
}

void CIDirEntryRefCountPtr::AttachNew(IDirEntry* entry)
{
    Release();
    if (entry) {
        m_holder = new Holder;
        m_holder->entry = entry;
    }
}

void CIDirEntryRefCountPtr::Assign(const CIDirEntryRefCountPtr& other)
{
    if (m_holder == other.m_holder)
        return;
    Release();
    CopyConstruct(other);
}

void CIDirEntryRefCountPtr::Release()
{
    Holder* holder = std::exchange(m_holder, nullptr);
    if (!holder)
        return;
    // A drop that leaves more than one reference tells no one and takes no lock. Only a holder of a
    // reference can add one (the data manager copies its own under the lock), so a count seen above
    // two cannot reach one or zero through this decrement.
    std::int32_t count = holder->count.load(std::memory_order_relaxed);
    while (count > 2) {
        if (holder->count.compare_exchange_weak(count, count - 1, std::memory_order_release, std::memory_order_relaxed))
            return;
    }
    CRITICAL_SECTION* lock = GetIDirEntryLock();
    // Before the directory-entry model registered its lock there is no data manager to tell; the
    // count still drops so the holder is not leaked.
    if (lock)
        EnterCriticalSection(lock);
    const std::int32_t left = holder->count.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 1 && holder->entry && lock) {
        if (IDirEntryReleaseNotice notice = g_idirEntryReleaseNotice.load(std::memory_order_acquire))
            notice(holder->entry);
    }
    if (left == 0) {
        holder->entry = nullptr;
        delete holder;
    }
    if (lock)
        LeaveCriticalSection(lock);
}
