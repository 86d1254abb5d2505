// Catalogue-wide maintenance through the started request layer on a real catalogue: the session
// frames (own exclusive session, session required, access mode checked), the operations this build
// does not provide, and the maintenance jobs' final reports.

#include "RequestTestSupport.h"

#include "catalog/interface/CDBAssetRec.h"
#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDBJobRecords.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/ConnectionManager.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"
#include "tests/catalog/CatalogRows.h"

#include <functional>
#include <future>
#include <mutex>

using namespace requesttest;

namespace {

struct MaintenanceJobLog {
    std::mutex lock;
    std::vector<std::pair<int, int>> passes; // code, done
    std::vector<int> values;
    std::promise<void> finished;
    static int Record(void* context, const CDBJobStatus& status, void*, std::int64_t, int done)
    {
        auto& self = *static_cast<MaintenanceJobLog*>(context);
        std::lock_guard guard(self.lock);
        self.passes.emplace_back(status.Code, done);
        self.values.push_back(status.Value);
        if (done)
            self.finished.set_value();
        return 0;
    }
    std::pair<int, int> Last()
    {
        std::lock_guard guard(lock);
        return passes.empty() ? std::make_pair(-1, -1) : passes.back();
    }
};

class LocalMaintenanceOperationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(1, InitDatabaseRequestManager(&handlers));
        ASSERT_EQ(513, manager.CreateCatalog(&db));
        CDBFolderRootRec root;
        root.NAME = u"/srv";
        root.DISC_ID = u"M1";
        root.ROOT_TYPE = u"Local";
        ASSERT_EQ(513, manager.AddFolderRoot(&db, &root));
        ASSERT_EQ(513, manager.GetFolderID(&db, root.FOLD_RT_ID, u"", &top));
    }
    void TearDown() override
    {
        StopDatabaseRequests();
        ShutdownDatabaseRequests();
    }
    std::int64_t AddFolder(std::int64_t parent, const std::u16string& name)
    {
        return orquil::test::AddCatalogFolder(&db, parent, name);
    }
    std::int64_t AddAsset(std::int64_t folder, const std::u16string& name)
    {
        CDBAssetRec asset;
        asset.FOLDER_ID = folder;
        asset.FILE_TP_ID = 2;
        asset.NAME = name;
        EXPECT_EQ(513, manager.AddAsset(&db, &asset));
        return asset.ASSET_ID;
    }
    int AssetsIn(std::int64_t folder)
    {
        CDBIDVector ids;
        EXPECT_EQ(513, manager.GetAssetIDList(&db, folder, &ids));
        return ids.GetCount();
    }
    /// Runs a job through the asynchronous manager and waits for its final report.
    std::vector<std::pair<int, int>> RunJob(const std::function<int(CLocalDatabase*, MaintenanceJobLog&)>& post)
    {
        MaintenanceJobLog log;
        auto done = log.finished.get_future();
        EXPECT_EQ(513, post(new CLocalDatabase(folder), log));
        done.wait();
        std::lock_guard guard(log.lock);
        lastValues = log.values;
        return log.passes;
    }

    orquil::test::ScopedTempDir dir;
    std::u16string folder = orquil::text::Utf8ToUtf16(dir.path().string());
    CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
    CNotificationHandlers handlers;
    CLocalDatabase db{folder};
    std::int64_t top = 0;
    std::vector<int> lastValues;
};

TEST_F(LocalMaintenanceOperationsTest, OwnSessionsEndAndLeaveTheHandleUsable)
{
    const std::int64_t kept = AddFolder(top, u"kept");
    const std::int64_t sub = AddFolder(kept, u"sub");
    AddAsset(kept, u"1.jpg");
    AddAsset(kept, u"2.jpg");
    AddAsset(sub, u"3.jpg");

    ASSERT_EQ(513, manager.RemoveFolderContents(&db, &kept, 1));
    EXPECT_EQ(0, db.GetSessionToken());
    EXPECT_EQ(0, AssetsIn(kept));
    EXPECT_EQ(1, AssetsIn(sub)); // only the listed folder
    std::int64_t pseudo = 0;
    EXPECT_EQ(513, manager.GetAssetID(&db, kept, u"sub", &pseudo)); // the sub-folder stays

    // The upgrade needs access mode 3: refused, but the session it began is gone again.
    EXPECT_EQ(1033, manager.UpgradeDatabase(&db));
    EXPECT_EQ(0, db.GetSessionToken());
    EXPECT_EQ(513, manager.TouchPooledConnection(&db));

    const std::int64_t orphan = AddAsset(sub, u"gone.jpg");
    ASSERT_EQ(513, manager.RemoveOrphans(&db, &orphan, 1, &sub, 1));
    CDBFolderRec info;
    EXPECT_EQ(1017, manager.GetFolderInfo(&db, sub, &info));
    EXPECT_EQ(1017, manager.GetAssetID(&db, sub, u"gone.jpg", &pseudo));

    // Under an ordinary session the catalogue is not held alone, and that session stays.
    std::int32_t token = 0;
    ASSERT_EQ(513, manager.BeginSession(&db, 0, &token));
    db.SetSessionToken(token);
    EXPECT_EQ(1033, manager.RemoveFolderContents(&db, &kept, 1));
    EXPECT_EQ(token, db.GetSessionToken());
    EXPECT_EQ(513, manager.EndSession(&db));
    db.ClearSessionToken();
}

