#pragma once
// The counted handle of a directory entry. Every handle of one entry points to one shared
// holder {entry, its data manager, count}. Copies and releases are single atomic steps, as a
// shared pointer's. A release that takes the count from 2 to 1 (perhaps the last outside user
// gone, only the folder model's entry cache left) tells the entry's data manager afterwards,
// under one process-wide re-entrant lock; by then the count may have risen again or the entry be
// gone, so the manager is handed the entry's address only and checks its own handle's count
// under that lock before it lets the entry go. The count falling to 0 deletes the entry without
// it: the entry cache holds a count on every entry it keeps, so none it can reach is deleted. The
// entry cache copies its handles under that lock, so a count of 1 seen there stays 1 while the
// lock is held.

#include "core/ShellItemList.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>

class CDirEntry;
class IEntryDataManager;

class DirEntryRefCountPtr {
public:
    DirEntryRefCountPtr() = default;
    /// Takes a new entry into a new holder (count 1); null gives a null handle.
    explicit DirEntryRefCountPtr(CDirEntry* entry) { AttachNew(entry); }
    DirEntryRefCountPtr(const DirEntryRefCountPtr& other) : m_holder(other.m_holder)
    {
        // The other handle holds a count, so the holder outlives the increment.
        if (m_holder != nullptr)
            m_holder->count.fetch_add(1, std::memory_order_relaxed);
    }
    DirEntryRefCountPtr(DirEntryRefCountPtr&& other) noexcept : m_holder(other.m_holder) { other.m_holder = nullptr; }
    ~DirEntryRefCountPtr() { Release(); }

    DirEntryRefCountPtr& operator=(const DirEntryRefCountPtr& other)
    {
        Assign(other);
        return *this;
    }
    DirEntryRefCountPtr& operator=(DirEntryRefCountPtr&& other) noexcept;

    // Copies and releases are written in line, as a shared pointer's: under contention the time
    // goes between the atomic steps, and a call on each side of them widens that.
    void Assign(const DirEntryRefCountPtr& other)
    {
        Holder* taken = other.m_holder;
        if (m_holder == taken)
            return;
        if (taken != nullptr)
            taken->count.fetch_add(1, std::memory_order_relaxed);
        // A copy made anew has nothing to give back.
        if (m_holder != nullptr) [[unlikely]] {
            ReleaseThenHold(taken);
            return;
        }
        m_holder = taken;
    }
    void AttachNew(CDirEntry* entry);
    void Release()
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
    /// One more count on the holder without a new handle (a caller that hands one out by raw pointer).
    void AddRef();
    /// The room a holder takes where it is made inside the entry's own block of memory.
    static constexpr std::size_t kHolderRoom = 24;
    /// Takes a new entry into a new holder made in room (kHolderRoom bytes, aligned as a pointer),
    /// which is given back with the entry's block, not on its own.
    static DirEntryRefCountPtr AttachNewInRoom(CDirEntry* entry, void* room);

    CDirEntry& GetEntry() const { return *m_holder->entry; }
    CDirEntry* GetEntryOrNull() const { return m_holder ? m_holder->entry : nullptr; }
    CDirEntry* operator->() const { return m_holder->entry; }
    bool IsNull() const { return m_holder == nullptr; }
    explicit operator bool() const { return m_holder != nullptr; }
    bool Holds(const CDirEntry* entry) const { return GetEntryOrNull() == entry; }
    bool HoldsOther(const CDirEntry* entry) const { return !Holds(entry); }
    /// A hint for loops over many handles: the holder's memory is read soon.
    void Prefetch() const { __builtin_prefetch(m_holder); }
    /// The number of handles of the entry (0 for a null handle).
    std::int32_t UseCount() const;

    friend bool operator==(const DirEntryRefCountPtr& a, const DirEntryRefCountPtr& b)
    {
        return a.m_holder == b.m_holder;
    }
    /// Exchanges two handles: no count changes and nothing is released.
    friend void swap(DirEntryRefCountPtr& a, DirEntryRefCountPtr& b) noexcept { std::swap(a.m_holder, b.m_holder); }

    /// The lock of every notice of a drop to one count.
    static std::recursive_mutex& EntryLock();

private:
    struct Holder {
        CDirEntry* entry;
        // Kept beside the count: a release that leaves one count may not touch the entry again.
        IEntryDataManager* manager;
        std::atomic<std::int32_t> count;
        bool inRoom = false;
    };
    /// A release that left one count or none; apart from the common one, which then saves no
    /// registers for it.
    [[gnu::noinline]] static void ReleaseLastCounts(Holder* holder, CDirEntry* entry, IEntryDataManager* manager,
                                                    std::int32_t before);
    /// An assignment over a handle that held an entry: that one is given back first.
    [[gnu::noinline]] void ReleaseThenHold(Holder* taken);

    Holder* m_holder = nullptr;
};

/// An owned item identifier list with its companion value.
class CPidlHolder {
public:
    CPidlHolder() = default;
    /// A copy of the list (none for null).
    explicit CPidlHolder(LPCITEMIDLIST list) { Set(list, true); }
    /// Copies the list with copy set, else adopts the pointer.
    CPidlHolder(LPITEMIDLIST list, bool copy) { Set(list, copy); }
    CPidlHolder(const CPidlHolder& other) : m_companion(other.m_companion) { Set(other.Get(), true, other.m_companion); }
    CPidlHolder& operator=(const CPidlHolder& other);
    CPidlHolder(CPidlHolder&& other) noexcept { Assign(other, false); }
    CPidlHolder& operator=(CPidlHolder&& other) noexcept
    {
        Assign(other, false);
        return *this;
    }
    ~CPidlHolder() = default;

    bool HasList() const { return m_list != nullptr; }
    LPCITEMIDLIST Get() const { return m_list.get(); }
    std::uint32_t GetCompanion() const { return m_companion; }
    void Free();
    /// Takes the other's companion and its list: a copy, or (without copy) the pointer itself,
    /// leaving the other empty.
    void Assign(CPidlHolder& other, bool copy);
    /// Sets a list directly; the companion becomes 0.
    void Set(LPCITEMIDLIST list, bool copy) { Set(list, copy, 0); }
    /// Whether both lists name the same item.
    bool IsSame(const CPidlHolder& other) const { return IsSamePidl(Get(), other.Get()) != FALSE; }
    /// The other holder gets a copy of this list without its last item.
    void GetParentInto(CPidlHolder& other) const;

private:
    void Set(LPCITEMIDLIST list, bool copy, std::uint32_t companion);

    UniquePidl m_list;
    std::uint32_t m_companion = 0;
};
