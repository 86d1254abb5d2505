/*
 * Lets code written for CDirEntry work on basket items without knowing the basket. The file entry
 * has two links: a plain back pointer to the basket item, which Detach cuts, and a holder of the
 * disk entry, which is set at construction and not replaced. The folder entry has the back pointer
 * alone. An entry must be detached before its item dies, because the pointers are tested for null
 * and nothing else; views may go on holding the entry afterwards.
 */
#pragma once
// The basket's items as directory entries, so the ordinary folder tree and file list can show
// them. A file entry is a proxy of the disk file: everything but its name, identity and owner
// is the disk file's. A folder entry stands for a folder that exists only in the basket and
// answers nearly everything with a neutral value.

#include "filemodel/CDirEntry.h"
#include "filemodel/CNeutralDirEntry.h"

class CBurnFile;
class CBurnFolder;
class CDirRefTable;

/// What every basket entry answers where it has nothing to say.
using CBurnNeutralDirEntry = CNeutralDirEntry;

// Forwarding covers calls that change state too: SetPath, SetExifDate or SaveRecord act on the
// disk entry and leave the basket item alone. A CDirEntry method with no override here runs on the
// proxy's own base part, which the constructor fills with nulls, and not on the disk entry.
class CBurnFileDirEntry final : public CDirEntry {
public:
    // diskEntry must not be null, as the forwarding methods dereference it unchecked. A null file
    // is allowed and gives an empty name.
    CBurnFileDirEntry(CBurnFile* file, DirEntryRefCountPtr diskEntry);
    ~CBurnFileDirEntry() override;

    // Gives a reference to the member, so copy the pointer if the disk entry is needed beyond the
    // life of this proxy.
    const DirEntryRefCountPtr& GetDiskEntry() const { return m_disk; }
    /// The basket file is gone; views that still hold the entry see an empty name.
    void Detach() { m_file = nullptr; }

