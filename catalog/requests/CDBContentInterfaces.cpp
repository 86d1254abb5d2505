/*
 * Carries out catalogue requests on assets, queries, field sets, folders, categories, keywords and
 * lookup lists by turning each call into row operations on the open tables. A typical method
 * checks its arguments, then the access mode if it writes, then fetches its table from the
 * connection, and it reports each outcome as an integer code rather than by throwing. Categories
 * and keywords share one tree implementation, which learns from Tables() which item table, join
 * table, id column and index to work on. Edits of a single row go through RewriteRow, which locks
 * the row and can compare the caller's timestamp, so a record has to be read before it is edited.
 * Tables keep a current row, so scans gather ids first and other rows are read, changed or deleted
 * after the scan has ended.
 */
#include "catalog/requests/CDBContentInterfaces.h"

#include "catalog/requests/CDBJobRecords.h"
#include "catalog/requests/CDBAssetListSearch.h"
#include "catalog/requests/CQueryResultQueue.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"
#include "catalog/tables/RowLock.h"
#include "catalog/tables/SeekRowByID.h"
#include "platform/base/Text.h"

#include <algorithm>
#include <memory>
#include <set>

namespace {

// Bit masks handed to NotifyUpdate. 255 has bits 0 to 7 set, so it includes both the category bit
// (32) and the keyword bit (64). The last two must stay different from each other: AddJoins also
// compares against the category value to decide which kind of join table it is holding.
constexpr std::uint32_t kAllChangeBits = 255;
constexpr std::uint32_t kCategoryChangeBits = 32;
constexpr std::uint32_t kKeywordChangeBits = 64;

// Gives null while the connection is down. Callers turn that null into kDBTableNotOpen, so no
// table is asked for on a closed catalogue.
CDBTableManager* ContentTablesOf(CDBConnectionCore& core)
{
    return core.IsConnected() ? core.GetTableManager() : nullptr;
}

// The cast is unchecked: Table must be the real class behind the given DBTable value, or a base of
// it. CDBDeclaredTable serves for several tables where only the general row calls are needed.
template <class Table> Table* ContentTable(CDBConnectionCore& core, DBTable which)
{
    CDBTableManager* tables = ContentTablesOf(core);
    return tables ? static_cast<Table*>(&tables->GetTable(which)) : nullptr;
}

// True for read-only mode alone. Changes to the table layout need more than this test, so the
// field set methods compare with kDBAccessExclusive themselves.
bool IsReadOnly(CDBConnectionCore& core)
{
    return core.GetAccessMode() == kDBAccessReadOnly;
}

/// Stands on the row, locks it, checks the caller's copy of its stamp (when given), runs change and writes.
int RewriteRow(CDBTableBase& table, std::int64_t id, const FILETIME* stamp, const std::function<int()>& change)
{
    // The seek comes first because the lock, the stamp comparison and the write all act on the
    // table's current row. An unknown id returns here with nothing locked.
    int rc = SeekRowByID(table, id);
    if (rc != kDBSuccess)
        return rc;
    // The lock is taken before the stamp is compared. The other way round, another writer could
    // change the row between the comparison and the write, and that change would be overwritten
    // unnoticed.
    if ((rc = LockCurrentRow(table)) != kDBSuccess)
        return rc;
    // A null stamp means the caller accepts overwriting whatever is stored. From here on each
    // return goes through UnlockTable, which is given the code to report, so the lock does not
    // outlive the call.
    if (stamp && table.CompareTimestamp(*stamp) != 0)
        return table.UnlockTable(kDBRowChanged);
    // The callback only sets column values on the current row. If it reports a failure,
    // WriteRecord is skipped and the half-set row is not written from here.
    rc = change();
    if (rc == kDBSuccess)
        rc = table.WriteRecord();
    return table.UnlockTable(rc);
}

// Without a connection this does nothing and reports nothing, so callers can use it as a last step
// without testing for tables again.
void Notify(CDBConnectionCore& core, std::uint32_t bits)
{
    if (CDBTableManager* tables = ContentTablesOf(core))
        tables->NotifyUpdate(bits, 1);
}

// Takes ownership of record at once. The pointer is released to the collection only when Add
// accepts it; otherwise the record is deleted here. The callers ignore the result, so a refused
// record is left out of the list and must not be touched afterwards.
template <class Record> bool AddOwned(CollectionClass<Record>& collection, std::int64_t id, Record* record)
{
    std::unique_ptr<Record> owned(record);
    if (!collection.Add(id, owned.get()))
        return false;
    owned.release();
    return true;
}

} // namespace

// ---------------------------------------------------------------- assets

int CDBAssetInterface::GetAssetInfo(std::int64_t assetId, std::uint32_t* flags, const CDBIDVector& fieldIds,
                                    CDBAssetRec* record)
{
    (void)flags; // every column is read
    if (!record)
        return kDBMissingArgument;
    auto* assets = ContentTable<CDBAssetTable>(GetCore(), DBTable::Asset);
    if (!assets)
        return kDBTableNotOpen;
    // The complement sets each bit of the mask except the one for Path, so this request asks for
    // everything but the path.
    const std::uint64_t everyColumn = ~assetbits::Mask(assetbits::Path);
    return assets->GetRecord(assetId, everyColumn, fieldIds.Ids(), *record, true);
}

// Reads several assets into the collection. Ids with no row are skipped, so the collection can end
// up smaller than count. Any other failure ends the loop at once, and the records read before it
// stay in the collection.
int CDBAssetInterface::GetAssetInfo(const std::int64_t* assetIds, int count, const CDBIDVector* fieldIds,
                                    CDBAssetRecCollection* records)
{
    if (!records || (count > 0 && !assetIds))
        return kDBMissingArgument;
    auto* assets = ContentTable<CDBAssetTable>(GetCore(), DBTable::Asset);
    if (!assets)
        return kDBTableNotOpen;
    // An empty list takes the place of a null fieldIds, so GetRecord receives a valid vector
    // either way.
    const std::vector<std::int64_t> none;
    const std::uint64_t everyColumn = ~assetbits::Mask(assetbits::Path);
    for (int i = 0; i < count; ++i) {
        // The unique_ptr frees the record on both early exits below, the continue and the return.
        // Only a record read in full is released to AddOwned.
        auto record = std::make_unique<CDBAssetRec>();
        const int rc = assets->GetRecord(assetIds[i], everyColumn, fieldIds ? fieldIds->Ids() : none, *record, true);
        if (rc == kDBNotFound)
            continue;
        if (rc != kDBSuccess)
            return rc;
        AddOwned(*records, assetIds[i], record.release());
    }
    return kDBSuccess;
}

// A null record is reported before read-only mode, and read-only mode before a closed table. The
// other writing methods mostly keep this order, so a caller sees the same code for the same
// mistake.
int CDBAssetInterface::AddAsset(CDBAssetRec* record)
{
    if (!record)
        return kDBMissingArgument;
    if (IsReadOnly(GetCore()))
        return kDBReadOnly;
    auto* assets = ContentTable<CDBAssetTable>(GetCore(), DBTable::Asset);
    return assets ? assets->AddRecord(*record) : kDBTableNotOpen;
}

int CDBAssetInterface::EditAsset(CDBAssetRec* record)
{
    if (!record)
        return kDBMissingArgument;
    if (IsReadOnly(GetCore()))
        return kDBReadOnly;
    auto* assets = ContentTable<CDBAssetTable>(GetCore(), DBTable::Asset);
    return assets ? assets->EditRecord(*record) : kDBTableNotOpen;
}

// Updates each record by its id and, if addIfMissing is set, adds those that have no row. notFound
// may be null. It is incremented and never reset here, so the caller has to start it at zero, and
// it also counts records that are then added.
int CDBAssetInterface::UpdateAssets(CDBAssetRec* records, int count, int* notFound, bool addIfMissing)
{
    if (!records && count > 0)
        return kDBMissingArgument;
    if (IsReadOnly(GetCore()))
        return kDBReadOnly;
    auto* assets = ContentTable<CDBAssetTable>(GetCore(), DBTable::Asset);
    if (!assets)
        return kDBTableNotOpen;
    // In bulk mode the records' rows and index pages are written once at the end, not once for
    // every row an asset brings or changes (its words, list values, field sets).
    bool columnsOnly = !addIfMissing;
    // The loop stops at the first record that carries field values, leaving columnsOnly false.
    // With three records where only the second has values, it ends after i = 1. When adding is
    // allowed columnsOnly is false from the start and the loop does not run at all.
    for (int i = 0; i < count && columnsOnly; ++i)
        columnsOnly = records[i].GetFieldValues() == nullptr;
    // The lambda captures by reference, so it relies on running inside this call, while the
    // records, assets and notFound are still in scope. Its return value is the code for the whole
    // batch.
    return assets->RunInBulkMode(
        [&] {
            for (int i = 0; i < count; ++i) {
                CDBAssetRec& record = records[i];
                int rc = assets->UpdateRecord(record, false);
                if (rc == kDBNotFound) {
                    if (notFound)
                        ++*notFound;
                    // A record can be added only if it names a folder, a file type and a name. A
                    // missing asset without these is skipped and does not count as a failure, so
                    // the rest of the batch goes on.
                    if (!addIfMissing || record.FOLDER_ID <= 0 || record.FILE_TP_ID <= 0 || record.NAME.empty())
                        continue;
                    // The id that matched no row is cleared before the record is added as a new
                    // asset. record refers to the caller's own array element, so the caller sees
                    // this change.
                    record.ASSET_ID = 0;
                    rc = assets->AddRecord(record);
                }
                // Reached by both the update and the add. The first real failure ends the batch,
                // and later records are not looked at.
                if (rc != kDBSuccess)
                    return rc;
            }
            return kDBSuccess;
        },
        columnsOnly);
}

