#include "filemodel/DirEntryRefCountPtr.h"

#include "filemodel/CDirEntry.h"

#include <new>
#include <utility>

std::recursive_mutex& DirEntryRefCountPtr::EntryLock()
{
    // Never destroyed: handles may be released by static objects at exit.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

namespace {

/// A release that left one count or none; apart from the common one, which then saves no
/// registers for it.
template <class Holder>
[[gnu::noinline]] void ReleaseLastCounts(Holder* holder, CDirEntry* entry, IEntryDataManager* manager,
                                         std::int32_t before)
{
    if (before == 1) {
        // The last count: no one else can reach the holder or the entry, not even the entry cache,
        // which holds a count on every entry it keeps, so no lock is needed.
        // A holder made in the entry's block goes with the block, perhaps in Destroy.
        if (!holder->inRoom)
            delete holder;
        CDirEntry::Destroy(entry);
    } else if (manager != nullptr) {
        // One count is left, perhaps the entry cache's; the manager checks which under this lock
        // and may release it, which can delete the entry on this thread.
        std::lock_guard guard(DirEntryRefCountPtr::EntryLock());
        manager->OnEntryReleased(entry);
    }
}

/// An assignment over a handle that held an entry: that one is given back first.
template <class Holder>
[[gnu::noinline]] void ReleaseThenHold(DirEntryRefCountPtr& handle, Holder*& held, Holder* taken)
{
    handle.Release();
    held = taken;
}

} // namespace

DirEntryRefCountPtr& DirEntryRefCountPtr::operator=(DirEntryRefCountPtr&& other) noexcept
{
    if (this != &other) {
        Holder* taken = std::exchange(other.m_holder, nullptr);
        Release();
        m_holder = taken;
    }
    return *this;
}

void DirEntryRefCountPtr::Assign(const DirEntryRefCountPtr& other)
{
    Holder* taken = other.m_holder;
    if (m_holder == taken)
        return;
    // The other handle holds a count, so the holder outlives the increment.
    if (taken != nullptr)
        taken->count.fetch_add(1, std::memory_order_relaxed);
    // A copy made anew has nothing to give back.
    if (m_holder != nullptr) [[unlikely]] {
        ReleaseThenHold(*this, m_holder, taken);
        return;
    }
    m_holder = taken;
}

void DirEntryRefCountPtr::AttachNew(CDirEntry* entry)
{
    Release();
    if (entry != nullptr)
        m_holder = new Holder{entry, entry->GetDataManager(), 1};
}

DirEntryRefCountPtr DirEntryRefCountPtr::AttachNewInRoom(CDirEntry* entry, void* room)
{
    static_assert(sizeof(Holder) <= kHolderRoom && alignof(Holder) <= alignof(void*));
    DirEntryRefCountPtr handle;
    if (entry != nullptr)
        handle.m_holder = new (room) Holder{entry, entry->GetDataManager(), 1, true};
    return handle;
}

void DirEntryRefCountPtr::AddRef()
{
    if (m_holder != nullptr)
        m_holder->count.fetch_add(1, std::memory_order_relaxed);
}

std::int32_t DirEntryRefCountPtr::UseCount() const
{
    return m_holder ? m_holder->count.load(std::memory_order_acquire) : 0;
}

void DirEntryRefCountPtr::Release()
{
    // The handle is emptied first: the notice below may come back into this handle's owner.
    Holder* holder = std::exchange(m_holder, nullptr);
    if (holder == nullptr)
        return;
    // Read before the decrement: once it leaves one count, another holder may delete the entry.
    CDirEntry* const entry = holder->entry;
    IEntryDataManager* const manager = holder->manager;
    const std::int32_t before = holder->count.fetch_sub(1, std::memory_order_acq_rel);
    if (before > 2) [[likely]]
        return;
    ReleaseLastCounts(holder, entry, manager, before);
}

CPidlHolder& CPidlHolder::operator=(const CPidlHolder& other)
{
    if (this != &other)
        Set(other.Get(), true, other.m_companion);
    return *this;
}

void CPidlHolder::Free()
{
    m_list.reset();
    m_companion = 0;
}

void CPidlHolder::Assign(CPidlHolder& other, bool copy)
{
    if (this == &other)
        return;
    if (copy) {
        Set(other.Get(), true, other.m_companion);
        return;
    }
    m_list = std::move(other.m_list);
    m_companion = std::exchange(other.m_companion, 0);
}

void CPidlHolder::Set(LPCITEMIDLIST list, bool copy, std::uint32_t companion)
{
    if (copy)
        m_list = DuplicatePidl(list);
    else
        m_list.reset(const_cast<LPITEMIDLIST>(list));
    m_companion = companion;
}

void CPidlHolder::GetParentInto(CPidlHolder& other) const
{
    other.Free();
    if (m_list)
        other.m_list = SplitLastPidlItem(m_list.get(), nullptr);
}
