/*
 * Owns one object for each DBTable value plus one thumbnail table for each thumbnail definition
 * loaded, and runs the work that spans them: creation, opening, batches, export, packing and
 * reindexing. The fixed tables sit in m_tables under their enum value; thumbnail tables are made
 * by OpenThumbTables, owned by m_thumbTables and listed in m_thumbOrder. The tables do the work
 * through their CDBTableBase methods, while the order, the handling of failures and the progress
 * steps are decided here. Creation passes through OpenAllTables with m_creating set and gives
 * Config its name last. StartGroupOptimization and EndGroupOptimization bracket a batch, during
 * which NotifyUpdate gathers changes into one notification.
 */
#include "catalog/storage/CDBTableManager.h"

#include "catalog/interface/CDBErrorLog.h"
#include "catalog/requests/CNotification.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBProgress.h"
#include "catalog/tables/CDBContentTables.h"
#include "catalog/tables/CDBTables.h"
#include "core/IniFile.h"
#include "platform/base/Text.h"
#include "platform/xbase/FileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

namespace {

// Pairs each enum value with its class, and the typed getters below cast on the strength of that
// pairing. A new DBTable value needs a case here: without one the result is null, which the
// constructor would store and loops such as CloseAllTables would dereference.
std::unique_ptr<CDBTableBase> MakeTable(CDBConnectionCore& core, DBTable table)
{
    switch (table) {
    case DBTable::Asset: return std::make_unique<CDBAssetTable>(core);
    case DBTable::Category: return std::make_unique<CDBCategoryTable>(core);
    case DBTable::CategoryRoot: return std::make_unique<CDBCategoryRootTable>(core);
    case DBTable::Keyword: return std::make_unique<CDBKeywordTable>(core);
    case DBTable::Folder: return std::make_unique<CDBFolderTable>(core);
    case DBTable::FolderRoot: return std::make_unique<CDBFolderRootTable>(core);
    case DBTable::ThumbDefn: return std::make_unique<CDBThumbDefnTable>(core);
    case DBTable::JoinCategoryAsset: return std::make_unique<CDBJoinCategoryAssetTable>(core);
    case DBTable::JoinKeywordAsset: return std::make_unique<CDBJoinKeywordAssetTable>(core);
    case DBTable::FileType: return std::make_unique<CDBFileTypeTable>(core);
    case DBTable::AssetType: return std::make_unique<CDBAssetTypeTable>(core);
    case DBTable::JoinAssetTypeFileType: return std::make_unique<CDBJoinAssetTypeFileTypeTable>(core);
    case DBTable::LookupValueItem: return std::make_unique<CDBLookupValueItemTable>(core);
    case DBTable::FieldSetField: return std::make_unique<CDBFieldSetFieldTable>(core);
    case DBTable::LookupList: return std::make_unique<CDBLookupListTable>(core);
    case DBTable::LookupListItem: return std::make_unique<CDBLookupListItemTable>(core);
    case DBTable::Config: return std::make_unique<CDBConfigTable>(core);
    case DBTable::BackupAsset: return std::make_unique<CDBBackupAssetTable>(core);
    case DBTable::FieldSetTable: return std::make_unique<CDBFieldSetTableTable>(core);
    case DBTable::SyncDevice: return std::make_unique<CDBSyncDeviceTable>(core);
    case DBTable::JoinSyncDeviceAsset: return std::make_unique<CDBJoinSyncDeviceAssetTable>(core);
    case DBTable::BackupRoot: return std::make_unique<CDBBackupRootTable>(core);
    case DBTable::BackupUnit: return std::make_unique<CDBBackupUnitTable>(core);
    case DBTable::JoinBackupAsset: return std::make_unique<CDBJoinBackupAssetTable>(core);
    case DBTable::FTSWordTable: return std::make_unique<CDBFTSSearchWordTable>(core);
    case DBTable::JoinAssetFTSWordTable: return std::make_unique<CDBJoinAssetFTSSearchWordTable>(core);
    case DBTable::DateInfo: return std::make_unique<CDBDateInfoTable>(core);
    case DBTable::Activity: return std::make_unique<CDBActivityTable>(core);
    case DBTable::JoinActivityAsset: return std::make_unique<CDBJoinActivityAssetTable>(core);
    case DBTable::Count: break;
    }
    return nullptr;
}

using enum DBTable;

// Puts argument in place of the first "%s" and leaves a format without one unchanged. It is a
// plain text replacement, so a percent sign in a path has no effect: "Table %s is missing" with
// "a%d.dbf" gives "Table a%d.dbf is missing".
std::string FormatWithPath(const std::string& format, const std::string& argument)
{
    std::string out = format;
    const auto at = out.find("%s");
    return at == std::string::npos ? out : out.replace(at, 2, argument);
}

} // namespace

CDBTableManager::CDBTableManager(CDBConnectionCore& core) : m_core(core)
{
    // Filled in enum order, so that a table's position equals its DBTable value; the destructor
    // indexes by that value. The objects are only constructed here, and their files are opened
    // later by OpenAllTables.
    for (int i = 0; i < static_cast<int>(DBTable::Count); ++i)
        m_tables.push_back(MakeTable(core, static_cast<DBTable>(i)));
}

CDBTableManager::~CDBTableManager()
{
    // The category table first, as the tables were always released.
    m_tables[static_cast<std::size_t>(Category)].reset();
    // m_thumbOrder holds plain pointers to objects that m_thumbTables owns, so it is emptied
    // before its owners are.
    m_thumbOrder.clear();
    m_thumbTables.clear();
    m_tables.clear();
}

