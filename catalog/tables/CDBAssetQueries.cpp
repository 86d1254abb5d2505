// Asset listings (by file type, category, folder search and engine filter), browse reads, the file
// and image type rewrite, the offline-edit list, the asset merge and the whole-table copies.

#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/storage/DBText.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBSearch.h"
#include "catalog/tables/CDBTables.h"
#include "catalog/tables/ReadWalk.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/xbase/Relate4.h"

#include <algorithm>
#include <memory>

namespace {

namespace text = orquil::text;
namespace bits = assetbits;

/// Adds a new record with the basic fields of the asset table's current row.
void AddBasicRecord(CDBAssetTable& assets, CDBAssetCollection& collection)
{
    auto record = std::make_unique<CDBAssetRec>();
    assets.ReadBasicFields(*record);
    const std::int64_t id = record->ASSET_ID;
    if (collection.Add(id, record.get()))
        record.release();
}

/// The ID this catalogue gave a merged row of the other catalogue: from the table's merge map, 0 when the
/// map lacks it. A table whose merge keeps no map (its rows are the same in every catalogue) maps an ID
/// to itself.
std::int64_t MergedID(CDBTableBase* table, std::int64_t id)
{
    if (!table || id <= 0)
        return 0;
    const auto& map = table->IdMap();
    if (map.empty())
        return id;
    const auto found = map.find(id);
    return found == map.end() ? 0 : found->second;
}

/// Every column the merge carries over.
constexpr std::uint64_t kMergeColumns =
    ~(bits::Mask(bits::HasCategories) | bits::Mask(bits::HasText) | bits::Mask(bits::Path) |
      bits::Mask(bits::HasKeywords) | bits::Mask(29) | (((std::uint64_t{1} << 11) - 1) << 46));

} // namespace

// ---------------------------------------------------------------- basic and browse reads

int CDBAssetTable::GetBasicRecord(std::int64_t assetId, CDBAssetRec& record)
{
    const int rc = SeekAsset(assetId);
    if (rc == kDBSuccess)
        ReadBasicFields(record);
    return rc;
}

