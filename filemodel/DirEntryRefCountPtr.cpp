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

void DirEntryRefCountPtr::ReleaseLastCounts(Holder* holder, CDirEntry* entry, IEntryDataManager* manager,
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
        std::lock_guard guard(EntryLock());
        manager->OnEntryReleased(entry);
    }
}

void DirEntryRefCountPtr::ReleaseThenHold(Holder* taken)
{
    Release();
    m_holder = taken;
}

DirEntryRefCountPtr& DirEntryRefCountPtr::operator=(DirEntryRefCountPtr&& other) noexcept
{
    if (this != &other) {
        Holder* taken = std::exchange(other.m_holder, nullptr);
        Release();
        m_holder = taken;
    }
    return *this;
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