// The static casts in this getter and the ones after it are unchecked. They hold because MakeTable
// builds exactly this class for this enum value, so a change there must be matched here.
CDBAssetTable& CDBTableManager::GetAssetTable() const
{
    return static_cast<CDBAssetTable&>(GetTable(Asset));
}
CDBConfigTable& CDBTableManager::GetConfigTable() const
{
    return static_cast<CDBConfigTable&>(GetTable(Config));
}
CDBThumbDefnTable& CDBTableManager::GetThumbDefnTable() const
{
    return static_cast<CDBThumbDefnTable&>(GetTable(ThumbDefn));
}
CDBFileTypeTable& CDBTableManager::GetFileTypeTable() const
{
    return static_cast<CDBFileTypeTable&>(GetTable(FileType));
}
CDBAssetTypeTable& CDBTableManager::GetAssetTypeTable() const
{
    return static_cast<CDBAssetTypeTable&>(GetTable(AssetType));
}
CDBJoinAssetTypeFileTypeTable& CDBTableManager::GetJoinAssetTypeFileTypeTable() const
{
    return static_cast<CDBJoinAssetTypeFileTypeTable&>(GetTable(JoinAssetTypeFileType));
}
CDBLookupListItemTable& CDBTableManager::GetLookupListItemTable() const
{
    return static_cast<CDBLookupListItemTable&>(GetTable(LookupListItem));
}

// Null for a definition whose table OpenThumbTables has not come to yet. CloseAllTables closes the
// thumbnail tables but keeps their objects, so a pointer from here outlasts a close and reopen and
// ends with the manager.
CDBThumbTable* CDBTableManager::GetThumbTable(std::int64_t definitionId) const
{
    auto found = m_thumbTables.find(definitionId);
    return found == m_thumbTables.end() ? nullptr : found->second.get();
}

// Finds out by opening the table whether the folder holds a Config. Only kDBTableMissing counts as
// absent: a Config that is there but fails to open for another reason still gives present = true,
// so that its folder is not taken for one without a catalogue. The open error itself is not passed
// on.
int CDBTableManager::CheckConfigPresent(bool& present)
{
    CDBTableBase& config = GetTable(Config);
    present = true;
    if (config.IsOpen())
        return kDBSuccess;
    const int rc = config.OpenTable();
    if (rc == kDBTableMissing)
        present = false;
    // Config was closed on entry, so the trial open is undone and the table is left as it was
    // found.
    if (config.IsOpen())
        config.CloseTable();
    return kDBSuccess;
}

// Makes the table files, opens them, adds default rows, writes the version file, makes Config
// under its temporary name, then flushes, syncs and renames. The first failure skips the remaining
// steps. On success every table the manager opens is open, Config last.
int CDBTableManager::CreateAllTables()
{
    Code4* engine = m_core.GetEngine();
    if (!engine)
        return kDBNoEngine;
    // A folder is a catalogue once its Config table is there (CheckConfigPresent). Every table,
    // with its default rows, and the version file are written unsynced and synced at once (a sync
    // per file, or a second round for the rows, cost most of a new catalogue); Config is made whole
    // under a name of its own in the same round, and takes its name only once every file and name
    // is durable: an interruption before leaves a folder that is no catalogue and is made again on
    // the next start, never a half catalogue.
    const bool savedSync = engine->syncCreated;
    // Everything from here to the restoring line below reports through rc instead of returning,
    // because an early return would leave the engine creating files unsynced for the rest of its
    // life.
    engine->syncCreated = false;
    // A table that gets no default rows is whole once made: its writing to the disk starts then,
    // while the next ones are made and filled, and leaves the sync round little more than its waits.
    orquil::xbase::detail::SyncAhead syncs;
    // Tries all three extensions and starts those that exist, since a table without memo fields
    // has no .fpt.
    auto startSyncs = [&](CDBTableBase& table) {
        std::error_code ec;
        for (const char* extension : {".dbf", ".cdx", ".fpt"})
            if (const auto path = table.TablePath(table.TableName(), extension); std::filesystem::exists(path, ec))
                syncs.Start(path);
    };
    int rc = kDBSuccess;
    // Config is absent from this list because MakeConfigBeingMade makes it after the others;
    // BackupAsset is not in it either.
    for (DBTable table : {Category,
                          CategoryRoot,
                          Keyword,
                          Folder,
                          FolderRoot,
                          ThumbDefn,
                          JoinCategoryAsset,
                          JoinKeywordAsset,
                          FileType,
                          AssetType,
                          JoinAssetTypeFileType,
                          LookupValueItem,
                          FieldSetField,
                          LookupList,
                          LookupListItem,
                          FieldSetTable,
                          SyncDevice,
                          JoinSyncDeviceAsset,
                          DateInfo,
                          Activity,
                          JoinActivityAsset,
                          Asset,
                          BackupRoot,
                          BackupUnit,
                          JoinBackupAsset,
                          FTSWordTable,
                          JoinAssetFTSWordTable}) {
        // Closed first so that CreateTable does not meet a file that this object still holds open.
        GetTable(table).CloseTable();
        if ((rc = GetTable(table).CreateTable(0)) != kDBSuccess)
            break;
        // These get their default rows below (the lookup items bring their lists and field sets).
        constexpr DBTable kFilled[] = {ThumbDefn,     FileType,     AssetType,    JoinAssetTypeFileType,
                                       LookupListItem, LookupList, FieldSetField, FieldSetTable};
        // Tables that are still to get default rows are not started, as their files will change
        // again. SyncCatalogFiles later finds them not started and syncs them then, with the rows
        // in place.
        if (std::find(std::begin(kFilled), std::end(kFilled), table) == std::end(kFilled))
            startSyncs(GetTable(table));
    }
    // The thumbnail tables are made by the open, which leaves Config alone while creating.
    m_creating = true;
    // Besides opening, this gives ThumbDefn its default rows, as its definition list is still
    // empty, and makes one thumbnail table for each of those definitions.
    if (rc == kDBSuccess)
        rc = OpenAllTables();
    m_creating = false;
    if (rc == kDBSuccess)
        rc = AddDefaultTypes();
    if (rc == kDBSuccess)
        rc = GetTable(LookupListItem).InitializeNewTable();
    // Written without a sync of its own, because SyncCatalogFiles picks up ver.bin together with
    // the table files.
    if (rc == kDBSuccess)
        rc = WriteVersionFile(std::filesystem::path(m_core.GetCatalogFolderAnsi()), false);
    if (rc == kDBSuccess)
        rc = MakeConfigBeingMade();
    // The tables are still open, so rows the engine may hold in memory have to reach the files
    // before those files are synced.
    if (rc == kDBSuccess)
        rc = FlushAllTables();
    // Restored before rc is looked at, so that success and failure both leave the engine as it
    // was.
    engine->syncCreated = savedSync;
    if (rc != kDBSuccess)
        return rc;
    // The sync has to succeed before NameConfig runs. With the order reversed, a power loss could
    // leave a named Config beside tables that never reached the disk, and the folder would pass
    // for a complete catalogue.
    if (!SyncCatalogFiles(syncs))
        return m_core.ReportSystemError(errno);
    if ((rc = NameConfig()) != kDBSuccess)
        return rc;
    // OpenAllTables passed over Config while creating, so it is opened here under its final name.
    return GetTable(Config).OpenTable();
}

