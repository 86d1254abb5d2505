// The asset interface's reads by list, basic records, field preparation, copies, scan checks,
// type rewrites and offline-edit lists.

#include "catalog/requests/CDBAssetRequestRecords.h"
#include "catalog/requests/CDBContentInterfaces.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBAssetTable.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBFolderTable.h"

#include <memory>

namespace {

CDBAssetTable* RequestAssetTable(CDBConnectionCore& core)
{
    CDBTableManager* tables = core.IsConnected() ? core.GetTableManager() : nullptr;
    return tables ? &tables->GetAssetTable() : nullptr;
}

CDBFieldSetFieldTable* RequestFieldTable(CDBConnectionCore& core)
{
    CDBTableManager* tables = core.IsConnected() ? core.GetTableManager() : nullptr;
    return tables ? static_cast<CDBFieldSetFieldTable*>(&tables->GetTable(DBTable::FieldSetField)) : nullptr;
}

/// Fields whose values live outside the asset row's own columns: sub-table columns and lists.
bool IsStoredFieldValue(const CDBFieldSetFieldRec& field)
{
    if (field.FS_TABL_ID < 0)
        return false;
    return field.FS_TABL_ID > 0 || field.DATA_TYPE == kFieldMultiLookup || field.DATA_TYPE == kFieldMultiStringList;
}

int StoredFieldIds(CDBConnectionCore& core, std::vector<std::int64_t>& ids)
{
    CDBFieldSetFieldTable* fields = RequestFieldTable(core);
    if (!fields)
        return kDBTableNotOpen;
    std::vector<CDBFieldSetFieldRec> list;
    const int rc = fields->GetFieldList(list);
    for (const CDBFieldSetFieldRec& field : list) {
        if (IsStoredFieldValue(field))
            ids.push_back(field.FLD_SET_ID);
    }
    return rc;
}

} // namespace

int CDBAssetInterface::GetAssetInfo(const std::int64_t* assetIds, int count, const CDBIDVector* fields,
                                    std::uint32_t option, CDBIDVector* found, CDBIDVector* missing)
{
    (void)fields; // existence only: no field is read
    (void)option;
    if ((!assetIds && count > 0) || !found)
        return kDBMissingArgument;
    CDBAssetTable* assets = RequestAssetTable(GetCore());
    if (!assets)
        return kDBTableNotOpen;
    found->RemoveAll();
    if (missing)
        missing->RemoveAll();
    for (int i = 0; i < count; ++i) {
        const int rc = assets->SeekAsset(assetIds[i]);
        if (rc == kDBSuccess)
            found->Add(assetIds[i]);
        else if (rc == kDBNotFound && missing)
            missing->Add(assetIds[i]);
        else if (rc != kDBNotFound)
            return rc;
    }
    return kDBSuccess;
}

int CDBAssetInterface::GetAssetBasicInfo(const std::int64_t* assetIds, int count, const std::int64_t* fieldIds,
                                         int fieldCount, CDBAssetBasicCollection* records)
{
    if (!records || (!assetIds && count > 0) || (!fieldIds && fieldCount > 0))
        return kDBMissingArgument;
    CDBAssetTable* assets = RequestAssetTable(GetCore());
    CDBFieldSetFieldTable* fieldTable = RequestFieldTable(GetCore());
    CDBTableManager* tables = GetCore().GetTableManager();
    if (!assets || !fieldTable || !tables)
        return kDBTableNotOpen;
    auto& folders = static_cast<CDBFolderTable&>(tables->GetTable(DBTable::Folder));
    std::vector<CDBFieldSetFieldRec> fields;
    for (int i = 0; i < fieldCount; ++i) {
        CDBFieldSetFieldRec field;
        const int rc = fieldTable->GetFieldByID(fieldIds[i], field);
        if (rc != kDBSuccess)
            return rc;
        fields.push_back(field);
    }
    for (int i = 0; i < count; ++i) {
        int rc = assets->SeekAsset(assetIds[i]);
        if (rc == kDBNotFound)
            continue;
        auto record = std::make_unique<CDBAssetBasicRec>();
        bool hasValue = false;
        if (rc == kDBSuccess)
            rc = assets->ReadBrowseInfo(*record, {"CAPTION"}, fields, true, true, &hasValue);
        if (rc == kDBSuccess)
            rc = folders.GetFolderPath(record->FOLDER_ID, record->FolderPath);
        if (rc != kDBSuccess)
            return rc;
        record->CategoryFlag = record->HasCategories ? 1 : 0;
        record->KeywordFlag = record->HasKeywords ? 1 : 0;
        record->FieldValueFlag = hasValue ? 1 : 0;
        record->Text = record->CAPTION;
        if (records->Add(assetIds[i], record.get()))
            record.release();
    }
    return kDBSuccess;
}

