#include "catalog/requests/CDBLocalInterfaces.h"

#include "catalog/requests/CDBContentInterfaces.h"
#include "catalog/tables/CDBFolderTable.h"
#include "catalog/tables/CDBAssetTable.h"

#include "catalog/requests/CQueryResultQueue.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBProgress.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBTables.h"
#include "catalog/tables/RowLock.h"

#include <algorithm>
#include <cwctype>
#include <functional>
#include <string_view>
#include <memory>

namespace {

std::u16string TypeUpper(std::u16string text)
{
    for (char16_t& c : text)
        c = static_cast<char16_t>(std::towupper(static_cast<wint_t>(c)));
    return text;
}

bool IsReadOnlyConnection(CDBConnectionCore& core)
{
    return core.GetAccessMode() == kDBAccessReadOnly;
}

CDBTableManager* OpenTablesOf(CDBConnectionCore& core)
{
    return core.IsConnected() ? core.GetTableManager() : nullptr;
}

int ReadFileTypes(CDBFileTypeTable& table, CDBFileTypeCollection& types,
                  const std::function<bool(const CDBFileTypeRec&)>& keep)
{
    return table.ForEachLiveRow([&] {
        auto record = std::make_unique<CDBFileTypeRec>();
        record->FILE_TP_ID = table.GetInt64("FILE_TP_ID");
        record->NAME = table.GetString("NAME");
        record->EXT_LIST = table.GetString("EXT_LIST");
        table.GetDateTime(nullptr, record->TS);
        if (!keep(*record))
            return kDBSuccess;
        const std::int64_t id = record->FILE_TP_ID;
        if (!types.Add(id, record.get()))
            return kDBNotUnique;
        record.release();
        return kDBSuccess;
    });
}

bool RowExists(CDBTableBase& table, std::int64_t id)
{
    bool found = false;
    return table.FindByID(id, found) == kDBSuccess && found;
}

} // namespace

int CDBFileTypeInterface::GetFileTypeList(CDBFileTypeCollection* types, const std::u16string& filter)
{
    if (!types)
        return kDBMissingArgument;
    CDBTableManager* tables = OpenTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    types->RemoveAll();
    const std::u16string wanted = TypeUpper(filter);
    return ReadFileTypes(tables->GetFileTypeTable(), *types, [&](const CDBFileTypeRec& record) {
        return wanted.empty() || TypeUpper(record.EXT_LIST).find(wanted) != std::u16string::npos;
    });
}

int CDBFileTypeInterface::GetAssetTypeList(CDBAssetTypeCollection* types)
{
    if (!types)
        return kDBMissingArgument;
    CDBTableManager* tables = OpenTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    types->RemoveAll();
    CDBAssetTypeTable& table = tables->GetAssetTypeTable();
    return table.ForEachLiveRow([&] {
        auto record = std::make_unique<CDBAssetTypeRec>();
        record->ASST_TP_ID = table.GetInt64("ASST_TP_ID");
        record->NAME = table.GetString("NAME");
        record->DESCR = table.GetString("DESCR");
        table.GetDateTime(nullptr, record->TS);
        const std::int64_t id = record->ASST_TP_ID;
        if (!types->Add(id, record.get()))
            return kDBNotUnique;
        record.release();
        return kDBSuccess;
    });
}

int CDBFileTypeInterface::GetFileTypeListForAssetType(std::int64_t assetTypeId, CDBFileTypeCollection* types)
{
    if (!types)
        return kDBMissingArgument;
    CDBTableManager* tables = OpenTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    types->RemoveAll();
    std::vector<std::int64_t> joined;
    CDBJoinAssetTypeFileTypeTable& joins = tables->GetJoinAssetTypeFileTypeTable();
    int rc = joins.ForEachLiveRow([&] {
        if (joins.GetInt64("ASST_TP_ID") == assetTypeId)
            joined.push_back(joins.GetInt64("FILE_TP_ID"));
        return kDBSuccess;
    });
    if (rc != kDBSuccess || joined.empty())
        return rc;
    return ReadFileTypes(tables->GetFileTypeTable(), *types, [&](const CDBFileTypeRec& record) {
        return std::find(joined.begin(), joined.end(), record.FILE_TP_ID) != joined.end();
    });
}

