// Sync devices and activities through the request manager on a real catalogue: rows and their
// asset joins added, read, edited and deleted, the three list arrays' empty cases, and the refusals.

#include "catalog/interface/CDBActivityRecords.h"
#include "catalog/interface/CDBAssetRec.h"
#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDBDeviceInterfaces.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/ConnectionManager.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// The braces zero the whole SYSTEMTIME, so minutes, seconds and milliseconds are 0 and two calls
// with the same arguments give equal stamps that EXPECT_EQ can compare. ActivityDay(2024, 3, 1, 9)
// is 1 March 2024 at 09:00:00.000; without an hour it is noon.
CDBTimestamp ActivityDay(int year, int month, int day, int hour = 12)
{
    SYSTEMTIME time{};
    time.wYear = WORD(year);
    time.wMonth = WORD(month);
    time.wDay = WORD(day);
    time.wHour = WORD(hour);
    return CDBTimestamp(time);
}

// gtest builds a new fixture object for each test, so each starts with its own temporary folder
// and a fresh catalogue holding one root, one folder and three assets. The manager is a
// process-wide object, so the db handle is what keeps one test's rows apart from another's.
class LocalDeviceOperationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes before the first request, because db is bound to this pool through protocols.
        pool.Start(0, false);
        // A fatal failure in SetUp makes gtest skip the test body but still run TearDown, so the
        // bodies can rely on the root, the folder and the three assets being there.
        ASSERT_EQ(513, manager.CreateCatalog(&db));
        CDBFolderRootRec root;
        root.NAME = u"/media/phone";
        root.DISC_ID = u"P1";
        root.ROOT_TYPE = u"Local";
        ASSERT_EQ(513, manager.AddFolderRoot(&db, &root));
        // The empty path names the root's own folder. Its identifier goes into the member, as the
        // assets below need it for FOLDER_ID.
        ASSERT_EQ(513, manager.GetFolderID(&db, root.FOLD_RT_ID, u"", &folder));
        for (const char16_t* name : {u"a.jpg", u"b.jpg", u"c.jpg"}) {
            CDBAssetRec asset;
            asset.FOLDER_ID = folder;
            asset.FILE_TP_ID = 2;
            asset.NAME = name;
            ASSERT_EQ(513, manager.AddAsset(&db, &asset));
            // AddAsset fills in ASSET_ID. The order of the names is the order here: assets[0] is
            // a.jpg, assets[1] is b.jpg and assets[2] is c.jpg, which the tests count on.
            assets.push_back(asset.ASSET_ID);
        }
    }
    // Runs before the members are destroyed, so the pool is stopped while db, protocols and the
    // temporary folder still exist.
    void TearDown() override { pool.Stop(); }

    // Copies the returned array into a vector and frees it with delete[], so callers own nothing.
    // With option 0 joins marked for deletion are listed too; kSyncJoinsSkipMarked leaves them
    // out. A result other than 513 is recorded as a failure here, so callers check just the rows.
    std::vector<CDBJoinSyncDeviceAssetRec> DeviceJoins(std::int64_t device, std::uint32_t option)
    {
        CDBJoinSyncDeviceAssetRec* rows = nullptr;
        int count = -1;
        EXPECT_EQ(513, manager.GetJoinSyncDeviceAssetListBySyncDevice(&db, device, option, &rows, &count));
        std::vector<CDBJoinSyncDeviceAssetRec> out(rows, rows + count);
        delete[] rows;
        return out;
    }

    // The order of the members matters: protocols takes the address of pool, and db takes the path
    // of dir and the address of protocols. Destruction runs the other way round, so db goes first
    // and the folder is removed last.
    orquil::test::ScopedTempDir dir;
    ConnectionManager pool;
    CLocalProtocols protocols{&pool};
    CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
    CLocalDatabase db{orquil::text::Utf8ToUtf16(dir.path().string()), &protocols};
    std::int64_t folder = 0;
    std::vector<std::int64_t> assets;
};

