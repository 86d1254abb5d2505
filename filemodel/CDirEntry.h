#pragma once
// The handle of every file-like item: files, folders, shortcuts, archive members and the
// special roots of the folder tree. An entry joins its asset (the file half), its parent
// entry, its folder object (made on demand for folders) and the data manager that made it,
// and keeps lazily computed facts of its own: the item identifier list, the shortcut and
// folder-link targets, the display name and the is-file answer. Entries are always held
// through DirEntryRefCountPtr.

#include "filemodel/CAsset.h"
#include "filemodel/DirEntryRefCountPtr.h"
#include "filemodel/EntryServices.h"
#include "filemodel/SparseText.h"
#include "filemodel/TriState.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

struct WIN32_FIND_DATAW;
class CFileOperation;
class MetadataValue;

/// Entry kinds: 0 for ordinary items, the others for the special roots.
enum EntryKind : std::int32_t {
    kEntryOrdinary = 0,
    kEntryDesktop = 1,
    kEntryComputer = 2,
    kEntryNetwork = 3,
    kEntryTopRoot = 4,
    kEntryOfflineMedia = 5,
    kEntryFavorites = 6,
    kEntryDocuments = 7,
    kEntryPrivateRoot = 8,
    kEntryProfile = 9,
    kEntryPictures = 10,
    kEntryPublic = 11,
    kEntrySharedDocuments = 12,
    kEntryOnline = 13,
    kEntryLibraries = 14,
};

/// The interface every entry operation is declared by; it holds no data.
class IDirEntry {
public:
    virtual ~IDirEntry() = default;
};

class CDirEntry : public IDirEntry {
public:
    /// The asset holder and the parent are taken over; list (when set) is taken over too.
    CDirEntry(AssetPtr asset, CPidlHolder* list, DirEntryRefCountPtr parent, IEntryDataManager* dataManager,
              std::int32_t rootTag, std::int32_t kind, std::recursive_mutex* listLock);
    /// Kind 0; the root tag is the parent's (0 without parent).
    CDirEntry(AssetPtr asset, CPidlHolder* list, DirEntryRefCountPtr parent, IEntryDataManager* dataManager,
              std::recursive_mutex* listLock);
    ~CDirEntry() override;
    /// Ends an entry whose last handle went: one made in its asset's block is destroyed in place,
    /// the block given back with the asset's last holder.
    static void Destroy(CDirEntry* entry);
    CDirEntry(const CDirEntry&) = delete;
    CDirEntry& operator=(const CDirEntry&) = delete;

    // Identity.
    std::int32_t GetUniqueID() const { return m_uniqueId; }
    std::int32_t GetKind() const { return m_kind; }
    /// The namespace flag the roots manager gives: the entry was listed below the Desktop.
    std::int32_t GetNamespaceFlag() const { return m_rootTag; }
    virtual std::int32_t GetRootTag();
    virtual std::uint32_t GetAssetUniqueID();
    virtual bool IsSameEntry(DirEntryRefCountPtr other);
    virtual bool IsSameAsset(DirEntryRefCountPtr other);
    virtual IEntryDataManager* GetDataManager();
    /// The asset holder (null for entries without one).
    AssetPtr GetAsset() const { return m_asset; }
    /// The same holder without a count: it is set once, so it lives as long as the entry.
    CAsset* GetAssetOrNull() const { return m_asset.get(); }
    /// Hints for loops over many entries: the entry's own memory, and (once that has come) the
    /// asset's. The holder may lie on the line after the object's start.
    void Prefetch() const
    {
        __builtin_prefetch(this);
        __builtin_prefetch(&m_asset);
    }
    void PrefetchAsset() const;

    // Paths and names.
    virtual std::u16string GetPath(bool follow = false);
    virtual std::u16string GetStoredPath();
    virtual std::u16string GetSourcePath();
    virtual void SetPath(const std::u16string& path);
    virtual void UpdatePath(const std::u16string& catalogPath, const std::u16string& path, CPidlHolder* list);
    virtual std::u16string GetName(bool follow = false);
    virtual std::u16string GetFolderPath();
    virtual std::u16string GetDisplayNameCached();
    virtual void SetDisplayNameCached(const std::u16string& name);
    /// The name the parent folder shows the item under; flag 2 follows a shortcut.
    virtual bool GetDisplayName(int flags, std::u16string& name);
    virtual std::u16string GetDisplayPath();
    /// The entry cache forgets what it keeps for this item.
    virtual void InvalidateFolderCache();

