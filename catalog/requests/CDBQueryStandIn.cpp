#include "catalog/requests/CDBQueryStandIn.h"

#include "catalog/requests/CDBJobRecords.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBAssetTable.h"

int QueryAssetsStandIn(CDBConnectionCore& core, const CDBAssetListQuery& query, CDBIDVector& assetIds)
{
    if (!query.Phrases.empty() || !query.DateRanges.empty())
        return kDBNotImplemented;
    CDBTableManager* tables = core.IsConnected() ? core.GetTableManager() : nullptr;
    if (!tables)
        return kDBTableNotOpen;
    for (std::int64_t folder : query.FolderIds) {
        CDBAssetCollection found;
        const int rc = tables->GetAssetTable().GetAssetsByFolder(folder, false, found);
        if (rc != kDBSuccess)
            return rc;
        for (int i = 0; i < found.GetCount(); ++i)
            assetIds.Add(found.GetAt(i)->ASSET_ID);
    }
    return kDBSuccess;
}
