/*
 * Turns typed catalogue calls into one untyped path through the connection pool. A frame template
 * wraps the caller's callable in a cast to the concrete interface, FrameCall hides its type behind
 * two pointers, and a non-template runner does the pool work. The notifying frames open a
 * DeliveryScope first, which puts delivery after the connection has gone back, and RunResultArray
 * adds array output on top of RunFrame. Sessions live in the CAssetDatabase handle: a caller
 * begins one, stores its token in the handle, makes its calls, ends it and resets the token.
 */
#pragma once
// The operations for catalogues in folders of this computer. Every operation borrows a pooled
// connection for its handle's folder, calls the catalogue interface through it, gives it back and
// maps the result (1013 becomes 513); queued change notifications are delivered on the way out.

#include "catalog/interface/CDBConnection.h"
#include "catalog/requests/CDBAssetRequestRecords.h"
#include "catalog/requests/CProtocols.h"

#include <new>

// Forward declarations are enough, because this header uses both classes only through pointers and
// references. A source file that calls the pool has to include ConnectionManager.h itself.
class ConnectionManager;
class CQueryResultQueue;

// One object can serve many handles, since folder and token come from the db argument of the call.
// Overloads declared here hide the base overloads of the same name, so a name has to be overridden
// with its full set to stay callable through this type. The override keyword turns a changed base
// signature into a compile error instead of a silent new method.
class CLocalProtocols : public CProtocols {
public:
    /// Pool null means the program's pool.
    explicit CLocalProtocols(ConnectionManager* pool = nullptr);
    // The pool is borrowed through a plain pointer, so destroying this object does not destroy it.
    // The pool must live at least as long as the object.
    ~CLocalProtocols() override = default;

    // The constructor replaces a null pool with the global one, so the dereference has a target.
    ConnectionManager& Pool() const { return *m_pool; }