// Deletes assets one at a time together with their thumbnails, category and keyword joins and list
// values. The first failure ends the call. Assets handled before it are already gone, so a failure
// code does not mean that nothing was deleted.
int CDBAssetInterface::DeleteAsset(const std::int64_t* assetIds, int count)
{
    if (!assetIds && count > 0)
        return kDBMissingArgument;
    if (IsReadOnly(GetCore()))
        return kDBReadOnly;
    CDBTableManager* tables = ContentTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    CDBAssetTable& assets = tables->GetAssetTable();
    auto& categories = static_cast<CDBJoinCategoryAssetTable&>(tables->GetTable(DBTable::JoinCategoryAsset));
    auto& keywords = static_cast<CDBJoinKeywordAssetTable&>(tables->GetTable(DBTable::JoinKeywordAsset));
    auto& lists = static_cast<CDBLookupValueItemTable&>(tables->GetTable(DBTable::LookupValueItem));
    for (int i = 0; i < count; ++i) {
        const std::int64_t id = assetIds[i];
        // Checks that the asset exists before anything belonging to it is removed. An unknown id
        // ends the whole call here, unlike in the reading methods, which skip it.
        int rc = assets.SeekAsset(id);
        if (rc != kDBSuccess)
            return rc;
        // What hangs on the asset goes first: a failure then leaves the asset, never orphans.
        for (CDBThumbTable* thumbs : tables->GetThumbTables()) {
            // A thumbnail table that is not open is passed over, so rows it may hold for this
            // asset are not removed by this call.
            if (!thumbs->IsOpen())
                continue;
            // The thumbnail ids are gathered first and deleted after the scan. Deleting inside the
            // callback would change the index the scan is walking.
            std::vector<std::int64_t> stored;
            // Index keys are passed as double. A double represents whole numbers exactly up to
            // 2^53 (9007199254740992), so ids up to there find precisely their own rows.
            rc = thumbs->ForEachNumberRow("AID_ND_TAG", double(id), [&](bool&) {
                stored.push_back(thumbs->GetInt64("THUMB_ID"));
                return kDBSuccess;
            });
            for (std::size_t t = 0; t < stored.size() && rc == kDBSuccess; ++t)
                rc = thumbs->DeleteRecord(stored[t]);
            if (rc != kDBSuccess)
                return rc;
        }
        // Both join tables are cast to their common base so that one loop can treat them alike.
        for (CDBJoinOwnerAssetTable* joins : {static_cast<CDBJoinOwnerAssetTable*>(&categories),
                                              static_cast<CDBJoinOwnerAssetTable*>(&keywords)}) {
            rc = joins->RemoveAssetJoins(id);
            // kDBNotFound only means that the asset had no joins of this kind, so the deletion
            // carries on.
            if (rc != kDBSuccess && rc != kDBNotFound)
                return rc;
        }
        rc = lists.RemoveAssetValues(id);
        if (rc != kDBSuccess && rc != kDBNotFound)
            return rc;
        // The asset row goes last. Once it has been deleted, the seek at the top of the loop would
        // no longer find the asset, so a repeated call could not reach its leftovers.
        if ((rc = assets.DeleteAssetRecord(id, true)) != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

// Moves the assets one by one and stops at the first failure. Those before it stay in the new
// folder.
int CDBAssetInterface::SetAssetFolder(const CDBIDVector* assetIds, std::int64_t folderId)
{
    if (!assetIds)
        return kDBMissingArgument;
    if (IsReadOnly(GetCore()))
        return kDBReadOnly;
    auto* assets = ContentTable<CDBAssetTable>(GetCore(), DBTable::Asset);
    if (!assets)
        return kDBTableNotOpen;
    for (std::int64_t id : assetIds->Ids()) {
        const int rc = assets->SetAssetFolder(id, folderId);
        if (rc != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

int CDBAssetInterface::GetRatingStatusList(const std::int64_t* assetIds, int count, CDBStatusMap* statuses)
{
    if (!statuses || (!assetIds && count > 0))
        return kDBMissingArgument;
    auto* assets = ContentTable<CDBAssetTable>(GetCore(), DBTable::Asset);
    if (!assets)
        return kDBTableNotOpen;
    // The results are gathered in a local map and then copied over, so ratings already in statuses
    // are replaced while its other entries stay. The copy happens before the code is returned, so
    // on failure the caller may still receive whatever was gathered.
    std::map<int, int> ratings;
    // std::max keeps a negative count from forming a backward range, which would be undefined for
    // the vector constructor. A count of -1 gives an empty list. A null pointer with count 0 is
    // also a valid empty range.
    const int rc = assets->GetRatingStatusList(std::vector<std::int64_t>(assetIds, assetIds + std::max(count, 0)),
                                               ratings);
    for (const auto& [rating, status] : ratings)
        (*statuses)[rating] = status;
    return rc;
}

// Announces a change in all eight bits. It reports success even when there is no connection and so
// nobody to tell.
int CDBAssetInterface::FireUpdateAssetsNotification()
{
    Notify(GetCore(), kAllChangeBits);
    return kDBSuccess;
}

// ---------------------------------------------------------------- queries

int CDBQueryInterface::GetAssetList(const CDBAssetListQuery& query, CDBIDVector* assetIds, CQueryResultQueue* queue)
{
    // The search fills a local list, so a failed search leaves the caller's list and the queue
    // untouched.
    CDBIDVector found;
    const int rc = SearchAssetList(GetCore(), query, found);
    if (rc != kDBSuccess)
        return rc;
    if (assetIds)
        assetIds->Append(found);
    // The queue gets a heap copy of its own, because found dies with this call. The numbers give
    // the posted range, from 0 to the full count. A refused Post is reported as kDBCancelled,
    // though assetIds has been filled by then.
    if (queue && !queue->Post(new CDBIDVector(found), 0, found.GetCount()))
        return kDBCancelled;
    return kDBSuccess;
}

// Finds the assets that hold every word of the text. If the first word is held by assets 1, 2 and
// 3 and the second by 2, 3 and 4, the result is 2 and 3. A text that yields no words gives an
// empty result, not all assets.
int CDBQueryInterface::FullTextSearch(const std::u16string& text, const CDBIDVector& scope, CDBIDVector* assetIds,
                                      CQueryResultQueue* queue)
{
    auto* assets = ContentTable<CDBAssetTable>(GetCore(), DBTable::Asset);
    if (!assets)
        return kDBTableNotOpen;
    std::vector<std::u16string> words;
    CDBAssetTable::CreateFTSWordList(text, words);
    CDBIDVector found;
    for (std::size_t i = 0; i < words.size(); ++i) {
        std::vector<std::int64_t> ids;
        const int rc = assets->FindAssetsByWord(words[i], ids);
        if (rc != kDBSuccess)
            return rc;
        // An asset can come back more than once for one word. Reducing the hits to distinct ids
        // keeps duplicates out of the result, since the first word's list becomes the starting
        // result.
        CDBIDVector holders;
        for (std::int64_t id : ids) {
            if (!holders.Contains(id))
                holders.Add(id);
        }
        // The first word sets the starting list. Intersecting it with the still empty found would
        // leave nothing, whatever the other words match.
        if (i == 0)
            found = holders;
        else
            found.Intersect(holders);
    }
    // An empty scope means no restriction. Without the test, intersecting with an empty list would
    // discard each hit.
    if (scope.GetCount() > 0)
        found.Intersect(scope);
    if (assetIds)
        assetIds->Append(found);
    if (queue && !queue->Post(new CDBIDVector(found), 0, found.GetCount()))
        return kDBCancelled;
    return kDBSuccess;
}

// The output is set to 0 before the lookup, so a caller who ignores the code does not go on with
// an old id.
int CDBQueryInterface::GetAssetID(std::int64_t folderId, const std::u16string& name, std::int64_t* assetId)
{
    if (!assetId)
        return kDBMissingArgument;
    *assetId = 0;
    auto* assets = ContentTable<CDBAssetTable>(GetCore(), DBTable::Asset);
    return assets ? assets->FindAssetByName(folderId, name, *assetId) : kDBTableNotOpen;
}

// Appends to the list without clearing it. Ids found before a failure are still appended, so the
// code has to be checked before the list is taken as complete.
int CDBQueryInterface::GetAssetIDList(std::int64_t folderId, CDBIDVector* assetIds)
{
    if (!assetIds)
        return kDBMissingArgument;
    auto* assets = ContentTable<CDBAssetTable>(GetCore(), DBTable::Asset);
    if (!assets)
        return kDBTableNotOpen;
    CDBAssetCollection found;
    const int rc = assets->GetAssetsByFolder(folderId, false, found);
    for (int i = 0; i < found.GetCount(); ++i)
        assetIds->Add(found.GetAt(i)->ASSET_ID);
    return rc;
}

int CDBQueryInterface::GetBrowseInfo(const std::int64_t* assetIds, int count, CDBAssetBasicCollection* records)
{
    // The same facts as the asset interface's basic records, asked for no extra field.
    return CDBAssetInterface(GetCore()).GetAssetBasicInfo(assetIds, count, nullptr, 0, records);
}

int CDBQueryInterface::GetTaggedAssets(CDBIDVector* assetIds)
{
    if (!assetIds)
        return kDBMissingArgument;
    auto* assets = ContentTable<CDBAssetTable>(GetCore(), DBTable::Asset);
    if (!assets)
        return kDBTableNotOpen;
    // The table hands back whole asset records, of which only the ids are kept. As in
    // GetAssetIDList, whatever was found is appended even if the code reports a failure.
    CDBAssetCollection found;
    const int rc = assets->GetTaggedAssets({}, 0, found);
    for (int i = 0; i < found.GetCount(); ++i)
        assetIds->Add(found.GetAt(i)->ASSET_ID);
    return rc;
}

// Lists the distinct values stored for one field. The field's definition has to be read first,
// because the asset table works from that definition and not from the key. The list is cleared
// before the tables are looked up, so it is empty if they are not open.
int CDBQueryInterface::GetAutoCategoryItems(std::int64_t fieldKey, std::vector<std::u16string>* values)
{
    if (!values)
        return kDBMissingArgument;
    values->clear();
    auto* fields = ContentTable<CDBFieldSetFieldTable>(GetCore(), DBTable::FieldSetField);
    auto* assets = ContentTable<CDBAssetTable>(GetCore(), DBTable::Asset);
    if (!fields || !assets)
        return kDBTableNotOpen;
    CDBFieldSetFieldRec field;
    const int rc = fields->GetFieldByID(fieldKey, field);
    if (rc != kDBSuccess)
        return rc;
    return assets->GetDistinctFieldValues(field, *values);
}

// Counts assets in two passes. The first collects the file types joined to the counted asset type,
// the second walks the assets and checks each against that set. This avoids a join lookup for each
// asset.
int CDBQueryInterface::GetAssetCount(std::int32_t* count)
{
    if (!count)
        return kDBMissingArgument;
    *count = 0;
    CDBTableManager* tables = ContentTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    constexpr std::int64_t kCountedAssetType = 2;
    // A set, because several join rows may name the same file type and because the second pass
    // tests membership once for each live asset.
    std::set<std::int64_t> fileTypes;
    CDBJoinAssetTypeFileTypeTable& joins = tables->GetJoinAssetTypeFileTypeTable();
    int rc = joins.ForEachLiveRow([&] {
        if (joins.GetInt64("ASST_TP_ID") == kCountedAssetType)
            fileTypes.insert(joins.GetInt64("FILE_TP_ID"));
        return kDBSuccess;
    });
    if (rc != kDBSuccess)
        return rc;
    CDBAssetTable& assets = tables->GetAssetTable();
    std::int32_t counted = 0;
    rc = assets.ForEachLiveRow([&] {
        // An asset counts if its file type is in the set and its ZELONLINE is anything but 1. With
        // file types {3, 5}, an asset of type 5 with ZELONLINE 0 counts, while one of type 5 with
        // ZELONLINE 1 or one of type 4 does not.
        if (fileTypes.contains(assets.GetInt64("FILE_TP_ID")) && assets.GetInt("ZELONLINE") != 1)
            ++counted;
        return kDBSuccess;
    });
    *count = counted;
    // The count has been stored by now even if the second scan failed, in which case it covers
    // only the rows seen up to the failure.
    return rc;
}

// ---------------------------------------------------------------- field sets

int CDBFieldSetInterface::GetFieldSetFieldList(CDBFieldSetFieldCollection* fields)
{
    if (!fields)
        return kDBMissingArgument;
    auto* table = ContentTable<CDBFieldSetFieldTable>(GetCore(), DBTable::FieldSetField);
    if (!table)
        return kDBTableNotOpen;
    // The rows are copied into heap records that the collection then owns. Rows read before a
    // failure are still added, and the code is returned after them.
    std::vector<CDBFieldSetFieldRec> rows;
    const int rc = table->GetFieldList(rows);
    for (const CDBFieldSetFieldRec& row : rows)
        AddOwned(*fields, row.FLD_SET_ID, new CDBFieldSetFieldRec(row));
    return rc;
}

int CDBFieldSetInterface::GetFieldSetFieldInfo(std::int64_t fieldId, CDBFieldSetFieldRec* record)
{
    if (!record)
        return kDBMissingArgument;
    auto* table = ContentTable<CDBFieldSetFieldTable>(GetCore(), DBTable::FieldSetField);
    return table ? table->GetFieldByID(fieldId, *record) : kDBTableNotOpen;
}

// Fills two parallel lists: position n in both describes the same field. Rows with (FLD_SET_ID,
// CLIENT_ID) of (7, 30), (8, 0) and (9, 10) give fieldIds 9, 7 and clientIds 10, 30. Both lists
// are appended to, so they should be of equal length on entry.
int CDBFieldSetInterface::GetFieldSetFieldIDsOrderByClientID(CDBIDVector* fieldIds, CDBIDVector* clientIds)
{
    if (!fieldIds || !clientIds)
        return kDBMissingArgument;
    auto* table = ContentTable<CDBFieldSetFieldTable>(GetCore(), DBTable::FieldSetField);
    if (!table)
        return kDBTableNotOpen;
    std::vector<CDBFieldSetFieldRec> rows;
    const int rc = table->GetFieldList(rows);
    // A CLIENT_ID of 0 means that none has been assigned, so such fields are left out.
    std::erase_if(rows, [](const CDBFieldSetFieldRec& row) { return row.CLIENT_ID == 0; });
    // The stable sort keeps fields that share a CLIENT_ID in the order in which the table gave
    // them.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const CDBFieldSetFieldRec& a, const CDBFieldSetFieldRec& b) { return a.CLIENT_ID < b.CLIENT_ID; });
    for (const CDBFieldSetFieldRec& row : rows) {
        fieldIds->Add(row.FLD_SET_ID);
        clientIds->Add(row.CLIENT_ID);
    }
    return rc;
}

int CDBFieldSetInterface::UpdateClientID(CDBFieldSetFieldRec* record, std::int32_t clientId)
{
    if (!record)
        return kDBMissingArgument;
    if (IsReadOnly(GetCore()))
        return kDBReadOnly;
    auto* table = ContentTable<CDBFieldSetFieldTable>(GetCore(), DBTable::FieldSetField);
    if (!table)
        return kDBTableNotOpen;
    // No stamp is passed, so the new client id is written even if the row has changed since the
    // caller read it. Only the one column is set, which leaves other changes to the row alone.
    const int rc = RewriteRow(*table, record->FLD_SET_ID, nullptr, [&] { return table->SetInt("CLIENT_ID", clientId); });
    // The field table keeps a cache of its definitions, and this write goes past it at row level.
    // Without the call, later reads could still return the old client id.
    table->InvalidateCache();
    if (rc == kDBSuccess)
        record->CLIENT_ID = clientId;
    return rc;
}

namespace {

// Translates a stored field definition into the column description that the asset table needs to
// add or remove the matching column. Only an IS_INDEXED of exactly 1 asks for an index.
CDBFieldSetColumnDef ColumnOf(const CDBFieldSetFieldRec& field)
{
    CDBFieldSetColumnDef column;
    column.name = field.COL_NAME;
    column.kind = field.DATA_TYPE;
    column.width = field.SIZE;
    column.decimals = field.DECIMALS;
    column.indexed = field.IS_INDEXED == 1;
    return column;
}

} // namespace

// Adds the field definitions first, then all their columns to the asset table in one call. The
// caller's records are changed: FS_TABL_ID is set to 0, and FLD_SET_ID is read back after each add
// for use in the undo.
int CDBFieldSetInterface::AddFieldSetFields(CDBFieldSetFieldRec* fields, int count)
{
    if (!fields && count > 0)
        return kDBMissingArgument;
    // Adding columns changes the layout of the asset table, so shared write access is not enough
    // here.
    if (GetCore().GetAccessMode() != kDBAccessExclusive)
        return kDBNeedsExclusive;
    CDBTableManager* tables = ContentTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    auto& table = static_cast<CDBFieldSetFieldTable&>(tables->GetTable(DBTable::FieldSetField));
    std::vector<CDBFieldSetColumnDef> columns;
    // Remembers only the definitions added by this call, so that the undo below cannot remove any
    // that existed before.
    std::vector<std::int64_t> added;
    int rc = kDBSuccess;
    for (int i = 0; i < count && rc == kDBSuccess; ++i) {
        fields[i].FS_TABL_ID = 0; // added fields live in the asset row
        if ((rc = table.AddField(fields[i], true)) == kDBSuccess) {
            added.push_back(fields[i].FLD_SET_ID);
            columns.push_back(ColumnOf(fields[i]));
        }
    }
    // Skipped when a definition failed, so the asset table is changed only once all definitions
    // are stored.
    if (rc == kDBSuccess)
        rc = tables->GetAssetTable().AddFieldSetColumns(&columns);
    if (rc != kDBSuccess) {
        // Definitions without their columns would describe nothing: take them back.
        for (std::int64_t id : added)
            table.DeleteRecord(id);
    }
    // Done on success and failure alike, because definition rows may have been added and taken
    // back in either case.
    table.InvalidateCache();
    return rc;
}

int CDBFieldSetInterface::DeleteFieldSetFields(const std::int64_t* fieldIds, int count)
{
    if (!fieldIds && count > 0)
        return kDBMissingArgument;
    if (GetCore().GetAccessMode() != kDBAccessExclusive)
        return kDBNeedsExclusive;
    CDBTableManager* tables = ContentTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    auto& table = static_cast<CDBFieldSetFieldTable&>(tables->GetTable(DBTable::FieldSetField));
    std::vector<CDBFieldSetColumnDef> columns;
    // All fields are checked before anything is removed. An unknown id, or a field that is not in
    // the asset row or whose column name does not begin with COL, refuses the whole call with the
    // catalogue unchanged.
    for (int i = 0; i < count; ++i) {
        CDBFieldSetFieldRec field;
        const int rc = table.GetFieldByID(fieldIds[i], field);
        if (rc != kDBSuccess)
            return rc;
        // The catalogue's own fields stay: only fields added to the asset row can go.
        if (field.FS_TABL_ID != 0 || field.COL_NAME.rfind("COL", 0) != 0)
            return kDBMissingArgument;
        columns.push_back(ColumnOf(field));
    }
    // The columns go first and the definitions after. If the columns cannot be removed, the loop
    // below does not run and the definitions still describe them.
    int rc = tables->GetAssetTable().RemoveFieldSetColumns(&columns);
    for (int i = 0; i < count && rc == kDBSuccess; ++i)
        rc = table.DeleteRecord(fieldIds[i]);
    table.InvalidateCache();
    return rc;
}

// ---------------------------------------------------------------- folders and roots

int CDBFolderInterface::GetFolderRootRec(std::int64_t rootId, CDBFolderRootRec* record)
{
    if (!record)
        return kDBMissingArgument;
    auto* roots = ContentTable<CDBFolderRootTable>(GetCore(), DBTable::FolderRoot);
    if (!roots)
        return kDBTableNotOpen;
    // GetRecord takes the wanted id from the record itself. The same pattern serves for folders
    // through FOLDER_ID.
    record->FOLD_RT_ID = rootId;
    return roots->GetRecord(*record);
}

namespace {

// Shared by the full and the local-only listing. The type is compared exactly, so a root counts as
// local only if its ROOT_TYPE is "Local" with this capitalisation. Roots read before a failure are
// still added to the list.
int FillRootList(CDBFolderRootTable& table, CDBFolderRootCollection& list, bool localOnly)
{
    std::vector<CDBFolderRootRec> rows;
    const int rc = table.GetFolderRootList(rows, false);
    for (const CDBFolderRootRec& row : rows) {
        if (!localOnly || row.ROOT_TYPE == u"Local")
            AddOwned<CDBFolderRootRec>(list, row.FOLD_RT_ID, new CDBFolderRootRec(row));
    }
    return rc;
}

} // namespace

int CDBFolderInterface::GetFolderRootList(CDBFolderRootCollection* roots)
{
    if (!roots)
        return kDBMissingArgument;
    auto* table = ContentTable<CDBFolderRootTable>(GetCore(), DBTable::FolderRoot);
    return table ? FillRootList(*table, *roots, false) : kDBTableNotOpen;
}

int CDBFolderInterface::GetLocalFolderRootRecs(CDBFolderRootCollection* roots)
{
    if (!roots)
        return kDBMissingArgument;
    auto* table = ContentTable<CDBFolderRootTable>(GetCore(), DBTable::FolderRoot);
    return table ? FillRootList(*table, *roots, true) : kDBTableNotOpen;
}

// Looks up a root by path in two steps, the id first and then the record. The record is left alone
// if no root matches.
int CDBFolderInterface::GetFolderRootByDBPath(const std::u16string& path, CDBFolderRootRec* record)
{
    if (!record)
        return kDBMissingArgument;
    auto* table = ContentTable<CDBFolderRootTable>(GetCore(), DBTable::FolderRoot);
    if (!table)
        return kDBTableNotOpen;
    std::int64_t id = 0;
    const int rc = table->FindRootByDBPath(path, id);
    if (rc != kDBSuccess)
        return rc;
    // The lookup can succeed and still leave the id at 0, which means no match. It is turned into
    // kDBNotFound here, so callers have a single code to test.
    if (id == 0)
        return kDBNotFound;
    record->FOLD_RT_ID = id;
    return table->GetRecord(*record);
}

int CDBFolderInterface::AddFolderRoot(CDBFolderRootRec* record)
{
    if (!record)
        return kDBMissingArgument;
    if (IsReadOnly(GetCore()))
        return kDBReadOnly;
    CDBTableManager* tables = ContentTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    // The table method reports a folder id through this argument. It is not passed on to the
    // caller, who can get at the folder through GetFolderID.
    std::int64_t top = 0;
    return static_cast<CDBFolderRootTable&>(tables->GetTable(DBTable::FolderRoot))
        .AddFolderRoot(&static_cast<CDBFolderTable&>(tables->GetTable(DBTable::Folder)), record, &top);
}

int CDBFolderInterface::EditFolderRoot(CDBFolderRootRec* record)
{
    if (!record)
        return kDBMissingArgument;
    if (IsReadOnly(GetCore()))
        return kDBReadOnly;
    auto* table = ContentTable<CDBFolderRootTable>(GetCore(), DBTable::FolderRoot);
    return table ? table->EditRecord(*record) : kDBTableNotOpen;
}

// Deletes a root only if its top folder has no child folders. The top folder is removed before the
// root, so a failure in between leaves the root in place and the call can be repeated.
int CDBFolderInterface::DeleteFolderRoot(std::int64_t rootId)
{
    if (IsReadOnly(GetCore()))
        return kDBReadOnly;
    CDBTableManager* tables = ContentTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    auto& roots = static_cast<CDBFolderRootTable&>(tables->GetTable(DBTable::FolderRoot));
    auto& folders = static_cast<CDBFolderTable&>(tables->GetTable(DBTable::Folder));
    // Reports an unknown root before the folder table is consulted.
    int rc = SeekRowByID(roots, rootId);
    if (rc != kDBSuccess)
        return rc;
    std::int64_t top = 0;
    if ((rc = folders.GetRootFolderID(rootId, top)) != kDBSuccess)
        return rc;
    // A root without a top folder gives 0 here. There is nothing to check or remove then, and only
    // the root row is deleted.
    if (top != 0) {
        bool has = false;
        if ((rc = folders.HasChildren(top, has)) != kDBSuccess)
            return rc;
        if (has)
            return kDBHasChildren;
        if ((rc = folders.DeleteFolder(top, false)) != kDBSuccess)
            return rc;
    }
    return roots.DeleteRecord(rootId);
}

// Finds a folder from its root and path. The output is 0 after each failure past the null check,
// and a lookup that succeeds with id 0 is reported as kDBNotFound.
int CDBFolderInterface::GetFolderID(std::int64_t rootId, const std::u16string& path, std::int64_t* folderId)
{
    if (!folderId)
        return kDBMissingArgument;
    *folderId = 0;
    auto* folders = ContentTable<CDBFolderTable>(GetCore(), DBTable::Folder);
    if (!folders)
        return kDBTableNotOpen;
    // The lookup call needs somewhere to report whether it created a folder. Nothing here reads
    // the answer.
    bool created = false;
    std::int64_t id = 0;
    const int rc = folders->GetFolderIDByPath(rootId, path, false, false, created, id, nullptr);
    if (rc != kDBSuccess)
        return rc;
    if (id == 0)
        return kDBNotFound;
    *folderId = id;
    return kDBSuccess;
}

int CDBFolderInterface::GetFolderInfo(std::int64_t folderId, CDBFolderRec* record)
{
    if (!record)
        return kDBMissingArgument;
    auto* folders = ContentTable<CDBFolderTable>(GetCore(), DBTable::Folder);
    if (!folders)
        return kDBTableNotOpen;
    record->FOLDER_ID = folderId;
    return folders->GetFolder(*record);
}

int CDBFolderInterface::GetVaultrineFolderRoot(const std::u16string& name, CDBFolderRootRec* record)
{
    if (!record)
        return kDBMissingArgument;
    auto* roots = ContentTable<CDBFolderRootTable>(GetCore(), DBTable::FolderRoot);
    return roots ? roots->GetVaultrineRootByName(name, *record) : kDBTableNotOpen;
}

// Works like the overload above, but takes the full path in place of a root id and a path.
int CDBFolderInterface::GetFolderID(const std::u16string& fullPath, std::int64_t* folderId)
{
    if (!folderId)
        return kDBMissingArgument;
    *folderId = 0;
    auto* folders = ContentTable<CDBFolderTable>(GetCore(), DBTable::Folder);
    if (!folders)
        return kDBTableNotOpen;
    bool created = false;
    std::int64_t id = 0;
    const int rc = folders->GetFolderIDByFullPath(fullPath, false, false, created, id, nullptr);
    if (rc != kDBSuccess)
        return rc;
    if (id == 0)
        return kDBNotFound;
    *folderId = id;
    return kDBSuccess;
}

int CDBFolderInterface::GetFolderPath(std::int64_t folderId, std::u16string* path)
{
    if (!path)
        return kDBMissingArgument;
    // Cleared before the lookup, so the caller does not keep an old path when the tables are not
    // open.
    path->clear();
    auto* folders = ContentTable<CDBFolderTable>(GetCore(), DBTable::Folder);
    return folders ? folders->GetFolderPath(folderId, *path) : kDBTableNotOpen;
}

// Adds a folder below an existing parent. The parent must be found and must not already have a
// child of that name, so a folder with PRNT_ID 0 is accepted only if a folder with id 0 can be
// read.
int CDBFolderInterface::AddFolder(CDBFolderRec* record)
{
    if (!record)
        return kDBMissingArgument;
    if (IsReadOnly(GetCore()))
        return kDBReadOnly;
    CDBTableManager* tables = ContentTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    auto& folders = static_cast<CDBFolderTable&>(tables->GetTable(DBTable::Folder));
    CDBFolderRec parent;
    parent.FOLDER_ID = record->PRNT_ID;
    int rc = folders.GetFolder(parent);
    if (rc != kDBSuccess)
        return rc;
    // FindChild reports success with 0 when the name is free. Only a non-zero id means that the
    // name is taken.
    std::int64_t existing = 0;
    if ((rc = folders.FindChild(parent.FOLDER_ID, record->NAME, existing)) != kDBSuccess)
        return rc;
    if (existing != 0)
        return kDBDuplicate;
    // The root is taken from the parent and replaces whatever the caller put in the record.
    // Otherwise a folder could claim a different root from the one its parent belongs to.
    record->FOLD_RT_ID = parent.FOLD_RT_ID;
    // The asset table is passed along because a folder also has a pseudo-asset in its parent.
    // DeleteFolder removes that entry again.
    return folders.AddFolderWithAsset(&tables->GetAssetTable(), parent.FOLDER_ID, *record);
}

int CDBFolderInterface::EditFolder(CDBFolderRec* record)
{
    if (!record)
        return kDBMissingArgument;
    if (IsReadOnly(GetCore()))
        return kDBReadOnly;
    auto* folders = ContentTable<CDBFolderTable>(GetCore(), DBTable::Folder);
    return folders ? folders->EditFolder(*record) : kDBTableNotOpen;
}

// Deletes a folder without child folders, together with its assets. A folder with children is
// refused before anything has been changed.
int CDBFolderInterface::DeleteFolder(std::int64_t folderId)
{
    if (IsReadOnly(GetCore()))
        return kDBReadOnly;
    CDBTableManager* tables = ContentTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    auto& folders = static_cast<CDBFolderTable&>(tables->GetTable(DBTable::Folder));
    CDBAssetTable& assets = tables->GetAssetTable();
    // The record is read up front because its parent id and name are needed for finding the
    // pseudo-asset, and by then the folder row is gone.
    CDBFolderRec folder;
    folder.FOLDER_ID = folderId;
    int rc = folders.GetFolder(folder);
    if (rc != kDBSuccess)
        return rc;
    bool has = false;
    if ((rc = folders.HasChildren(folderId, has)) != kDBSuccess)
        return rc;
    if (has)
        return kDBHasChildren;
    // The folder's assets, then the folder, then its pseudo-asset in the parent.
    if ((rc = assets.RemoveFolderContents(folderId, false, true)) != kDBSuccess)
        return rc;
    if ((rc = folders.DeleteFolder(folderId, false)) != kDBSuccess)
        return rc;
    std::int64_t pseudo = 0;
    // A folder with PRNT_ID 0 has no parent to hold a pseudo-asset. A failed lookup is not
    // reported either: the folder itself is already deleted, and rc still holds that success.
    if (folder.PRNT_ID != 0 && assets.FindAssetByName(folder.PRNT_ID, folder.NAME, pseudo) == kDBSuccess) {
        bool isPseudo = false;
        // An ordinary asset in the parent may bear the same name as the folder. The test keeps it
        // from being deleted in place of the pseudo-asset.
        if (assets.IsPseudoAsset(pseudo, isPseudo) == kDBSuccess && isPseudo)
            rc = assets.DeleteAssetRecord(pseudo, true);
    }
    return rc;
}

namespace {

// Copies the rows into records owned by the collection. It returns success in each case so that
// the two callers can use it directly as their result.
int FillFolders(const std::vector<CDBFolderRec>& rows, CDBFolderCollection& folders)
{
    for (const CDBFolderRec& row : rows)
        AddOwned(folders, row.FOLDER_ID, new CDBFolderRec(row));
    return kDBSuccess;
}

} // namespace

int CDBFolderInterface::GetFolderTree(std::int64_t folderId, CDBFolderCollection* folders)
{
    if (!folders)
        return kDBMissingArgument;
    auto* table = ContentTable<CDBFolderTable>(GetCore(), DBTable::Folder);
    if (!table)
        return kDBTableNotOpen;
    std::vector<CDBFolderRec> rows;
    const int rc = table->GetFolderTree(folderId, rows);
    // The collection is filled only after a complete read, so a failure adds nothing to it.
    return rc == kDBSuccess ? FillFolders(rows, *folders) : rc;
}

int CDBFolderInterface::GetChildList(std::int64_t folderId, CDBFolderCollection* folders)
{
    if (!folders)
        return kDBMissingArgument;
    auto* table = ContentTable<CDBFolderTable>(GetCore(), DBTable::Folder);
    if (!table)
        return kDBTableNotOpen;
    std::vector<CDBFolderRec> rows;
    const int rc = table->GetChildList(folderId, rows);
    return rc == kDBSuccess ? FillFolders(rows, *folders) : rc;
}

int CDBFolderInterface::MoveFolderTree(std::int64_t folderId, std::int64_t newParentId)
{
    if (IsReadOnly(GetCore()))
        return kDBReadOnly;
    auto* folders = ContentTable<CDBFolderTable>(GetCore(), DBTable::Folder);
    if (!folders)
        return kDBTableNotOpen;
    // Collected only to check the target: a folder must not be moved below itself.
    std::vector<std::int64_t> subtree;
    int rc = folders->CollectSubtree(folderId, subtree);
    if (rc != kDBSuccess)
        return rc;
    // If folder 5 contains 6 and 6 contains 7, moving 5 below 5, 6 or 7 is refused. Allowing it
    // would cut the branch off from its root and close it into a ring.
    if (folderId == newParentId || std::find(subtree.begin(), subtree.end(), newParentId) != subtree.end())
        return kDBMissingArgument;
    CDBFolderRec parent;
    parent.FOLDER_ID = newParentId;
    if ((rc = folders->GetFolder(parent)) != kDBSuccess)
        return rc;
    // The new parent's root id goes along with the move, as the parent may belong to a different
    // root from the folder.
    return folders->MoveFolderTree(folderId, parent.FOLD_RT_ID, newParentId);
}

int CDBFolderInterface::SetFolderExclusionState(std::int64_t folderId, std::int32_t excluded)
{
    if (IsReadOnly(GetCore()))
        return kDBReadOnly;
    auto* folders = ContentTable<CDBFolderTable>(GetCore(), DBTable::Folder);
    if (!folders)
        return kDBTableNotOpen;
    // The whole folder is read before one value is changed, because EditFolder receives a full
    // record. Sending only the id and the flag would hand it empty values for the rest.
    CDBFolderRec folder;
    folder.FOLDER_ID = folderId;
    const int rc = folders->GetFolder(folder);
    if (rc != kDBSuccess)
        return rc;
    // Any non-zero argument is stored as 1 and zero is stored as -1, so 5 becomes 1. The column
    // therefore does not hold the caller's number.
    folder.IS_EXCLUDE = excluded ? 1 : -1;
    return folders->EditFolder(folder);
}

// ---------------------------------------------------------------- categories and keywords

struct CDBTreeItemInterface::TreeTables {
    // Both pointers stay null while the catalogue is closed, so each user has to test the one it
    // needs before following it.
    CDBDeclaredTable* items = nullptr;
    CDBJoinOwnerAssetTable* joins = nullptr;
    // The id column of the item table.
    const char* idField = "";
    // Name of the index on the join table that is keyed by the item id.
    const char* ownerTag = "";
    // Bits announced after a change. AddJoins also tells a category from a keyword by this value.
    std::uint32_t changeBits = 0;
};

bool CDBTreeItemInterface::ReadOnly() const
{
    return IsReadOnly(GetCore());
}

// Appends the ids of the direct children. Parent 0 gives the top-level items, since these are
// stored with a parent of 0.
int CDBTreeItemInterface::CollectChildren(std::int64_t parentId, std::vector<std::int64_t>& ids)
{
    TreeTables tables = Tables();
    if (!tables.items)
        return kDBTableNotOpen;
    return tables.items->ForEachNumberRow("PRID_TAG", double(parentId), [&](bool&) {
        ids.push_back(tables.items->GetInt64(tables.idField));
        return kDBSuccess;
    });
}

// Appends all items below id, but not id itself. The vector serves as result and work queue at
// once: if 1 has children 2 and 3, and 2 has child 4, the list grows from 2, 3 to 2, 3, 4.
int CDBTreeItemInterface::CollectSubtree(std::int64_t id, std::vector<std::int64_t>& ids)
{
    // Breadth first: parents always come before their children.
    std::size_t first = ids.size();
    int rc = CollectChildren(id, ids);
    // Starts at first, so ids that the caller already had in the vector are not expanded. An index
    // is used because CollectChildren appends while the loop runs, and a reallocation would
    // invalidate iterators.
    for (std::size_t i = first; i < ids.size() && rc == kDBSuccess; ++i)
        rc = CollectChildren(ids[i], ids);
    return rc;
}

// Appends the assets joined to this one item. Assets joined only to its children are not included.
int CDBTreeItemInterface::JoinedAssets(std::int64_t itemId, CDBIDVector& assetIds)
{
    TreeTables tables = Tables();
    if (!tables.joins)
        return kDBTableNotOpen;
    return tables.joins->ForEachNumberRow(tables.ownerTag, double(itemId), [&](bool&) {
        assetIds.Add(tables.joins->GetInt64("ASSET_ID"));
        return kDBSuccess;
    });
}

// Removes the joins between one item and the given assets. A null assetIds means all assets of the
// item, whatever count says, so callers that mean "none" must pass a non-null pointer with count
// 0.
int CDBTreeItemInterface::RemoveJoins(const std::int64_t* assetIds, int count, std::int64_t itemId)
{
    TreeTables tables = Tables();
    if (!tables.joins)
        return kDBTableNotOpen;
    // Holds the ids of matching join rows until the scan is over, so that rows are not deleted
    // from under it.
    std::vector<std::int64_t> rows;
    int rc = tables.joins->ForEachNumberRow(tables.ownerTag, double(itemId), [&](bool&) {
        const std::int64_t asset = tables.joins->GetInt64("ASSET_ID");
        if (!assetIds || std::find(assetIds, assetIds + count, asset) != assetIds + count)
            rows.push_back(tables.joins->GetInt64("ID"));
        return kDBSuccess;
    });
    for (std::size_t i = 0; i < rows.size() && rc == kDBSuccess; ++i)
        rc = tables.joins->DeleteRecord(rows[i]);
    return rc;
}

int CDBTreeItemInterface::AddJoins(const std::int64_t* assetIds, int count, std::int64_t itemId)
{
    TreeTables tables = Tables();
    if (!tables.joins)
        return kDBTableNotOpen;
    for (int i = 0; i < count; ++i) {
        int rc = kDBSuccess;
        // The two join tables take different calls for adding, so the kind has to be known here.
        // The casts are valid as long as each Tables() pairs its join table with its own change
        // bits.
        if (tables.changeBits == kCategoryChangeBits) {
            CDBJoinCategoryAssetRec join;
            join.CAT_ID = itemId;
            join.ASSET_ID = assetIds[i];
            rc = static_cast<CDBJoinCategoryAssetTable*>(tables.joins)->AddRecord(join, false);
        } else {
            rc = static_cast<CDBJoinKeywordAssetTable*>(tables.joins)->AddJoins(itemId, {assetIds[i]});
        }
        // Already assigned is what the caller wants.
        if (rc != kDBSuccess && rc != kDBDuplicate)
            return rc;
    }
    return kDBSuccess;
}

// Deletes an item with everything below it. If there are children and force is not set, the call
// is refused with nothing changed. Joins are removed along with the items, but the assets stay.
int CDBTreeItemInterface::DeleteItem(std::int64_t id, bool force)
{
    TreeTables tables = Tables();
    if (!tables.items)
        return kDBTableNotOpen;
    int rc = SeekRowByID(*tables.items, id);
    if (rc != kDBSuccess)
        return rc;
    std::vector<std::int64_t> subtree;
    if ((rc = CollectSubtree(id, subtree)) != kDBSuccess)
        return rc;
    if (!subtree.empty() && !force)
        return kDBHasChildren;
    // Puts the item in front of its descendants, which are in parent-first order. Read backwards,
    // the list 1, 2, 3, 4 with 4 below 2 gives 4, 3, 2, 1, so each item goes after its children.
    subtree.insert(subtree.begin(), id);
    // Children first, so a failure leaves no item without its parent.
    for (auto it = subtree.rbegin(); it != subtree.rend() && rc == kDBSuccess; ++it) {
        // The null pointer asks for all joins of the item. They go before the item row, so no join
        // is left pointing to a deleted item.
        rc = RemoveJoins(nullptr, 0, *it);
        if (rc == kDBSuccess)
            rc = tables.items->DeleteRecord(*it);
    }
    // Sent once for the whole branch, and only if all of it was deleted.
    if (rc == kDBSuccess)
        Notify(GetCore(), tables.changeBits);
    return rc;
}

// Puts an item, with everything below it, under a new parent. Only the item's own PRNT_ID is
// rewritten, since its descendants refer to their direct parents.
int CDBTreeItemInterface::MoveItem(std::int64_t id, std::int64_t newParentId)
{
    TreeTables tables = Tables();
    if (!tables.items)
        return kDBTableNotOpen;
    std::vector<std::int64_t> subtree;
    int rc = CollectSubtree(id, subtree);
    if (rc != kDBSuccess)
        return rc;
    // The new parent must be neither the item itself nor one of its descendants, as the item would
    // then become its own ancestor.
    if (id == newParentId || std::find(subtree.begin(), subtree.end(), newParentId) != subtree.end())
        return kDBMissingArgument;
    // Parent 0 stands for the top level and has no row to look for. Any other parent must exist.
    if (newParentId != 0 && (rc = SeekRowByID(*tables.items, newParentId)) != kDBSuccess)
        return rc;
    rc = RewriteRow(*tables.items, id, nullptr, [&] { return tables.items->SetInt64("PRNT_ID", newParentId); });
    if (rc == kDBSuccess)
        Notify(GetCore(), tables.changeBits);
    return rc;
}

int CDBTreeItemInterface::StatusList(const std::int64_t* assetIds, int count, CDBStatusMap* statuses)
{
    if (!statuses || (!assetIds && count > 0))
        return kDBMissingArgument;
    TreeTables tables = Tables();
    if (!tables.joins)
        return kDBTableNotOpen;
    // Maps each item to the number of the given assets it is joined to.
    std::map<std::int64_t, int> holders;
    if (const int rc = tables.joins->CountAssetsPerOwner(assetIds, count, holders); rc != kDBSuccess)
        return rc;
    // 2 means that all the given assets have the item, 1 that only some do. With three assets, an
    // item held by 3 gets 2 and one held by 1 gets 1. Items missing from holders get no entry, so
    // absence has to be read as none.
    for (const auto& [item, held] : holders)
        (*statuses)[item] = held == count ? 2 : 1;
    return kDBSuccess;
}

// Moves the assets and children of one item to another and then deletes the first. The steps are
// ordered so that the source goes only after everything it held has been taken over. A failure in
// between returns at once and leaves the finished steps in place.
int CDBTreeItemInterface::MergeItems(std::int64_t sourceId, std::int64_t targetId)
{
    if (sourceId == targetId)
        return kDBMissingArgument;
    TreeTables tables = Tables();
    if (!tables.items)
        return kDBTableNotOpen;
    // The target is checked before any join is written, so that assets are not joined to an item
    // that does not exist.
    int rc = SeekRowByID(*tables.items, targetId);
    if (rc != kDBSuccess)
        return rc;
    CDBIDVector assets;
    if ((rc = JoinedAssets(sourceId, assets)) != kDBSuccess)
        return rc;
    // An asset that is joined to both items causes no failure here, because AddJoins accepts
    // kDBDuplicate.
    if ((rc = AddJoins(assets.Ids().data(), assets.GetCount(), targetId)) != kDBSuccess)
        return rc;
    // The source's children move to the target before the source goes.
    std::vector<std::int64_t> children;
    if ((rc = CollectChildren(sourceId, children)) != kDBSuccess)
        return rc;
    for (std::size_t i = 0; i < children.size() && rc == kDBSuccess; ++i)
        rc = MoveItem(children[i], targetId);
    // force is false on purpose of order: the children have been moved by now, and should one
    // remain, DeleteItem refuses with kDBHasChildren and does not delete it too. DeleteItem also
    // clears the source's own joins.
    return rc == kDBSuccess ? DeleteItem(sourceId, false) : rc;
}

namespace {

// Copies the current row, so the table must already stand on the category. ReadItem sees to that.
void ReadCategory(CDBTableBase& table, CDBCategoryRec& record)
{
    record.CAT_ID = table.GetInt64("CAT_ID");
    record.CAT_ROOTID = table.GetInt64("CAT_ROOTID");
    record.PRNT_ID = table.GetInt64("PRNT_ID");
    record.NAME = table.GetString("NAME");
    record.ATTRS = table.GetInt("ATTRIBS");
    // The stamp is kept in the record because EditCategory later compares it with the row, to
    // notice a change made since this read.
    FILETIME stamp{};
    table.GetDateTime(nullptr, stamp);
    record.TS = CDBTimestamp(stamp);
}

// The keyword counterpart of ReadCategory. Keywords have no root column, and the ATTRIBS column
// goes into FLAGS.
void ReadKeyword(CDBTableBase& table, CDBKeywordRec& record)
{
    record.KW_ID = table.GetInt64("KW_ID");
    record.PRNT_ID = table.GetInt64("PRNT_ID");
    record.NAME = table.GetString("NAME");
    record.FLAGS = table.GetInt("ATTRIBS");
    FILETIME stamp{};
    table.GetDateTime(nullptr, stamp);
    record.TS = CDBTimestamp(stamp);
}

/// 1016 when a live child of parent already has the name.
int CheckSiblingName(CDBDeclaredTable& table, std::int64_t parentId, const std::u16string& name, std::int64_t self)
{
    // Names are compared exactly, so "Sky" and "sky" may stand side by side. self is the item
    // being edited, which may keep its own name; new items pass 0. If the scan fails, its code is
    // returned and not kDBDuplicate.
    bool taken = false;
    const int rc = table.ForEachNumberRow("PRID_TAG", double(parentId), [&](bool& stop) {
        if (table.GetString("NAME") == name && table.GetInt64(table.Schema().idField) != self)
            taken = stop = true;
        return kDBSuccess;
    });
    return rc == kDBSuccess && taken ? kDBDuplicate : rc;
}

} // namespace

// Calls read only after the seek has succeeded, while the table still stands on the row. read must
// copy what it needs, because the next call on the table may move it.
int CDBTreeItemInterface::ReadItem(std::int64_t id, const std::function<void(CDBTableBase&)>& read)
{
    TreeTables tables = Tables();
    if (!tables.items)
        return kDBTableNotOpen;
    const int rc = SeekRowByID(*tables.items, id);
    if (rc == kDBSuccess)
        read(*tables.items);
    return rc;
}

// Rewrites the name and attributes of an item, but not its place in the tree. The parent id serves
// only for the check of sibling names, so callers must pass the stored parent.
int CDBTreeItemInterface::EditItem(std::int64_t id, std::int64_t parentId, const std::u16string& name,
                                   std::int32_t attributes, const CDBTimestamp& stamp)
{
    TreeTables tables = Tables();
    if (!tables.items)
        return kDBTableNotOpen;
    int rc = CheckSiblingName(*tables.items, parentId, name, id);
    if (rc != kDBSuccess)
        return rc;
    const FILETIME time = stamp.ToFileTime();
    // Passing the stamp makes the edit conditional: if the row was written after the caller read
    // it, nothing is stored and kDBRowChanged comes back.
    rc = RewriteRow(*tables.items, id, &time, [&] {
        const int set = tables.items->SetText("NAME", name);
        return set == kDBSuccess ? tables.items->SetInt("ATTRIBS", attributes) : set;
    });
    if (rc == kDBSuccess)
        Notify(GetCore(), tables.changeBits);
    return rc;
}

// Reads a record for each id through the given function and adds it to the collection. Working
// from ids keeps the reads apart from the index scan that produced them.
template <class Record>
int CDBTreeItemInterface::FillRecords(const std::vector<std::int64_t>& ids, CollectionClass<Record>& records,
                                      int (*info)(CDBTreeItemInterface&, std::int64_t, Record*))
{
    int rc = kDBSuccess;
    for (std::size_t i = 0; i < ids.size() && rc == kDBSuccess; ++i) {
        auto* record = new Record;
        rc = info(*this, ids[i], record);
        // Runs even if info failed, since record is a plain pointer and AddOwned is what takes
        // charge of it. The last record in the collection may therefore be one that was not
        // filled, which the returned code tells.
        AddOwned(records, ids[i], record);
    }
    return rc;
}

namespace {
// FillRecords knows only the shared base, so this adapter casts back. That holds because only
// CDBCategoryInterface passes it, always with itself as the object.
int CategoryInfo(CDBTreeItemInterface& self, std::int64_t id, CDBCategoryRec* record)
{
    return static_cast<CDBCategoryInterface&>(self).GetCategoryInfo(id, record);
}
// The same adapter for keywords, passed only by CDBKeywordInterface.
int KeywordInfo(CDBTreeItemInterface& self, std::int64_t id, CDBKeywordRec* record)
{
    return static_cast<CDBKeywordInterface&>(self).GetKeywordInfo(id, record);
}
} // namespace

CDBTreeItemInterface::TreeTables CDBCategoryInterface::Tables()
{
    TreeTables tables;
    if (CDBTableManager* manager = ContentTablesOf(GetCore())) {
        tables.items = static_cast<CDBDeclaredTable*>(&manager->GetTable(DBTable::Category));
        tables.joins = static_cast<CDBJoinOwnerAssetTable*>(&manager->GetTable(DBTable::JoinCategoryAsset));
    }
    // The names and bits are set even without a connection. Only the null pointers show that the
    // tables cannot be used.
    tables.idField = "CAT_ID";
    tables.ownerTag = "CAT_ID_TAG";
    tables.changeBits = kCategoryChangeBits;
    return tables;
}

CDBTreeItemInterface::TreeTables CDBKeywordInterface::Tables()
{
    TreeTables tables;
    if (CDBTableManager* manager = ContentTablesOf(GetCore())) {
        tables.items = static_cast<CDBDeclaredTable*>(&manager->GetTable(DBTable::Keyword));
        tables.joins = static_cast<CDBJoinOwnerAssetTable*>(&manager->GetTable(DBTable::JoinKeywordAsset));
    }
    tables.idField = "KW_ID";
    tables.ownerTag = "KEY_ID_TAG";
    tables.changeBits = kKeywordChangeBits;
    return tables;
}

int CDBCategoryInterface::GetCategoryRootList(CDBCategoryRootCollection* roots)
{
    if (!roots)
        return kDBMissingArgument;
    auto* table = ContentTable<CDBDeclaredTable>(GetCore(), DBTable::CategoryRoot);
    if (!table)
        return kDBTableNotOpen;
    // Each record is filled inside the scan, which works because only the current row of this same
    // table is read.
    return table->ForEachLiveRow([&] {
        auto* root = new CDBCategoryRootRec;
        root->CAT_ROOTID = table->GetInt64("CAT_ROOTID");
        root->NAME = table->GetString("NAME");
        root->ICON_ID = table->GetInt("ICON_ID");
        table->GetDateTime(nullptr, root->TS);
        AddOwned(*roots, root->CAT_ROOTID, root);
        return kDBSuccess;
    });
}

// Adds a root together with its top category of the same name. Top categories all share parent 0,
// so a name already used by another top category is refused with kDBDuplicate, and the new root is
// taken back.
int CDBCategoryInterface::AddCategoryRoot(CDBCategoryRootRec* record, std::int64_t* categoryId)
{
    if (!record)
        return kDBMissingArgument;
    if (ReadOnly())
        return kDBReadOnly;
    auto* roots = ContentTable<CDBDeclaredTable>(GetCore(), DBTable::CategoryRoot);
    TreeTables tables = Tables();
    if (!roots || !tables.items)
        return kDBTableNotOpen;
    int rc = roots->AppendRow(
        [&] {
            const int set = roots->SetText("NAME", record->NAME);
            return set == kDBSuccess ? roots->SetInt("ICON_ID", record->ICON_ID) : set;
        },
        &record->CAT_ROOTID);
    if (rc != kDBSuccess)
        return rc;
    // The stamp is taken right after the append, while the table stands on the new row, so that
    // the record can be passed to EditCategoryRoot without another read.
    roots->GetDateTime(nullptr, record->TS);
    CDBCategoryRec top;
    top.NAME = record->NAME;
    // The root row has to exist first because the category stores its id. If the category fails,
    // the root is deleted again, so that no root remains without a top category.
    if ((rc = AddCategory(0, record->CAT_ROOTID, &top)) != kDBSuccess) {
        roots->DeleteRecord(record->CAT_ROOTID);
        return rc;
    }
    if (categoryId)
        *categoryId = top.CAT_ID;
    return kDBSuccess;
}

int CDBCategoryInterface::EditCategoryRoot(CDBCategoryRootRec* record)
{
    if (!record)
        return kDBMissingArgument;
    if (ReadOnly())
        return kDBReadOnly;
    auto* roots = ContentTable<CDBDeclaredTable>(GetCore(), DBTable::CategoryRoot);
    if (!roots)
        return kDBTableNotOpen;
    // The caller's stamp must match the stored one. After a successful write the new stamp is
    // copied back, as the old one would make the next edit fail with kDBRowChanged.
    const int rc = RewriteRow(*roots, record->CAT_ROOTID, &record->TS, [&] {
        const int set = roots->SetText("NAME", record->NAME);
        return set == kDBSuccess ? roots->SetInt("ICON_ID", record->ICON_ID) : set;
    });
    if (rc == kDBSuccess)
        roots->GetDateTime(nullptr, record->TS);
    return rc;
}

int CDBCategoryInterface::DeleteCategoryRoot(std::int64_t rootId)
{
    if (ReadOnly())
        return kDBReadOnly;
    auto* roots = ContentTable<CDBDeclaredTable>(GetCore(), DBTable::CategoryRoot);
    if (!roots)
        return kDBTableNotOpen;
    int rc = SeekRowByID(*roots, rootId);
    if (rc != kDBSuccess)
        return rc;
    std::int64_t top = 0;
    // Deletes the whole branch with force, so no question is asked about children. A root without
    // a top category gives kDBNotFound, which is accepted below, and the root row goes last.
    if ((rc = GetCategoryIDByRootID(rootId, &top)) == kDBSuccess && top != 0)
        rc = DeleteItem(top, true);
    if (rc != kDBSuccess && rc != kDBNotFound)
        return rc;
    return roots->DeleteRecord(rootId);
}

// Finds the top category of a root by looking through the items with parent 0 and comparing their
// root id. There is no output other than 0 unless a match was found, and a scan without one is
// reported as kDBNotFound.
int CDBCategoryInterface::GetCategoryIDByRootID(std::int64_t rootId, std::int64_t* categoryId)
{
    if (!categoryId)
        return kDBMissingArgument;
    *categoryId = 0;
    TreeTables tables = Tables();
    if (!tables.items)
        return kDBTableNotOpen;
    const int rc = tables.items->ForEachNumberRow("PRID_TAG", 0.0, [&](bool& stop) {
        if (tables.items->GetInt64("CAT_ROOTID") == rootId) {
            *categoryId = tables.items->GetInt64("CAT_ID");
            stop = true;
        }
        return kDBSuccess;
    });
    return rc == kDBSuccess && *categoryId == 0 ? kDBNotFound : rc;
}

int CDBCategoryInterface::GetCategoryInfo(std::int64_t categoryId, CDBCategoryRec* record)
{
    if (!record)
        return kDBMissingArgument;
    return ReadItem(categoryId, [&](CDBTableBase& row) { ReadCategory(row, *record); });
}

// Adds a category below a parent, or at the top level if parentId is 0. rootId matters only in the
// second case: below a parent, the parent's own root is used, so a branch stays within one root.
int CDBCategoryInterface::AddCategory(std::int64_t parentId, std::int64_t rootId, CDBCategoryRec* record)
{
    if (!record || record->NAME.empty())
        return kDBMissingArgument;
    if (ReadOnly())
        return kDBReadOnly;
    TreeTables tables = Tables();
    if (!tables.items)
        return kDBTableNotOpen;
    int rc = kDBSuccess;
    if (parentId != 0) {
        CDBCategoryRec parent;
        // A missing parent is reported as kDBReferenceMissing, so the caller can tell it from a
        // missing category.
        if ((rc = GetCategoryInfo(parentId, &parent)) != kDBSuccess)
            return rc == kDBNotFound ? kDBReferenceMissing : rc;
        rootId = parent.CAT_ROOTID;
    }
    if ((rc = CheckSiblingName(*tables.items, parentId, record->NAME, 0)) != kDBSuccess)
        return rc;
    CDBDeclaredTable& items = *tables.items;
    rc = items.AppendRow(
        [&] {
            // Each column is set only if the one before succeeded, so the first failure is the
            // code that AppendRow gets from the callback.
            int set = items.SetText("NAME", record->NAME);
            if (set == kDBSuccess)
                set = items.SetInt64("CAT_ROOTID", rootId);
            if (set == kDBSuccess)
                set = items.SetInt64("PRNT_ID", parentId);
            if (set == kDBSuccess)
                set = items.SetInt("ATTRIBS", record->ATTRS);
            if (set == kDBSuccess)
                set = items.SetFlag("IS_EXCLUDE", 255);
            return set;
        },
        &record->CAT_ID);
    if (rc != kDBSuccess)
        return rc;
    // Reads the new row back so that the record holds the stored values and the stamp needed for a
    // later edit. The result is ignored because the category has been added in any case.
    GetCategoryInfo(record->CAT_ID, record);
    Notify(GetCore(), tables.changeBits);
    return kDBSuccess;
}

int CDBCategoryInterface::EditCategory(CDBCategoryRec* record)
{
    if (!record || record->NAME.empty())
        return kDBMissingArgument;
    if (ReadOnly())
        return kDBReadOnly;
    // The stored row supplies the parent for the name check. A PRNT_ID changed by the caller has
    // no effect here; moving is the task of MoveCategoryTree.
    CDBCategoryRec stored;
    int rc = GetCategoryInfo(record->CAT_ID, &stored);
    if (rc == kDBSuccess)
        rc = EditItem(record->CAT_ID, stored.PRNT_ID, record->NAME, record->ATTRS, record->TS);
    // Refreshes the record, above all its stamp, so the caller can edit it again without reading
    // it first.
    if (rc == kDBSuccess)
        GetCategoryInfo(record->CAT_ID, record);
    return rc;
}

int CDBCategoryInterface::DeleteCategory(std::int64_t categoryId, bool force)
{
    if (ReadOnly())
        return kDBReadOnly;
    return DeleteItem(categoryId, force);
}

// Lists all categories below parentId, parents before children. parentId itself is not included,
// and 0 gives the categories of all roots.
int CDBCategoryInterface::GetCategoryTree(std::int64_t parentId, CDBCategoryTree* tree)
{
    if (!tree)
        return kDBMissingArgument;
    std::vector<std::int64_t> ids;
    const int rc = CollectSubtree(parentId, ids);
    return rc == kDBSuccess ? FillRecords(ids, *tree, &CategoryInfo) : rc;
}

int CDBCategoryInterface::MoveCategoryTree(std::int64_t categoryId, std::int64_t newParentId)
{
    if (ReadOnly())
        return kDBReadOnly;
    return MoveItem(categoryId, newParentId);
}

int CDBCategoryInterface::MergeCategories(std::int64_t sourceId, std::int64_t targetId)
{
    if (ReadOnly())
        return kDBReadOnly;
    return MergeItems(sourceId, targetId);
}

int CDBCategoryInterface::AddAssetsToCategory(const std::int64_t* assetIds, int count, const CDBIDVector* categoryIds)
{
    if (!categoryIds || (!assetIds && count > 0))
        return kDBMissingArgument;
    if (ReadOnly())
        return kDBReadOnly;
    // Joins all assets to each category in turn. The change is announced once after the last one,
    // and a failure returns without an announcement while earlier joins stay.
    for (std::int64_t category : categoryIds->Ids()) {
        const int rc = AddJoins(assetIds, count, category);
        if (rc != kDBSuccess)
            return rc;
    }
    Notify(GetCore(), kCategoryChangeBits);
    return kDBSuccess;
}

int CDBCategoryInterface::RemoveAssetsFromCategory(const std::int64_t* assetIds, int count,
                                                   const CDBIDVector* categoryIds)
{
    // A null assetIds is refused even with count 0, since RemoveJoins would take it as a request
    // to remove all assets from the category.
    if (!categoryIds || !assetIds)
        return kDBMissingArgument;
    if (ReadOnly())
        return kDBReadOnly;
    for (std::int64_t category : categoryIds->Ids()) {
        const int rc = RemoveJoins(assetIds, count, category);
        if (rc != kDBSuccess)
            return rc;
    }
    Notify(GetCore(), kCategoryChangeBits);
    return kDBSuccess;
}

// The sort order belongs to the join row, so the same asset can have a different position in each
// category. If the asset is not in the category, the output is left unchanged and kDBNotFound is
// returned.
int CDBCategoryInterface::GetSortOrder(std::int64_t categoryId, std::int64_t assetId, std::int32_t* sortOrder)
{
    if (!sortOrder)
        return kDBMissingArgument;
    TreeTables tables = Tables();
    if (!tables.joins)
        return kDBTableNotOpen;
    bool found = false;
    const int rc = tables.joins->ForEachNumberRow(tables.ownerTag, double(categoryId), [&](bool& stop) {
        if (tables.joins->GetInt64("ASSET_ID") == assetId) {
            *sortOrder = tables.joins->GetInt("SORT_ORDER");
            found = stop = true;
        }
        return kDBSuccess;
    });
    return rc == kDBSuccess && !found ? kDBNotFound : rc;
}

int CDBCategoryInterface::SetSortOrder(std::int64_t categoryId, std::int64_t assetId, std::int32_t sortOrder)
{
    if (ReadOnly())
        return kDBReadOnly;
    TreeTables tables = Tables();
    if (!tables.joins)
        return kDBTableNotOpen;
    // Only the join row's id is noted during the scan. The row is rewritten after it, because
    // RewriteRow seeks and locks on the same table.
    std::int64_t joinId = 0;
    const int rc = tables.joins->ForEachNumberRow(tables.ownerTag, double(categoryId), [&](bool& stop) {
        if (tables.joins->GetInt64("ASSET_ID") == assetId) {
            joinId = tables.joins->GetInt64("ID");
            stop = true;
        }
        return kDBSuccess;
    });
    if (rc != kDBSuccess)
        return rc;
    if (joinId == 0)
        return kDBNotFound;
    return RewriteRow(*tables.joins, joinId, nullptr,
                      [&] { return tables.joins->SetInt("SORT_ORDER", sortOrder); });
}

int CDBCategoryInterface::GetCategoryStatusList(const std::int64_t* assetIds, int count, CDBStatusMap* statuses)
{
    return StatusList(assetIds, count, statuses);
}

int CDBCategoryInterface::IsAssetCategorized(const std::int64_t* assetIds, std::int32_t* flags, int count)
{
    if (!flags || (!assetIds && count > 0))
        return kDBMissingArgument;
    TreeTables tables = Tables();
    if (!tables.joins)
        return kDBTableNotOpen;
    // flags must have room for count entries. Each is set to 1 if the asset has any category at
    // all and to 0 if not. After a failure, the entries from that asset on are not written.
    for (int i = 0; i < count; ++i) {
        bool found = false;
        const int rc = tables.joins->HasAssetJoins(assetIds[i], found);
        if (rc != kDBSuccess)
            return rc;
        flags[i] = found ? 1 : 0;
    }
    return kDBSuccess;
}

int CDBCategoryInterface::UncategorizeAssets(const std::int64_t* assetIds, int count, const CDBIDVector* categoryIds)
{
    if (!assetIds && count > 0)
        return kDBMissingArgument;
    if (ReadOnly())
        return kDBReadOnly;
    TreeTables tables = Tables();
    if (!tables.joins)
        return kDBTableNotOpen;
    for (int i = 0; i < count; ++i) {
        std::vector<CDBJoinCategoryAssetRec> joins;
        int rc = tables.joins->GetAssetJoins(assetIds[i], joins);
        for (std::size_t j = 0; j < joins.size() && rc == kDBSuccess; ++j) {
            // A null or empty list of categories means all of them. With joins to categories 4 and
            // 9 and a list holding only 9, just the second join is deleted.
            if (!categoryIds || categoryIds->GetCount() == 0 || categoryIds->Contains(joins[j].CAT_ID))
                rc = tables.joins->DeleteRecord(joins[j].ID);
        }
        if (rc != kDBSuccess)
            return rc;
    }
    Notify(GetCore(), kCategoryChangeBits);
    return kDBSuccess;
}

int CDBCategoryInterface::GetCategoryAssetJoinList(std::int64_t categoryId, CDBIDVector* assetIds)
{
    if (!assetIds)
        return kDBMissingArgument;
    return JoinedAssets(categoryId, *assetIds);
}

int CDBKeywordInterface::GetKeywordRootRecList(CDBKeywordTree* keywords)
{
    if (!keywords)
        return kDBMissingArgument;
    std::vector<std::int64_t> ids;
    // Keywords have no table of roots: the top-level keywords are simply those with parent 0.
    const int rc = CollectChildren(0, ids);
    return rc == kDBSuccess ? FillRecords(ids, *keywords, &KeywordInfo) : rc;
}

int CDBKeywordInterface::GetKeywordInfo(std::int64_t keywordId, CDBKeywordRec* record)
{
    if (!record)
        return kDBMissingArgument;
    return ReadItem(keywordId, [&](CDBTableBase& row) { ReadKeyword(row, *record); });
}

// Follows the same steps as AddCategory, without a root id. The parent only has to exist, so a
// seek is enough and no record is read from it.
int CDBKeywordInterface::AddKeyword(std::int64_t parentId, CDBKeywordRec* record)
{
    if (!record || record->NAME.empty())
        return kDBMissingArgument;
    if (ReadOnly())
        return kDBReadOnly;
    TreeTables tables = Tables();
    if (!tables.items)
        return kDBTableNotOpen;
    int rc = kDBSuccess;
    if (parentId != 0 && (rc = SeekRowByID(*tables.items, parentId)) != kDBSuccess)
        return rc == kDBNotFound ? kDBReferenceMissing : rc;
    if ((rc = CheckSiblingName(*tables.items, parentId, record->NAME, 0)) != kDBSuccess)
        return rc;
    CDBDeclaredTable& items = *tables.items;
    rc = items.AppendRow(
        [&] {
            int set = items.SetText("NAME", record->NAME);
            if (set == kDBSuccess)
                set = items.SetInt64("PRNT_ID", parentId);
            if (set == kDBSuccess)
                set = items.SetInt("ATTRIBS", record->FLAGS);
            if (set == kDBSuccess)
                set = items.SetFlag("IS_EXCLUDE", 255);
            return set;
        },
        &record->KW_ID);
    if (rc != kDBSuccess)
        return rc;
    GetKeywordInfo(record->KW_ID, record);
    Notify(GetCore(), tables.changeBits);
    return kDBSuccess;
}

// Keeps the keyword where it is: the parent comes from the stored row and not from the caller's
// record. record->TS must be the stamp from the last read, or the edit is refused.
int CDBKeywordInterface::EditKeyword(CDBKeywordRec* record)
{
    if (!record || record->NAME.empty())
        return kDBMissingArgument;
    if (ReadOnly())
        return kDBReadOnly;
    CDBKeywordRec stored;
    int rc = GetKeywordInfo(record->KW_ID, &stored);
    if (rc == kDBSuccess)
        rc = EditItem(record->KW_ID, stored.PRNT_ID, record->NAME, record->FLAGS, record->TS);
    if (rc == kDBSuccess)
        GetKeywordInfo(record->KW_ID, record);
    return rc;
}

int CDBKeywordInterface::DeleteKeyword(std::int64_t keywordId, bool force)
{
    if (ReadOnly())
        return kDBReadOnly;
    return DeleteItem(keywordId, force);
}

// Leaves out parentId itself. A parentId of 0 gives all keywords of the catalogue.
int CDBKeywordInterface::GetKeywordTree(std::int64_t parentId, CDBKeywordTree* tree)
{
    if (!tree)
        return kDBMissingArgument;
    std::vector<std::int64_t> ids;
    const int rc = CollectSubtree(parentId, ids);
    return rc == kDBSuccess ? FillRecords(ids, *tree, &KeywordInfo) : rc;
}

int CDBKeywordInterface::MoveKeywordTree(std::int64_t keywordId, std::int64_t newParentId)
{
    if (ReadOnly())
        return kDBReadOnly;
    return MoveItem(keywordId, newParentId);
}

int CDBKeywordInterface::MergeKeywords(std::int64_t sourceId, std::int64_t targetId)
{
    if (ReadOnly())
        return kDBReadOnly;
    return MergeItems(sourceId, targetId);
}

int CDBKeywordInterface::AddAssetsToKeywords(const std::int64_t* assetIds, int count, const CDBKeywordRec* keywords,
                                             int keywordCount)
{
    if ((!assetIds && count > 0) || (!keywords && keywordCount > 0))
        return kDBMissingArgument;
    if (ReadOnly())
        return kDBReadOnly;
    // Only KW_ID is used from each record, so the keywords must already exist with their ids
    // filled in. Names are not looked up.
    for (int k = 0; k < keywordCount; ++k) {
        const int rc = AddJoins(assetIds, count, keywords[k].KW_ID);
        if (rc != kDBSuccess)
            return rc;
    }
    Notify(GetCore(), kKeywordChangeBits);
    return kDBSuccess;
}

int CDBKeywordInterface::RemoveAssetsFromKeyword(std::int64_t keywordId, const std::int64_t* assetIds, int count)
{
    if (!assetIds && count > 0)
        return kDBMissingArgument;
    if (ReadOnly())
        return kDBReadOnly;
    // A null assetIds is allowed here with no count, but RemoveJoins reads null as "all assets".
    // The address of keywordId serves merely as a non-null pointer; with count 0 it is never read
    // and nothing matches, so nothing is removed.
    const int rc = RemoveJoins(assetIds ? assetIds : &keywordId, assetIds ? count : 0, keywordId);
    if (rc == kDBSuccess)
        Notify(GetCore(), kKeywordChangeBits);
    return rc;
}

// Takes all keywords off the given assets. An asset without keywords gives kDBNotFound, which does
// not stop the loop.
int CDBKeywordInterface::RemoveAssetsKeywords(const std::int64_t* assetIds, int count)
{
    if (!assetIds && count > 0)
        return kDBMissingArgument;
    if (ReadOnly())
        return kDBReadOnly;
    TreeTables tables = Tables();
    if (!tables.joins)
        return kDBTableNotOpen;
    for (int i = 0; i < count; ++i) {
        const int rc = tables.joins->RemoveAssetJoins(assetIds[i]);
        if (rc != kDBSuccess && rc != kDBNotFound)
            return rc;
    }
    Notify(GetCore(), kKeywordChangeBits);
    return kDBSuccess;
}

int CDBKeywordInterface::GetKeywordStatusList(const std::int64_t* assetIds, int count, CDBStatusMap* statuses)
{
    return StatusList(assetIds, count, statuses);
}

// ---------------------------------------------------------------- lookup lists

int CDBLookupListInterface::GetLookupListList(CDBLookupListCollection* lists)
{
    if (!lists)
        return kDBMissingArgument;
    auto* table = ContentTable<CDBDeclaredTable>(GetCore(), DBTable::LookupList);
    if (!table)
        return kDBTableNotOpen;
    // The stamp goes into each record as well, since EditLookupList needs it to detect a change
    // made in the meantime.
    return table->ForEachLiveRow([&] {
        auto* list = new CDBLookupListRec;
        list->LUL_ID = table->GetInt64("LUL_ID");
        list->NAME = table->GetString("NAME");
        list->KEY_NAME = table->GetString("KEY_NAME");
        list->VALUE_NAME = table->GetString("VALUE_NAME");
        list->IS_KEY_HD = table->GetInt("IS_KEY_HD");
        list->IS_KEY_AT = table->GetInt("IS_KEY_AT");
        table->GetDateTime(nullptr, list->TS);
        AddOwned(*lists, list->LUL_ID, list);
        return kDBSuccess;
    });
}

int CDBLookupListInterface::GetLookupListItemList(std::int64_t listId, CDBLookupListItemCollection* items)
{
    if (!items)
        return kDBMissingArgument;
    auto* table = ContentTable<CDBLookupListItemTable>(GetCore(), DBTable::LookupListItem);
    if (!table)
        return kDBTableNotOpen;
    // This listing replaces the collection's contents, whereas the list of lookup lists adds to
    // what is there.
    items->RemoveAll();
    std::vector<std::int64_t> ids;
    // Only ids are taken during the scan. GetItem works on the same table and could move it off
    // the row on which the scan stands.
    int rc = table->ForEachNumberRow("LL_ID_TAG", double(listId), [&](bool&) {
        ids.push_back(table->GetInt64("LLITEM_ID"));
        return kDBSuccess;
    });
    for (std::size_t i = 0; i < ids.size() && rc == kDBSuccess; ++i) {
        auto* item = new CDBLookupListItemRec;
        rc = table->GetItem(ids[i], *item);
        AddOwned(*items, ids[i], item);
    }
    return rc;
}

int CDBLookupListInterface::GetLookupListItemInfo(std::int64_t itemId, CDBLookupListItemRec* record)
{
    if (!record)
        return kDBMissingArgument;
    auto* table = ContentTable<CDBLookupListItemTable>(GetCore(), DBTable::LookupListItem);
    return table ? table->GetItem(itemId, *record) : kDBTableNotOpen;
}

int CDBLookupListInterface::AddLookupList(CDBLookupListRec* record)
{
    if (!record || record->NAME.empty())
        return kDBMissingArgument;
    if (IsReadOnly(GetCore()))
        return kDBReadOnly;
    auto* table = ContentTable<CDBLookupListTable>(GetCore(), DBTable::LookupList);
    if (!table)
        return kDBTableNotOpen;
    // Only the name and the two key flags are handed to the table. KEY_NAME and VALUE_NAME set by
    // the caller are not used, and are replaced below by what the new row holds.
    const int rc = table->AddLookupList(record->NAME, record->IS_KEY_HD, record->IS_KEY_AT, record->LUL_ID);
    // If the new row cannot be read back, the add still counts as successful. The record then
    // lacks the stored names and the stamp.
    if (rc == kDBSuccess && SeekRowByID(*table, record->LUL_ID) == kDBSuccess) {
        record->KEY_NAME = table->GetString("KEY_NAME");
        record->VALUE_NAME = table->GetString("VALUE_NAME");
        table->GetDateTime(nullptr, record->TS);
    }
    return rc;
}

int CDBLookupListInterface::EditLookupList(CDBLookupListRec* record)
{
    if (!record || record->NAME.empty())
        return kDBMissingArgument;
    if (IsReadOnly(GetCore()))
        return kDBReadOnly;
    auto* table = ContentTable<CDBDeclaredTable>(GetCore(), DBTable::LookupList);
    if (!table)
        return kDBTableNotOpen;
    // Unlike the add, an edit does store the caller's KEY_NAME and VALUE_NAME, so a record that
    // was read before must be passed in full.
    const int rc = RewriteRow(*table, record->LUL_ID, &record->TS, [&] {
        int set = table->SetText("NAME", record->NAME);
        if (set == kDBSuccess)
            set = table->SetText("KEY_NAME", record->KEY_NAME);
        if (set == kDBSuccess)
            set = table->SetText("VALUE_NAME", record->VALUE_NAME);
        if (set == kDBSuccess)
            set = table->SetFlag("IS_KEY_HD", record->IS_KEY_HD);
        if (set == kDBSuccess)
            set = table->SetFlag("IS_KEY_AT", record->IS_KEY_AT);
        return set;
    });
    if (rc == kDBSuccess)
        table->GetDateTime(nullptr, record->TS);
    return rc;
}

// Deletes a list with its items, unless a field still uses it. The items go first and the list row
// last, so a failure leaves no items without their list.
int CDBLookupListInterface::DeleteLookupList(std::int64_t listId)
{
    if (IsReadOnly(GetCore()))
        return kDBReadOnly;
    CDBTableManager* tables = ContentTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    CDBTableBase& lists = tables->GetTable(DBTable::LookupList);
    int rc = SeekRowByID(lists, listId);
    if (rc != kDBSuccess)
        return rc;
    auto& fields = static_cast<CDBFieldSetFieldTable&>(tables->GetTable(DBTable::FieldSetField));
    std::vector<CDBFieldSetFieldRec> rows;
    if ((rc = fields.GetFieldList(rows)) != kDBSuccess)
        return rc;
    for (const CDBFieldSetFieldRec& row : rows) {
        // A field definition that names this list blocks the deletion, since its values are chosen
        // from the list's items. Nothing has been changed at this point.
        if (row.LUL_ID == listId)
            return kDBHasChildren;
    }
    CDBLookupListItemTable& items = tables->GetLookupListItemTable();
    std::vector<std::int64_t> ids;
    rc = items.ForEachNumberRow("LL_ID_TAG", double(listId), [&](bool&) {
        ids.push_back(items.GetInt64("LLITEM_ID"));
        return kDBSuccess;
    });
    for (std::size_t i = 0; i < ids.size() && rc == kDBSuccess; ++i)
        rc = items.DeleteRecord(ids[i]);
    return rc == kDBSuccess ? lists.DeleteRecord(listId) : rc;
}

int CDBLookupListInterface::AddLookupListItem(CDBLookupListItemRec* record)
{
    if (!record)
        return kDBMissingArgument;
    if (IsReadOnly(GetCore()))
        return kDBReadOnly;
    CDBTableManager* tables = ContentTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    // The list has to exist before an item is added to it. If it does not, the code of the seek is
    // returned as it is.
    int rc = SeekRowByID(tables->GetTable(DBTable::LookupList), record->LUL_ID);
    if (rc != kDBSuccess)
        return rc;
    CDBLookupListItemTable& items = tables->GetLookupListItemTable();
    if ((rc = items.AddItem(record->LUL_ID, record->KEY, record->VALUE, record->LLITEM_ID)) != kDBSuccess)
        return rc;
    // Reads the item back, so that the record carries the stored values and the stamp that
    // EditLookupListItem compares.
    return items.GetItem(record->LLITEM_ID, *record);
}

int CDBLookupListInterface::EditLookupListItem(CDBLookupListItemRec* record)
{
    if (!record)
        return kDBMissingArgument;
    if (IsReadOnly(GetCore()))
        return kDBReadOnly;
    CDBTableManager* tables = ContentTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    CDBLookupListItemTable& table = tables->GetLookupListItemTable();
    // Keeps the item as it was before the write. Afterwards the old text could no longer be read,
    // and it is needed to tell whether VALUE has changed.
    CDBLookupListItemRec before;
    int rc = table.GetItem(record->LLITEM_ID, before);
    if (rc != kDBSuccess)
        return rc;
    rc = RewriteRow(table, record->LLITEM_ID, &record->TS, [&] {
        // The record holds the key as UTF-8, while the table takes UTF-16 text, so the key is
        // converted on the way in. VALUE is passed as it is.
        const int set = table.SetText("KEY", orquil::text::Utf8ToUtf16(record->KEY));
        return set == kDBSuccess ? table.SetText("VALUE", record->VALUE) : set;
    });
    // An asset's search words follow the text of its items; a write of the same items leaves them.
    if (rc == kDBSuccess && before.VALUE != record->VALUE)
        rc = tables->GetAssetTable().RewordListItem(record->LLITEM_ID);
    // Reads the item back last, for its new stamp. If updating the search words failed, the item
    // has been written already, but the caller's record keeps its old stamp.
    return rc == kDBSuccess ? table.GetItem(record->LLITEM_ID, *record) : rc;
}

int CDBLookupListInterface::DeleteLookupListItem(std::int64_t itemId)
{
    if (IsReadOnly(GetCore()))
        return kDBReadOnly;
    auto* table = ContentTable<CDBLookupListItemTable>(GetCore(), DBTable::LookupListItem);
    return table ? table->DeleteRecord(itemId) : kDBTableNotOpen;
}
