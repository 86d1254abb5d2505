#pragma once
// The fields and tags of every catalogue table, as the table classes declare them. The identifier
// field, "TS", "ID_TAG" and "ID_ND_TAG" are added by CDBTableBase::CreateTableFiles unless the
// create flags leave them out. docs/catalog-files.md lists the same with their encodings.

#include "platform/xbase/Data4.h"

#include <string>
#include <vector>

struct TableSchema {
    std::string name;    ///< file name without extension ("Thumb" for the thumbnail tables)
    std::string idField; ///< the identifier field
    std::vector<orquil::xbase::Field4Info> fields;
    std::vector<orquil::xbase::Tag4Info> tags;
    int createFlags = 0; ///< flags of CreateTableFiles this table is always made with
    bool recreatedWhenLost = false;
};

namespace schema {
const TableSchema& Asset();
const TableSchema& Folder();
const TableSchema& FolderRoot();
const TableSchema& Category();
const TableSchema& CategoryRoot();
const TableSchema& Keyword();
const TableSchema& FileType();
const TableSchema& AssetType();
const TableSchema& JoinAssetTypeFileType();
const TableSchema& ThumbDefn();
const TableSchema& Thumb();
const TableSchema& JoinCategoryAsset();
const TableSchema& JoinKeywordAsset();
const TableSchema& LookupValueItem();
const TableSchema& FieldSetField();
const TableSchema& FieldSetTable();
const TableSchema& LookupList();
const TableSchema& LookupListItem();
const TableSchema& Config();
const TableSchema& SyncDevice();
const TableSchema& JoinSyncDeviceAsset();
const TableSchema& BackupRoot();
const TableSchema& BackupUnit();
const TableSchema& JoinBackupAsset();
const TableSchema& FTSWordTable();
const TableSchema& JoinAssetFTSWordTable();
const TableSchema& DateInfo();
const TableSchema& Activity();
const TableSchema& JoinActivityAsset();
/// The five metadata sub-tables of the asset: AssetExif, ExifImage, ExifGPS, AssetMedia, AssetIPTC.
const std::vector<TableSchema>& AssetSubTables();
const TableSchema& BackupAsset();
const TableSchema& TempID();
} // namespace schema