int CDBAssetTable::GetBasicRecords(CDBAssetCollection& records)
{
    for (CDBAssetRec* record : records.Records()) {
        if (!record)
            continue;
        const int rc = GetBasicRecord(record->ASSET_ID, *record);
        if (rc != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

int CDBAssetTable::GetAssetBasicInfo(std::int64_t assetId, const std::vector<std::string>& extraColumns,
                                     bool categories, bool keywords, CDBAssetRec& record)
{
    const int rc = SeekAsset(assetId);
    if (rc != kDBSuccess)
        return rc;
    return ReadBrowseInfo(record, extraColumns, {}, categories, keywords, nullptr);
}

int CDBAssetTable::ResolveAssetPath(CDBAssetRec& record)
{
    auto* folders = static_cast<CDBFolderTable*>(Sibling(DBTable::Folder));
    auto* roots = static_cast<CDBFolderRootTable*>(Sibling(DBTable::FolderRoot));
    if (!folders || !roots || !folders->IsOpen() || !roots->IsOpen())
        return kDBTableNotOpen;
    int rc = kDBSuccess;
    const std::uint64_t located = bits::Mask(bits::FOLDER_ID) | bits::Mask(bits::NAME);
    if ((record.m_loadedMask & located) != located) {
        if ((rc = SeekAsset(record.ASSET_ID)) != kDBSuccess)
            return rc;
        record.FOLDER_ID = GetInt64("FOLDER_ID");
        record.NAME = GetString("NAME");
    }
    CDBFolderRec folder;
    folder.FOLDER_ID = record.FOLDER_ID;
    rc = folders->GetFolder(folder);
    if (rc != kDBSuccess)
        return rc;
    std::u16string below;
    if ((rc = folders->GetFolderPath(record.FOLDER_ID, below)) != kDBSuccess)
        return rc;
    CDBFolderRootRec root;
    root.FOLD_RT_ID = folder.FOLD_RT_ID;
    if ((rc = roots->GetRecord(root)) != kDBSuccess)
        return rc;
    std::u16string path = root.NAME;
    if (path.empty() || path.back() != u'/')
        path += u'/';
    record.PATH = path + below + record.NAME;
    record.FOLD_RT_ID = folder.FOLD_RT_ID;
    record.m_loadedMask |= bits::Mask(bits::Path);
    return SeekAsset(record.ASSET_ID);
}

// ---------------------------------------------------------------- listings

int CDBAssetTable::GetAssetsByFileType(std::int64_t fileTypeId, CDBAssetCollection& assets)
{
    return ForEachNumberRow("FTYPID_TAG", double(fileTypeId), [&](bool&) {
        AddBasicRecord(*this, assets);
        return kDBSuccess;
    });
}

int CDBAssetTable::GetAssetsByCategory(std::int64_t categoryId, bool viaSearch, CDBAssetCollection& assets)
{
    return viaSearch ? GetCategoryAssetsBySearch(categoryId, assets) : GetCategoryAssetsByJoin(categoryId, assets);
}

int CDBAssetTable::GetCategoryAssetsByJoin(std::int64_t categoryId, CDBAssetCollection& assets)
{
    auto* joins = static_cast<CDBJoinCategoryAssetTable*>(Sibling(DBTable::JoinCategoryAsset));
    if (!IsOpen() || !joins || !joins->IsOpen())
        return kDBTableNotOpen;
    Data4& master = *joins->GetDataHandle();
    master.TagSelect(nullptr);
    orquil::xbase::Relate4 query(master);
    int rc = query.CreateSlave(*GetDataHandle(), "ASSET_ID", GetTag("ID_TAG"), orquil::xbase::relate4exact);
    if (rc < 0)
        return MapEngineResult(rc);
    query.SetErrorAction(orquil::xbase::relate4skipRec);
    query.QuerySet(DBPrintf("CAT_ID = %lld .AND. .NOT. DELETED()", static_cast<long long>(categoryId)));
    query.SortSet("SORT_ORDER");
    for (rc = query.Top(); rc == orquil::xbase::r4success; rc = query.Skip(1)) {
        if (!GetDataHandle()->Deleted())
            AddBasicRecord(*this, assets);
    }
    return rc < 0 ? MapEngineResult(rc) : kDBSuccess;
}

int CDBAssetTable::GetCategoryAssetsBySearch(std::int64_t categoryId, CDBAssetCollection& assets)
{
    CDBSearch search(*this);
    const int rc = search.Init(CDBSearch::ForCategory(categoryId, true), kSearchResultRecords, &assets);
    return rc == kDBSuccess ? search.DoSearch() : rc;
}

int CDBAssetTable::SearchAssetsInFolder(std::int64_t folderId, CDBAssetCollection& assets)
{
    CDBSearch search(*this);
    const int rc = search.Init(CDBSearch::ForFolder(folderId, false), kSearchResultRecords, &assets);
    return rc == kDBSuccess ? search.DoSearch() : rc;
}

int CDBAssetTable::QueryAssets(const std::string& filter, const std::string& sort, int relationFlags,
                               CDBAssetCollection& assets)
{
    if (!IsOpen())
        return kDBTableNotOpen;
    Data4& data = *GetDataHandle();
    data.TagSelect(GetTag("ID_TAG"));
    orquil::xbase::Relate4 query(data);
    int rc = 0;
    if (relationFlags & kQueryRelateFileType) {
        CDBTableBase* types = Sibling(DBTable::FileType);
        if (!types || !types->IsOpen())
            return kDBTableNotOpen;
        if ((rc = query.CreateSlave(*types->GetDataHandle(), "FILE_TP_ID", types->GetTag("ID_TAG"),
                                    orquil::xbase::relate4exact)) < 0)
            return MapEngineResult(rc);
    }
    if (relationFlags & kQueryRelateAssetTypes) {
        CDBTableBase* joins = Sibling(DBTable::JoinAssetTypeFileType);
        if (!joins || !joins->IsOpen())
            return kDBTableNotOpen;
        if ((rc = query.CreateSlave(*joins->GetDataHandle(), "FILE_TP_ID", joins->GetTag("FTYPID_TAG"),
                                    orquil::xbase::relate4scan)) < 0)
            return MapEngineResult(rc);
    }
    query.QuerySet(filter);
    query.SortSet(sort);
    for (rc = query.Top(); rc == orquil::xbase::r4success; rc = query.Skip(1)) {
        if (!data.Deleted())
            AddBasicRecord(*this, assets);
    }
    return rc < 0 ? MapEngineResult(rc) : kDBSuccess;
}

// ---------------------------------------------------------------- maintenance

int CDBAssetTable::UpdateFileAndImageTypes(const std::map<std::int64_t, CDBFileTypeUpdate>& updates)
{
    if (!IsOpen())
        return kDBTableNotOpen;
    // The rows are gathered first: rewriting FILE_TP_ID moves a row within the tag being walked.
    std::vector<std::pair<long, std::int64_t>> rows;
    for (const auto& entry : updates) {
        const std::int64_t oldType = entry.first;
        const int rc = ForEachNumberRow("FTYPID_TAG", double(oldType), [&](bool&) {
            rows.emplace_back(GetDataHandle()->RecNo(), oldType);
            return kDBSuccess;
        });
        if (rc != kDBSuccess)
            return rc;
    }
    for (const auto& [recno, oldType] : rows) {
        const CDBFileTypeUpdate& update = updates.at(oldType);
        // Locked before it is read, so a change made to the row meanwhile is written back with it.
        int rc = LockRecord(recno);
        if (rc != kDBSuccess)
            return rc;
        if ((rc = MapEngineResult(GetDataHandle()->Go(recno))) != kDBSuccess)
            return UnlockTable(rc);
        rc = SetInt64("IMAGE_TYPE", update.ImageTypeItemId);
        if (rc == kDBSuccess && update.NewFileTypeId != oldType)
            rc = SetInt64("FILE_TP_ID", update.NewFileTypeId);
        if (rc == kDBSuccess)
            rc = WriteRecord();
        if ((rc = UnlockTable(rc)) != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

int CDBAssetTable::GetOfflineEditList(CDBAssetCollection& assets, bool edited, std::uint64_t mask,
                                      const std::vector<std::int64_t>& fieldIds)
{
    std::vector<std::int64_t> ids;
    // Flags read as set only when they hold 1: a row never given the flag holds 0 and is not edited.
    for (double key : edited ? std::vector<double>{1} : std::vector<double>{-1, 0}) {
        const int rc = ForEachNumberRow("DBUPOFFTAG", key, [&](bool&) {
            ids.push_back(GetInt64("ASSET_ID"));
            return kDBSuccess;
        });
        if (rc != kDBSuccess)
            return rc;
    }
    for (std::int64_t id : ids) {
        auto record = std::make_unique<CDBAssetRec>();
        int rc = GetRecord(id, mask, fieldIds, *record, true);
        if (rc == kDBSuccess && (mask & bits::Mask(bits::Path)))
            rc = ResolveAssetPath(*record);
        if (rc != kDBSuccess)
            return rc;
        if (assets.Add(id, record.get()))
            record.release();
    }
    return kDBSuccess;
}

// ---------------------------------------------------------------- merge

int CDBAssetTable::MatchMergeRecord(CDBTableBase& source, bool& found, std::int64_t& sourceId,
                                    std::int64_t& existingId)
{
    found = false;
    existingId = 0;
    sourceId = source.GetInt64("ASSET_ID");
    auto* folders = static_cast<CDBFolderTable*>(Sibling(DBTable::Folder));
    const std::int64_t folder = MergedID(folders, source.GetInt64("FOLDER_ID"));
    const std::u16string name = source.GetString("NAME");
    const int rc = FindAssetByName(folder, name, existingId);
    if (rc == kDBNotFound)
        return folders && folder > 0 && folders->IsExcluded(folder) ? kDBNotTaken : kDBSuccess;
    if (rc != kDBSuccess)
        return rc;
    found = true;
    return kDBSuccess;
}

int CDBAssetTable::ReadMergeSource(CDBTableBase& source, CDBAssetRec& record)
{
    auto* from = dynamic_cast<CDBAssetTable*>(&source);
    if (!from)
        return kDBTableNotOpen;
    const std::int64_t sourceId = source.GetInt64("ASSET_ID");
    int rc = from->ReadFields(record, kMergeColumns);
    // The other catalogue's stored values: every sub-table field and every list field.
    std::vector<std::int64_t> fieldIds;
    std::vector<CDBFieldSetFieldRec> fields;
    if (rc == kDBSuccess && from->FieldSetFields())
        rc = from->FieldSetFields()->GetFieldList(fields);
    for (const CDBFieldSetFieldRec& field : fields) {
        const bool list = field.DATA_TYPE == kFieldMultiLookup || field.DATA_TYPE == kFieldMultiStringList;
        if (field.FS_TABL_ID > 0 || (field.FS_TABL_ID == 0 && list))
            fieldIds.push_back(field.FLD_SET_ID);
    }
    auto values = std::make_unique<CDBFieldValueRecMap>();
    if (rc == kDBSuccess && !fieldIds.empty())
        rc = from->ReadFieldValues(*values, fieldIds, sourceId);
    // Back on the source row, where the merge's walk goes on from.
    bool found = false;
    if (int back = source.FindByID(sourceId, found); rc == kDBSuccess)
        rc = back;
    if (rc != kDBSuccess)
        return rc;

    record.FOLDER_ID = MergedID(Sibling(DBTable::Folder), record.FOLDER_ID);
    record.FILE_TP_ID = MergedID(Sibling(DBTable::FileType), record.FILE_TP_ID);
    CDBTableBase* items = Sibling(DBTable::LookupListItem);
    if (record.IMAGE_TYPE > 0)
        record.IMAGE_TYPE = MergedID(items, record.IMAGE_TYPE);
    else if ((rc = GetImageTypeByExtension(record.NAME, record.IMAGE_TYPE)) != kDBSuccess)
        return rc;

    // Values keep their field IDs (field-set rows are numbered alike in every catalogue); list items
    // are mapped, everything read is written.
    auto mapped = std::make_unique<CDBFieldValueRecMap>();
    CDBTableBase* fieldTable = Sibling(DBTable::FieldSetField);
    for (int i = 0; i < values->GetCount(); ++i) {
        CDBFieldValueBase* value = values->GetAt(i);
        if (value->GetLoaded() != kFieldValueLoaded)
            continue;
        std::int64_t fieldId = MergedID(fieldTable, value->GetFieldID());
        if (fieldId <= 0)
            continue;
        std::unique_ptr<CDBFieldValueBase> copy = CDBFieldValueBase::Create(value->GetDataType(), fieldId, true);
        if (!copy)
            continue;
        switch (value->GetDataType()) {
        case kFieldSingleLookup: {
            const std::int64_t item = static_cast<CDBFieldValueSingleLookupList*>(value)->GetValue();
            static_cast<CDBFieldValueSingleLookupList*>(copy.get())->SetValue(item > 0 ? MergedID(items, item) : 0);
            break;
        }
        case kFieldMultiLookup:
        case kFieldMultiStringList: {
            std::vector<std::int64_t> ids = value->GetDataType() == kFieldMultiLookup
                                                ? static_cast<CDBFieldValueMultiLookupList*>(value)->GetValue()
                                                : static_cast<CDBFieldValueMultiStringList*>(value)->GetValue();
            std::vector<std::int64_t> out;
            for (std::int64_t id : ids)
                if (const std::int64_t here = MergedID(items, id); here > 0)
                    out.push_back(here);
            if (value->GetDataType() == kFieldMultiLookup)
                static_cast<CDBFieldValueMultiLookupList*>(copy.get())->SetValue(std::move(out));
            else
                static_cast<CDBFieldValueMultiStringList*>(copy.get())->SetValue(std::move(out));
            break;
        }
        default: copy = value->Clone(); break;
        }
        copy->SetModified(true);
        copy->SetLoaded(kFieldValueLoaded);
        mapped->Add(std::move(copy));
    }
    record.SetFieldValues(std::move(mapped));
    return kDBSuccess;
}

int CDBAssetTable::FinishMerge(std::int64_t assetId, std::int64_t folderId, std::int64_t imageType, int flags)
{
    auto* folders = static_cast<CDBFolderTable*>(Sibling(DBTable::Folder));
    if ((flags & 4) && imageType > 0 && folders && folders->IsOnLocalRoot(folderId)) {
        if (!m_rescan)
            m_rescan = std::make_unique<CDBIDVector>();
        m_rescan->Add(assetId);
    }
    return kDBSuccess;
}

int CDBAssetTable::UpdateMergedRecord(CDBTableBase& source, std::int64_t existingId, int flags)
{
    for (DBTable joined : {DBTable::JoinCategoryAsset, DBTable::JoinKeywordAsset}) {
        auto* joins = static_cast<CDBJoinOwnerAssetTable*>(Sibling(joined));
        if (!joins || !joins->IsOpen())
            continue;
        const int rc = joins->RemoveAssetJoins(existingId);
        if (rc != kDBSuccess && rc != kDBNotFound)
            return rc;
    }
    CDBAssetRec record;
    int rc = ReadMergeSource(source, record);
    if (rc != kDBSuccess)
        return rc;
    if ((rc = SeekAsset(existingId)) != kDBSuccess)
        return rc;
    const std::u16string existingRpp = GetMemoString("RPP");
    std::uint64_t mask = kMergeColumns & ~(bits::Mask(bits::FOLDER_ID) | bits::Mask(bits::NAME));
    if (!text::EqualsNoCase(existingRpp, record.RPP)) {
        // Other develop settings: the existing develop state no longer applies.
        record.RPPUSED = -1;
        record.RAWDATE = FILETIME{};
    } else {
        mask &= ~(bits::Mask(bits::RAWDATE) | bits::Mask(bits::RPP) | bits::Mask(bits::RPPUSED));
    }
    const std::int64_t folderId = record.FOLDER_ID;
    record.ASSET_ID = existingId;
    record.m_setMask = mask;
    if ((rc = UpdateRecord(record, false)) != kDBSuccess)
        return rc;
    if ((rc = SetAssetFolder(existingId, folderId)) != kDBSuccess)
        return rc;
    return FinishMerge(existingId, folderId, record.IMAGE_TYPE, flags);
}

int CDBAssetTable::AppendMergedRecord(CDBTableBase& source, std::int64_t& newId, int flags)
{
    newId = 0;
    CDBAssetRec record;
    int rc = ReadMergeSource(source, record);
    if (rc != kDBSuccess)
        return rc;
    if (flags & 8) {
        record.RPPUSED = -1;
        record.RAWDATE = FILETIME{};
    }
    record.ASSET_ID = 0;
    record.m_setMask = kMergeColumns & ~bits::Mask(bits::RECCREDATE);
    if ((rc = AddRecord(record)) != kDBSuccess)
        return rc;
    newId = record.ASSET_ID;
    return FinishMerge(newId, record.FOLDER_ID, record.IMAGE_TYPE, flags);
}

// ---------------------------------------------------------------- batch add

namespace {

/// The tables an asset's write changes, held together in bulk mode (the asset table with its own).
constexpr DBTable kBulkModeTables[] = {DBTable::Asset, DBTable::LookupValueItem, DBTable::FTSWordTable,
                                       DBTable::JoinAssetFTSWordTable};

} // namespace

int CDBAssetTable::RunInBulkMode(const std::function<int()>& work, bool columnsOnly)
{
    if (!IsOpen())
        return kDBTableNotOpen;
    std::lock_guard turn(AssetWriteLock());
    CDBConnectionCore& core = GetCore();
    CDBTableManager* manager = core.GetTableManager();
    // Bulk mode unless the caller already runs one: an exclusive connection holds its own tables, a shared
    // one locks the asset group whole through the connection.
    std::vector<CDBTableBase*> held;
    bool started = false;
    if (manager && !core.IsOptimizing()) {
        if (core.GetAccessMode() == kDBAccessExclusive) {
            for (DBTable table : kBulkModeTables) {
                CDBTableBase& member = manager->GetTable(table);
                if (member.IsOpen() && !member.IsHeld() && member.StartOptimization(false) == kDBSuccess)
                    held.push_back(&member);
            }
        } else if (core.GetAccessMode() == kDBAccessShared) {
            // Each table held costs a lock and a read of its heads at the start and an unlock at the end.
            started =
                core.StartOptimization(kOptimizeAssets | (columnsOnly ? kOptimizeAssetColumnsOnly : 0)) == kDBSuccess;
        }
    }
    // Held, no other writer can take a word away: the batch looks each word up once.
    auto* words = manager ? static_cast<CDBFTSSearchWordTable*>(&manager->GetTable(DBTable::FTSWordTable)) : nullptr;
    const bool wordBatch = words && words->IsOpen() && words->IsHeld() && words->BeginWordBatch();
    // Alone on the catalogue, the folders and file types each row names are sought once.
    std::vector<CDBTableBase*> remembering;
    if (manager && core.GetAccessMode() == kDBAccessExclusive) {
        for (DBTable table : {DBTable::Folder, DBTable::FileType})
            if (CDBTableBase& owner = manager->GetTable(table); owner.BeginRememberingIDs())
                remembering.push_back(&owner);
    }
    // The rows only look things up in their folder, file type, fields and list items: those tables
    // are read under one lock for the whole run, where each look-up took and let go of its own and
    // read the files' heads again. The lock waits for the first look-up: a change of one column
    // (a rating, a label) reads none of them.
    std::vector<std::unique_ptr<ReadWalk>> lookups;
    if (manager)
        for (DBTable table : {DBTable::Folder, DBTable::FileType, DBTable::FieldSetField, DBTable::LookupListItem})
            lookups.push_back(std::make_unique<ReadWalk>(manager->GetTable(table), true));
    int first = work();
    lookups.clear();
    for (CDBTableBase* owner : remembering)
        owner->EndRememberingIDs();
    if (wordBatch)
        words->EndWordBatch();
    // What the bulk mode gathered is written here, before the tables are let go: a write that
    // fails (a full disk) is this call's failure, never a success with the rows lost.
    if (!held.empty() || started) {
        auto keep = [&first](int rc) {
            if (rc != kDBSuccess && first == kDBSuccess)
                first = rc;
        };
        for (auto& [id, table] : m_subTables)
            if (table->IsOpen())
                keep(table->FlushTable());
        for (DBTable table : kBulkModeTables)
            if (CDBTableBase& member = manager->GetTable(table); member.IsOpen())
                keep(member.FlushTable());
    }
    for (CDBTableBase* table : held)
        table->EndOptimization();
    if (started)
        core.EndOptimization();
    return first;
}

int CDBAssetTable::AddRecords(const std::vector<CDBAssetRec*>& records, std::vector<int>* results)
{
    if (!IsOpen())
        return kDBTableNotOpen;
    if (results)
        results->clear();
    return RunInBulkMode([&] {
        int first = kDBSuccess;
        for (CDBAssetRec* record : records) {
            const int rc = record ? AddRecord(*record) : kDBMissingArgument;
            if (results)
                results->push_back(rc);
            if (rc != kDBSuccess && first == kDBSuccess)
                first = rc;
        }
        return first;
    });
}

// ---------------------------------------------------------------- whole-table copies

int CDBAssetTable::CopyTables(const std::filesystem::path& dest, const std::string& fileName, CDBProgress* progress)
{
    int rc = ExportTable(dest, fileName, progress, false);
    for (auto it = m_subTables.begin(); it != m_subTables.end() && rc == kDBSuccess; ++it) {
        if (it->second->IsOpen())
            rc = it->second->ExportTable(dest, "", progress, false);
    }
    return rc;
}

int CDBAssetTable::CreateEmptyNumberedCopy(const std::filesystem::path& path, bool closeAfter)
{
    // The copy is made through a handle of its own and always closed: nothing here would keep it.
    (void)closeAfter;
    if (!IsOpen())
        return kDBTableNotOpen;
    Code4& engine = *GetEngine();
    std::vector<Field4Info> fields = GetDataHandle()->FieldInfo();
    for (Field4Info& field : fields) {
        if (field.name == "ASSET_ID")
            field.autoIncrement = true;
        if (field.name == "TS")
            field.autoTimestamp = true;
    }
    const std::vector<Tag4Info> tags = GetDataHandle()->TagInfo();
    const int memoSize = engine.memSizeMemo;
    const bool safety = engine.safety;
    engine.memSizeMemo = 64;
    engine.safety = false;
    std::filesystem::path target = path;
    if (!target.has_extension())
        target += ".dbf";
    Data4 copy(engine);
    const int rc = copy.Create(target, fields, tags);
    engine.memSizeMemo = memoSize;
    engine.safety = safety;
    if (rc < 0)
        return GetCore().ReportEngineError(rc);
    copy.Close();
    return kDBSuccess;
}