int CDBFileTypeInterface::AddFileType(CDBFileTypeRec* record)
{
    if (!record)
        return kDBMissingArgument;
    if (IsReadOnlyConnection(GetCore()))
        return kDBReadOnly;
    CDBTableManager* tables = OpenTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    const int rc = tables->GetFileTypeTable().AddRecord(*record);
    // The caller's copy carries the new row's stamp, so it can be edited at once.
    if (rc == kDBSuccess && RowExists(tables->GetFileTypeTable(), record->FILE_TP_ID))
        tables->GetFileTypeTable().GetDateTime(nullptr, record->TS);
    return rc;
}

int CDBFileTypeInterface::AddAssetType(CDBAssetTypeRec* record)
{
    if (!record)
        return kDBMissingArgument;
    if (IsReadOnlyConnection(GetCore()))
        return kDBReadOnly;
    CDBTableManager* tables = OpenTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    const int rc = tables->GetAssetTypeTable().AddRecord(*record);
    if (rc == kDBSuccess && RowExists(tables->GetAssetTypeTable(), record->ASST_TP_ID))
        tables->GetAssetTypeTable().GetDateTime(nullptr, record->TS);
    return rc;
}

int CDBFileTypeInterface::AddFileTypeToAssetType(std::int64_t assetTypeId, std::int64_t fileTypeId)
{
    if (IsReadOnlyConnection(GetCore()))
        return kDBReadOnly;
    CDBTableManager* tables = OpenTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    if (!RowExists(tables->GetAssetTypeTable(), assetTypeId) || !RowExists(tables->GetFileTypeTable(), fileTypeId))
        return kDBNotFound;
    CDBJoinAssetTypeFileTypeTable& joins = tables->GetJoinAssetTypeFileTypeTable();
    bool joined = false;
    const int rc = joins.ForEachLiveRow([&] {
        if (joins.GetInt64("ASST_TP_ID") == assetTypeId && joins.GetInt64("FILE_TP_ID") == fileTypeId)
            joined = true;
        return kDBSuccess;
    });
    if (rc != kDBSuccess || joined)
        return rc;
    return joins.AddJoin(fileTypeId, assetTypeId);
}

int CDBThumbnailInterface::GetThumbDefnList(CDBThumbDefnCollection* definitions)
{
    if (!definitions)
        return kDBMissingArgument;
    CDBTableManager* tables = OpenTablesOf(GetCore());
    return tables ? tables->GetThumbDefnTable().LoadDefinitions(*definitions) : kDBTableNotOpen;
}

int CDBThumbnailInterface::AddThumbDefn(CDBThumbDefnRec*)
{
    return kDBNotImplemented;
}

int CDBThumbnailInterface::EditThumbDefn(CDBThumbDefnRec*)
{
    return kDBNotImplemented;
}

int CDBThumbnailInterface::DeleteThumbDefn(CDBThumbDefnRec*)
{
    return kDBNotImplemented;
}

int CDBMaintenanceInterface::OptimizeDB(std::uint32_t flags, CQueryResultQueue* queue)
{
    (void)flags; // every table is packed, compacted and reindexed
    if (GetCore().GetAccessMode() != kDBAccessExclusive)
        return kDBNeedsExclusive;
    CDBTableManager* tables = OpenTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    CDBProgress progress([queue](const std::u16string& text, int value) {
        return !queue || queue->Post(new std::u16string(text), 0, value) != 0;
    });
    int rc = tables->PackAllTables(1, &progress);
    if (rc == kDBSuccess)
        rc = tables->CompressAllMemos(2, &progress);
    if (rc == kDBSuccess)
        rc = tables->ReindexAllTables(3, &progress);
    if (rc == kDBSuccess && queue && !queue->IsActive())
        rc = kDBCancelled;
    return rc;
}

// ---------------------------------------------------------------- stored thumbnails

int CDBThumbnailInterface::FindThumbnail(std::int64_t definitionId, std::int64_t assetId, CDBThumbTable*& table,
                                         std::int64_t& id)
{
    id = 0;
    CDBTableManager* tables = OpenTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    table = tables->GetThumbTable(definitionId);
    if (!table)
        return kDBNotFound;
    return table->ForEachNumberRow("AID_ND_TAG", double(assetId), [&](bool& stop) {
        id = table->GetInt64("THUMB_ID");
        stop = true;
        return kDBSuccess;
    });
}

int CDBThumbnailInterface::GetThumbnailInfo(std::int64_t definitionId, std::int64_t assetId,
                                            std::vector<std::uint8_t>* buffer)
{
    if (!buffer)
        return kDBMissingArgument;
    buffer->clear();
    CDBThumbTable* table = nullptr;
    std::int64_t id = 0;
    const int rc = FindThumbnail(definitionId, assetId, table, id);
    if (rc != kDBSuccess)
        return rc;
    if (id == 0)
        return kDBNotFound;
    Field4* image = table->GetMemoField("THUMBNAIL");
    if (!image)
        return kDBTableNotOpen;
    const std::string bytes = image->MemoStr();
    buffer->assign(bytes.begin(), bytes.end());
    return kDBSuccess;
}

