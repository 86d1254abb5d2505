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

class CArchiveFolder;

/// The longest path the system opens, and the longest name (in bytes).
inline constexpr std::size_t kMaxPathBytes = 4095;
inline constexpr std::size_t kMaxNameBytes = 255;

/// The path can name a file here: not empty, at most 4095 bytes, no name over 255 bytes. A
/// longer one is refused, never cut.
bool IsPathWithinLimits(const std::u16string& path);

/// Whether key is path itself or lies below it ("A" matches "A" and "A/x", not "XA" nor "X/A/q").
bool IsSameOrBelow(const std::u16string& key, const std::u16string& path);

/// The catalogue's word for a volume's kind: "Remote", "Removable", "CD/DVD" or "Local".
std::u16string DriveTypeWord(const VolumeInfo& volume);
/// The folder-root record of the volume mounted at root (NAME and SYS_PATH the mount point,
/// DISC_ID its serial number as %08X, empty when it has none, except on a share), and the
/// volume key the catalogue finds it by ("Local\1A2B3C4D", "Remote\server/share"). False when
/// no volume is mounted there.
bool BuildVolumeRecord(const std::u16string& root, FolderRootRecord& record, std::u16string& volumeKey);
/// Whether directories of that file system get a new modification time whenever their
/// contents change (so a stored has-subfolders answer can be checked against it).
bool KeepsDirectoryTimesCurrent(const std::u16string& fsType);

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
    /// The same for an entry of that kind: online entries get the online folder kind.
    VirtualFolderPtr GetFolder(const std::u16string& rootPath, const std::u16string& relativePath,
                               std::int32_t entryKind);
    /// The cached folder object of a location below the root forgets what it keeps of its
    /// contents; nothing for the root itself or a location without a folder object.
    void InvalidateFolder(const std::u16string& rootPath, const std::u16string& relativePath);
    /// A folder's exclusion changed: the folder objects below it (not its own) take it over in
    /// memory, and when it became excluded the assets of it and below it forget their catalogue
    /// identity (with an empty relative path, the root's too).
    void OnExclusionChanged(const std::u16string& rootPath, const std::u16string& relativePath, bool excluded);
    /// The catalogue's folder-root ID of a root, looked up (and added when create is set) once
    /// per root; an unforced lookup that found nothing is made again next time. A volume
    /// without a serial number is never catalogued: its root folder counts as excluded. ntfs is
    /// set when the root's file system keeps directory times current. 0 when there is none.
    std::int64_t GetFolderRootID(const std::u16string& rootPath, const std::u16string& name, FolderKind kind,
                                 bool create, bool& ntfs);
    /// The entry of a catalogue asset: record.PATH is its path below its folder root (rootId),
    /// or below parent's root when a parent is given. A catalogued volume that is not mounted
    /// gets the root "<Unmounted [id]>". Null for an empty or over-long path, or without parent
    /// and root ID.
    DirEntryRefCountPtr GetDirEntryForAssetRec(AssetRecord record, std::int64_t rootId,
                                               const DirEntryRefCountPtr& parent);
    /// A copy of a root's catalogue record (empty for an unknown root).
    FolderRootRecord GetRootRecord(const std::u16string& rootPath);
    /// The Computer node, the parent of every mount point of a local volume.
    DirEntryRefCountPtr GetComputerRoot() const { return m_computer; }
    /// The Network node, the parent of every mount point of a share.
    DirEntryRefCountPtr GetNetworkRoot() const { return m_network; }
    /// The root entries of the volumes now mounted: local ones (Computer) or shares (Network).
    void ListMountedRoots(bool shares, CDirRefTable& table);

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
        /// A share: its root entry hangs below Network.
        bool network = false;
        /// The catalogue's folder root of the volume; 0 when it is not catalogued.
        std::int64_t rootId = 0;
        PathEntryList rootEntries;
        std::unordered_map<std::u16string, PathEntryList> entries;
        /// The catalogue's record of the root; unresolved until matched with the catalogue.
        FolderRootRecord folderRoot;
        bool unresolved = true;
        std::mutex folderLock;
        std::map<std::u16string, VirtualFolderPtr> folders;
    };

    static std::recursive_mutex& RootsLock() { return DirEntryRefCountPtr::EntryLock(); }
    RootRecord* FindRoot(const std::u16string& rootPath);
    /// Moves a root record to a new root text; its root entries take the new path.
    void RekeyRoot(const std::u16string& from, const std::u16string& to);
    RootRecord& RootRecordFor(const std::u16string& rootPath);
    /// The archive folder object of the parent location, when it has one. Under the root's folder lock.
    static std::shared_ptr<CArchiveFolder> EnclosingArchiveFolder(RootRecord& record,
                                                                  const std::u16string& relativePath);
    /// Whether the location may get an archive folder object: below one, or named as an archive.
    static bool MayBeArchiveFolder(RootRecord& record, const std::u16string& relativePath);
    /// The archive folder object of an archive file, or of a path below an archive's folder
    /// object; null for anything else. parentEntry: the entry of the folder that holds it. Called
    /// under the root's folder lock.
    VirtualFolderPtr MakeArchiveFolder(RootRecord& record, const std::u16string& rootPath,
                                       const std::u16string& relativePath, DirEntryRefCountPtr parentEntry);
    DirEntryRefCountPtr RootEntry(RootRecord& record, const DirEntryRefCountPtr& parent);
    DirEntryRefCountPtr Resolve(RootRecord& record, const std::u16string& relative, const WIN32_FIND_DATAW* found,
                                const DirEntryRefCountPtr& parent, const AssetRecord* assetRecord = nullptr);
    /// Finds the catalogue's root of the volume key and writes the record over it, or adds it
    /// when create is set; false when the record has no DISC_ID or neither happened.
    bool SyncFolderRootRecord(FolderRootRecord& record, const std::u16string& volumeKey, bool create);
    /// The root text of a catalogue folder root that has no record here yet, with its record
    /// made (the mount point of its volume, or "<Unmounted [id]>"); empty when it cannot be read.
    std::u16string RootTextForCatalogRoot(std::int64_t rootId);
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
    DirEntryRefCountPtr m_network;
    std::mutex m_nodeFolderLock;
    VirtualFolderPtr m_computerFolder;
    VirtualFolderPtr m_networkFolder;
    std::map<std::u16string, std::unique_ptr<RootRecord>> m_roots;
    /// Catalogued roots by their positive FOLD_RT_ID (not owning).
    std::map<std::int64_t, RootRecord*> m_idMap;
    /// Roots that need an ID before the catalogue gives one take -1, -2, ...
    std::int64_t m_nextTemporaryId = -1;
    /// Where each cached entry is kept: its root and relative path ("" for a root entry).
    std::unordered_map<const CDirEntry*, std::pair<RootRecord*, std::u16string>> m_where;
};
