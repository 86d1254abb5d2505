#include "filemodel/folders/DeleteOperationTables.h"

#include "filemodel/CDirEntrySaverEntry.h"

DirEntryRefCountPtr DirEntryOfSaverEntry(const SaverEntryPtr& entry)
{
    if (const auto* own = dynamic_cast<const CDirEntrySaverEntry*>(entry.get()))
        return own->GetEntry();
    return {};
}

void CDirEntryDeleteOperationTable::Add(const DirEntryRefCountPtr& entry)
{
    if (!entry.IsNull())
        m_entries.Add(entry);
}

bool CDirEntryDeleteOperationTable::AddAllFrom(const FileOperationGroup* record)
{
    if (record == nullptr)
        return false;
    Add(DirEntryOfSaverEntry(record->entry));
    for (const SaverEntryPtr& companion : record->companions)
        Add(DirEntryOfSaverEntry(companion));
    return true;
}

bool CDirEntryDeleteOperationTable::AddFrom(const IDeleteOperationTable& other, int index)
{
    if (&other != this)
        Add(other.GetEntry(index));
    return true;
}

void CFileOpFileDeleteOperationTable::Add(const FileOperationGroup* record)
{
    if (record != nullptr)
        m_records.push_back(record);
}

const FileOperationGroup* CFileOpFileDeleteOperationTable::GetRecord(int index) const
{
    // Out of range is a null record, not a read past the end.
    return index >= 0 && index < GetCount() ? m_records[static_cast<std::size_t>(index)] : nullptr;
}

DirEntryRefCountPtr CFileOpFileDeleteOperationTable::GetEntry(int index) const
{
    const FileOperationGroup* record = GetRecord(index);
    return record ? DirEntryOfSaverEntry(record->entry) : DirEntryRefCountPtr();
}

bool CFileOpFileDeleteOperationTable::AddFrom(const IDeleteOperationTable& other, int index)
{
    if (&other == this)
        return true;
    const auto* records = dynamic_cast<const CFileOpFileDeleteOperationTable*>(&other);
    // A table of entries holds no file records to share.
    if (records == nullptr)
        return false;
    Add(records->GetRecord(index));
    return true;
}