    // Parent, shortcut, identifier list, folder object.
    virtual DirEntryRefCountPtr GetParent(bool follow = false);
    virtual void SetParent(DirEntryRefCountPtr parent);
    virtual DirEntryRefCountPtr GetShortcutTarget(bool refresh = false, bool cachedOnly = false);
    virtual const CPidlHolder& GetPIDL(bool follow = false);
    virtual bool CopyPIDL(CPidlHolder& out);
    /// The identifier list where already worked out, else empty; never reads the disk.
    void CopyKnownPIDL(CPidlHolder& out);
    virtual std::shared_ptr<ShellFolder> GetShellFolder();
    virtual bool HasFolderObject();
    virtual bool LacksFolderObject();
    virtual FolderKind GetFolderKind();
    virtual bool IsFolderLink();
    virtual DirEntryRefCountPtr GetFolderLinkTarget(bool refresh = false);
    virtual bool FolderItemExists(const std::u16string& path);
    virtual bool CanListContents();
    virtual bool IsChildFolder(LPCITEMIDLIST childList, const std::u16string& childPath);

    // Kind tests.
    virtual bool IsFolder(int withArchives, bool follow = false, bool resolve = true);
    virtual bool IsFile(bool follow = false);
    virtual bool IsFileCached(bool refresh = false, bool resolve = true);
    virtual bool IsShortcut();
    virtual bool IsRootPath();
    virtual bool IsImage();
    virtual bool IsArchive(bool follow = false);
    virtual bool IsArchiveFolder(bool follow = false);
    virtual bool IsOfflineDiscFolder(bool follow = false);
    virtual bool IsHidden();
    virtual bool IsReadOnly();
    virtual bool IsVideoOrAudio();
    virtual bool IsVideo();
    virtual bool IsAudio();
    virtual bool IsRAW();
    virtual bool HasEncoderPlugIn();
    virtual bool IsShellLibrary();
    virtual bool IsUnmountedRoot();
    virtual bool SupportsColorProfile();
    virtual bool Exists(bool follow = false);
    virtual bool SupportsCommentMetadata(int& yes, int mode);
    virtual bool SupportsExifMetadata(int& yes, int mode);
    virtual bool SupportsIptcMetadata(int& yes, int mode);
    virtual bool SupportsColorProfileMetadata(int& yes, int mode);
    virtual bool SupportsAudioMetadata(int& yes, int mode);
    virtual bool SupportsMediaMetadata(int& yes, int mode);
    virtual void ReloadMetadataKinds();

