#pragma once
// The entry list: a growable table whose slots hold counted entry references. Holding a
// reference keeps the entry alive; emptying, overwriting or destroying the slot releases it.
// The list has no lock and belongs to one thread at a time.

#include "core/Table.h"
#include "filemodel/DirEntryRefCountPtr.h"

#include <cstdint>
#include <vector>

class CDirEntry;

class CDirRefTable : public Table<CDirEntry, DirEntryRefCountPtr> {
public:
    using Base = Table<CDirEntry, DirEntryRefCountPtr>;

    /// 32 slots, owning.
    CDirRefTable();
    /// Room for count entries plus 32, owning.
    explicit CDirRefTable(int count);
    CDirRefTable(const CDirRefTable& other) : Base(other) {}
    CDirRefTable& operator=(const CDirRefTable& other)
    {
        Base::operator=(other);
        return *this;
    }
    CDirRefTable(CDirRefTable&& other) noexcept : Base(std::move(other)) {}
    CDirRefTable& operator=(CDirRefTable&& other) noexcept
    {
        Base::operator=(std::move(other));
        return *this;
    }

    /// An empty reference is ignored; 0 <= index <= count inserts, anything else does nothing.
    void InsertAt(int index, const DirEntryRefCountPtr& entry);
    /// Drops slot index (0 <= index < count), releasing its reference.
    void DeleteAt(int index) { RemoveAt(index); }
    /// Replaces the reference in slot index (0 <= index < count).
    void SetAt(int index, const DirEntryRefCountPtr& entry);
    /// The first slot holding the same shared reference, or -1.
    int Find(const DirEntryRefCountPtr& entry) const;
    /// Moves the entry at from to to, counted in the list without it.
    void Move(int from, int to);
    /// Puts the reference of slot order[i] into slot i; the references move, no count changes.
    /// Does nothing unless order names every slot once.
    void Permute(const std::vector<std::uint32_t>& order);
    DirEntryRefCountPtr GetFirst();
    DirEntryRefCountPtr GetNext();

private:
    int m_cursor = 0;
};