    // Only the pointer is kept: the handlers must stay alive until they are replaced or set to
    // null. With null, delivery is skipped and the queue is left as it is.
    void SetNotificationHandlers(CNotificationHandlers* handlers) override;
    // A catalogue that already exists is answered with kDBRequestCatalogExists, which a caller
    // must tell apart from success. After a creation attempt the connection is disconnected
    // whether or not it worked, so the next request does not inherit its state from before the
    // catalogue existed.
    int CreateCatalog(CAssetDatabase* db) override;
    // The new token goes to *token and not into the handle. Until the caller stores it there with
    // SetSessionToken, later calls on db still present the old one. A null db or token is refused
    // before the pool is asked.
    int BeginExclusiveSession(CAssetDatabase* db, std::int32_t* token) override;
    // The flags reach the pool unchanged, where the exclusive form passes a fixed 2. Here too the
    // caller has to put the token into the handle.
    int BeginSession(CAssetDatabase* db, std::uint32_t optimizationFlags, std::int32_t* token) override;
    // Ends the session whose token the handle holds at that moment, so the token must have been
    // stored there first. The handle is not cleared afterwards; the caller sets it back to 0, or
    // later calls present the token of a finished session.
    int EndExclusiveSession(CAssetDatabase* db) override;
    // Pairs with BeginSession, as EndExclusiveSession pairs with BeginExclusiveSession. The two
    // take the same path and token but go to different pool methods, so the caller has to remember
    // which kind it began.
    int EndSession(CAssetDatabase* db) override;
    // Acts on the connection itself, not on an entity interface, and uses the path the connection
    // reports. If the pool refuses, nothing is deleted, the connection is given back and the
    // refusal is returned.
    int DeleteCatalog(CAssetDatabase* db) override;
    // Takes a folder instead of a handle, so no session token plays a part. The path goes to the
    // pool exactly as given.
    int CloseCatalogConnections(const std::u16string& path) override;
    // Ignores the handle, so null is accepted: it delivers notifications and answers success.
    // Reserved230 and Reserved232 behave the same way.
    int Reserved18(CAssetDatabase* db) override;
    // Forwards to the list form: asset 42 becomes an array of length 1 holding 42. It opens no
    // DeliveryScope of its own, so result and delivery are those of AddAssetsToKeywords.
    int AddAssetToKeywords(CAssetDatabase* db, std::int64_t assetId, const CDBKeywordRec* keywords,
                           int keywordCount) override;
    // A double record pointer with a count is the output shape RunResultArray fills. For a method
    // built on it, the caller frees the array with delete[] and receives null and 0 when there is
    // nothing to return.
    int GetThumbDefnList(CAssetDatabase* db, CDBThumbDefnRec** records, int* count) override;
    int AddThumbDefn(CAssetDatabase* db, CDBThumbDefnRec* record) override;
    int EditThumbDefn(CAssetDatabase* db, CDBThumbDefnRec* record) override;
    int DeleteThumbDefn(CAssetDatabase* db, CDBThumbDefnRec* record) override;
    int GetFileTypeList(CAssetDatabase* db, const char16_t* filter, CDBFileTypeRec** records, int* count) override;
    int AddFileType(CAssetDatabase* db, CDBFileTypeRec* record) override;
    int GetAssetTypeList(CAssetDatabase* db, CDBAssetTypeRec** records, int* count) override;
    int AddAssetType(CAssetDatabase* db, CDBAssetTypeRec* record) override;
    // The asset type comes first and the file type second, here and in
    // RemoveFileTypeFromAssetType. Both are plain 64-bit integers, so the compiler accepts a
    // swapped call.
    int AddFileTypeToAssetType(CAssetDatabase* db, std::int64_t assetTypeId, std::int64_t fileTypeId) override;
    int GetFileTypeListForAssetType(CAssetDatabase* db, std::int64_t assetTypeId, CDBFileTypeRec** records,
                                    int* count) override;
    // Assets, queries and field sets.
    int GetAssetInfo(CAssetDatabase* db, CDBAssetRec* record, std::uint32_t* flags, CDBIDVector* ids) override;
    // Separated from the next overload only by the missing option: six arguments here, seven
    // there. The ids come as a raw pointer, which carries no length, hence the count beside it.
    int GetAssetInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count, const CDBIDVector* fieldSelection,
                     CDBAssetRec** records, int* recordCount) override;
    // Another overload further down also takes seven arguments with the same first five types, but
    // ends in two CDBIDVector pointers. A bare nullptr for both last arguments would fit either
    // one and not compile, so pass typed pointers.
    int GetAssetInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count, const CDBIDVector* fieldList,
                     std::uint32_t option, CDBAssetRec** records, int* recordCount) override;
    // Has six arguments like the list form, but takes one id by value where that one takes a
    // pointer, and this selects it. Here fieldIds and fieldCount belong together, not the asset
    // and a count.
    int GetAssetInfo(CAssetDatabase* db, std::int64_t assetId, std::uint32_t* flags, const std::int64_t* fieldIds,
                     int fieldCount, CDBAssetRec* record) override;
    int AddAsset(CAssetDatabase* db, CDBAssetRec* record) override;
    int EditAsset(CAssetDatabase* db, CDBAssetRec* record) override;
    // One count covers both arrays, so they must be equally long; the callee has no means of
    // checking one against the other.
    int UpdateAssets(CAssetDatabase* db, const std::int64_t* assetIds, const std::int32_t* sortOrders,
                     int count) override;
    int UpdateAssets(CAssetDatabase* db, CDBAssetRec* records, int count, int* notFound, int addIfMissing,
                     std::uint32_t updateOption) override;
    int DeleteAsset(CAssetDatabase* db, const std::int64_t* assetIds, int count) override;
    int SetAssetFolder(CAssetDatabase* db, const CDBIDVector* assetIds, std::int64_t folderId) override;
    int UpdateAssetsAndNotify(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                              CDBAssetRec* values) override;
    int GetRatingStatusList(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                            CDBStatusMap* statuses) override;
    int GetAssetList(CAssetDatabase* db, const CDBAssetListQuery* query, CDBIDVector* assetIds) override;
    int GetAssetID(CAssetDatabase* db, std::int64_t folderId, const char16_t* name, std::int64_t* assetId) override;
    int GetAssetIDList(CAssetDatabase* db, std::int64_t folderId, CDBIDVector* assetIds) override;
    int GetBrowseInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count, CDBAssetBasicRec** records,
                      int* recordCount) override;
    int GetTaggedAssets(CAssetDatabase* db, CDBIDVector* assetIds) override;
    int GetAutoCategoryItems(CAssetDatabase* db, std::int64_t fieldKey, std::vector<std::u16string>* values) override;
    // Writes 32 bits, while GetThumbnailCount writes 64. Pointers to the two widths do not convert
    // into each other, so a shared counter variable will not compile.
    int GetAssetCount(CAssetDatabase* db, std::int32_t* count) override;
    int GetFieldSetFieldList(CAssetDatabase* db, CDBFieldSetFieldRec** records, int* count) override;
    int GetFieldSetFieldInfo(CAssetDatabase* db, std::int64_t fieldId, CDBFieldSetFieldRec* record) override;
    int GetFieldSetFieldIDsOrderByClientID(CAssetDatabase* db, CDBIDVector* fieldIds, CDBIDVector* clientIds) override;
    int DeleteFieldSetFields(CAssetDatabase* db, const std::int64_t* fieldIds, int count) override;
    int UpdateClientID(CAssetDatabase* db, CDBFieldSetFieldRec* record, std::int32_t clientId) override;
    int AddFieldSetFields(CAssetDatabase* db, CDBFieldSetFieldRec* fields, int count, CDBFieldSetFieldRec* second,
                          int secondCount) override;
    int EditFileType(CAssetDatabase* db, CDBFileTypeRec* record) override;
    int DeleteFileType(CAssetDatabase* db, std::int64_t fileTypeId) override;
    int EditAssetType(CAssetDatabase* db, CDBAssetTypeRec* record) override;
    int DeleteAssetType(CAssetDatabase* db, std::int64_t assetTypeId) override;
    int RemoveFileTypeFromAssetType(CAssetDatabase* db, std::int64_t assetTypeId, std::int64_t fileTypeId) override;
    // Returns nothing, like the other Async methods, so there is no immediate code to test: the
    // outcome can reach the caller only through the call-back. The context pointer lets one
    // call-back function tell several requests apart.
    void GetAssetListAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                           const CDBAssetListQuery* query) override;
    void FullTextSearchAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, const char16_t* text,
                             std::int32_t value, const std::int64_t* ids, int count) override;
    // Stored thumbnails.
    int GetThumbnailInfo(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId,
                         std::vector<std::uint8_t>* buffer) override;
    // Takes the thumbnail's own id, where the other overloads name it by definition and asset. The
    // argument count tells them apart: three here, four with a byte buffer, five with a folder
    // path.
    int GetThumbnailInfo(CAssetDatabase* db, std::int64_t thumbnailId, CDBThumbnailRec* record) override;
    int AddThumbnail(CAssetDatabase* db, CDBThumbnailRec* record) override;
    int EditThumbnail(CAssetDatabase* db, CDBThumbnailRec* record) override;
    // The definition id precedes the asset id, as in DoesThumbnailExist and in the
    // GetThumbnailInfo forms that take both. A swap goes unnoticed by the compiler, since the
    // types are equal.
    int DeleteThumbnail(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId) override;
    int DoesThumbnailExist(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId,
                           std::int32_t* exists) override;
    int SetThumbnailInfo(CAssetDatabase* db, CDBThumbnailRec* record) override;
    int GetThumbnailCount(CAssetDatabase* db, std::int64_t* count, std::uint32_t option) override;
    // Folders and roots.
    int GetFolderRootRec(CAssetDatabase* db, std::int64_t folderRootId, CDBFolderRootRec* record) override;
    int GetFolderRootList(CAssetDatabase* db, CDBFolderRootRec** records, int* count) override;
    int GetFolderRootByDBPath(CAssetDatabase* db, const char16_t* path, CDBFolderRootRec* record) override;
    int AddFolderRoot(CAssetDatabase* db, CDBFolderRootRec* record) override;
    int EditFolderRoot(CAssetDatabase* db, CDBFolderRootRec* record) override;
    int DeleteFolderRoot(CAssetDatabase* db, std::int64_t folderRootId) override;
    int GetLocalFolderRootRecs(CAssetDatabase* db, CDBFolderRootRec** records, int* count) override;
    int GetFolderID(CAssetDatabase* db, std::int64_t folderRootId, const char16_t* path,
                    std::int64_t* folderId) override;
    int GetFolderInfo(CAssetDatabase* db, std::int64_t folderId, CDBFolderRec* record) override;
    int GetFolderPath(CAssetDatabase* db, std::int64_t folderId, std::u16string* path) override;
    int AddFolder(CAssetDatabase* db, CDBFolderRec* record) override;
    int EditFolder(CAssetDatabase* db, CDBFolderRec* record) override;
    int DeleteFolder(CAssetDatabase* db, std::int64_t folderId) override;
    int GetFolderTree(CAssetDatabase* db, std::int64_t folderId, CDBFolderRec** records, int* count) override;
    int MoveFolderTree(CAssetDatabase* db, std::int64_t folderId, std::int64_t newParentId) override;
    int SetFolderExclusionState(CAssetDatabase* db, std::int64_t folderId, std::int32_t excluded) override;
    int GetChildList(CAssetDatabase* db, std::int64_t folderId, CDBFolderRec** records, int* count) override;
    int GetVaultrineFolderRoot(CAssetDatabase* db, const char16_t* name, CDBFolderRootRec* record) override;
    // A literal 0 as second argument does not compile: it converts equally well to a 64-bit folder
    // id and to a null path, so the call is ambiguous between this overload and the one taking an
    // id. Pass a variable of the intended type.
    int GetFolderInfo(CAssetDatabase* db, const char16_t* path, CDBFolderRec* record) override;
    int GetFolderInfo(CAssetDatabase* db, std::int64_t folderRootId, const char16_t* path,
                      CDBFolderRec* record) override;
    int GetFolderID(CAssetDatabase* db, const char16_t* path, std::int64_t* folderId) override;
    // Categories and keywords.
    int GetCategoryRootList(CAssetDatabase* db, CDBCategoryRootRec** records, int* count) override;
    int AddCategoryRoot(CAssetDatabase* db, CDBCategoryRootRec* record, std::int64_t* categoryId,
                        std::uint32_t option) override;
    int EditCategoryRoot(CAssetDatabase* db, CDBCategoryRootRec* record) override;
    int DeleteCategoryRoot(CAssetDatabase* db, std::int64_t categoryRootId) override;
    int GetCategoryIDByRootID(CAssetDatabase* db, std::int64_t categoryRootId, std::int64_t* categoryId) override;
    int GetCategoryInfo(CAssetDatabase* db, std::int64_t categoryId, CDBCategoryRec* record) override;
    // The parent id comes before the category root id. Both have the same type, so only the order
    // tells them apart.
    int AddCategory(CAssetDatabase* db, std::int64_t parentId, std::int64_t categoryRootId,
                    CDBCategoryRec* record) override;
    int EditCategory(CAssetDatabase* db, CDBCategoryRec* record) override;
    int DeleteCategory(CAssetDatabase* db, std::int64_t categoryId, std::int32_t force) override;
    int GetCategoryTree(CAssetDatabase* db, std::int64_t parentId, std::uint32_t option,
                        CDBCategoryTree* tree) override;
    int MoveCategoryTree(CAssetDatabase* db, std::int64_t categoryId, std::int64_t newParentId) override;
    int AddAssetsToCategory(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                            const CDBIDVector* categoryIds) override;
    int RemoveAssetsFromCategory(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                 const CDBIDVector* categoryIds) override;
    int GetSortOrder(CAssetDatabase* db, std::int64_t categoryId, std::int64_t assetId,
                     std::int32_t* sortOrder) override;
    int SetSortOrder(CAssetDatabase* db, std::int64_t categoryId, std::int64_t assetId,
                     std::int32_t sortOrder) override;
    int GetCategoryStatusList(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                              CDBStatusMap* statuses) override;
    // Source first, target second, as in MergeKeywords. With equal types a swapped call compiles
    // and names the wrong category as the source, so check the order at each call.
    int MergeCategories(CAssetDatabase* db, std::int64_t sourceId, std::int64_t targetId) override;
    // The count stands last, after both arrays, unlike GetCategoryStatusList, where it directly
    // follows the ids. It has to hold for assetIds and flags alike.
    int IsAssetCategorized(CAssetDatabase* db, const std::int64_t* assetIds, std::int32_t* flags,
                           int count) override;
    int UncategorizeAssets(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                           const CDBIDVector* categoryIds) override;
    int GetCategoryAssetJoinList(CAssetDatabase* db, std::int64_t categoryId, std::uint32_t option,
                                 CDBIDVector* assetIds) override;
    int GetKeywordRootRecList(CAssetDatabase* db, CDBKeywordRec** records, int* count) override;
    int GetKeywordInfo(CAssetDatabase* db, std::int64_t keywordId, CDBKeywordRec* record) override;
    int AddKeyword(CAssetDatabase* db, std::int64_t parentId, CDBKeywordRec* record) override;
    int EditKeyword(CAssetDatabase* db, CDBKeywordRec* record) override;
    int DeleteKeyword(CAssetDatabase* db, std::int64_t keywordId, std::int32_t force) override;
    int GetKeywordTree(CAssetDatabase* db, std::int64_t parentId, std::uint32_t option,
                       CDBKeywordTree* tree) override;
    int MoveKeywordTree(CAssetDatabase* db, std::int64_t keywordId, std::int64_t newParentId) override;
    int MergeKeywords(CAssetDatabase* db, std::int64_t sourceId, std::int64_t targetId) override;
    // The two arrays have separate lengths, count for the assets and keywordCount for the
    // keywords. AddAssetToKeywords passes 1 for the first.
    int AddAssetsToKeywords(CAssetDatabase* db, const std::int64_t* assetIds, int count, const CDBKeywordRec* keywords,
                            int keywordCount) override;
    // The keyword id comes before the asset list, whereas RemoveAssetsFromCategory starts with the
    // assets and takes its categories as a vector.
    int RemoveAssetsFromKeyword(CAssetDatabase* db, std::int64_t keywordId, const std::int64_t* assetIds,
                                int count) override;
    int RemoveAssetsKeywords(CAssetDatabase* db, const std::int64_t* assetIds, int count) override;
    int GetKeywordStatusList(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                             CDBStatusMap* statuses) override;
    // Lookup lists.
    int GetLookupListList(CAssetDatabase* db, CDBLookupListRec** records, int* count) override;
    int AddLookupList(CAssetDatabase* db, CDBLookupListRec* record) override;
    int EditLookupList(CAssetDatabase* db, CDBLookupListRec* record) override;
    int DeleteLookupList(CAssetDatabase* db, std::int64_t lookupListId) override;
    int GetLookupListItemList(CAssetDatabase* db, std::int64_t lookupListId, CDBLookupListItemRec** records,
                              int* count) override;
    // Works on a collection the caller already owns, so there is no array to free afterwards,
    // unlike the overload above that hands one out through a double pointer.
    int GetLookupListItemList(CAssetDatabase* db, std::int64_t lookupListId,
                              CDBLookupListItemCollection* items) override;
    int GetLookupListItemInfo(CAssetDatabase* db, std::int64_t itemId, CDBLookupListItemRec* record) override;
    int AddLookupListItem(CAssetDatabase* db, CDBLookupListItemRec* record) override;
    int EditLookupListItem(CAssetDatabase* db, CDBLookupListItemRec* record) override;
    int DeleteLookupListItem(CAssetDatabase* db, std::int64_t itemId) override;
    // Sync devices and activities.
    int GetSyncDeviceList(CAssetDatabase* db, CDBSyncDeviceRec** records, int* count) override;
    int AddSyncDevice(CAssetDatabase* db, CDBSyncDeviceRec* record) override;
    int EditSyncDevice(CAssetDatabase* db, CDBSyncDeviceRec* record) override;
    int DeleteSyncDevice(CAssetDatabase* db, std::int64_t deviceId) override;
    int GetJoinSyncDeviceAssetListBySyncDevice(CAssetDatabase* db, std::int64_t deviceId, std::uint32_t option,
                                               CDBJoinSyncDeviceAssetRec** records, int* count) override;
    int GetJoinSyncDeviceAssetInfo(CAssetDatabase* db, std::int64_t joinId,
                                   CDBJoinSyncDeviceAssetRec* record) override;
    int AddJoinSyncDeviceAsset(CAssetDatabase* db, CDBJoinSyncDeviceAssetRec* record) override;
    int EditJoinSyncDeviceAsset(CAssetDatabase* db, CDBJoinSyncDeviceAssetRec* record) override;
    int DeleteJoinSyncDeviceAsset(CAssetDatabase* db, std::int64_t joinId) override;
    int DeleteJoinRecsMarkedForDeletion(CAssetDatabase* db, std::int64_t deviceId) override;
    int GetActivityList(CAssetDatabase* db, CDBActivityRec** records, int* count) override;
    int AddActivity(CAssetDatabase* db, CDBActivityRec* record) override;
    int EditActivity(CAssetDatabase* db, CDBActivityRec* record) override;
    int DeleteActivity(CAssetDatabase* db, std::int64_t activityId) override;
    int GetJoinActivityAssetInfo(CAssetDatabase* db, std::int64_t activityId, std::int64_t assetId,
                                 CDBJoinActivityAssetRec* record) override;
    int GetJoinActivityAssetInfo(CAssetDatabase* db, std::int64_t joinId, CDBJoinActivityAssetRec* record) override;
    int GetJoinActivityAssetCount(CAssetDatabase* db, std::int64_t activityId, std::int64_t assetId,
                                  std::int32_t* count) override;
    int AddJoinActivityAsset(CAssetDatabase* db, CDBJoinActivityAssetRec* record) override;
    int EditJoinActivityAsset(CAssetDatabase* db, CDBJoinActivityAssetRec* record) override;
    int DeleteJoinActivityAsset(CAssetDatabase* db, std::int64_t joinId) override;
    int GetActivityDateCount(CAssetDatabase* db, std::int64_t activityId, CDBDateCountRec* record) override;
    // Asset dates, join membership, rescans, other catalogues' kinds; folder exclusions and rebinding.
    int GetDateCount(CAssetDatabase* db, CDBTimestamp from, CDBTimestamp to, std::int32_t granularity,
                     CDBDateCountRec** records, std::int32_t* count, std::int32_t dateTag = kCatalogDateTag, const CDBDateFilter* filter = nullptr) override;
    // Default arguments come from the static type at the call: through a CProtocols pointer the
    // base declaration's defaults apply, through this class the ones written here. Keep the two in
    // step in the date methods, or the same call would search by a different tag depending on the
    // pointer used.
    int GetDateRange(CAssetDatabase* db, CDBTimestamp from, CDBTimestamp to, CDBTimestamp* first, CDBTimestamp* last,
                     std::int32_t dateTag = kCatalogDateTag, const CDBDateFilter* filter = nullptr) override;
    int GetNextDate(CAssetDatabase* db, CDBTimestamp from, CDBTimestamp to, CDBTimestamp* next,
                    std::int32_t dateTag = kCatalogDateTag, const CDBDateFilter* filter = nullptr) override;
    int GetPreviousDate(CAssetDatabase* db, CDBTimestamp from, CDBTimestamp to, CDBTimestamp* previous,
                        std::int32_t dateTag = kCatalogDateTag, const CDBDateFilter* filter = nullptr) override;
    int AreAssetsInCategories(CAssetDatabase* db, const CDBIDVector* assetIds, const CDBIDVector* categoryIds,
                              CDBIDVector* found) override;
    int AreAssetsInKeywords(CAssetDatabase* db, const CDBIDVector* assetIds, const CDBIDVector* keywordIds,
                            CDBIDVector* found) override;
    int GetReScanVector(CAssetDatabase* db, CDBIDVector* assetIds) override;
    int GetVaultrineVersion(CAssetDatabase* db, const char16_t* path, std::int32_t* version) override;
    int GetExclusionPaths(CAssetDatabase* db, std::int64_t folderId, std::vector<std::u16string>* paths) override;
    int RebindFolder(CAssetDatabase* db, std::int64_t folderId, const char16_t* newPath) override;
    // Backup bookkeeping, roots of catalogues to import or convert, special folders, image types.
    int SetImageTypeMap(CAssetDatabase* db, const std::map<std::u16string, int>* imageTypes) override;
    int GetImportLocalFolderRootList(CAssetDatabase* db, std::int32_t option, const char16_t* source,
                                     CDBFolderRootList* roots) override;
    int GetConvertFolderRootList(CAssetDatabase* db, std::int32_t kind, const char16_t* path,
                                 CDBFolderRootList* roots) override;
    // Four outputs of the same type follow each other as total, assets, thumbnails and catalog.
    // Swapped pointers compile, so the order must be kept at each call.
    int GetBackupSize(CAssetDatabase* db, const CDBBackupUnitRec* record, double* total, double* assets,
                      double* thumbnails, double* catalog) override;
    int GetBackupList(CAssetDatabase* db, std::vector<CDBBackupUnitRec>* units) override;
    int AddBackupUnit(CAssetDatabase* db, std::int64_t value, CDBBackupUnitRec* record) override;
    int RemoveBackupUnit(CAssetDatabase* db, std::int64_t unit) override;
    int GetBackupAssets(CAssetDatabase* db, std::int64_t unit, CDBIDVector* assetIds) override;
    int AddBackupAssetInfo(CAssetDatabase* db, const CDBIDVector* assetIds, CDBBackupUnitRec* record) override;
    int GetRestoreAssets(CAssetDatabase* db, const CDBIDVector* assetIds, std::vector<CDBRestoreAssetRec>* records,
                         const CDBIDVector* unitIds = nullptr) override;
    int AddBackupSpanDiscID(CAssetDatabase* db, std::int64_t unit, const char16_t* discId) override;
    int RebindSpecialFolder(CAssetDatabase* db, const char16_t* oldPath, const char16_t* newPath) override;
    // Catalogue-wide maintenance, backup and restore.
    int ConvertDatabase(CAssetDatabase* db, std::int32_t kind, const char16_t* source, const char16_t* second,
                        const CDBConverterIDs* ids) override;
    int BackupInit(CAssetDatabase* db, std::int32_t* session) override;
    int BackupUninit(CAssetDatabase* db, bool endSession) override;
    int BackupCatalog(CAssetDatabase* db, const char16_t* target, std::uint32_t flags, const char16_t* second) override;
    // Both BackupCatalog overloads take four arguments and are told apart by the second: a path
    // above, a 64-bit unit here. BackupCatalogAsync follows this form, with unit, target and flags
    // in the same order.
    int BackupCatalog(CAssetDatabase* db, std::int64_t unit, const char16_t* target, std::uint32_t flags) override;
    int ExportCatalog(CAssetDatabase* db, std::int32_t option1, std::int32_t option2, std::int32_t option3,
                      const char16_t* target, const std::int64_t* assetIds, int count, const char16_t* text1,
                      const char16_t* text2) override;
    int BackupAddAssetBackupRecs(CAssetDatabase* db, const CDBBackupAssetRec* records, int count) override;
    int BackupGenerateBackupRecs(CAssetDatabase* db, const char16_t* path, std::int64_t value1,
                                 std::int64_t value2) override;
    int GetLastFullBackupInfo(CAssetDatabase* db, CDBTimestamp* when, std::u16string* path) override;
    int GetLastIncrementalBackupInfo(CAssetDatabase* db, CDBTimestamp* when, std::u16string* path) override;
    int RemoveOrphans(CAssetDatabase* db, const std::int64_t* assetIds, int assetCount, const std::int64_t* folderIds,
                      int folderCount) override;
    int RestoreCatalog(CAssetDatabase* db, const char16_t* source) override;
    // A separate virtual and not a default argument on the one above, so a change in how a restore
    // works has to consider both entry points.
    int RestoreCatalog(CAssetDatabase* db, const char16_t* source, std::uint32_t flags) override;
    int ImportCatalog(CAssetDatabase* db, std::int32_t option, const char16_t* source, std::int32_t option2,
                      std::int32_t option3, const char16_t* text1, const char16_t* text2, std::int64_t value) override;
    // Takes the arguments of the five-argument form plus texts, a non-const vector that the call
    // is able to write to.
    int ConvertDatabase(CAssetDatabase* db, std::int32_t kind, const char16_t* source, const char16_t* second,
                        const CDBConverterIDs* ids, std::vector<std::u16string>* texts) override;
    int ImportCatalogFromCD(CAssetDatabase* db, const char16_t* path, const char16_t* second,
                            std::uint32_t option) override;
    int RemoveFolderContents(CAssetDatabase* db, const std::int64_t* folderIds, int count) override;
    int UpgradeDatabase(CAssetDatabase* db) override;
    int ResetRipInfo(CAssetDatabase* db, std::int32_t* count) override;
    // Maintenance jobs.
    void RestoreGenerateRestoreRecsAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                         const char16_t* path, std::uint32_t flags) override;
    // Repeats the arguments of ExportCatalog with the call-back and context inserted after the
    // handle. The asynchronous import, restore and convert methods follow the same pattern, so a
    // parameter added to one form usually belongs in its partner too.
    void ExportCatalogAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, std::int32_t option1,
                            std::int32_t option2, std::int32_t option3, const char16_t* target,
                            const std::int64_t* assetIds, int count, const char16_t* text1,
                            const char16_t* text2) override;
    void ImportCatalogAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, std::int32_t option,
                            const char16_t* source, std::int32_t option2, std::int32_t option3, const char16_t* text1,
                            const char16_t* text2, std::int64_t value) override;
    void BackupCatalogAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, std::int64_t unit,
                            const char16_t* target, std::uint32_t flags) override;
    void RestoreCatalogAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, const char16_t* source,
                             std::uint32_t flags) override;
    void ConvertDatabaseAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, std::int32_t kind,
                              const char16_t* source, const char16_t* second, const CDBConverterIDs* ids) override;
    // The option is 16 bits wide, unlike the 32-bit options elsewhere: 65536 would arrive as 0.
    // The source path and token are passed in addition to the handle, which has a folder and a
    // token of its own.
    void ImportCatalogFromConnectionAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                          std::uint16_t option, const char16_t* sourcePath, std::int32_t sourceToken,
                                          std::int64_t value) override;
    void BackupGenerateBackupRecsAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                       const char16_t* path, std::int64_t value1, std::int64_t value2) override;
    void ConvertVaultrineAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, const char16_t* path1,
                               const char16_t* path2, const char16_t* path3, const CDBConverterIDs* ids) override;
    void OptimizeWordTableAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context) override;
    int OptimizeDB(CAssetDatabase* db, std::uint32_t flags) override;
    void OptimizeDBAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, std::uint32_t flags) override;
    // Asset reads by list, basic records, field preparation, copies, scan checks, type rewrites and
    // offline edits; thumbnails by folder and in batches; date information; tree copies; the orphan check.
    int GetAssetInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count, const CDBIDVector* fields,
                     std::uint32_t option, CDBIDVector* found, CDBIDVector* missing) override;
    int GetAssetBasicInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count, const std::int64_t* values,
                          int valueCount, CDBAssetBasicRec** records, int* recordCount) override;
    // InitFields(db, record, 0, 0) with plain zeros does not reach this overload. The last 0
    // matches the int count of the one below exactly, and the other 0 becomes a null map pointer,
    // so that one wins. Write 0u, 0u or use unsigned variables.
    int InitFields(CAssetDatabase* db, CDBAssetRec* record, std::uint32_t option1, std::uint32_t option2) override;
    int InitFields(CAssetDatabase* db, CDBAssetRec* record, CDBFieldValueRecMap** maps, int count) override;
    int CopyAsset(CAssetDatabase* db, std::int64_t assetId, std::int64_t folderId, const char16_t* name,
                  CDBAssetRec* record) override;
    int GetScanInfo(CAssetDatabase* db, CDBScanInfoRequest* request) override;
    int UpdateFileAndImageTypes(CAssetDatabase* db, CDBAssetRec* record) override;
    int GetOfflineEditList(CAssetDatabase* db, CDBIDVector* list, std::uint32_t option, std::int64_t* id,
                           CDBIDVector* ids) override;
    int GetThumbnailInfo(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId,
                         const char16_t* folderPath, CDBThumbnailRec* record) override;
    int GetTotalThumbnailSize(CAssetDatabase* db, const std::int64_t* definitionIds, int count,
                              double* size) override;
    // The single record pointer means that the caller supplies the array and count states its
    // length; nothing is handed out as with the double-pointer lists.
    int GetThumbnailBatch(CAssetDatabase* db, std::int64_t definitionId, CDBThumbnailRec* records,
                          int count) override;
    int DoAnyThumbnailsExistInFolder(CAssetDatabase* db, std::int64_t folderId, std::int32_t* exists,
                                     std::uint32_t option) override;
    int DeleteThumbnailsInFolder(CAssetDatabase* db, std::int64_t folderId, std::uint32_t option) override;
    int GetThumbnailSizes(CAssetDatabase* db, CDBThumbnailRec* record) override;
    int GetDateInfoList(CAssetDatabase* db, const CDBDateRangeRec* query, CDBDateInfoRec** records,
                        int* count) override;
    int GetDateInfoListByDate(CAssetDatabase* db, CDBDate date, CDBDateInfoRec** records, int* count) override;
    int AddDateInfo(CAssetDatabase* db, CDBDateInfoRec* record) override;
    int EditDateInfo(CAssetDatabase* db, CDBDateInfoRec* record) override;
    int DeleteDateInfo(CAssetDatabase* db, std::int64_t dateInfoId) override;
    int UpdateDateInfoByDate(CAssetDatabase* db, CDBDateInfoRec* record, CDBDate date) override;
    int DeleteDateInfoByDate(CAssetDatabase* db, CDBDate date) override;
    int GetDateInfoByID(CAssetDatabase* db, std::int64_t dateInfoId, CDBDateInfoRec* record,
                        CDBIDVector* assetIds) override;
    int GetDateInfoByDate(CAssetDatabase* db, CDBDate date, CDBDateInfoRec* record, CDBIDVector* assetIds) override;
    int UpdateDateInfoRecs(CAssetDatabase* db, CDBDateInfoRec* records, int count) override;
    int FillCalendarThumbnail(CAssetDatabase* db, CDBDateInfoRec* record, CDBIDVector* assetIds) override;
    int CopyCategoryTree(CAssetDatabase* db, std::int64_t categoryId, std::int64_t newParentId,
                         std::int64_t* newId) override;
    int CopyKeywordTree(CAssetDatabase* db, std::int64_t keywordId, std::int64_t newParentId,
                        std::int64_t* newId) override;
    void GetOrphanAssetCheckRecMapAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                        const std::int64_t* assetIds, int count) override;
    // Blocks the calling thread for the hold time while the connection stays borrowed, so the pool
    // cannot lend that connection elsewhere meanwhile. If the pool does not answer success, it
    // returns at once without waiting.
    int HoldPooledConnection(CAssetDatabase* db) override;
    int Reserved230(CAssetDatabase* db) override;
    // Obtains a connection and gives it back straight away, without asking for an interface. A
    // refusal is returned as the pool gave it, without mapping.
    int TouchPooledConnection(CAssetDatabase* db) override;
    int Reserved232(CAssetDatabase* db) override;
    // Writes the pool's state to the debug output twice, once while the connection is borrowed and
    // once after its release, so the two can be compared. Success without a connection is logged
    // and still answered as success.
    int CreatePooledConnection(CAssetDatabase* db) override;

    /// Delivers the notifications that may go now to the registered handlers.
    void DeliverNotifications();

    /// The common frame: runs call on the entity interface of a pooled connection for the handle.
    /// The call answers an interface code; 1015 disconnects the connection before it goes back.
    template <class Interface, class Call> int RunFrame(CAssetDatabase* db, DBEntity entity, Call call);
    /// As RunFrame, without delivering notifications at the end.
    template <class Interface, class Call> int RunFrameQuiet(CAssetDatabase* db, DBEntity entity, Call call);
    /// The exclusive frame: begins its own exclusive session when the handle holds none, requires a
    /// connection in access mode 2 (else 1033), and gives the handle back the token it had.
    template <class Interface, class Call> int RunExclusiveFrame(CAssetDatabase* db, DBEntity entity, Call call);

    /// The session frames of catalogue-wide maintenance. Without a session token in the handle the
    /// frame begins an exclusive session of its own when mayBegin (and ends it again, giving the handle
    /// back the token it had), else answers 617. requiredMode is the access mode the connection must be
    /// in (1033 otherwise), or -1 for any.
    template <class Interface, class Call>
    int RunSessionFrame(CAssetDatabase* db, DBEntity entity, int requiredMode, bool mayBegin, Call call);

    /// A caller-owned array (array new) of the records an interface call collects, with its count. Null
    /// and 0 are written first, so an empty or failed result never leaves them unset; 615 when the
    /// array cannot be allocated.
    template <class Interface, class Record, class Fill>
    int RunResultArray(CAssetDatabase* db, DBEntity entity, Record** records, int* count, Fill fill);

    /// A maintenance job: work runs on a query thread of the query manager under the handle's
    /// exclusive session (begun for the job when the handle holds none); each result reaches the
    /// call-back, whose answer 1 cancels. Failures arrive as one final result.
    using JobWork = void (*)(CDBConnection* connection, CQueryResultQueue& queue, void* block);
    using JobBlockDeleter = void (*)(void* block);
    // The work is a plain function pointer and cannot capture anything, so its state travels in
    // block. A void pointer does not know how to destroy what it points to, which is why
    // deleteBlock comes along; work and deleteBlock must agree on the block's real type.
    void RunJob(CAssetDatabase* db, DBAsyncCallback callback, void* context, int resultKind, JobWork work, void* block,
                JobBlockDeleter deleteBlock);

    /// An asset query on a query thread under the handle's session (none begun): each result (an
    /// identifier vector that then belongs to the call-back) reaches the call-back, whose answer 1
    /// cancels; without a call-back each result is freed.
    void RunQueryCycles(CAssetDatabase* db, DBAsyncCallback callback, void* context, int resultKind, JobWork work,
                        void* request, JobBlockDeleter deleteRequest);

    /// How long HoldPooledConnection keeps its connection (tests shorten it).
    void SetHoldMilliseconds(unsigned milliseconds) { m_holdMilliseconds = milliseconds; }

