#pragma once
// The counted reference through which components hold an IDirEntry. Copies share one heap holder;
// the holder never owns the entry (the program's own entry handles do). Increments and decrements
// are single atomic steps, as a shared pointer's. A decrement that leaves one reference tells the
// data manager afterwards, under the one global IDirEntry lock; by then other copies and releases
// may have run, so the notice is a hint: the manager looks the entry up by its address and checks
// the count under that lock, and never asks the entry itself, which may be gone.

#include "platform/kernel/Synch.h"

#include <atomic>
#include <cstdint>

/// The file-like item interface of the directory-entry model.
class IDirEntry;

/// Told, under the IDirEntry lock, after an entry's references dropped to one (they may have
/// changed since, and the entry may be gone: only its address may be used).
using IDirEntryReleaseNotice = void (*)(IDirEntry* entry);

/// Registers the lock of every IDirEntry reference (the data manager's entry lock); null unsets it.
void SetIDirEntryLock(CRITICAL_SECTION* lock);
CRITICAL_SECTION* GetIDirEntryLock();
/// Registers the notice given on the drop to one reference; null means none.
void SetIDirEntryReleaseNotice(IDirEntryReleaseNotice notice);

class CIDirEntryRefCountPtr {
public:
    CIDirEntryRefCountPtr() = default;
    CIDirEntryRefCountPtr(const CIDirEntryRefCountPtr& other) { CopyConstruct(other); }
    CIDirEntryRefCountPtr(CIDirEntryRefCountPtr&& other) noexcept : m_holder(other.m_holder), m_entry(other.m_entry)
    {
        other.m_holder = nullptr;
        other.m_entry = nullptr;
    }
    CIDirEntryRefCountPtr& operator=(const CIDirEntryRefCountPtr& other)
    {
        Assign(other);
        return *this;
    }
    CIDirEntryRefCountPtr& operator=(CIDirEntryRefCountPtr&& other) noexcept;
    ~CIDirEntryRefCountPtr() { Release(); }

    /// Shares the other's holder (a null reference stays null). Only for a null reference.
    void CopyConstruct(const CIDirEntryRefCountPtr& other);
    /// Releases what it held; then a new holder with count 1 for a non-null entry.
    void AttachNew(IDirEntry* entry);
    /// When the holders differ, releases the old one and shares the other's.
    void Assign(const CIDirEntryRefCountPtr& other);
    /// Drops this reference (see the file comment); the reference becomes null.
    void Release();

    /// The entry; the reference must not be null.
    IDirEntry* GetEntry() const { return m_entry; }
    IDirEntry* GetEntryOrNull() const { return m_entry; }
    /// True when the reference does not hold that entry.
    bool HoldsOther(const IDirEntry* entry) const { return GetEntryOrNull() != entry; }
    bool IsNull() const { return m_holder == nullptr; }
    explicit operator bool() const { return m_holder != nullptr; }

    /// The holder's count; 0 for a null reference. The data manager reads its own reference's
    /// under the IDirEntry lock: only it adds a reference to one it alone holds, so 1 stays 1 there.
    std::int32_t GetRefCount() const { return m_holder ? m_holder->count.load(std::memory_order_relaxed) : 0; }

private:
    struct Holder {
        std::atomic<std::int32_t> count{1};
    };

    Holder* m_holder = nullptr;
    // Kept beside the holder, as a shared pointer keeps its object: reading it never touches the
    // count's cache line, which the other threads' copies and releases keep taking away.
    IDirEntry* m_entry = nullptr;
};
