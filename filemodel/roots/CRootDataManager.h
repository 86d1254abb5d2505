#pragma once
// A data manager without a catalogue whose entry, folder and listing requests all go to its own
// roots manager: what a browser of the file system alone needs, and the forwarding every data
// manager does for these requests.

#include "filemodel/roots/CRootManager.h"

class CRootDataManager : public IFolderDataManager {
public:
    CRootDataManager() : m_roots(this) {}

    CRootManager& Roots() { return m_roots; }

    void OnEntryReleased(CDirEntry* entry) override { m_roots.OnEntryReleased(entry); }
    void OnIDirEntryReleased(CDirEntry* entry) override { m_roots.OnIDirEntryReleased(entry); }
    DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string& path,
                                                  const DirEntryRefCountPtr& parent) override
    {
        return m_roots.GetDirEntryFromPath(path, parent);
    }
    DirEntryRefCountPtr GetDirEntryFromPidl(LPCITEMIDLIST) override { return {}; }
    VirtualFolderPtr CreateFolderObject(const std::u16string& sourcePath, const std::u16string& storedPath,
                                        const CPidlHolder&, const DirEntryRefCountPtr&, bool, std::int32_t,
                                        const DirEntryRefCountPtr&) override
    {
        return m_roots.GetFolder(sourcePath, storedPath);
    }
    ICatalogAccess* GetCatalogAccess() override { return nullptr; }
    IImageTypeTable* GetImageTypeTable() override { return nullptr; }
    std::int64_t LookupFileTypeID(const std::u16string&) override { return 0; }
    std::int64_t GetFolderRootID(const std::u16string&, const std::u16string&, LPCITEMIDLIST, FolderKind, bool,
                                 bool&) override
    {
        return 0;
    }
    IFolderCatalog* GetFolderCatalog() override { return nullptr; }
    DirEntryRefCountPtr GetDirEntryForFindRecord(const WIN32_FIND_DATAW& found,
                                                 const DirEntryRefCountPtr& folder) override
    {
        return m_roots.GetDirEntryInRoot(found, folder);
    }

private:
    CRootManager m_roots;
};
