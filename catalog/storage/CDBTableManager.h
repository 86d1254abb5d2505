#pragma once
// Owns one object of every table class of a connection: creates a new catalogue's tables with
// their default rows and version file, opens all tables (recreating the thumbnail, date and
// activity tables when lost), closes them, runs bulk mode per table group with one gathered
// change notification, and the catalogue-wide maintenance.

#include "catalog/interface/CDBRecords.h"
#include "catalog/storage/DBResults.h"

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orquil::xbase::detail {
class SyncAhead;
}

class CDBConnectionCore;
class CDBTableBase;
class CDBProgress;
class CDBUpdateNotif;
class CDBAssetTable;
class CDBConfigTable;
class CDBThumbDefnTable;
class CDBThumbTable;
class CDBFileTypeTable;
class CDBAssetTypeTable;
class CDBJoinAssetTypeFileTypeTable;
class CDBLookupListItemTable;

/// The tables of a catalogue, in the order the manager makes their objects.
enum class DBTable {
    Asset,
    Category,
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
    Config,
    BackupAsset,
    FieldSetTable,
    SyncDevice,
    JoinSyncDeviceAsset,
    BackupRoot,
    BackupUnit,
    JoinBackupAsset,
    FTSWordTable,
    JoinAssetFTSWordTable,
    DateInfo,
    Activity,
    JoinActivityAsset,
    Count
};

class CDBTableManager {
public:
    /// The files a new catalogue's Config is made in before they take Config's name.
    static constexpr const char* kConfigBeingMade = "Config-new";

    explicit CDBTableManager(CDBConnectionCore& core);
    virtual ~CDBTableManager();
    CDBTableManager(const CDBTableManager&) = delete;
    CDBTableManager& operator=(const CDBTableManager&) = delete;

    CDBTableBase& GetTable(DBTable table) const { return *m_tables[static_cast<std::size_t>(table)]; }
    CDBAssetTable& GetAssetTable() const;
    CDBConfigTable& GetConfigTable() const;
    CDBThumbDefnTable& GetThumbDefnTable() const;
    CDBFileTypeTable& GetFileTypeTable() const;
    CDBAssetTypeTable& GetAssetTypeTable() const;
    CDBJoinAssetTypeFileTypeTable& GetJoinAssetTypeFileTypeTable() const;
    CDBLookupListItemTable& GetLookupListItemTable() const;
    CDBThumbTable* GetThumbTable(std::int64_t definitionId) const;
    const std::vector<CDBThumbTable*>& GetThumbTables() const { return m_thumbOrder; }
    const CDBThumbDefnCollection& GetThumbDefinitions() const { return m_thumbDefinitions; }

    int CheckConfigPresent(bool& present);
    int CreateAllTables();
    int OpenAllTables();
    int CloseAllTables();
    /// Unsynced (sync false) for a caller that syncs the catalogue's files itself.
    int WriteVersionFile(const std::filesystem::path& folder, bool sync = true);
    int WriteVersionFile(int major, int minor, int patch);
    int StartGroupOptimization(std::uint32_t flags);
    int EndGroupOptimization(std::uint32_t flags);
    int NotifyUpdate(std::uint32_t changeBits, std::uint32_t value);
    int AddDefaultTypes();

    /// Copies the catalogue's tables into folder (structure only where they hold nothing to carry over)
    /// and writes "ExportInfo.ini" with the two paths, also after a failure. A count above 0 asks for
    /// selected assets, which this form cannot name: 1030 after the other tables.
    int ExportCatalogFolder(int step, const std::filesystem::path& folder, int assetCount,
                            const std::u16string& myDocuments, const std::u16string& desktop, CDBProgress* progress);
    /// The same for the selected assets (a folder's entry bringing its subtree) with their folders, roots,
    /// joins, values and thumbnails; no IDs exports every asset.
    int ExportCatalogFolder(int step, const std::filesystem::path& folder, const std::vector<std::int64_t>& assetIds,
                            const std::u16string& myDocuments, const std::u16string& desktop, CDBProgress* progress);

    int PackAllTables(int step, CDBProgress* progress);
    int CompressAllMemos(int step, CDBProgress* progress);
    /// Each thumbnail table's compaction; the steps are the tables' record counts plus 12 each.
    int CompactThumbnails(int step, CDBProgress* progress);
    int ReindexAllTables(int step, CDBProgress* progress);

    /// Probes of a catalogue folder in engine contexts of their own.
    static int ReadCatalogVersionKind(const std::filesystem::path& folder);
    static bool IsDiscCatalogue(const std::filesystem::path& folder);

private:
    int ExportFolderOf(int step, const std::filesystem::path& folder, bool whole,
                       const std::vector<std::int64_t>& assetIds, const std::u16string& myDocuments,
                       const std::u16string& desktop, CDBProgress* progress);
    std::vector<CDBTableBase*> GroupTables(std::uint32_t flags) const;
    std::vector<CDBTableBase*> MaintenanceTables(bool withThumbnails) const;
    int OpenThumbTables();
    /// Writes what every open table holds in its buffers to its files.
    int FlushAllTables();
    /// Makes every table file of the catalogue folder and its version file durable, with the syncs
    /// already started, and then the folder's names.
    bool SyncCatalogFiles(orquil::xbase::detail::SyncAhead& syncs) const;
    /// Makes Config whole (its row written) in the files named kConfigBeingMade, closed.
    int MakeConfigBeingMade();
    /// Gives the files of MakeConfigBeingMade Config's name, the data file last, and makes the names durable.
    int NameConfig();
    int OpenOrRecreate(DBTable table, const char* label, bool& recreated);
    int RunMaintenance(const std::vector<CDBTableBase*>& tables, int step, CDBProgress* progress,
                       int (CDBTableBase::*operation)(int, CDBProgress*));

    CDBConnectionCore& m_core;
    std::vector<std::unique_ptr<CDBTableBase>> m_tables;
    std::map<std::int64_t, std::unique_ptr<CDBThumbTable>> m_thumbTables;
    std::vector<CDBThumbTable*> m_thumbOrder;
    CDBThumbDefnCollection m_thumbDefinitions;
    std::unique_ptr<CDBUpdateNotif> m_pendingNotification;
    bool m_creating = false;
};
