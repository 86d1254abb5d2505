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
#include "core/PathFunctions.h"
#include "core/Volumes.h"
#include "filemodel/folders/CFileFolder.h"
#include "filemodel/folders/COfflineFolders.h"
#include "plugins/CIDirEntryRefCountPtr.h"

#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <span>
#include <optional>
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
/// The volume key of the volume mounted at root, as the catalogue stores it for the volume's
/// folder root; empty (and false) when no volume is mounted there or it cannot be told apart
/// from others (no serial number).
bool GetVolumeKey(const std::u16string& root, std::u16string& volumeKey);
/// The mount point of the first mounted volume whose DISC_ID ("%08X" of its serial number) is
/// discId; false when none is (a volume without serial number never matches).
bool FindMountedVolume(const std::u16string& discId, std::u16string& root);
/// Whether directories of that file system get a new modification time whenever their
/// contents change (so a stored has-subfolders answer can be checked against it).
bool KeepsDirectoryTimesCurrent(const std::u16string& fsType);

/// The root texts of the tree's own nodes (the online root is a path prefix, like a server).
inline constexpr char16_t kTopRootText[] = u"zel root";
inline constexpr const auto& kOnlineRootText = kOnlineStorageRoot;
inline constexpr char16_t kOfflineMediaText[] = u"Offline Media";
/// The Desktop's name when the user has no desktop directory.
inline constexpr char16_t kDesktopText[] = u"Desktop";
/// The longest online path taken.
inline constexpr std::size_t kMaxOnlinePath = 2047;

/// What a new entry of a location is given: its kind and namespace flag; folder makes its new
/// asset a folder without asking the disk, online an online one, and plainFile (the location's
/// status read saw a plain file) makes it no folder.
struct RootEntryTraits {
    std::int32_t kind = kEntryOrdinary;
    std::int32_t namespaceFlag = 0;
    bool folder = false;
    bool online = false;
    bool plainFile = false;
};

class CRootManager : public ISpecialRoots {
public:
    /// The slots of the special roots, in the order they are built.
    enum SpecialRootSlot : int {
        kSlotTop = 0,
        kSlotOnline = 1,
        kSlotFavorites = 2,
        kSlotOfflineMedia = 3,
        kSlotPrivateFolder = 4,
        kSlotDesktop = 5,
        kSlotComputer = 6,
        kSlotNetwork = 7,
        kSlotDocuments = 8,
        kSlotProfile = 9,
        kSlotPictures = 10,
        kSlotPublic = 11,
        kSlotPublicDocuments = 12,
        kSlotLibraries = 13,
        kSpecialRootCount = 14,
    };

    explicit CRootManager(IFolderDataManager* dataManager);
    ~CRootManager() override;
    CRootManager(const CRootManager&) = delete;
    CRootManager& operator=(const CRootManager&) = delete;

    /// The entry of an existing item; under parent when given, else under the folder of its
    /// own path (a mount point's parent is Computer). Null when the path is over the limits or
    /// the item cannot be read.
    DirEntryRefCountPtr GetDirEntryFromPath(const std::u16string& path, const DirEntryRefCountPtr& parent = {});
    /// The entry of the item an item-ID list names (its file-system path, else its parsing
    /// name); null for no list or a list that names no item that can be read.
    DirEntryRefCountPtr GetDirEntryFromPidl(LPCITEMIDLIST list, const DirEntryRefCountPtr& parent = {});
    /// The entry of an item found while listing parent (the fast path of a listing).
    DirEntryRefCountPtr GetDirEntryInRoot(const WIN32_FIND_DATAW& found, const DirEntryRefCountPtr& parent);
    /// The same for a block of items found while listing parent: entries[i] is what
    /// GetDirEntryInRoot(found[i], parent) gives. The parent's root and path are read once and
    /// the cache is searched and filled under one hold of the roots lock each.
    void GetDirEntriesInRoot(std::span<const WIN32_FIND_DATAW> found, const DirEntryRefCountPtr& parent,
                             std::vector<DirEntryRefCountPtr>& entries);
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