private:
    // Delivering from the destructor covers each return of the enclosing method, early null checks
    // included. Declare it first: locals are destroyed in reverse order, so everything declared
    // later is gone before a handler runs. The return value is already computed by then, so
    // handlers cannot alter it.
    struct DeliveryScope {
        CLocalProtocols& protocols;
        // Destructors are noexcept by default, so an exception escaping from the delivery would
        // end the program and not reach the caller.
        ~DeliveryScope() { protocols.DeliverNotifications(); }
    };
    /// The call a frame runs, borrowed for the frame: every catalogue call passes through one, so
    /// it costs no copy of the callable and no indirect destroy.
    class FrameCall {
    public:
        // Taking F& keeps an ordinary temporary lambda from binding, so the callable has to be a
        // named object that outlives the frame. The captureless lambda converts to a plain
        // function pointer and is the one place that still knows F.
        template <class F>
        explicit FrameCall(F& call)
            : m_object(&call),
              m_invoke([](void* object, CDBInterfaceBase& face) { return (*static_cast<F*>(object))(face); })
        {
        }
        // The const covers only the two pointers. The callable is reached as a non-const F, so it
        // may change its own state.
        int operator()(CDBInterfaceBase& face) const { return m_invoke(m_object, face); }

    private:
        // Set together with m_invoke for the same F, which is what makes the cast back from void
        // valid. Neither may be replaced alone.
        void* m_object;
        int (*m_invoke)(void*, CDBInterfaceBase&);
    };
    // Not a template, so its body can stay in the source file and the pool's full definition is
    // not needed here. It delivers nothing itself; that is left to whichever template opened a
    // DeliveryScope.
    int RunConnection(CAssetDatabase* db, DBEntity entity, FrameCall call);
    int RunExclusive(CAssetDatabase* db, DBEntity entity, FrameCall call);
    int RunSession(CAssetDatabase* db, DBEntity entity, int requiredMode, bool mayBegin, FrameCall call);

    ConnectionManager* m_pool;
    // In milliseconds: 10,000 keeps a connection for ten seconds. A value of 0 gives it back
    // without a noticeable wait.
    unsigned m_holdMilliseconds = 10'000;
};

