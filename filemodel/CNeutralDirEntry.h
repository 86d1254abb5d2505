#pragma once
// An entry with nothing behind it: no asset, no parent, no data manager and no folder. Whatever
// asks it gets a harmless answer (empty texts, null entries, false or zero); entries that stand
// for something outside the file system derive from it and answer the little they know.

#include "filemodel/CDirEntry.h"

class CNeutralDirEntry : public CDirEntry {
public:
    CNeutralDirEntry() : CDirEntry(nullptr, nullptr, DirEntryRefCountPtr(), nullptr, 0, kEntryOrdinary, nullptr) {}
    ~CNeutralDirEntry() override = default;

    std::int32_t GetRootTag() override { return 0; }
    std::uint32_t GetAssetUniqueID() override { return 0xFFFFFFFFu; }
    bool IsSameAsset(DirEntryRefCountPtr) override { return false; }
    IEntryDataManager* GetDataManager() override { return nullptr; }

    std::u16string GetPath(bool = false) override { return {}; }
    std::u16string GetStoredPath() override { return {}; }
    std::u16string GetSourcePath() override { return {}; }
    void SetPath(const std::u16string&) override {}
    void UpdatePath(const std::u16string&, const std::u16string&, CPidlHolder*) override {}
    std::u16string GetName(bool = false) override { return {}; }
    std::u16string GetFolderPath() override { return {}; }
    std::u16string GetDisplayNameCached() override { return {}; }
    void SetDisplayNameCached(const std::u16string&) override {}
    bool GetDisplayName(int, std::u16string&) override { return false; }
    std::u16string GetDisplayPath() override { return {}; }
    void InvalidateFolderCache() override {}

    DirEntryRefCountPtr GetParent(bool = false) override { return {}; }
    void SetParent(DirEntryRefCountPtr) override {}
    DirEntryRefCountPtr GetShortcutTarget(bool = false, bool = false) override { return {}; }
    const CPidlHolder& GetPIDL(bool = false) override { return m_emptyList; }
    bool CopyPIDL(CPidlHolder& out) override
    {
        out.Free();
        return false;
    }
    std::shared_ptr<ShellFolder> GetShellFolder() override { return nullptr; }
    bool HasFolderObject() override { return false; }
    bool LacksFolderObject() override { return true; }
    FolderKind GetFolderKind() override { return kFolderFile; }
    bool IsFolderLink() override { return false; }
    DirEntryRefCountPtr GetFolderLinkTarget(bool = false) override { return {}; }
    bool FolderItemExists(const std::u16string&) override { return false; }
    bool CanListContents() override { return false; }
    bool IsChildFolder(LPCITEMIDLIST, const std::u16string&) override { return false; }

    bool IsFolder(int, bool = false, bool = true) override { return false; }
    bool IsFile(bool = false) override { return false; }
    bool IsFileCached(bool = false, bool = true) override { return false; }
    bool IsShortcut() override { return false; }
    bool IsRootPath() override { return false; }
    bool IsImage() override { return false; }
    bool IsArchive(bool = false) override { return false; }
    bool IsArchiveFolder(bool = false) override { return false; }
    bool IsOfflineDiscFolder(bool = false) override { return false; }
    bool IsHidden() override { return false; }
    bool IsReadOnly() override { return false; }
    bool IsVideoOrAudio() override { return false; }
    bool IsVideo() override { return false; }
    bool IsAudio() override { return false; }
    bool IsRAW() override { return false; }
    bool HasEncoderPlugIn() override { return false; }
    bool IsShellLibrary() override { return false; }
    bool IsUnmountedRoot() override { return false; }
    bool SupportsColorProfile() override { return false; }
    bool Exists(bool = false) override { return false; }
    bool SupportsCommentMetadata(int& yes, int) override { return No(yes); }
    bool SupportsExifMetadata(int& yes, int) override { return No(yes); }
    bool SupportsIptcMetadata(int& yes, int) override { return No(yes); }
    bool SupportsColorProfileMetadata(int& yes, int) override { return No(yes); }
    bool SupportsAudioMetadata(int& yes, int) override { return No(yes); }
    bool SupportsMediaMetadata(int& yes, int) override { return No(yes); }
    void ReloadMetadataKinds() override {}

    bool IsSpecialRoot() override { return false; }
    bool IsUnderRootKind1() override { return false; }
    bool IsUnderRootKind7() override { return false; }
    bool IsUnderComputerRoot() override { return false; }
    bool IsUnderNetworkRoot() override { return false; }

    bool IsOutsideCatalog(int, bool) override { return false; }
    bool IsCatalogueCandidate() override { return false; }
    bool IsRegularItem() override { return false; }
    bool IsReachable() override { return false; }
    bool IsInOfflineFolder() override { return false; }
    std::int64_t GetAssetID(int) override { return 0; }
    std::int64_t GetFolderID(bool = false) override { return 0; }
    std::int64_t GetFileTypeID(bool = false) override { return 0; }
    bool EnsureFolderCatalogID(std::int64_t& id, bool) override
    {
        id = 0;
        return false;
    }

    bool CanRename() override { return false; }
    bool CanDelete() override { return false; }
    bool CanCopy() override { return false; }
    bool CanMove() override { return false; }
    bool CanAddItems() override { return false; }
    void GetCapabilities(int&, int&, int&, int&, int&) override {}

    bool TestCreateSubfolder() override { return false; }
    bool TestWritable() override { return false; }
    bool SupportsFileWrites() override { return false; }
    int CreateSubfolder(const std::u16string&, bool& alreadyExisted) override
    {
        alreadyExisted = false;
        return 0;
    }
    int GetAddItemFlags() override { return 0; }
    bool IsOnFixedDrive() override { return false; }
    int GetDriveType() override { return 0; }
    bool SetOutsideCatalog(bool) override { return false; }
    int SetOutsideCatalogCache(bool) override { return 0; }
    int LoadFolderCatalogRecord(int) override { return 0; }
    int SetFolderRecordFlag(bool) override { return 0; }
    int GetFolderRecordFlag(bool = false) override { return 0; }
    bool IsFolderCatalogDeferred() override { return false; }

    bool GetModifiedTime(FILETIME& time, int) override { return Zero(time); }
    bool GetCreatedTime(FILETIME& time, int) override { return Zero(time); }
    bool GetFileSize(std::uint64_t& size, int) override { return Zero(size); }
    bool GetWidth(std::int32_t& width, int) override { return Zero(width); }
    bool GetHeight(std::int32_t& height, int) override { return Zero(height); }
    bool GetCaption(std::u16string& caption, int) override { return Zero(caption); }
    bool GetExifDate(FILETIME& date, int) override { return Zero(date); }
    bool SetExifDate(const FILETIME&, int) override { return false; }
    bool GetTypeColour(COLORREF& colour, bool) override { return Zero(colour); }
    std::u16string GetTypeName() override { return {}; }
    bool ReadMetadataFromFile(bool, int*, bool& exceptionThrown) override
    {
        exceptionThrown = false;
        return false;
    }
    int SaveRecord(bool, bool) override { return 0; }
    AssetRecord* LockAssetRecord() override { return nullptr; }
    void UnlockAssetRecord() override {}
    void ReadFindData(const WIN32_FIND_DATAW&) override {}
    void MergeRecord(const AssetRecord&) override {}
    void LockAsset() override {}
    void UnlockAsset() override {}
    void DebugDump() override {}


protected:
    static bool No(int& yes)
    {
        yes = 0;
        return false;
    }
    template <class T> static bool Zero(T& value)
    {
        value = T{};
        return false;
    }
    CPidlHolder m_emptyList;
};