    std::int32_t GetRootTag() override { return m_disk->GetRootTag(); }
    std::uint32_t GetAssetUniqueID() override { return m_disk->GetAssetUniqueID(); }
    // The other entry is handed on as it comes: if it is a proxy as well, the disk entry receives
    // that proxy, not the disk entry behind it.
    bool IsSameAsset(DirEntryRefCountPtr other) override { return m_disk->IsSameAsset(other); }
    // A basket entry belongs to no data manager.
    IEntryDataManager* GetDataManager() override { return nullptr; }
    std::u16string GetPath(bool follow) override { return m_disk->GetPath(follow); }
    std::u16string GetStoredPath() override { return m_disk->GetStoredPath(); }
    std::u16string GetSourcePath() override { return m_disk->GetSourcePath(); }
    // Changes the path held by the disk entry; the item's name in the basket stays as it was.
    void SetPath(const std::u16string& path) override { m_disk->SetPath(path); }
    void UpdatePath(const std::u16string& catalogPath, const std::u16string& path, CPidlHolder* list) override { m_disk->UpdatePath(catalogPath, path, list); }
    // The flag is ignored. The result need not match the last part of GetPath: an item called
    // a.jpg in the basket may stand for a disk file called b.jpg.
    std::u16string GetName(bool = false) override;
    std::u16string GetFolderPath() override { return m_disk->GetFolderPath(); }
    // Asks the basket item on each call instead of keeping a copy, so there is nothing to refresh
    // after a rename in the basket.
    std::u16string GetDisplayNameCached() override { return GetName(); }
    // Dropped on purpose: storing a name here would have no effect on GetDisplayNameCached, which
    // does not read one.
    void SetDisplayNameCached(const std::u16string&) override {}
    // Unlike GetName and GetDisplayNameCached, this is the disk entry's answer, so the two kinds
    // of name can differ for one item.
    bool GetDisplayName(int flags, std::u16string& name) override { return m_disk->GetDisplayName(flags, name); }
    std::u16string GetDisplayPath() override { return m_disk->GetDisplayPath(); }
    void InvalidateFolderCache() override { m_disk->InvalidateFolderCache(); }
    // The parent is the one on the disk, not the basket folder that holds the item: walking up
    // from a proxy leaves the basket at the first step.
    DirEntryRefCountPtr GetParent(bool follow) override { return m_disk->GetParent(follow); }
    // Gives the disk entry a new parent; it does not move the item within the basket.
    void SetParent(DirEntryRefCountPtr parent) override { m_disk->SetParent(parent); }
    DirEntryRefCountPtr GetShortcutTarget(bool refresh, bool cachedOnly) override { return m_disk->GetShortcutTarget(refresh, cachedOnly); }
    // No copy is made: the reference is the one the disk entry hands out, and it lives by that
    // entry's rules.
    const CPidlHolder& GetPIDL(bool follow) override { return m_disk->GetPIDL(follow); }
    bool CopyPIDL(CPidlHolder& out) override { return m_disk->CopyPIDL(out); }
    std::shared_ptr<ShellFolder> GetShellFolder() override { return m_disk->GetShellFolder(); }
    bool HasFolderObject() override { return m_disk->HasFolderObject(); }
    bool LacksFolderObject() override { return m_disk->LacksFolderObject(); }
    FolderKind GetFolderKind() override { return m_disk->GetFolderKind(); }
    bool IsFolderLink() override { return m_disk->IsFolderLink(); }
    DirEntryRefCountPtr GetFolderLinkTarget(bool refresh) override { return m_disk->GetFolderLinkTarget(refresh); }
    bool FolderItemExists(const std::u16string& path) override { return m_disk->FolderItemExists(path); }
    bool CanListContents() override { return m_disk->CanListContents(); }
    bool IsChildFolder(LPCITEMIDLIST childList, const std::u16string& childPath) override { return m_disk->IsChildFolder(childList, childPath); }
    bool IsFolder(int withArchives, bool follow, bool resolve) override { return m_disk->IsFolder(withArchives, follow, resolve); }
    bool IsFile(bool follow) override { return m_disk->IsFile(follow); }
    bool IsFileCached(bool refresh, bool resolve) override { return m_disk->IsFileCached(refresh, resolve); }
    bool IsShortcut() override { return m_disk->IsShortcut(); }
    bool IsRootPath() override { return m_disk->IsRootPath(); }
    bool IsImage() override { return m_disk->IsImage(); }
    bool IsArchive(bool follow) override { return m_disk->IsArchive(follow); }
    bool IsArchiveFolder(bool follow) override { return m_disk->IsArchiveFolder(follow); }
    bool IsOfflineDiscFolder(bool follow) override { return m_disk->IsOfflineDiscFolder(follow); }
    bool IsHidden() override { return m_disk->IsHidden(); }
    bool IsReadOnly() override { return m_disk->IsReadOnly(); }
    bool IsVideoOrAudio() override { return m_disk->IsVideoOrAudio(); }
    bool IsVideo() override { return m_disk->IsVideo(); }
    bool IsAudio() override { return m_disk->IsAudio(); }
    bool IsRAW() override { return m_disk->IsRAW(); }
    bool HasEncoderPlugIn() override { return m_disk->HasEncoderPlugIn(); }
    bool IsShellLibrary() override { return m_disk->IsShellLibrary(); }
    bool IsUnmountedRoot() override { return m_disk->IsUnmountedRoot(); }
    bool SupportsColorProfile() override { return m_disk->SupportsColorProfile(); }
    bool Exists(bool follow) override { return m_disk->Exists(follow); }
    // In this group of queries the disk entry fills the out parameter as well as the result; the
    // proxy adds no default, so whatever it does with yes on failure is what the caller sees.
    bool SupportsCommentMetadata(int& yes, int mode) override { return m_disk->SupportsCommentMetadata(yes, mode); }
    bool SupportsExifMetadata(int& yes, int mode) override { return m_disk->SupportsExifMetadata(yes, mode); }
    bool SupportsIptcMetadata(int& yes, int mode) override { return m_disk->SupportsIptcMetadata(yes, mode); }
    bool SupportsColorProfileMetadata(int& yes, int mode) override { return m_disk->SupportsColorProfileMetadata(yes, mode); }
    bool SupportsAudioMetadata(int& yes, int mode) override { return m_disk->SupportsAudioMetadata(yes, mode); }
    bool SupportsMediaMetadata(int& yes, int mode) override { return m_disk->SupportsMediaMetadata(yes, mode); }
    void ReloadMetadataKinds() override { m_disk->ReloadMetadataKinds(); }
    bool IsSpecialRoot() override { return m_disk->IsSpecialRoot(); }
    bool IsUnderRootKind1() override { return m_disk->IsUnderRootKind1(); }
    bool IsUnderRootKind7() override { return m_disk->IsUnderRootKind7(); }
    bool IsUnderComputerRoot() override { return m_disk->IsUnderComputerRoot(); }
    bool IsUnderNetworkRoot() override { return m_disk->IsUnderNetworkRoot(); }
    bool IsOutsideCatalog(int mode, bool resolve) override { return m_disk->IsOutsideCatalog(mode, resolve); }
    bool IsCatalogueCandidate() override { return m_disk->IsCatalogueCandidate(); }
    bool IsRegularItem() override { return m_disk->IsRegularItem(); }
    bool IsReachable() override { return m_disk->IsReachable(); }
    bool IsInOfflineFolder() override { return m_disk->IsInOfflineFolder(); }
    std::int64_t GetAssetID(int mode) override { return m_disk->GetAssetID(mode); }
    std::int64_t GetFolderID(bool follow) override { return m_disk->GetFolderID(follow); }
    std::int64_t GetFileTypeID(bool follow) override { return m_disk->GetFileTypeID(follow); }
    bool EnsureFolderCatalogID(std::int64_t& id, bool create) override { return m_disk->EnsureFolderCatalogID(id, create); }
    // Renaming, copying and moving are judged by the disk file, so these answers say nothing about
    // what may be done to the item in the basket. CanDelete is the one that departs from the disk.
    bool CanRename() override { return m_disk->CanRename(); }
    // The disk file is never deleted through the basket.
    bool CanDelete() override { return false; }
    bool CanCopy() override { return m_disk->CanCopy(); }
    bool CanMove() override { return m_disk->CanMove(); }
    bool CanAddItems() override { return m_disk->CanAddItems(); }
    // The disk entry fills all five values first and canDelete is cleared afterwards. The other
    // way round, the call could set it again and contradict CanDelete.
    void GetCapabilities(int& canDelete, int& canRename, int& canMove, int& canCopy, int& fileSystem) override
    {
        m_disk->GetCapabilities(canDelete, canRename, canMove, canCopy, fileSystem);
        canDelete = 0;
    }
    bool TestCreateSubfolder() override { return m_disk->TestCreateSubfolder(); }
    bool TestWritable() override { return m_disk->TestWritable(); }
    bool SupportsFileWrites() override { return m_disk->SupportsFileWrites(); }
    // Works on the disk: a folder made through the proxy does not appear in the basket.
    int CreateSubfolder(const std::u16string& path, bool& alreadyExisted) override { return m_disk->CreateSubfolder(path, alreadyExisted); }
    int GetAddItemFlags() override { return m_disk->GetAddItemFlags(); }
    bool IsOnFixedDrive() override { return m_disk->IsOnFixedDrive(); }
    int GetDriveType() override { return m_disk->GetDriveType(); }
    bool SetOutsideCatalog(bool flag) override { return m_disk->SetOutsideCatalog(flag); }
    int SetOutsideCatalogCache(bool flag) override { return m_disk->SetOutsideCatalogCache(flag); }
    int LoadFolderCatalogRecord(int value) override { return m_disk->LoadFolderCatalogRecord(value); }
    int SetFolderRecordFlag(bool flag) override { return m_disk->SetFolderRecordFlag(flag); }
    int GetFolderRecordFlag(bool follow) override { return m_disk->GetFolderRecordFlag(follow); }
    bool IsFolderCatalogDeferred() override { return m_disk->IsFolderCatalogDeferred(); }
    bool GetModifiedTime(FILETIME& time, int mode) override { return m_disk->GetModifiedTime(time, mode); }
    bool GetCreatedTime(FILETIME& time, int mode) override { return m_disk->GetCreatedTime(time, mode); }
    // The figure belongs to the disk entry. BuildDiscTree does not rely on it and measures the
    // file itself before adding it.
    bool GetFileSize(std::uint64_t& size, int mode) override { return m_disk->GetFileSize(size, mode); }
    bool GetWidth(std::int32_t& width, int mode) override { return m_disk->GetWidth(width, mode); }
    bool GetHeight(std::int32_t& height, int mode) override { return m_disk->GetHeight(height, mode); }
    bool GetCaption(std::u16string& caption, int mode) override { return m_disk->GetCaption(caption, mode); }
    bool GetExifDate(FILETIME& date, int mode) override { return m_disk->GetExifDate(date, mode); }
    bool SetExifDate(const FILETIME& date, int mode) override { return m_disk->SetExifDate(date, mode); }
    bool GetTypeColour(COLORREF& colour, bool resolve) override { return m_disk->GetTypeColour(colour, resolve); }
    std::u16string GetTypeName() override { return m_disk->GetTypeName(); }
    bool ReadMetadataFromFile(bool allSlots, int* found, bool& exceptionThrown) override { return m_disk->ReadMetadataFromFile(allSlots, found, exceptionThrown); }
    void GetImageSize(std::int32_t& width, std::int32_t& height, int& swapped) override { m_disk->GetImageSize(width, height, swapped); }
    int SaveRecord(bool addIfMissing, bool afterScan) override { return m_disk->SaveRecord(addIfMissing, afterScan); }
    // The pointer leads to the disk entry's own record, so edits made through it reach the disk
    // entry. Lock and unlock go to the same object, since m_disk is not replaced, and a pair taken
    // through the proxy therefore balances. LockAsset and UnlockAsset follow the same rule.
    AssetRecord* LockAssetRecord() override { return m_disk->LockAssetRecord(); }
    void UnlockAssetRecord() override { m_disk->UnlockAssetRecord(); }
    void ReadFindData(const WIN32_FIND_DATAW& found) override { m_disk->ReadFindData(found); }
    void MergeRecord(const AssetRecord& record) override { m_disk->MergeRecord(record); }
    void LockAsset() override { m_disk->LockAsset(); }
    void UnlockAsset() override { m_disk->UnlockAsset(); }
    void DebugDump() override { m_disk->DebugDump(); }

private:
    // Not owned. Null once detached, and read by GetName alone.
    CBurnFile* m_file;
    // Keeps the disk entry within reach after Detach, so path, size and metadata calls go on
    // working when the name is already empty.
    DirEntryRefCountPtr m_disk;
};

