// The thumbnail interface's folder-wide, batch and size reads of stored thumbnails, and the date
// information rows (one per day: the calendar's text and the asset that shows the day).

#include "catalog/requests/CDBContentInterfaces.h"
#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/requests/CDBRowSteps.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBAssetTable.h"
#include "catalog/tables/CDBTables.h"
#include "catalog/tables/RowLock.h"
#include "catalog/tables/SeekRowByID.h"

#include <algorithm>
#include <memory>
#include <string>

namespace {

CDBTableManager* DateInfoTablesOf(CDBConnectionCore& core)
{
    return core.IsConnected() ? core.GetTableManager() : nullptr;
}

CDBDateInfoTable* DateInfoTableOf(CDBConnectionCore& core)
{
    CDBTableManager* tables = DateInfoTablesOf(core);
    return tables ? static_cast<CDBDateInfoTable*>(&tables->GetTable(DBTable::DateInfo)) : nullptr;
}

/// The stored thumbnail row the table stands on; the image bytes only when withBytes.
void ReadThumbRow(CDBThumbTable& table, CDBThumbnailRec& record, bool withBytes)
{
    record.THUMB_ID = table.GetInt64("THUMB_ID");
    record.ASSET_ID = table.GetInt64("ASSET_ID");
    record.THM_DEF_ID = table.GetDefinitionID();
    record.CRC = table.GetInt("CRC");
    record.WIDTH = table.GetInt("WIDTH");
    record.HEIGHT = table.GetInt("HEIGHT");
    record.QUALITY = table.GetInt("QUALITY");
    record.CLR_TRFM = table.GetInt("CLR_TRFM");
    record.IS_EMBED = table.GetInt("IS_EMBED");
    record.THUMBNAIL.clear();
    if (withBytes) {
        if (Field4* image = table.GetMemoField("THUMBNAIL")) {
            const std::string bytes = image->MemoStr();
            record.THUMBNAIL.assign(bytes.begin(), bytes.end());
        }
    }
}

bool WantsDefinition(std::uint32_t wanted, const CDBThumbTable& table)
{
    return wanted == 0 || table.GetDefinitionID() == static_cast<std::int64_t>(wanted);
}

std::string DayKey(const CDBDate& date)
{
    const std::u16string text = date.ToText();
    return std::string(text.begin(), text.end());
}

void ReadDateRow(CDBDateInfoTable& table, CDBDateInfoRec& record)
{
    record.DATEINFOID = table.GetInt64("DATEINFOID");
    FILETIME day{};
    table.GetDateTime("DATEINFDTE", day);
    record.DATE = CDBDate(CDBTimestamp(day));
    record.DESC = table.GetString("DESC");
    record.ASSET_ID = table.GetInt64("ASSET_ID");
    FILETIME stamp{};
    table.GetDateTime(nullptr, stamp);
    record.TS = CDBTimestamp(stamp);
}

int WriteDateFields(CDBDateInfoTable& table, const CDBDate& date, const CDBDateInfoRec& record)
{
    Field4* day = table.GetField("DATEINFDTE");
    if (!day)
        return kDBTableNotOpen;
    if (day->Assign(DayKey(date)) != 0)
        return kDBDateOutOfRange;
    int rc = table.SetText("DESC", record.DESC);
    if (rc == kDBSuccess)
        rc = table.SetInt64("ASSET_ID", record.ASSET_ID);
    return rc;
}

/// The live row of the day; 0 when there is none.
int FindDateRow(CDBDateInfoTable& table, const CDBDate& date, std::int64_t& id)
{
    id = 0;
    return table.ForEachLiveRow([&] {
        FILETIME day{};
        table.GetDateTime("DATEINFDTE", day);
        if (id == 0 && CDBDate(CDBTimestamp(day)) == date)
            id = table.GetInt64("DATEINFOID");
        return kDBSuccess;
    });
}

/// The date table for a change and the live row of the day (0 when there is none), or why there is none.
int DayRowForChange(CDBConnectionCore& core, const CDBDate& date, CDBDateInfoTable*& table, std::int64_t& id)
{
    if (rowsteps::ReadOnly(core))
        return kDBReadOnly;
    table = DateInfoTableOf(core);
    if (!table)
        return kDBTableNotOpen;
    return FindDateRow(*table, date, id);
}

/// Rewrites the row the table stands on under its lock; seen, when given, must still be the row's stamp.
int RewriteDateRow(CDBDateInfoTable& table, const CDBDate& date, const CDBDateInfoRec& record,
                   const CDBTimestamp* seen)
{
    int rc = LockCurrentRow(table);
    if (rc != kDBSuccess)
        return rc;
    if (seen && table.CompareTimestamp(seen->ToFileTime()) != 0)
        return table.UnlockTable(kDBRowChanged);
    rc = WriteDateFields(table, date, record);
    if (rc == kDBSuccess)
        rc = table.WriteRecord();
    return table.UnlockTable(rc);
}

/// After a successful change, the record as stored.
int RereadDateRow(CDBDateInfoTable& table, std::int64_t id, int rc, CDBDateInfoRec& record)
{
    if (rc == kDBSuccess && SeekRowByID(table, id) == kDBSuccess)
        ReadDateRow(table, record);
    return rc;
}

/// The assets whose catalogue date falls on the day.
int AssetsOfDay(CDBConnectionCore& core, const CDBDate& date, CDBIDVector* assetIds)
{
    if (!assetIds)
        return kDBSuccess;
    assetIds->RemoveAll();
    CDBTableManager* tables = DateInfoTablesOf(core);
    if (!tables)
        return kDBTableNotOpen;
    std::vector<std::int64_t> ids;
    const int rc = tables->GetAssetTable().GetAssetsOnDate("ZELDATE", "", false, date.ToFileTime(), {}, ids);
    for (std::int64_t id : ids)
        assetIds->Add(id);
    return rc;
}

} // namespace

