#pragma once
// Small stand-ins for what the entry model reaches outside itself: the data manager with its
// entry cache, the catalogue, the image-type list, the plug-in host and file folders. They
// keep what a test needs to see (calls counted, rows kept in memory).

#include "filemodel/CDirEntry.h"
#include "filemodel/EntryServices.h"

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace orquil::test {

inline constexpr std::uint32_t kJpegCode = 0x4A504547;
inline constexpr std::uint32_t kPngCode = 0x504E4720;
inline constexpr std::uint32_t kRawCode = 0x43523220;
inline constexpr std::uint32_t kVideoCode = 0x4D503420;
/// A format a decoder reads that the image-type list does not hold.
inline constexpr std::uint32_t kUnlistedCode = 0x47494620;
inline constexpr std::int64_t kJpegTypeId = 100;
inline constexpr std::int64_t kPngTypeId = 101;
inline constexpr std::int64_t kRawTypeId = 102;
/// A TIFF ("TIFF", first letter in the lowest byte); the RAW decoder takes its ".tiff" files.
inline constexpr std::uint32_t kTiffCode = 0x46464954;
inline constexpr std::int64_t kTiffTypeId = 103;

std::u16string U16(const std::filesystem::path& path);

class FakeCatalog final : public ICatalogAccess {
public:
    bool FindAssetID(std::int64_t folderId, const std::u16string& name, std::int64_t& assetId, bool& found) override;
    bool GetAssetInfo(AssetRecord& record, std::uint64_t mask, const std::vector<std::int64_t>& fieldIds) override;
    bool UpdateAssets(AssetRecord& record, bool addIfMissing, bool afterScan) override;
    void UpdateAssetsTogether(const std::vector<AssetRecord*>& records, bool addIfMissing,
                              std::vector<bool>& ok) override
    {
        togetherSizes.push_back(static_cast<int>(records.size()));
        ICatalogAccess::UpdateAssetsTogether(records, addIfMissing, ok);
    }
    bool GetKeywordStatusList(std::int64_t assetId, std::vector<MetadataIDEntry>& rows) override;
    bool CopyAsset(std::int64_t assetId, std::int64_t folderId, const std::u16string& name) override;
    bool GetLookupListItemInfo(std::int64_t itemId, MetadataLookupItem& item) override;

    /// Puts a row in the catalogue and answers its asset ID.
    std::int64_t AddRow(std::int64_t folderId, const AssetRecord& row);
    /// The folder ID of a path, made on demand.
    std::int64_t FolderId(const std::u16string& path, bool create);
    const AssetRecord* Row(std::int64_t assetId) const;

    int findCalls = 0;
    int infoCalls = 0;
    int updateCalls = 0;
    std::vector<int> togetherSizes; // the records of each write together
    int fieldLoads = 0;
    int copyCalls = 0;
    std::map<std::int64_t, std::vector<MetadataIDEntry>> keywordRows;
    std::map<std::int64_t, MetadataLookupItem> lookupItems;

private:
    std::mutex m_lock;
    std::map<std::int64_t, AssetRecord> m_rows;
    std::map<std::u16string, std::int64_t> m_folders;
    std::int64_t m_nextId = 1000;
};

class FakeImageTypes final : public IImageTypeTable {
public:
    bool FindFileTypeItemByID(std::int64_t id, ImageTypeItem& item) override;
    bool FindFileTypeItemByKey(std::uint32_t formatCode, ImageTypeItem& item) override;
    std::vector<GUID> GetSupportedMetadataKinds(std::uint32_t formatCode) override;

    /// Kinds the JPEG decoder takes besides its usual ones.
    std::vector<GUID> extraJpegKinds;
};

class FakeFormatHost final : public IAssetFormatHost {
public:
    std::uint32_t CheckFileExtension(const std::u16string& name) override;
    bool GetFormatFlags(std::uint32_t formatCode, std::uint32_t& flags) override;
    bool IsArchiveExtension(const std::u16string& name) override;
    bool HasEncoderForExtension(const std::u16string& extension) override;
    bool ReadImageInfo(const std::u16string& path, const std::u16string& developSettings,
                       AssetImageInfo& info) override;

    COLORREF GetFormatColour(std::uint32_t formatCode) override
    {
        const auto found = colours.find(formatCode);
        return found == colours.end() ? 0xFFFFFFFF : found->second;
    }
    /// The decoders' kinds: as the image-type table gives them.
    std::vector<GUID> GetFormatMetadataKinds(std::uint32_t formatCode) override
    {
        return FakeImageTypes().GetSupportedMetadataKinds(formatCode);
    }

    std::atomic<int> imageReads{0};
    /// Formats whose decoder asks for files to be handed to the shell (flag bit 0).
    std::set<std::uint32_t> shellFormats;
    /// Format colours the plug-ins give; formats not listed have none.
    std::map<std::uint32_t, COLORREF> colours;
    /// What a RAW file's decoder says of its orientation.
    bool rawOrientationKnown = false;
    int rawOrientation = 0;
};

/// A file folder over the disk; its catalogue IDs come from the fake catalogue.
class FakeFileFolder final : public IVirtualFolder {
public:
    FakeFileFolder(FakeCatalog* catalog, std::u16string path, FolderKind kind, bool outside, int driveType = 0)
        : m_catalog(catalog), m_path(std::move(path)), m_kind(kind), m_outside(outside), m_driveType(driveType)
    {
    }
    FolderKind GetFolderKind() const override { return m_kind; }
    int GetDriveType(const std::u16string&) override { return m_driveType; }
    bool IsFolderItem(const ShellFolder*, LPCITEMIDLIST, const std::u16string& childPath) override;
    bool IsOffline() override { return m_kind == kFolderOffline || m_kind == kFolderOfflineDisc; }
    bool CanRename(const ShellFolder*, LPCITEMIDLIST, const std::u16string&) override { return true; }
    bool CanDelete(const ShellFolder*, LPCITEMIDLIST, const std::u16string&) override { return true; }
    bool CanCopy(const ShellFolder*, LPCITEMIDLIST, const std::u16string&) override { return true; }
    bool CanMove(const ShellFolder*, LPCITEMIDLIST, const std::u16string&) override { return true; }
    bool IsFileSystem(const ShellFolder*, LPCITEMIDLIST, const std::u16string&) override { return true; }
    bool CanAddItems() override { return true; }
    bool IsOutsideCatalog(const DirEntryRefCountPtr&, CAsset*, LPCITEMIDLIST, int) override { return m_outside; }
    bool GetCatalogFolderID(const std::u16string& sourcePath, const std::u16string& storedPath, LPCITEMIDLIST,
                            const DirEntryRefCountPtr&, std::int64_t& id, bool create) override;
    /// Known once a look-up found the folder's row, as with the program's folders.
    bool GetKnownCatalogFolderID(std::int64_t& id) override
    {
        id = m_loadedId;
        return m_loadedId != 0;
    }
    bool SupportsFileWrites() override { return m_kind == kFolderFile; }
    bool SetOutsideCatalog(const std::u16string&, bool flag) override
    {
        m_outside = flag;
        return true;
    }
    int SetRecordFlag(bool flag) override
    {
        m_recordFlag = flag;
        return 1;
    }
    int GetRecordFlag() override { return m_recordFlag ? 1 : 0; }
    bool GetSortSettings(int& key, int& order) override
    {
        key = m_sortKey > 1 ? m_sortKey : -1;
        order = m_sortKey > 1 ? m_sortOrder : 0;
        return m_sortKey > 1;
    }
    bool SetSortSettings(int key, int order) override
    {
        m_sortKey = key;
        m_sortOrder = order;
        return true;
    }

private:
    FakeCatalog* m_catalog;
    std::u16string m_path;
    FolderKind m_kind;
    bool m_outside;
    int m_driveType;
    std::int64_t m_loadedId = 0;
    bool m_recordFlag = false;
    int m_sortKey = 0;
    int m_sortOrder = 0;
};

class FakeDataManager final : public IEntryDataManager {
public:
    FakeDataManager();
    ~FakeDataManager() override;

    void OnEntryReleased(CDirEntry* entry) override;
    DirEntryRefCountPtr GetDirEntryFromPathString(const std::u16string& path,
                                                  const DirEntryRefCountPtr& parent) override;
    DirEntryRefCountPtr GetDirEntryFromPidl(LPCITEMIDLIST list) override;
    VirtualFolderPtr CreateFolderObject(const std::u16string& sourcePath, const std::u16string& storedPath,
                                        const CPidlHolder& list, const DirEntryRefCountPtr& parent, bool isArchive,
                                        std::int32_t kind, const DirEntryRefCountPtr& alternateParent) override;
    ICatalogAccess* GetCatalogAccess() override { return catalogOpen ? &catalog : nullptr; }
    IImageTypeTable* GetImageTypeTable() override { return &imageTypes; }
    std::int64_t LookupFileTypeID(const std::u16string& upperExtension) override;
    IAssetFormatHost& GetFormatHost() override
    {
        return useProgramPlugIns ? ThePlugInFormatHost() : static_cast<IAssetFormatHost&>(formatHost);
    }
    HRESULT ResolveShortcutFile(const std::u16string& path, std::u16string& target, UniquePidl* list) override;
    CMetadataHandler* GetMetadataHandler() override { return metadataHandler; }
    void OnEmbeddedCategories(const DirEntryRefCountPtr&, std::string_view xml) override { embeddedXml = xml; }
    void OnEmbeddedKeywords(const DirEntryRefCountPtr&, const std::vector<std::u16string>& paths) override
    {
        embeddedPaths = paths;
    }
    IMetadataCatalog* GetMetadataCatalog() override { return metadataCatalog; }
    bool ImportEmbeddedMetadata(Image& image, CAsset& asset, int tag, int refreshOnly) override
    {
        ++metadataScans;
        if (fileMetadata)
            return ScanFile(image, asset, tag, refreshOnly);
        return scanSucceeds;
    }
    bool WriteMetadataToFile(CAsset& asset, int tag, const MetadataValue& value) override
    {
        return fileMetadata && WriteField(asset, tag, value);
    }
    bool ImportImageMetadata(Image&, CAsset& asset, bool, int*) override
    {
        ++imageImports;
        importedPath = asset.GetPath();
        if (importThrows)
            throw std::runtime_error("import failed");
        return importSucceeds;
    }
    COLORREF GetWindowColour() override { return windowColour; }
    void InvalidateFolderCache(const std::u16string& folderPath, const std::u16string& name) override
    {
        invalidated.push_back(folderPath + u"|" + name);
    }

    /// A folder entry for a path on disk (its asset is a folder), cached like the root manager does.
    DirEntryRefCountPtr Folder(const std::u16string& path);
    /// A child entry of folder, as a listing makes it (find data from the disk).
    DirEntryRefCountPtr Child(const DirEntryRefCountPtr& folder, const std::u16string& name);
    /// Keeps a reference in the entry cache, as the root manager does for entries it makes.
    void Cache(const DirEntryRefCountPtr& entry);
    std::size_t CachedCount();

    FakeCatalog catalog;
    FakeImageTypes imageTypes;
    FakeFormatHost formatHost;
    bool catalogOpen = true;
    /// Images are read through the loaded plug-ins instead of the fake host.
    bool useProgramPlugIns = false;
    bool foldersOutsideCatalog = false;
    FolderKind folderKind = kFolderFile;
    /// The drive type the folders made from now on answer (5: optical).
    int folderDriveType = 0;
    std::atomic<int> releasedNotices{0};
    std::atomic<int> shortcutReads{0};
    std::atomic<int> pathLookups{0};
    std::vector<std::u16string> invalidated;
    CMetadataHandler* metadataHandler = nullptr;
    IMetadataCatalog* metadataCatalog = nullptr;
    int metadataScans = 0;
    std::string embeddedXml;
    std::vector<std::u16string> embeddedPaths;
    bool scanSucceeds = false;
    /// Scans and single-field writes go through the plug-ins as the data manager's do (a metadata
    /// handler set).
    bool fileMetadata = false;
    int imageImports = 0;
    std::u16string importedPath;
    bool importThrows = false;
    bool importSucceeds = true;
    COLORREF windowColour = RGB(255, 255, 255);

private:
    bool ScanFile(Image& image, CAsset& asset, int tag, int refreshOnly);
    bool WriteField(CAsset& asset, int tag, const MetadataValue& value);

    std::recursive_mutex m_cacheLock;
    std::multimap<std::u16string, DirEntryRefCountPtr> m_cache;
    std::recursive_mutex m_listLock;
};

} // namespace orquil::test
