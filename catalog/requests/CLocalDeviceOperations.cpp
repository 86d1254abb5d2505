// Local sync-device and activity operations: each runs one interface call in the common frame;
// the three lists come back as caller-owned arrays.

#include "catalog/requests/CDBDeviceInterfaces.h"
#include "catalog/requests/CLocalProtocols.h"

// ---------------------------------------------------------------- sync devices

int CLocalProtocols::GetSyncDeviceList(CAssetDatabase* db, CDBSyncDeviceRec** records, int* count)
{
    return RunResultArray<CDBSyncDeviceInterface>(
        db, DBEntity::SyncDevice, records, count,
        [](CDBSyncDeviceInterface& face, CDBSyncDeviceCollection& devices) { return face.GetSyncDeviceList(&devices); });
}

int CLocalProtocols::AddSyncDevice(CAssetDatabase* db, CDBSyncDeviceRec* record)
{
    return RunFrame<CDBSyncDeviceInterface>(db, DBEntity::SyncDevice,
                                            [&](CDBSyncDeviceInterface& face) { return face.AddSyncDevice(record); });
}

int CLocalProtocols::EditSyncDevice(CAssetDatabase* db, CDBSyncDeviceRec* record)
{
    return RunFrame<CDBSyncDeviceInterface>(db, DBEntity::SyncDevice,
                                            [&](CDBSyncDeviceInterface& face) { return face.EditSyncDevice(record); });
}

int CLocalProtocols::DeleteSyncDevice(CAssetDatabase* db, std::int64_t deviceId)
{
    return RunFrame<CDBSyncDeviceInterface>(
        db, DBEntity::SyncDevice, [&](CDBSyncDeviceInterface& face) { return face.DeleteSyncDevice(deviceId); });
}

int CLocalProtocols::GetJoinSyncDeviceAssetListBySyncDevice(CAssetDatabase* db, std::int64_t deviceId,
                                                            std::uint32_t option,
                                                            CDBJoinSyncDeviceAssetRec** records, int* count)
{
    return RunResultArray<CDBSyncDeviceInterface>(
        db, DBEntity::SyncDevice, records, count,
        [&](CDBSyncDeviceInterface& face, CDBJoinSyncDeviceAssetCollection& joins) {
            return face.GetJoinSyncDeviceAssetListBySyncDevice(deviceId, option, &joins);
        });
}

int CLocalProtocols::GetJoinSyncDeviceAssetInfo(CAssetDatabase* db, std::int64_t joinId,
                                                CDBJoinSyncDeviceAssetRec* record)
{
    return RunFrame<CDBSyncDeviceInterface>(db, DBEntity::SyncDevice, [&](CDBSyncDeviceInterface& face) {
        return face.GetJoinSyncDeviceAssetInfo(joinId, record);
    });
}

int CLocalProtocols::AddJoinSyncDeviceAsset(CAssetDatabase* db, CDBJoinSyncDeviceAssetRec* record)
{
    return RunFrame<CDBSyncDeviceInterface>(
        db, DBEntity::SyncDevice, [&](CDBSyncDeviceInterface& face) { return face.AddJoinSyncDeviceAsset(record); });
}

int CLocalProtocols::EditJoinSyncDeviceAsset(CAssetDatabase* db, CDBJoinSyncDeviceAssetRec* record)
{
    return RunFrame<CDBSyncDeviceInterface>(
        db, DBEntity::SyncDevice, [&](CDBSyncDeviceInterface& face) { return face.EditJoinSyncDeviceAsset(record); });
}

int CLocalProtocols::DeleteJoinSyncDeviceAsset(CAssetDatabase* db, std::int64_t joinId)
{
    return RunFrame<CDBSyncDeviceInterface>(
        db, DBEntity::SyncDevice, [&](CDBSyncDeviceInterface& face) { return face.DeleteJoinSyncDeviceAsset(joinId); });
}

