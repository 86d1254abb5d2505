#pragma once
// The folder model's one way into the catalogue. It owns a catalogue handle for the catalogue's
// path and sends every request to the global catalogue request manager with it (513 is success);
// around the requests it adds the record building, the embed-pending flags and the version
// decisions. It serves the folder objects' rows (IFolderCatalog), the roots manager's folder
// roots (IFolderRootCatalog), the assets (ICatalogAccess), the offline discs (IVaultrineCatalog)
// and the category and keyword trees (ITreeCatalog).

#include "catalog/interface/CDBAssetRec.h"
#include "catalog/interface/CDBRecords.h"
#include "catalog/interface/CLocalDatabase.h"
#include "filemodel/AssetRecord.h"
#include "filemodel/EntryServices.h"
#include "filemodel/catalog/TreeCatalog.h"
#include "filemodel/folders/COfflineFolders.h"
#include "filemodel/folders/FolderServices.h"
#include "imaging/CDIBPtr.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class CDBIDVector;
class CDirRefTable;
class CProtocols;
class CDatabaseRequestManager;

inline constexpr int kRequestSucceeded = 513;
inline constexpr int kRequestFailed = 512;
/// The catalogue's service itself failed (the request never reached the catalogue).
inline constexpr int kRequestCrashed = 1513;

/// The entry model's record and the catalogue's record, column for column under the same mask
/// bits. Flags keep their byte (1 yes, 0xFF no, 0 not known); the field values stay behind.
CDBAssetRec ToCatalogRecord(const AssetRecord& record);
/// Takes the columns of mask from the catalogue's record and marks them loaded.
void TakeCatalogColumns(AssetRecord& record, const CDBAssetRec& from, std::uint64_t mask);

