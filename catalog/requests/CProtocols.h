#pragma once
// The complete set of catalogue operations, one virtual operation per slot in a fixed order (the
// asynchronous request kinds select operations by slot). The base answers 512 to every
// synchronous operation it does not provide and does nothing for the asynchronous ones.
// Generated layout: keep the slot numbers in the comments in step with the order.

#include "catalog/interface/CDBRecords.h"
#include "catalog/requests/DBRequestCodes.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CAssetDatabase;
class CNotificationHandlers;
class CDBThumbnailRec;

/// Status handed to an asynchronous call-back with each result: the result code (0 intermediate,
/// 513 final success, other codes final failure), two zero fields and the value of the result.
struct CDBJobStatus {
    std::int32_t Code = 0;
    std::int32_t Reserved1 = 0;
    std::int32_t Reserved2 = 0;
    std::int32_t Value = 0;
};

/// The requester's completion call-back; answering 1 cancels the work. What data and count carry
/// depends on the operation; data handed over belongs to the call-back.
using DBAsyncCallback = int (*)(void* context, const CDBJobStatus& status, void* data, std::int64_t count, int done);

inline constexpr int kProtocolSlotCount = 234;

class CProtocols {
public:
    CProtocols() = default;
    CProtocols(const CProtocols&) = delete;
    CProtocols& operator=(const CProtocols&) = delete;
    /* 0 */ virtual ~CProtocols() = default;