// Builds a complete Config, default rows included, under the name kConfigBeingMade through a table
// object of its own. The manager's Config object stays closed until NameConfig has renamed the
// files.
int CDBTableManager::MakeConfigBeingMade()
{
    GetTable(Config).CloseTable();
    CDBConfigTable config(m_core, kConfigBeingMade);
    // What an interrupted making left is made again.
    std::error_code ec;
    // Errors are ignored, since a file that is not there is the usual case. A leftover that could
    // not be removed is left for CreateTable to deal with.
    for (const char* extension : {".dbf", ".cdx", ".fpt"})
        std::filesystem::remove(config.TablePath(kConfigBeingMade, extension), ec);
    int rc = config.CreateTable(0);
    if (rc == kDBSuccess)
        rc = config.OpenTable();
    if (rc == kDBSuccess)
        rc = config.InitializeNewTable();
    if (rc == kDBSuccess)
        rc = config.FlushTable();
    // Closed before its files are synced and renamed.
    config.CloseTable();
    return rc;
}

// Gives the finished Config files their real names. The .dbf goes last: a stop between two renames
// leaves a folder without a Config .dbf, which is not yet a catalogue, and never a .dbf whose
// index or memo file still has the temporary name.
int CDBTableManager::NameConfig()
{
    const CDBTableBase& config = GetTable(Config);
    for (const char* extension : {".fpt", ".cdx", ".dbf"}) {
        const std::filesystem::path made = config.TablePath(kConfigBeingMade, extension);
        const std::filesystem::path named = config.TablePath(config.TableName(), extension);
        std::error_code ec;
        // Covers a kind of file the table does not have, which is no error.
        if (!std::filesystem::exists(made, ec))
            continue;
        std::filesystem::rename(made, named, ec);
        if (ec)
            return m_core.ReportSystemError(ec.value());
        orquil::xbase::detail::ReportRewriteStep(orquil::xbase::detail::RewriteStep::Renamed, named, made);
    }
    // A rename changes the folder and not the file, so the folder itself is synced to make the new
    // names last.
    if (!orquil::xbase::detail::SyncFolder(std::filesystem::path(m_core.GetCatalogFolderAnsi())))
        return m_core.ReportSystemError(errno);
    return kDBSuccess;
}

// Flushes the fixed tables and then the thumbnail tables, stopping at the first failure. Closed
// tables are passed over; during creation Config is one of them, as its separate object was
// flushed and closed already.
int CDBTableManager::FlushAllTables()
{
    std::vector<CDBTableBase*> tables;
    for (auto& table : m_tables)
        tables.push_back(table.get());
    tables.insert(tables.end(), m_thumbOrder.begin(), m_thumbOrder.end());
    for (CDBTableBase* table : tables) {
        const int rc = table->IsOpen() ? table->FlushTable() : kDBSuccess;
        if (rc != kDBSuccess)
            return rc;
    }
    return kDBSuccess;
}

// Syncs all catalogue files in the folder, then the folder itself. It goes by what the folder
// contains and not by the table list, so thumbnail tables and the Config still under its temporary
// name are included. On failure the caller reads the reason from errno.
bool CDBTableManager::SyncCatalogFiles(orquil::xbase::detail::SyncAhead& syncs) const
{
    const std::filesystem::path folder(m_core.GetCatalogFolderAnsi());
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    // The error code form of increment ends the loop on a read error instead of throwing. The
    // check after the loop then tells a listing that broke off from one that is complete.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string extension = it->path().extension().string();
        if (extension == ".dbf" || extension == ".cdx" || extension == ".fpt" || it->path().filename() == "ver.bin")
            files.push_back(it->path());
    }
    if (ec) {
        // Syncs that were started earlier are still waited for. errno is set only afterwards,
        // because Finish could overwrite it.
        syncs.Finish();
        errno = ec.value();
        return false;
    }
    // Files whose sync began while later tables were being made are not started a second time.
    for (const auto& file : files)
        if (!syncs.Started(file))
            syncs.Start(file);
    // The folder is synced only when all the files were, so a true result covers both contents and
    // names.
    return syncs.Finish() && orquil::xbase::detail::SyncFolder(folder);
}

