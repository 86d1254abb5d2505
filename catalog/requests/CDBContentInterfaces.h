#pragma once
// The entity interfaces of a connection over the catalogue's content tables: assets, queries,
// field sets, folders and roots, categories, keywords and lookup lists. Every method answers a
// catalogue code: 1013 success, 1017 not found, 1030 a required argument missing, 1060 a change
// refused on a read-only connection; other codes come from the tables.

#include "catalog/interface/CDBAssetRec.h"
#include "catalog/interface/CDBEntityRecords.h"
#include "catalog/interface/CDBRecords.h"
#include "catalog/storage/CDBInterfaceBase.h"
#include "catalog/requests/CDBTimestamp.h"
#include "core/CollectionClass.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CDBAssetBasicRec;
class CDBAssetListQuery;
class CDBScanInfoRequest;
class CDBTableBase;
class CQueryResultQueue;

using CDBAssetRecCollection = CollectionClass<CDBAssetRec>;
using CDBFieldSetFieldCollection = CollectionClass<CDBFieldSetFieldRec>;
using CDBFolderCollection = CollectionClass<CDBFolderRec>;
using CDBCategoryRootCollection = CollectionClass<CDBCategoryRootRec>;
using CDBLookupListCollection = CollectionClass<CDBLookupListRec>;
using CDBFolderRootCollection = CollectionClass<CDBFolderRootRec>;
using CDBAssetBasicCollection = CollectionClass<CDBAssetBasicRec>;

class CDBAssetInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;
    /// One asset into record (every column), with the listed field values loaded into its map.
    int GetAssetInfo(std::int64_t assetId, std::uint32_t* flags, const CDBIDVector& fieldIds, CDBAssetRec* record);
    /// One record per listed asset that exists, in the order asked, with the selected field values.
    int GetAssetInfo(const std::int64_t* assetIds, int count, const CDBIDVector* fieldIds,
                     CDBAssetRecCollection* records);
    int AddAsset(CDBAssetRec* record);
    /// 1031 when the row changed since the record was read.
    int EditAsset(CDBAssetRec* record);
    /// Updates each record's selected fields in order, stopping at the first failure; a record not in
    /// the catalogue is counted and, with addIfMissing, added when it has a folder, a file type and a name.
    int UpdateAssets(CDBAssetRec* records, int count, int* notFound, bool addIfMissing);
    /// Removes the assets with their joins and thumbnails.
    int DeleteAsset(const std::int64_t* assetIds, int count);
    int SetAssetFolder(const CDBIDVector* assetIds, std::int64_t folderId);
    /// Keeps a copy of the extension-to-image-type map for the image types of assets added later; null
    /// forgets it.
    int SetImageTypeMap(const std::map<std::u16string, int>* imageTypes);

private:
    std::map<std::u16string, int> m_imageTypes;

public:
    /// Per rating among the assets: 1 some have it, 2 all have it.
    int GetRatingStatusList(const std::int64_t* assetIds, int count, CDBStatusMap* statuses);
    /// Every change bit, queued for the catalogue's handlers.
    int FireUpdateAssetsNotification();

    // ---- existence by list, basic records, field preparation, copies, scan checks, type rewrites
    /// found gets the listed assets the catalogue has, missing the others, both in the order asked.
    int GetAssetInfo(const std::int64_t* assetIds, int count, const CDBIDVector* fields, std::uint32_t option,
                     CDBIDVector* found, CDBIDVector* missing);
    /// One basic record per listed asset that exists; FieldValueFlag tells whether any of fieldIds holds a value.
    int GetAssetBasicInfo(const std::int64_t* assetIds, int count, const std::int64_t* fieldIds, int fieldCount,
                          CDBAssetBasicCollection* records);
    /// Gives the record an empty value of each listed field, or of every stored field for an empty list.
    int InitFields(CDBAssetRec* record, const CDBIDVector& fieldIds, std::uint32_t option1, std::uint32_t option2);
    /// Gives the record a copy of every value the maps hold (a later map's value replaces an earlier one's).
    int InitFields(CDBAssetRec* record, CDBFieldValueRecMap** maps, int count);
    /// A new asset in folderId with the row and field values of assetId, named name (the old name for an
    /// empty one); record gets the copy. 1016 when the folder has an asset of that name.
    int CopyAsset(std::int64_t assetId, std::int64_t folderId, const std::u16string& name, CDBAssetRec* record);
    int GetScanInfo(CDBScanInfoRequest* request);
    /// Writes the record's file type and image type to its asset.
    int UpdateFileAndImageTypes(CDBAssetRec* record);
    /// The assets with (option 0) or without (otherwise) offline edits, among ids when it lists any;
    /// id gets the first of them (0 for none).
    int GetOfflineEditList(CDBIDVector* list, std::uint32_t option, std::int64_t* id, const CDBIDVector* ids);
};

class CDBQueryInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;
    /// The assets the query selects; with a queue they are posted there as well.
    int GetAssetList(const CDBAssetListQuery& query, CDBIDVector* assetIds, CQueryResultQueue* queue);
    /// The assets holding every word of text (within scope when it lists any); with a queue they are
    /// posted there as well.
    int FullTextSearch(const std::u16string& text, const CDBIDVector& scope, CDBIDVector* assetIds,
                       CQueryResultQueue* queue);
    /// Result kinds of the two queries' posted identifier vectors.
    static constexpr int kAssetListResultKind = 0;
    static constexpr int kFullTextResultKind = 1;
    /// The asset of that exact name in the folder; 1017 when none.
    int GetAssetID(std::int64_t folderId, const std::u16string& name, std::int64_t* assetId);
    /// The folder's assets, without the pseudo-assets of its sub-folders.
    int GetAssetIDList(std::int64_t folderId, CDBIDVector* assetIds);
    int GetTaggedAssets(CDBIDVector* assetIds);
    /// The distinct texts of an asset field (by its field-set field ID) in letter-case-blind
    /// order, each once whatever its case; none for a field that does not hold text.
    int GetAutoCategoryItems(std::int64_t fieldKey, std::vector<std::u16string>* values);
    /// The browse facts of the listed assets that exist, in the order asked: the basic record
    /// with its folder path, category and keyword flags, without extra field values.
    int GetBrowseInfo(const std::int64_t* assetIds, int count, CDBAssetBasicCollection* records);
    /// Assets of a file type joined to asset type 2 that are not online.
    int GetAssetCount(std::int32_t* count);

    // ---- asset dates, membership, the rescan list, other catalogues
    // The date queries read the date the tag names: the catalogue date (18), the date taken (83) or
    // the file's modified (10) or created (11) time; any other tag reads the catalogue date.
    /// The assets dated from from to to (an empty end open), grouped by granularity (0 year, 1 month,
    /// 2 day, 3 hour) in date order; groups is emptied first.
    int GetDateCount(const CDBTimestamp& from, const CDBTimestamp& to, int granularity,
                     std::vector<CDBDateCountRec>& groups, std::int32_t dateTag = kCatalogDateTag, const CDBDateFilter* filter = nullptr);
    /// The first and last asset dates from from to to; 1017 when none lies there.
    int GetDateRange(const CDBTimestamp& from, const CDBTimestamp& to, CDBTimestamp* first, CDBTimestamp* last,
                     std::int32_t dateTag = kCatalogDateTag, const CDBDateFilter* filter = nullptr);
    /// The first asset date after date, not later than limit (when set); 1017 when none.
    int GetNextDate(const CDBTimestamp& date, const CDBTimestamp& limit, CDBTimestamp* next,
                    std::int32_t dateTag = kCatalogDateTag, const CDBDateFilter* filter = nullptr);
    /// The last asset date before date, not earlier than limit (when set); 1017 when none.
    int GetPreviousDate(const CDBTimestamp& date, const CDBTimestamp& limit, CDBTimestamp* previous,
                        std::int32_t dateTag = kCatalogDateTag, const CDBDateFilter* filter = nullptr);
    /// found gets, in order, the listed assets joined to any of the categories (to any category when
    /// none is listed).
    int AreAssetsInCategories(const CDBIDVector& assetIds, const CDBIDVector* categoryIds, CDBIDVector* found);
    int AreAssetsInKeywords(const CDBIDVector& assetIds, const CDBIDVector* keywordIds, CDBIDVector* found);
    /// The assets an import on this connection marked for a fresh scan; the list is handed over once.
    int GetReScanVector(CDBIDVector* assetIds);
    /// The kind of the catalogue in the folder at path: 0 none or unreadable, 3 to 8 the older catalogue
    /// kinds a conversion reads.
    int GetVaultrineVersion(const std::u16string& path, std::int32_t* version);
};

class CDBFieldSetInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;
    int GetFieldSetFieldList(CDBFieldSetFieldCollection* fields);
    int GetFieldSetFieldInfo(std::int64_t fieldId, CDBFieldSetFieldRec* record);
    /// The fields that have a client identifier, in client-identifier order, with those identifiers.
    int GetFieldSetFieldIDsOrderByClientID(CDBIDVector* fieldIds, CDBIDVector* clientIds);
    int UpdateClientID(CDBFieldSetFieldRec* record, std::int32_t clientId);
    /// Adds asset fields with their columns (each named after its new identifier); 1033 unless exclusive.
    int AddFieldSetFields(CDBFieldSetFieldRec* fields, int count);
    /// Removes asset fields with their columns; 1033 unless exclusive.
    int DeleteFieldSetFields(const std::int64_t* fieldIds, int count);
};

class CDBFolderInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;
    int GetFolderRootRec(std::int64_t rootId, CDBFolderRootRec* record);
    int GetFolderRootList(CDBFolderRootCollection* roots);
    int GetLocalFolderRootRecs(CDBFolderRootCollection* roots);
    /// The root whose catalogue path is path (ignoring case); 1017 when none.
    int GetFolderRootByDBPath(const std::u16string& path, CDBFolderRootRec* record);
    /// Adds the root and its top folder.
    int AddFolderRoot(CDBFolderRootRec* record);
    int EditFolderRoot(CDBFolderRootRec* record);
    /// 1018 while folders other than its top folder hang below it.
    int DeleteFolderRoot(std::int64_t rootId);
    /// The folder at path ("a/b/c") below the root; 1017 when a level is missing.
    int GetFolderID(std::int64_t rootId, const std::u16string& path, std::int64_t* folderId);
    int GetFolderInfo(std::int64_t folderId, CDBFolderRec* record);
    /// The offline-disc root of that name; 1017 when none.
    int GetVaultrineFolderRoot(const std::u16string& name, CDBFolderRootRec* record);
    /// The folder at a full path ("<db path>/rest" or a path below a root's name); 1017 when not catalogued.
    int GetFolderID(const std::u16string& fullPath, std::int64_t* folderId);
    int GetFolderPath(std::int64_t folderId, std::u16string* path);
    /// Adds the folder below record->PRNT_ID (on its root) with its pseudo-asset; 1016 for a name taken.
    int AddFolder(CDBFolderRec* record);
    int EditFolder(CDBFolderRec* record);
    /// 1018 for a folder with children; its assets go with it.
    int DeleteFolder(std::int64_t folderId);
    int GetFolderTree(std::int64_t folderId, CDBFolderCollection* folders);
    int GetChildList(std::int64_t folderId, CDBFolderCollection* folders);
    /// 1030 for a move below the folder's own subtree.
    int MoveFolderTree(std::int64_t folderId, std::int64_t newParentId);
    int SetFolderExclusionState(std::int64_t folderId, std::int32_t excluded);
    /// The paths (below their roots) of the topmost excluded folders under folderId.
    int GetExclusionPaths(std::int64_t folderId, std::vector<std::u16string>* paths);
    /// The folder now lives at newPath (a full path as GetFolderID(fullPath) takes it): it moves below
    /// the catalogued folder of newPath's parent and takes its last name. 1017 when that parent is not
    /// catalogued, 1016 when it already has a child of that name.
    int RebindFolder(std::int64_t folderId, const std::u16string& newPath);
};

/// Categories and keywords share their tree handling: items with a parent, assigned to assets by joins.
class CDBTreeItemInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;

protected:
    struct TreeTables;
    virtual TreeTables Tables() = 0;
    int CollectChildren(std::int64_t parentId, std::vector<std::int64_t>& ids);
    int CollectSubtree(std::int64_t id, std::vector<std::int64_t>& ids);
    /// 1018 with children unless force; the subtree's joins go with it.
    int DeleteItem(std::int64_t id, bool force);
    int MoveItem(std::int64_t id, std::int64_t newParentId);
    int AddJoins(const std::int64_t* assetIds, int count, std::int64_t itemId);
    int RemoveJoins(const std::int64_t* assetIds, int count, std::int64_t itemId);
    /// Per item assigned to any of the assets: 1 some have it, 2 all have it.
    int StatusList(const std::int64_t* assetIds, int count, CDBStatusMap* statuses);
    int JoinedAssets(std::int64_t itemId, CDBIDVector& assetIds);
    /// Moves the source's joins to the target and deletes the source.
    int MergeItems(std::int64_t sourceId, std::int64_t targetId);
    bool ReadOnly() const;
    /// Seeks the item's row and hands it to read.
    int ReadItem(std::int64_t id, const std::function<void(CDBTableBase&)>& read);
    /// Renames the item and sets its attributes, refusing a name its siblings under parentId have.
    int EditItem(std::int64_t id, std::int64_t parentId, const std::u16string& name, std::int32_t attributes,
                 const CDBTimestamp& stamp);
    /// The records of the items in ids (read by info) into the collection, stopping at a failure.
    template <class Record>
    int FillRecords(const std::vector<std::int64_t>& ids, CollectionClass<Record>& records,
                    int (*info)(CDBTreeItemInterface&, std::int64_t, Record*));
};