// Callers must name Interface, since no argument reveals it, while Call is deduced. The frame
// consists of RunFrameQuiet plus the scope, so a change to connection handling belongs in
// RunConnection and reaches both.
template <class Interface, class Call> int CLocalProtocols::RunFrame(CAssetDatabase* db, DBEntity entity, Call call)
{
    DeliveryScope scope{*this};
    return RunFrameQuiet<Interface>(db, entity, std::move(call));
}

template <class Interface, class Call>
int CLocalProtocols::RunFrameQuiet(CAssetDatabase* db, DBEntity entity, Call call)
{
    // The cast is not checked at run time. The entity must be the one whose interface object
    // really is an Interface, because a mismatched pair compiles and then has undefined behaviour.
    auto typed = [&](CDBInterfaceBase& base) { return call(static_cast<Interface&>(base)); };
    // FrameCall points at typed, which stays alive until RunConnection returns. Storing that
    // FrameCall for later would leave it pointing at a dead local.
    return RunConnection(db, entity, FrameCall(typed));
}

// By the time notifications go out, a session begun for this call has ended and the handle has its
// former token back. Handlers therefore see the handle as the caller will.
template <class Interface, class Call>
int CLocalProtocols::RunExclusiveFrame(CAssetDatabase* db, DBEntity entity, Call call)
{
    DeliveryScope scope{*this};
    auto typed = [&](CDBInterfaceBase& base) { return call(static_cast<Interface&>(base)); };
    return RunExclusive(db, entity, FrameCall(typed));
}