    /// Builds the special roots (once; later calls do nothing).
    void Init();
    /// The top of the tree, the online root, the favourites folder, "Offline Media", the
    /// private folder and the user's well-known folders; empty before Init and for a folder
    /// the system does not have (there are no libraries here).
    DirEntryRefCountPtr GetRootEntry() const { return SpecialRoot(kSlotTop); }
    DirEntryRefCountPtr GetOnlineRoot() const { return SpecialRoot(kSlotOnline); }
    DirEntryRefCountPtr GetFavoritesRoot() const { return SpecialRoot(kSlotFavorites); }
    DirEntryRefCountPtr GetOfflineMediaRoot() const { return SpecialRoot(kSlotOfflineMedia); }
    DirEntryRefCountPtr GetPrivateFolderRoot() const { return SpecialRoot(kSlotPrivateFolder); }
    DirEntryRefCountPtr GetDesktopRoot() const { return SpecialRoot(kSlotDesktop); }
    DirEntryRefCountPtr GetDocumentsRoot() const { return SpecialRoot(kSlotDocuments); }
    DirEntryRefCountPtr GetProfileRoot() const { return SpecialRoot(kSlotProfile); }
    DirEntryRefCountPtr GetPicturesRoot() const { return SpecialRoot(kSlotPictures); }
    DirEntryRefCountPtr GetPublicRoot() const { return SpecialRoot(kSlotPublic); }
    DirEntryRefCountPtr GetLibrariesRoot() const { return SpecialRoot(kSlotLibraries); }
    DirEntryRefCountPtr GetSpecialRoot(Root root) override { return SpecialRoot(root); }
    /// The entry of an online path (below kOnlineRootText, at most kMaxOnlinePath characters);
    /// every one is of the online kind. folder: the path was written with a final '/'. Null
    /// before Init and for a longer or foreign path.
    DirEntryRefCountPtr GetOnlineDirEntry(const std::u16string& path, const DirEntryRefCountPtr& parent, bool folder);
    /// The entry of a path below "Offline Media", made one level at a time below its parent as
    /// the offline folders list them. The last item is a folder when folder says so, or, without
    /// it, when it is a disc or the catalogue keeps a folder row for it. Null outside the node.
    DirEntryRefCountPtr GetOfflineMediaEntry(const std::u16string& path, std::optional<bool> folder = std::nullopt);
    /// The favourites folder (made when missing): the folder named by string 17159 in the
    /// per-user application-data folder; empty when it cannot be made.
    static std::u16string FavoritesFolderPath();
    /// The root entries of the volumes now mounted: local ones (Computer) or shares (Network).
    void ListMountedRoots(bool shares, CDirRefTable& table);

    /// The component-side reference of a path's entry (one per entry, kept in the interface-entry
    /// map until the components let go of it); null when the path gives no entry.
    CIDirEntryRefCountPtr GetIDirEntryFromPath(const std::u16string& path, const DirEntryRefCountPtr& parent = {});
    /// When only the map still holds the component-side reference of the entry at that address,
    /// it leaves the map (the address alone is used: the entry may be gone).
    void OnIDirEntryReleased(const IDirEntry* entry);
    std::size_t InterfaceEntryCount();

    bool IsPathCached(const std::u16string& path);
    /// Only the cache still holds the entry: it leaves the cache (and is deleted).
    void OnEntryReleased(CDirEntry* entry);
    /// Drops the location and everything below it from the cache (and its folder objects when
    /// asked); removed gets the first entry of each dropped location.
    void ForgetPath(const std::u16string& path, bool dropFolders, CDirRefTable& removed);
    /// The item at oldPath is now at newPath (empty: it went away): the cached entries of it and
    /// below it take the new paths, their folder objects the new keys. changed, when given, gets
    /// every entry that took a new path (an item that went away changes none).
    void OnPathRenamed(const std::u16string& oldPath, const std::u16string& newPath, CDirRefTable* changed = nullptr);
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
    using PathEntryMap = std::unordered_map<std::u16string, PathEntryList>;
    // Looked up for every folder a listing shows; only ever searched whole, never in order.
    using FolderObjectCache = std::unordered_map<std::u16string, VirtualFolderPtr>;
    struct CRootInfo {
        std::u16string path;
        /// A share: its root entry hangs below Network.
        bool network = false;
        /// The catalogue's folder root of the volume; 0 when it is not catalogued.
        std::int64_t rootId = 0;
        PathEntryList rootEntries;
        /// A node of the tree's own (top, online, offline media, private folder): its root
        /// entries hang below fixedParent (none for the top and the online root).
        bool special = false;
        DirEntryRefCountPtr fixedParent;
        PathEntryMap entries;
        /// The catalogue's record of the root; unresolved until matched with the catalogue.
        FolderRootRecord folderRoot;
        bool unresolved = true;
        std::mutex folderLock;
        FolderObjectCache folders;
    };