// One long sequence in which later steps build on the rows left by earlier ones: the device is
// added, edited and given joins, one join is marked and swept, and at last the device is deleted
// with what remains.
TEST_F(LocalDeviceOperationsTest, SyncDevicesAndTheirAssetJoinsAreKept)
{
    CDBSyncDeviceRec device;
    device.NAME = u"Tablet";
    device.DEV_IDENT = u"TAB-0001";
    device.IS_PUSH = 1;
    // The second byte is 0 and the third 255, so a copy that stopped at a zero byte would come
    // back with length 1 instead of 4.
    const std::uint8_t rules[] = {1, 0, 255, 7};
    device.Rules.Set(rules, sizeof rules);
    ASSERT_EQ(513, manager.AddSyncDevice(&db, &device));
    // The add writes the new identifier into the caller's record, and the joins below use it from
    // there.
    ASSERT_NE(0, device.SYNCDEV_ID);

    CDBSyncDeviceRec* list = nullptr;
    int count = 0;
    ASSERT_EQ(513, manager.GetSyncDeviceList(&db, &list, &count));
    // Fatal on purpose of order: the lines below index list[0], which must not be touched if the
    // array is empty.
    ASSERT_EQ(1, count);
    EXPECT_EQ(u"Tablet", list[0].NAME);
    EXPECT_EQ(u"TAB-0001", list[0].DEV_IDENT);
    EXPECT_EQ(1, list[0].IS_PUSH);
    // IS_PULL was not set above, so 255 is what an untouched flag reads back as, distinct from the
    // 1 stored in IS_PUSH.
    EXPECT_EQ(255, list[0].IS_PULL);
    // The length is asserted first because memcmp then reads four bytes from the stored buffer.
    ASSERT_EQ(4u, list[0].Rules.GetLength());
    EXPECT_EQ(0, std::memcmp(rules, list[0].Rules.Get(), 4));
    // A full copy, taken before the array is freed. It carries the stored stamp, which the edit
    // below depends on.
    CDBSyncDeviceRec read = list[0];
    delete[] list;

    // Edited from the copy just read; a copy with an older stamp is refused.
    CDBSyncDeviceRec stale = read;
    read.NAME = u"Kitchen tablet";
    read.Rules.Clear();
    ASSERT_EQ(513, manager.EditSyncDevice(&db, &read));
    // A fixed date far in the past makes this copy older than the stored row however little time
    // passed between the add and the edit.
    stale.TS = ActivityDay(2001, 1, 1);
    EXPECT_EQ(1031, manager.EditSyncDevice(&db, &stale));
    ASSERT_EQ(513, manager.GetSyncDeviceList(&db, &list, &count));
    ASSERT_EQ(1, count);
    // The refused copy still had the name "Tablet" and four rule bytes, so the new name and the
    // length 0 show both that the first edit was stored and that the second wrote nothing.
    EXPECT_EQ(u"Kitchen tablet", list[0].NAME);
    EXPECT_EQ(0u, list[0].Rules.GetLength());
    delete[] list;

    // Joins: one per asset, the second of a pair refused, none for a device that is not there.
    std::vector<std::int64_t> joinIds;
    // assets[2] gets no join here, which leaves it free for the missing-device case below.
    for (std::int64_t asset : {assets[0], assets[1]}) {
        CDBJoinSyncDeviceAssetRec join;
        join.SYNCDEV_ID = device.SYNCDEV_ID;
        join.ASSET_ID = asset;
        join.DEVFILEPTH = u"/DCIM/" + std::u16string(asset == assets[0] ? u"a.jpg" : u"b.jpg");
        join.Time1 = ActivityDay(2024, 5, 1);
        ASSERT_EQ(513, manager.AddJoinSyncDeviceAsset(&db, &join));
        // joinIds follows the order of the assets: joinIds[0] belongs to a.jpg and joinIds[1] to
        // b.jpg.
        joinIds.push_back(join.ID);
    }
    CDBJoinSyncDeviceAssetRec again;
    again.SYNCDEV_ID = device.SYNCDEV_ID;
    again.ASSET_ID = assets[0];
    // Device and asset already have a join from the loop. This record has no DEVFILEPTH, so it is
    // the pair that is refused and not a repeated path.
    EXPECT_EQ(1016, manager.AddJoinSyncDeviceAsset(&db, &again));
    // The catalogue holds a single device, so this identifier matches none. With the unjoined
    // assets[2] the pair is new as well, and 1017 can only be about the device.
    again.SYNCDEV_ID = device.SYNCDEV_ID + 100;
    again.ASSET_ID = assets[2];
    EXPECT_EQ(1017, manager.AddJoinSyncDeviceAsset(&db, &again));
    // Files remembered on a memory card by name are no catalogued assets: several with asset 0.
    for (const char16_t* name : {u"DSC_0001.JPG", u"DSC_0002.JPG"}) {
        CDBJoinSyncDeviceAssetRec card;
        // ASSET_ID keeps its default, and the file is known by DEVFILEPTH alone.
        card.SYNCDEV_ID = device.SYNCDEV_ID;
        card.DEVFILEPTH = name;
        ASSERT_EQ(513, manager.AddJoinSyncDeviceAsset(&db, &card));
        // Removed again at once, so the counts further down see just the two asset joins.
        ASSERT_EQ(513, manager.DeleteJoinSyncDeviceAsset(&db, card.ID));
    }

    CDBJoinSyncDeviceAssetRec join;
    // Reads the b.jpg join into a complete record. The same record is marked and written back
    // below, so the edit starts from the stored values.
    ASSERT_EQ(513, manager.GetJoinSyncDeviceAssetInfo(&db, joinIds[1], &join));
    EXPECT_EQ(assets[1], join.ASSET_ID);
    EXPECT_EQ(u"/DCIM/b.jpg", join.DEVFILEPTH);
    EXPECT_EQ(ActivityDay(2024, 5, 1), join.Time1);
    // An unset flag reads back as 255, and that does not count as a mark: the a.jpg join keeps
    // this value, stays in the filtered list and survives the sweep.
    EXPECT_EQ(255, join.IS_DELETED);

    // Marked for deletion: still listed unless asked otherwise, and gone after the sweep.
    join.IS_DELETED = 1;
    ASSERT_EQ(513, manager.EditJoinSyncDeviceAsset(&db, &join));
    // Marking removes nothing by itself. Option 0 still gives both joins, while the skipping
    // option leaves only the one for a.jpg.
    EXPECT_EQ(2u, DeviceJoins(device.SYNCDEV_ID, 0).size());
    const auto unmarked = DeviceJoins(device.SYNCDEV_ID, kSyncJoinsSkipMarked);
    ASSERT_EQ(1u, unmarked.size());
    EXPECT_EQ(assets[0], unmarked[0].ASSET_ID);
    // The sweep is limited to one device and takes joinIds[1]. joinIds[0] must remain, since its
    // disappearance with the device is checked next.
    ASSERT_EQ(513, manager.DeleteJoinRecsMarkedForDeletion(&db, device.SYNCDEV_ID));
    EXPECT_EQ(1017, manager.GetJoinSyncDeviceAssetInfo(&db, joinIds[1], &join));
    EXPECT_EQ(1u, DeviceJoins(device.SYNCDEV_ID, 0).size());

    // The device goes with its joins.
    ASSERT_EQ(513, manager.DeleteSyncDevice(&db, device.SYNCDEV_ID));
    EXPECT_EQ(1017, manager.GetJoinSyncDeviceAssetInfo(&db, joinIds[0], &join));
    // Listing joins for a device that no longer exists is no error: the helper still expects 513
    // and gets no rows. Deleting the device a second time does give 1017.
    EXPECT_TRUE(DeviceJoins(device.SYNCDEV_ID, 0).empty());
    EXPECT_EQ(1017, manager.DeleteSyncDevice(&db, device.SYNCDEV_ID));
}