// Passes the mode and the permission to begin a session through unchanged, where RunExclusiveFrame
// fixes both: mode 2, and a session begun whenever the handle's token is 0.
template <class Interface, class Call>
int CLocalProtocols::RunSessionFrame(CAssetDatabase* db, DBEntity entity, int requiredMode, bool mayBegin, Call call)
{
    DeliveryScope scope{*this};
    auto typed = [&](CDBInterfaceBase& base) { return call(static_cast<Interface&>(base)); };
    return RunSession(db, entity, requiredMode, mayBegin, FrameCall(typed));
}

// Record needs a default constructor and assignment, because the array is created whole and filled
// afterwards. Its fill callable receives the interface and the collection, and must answer an
// interface code as a frame call does.
template <class Interface, class Record, class Fill>
int CLocalProtocols::RunResultArray(CAssetDatabase* db, DBEntity entity, Record** records, int* count, Fill fill)
{
    // Each output is cleared on its own before the check for missing ones: a call with null
    // records but a valid count still gets 0 there, along with the 1030.
    if (records)
        *records = nullptr;
    if (count)
        *count = 0;
    // Leaves before the frame starts, so no connection is borrowed and no notification is
    // delivered on this path.
    if (!records || !count)
        return 1030; // a required output is missing
    // Lives in this method, outside the frame. Rows gathered before a failure stay here and are
    // dropped on return, so the caller does not see a partial list.
    CollectionClass<Record> collected;
    // The frame gives the connection back before anything is copied.
    const int result = RunFrame<Interface>(db, entity, [&](Interface& face) { return fill(face, collected); });
    // Success without rows is a valid empty answer: the caller gets the success code with null and
    // 0, and must not read null as an error.
    if (result != kDBRequestSuccess || collected.GetCount() == 0)
        return result;
    // The nothrow form gives null when memory runs out, which becomes a result code instead of an
    // exception. The outputs are still null and 0 at that point.
    Record* array = new (std::nothrow) Record[static_cast<std::size_t>(collected.GetCount())];
    if (!array)
        return kDBArrayNotAllocated;
    // With three rows, indices 0 to 2 are copied and the count becomes 3. The outputs are written
    // only after the loop, so they do not point at a half-filled array.
    for (int i = 0; i < collected.GetCount(); ++i)
        array[i] = *collected.GetAt(i);
    *records = array;
    *count = collected.GetCount();
    return kDBRequestSuccess;
}
