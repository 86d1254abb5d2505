#include "catalog/requests/CDBDeviceInterfaces.h"

#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBTables.h"
#include "catalog/tables/SeekRowByID.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace devicerows {

CDBDeclaredTable* Table(CDBConnectionCore& core, DBTable which)
{
    CDBTableManager* tables = core.IsConnected() ? core.GetTableManager() : nullptr;
    return tables ? static_cast<CDBDeclaredTable*>(&tables->GetTable(which)) : nullptr;
}

bool ReadOnly(CDBConnectionCore& core)
{
    return core.GetAccessMode() == kDBAccessReadOnly;
}

/// Stands on the row, locks it, checks the stamp (when the caller has one), runs change and writes.
int Rewrite(CDBTableBase& table, std::int64_t id, const CDBTimestamp& stamp, const std::function<int()>& change)
{
    int rc = SeekRowByID(table, id);
    if (rc != kDBSuccess)
        return rc;
    if ((rc = table.LockRecord(table.GetDataHandle()->RecNo())) != kDBSuccess)
        return rc;
    if (!stamp.IsEmpty() && table.CompareTimestamp(stamp.ToFileTime()) != 0)
        return table.UnlockTable(kDBRowChanged);
    rc = change();
    if (rc == kDBSuccess)
        rc = table.WriteRecord();
    return table.UnlockTable(rc);
}

CDBTimestamp Stamp(CDBTableBase& table, const char* field = nullptr)
{
    FILETIME time{};
    if (field)
        table.GetDateTime(field, time);
    else
        table.GetDateTime(nullptr, time);
    return CDBTimestamp(time);
}

template <class Record> void AddOwned(CollectionClass<Record>& collection, std::int64_t id, Record* record)
{
    std::unique_ptr<Record> owned(record);
    if (collection.Add(id, owned.get()))
        owned.release();
}

/// Identifiers of the live rows of a numeric tag's key.
int RowsOf(CDBDeclaredTable& table, const char* tag, std::int64_t key, const char* idField,
           std::vector<std::int64_t>& ids)
{
    return table.ForEachNumberRow(tag, double(key), [&](bool&) {
        ids.push_back(table.GetInt64(idField));
        return kDBSuccess;
    });
}