// Unlike device joins, activity joins may repeat a pair, each row standing for one occasion. The
// test counts rows in one place and distinct assets in another, so the two figures differ.
TEST_F(LocalDeviceOperationsTest, ActivitiesCountTheirAssetsByDay)
{
    CDBActivityRec printed;
    printed.ACT_TYPE = 3;
    printed.DESCR = u"Printed";
    printed.ACT_INFO = u"A4 glossy";
    ASSERT_EQ(513, manager.AddActivity(&db, &printed));
    ASSERT_NE(0, printed.ACT_ID);

    struct Touch {
        std::int64_t asset;
        CDBTimestamp when;
    };
    // The rows overlap in chosen ways: the first two share an asset on different days, the first
    // and third share 1 March at different hours, and the last lies in February. joinIds below
    // uses the same indexes.
    const Touch touches[] = {{assets[0], ActivityDay(2024, 3, 1, 9)},
                             {assets[0], ActivityDay(2024, 3, 4, 9)},
                             {assets[1], ActivityDay(2024, 3, 1, 18)},
                             {assets[2], ActivityDay(2024, 2, 27)}};
    std::vector<std::int64_t> joinIds;
    for (const Touch& touch : touches) {
        CDBJoinActivityAssetRec join;
        join.ACT_ID = printed.ACT_ID;
        join.ASSET_ID = touch.asset;
        join.ACT_DATE = touch.when;
        ASSERT_EQ(513, manager.AddJoinActivityAsset(&db, &join));
        joinIds.push_back(join.ID);
    }

    // The pair's latest row, and a row by its own identifier.
    CDBJoinActivityAssetRec join;
    // This overload takes activity and asset. assets[0] has rows for 1 March and 4 March, and the
    // later ACT_DATE wins, which is joinIds[1].
    ASSERT_EQ(513, manager.GetJoinActivityAssetInfo(&db, printed.ACT_ID, assets[0], &join));
    EXPECT_EQ(joinIds[1], join.ID);
    EXPECT_EQ(ActivityDay(2024, 3, 4, 9), join.ACT_DATE);
    // This overload takes the join's own identifier. The row stays in join and is the one edited
    // further down.
    ASSERT_EQ(513, manager.GetJoinActivityAssetInfo(&db, joinIds[2], &join));
    EXPECT_EQ(assets[1], join.ASSET_ID);

    struct CountCase {
        std::int64_t asset;
        std::int32_t expected;
    };
    // Asset 0 means no filter, so the expected 4 is the sum over all assets: 2 + 1 + 1.
    for (const CountCase& row : {CountCase{assets[0], 2}, CountCase{assets[1], 1}, CountCase{0, 4}}) {
        // Starts at -1, a value no count can have, so an output left unwritten fails the
        // comparison.
        std::int32_t count = -1;
        ASSERT_EQ(513, manager.GetJoinActivityAssetCount(&db, printed.ACT_ID, row.asset, &count));
        EXPECT_EQ(row.expected, count) << row.asset;
    }

    // Every asset and the latest date; then only the assets of one day.
    CDBDateCountRec dates;
    // Date is not set on input, so no day filter applies, and the call fills in the latest date.
    // Four rows give three identifiers because assets[0] is listed once.
    ASSERT_EQ(513, manager.GetActivityDateCount(&db, printed.ACT_ID, &dates));
    EXPECT_EQ(ActivityDay(2024, 3, 4, 9), dates.Date);
    EXPECT_EQ((std::vector<std::int64_t>{assets[0], assets[1], assets[2]}), dates.AssetIds.Ids());
    CDBDateCountRec firstOfMarch;
    // Midnight matches rows stamped 09:00 and 18:00, so the calendar day is compared and not the
    // time. assets[2], dated 27 February, drops out.
    firstOfMarch.Date = ActivityDay(2024, 3, 1, 0);
    ASSERT_EQ(513, manager.GetActivityDateCount(&db, printed.ACT_ID, &firstOfMarch));
    EXPECT_EQ((std::vector<std::int64_t>{assets[0], assets[1]}), firstOfMarch.AssetIds.Ids());

    // Edits of the activity and of a join.
    CDBActivityRec* list = nullptr;
    int count = 0;
    ASSERT_EQ(513, manager.GetActivityList(&db, &list, &count));
    ASSERT_EQ(1, count);
    CDBActivityRec read = list[0];
    delete[] list;
    EXPECT_EQ(u"A4 glossy", read.ACT_INFO);
    read.DESCR = u"Printed at home";
    ASSERT_EQ(513, manager.EditActivity(&db, &read));
    EXPECT_EQ(u"Printed at home", read.DESCR);
    // join still holds the joinIds[2] row read earlier, so this edits the b.jpg occasion.
    join.ACT_INFO = u"second copy";
    ASSERT_EQ(513, manager.EditJoinActivityAsset(&db, &join));
    // A fresh record, so the text checked below has to come from the catalogue and not from the
    // record that was edited.
    CDBJoinActivityAssetRec again;
    ASSERT_EQ(513, manager.GetJoinActivityAssetInfo(&db, joinIds[2], &again));
    EXPECT_EQ(u"second copy", again.ACT_INFO);

    // A join goes alone; the activity takes the rest with it.
    ASSERT_EQ(513, manager.DeleteJoinActivityAsset(&db, joinIds[3]));
    std::int32_t left = -1;
    ASSERT_EQ(513, manager.GetJoinActivityAssetCount(&db, printed.ACT_ID, 0, &left));
    EXPECT_EQ(3, left);
    ASSERT_EQ(513, manager.DeleteActivity(&db, printed.ACT_ID));
    EXPECT_EQ(1017, manager.GetJoinActivityAssetInfo(&db, joinIds[0], &join));
    // Counting for an activity that is gone answers 513 with 0, whereas reading one of its rows by
    // identifier answers 1017.
    ASSERT_EQ(513, manager.GetJoinActivityAssetCount(&db, printed.ACT_ID, 0, &left));
    EXPECT_EQ(0, left);
}

