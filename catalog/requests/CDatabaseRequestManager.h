/*
 * Joins the local and remote protocols, the asynchronous service and the notification flusher in
 * one object and puts a flat list of catalogue operations over them. Work starts at
 * InitDatabaseRequestManager. A synchronous call then goes from the handle to its protocols object
 * and comes back with an int code, its answers written through the caller's pointers; an
 * asynchronous call returns once the request is delivered or refused and answers later. The class
 * holds no data beyond its four parts, so what links one call to the next, such as a session,
 * follows the handle. Shutting down has two steps: one refuses new asynchronous requests, the
 * other stops the services.
 */
#pragma once
// The one door to the catalogue: every caller holds a catalogue handle and calls the operation on
// the global manager, which hands it to the protocols object the handle names. A null handle
// answers 512 and does nothing. Fourteen long operations are asynchronous: they are posted to the
// asynchronous manager and report through the caller's call-back.

#include "catalog/requests/CAsyncDatabaseRequestManager.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/CNotificationFlusher.h"

// A forward declaration is enough because the handlers appear here only as a pointer; the four
// member types are held by value and need their full definitions from the includes.
class CNotificationHandlers;

// Result codes must be compared, not tested for truth: 512, the answer for a null handle, is as
// non-zero as 513. Init follows another convention, with 1 for success, so a check written for one
// does not fit the other.
class CDatabaseRequestManager {
public:
    // Starting the services is left to Init, which can report a failed step through its result; a
    // constructor has no return value to do so.
    CDatabaseRequestManager();
    // Virtual, so deleting a derived manager through a pointer to this class runs both
    // destructors. The operations themselves are not virtual: a derived class can hide one but
    // cannot change it for callers that hold a reference to this class.
    virtual ~CDatabaseRequestManager();
    // A copy would carry a second set of protocols and a second asynchronous service, apart from
    // the ones the other callers use. Deleting the copy operations also keeps the compiler from
    // supplying moves, so the object stays where it was built and references to its parts stay
    // good for its lifetime.
    CDatabaseRequestManager(const CDatabaseRequestManager&) = delete;
    CDatabaseRequestManager& operator=(const CDatabaseRequestManager&) = delete;

    // Returns a reference, so there is no null to test. Having the reference does not show that
    // the services run; that is settled by the result of InitDatabaseRequestManager.
    static CDatabaseRequestManager& Global();

    // The four accessors return references into this object, which must not be kept beyond its
    // lifetime. The 512 answer for a null handle is promised by the manager's own operations, so a
    // caller that goes straight to a part should check its handle first.
    CLocalProtocols& GetLocalProtocols() { return m_local; }
    CRemoteProtocols& GetRemoteProtocols() { return m_remote; }
    CAsyncDatabaseRequestManager& GetAsync() { return m_async; }
    CNotificationFlusher& GetFlusher() { return m_flusher; }

    /// Registers the handlers, starts the asynchronous service, the pool and the query manager's
    /// time-out thread; 1 when all started. A failed step skips the later ones.
    int Init(CNotificationHandlers* handlers);
    // Returns nothing, so a caller cannot learn from it whether requests were still under way.
    void StopAsync();
    // Reports no result either, unlike ShutdownDatabaseRequests, which answers 1 and covers the
    // query manager and the pool as well, both ahead of the asynchronous service.
    void ShutdownAsync();
    /// Borrows and returns a connection of the handle's catalogue for the calling thread, opening
    /// one unless the thread gave one back before (see ConnectionManager::ObtainOwnConnection), so
    /// that a worker opens before it holds anything another thread waits for. Local handles
    /// without a session only; 513 when one is ready.
    int PrepareConnection(CAssetDatabase* db);

