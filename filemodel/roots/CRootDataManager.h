/*
 * Adapts the data manager interface to one owned roots manager, which holds the caches and does
 * the path work. The two point at each other: entries made by the roots manager carry this object
 * as their data manager, and their release notices come back through it to the cache. Catalogue
 * lookups answer null or 0.
 */
#pragma once
// A data manager without a catalogue whose entry, folder and listing requests all go to its own
// roots manager: what a browser of the file system alone needs, and the forwarding every data
// manager does for these requests.

#include "filemodel/roots/CRootManager.h"

class CRootDataManager : public IFolderDataManager {
public:
    // The member's constructor already scans the mounted volumes and may call back through this
    // pointer, before any derived class's overrides are in effect.
    CRootDataManager() : m_roots(this) {}

    // Construction makes only Computer, Network and the volume roots; Desktop and the other
    // special roots need Init() on this manager.
    CRootManager& Roots() { return m_roots; }

    void OnEntryReleased(CDirEntry* entry) override { m_roots.OnEntryReleased(entry); }
    void ReleaseIDirEntry(CDirEntry* entry) override { m_roots.OnIDirEntryReleased(entry); }
    DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string& path,
                                                  const DirEntryRefCountPtr& parent) override
    {
        return m_roots.GetDirEntryFromPath(path, parent);
    }
    DirEntryRefCountPtr GetDirEntryFromPidl(LPCITEMIDLIST list) override { return m_roots.GetDirEntryFromPidl(list); }
    void InvalidateFolderCache(const std::u16string& rootPath, const std::u16string& relativePath) override
    {
        m_roots.InvalidateFolder(rootPath, relativePath);
    }
    void OnExclusionChanged(const std::u16string& head, const std::u16string& tail, bool excluded) override
    {
        m_roots.OnExclusionChanged(head, tail, excluded);
    }
    // Only the two paths and the kind matter; a folder already cached for that location is
    // returned whatever kind is asked.
    VirtualFolderPtr CreateFolderObject(const std::u16string& sourcePath, const std::u16string& storedPath,
                                        const CPidlHolder&, const DirEntryRefCountPtr&, bool, std::int32_t kind,
                                        const DirEntryRefCountPtr&) override
    {
        return m_roots.GetFolder(sourcePath, storedPath, kind);
    }
    ICatalogAccess* GetCatalogAccess() override { return nullptr; }
    IImageTypeTable* GetImageTypeTable() override { return nullptr; }
    std::int64_t LookupFileTypeID(const std::u16string&) override { return 0; }
    // ntfs is only ever set to true, so the caller must initialise it.
    std::int64_t GetFolderRootID(const std::u16string& location, const std::u16string& name, LPCITEMIDLIST,
                                 FolderKind kind, bool force, bool& ntfs) override
    {
        return m_roots.GetFolderRootID(location, name, kind, force, ntfs);
    }
    IFolderCatalog* GetFolderCatalog() override { return nullptr; }
    DirEntryRefCountPtr GetDirEntryForFindRecord(const WIN32_FIND_DATAW& found,
                                                 const DirEntryRefCountPtr& folder) override
    {
        return m_roots.GetDirEntryInRoot(found, folder);
    }
    // Results keep the order of found, with a null entry for an empty name or overlong path.
    void GetDirEntriesForFindRecords(std::span<const WIN32_FIND_DATAW> found, const DirEntryRefCountPtr& folder,
                                     std::vector<DirEntryRefCountPtr>& entries) override
    {
        m_roots.GetDirEntriesInRoot(found, folder, entries);
    }

private:
    CRootManager m_roots;
};
