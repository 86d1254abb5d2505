#pragma once
// The entity interfaces of a connection that the local operations reach today, over the tables
// the catalogue already has: file and asset types, thumbnail definitions.

#include "catalog/interface/CDBRecords.h"
#include "catalog/storage/CDBInterfaceBase.h"

#include <string>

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
};

class CQueryResultQueue;

class CDBMaintenanceInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;
    /// Packs every table, compacts the memo files and rebuilds the indexes; each step's text is
    /// posted to queue (when given) as an intermediate result, and a refused post cancels (1059).
    /// 1033 unless the connection holds the catalogue exclusively.
    int OptimizeDB(std::uint32_t flags, CQueryResultQueue* queue);
};

class CDBThumbnailInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;
    int GetThumbDefnList(CDBThumbDefnCollection* definitions);
    /// Definitions are fixed: not implemented, nothing changes.
    int AddThumbDefn(CDBThumbDefnRec* record);
    int EditThumbDefn(CDBThumbDefnRec* record);
    int DeleteThumbDefn(CDBThumbDefnRec* record);
};
