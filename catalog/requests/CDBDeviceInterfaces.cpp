#include "catalog/requests/CDBDeviceInterfaces.h"

#include "catalog/requests/CDBRowSteps.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBTables.h"
#include "catalog/tables/RowLock.h"
#include "catalog/tables/SeekRowByID.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace devicerows {

using rowsteps::DeleteRows;
using rowsteps::IdsOf;
using rowsteps::ReadOnly;
using rowsteps::Stamp;

CDBDeclaredTable* Table(CDBConnectionCore& core, DBTable which)
{
    CDBTableManager* tables = core.IsConnected() ? core.GetTableManager() : nullptr;
    return tables ? static_cast<CDBDeclaredTable*>(&tables->GetTable(which)) : nullptr;
}

/// Stands on the row, locks it, checks the stamp (when the caller has one), runs change and writes.
int Rewrite(CDBTableBase& table, std::int64_t id, const CDBTimestamp& stamp, const std::function<int()>& change)
{
    int rc = SeekRowByID(table, id);
    if (rc != kDBSuccess)
        return rc;
    if ((rc = LockCurrentRow(table)) != kDBSuccess)
        return rc;
    if (!stamp.IsEmpty() && table.CompareTimestamp(stamp.ToFileTime()) != 0)
        return table.UnlockTable(kDBRowChanged);
    rc = change();
    if (rc == kDBSuccess)
        rc = table.WriteRecord();
    return table.UnlockTable(rc);
}

