#pragma once
// The entity interfaces of a connection that the local operations reach today, over the tables
// the catalogue already has: file and asset types, thumbnail definitions.

#include "catalog/interface/CDBRecords.h"
#include "catalog/storage/CDBInterfaceBase.h"

#include <cstdint>
#include <string>
#include <vector>

using CDBFileTypeCollection = CollectionClass<CDBFileTypeRec>;
using CDBAssetTypeCollection = CollectionClass<CDBAssetTypeRec>;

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
    /// Deletes the listed assets (with their joins and thumbnails) and the listed folders with their
    /// contents; 1033 unless exclusive.
    int RemoveOrphans(const std::int64_t* assetIds, int assetCount, const std::int64_t* folderIds, int folderCount);
    /// Deletes the assets of the folders, keeping the folders and their sub-folders; 1033 unless exclusive.
    int RemoveFolderContents(const std::int64_t* folderIds, int count);
    /// The catalogue is at the current version: nothing to upgrade.
    int UpgradeDatabase();
    int ResetRipInfo(std::int32_t* count);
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

private:
    /// The live row of the asset in the definition's table; id 0 when none.
    int FindThumbnail(std::int64_t definitionId, std::int64_t assetId, CDBThumbTable*& table, std::int64_t& id);
    int WriteThumbnail(CDBThumbnailRec& record, bool add, bool replace);
};