    // Synchronous operations, in slot order.
    int CreateCatalog(CAssetDatabase* db);
    // The result code and the token are separate answers: the code is returned, the token written
    // through the pointer. BackupInit begins an exclusive session too, unless the handle already
    // holds one, and then hands out 0 in place of a token.
    int BeginExclusiveSession(CAssetDatabase* db, std::int32_t* token);
    int BeginSession(CAssetDatabase* db, std::uint32_t optimizationFlags, std::int32_t* token);
    // Takes only the handle, not the token, so it is the handle that identifies the session.
    // BackupUninit with endSession set ends the handle's session as well; pass true there only if
    // BackupInit gave a token other than 0, or a session begun earlier by someone else ends with
    // the run.
    int EndExclusiveSession(CAssetDatabase* db);
    int EndSession(CAssetDatabase* db);
    int DeleteCatalog(CAssetDatabase* db);
    int CloseCatalogConnections(CAssetDatabase* db);
    // Five overloads share this name and are told apart by argument count and pointer types alone.
    // This one is the only form with four arguments.
    int GetAssetInfo(CAssetDatabase* db, CDBAssetRec* record, std::uint32_t* flags, CDBIDVector* ids);
    // The double pointer is an output: the call sets the caller's pointer to the records and
    // writes their number to recordCount. The pointer carries no length, so the two results must
    // be kept together.
    int GetAssetInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count, const CDBIDVector* fieldSelection,
                     CDBAssetRec** records, int* recordCount);
    // Adds only the option to the form above, in the middle of the list. Leaving it out still
    // compiles and selects the six-argument overload.
    int GetAssetInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count, const CDBIDVector* fieldList,
                     std::uint32_t option, CDBAssetRec** records, int* recordCount);
    // Has the same first five parameters as the overload before it, so only the types of the last
    // two pointers choose between them. Passing a bare nullptr for both is ambiguous and does not
    // compile. This form yields ID vectors and no records.
    int GetAssetInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count, const CDBIDVector* fields,
                     std::uint32_t option, CDBIDVector* found, CDBIDVector* missing);
    // Takes one asset ID by value and a single caller-supplied record, so no count of records
    // comes back; fieldCount is the length of fieldIds.
    int GetAssetInfo(CAssetDatabase* db, std::int64_t assetId, std::uint32_t* flags, const std::int64_t* fieldIds,
                     int fieldCount, CDBAssetRec* record);
    int GetAssetBasicInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count, const std::int64_t* values,
                          int valueCount, CDBAssetBasicRec** records, int* recordCount);
    int AddAsset(CAssetDatabase* db, CDBAssetRec* record);
    int EditAsset(CAssetDatabase* db, CDBAssetRec* record);
    // Takes nothing but the handle. Its number belongs to the slot order this list follows, so it
    // marks a place in the sequence and does not describe a task.
    int Reserved18(CAssetDatabase* db);
    // One count serves both arrays, so they must be equally long and in matching order: with a
    // count of 3, entries 0 to 2 of assetIds pair with entries 0 to 2 of sortOrders.
    int UpdateAssets(CAssetDatabase* db, const std::int64_t* assetIds, const std::int32_t* sortOrders, int count);
    // Chosen over the form above by the record pointer in second place. Two of the later
    // parameters are plain integers next to each other, addIfMissing and updateOption, so swapping
    // them compiles without complaint.
    int UpdateAssets(CAssetDatabase* db, CDBAssetRec* records, int count, int* notFound, int addIfMissing,
                     std::uint32_t updateOption);
    int DeleteAsset(CAssetDatabase* db, const std::int64_t* assetIds, int count);
    int SetAssetFolder(CAssetDatabase* db, const CDBIDVector* assetIds, std::int64_t folderId);
    int InitFields(CAssetDatabase* db, CDBAssetRec* record, std::uint32_t option1, std::uint32_t option2);
    // Here the double pointer comes with a count passed by value, so it is an array of map
    // pointers supplied by the caller, unlike the record lists elsewhere, where a double pointer
    // and a count pointer are both outputs.
    int InitFields(CAssetDatabase* db, CDBAssetRec* record, CDBFieldValueRecMap** maps, int count);
    int CopyAsset(CAssetDatabase* db, std::int64_t assetId, std::int64_t folderId, const char16_t* name,
                  CDBAssetRec* record);
    int UpdateAssetsAndNotify(CAssetDatabase* db, const std::int64_t* assetIds, int count, CDBAssetRec* values);
    int GetScanInfo(CAssetDatabase* db, CDBScanInfoRequest* request);
    int GetRatingStatusList(CAssetDatabase* db, const std::int64_t* assetIds, int count, CDBStatusMap* statuses);
    int UpdateFileAndImageTypes(CAssetDatabase* db, CDBAssetRec* record);
    int GetAssetList(CAssetDatabase* db, const CDBAssetListQuery* query, CDBIDVector* assetIds);
    int GetAssetID(CAssetDatabase* db, std::int64_t folderId, const char16_t* name, std::int64_t* assetId);
    // The date queries read the date the tag names (kCatalogDateTag, the catalogue date, by default).
    int GetDateCount(CAssetDatabase* db, CDBTimestamp from, CDBTimestamp to, std::int32_t granularity,
                     CDBDateCountRec** records, std::int32_t* count, std::int32_t dateTag = kCatalogDateTag, const CDBDateFilter* filter = nullptr);
    // The defaults fill in from the right, so a caller that wants a filter must write the date tag
    // too, even when it is kCatalogDateTag. This holds for all four date queries.
    int GetDateRange(CAssetDatabase* db, CDBTimestamp from, CDBTimestamp to, CDBTimestamp* first, CDBTimestamp* last,
                     std::int32_t dateTag = kCatalogDateTag, const CDBDateFilter* filter = nullptr);
    int GetNextDate(CAssetDatabase* db, CDBTimestamp from, CDBTimestamp to, CDBTimestamp* next,
                    std::int32_t dateTag = kCatalogDateTag, const CDBDateFilter* filter = nullptr);
    int GetPreviousDate(CAssetDatabase* db, CDBTimestamp from, CDBTimestamp to, CDBTimestamp* previous,
                        std::int32_t dateTag = kCatalogDateTag, const CDBDateFilter* filter = nullptr);
    int GetAssetIDList(CAssetDatabase* db, std::int64_t folderId, CDBIDVector* assetIds);
    int GetBrowseInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count, CDBAssetBasicRec** records,
                      int* recordCount);
    int AreAssetsInCategories(CAssetDatabase* db, const CDBIDVector* assetIds, const CDBIDVector* categoryIds,
                              CDBIDVector* found);
    int AreAssetsInKeywords(CAssetDatabase* db, const CDBIDVector* assetIds, const CDBIDVector* keywordIds,
                            CDBIDVector* found);
    int GetTaggedAssets(CAssetDatabase* db, CDBIDVector* assetIds);
    /// The distinct texts of an asset field (by its field-set field ID), without letter-case repeats.
    int GetAutoCategoryItems(CAssetDatabase* db, std::int64_t fieldKey, std::vector<std::u16string>* values);
    int GetAssetCount(CAssetDatabase* db, std::int32_t* count);
    int GetFieldSetFieldList(CAssetDatabase* db, CDBFieldSetFieldRec** records, int* count);
    int GetFieldSetFieldIDsOrderByClientID(CAssetDatabase* db, CDBIDVector* fieldIds, CDBIDVector* clientIds);
    int GetFieldSetFieldInfo(CAssetDatabase* db, std::int64_t fieldId, CDBFieldSetFieldRec* record);
    int DeleteFieldSetFields(CAssetDatabase* db, const std::int64_t* fieldIds, int count);
    int UpdateClientID(CAssetDatabase* db, CDBFieldSetFieldRec* record, std::int32_t clientId);
    // Two separate arrays, each followed by its own length; secondCount says nothing about fields,
    // and count says nothing about second.
    int AddFieldSetFields(CAssetDatabase* db, CDBFieldSetFieldRec* fields, int count, CDBFieldSetFieldRec* second,
                          int secondCount);
    int GetThumbDefnList(CAssetDatabase* db, CDBThumbDefnRec** records, int* count);
    int AddThumbDefn(CAssetDatabase* db, CDBThumbDefnRec* record);
    int EditThumbDefn(CAssetDatabase* db, CDBThumbDefnRec* record);
    int DeleteThumbDefn(CAssetDatabase* db, CDBThumbDefnRec* record);
    // The thumbnail calls that take both IDs put the definition first and the asset second. Both
    // are plain 64-bit integers, so the compiler cannot notice a swap.
    int GetThumbnailInfo(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId,
                         const char16_t* folderPath, CDBThumbnailRec* record);
    int GetThumbnailInfo(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId,
                         std::vector<std::uint8_t>* buffer);
    // Looks up by the thumbnail's own ID, not by the definition and asset pair. A caller that
    // drops one ID from the pair by mistake ends up here with an ID of the wrong kind.
    int GetThumbnailInfo(CAssetDatabase* db, std::int64_t thumbnailId, CDBThumbnailRec* record);
    int AddThumbnail(CAssetDatabase* db, CDBThumbnailRec* record);
    int EditThumbnail(CAssetDatabase* db, CDBThumbnailRec* record);
    int DeleteThumbnail(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId);
    // Existence is reported through the pointer, not by the return value, which is the result
    // code. Reading the code as a yes or no would mix up a failed call with a missing thumbnail.
    int DoesThumbnailExist(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId, std::int32_t* exists);
    // The total is a double, which holds whole numbers exactly up to 9,007,199,254,740,992 (2 to
    // the 53rd); beyond that, single units can be lost to rounding.
    int GetTotalThumbnailSize(CAssetDatabase* db, const std::int64_t* definitionIds, int count, double* size);
    // The caller supplies the array and its length. The count goes in by value, so the call has no
    // way to report through it how many records it filled.
    int GetThumbnailBatch(CAssetDatabase* db, std::int64_t definitionId, CDBThumbnailRec* records, int count);
    int SetThumbnailInfo(CAssetDatabase* db, CDBThumbnailRec* record);
    int DoAnyThumbnailsExistInFolder(CAssetDatabase* db, std::int64_t folderId, std::int32_t* exists,
                                     std::uint32_t option);
    int DeleteThumbnailsInFolder(CAssetDatabase* db, std::int64_t folderId, std::uint32_t option);
    int GetThumbnailCount(CAssetDatabase* db, std::int64_t* count, std::uint32_t option);
    int GetThumbnailSizes(CAssetDatabase* db, CDBThumbnailRec* record);
    int GetDateInfoList(CAssetDatabase* db, const CDBDateRangeRec* query, CDBDateInfoRec** records, int* count);
    int GetDateInfoListByDate(CAssetDatabase* db, CDBDate date, CDBDateInfoRec** records, int* count);
    int AddDateInfo(CAssetDatabase* db, CDBDateInfoRec* record);
    int EditDateInfo(CAssetDatabase* db, CDBDateInfoRec* record);
    int DeleteDateInfo(CAssetDatabase* db, std::int64_t dateInfoId);
    // Names the target by its date, where EditDateInfo gets only the record. CDBDate is also a
    // different type from the CDBTimestamp that the date queries over assets take.
    int UpdateDateInfoByDate(CAssetDatabase* db, CDBDateInfoRec* record, CDBDate date);
    int DeleteDateInfoByDate(CAssetDatabase* db, CDBDate date);
    int GetDateInfoByID(CAssetDatabase* db, std::int64_t dateInfoId, CDBDateInfoRec* record, CDBIDVector* assetIds);
    int GetDateInfoByDate(CAssetDatabase* db, CDBDate date, CDBDateInfoRec* record, CDBIDVector* assetIds);
    int UpdateDateInfoRecs(CAssetDatabase* db, CDBDateInfoRec* records, int count);
    int FillCalendarThumbnail(CAssetDatabase* db, CDBDateInfoRec* record, CDBIDVector* assetIds);
    int GetFolderRootRec(CAssetDatabase* db, std::int64_t folderRootId, CDBFolderRootRec* record);
    int GetFolderRootList(CAssetDatabase* db, CDBFolderRootRec** records, int* count);
    int GetFolderRootByDBPath(CAssetDatabase* db, const char16_t* path, CDBFolderRootRec* record);
    int GetVaultrineFolderRoot(CAssetDatabase* db, const char16_t* name, CDBFolderRootRec* record);
    int AddFolderRoot(CAssetDatabase* db, CDBFolderRootRec* record);
    int EditFolderRoot(CAssetDatabase* db, CDBFolderRootRec* record);
    int DeleteFolderRoot(CAssetDatabase* db, std::int64_t folderRootId);
    int GetLocalFolderRootRecs(CAssetDatabase* db, CDBFolderRootRec** records, int* count);
    int GetFolderID(CAssetDatabase* db, std::int64_t folderRootId, const char16_t* path, std::int64_t* folderId);
    // Three overloads name a folder by path, by root and path, or by ID. A literal 0 in second
    // place with just a record after it fits both the path and the ID form equally well and does
    // not compile; give the ID as a 64-bit variable.
    int GetFolderInfo(CAssetDatabase* db, const char16_t* path, CDBFolderRec* record);
    int GetFolderInfo(CAssetDatabase* db, std::int64_t folderRootId, const char16_t* path, CDBFolderRec* record);
    int GetFolderInfo(CAssetDatabase* db, std::int64_t folderId, CDBFolderRec* record);
    int GetFolderPath(CAssetDatabase* db, std::int64_t folderId, std::u16string* path);
    int AddFolder(CAssetDatabase* db, CDBFolderRec* record);
    int EditFolder(CAssetDatabase* db, CDBFolderRec* record);
    int DeleteFolder(CAssetDatabase* db, std::int64_t folderId);
    int GetFolderTree(CAssetDatabase* db, std::int64_t folderId, CDBFolderRec** records, int* count);
    // The folder to move comes first and its new parent second. The category and keyword tree
    // moves use the same order, and swapped IDs compile in all of them.
    int MoveFolderTree(CAssetDatabase* db, std::int64_t folderId, std::int64_t newParentId);
    int GetFolderID(CAssetDatabase* db, const char16_t* path, std::int64_t* folderId);
    int SetFolderExclusionState(CAssetDatabase* db, std::int64_t folderId, std::int32_t excluded);
    int GetChildList(CAssetDatabase* db, std::int64_t folderId, CDBFolderRec** records, int* count);
    int GetExclusionPaths(CAssetDatabase* db, std::int64_t folderId, std::vector<std::u16string>* paths);
    int RebindFolder(CAssetDatabase* db, std::int64_t folderId, const char16_t* newPath);
    int GetOfflineEditList(CAssetDatabase* db, CDBIDVector* list, std::uint32_t option, std::int64_t* id,
                           CDBIDVector* ids);
    int GetFileTypeList(CAssetDatabase* db, const char16_t* filter, CDBFileTypeRec** records, int* count);
    int AddFileType(CAssetDatabase* db, CDBFileTypeRec* record);
    int EditFileType(CAssetDatabase* db, CDBFileTypeRec* record);
    int DeleteFileType(CAssetDatabase* db, std::int64_t fileTypeId);
    int GetAssetTypeList(CAssetDatabase* db, CDBAssetTypeRec** records, int* count);
    int AddAssetType(CAssetDatabase* db, CDBAssetTypeRec* record);
    int EditAssetType(CAssetDatabase* db, CDBAssetTypeRec* record);
    int DeleteAssetType(CAssetDatabase* db, std::int64_t assetTypeId);
    // The asset type comes before the file type, the reverse of the order in the method's name.
    int AddFileTypeToAssetType(CAssetDatabase* db, std::int64_t assetTypeId, std::int64_t fileTypeId);
    int RemoveFileTypeFromAssetType(CAssetDatabase* db, std::int64_t assetTypeId, std::int64_t fileTypeId);
    int GetFileTypeListForAssetType(CAssetDatabase* db, std::int64_t assetTypeId, CDBFileTypeRec** records, int* count);
    int GetCategoryRootList(CAssetDatabase* db, CDBCategoryRootRec** records, int* count);
    // A category root and a category have separate IDs, both plain 64-bit integers. The category's
    // ID comes back through categoryId here, and GetCategoryIDByRootID gets it later from the
    // root's ID.
    int AddCategoryRoot(CAssetDatabase* db, CDBCategoryRootRec* record, std::int64_t* categoryId, std::uint32_t option);
    int EditCategoryRoot(CAssetDatabase* db, CDBCategoryRootRec* record);
    int DeleteCategoryRoot(CAssetDatabase* db, std::int64_t categoryRootId);
    int GetCategoryIDByRootID(CAssetDatabase* db, std::int64_t categoryRootId, std::int64_t* categoryId);
    int GetCategoryInfo(CAssetDatabase* db, std::int64_t categoryId, CDBCategoryRec* record);
    // Parent category first, then category root: two IDs of the same C++ type that must not change
    // places.
    int AddCategory(CAssetDatabase* db, std::int64_t parentId, std::int64_t categoryRootId, CDBCategoryRec* record);
    int EditCategory(CAssetDatabase* db, CDBCategoryRec* record);
    int DeleteCategory(CAssetDatabase* db, std::int64_t categoryId, std::int32_t force);
    int GetCategoryTree(CAssetDatabase* db, std::int64_t parentId, std::uint32_t option, CDBCategoryTree* tree);
    int MoveCategoryTree(CAssetDatabase* db, std::int64_t categoryId, std::int64_t newParentId);
    int AddAssetsToCategory(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                            const CDBIDVector* categoryIds);
    int RemoveAssetsFromCategory(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                 const CDBIDVector* categoryIds);
    // Category first, asset second, as in SetSortOrder. The order is written to the pointer, so a
    // sort order of 0 is not mistaken for a result code.
    int GetSortOrder(CAssetDatabase* db, std::int64_t categoryId, std::int64_t assetId, std::int32_t* sortOrder);
    int SetSortOrder(CAssetDatabase* db, std::int64_t categoryId, std::int64_t assetId, std::int32_t sortOrder);
    int GetCategoryStatusList(CAssetDatabase* db, const std::int64_t* assetIds, int count, CDBStatusMap* statuses);
    int CopyCategoryTree(CAssetDatabase* db, std::int64_t categoryId, std::int64_t newParentId, std::int64_t* newId);
    // The source comes first and the target second, as in MergeKeywords. Reversing them reverses
    // the merge, and the compiler sees no difference.
    int MergeCategories(CAssetDatabase* db, std::int64_t sourceId, std::int64_t targetId);
    // The flags array has no length of its own and must have room for count entries: three assets
    // need three flags. The count stands last here, not right after assetIds as in the
    // neighbouring calls.
    int IsAssetCategorized(CAssetDatabase* db, const std::int64_t* assetIds, std::int32_t* flags, int count);
    int UncategorizeAssets(CAssetDatabase* db, const std::int64_t* assetIds, int count, const CDBIDVector* categoryIds);
    int GetCategoryAssetJoinList(CAssetDatabase* db, std::int64_t categoryId, std::uint32_t option,
                                 CDBIDVector* assetIds);
    int GetKeywordRootRecList(CAssetDatabase* db, CDBKeywordRec** records, int* count);
    int GetKeywordInfo(CAssetDatabase* db, std::int64_t keywordId, CDBKeywordRec* record);
    int AddKeyword(CAssetDatabase* db, std::int64_t parentId, CDBKeywordRec* record);
    int EditKeyword(CAssetDatabase* db, CDBKeywordRec* record);
    int DeleteKeyword(CAssetDatabase* db, std::int64_t keywordId, std::int32_t force);
    int GetKeywordTree(CAssetDatabase* db, std::int64_t parentId, std::uint32_t option, CDBKeywordTree* tree);
    int MoveKeywordTree(CAssetDatabase* db, std::int64_t keywordId, std::int64_t newParentId);
    int CopyKeywordTree(CAssetDatabase* db, std::int64_t keywordId, std::int64_t newParentId, std::int64_t* newId);
    int MergeKeywords(CAssetDatabase* db, std::int64_t sourceId, std::int64_t targetId);
    // Takes keyword records with a count, while AddAssetsToCategory takes a vector of IDs, so the
    // two calls are not interchangeable in shape.
    int AddAssetsToKeywords(CAssetDatabase* db, const std::int64_t* assetIds, int count, const CDBKeywordRec* keywords,
                            int keywordCount);
    // Handles a single keyword and takes its ID before the assets, the opposite order from
    // AddAssetsToKeywords.
    int RemoveAssetsFromKeyword(CAssetDatabase* db, std::int64_t keywordId, const std::int64_t* assetIds, int count);
    int RemoveAssetsKeywords(CAssetDatabase* db, const std::int64_t* assetIds, int count);
    int GetKeywordStatusList(CAssetDatabase* db, const std::int64_t* assetIds, int count, CDBStatusMap* statuses);
    int GetLookupListList(CAssetDatabase* db, CDBLookupListRec** records, int* count);
    int AddLookupList(CAssetDatabase* db, CDBLookupListRec* record);
    int EditLookupList(CAssetDatabase* db, CDBLookupListRec* record);
    int DeleteLookupList(CAssetDatabase* db, std::int64_t lookupListId);
    int GetLookupListItemList(CAssetDatabase* db, std::int64_t lookupListId, CDBLookupListItemRec** records,
                              int* count);
    int GetLookupListItemList(CAssetDatabase* db, std::int64_t lookupListId, CDBLookupListItemCollection* items);
    int GetLookupListItemInfo(CAssetDatabase* db, std::int64_t itemId, CDBLookupListItemRec* record);
    int AddLookupListItem(CAssetDatabase* db, CDBLookupListItemRec* record);
    int EditLookupListItem(CAssetDatabase* db, CDBLookupListItemRec* record);
    int DeleteLookupListItem(CAssetDatabase* db, std::int64_t itemId);
    int GetReScanVector(CAssetDatabase* db, CDBIDVector* assetIds);
    int SetImageTypeMap(CAssetDatabase* db, const std::map<std::u16string, int>* imageTypes);
    int GetVaultrineVersion(CAssetDatabase* db, const char16_t* path, std::int32_t* version);
    int ConvertDatabase(CAssetDatabase* db, std::int32_t kind, const char16_t* source, const char16_t* second,
                        const CDBConverterIDs* ids);
    /// Begins a backup run (and its exclusive session, unless the handle holds one); session gets the
    /// token of a session it began, else 0.
    int BackupInit(CAssetDatabase* db, std::int32_t* session = nullptr);
    /// Ends the run; with endSession the handle's session ends too.
    int BackupUninit(CAssetDatabase* db, bool endSession);
    // The second argument decides between the two overloads: a path selects this one, a number the
    // one that works on a backup unit. The target and the flags sit one place further along in the
    // other form.
    int BackupCatalog(CAssetDatabase* db, const char16_t* target, std::uint32_t flags, const char16_t* second);
    int BackupCatalog(CAssetDatabase* db, std::int64_t unit, const char16_t* target, std::uint32_t flags);
    int ExportCatalog(CAssetDatabase* db, std::int32_t option1, std::int32_t option2, std::int32_t option3,
                      const char16_t* target, const std::int64_t* assetIds, int count, const char16_t* text1,
                      const char16_t* text2);
    int BackupAddAssetBackupRecs(CAssetDatabase* db, const CDBBackupAssetRec* records, int count);
    int BackupGenerateBackupRecs(CAssetDatabase* db, const char16_t* path, std::int64_t value1, std::int64_t value2);
    int GetLastFullBackupInfo(CAssetDatabase* db, CDBTimestamp* when, std::u16string* path);
    int GetLastIncrementalBackupInfo(CAssetDatabase* db, CDBTimestamp* when, std::u16string* path);
    int OptimizeDB(CAssetDatabase* db, std::uint32_t flags);
    // Each ID array is followed by its own length; assets and folders are counted apart.
    int RemoveOrphans(CAssetDatabase* db, const std::int64_t* assetIds, int assetCount, const std::int64_t* folderIds,
                      int folderCount);
    // A separate overload, not a default argument: leaving out the flags calls a different method,
    // and this signature does not tell which flags then apply.
    int RestoreCatalog(CAssetDatabase* db, const char16_t* source);
    int RestoreCatalog(CAssetDatabase* db, const char16_t* source, std::uint32_t flags);
    int ImportCatalog(CAssetDatabase* db, std::int32_t option, const char16_t* source, std::int32_t option2,
                      std::int32_t option3, const char16_t* text1, const char16_t* text2, std::int64_t value);
    int GetImportLocalFolderRootList(CAssetDatabase* db, std::int32_t option, const char16_t* source,
                                     CDBFolderRootList* roots);
    int GetConvertFolderRootList(CAssetDatabase* db, std::int32_t kind, const char16_t* path, CDBFolderRootList* roots);
    // The trailing vector is all that sets this form apart from the five-argument one. It is not
    // const, so it can carry texts back to the caller.
    int ConvertDatabase(CAssetDatabase* db, std::int32_t kind, const char16_t* source, const char16_t* second,
                        const CDBConverterIDs* ids, std::vector<std::u16string>* texts);
    int ImportCatalogFromCD(CAssetDatabase* db, const char16_t* path, const char16_t* second, std::uint32_t option);
    int RemoveFolderContents(CAssetDatabase* db, const std::int64_t* folderIds, int count);
    int UpgradeDatabase(CAssetDatabase* db);
    // All four results are doubles in a row, so the compiler cannot catch a mix-up: the total
    // comes first, then assets, thumbnails and catalogue.
    int GetBackupSize(CAssetDatabase* db, const CDBBackupUnitRec* record, double* total, double* assets,
                      double* thumbnails, double* catalog);
    int GetBackupList(CAssetDatabase* db, std::vector<CDBBackupUnitRec>* units);
    int AddBackupUnit(CAssetDatabase* db, std::int64_t value, CDBBackupUnitRec* record);
    int RemoveBackupUnit(CAssetDatabase* db, std::int64_t unit);
    int GetBackupAssets(CAssetDatabase* db, std::int64_t unit, CDBIDVector* assetIds);
    int AddBackupAssetInfo(CAssetDatabase* db, const CDBIDVector* assetIds, CDBBackupUnitRec* record);
    // Leaving out unitIds passes a null pointer, which is not the same argument as a pointer to an
    // empty vector.
    int GetRestoreAssets(CAssetDatabase* db, const CDBIDVector* assetIds, std::vector<CDBRestoreAssetRec>* records,
                         const CDBIDVector* unitIds = nullptr);
    int AddBackupSpanDiscID(CAssetDatabase* db, std::int64_t unit, const char16_t* discId);
    int RebindSpecialFolder(CAssetDatabase* db, const char16_t* oldPath, const char16_t* newPath);
    int ResetRipInfo(CAssetDatabase* db, std::int32_t* count);
    int GetSyncDeviceList(CAssetDatabase* db, CDBSyncDeviceRec** records, int* count);
    int AddSyncDevice(CAssetDatabase* db, CDBSyncDeviceRec* record);
    int EditSyncDevice(CAssetDatabase* db, CDBSyncDeviceRec* record);
    int DeleteSyncDevice(CAssetDatabase* db, std::int64_t deviceId);
    int GetJoinSyncDeviceAssetListBySyncDevice(CAssetDatabase* db, std::int64_t deviceId, std::uint32_t option,
                                               CDBJoinSyncDeviceAssetRec** records, int* count);
    int GetJoinSyncDeviceAssetInfo(CAssetDatabase* db, std::int64_t joinId, CDBJoinSyncDeviceAssetRec* record);
    int AddJoinSyncDeviceAsset(CAssetDatabase* db, CDBJoinSyncDeviceAssetRec* record);
    int EditJoinSyncDeviceAsset(CAssetDatabase* db, CDBJoinSyncDeviceAssetRec* record);
    int DeleteJoinSyncDeviceAsset(CAssetDatabase* db, std::int64_t joinId);
    int DeleteJoinRecsMarkedForDeletion(CAssetDatabase* db, std::int64_t deviceId);
    int GetActivityList(CAssetDatabase* db, CDBActivityRec** records, int* count);
    int AddActivity(CAssetDatabase* db, CDBActivityRec* record);
    int EditActivity(CAssetDatabase* db, CDBActivityRec* record);
    int DeleteActivity(CAssetDatabase* db, std::int64_t activityId);
    // Finds the join by activity and asset, in that order; the overload below takes the join
    // record's own ID instead. One argument more or less is what chooses between them.
    int GetJoinActivityAssetInfo(CAssetDatabase* db, std::int64_t activityId, std::int64_t assetId,
                                 CDBJoinActivityAssetRec* record);
    int GetJoinActivityAssetInfo(CAssetDatabase* db, std::int64_t joinId, CDBJoinActivityAssetRec* record);
    int GetJoinActivityAssetCount(CAssetDatabase* db, std::int64_t activityId, std::int64_t assetId,
                                  std::int32_t* count);
    int AddJoinActivityAsset(CAssetDatabase* db, CDBJoinActivityAssetRec* record);
    int EditJoinActivityAsset(CAssetDatabase* db, CDBJoinActivityAssetRec* record);
    int DeleteJoinActivityAsset(CAssetDatabase* db, std::int64_t joinId);
    int GetActivityDateCount(CAssetDatabase* db, std::int64_t activityId, CDBDateCountRec* record);
    int HoldPooledConnection(CAssetDatabase* db);
    // The number keeps step with the slot order: Reserved230, then TouchPooledConnection in place
    // 231, then Reserved232. Adding or removing a method between them would put the names out of
    // step with their places.
    int Reserved230(CAssetDatabase* db);
    int TouchPooledConnection(CAssetDatabase* db);
    int Reserved232(CAssetDatabase* db);
    int CreatePooledConnection(CAssetDatabase* db);
    /// One asset: reaches AddAssetsToKeywords with a list of one.
    int AddAssetToKeywords(CAssetDatabase* db, std::int64_t assetId, const CDBKeywordRec* keywords, int keywordCount);

    // Asynchronous operations: 512 for a null handle, 513 once a worker copied the arguments (the
    // handle then belongs to the request, which destroys it), 0 when not delivered.
    int GetAssetListAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, const CDBAssetListQuery* query);
    // Once 513 is returned the caller may release its text and ID array, because they have been
    // copied. The context is a void pointer, whose target has no known size to copy, so what it
    // points to must live until the last call-back.
    int FullTextSearchAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, const char16_t* text,
                            std::int32_t value, const std::int64_t* ids, int count);
    int GetOrphanAssetCheckRecMapAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                       const std::int64_t* assetIds, int count);
    int RestoreGenerateRestoreRecsAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                        const char16_t* path, std::uint32_t flags);
    int OptimizeDBAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, std::uint32_t flags);
    // The arguments after the context match ExportCatalog one for one, so both signatures need to
    // change together.
    int ExportCatalogAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, std::int32_t option1,
                           std::int32_t option2, std::int32_t option3, const char16_t* target,
                           const std::int64_t* assetIds, int count, const char16_t* text1, const char16_t* text2);
    int ImportCatalogAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, std::int32_t option,
                           const char16_t* source, std::int32_t option2, std::int32_t option3, const char16_t* text1,
                           const char16_t* text2, std::int64_t value);
    // Corresponds to the BackupCatalog overload with a unit; the path-first overload has no
    // asynchronous form in this class.
    int BackupCatalogAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, std::int64_t unit,
                           const char16_t* target, std::uint32_t flags);
    // Corresponds to the RestoreCatalog overload with flags, so an asynchronous caller always
    // states them.
    int RestoreCatalogAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, const char16_t* source,
                            std::uint32_t flags);
    /// Its last report, after a success, may hand over the list files the older catalogue held:
    /// data a std::vector<std::u16string> of their paths (as the older catalogue wrote them),
    /// count how many.
    int ConvertDatabaseAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, std::int32_t kind,
                             const char16_t* source, const char16_t* second, const CDBConverterIDs* ids);
    // The option is only 16 bits wide, while the other import calls take 32. A larger value is cut
    // down on the way in: 65537 arrives as 1.
    int ImportCatalogFromConnectionAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                         std::uint16_t option, const char16_t* sourcePath, std::int32_t sourceToken,
                                         std::int64_t value);
    // The two trailing values have the same type and sit side by side, as in the synchronous form,
    // so a swap goes unnoticed by the compiler.
    int BackupGenerateBackupRecsAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, const char16_t* path,
                                      std::int64_t value1, std::int64_t value2);
    // Three paths in a row share one type; only their position tells them apart.
    int ConvertVaultrineAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context, const char16_t* path1,
                              const char16_t* path2, const char16_t* path3, const CDBConverterIDs* ids);
    // Has no synchronous counterpart in this class, so the outcome of the work itself arrives only
    // through the call-back; the return value tells just whether the request was delivered.
    int OptimizeWordTableAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context);

private:
    // Members are built in this order and destroyed in reverse: flusher, asynchronous part,
    // remote, then local protocols. The protocols therefore still exist while the asynchronous
    // part is torn down; moving m_async above them would take that away.
    CLocalProtocols m_local;
    CRemoteProtocols m_remote;
    CAsyncDatabaseRequestManager m_async;
    // Built last and destroyed first, so the destructor of the asynchronous part must not rely on
    // the flusher.
    CNotificationFlusher m_flusher;
};

/// Starts the layer the first time the catalogue is needed; 1 when started.
int InitDatabaseRequestManager(CNotificationHandlers* handlers);
/// Stops accepting asynchronous requests; 1.
int StopDatabaseRequests();
/// Stops the query manager, the pool and the asynchronous service, in that order; 1.
int ShutdownDatabaseRequests();