class CDBCategoryInterface : public CDBTreeItemInterface {
public:
    using CDBTreeItemInterface::CDBTreeItemInterface;
    int GetCategoryRootList(CDBCategoryRootCollection* roots);
    /// Adds the root and its top category (named as the root), whose ID goes to categoryId.
    int AddCategoryRoot(CDBCategoryRootRec* record, std::int64_t* categoryId);
    int EditCategoryRoot(CDBCategoryRootRec* record);
    int DeleteCategoryRoot(std::int64_t rootId);
    int GetCategoryIDByRootID(std::int64_t rootId, std::int64_t* categoryId);
    int GetCategoryInfo(std::int64_t categoryId, CDBCategoryRec* record);
    /// 1016 when the parent already has a child of that name.
    int AddCategory(std::int64_t parentId, std::int64_t rootId, CDBCategoryRec* record);
    int EditCategory(CDBCategoryRec* record);
    int DeleteCategory(std::int64_t categoryId, bool force);
    /// Every category below parentId, parents before their children.
    int GetCategoryTree(std::int64_t parentId, CDBCategoryTree* tree);
    int MoveCategoryTree(std::int64_t categoryId, std::int64_t newParentId);
    int MergeCategories(std::int64_t sourceId, std::int64_t targetId);
    int AddAssetsToCategory(const std::int64_t* assetIds, int count, const CDBIDVector* categoryIds);
    int RemoveAssetsFromCategory(const std::int64_t* assetIds, int count, const CDBIDVector* categoryIds);
    int GetSortOrder(std::int64_t categoryId, std::int64_t assetId, std::int32_t* sortOrder);
    int SetSortOrder(std::int64_t categoryId, std::int64_t assetId, std::int32_t sortOrder);
    int GetCategoryStatusList(const std::int64_t* assetIds, int count, CDBStatusMap* statuses);
    /// flags[i] is 1 when asset i has a category, else 0.
    int IsAssetCategorized(const std::int64_t* assetIds, std::int32_t* flags, int count);
    /// Removes the assets' joins to the listed categories, or to every category for none.
    int UncategorizeAssets(const std::int64_t* assetIds, int count, const CDBIDVector* categoryIds);
    int GetCategoryAssetJoinList(std::int64_t categoryId, CDBIDVector* assetIds);
    /// Copies the category with its subtree and asset joins below newParentId; newId gets the copy's ID.
    int CopyCategoryTree(std::int64_t categoryId, std::int64_t newParentId, std::int64_t* newId);

protected:
    TreeTables Tables() override;
};

class CDBKeywordInterface : public CDBTreeItemInterface {
public:
    using CDBTreeItemInterface::CDBTreeItemInterface;
    /// The keywords without a parent.
    int GetKeywordRootRecList(CDBKeywordTree* keywords);
    int GetKeywordInfo(std::int64_t keywordId, CDBKeywordRec* record);
    /// 1016 when the parent already has a child of that name.
    int AddKeyword(std::int64_t parentId, CDBKeywordRec* record);
    int EditKeyword(CDBKeywordRec* record);
    int DeleteKeyword(std::int64_t keywordId, bool force);
    int GetKeywordTree(std::int64_t parentId, CDBKeywordTree* tree);
    int MoveKeywordTree(std::int64_t keywordId, std::int64_t newParentId);
    int MergeKeywords(std::int64_t sourceId, std::int64_t targetId);
    int AddAssetsToKeywords(const std::int64_t* assetIds, int count, const CDBKeywordRec* keywords, int keywordCount);
    int RemoveAssetsFromKeyword(std::int64_t keywordId, const std::int64_t* assetIds, int count);
    /// Every keyword join of the assets.
    int RemoveAssetsKeywords(const std::int64_t* assetIds, int count);
    int GetKeywordStatusList(const std::int64_t* assetIds, int count, CDBStatusMap* statuses);
    /// Copies the keyword with its subtree and asset joins below newParentId (0: a root keyword).
    int CopyKeywordTree(std::int64_t keywordId, std::int64_t newParentId, std::int64_t* newId);

protected:
    TreeTables Tables() override;
};

class CDBLookupListInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;
    int GetLookupListList(CDBLookupListCollection* lists);
    /// The list's items, emptying items first.
    int GetLookupListItemList(std::int64_t listId, CDBLookupListItemCollection* items);
    int GetLookupListItemInfo(std::int64_t itemId, CDBLookupListItemRec* record);
    int AddLookupList(CDBLookupListRec* record);
    /// 1031 when the row changed since the record was read.
    int EditLookupList(CDBLookupListRec* record);
    /// 1018 while a field uses the list; its items go with it.
    int DeleteLookupList(std::int64_t listId);
    /// 1017 when the list does not exist.
    int AddLookupListItem(CDBLookupListItemRec* record);
    int EditLookupListItem(CDBLookupListItemRec* record);
    int DeleteLookupListItem(std::int64_t itemId);
};
