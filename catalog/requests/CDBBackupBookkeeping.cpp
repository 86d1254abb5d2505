// The maintenance interface's backup bookkeeping (roots, units and the assets each unit holds), the
// folder roots of catalogues to import or convert, moved special folders and the image-type map.

#include "catalog/requests/CDBLocalInterfaces.h"

#include "catalog/exchange/CXMLZELDatabase.h"
#include "catalog/interface/CDBConnection.h"
#include "catalog/requests/CDBContentInterfaces.h"
#include "catalog/requests/CDBRowSteps.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBAssetTable.h"
#include "catalog/tables/CDBFolderRootTable.h"
#include "catalog/tables/CDBTables.h"
#include "catalog/tables/SeekRowByID.h"
#include "platform/base/Text.h"
#include "core/FileCopy.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <mutex>
#include <system_error>

namespace backuprows {

using rowsteps::IdsOf;
using rowsteps::ReadOnly;
using rowsteps::Stamp;

CDBTableManager* Tables(CDBConnectionCore& core)
{
    return core.IsConnected() ? core.GetTableManager() : nullptr;
}

CDBDeclaredTable& Table(CDBTableManager& tables, DBTable which)
{
    return static_cast<CDBDeclaredTable&>(tables.GetTable(which));
}

/// The tables for a change, or why there are none: a read-only catalogue or no open catalogue.
int WritableTables(CDBConnectionCore& core, CDBTableManager*& tables)
{
    if (ReadOnly(core))
        return kDBReadOnly;
    tables = Tables(core);
    return tables ? kDBSuccess : kDBTableNotOpen;
}

/// The unit on the current row of the unit table, with its root's fields when the root is there.
void ReadUnit(CDBDeclaredTable& units, CDBDeclaredTable& roots, CDBBackupUnitRec& unit)
{
    unit.BKU_ID = units.GetInt64("BKU_ID");
    unit.BKR_ID = units.GetInt64("BKR_ID");
    unit.BKU_LOC = units.GetString("BKU_LOC");
    unit.BKU_DATE = Stamp(units, "BKU_DATE");
    unit.BKU_TYPE = units.GetInt("BKU_TYPE");
    unit.BKU_LBL = units.GetString("BKU_LBL");
    unit.BKU_SRL = units.GetInt("BKU_SRL");
    unit.BKU_SPAN = units.GetInt64("BKU_SPAN");
    unit.TS = Stamp(units, nullptr);
    if (SeekRowByID(roots, unit.BKR_ID) == kDBSuccess) {
        unit.BKR_NAME = roots.GetString("BKR_NAME");
        unit.BKR_LOC = roots.GetString("BKR_LOC");
        unit.BKR_TYPE = roots.GetInt("BKR_TYPE");
        unit.BKR_FLDR = roots.GetString("BKR_FLDR");
    }
}

int WriteUnit(CDBDeclaredTable& units, const CDBBackupUnitRec& unit)
{
    int rc = units.SetInt64("BKR_ID", unit.BKR_ID);
    if (rc == kDBSuccess)
        rc = units.SetText("BKU_LOC", unit.BKU_LOC);
    if (rc == kDBSuccess)
        rc = units.SetDateTime("BKU_DATE", unit.BKU_DATE.ToFileTime());
    if (rc == kDBSuccess)
        rc = units.SetInt("BKU_TYPE", unit.BKU_TYPE);
    if (rc == kDBSuccess)
        rc = units.SetText("BKU_LBL", unit.BKU_LBL);
    if (rc == kDBSuccess)
        rc = units.SetInt("BKU_SRL", unit.BKU_SRL);
    if (rc == kDBSuccess)
        rc = units.SetInt64("BKU_SPAN", unit.BKU_SPAN);
    return rc;
}

/// A path of the program's form on disk and back: a name that is not UTF-8 keeps its bytes.
std::filesystem::path BackupDiskPath(const std::u16string& path)
{
    return std::filesystem::path(orquil::text::Utf16ToUtf8(path));
}

std::u16string BackupProgramPath(const std::filesystem::path& path)
{
    return orquil::text::Utf8ToUtf16Lossless(path.native());
}

/// The files of the catalogue folder: thumbnail tables apart from the rest.
void CatalogFileSizes(const std::u16string& folder, double& thumbnails, double& catalog)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(BackupDiskPath(folder), error)) {
        if (!entry.is_regular_file(error))
            continue;
        const double size = double(entry.file_size(error));
        const std::string name = entry.path().filename().string();
        const bool thumbTable = name.starts_with("Thumb") && !name.starts_with("ThumbDefn");
        (thumbTable ? thumbnails : catalog) += error ? 0.0 : size;
    }
}

