#pragma once
// The entity interfaces of a connection that the local operations reach today, over the tables
// the catalogue already has: file and asset types, thumbnail definitions.

#include "catalog/interface/CDBBackupRecords.h"
#include "catalog/interface/CDBRecords.h"
#include "catalog/requests/CDBJobRecords.h"
#include "catalog/storage/CDBInterfaceBase.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

using CDBFileTypeCollection = CollectionClass<CDBFileTypeRec>;
using CDBAssetTypeCollection = CollectionClass<CDBAssetTypeRec>;
using CDBDateInfoCollection = CollectionClass<CDBDateInfoRec>;
class CDBOrphanAssetCheckRec;
using CDBOrphanAssetCheckCollection = CollectionClass<CDBOrphanAssetCheckRec>;

class CDBFileTypeInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;
    /// Every file type, or those whose extension list holds filter (ignoring case); 1030 without a collection.
    int GetFileTypeList(CDBFileTypeCollection* types, const std::u16string& filter);
    int GetAssetTypeList(CDBAssetTypeCollection* types);
    int GetFileTypeListForAssetType(std::int64_t assetTypeId, CDBFileTypeCollection* types);
    /// 1060 on a read-only connection; 1030 without a record.
    int AddFileType(CDBFileTypeRec* record);
    int AddAssetType(CDBAssetTypeRec* record);
    /// 1013 also when already joined; 1017 when either is missing.
    int AddFileTypeToAssetType(std::int64_t assetTypeId, std::int64_t fileTypeId);
    /// 1031 when the row changed since the record was read.
    int EditFileType(CDBFileTypeRec* record);
    int EditAssetType(CDBAssetTypeRec* record);
    /// 1018 while assets are of the type; its asset-type joins go with it.
    int DeleteFileType(std::int64_t fileTypeId);
    /// Its file-type joins go with it.
    int DeleteAssetType(std::int64_t assetTypeId);
    /// 1013 also when the pair was not joined.
    int RemoveFileTypeFromAssetType(std::int64_t assetTypeId, std::int64_t fileTypeId);

private:
    int RemoveJoins(const char* field, std::int64_t id, std::int64_t otherId);
};

class CQueryResultQueue;
class CDBConnectionCore;
class CDBAssetInterface;
class CDBBackupAssetRec;
class CDBThumbTable;

class CDBMaintenanceInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;
    /// Packs every table, compacts the memo files and rebuilds the indexes; each step's text is
    /// posted to queue (when given) as an intermediate result, and a refused post cancels (1059).
    /// 1033 unless the connection holds the catalogue exclusively.
    int OptimizeDB(std::uint32_t flags, CQueryResultQueue* queue);
    /// Packs and reindexes the full-text word tables, each step posted as with OptimizeDB; 1033 unless exclusive.
    int OptimizeWordTable(CQueryResultQueue* queue);
    /// A backup run's start and end: the run itself holds nothing of its own here.
    int BackupInit();
    int BackupUninit();

    // ---- backup bookkeeping, the roots of catalogues to import or convert, moved special folders
    /// What a backup of the unit's type (0 full, 1 incremental: assets in no unit yet) would write, in
    /// bytes: the asset files, the thumbnail tables, the other catalogue files, and their sum.
    int GetBackupSize(const CDBBackupUnitRec* record, double* total, double* assets, double* thumbnails,
                      double* catalog);
    /// Every backup unit with its root's fields, oldest first.
    int GetBackupList(std::vector<CDBBackupUnitRec>* units);
    /// Adds a unit under the backup root rootId (1017 when it does not exist); with rootId 0 the root is
    /// added from the record's root fields first (1030 without a location). A unit without a date gets now.
    int AddBackupUnit(std::int64_t rootId, CDBBackupUnitRec* record);
    /// Removes the unit, its parts on further discs and its asset rows; a root left without units goes too.
    int RemoveBackupUnit(std::int64_t unitId);
    int GetBackupAssets(std::int64_t unitId, CDBIDVector* assetIds);
    /// Records that the unit record->BKU_ID holds the assets (each at its path below its root).
    int AddBackupAssetInfo(const CDBIDVector* assetIds, CDBBackupUnitRec* record);
    /// Records each file of a unit with the place of its copy (rows of other units or of no asset
    /// are refused with 1030 before anything is written); 1017 when the unit does not exist.
    int AddBackupAssetRecs(const CDBBackupAssetRec* records, int count);
    /// Copies the catalogue's own files into the folder target: tables, indexes, memo files and
    /// "ver.bin", with the thumbnail tables only when flags holds 0x2 or 0x4. Each file is
    /// written beside its place first and then renamed, so a failure leaves no half file.
    /// progress hears the percentage of the bytes copied after every chunk and answers true to
    /// stop: the copy then ends at once with 1059, the file in work removed.
    int BackupCatalog(std::int64_t unitId, const std::u16string& target, std::uint32_t flags,
                      const std::function<bool(int percent)>& progress = {});
    /// Puts the catalogue in the folder source in place of this one: the tables are closed, the
    /// current folder is renamed aside, source takes its name and the tables are opened again;
    /// the old folder is deleted last. Any failure puts both folders back and reopens the current
    /// catalogue. 1033 unless exclusive; 1017 when source is no folder or holds no catalogue.
    int RestoreCatalog(const std::u16string& source);
    /// For each listed asset that a unit holds: its copy in the latest such unit and its catalogued path.
    /// With unitIds, only those units count (the backups of one set up to the chosen one).
    int GetRestoreAssets(const CDBIDVector* assetIds, std::vector<CDBRestoreAssetRec>* records,
                         const CDBIDVector* unitIds = nullptr);
    /// Adds the part of the unit written on a further disc, labelled with the disc's identifier.
    int AddBackupSpanDiscID(std::int64_t unitId, const std::u16string& discId);
    /// The folder roots at oldPath now live at newPath; 1017 when no root is at oldPath.
    int RebindSpecialFolder(const std::u16string& oldPath, const std::u16string& newPath);
    /// The local folder roots of the catalogue (or catalogue export) in the folder source, read through a
    /// read-only connection of its own; the folder's connect code when it holds none.
    int GetImportLocalFolderRootList(std::int32_t option, const std::u16string& source, CDBFolderRootList* roots);
    /// The folder roots of an older catalogue of that kind (1 to 20, else 1030) in the folder path, from its
    /// "FolderRoot.dbf"; kinds 1 and 2 name an image database file, whose local volumes the installed
    /// lister reads (none: 1042). roots is emptied first. With a path, 1033 unless this connection is
    /// exclusive.
    int GetConvertFolderRootList(std::int32_t kind, const std::u16string& path, CDBFolderRootList* roots);
    /// Reads an image database's local volumes; installed with the converters.
    using OldRootLister = std::function<int(const std::u16string& database, std::vector<CDBFolderRootRec>& roots)>;
    static void SetOldRootLister(OldRootLister lister);
    /// Hands the extension-to-image-type map to the asset interface of the same connection (when it has one).
    int SetImageTypeMap(CDBAssetInterface* assets, const std::map<std::u16string, int>* imageTypes);
    /// Deletes the listed assets (with their joins and thumbnails) and the listed folders with their
    /// contents; 1033 unless exclusive.
    int RemoveOrphans(const std::int64_t* assetIds, int assetCount, const std::int64_t* folderIds, int folderCount);
    /// Deletes the assets of the folders, keeping the folders and their sub-folders; 1033 unless exclusive.
    int RemoveFolderContents(const std::int64_t* folderIds, int count);
    /// The catalogue is at the current version: nothing to upgrade.
    int UpgradeDatabase();
    int ResetRipInfo(std::int32_t* count);
    /// The listed assets (every asset for none) whose files are missing. With a queue they are posted
    /// there in batches, each an intermediate result, as the check goes on; records (when given) gets
    /// what is not posted. A refused post cancels (1059).
    int GetOrphanAssetCheckRecMap(const std::int64_t* assetIds, int count, CDBOrphanAssetCheckCollection* records,
                                  CQueryResultQueue* queue);
    /// Exports the catalogue: kind 0 an exchange file at target with the parts (1 categories,
    /// 2 keywords, 4 assets of the selection), kind 1 a catalogue copy in the folder target. The
    /// selection mode is 0 (all), 1 (asset IDs) or 3 (folder IDs); the special folders come in the
    /// "<root key>\path" form. Progress goes to queue; a refused post cancels (1059).
    int ExportCatalog(std::int32_t kind, std::int32_t selectionMode, std::int32_t parts, const std::u16string& target,
                      const std::vector<std::int64_t>& ids, const std::u16string& myDocuments,
                      const std::u16string& desktop, CQueryResultQueue* queue);
    /// Imports an exchange file (kind 0) or the catalogue copy in the folder source (kind 1) into
    /// this catalogue: keywords, categories, folder roots, assets. driveMap (may be null) sends the
    /// source's roots, by upper-cased root key, onto roots of this catalogue. 1033 unless exclusive;
    /// 1052 when the source is missing, unreadable or of another version. With kImportNoteReRead
    /// in flags, the pictures it brings onto local roots join the list GetReScanVector hands out.
    int ImportCatalog(std::int32_t kind, const std::u16string& source, std::int32_t categoryAttributes,
                      const std::u16string& myDocuments, const std::u16string& desktop,
                      const std::map<std::u16string, std::int64_t>* driveMap, CQueryResultQueue* queue,
                      std::int32_t flags = 0);
    /// Imports the catalogue a disc carries (the catalogue folder source) under a new "Vaultrine" root
    /// named rootPath, onto which every root of the disc's catalogue goes. 1030 without either path,
    /// 1060 on a read-only connection, 1033 unless exclusive, 1052 when source holds no catalogue;
    /// a failure leaves no empty root behind.
    int ImportCatalogFromCD(const std::u16string& source, const std::u16string& rootPath, std::uint32_t option,
                            CQueryResultQueue* queue);
    /// Converts the older catalogue in the folder source (of version code 1 to 20, else 1019) into
    /// this one, which must be open for writing (1033); the old folder is only read. An old
    /// catalogue whose first folder root is a disc ("CD...") is refused with 1063 unless
    /// skipDiscCheck. With a queue, progress and one final entry are posted there.
    int ConvertDatabase(std::int32_t code, const std::u16string& source, bool skipDiscCheck, CQueryResultQueue* queue);
    /// The converters stand above the catalogue: they install themselves here (none: 1042).
    using Converter = std::function<int(CDBConnectionCore& target, std::int32_t code, const std::u16string& source,
                                        CQueryResultQueue* queue)>;
    static void SetConverter(Converter converter);
    /// Converts the offline disc of an old image database (the volume whose label is the disc
    /// name's first seven characters) into a "Vaultrine" root of this catalogue named discName,
    /// with the disc identifier discId; 1033 unless open for writing, 1015 when the database has no
    /// such disc. The database is only read. With a queue, progress and one final entry go there.
    int ConvertVaultrine(const std::u16string& discId, const std::u16string& discName, const std::u16string& database,
                         CQueryResultQueue* queue);
    using DiscConverter =
        std::function<int(CDBConnectionCore& target, const std::u16string& discId, const std::u16string& discName,
                          const std::u16string& database, CQueryResultQueue* queue)>;
    static void SetDiscConverter(DiscConverter converter);
    /// Backup, restore, exchange and conversion need the backup and exchange parts of the program,
    /// which this build does not have: 1042, nothing posted.
    int NotProvided() { return 1042; }
};

class CDBThumbnailInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;
    int GetThumbDefnList(CDBThumbDefnCollection* definitions);
    /// Definitions are fixed: not implemented, nothing changes.
    int AddThumbDefn(CDBThumbDefnRec* record);
    int EditThumbDefn(CDBThumbDefnRec* record);
    int DeleteThumbDefn(CDBThumbDefnRec* record);
    /// The stored image bytes of the asset's thumbnail of a definition; 1017 when there is none.
    int GetThumbnailInfo(std::int64_t definitionId, std::int64_t assetId, std::vector<std::uint8_t>* buffer);
    /// By thumbnail identifier: not implemented, the record stays as given.
    int GetThumbnailInfo(std::int64_t thumbnailId, CDBThumbnailRec* record);
    /// Stores a thumbnail for record->ASSET_ID in record->THM_DEF_ID's table; 1016 when it has one,
    /// 1057 when the asset does not exist.
    int AddThumbnail(CDBThumbnailRec* record);
    /// Replaces the stored thumbnail; 1017 when there is none.
    int EditThumbnail(CDBThumbnailRec* record);
    /// Adds or replaces.
    int SetThumbnailInfo(CDBThumbnailRec* record);
    int DeleteThumbnail(std::int64_t definitionId, std::int64_t assetId);
    int DoesThumbnailExist(std::int64_t definitionId, std::int64_t assetId, std::int32_t* exists);
    /// Stored thumbnails of one definition, or of all for definition 0.
    int GetThumbnailCount(std::int64_t* count, std::uint32_t definitionId);

    // ---- thumbnails by folder and in batches; a definition of 0 means every definition
    /// The stored thumbnail, image bytes included; with asset 0 the asset is the file at path (a full
    /// path as the catalogue names it). 1017 when there is none.
    int GetThumbnailInfo(std::int64_t definitionId, std::int64_t assetId, const std::u16string& path,
                         CDBThumbnailRec* record);
    /// The bytes the listed definitions' (every definition's for none) thumbnails take.
    int GetTotalThumbnailSize(const std::int64_t* definitionIds, int count, double* size);
    /// Fills each record (by its ASSET_ID) with its stored thumbnail; one without gets THUMB_ID 0 and no bytes.
    int GetThumbnailBatch(std::int64_t definitionId, CDBThumbnailRec* records, int count);
    int DoAnyThumbnailsExistInFolder(std::int64_t folderId, std::int32_t* exists, std::uint32_t definitionId);
    /// 1017 when the folder does not exist.
    int DeleteThumbnailsInFolder(std::int64_t folderId, std::uint32_t definitionId);
    /// The stored thumbnail's fields (record->THM_DEF_ID, record->ASSET_ID) without its bytes; 1017 when none.
    int GetThumbnailSizes(CDBThumbnailRec* record);

    // ---- date information: one row per day (the calendar's text and chosen asset)
    /// The rows whose day lies in range (both ends included, an empty end open; every row for none), by day.
    int GetDateInfoList(const CDBDateRangeRec* range, CDBDateInfoCollection* records);
    int GetDateInfoListByDate(const CDBDate& date, CDBDateInfoCollection* records);
    /// 1016 when the day has a row.
    int AddDateInfo(CDBDateInfoRec* record);
    /// 1031 when the row changed since the record was read; 1016 for a day another row has.
    int EditDateInfo(CDBDateInfoRec* record);
    int DeleteDateInfo(std::int64_t dateInfoId);
    /// The row of date gets the record's text and asset (added when the day has none).
    int UpdateDateInfoByDate(CDBDateInfoRec* record, const CDBDate& date);
    /// 1013 also when the day has no row.
    int DeleteDateInfoByDate(const CDBDate& date);
    /// The row and the assets dated that day (by their catalogue date).
    int GetDateInfoByID(std::int64_t dateInfoId, CDBDateInfoRec* record, CDBIDVector* assetIds);
    int GetDateInfoByDate(const CDBDate& date, CDBDateInfoRec* record, CDBIDVector* assetIds);
    /// UpdateDateInfoByDate for each record's own day, stopping at the first failure.
    int UpdateDateInfoRecs(CDBDateInfoRec* records, int count);
    /// The assets of the record's day; the record's asset becomes the first of them unless it is one.
    int FillCalendarThumbnail(CDBDateInfoRec* record, CDBIDVector* assetIds);

private:
    /// The live row of the asset in the definition's table; id 0 when none.
    int FindThumbnail(std::int64_t definitionId, std::int64_t assetId, CDBThumbTable*& table, std::int64_t& id);
    int WriteThumbnail(CDBThumbnailRec& record, bool add, bool replace);
};
