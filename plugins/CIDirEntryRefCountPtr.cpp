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
        m_entry = std::exchange(other.m_entry, nullptr);
    }
    return *this;
}

void CIDirEntryRefCountPtr::CopyConstruct(const CIDirEntryRefCountPtr& other)
{
    m_holder = other.m_holder;
    m_entry = other.m_entry;
    if (m_holder)
        m_holder->count.fetch_add(1, std::memory_order_relaxed);
}

void CIDirEntryRefCountPtr::AttachNew(IDirEntry* entry)
{
    Release();
    if (entry) {
        m_holder = new Holder;
        m_entry = entry;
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
    IDirEntry* const entry = std::exchange(m_entry, nullptr);
    if (!holder)
        return;
    const std::int32_t before = holder->count.fetch_sub(1, std::memory_order_acq_rel);
    if (before > 2)
        return;
    if (before == 1) {
        // The last reference: no one else can reach the holder.
        delete holder;
        return;
    }
    // One reference is left, perhaps the data manager's own. It is told under its lock, where it
    // checks the count itself: by then the count may have risen again, or the holder be gone.
    // Before the directory-entry model registered its lock there is no data manager to tell.
    CRITICAL_SECTION* lock = GetIDirEntryLock();
    if (!lock || !entry)
        return;
    IDirEntryReleaseNotice notice = g_idirEntryReleaseNotice.load(std::memory_order_acquire);
    if (!notice)
        return;
    EnterCriticalSection(lock);
    notice(entry);
    LeaveCriticalSection(lock);
}
