// Asset dates, join membership, folder exclusions and rebinding, and the backup bookkeeping through
// the request manager on a real catalogue, with their empty and refused cases.

#include "catalog/interface/CDBAssetRec.h"
#include "catalog/interface/CDBBackupRecords.h"
#include "catalog/interface/CDBEntityRecords.h"
#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/ConnectionManager.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "platform/base/Text.h"
#include "platform/xbase/Code4.h"
#include "platform/xbase/Data4.h"
#include "tests/support/TestSupport.h"
#include "tests/catalog/CatalogRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

namespace {

// Builds the fixed dates used both for assets and for query bounds. The hour defaults to noon, so
// a bound given as a bare day falls in the middle of it: QueryDay(2024, 3, 1) is later than an
// asset dated 09:00 that morning.
CDBTimestamp QueryDay(int year, int month, int day, int hour = 12)
{
    // The braces zero the minutes, seconds and milliseconds, so two calls with the same arguments
    // give equal timestamps. The EXPECT_EQ checks on dates rely on that.
    SYSTEMTIME time{};
    time.wYear = WORD(year);
    time.wMonth = WORD(month);
    time.wDay = WORD(day);
    time.wHour = WORD(hour);
    return CDBTimestamp(time);
}

// googletest builds a new fixture object for each test, so each one gets its own folder, pool and
// catalogue, and ids or sessions from one test can't reach the next.
class LocalQueryAndBackupOperationsTest : public ::testing::Test {
protected:
    // The pool has to be started before the first request, and the catalogue created before a root
    // can be added to it. A failed ASSERT here makes googletest skip the test body, so the bodies
    // may take rootId and top as valid.
    void SetUp() override
    {
        pool.Start(0, false);
        ASSERT_EQ(513, manager.CreateCatalog(&db));
        rootId = AddRoot(db, u"/media/photos", u"/media/photos");
        ASSERT_EQ(513, manager.GetFolderID(&db, rootId, u"", &top));
    }
    // Runs before the members are destroyed. The pool is therefore stopped while the folder still
    // exists, and dir, declared first, is destroyed last.
    void TearDown() override { pool.Stop(); }

    // Takes the handle as a parameter so that a test can also fill a second catalogue. The new id
    // is read back from the record, which AddFolderRoot fills in. The check is an EXPECT because
    // ASSERT macros can't be used in a function that returns a value.
    std::int64_t AddRoot(CLocalDatabase& handle, const std::u16string& name, const std::u16string& sysPath,
                         const std::u16string& type = u"Local")
    {
        CDBFolderRootRec root;
        root.NAME = name;
        root.DISC_ID = u"D1";
        root.ROOT_TYPE = type;
        root.SYS_PATH = sysPath;
        EXPECT_EQ(513, manager.AddFolderRoot(&handle, &root));
        return root.FOLD_RT_ID;
    }
    std::int64_t AddFolder(std::int64_t parent, const std::u16string& name)
    {
        return orquil::test::AddCatalogFolder(&db, parent, name);
    }
    // The date and size are optional. SIZE is flagged even when it is 0, but ZELDATE is set and
    // flagged only for a non-empty date, which is how the date test gets an asset with no date at
    // all.
    std::int64_t AddAsset(std::int64_t folder, const std::u16string& name, const CDBTimestamp& date = {},
                          std::int64_t size = 0)
    {
        CDBAssetRec asset;
        asset.FOLDER_ID = folder;
        asset.FILE_TP_ID = 2;
        asset.NAME = name;
        asset.SIZE = size;
        asset.SetBit(assetbits::SIZE);
        if (!date.IsEmpty()) {
            asset.ZELDATE = date.ToFileTime();
            asset.SetBit(assetbits::ZELDATE);
        }
        EXPECT_EQ(513, manager.AddAsset(&db, &asset));
        return asset.ASSET_ID;
    }
    // Gives the path below the root, without the root's own path and with a closing slash: a
    // folder roma in trips comes back as "trips/roma/".
    std::u16string FolderPath(std::int64_t folder)
    {
        std::u16string path;
        EXPECT_EQ(513, manager.GetFolderPath(&db, folder, &path));
        return path;
    }

