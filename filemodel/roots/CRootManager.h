#pragma once
// The roots of the folder tree and the one shared entry of each location. A root is a mounted
// volume (its mount point); a location is a root and the path below it. Every entry handed out
// is kept in its root's cache, so the same location under the same parent gives the same
// entry, and all entries of one location share one asset. The cache holds one reference per
// entry: when every other holder lets go (the count falls to 1), the entry leaves the cache and
// is deleted. Folder objects are made once per location and kept per root.
//
// The roots lock is the lock of every entry handle count (DirEntryRefCountPtr::EntryLock): a
// release reaches OnEntryReleased with it held. Nothing here asks an entry a question that takes
// the entry's own lock while the roots lock is held (the lock order is entry lock, then roots
// lock); the parent an entry was cached under is kept beside it for that reason.

#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirRefTable.h"
#include "core/Volumes.h"
#include "filemodel/folders/CFileFolder.h"
#include "plugins/CIDirEntryRefCountPtr.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

/// The longest path the system opens, and the longest name (in bytes).
inline constexpr std::size_t kMaxPathBytes = 4095;
inline constexpr std::size_t kMaxNameBytes = 255;

/// The path can name a file here: not empty, at most 4095 bytes, no name over 255 bytes. A
/// longer one is refused, never cut.
bool IsPathWithinLimits(const std::u16string& path);

/// Whether key is path itself or lies below it ("A" matches "A" and "A/x", not "XA" nor "X/A/q").
bool IsSameOrBelow(const std::u16string& key, const std::u16string& path);

class CRootManager {
public:
    explicit CRootManager(IFolderDataManager* dataManager);
    ~CRootManager();
    CRootManager(const CRootManager&) = delete;
    CRootManager& operator=(const CRootManager&) = delete;

    /// The entry of an existing item; under parent when given, else under the folder of its
    /// own path (a mount point's parent is Computer). Null when the path is over the limits or
    /// the item cannot be read.
    DirEntryRefCountPtr GetDirEntryFromPath(const std::u16string& path, const DirEntryRefCountPtr& parent = {});
    /// The entry of an item found while listing parent (the fast path of a listing).
    DirEntryRefCountPtr GetDirEntryInRoot(const WIN32_FIND_DATAW& found, const DirEntryRefCountPtr& parent);
    /// The folder object of a location, made once and kept.
    VirtualFolderPtr GetFolder(const std::u16string& rootPath, const std::u16string& relativePath);
    /// The Computer node, the parent of every mount point.
    DirEntryRefCountPtr GetComputerRoot() const { return m_computer; }

    /// The component-side reference of a path's entry (one per entry, kept in the interface-entry
    /// map until the components let go of it); null when the path gives no entry.
    CIDirEntryRefCountPtr GetIDirEntryFromPath(const std::u16string& path, const DirEntryRefCountPtr& parent = {});
    /// Only the map still holds the entry's component-side reference: it leaves the map.
    void OnIDirEntryReleased(CDirEntry* entry);
    std::size_t InterfaceEntryCount();

    bool IsPathCached(const std::u16string& path);
    /// Only the cache still holds the entry: it leaves the cache (and is deleted).
    void OnEntryReleased(CDirEntry* entry);
    /// Drops the location and everything below it from the cache (and its folder objects when
    /// asked); removed gets the first entry of each dropped location.
    void ForgetPath(const std::u16string& path, bool dropFolders, CDirRefTable& removed);
    /// The item at oldPath is now at newPath (empty: it went away): the cached entries of it and
    /// below it take the new paths, their folder objects the new keys.
    void OnPathRenamed(const std::u16string& oldPath, const std::u16string& newPath);
    /// The number of cached entries of a root (0 for an unknown root).
    std::size_t CachedCount(const std::u16string& rootPath);

    /// The volumes changed (the provider announces it): every mounted volume has its root, at
    /// once and without a rescan of anything else. A catalogued volume that goes away keeps its
    /// root, entries and caches under "<Unmounted [id]>"; mounted again, anywhere, it takes them
    /// back under its new mount point.
    void OnVolumesChanged();
    /// The mount points of the volumes now mounted.
    std::vector<std::u16string> GetMountedRoots();

    /// The root text of a catalogued volume that is not mounted.
    static std::u16string UnmountedRootText(std::int64_t rootId);

    /// The mount point holding the path ("/" when no volume is listed).
    static std::u16string RootOf(const std::u16string& path);

private:
    struct CachedEntry {
        DirEntryRefCountPtr entry;
        /// The parent it was made under; compared, never dereferenced.
        const CDirEntry* parent;
    };
    struct PathEntryList {
        std::vector<CachedEntry> entries;
        AssetPtr asset;
    };
    struct RootRecord {
        std::u16string path;
        /// The catalogue's folder root of the volume; 0 when it is not catalogued.
        std::int64_t rootId = 0;
        PathEntryList rootEntries;
        std::unordered_map<std::u16string, PathEntryList> entries;
        std::mutex folderLock;
        std::map<std::u16string, VirtualFolderPtr> folders;
    };

    static std::recursive_mutex& RootsLock() { return DirEntryRefCountPtr::EntryLock(); }
    RootRecord* FindRoot(const std::u16string& rootPath);
    /// Moves a root record to a new root text; its root entries take the new path.
    void RekeyRoot(const std::u16string& from, const std::u16string& to);
    RootRecord& RootRecordFor(const std::u16string& rootPath);
    /// The archive folder object of an archive file, or of a path below an archive's folder
    /// object; null for anything else. Called under the root's folder lock.
    VirtualFolderPtr MakeArchiveFolder(RootRecord& record, const std::u16string& rootPath,
                                       const std::u16string& relativePath);
    DirEntryRefCountPtr RootEntry(RootRecord& record, const DirEntryRefCountPtr& parent);
    DirEntryRefCountPtr Resolve(RootRecord& record, const std::u16string& relative, const WIN32_FIND_DATAW* found,
                                const DirEntryRefCountPtr& parent);
    static DirEntryRefCountPtr PickEntry(const PathEntryList& list, const CDirEntry* parent);

    IFolderDataManager* m_dataManager;
    std::shared_ptr<VolumeProvider> m_provider;
    int m_subscription = 0;
    std::mutex m_changeLock;
    std::mutex m_mountedLock;
    std::set<std::u16string> m_mounted;
    std::recursive_mutex m_entryLock;
    /// The interface-entry lock (separate from the roots lock), registered for the components.
    CRITICAL_SECTION m_interfaceLock;
    struct InterfaceEntry {
        CIDirEntryRefCountPtr reference;
        DirEntryRefCountPtr entry;
    };
    std::unordered_map<const CDirEntry*, InterfaceEntry> m_interfaceEntries;
    DirEntryRefCountPtr m_computer;
    std::map<std::u16string, std::unique_ptr<RootRecord>> m_roots;
    /// Where each cached entry is kept: its root and relative path ("" for a root entry).
    std::unordered_map<const CDirEntry*, std::pair<RootRecord*, std::u16string>> m_where;
};
