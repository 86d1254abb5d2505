#pragma once
// What the folder objects need of the program around them: the data manager's forwarders to
// the roots manager, the catalogue's folder rows and the browse job of a listing. Each is an
// interface so the folder kinds build and test on their own; the data manager, the catalogue
// gateway and the browse threads implement them.

#include "catalog/interface/CDBRecords.h"
#include "filemodel/EntryServices.h"
#include "platform/base/FileAttributes.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

/// The catalogue's row of a folder (FOLDER_ID 0 while the catalogue does not know it).
using FolderRecord = CDBFolderRec;

/// IS_EXCLUDE: not yet known, excluded, not excluded (the stored byte 255).
inline constexpr std::int8_t kExclusionUnknown = 0;
inline constexpr std::int8_t kExcluded = 1;
inline constexpr std::int8_t kNotExcluded = -1;

/// The catalogue gateway, as far as folder objects use it. Each answers true only on success.
class IFolderCatalog {
public:
    virtual ~IFolderCatalog() = default;
    /// Finds the row of (root, parent, name), adding it when create is set and it is missing.
    virtual bool FindFolderRecord(std::int64_t rootId, std::int64_t parentId, const std::u16string& name, bool create,
                            bool excluded, FolderRecord& record) = 0;
    virtual bool ReadFolderRecord(std::int64_t folderId, FolderRecord& record) = 0;
    virtual bool WriteFolderRecord(const FolderRecord& record) = 0;
    virtual bool SetFolderExcluded(std::int64_t folderId, bool excluded) = 0;
};

/// The catalogue's folder-root record of a volume, a disc or a server.
using FolderRootRecord = CDBFolderRootRec;

/// The catalogue gateway's folder roots, as the roots manager uses them. Each answers true
/// only on success.
class IFolderRootCatalog {
public:
    virtual ~IFolderRootCatalog() = default;
    virtual bool GetFolderRootRec(std::int64_t rootId, FolderRootRecord& record) = 0;
    /// The root whose volume key (its DB_RT_PATH) is key, ignoring case.
    virtual bool GetFolderRootByDBPath(const std::u16string& key, FolderRootRecord& record) = 0;
    /// The "Vaultrine" root of that NAME, ignoring case.
    virtual bool GetVaultrineRootByName(const std::u16string& name, FolderRootRecord& record) = 0;
    /// Adds the record as a new root; its FOLD_RT_ID receives the catalogue's ID.
    virtual bool AddFolderRoot(FolderRootRecord& record) = 0;
    virtual bool EditFolderRoot(const FolderRootRecord& record) = 0;
};

/// A listing's job: the browse thread cancels it.
class BrowseJob {
public:
    virtual ~BrowseJob() = default;
    virtual bool IsCancelled() const { return m_cancelled.load(std::memory_order_acquire); }
    void Cancel() { m_cancelled.store(true, std::memory_order_release); }

private:
    std::atomic<bool> m_cancelled{false};
};

/// The data manager as the folder objects use it (its forwarders to the roots manager).
class IFolderDataManager : public IEntryDataManager {
public:
    /// The catalogue folder root of the location; ntfs is set when the root's file system keeps
    /// directory times that change with their contents. 0 when there is none.
    virtual std::int64_t GetFolderRootID(const std::u16string& location, const std::u16string& name,
                                         LPCITEMIDLIST list, FolderKind kind, bool force, bool& ntfs) = 0;
    /// The folder rows of the open catalogue; null while none is open.
    virtual IFolderCatalog* GetFolderCatalog() = 0;
    /// The folder roots of the open catalogue; null while none is open.
    virtual IFolderRootCatalog* GetFolderRootCatalog() { return nullptr; }
    /// The entry of an item found while listing folder; null when none can be made.
    virtual DirEntryRefCountPtr GetDirEntryForFindRecord(const WIN32_FIND_DATAW& found,
                                                         const DirEntryRefCountPtr& folder) = 0;
    /// The entries of a block of items found while listing folder, in their order (null where
    /// none can be made): entries[i] is GetDirEntryForFindRecord(found[i], folder).
    virtual void GetDirEntriesForFindRecords(std::span<const WIN32_FIND_DATAW> found, const DirEntryRefCountPtr& folder,
                                             std::vector<DirEntryRefCountPtr>& entries)
    {
        entries.clear();
        entries.reserve(found.size());
        for (const WIN32_FIND_DATAW& item : found)
            entries.push_back(GetDirEntryForFindRecord(item, folder));
    }
    /// A folder's exclusion changed: head is the root, tail the path below it.
    virtual void OnExclusionChanged(const std::u16string& /*head*/, const std::u16string& /*tail*/,
                                    bool /*excluded*/)
    {
    }
    /// The catalogue's folder root of a volume (matched by its serial number); false when the
    /// catalogue keeps none. Volumes without a serial number are never asked about.
    virtual bool FindCatalogedVolume(DWORD /*serial*/, std::int64_t& rootId)
    {
        rootId = 0;
        return false;
    }
    /// The item of entry changed in place (a member of an archive replaced by a copy): whatever
    /// shows it reads it again.
    virtual void OnEntryChanged(const DirEntryRefCountPtr& /*entry*/) {}
    /// Only the interface-entry map still holds the component-side reference of entry.
    virtual void ReleaseIDirEntry(CDirEntry* /*entry*/) {}
    /// The application's settings: removable drives and optical drives stay out of the catalogue.
    virtual void GetDriveExclusionFlags(bool& removable, bool& optical)
    {
        removable = true;
        optical = true;
    }
};