// Opens a table whose loss the catalogue can survive, making an empty one when its file is
// missing. Any other failure, a damaged file included, is returned unchanged and nothing is
// replaced. recreated becomes true only once the new table is made and open; label names the table
// in the log.
int CDBTableManager::OpenOrRecreate(DBTable table, const char* label, bool& recreated)
{
    recreated = false;
    CDBTableBase& object = GetTable(table);
    int rc = object.OpenTable();
    if (rc != kDBTableMissing)
        return rc;
    rc = object.CreateTable(0);
    if (rc == kDBSuccess)
        rc = object.OpenTable();
    if (rc != kDBSuccess)
        return rc;
    recreated = true;
    const std::string path = object.TablePath(object.TableName(), ".dbf").string();
    WriteDBErrorLog(kDBTableMissing, kDBLogWarning,
                    FormatWithPath(std::string(label) +
                                       " Table %s is missing; it has been recreated as an empty table. All "
                                       "data in this table has been lost.",
                                   path));
    return kDBSuccess;
}

// Opens one table for each loaded definition, so LoadDefinitions has to run first. It can be
// called again: an existing object is reused and m_thumbOrder gets no second entry for it.
int CDBTableManager::OpenThumbTables()
{
    for (CDBThumbDefnRec* definition : m_thumbDefinitions.Records()) {
        const std::int64_t id = definition->THM_DEF_ID;
        auto& slot = m_thumbTables[id];
        if (!slot) {
            slot = std::make_unique<CDBThumbTable>(m_core, id);
            m_thumbOrder.push_back(slot.get());
        }
        // An object kept from an earlier call may still be open, so it is closed before the fresh
        // open.
        slot->CloseTable();
        int rc = slot->OpenTable();
        // Unlike OpenOrRecreate, this also replaces a table whose repair failed, at the price of
        // the thumbnails in it. Other failures end the loop.
        if (rc == kDBTableMissing || rc == kDBRepairFailed) {
            // rc is overwritten by the calls that follow, while the log text still has to tell a
            // missing file from a damaged one.
            const int reason = rc;
            rc = slot->CreateTable(0);
            if (rc == kDBSuccess)
                rc = slot->OpenTable();
            if (rc != kDBSuccess)
                return rc;
            // A new catalogue makes its thumbnail tables here; nothing was lost then.
            if (!m_creating) {
                const std::string path = slot->TablePath(slot->TableName(), ".dbf").string();
                WriteDBErrorLog(
                    kDBTableMissing, kDBLogWarning,
                    FormatWithPath(reason == kDBTableMissing
                                       ? "Thumbnail Table %s is missing; it has been recreated as an empty table. "
                                         "All thumbnails in this table have been lost."
                                       : "Thumbnail Table %s is corrupted; it has been recreated as an empty "
                                         "table. All thumbnails in this table have been lost.",
                                   path));
            }
        } else if (rc != kDBSuccess) {
            return rc;
        }
    }
    return kDBSuccess;
}

// Opens the tables in dependency order and stops at the first failure; tables opened before it
// stay open, and CloseAllTables closes them. DateInfo, Activity, JoinActivityAsset and the
// thumbnail tables are made again when missing, while a failure of another table is returned.
int CDBTableManager::OpenAllTables()
{
    if (!m_core.GetEngine())
        return kDBNoEngine;
    auto openEach = [&](std::initializer_list<DBTable> tables) {
        for (DBTable table : tables) {
            const int rc = GetTable(table).OpenTable();
            if (rc != kDBSuccess)
                return rc;
        }
        return kDBSuccess;
    };
    // A new catalogue's Config is made after the other tables are whole (CreateAllTables).
    int rc = m_creating ? kDBSuccess : openEach({Config});
    if (rc == kDBSuccess)
        rc = openEach({Category, CategoryRoot, Keyword, Folder, FolderRoot, ThumbDefn});
    if (rc != kDBSuccess)
        return rc;
    CDBThumbDefnTable& definitions = GetThumbDefnTable();
    if ((rc = definitions.LoadDefinitions(m_thumbDefinitions)) != kDBSuccess)
        return rc;
    // No definitions would mean no thumbnail tables, so the defaults are written and read back.
    // This happens for a new catalogue and also for an existing one whose definition table is
    // empty.
    if (m_thumbDefinitions.GetCount() == 0) {
        if ((rc = definitions.InitializeNewTable()) != kDBSuccess ||
            (rc = definitions.LoadDefinitions(m_thumbDefinitions)) != kDBSuccess)
            return rc;
    }
    if ((rc = OpenThumbTables()) != kDBSuccess)
        return rc;
    rc = openEach({JoinCategoryAsset, JoinKeywordAsset, SyncDevice, JoinSyncDeviceAsset, FileType, AssetType,
                   JoinAssetTypeFileType, LookupValueItem, FieldSetField, LookupList, LookupListItem, FieldSetTable});
    if (rc != kDBSuccess)
        return rc;
    bool recreated = false;
    if ((rc = OpenOrRecreate(DateInfo, "DateInfo", recreated)) != kDBSuccess)
        return rc;
    bool activityNew = false;
    if ((rc = OpenOrRecreate(Activity, "Activity", activityNew)) != kDBSuccess)
        return rc;
    // OpenOrRecreate resets the flag on entry, so from here recreated speaks of JoinActivityAsset
    // and no longer of DateInfo.
    if ((rc = OpenOrRecreate(JoinActivityAsset, "JoinActivityAsset", recreated)) != kDBSuccess)
        return rc;
    // With Activity made anew, the surviving join rows point to activities that no longer exist,
    // and new activities could be given the same IDs. If the join table was made anew too, it is
    // empty and there is nothing to purge.
    if (activityNew && !recreated) {
        CDBTableBase& joins = GetTable(JoinActivityAsset);
        if ((rc = joins.DeleteAllRecords()) != kDBSuccess)
            return rc;
        WriteDBErrorLog(
            kDBTableMissing, kDBLogWarning,
            FormatWithPath("JoinActivityAsset Table %s must be purged since Activity table was newly created.",
                           joins.TablePath(joins.TableName(), ".dbf").string()));
    }
    return openEach({Asset, BackupRoot, BackupUnit, JoinBackupAsset, JoinAssetFTSWordTable, FTSWordTable});
}

