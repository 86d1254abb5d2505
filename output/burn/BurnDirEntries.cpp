/*
 * Supplies the members that need the full basket classes, which the header only forward declares;
 * each works through a back pointer that may have been cut.
 */
#include "output/burn/BurnDirEntries.h"

#include "filemodel/CDirRefTable.h"
#include "output/burn/BurnModel.h"

CBurnFileDirEntry::CBurnFileDirEntry(CBurnFile* file, DirEntryRefCountPtr diskEntry)
    : CDirEntry(nullptr, nullptr, DirEntryRefCountPtr(), nullptr, 0, kEntryOrdinary, nullptr), m_file(file),
      m_disk(std::move(diskEntry))
{
}

CBurnFileDirEntry::~CBurnFileDirEntry() = default;

std::u16string CBurnFileDirEntry::GetName(bool)
{
    return m_file ? m_file->GetName() : std::u16string();
}

std::u16string CBurnFolderDirEntry::GetPath(bool)
{
    return m_folder ? m_folder->GetName() : std::u16string();
}

std::u16string CBurnFolderDirEntry::GetName(bool)
{
    return m_folder ? m_folder->GetName() : std::u16string();
}

bool CBurnFolderDirEntry::ListContents(CDirRefTable& table) const
{
    // A detached folder adds nothing, yet the listing still counts as done.
    if (m_folder)
        m_folder->GetEntries(table);
    return true;
}

bool IsBurnProxyEntry(const CDirEntry* entry)
{
    // A null entry gives false, as dynamic_cast of null is null.
    return dynamic_cast<const CBurnFileDirEntry*>(entry) || dynamic_cast<const CBurnFolderDirEntry*>(entry);
}