int CDBThumbnailInterface::GetThumbnailInfo(std::int64_t, CDBThumbnailRec*)
{
    return kDBNotImplemented;
}

int CDBThumbnailInterface::WriteThumbnail(CDBThumbnailRec& record, bool add, bool replace)
{
    if (IsReadOnlyConnection(GetCore()))
        return kDBReadOnly;
    CDBTableManager* tables = OpenTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    CDBThumbTable* table = nullptr;
    std::int64_t id = 0;
    int rc = FindThumbnail(record.THM_DEF_ID, record.ASSET_ID, table, id);
    if (rc != kDBSuccess)
        return rc;
    if (id != 0 && !replace)
        return kDBDuplicate;
    if (id == 0 && !add)
        return kDBNotFound;
    const auto fill = [&] {
        int set = table->SetInt64("ASSET_ID", record.ASSET_ID);
        for (const auto& [name, value] :
             {std::pair{"CRC", record.CRC}, std::pair{"SIZE", std::int32_t(record.THUMBNAIL.size())},
              std::pair{"WIDTH", record.WIDTH}, std::pair{"HEIGHT", record.HEIGHT},
              std::pair{"QUALITY", record.QUALITY}, std::pair{"CLR_TRFM", record.CLR_TRFM},
              std::pair{"IS_EMBED", record.IS_EMBED}}) {
            if (set == kDBSuccess)
                set = table->SetInt(name, value);
        }
        Field4* image = table->GetMemoField("THUMBNAIL");
        if (set == kDBSuccess && !image)
            set = kDBTableNotOpen;
        if (set == kDBSuccess && image->MemoAssign(std::string_view(
                                     reinterpret_cast<const char*>(record.THUMBNAIL.data()), record.THUMBNAIL.size())) < 0)
            set = kDBEngineError;
        return set;
    };
    if (id == 0) {
        if ((rc = tables->GetAssetTable().RequireID("CDBThumbnailInterface::AddThumbnail", "ASSET_ID",
                                                   record.ASSET_ID)) != kDBSuccess)
            return rc;
        return table->AppendRow(fill, &record.THUMB_ID);
    }
    bool found = false;
    if ((rc = table->FindByID(id, found)) != kDBSuccess)
        return rc;
    if (!found)
        return kDBNotFound;
    if ((rc = LockCurrentRow(*table)) != kDBSuccess)
        return rc;
    rc = fill();
    if (rc == kDBSuccess)
        rc = table->WriteRecord();
    record.THUMB_ID = id;
    return table->UnlockTable(rc);
}

int CDBThumbnailInterface::AddThumbnail(CDBThumbnailRec* record)
{
    return record ? WriteThumbnail(*record, true, false) : kDBMissingArgument;
}

int CDBThumbnailInterface::EditThumbnail(CDBThumbnailRec* record)
{
    return record ? WriteThumbnail(*record, false, true) : kDBMissingArgument;
}

int CDBThumbnailInterface::SetThumbnailInfo(CDBThumbnailRec* record)
{
    return record ? WriteThumbnail(*record, true, true) : kDBMissingArgument;
}

int CDBThumbnailInterface::DeleteThumbnail(std::int64_t definitionId, std::int64_t assetId)
{
    if (IsReadOnlyConnection(GetCore()))
        return kDBReadOnly;
    CDBThumbTable* table = nullptr;
    std::int64_t id = 0;
    const int rc = FindThumbnail(definitionId, assetId, table, id);
    if (rc != kDBSuccess || id == 0)
        return rc;
    return table->DeleteRecord(id);
}

int CDBThumbnailInterface::DoesThumbnailExist(std::int64_t definitionId, std::int64_t assetId, std::int32_t* exists)
{
    if (!exists)
        return kDBMissingArgument;
    *exists = 0;
    CDBThumbTable* table = nullptr;
    std::int64_t id = 0;
    const int rc = FindThumbnail(definitionId, assetId, table, id);
    if (rc == kDBNotFound)
        return kDBSuccess; // no table for the definition: nothing stored
    *exists = id != 0 ? 1 : 0;
    return rc;
}

