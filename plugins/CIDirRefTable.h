#pragma once
// Lists of IDirEntry references handed to components: the interface they call by slot, and the
// host's table behind it.

#include "core/Table.h"
#include "plugins/CIDirEntryRefCountPtr.h"

/// A component's view of a list of entries. Slot order is part of the interface; slot 0 frees the
/// table in the module that made it.
class IDirRefTable {
public:
    /// Releases every reference and the storage, and frees the table.
    virtual void Destroy() = 0;
    /// Appends the reference when it holds an entry.
    virtual void Add(CIDirEntryRefCountPtr reference) = 0;
    /// Releases entry index through the delete call-back (when owning), then erases it.
    virtual void RemoveAt(int index) = 0;
    /// Takes entry index out; the following ones move down. Out of range: nothing.
    virtual void Erase(int index) = 0;
    /// Takes the entry at from out and inserts it again at to; nothing unless both are in range and differ.
    virtual void Move(int from, int to) = 0;
    /// The reference at index; null out of range.
    virtual CIDirEntryRefCountPtr* GetAt(int index) = 0;
    virtual int GetCount() = 0;

protected:
    ~IDirRefTable() = default;
};

class CIDirRefTable : public IDirRefTable, public STable<IDirEntry, CIDirEntryRefCountPtr> {
public:
    CIDirRefTable();
    ~CIDirRefTable() override;
    CIDirRefTable(const CIDirRefTable&) = delete;
    CIDirRefTable& operator=(const CIDirRefTable&) = delete;

    void Destroy() override;
    void Add(CIDirEntryRefCountPtr reference) override;
    void RemoveAt(int index) override;
    void Erase(int index) override;
    void Move(int from, int to) override;
    CIDirEntryRefCountPtr* GetAt(int index) override;
    int GetCount() override;

    /// Inserts a copy of the reference before index, for 0 <= index <= count.
    void InsertAt(int index, const CIDirEntryRefCountPtr& reference);

private:
    using Base = STable<IDirEntry, CIDirEntryRefCountPtr>;
};