    // Roots.
    virtual bool IsSpecialRoot();
    virtual bool IsUnderRootKind1();
    virtual bool IsUnderRootKind7();
    virtual bool IsUnderComputerRoot();
    virtual bool IsUnderNetworkRoot();
    bool IsRootKind1() { return m_kind == kEntryDesktop; }
    bool IsRootKind6() { return m_kind == kEntryFavorites; }
    bool IsRootKind7() { return m_kind == kEntryDocuments; }
    bool IsRootKind9() { return m_kind == kEntryProfile; }
    bool IsRootKind10() { return m_kind == kEntryPictures; }
    bool IsComputerRoot() { return m_kind == kEntryComputer; }
    bool IsNetworkRoot() { return m_kind == kEntryNetwork; }
    bool IsTopRoot() { return m_kind == kEntryTopRoot; }
    bool IsOfflineMediaRoot() { return m_kind == kEntryOfflineMedia; }
    bool IsPrivateFolderRoot() { return m_kind == kEntryPrivateRoot; }
    // The private-folder root's store: asked of the root's folder object each time, so every
    // frame sees one state. Nothing on other entries.
    /// Asks for the password until it opens the store, the user gives up or creates a new one.
    void UnlockPrivateFolder();
    bool IsPrivateFolderUnlocked();
    /// Forgets the password and the open containers.
    void LockPrivateFolder();
    /// Asks for a new password and makes a new store for it.
    void CreatePrivateFolder();
    /// Deletes the open store with everything in it.
    void DeletePrivateFolder();
    /// Puts a file or folder into the open store, moved or (with copy) copied; 0 or an error code.
    int AddToPrivateFolder(const std::u16string& path, bool copy);
    /// Whether the path names an item inside the open store.
    bool HoldsPrivateItem(const std::u16string& path);
    /// The folder an item of the open store came from; empty when unknown.
    std::u16string GetPrivateItemOrigin(const std::u16string& path);
    /// Takes an item of the open store out into a folder; 0 or an error code.
    int RestoreFromPrivateFolder(const std::u16string& path, const std::u16string& destination);
    /// Deletes an item of the open store for good; 0 or an error code.
    int DeleteFromPrivateFolder(const std::u16string& path);
    /// The private-folder root's open storage folder; null for other entries and while closed.
    DirEntryRefCountPtr GetPrivateStorageFolder();
    /// A member of an archive: its parent is an archive level, and it is no file of its own.
    bool IsArchiveMember();
    /// Deletes the members at paths from the archive this folder entry stands for, in one write;
    /// deleted takes the paths that are gone. 0, -1 when the archive refused, -5 when this is no
    /// archive folder.
    int DeleteFromArchive(const std::vector<std::u16string>& paths, std::vector<std::u16string>& deleted);
    /// A file on disk with the bytes of the member at path of the archive this folder entry stands
    /// for; false when it is no archive folder or the member cannot be extracted.
    bool GetArchiveMemberCopy(const std::u16string& path, std::u16string& localPath);
    /// Renames the member at path inside the archive this folder entry stands for; the codes of
    /// the archive folder's rename, -5 when this is no archive folder.
    int RenameInArchive(const std::u16string& path, const std::u16string& newName, bool interactive);
    /// Whether the archive this folder entry stands for holds a member at path (a full path).
    bool ArchiveHolds(const std::u16string& path);
    /// For an archive folder: the size and last write (a file time) of its file member at the
    /// path, as its listing has them; false when it holds no such member.
    bool ArchiveMemberFacts(const std::u16string& path, std::uint64_t& size, std::uint64_t& lastWriteTime);
    /// Copies the file at localPath into the archive this folder entry stands for, as the member at
    /// targetPath (a full path at this level), replacing a member of that name; replaced tells
    /// whether there was one. The codes of the archive folder's copy, -5 when this is no archive
    /// folder.
    int CopyIntoArchive(const std::u16string& localPath, const std::u16string& targetPath, bool copyRecord,
                        bool& replaced);
    bool IsLibrariesRoot() { return m_kind == kEntryLibraries; }
    bool IsOnlineRoot() { return m_kind == kEntryOnline; }

    // Catalogue membership and identity.
    virtual bool IsOutsideCatalog(int mode, bool resolve);
    virtual bool IsCatalogueCandidate();
    virtual bool IsRegularItem();
    virtual bool IsReachable();
    virtual bool IsInOfflineFolder();
    virtual std::int64_t GetAssetID(int mode);
    virtual std::int64_t GetFolderID(bool follow = false);
    virtual std::int64_t GetFileTypeID(bool follow = false);
    virtual bool EnsureFolderCatalogID(std::int64_t& id, bool create);
    /// EnsureFolderCatalogID's answer when the folder's row is loaded already: no query, and no
    /// wait for a look-up under way (false then, as when it is not known yet).
    virtual bool KnownFolderCatalogID(std::int64_t& id);

    // Capabilities.
    virtual bool CanRename();
    virtual bool CanDelete();
    virtual bool CanCopy();
    virtual bool CanMove();
    virtual bool CanAddItems();
    virtual void GetCapabilities(int& canDelete, int& canRename, int& canMove, int& canCopy, int& fileSystem);

    // Writing into a folder entry, and its catalogue record.
    virtual bool TestCreateSubfolder();
    virtual bool TestWritable();
    virtual bool SupportsFileWrites();
    virtual int CreateSubfolder(const std::u16string& path, bool& alreadyExisted);
    virtual int GetAddItemFlags();
    virtual bool IsOnFixedDrive();
    virtual int GetDriveType();
    virtual bool SetOutsideCatalog(bool flag);
    virtual int SetOutsideCatalogCache(bool flag);
    virtual int LoadFolderCatalogRecord(int value);
    virtual int SetFolderRecordFlag(bool flag);
    virtual int GetFolderRecordFlag(bool follow = false);
    virtual bool IsFolderCatalogDeferred();
    /// The sort order kept for a folder in the catalogue; 0 when the folder keeps none.
    int GetFolderSortSettings(int& key, int& order, bool follow = false);
    int SetFolderSortSettings(int key, int order, bool follow = false);