int CLocalProtocols::DeleteJoinRecsMarkedForDeletion(CAssetDatabase* db, std::int64_t deviceId)
{
    return RunFrame<CDBSyncDeviceInterface>(db, DBEntity::SyncDevice, [&](CDBSyncDeviceInterface& face) {
        return face.DeleteJoinRecsMarkedForDeletion(deviceId);
    });
}

// ---------------------------------------------------------------- activities

int CLocalProtocols::GetActivityList(CAssetDatabase* db, CDBActivityRec** records, int* count)
{
    return RunResultArray<CDBActivityInterface>(
        db, DBEntity::Activity, records, count,
        [](CDBActivityInterface& face, CDBActivityCollection& activities) { return face.GetActivityList(&activities); });
}

int CLocalProtocols::AddActivity(CAssetDatabase* db, CDBActivityRec* record)
{
    return RunFrame<CDBActivityInterface>(db, DBEntity::Activity,
                                          [&](CDBActivityInterface& face) { return face.AddActivity(record); });
}

int CLocalProtocols::EditActivity(CAssetDatabase* db, CDBActivityRec* record)
{
    return RunFrame<CDBActivityInterface>(db, DBEntity::Activity,
                                          [&](CDBActivityInterface& face) { return face.EditActivity(record); });
}

int CLocalProtocols::DeleteActivity(CAssetDatabase* db, std::int64_t activityId)
{
    return RunFrame<CDBActivityInterface>(db, DBEntity::Activity,
                                          [&](CDBActivityInterface& face) { return face.DeleteActivity(activityId); });
}

int CLocalProtocols::GetJoinActivityAssetInfo(CAssetDatabase* db, std::int64_t activityId, std::int64_t assetId,
                                              CDBJoinActivityAssetRec* record)
{
    return RunFrame<CDBActivityInterface>(db, DBEntity::Activity, [&](CDBActivityInterface& face) {
        return face.GetJoinActivityAssetInfo(activityId, assetId, record);
    });
}

int CLocalProtocols::GetJoinActivityAssetInfo(CAssetDatabase* db, std::int64_t joinId,
                                              CDBJoinActivityAssetRec* record)
{
    return RunFrame<CDBActivityInterface>(
        db, DBEntity::Activity, [&](CDBActivityInterface& face) { return face.GetJoinActivityAssetInfo(joinId, record); });
}

int CLocalProtocols::GetJoinActivityAssetCount(CAssetDatabase* db, std::int64_t activityId, std::int64_t assetId,
                                               std::int32_t* count)
{
    return RunFrame<CDBActivityInterface>(db, DBEntity::Activity, [&](CDBActivityInterface& face) {
        return face.GetJoinActivityAssetCount(activityId, assetId, count);
    });
}

int CLocalProtocols::AddJoinActivityAsset(CAssetDatabase* db, CDBJoinActivityAssetRec* record)
{
    return RunFrame<CDBActivityInterface>(db, DBEntity::Activity,
                                          [&](CDBActivityInterface& face) { return face.AddJoinActivityAsset(record); });
}

int CLocalProtocols::EditJoinActivityAsset(CAssetDatabase* db, CDBJoinActivityAssetRec* record)
{
    return RunFrame<CDBActivityInterface>(db, DBEntity::Activity,
                                          [&](CDBActivityInterface& face) { return face.EditJoinActivityAsset(record); });
}

int CLocalProtocols::DeleteJoinActivityAsset(CAssetDatabase* db, std::int64_t joinId)
{
    return RunFrame<CDBActivityInterface>(
        db, DBEntity::Activity, [&](CDBActivityInterface& face) { return face.DeleteJoinActivityAsset(joinId); });
}

int CLocalProtocols::GetActivityDateCount(CAssetDatabase* db, std::int64_t activityId, CDBDateCountRec* record)
{
    return RunFrame<CDBActivityInterface>(db, DBEntity::Activity, [&](CDBActivityInterface& face) {
        return face.GetActivityDateCount(activityId, record);
    });
}
