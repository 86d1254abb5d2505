#pragma once
// The items one delete processes, as the delete step of a file operation and the archive
// folder's additions walk them: either entries, or the file records (an entry with its companion
// entries) of a file operation, which the operation owns.

#include "filemodel/CDirRefTable.h"
#include "imageio/CFileOperation.h"

#include <vector>

class IDeleteOperationTable {
public:
    virtual ~IDeleteOperationTable() = default;
    /// 1 for a table of entries, 0 for a table of file records.
    virtual int GetKind() const = 0;
    /// The entry of the item at index; null out of range or for an item without an entry.
    virtual DirEntryRefCountPtr GetEntry(int index) const = 0;
    /// Appends the other table's item at index (nothing when other is this table); false when
    /// the item cannot be kept here.
    virtual bool AddFrom(const IDeleteOperationTable& other, int index) = 0;
    virtual int GetCount() const = 0;
};

/// The entry a saver entry stands for; null for one that is not an entry of the folder model.
DirEntryRefCountPtr DirEntryOfSaverEntry(const SaverEntryPtr& entry);

class CDirEntryDeleteOperationTable final : public IDeleteOperationTable {
public:
    int GetKind() const override { return 1; }
    /// A null entry is ignored.
    void Add(const DirEntryRefCountPtr& entry);
    /// The record's entry and its companions; false only for a null record.
    bool AddAllFrom(const FileOperationGroup* record);
    DirEntryRefCountPtr GetEntry(int index) const override { return m_entries.GetAt(index); }
    bool AddFrom(const IDeleteOperationTable& other, int index) override;
    int GetCount() const override { return m_entries.GetCount(); }

private:
    CDirRefTable m_entries;
};

class CFileOpFileDeleteOperationTable final : public IDeleteOperationTable {
public:
    int GetKind() const override { return 0; }
    /// A null record is ignored.
    void Add(const FileOperationGroup* record);
    /// The record at index; null out of range.
    const FileOperationGroup* GetRecord(int index) const;
    DirEntryRefCountPtr GetEntry(int index) const override;
    bool AddFrom(const IDeleteOperationTable& other, int index) override;
    int GetCount() const override { return static_cast<int>(m_records.size()); }

private:
    std::vector<const FileOperationGroup*> m_records;
};