// Closes the fixed and thumbnail tables without looking at single results, and drops the loaded
// definitions, which the next OpenAllTables reads again.
int CDBTableManager::CloseAllTables()
{
    if (!m_core.GetEngine())
        return kDBNoEngine;
    for (auto& table : m_tables)
        table->CloseTable();
    for (CDBThumbTable* table : m_thumbOrder)
        table->CloseTable();
    m_thumbDefinitions.RemoveAll();
    return kDBSuccess;
}

// Writes the three version numbers of this program as 32-bit integers, 12 bytes in all. An empty
// folder argument means the catalogue's own folder, and the result is kDBSuccess even when nothing
// could be written.
int CDBTableManager::WriteVersionFile(const std::filesystem::path& folder, bool sync)
{
    const std::filesystem::path path = (folder.empty() ? std::filesystem::path(m_core.GetCatalogFolderAnsi()) : folder);
    std::int32_t values[3] = {kCatalogMajor, kCatalogMinor, kCatalogPatch};
    std::string bytes(sizeof values, '\0');
    std::memcpy(bytes.data(), values, sizeof values); // little-endian on every supported machine
    // The bytes go to a temporary file that is then renamed over ver.bin, so a reader finds either
    // the old file or the complete new one.
    const std::filesystem::path target = path / "ver.bin";
    const std::filesystem::path temporary = path / "ver.bin.tmp";
    // A version file that cannot be written is not an error of the catalogue.
    if (orquil::xbase::detail::WriteWholeFile(temporary, bytes, sync)) {
        std::error_code ec;
        std::filesystem::rename(temporary, target, ec);
    }
    return kDBSuccess;
}

// The same file with version numbers the caller chooses, always in the catalogue's own folder.
int CDBTableManager::WriteVersionFile(int major, int minor, int patch)
{
    std::int32_t values[3] = {major, minor, patch};
    std::string bytes(sizeof values, '\0');
    std::memcpy(bytes.data(), values, sizeof values);
    const std::filesystem::path folder(m_core.GetCatalogFolderAnsi());
    if (orquil::xbase::detail::WriteWholeFile(folder / "ver.bin.tmp", bytes)) {
        std::error_code ec;
        std::filesystem::rename(folder / "ver.bin.tmp", folder / "ver.bin", ec);
    }
    return kDBSuccess;
}

// Adds the first rows of the type tables. It expects those tables to be open and new: a second run
// would add the same types again.
int CDBTableManager::AddDefaultTypes()
{
    CDBAssetTypeRec assetType;
    assetType.NAME = CatalogText(40121, u"Images");
    assetType.DESCR = CatalogText(40122, u"Still images");
    // Added before the join below is made, because AddRecord fills in the ASST_TP_ID that the join
    // needs.
    int rc = GetAssetTypeTable().AddRecord(assetType);
    if (rc != kDBSuccess)
        return rc;
    CDBFileTypeRec fileType;
    // File type 1 stands for folders: the pseudo-asset of each sub-folder in its parent has it.
    fileType.NAME = CatalogText(40000, u"Folder");
    fileType.EXT_LIST = CatalogText(40001, u"");
    // This has to be the first record of the file type table, as the folder type is known by the
    // number 1.
    if ((rc = GetFileTypeTable().AddRecord(fileType)) != kDBSuccess)
        return rc;
    if ((rc = GetJoinAssetTypeFileTypeTable().AddJoin(fileType.FILE_TP_ID, assetType.ASST_TP_ID)) != kDBSuccess)
        return rc;
    CDBFileTypeRec other;
    other.NAME = CatalogText(40002, u"Other files");
    other.EXT_LIST = CatalogText(40003, u"*");
    return GetFileTypeTable().AddRecord(other);
}

// Turns the optimize flags into tables. kOptimizeAssets gives Asset, LookupValueItem and the two
// word tables; together with kOptimizeAssetColumnsOnly, LookupValueItem is left out. Start and end
// both go through this list, so a batch must be ended with the flags it was started with.
std::vector<CDBTableBase*> CDBTableManager::GroupTables(std::uint32_t flags) const
{
    std::vector<CDBTableBase*> tables;
    if (flags & kOptimizeAssets)
        for (DBTable table : {Asset, LookupValueItem, FTSWordTable, JoinAssetFTSWordTable})
            if (table != LookupValueItem || !(flags & kOptimizeAssetColumnsOnly))
                tables.push_back(&GetTable(table));
    if (flags & kOptimizeFolders)
        tables.push_back(&GetTable(Folder));
    if (flags & kOptimizeCategories)
        for (DBTable table : {Category, JoinCategoryAsset})
            tables.push_back(&GetTable(table));
    if (flags & kOptimizeLookupLists)
        for (DBTable table : {LookupListItem, FileType, JoinAssetTypeFileType})
            tables.push_back(&GetTable(table));
    return tables;
}

