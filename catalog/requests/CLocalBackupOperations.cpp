// Local backup bookkeeping, the roots of catalogues to import or convert, moved special folders and
// the image-type map. Changes to the bookkeeping run under an exclusive session (begun for the call
// when the handle holds none); reads of it and the rest run in the common frame.

#include "catalog/interface/CDBBackupRecords.h"
#include "catalog/requests/CAssetDatabase.h"
#include "catalog/requests/CDBContentInterfaces.h"
#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/ConnectionManager.h"

namespace backupops {

// Exclusive, whatever access mode the connection has.
constexpr int kModeNotChecked = -1;

} // namespace backupops

// The connection handling is written out here because the call needs two interfaces of the same
// connection, the maintenance one to do the work and the asset one as its argument, while a
// frame's lambda receives a single interface.
int CLocalProtocols::SetImageTypeMap(CAssetDatabase* db, const std::map<std::u16string, int>* imageTypes)
{
    // Declared first and so destroyed last: its destructor runs after the connection has been
    // released, and also on the early return for a null db.
    DeliveryScope scope{*this};
    if (!db)
        return kDBRequestFailed;
    CDBConnection* connection = nullptr;
    // The result and the connection are judged separately below: a connection that comes with a
    // failure code is not used for work but is still released.
    int result = m_pool->ObtainConnection(db->GetPath(), connection, db->GetSessionToken());
    // The mapped value serves just this test. result keeps the raw code, which the comparison with
    // 1015 further down needs.
    if (connection && MapInterfaceResult(result) == kDBRequestSuccess) {
        // static_cast checks nothing at run time, so the entity passed to GetInterface must be the
        // one that belongs to the class named in the cast.
        auto* face = static_cast<CDBMaintenanceInterface*>(connection->GetInterface(DBEntity::Maintenance));
        auto* assets = static_cast<CDBAssetInterface*>(connection->GetInterface(DBEntity::Asset));
        // When the connection offers no maintenance interface the call ends as kDBRequestFailed,
        // yet still passes through the release below.
        result = face ? face->SetImageTypeMap(assets, imageTypes) : kDBRequestFailed;
    }
    if (connection) {
        // The raw code may come from the pool or from the interface. On 1015 the connection is
        // disconnected before it goes back to the pool; the order matters, because after
        // ReleaseConnection the pointer is no longer this call's to use.
        if (result == 1015)
            connection->Disconnect();
        m_pool->ReleaseConnection(connection);
    }
    return MapInterfaceResult(result);
}

int CLocalProtocols::GetImportLocalFolderRootList(CAssetDatabase* db, std::int32_t option, const char16_t* source,
                                                  CDBFolderRootList* roots)
{
    return RunSessionFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, backupops::kModeNotChecked, true, [&](CDBMaintenanceInterface& face) {
            return face.GetImportLocalFolderRootList(option, source ? source : u"", roots);
        });
}

int CLocalProtocols::GetConvertFolderRootList(CAssetDatabase* db, std::int32_t kind, const char16_t* path,
                                              CDBFolderRootList* roots)
{
    return RunSessionFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, backupops::kModeNotChecked, true, [&](CDBMaintenanceInterface& face) {
            return face.GetConvertFolderRootList(kind, path ? path : u"", roots);
        });
}

// The four sizes leave through pointers of one type, so the order total, assets, thumbnails,
// catalog is all that tells them apart. Although it fills outputs like GetBackupList, this call
// takes the session frame, as GetBackupAssets does.
int CLocalProtocols::GetBackupSize(CAssetDatabase* db, const CDBBackupUnitRec* record, double* total, double* assets,
                                   double* thumbnails, double* catalog)
{
    return RunSessionFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, backupops::kModeNotChecked, true, [&](CDBMaintenanceInterface& face) {
            return face.GetBackupSize(record, total, assets, thumbnails, catalog);
        });
}

int CLocalProtocols::GetBackupList(CAssetDatabase* db, std::vector<CDBBackupUnitRec>* units)
{
    return RunFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, [&](CDBMaintenanceInterface& face) { return face.GetBackupList(units); });
}

int CLocalProtocols::AddBackupUnit(CAssetDatabase* db, std::int64_t value, CDBBackupUnitRec* record)
{
    return RunSessionFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, backupops::kModeNotChecked, true,
        [&](CDBMaintenanceInterface& face) { return face.AddBackupUnit(value, record); });
}

int CLocalProtocols::RemoveBackupUnit(CAssetDatabase* db, std::int64_t unit)
{
    return RunSessionFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, backupops::kModeNotChecked, true,
        [&](CDBMaintenanceInterface& face) { return face.RemoveBackupUnit(unit); });
}

int CLocalProtocols::GetBackupAssets(CAssetDatabase* db, std::int64_t unit, CDBIDVector* assetIds)
{
    return RunSessionFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, backupops::kModeNotChecked, true,
        [&](CDBMaintenanceInterface& face) { return face.GetBackupAssets(unit, assetIds); });
}

int CLocalProtocols::AddBackupAssetInfo(CAssetDatabase* db, const CDBIDVector* assetIds, CDBBackupUnitRec* record)
{
    return RunSessionFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, backupops::kModeNotChecked, true,
        [&](CDBMaintenanceInterface& face) { return face.AddBackupAssetInfo(assetIds, record); });
}

// The output sits between two id vectors of the same type: asset ids come first and unit ids last,
// and a swap would compile.
int CLocalProtocols::GetRestoreAssets(CAssetDatabase* db, const CDBIDVector* assetIds,
                                      std::vector<CDBRestoreAssetRec>* records, const CDBIDVector* unitIds)
{
    return RunFrame<CDBMaintenanceInterface>(db, DBEntity::Maintenance, [&](CDBMaintenanceInterface& face) {
        return face.GetRestoreAssets(assetIds, records, unitIds);
    });
}

// A null discId is replaced by an empty text when the lambda runs.
int CLocalProtocols::AddBackupSpanDiscID(CAssetDatabase* db, std::int64_t unit, const char16_t* discId)
{
    return RunSessionFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, backupops::kModeNotChecked, true,
        [&](CDBMaintenanceInterface& face) { return face.AddBackupSpanDiscID(unit, discId ? discId : u""); });
}

int CLocalProtocols::RebindSpecialFolder(CAssetDatabase* db, const char16_t* oldPath, const char16_t* newPath)
{
    // The paths are copied before the catalogue is reached.
    const std::u16string from = oldPath ? oldPath : u"";
    // Both strings live in this method until the frame has finished, since the lambda refers to
    // them. They share a type, so position alone separates old from new.
    const std::u16string to = newPath ? newPath : u"";
    return RunFrame<CDBMaintenanceInterface>(
        db, DBEntity::Maintenance, [&](CDBMaintenanceInterface& face) { return face.RebindSpecialFolder(from, to); });
}
