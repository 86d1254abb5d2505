#pragma once
// The sync-device and activity interfaces of a connection: the devices assets are kept in step
// with and their join rows, and activity rows with theirs. Codes as the other interfaces: 1013
// success, 1017 not found, 1030 a required argument missing, 1060 a change on a read-only connection.

#include "catalog/interface/CDBActivityRecords.h"
#include "catalog/interface/CDBRecords.h"
#include "catalog/storage/CDBInterfaceBase.h"
#include "core/CollectionClass.h"

#include <cstdint>

using CDBSyncDeviceCollection = CollectionClass<CDBSyncDeviceRec>;
using CDBJoinSyncDeviceAssetCollection = CollectionClass<CDBJoinSyncDeviceAssetRec>;
using CDBActivityCollection = CollectionClass<CDBActivityRec>;

/// GetJoinSyncDeviceAssetListBySyncDevice option: leave out the rows marked for deletion.
inline constexpr std::uint32_t kSyncJoinsSkipMarked = 1;

class CDBSyncDeviceInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;
    int GetSyncDeviceList(CDBSyncDeviceCollection* devices);
    int AddSyncDevice(CDBSyncDeviceRec* record);
    /// 1031 when the row changed since the record was read (a record without a stamp is not checked).
    int EditSyncDevice(CDBSyncDeviceRec* record);
    /// Its join rows go with it.
    int DeleteSyncDevice(std::int64_t deviceId);
    int GetJoinSyncDeviceAssetListBySyncDevice(std::int64_t deviceId, std::uint32_t option,
                                               CDBJoinSyncDeviceAssetCollection* joins);
    int GetJoinSyncDeviceAssetInfo(std::int64_t joinId, CDBJoinSyncDeviceAssetRec* record);
    /// 1017 when the device does not exist; 1016 when the asset is already joined to it.
    int AddJoinSyncDeviceAsset(CDBJoinSyncDeviceAssetRec* record);
    int EditJoinSyncDeviceAsset(CDBJoinSyncDeviceAssetRec* record);
    int DeleteJoinSyncDeviceAsset(std::int64_t joinId);
    /// Deletes the device's join rows marked for deletion; 1017 when the device does not exist.
    int DeleteJoinRecsMarkedForDeletion(std::int64_t deviceId);
};

class CDBActivityInterface : public CDBInterfaceBase {
public:
    using CDBInterfaceBase::CDBInterfaceBase;
    int GetActivityList(CDBActivityCollection* activities);
    int AddActivity(CDBActivityRec* record);
    int EditActivity(CDBActivityRec* record);
    /// Its join rows go with it.
    int DeleteActivity(std::int64_t activityId);
    /// The latest join row of the activity and the asset; 1017 when they are not joined.
    int GetJoinActivityAssetInfo(std::int64_t activityId, std::int64_t assetId, CDBJoinActivityAssetRec* record);
    int GetJoinActivityAssetInfo(std::int64_t joinId, CDBJoinActivityAssetRec* record);
    /// Join rows of the activity with the asset (with any asset for asset 0).
    int GetJoinActivityAssetCount(std::int64_t activityId, std::int64_t assetId, std::int32_t* count);
    /// 1017 when the activity does not exist. A join without a date gets the current time.
    int AddJoinActivityAsset(CDBJoinActivityAssetRec* record);
    int EditJoinActivityAsset(CDBJoinActivityAssetRec* record);
    int DeleteJoinActivityAsset(std::int64_t joinId);
    /// The assets the activity touched and its latest date; when record->Date is set, only the assets it
    /// touched on that day. 1017 when the activity does not exist.
    int GetActivityDateCount(std::int64_t activityId, CDBDateCountRec* record);
};
