#pragma once
// The table classes of the catalogue. Each declares its fields and tags (CatalogSchema); the few
// with default rows or reads of their own add them here.

#include "catalog/interface/CDBRecords.h"
#include "catalog/storage/CDBTableBase.h"
#include "catalog/storage/CatalogSchema.h"
#include "catalog/tables/CDBDeclaredTable.h"

#include <cstdint>
#include <functional>
#include <string>

#define ORQUIL_DECLARED_TABLE(Class, SchemaFunction)                                                                   \
    class Class : public CDBDeclaredTable {                                                                            \
    public:                                                                                                            \
        explicit Class(CDBConnectionCore& core) : CDBDeclaredTable(core, schema::SchemaFunction()) {}                  \
    };

ORQUIL_DECLARED_TABLE(CDBCategoryRootTable, CategoryRoot)
ORQUIL_DECLARED_TABLE(CDBSyncDeviceTable, SyncDevice)
ORQUIL_DECLARED_TABLE(CDBJoinSyncDeviceAssetTable, JoinSyncDeviceAsset)
ORQUIL_DECLARED_TABLE(CDBBackupRootTable, BackupRoot)
ORQUIL_DECLARED_TABLE(CDBBackupUnitTable, BackupUnit)
ORQUIL_DECLARED_TABLE(CDBJoinBackupAssetTable, JoinBackupAsset)
ORQUIL_DECLARED_TABLE(CDBDateInfoTable, DateInfo)
ORQUIL_DECLARED_TABLE(CDBActivityTable, Activity)
ORQUIL_DECLARED_TABLE(CDBJoinActivityAssetTable, JoinActivityAsset)
ORQUIL_DECLARED_TABLE(CDBBackupAssetTable, BackupAsset)
#undef ORQUIL_DECLARED_TABLE

class CDBFileTypeTable : public CDBDeclaredTable {
public:
    explicit CDBFileTypeTable(CDBConnectionCore& core) : CDBDeclaredTable(core, schema::FileType()) {}
    /// Appends NAME and EXT_LIST; fills the record's identifier.
    int AddRecord(CDBFileTypeRec& record);
};

class CDBAssetTypeTable : public CDBDeclaredTable {
public:
    explicit CDBAssetTypeTable(CDBConnectionCore& core) : CDBDeclaredTable(core, schema::AssetType()) {}
    int AddRecord(CDBAssetTypeRec& record);
};

class CDBJoinAssetTypeFileTypeTable : public CDBDeclaredTable {
public:
    explicit CDBJoinAssetTypeFileTypeTable(CDBConnectionCore& core)
        : CDBDeclaredTable(core, schema::JoinAssetTypeFileType())
    {
    }
    int AddJoin(std::int64_t fileTypeId, std::int64_t assetTypeId);
};

/// Version check answers.
inline constexpr int kVersionUnreadable = 0;
inline constexpr int kVersionOlder = 1;
inline constexpr int kVersionCurrent = 2;
inline constexpr int kVersionNewer = 3;
inline constexpr int kCatalogMajor = 1;
inline constexpr int kCatalogMinor = 11;
inline constexpr int kCatalogPatch = 0;

class CDBConfigTable : public CDBDeclaredTable {
public:
    /// A name of its own is a Config being made, which takes its name once whole.
    explicit CDBConfigTable(CDBConnectionCore& core, std::string name = {})
        : CDBDeclaredTable(core, schema::Config(), std::move(name))
    {
    }
    /// One row: 1.11.0, backup date now, 120 days, count 0.
    int InitializeNewTable() override;
    /// The last row; 1017 when the table has none.
    int GetConfigRecord(CDBConfigRec& record);
    /// "%d.%d.%d" of the row; empty when unreadable.
    std::string GetVersionText();
    /// kVersionUnreadable, kVersionOlder, kVersionCurrent or kVersionNewer.
    int CheckVersion();
    static int ClassifyVersion(int major, int minor);
};

class CDBThumbDefnTable : public CDBDeclaredTable {
public:
    explicit CDBThumbDefnTable(CDBConnectionCore& core) : CDBDeclaredTable(core, schema::ThumbDefn()) {}
    /// The default definitions (see docs/catalog-files.md).
    int InitializeNewTable() override;
    /// The live rows into definitions (emptied first); 1025 for two rows with one identifier.
    int LoadDefinitions(CDBThumbDefnCollection& definitions);
};

class CDBThumbTable : public CDBDeclaredTable {
public:
    CDBThumbTable(CDBConnectionCore& core, std::int64_t definitionId)
        : CDBDeclaredTable(core, schema::Thumb(), "Thumb" + std::to_string(definitionId)), m_definitionId(definitionId)
    {
    }
    std::int64_t GetDefinitionID() const { return m_definitionId; }
    /// Whether the asset has a thumbnail here, whether it fits the requested size (as large as the image
    /// scaled into that box allows; with colourTransform also made with that colour transform) and whether it
    /// was taken from the file. 1039 when the table lacks its asset tag.
    int CheckThumbnail(std::int64_t assetId, int width, int height, int imageWidth, int imageHeight, bool& found,
                       bool& fits, bool& embedded, const int* colourTransform = nullptr);
    /// Drops deleted thumbnails and the memo space they and replaced images held.
    int CompactTable(int step, CDBProgress* progress);

private:
    std::int64_t m_definitionId;
};