// Puts the tables of the chosen groups into bulk mode, with whole-file locks unless
// kOptimizeKeepRecordLocks is given. A failure does not stop the loop, and tables already started
// are not undone here; EndGroupOptimization lets them go.
int CDBTableManager::StartGroupOptimization(std::uint32_t flags)
{
    const bool lockFile = !(flags & kOptimizeKeepRecordLocks);
    // Every table's failure counts, not only the last one of a group.
    int result = kDBSuccess;
    for (CDBTableBase* table : GroupTables(flags)) {
        // With columns only, the asset table is started without its metadata sub-tables.
        const int rc = table == &GetAssetTable() && (flags & kOptimizeAssetColumnsOnly)
                           ? GetAssetTable().StartOptimizationWithoutSubTables(lockFile)
                           : table->StartOptimization(lockFile);
        if (rc != kDBSuccess && result == kDBSuccess)
            result = rc;
    }
    // Created with no change bits, as a container that NotifyUpdate fills during the batch. It is
    // made only when all tables started.
    if (result == kDBSuccess)
        m_pendingNotification = std::make_unique<CDBUpdateNotif>(m_core.GetCatalogFolder(), 0, 1);
    return result;
}

int CDBTableManager::EndGroupOptimization(std::uint32_t flags)
{
    // As at the start, every table's failure counts; all of them are let go regardless.
    int result = kDBSuccess;
    for (CDBTableBase* table : GroupTables(flags))
        if (const int rc = table->EndOptimization(); rc != kDBSuccess && result == kDBSuccess)
            result = rc;
    // A batch that changed nothing has no bits set and sends no notification.
    if (m_pendingNotification && m_pendingNotification->GetChangeBits() != 0)
        CNotificationQueue::Global().Add(std::move(m_pendingNotification));
    m_pendingNotification.reset();
    return result;
}

// Reports a change in one of three ways: dropped while notifications are suppressed, merged into
// the pending notification during a batch, or queued at once. In a batch the bits add up while
// value is set anew by each call. The result is 1 on every path, not a kDB code.
int CDBTableManager::NotifyUpdate(std::uint32_t changeBits, std::uint32_t value)
{
    if (m_core.NotificationsSuppressed())
        return 1;
    if (m_core.IsOptimizing() && m_pendingNotification) {
        m_pendingNotification->AddChangeBits(changeBits);
        m_pendingNotification->SetValue(value);
        return 1;
    }
    if (changeBits != 0)
        CNotificationQueue::Global().Add(
            std::make_unique<CDBUpdateNotif>(m_core.GetCatalogFolder(), changeBits, value));
    return 1;
}

int CDBTableManager::ExportCatalogFolder(int step, const std::filesystem::path& folder, int assetCount,
                                         const std::u16string& myDocuments, const std::u16string& desktop,
                                         CDBProgress* progress)
{
    return ExportFolderOf(step, folder, assetCount == 0, {}, myDocuments, desktop, progress);
}

// An empty ID list asks for the whole catalogue, not for an empty one.
int CDBTableManager::ExportCatalogFolder(int step, const std::filesystem::path& folder,
                                         const std::vector<std::int64_t>& assetIds, const std::u16string& myDocuments,
                                         const std::u16string& desktop, CDBProgress* progress)
{
    return ExportFolderOf(step, folder, assetIds.empty(), assetIds, myDocuments, desktop, progress);
}

// Copies the catalogue's tables to folder. A whole export takes the rows of nearly all tables; a
// selection leaves out folders, thumbnails, the category and keyword joins and lookup values here
// and hands the chosen IDs to the asset table. The device, backup and word tables go as empty
// structures in both cases.
int CDBTableManager::ExportFolderOf(int step, const std::filesystem::path& folder, bool whole,
                                    const std::vector<std::int64_t>& assetIds, const std::u16string& myDocuments,
                                    const std::u16string& desktop, CDBProgress* progress)
{
    if (!m_core.GetEngine())
        return kDBNoEngine;
    if (progress)
        progress->Start(step, step + static_cast<int>(m_thumbOrder.size()) + 39);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return m_core.ReportSystemError(ec.value());
    orquil::xbase::Code4& engine = *m_core.GetEngine();
    const bool compression = engine.compressedMemos;
    // The copies get compressed memos whatever this catalogue uses. The setting belongs to the
    // shared engine, so no return may come between here and the line that puts it back.
    engine.compressedMemos = true;

    std::vector<std::pair<CDBTableBase*, bool>> list; // table, structure only
    auto add = [&](DBTable table, bool structureOnly = false) { list.emplace_back(&GetTable(table), structureOnly); };
    for (DBTable table : {Config, CategoryRoot, Category, Keyword})
        add(table);
    if (whole) {
        add(FolderRoot);
        add(Folder);
    }
    add(ThumbDefn);
    if (whole)
        for (CDBThumbTable* table : m_thumbOrder)
            list.emplace_back(table, false);
    add(FileType);
    add(AssetType);
    if (whole) {
        add(JoinCategoryAsset);
        add(JoinKeywordAsset);
    }
    add(JoinSyncDeviceAsset, true);
    add(SyncDevice, true);
    for (DBTable table :
         {JoinAssetTypeFileType, FieldSetField, LookupList, LookupListItem, DateInfo, Activity, JoinActivityAsset})
        add(table);
    if (whole)
        add(LookupValueItem);
    add(FieldSetTable);
    for (DBTable table : {BackupRoot, BackupUnit, JoinBackupAsset, JoinAssetFTSWordTable, FTSWordTable})
        add(table, true);

    int rc = kDBSuccess;
    // Stops at the first table that fails. Files already exported stay in the folder.
    for (const auto& [table, structureOnly] : list) {
        if ((rc = table->ExportTable(folder, "", progress, structureOnly)) != kDBSuccess)
            break;
    }
    if (rc == kDBSuccess && !whole)
        rc = assetIds.empty() ? kDBMissingArgument : GetAssetTable().ExportSubset(folder, 1, assetIds);
    else if (rc == kDBSuccess) {
        rc = GetAssetTable().ExportTable(folder, "", progress, false);
        // The asset's metadata sub-tables travel with it: the asset table's own opens, since a
        // second open of the same file is refused while the catalogue is held exclusively.
        std::set<std::string> exported;
        // Sub-tables the asset table already has open are exported first and their names noted, so
        // that the next loop opens just the remaining ones of the schema.
        for (const auto& [id, table] : GetAssetTable().SubTables()) {
            if (rc != kDBSuccess)
                break;
            if (table->IsOpen()) {
                rc = table->ExportTable(folder, "", progress, false);
                exported.insert(table->TableName());
            }
        }
        for (const TableSchema& sub : schema::AssetSubTables()) {
            if (rc != kDBSuccess)
                break;
            if (exported.contains(sub.name))
                continue;
            CDBSubTableBase table(m_core, sub);
            rc = table.OpenTable();
            if (rc == kDBSuccess)
                rc = table.ExportTable(folder, "", progress, false);
        }
    }

    // Written even when the export failed; it does not change rc. The version file below, by
    // contrast, is written only for a complete copy.
    const std::u16string ini = orquil::text::Utf8ToUtf16((folder / "ExportInfo.ini").string());
    orquil::ini::WriteString(u"ExportInfo", u"MyDocuments", myDocuments, ini);
    orquil::ini::WriteString(u"ExportInfo", u"Desktop", desktop, ini);
    engine.compressedMemos = compression;
    // The copy is a catalogue of this version: a reader of it (a disc's own catalogue) asks its version file.
    if (rc == kDBSuccess)
        rc = WriteVersionFile(folder, true);
    return rc;
}