// ---------------------------------------------------------------- stored thumbnails

int CDBThumbnailInterface::GetThumbnailInfo(std::int64_t definitionId, std::int64_t assetId,
                                            const std::u16string& path, CDBThumbnailRec* record)
{
    if (!record || (assetId == 0 && path.empty()))
        return kDBMissingArgument;
    CDBTableManager* tables = DateInfoTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    int rc = kDBSuccess;
    if (assetId == 0) {
        const std::size_t slash = path.find_last_of(u'/');
        if (slash == std::u16string::npos || slash + 1 == path.size())
            return kDBNotFound;
        CDBFolderInterface folders(GetCore());
        std::int64_t folderId = 0;
        if ((rc = folders.GetFolderID(path.substr(0, slash), &folderId)) != kDBSuccess)
            return rc;
        if ((rc = tables->GetAssetTable().FindAssetByName(folderId, path.substr(slash + 1), assetId)) != kDBSuccess)
            return rc;
    }
    CDBThumbTable* table = nullptr;
    std::int64_t id = 0;
    if ((rc = FindThumbnail(definitionId, assetId, table, id)) != kDBSuccess)
        return rc;
    if (id == 0)
        return kDBNotFound;
    if ((rc = SeekRowByID(*table, id)) != kDBSuccess)
        return rc;
    ReadThumbRow(*table, *record, true);
    return kDBSuccess;
}