int CDBThumbnailInterface::GetThumbnailCount(std::int64_t* count, std::uint32_t definitionId)
{
    if (!count)
        return kDBMissingArgument;
    *count = 0;
    CDBTableManager* tables = OpenTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    for (CDBThumbTable* table : tables->GetThumbTables()) {
        if (definitionId != 0 && table->GetDefinitionID() != definitionId)
            continue;
        const int rc = table->ForEachLiveRow([&] {
            ++*count;
            return kDBSuccess;
        });
        if (rc != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

// ---------------------------------------------------------------- catalogue-wide maintenance

int CDBMaintenanceInterface::OptimizeWordTable(CQueryResultQueue* queue)
{
    if (GetCore().GetAccessMode() != kDBAccessExclusive)
        return kDBNeedsExclusive;
    CDBTableManager* tables = OpenTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    CDBProgress progress([queue](const std::u16string& text, int value) {
        return !queue || queue->Post(new std::u16string(text), 0, value) != 0;
    });
    int rc = kDBSuccess;
    int step = 1;
    for (DBTable which : {DBTable::FTSWordTable, DBTable::JoinAssetFTSWordTable}) {
        CDBTableBase& table = tables->GetTable(which);
        if (rc == kDBSuccess)
            rc = table.PackTable(step++, &progress);
        if (rc == kDBSuccess)
            rc = table.ReindexTable(step++, &progress);
    }
    if (rc == kDBSuccess && queue && !queue->IsActive())
        rc = kDBCancelled;
    return rc;
}

int CDBMaintenanceInterface::BackupInit()
{
    return IsReadOnlyConnection(GetCore()) ? kDBReadOnly : kDBSuccess;
}

int CDBMaintenanceInterface::BackupUninit()
{
    return kDBSuccess;
}

int CDBMaintenanceInterface::RemoveOrphans(const std::int64_t* assetIds, int assetCount, const std::int64_t* folderIds,
                                           int folderCount)
{
    if ((!assetIds && assetCount > 0) || (!folderIds && folderCount > 0))
        return kDBMissingArgument;
    if (GetCore().GetAccessMode() != kDBAccessExclusive)
        return kDBNeedsExclusive;
    CDBAssetInterface assets(GetCore());
    for (int i = 0; i < assetCount; ++i) {
        const int rc = assets.DeleteAsset(&assetIds[i], 1);
        if (rc != kDBSuccess && rc != kDBNotFound)
            return rc;
    }
    CDBTableManager* tables = OpenTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    auto& folders = static_cast<CDBFolderTable&>(tables->GetTable(DBTable::Folder));
    for (int i = 0; i < folderCount; ++i) {
        std::vector<std::int64_t> subtree;
        int rc = folders.CollectSubtree(folderIds[i], subtree);
        if (std::find(subtree.begin(), subtree.end(), folderIds[i]) == subtree.end())
            subtree.insert(subtree.begin(), folderIds[i]);
        for (auto it = subtree.rbegin(); it != subtree.rend() && rc == kDBSuccess; ++it)
            rc = tables->GetAssetTable().RemoveFolderContents(*it, false, true);
        if (rc == kDBSuccess)
            rc = folders.DeleteFolder(folderIds[i], true);
        if (rc != kDBSuccess && rc != kDBNotFound)
            return rc;
    }
    return kDBSuccess;
}

int CDBMaintenanceInterface::RemoveFolderContents(const std::int64_t* folderIds, int count)
{
    if (!folderIds && count > 0)
        return kDBMissingArgument;
    if (GetCore().GetAccessMode() != kDBAccessExclusive)
        return kDBNeedsExclusive;
    CDBTableManager* tables = OpenTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    for (int i = 0; i < count; ++i) {
        const int rc = tables->GetAssetTable().RemoveFolderContents(folderIds[i], true, true);
        if (rc != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

int CDBMaintenanceInterface::UpgradeDatabase()
{
    return kDBSuccess;
}

int CDBMaintenanceInterface::ResetRipInfo(std::int32_t* count)
{
    if (!count)
        return kDBMissingArgument;
    *count = 0;
    CDBTableManager* tables = OpenTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    int reset = 0;
    const int rc = tables->GetAssetTable().ResetRipInfo(reset);
    *count = reset;
    return rc;
}

// ---------------------------------------------------------------- file and asset type changes

namespace {

/// Locks the row of id, checks the caller's stamp, runs change, writes.
int RewriteTypeRow(CDBTableBase& table, std::int64_t id, const FILETIME& stamp, const std::function<int()>& change)
{
    bool found = false;
    int rc = table.FindByID(id, found);
    if (rc != kDBSuccess)
        return rc;
    if (!found)
        return kDBNotFound;
    if ((rc = LockCurrentRow(table)) != kDBSuccess)
        return rc;
    if (table.CompareTimestamp(stamp) != 0)
        return table.UnlockTable(kDBRowChanged);
    rc = change();
    if (rc == kDBSuccess)
        rc = table.WriteRecord();
    return table.UnlockTable(rc);
}

} // namespace

int CDBFileTypeInterface::EditFileType(CDBFileTypeRec* record)
{
    if (!record)
        return kDBMissingArgument;
    if (IsReadOnlyConnection(GetCore()))
        return kDBReadOnly;
    CDBTableManager* tables = OpenTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    CDBFileTypeTable& table = tables->GetFileTypeTable();
    const int rc = RewriteTypeRow(table, record->FILE_TP_ID, record->TS, [&] {
        const int set = table.SetText("NAME", record->NAME);
        return set == kDBSuccess ? table.SetText("EXT_LIST", record->EXT_LIST) : set;
    });
    if (rc == kDBSuccess)
        table.GetDateTime(nullptr, record->TS);
    return rc;
}

int CDBFileTypeInterface::EditAssetType(CDBAssetTypeRec* record)
{
    if (!record)
        return kDBMissingArgument;
    if (IsReadOnlyConnection(GetCore()))
        return kDBReadOnly;
    CDBTableManager* tables = OpenTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    CDBAssetTypeTable& table = tables->GetAssetTypeTable();
    const int rc = RewriteTypeRow(table, record->ASST_TP_ID, record->TS, [&] {
        const int set = table.SetText("NAME", record->NAME);
        return set == kDBSuccess ? table.SetText("DESCR", record->DESCR) : set;
    });
    if (rc == kDBSuccess)
        table.GetDateTime(nullptr, record->TS);
    return rc;
}

int CDBFileTypeInterface::RemoveJoins(const char* field, std::int64_t id, std::int64_t otherId)
{
    CDBTableManager* tables = OpenTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    CDBJoinAssetTypeFileTypeTable& joins = tables->GetJoinAssetTypeFileTypeTable();
    const char* other = std::string_view(field) == "FILE_TP_ID" ? "ASST_TP_ID" : "FILE_TP_ID";
    std::vector<std::int64_t> rows;
    int rc = joins.ForEachLiveRow([&] {
        if (joins.GetInt64(field) == id && (otherId == 0 || joins.GetInt64(other) == otherId))
            rows.push_back(joins.GetInt64("ID"));
        return kDBSuccess;
    });
    for (std::size_t i = 0; i < rows.size() && rc == kDBSuccess; ++i)
        rc = joins.DeleteRecord(rows[i]);
    return rc;
}

int CDBFileTypeInterface::DeleteFileType(std::int64_t fileTypeId)
{
    if (IsReadOnlyConnection(GetCore()))
        return kDBReadOnly;
    CDBTableManager* tables = OpenTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    if (!RowExists(tables->GetFileTypeTable(), fileTypeId))
        return kDBNotFound;
    CDBAssetTable& assets = tables->GetAssetTable();
    bool used = false;
    int rc = assets.ForEachLiveRow([&] {
        used = used || assets.GetInt64("FILE_TP_ID") == fileTypeId;
        return kDBSuccess;
    });
    if (rc != kDBSuccess)
        return rc;
    if (used)
        return kDBHasChildren;
    if ((rc = RemoveJoins("FILE_TP_ID", fileTypeId, 0)) != kDBSuccess)
        return rc;
    return tables->GetFileTypeTable().DeleteRecord(fileTypeId);
}

int CDBFileTypeInterface::DeleteAssetType(std::int64_t assetTypeId)
{
    if (IsReadOnlyConnection(GetCore()))
        return kDBReadOnly;
    CDBTableManager* tables = OpenTablesOf(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    if (!RowExists(tables->GetAssetTypeTable(), assetTypeId))
        return kDBNotFound;
    const int rc = RemoveJoins("ASST_TP_ID", assetTypeId, 0);
    return rc == kDBSuccess ? tables->GetAssetTypeTable().DeleteRecord(assetTypeId) : rc;
}

int CDBFileTypeInterface::RemoveFileTypeFromAssetType(std::int64_t assetTypeId, std::int64_t fileTypeId)
{
    if (IsReadOnlyConnection(GetCore()))
        return kDBReadOnly;
    return RemoveJoins("ASST_TP_ID", assetTypeId, fileTypeId);
}