// Runs one maintenance method over the tables in order, one progress step for each, and stops at
// the first failure. With step 5 and three tables the range is 5 to 8, the tables report 5, 6 and
// 7, and the closing line reads 8 followed by the "Done" text.
int CDBTableManager::RunMaintenance(const std::vector<CDBTableBase*>& tables, int step, CDBProgress* progress,
                                    int (CDBTableBase::*operation)(int, CDBProgress*))
{
    if (progress)
        progress->Start(step, step + static_cast<int>(tables.size()));
    int result = kDBSuccess;
    for (CDBTableBase* table : tables) {
        result = (table->*operation)(step++, progress);
        if (result != kDBSuccess)
            break;
    }
    // Also done after a failure, so that the progress display is closed in either case.
    if (progress) {
        progress->Report(orquil::text::Utf8ToUtf16(std::to_string(step)) + u"," + CatalogText(40012, u"Done"), 1);
        progress->Done();
    }
    return result;
}

/// Pack and reindex visit every table in this order; the thumbnail tables come after FolderRoot.
std::vector<CDBTableBase*> CDBTableManager::MaintenanceTables(bool withThumbnails) const
{
    // clang-format off
    static constexpr DBTable kHead[] = {Asset, Category, CategoryRoot, Keyword, Folder, FolderRoot};
    // BackupAsset is in neither array. A new table has to be added to one of them by hand, or
    // packing and reindexing will pass it over.
    static constexpr DBTable kTail[] = {ThumbDefn, DateInfo, Activity, JoinActivityAsset, JoinCategoryAsset,
        JoinKeywordAsset, SyncDevice, JoinSyncDeviceAsset, FileType, AssetType, JoinAssetTypeFileType,
        LookupValueItem, FieldSetField, LookupList, LookupListItem, FieldSetTable, BackupRoot, BackupUnit,
        JoinBackupAsset, FTSWordTable, JoinAssetFTSWordTable, Config};
    // clang-format on
    std::vector<CDBTableBase*> tables;
    for (DBTable table : kHead)
        tables.push_back(&GetTable(table));
    if (withThumbnails)
        tables.insert(tables.end(), m_thumbOrder.begin(), m_thumbOrder.end());
    for (DBTable table : kTail)
        tables.push_back(&GetTable(table));
    return tables;
}

