#pragma once
// A data manager for folder objects over one root folder on disk: entries and folder objects
// are made once per path and kept (as the roots manager's caches do), folder roots and rows
// live in an in-memory catalogue that counts its calls.

#include "FakeEntryServices.h"
#include "core/Volumes.h"
#include "filemodel/folders/CFileFolder.h"

#include <functional>
#include <map>
#include <mutex>
#include <tuple>

namespace orquil::test {

class FakeFolderCatalog final : public IFolderCatalog {
public:
    bool FindFolderRecord(std::int64_t rootId, std::int64_t parentId, const std::u16string& name, bool create,
                    bool excluded, FolderRecord& record) override;
    bool ReadFolderRecord(std::int64_t folderId, FolderRecord& record) override;
    bool WriteFolderRecord(const FolderRecord& record) override;
    bool SetFolderExcluded(std::int64_t folderId, bool excluded) override;

    /// The row of a name under a parent, or null.
    FolderRecord* Row(std::int64_t parentId, const std::u16string& name);
    FolderRecord* RowById(std::int64_t id);

    int calls = 0;
    bool failing = false;
    /// Rows read but no row written (another writer holds the table).
    bool refusingWrites = false;
    /// Runs at the start of each FindFolderRecord (a test holds a look-up there).
    std::function<void()> duringFind;
    /// The names of the rows in the order they were added.
    std::vector<std::u16string> added;

private:
    std::recursive_mutex m_lock;
    std::map<std::int64_t, FolderRecord> m_rows;
    std::int64_t m_nextId = 1;
};

class FakeFolderDataManager final : public IFolderDataManager {
public:
    explicit FakeFolderDataManager(std::u16string root);
    ~FakeFolderDataManager() override;

    // IEntryDataManager
    void OnEntryReleased(CDirEntry*) override {}
    DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string& path,
                                                  const DirEntryRefCountPtr& parent) override;
    DirEntryRefCountPtr GetDirEntryFromPidl(LPCITEMIDLIST) override { return {}; }
    VirtualFolderPtr CreateFolderObject(const std::u16string& sourcePath, const std::u16string& storedPath,
                                        const CPidlHolder& list, const DirEntryRefCountPtr& parent, bool isArchive,
                                        std::int32_t kind, const DirEntryRefCountPtr& alternateParent) override;
    ICatalogAccess* GetCatalogAccess() override { return catalogAccess; }
    IImageTypeTable* GetImageTypeTable() override { return nullptr; }
    std::int64_t LookupFileTypeID(const std::u16string&) override { return 0; }
    IAssetFormatHost& GetFormatHost() override { return formatHost; }

    // IFolderDataManager
    std::int64_t GetFolderRootID(const std::u16string& location, const std::u16string& name, LPCITEMIDLIST list,
                                 FolderKind kind, bool force, bool& ntfs) override;
    IFolderCatalog* GetFolderCatalog() override { return catalogOpen ? &catalog : nullptr; }
    DirEntryRefCountPtr GetDirEntryForFindRecord(const WIN32_FIND_DATAW& found,
                                                 const DirEntryRefCountPtr& folder) override;
    void OnExclusionChanged(const std::u16string& head, const std::u16string& tail, bool excluded) override
    {
        exclusionNotices.push_back(head + u"|" + tail + (excluded ? u"|1" : u"|0"));
    }
    void OnEntryChanged(const DirEntryRefCountPtr& entry) override
    {
        if (!entry.IsNull())
            changedEntries.push_back(entry->GetPath(false));
    }
    void GetDriveExclusionFlags(bool& removable, bool& optical) override
    {
        removable = excludeRemovable;
        optical = excludeOptical;
    }

    /// The root's entry and the entry of a path below it (relative, "" for the root).
    DirEntryRefCountPtr Root() { return m_root; }
    DirEntryRefCountPtr Entry(const std::u16string& relative);
    /// The folder object of a path below the root.
    std::shared_ptr<CFileFolder> FolderOf(const std::u16string& relative);

    FakeFolderCatalog catalog;
    FakeFormatHost formatHost;
    bool catalogOpen = true;
    /// The root is catalogued with this ID (0: it is not).
    std::int64_t rootId = 7;
    int rootLookups = 0;
    /// The assets' catalogue; none (closed) unless a test gives one.
    ICatalogAccess* catalogAccess = nullptr;
    bool excludeRemovable = true;
    bool excludeOptical = true;
    std::vector<std::u16string> exclusionNotices;
    /// The paths of the entries the data manager was told had changed, in order.
    std::vector<std::u16string> changedEntries;

private:
    std::u16string m_rootPath;
    std::recursive_mutex m_lock;
    DirEntryRefCountPtr m_root;
    std::map<std::u16string, DirEntryRefCountPtr> m_entries;
    std::map<std::u16string, std::shared_ptr<CFileFolder>> m_folders;
    std::recursive_mutex m_listLock;
};

/// Volumes as a test lays them out.
class FixedVolumes final : public VolumeProvider {
public:
    explicit FixedVolumes(std::vector<VolumeInfo> volumes) : m_volumes(std::move(volumes)) {}
    std::vector<VolumeInfo> GetVolumes() override
    {
        std::lock_guard guard(m_lock);
        return m_volumes;
    }
    int Subscribe(std::function<void()> handler) override
    {
        std::lock_guard guard(m_lock);
        m_handlers[++m_nextId] = std::move(handler);
        return m_nextId;
    }
    void Unsubscribe(int id) override
    {
        std::lock_guard guard(m_lock);
        m_handlers.erase(id);
    }
    /// A volume is mounted, and the subscribers are told.
    void Announce(const VolumeInfo& volume)
    {
        std::vector<std::function<void()>> handlers;
        {
            std::lock_guard guard(m_lock);
            m_volumes.push_back(volume);
            for (const auto& [id, handler] : m_handlers)
                handlers.push_back(handler);
        }
        for (const auto& handler : handlers)
            handler();
    }
    /// A volume is unmounted, and the subscribers are told.
    void Withdraw(const std::u16string& root)
    {
        std::vector<std::function<void()>> handlers;
        {
            std::lock_guard guard(m_lock);
            std::erase_if(m_volumes, [&](const VolumeInfo& volume) { return volume.root == root; });
            for (const auto& [id, handler] : m_handlers)
                handlers.push_back(handler);
        }
        for (const auto& handler : handlers)
            handler();
    }
    std::size_t Subscribers()
    {
        std::lock_guard guard(m_lock);
        return m_handlers.size();
    }

private:
    std::mutex m_lock;
    std::vector<VolumeInfo> m_volumes;
    std::map<int, std::function<void()>> m_handlers;
    int m_nextId = 0;
};

class VolumeScope {
public:
    explicit VolumeScope(std::shared_ptr<VolumeProvider> provider) : m_previous(GetVolumeProvider())
    {
        SetVolumeProvider(std::move(provider));
    }
    ~VolumeScope() { SetVolumeProvider(m_previous); }

private:
    std::shared_ptr<VolumeProvider> m_previous;
};

} // namespace orquil::test