    // Record and file fields.
    virtual bool GetModifiedTime(FILETIME& time, int mode);
    virtual bool GetCreatedTime(FILETIME& time, int mode);
    virtual bool GetFileSize(std::uint64_t& size, int mode);
    virtual bool GetWidth(std::int32_t& width, int mode);
    virtual bool GetHeight(std::int32_t& height, int mode);
    virtual bool GetCaption(std::u16string& caption, int mode);
    virtual bool GetExifDate(FILETIME& date, int mode);
    virtual bool SetExifDate(const FILETIME& date, int mode);
    /// resolve clear answers a shortcut from its cached target only.
    virtual bool GetTypeColour(COLORREF& colour, bool resolve = true);
    virtual std::u16string GetTypeName();
    virtual bool ReadMetadataFromFile(bool allSlots, int* found, bool& exceptionThrown);
    /// The item's value of a metadata field (a shortcut's target's when follow is set); false,
    /// value unset, when it has none. Mode 3 uses only what is loaded, mode 0 loads what is needed.
    bool GetMetadata(int tag, MetadataValue& value, int mode, bool follow);
    /// Sets a field's value in the item's record and its pending file metadata.
    bool SetMetadata(int tag, const MetadataValue& value, int mode, bool follow);
    /// Takes the GPS position of the tags given (141 to 144) out of the file and the record.
    bool RemoveGPSLocation(const int* tags, int count);
    /// Writes the listed pending fields into the file; refresh then reads the file's modification
    /// date afresh into the catalogue record. No tags with refresh does only that.
    bool WriteMetadata(const int* tags, int count, bool refresh);
    /// Non-zero when the item may carry no catalogue organising data (it is outside the catalogue).
    int CannotOrganize(int mode, bool resolve) { return IsOutsideCatalog(mode, resolve) ? 1 : 0; }
    /// True when the item's asset has a catalogue record.
    bool IsCataloged();
    /// Stamps the item's record with the current date and flags it changed, under the asset's lock.
    void FlagRecordChanged();
    /// Copies the operation's items into this folder: 0 on success, -5 when the entry is no folder
    /// that takes files or the operation is no copy.
    int CopyInto(CFileOperation& operation);
    /// Carries out the operation (a delete of items of this folder, above all) as the folder's
    /// own object does: its result, -5 when the entry is no folder that takes operations.
    int ExecuteFileOperation(CFileOperation& operation);
    /// The image's size; a RAW picture that the decoder reports turned a quarter is swapped.
    virtual void GetImageSize(std::int32_t& width, std::int32_t& height, int& swapped);
    virtual int SaveRecord(bool addIfMissing, bool afterScan);
    virtual AssetRecord* LockAssetRecord();
    virtual void UnlockAssetRecord();
    virtual void ReadFindData(const WIN32_FIND_DATAW& found);
    virtual void MergeRecord(const AssetRecord& record);
    virtual void LockAsset();
    virtual void UnlockAsset();
    /// One line about the entry for the debugger output.
    virtual void DebugDump();

    // Helpers a folder entry runs for one of its children.
    void ResolveRealParent(DirEntryRefCountPtr& realEntry, DirEntryRefCountPtr& realParent);
    bool EnsureFolderObject();
    bool CanRenameChild(const std::u16string& childPath, LPCITEMIDLIST childList);
    bool CanDeleteChild(const std::u16string& childPath, LPCITEMIDLIST childList);
    bool CanCopyChild(const std::u16string& childPath, LPCITEMIDLIST childList);
    bool CanMoveChild(const std::u16string& childPath, LPCITEMIDLIST childList);
    void GetChildCapabilities(const std::u16string& childPath, LPCITEMIDLIST childList, int& canDelete,
                              int& canRename, int& canMove, int& canCopy, int& fileSystem);
    bool IsFolderOffline();
    bool IsFolderOnline();
    bool IsChildFileSystem(const std::u16string& childPath, LPCITEMIDLIST childList);
    /// The folder's name for a child; the child's own name when the folder has no rule.
    bool GetChildDisplayName(const std::u16string& childPath, int flags, std::u16string& name);
    /// An image document of a child that is no file on disk (an archive member), or null.
    std::unique_ptr<Image> OpenChildImageByName(const std::u16string& childPath, int flags);

protected:
    enum class Route { Own, Target, Zero };
    /// Whether an operation answers itself, through the shortcut's target, or with zero:
    /// resolve clear uses only a cached target; targetOnly gives zero without a target.
    Route RouteShortcut(bool follow, bool resolve, DirEntryRefCountPtr& target, bool targetOnly = false);
    VirtualFolderPtr FolderObject();
    using ChildQuestion = bool (IVirtualFolder::*)(const ShellFolder*, LPCITEMIDLIST, const std::u16string&);
    bool AskFolderAboutChild(ChildQuestion question, const std::u16string& childPath, LPCITEMIDLIST childList);
    /// The folder's catalogue record can be used (ID made sure of, created when asked).
    bool FolderRecordAvailable(bool create);
    bool KeepsFolderSortSettings(bool create);

private:
    friend DirEntryRefCountPtr MakeFoundDirEntry(const WIN32_FIND_DATAW& found, DirEntryRefCountPtr parent,
                                                 DirEntryRefCountPtr source, IEntryDataManager* dataManager,
                                                 std::int32_t rootTag, std::recursive_mutex* listLock);
    void InitCommon();
    /// An entry without an asset yet, whose number is taken (see item_numbers).
    CDirEntry(std::int32_t uniqueId, DirEntryRefCountPtr parent, IEntryDataManager* dataManager, std::int32_t rootTag,
              std::int32_t kind, std::recursive_mutex* listLock);
    /// The data manager's metadata handler, as the asset's metadata setters take it.
    std::intptr_t MetadataHandlerArgument();
    std::u16string ComputeDisplayName();
    /// Computes the list as GetPIDL does, into out; true when it came from the parent's folder.
    bool ComputePIDL(CPidlHolder& out);
    std::recursive_mutex& ListLock() { return m_listLock ? *m_listLock : m_entryLock; }
    /// Turns a shortcut's resolved text into an entry.
    DirEntryRefCountPtr EntryForShortcutText(const std::u16string& text, LPCITEMIDLIST list, bool& giveUp);