int CDBThumbnailInterface::GetTotalThumbnailSize(const std::int64_t* definitionIds, int count, double* size)
{
    if (!size || (!definitionIds && count > 0))
        return kDBMissingArgument;
    *size = 0;
    CDBTableManager* tables = DateInfoTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    for (CDBThumbTable* table : tables->GetThumbTables()) {
        if (count > 0 && std::find(definitionIds, definitionIds + count, table->GetDefinitionID()) ==
                             definitionIds + count)
            continue;
        const int rc = table->ForEachLiveRow([&] {
            *size += static_cast<double>(table->GetInt("SIZE"));
            return kDBSuccess;
        });
        if (rc != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

int CDBThumbnailInterface::GetThumbnailBatch(std::int64_t definitionId, CDBThumbnailRec* records, int count)
{
    if (!records && count > 0)
        return kDBMissingArgument;
    for (int i = 0; i < count; ++i) {
        CDBThumbnailRec& record = records[i];
        CDBThumbTable* table = nullptr;
        std::int64_t id = 0;
        int rc = FindThumbnail(definitionId, record.ASSET_ID, table, id);
        if (rc != kDBSuccess)
            return rc;
        record.THM_DEF_ID = definitionId;
        if (id == 0) {
            record.THUMB_ID = 0;
            record.THUMBNAIL.clear();
            continue;
        }
        if ((rc = SeekRowByID(*table, id)) != kDBSuccess)
            return rc;
        ReadThumbRow(*table, record, true);
    }
    return kDBSuccess;
}

int CDBThumbnailInterface::DoAnyThumbnailsExistInFolder(std::int64_t folderId, std::int32_t* exists,
                                                        std::uint32_t definitionId)
{
    if (!exists)
        return kDBMissingArgument;
    *exists = 0;
    CDBTableManager* tables = DateInfoTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    CDBAssetCollection assets;
    int rc = tables->GetAssetTable().GetAssetsByFolder(folderId, false, assets);
    for (const CDBAssetRec* asset : assets.Records()) {
        for (CDBThumbTable* table : tables->GetThumbTables()) {
            if (rc != kDBSuccess || *exists || !WantsDefinition(definitionId, *table))
                continue;
            CDBThumbTable* found = nullptr;
            std::int64_t id = 0;
            rc = FindThumbnail(table->GetDefinitionID(), asset->ASSET_ID, found, id);
            *exists = id != 0 ? 1 : 0;
        }
    }
    return rc;
}

int CDBThumbnailInterface::DeleteThumbnailsInFolder(std::int64_t folderId, std::uint32_t definitionId)
{
    if (rowsteps::ReadOnly(GetCore()))
        return kDBReadOnly;
    CDBTableManager* tables = DateInfoTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    int rc = SeekRowByID(tables->GetTable(DBTable::Folder), folderId);
    if (rc != kDBSuccess)
        return rc;
    CDBAssetCollection assets;
    if ((rc = tables->GetAssetTable().GetAssetsByFolder(folderId, false, assets)) != kDBSuccess)
        return rc;
    for (const CDBAssetRec* asset : assets.Records()) {
        for (CDBThumbTable* table : tables->GetThumbTables()) {
            if (!WantsDefinition(definitionId, *table))
                continue;
            rc = DeleteThumbnail(table->GetDefinitionID(), asset->ASSET_ID);
            if (rc != kDBSuccess)
                return rc;
        }
    }
    return kDBSuccess;
}

int CDBThumbnailInterface::GetThumbnailSizes(CDBThumbnailRec* record)
{
    if (!record)
        return kDBMissingArgument;
    CDBThumbTable* table = nullptr;
    std::int64_t id = 0;
    int rc = FindThumbnail(record->THM_DEF_ID, record->ASSET_ID, table, id);
    if (rc != kDBSuccess)
        return rc;
    if (id == 0)
        return kDBNotFound;
    if ((rc = SeekRowByID(*table, id)) != kDBSuccess)
        return rc;
    ReadThumbRow(*table, *record, false);
    return kDBSuccess;
}

// ---------------------------------------------------------------- date information

int CDBThumbnailInterface::GetDateInfoList(const CDBDateRangeRec* range, CDBDateInfoCollection* records)
{
    if (!records)
        return kDBMissingArgument;
    CDBDateInfoTable* table = DateInfoTableOf(GetCore());
    if (!table)
        return kDBTableNotOpen;
    records->RemoveAll();
    std::vector<std::unique_ptr<CDBDateInfoRec>> rows;
    const CDBDate from = range ? CDBDate(range->Start) : CDBDate();
    const CDBDate to = range ? CDBDate(range->End) : CDBDate();
    const int rc = table->ForEachLiveRow([&] {
        auto record = std::make_unique<CDBDateInfoRec>();
        ReadDateRow(*table, *record);
        if ((!from.IsEmpty() && record->DATE < from) || (!to.IsEmpty() && record->DATE > to))
            return kDBSuccess;
        rows.push_back(std::move(record));
        return kDBSuccess;
    });
    if (rc != kDBSuccess)
        return rc;
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a->DATE < b->DATE; });
    for (auto& row : rows) {
        const std::int64_t id = row->DATEINFOID;
        if (records->Add(id, row.get()))
            row.release();
    }
    return kDBSuccess;
}

int CDBThumbnailInterface::GetDateInfoListByDate(const CDBDate& date, CDBDateInfoCollection* records)
{
    CDBDateRangeRec day;
    day.Start = date;
    day.End = date;
    if (date.IsEmpty())
        return kDBMissingArgument;
    return GetDateInfoList(&day, records);
}

int CDBThumbnailInterface::AddDateInfo(CDBDateInfoRec* record)
{
    if (!record || record->DATE.IsEmpty())
        return kDBMissingArgument;
    CDBDateInfoTable* table = nullptr;
    std::int64_t existing = 0;
    int rc = DayRowForChange(GetCore(), record->DATE, table, existing);
    if (rc != kDBSuccess)
        return rc;
    if (existing != 0)
        return kDBDuplicate;
    rc = table->AppendRow([&] { return WriteDateFields(*table, record->DATE, *record); }, &record->DATEINFOID);
    return RereadDateRow(*table, record->DATEINFOID, rc, *record);
}

int CDBThumbnailInterface::EditDateInfo(CDBDateInfoRec* record)
{
    if (!record || record->DATE.IsEmpty())
        return kDBMissingArgument;
    CDBDateInfoTable* table = nullptr;
    std::int64_t sameDay = 0;
    int rc = DayRowForChange(GetCore(), record->DATE, table, sameDay);
    if (rc != kDBSuccess)
        return rc;
    if (sameDay != 0 && sameDay != record->DATEINFOID)
        return kDBDuplicate;
    if ((rc = SeekRowByID(*table, record->DATEINFOID)) != kDBSuccess)
        return rc;
    rc = RewriteDateRow(*table, record->DATE, *record, &record->TS);
    return RereadDateRow(*table, record->DATEINFOID, rc, *record);
}

int CDBThumbnailInterface::DeleteDateInfo(std::int64_t dateInfoId)
{
    if (rowsteps::ReadOnly(GetCore()))
        return kDBReadOnly;
    CDBDateInfoTable* table = DateInfoTableOf(GetCore());
    if (!table)
        return kDBTableNotOpen;
    const int rc = SeekRowByID(*table, dateInfoId);
    return rc == kDBSuccess ? table->DeleteRecord(dateInfoId) : rc;
}

int CDBThumbnailInterface::UpdateDateInfoByDate(CDBDateInfoRec* record, const CDBDate& date)
{
    if (!record || date.IsEmpty())
        return kDBMissingArgument;
    CDBDateInfoTable* table = nullptr;
    std::int64_t id = 0;
    int rc = DayRowForChange(GetCore(), date, table, id);
    if (rc != kDBSuccess)
        return rc;
    if (id == 0)
        rc = table->AppendRow([&] { return WriteDateFields(*table, date, *record); }, &id);
    else if ((rc = SeekRowByID(*table, id)) == kDBSuccess)
        rc = RewriteDateRow(*table, date, *record, nullptr);
    return RereadDateRow(*table, id, rc, *record);
}

int CDBThumbnailInterface::DeleteDateInfoByDate(const CDBDate& date)
{
    CDBDateInfoTable* table = nullptr;
    std::int64_t id = 0;
    const int rc = DayRowForChange(GetCore(), date, table, id);
    if (rc != kDBSuccess || id == 0)
        return rc;
    return table->DeleteRecord(id);
}

int CDBThumbnailInterface::GetDateInfoByID(std::int64_t dateInfoId, CDBDateInfoRec* record, CDBIDVector* assetIds)
{
    if (!record)
        return kDBMissingArgument;
    CDBDateInfoTable* table = DateInfoTableOf(GetCore());
    if (!table)
        return kDBTableNotOpen;
    const int rc = SeekRowByID(*table, dateInfoId);
    if (rc != kDBSuccess)
        return rc;
    ReadDateRow(*table, *record);
    return AssetsOfDay(GetCore(), record->DATE, assetIds);
}

int CDBThumbnailInterface::GetDateInfoByDate(const CDBDate& date, CDBDateInfoRec* record, CDBIDVector* assetIds)
{
    if (!record)
        return kDBMissingArgument;
    CDBDateInfoTable* table = DateInfoTableOf(GetCore());
    if (!table)
        return kDBTableNotOpen;
    std::int64_t id = 0;
    int rc = FindDateRow(*table, date, id);
    if (rc != kDBSuccess)
        return rc;
    if (id == 0)
        return kDBNotFound;
    return GetDateInfoByID(id, record, assetIds);
}

int CDBThumbnailInterface::UpdateDateInfoRecs(CDBDateInfoRec* records, int count)
{
    if (!records && count > 0)
        return kDBMissingArgument;
    for (int i = 0; i < count; ++i) {
        const CDBDate day = records[i].DATE;
        const int rc = UpdateDateInfoByDate(&records[i], day);
        if (rc != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

int CDBThumbnailInterface::FillCalendarThumbnail(CDBDateInfoRec* record, CDBIDVector* assetIds)
{
    if (!record || record->DATE.IsEmpty())
        return kDBMissingArgument;
    CDBIDVector day;
    const int rc = AssetsOfDay(GetCore(), record->DATE, &day);
    if (rc != kDBSuccess)
        return rc;
    if (!day.Contains(record->ASSET_ID))
        record->ASSET_ID = day.GetCount() > 0 ? day.GetAt(0) : 0;
    if (assetIds)
        *assetIds = day;
    return kDBSuccess;
}
