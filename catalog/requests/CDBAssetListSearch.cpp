#include "catalog/requests/CDBAssetListSearch.h"

#include "catalog/requests/CDBJobRecords.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBSearch.h"

int SearchAssetList(CDBConnectionCore& core, const CDBAssetListQuery& query, CDBIDVector& assetIds)
{
    CDBTableManager* tables = core.IsConnected() ? core.GetTableManager() : nullptr;
    if (!tables)
        return kDBTableNotOpen;
    CDBSearchParams params;
    params.FolderIds = query.FolderIds;
    params.DateRanges = query.DateRanges;
    params.Phrases = query.Phrases;
    params.Flags = static_cast<std::uint16_t>(query.Flags);
    params.CategoryIds = query.CategoryIds;
    params.KeywordIds = query.KeywordIds;
    params.DateFieldId = query.DateFieldId;
    params.Words = query.Words;
    params.WordFields = query.WordFields;
    params.WordsInFileNames = query.WordsInFileNames;
    params.NamePattern = query.NamePattern;
    params.IncludePseudoAssets = query.IncludeFolderAssets;
    if (params.FolderIds.empty())
        params.Flags |= kSearchNoFolder;
    std::vector<std::int64_t> found;
    CDBSearch search(tables->GetAssetTable());
    int rc = search.Init(params, kSearchResultIds, nullptr, &found);
    if (rc == kDBSuccess)
        rc = search.DoSearch();
    if (rc != kDBSuccess)
        return rc;
    for (std::int64_t id : found)
        assetIds.Add(id);
    return kDBSuccess;
}