// There is no disk entry behind this one, so whatever is not overridden below gets the neutral
// base's answer. The overrides are the few things a tree or list needs to show a folder and open
// it.
class CBurnFolderDirEntry final : public CBurnNeutralDirEntry {
public:
    // Stores the pointer without taking ownership; null is accepted and acts like a detached
    // entry.
    explicit CBurnFolderDirEntry(CBurnFolder* folder) : m_folder(folder) {}

    // Null after Detach, so test the result before using it.
    CBurnFolder* GetFolder() const { return m_folder; }
    // Call this before the folder is destroyed. Afterwards the name and path are empty and
    // ListContents adds nothing, while the entry still reports itself as a folder.
    void Detach() { m_folder = nullptr; }

    // A basket folder has no path: its name stands in for it.
    std::u16string GetPath(bool = false) override;
    // Same value as GetPath, and the flag is ignored here too. Two basket folders of the same name
    // in different places therefore also share a path, so it cannot serve as a key.
    std::u16string GetName(bool = false) override;
    std::u16string GetDisplayNameCached() override { return GetName(); }
    // The arguments do not matter: whether archives count or links are followed, a basket folder
    // is a folder.
    bool IsFolder(int, bool = false, bool = true) override { return true; }
    // True for an empty or detached folder as well; listing one simply yields no entries.
    bool CanListContents() override { return true; }
    FolderKind GetFolderKind() override { return kFolderFile; }

    /// Subfolders in tree order, then files in list order; always true.
    bool ListContents(CDirRefTable& table) const;

private:
    // Not owned; null once detached, which is why each use outside GetFolder tests it first.
    CBurnFolder* m_folder;
};

/// True for the entries of basket items: callers that need the real file fetch it themselves.
bool IsBurnProxyEntry(const CDirEntry* entry);
