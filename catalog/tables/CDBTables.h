#pragma once
// The table classes of the catalogue. Each declares its fields and tags (CatalogSchema); the few
// with default rows or reads of their own add them here.

#include "catalog/interface/CDBRecords.h"
#include "catalog/storage/CDBTableBase.h"
#include "catalog/storage/CatalogSchema.h"

#include <cstdint>
#include <functional>
#include <string>

/// A table whose fields and tags are one declared schema.
class CDBDeclaredTable : public CDBTableBase {
public:
    CDBDeclaredTable(CDBConnectionCore& core, const TableSchema& schema, std::string name = {})
        : CDBTableBase(core), m_schema(schema), m_name(name.empty() ? schema.name : std::move(name))
    {
    }

    int CreateTable(int flags) override { return DefineAndCreate(m_name.c_str(), flags); }
    /// Declares the fields and tags and creates the files (a temporary open table for a null name).
    virtual int DefineAndCreate(const char* fileName, int flags);
    using CDBTableBase::OpenTable;
    int OpenTable() override { return OpenTable(m_name); }
    void DescribeTags(std::vector<Tag4Info>& tags, std::string& idFieldName, int& tableFlags) const override;
    std::string TableName() const override { return m_name; }
    const TableSchema& Schema() const { return m_schema; }

    /// Appends one row: blank, filled by fill (a catalogue result), numbered by the engine; newId gets the
    /// identifier of the row.
    int AppendRow(const std::function<int()>& fill, std::int64_t* newId = nullptr);
    /// Live rows in natural order.
    int ForEachLiveRow(const std::function<int()>& visit);

private:
    const TableSchema& m_schema;
    std::string m_name;
};

#define ORQUIL_DECLARED_TABLE(Class, SchemaFunction)                                                                   \
    class Class : public CDBDeclaredTable {                                                                            \
    public:                                                                                                            \
        explicit Class(CDBConnectionCore& core) : CDBDeclaredTable(core, schema::SchemaFunction()) {}                  \
    };

ORQUIL_DECLARED_TABLE(CDBFolderTable, Folder)
ORQUIL_DECLARED_TABLE(CDBFolderRootTable, FolderRoot)
ORQUIL_DECLARED_TABLE(CDBCategoryTable, Category)
ORQUIL_DECLARED_TABLE(CDBCategoryRootTable, CategoryRoot)
ORQUIL_DECLARED_TABLE(CDBKeywordTable, Keyword)
ORQUIL_DECLARED_TABLE(CDBJoinCategoryAssetTable, JoinCategoryAsset)
ORQUIL_DECLARED_TABLE(CDBJoinKeywordAssetTable, JoinKeywordAsset)
ORQUIL_DECLARED_TABLE(CDBLookupValueItemTable, LookupValueItem)
ORQUIL_DECLARED_TABLE(CDBFieldSetFieldTable, FieldSetField)
ORQUIL_DECLARED_TABLE(CDBFieldSetTableTable, FieldSetTable)
ORQUIL_DECLARED_TABLE(CDBLookupListTable, LookupList)
ORQUIL_DECLARED_TABLE(CDBSyncDeviceTable, SyncDevice)
ORQUIL_DECLARED_TABLE(CDBJoinSyncDeviceAssetTable, JoinSyncDeviceAsset)
ORQUIL_DECLARED_TABLE(CDBBackupRootTable, BackupRoot)
ORQUIL_DECLARED_TABLE(CDBBackupUnitTable, BackupUnit)
ORQUIL_DECLARED_TABLE(CDBJoinBackupAssetTable, JoinBackupAsset)
ORQUIL_DECLARED_TABLE(CDBFTSSearchWordTable, FTSWordTable)
ORQUIL_DECLARED_TABLE(CDBJoinAssetFTSSearchWordTable, JoinAssetFTSWordTable)
ORQUIL_DECLARED_TABLE(CDBDateInfoTable, DateInfo)
ORQUIL_DECLARED_TABLE(CDBActivityTable, Activity)
ORQUIL_DECLARED_TABLE(CDBJoinActivityAssetTable, JoinActivityAsset)
ORQUIL_DECLARED_TABLE(CDBBackupAssetTable, BackupAsset)
ORQUIL_DECLARED_TABLE(CDBTempIDTable, TempID)
ORQUIL_DECLARED_TABLE(CDBLookupListItemTable, LookupListItem)
#undef ORQUIL_DECLARED_TABLE

/// The five metadata sub-tables of the asset share this class.
class CDBSubTableBase : public CDBDeclaredTable {
public:
    CDBSubTableBase(CDBConnectionCore& core, const TableSchema& schema) : CDBDeclaredTable(core, schema) {}
};

class CDBAssetTable : public CDBDeclaredTable {
public:
    explicit CDBAssetTable(CDBConnectionCore& core) : CDBDeclaredTable(core, schema::Asset()) {}
    /// The asset table and its five sub-tables.
    int CreateTable(int flags) override;
};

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
    explicit CDBConfigTable(CDBConnectionCore& core) : CDBDeclaredTable(core, schema::Config()) {}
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
    /// Drops deleted thumbnails and the memo space they and replaced images held.
    int CompactTable(int step, CDBProgress* progress);

private:
    std::int64_t m_definitionId;
};