TEST_F(LocalDeviceOperationsTest, EmptyListsGiveNullAndZero)
{
    // The three getters differ in record type. Passing the array as void** lets one loop check
    // them all, and each lambda casts it back to its own type.
    struct ListCase {
        const char* name;
        std::function<int(void** array, int* count)> call;
    };
    const ListCase cases[] = {
        {"devices",
         [&](void** array, int* count) {
             return manager.GetSyncDeviceList(&db, reinterpret_cast<CDBSyncDeviceRec**>(array), count);
         }},
        {"device joins",
         [&](void** array, int* count) {
             // No device has been added in this test, so 5 matches nothing and the list is simply
             // empty.
             return manager.GetJoinSyncDeviceAssetListBySyncDevice(
                 &db, 5, 0, reinterpret_cast<CDBJoinSyncDeviceAssetRec**>(array), count);
         }},
        {"activities",
         [&](void** array, int* count) {
             return manager.GetActivityList(&db, reinterpret_cast<CDBActivityRec**>(array), count);
         }},
    };
    for (const ListCase& row : cases) {
        // The pointer starts at a real address and the count at 99, so the checks pass only if the
        // call overwrites both. The address is just a marker and is never read through or freed.
        int garbage = 0;
        void* array = &garbage;
        int count = 99;
        EXPECT_EQ(513, row.call(&array, &count)) << row.name;
        EXPECT_EQ(nullptr, array) << row.name;
        EXPECT_EQ(0, count) << row.name;
    }
}