TEST_F(LocalMaintenanceOperationsTest, ABackupRunKeepsItsSessionAndSessionOperationsNeedOne)
{
    // Without a session the operations that need one refuse at once.
    EXPECT_EQ(617, manager.BackupAddAssetBackupRecs(&db, nullptr, 0));
    EXPECT_EQ(617, manager.BackupUninit(&db));
    EXPECT_EQ(0, db.GetSessionToken());

    ASSERT_EQ(513, manager.BackupInit(&db));
    const std::int32_t token = db.GetSessionToken();
    ASSERT_NE(0, token);
    // Others wait while the run holds the catalogue.
    CLocalDatabase other(folder);
    EXPECT_EQ(1042, manager.BackupCatalog(&db, u"/tmp/target", 0u, nullptr));
    EXPECT_EQ(1042, manager.BackupGenerateBackupRecs(&db, u"/tmp/target", 0, 0));
    EXPECT_EQ(513, manager.BackupUninit(&db));
    EXPECT_EQ(token, db.GetSessionToken());
    EXPECT_EQ(513, manager.EndExclusiveSession(&db));
    db.ClearSessionToken();
    EXPECT_EQ(513, manager.TouchPooledConnection(&other));
}

TEST_F(LocalMaintenanceOperationsTest, OperationsWithoutTheirPartAnswer1042AndConversionsNeedATable)
{
    CDBConverterIDs ids;
    std::vector<std::u16string> texts{u"stale"};
    struct Case {
        const char* what;
        std::function<int()> call;
        int expected;
    };
    const Case cases[] = {
        {"full backup info", [&] { return manager.GetLastFullBackupInfo(&db, nullptr, nullptr); }, 1042},
        {"incremental backup info", [&] { return manager.GetLastIncrementalBackupInfo(&db, nullptr, nullptr); },
         1042},
        {"restore with flags", [&] { return manager.RestoreCatalog(&db, u"/tmp/backup", 1u); }, 1042},
        {"import of a missing file", [&] { return manager.ImportCatalog(&db, 0, u"/nonexistent/x.txt", 0, 0, nullptr, nullptr, 0); }, 1052},
        {"export without parts", [&] { return manager.ExportCatalog(&db, 0, 0, 0, u"/nonexistent/x.txt", nullptr, 0, nullptr, nullptr); }, 1030},
        {"conversion without table", [&] { return manager.ConvertDatabase(&db, 3, u"/tmp/old", nullptr, nullptr); },
         621},
        {"conversion outside a session of its own", [&] { return manager.ConvertDatabase(&db, 3, u"/tmp/old", nullptr, &ids); }, 1033},
        {"conversion with texts, no table",
         [&] { return manager.ConvertDatabase(&db, 3, u"/tmp/old", nullptr, nullptr, &texts); }, 621},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, c.call()) << c.what;
        EXPECT_EQ(0, db.GetSessionToken()) << c.what;
    }
    EXPECT_TRUE(texts.empty());
    std::int32_t reset = -1;
    EXPECT_EQ(513, manager.ResetRipInfo(&db, &reset));
    EXPECT_EQ(0, reset);
}