class CCatalogAccess : public IFolderCatalog,
                       public IFolderRootCatalog,
                       public ICatalogAccess,
                       public IVaultrineCatalog,
                       public ITreeCatalog {
public:
    /// protocols: who serves the handle; null for the request manager's local protocols.
    explicit CCatalogAccess(std::u16string catalogPath, CProtocols* protocols = nullptr);

    const std::u16string& GetCatalogPath() const { return m_catalogPath; }
    /// The handle every request names; it holds the session this gateway began (0 none).
    CLocalDatabase& GetHandle() { return m_database; }

    // Sessions: the number of a begun session is kept in the handle.
    bool BeginExclusiveSession();
    bool EndExclusiveSession();
    bool BeginSession(std::uint32_t flags);
    bool EndSession();
    /// A session's flags for writing lookup-list items and file types, which may retype assets:
    /// their tables are held once for every row instead of once a row.
    static constexpr std::uint32_t kListRowsSession = 0x1 | 0x8;

    // IFolderCatalog
    bool FindFolderRecord(std::int64_t rootId, std::int64_t parentId, const std::u16string& name, bool create,
                    bool excluded, FolderRecord& record) override;
    bool ReadFolderRecord(std::int64_t folderId, FolderRecord& record) override;
    bool WriteFolderRecord(const FolderRecord& record) override;
    bool SetFolderExcluded(std::int64_t folderId, bool excluded) override;

    // Folders.
    bool DeleteFolder(std::int64_t folderId);
    bool GetFolderPath(std::int64_t folderId, std::u16string& path);
    bool GetChildList(std::int64_t folderId, std::vector<FolderRecord>& children);

    // IFolderRootCatalog
    bool GetFolderRootRec(std::int64_t rootId, FolderRootRecord& record) override;
    bool GetFolderRootByDBPath(const std::u16string& key, FolderRootRecord& record) override;
    bool GetVaultrineRootByName(const std::u16string& name, FolderRootRecord& record) override;
    bool AddFolderRoot(FolderRootRecord& record) override;
    bool EditFolderRoot(const FolderRootRecord& record) override;

    // Folder roots.
    bool GetFolderRootList(std::vector<FolderRootRecord>& roots);
    /// The topmost excluded folders below a folder (a root's top folder), as paths relative to
    /// it, each ending in "/".
    bool GetExclusionPaths(std::int64_t folderId, std::vector<std::u16string>& paths);
    /// The roots whose ROOT_TYPE is type (case matters).
    bool GetFolderRootsOfType(const std::u16string& type, std::vector<FolderRootRecord>& roots);
    /// The first "Vaultrine" root whose NAME is name, ignoring case.
    bool FindVaultrineRoot(const std::u16string& name, std::int64_t& rootId);

    // IVaultrineCatalog
    bool GetVaultrineRoots(std::vector<VaultrineRoot>& roots) override;
    bool GetFolderID(std::int64_t rootId, const std::u16string& location, std::int64_t& folderId) override;
    bool GetChildFolders(std::int64_t folderId, std::vector<std::u16string>& names) override;
    bool GetFolderAssets(std::int64_t folderId, std::vector<VaultrineAsset>& assets) override;
    bool DeleteFolderRoot(std::int64_t rootId) override;
    bool RebindVaultrineDisc(std::int64_t rootId, const std::u16string& discId, const std::u16string& label) override;
    /// Renames the Vaultrine called oldName: its SYS_PATH and NAME become newName.
    bool RebindVaultrineRoot(const std::u16string& oldName, const std::u16string& newName) override;

    // File types.
    /// The first file type whose extension text holds extension (case ignored); 0 when none or
    /// when the list cannot be read.
    std::int64_t FindFileTypeByExtension(const std::u16string& extension);
    /// Adds a file type; its new ID, 0 on failure.
    std::int64_t AddFileType(const std::u16string& name, const std::u16string& extensions);
    /// Joins a file type to an asset type (nothing when already joined); false on failure.
    bool AttachFileTypeToAssetType(std::int64_t fileTypeId, std::int64_t assetTypeId);
    /// Adds an asset type; its ID, 0 on failure.
    std::int64_t AddAssetType(const std::u16string& name, const std::u16string& description);
    /// Makes every plug-in format a catalogue file type, run when the catalogue opens: a format
    /// without a type gets one, and a new or taken-over type joins the Media asset type (for the
    /// media decoder's formats), the Image or the Archive asset type; each decoder format gets an
    /// item (key: its code in decimal, value: its name) in the lookup list formatListId. Assets of
    /// a type named after its extension take the format's type and item. False when any step
    /// failed (what could be done is done).
    bool RegisterPlugInFileTypes(std::int64_t formatListId, const std::vector<PlugInFormatList>& plugIns);
    /// The asset type of a plug-in's formats: Archive for an archive plug-in, Media for the media
    /// decoder (ID_Media.qxm, ID_Media2.qxm), Image for any other decoder; 0 when unknown.
    std::int64_t GetAssetTypeIDOfPlugIn(const PlugInFormatList& plugIn);
    /// The extension (case ignored) is one of the format's own, compared whole.
    static bool IsExtensionOf(const PlugInFormat& format, const std::u16string& extension);
    /// The catalogue's asset types, looked up on first use: "Image", "Media" and "Archive" are
    /// added when the catalogue lacks them, "Folder" is only found. 0 when the catalogue cannot
    /// answer (asked again next time).
    std::int64_t GetImageTypeID() { return AssetTypeID(kImageAssets); }
    std::int64_t GetMediaTypeID() { return AssetTypeID(kMediaAssets); }
    std::int64_t GetArchiveTypeID() { return AssetTypeID(kArchiveAssets); }
    std::int64_t GetFolderTypeID() { return AssetTypeID(kFolderAssets); }
    /// The value of the "AssetTypeID" phrase of browse and search requests.
    std::int64_t GetImageAssetTypeID() { return GetImageTypeID(); }
    bool AddVaultrineRoot(VaultrineRoot& root) override;
    bool EnsureFolderID(std::int64_t rootId, const std::u16string& location, std::int64_t& folderId) override;
    bool GetFolderAttributes(std::int64_t folderId, std::int32_t& attributes) override;
    bool SetFolderAttributes(std::int64_t folderId, std::int32_t attributes) override;
    bool ImportDiscCatalogue(const std::u16string& path, const VaultrineRoot& root) override;

    // ICatalogAccess
    bool FindAssetID(std::int64_t folderId, const std::u16string& name, std::int64_t& assetId, bool& found) override;
    bool GetAssetInfo(AssetRecord& record, std::uint64_t mask, const std::vector<std::int64_t>& fieldIds) override;
    bool UpdateAssets(AssetRecord& record, bool addIfMissing, bool afterScan) override;
    void UpdateAssetsTogether(const std::vector<AssetRecord*>& records, bool addIfMissing,
                              std::vector<bool>& ok) override;
    bool GetKeywordStatusList(std::int64_t assetId, std::vector<MetadataIDEntry>& rows) override;
    bool GetCategoryStatusList(std::int64_t assetId, std::vector<MetadataIDEntry>& rows) override;
    bool GetLookupListItemInfo(std::int64_t itemId, MetadataLookupItem& item) override;
    bool CopyAsset(std::int64_t assetId, std::int64_t folderId, const std::u16string& name) override;

    // Assets.
    /// One asset with every column; 1017 (or another code) when it cannot be read.
    int GetAssetRecord(std::int64_t assetId, CDBAssetRec& record);
    /// The assets whose catalogue information still waits to be written into their files.
    bool GetEmbedPendingAssets(std::vector<std::int64_t>& assetIds);
    /// Writes the columns set in the record's set mask; the request's answer.
    int EditAsset(CDBAssetRec& record);
    bool DeleteAsset(const std::vector<std::int64_t>& assetIds);
    /// Copies the asset's row into the folder under name; assetId receives the copy's ID.
    bool CopyAssetRecord(std::int64_t& assetId, std::int64_t folderId, const std::u16string& name);
    /// Adds a row for (folder, name, file type); assetId is 0 when it failed.
    bool AddAsset(const std::u16string& name, std::int64_t folderId, std::int64_t& assetId, std::int64_t fileTypeId);
    /// Gives the asset a new name; true only when the catalogue took it.
    bool RenameAsset(std::int64_t assetId, const std::u16string& name);
    /// Puts the asset's row under another folder and name, where its file was moved; a row left
    /// there by a file the move replaced goes. True only when the catalogue took it.
    bool MoveAsset(std::int64_t assetId, std::int64_t folderId, const std::u16string& name);
    /// The assets of a catalogue folder.
    bool GetAssetIDList(std::int64_t folderId, std::vector<std::int64_t>& assetIds);
    bool GetTaggedAssets(std::vector<std::int64_t>& assetIds);
    /// The distinct texts the catalogue holds for a field, named by its field-set field ID.
    bool GetAutoCategoryItems(std::int64_t fieldKey, std::vector<std::u16string>& values);

    // Field definitions and lookup lists.
    bool GetFieldSetFieldList(std::vector<FieldSetFieldRecord>& records);
    /// Rows with a client ID in client-ID order: (field-set field ID, data type) under each client
    /// ID, the first row winning, and (client ID, lookup-list ID) for each row with a lookup list.
    bool GetFieldSetFieldIDsOrderByClientID(ClientID2DBFSFMap& fields, std::vector<ClientIDLookupListIDPair>& lookups);
    bool UpdateClientID(std::int64_t fieldSetFieldId, std::int32_t clientId);
    bool GetLookupListItemList(std::int64_t lookupListId, std::vector<MetadataLookupItem>& items);

    // Folders by path and name.
    /// The folder ID of a path below a folder root (0, and true, when the catalogue has none).
    bool GetFolderIDByRootAndPath(std::int64_t rootId, const std::u16string& path, std::int64_t& folderId);
    /// The folder row of a full catalogue path.
    bool GetFolderInfoByPath(const std::u16string& path, FolderRecord& record);
    /// Renames a folder row; false when it cannot be read or written.
    bool RenameFolder(std::int64_t folderId, const std::u16string& name);
    /// Puts a folder row, with everything below it, under another parent and name, where the folder
    /// was moved; false when the catalogue refused or already has a folder of that name there.
    bool MoveFolder(std::int64_t folderId, std::int64_t parentId, const std::u16string& name);
    /// FOLDR_TYPE of a folder row; type is left alone when the row cannot be read.
    bool GetFolderType(std::int64_t folderId, std::int32_t& type);

    // Calendar days and synchronised devices.
    /// The date records of one day.
    bool GetDateInfoListByDate(const CDBDate& day, std::vector<CDBDateInfoRec>& records);
    /// Writes the record of a day, adding it when the day has none.
    bool UpdateDateInfoByDate(CDBDateInfoRec& record, const CDBDate& day);
    bool DeleteDateInfoByDate(const CDBDate& day);
    bool GetSyncDeviceList(std::vector<CDBSyncDeviceRec>& devices);
    /// Adds a device record; its SYNCDEV_ID is filled in.
    bool AddSyncDevice(CDBSyncDeviceRec& device);
    bool EditSyncDevice(CDBSyncDeviceRec& device);
    /// Deletes a device record and its asset joins.
    bool DeleteSyncDevice(std::int64_t deviceId);
    /// The asset joins of a device; option 1 leaves out the joins marked deleted.
    bool GetJoinSyncDeviceAssetListBySyncDevice(std::int64_t deviceId, std::uint32_t option,
                                                std::vector<CDBJoinSyncDeviceAssetRec>& joins);
    /// Adds an asset join; its ID is filled in.
    bool AddJoinSyncDeviceAsset(CDBJoinSyncDeviceAssetRec& join);
    bool DeleteJoinSyncDeviceAsset(std::int64_t joinId);
    /// Fills the item's new ID on success.
    bool AddLookupListItem(MetadataLookupItem& item);
    bool EditLookupListItem(const MetadataLookupItem& item);
    bool DeleteLookupListItem(std::int64_t itemId);

    // Thumbnails.
    /// The stored thumbnail of an asset (kind 2 when asked, else kind 1), decoded; false for
    /// asset 0, a failed request, an empty or undecodable blob.
    bool GetThumbnail(std::int64_t assetId, CDIBPtr& thumbnail, bool kind2);
    /// The kind-1 thumbnail of a catalogued entry fitted into the box (never enlarged); false
    /// for an entry outside the catalogue or without an asset ID.
    bool GetEntryThumbnail(const DirEntryRefCountPtr& entry, CDIBPtr& thumbnail, int boxWidth, int boxHeight);
    /// The encoding of stored thumbnails: 0 packed bitmaps, -1 PNG, else the JPEG quality.
    int GetThumbnailStorageMode() const { return m_thumbnailMode; }

    // ITreeCatalog
    bool GetAssetIDList(std::vector<AssetNameRecord>& records, bool add) override;
    bool AddKeyword(std::int64_t parentId, const std::u16string& name, std::int64_t& newId) override;
    bool GetKeywordInfo(std::int64_t id, KeywordRecord& record) override;
    bool EditKeyword(const KeywordRecord& record, bool setEmbedPending) override;
    bool DeleteKeyword(std::int64_t id, int flag) override;
    bool MoveKeywordTree(std::int64_t id, std::int64_t newParentId) override;
    bool CopyKeywordTree(std::int64_t id, std::int64_t newParentId, std::int64_t& newId) override;
    bool MergeKeywords(std::int64_t id, std::int64_t targetId) override;
    bool GetKeywordRootRecList(std::vector<KeywordRecord>& roots) override;
    bool GetKeywordTree(std::int64_t id, int depth, std::vector<KeywordRecord>& tree) override;
    bool AddAssetsToKeywords(const std::vector<std::int64_t>& keywordIds, const std::vector<std::int64_t>& assetIds,
                             bool noFlag) override;
    bool RemoveAssetsFromKeyword(std::int64_t keywordId, const std::vector<std::int64_t>& assetIds) override;
    bool RemoveAssetsKeywords(const std::vector<std::int64_t>& assetIds, bool noFlag) override;
    bool GetKeywordStatusList(const std::vector<std::int64_t>& assetIds, std::vector<MetadataIDEntry>& list) override;
    bool GetCategoryRootList(std::vector<CategoryRootRecord>& roots) override;
    bool AddCategoryRoot(const std::u16string& name, std::uint32_t icon, bool createTop, std::int64_t& rootId,
                         std::int64_t& topCategoryId) override;
    bool EditCategoryRoot(const CategoryRootRecord& root, bool setEmbedPending) override;
    bool DeleteCategoryRoot(std::int64_t rootId) override;
    bool GetCategoryIDByRootID(std::int64_t rootId, std::int64_t& topCategoryId) override;
    bool GetCategoryTree(std::int64_t rootId, std::int64_t categoryId, int depth,
                         std::vector<CategoryRecord>& tree) override;
    bool AddCategory(std::int64_t rootId, std::int64_t parentId, const std::u16string& name,
                     std::int64_t& newId) override;
    bool GetCategoryInfo(std::int64_t id, CategoryRecord& record) override;
    bool EditCategory(const CategoryRecord& record, bool setEmbedPending) override;
    bool DeleteCategory(std::int64_t id, int flag) override;
    bool MoveCategoryTree(std::int64_t id, std::int64_t rootId, std::int64_t newParentId,
                          std::int64_t newTopId) override;
    bool CopyCategoryTree(std::int64_t id, std::int64_t rootId, std::int64_t newParentId, std::int64_t newTopId,
                          std::int64_t& newId) override;
    bool MergeCategories(std::int64_t id, std::int64_t targetId) override;
    bool AddAssetsToCategory(std::int64_t categoryId, const std::vector<std::int64_t>& assetIds,
                             bool setEmbedPending) override;
    bool RemoveAssetsFromCategory(std::int64_t categoryId, const std::vector<std::int64_t>& assetIds) override;
    bool UncategorizeAssets(const std::vector<std::int64_t>& assetIds, bool noFlag) override;
    bool GetCategoryStatusList(const std::vector<std::int64_t>& assetIds, std::vector<MetadataIDEntry>& list) override;
    /// The assets joined to a category.
    bool GetCategoryAssetJoinList(std::int64_t categoryId, std::vector<std::int64_t>& assetIds);
    /// The assets the keyword itself is assigned to (not those of the keywords below it).
    bool GetKeywordAssets(std::int64_t keywordId, std::vector<std::int64_t>& assetIds);
    /// An asset's place in a category ordered by hand (the category's join row); false when the
    /// asset is not in the category.
    bool SetCategorySortOrder(std::int64_t categoryId, std::int64_t assetId, std::int32_t position);
    bool GetCategorySortOrder(std::int64_t categoryId, std::int64_t assetId, std::int32_t& position);
    /// The assets among assetIds that carry any of the categories (or keywords), in their order.
    bool AreAssetsInCategories(const std::vector<std::int64_t>& assetIds, const std::vector<std::int64_t>& categoryIds,
                               std::vector<std::int64_t>& found);
    bool AreAssetsInKeywords(const std::vector<std::int64_t>& assetIds, const std::vector<std::int64_t>& keywordIds,
                             std::vector<std::int64_t>& found);
    /// The assets of the whole catalogue for which every phrase holds, in ascending ID order.
    bool QueryAssets(const std::vector<CDBQueryPhraseRec>& phrases, std::vector<std::int64_t>& assetIds);

    /// Category match modes of FindEntriesInCategories (several may be combined).
    enum : std::uint16_t {
        kCategoryIncludeSub = 0x2,
        kCategoryMatchAll = 0x4,
        kCategoryNone = 0x8,
        kCategoryAnyCatalogued = 0x200,
    };
    /// Keyword match modes of FindEntriesWithKeywords.
    enum : std::uint16_t { kKeywordMatchAll = 0x4000, kKeywordNone = 0x8000 };
    /// Sets flags[i] to 1 for every entry whose asset belongs to the categories by mode (any of
    /// them by default) and to 0 for the others; entries outside the catalogue never match. The
    /// vector is resized to the entries. False when the catalogue could not be asked.
    bool FindEntriesInCategories(const CDirRefTable& entries, std::vector<std::uint32_t>& flags,
                                 const CDBIDVector& categoryIds, short mode);
    /// Sets flags[i] to 1 for every entry whose catalogue record has one of the asset identifiers
    /// and to 0 for the others (the vector is resized to the entries); entries outside the
    /// catalogue never match. mode 0 names asset identifiers, the one kind known so far: any other
    /// mode fails and leaves the flags alone. access may be null: the records the entries hold answer.
    static bool FlagEntriesWithIds(CCatalogAccess* access, const CDirRefTable& entries,
                                   std::vector<std::uint32_t>& flags, const std::vector<std::int64_t>& ids,
                                   std::uint16_t mode);
    /// The same for keywords: any of them, all of them (0x4000) or none at all (0x8000).
    bool FindEntriesWithKeywords(const CDirRefTable& entries, std::vector<std::uint32_t>& flags,
                                 const CDBIDVector& keywordIds, short mode);

    /// Adds a disc's own catalogue (at path) under a new folder root for the disc, converting an
    /// older catalogue first; false when its version is unknown, the conversion fails or the
    /// import fails.
    bool ImportVaultrineCatalogue(const std::u16string& path, const std::u16string& systemPath,
                                  const std::u16string& discId, const std::u16string& volumeName);
    /// The converter field mapping for older catalogues (the metadata handler's slot keys).
    void SetConverterIds(std::vector<std::int64_t> ids) { m_converterIds = std::move(ids); }
    /// Where conversions are made (the user's temporary folder).
    void SetTemporaryFolder(std::u16string folder) { m_temporaryFolder = std::move(folder); }

    // ---- The catalogue copy a written disc carries ----
    /// Starts a copy of the catalogue for a disc: the catalogue is held for this gateway until
    /// BackupUninit, and the records below are collected. False when the catalogue refused.
    bool BackupInit();
    /// Records that the asset lies at discPath on the disc: the removable-disc placeholder, then
    /// "/"-separated folders and the file's name. False outside a begun copy, for asset 0 or a
    /// path without a name.
    bool BackupAddAssetRecord(std::int64_t assetId, const std::u16string& discPath);
    /// Writes a catalogue into the folder holding the recorded assets only, each under its disc
    /// path (the catalogue's own places of the files are not carried over). flags: 0.
    bool BackupCatalog(const std::u16string& folder, std::uint32_t flags);
    /// Ends the copy and gives the catalogue back; true when it ended cleanly.
    bool BackupUninit();
    /// The bytes of the stored thumbnails (both kinds) of each asset, into the second of its
    /// pair; 0 for an asset without any. False when the catalogue could not be asked.
    bool GetThumbnailSizes(std::vector<std::pair<std::int64_t, double>>& assets);

private:
    enum AssetTypeSlot { kImageAssets, kMediaAssets, kArchiveAssets, kFolderAssets, kAssetTypeCount };
    std::int64_t AssetTypeID(AssetTypeSlot slot);
    CDatabaseRequestManager& Requests();
    /// The parent's child of that name through the catalogue's path look-up: 1 found, 0 not there,
    /// -1 when that look-up cannot tell (the caller then lists the children).
    int FindChildByPath(std::int64_t rootId, std::int64_t parentId, const std::u16string& name, FolderRecord& record);
    /// Marks the assets as having catalogue metadata to write back into their files.
    void FlagEmbedPending(const std::vector<std::int64_t>& assetIds);
    void FlagCategoryAssets(std::int64_t categoryId);
    void FlagKeywordAssets(std::int64_t keywordId);

    std::u16string m_catalogPath;
    CLocalDatabase m_database;
    std::vector<std::int64_t> m_converterIds;
    std::u16string m_temporaryFolder;
    int m_thumbnailMode = 90;
    std::mutex m_assetTypeLock;
    std::array<std::int64_t, kAssetTypeCount> m_assetTypeIds{};
    bool m_assetTypesKnown = false;
    /// Deletes the folder with everything below it, deepest first.
    bool DeleteFolderTree(std::int64_t folderId);
    std::vector<std::pair<std::int64_t, std::u16string>> m_discCopyRecords;
    bool m_discCopyOpen = false;
    bool m_discCopySession = false;
};

/// Converts the catalogue in source (generation code) into a new catalogue in the conversion
/// folder below temporaryFolder ("ConvDB"), which outFolder names. 513 only when the new
/// catalogue was made and the conversion reported success; anything else is that failure.
int ConvertCatalogInTempFolder(CProtocols* protocols, const std::u16string& temporaryFolder,
                               const std::u16string& source, std::int32_t code,
                               const std::vector<std::int64_t>& converterIds, std::u16string& outFolder);
