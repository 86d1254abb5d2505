// Local operations on asset dates, join membership, the rescan list and other catalogues' kinds,
// and the folder exclusion paths and rebinding: one interface call each in the common frame.

#include "catalog/requests/CDBContentInterfaces.h"
#include "catalog/requests/CLocalProtocols.h"

#include <new>

int CLocalProtocols::GetDateCount(CAssetDatabase* db, CDBTimestamp from, CDBTimestamp to, std::int32_t granularity,
                                  CDBDateCountRec** records, std::int32_t* count, std::int32_t dateTag,
                                  const CDBDateFilter* filter)
{
    // Cleared before anything is asked, so a failed call leaves no array and a count of 0.
    if (records)
        *records = nullptr;
    if (count)
        *count = 0;
    if (!records || !count)
        return 1030;
    std::vector<CDBDateCountRec> groups;
    const int result = RunFrame<CDBQueryInterface>(db, DBEntity::Query, [&](CDBQueryInterface& face) {
        return face.GetDateCount(from, to, granularity, groups, dateTag, filter);
    });
    if (result != kDBRequestSuccess || groups.empty())
        return result;
    auto* array = new (std::nothrow) CDBDateCountRec[groups.size()];
    if (!array)
        return kDBArrayNotAllocated;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        array[i].Date = groups[i].Date;
        array[i].AssetIds = groups[i].AssetIds;
    }
    *records = array;
    *count = static_cast<std::int32_t>(groups.size());
    return kDBRequestSuccess;
}

int CLocalProtocols::GetDateRange(CAssetDatabase* db, CDBTimestamp from, CDBTimestamp to, CDBTimestamp* first,
                                  CDBTimestamp* last, std::int32_t dateTag, const CDBDateFilter* filter)
{
    return RunFrame<CDBQueryInterface>(db, DBEntity::Query, [&](CDBQueryInterface& face) {
        return face.GetDateRange(from, to, first, last, dateTag, filter);
    });
}

int CLocalProtocols::GetNextDate(CAssetDatabase* db, CDBTimestamp from, CDBTimestamp to, CDBTimestamp* next,
                                 std::int32_t dateTag, const CDBDateFilter* filter)
{
    return RunFrame<CDBQueryInterface>(
        db, DBEntity::Query, [&](CDBQueryInterface& face) { return face.GetNextDate(from, to, next, dateTag, filter); });
}

int CLocalProtocols::GetPreviousDate(CAssetDatabase* db, CDBTimestamp from, CDBTimestamp to, CDBTimestamp* previous,
                                     std::int32_t dateTag, const CDBDateFilter* filter)
{
    return RunFrame<CDBQueryInterface>(db, DBEntity::Query, [&](CDBQueryInterface& face) {
        return face.GetPreviousDate(from, to, previous, dateTag, filter);
    });
}

int CLocalProtocols::AreAssetsInCategories(CAssetDatabase* db, const CDBIDVector* assetIds,
                                           const CDBIDVector* categoryIds, CDBIDVector* found)
{
    return RunFrame<CDBQueryInterface>(db, DBEntity::Query, [&](CDBQueryInterface& face) {
        return assetIds ? face.AreAssetsInCategories(*assetIds, categoryIds, found) : 1030;
    });
}

int CLocalProtocols::AreAssetsInKeywords(CAssetDatabase* db, const CDBIDVector* assetIds,
                                         const CDBIDVector* keywordIds, CDBIDVector* found)
{
    return RunFrame<CDBQueryInterface>(db, DBEntity::Query, [&](CDBQueryInterface& face) {
        return assetIds ? face.AreAssetsInKeywords(*assetIds, keywordIds, found) : 1030;
    });
}

int CLocalProtocols::GetReScanVector(CAssetDatabase* db, CDBIDVector* assetIds)
{
    return RunFrame<CDBQueryInterface>(db, DBEntity::Query,
                                       [&](CDBQueryInterface& face) { return face.GetReScanVector(assetIds); });
}

int CLocalProtocols::GetVaultrineVersion(CAssetDatabase* db, const char16_t* path, std::int32_t* version)
{
    return RunFrame<CDBQueryInterface>(db, DBEntity::Query, [&](CDBQueryInterface& face) {
        return path ? face.GetVaultrineVersion(path, version) : 1030;
    });
}

int CLocalProtocols::GetExclusionPaths(CAssetDatabase* db, std::int64_t folderId, std::vector<std::u16string>* paths)
{
    return RunFrame<CDBFolderInterface>(
        db, DBEntity::Folder, [&](CDBFolderInterface& face) { return face.GetExclusionPaths(folderId, paths); });
}

int CLocalProtocols::RebindFolder(CAssetDatabase* db, std::int64_t folderId, const char16_t* newPath)
{
    return RunFrame<CDBFolderInterface>(db, DBEntity::Folder, [&](CDBFolderInterface& face) {
        return newPath ? face.RebindFolder(folderId, newPath) : 1030;
    });
}