int CDBAssetInterface::InitFields(CDBAssetRec* record, const CDBIDVector& fieldIds, std::uint32_t option1,
                                  std::uint32_t option2)
{
    (void)option2;
    if (!record)
        return kDBMissingArgument;
    CDBFieldSetFieldTable* fields = RequestFieldTable(GetCore());
    if (!fields)
        return kDBTableNotOpen;
    std::vector<std::int64_t> ids = fieldIds.Ids();
    int rc = ids.empty() ? StoredFieldIds(GetCore(), ids) : kDBSuccess;
    if (rc != kDBSuccess)
        return rc;
    CDBFieldValueRecMap& values = record->FieldValues();
    for (std::int64_t id : ids) {
        if (values.Find(id))
            continue;
        CDBFieldSetFieldRec field;
        if ((rc = fields->GetFieldByID(id, field)) != kDBSuccess)
            return rc;
        // Memo values only when the caller asks for them: they can be large.
        CreateFieldValue(field.DATA_TYPE, id, values, option1 != 0);
    }
    return kDBSuccess;
}

int CDBAssetInterface::InitFields(CDBAssetRec* record, CDBFieldValueRecMap** maps, int count)
{
    if (!record || (!maps && count > 0))
        return kDBMissingArgument;
    CDBFieldValueRecMap& values = record->FieldValues();
    for (int m = 0; m < count; ++m) {
        if (!maps[m])
            continue;
        for (int i = 0; i < maps[m]->GetCount(); ++i) {
            const CDBFieldValueBase* value = maps[m]->GetAt(i);
            std::unique_ptr<CDBFieldValueBase> copy = value->Clone();
            copy->SetModified(true);
            values.Remove(value->GetFieldID());
            values.Add(std::move(copy));
        }
    }
    return kDBSuccess;
}

int CDBAssetInterface::CopyAsset(std::int64_t assetId, std::int64_t folderId, const std::u16string& name,
                                 CDBAssetRec* record)
{
    if (!record)
        return kDBMissingArgument;
    if (GetCore().GetAccessMode() == kDBAccessReadOnly)
        return kDBReadOnly;
    CDBAssetTable* assets = RequestAssetTable(GetCore());
    if (!assets)
        return kDBTableNotOpen;
    std::vector<std::int64_t> fieldIds;
    int rc = StoredFieldIds(GetCore(), fieldIds);
    if (rc != kDBSuccess)
        return rc;
    CDBAssetRec copy;
    const std::uint64_t derived = assetbits::Mask(assetbits::Path) | assetbits::Mask(assetbits::HasCategories) |
                                  assetbits::Mask(assetbits::HasKeywords) | assetbits::Mask(assetbits::HasText);
    if ((rc = assets->GetRecord(assetId, ~derived, fieldIds, copy, true)) != kDBSuccess)
        return rc;
    copy.ASSET_ID = 0;
    copy.FOLDER_ID = folderId;
    if (!name.empty())
        copy.NAME = name;
    copy.m_setMask = copy.m_loadedMask & ~derived;
    copy.SetBit(assetbits::FOLDER_ID);
    copy.SetBit(assetbits::NAME);
    copy.SetBit(assetbits::FILE_TP_ID);
    if (CDBFieldValueRecMap* values = copy.GetFieldValues()) {
        for (int i = 0; i < values->GetCount(); ++i)
            values->GetAt(i)->SetModified(true);
    }
    if ((rc = assets->AddRecord(copy)) != kDBSuccess)
        return rc;
    *record = copy;
    return kDBSuccess;
}

int CDBAssetInterface::GetScanInfo(CDBScanInfoRequest* request)
{
    if (!request)
        return kDBMissingArgument;
    CDBAssetTable* assets = RequestAssetTable(GetCore());
    if (!assets)
        return kDBTableNotOpen;
    return assets->GetScanInfo(request->Records, request->FieldMask, request->FieldIds, request->ThumbnailsOn,
                               request->PreviewAllowed, request->MetadataOption, request->MetadataMode,
                               request->BoxWidth, request->BoxHeight, request->ColourTransform, request->Rotate);
}

int CDBAssetInterface::UpdateFileAndImageTypes(CDBAssetRec* record)
{
    if (!record)
        return kDBMissingArgument;
    CDBAssetRec change;
    change.ASSET_ID = record->ASSET_ID;
    change.FILE_TP_ID = record->FILE_TP_ID;
    change.IMAGE_TYPE = record->IMAGE_TYPE;
    change.SetBit(assetbits::FILE_TP_ID);
    change.SetBit(assetbits::IMAGE_TYPE);
    int notFound = 0;
    const int rc = UpdateAssets(&change, 1, &notFound, false);
    return rc == kDBSuccess && notFound != 0 ? kDBNotFound : rc;
}

int CDBAssetInterface::GetOfflineEditList(CDBIDVector* list, std::uint32_t option, std::int64_t* id,
                                          const CDBIDVector* ids)
{
    if (!list)
        return kDBMissingArgument;
    list->RemoveAll();
    if (id)
        *id = 0;
    CDBAssetTable* assets = RequestAssetTable(GetCore());
    if (!assets)
        return kDBTableNotOpen;
    CDBAssetCollection found;
    const int rc = assets->GetOfflineEditList(found, option == 0, assetbits::Mask(assetbits::ZELDBUPOFF), {});
    if (rc != kDBSuccess)
        return rc;
    for (const CDBAssetRec* record : found.Records()) {
        if (ids && ids->GetCount() > 0 && !ids->Contains(record->ASSET_ID))
            continue;
        list->Add(record->ASSET_ID);
    }
    if (id && list->GetCount() > 0)
        *id = list->GetAt(0);
    return kDBSuccess;
}