TEST_F(LocalMaintenanceOperationsTest, JobsReportOneFinalResult)
{
    // Work that ends without posting anything: the reader reports 613.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{613, 1}}), RunJob([&](CLocalDatabase* handle, MaintenanceJobLog& log) {
                  return manager.RestoreCatalogAsync(handle, &MaintenanceJobLog::Record, &log, u"/tmp/b", 0);
              }));
    // A catalogue copy for a unit the catalogue does not hold is refused in its one final report.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{1017, 1}}), RunJob([&](CLocalDatabase* handle, MaintenanceJobLog& log) {
                  return manager.BackupCatalogAsync(handle, &MaintenanceJobLog::Record, &log, 1, u"/tmp/b", 0);
              }));
    // Without a translation table the conversion reports 621 with value 100 and starts nothing.
    EXPECT_EQ((std::vector<std::pair<int, int>>{{621, 1}}), RunJob([&](CLocalDatabase* handle, MaintenanceJobLog& log) {
                  return manager.ConvertDatabaseAsync(handle, &MaintenanceJobLog::Record, &log, 3, u"/tmp/o", nullptr,
                                                      nullptr);
              }));
    EXPECT_EQ(std::vector<int>{100}, lastValues);

    AddAsset(AddFolder(top, u"w"), u"words in a caption.jpg");
    const auto passes = RunJob([&](CLocalDatabase* handle, MaintenanceJobLog& log) {
        return manager.OptimizeWordTableAsync(handle, &MaintenanceJobLog::Record, &log);
    });
    ASSERT_GE(passes.size(), 2u);
    EXPECT_EQ(std::make_pair(513, 0), passes.front());
    EXPECT_EQ(std::make_pair(513, 1), passes.back());
    // The final report comes only once the job's session has ended: the next job may start at once.
    EXPECT_EQ(513, manager.TouchPooledConnection(&db));
}

struct QueryLog {
    std::mutex lock;
    std::vector<std::pair<int, int>> passes;
    std::vector<std::vector<std::int64_t>> results;
    bool cancelFirst = false;
    std::promise<void> finished;
    static int Record(void* context, const CDBJobStatus& status, void* data, std::int64_t count, int done)
    {
        auto& self = *static_cast<QueryLog*>(context);
        std::lock_guard guard(self.lock);
        self.passes.emplace_back(status.Code, done);
        std::unique_ptr<CDBIDVector> ids(static_cast<CDBIDVector*>(data)); // handed over
        if (ids) {
            EXPECT_EQ(ids->GetCount(), count);
            self.results.push_back(ids->Ids());
        }
        if (done || self.cancelFirst)
            self.finished.set_value();
        return self.cancelFirst ? 1 : 0;
    }
};

TEST_F(LocalMaintenanceOperationsTest, AssetQueriesReportTheirResultsThroughTheCallback)
{
    const std::int64_t folderId = AddFolder(top, u"sea");
    CDBAssetRec harbour;
    harbour.FOLDER_ID = folderId;
    harbour.FILE_TP_ID = 2;
    harbour.NAME = u"h.jpg";
    harbour.CAPTION = u"Harbour at dawn";
    harbour.SetBit(assetbits::CAPTION);
    ASSERT_EQ(513, manager.AddAsset(&db, &harbour));
    const std::int64_t plain = AddAsset(folderId, u"p.jpg");

    QueryLog words;
    auto wordsDone = words.finished.get_future();
    ASSERT_EQ(513, manager.FullTextSearchAsync(new CLocalDatabase(folder), &QueryLog::Record, &words, u"harbour DAWN",
                                               0, nullptr, 0));
    wordsDone.wait();
    {
        std::lock_guard guard(words.lock);
        EXPECT_EQ((std::vector<std::pair<int, int>>{{513, 0}, {513, 1}}), words.passes);
        EXPECT_EQ((std::vector<std::vector<std::int64_t>>{{harbour.ASSET_ID}}), words.results);
    }

    CDBAssetListQuery query;
    query.FolderIds = {folderId};
    QueryLog listed;
    auto listedDone = listed.finished.get_future();
    ASSERT_EQ(513, manager.GetAssetListAsync(new CLocalDatabase(folder), &QueryLog::Record, &listed, &query));
    listedDone.wait();
    {
        std::lock_guard guard(listed.lock);
        EXPECT_EQ((std::vector<std::vector<std::int64_t>>{{harbour.ASSET_ID, plain}}), listed.results);
    }

    // Answering 1 to the first result stops the query: no further cycle is read.
    QueryLog cancelled;
    cancelled.cancelFirst = true;
    auto cancelledDone = cancelled.finished.get_future();
    ASSERT_EQ(513, manager.GetAssetListAsync(new CLocalDatabase(folder), &QueryLog::Record, &cancelled, &query));
    cancelledDone.wait();
    EXPECT_TRUE(Eventually([&] { return manager.TouchPooledConnection(&db) == 513; }));
    std::lock_guard guard(cancelled.lock);
    EXPECT_EQ(1u, cancelled.passes.size());
}

} // namespace