    static std::recursive_mutex& RootsLock() { return DirEntryRefCountPtr::EntryLock(); }
    CRootInfo* FindRoot(const std::u16string& rootPath);
    /// Moves a root record to a new root text; its root entries take the new path.
    void RekeyRoot(const std::u16string& from, const std::u16string& to);
    /// Takes the record of a volume that left uncatalogued out of the roots, so the next volume
    /// mounted there is matched afresh; entries still held keep it alive.
    void RetireRoot(const std::u16string& rootPath);
    CRootInfo& RootRecordFor(const std::u16string& rootPath);
    /// The archive folder object of the parent location, when it has one. Under the root's folder lock.
    static std::shared_ptr<CArchiveFolder> EnclosingArchiveFolder(CRootInfo& record,
                                                                  const std::u16string& relativePath);
    /// Whether an archiver takes the location by its name.
    static bool IsArchiveName(const std::u16string& relativePath);
    /// The archive folder object of an archive file, or of a path below an archive's folder
    /// object; null for anything else. archiveName: IsArchiveName's answer. parentEntry: the
    /// entry of the folder that holds it. Called under the root's folder lock.
    VirtualFolderPtr MakeArchiveFolder(CRootInfo& record, const std::u16string& rootPath,
                                       const std::u16string& relativePath, bool archiveName,
                                       DirEntryRefCountPtr parentEntry);
    DirEntryRefCountPtr RootEntry(CRootInfo& record, const DirEntryRefCountPtr& parent);
    /// The entry of a location below a root, made (with its asset) when the location has none
    /// under that parent.
    DirEntryRefCountPtr BuildEntry(CRootInfo& record, const std::u16string& relative, const WIN32_FIND_DATAW* found,
                                   const DirEntryRefCountPtr& parent, const AssetRecord* assetRecord = nullptr,
                                   const RootEntryTraits& traits = {});
    DirEntryRefCountPtr SpecialRoot(int slot) const;
    void CreateSpecialRoots();
    /// A node of the tree's own, keyed and named text, below parent.
    DirEntryRefCountPtr MakeSpecialNode(const std::u16string& text, std::int32_t kind, const DirEntryRefCountPtr& parent,
                                        std::int32_t namespaceFlag = 0);
    /// What the Desktop holds before its own items: computer, home, shared folder, network.
    void ListDesktopRoots(CDirRefTable& table);
    /// The entry of an existing location below its root (the root's own entry for the root itself).
    DirEntryRefCountPtr EntryOfPath(const std::u16string& path, const DirEntryRefCountPtr& parent,
                                    const RootEntryTraits& traits);
    /// The entry of a well-known folder below parent, of the kind given.
    DirEntryRefCountPtr ResolveSpecialFolder(const std::u16string& path, const DirEntryRefCountPtr& parent,
                                             std::int32_t kind, std::int32_t namespaceFlag);
    /// Finds the catalogue's root of the volume key and writes the record over it, or adds it
    /// when create is set; false when the record has no DISC_ID or neither happened.
    bool SyncFolderRootRecord(FolderRootRecord& record, const std::u16string& volumeKey, bool create);
    /// The root text of a catalogue folder root that has no record here yet, with its record
    /// made (the mount point of its volume, or "<Unmounted [id]>"); empty when it cannot be read.
    std::u16string RootTextForCatalogRoot(std::int64_t rootId);
    static DirEntryRefCountPtr FindEntryInList(const PathEntryList& list, const CDirEntry* parent);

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
    using InterfaceEntryMap = std::unordered_map<const IDirEntry*, InterfaceEntry>;
    InterfaceEntryMap m_interfaceEntries;
    DirEntryRefCountPtr m_computer;
    DirEntryRefCountPtr m_network;
    /// Guarded by the roots lock.
    std::array<DirEntryRefCountPtr, kSpecialRootCount> m_specialRoots;
    bool m_specialRootsMade = false;
    std::mutex m_nodeFolderLock;
    VirtualFolderPtr m_computerFolder;
    VirtualFolderPtr m_networkFolder;
    VirtualFolderPtr m_desktopFolder;
    std::map<std::u16string, std::unique_ptr<CRootInfo>> m_roots;
    /// Records taken out of the roots (RetireRoot); guarded by the roots lock.
    std::vector<std::unique_ptr<CRootInfo>> m_retired;
    /// Catalogued roots by their positive FOLD_RT_ID (not owning).
    std::map<std::int64_t, CRootInfo*> m_idMap;
    /// Roots that need an ID before the catalogue gives one take -1, -2, ...
    std::int64_t m_nextTemporaryId = -1;
    /// Where each cached entry is kept: its root and its place in the root's map of paths (null
    /// for a root entry). A place stays where it is until its path is erased, and the entries
    /// kept there leave this map before that.
    std::unordered_map<const CDirEntry*, std::pair<CRootInfo*, PathEntryMap::value_type*>> m_where;
};