template <class Record> void AddOwned(CollectionClass<Record>& collection, std::int64_t id, Record* record)
{
    std::unique_ptr<Record> owned(record);
    if (collection.Add(id, owned.get()))
        owned.release();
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

// ---- the steps both kinds of row share

struct DeviceRows {
    using Record = CDBSyncDeviceRec;
    static constexpr DBTable kTable = DBTable::SyncDevice;
    static std::int64_t& Id(Record& record) { return record.SYNCDEV_ID; }
    static const CDBTimestamp& Seen(const Record& record) { return record.TS; }
    static void Read(CDBDeclaredTable& table, Record& record) { ReadDevice(table, record); }
    static int Write(CDBDeclaredTable& table, const Record& record) { return WriteDevice(table, record); }
    // A device keeps what the caller set; only its new stamp comes back.
    static void Reread(CDBDeclaredTable& table, Record& record) { record.TS = Stamp(table); }
};

struct ActivityRows {
    using Record = CDBActivityRec;
    static constexpr DBTable kTable = DBTable::Activity;
    static std::int64_t& Id(Record& record) { return record.ACT_ID; }
    static const CDBTimestamp& Seen(const Record& record) { return record.TS; }
    static void Read(CDBDeclaredTable& table, Record& record) { ReadActivity(table, record); }
    static int Write(CDBDeclaredTable& table, const Record& record) { return WriteActivity(table, record); }
    static void Reread(CDBDeclaredTable& table, Record& record) { ReadActivity(table, record); }
};

struct DeviceJoinRows {
    using Record = CDBJoinSyncDeviceAssetRec;
    static constexpr DBTable kTable = DBTable::JoinSyncDeviceAsset;
    static constexpr DBTable kOwnerTable = DBTable::SyncDevice;
    static constexpr const char* kOwnerField = "SYNCDEV_ID";
    static constexpr const char* kOwnerTag = "SYD_ID_TAG";
    // A device holds an asset once.
    static constexpr bool kOneRowPerAsset = true;
    // A file remembered on a memory card by its name and time is no catalogued asset (asset 0).
    static constexpr bool kAssetOptional = true;
    static std::int64_t& Id(Record& record) { return record.ID; }
    static std::int64_t Owner(const Record& record) { return record.SYNCDEV_ID; }
    // Time2 is the row's stamp as the caller read it.
    static const CDBTimestamp& Seen(const Record& record) { return record.Time2; }
    static int Write(CDBDeclaredTable& table, const Record& record) { return WriteDeviceJoin(table, record); }
    static void Reread(CDBDeclaredTable& table, Record& record) { ReadDeviceJoin(table, record); }
};

struct ActivityJoinRows {
    using Record = CDBJoinActivityAssetRec;
    static constexpr DBTable kTable = DBTable::JoinActivityAsset;
    static constexpr DBTable kOwnerTable = DBTable::Activity;
    static constexpr const char* kOwnerField = "ACT_ID";
    static constexpr const char* kOwnerTag = "ACT_ID_TAG";
    static constexpr bool kOneRowPerAsset = false;
    static constexpr bool kAssetOptional = false;
    static std::int64_t& Id(Record& record) { return record.ID; }
    static std::int64_t Owner(const Record& record) { return record.ACT_ID; }
    static const CDBTimestamp& Seen(const Record& record) { return record.TS; }
    static int Write(CDBDeclaredTable& table, const Record& record) { return WriteActivityJoin(table, record); }
    static void Reread(CDBDeclaredTable& table, Record& record) { ReadActivityJoin(table, record); }
};

/// The table a change goes to, or why there is none: a read-only catalogue or a table not open.
int Writable(CDBConnectionCore& core, DBTable which, CDBDeclaredTable*& table)
{
    if (ReadOnly(core))
        return kDBReadOnly;
    table = Table(core, which);
    return table ? kDBSuccess : kDBTableNotOpen;
}

template <class Rows> int ListRows(CDBConnectionCore& core, CollectionClass<typename Rows::Record>* records)
{
    if (!records)
        return kDBMissingArgument;
    CDBDeclaredTable* table = Table(core, Rows::kTable);
    if (!table)
        return kDBTableNotOpen;
    return table->ForEachLiveRow([&] {
        auto* record = new typename Rows::Record;
        Rows::Read(*table, *record);
        AddOwned(*records, Rows::Id(*record), record);
        return kDBSuccess;
    });
}

template <class Rows> int AddRow(CDBConnectionCore& core, typename Rows::Record* record)
{
    if (!record)
        return kDBMissingArgument;
    CDBDeclaredTable* table = nullptr;
    int rc = Writable(core, Rows::kTable, table);
    if (rc != kDBSuccess)
        return rc;
    std::int64_t& id = Rows::Id(*record);
    rc = table->AppendRow([&] { return Rows::Write(*table, *record); }, &id);
    if (rc == kDBSuccess && SeekRowByID(*table, id) == kDBSuccess)
        Rows::Reread(*table, *record);
    return rc;
}

template <class Rows> int EditRow(CDBConnectionCore& core, typename Rows::Record* record)
{
    if (!record)
        return kDBMissingArgument;
    CDBDeclaredTable* table = nullptr;
    int rc = Writable(core, Rows::kTable, table);
    if (rc != kDBSuccess)
        return rc;
    const std::int64_t id = Rows::Id(*record);
    rc = Rewrite(*table, id, Rows::Seen(*record), [&] { return Rows::Write(*table, *record); });
    if (rc == kDBSuccess && SeekRowByID(*table, id) == kDBSuccess)
        Rows::Reread(*table, *record);
    return rc;
}

/// The owner and join tables of a change, standing on the owner's row, or why they cannot be had.
template <class Joins>
int OwnerRowForChange(CDBConnectionCore& core, std::int64_t ownerId, CDBDeclaredTable*& owners,
                      CDBDeclaredTable*& joins)
{
    if (ReadOnly(core))
        return kDBReadOnly;
    owners = Table(core, Joins::kOwnerTable);
    joins = Table(core, Joins::kTable);
    if (!owners || !joins)
        return kDBTableNotOpen;
    return SeekRowByID(*owners, ownerId);
}

/// Deletes an owner's row with its asset joins (the joins first, so none is left pointing nowhere).
template <class Joins> int DeleteOwnerRow(CDBConnectionCore& core, std::int64_t ownerId)
{
    CDBDeclaredTable* owners = nullptr;
    CDBDeclaredTable* joins = nullptr;
    std::vector<std::int64_t> ids;
    int rc = OwnerRowForChange<Joins>(core, ownerId, owners, joins);
    if (rc != kDBSuccess || (rc = IdsOf(*joins, Joins::kOwnerTag, ownerId, "ID", ids)) != kDBSuccess ||
        (rc = DeleteRows(*joins, ids)) != kDBSuccess)
        return rc;
    return owners->DeleteRecord(ownerId);
}

template <class Joins>
int ReadJoinRow(CDBConnectionCore& core, std::int64_t joinId, typename Joins::Record* record)
{
    if (!record)
        return kDBMissingArgument;
    CDBDeclaredTable* table = Table(core, Joins::kTable);
    if (!table)
        return kDBTableNotOpen;
    const int rc = SeekRowByID(*table, joinId);
    if (rc == kDBSuccess)
        Joins::Reread(*table, *record);
    return rc;
}

/// Joins an asset to an existing owner row.
template <class Joins> int AddJoinRow(CDBConnectionCore& core, typename Joins::Record* record)
{
    if (!record || (record->ASSET_ID == 0 && !Joins::kAssetOptional))
        return kDBMissingArgument;
    CDBDeclaredTable* owners = nullptr;
    CDBDeclaredTable* joins = nullptr;
    const std::int64_t owner = Joins::Owner(*record);
    int rc = OwnerRowForChange<Joins>(core, owner, owners, joins);
    if (rc != kDBSuccess)
        return rc;
    if (Joins::kOneRowPerAsset && record->ASSET_ID != 0) {
        bool joined = false;
        rc = joins->ForEachNumberRow(Joins::kOwnerTag, double(owner), [&](bool& stop) {
            joined = stop = joins->GetInt64("ASSET_ID") == record->ASSET_ID;
            return kDBSuccess;
        });
        if (rc != kDBSuccess)
            return rc;
        if (joined)
            return kDBDuplicate;
    }
    std::int64_t& id = Joins::Id(*record);
    rc = joins->AppendRow(
        [&] {
            int set = joins->SetInt64(Joins::kOwnerField, owner);
            if (set == kDBSuccess)
                set = joins->SetInt64("ASSET_ID", record->ASSET_ID);
            return set == kDBSuccess ? Joins::Write(*joins, *record) : set;
        },
        &id);
    if (rc == kDBSuccess && SeekRowByID(*joins, id) == kDBSuccess)
        Joins::Reread(*joins, *record);
    return rc;
}

template <class Joins> int DeleteJoinRow(CDBConnectionCore& core, std::int64_t joinId)
{
    CDBDeclaredTable* table = nullptr;
    const int rc = Writable(core, Joins::kTable, table);
    return rc == kDBSuccess ? table->DeleteRecord(joinId) : rc;
}

} // namespace devicerows