    /*   1 */ virtual void SetNotificationHandlers(CNotificationHandlers* handlers);
    /*   2 */ virtual int Reserved2(CAssetDatabase* db);
    /*   3 */ virtual int CreateCatalog(CAssetDatabase* db);
    /*   4 */ virtual int BeginExclusiveSession(CAssetDatabase* db, std::int32_t* token);
    /*   5 */ virtual int BeginSession(CAssetDatabase* db, std::uint32_t optimizationFlags, std::int32_t* token);
    /*   6 */ virtual int EndExclusiveSession(CAssetDatabase* db);
    /*   7 */ virtual int EndSession(CAssetDatabase* db);
    /*   8 */ virtual int DeleteCatalog(CAssetDatabase* db);
    /*   9 */ virtual int CloseCatalogConnections(const std::u16string& path);
    /*  10 */ virtual int GetAssetInfo(CAssetDatabase* db, CDBAssetRec* record, std::uint32_t* flags, CDBIDVector* ids);
    /*  11 */ virtual int GetAssetInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                       const CDBIDVector* fieldSelection, CDBAssetRec** records, int* recordCount);
    /*  12 */ virtual int GetAssetInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                       const CDBIDVector* fieldList, std::uint32_t option, CDBAssetRec** records,
                                       int* recordCount);
    /*  13 */ virtual int GetAssetInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                       const CDBIDVector* fields, std::uint32_t option, CDBIDVector* found,
                                       CDBIDVector* missing);
    /*  14 */ virtual int GetAssetInfo(CAssetDatabase* db, std::int64_t assetId, std::uint32_t* flags,
                                       const std::int64_t* fieldIds, int fieldCount, CDBAssetRec* record);
    /*  15 */ virtual int GetAssetBasicInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                            const std::int64_t* values, int valueCount, CDBAssetBasicRec** records,
                                            int* recordCount);
    /*  16 */ virtual int AddAsset(CAssetDatabase* db, CDBAssetRec* record);
    /*  17 */ virtual int EditAsset(CAssetDatabase* db, CDBAssetRec* record);
    /*  18 */ virtual int Reserved18(CAssetDatabase* db);
    /*  19 */ virtual int UpdateAssets(CAssetDatabase* db, const std::int64_t* assetIds, const std::int32_t* sortOrders,
                                       int count);
    /*  20 */ virtual int UpdateAssets(CAssetDatabase* db, CDBAssetRec* records, int count, int* notFound,
                                       int addIfMissing, std::uint32_t updateOption);
    /*  21 */ virtual int DeleteAsset(CAssetDatabase* db, const std::int64_t* assetIds, int count);
    /*  22 */ virtual int SetAssetFolder(CAssetDatabase* db, const CDBIDVector* assetIds, std::int64_t folderId);
    /*  23 */ virtual int InitFields(CAssetDatabase* db, CDBAssetRec* record, std::uint32_t option1,
                                     std::uint32_t option2);
    /*  24 */ virtual int InitFields(CAssetDatabase* db, CDBAssetRec* record, CDBFieldValueRecMap** maps, int count);
    /*  25 */ virtual int CopyAsset(CAssetDatabase* db, std::int64_t assetId, std::int64_t folderId,
                                    const char16_t* name, CDBAssetRec* record);
    /*  26 */ virtual int UpdateAssetsAndNotify(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                                CDBAssetRec* values);
    /*  27 */ virtual int GetScanInfo(CAssetDatabase* db, CDBScanInfoRequest* request);
    /*  28 */ virtual int GetRatingStatusList(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                              CDBStatusMap* statuses);
    /*  29 */ virtual int UpdateFileAndImageTypes(CAssetDatabase* db, CDBAssetRec* record);
    /*  30 */ virtual void GetAssetListAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                             const CDBAssetListQuery* query);
    /*  31 */ virtual void FullTextSearchAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                               const char16_t* text, std::int32_t value, const std::int64_t* ids,
                                               int count);
    /*  32 */ virtual int GetAssetList(CAssetDatabase* db, const CDBAssetListQuery* query, CDBIDVector* assetIds);
    /*  33 */ virtual int GetAssetID(CAssetDatabase* db, std::int64_t folderId, const char16_t* name,
                                     std::int64_t* assetId);
    /*  34 */ virtual int GetDateCount(CAssetDatabase* db, CDBTimestamp from, CDBTimestamp to, std::int32_t granularity,
                                       CDBDateCountRec** records, std::int32_t* count,
                                       std::int32_t dateTag = kCatalogDateTag, const CDBDateFilter* filter = nullptr);
    /*  35 */ virtual int GetDateRange(CAssetDatabase* db, CDBTimestamp from, CDBTimestamp to, CDBTimestamp* first,
                                       CDBTimestamp* last, std::int32_t dateTag = kCatalogDateTag, const CDBDateFilter* filter = nullptr);
    /*  36 */ virtual int GetNextDate(CAssetDatabase* db, CDBTimestamp from, CDBTimestamp to, CDBTimestamp* next,
                                      std::int32_t dateTag = kCatalogDateTag, const CDBDateFilter* filter = nullptr);
    /*  37 */ virtual int GetPreviousDate(CAssetDatabase* db, CDBTimestamp from, CDBTimestamp to,
                                          CDBTimestamp* previous, std::int32_t dateTag = kCatalogDateTag, const CDBDateFilter* filter = nullptr);
    /*  38 */ virtual int GetAssetIDList(CAssetDatabase* db, std::int64_t folderId, CDBIDVector* assetIds);
    /*  39 */ virtual int GetBrowseInfo(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                        CDBAssetBasicRec** records, int* recordCount);
    /*  40 */ virtual int AreAssetsInCategories(CAssetDatabase* db, const CDBIDVector* assetIds,
                                                const CDBIDVector* categoryIds, CDBIDVector* found);
    /*  41 */ virtual int AreAssetsInKeywords(CAssetDatabase* db, const CDBIDVector* assetIds,
                                              const CDBIDVector* keywordIds, CDBIDVector* found);
    /*  42 */ virtual int GetTaggedAssets(CAssetDatabase* db, CDBIDVector* assetIds);
    /*  43 */ virtual int GetAutoCategoryItems(CAssetDatabase* db, std::int64_t fieldKey,
                                               std::vector<std::u16string>* values);
    /*  44 */ virtual int GetAssetCount(CAssetDatabase* db, std::int32_t* count);
    /*  45 */ virtual int GetFieldSetFieldList(CAssetDatabase* db, CDBFieldSetFieldRec** records, int* count);
    /*  46 */ virtual int GetFieldSetFieldIDsOrderByClientID(CAssetDatabase* db, CDBIDVector* fieldIds,
                                                             CDBIDVector* clientIds);
    /*  47 */ virtual int GetFieldSetFieldInfo(CAssetDatabase* db, std::int64_t fieldId, CDBFieldSetFieldRec* record);
    /*  48 */ virtual int DeleteFieldSetFields(CAssetDatabase* db, const std::int64_t* fieldIds, int count);
    /*  49 */ virtual int UpdateClientID(CAssetDatabase* db, CDBFieldSetFieldRec* record, std::int32_t clientId);
    /*  50 */ virtual int AddFieldSetFields(CAssetDatabase* db, CDBFieldSetFieldRec* fields, int count,
                                            CDBFieldSetFieldRec* second, int secondCount);
    /*  51 */ virtual int GetThumbDefnList(CAssetDatabase* db, CDBThumbDefnRec** records, int* count);
    /*  52 */ virtual int AddThumbDefn(CAssetDatabase* db, CDBThumbDefnRec* record);
    /*  53 */ virtual int EditThumbDefn(CAssetDatabase* db, CDBThumbDefnRec* record);
    /*  54 */ virtual int DeleteThumbDefn(CAssetDatabase* db, CDBThumbDefnRec* record);
    /*  55 */ virtual int GetThumbnailInfo(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId,
                                           const char16_t* folderPath, CDBThumbnailRec* record);
    /*  56 */ virtual int GetThumbnailInfo(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId,
                                           std::vector<std::uint8_t>* buffer);
    /*  57 */ virtual int GetThumbnailInfo(CAssetDatabase* db, std::int64_t thumbnailId, CDBThumbnailRec* record);
    /*  58 */ virtual int AddThumbnail(CAssetDatabase* db, CDBThumbnailRec* record);
    /*  59 */ virtual int EditThumbnail(CAssetDatabase* db, CDBThumbnailRec* record);
    /*  60 */ virtual int DeleteThumbnail(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId);
    /*  61 */ virtual int DoesThumbnailExist(CAssetDatabase* db, std::int64_t definitionId, std::int64_t assetId,
                                             std::int32_t* exists);
    /*  62 */ virtual int GetTotalThumbnailSize(CAssetDatabase* db, const std::int64_t* definitionIds, int count,
                                                double* size);
    /*  63 */ virtual int GetThumbnailBatch(CAssetDatabase* db, std::int64_t definitionId, CDBThumbnailRec* records,
                                            int count);
    /*  64 */ virtual int SetThumbnailInfo(CAssetDatabase* db, CDBThumbnailRec* record);
    /*  65 */ virtual int DoAnyThumbnailsExistInFolder(CAssetDatabase* db, std::int64_t folderId, std::int32_t* exists,
                                                       std::uint32_t option);
    /*  66 */ virtual int DeleteThumbnailsInFolder(CAssetDatabase* db, std::int64_t folderId, std::uint32_t option);
    /*  67 */ virtual int GetThumbnailCount(CAssetDatabase* db, std::int64_t* count, std::uint32_t option);
    /*  68 */ virtual int GetThumbnailSizes(CAssetDatabase* db, CDBThumbnailRec* record);
    /*  69 */ virtual int GetDateInfoList(CAssetDatabase* db, const CDBDateRangeRec* query, CDBDateInfoRec** records,
                                          int* count);
    /*  70 */ virtual int GetDateInfoListByDate(CAssetDatabase* db, CDBDate date, CDBDateInfoRec** records, int* count);
    /*  71 */ virtual int AddDateInfo(CAssetDatabase* db, CDBDateInfoRec* record);
    /*  72 */ virtual int EditDateInfo(CAssetDatabase* db, CDBDateInfoRec* record);
    /*  73 */ virtual int DeleteDateInfo(CAssetDatabase* db, std::int64_t dateInfoId);
    /*  74 */ virtual int UpdateDateInfoByDate(CAssetDatabase* db, CDBDateInfoRec* record, CDBDate date);
    /*  75 */ virtual int DeleteDateInfoByDate(CAssetDatabase* db, CDBDate date);
    /*  76 */ virtual int GetDateInfoByID(CAssetDatabase* db, std::int64_t dateInfoId, CDBDateInfoRec* record,
                                          CDBIDVector* assetIds);
    /*  77 */ virtual int GetDateInfoByDate(CAssetDatabase* db, CDBDate date, CDBDateInfoRec* record,
                                            CDBIDVector* assetIds);
    /*  78 */ virtual int UpdateDateInfoRecs(CAssetDatabase* db, CDBDateInfoRec* records, int count);
    /*  79 */ virtual int FillCalendarThumbnail(CAssetDatabase* db, CDBDateInfoRec* record, CDBIDVector* assetIds);
    /*  80 */ virtual int GetFolderRootRec(CAssetDatabase* db, std::int64_t folderRootId, CDBFolderRootRec* record);
    /*  81 */ virtual int GetFolderRootList(CAssetDatabase* db, CDBFolderRootRec** records, int* count);
    /*  82 */ virtual int GetFolderRootByDBPath(CAssetDatabase* db, const char16_t* path, CDBFolderRootRec* record);
    /*  83 */ virtual int GetVaultrineFolderRoot(CAssetDatabase* db, const char16_t* name, CDBFolderRootRec* record);
    /*  84 */ virtual int AddFolderRoot(CAssetDatabase* db, CDBFolderRootRec* record);
    /*  85 */ virtual int EditFolderRoot(CAssetDatabase* db, CDBFolderRootRec* record);
    /*  86 */ virtual int DeleteFolderRoot(CAssetDatabase* db, std::int64_t folderRootId);
    /*  87 */ virtual int GetLocalFolderRootRecs(CAssetDatabase* db, CDBFolderRootRec** records, int* count);
    /*  88 */ virtual int GetFolderID(CAssetDatabase* db, std::int64_t folderRootId, const char16_t* path,
                                      std::int64_t* folderId);
    /*  89 */ virtual int GetFolderInfo(CAssetDatabase* db, const char16_t* path, CDBFolderRec* record);
    /*  90 */ virtual int GetFolderInfo(CAssetDatabase* db, std::int64_t folderRootId, const char16_t* path,
                                        CDBFolderRec* record);
    /*  91 */ virtual int GetFolderInfo(CAssetDatabase* db, std::int64_t folderId, CDBFolderRec* record);
    /*  92 */ virtual int GetFolderPath(CAssetDatabase* db, std::int64_t folderId, std::u16string* path);
    /*  93 */ virtual int AddFolder(CAssetDatabase* db, CDBFolderRec* record);
    /*  94 */ virtual int EditFolder(CAssetDatabase* db, CDBFolderRec* record);
    /*  95 */ virtual int DeleteFolder(CAssetDatabase* db, std::int64_t folderId);
    /*  96 */ virtual int GetFolderTree(CAssetDatabase* db, std::int64_t folderId, CDBFolderRec** records, int* count);
    /*  97 */ virtual int MoveFolderTree(CAssetDatabase* db, std::int64_t folderId, std::int64_t newParentId);
    /*  98 */ virtual int GetFolderID(CAssetDatabase* db, const char16_t* path, std::int64_t* folderId);
    /*  99 */ virtual int SetFolderExclusionState(CAssetDatabase* db, std::int64_t folderId, std::int32_t excluded);
    /* 100 */ virtual int GetChildList(CAssetDatabase* db, std::int64_t folderId, CDBFolderRec** records, int* count);
    /* 101 */ virtual int GetExclusionPaths(CAssetDatabase* db, std::int64_t folderId, std::vector<std::u16string>* paths);
    /* 102 */ virtual int RebindFolder(CAssetDatabase* db, std::int64_t folderId, const char16_t* newPath);
    /* 103 */ virtual int GetOfflineEditList(CAssetDatabase* db, CDBIDVector* list, std::uint32_t option,
                                             std::int64_t* id, CDBIDVector* ids);
    /* 104 */ virtual int GetFileTypeList(CAssetDatabase* db, const char16_t* filter, CDBFileTypeRec** records,
                                          int* count);
    /* 105 */ virtual int AddFileType(CAssetDatabase* db, CDBFileTypeRec* record);
    /* 106 */ virtual int EditFileType(CAssetDatabase* db, CDBFileTypeRec* record);
    /* 107 */ virtual int DeleteFileType(CAssetDatabase* db, std::int64_t fileTypeId);
    /* 108 */ virtual int GetAssetTypeList(CAssetDatabase* db, CDBAssetTypeRec** records, int* count);
    /* 109 */ virtual int AddAssetType(CAssetDatabase* db, CDBAssetTypeRec* record);
    /* 110 */ virtual int EditAssetType(CAssetDatabase* db, CDBAssetTypeRec* record);
    /* 111 */ virtual int DeleteAssetType(CAssetDatabase* db, std::int64_t assetTypeId);
    /* 112 */ virtual int AddFileTypeToAssetType(CAssetDatabase* db, std::int64_t assetTypeId, std::int64_t fileTypeId);
    /* 113 */ virtual int RemoveFileTypeFromAssetType(CAssetDatabase* db, std::int64_t assetTypeId,
                                                      std::int64_t fileTypeId);
    /* 114 */ virtual int GetFileTypeListForAssetType(CAssetDatabase* db, std::int64_t assetTypeId,
                                                      CDBFileTypeRec** records, int* count);
    /* 115 */ virtual int GetCategoryRootList(CAssetDatabase* db, CDBCategoryRootRec** records, int* count);
    /* 116 */ virtual int AddCategoryRoot(CAssetDatabase* db, CDBCategoryRootRec* record, std::int64_t* categoryId,
                                          std::uint32_t option);
    /* 117 */ virtual int EditCategoryRoot(CAssetDatabase* db, CDBCategoryRootRec* record);
    /* 118 */ virtual int DeleteCategoryRoot(CAssetDatabase* db, std::int64_t categoryRootId);
    /* 119 */ virtual int GetCategoryIDByRootID(CAssetDatabase* db, std::int64_t categoryRootId,
                                                std::int64_t* categoryId);
    /* 120 */ virtual int GetCategoryInfo(CAssetDatabase* db, std::int64_t categoryId, CDBCategoryRec* record);
    /* 121 */ virtual int AddCategory(CAssetDatabase* db, std::int64_t parentId, std::int64_t categoryRootId,
                                      CDBCategoryRec* record);
    /* 122 */ virtual int EditCategory(CAssetDatabase* db, CDBCategoryRec* record);
    /* 123 */ virtual int DeleteCategory(CAssetDatabase* db, std::int64_t categoryId, std::int32_t force);
    /* 124 */ virtual int GetCategoryTree(CAssetDatabase* db, std::int64_t parentId, std::uint32_t option,
                                          CDBCategoryTree* tree);
    /* 125 */ virtual int MoveCategoryTree(CAssetDatabase* db, std::int64_t categoryId, std::int64_t newParentId);
    /* 126 */ virtual int AddAssetsToCategory(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                              const CDBIDVector* categoryIds);
    /* 127 */ virtual int RemoveAssetsFromCategory(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                                   const CDBIDVector* categoryIds);
    /* 128 */ virtual int GetSortOrder(CAssetDatabase* db, std::int64_t categoryId, std::int64_t assetId,
                                       std::int32_t* sortOrder);
    /* 129 */ virtual int SetSortOrder(CAssetDatabase* db, std::int64_t categoryId, std::int64_t assetId,
                                       std::int32_t sortOrder);
    /* 130 */ virtual int GetCategoryStatusList(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                                CDBStatusMap* statuses);
    /* 131 */ virtual int CopyCategoryTree(CAssetDatabase* db, std::int64_t categoryId, std::int64_t newParentId,
                                           std::int64_t* newId);
    /* 132 */ virtual int MergeCategories(CAssetDatabase* db, std::int64_t sourceId, std::int64_t targetId);
    /* 133 */ virtual int IsAssetCategorized(CAssetDatabase* db, const std::int64_t* assetIds, std::int32_t* flags,
                                             int count);
    /* 134 */ virtual int UncategorizeAssets(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                             const CDBIDVector* categoryIds);
    /* 135 */ virtual int GetCategoryAssetJoinList(CAssetDatabase* db, std::int64_t categoryId, std::uint32_t option,
                                                   CDBIDVector* assetIds);
    /* 136 */ virtual int GetKeywordRootRecList(CAssetDatabase* db, CDBKeywordRec** records, int* count);
    /* 137 */ virtual int GetKeywordInfo(CAssetDatabase* db, std::int64_t keywordId, CDBKeywordRec* record);
    /* 138 */ virtual int AddKeyword(CAssetDatabase* db, std::int64_t parentId, CDBKeywordRec* record);
    /* 139 */ virtual int EditKeyword(CAssetDatabase* db, CDBKeywordRec* record);
    /* 140 */ virtual int DeleteKeyword(CAssetDatabase* db, std::int64_t keywordId, std::int32_t force);
    /* 141 */ virtual int GetKeywordTree(CAssetDatabase* db, std::int64_t parentId, std::uint32_t option,
                                         CDBKeywordTree* tree);
    /* 142 */ virtual int MoveKeywordTree(CAssetDatabase* db, std::int64_t keywordId, std::int64_t newParentId);
    /* 143 */ virtual int CopyKeywordTree(CAssetDatabase* db, std::int64_t keywordId, std::int64_t newParentId,
                                          std::int64_t* newId);
    /* 144 */ virtual int MergeKeywords(CAssetDatabase* db, std::int64_t sourceId, std::int64_t targetId);
    /* 145 */ virtual int AddAssetToKeywords(CAssetDatabase* db, std::int64_t assetId, const CDBKeywordRec* keywords,
                                             int keywordCount);
    /* 146 */ virtual int AddAssetsToKeywords(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                              const CDBKeywordRec* keywords, int keywordCount);
    /* 147 */ virtual int RemoveAssetsFromKeyword(CAssetDatabase* db, std::int64_t keywordId,
                                                  const std::int64_t* assetIds, int count);
    /* 148 */ virtual int RemoveAssetsKeywords(CAssetDatabase* db, const std::int64_t* assetIds, int count);
    /* 149 */ virtual int GetKeywordStatusList(CAssetDatabase* db, const std::int64_t* assetIds, int count,
                                               CDBStatusMap* statuses);
    /* 150 */ virtual int GetLookupListList(CAssetDatabase* db, CDBLookupListRec** records, int* count);
    /* 151 */ virtual int AddLookupList(CAssetDatabase* db, CDBLookupListRec* record);
    /* 152 */ virtual int EditLookupList(CAssetDatabase* db, CDBLookupListRec* record);
    /* 153 */ virtual int DeleteLookupList(CAssetDatabase* db, std::int64_t lookupListId);
    /* 154 */ virtual int GetLookupListItemList(CAssetDatabase* db, std::int64_t lookupListId,
                                                CDBLookupListItemRec** records, int* count);
    /* 155 */ virtual int GetLookupListItemList(CAssetDatabase* db, std::int64_t lookupListId,
                                                CDBLookupListItemCollection* items);
    /* 156 */ virtual int GetLookupListItemInfo(CAssetDatabase* db, std::int64_t itemId, CDBLookupListItemRec* record);
    /* 157 */ virtual int AddLookupListItem(CAssetDatabase* db, CDBLookupListItemRec* record);
    /* 158 */ virtual int EditLookupListItem(CAssetDatabase* db, CDBLookupListItemRec* record);
    /* 159 */ virtual int DeleteLookupListItem(CAssetDatabase* db, std::int64_t itemId);
    /* 160 */ virtual void GetOrphanAssetCheckRecMapAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                                          const std::int64_t* assetIds, int count);
    /* 161 */ virtual void RestoreGenerateRestoreRecsAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                                           const char16_t* path, std::uint32_t flags);
    /* 162 */ virtual void OptimizeDBAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                           std::uint32_t flags);
    /* 163 */ virtual void ExportCatalogAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                              std::int32_t option1, std::int32_t option2, std::int32_t option3,
                                              const char16_t* target, const std::int64_t* assetIds, int count,
                                              const char16_t* text1, const char16_t* text2);
    /* 164 */ virtual void ImportCatalogAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                              std::int32_t option, const char16_t* source, std::int32_t option2,
                                              std::int32_t option3, const char16_t* text1, const char16_t* text2,
                                              std::int64_t value);
    /* 165 */ virtual void BackupCatalogAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                              std::int64_t unit, const char16_t* target, std::uint32_t flags);
    /* 166 */ virtual void RestoreCatalogAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                               const char16_t* source, std::uint32_t flags);
    /* 167 */ virtual void ConvertDatabaseAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                                std::int32_t kind, const char16_t* source, const char16_t* second,
                                                const CDBConverterIDs* ids);
    /* 168 */ virtual void ImportCatalogFromConnectionAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                                            std::uint16_t option, const char16_t* sourcePath,
                                                            std::int32_t sourceToken, std::int64_t value);
    /* 169 */ virtual void BackupGenerateBackupRecsAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                                         const char16_t* path, std::int64_t value1,
                                                         std::int64_t value2);
    /* 170 */ virtual void ConvertVaultrineAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context,
                                                 const char16_t* path1, const char16_t* path2, const char16_t* path3,
                                                 const CDBConverterIDs* ids);
    /* 171 */ virtual void OptimizeWordTableAsync(CAssetDatabase* db, DBAsyncCallback callback, void* context);
    /* 172 */ virtual int GetReScanVector(CAssetDatabase* db, CDBIDVector* assetIds);
    /* 173 */ virtual int SetImageTypeMap(CAssetDatabase* db, const std::map<std::u16string, int>* imageTypes);
    /* 174 */ virtual int GetVaultrineVersion(CAssetDatabase* db, const char16_t* path, std::int32_t* version);
    /* 175 */ virtual int ConvertDatabase(CAssetDatabase* db, std::int32_t kind, const char16_t* source,
                                          const char16_t* second, const CDBConverterIDs* ids);
    /* 176 */ virtual int BackupInit(CAssetDatabase* db, std::int32_t* session);
    /* 177 */ virtual int BackupUninit(CAssetDatabase* db, bool endSession);
    /* 178 */ virtual int BackupCatalog(CAssetDatabase* db, std::int64_t unit, const char16_t* target,
                                        std::uint32_t flags);
    /* 179 */ virtual int BackupCatalog(CAssetDatabase* db, const char16_t* target, std::uint32_t flags,
                                        const char16_t* second);
    /* 180 */ virtual int ExportCatalog(CAssetDatabase* db, std::int32_t option1, std::int32_t option2,
                                        std::int32_t option3, const char16_t* target, const std::int64_t* assetIds,
                                        int count, const char16_t* text1, const char16_t* text2);
    /* 181 */ virtual int BackupAddAssetBackupRecs(CAssetDatabase* db, const CDBBackupAssetRec* records, int count);
    /* 182 */ virtual int BackupGenerateBackupRecs(CAssetDatabase* db, const char16_t* path, std::int64_t value1,
                                                   std::int64_t value2);
    /* 183 */ virtual int GetLastFullBackupInfo(CAssetDatabase* db, CDBTimestamp* when, std::u16string* path);
    /* 184 */ virtual int GetLastIncrementalBackupInfo(CAssetDatabase* db, CDBTimestamp* when, std::u16string* path);
    /* 185 */ virtual int OptimizeDB(CAssetDatabase* db, std::uint32_t flags);
    /* 186 */ virtual int RemoveOrphans(CAssetDatabase* db, const std::int64_t* assetIds, int assetCount,
                                        const std::int64_t* folderIds, int folderCount);
    /* 187 */ virtual int RestoreCatalog(CAssetDatabase* db, const char16_t* source);
    /* 188 */ virtual int RestoreCatalog(CAssetDatabase* db, const char16_t* source, std::uint32_t flags);
    /* 189 */ virtual int ImportCatalog(CAssetDatabase* db, std::int32_t option, const char16_t* source,
                                        std::int32_t option2, std::int32_t option3, const char16_t* text1,
                                        const char16_t* text2, std::int64_t value);
    /* 190 */ virtual int GetImportLocalFolderRootList(CAssetDatabase* db, std::int32_t option, const char16_t* source,
                                                       CDBFolderRootList* roots);
    /* 191 */ virtual int GetConvertFolderRootList(CAssetDatabase* db, std::int32_t kind, const char16_t* path,
                                                   CDBFolderRootList* roots);
    /* 192 */ virtual int ConvertDatabase(CAssetDatabase* db, std::int32_t kind, const char16_t* source,
                                          const char16_t* second, const CDBConverterIDs* ids,
                                          std::vector<std::u16string>* texts);
    /* 193 */ virtual int ImportCatalogFromCD(CAssetDatabase* db, const char16_t* path, const char16_t* second,
                                              std::uint32_t option);
    /* 194 */ virtual int RemoveFolderContents(CAssetDatabase* db, const std::int64_t* folderIds, int count);
    /* 195 */ virtual int UpgradeDatabase(CAssetDatabase* db);
    /* 196 */ virtual int GetBackupSize(CAssetDatabase* db, const CDBBackupUnitRec* record, double* total,
                                        double* assets, double* thumbnails, double* catalog);
    /* 197 */ virtual int GetBackupList(CAssetDatabase* db, std::vector<CDBBackupUnitRec>* units);
    /* 198 */ virtual int AddBackupUnit(CAssetDatabase* db, std::int64_t value, CDBBackupUnitRec* record);
    /* 199 */ virtual int RemoveBackupUnit(CAssetDatabase* db, std::int64_t unit);
    /* 200 */ virtual int GetBackupAssets(CAssetDatabase* db, std::int64_t unit, CDBIDVector* assetIds);
    /* 201 */ virtual int AddBackupAssetInfo(CAssetDatabase* db, const CDBIDVector* assetIds, CDBBackupUnitRec* record);
    /* 202 */ virtual int GetRestoreAssets(CAssetDatabase* db, const CDBIDVector* assetIds,
                                           std::vector<CDBRestoreAssetRec>* records,
                                           const CDBIDVector* unitIds = nullptr);
    /* 203 */ virtual int AddBackupSpanDiscID(CAssetDatabase* db, std::int64_t unit, const char16_t* discId);
    /* 204 */ virtual int RebindSpecialFolder(CAssetDatabase* db, const char16_t* oldPath, const char16_t* newPath);
    /* 205 */ virtual int ResetRipInfo(CAssetDatabase* db, std::int32_t* count);
    /* 206 */ virtual int GetSyncDeviceList(CAssetDatabase* db, CDBSyncDeviceRec** records, int* count);
    /* 207 */ virtual int AddSyncDevice(CAssetDatabase* db, CDBSyncDeviceRec* record);
    /* 208 */ virtual int EditSyncDevice(CAssetDatabase* db, CDBSyncDeviceRec* record);
    /* 209 */ virtual int DeleteSyncDevice(CAssetDatabase* db, std::int64_t deviceId);
    /* 210 */ virtual int GetJoinSyncDeviceAssetListBySyncDevice(CAssetDatabase* db, std::int64_t deviceId,
                                                                 std::uint32_t option,
                                                                 CDBJoinSyncDeviceAssetRec** records, int* count);
    /* 211 */ virtual int GetJoinSyncDeviceAssetInfo(CAssetDatabase* db, std::int64_t joinId,
                                                     CDBJoinSyncDeviceAssetRec* record);
    /* 212 */ virtual int AddJoinSyncDeviceAsset(CAssetDatabase* db, CDBJoinSyncDeviceAssetRec* record);
    /* 213 */ virtual int EditJoinSyncDeviceAsset(CAssetDatabase* db, CDBJoinSyncDeviceAssetRec* record);
    /* 214 */ virtual int DeleteJoinSyncDeviceAsset(CAssetDatabase* db, std::int64_t joinId);
    /* 215 */ virtual int DeleteJoinRecsMarkedForDeletion(CAssetDatabase* db, std::int64_t deviceId);
    /* 216 */ virtual int GetActivityList(CAssetDatabase* db, CDBActivityRec** records, int* count);
    /* 217 */ virtual int AddActivity(CAssetDatabase* db, CDBActivityRec* record);
    /* 218 */ virtual int EditActivity(CAssetDatabase* db, CDBActivityRec* record);
    /* 219 */ virtual int DeleteActivity(CAssetDatabase* db, std::int64_t activityId);
    /* 220 */ virtual int GetJoinActivityAssetInfo(CAssetDatabase* db, std::int64_t activityId, std::int64_t assetId,
                                                   CDBJoinActivityAssetRec* record);
    /* 221 */ virtual int GetJoinActivityAssetInfo(CAssetDatabase* db, std::int64_t joinId,
                                                   CDBJoinActivityAssetRec* record);
    /* 222 */ virtual int GetJoinActivityAssetCount(CAssetDatabase* db, std::int64_t activityId, std::int64_t assetId,
                                                    std::int32_t* count);
    /* 223 */ virtual int AddJoinActivityAsset(CAssetDatabase* db, CDBJoinActivityAssetRec* record);
    /* 224 */ virtual int EditJoinActivityAsset(CAssetDatabase* db, CDBJoinActivityAssetRec* record);
    /* 225 */ virtual int DeleteJoinActivityAsset(CAssetDatabase* db, std::int64_t joinId);
    /* 226 */ virtual int GetActivityDateCount(CAssetDatabase* db, std::int64_t activityId, CDBDateCountRec* record);
    /* 227 */ virtual int Reserved227(std::u16string text);
    /* 228 */ virtual int Reserved228(std::u16string text);
    /* 229 */ virtual int HoldPooledConnection(CAssetDatabase* db);
    /* 230 */ virtual int Reserved230(CAssetDatabase* db);
    /* 231 */ virtual int TouchPooledConnection(CAssetDatabase* db);
    /* 232 */ virtual int Reserved232(CAssetDatabase* db);
    /* 233 */ virtual int CreatePooledConnection(CAssetDatabase* db);

    CNotificationHandlers* GetNotificationHandlers() const { return m_handlers; }

protected:
    CNotificationHandlers* m_handlers = nullptr;
};

/// Provides none of the operations.
class CRemoteProtocols : public CProtocols {
public:
    ~CRemoteProtocols() override = default;
};