TEST_F(LocalDeviceOperationsTest, RefusalsLeaveTheCatalogueAlone)
{
    // A record with nothing filled in is accepted. Its ACT_ID gives the cases below a valid
    // activity, so their refusals stem from the other arguments.
    CDBActivityRec activity;
    ASSERT_EQ(513, manager.AddActivity(&db, &activity));
    struct RefusalCase {
        const char* name;
        int expected;
        // The calls run later, in the loop, and capture by reference, so activity must outlive the
        // table.
        std::function<int()> call;
    };
    const RefusalCase cases[] = {
        {"device without record", 1030, [&] { return manager.AddSyncDevice(&db, nullptr); }},
        {"edit of a missing device", 1017,
         [&] {
             CDBSyncDeviceRec device;
             device.SYNCDEV_ID = 404;
             return manager.EditSyncDevice(&db, &device);
         }},
        {"activity join without asset", 1030,
         [&] {
             // The activity exists and ASSET_ID is left unset. A device join without an asset is
             // accepted, but an activity join is not.
             CDBJoinActivityAssetRec join;
             join.ACT_ID = activity.ACT_ID;
             return manager.AddJoinActivityAsset(&db, &join);
         }},
        {"card file of a missing device", 1017,
         [&] {
             // The same kind of record that is accepted for an existing device; here only
             // SYNCDEV_ID is at fault.
             CDBJoinSyncDeviceAssetRec join;
             join.SYNCDEV_ID = 404;
             join.DEVFILEPTH = u"DSC_0001.JPG";
             return manager.AddJoinSyncDeviceAsset(&db, &join);
         }},
        {"sweep of a missing device", 1017, [&] { return manager.DeleteJoinRecsMarkedForDeletion(&db, 404); }},
        {"activity join to a missing activity", 1017,
         [&] {
             CDBJoinActivityAssetRec join;
             join.ACT_ID = 404;
             join.ASSET_ID = assets[0];
             return manager.AddJoinActivityAsset(&db, &join);
         }},
        {"pair never joined", 1017,
         [&] {
             // Both the activity and the asset exist. What is missing is a row joining them.
             CDBJoinActivityAssetRec join;
             return manager.GetJoinActivityAssetInfo(&db, activity.ACT_ID, assets[0], &join);
         }},
        {"count without output", 1030,
         [&] { return manager.GetJoinActivityAssetCount(&db, activity.ACT_ID, 0, nullptr); }},
        {"dates of a missing activity", 1017,
         [&] {
             CDBDateCountRec dates;
             return manager.GetActivityDateCount(&db, 404, &dates);
         }},
        {"list without outputs", 1030, [&] { return manager.GetActivityList(&db, nullptr, nullptr); }},
    };
    for (const RefusalCase& row : cases)
        EXPECT_EQ(row.expected, row.call()) << row.name;
    CDBActivityRec* list = nullptr;
    int count = 0;
    // One activity is the one added at the start, so neither refused activity call nor join
    // attempt left a further one behind.
    ASSERT_EQ(513, manager.GetActivityList(&db, &list, &count));
    EXPECT_EQ(1, count);
    delete[] list;
    // A handle on a folder without a catalogue reaches no interface.
    orquil::test::ScopedTempDir empty;
    CLocalDatabase nowhere{orquil::text::Utf8ToUtf16(empty.path().string()), &protocols};
    CDBSyncDeviceRec device;
    // Only inequality is checked: the handle shares protocols with db, and the test does not fix
    // which code a folder without a catalogue gives.
    EXPECT_NE(513, manager.AddSyncDevice(&nowhere, &device));
}

} // namespace