// ---------------------------------------------------------------- sync devices

int CDBSyncDeviceInterface::GetSyncDeviceList(CDBSyncDeviceCollection* devices)
{
    return devicerows::ListRows<devicerows::DeviceRows>(GetCore(), devices);
}

int CDBSyncDeviceInterface::AddSyncDevice(CDBSyncDeviceRec* record)
{
    return devicerows::AddRow<devicerows::DeviceRows>(GetCore(), record);
}

int CDBSyncDeviceInterface::EditSyncDevice(CDBSyncDeviceRec* record)
{
    return devicerows::EditRow<devicerows::DeviceRows>(GetCore(), record);
}

int CDBSyncDeviceInterface::DeleteSyncDevice(std::int64_t deviceId)
{
    return devicerows::DeleteOwnerRow<devicerows::DeviceJoinRows>(GetCore(), deviceId);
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
    return devicerows::ReadJoinRow<devicerows::DeviceJoinRows>(GetCore(), joinId, record);
}

int CDBSyncDeviceInterface::AddJoinSyncDeviceAsset(CDBJoinSyncDeviceAssetRec* record)
{
    return devicerows::AddJoinRow<devicerows::DeviceJoinRows>(GetCore(), record);
}

int CDBSyncDeviceInterface::EditJoinSyncDeviceAsset(CDBJoinSyncDeviceAssetRec* record)
{
    return devicerows::EditRow<devicerows::DeviceJoinRows>(GetCore(), record);
}

int CDBSyncDeviceInterface::DeleteJoinSyncDeviceAsset(std::int64_t joinId)
{
    return devicerows::DeleteJoinRow<devicerows::DeviceJoinRows>(GetCore(), joinId);
}

int CDBSyncDeviceInterface::DeleteJoinRecsMarkedForDeletion(std::int64_t deviceId)
{
    CDBDeclaredTable* devices = nullptr;
    CDBDeclaredTable* joins = nullptr;
    int rc = devicerows::OwnerRowForChange<devicerows::DeviceJoinRows>(GetCore(), deviceId, devices, joins);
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
    return devicerows::ListRows<devicerows::ActivityRows>(GetCore(), activities);
}

int CDBActivityInterface::AddActivity(CDBActivityRec* record)
{
    return devicerows::AddRow<devicerows::ActivityRows>(GetCore(), record);
}

int CDBActivityInterface::EditActivity(CDBActivityRec* record)
{
    return devicerows::EditRow<devicerows::ActivityRows>(GetCore(), record);
}

int CDBActivityInterface::DeleteActivity(std::int64_t activityId)
{
    return devicerows::DeleteOwnerRow<devicerows::ActivityJoinRows>(GetCore(), activityId);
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
    return devicerows::ReadJoinRow<devicerows::ActivityJoinRows>(GetCore(), joinId, record);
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
    return devicerows::AddJoinRow<devicerows::ActivityJoinRows>(GetCore(), record);
}

int CDBActivityInterface::EditJoinActivityAsset(CDBJoinActivityAssetRec* record)
{
    return devicerows::EditRow<devicerows::ActivityJoinRows>(GetCore(), record);
}

int CDBActivityInterface::DeleteJoinActivityAsset(std::int64_t joinId)
{
    return devicerows::DeleteJoinRow<devicerows::ActivityJoinRows>(GetCore(), joinId);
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