    orquil::test::ScopedTempDir dir;
    ConnectionManager pool;
    CLocalProtocols protocols{&pool};
    // One global instance serves all the tests in the process. What ties a request to this fixture
    // is the db handle passed with it, which carries the fixture's protocols and through them its
    // pool.
    CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
    // Its initialiser uses dir and protocols, so it must stay declared after both.
    CLocalDatabase db{orquil::text::Utf8ToUtf16(dir.path().string()), &protocols};
    std::int64_t rootId = 0;
    // The folder at the root's empty path, looked up in SetUp. It is the parent to pass for
    // folders and assets placed directly under the root.
    std::int64_t top = 0;
};

// Two assets share 1 March at different hours, one falls later in that month and one in July. The
// fifth has no date and must turn up in none of the groups, ranges or steps.
TEST_F(LocalQueryAndBackupOperationsTest, AssetDatesAreCountedRangedAndStepped)
{
    const std::int64_t folder = AddFolder(top, u"2024");
    const std::int64_t a = AddAsset(folder, u"a.jpg", QueryDay(2024, 3, 1, 9));
    const std::int64_t b = AddAsset(folder, u"b.jpg", QueryDay(2024, 3, 1, 17));
    const std::int64_t c = AddAsset(folder, u"c.jpg", QueryDay(2024, 3, 5));
    const std::int64_t d = AddAsset(folder, u"d.jpg", QueryDay(2024, 7, 20));
    AddAsset(folder, u"undated.jpg");

    // An empty timestamp leaves that end of the range open. Granularity 0 groups by year, 1 by
    // month and 2 by day. The groups are expected in date order, each with its asset ids.
    struct CountCase {
        const char* name;
        CDBTimestamp from, to;
        int granularity;
        std::vector<std::vector<std::int64_t>> groups;
    };
    // By month, for example, 1 March twice and 5 March fall together as {a, b, c}, and 20 July
    // stands alone as {d}. The March case starts at hour 0 because the default noon would lie
    // after a's 09:00.
    const CountCase cases[] = {
        {"by day", {}, {}, 2, {{a, b}, {c}, {d}}},
        {"by month", {}, {}, 1, {{a, b, c}, {d}}},
        {"by year", {}, {}, 0, {{a, b, c, d}}},
        {"March only", QueryDay(2024, 3, 1, 0), QueryDay(2024, 3, 31), 2, {{a, b}, {c}}},
        {"nothing dated then", QueryDay(2023, 1, 1), QueryDay(2023, 12, 31), 2, {}},
    };
    for (const CountCase& row : cases) {
        // Gives records a non-null starting value that is no real array, so the null check in the
        // empty case passes only if the call itself cleared the pointer. It must never be
        // dereferenced or deleted. The count of -1 serves the same purpose.
        int poison = 0;
        auto* records = reinterpret_cast<CDBDateCountRec*>(&poison);
        std::int32_t count = -1;
        ASSERT_EQ(513, manager.GetDateCount(&db, row.from, row.to, row.granularity, &records, &count)) << row.name;
        ASSERT_EQ(std::int32_t(row.groups.size()), count) << row.name;
        if (count == 0) {
            EXPECT_EQ(nullptr, records) << row.name;
        }
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(row.groups[std::size_t(i)], records[i].AssetIds.Ids()) << row.name << " group " << i;
        // The caller owns the returned array and frees it with delete[]. With a count of 0 there
        // is no array, as checked above.
        if (count != 0)
            delete[] records;
    }
    // A failure leaves the outputs cleared too.
    std::int32_t count = 7;
    CDBDateCountRec* records = nullptr;
    // A start in the year 3001 is refused with 1053. The 2023 range above is different: it is
    // valid, finds nothing and still answers 513.
    EXPECT_EQ(1053, manager.GetDateCount(&db, QueryDay(3001, 1, 1), {}, 2, &records, &count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(nullptr, records);

    CDBTimestamp first;
    CDBTimestamp last;
    ASSERT_EQ(513, manager.GetDateRange(&db, {}, {}, &first, &last));
    EXPECT_EQ(QueryDay(2024, 3, 1, 9), first);
    EXPECT_EQ(QueryDay(2024, 7, 20), last);
    // Only c, on 5 March, lies between 2 March and 1 June, so the first and last dates are the
    // same.
    ASSERT_EQ(513, manager.GetDateRange(&db, QueryDay(2024, 3, 2), QueryDay(2024, 6, 1), &first, &last));
    EXPECT_EQ(QueryDay(2024, 3, 5), first);
    EXPECT_EQ(QueryDay(2024, 3, 5), last);

    // The limit is an upper bound when stepping forward and a lower bound when stepping back;
    // empty means none. The found date counts only where 513 is expected.
    struct StepCase {
        const char* name;
        bool forward;
        CDBTimestamp from, limit;
        int expected;
        CDBTimestamp found;
    };
    // A step excludes its starting point and compares full times, not days: from 1 March 09:00 the
    // next date is 17:00 on the same day. Going back from 5 March, the nearest date is 1 March
    // 17:00, which lies before the limit of 3 March, so the answer is 1017.
    const StepCase steps[] = {
        {"next", true, QueryDay(2024, 3, 1, 9), {}, 513, QueryDay(2024, 3, 1, 17)},
        {"next within a limit", true, QueryDay(2024, 3, 5), QueryDay(2024, 8, 1), 513, QueryDay(2024, 7, 20)},
        {"next beyond the limit", true, QueryDay(2024, 3, 5), QueryDay(2024, 6, 1), 1017, {}},
        {"none after the last", true, QueryDay(2024, 7, 20), {}, 1017, {}},
        {"previous", false, QueryDay(2024, 7, 20), {}, 513, QueryDay(2024, 3, 5)},
        {"previous before the limit", false, QueryDay(2024, 3, 5), QueryDay(2024, 3, 3), 1017, {}},
        {"none before the first", false, QueryDay(2024, 3, 1, 9), {}, 1017, {}},
    };
    for (const StepCase& row : steps) {
        CDBTimestamp found;
        const int rc = row.forward ? manager.GetNextDate(&db, row.from, row.limit, &found)
                                   : manager.GetPreviousDate(&db, row.from, row.limit, &found);
        EXPECT_EQ(row.expected, rc) << row.name;
        if (rc == 513) {
            EXPECT_EQ(row.found, found) << row.name;
        }
    }
}

// Harbour is filled with c before a, while the question lists a, b, c. The expected answer {a, c}
// therefore shows that the order comes from the question and not from the order of adding.
TEST_F(LocalQueryAndBackupOperationsTest, MembershipKeepsTheAskedOrder)
{
    const std::int64_t a = AddAsset(top, u"a.jpg");
    const std::int64_t b = AddAsset(top, u"b.jpg");
    const std::int64_t c = AddAsset(top, u"c.jpg");
    CDBCategoryRootRec places;
    places.NAME = u"Places";
    std::int64_t placesTop = 0;
    // Adding a category root yields two ids: CAT_ROOTID in the record and the top category through
    // placesTop. AddCategory below needs both, one as the root and the other as the parent.
    ASSERT_EQ(513, manager.AddCategoryRoot(&db, &places, &placesTop, 0));
    CDBCategoryRec harbour;
    harbour.NAME = u"Harbour";
    ASSERT_EQ(513, manager.AddCategory(&db, placesTop, places.CAT_ROOTID, &harbour));
    CDBCategoryRec hills;
    hills.NAME = u"Hills";
    ASSERT_EQ(513, manager.AddCategory(&db, placesTop, places.CAT_ROOTID, &hills));
    CDBIDVector harbourOnly;
    harbourOnly.Add(harbour.CAT_ID);
    const std::int64_t harbourAssets[] = {c, a};
    ASSERT_EQ(513, manager.AddAssetsToCategory(&db, harbourAssets, 2, &harbourOnly));
    CDBIDVector hillsOnly;
    hillsOnly.Add(hills.CAT_ID);
    ASSERT_EQ(513, manager.AddAssetsToCategory(&db, &b, 1, &hillsOnly));
    CDBKeywordRec sunny;
    sunny.NAME = u"sunny";
    ASSERT_EQ(513, manager.AddKeyword(&db, 0, &sunny));
    ASSERT_EQ(513, manager.AddAssetsToKeywords(&db, &b, 1, &sunny, 1));

    CDBIDVector asked;
    for (std::int64_t id : {a, b, c})
        asked.Add(id);
    CDBIDVector none;
    // A null or an empty owner list means any owner: the category case passes an empty vector, the
    // keyword case a null pointer. A list with ids limits the answer to those owners.
    struct MemberCase {
        const char* name;
        bool keywords;
        const CDBIDVector* owners;
        std::vector<std::int64_t> expected;
    };
    // The last case hands Harbour's category id to the keyword query. That is not an error: the
    // answer is 513 with an empty list.
    const MemberCase cases[] = {
        {"harbour", false, &harbourOnly, {a, c}},
        {"hills", false, &hillsOnly, {b}},
        {"any category", false, &none, {a, b, c}},
        {"any keyword", true, nullptr, {b}},
        {"a category as keyword", true, &harbourOnly, {}},
    };
    for (const MemberCase& row : cases) {
        CDBIDVector found;
        found.Add(999); // emptied first
        const int rc = row.keywords ? manager.AreAssetsInKeywords(&db, &asked, row.owners, &found)
                                    : manager.AreAssetsInCategories(&db, &asked, row.owners, &found);
        ASSERT_EQ(513, rc) << row.name;
        EXPECT_EQ(row.expected, found.Ids()) << row.name;
    }
    CDBIDVector found;
    EXPECT_EQ(1030, manager.AreAssetsInCategories(&db, nullptr, &harbourOnly, &found));
    // A null owner list was accepted above, so the 1030 here is due to the null output.
    EXPECT_EQ(1030, manager.AreAssetsInKeywords(&db, &asked, nullptr, nullptr));
}

TEST_F(LocalQueryAndBackupOperationsTest, RescanListAndOtherCataloguesKinds)
{
    // Starts with a stale id, so a count of 0 shows that the call empties the vector even when it
    // has nothing to report.
    CDBIDVector rescan;
    rescan.Add(5);
    ASSERT_EQ(513, manager.GetReScanVector(&db, &rescan));
    EXPECT_EQ(0, rescan.GetCount());

    // This build's own catalogue is no older kind; an empty folder holds none.
    std::int32_t version = -1;
    const std::u16string self = orquil::text::Utf8ToUtf16(dir.path().string());
    ASSERT_EQ(513, manager.GetVaultrineVersion(&db, self.c_str(), &version));
    EXPECT_EQ(0, version);
    orquil::test::ScopedTempDir empty;
    const std::u16string nothing = orquil::text::Utf8ToUtf16(empty.path().string());
    // Set back to -1 because the call before left 0 here, and the next check would otherwise pass
    // without the call writing anything.
    version = -1;
    ASSERT_EQ(513, manager.GetVaultrineVersion(&db, nothing.c_str(), &version));
    EXPECT_EQ(0, version);
    EXPECT_EQ(1030, manager.GetVaultrineVersion(&db, nullptr, &version));

    // A folder whose version row says 1.2 holds an older catalogue of kind 5.
    orquil::test::ScopedTempDir older;
    {
        // The block ends the life of the table and then of its engine before the folder is queried
        // below. The engine is declared first because the table works on it and must be destroyed
        // before it.
        auto engine = CDBConnectionCore::MakeEngine(0);
        orquil::xbase::Data4 config(*engine);
        ASSERT_EQ(0, config.Create(older.path() / "Config.dbf", {{"MAJOR_VER", 'I'}, {"MINOR_VER", 'I'}}));
        // The order matters: AppendStart opens a new record, the fields are assigned in it, and
        // Append then writes it to the table.
        ASSERT_EQ(0, config.AppendStart());
        config.Field("MAJOR_VER").AssignLong(1);
        config.Field("MINOR_VER").AssignLong(2);
        ASSERT_EQ(0, config.Append());
        config.Close();
    }
    const std::u16string olderPath = orquil::text::Utf8ToUtf16(older.path().string());
    ASSERT_EQ(513, manager.GetVaultrineVersion(&db, olderPath.c_str(), &version));
    EXPECT_EQ(5, version);
}

// Below top stand trips, with rome/raw/cache and oslo in it, and archive. The later steps build on
// the earlier ones, as the rebinds change where rome lies for the refusals that follow.
TEST_F(LocalQueryAndBackupOperationsTest, ExclusionPathsAndRebinding)
{
    const std::int64_t trips = AddFolder(top, u"trips");
    const std::int64_t rome = AddFolder(trips, u"rome");
    const std::int64_t raw = AddFolder(rome, u"raw");
    const std::int64_t cache = AddFolder(raw, u"cache");
    const std::int64_t oslo = AddFolder(trips, u"oslo");
    const std::int64_t archive = AddFolder(top, u"archive");
    ASSERT_EQ(513, manager.SetFolderExclusionState(&db, raw, 1));
    ASSERT_EQ(513, manager.SetFolderExclusionState(&db, cache, 1));
    ASSERT_EQ(513, manager.SetFolderExclusionState(&db, oslo, 1));

    // Only the topmost excluded folder of a branch is listed: cache is excluded too, but it lies
    // inside raw and adds no path. The paths start at the root, hence "trips/oslo/" even though
    // trips was the folder asked about. Sorting keeps the check independent of the order returned.
    std::vector<std::u16string> paths{u"stale"};
    ASSERT_EQ(513, manager.GetExclusionPaths(&db, trips, &paths));
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ((std::vector<std::u16string>{u"trips/oslo/", u"trips/rome/raw/"}), paths);
    ASSERT_EQ(513, manager.GetExclusionPaths(&db, archive, &paths));
    EXPECT_TRUE(paths.empty());

    // Renamed in place, then moved below another catalogued folder under a new name.
    ASSERT_EQ(513, manager.RebindFolder(&db, rome, u"/media/photos/trips/roma"));
    EXPECT_EQ(u"trips/roma/", FolderPath(rome));
    ASSERT_EQ(513, manager.RebindFolder(&db, rome, u"/media/photos/archive/roma-2019/"));
    EXPECT_EQ(u"archive/roma-2019/", FolderPath(rome));
    // cache was not rebound itself. Its path changes because it still hangs below rome, which
    // moved.
    EXPECT_EQ(u"archive/roma-2019/raw/cache/", FolderPath(cache));

    struct RebindCase {
        const char* name;
        std::int64_t folder;
        const char16_t* path;
        int expected;
    };
    // The taken name exists only because rome was moved to archive/roma-2019 above, so this table
    // must run after the rebinds. In the last row the parent archive does exist, so the 1017 is
    // for the folder id.
    const RebindCase refusals[] = {
        {"parent not catalogued", oslo, u"/media/photos/elsewhere/oslo", 1017},
        {"name taken there", oslo, u"/media/photos/archive/roma-2019", 1016},
        {"no name", oslo, u"/", 1030},
        {"no path", oslo, nullptr, 1030},
        {"missing folder", 4040, u"/media/photos/archive/x", 1017},
    };
    for (const RebindCase& row : refusals)
        EXPECT_EQ(row.expected, manager.RebindFolder(&db, row.folder, row.path)) << row.name;
    // None of the refused calls moved or renamed the folder.
    EXPECT_EQ(u"trips/oslo/", FolderPath(oslo));
}

TEST_F(LocalQueryAndBackupOperationsTest, BackupUnitsRecordWhatTheyHold)
{
    const std::int64_t folder = AddFolder(top, u"2024");
    const std::int64_t a = AddAsset(folder, u"a.jpg", {}, 1000);
    const std::int64_t b = AddAsset(folder, u"b.jpg", {}, 250);

    double total = -1, assets = -1, thumbnails = -1, catalog = -1;
    CDBBackupUnitRec full;
    // No unit holds anything yet, so both assets count: 1000 + 250 = 1250.
    ASSERT_EQ(513, manager.GetBackupSize(&db, &full, &total, &assets, &thumbnails, &catalog));
    EXPECT_EQ(1250.0, assets);
    EXPECT_GT(catalog, 0.0);
    EXPECT_EQ(total, assets + thumbnails + catalog);

    // A unit under a new root, holding the first asset.
    full.BKR_NAME = u"USB disk";
    full.BKR_LOC = u"/mnt/usb";
    full.BKU_LOC = u"/mnt/usb/backup-1";
    full.BKU_DATE = QueryDay(2024, 4, 1);
    // A root id of 0 asks for a new backup root, made from BKR_NAME and BKR_LOC. The ids of the
    // unit and the root are written back into the record, and the calls below take them from
    // there.
    ASSERT_EQ(513, manager.AddBackupUnit(&db, 0, &full));
    ASSERT_NE(0, full.BKU_ID);
    ASSERT_NE(0, full.BKR_ID);
    CDBIDVector first;
    first.Add(a);
    ASSERT_EQ(513, manager.AddBackupAssetInfo(&db, &first, &full));

    // An incremental one under the same root, later, holding both.
    CDBBackupUnitRec incremental;
    incremental.BKU_TYPE = 1;
    incremental.BKU_LOC = u"/mnt/usb/backup-2";
    incremental.BKU_DATE = QueryDay(2024, 5, 1);
    // The place of this call matters: a is already recorded in the first unit and b in none, so
    // 1250 - 1000 leaves 250. After the AddBackupAssetInfo below, b would be held as well.
    ASSERT_EQ(513, manager.GetBackupSize(&db, &incremental, &total, &assets, &thumbnails, &catalog));
    EXPECT_EQ(250.0, assets); // only what no unit holds yet
    // With an existing root id the record needs no root name or location of its own; the name is
    // filled in from that root.
    ASSERT_EQ(513, manager.AddBackupUnit(&db, full.BKR_ID, &incremental));
    EXPECT_EQ(u"USB disk", incremental.BKR_NAME);
    CDBIDVector both;
    both.Add(a);
    both.Add(b);
    ASSERT_EQ(513, manager.AddBackupAssetInfo(&db, &both, &incremental));
    // A further disc is stored as a unit row of its own, with BKU_SPAN naming the unit it belongs
    // to and BKU_LBL the disc. That is why the list below has three entries for two backups.
    ASSERT_EQ(513, manager.AddBackupSpanDiscID(&db, incremental.BKU_ID, u"DISC-2"));

    std::vector<CDBBackupUnitRec> units;
    ASSERT_EQ(513, manager.GetBackupList(&db, &units));
    ASSERT_EQ(3u, units.size());
    EXPECT_EQ(full.BKU_ID, units[0].BKU_ID);
    // The full unit must come first, but the incremental unit and its disc part may follow in
    // either order. A BKU_SPAN of 0 tells the unit from the part.
    EXPECT_EQ(incremental.BKU_ID, units[1].BKU_SPAN == 0 ? units[1].BKU_ID : units[2].BKU_ID);
    const CDBBackupUnitRec& part = units[1].BKU_SPAN ? units[1] : units[2];
    EXPECT_EQ(incremental.BKU_ID, part.BKU_SPAN);
    EXPECT_EQ(u"DISC-2", part.BKU_LBL);

    CDBIDVector held;
    ASSERT_EQ(513, manager.GetBackupAssets(&db, incremental.BKU_ID, &held));
    EXPECT_EQ((std::vector<std::int64_t>{a, b}), held.Ids());

    // Restore reads each asset from the latest unit holding it.
    CDBIDVector wanted;
    wanted.Add(a);
    // An id that no unit holds. It is left out of the answer without an error, so two ids asked
    // give one record.
    wanted.Add(424242);
    std::vector<CDBRestoreAssetRec> restore;
    ASSERT_EQ(513, manager.GetRestoreAssets(&db, &wanted, &restore));
    ASSERT_EQ(1u, restore.size());
    EXPECT_EQ(a, restore[0].ASSET_ID);
    // The source is the unit's BKU_LOC followed by the asset's full original path. Both units hold
    // a, and the one of 1 May wins over the one of 1 April.
    EXPECT_EQ(u"/mnt/usb/backup-2/media/photos/2024/a.jpg", restore[0].SOURCE_LOC);
    EXPECT_EQ(u"/media/photos/2024/a.jpg", restore[0].TARGET_LOC);

    // Removing the later unit takes its disc part and rows; the earlier one is the latest again.
    ASSERT_EQ(513, manager.RemoveBackupUnit(&db, incremental.BKU_ID));
    ASSERT_EQ(513, manager.GetBackupList(&db, &units));
    ASSERT_EQ(1u, units.size());
    ASSERT_EQ(513, manager.GetRestoreAssets(&db, &wanted, &restore));
    ASSERT_EQ(1u, restore.size());
    EXPECT_EQ(u"/mnt/usb/backup-1/media/photos/2024/a.jpg", restore[0].SOURCE_LOC);
    EXPECT_EQ(1017, manager.GetBackupAssets(&db, incremental.BKU_ID, &held));
    // The last unit of a root takes the root with it.
    ASSERT_EQ(513, manager.RemoveBackupUnit(&db, full.BKU_ID));
    CDBBackupUnitRec orphan;
    orphan.BKU_LOC = u"/mnt/usb/backup-3";
    // full still carries the id of the removed root, so adding under it answers 1017. orphan is
    // therefore never stored, and the table below uses it as the missing unit.
    EXPECT_EQ(1017, manager.AddBackupUnit(&db, full.BKR_ID, &orphan));

    struct RefusalCase {
        const char* name;
        int expected;
        std::function<int()> call;
    };
    CDBBackupUnitRec noRoot;
    // The lambdas capture by reference and run only in the loop below, so they see the catalogue
    // as it stands after both removals. In the row without a disc the unit 999 is missing too, but
    // the null argument is reported first: 1030, not 1017.
    const RefusalCase refusals[] = {
        {"unit without root location", 1030, [&] { return manager.AddBackupUnit(&db, 0, &noRoot); }},
        {"missing unit removed", 1017, [&] { return manager.RemoveBackupUnit(&db, 999); }},
        {"span of a missing unit", 1017, [&] { return manager.AddBackupSpanDiscID(&db, 999, u"D"); }},
        {"span without disc", 1030, [&] { return manager.AddBackupSpanDiscID(&db, 999, nullptr); }},
        {"assets into a missing unit", 1017, [&] { return manager.AddBackupAssetInfo(&db, &first, &orphan); }},
        {"size without outputs", 1030,
         [&] { return manager.GetBackupSize(&db, &noRoot, nullptr, nullptr, nullptr, nullptr); }},
    };
    for (const RefusalCase& row : refusals)
        EXPECT_EQ(row.expected, row.call()) << row.name;
    // Every bookkeeping change ran under a session of its own and gave the handle back its token.
    EXPECT_EQ(0, db.GetSessionToken());
}

TEST_F(LocalQueryAndBackupOperationsTest, RootsOfOtherCataloguesAndMovedSpecialFolders)
{
    orquil::test::ScopedTempDir otherDir;
    // A second catalogue in another folder, reached through the same protocols and pool as db.
    CLocalDatabase other{orquil::text::Utf8ToUtf16(otherDir.path().string()), &protocols};
    ASSERT_EQ(513, manager.CreateCatalog(&other));
    AddRoot(other, u"/home/ann/Pictures", u"/home/ann/Pictures");
    AddRoot(other, u"/home/ann/Scans", u"/home/ann/Scans");
    // Disc and removable roots are not the older catalogue's drives to map.
    AddRoot(other, u"/media/disc", u"/media/disc", u"CD/DVD");
    AddRoot(other, u"/media/card", u"/media/card", u"Removable");
    // The pool keeps idle connections open, so those on the other catalogue are closed before
    // requests made through db read that folder by its path.
    ASSERT_EQ(513, manager.CloseCatalogConnections(&other));

    CDBFolderRootList roots;
    const std::u16string otherPath = orquil::text::Utf8ToUtf16(otherDir.path().string());
    ASSERT_EQ(513, manager.GetImportLocalFolderRootList(&db, 0, otherPath.c_str(), &roots));
    // Four roots were added, and only the two of type Local are listed.
    ASSERT_EQ(2, roots.GetCount());
    EXPECT_EQ(u"/home/ann/Pictures", roots.GetAt(0)->NAME);

    // The older-catalogue reader needs the catalogue alone; it begins its own session when free.
    CDBFolderRootList converted;
    // The caller names the older kind, here 5; the refusals below show that an unknown kind such
    // as 21 is turned down with 1030.
    ASSERT_EQ(513, manager.GetConvertFolderRootList(&db, 5, otherPath.c_str(), &converted));
    ASSERT_EQ(2, converted.GetCount());
    EXPECT_EQ(u"/home/ann/Scans", converted.GetAt(1)->SYS_PATH);
    EXPECT_EQ(0, db.GetSessionToken());
    std::int32_t token = 0;
    ASSERT_EQ(513, manager.BeginSession(&db, 0, &token));
    db.SetSessionToken(token);
    // db now holds an ordinary session, which is not exclusive, so the reader is refused with 1033
    // instead of beginning a session of its own as it did above.
    EXPECT_EQ(1033, manager.GetConvertFolderRootList(&db, 5, otherPath.c_str(), &converted));
    ASSERT_EQ(513, manager.EndSession(&db));
    // The token is cleared by hand once its session is over, because a handle carrying a token of
    // no live session is refused. The calls below need a handle without one.
    db.SetSessionToken(0);

    orquil::test::ScopedTempDir empty;
    const std::u16string nothing = orquil::text::Utf8ToUtf16(empty.path().string());
    struct RootCase {
        const char* name;
        int expected;
        std::function<int()> call;
    };
    // The same empty folder gives different codes: 1019 from the import, which needs a catalogue
    // it can connect to, and 1017 from the older-catalogue reader.
    const RootCase refusals[] = {
        {"import from a folder without catalogue", 1019,
         [&] { return manager.GetImportLocalFolderRootList(&db, 0, nothing.c_str(), &roots); }},
        {"import from nowhere", 1030, [&] { return manager.GetImportLocalFolderRootList(&db, 0, nullptr, &roots); }},
        {"unknown older kind", 1030,
         [&] { return manager.GetConvertFolderRootList(&db, 21, otherPath.c_str(), &converted); }},
        {"older catalogue missing", 1017,
         [&] { return manager.GetConvertFolderRootList(&db, 5, nothing.c_str(), &converted); }},
    };
    for (const RootCase& row : refusals)
        EXPECT_EQ(row.expected, row.call()) << row.name;

    // A special folder moved: the roots at its old place follow it.
    ASSERT_EQ(513, manager.RebindSpecialFolder(&db, u"/media/photos/", u"/data/photos"));
    CDBFolderRootRec root;
    ASSERT_EQ(513, manager.GetFolderRootRec(&db, rootId, &root));
    EXPECT_EQ(u"/data/photos", root.SYS_PATH);
    // The root has already moved to /data/photos, so nothing is left at the old place and the same
    // request now answers 1017.
    EXPECT_EQ(1017, manager.RebindSpecialFolder(&db, u"/media/photos", u"/x"));

    // The image-type map reaches the connection's asset interface whatever it holds.
    const std::map<std::u16string, int> types{{u"tif", 3}};
    EXPECT_EQ(513, manager.SetImageTypeMap(&db, &types));
    EXPECT_EQ(513, manager.SetImageTypeMap(&db, nullptr));
}

} // namespace