std::u16string TrimSeparators(std::u16string path)
{
    while (path.size() > 1 && (path.back() == u'/' || path.back() == u'\\'))
        path.pop_back();
    return path;
}

} // namespace backuprows

int CDBMaintenanceInterface::GetBackupSize(const CDBBackupUnitRec* record, double* total, double* assets,
                                           double* thumbnails, double* catalog)
{
    if (!record || !total || !assets || !thumbnails || !catalog)
        return kDBMissingArgument;
    *total = *assets = *thumbnails = *catalog = 0;
    CDBTableManager* tables = backuprows::Tables(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    CDBAssetTable& table = tables->GetAssetTable();
    auto& joins = backuprows::Table(*tables, DBTable::JoinBackupAsset);
    const bool incremental = record->BKU_TYPE != 0;
    double bytes = 0;
    std::vector<std::int64_t> ids;
    int rc = table.ForEachLiveRow([&] {
        if (table.GetInt64("FILE_TP_ID") != kPseudoAssetFileType)
            ids.push_back(table.GetInt64("ASSET_ID"));
        return kDBSuccess;
    });
    for (std::size_t i = 0; i < ids.size() && rc == kDBSuccess; ++i) {
        bool held = false;
        if (incremental &&
            (rc = joins.ForEachNumberRow("ASS_ID_TAG", double(ids[i]), [&](bool& stop) {
                 held = stop = true;
                 return kDBSuccess;
             })) != kDBSuccess)
            break;
        if (held || (rc = table.SeekAsset(ids[i])) != kDBSuccess)
            continue;
        bytes += double(table.GetInt64("SIZE"));
    }
    if (rc != kDBSuccess)
        return rc;
    *assets = bytes;
    backuprows::CatalogFileSizes(GetCore().GetCatalogFolder(), *thumbnails, *catalog);
    *total = *assets + *thumbnails + *catalog;
    return kDBSuccess;
}

int CDBMaintenanceInterface::GetBackupList(std::vector<CDBBackupUnitRec>* units)
{
    if (!units)
        return kDBMissingArgument;
    units->clear();
    CDBTableManager* tables = backuprows::Tables(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    auto& unitTable = backuprows::Table(*tables, DBTable::BackupUnit);
    auto& roots = backuprows::Table(*tables, DBTable::BackupRoot);
    std::vector<std::int64_t> ids;
    int rc = unitTable.ForEachLiveRow([&] {
        ids.push_back(unitTable.GetInt64("BKU_ID"));
        return kDBSuccess;
    });
    for (std::size_t i = 0; i < ids.size() && rc == kDBSuccess; ++i) {
        if ((rc = SeekRowByID(unitTable, ids[i])) != kDBSuccess)
            break;
        CDBBackupUnitRec unit;
        backuprows::ReadUnit(unitTable, roots, unit);
        units->push_back(std::move(unit));
    }
    if (rc != kDBSuccess) {
        units->clear();
        return rc;
    }
    std::stable_sort(units->begin(), units->end(), [](const CDBBackupUnitRec& a, const CDBBackupUnitRec& b) {
        return a.BKU_DATE < b.BKU_DATE;
    });
    return kDBSuccess;
}

int CDBMaintenanceInterface::AddBackupUnit(std::int64_t rootId, CDBBackupUnitRec* record)
{
    if (!record)
        return kDBMissingArgument;
    CDBTableManager* tables = nullptr;
    if (const int rc = backuprows::WritableTables(GetCore(), tables); rc != kDBSuccess)
        return rc;
    auto& roots = backuprows::Table(*tables, DBTable::BackupRoot);
    auto& units = backuprows::Table(*tables, DBTable::BackupUnit);
    int rc = kDBSuccess;
    if (rootId == 0) {
        if (record->BKR_LOC.empty())
            return kDBMissingArgument;
        rc = roots.AppendRow(
            [&] {
                int set = roots.SetText("BKR_NAME", record->BKR_NAME);
                if (set == kDBSuccess)
                    set = roots.SetText("BKR_LOC", record->BKR_LOC);
                if (set == kDBSuccess)
                    set = roots.SetInt("BKR_TYPE", record->BKR_TYPE);
                return set == kDBSuccess ? roots.SetText("BKR_FLDR", record->BKR_FLDR) : set;
            },
            &rootId);
    } else {
        rc = SeekRowByID(roots, rootId);
    }
    if (rc != kDBSuccess)
        return rc;
    record->BKR_ID = rootId;
    if (record->BKU_DATE.IsEmpty())
        record->BKU_DATE = CDBTimestamp::Now();
    if ((rc = units.AppendRow([&] { return backuprows::WriteUnit(units, *record); }, &record->BKU_ID)) != kDBSuccess)
        return rc;
    if (SeekRowByID(units, record->BKU_ID) == kDBSuccess)
        backuprows::ReadUnit(units, roots, *record);
    return kDBSuccess;
}

int CDBMaintenanceInterface::RemoveBackupUnit(std::int64_t unitId)
{
    CDBTableManager* tables = nullptr;
    if (const int rc = backuprows::WritableTables(GetCore(), tables); rc != kDBSuccess)
        return rc;
    auto& roots = backuprows::Table(*tables, DBTable::BackupRoot);
    auto& units = backuprows::Table(*tables, DBTable::BackupUnit);
    auto& joins = backuprows::Table(*tables, DBTable::JoinBackupAsset);
    int rc = SeekRowByID(units, unitId);
    if (rc != kDBSuccess)
        return rc;
    const std::int64_t rootId = units.GetInt64("BKR_ID");
    // The unit and the parts of it written on further discs.
    std::vector<std::int64_t> parts{unitId};
    rc = units.ForEachLiveRow([&] {
        if (units.GetInt64("BKU_SPAN") == unitId)
            parts.push_back(units.GetInt64("BKU_ID"));
        return kDBSuccess;
    });
    for (std::size_t i = 0; i < parts.size() && rc == kDBSuccess; ++i) {
        std::vector<std::int64_t> rows;
        rc = backuprows::IdsOf(joins, "BK_ID_TAG", parts[i], "ID", rows);
        if (rc == kDBSuccess)
            rc = rowsteps::DeleteRows(joins, rows);
        if (rc == kDBSuccess)
            rc = units.DeleteRecord(parts[i]);
    }
    if (rc != kDBSuccess)
        return rc;
    std::vector<std::int64_t> left;
    if ((rc = backuprows::IdsOf(units, "ROOT_TAG", rootId, "BKU_ID", left)) != kDBSuccess)
        return rc;
    return left.empty() && SeekRowByID(roots, rootId) == kDBSuccess ? roots.DeleteRecord(rootId) : kDBSuccess;
}

int CDBMaintenanceInterface::GetBackupAssets(std::int64_t unitId, CDBIDVector* assetIds)
{
    if (!assetIds)
        return kDBMissingArgument;
    assetIds->RemoveAll();
    CDBTableManager* tables = backuprows::Tables(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    int rc = SeekRowByID(backuprows::Table(*tables, DBTable::BackupUnit), unitId);
    if (rc != kDBSuccess)
        return rc;
    std::vector<std::int64_t> ids;
    rc = backuprows::IdsOf(backuprows::Table(*tables, DBTable::JoinBackupAsset), "BK_ID_TAG", unitId, "ASSET_ID", ids);
    if (rc == kDBSuccess)
        assetIds->AddArray(ids.data(), int(ids.size()));
    return rc;
}

int CDBMaintenanceInterface::AddBackupAssetInfo(const CDBIDVector* assetIds, CDBBackupUnitRec* record)
{
    if (!assetIds || !record)
        return kDBMissingArgument;
    CDBTableManager* tables = nullptr;
    if (const int rc = backuprows::WritableTables(GetCore(), tables); rc != kDBSuccess)
        return rc;
    auto& joins = backuprows::Table(*tables, DBTable::JoinBackupAsset);
    CDBAssetTable& assets = tables->GetAssetTable();
    int rc = SeekRowByID(backuprows::Table(*tables, DBTable::BackupUnit), record->BKU_ID);
    if (rc != kDBSuccess)
        return rc;
    for (std::int64_t assetId : assetIds->Ids()) {
        CDBAssetRec asset;
        asset.ASSET_ID = assetId;
        if ((rc = assets.ResolveAssetPath(asset)) != kDBSuccess)
            return rc;
        std::u16string below = asset.PATH;
        below.erase(0, below.find_first_not_of(u"/\\"));
        rc = joins.AppendRow([&] {
            int set = joins.SetInt64("BKU_ID", record->BKU_ID);
            if (set == kDBSuccess)
                set = joins.SetInt64("ASSET_ID", assetId);
            return set == kDBSuccess ? joins.SetText("BKJ_LOC", below) : set;
        });
        if (rc != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

int CDBMaintenanceInterface::GetRestoreAssets(const CDBIDVector* assetIds, std::vector<CDBRestoreAssetRec>* records,
                                              const CDBIDVector* unitIds)
{
    if (!assetIds || !records)
        return kDBMissingArgument;
    records->clear();
    CDBTableManager* tables = backuprows::Tables(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    auto& units = backuprows::Table(*tables, DBTable::BackupUnit);
    auto& joins = backuprows::Table(*tables, DBTable::JoinBackupAsset);
    CDBAssetTable& assets = tables->GetAssetTable();
    for (std::int64_t assetId : assetIds->Ids()) {
        struct Held {
            std::int64_t unit;
            std::u16string below;
        };
        std::vector<Held> held;
        int rc = joins.ForEachNumberRow("ASS_ID_TAG", double(assetId), [&](bool&) {
            held.push_back({joins.GetInt64("BKU_ID"), joins.GetString("BKJ_LOC")});
            return kDBSuccess;
        });
        if (rc != kDBSuccess)
            return rc;
        CDBTimestamp latest;
        CDBRestoreAssetRec restore;
        bool found = false;
        for (const Held& copy : held) {
            if (unitIds && !unitIds->Contains(copy.unit))
                continue;
            if (SeekRowByID(units, copy.unit) != kDBSuccess)
                continue;
            const CDBTimestamp when = backuprows::Stamp(units, "BKU_DATE");
            if (found && when < latest)
                continue;
            latest = when;
            std::u16string location = units.GetString("BKU_LOC");
            if (!location.empty() && location.back() != u'/')
                location += u'/';
            restore.SOURCE_LOC = copy.below.empty() ? std::u16string() : location + copy.below;
            found = true;
        }
        // A newest row without a copy: the file left the set's scope before that backup.
        if (!found || restore.SOURCE_LOC.empty())
            continue;
        CDBAssetRec asset;
        asset.ASSET_ID = assetId;
        if ((rc = assets.ResolveAssetPath(asset)) != kDBSuccess && rc != kDBNotFound)
            return rc;
        restore.ASSET_ID = assetId;
        restore.TARGET_LOC = rc == kDBSuccess ? asset.PATH : std::u16string();
        records->push_back(std::move(restore));
    }
    return kDBSuccess;
}

int CDBMaintenanceInterface::AddBackupSpanDiscID(std::int64_t unitId, const std::u16string& discId)
{
    if (discId.empty())
        return kDBMissingArgument;
    CDBTableManager* tables = nullptr;
    if (const int rc = backuprows::WritableTables(GetCore(), tables); rc != kDBSuccess)
        return rc;
    auto& units = backuprows::Table(*tables, DBTable::BackupUnit);
    auto& roots = backuprows::Table(*tables, DBTable::BackupRoot);
    int rc = SeekRowByID(units, unitId);
    if (rc != kDBSuccess)
        return rc;
    CDBBackupUnitRec part;
    backuprows::ReadUnit(units, roots, part);
    if (part.BKU_SPAN != 0)
        return kDBMissingArgument; // parts hang from the unit itself
    int parts = 0;
    rc = units.ForEachLiveRow([&] {
        parts += units.GetInt64("BKU_SPAN") == unitId ? 1 : 0;
        return kDBSuccess;
    });
    if (rc != kDBSuccess)
        return rc;
    part.BKU_SPAN = unitId;
    part.BKU_LBL = discId;
    part.BKU_SRL += parts + 1;
    return units.AppendRow([&] { return backuprows::WriteUnit(units, part); });
}

int CDBMaintenanceInterface::RebindSpecialFolder(const std::u16string& oldPath, const std::u16string& newPath)
{
    if (oldPath.empty() || newPath.empty())
        return kDBMissingArgument;
    CDBTableManager* tables = nullptr;
    if (const int rc = backuprows::WritableTables(GetCore(), tables); rc != kDBSuccess)
        return rc;
    auto& roots = static_cast<CDBFolderRootTable&>(tables->GetTable(DBTable::FolderRoot));
    std::vector<CDBFolderRootRec> list;
    int rc = roots.GetFolderRootList(list, false);
    if (rc != kDBSuccess)
        return rc;
    const std::u16string from = backuprows::TrimSeparators(oldPath);
    bool moved = false;
    for (CDBFolderRootRec& root : list) {
        if (backuprows::TrimSeparators(root.SYS_PATH) != from)
            continue;
        root.SYS_PATH = backuprows::TrimSeparators(newPath);
        if ((rc = roots.EditRecord(root)) != kDBSuccess)
            return rc;
        moved = true;
    }
    return moved ? kDBSuccess : kDBNotFound;
}

int CDBMaintenanceInterface::GetImportLocalFolderRootList(std::int32_t, const std::u16string& source,
                                                          CDBFolderRootList* roots)
{
    if (!roots || source.empty())
        return kDBMissingArgument;
    roots->RemoveAll();
    std::error_code error;
    const std::filesystem::path path(source);
    std::vector<CDBFolderRootRec> found;
    if (std::filesystem::is_regular_file(path, error)) {
        // An exchange document.
        const std::unique_ptr<CXMLZELDatabase> document = CXMLZELDatabase::Parse(path);
        if (!document)
            return kDBImportUnusable;
        const int rc = CDBFolderRootTable::GetImportLocalRoots(*document, found);
        if (rc != kDBSuccess)
            return rc;
    } else {
        // A catalogue folder or catalogue export, read through a connection of its own.
        CDBConnection other;
        int rc = other.Connect(source, kDBAccessReadOnly);
        if (rc != kDBSuccess) {
            other.Disconnect();
            return rc;
        }
        auto* folders = static_cast<CDBFolderInterface*>(other.GetInterface(DBEntity::Folder));
        CDBFolderRootCollection local;
        rc = folders ? folders->GetLocalFolderRootRecs(&local) : kDBTableNotOpen;
        for (int i = 0; i < local.GetCount(); ++i)
            found.push_back(*local.GetAt(i));
        other.Disconnect();
        if (rc != kDBSuccess)
            return rc;
    }
    for (const CDBFolderRootRec& root : found) {
        auto copy = std::make_unique<CDBFolderRootRec>(root);
        if (roots->Add(copy->FOLD_RT_ID, copy.get()))
            copy.release();
    }
    return kDBSuccess;
}

namespace {

std::mutex g_oldRootListerLock;
CDBMaintenanceInterface::OldRootLister g_oldRootLister;

} // namespace

void CDBMaintenanceInterface::SetOldRootLister(OldRootLister lister)
{
    std::lock_guard guard(g_oldRootListerLock);
    g_oldRootLister = std::move(lister);
}

int CDBMaintenanceInterface::GetConvertFolderRootList(std::int32_t kind, const std::u16string& path,
                                                      CDBFolderRootList* roots)
{
    if (!roots || kind < 1 || kind > 20)
        return kDBMissingArgument;
    roots->RemoveAll();
    if (path.empty())
        return kDBSuccess;
    if (GetCore().GetAccessMode() != 2)
        return kDBNeedsExclusive;
    if (kind == 1 || kind == 2) {
        OldRootLister lister;
        {
            std::lock_guard guard(g_oldRootListerLock);
            lister = g_oldRootLister;
        }
        if (!lister)
            return NotProvided();
        std::vector<CDBFolderRootRec> volumes;
        if (const int rc = lister(path, volumes); rc != kDBSuccess)
            return rc;
        // The old volumes have no identifiers: the list keys them by their place.
        std::int64_t key = 0;
        for (const CDBFolderRootRec& volume : volumes) {
            auto copy = std::make_unique<CDBFolderRootRec>(volume);
            copy->FOLD_RT_ID = ++key;
            if (roots->Add(copy->FOLD_RT_ID, copy.get()))
                copy.release();
        }
        return kDBSuccess;
    }
    auto engine = CDBConnectionCore::MakeEngine(kDBAccessReadOnly);
    engine->errorMessages = false;
    orquil::xbase::Data4 table(*engine);
    if (table.Open(std::filesystem::path(path) / "FolderRoot.dbf") != 0)
        return kDBNotFound;
    for (int rc = table.Top(); rc == 0 && !table.Eof(); rc = table.Skip(1)) {
        // Only local roots are mapped onto drives: disc, removable and network roots keep their place.
        if (table.Deleted() || !orquil::text::EqualsNoCase(table.Field("ROOT_TYPE").Utf16(), u"Local"))
            continue;
        auto root = std::make_unique<CDBFolderRootRec>();
        root->NAME = table.Field("NAME").Utf16();
        root->DISC_ID = table.Field("DISC_ID").Utf16();
        root->ROOT_TYPE = table.Field("ROOT_TYPE").Utf16();
        root->SYS_PATH = table.Field("SYS_PATH").Utf16();
        root->FOLD_RT_ID = table.Field("FOLD_RT_ID").Int64();
        root->VOL_NAME = table.Field("VOL_NAME").Utf16();
        const std::int64_t id = root->FOLD_RT_ID;
        if (roots->Add(id, root.get()))
            root.release();
    }
    table.Close();
    return kDBSuccess;
}

int CDBMaintenanceInterface::SetImageTypeMap(CDBAssetInterface* assets, const std::map<std::u16string, int>* imageTypes)
{
    if (assets)
        assets->SetImageTypeMap(imageTypes);
    return kDBSuccess;
}

int CDBAssetInterface::SetImageTypeMap(const std::map<std::u16string, int>* imageTypes)
{
    CDBTableManager* tables = backuprows::Tables(GetCore());
    if (!imageTypes) {
        m_imageTypes.clear();
        if (tables)
            tables->GetAssetTable().ClearImageTypeMap();
        return kDBSuccess;
    }
    m_imageTypes = *imageTypes;
    // The table keeps the interface's copy: both live as long as the connection.
    return tables ? tables->GetAssetTable().SetImageTypeMap(&m_imageTypes) : kDBTableNotOpen;
}

int CDBMaintenanceInterface::AddBackupAssetRecs(const CDBBackupAssetRec* records, int count)
{
    if (count < 0 || (count > 0 && !records))
        return kDBMissingArgument;
    CDBTableManager* tables = nullptr;
    if (const int rc = backuprows::WritableTables(GetCore(), tables); rc != kDBSuccess)
        return rc;
    if (count == 0)
        return kDBSuccess;
    const std::int64_t unitId = records[0].BKU_ID;
    for (int i = 0; i < count; ++i)
        if (records[i].BKU_ID != unitId || records[i].ASSET_ID <= 0)
            return kDBMissingArgument;
    int rc = SeekRowByID(backuprows::Table(*tables, DBTable::BackupUnit), unitId);
    if (rc != kDBSuccess)
        return rc;
    auto& joins = backuprows::Table(*tables, DBTable::JoinBackupAsset);
    for (int i = 0; i < count && rc == kDBSuccess; ++i) {
        const CDBBackupAssetRec& record = records[i];
        rc = joins.AppendRow([&] {
            int set = joins.SetInt64("BKU_ID", record.BKU_ID);
            if (set == kDBSuccess)
                set = joins.SetInt64("ASSET_ID", record.ASSET_ID);
            return set == kDBSuccess ? joins.SetText("BKJ_LOC", record.BKJ_LOC) : set;
        });
    }
    return rc;
}

namespace {

/// The percentage of the whole copy after each chunk of one file, to the caller's progress.
struct CatalogueCopyProgress {
    const std::function<bool(int)>* progress = nullptr;
    std::uint64_t before = 0; ///< bytes of the files copied already
    std::uint64_t total = 0;
    bool stopped = false;

    bool Ask(std::uint64_t done)
    {
        if (!progress || !*progress)
            return false;
        const std::uint64_t copied = std::min(before + done, total);
        stopped = (*progress)(total == 0 ? 100 : static_cast<int>(copied * 100 / total));
        return stopped;
    }
    static bool OnChunk(std::uint64_t done, std::uint64_t, void* context)
    {
        return !static_cast<CatalogueCopyProgress*>(context)->Ask(done);
    }
};

} // namespace

int CDBMaintenanceInterface::BackupCatalog(std::int64_t unitId, const std::u16string& target, std::uint32_t flags,
                                           const std::function<bool(int percent)>& progress)
{
    namespace fs = std::filesystem;
    CDBTableManager* tables = backuprows::Tables(GetCore());
    if (!tables)
        return kDBTableNotOpen;
    if (target.empty())
        return kDBMissingArgument;
    if (unitId != 0) {
        if (const int rc = SeekRowByID(backuprows::Table(*tables, DBTable::BackupUnit), unitId); rc != kDBSuccess)
            return rc;
    }
    const bool thumbnails = (flags & 0x6) != 0;
    const fs::path folder = backuprows::BackupDiskPath(GetCore().GetCatalogFolder());
    const fs::path destination = backuprows::BackupDiskPath(target);
    std::error_code error;
    if (!fs::is_directory(destination, error))
        return kDBNotFound;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        std::error_code kind;
        if (!entry.is_regular_file(kind))
            continue;
        std::string name = entry.path().filename().string();
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        const std::string extension = entry.path().extension().string().empty()
                                          ? std::string()
                                          : lower.substr(lower.size() - entry.path().extension().string().size());
        if (extension != ".dbf" && extension != ".cdx" && extension != ".fpt" && extension != ".bin")
            continue;
        const bool thumbTable = lower.starts_with("thumb") && !lower.starts_with("thumbdefn");
        if (thumbTable && !thumbnails)
            continue;
        files.push_back(entry.path());
    }
    if (error)
        return kDBNotFound;
    CatalogueCopyProgress copy{&progress};
    for (const fs::path& file : files) {
        std::error_code sizeError;
        copy.total += fs::file_size(file, sizeError);
    }
    if (copy.Ask(0))
        return kDBCancelled;
    for (const fs::path& file : files) {
        const fs::path place = destination / file.filename();
        fs::path partial = place;
        partial += ".part";
        // A failed or stopped copy removes what it wrote of the file; a link found in the backup
        // folder is replaced, never followed out of it.
        const bool copied =
            CopyFileWithProgress(backuprows::BackupProgramPath(file), backuprows::BackupProgramPath(partial), true,
                                 &CatalogueCopyProgress::OnChunk, &copy, FileCopyLinks::ReplaceLink);
        if (copied)
            fs::rename(partial, place, error);
        if (!copied || error) {
            std::error_code ignored;
            fs::remove(partial, ignored);
            return copy.stopped ? kDBCancelled : kDBSystemError;
        }
        copy.before += fs::file_size(place, error);
        error.clear();
    }
    return kDBSuccess;
}

int CDBMaintenanceInterface::RestoreCatalog(const std::u16string& source)
{
    namespace fs = std::filesystem;
    CDBConnectionCore& core = GetCore();
    if (!core.IsConnected())
        return kDBTableNotOpen;
    if (rowsteps::ReadOnly(core))
        return kDBReadOnly;
    std::error_code error;
    const fs::path from = backuprows::BackupDiskPath(backuprows::TrimSeparators(source));
    const fs::path folder = backuprows::BackupDiskPath(backuprows::TrimSeparators(core.GetCatalogFolder()));
    if (source.empty() || !fs::is_directory(from, error) || !fs::exists(from / "ver.bin", error))
        return kDBNotFound;
    if (fs::equivalent(from, folder, error))
        return kDBMissingArgument;
    fs::path aside = folder;
    aside += ".old";
    for (int number = 1; fs::exists(aside, error); ++number) {
        aside = folder;
        aside += ".old" + std::to_string(number);
    }
    const std::u16string current = core.GetCatalogFolder();
    const int mode = core.GetAccessMode();
    if (const int rc = core.Disconnect(false); rc != kDBSuccess)
        return rc;
    auto reopen = [&] { return core.Connect(&current, mode, false); };
    fs::rename(folder, aside, error);
    if (error) {
        reopen();
        return core.ReportSystemError(error.value());
    }
    fs::rename(from, folder, error);
    if (error) {
        const int failure = error.value();
        fs::rename(aside, folder, error);
        reopen();
        return core.ReportSystemError(failure);
    }
    if (const int rc = reopen(); rc != kDBSuccess) {
        // The restored catalogue does not open: everything goes back as it was.
        fs::rename(folder, from, error);
        if (!error)
            fs::rename(aside, folder, error);
        reopen();
        return rc;
    }
    fs::remove_all(aside, error);
    return kDBSuccess;
}