    IEntryDataManager* m_dataManager = nullptr;
    std::int32_t m_uniqueId = 0;
    std::int32_t m_rootTag = 0;
    std::int32_t m_kind = 0;
    // The flags sit together, in the room the numbers above leave: a listing keeps an entry per item.
    TriState m_listPending = kTriYes;
    TriState m_linkPending = kTriYes;
    TriState m_isFolderLink = kTriUnknown;
    TriState m_isFile = kTriUnknown;
    TriState m_shortcutPending = kTriYes;
    /// Made in the same block as its asset (see MakeFoundDirEntry).
    bool m_inAssetBlock = false;
    AssetPtr m_asset;
    DirEntryRefCountPtr m_parent;
    CPidlHolder m_list;
    /// What only folders, folder links and shortcuts get: made when first set, as most items of a
    /// large listing are plain files. Guarded by m_entryLock.
    struct Rarely {
        VirtualFolderPtr folder;
        DirEntryRefCountPtr linkTarget;
        DirEntryRefCountPtr shortcutTarget;
    };
    std::unique_ptr<Rarely> m_rarely;
    Rarely& MadeRarely()
    {
        if (!m_rarely)
            m_rarely = std::make_unique<Rarely>();
        return *m_rarely;
    }
    /// Set only once the item is shown or named: one pointer until then.
    SparseText m_displayName;
    std::recursive_mutex m_entryLock;
    std::recursive_mutex* m_listLock = nullptr;
};

/// A set of entry unique IDs that list builders use to keep each entry once.
class CUniqueIDSet {
public:
    CUniqueIDSet() = default;
    virtual ~CUniqueIDSet() = default;
    void Add(std::int32_t id) { m_ids.insert(id); }
    bool Contains(std::int32_t id) const { return m_ids.count(id) != 0; }
    int Remove(std::int32_t id) { return static_cast<int>(m_ids.erase(id)); }
    int GetCount() const { return static_cast<int>(m_ids.size()); }
    void Clear() { m_ids.clear(); }

private:
    std::unordered_set<std::int32_t> m_ids;
};

/// Makes an entry for a new asset and hands out its first reference.
DirEntryRefCountPtr MakeDirEntry(AssetPtr asset, DirEntryRefCountPtr parent, IEntryDataManager* dataManager,
                                 std::int32_t kind = kEntryOrdinary, std::recursive_mutex* listLock = nullptr);

/// An entry for a new asset of an item found while listing its parent (the asset takes parent
/// and source as its own, the entry parent), with the entry's handle, all in one block of memory:
/// a listing makes one allocation for each item instead of three. The asset may outlive the
/// entry, as any asset may; the block goes with the last of them.
DirEntryRefCountPtr MakeFoundDirEntry(const WIN32_FIND_DATAW& found, DirEntryRefCountPtr parent,
                                      DirEntryRefCountPtr source, IEntryDataManager* dataManager, std::int32_t rootTag,
                                      std::recursive_mutex* listLock = nullptr);

/// The text names an address of the web (a scheme of two or more letters, then a colon).
bool IsUrlText(std::u16string_view text);