int DeleteRows(CDBTableBase& table, const std::vector<std::int64_t>& ids)
{
    for (std::int64_t id : ids) {
        const int rc = table.DeleteRecord(id);
        if (rc != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

// ---- sync devices

void ReadDevice(CDBDeclaredTable& table, CDBSyncDeviceRec& record)
{
    record.SYNCDEV_ID = table.GetInt64("SYNCDEV_ID");
    record.NAME = table.GetString("NAME");
    record.DEV_IDENT = table.GetString("DEV_IDENT");
    record.IS_PUSH = table.GetInt("IS_PUSH") == 1 ? 1 : 255;
    record.IS_PULL = table.GetInt("IS_PULL") == 1 ? 1 : 255;
    record.LSYNC_INFO = table.GetString("LSYNC_INFO");
    record.TS = Stamp(table);
    record.Rules.Clear();
    if (Field4* rules = table.GetMemoField("SYNC_RULES")) {
        const std::string bytes = rules->MemoStr();
        // The stored size tells how much of the memo is the rules.
        const std::size_t size = std::min<std::size_t>(bytes.size(), std::size_t(std::max(0, table.GetInt("SYNC_RSIZE"))));
        record.Rules.Set(reinterpret_cast<const std::uint8_t*>(bytes.data()), std::uint32_t(size));
    }
}

int WriteDevice(CDBDeclaredTable& table, const CDBSyncDeviceRec& record)
{
    int rc = table.SetText("NAME", record.NAME);
    if (rc == kDBSuccess)
        rc = table.SetText("DEV_IDENT", record.DEV_IDENT);
    if (rc == kDBSuccess)
        rc = table.SetFlag("IS_PUSH", record.IS_PUSH);
    if (rc == kDBSuccess)
        rc = table.SetFlag("IS_PULL", record.IS_PULL);
    if (rc == kDBSuccess)
        rc = table.SetText("LSYNC_INFO", record.LSYNC_INFO);
    if (rc != kDBSuccess)
        return rc;
    Field4* rules = table.GetMemoField("SYNC_RULES");
    if (!rules)
        return kDBMissingArgument;
    const auto* bytes = reinterpret_cast<const char*>(record.Rules.Get());
    if ((rc = table.MapEngineResult(rules->MemoAssign(std::string_view(bytes ? bytes : "", record.Rules.GetLength()))))
        != kDBSuccess)
        return rc;
    return table.SetInt("SYNC_RSIZE", std::int32_t(record.Rules.GetLength()));
}

void ReadDeviceJoin(CDBDeclaredTable& table, CDBJoinSyncDeviceAssetRec& record)
{
    record.ID = table.GetInt64("ID");
    record.SYNCDEV_ID = table.GetInt64("SYNCDEV_ID");
    record.ASSET_ID = table.GetInt64("ASSET_ID");
    record.IS_DELETED = table.GetInt("IS_DELETED") == 1 ? 1 : 255;
    record.DEVFILEPTH = table.GetString("DEVFILEPTH");
    record.Time1 = Stamp(table, "DEVFILEDTE");
    record.Time2 = Stamp(table);
}

int WriteDeviceJoin(CDBDeclaredTable& table, const CDBJoinSyncDeviceAssetRec& record)
{
    int rc = table.SetFlag("IS_DELETED", record.IS_DELETED);
    if (rc == kDBSuccess)
        rc = table.SetText("DEVFILEPTH", record.DEVFILEPTH);
    if (rc == kDBSuccess)
        rc = table.SetDateTime("DEVFILEDTE", record.Time1.ToFileTime());
    return rc;
}

// ---- activities

void ReadActivity(CDBDeclaredTable& table, CDBActivityRec& record)
{
    record.ACT_ID = table.GetInt64("ACT_ID");
    record.ACT_TYPE = table.GetInt("ACT_TYPE");
    record.DESCR = table.GetString("DESCR");
    record.ACT_PLUGIN = table.GetString("ACT_PLUGIN");
    record.ACT_INFO = table.GetString("ACT_INFO");
    record.TS = Stamp(table);
}

int WriteActivity(CDBDeclaredTable& table, const CDBActivityRec& record)
{
    int rc = table.SetInt("ACT_TYPE", record.ACT_TYPE);
    if (rc == kDBSuccess)
        rc = table.SetText("DESCR", record.DESCR);
    if (rc == kDBSuccess)
        rc = table.SetText("ACT_PLUGIN", record.ACT_PLUGIN);
    if (rc == kDBSuccess)
        rc = table.SetText("ACT_INFO", record.ACT_INFO);
    return rc;
}

void ReadActivityJoin(CDBDeclaredTable& table, CDBJoinActivityAssetRec& record)
{
    record.ID = table.GetInt64("ID");
    record.ACT_ID = table.GetInt64("ACT_ID");
    record.ASSET_ID = table.GetInt64("ASSET_ID");
    record.ACT_DATE = Stamp(table, "ACT_DATE");
    record.ACT_INFO = table.GetString("ACT_INFO");
    record.TS = Stamp(table);
}

int WriteActivityJoin(CDBDeclaredTable& table, const CDBJoinActivityAssetRec& record)
{
    const CDBTimestamp when = record.ACT_DATE.IsEmpty() ? CDBTimestamp::Now() : record.ACT_DATE;
    const int rc = table.SetDateTime("ACT_DATE", when.ToFileTime());
    return rc == kDBSuccess ? table.SetText("ACT_INFO", record.ACT_INFO) : rc;
}

} // namespace devicerows

// ---------------------------------------------------------------- sync devices

int CDBSyncDeviceInterface::GetSyncDeviceList(CDBSyncDeviceCollection* devices)
{
    if (!devices)
        return kDBMissingArgument;
    CDBDeclaredTable* table = devicerows::Table(GetCore(), DBTable::SyncDevice);
    if (!table)
        return kDBTableNotOpen;
    return table->ForEachLiveRow([&] {
        auto* device = new CDBSyncDeviceRec;
        devicerows::ReadDevice(*table, *device);
        devicerows::AddOwned(*devices, device->SYNCDEV_ID, device);
        return kDBSuccess;
    });
}

int CDBSyncDeviceInterface::AddSyncDevice(CDBSyncDeviceRec* record)
{
    if (!record)
        return kDBMissingArgument;
    if (devicerows::ReadOnly(GetCore()))
        return kDBReadOnly;
    CDBDeclaredTable* table = devicerows::Table(GetCore(), DBTable::SyncDevice);
    if (!table)
        return kDBTableNotOpen;
    const int rc = table->AppendRow([&] { return devicerows::WriteDevice(*table, *record); }, &record->SYNCDEV_ID);
    if (rc == kDBSuccess && SeekRowByID(*table, record->SYNCDEV_ID) == kDBSuccess)
        record->TS = devicerows::Stamp(*table);
    return rc;
}

int CDBSyncDeviceInterface::EditSyncDevice(CDBSyncDeviceRec* record)
{
    if (!record)
        return kDBMissingArgument;
    if (devicerows::ReadOnly(GetCore()))
        return kDBReadOnly;
    CDBDeclaredTable* table = devicerows::Table(GetCore(), DBTable::SyncDevice);
    if (!table)
        return kDBTableNotOpen;
    const int rc = devicerows::Rewrite(*table, record->SYNCDEV_ID, record->TS,
                                       [&] { return devicerows::WriteDevice(*table, *record); });
    if (rc == kDBSuccess && SeekRowByID(*table, record->SYNCDEV_ID) == kDBSuccess)
        record->TS = devicerows::Stamp(*table);
    return rc;
}

int CDBSyncDeviceInterface::DeleteSyncDevice(std::int64_t deviceId)
{
    if (devicerows::ReadOnly(GetCore()))
        return kDBReadOnly;
    CDBDeclaredTable* devices = devicerows::Table(GetCore(), DBTable::SyncDevice);
    CDBDeclaredTable* joins = devicerows::Table(GetCore(), DBTable::JoinSyncDeviceAsset);
    if (!devices || !joins)
        return kDBTableNotOpen;
    int rc = SeekRowByID(*devices, deviceId);
    if (rc != kDBSuccess)
        return rc;
    std::vector<std::int64_t> ids;
    if ((rc = devicerows::RowsOf(*joins, "SYD_ID_TAG", deviceId, "ID", ids)) != kDBSuccess ||
        (rc = devicerows::DeleteRows(*joins, ids)) != kDBSuccess)
        return rc;
    return devices->DeleteRecord(deviceId);
}

int CDBSyncDeviceInterface::GetJoinSyncDeviceAssetListBySyncDevice(std::int64_t deviceId, std::uint32_t option,
                                                                   CDBJoinSyncDeviceAssetCollection* joins)
{
    if (!joins)
        return kDBMissingArgument;
    CDBDeclaredTable* table = devicerows::Table(GetCore(), DBTable::JoinSyncDeviceAsset);
    if (!table)
        return kDBTableNotOpen;
    return table->ForEachNumberRow("SYD_ID_TAG", double(deviceId), [&](bool&) {
        auto join = std::make_unique<CDBJoinSyncDeviceAssetRec>();
        devicerows::ReadDeviceJoin(*table, *join);
        if ((option & kSyncJoinsSkipMarked) && join->IS_DELETED == 1)
            return kDBSuccess;
        const std::int64_t id = join->ID;
        devicerows::AddOwned(*joins, id, join.release());
        return kDBSuccess;
    });
}

int CDBSyncDeviceInterface::GetJoinSyncDeviceAssetInfo(std::int64_t joinId, CDBJoinSyncDeviceAssetRec* record)
{
    if (!record)
        return kDBMissingArgument;
    CDBDeclaredTable* table = devicerows::Table(GetCore(), DBTable::JoinSyncDeviceAsset);
    if (!table)
        return kDBTableNotOpen;
    const int rc = SeekRowByID(*table, joinId);
    if (rc == kDBSuccess)
        devicerows::ReadDeviceJoin(*table, *record);
    return rc;
}

int CDBSyncDeviceInterface::AddJoinSyncDeviceAsset(CDBJoinSyncDeviceAssetRec* record)
{
    if (!record || record->ASSET_ID == 0)
        return kDBMissingArgument;
    if (devicerows::ReadOnly(GetCore()))
        return kDBReadOnly;
    CDBDeclaredTable* devices = devicerows::Table(GetCore(), DBTable::SyncDevice);
    CDBDeclaredTable* joins = devicerows::Table(GetCore(), DBTable::JoinSyncDeviceAsset);
    if (!devices || !joins)
        return kDBTableNotOpen;
    int rc = SeekRowByID(*devices, record->SYNCDEV_ID);
    if (rc != kDBSuccess)
        return rc;
    bool joined = false;
    rc = joins->ForEachNumberRow("SYD_ID_TAG", double(record->SYNCDEV_ID), [&](bool& stop) {
        joined = stop = joins->GetInt64("ASSET_ID") == record->ASSET_ID;
        return kDBSuccess;
    });
    if (rc != kDBSuccess)
        return rc;
    if (joined)
        return kDBDuplicate;
    rc = joins->AppendRow(
        [&] {
            int set = joins->SetInt64("SYNCDEV_ID", record->SYNCDEV_ID);
            if (set == kDBSuccess)
                set = joins->SetInt64("ASSET_ID", record->ASSET_ID);
            return set == kDBSuccess ? devicerows::WriteDeviceJoin(*joins, *record) : set;
        },
        &record->ID);
    if (rc == kDBSuccess && SeekRowByID(*joins, record->ID) == kDBSuccess)
        devicerows::ReadDeviceJoin(*joins, *record);
    return rc;
}

int CDBSyncDeviceInterface::EditJoinSyncDeviceAsset(CDBJoinSyncDeviceAssetRec* record)
{
    if (!record)
        return kDBMissingArgument;
    if (devicerows::ReadOnly(GetCore()))
        return kDBReadOnly;
    CDBDeclaredTable* table = devicerows::Table(GetCore(), DBTable::JoinSyncDeviceAsset);
    if (!table)
        return kDBTableNotOpen;
    // Time2 is the row's stamp as the caller read it.
    const int rc = devicerows::Rewrite(*table, record->ID, record->Time2,
                                       [&] { return devicerows::WriteDeviceJoin(*table, *record); });
    if (rc == kDBSuccess && SeekRowByID(*table, record->ID) == kDBSuccess)
        devicerows::ReadDeviceJoin(*table, *record);
    return rc;
}

int CDBSyncDeviceInterface::DeleteJoinSyncDeviceAsset(std::int64_t joinId)
{
    if (devicerows::ReadOnly(GetCore()))
        return kDBReadOnly;
    CDBDeclaredTable* table = devicerows::Table(GetCore(), DBTable::JoinSyncDeviceAsset);
    return table ? table->DeleteRecord(joinId) : kDBTableNotOpen;
}

int CDBSyncDeviceInterface::DeleteJoinRecsMarkedForDeletion(std::int64_t deviceId)
{
    if (devicerows::ReadOnly(GetCore()))
        return kDBReadOnly;
    CDBDeclaredTable* devices = devicerows::Table(GetCore(), DBTable::SyncDevice);
    CDBDeclaredTable* joins = devicerows::Table(GetCore(), DBTable::JoinSyncDeviceAsset);
    if (!devices || !joins)
        return kDBTableNotOpen;
    int rc = SeekRowByID(*devices, deviceId);
    if (rc != kDBSuccess)
        return rc;
    std::vector<std::int64_t> marked;
    rc = joins->ForEachNumberRow("SYD_ID_TAG", double(deviceId), [&](bool&) {
        if (joins->GetInt("IS_DELETED") == 1)
            marked.push_back(joins->GetInt64("ID"));
        return kDBSuccess;
    });
    return rc == kDBSuccess ? devicerows::DeleteRows(*joins, marked) : rc;
}

// ---------------------------------------------------------------- activities

int CDBActivityInterface::GetActivityList(CDBActivityCollection* activities)
{
    if (!activities)
        return kDBMissingArgument;
    CDBDeclaredTable* table = devicerows::Table(GetCore(), DBTable::Activity);
    if (!table)
        return kDBTableNotOpen;
    return table->ForEachLiveRow([&] {
        auto* activity = new CDBActivityRec;
        devicerows::ReadActivity(*table, *activity);
        devicerows::AddOwned(*activities, activity->ACT_ID, activity);
        return kDBSuccess;
    });
}

int CDBActivityInterface::AddActivity(CDBActivityRec* record)
{
    if (!record)
        return kDBMissingArgument;
    if (devicerows::ReadOnly(GetCore()))
        return kDBReadOnly;
    CDBDeclaredTable* table = devicerows::Table(GetCore(), DBTable::Activity);
    if (!table)
        return kDBTableNotOpen;
    const int rc = table->AppendRow([&] { return devicerows::WriteActivity(*table, *record); }, &record->ACT_ID);
    if (rc == kDBSuccess && SeekRowByID(*table, record->ACT_ID) == kDBSuccess)
        devicerows::ReadActivity(*table, *record);
    return rc;
}

int CDBActivityInterface::EditActivity(CDBActivityRec* record)
{
    if (!record)
        return kDBMissingArgument;
    if (devicerows::ReadOnly(GetCore()))
        return kDBReadOnly;
    CDBDeclaredTable* table = devicerows::Table(GetCore(), DBTable::Activity);
    if (!table)
        return kDBTableNotOpen;
    const int rc = devicerows::Rewrite(*table, record->ACT_ID, record->TS,
                                       [&] { return devicerows::WriteActivity(*table, *record); });
    if (rc == kDBSuccess && SeekRowByID(*table, record->ACT_ID) == kDBSuccess)
        devicerows::ReadActivity(*table, *record);
    return rc;
}

int CDBActivityInterface::DeleteActivity(std::int64_t activityId)
{
    if (devicerows::ReadOnly(GetCore()))
        return kDBReadOnly;
    CDBDeclaredTable* activities = devicerows::Table(GetCore(), DBTable::Activity);
    CDBDeclaredTable* joins = devicerows::Table(GetCore(), DBTable::JoinActivityAsset);
    if (!activities || !joins)
        return kDBTableNotOpen;
    int rc = SeekRowByID(*activities, activityId);
    if (rc != kDBSuccess)
        return rc;
    std::vector<std::int64_t> ids;
    if ((rc = devicerows::RowsOf(*joins, "ACT_ID_TAG", activityId, "ID", ids)) != kDBSuccess ||
        (rc = devicerows::DeleteRows(*joins, ids)) != kDBSuccess)
        return rc;
    return activities->DeleteRecord(activityId);
}

int CDBActivityInterface::GetJoinActivityAssetInfo(std::int64_t activityId, std::int64_t assetId,
                                                   CDBJoinActivityAssetRec* record)
{
    if (!record)
        return kDBMissingArgument;
    CDBDeclaredTable* table = devicerows::Table(GetCore(), DBTable::JoinActivityAsset);
    if (!table)
        return kDBTableNotOpen;
    bool found = false;
    const int rc = table->ForEachNumberRow("ACT_ID_TAG", double(activityId), [&](bool&) {
        if (table->GetInt64("ASSET_ID") != assetId)
            return kDBSuccess;
        CDBJoinActivityAssetRec row;
        devicerows::ReadActivityJoin(*table, row);
        if (!found || row.ACT_DATE > record->ACT_DATE || (row.ACT_DATE == record->ACT_DATE && row.ID > record->ID))
            *record = row;
        found = true;
        return kDBSuccess;
    });
    return rc == kDBSuccess && !found ? kDBNotFound : rc;
}

int CDBActivityInterface::GetJoinActivityAssetInfo(std::int64_t joinId, CDBJoinActivityAssetRec* record)
{
    if (!record)
        return kDBMissingArgument;
    CDBDeclaredTable* table = devicerows::Table(GetCore(), DBTable::JoinActivityAsset);
    if (!table)
        return kDBTableNotOpen;
    const int rc = SeekRowByID(*table, joinId);
    if (rc == kDBSuccess)
        devicerows::ReadActivityJoin(*table, *record);
    return rc;
}

int CDBActivityInterface::GetJoinActivityAssetCount(std::int64_t activityId, std::int64_t assetId,
                                                    std::int32_t* count)
{
    if (!count)
        return kDBMissingArgument;
    *count = 0;
    CDBDeclaredTable* table = devicerows::Table(GetCore(), DBTable::JoinActivityAsset);
    if (!table)
        return kDBTableNotOpen;
    return table->ForEachNumberRow("ACT_ID_TAG", double(activityId), [&](bool&) {
        if (assetId == 0 || table->GetInt64("ASSET_ID") == assetId)
            ++*count;
        return kDBSuccess;
    });
}

int CDBActivityInterface::AddJoinActivityAsset(CDBJoinActivityAssetRec* record)
{
    if (!record || record->ASSET_ID == 0)
        return kDBMissingArgument;
    if (devicerows::ReadOnly(GetCore()))
        return kDBReadOnly;
    CDBDeclaredTable* activities = devicerows::Table(GetCore(), DBTable::Activity);
    CDBDeclaredTable* joins = devicerows::Table(GetCore(), DBTable::JoinActivityAsset);
    if (!activities || !joins)
        return kDBTableNotOpen;
    int rc = SeekRowByID(*activities, record->ACT_ID);
    if (rc != kDBSuccess)
        return rc;
    rc = joins->AppendRow(
        [&] {
            int set = joins->SetInt64("ACT_ID", record->ACT_ID);
            if (set == kDBSuccess)
                set = joins->SetInt64("ASSET_ID", record->ASSET_ID);
            return set == kDBSuccess ? devicerows::WriteActivityJoin(*joins, *record) : set;
        },
        &record->ID);
    if (rc == kDBSuccess && SeekRowByID(*joins, record->ID) == kDBSuccess)
        devicerows::ReadActivityJoin(*joins, *record);
    return rc;
}

int CDBActivityInterface::EditJoinActivityAsset(CDBJoinActivityAssetRec* record)
{
    if (!record)
        return kDBMissingArgument;
    if (devicerows::ReadOnly(GetCore()))
        return kDBReadOnly;
    CDBDeclaredTable* table = devicerows::Table(GetCore(), DBTable::JoinActivityAsset);
    if (!table)
        return kDBTableNotOpen;
    const int rc = devicerows::Rewrite(*table, record->ID, record->TS,
                                       [&] { return devicerows::WriteActivityJoin(*table, *record); });
    if (rc == kDBSuccess && SeekRowByID(*table, record->ID) == kDBSuccess)
        devicerows::ReadActivityJoin(*table, *record);
    return rc;
}

int CDBActivityInterface::DeleteJoinActivityAsset(std::int64_t joinId)
{
    if (devicerows::ReadOnly(GetCore()))
        return kDBReadOnly;
    CDBDeclaredTable* table = devicerows::Table(GetCore(), DBTable::JoinActivityAsset);
    return table ? table->DeleteRecord(joinId) : kDBTableNotOpen;
}

int CDBActivityInterface::GetActivityDateCount(std::int64_t activityId, CDBDateCountRec* record)
{
    if (!record)
        return kDBMissingArgument;
    CDBDeclaredTable* activities = devicerows::Table(GetCore(), DBTable::Activity);
    CDBDeclaredTable* joins = devicerows::Table(GetCore(), DBTable::JoinActivityAsset);
    if (!activities || !joins)
        return kDBTableNotOpen;
    int rc = SeekRowByID(*activities, activityId);
    if (rc != kDBSuccess)
        return rc;
    const bool oneDay = !record->Date.IsEmpty();
    const CDBDate day(record->Date);
    CDBTimestamp latest;
    std::vector<std::int64_t> assets;
    rc = joins->ForEachNumberRow("ACT_ID_TAG", double(activityId), [&](bool&) {
        const CDBTimestamp when = devicerows::Stamp(*joins, "ACT_DATE");
        if (oneDay && day != when)
            return kDBSuccess;
        const std::int64_t asset = joins->GetInt64("ASSET_ID");
        if (std::find(assets.begin(), assets.end(), asset) == assets.end())
            assets.push_back(asset);
        if (when > latest)
            latest = when;
        return kDBSuccess;
    });
    if (rc != kDBSuccess)
        return rc;
    record->AssetIds.RemoveAll();
    for (std::int64_t asset : assets)
        record->AssetIds.Add(asset);
    if (!oneDay)
        record->Date = latest;
    return kDBSuccess;
}
