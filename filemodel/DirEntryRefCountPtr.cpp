#include "filemodel/DirEntryRefCountPtr.h"

#include "filemodel/CDirEntry.h"

#include <utility>

std::recursive_mutex& DirEntryRefCountPtr::EntryLock()
{
    // Never destroyed: handles may be released by static objects at exit.
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

DirEntryRefCountPtr& DirEntryRefCountPtr::operator=(DirEntryRefCountPtr&& other) noexcept
{
    if (this != &other) {
        std::lock_guard guard(EntryLock());
        Holder* taken = std::exchange(other.m_holder, nullptr);
        Release();
        m_holder = taken;
    }
    return *this;
}

void DirEntryRefCountPtr::Assign(const DirEntryRefCountPtr& other)
{
    std::lock_guard guard(EntryLock());
    if (m_holder == other.m_holder)
        return;
    Holder* taken = other.m_holder;
    if (taken != nullptr)
        taken->count.fetch_add(1, std::memory_order_relaxed);
    Release();
    m_holder = taken;
}

void DirEntryRefCountPtr::AttachNew(CDirEntry* entry)
{
    std::lock_guard guard(EntryLock());
    Release();
    if (entry != nullptr)
        m_holder = new Holder{entry, 1};
}

void DirEntryRefCountPtr::AddRef()
{
    std::lock_guard guard(EntryLock());
    if (m_holder != nullptr)
        m_holder->count.fetch_add(1, std::memory_order_relaxed);
}

std::int32_t DirEntryRefCountPtr::UseCount() const
{
    std::lock_guard guard(EntryLock());
    return m_holder ? m_holder->count.load(std::memory_order_relaxed) : 0;
}

void DirEntryRefCountPtr::Release()
{
    if (m_holder == nullptr)
        return;
    std::lock_guard guard(EntryLock());
    // The handle is emptied first: the notice below may come back into this handle's owner.
    Holder* holder = std::exchange(m_holder, nullptr);
    if (holder == nullptr)
        return;
    const std::int32_t before = holder->count.fetch_sub(1, std::memory_order_acq_rel);
    if (before == 2) {
        // Only the entry cache may be left; the data manager drops it there, which can release
        // the last count and delete the entry on this thread.
        if (IEntryDataManager* manager = holder->entry->GetDataManager())
            manager->OnEntryReleased(holder->entry);
    } else if (before == 1) {
        delete holder->entry;
        delete holder;
    }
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
