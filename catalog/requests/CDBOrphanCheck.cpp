// The orphan check: catalogued assets whose files are no longer where the catalogue says.

#include "catalog/requests/CDBAssetRequestRecords.h"
#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/requests/CQueryResultQueue.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBAssetTable.h"
#include "platform/base/Text.h"

#include <filesystem>
#include <memory>
#include <system_error>

namespace {

// Number of orphans gathered before a batch is posted to the queue.
constexpr int kOrphanBatch = 50;

bool OrphanPathExists(const std::u16string& path)
{
    // The error_code overload returns false instead of throwing when the lookup fails, so a path
    // that cannot be queried counts as missing.
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(orquil::text::Utf16ToUtf8(path)), error);
}

} // namespace

// Collects the ids first, then resolves and tests each path on disk. Orphans are added to records
// without emptying it, and records stays untouched when a queue is given.
int CDBMaintenanceInterface::GetOrphanAssetCheckRecMap(const std::int64_t* assetIds, int count,
                                                       CDBOrphanAssetCheckCollection* records,
                                                       CQueryResultQueue* queue)
{
    if ((!assetIds && count > 0) || (!records && !queue))
        return kDBMissingArgument;
    CDBTableManager* tables = GetCore().IsConnected() ? GetCore().GetTableManager() : nullptr;
    if (!tables)
        return kDBTableNotOpen;
    CDBAssetTable& assets = tables->GetAssetTable();
    std::vector<std::int64_t> ids;
    int rc = kDBSuccess;
    if (count > 0) {
        ids.assign(assetIds, assetIds + count);
    } else {
        // Folder entries stand for folders, not files.
        rc = assets.ForEachLiveRow([&] {
            if (assets.GetInt64("FILE_TP_ID") != kPseudoAssetFileType)
                ids.push_back(assets.GetInt64("ASSET_ID"));
            return kDBSuccess;
        });
        if (rc != kDBSuccess)
            return rc;
    }
    auto batch = std::make_unique<CDBOrphanAssetCheckCollection>();
    // Without a queue everything goes to records; with one, batches are posted as the check goes on.
    const auto hand = [&](int done) {
        if (!queue)
            return kDBSuccess;
        // With 120 ids and 50 checked, 100 * 50 / 120 posts 41 percent.
        const int percent = ids.empty() ? 100 : static_cast<int>(100LL * done / static_cast<long long>(ids.size()));
        // Ownership leaves with release(), so batch is null until it is refilled below; the loop
        // dereferences it again for the next orphan.
        if (queue->Post(batch.release(), 0, percent) == 0)
            return kDBCancelled;
        batch = std::make_unique<CDBOrphanAssetCheckCollection>();
        return kDBSuccess;
    };
    for (std::size_t i = 0; i < ids.size(); ++i) {
        CDBAssetRec asset;
        asset.ASSET_ID = ids[i];
        rc = assets.ResolveAssetPath(asset);
        if (rc == kDBNotFound)
            continue; // gone from the catalogue meanwhile
        if (rc != kDBSuccess)
            return rc;
        if (!OrphanPathExists(asset.PATH)) {
            auto orphan = std::make_unique<CDBOrphanAssetCheckRec>();
            orphan->ASSET_ID = asset.ASSET_ID;
            orphan->Path = asset.PATH;
            orphan->FOLDER_ID = asset.FOLDER_ID;
            const std::size_t slash = asset.PATH.find_last_of(u'/');
            // Tells a lost file from a lost folder: for "/pics/trip/a.jpg" the second test is on
            // "/pics/trip". A path without a slash gives 0.
            orphan->FolderMissing = slash != std::u16string::npos && !OrphanPathExists(asset.PATH.substr(0, slash)) ? 1 : 0;
            CDBOrphanAssetCheckCollection& into = queue ? *batch : *records;
            // The collection owns the record only once Add accepts it; otherwise orphan still
            // frees it.
            if (into.Add(orphan->ASSET_ID, orphan.get()))
                orphan.release();
        }
        // Without a queue batch stays empty, so neither this post nor the final one runs.
        if (batch->GetCount() >= kOrphanBatch && (rc = hand(static_cast<int>(i + 1))) != kDBSuccess)
            return rc;
        // Tested after each resolved asset, so a cancel takes effect even while no orphans turn up
        // and nothing is posted.
        if (queue && !queue->IsActive())
            return kDBCancelled;
    }
    if (batch->GetCount() > 0 && (rc = hand(static_cast<int>(ids.size()))) != kDBSuccess)
        return rc;
    return kDBSuccess;
}