// Packs the fixed tables in maintenance order, in sets that CDBTableBase::PackTables handles
// together. The thumbnail tables are not included; CompactThumbnails takes care of them.
int CDBTableManager::PackAllTables(int step, CDBProgress* progress)
{
    // The tables go a set at a time, each set waiting for the disk as often as one table does; a
    // set takes tables until their files pass a bound, as a set holds all its new files at once.
    constexpr std::uintmax_t kSetBytes = 64u << 20;
    const std::vector<CDBTableBase*> tables = MaintenanceTables(false);
    if (progress)
        progress->Start(step, step + static_cast<int>(tables.size()));
    int result = kDBSuccess;
    int next = step; // the step after the last table reached
    std::vector<CDBTableBase*> set;
    std::vector<int> steps;
    std::uintmax_t setBytes = 0;
    // Packs the collected set and empties it for the next. The count of tables reached gives the
    // step to show at the end, which after a failure is the one following the last table come to.
    const auto packSet = [&] {
        if (set.empty())
            return;
        std::size_t reached = 0;
        result = CDBTableBase::PackTables(set, steps, progress, &reached);
        if (reached > 0)
            next = steps[reached - 1] + 1;
        set.clear();
        steps.clear();
        setBytes = 0;
    };
    std::vector<CDBTableBase*> own;
    for (std::size_t i = 0; i < tables.size() && result == kDBSuccess; ++i) {
        own.clear();
        // A table may bring others that must be packed with it. They are gathered first, so that
        // the group is never split between two sets.
        tables[i]->AddToPackSet(own);
        std::uintmax_t bytes = 0;
        for (CDBTableBase* table : own) {
            std::error_code error;
            const std::uintmax_t size =
                table->IsOpen() ? std::filesystem::file_size(table->GetDataHandle()->FileName(), error) : 0;
            // A failed file_size returns the largest possible value, which would wreck the sum, so
            // such a table counts as 0 bytes.
            bytes += error ? 0 : size;
        }
        // The bound is 64 MB. With 40 MB collected and a group of 30 MB next, the 40 MB are packed
        // first and the 30 MB begin a new set. The test for an empty set lets a single group above
        // the bound through as a set of its own.
        if (!set.empty() && setBytes + bytes > kSetBytes)
            packSet();
        // packSet may just have failed, and in that case the next group must not be added.
        if (result != kDBSuccess)
            break;
        set.insert(set.end(), own.begin(), own.end());
        // All tables of one group report the same step, so the step numbers stay in line with the
        // range announced to Start.
        steps.insert(steps.end(), own.size(), step + static_cast<int>(i));
        setBytes += bytes;
    }
    // Packs what remains after the loop, as the last set seldom reaches the bound.
    if (result == kDBSuccess)
        packSet();
    if (progress) {
        progress->Report(orquil::text::Utf8ToUtf16(std::to_string(next)) + u"," + CatalogText(40012, u"Done"), 1);
        progress->Done();
    }
    return result;
}

// Covers just the tables listed here and leaves the others as they are.
int CDBTableManager::CompressAllMemos(int step, CDBProgress* progress)
{
    std::vector<CDBTableBase*> tables;
    for (DBTable table : {Asset, BackupRoot, BackupUnit, JoinBackupAsset, SyncDevice, DateInfo, Activity,
                          JoinActivityAsset, JoinSyncDeviceAsset})
        tables.push_back(&GetTable(table));
    return RunMaintenance(tables, step, progress, &CDBTableBase::CompressMemo);
}

// Compacts the thumbnail tables with a progress range weighted by record count. Tables of 100 and
// 50 records from step 3 announce 112 + 62 = 174 steps, so the range is 3 to 177 and the second
// table starts at 115.
int CDBTableManager::CompactThumbnails(int step, CDBProgress* progress)
{
    int steps = 0;
    for (CDBThumbTable* table : m_thumbOrder)
        steps += (table->IsOpen() ? int(table->GetDataHandle()->RecCount()) : 0) + 12;
    if (progress) {
        progress->Start(step, step + steps);
        progress->Report(
            orquil::text::Utf8ToUtf16(std::to_string(step)) + u"," + CatalogText(40249, u"Compacting thumbnails"), 1);
    }
    int result = kDBSuccess;
    for (CDBThumbTable* table : m_thumbOrder) {
        // Read before CompactTable, which may change the count; the step has to move on by the
        // amount announced above.
        const int records = table->IsOpen() ? int(table->GetDataHandle()->RecCount()) : 0;
        if ((result = table->CompactTable(step, progress)) != kDBSuccess)
            break;
        step += records + 12;
    }
    if (progress)
        progress->Done();
    return result;
}

int CDBTableManager::ReindexAllTables(int step, CDBProgress* progress)
{
    return RunMaintenance(MaintenanceTables(true), step, progress, &CDBTableBase::ReindexTable);
}

namespace {

/// Opens folder/name.dbf read-only in a context of its own and hands the first live row to read.
template <class Read> bool ReadFirstRow(const std::filesystem::path& folder, const char* name, Read read)
{
    // A context of its own keeps this read apart from the engine of an open catalogue, and error
    // messages are off because a folder without the table is an expected case. The engine is
    // declared before the table, so it outlives it.
    auto engine = CDBConnectionCore::MakeEngine(kDBAccessReadOnly);
    engine->errorMessages = false;
    orquil::xbase::Data4 table(*engine);
    if (table.Open(folder / name) != 0)
        return false;
    const bool ok = table.Top() == 0 && !table.Eof() && table.RecCount() > 0;
    // read has to run while the table is open and stands on the row. An empty table returns false
    // without calling it.
    if (ok)
        read(table);
    table.Close();
    return ok;
}

} // namespace

int CDBTableManager::ReadCatalogVersionKind(const std::filesystem::path& folder)
{
    int major = -1;
    int minor = -1;
    if (!ReadFirstRow(folder, "Config.dbf", [&](orquil::xbase::Data4& table) {
            major = int(table.Field("MAJOR_VER").Long());
            minor = int(table.Field("MINOR_VER").Long());
        }))
        return 0;
    if (major == 0)
        return 3;
    if (major != 1)
        return 0;
    switch (minor) {
    case 0: return 4;
    case 2: return 5;
    case 3: return 7;
    case 4: return 8;
    default: return 0;
    }
}

// Judges by the first live FolderRoot row alone, whose NAME must begin with "CD" in capitals. A
// folder without a readable table or without rows counts as no disc catalogue.
bool CDBTableManager::IsDiscCatalogue(const std::filesystem::path& folder)
{
    std::string name;
    if (!ReadFirstRow(folder, "FolderRoot.dbf",
                      [&](orquil::xbase::Data4& table) { name = table.Field("NAME").Text(); }))
        return false;
    return name.starts_with("CD");
}
