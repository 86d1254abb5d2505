// Catalogue-wide maintenance through the started request layer on a real catalogue: the session
// frames (own exclusive session, session required, access mode checked), the operations this build
// does not provide, and the maintenance jobs' final reports.

#include "RequestTestSupport.h"
#include "catalog/requests/CNotification.h"

#include "catalog/interface/CDBAssetRec.h"
#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDBJobRecords.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/ConnectionManager.h"
#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/requests/CQueryResultQueue.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"
#include "tests/catalog/CatalogRows.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <mutex>

using namespace requesttest;

namespace {

// Keeps the code, done flag and value of each report, ignores the data pointer and never cancels.
// The callback fills it while the test waits, so both sides go through the lock.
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
        // A promise accepts one value, so this log suits jobs that send a single report with done
        // set.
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

// Starts the full request layer for each test and prepares a catalogue with one root, whose own
// folder is top. Tests that need a second catalogue create it in another temporary folder.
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
    // Uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns one. After a failure the test therefore goes on with whatever ASSET_ID
    // holds.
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
        // The log lives on this stack and the job writes to it, so the function must not return
        // before the final report. The wait has no time limit, hence post has to start a job that
        // ends in a report with done set.
        MaintenanceJobLog log;
        auto done = log.finished.get_future();
        EXPECT_EQ(513, post(new CLocalDatabase(folder), log));
        done.wait();
        std::lock_guard guard(log.lock);
        // Kept in a member because the return value carries just codes and done flags. The next
        // RunJob overwrites it.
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

// Each operation begins an exclusive session of its own and must end it, whether it succeeds or is
// refused. The checks are a token of 0 on the handle and an ordinary call that gets through
// afterwards.
TEST_F(LocalMaintenanceOperationsTest, OwnSessionsEndAndLeaveTheHandleUsable)
{
    const std::int64_t kept = AddFolder(top, u"kept");
    const std::int64_t sub = AddFolder(kept, u"sub");
    AddAsset(kept, u"1.jpg");
    AddAsset(kept, u"2.jpg");
    AddAsset(sub, u"3.jpg");

    ASSERT_EQ(513, manager.RemoveFolderContents(&db, &kept, 1));
    EXPECT_EQ(0, db.GetSessionToken());
    // kept held two files directly and now holds none, while the file one level down in sub is
    // still there.
    EXPECT_EQ(0, AssetsIn(kept));
    EXPECT_EQ(1, AssetsIn(sub)); // only the listed folder
    // GetAssetID finds a sub-folder under its parent by name just as it finds a file, so it serves
    // here to show that sub still exists.
    std::int64_t pseudo = 0;
    EXPECT_EQ(513, manager.GetAssetID(&db, kept, u"sub", &pseudo)); // the sub-folder stays

    // The upgrade needs access mode 3: refused, but the session it began is gone again.
    EXPECT_EQ(1033, manager.UpgradeDatabase(&db));
    EXPECT_EQ(0, db.GetSessionToken());
    EXPECT_EQ(513, manager.TouchPooledConnection(&db));

    const std::int64_t orphan = AddAsset(sub, u"gone.jpg");
    // Takes a list of assets and a list of folders. sub still holds 3.jpg as well as the listed
    // gone.jpg, and the folder is removed all the same.
    ASSERT_EQ(513, manager.RemoveOrphans(&db, &orphan, 1, &sub, 1));
    CDBFolderRec info;
    EXPECT_EQ(1017, manager.GetFolderInfo(&db, sub, &info));
    EXPECT_EQ(1017, manager.GetAssetID(&db, sub, u"gone.jpg", &pseudo));

    // Under an ordinary session the catalogue is not held alone, and that session stays.
    std::int32_t token = 0;
    ASSERT_EQ(513, manager.BeginSession(&db, 0, &token));
    db.SetSessionToken(token);
    EXPECT_EQ(1033, manager.RemoveFolderContents(&db, &kept, 1));
    // A refused operation must not end or replace a session the caller began, so the token is
    // unchanged and EndSession still succeeds.
    EXPECT_EQ(token, db.GetSessionToken());
    EXPECT_EQ(513, manager.EndSession(&db));
    // The token is cleared by hand after the session has ended, so that the handle no longer names
    // a finished session.
    db.ClearSessionToken();
}

// Follows one backup run from BackupInit to BackupUninit and checks who owns the session at each
// point: the run's own session ends on request, one begun by the caller never does.
TEST_F(LocalMaintenanceOperationsTest, ABackupRunKeepsItsSessionAndSessionOperationsNeedOne)
{
    // Without a session the operations that need one refuse at once.
    EXPECT_EQ(617, manager.BackupAddAssetBackupRecs(&db, nullptr, 0));
    // Even ending a run needs a session, so a handle without a token gets 617, and none of these
    // refusals begins one.
    EXPECT_EQ(617, manager.BackupUninit(&db, true));
    EXPECT_EQ(617, manager.BackupCatalog(&db, u"/tmp/target", 0u, nullptr));
    EXPECT_EQ(0, db.GetSessionToken());

    std::int32_t session = -1;
    ASSERT_EQ(513, manager.BackupInit(&db, &session));
    // BackupInit sets the token on the handle itself, unlike BeginSession, whose caller has to do
    // it.
    const std::int32_t token = db.GetSessionToken();
    ASSERT_NE(0, token);
    EXPECT_EQ(token, session); // the session it began is handed out
    // Under the run's session the catalogue is copied into a folder of the run's choosing.
    orquil::test::ScopedTempDir target;
    const std::u16string targetFolder = orquil::text::Utf8ToUtf16(target.path().string());
    // Links left in that folder are replaced, never followed out of it.
    orquil::test::ScopedTempDir outside;
    // Both the finished file's name and the ".part" name are planted as links to files holding
    // "keep". Writing through either link would change a file outside the target folder.
    for (const char* name : {"Asset.dbf", "Asset.dbf.part"}) {
        std::ofstream(outside.path() / name) << "keep";
        std::filesystem::create_symlink(outside.path() / name, target.path() / name);
    }
    EXPECT_EQ(513, manager.BackupCatalog(&db, targetFolder.c_str(), 0u, nullptr));
    EXPECT_TRUE(std::filesystem::exists(target.path() / "Asset.dbf"));
    // exists() follows links and would also be true for the planted one, as its target exists.
    // This check is what shows that a real file took its place.
    EXPECT_FALSE(std::filesystem::is_symlink(target.path() / "Asset.dbf"));
    for (const char* name : {"Asset.dbf", "Asset.dbf.part"}) {
        // The outside files are read back in full; an overwritten or emptied one would no longer
        // equal "keep".
        std::ifstream in(outside.path() / name);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep") << name;
    }
    // Refused with 1042 even under the run's session, so this answer does not come from a lacking
    // session as the 617 above did.
    EXPECT_EQ(1042, manager.BackupGenerateBackupRecs(&db, u"/tmp/target", 0, 0));
    // A second BackupInit under that session hands out no token of its own.
    session = -1;
    EXPECT_EQ(513, manager.BackupInit(&db, &session));
    // Reset to -1 beforehand, so 0 proves the output was written. The running session keeps its
    // token on the handle, and there is no second one to end.
    EXPECT_EQ(0, session);

    // Without the flag the run's session stays; with it the session ends and others get the catalogue.
    CLocalDatabase other(folder);
    EXPECT_EQ(513, manager.BackupUninit(&db, false));
    EXPECT_EQ(token, db.GetSessionToken());
    // other carries no token, so to the catalogue it is a different caller, and 618 shows that the
    // run still holds it exclusively.
    EXPECT_EQ(618, manager.BeginExclusiveSession(&other, &session));
    EXPECT_EQ(513, manager.BackupUninit(&db, true));
    EXPECT_EQ(token, db.GetSessionToken()); // the caller clears its handle
    db.ClearSessionToken();
    EXPECT_EQ(513, manager.TouchPooledConnection(&other));
    // With its token cleared the handle has no session to end, which gives 617.
    EXPECT_EQ(617, manager.EndExclusiveSession(&db));

    // Under the caller's ordinary session the run is refused, and that session is not ended for it.
    std::int32_t ordinary = 0;
    ASSERT_EQ(513, manager.BeginSession(&db, 0, &ordinary));
    db.SetSessionToken(ordinary);
    session = -1;
    EXPECT_EQ(1033, manager.BackupInit(&db, &session));
    // The refused start overwrites the -1 with 0, so the caller cannot mistake an old value for a
    // session of the run.
    EXPECT_EQ(0, session);
    EXPECT_EQ(ordinary, db.GetSessionToken());
    EXPECT_EQ(513, manager.EndSession(&db));
    db.ClearSessionToken();
}

TEST_F(LocalMaintenanceOperationsTest, ACatalogueInAFolderWhoseNameIsNotUtf8IsBackedUpIntoSuchAFolder)
{
    // Names that are not UTF-8 go through the conversion that keeps their bytes (Latin-1 "é").
    const std::filesystem::path oddFolder = dir.path() / "Katalog \xe9t\xe9";
    orquil::test::ScopedTempDir target;
    // A hex escape takes as many hex digits as follow it; the letter t is not one, so each \xe9
    // stays a single byte.
    const std::filesystem::path oddTarget = target.path() / "Sicherung \xe9t\xe9";
    std::filesystem::create_directory(oddFolder);
    std::filesystem::create_directory(oddTarget);
    // The same lossless conversion is used for the catalogue and for the target. A byte such as
    // 0xE9 on its own is not valid UTF-8, and the path must turn back into exactly these bytes to
    // name the folder.
    CLocalDatabase odd{orquil::text::Utf8ToUtf16Lossless(oddFolder.string())};
    ASSERT_EQ(513, manager.CreateCatalog(&odd));
    // The catalogue's own files count in the size a backup needs.
    double total = -1, assets = -1, thumbnails = -1, catalog = -1;
    CDBBackupUnitRec full;
    ASSERT_EQ(513, manager.GetBackupSize(&odd, &full, &total, &assets, &thumbnails, &catalog));
    EXPECT_GT(catalog, 0.0);
    std::int32_t session = -1;
    // Needed before the copy, because BackupCatalog refuses a handle that has no session.
    ASSERT_EQ(513, manager.BackupInit(&odd, &session));
    const std::u16string targetFolder = orquil::text::Utf8ToUtf16Lossless(oddTarget.string());
    EXPECT_EQ(513, manager.BackupCatalog(&odd, targetFolder.c_str(), 0u, nullptr));
    std::ifstream copied(oddTarget / "Asset.dbf", std::ios::binary);
    std::ifstream original(oddFolder / "Asset.dbf", std::ios::binary);
    // Two streams that failed to open would both read as empty strings and compare equal, so
    // opening is asserted before the contents are compared.
    ASSERT_TRUE(copied && original);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(copied), {}),
              std::string(std::istreambuf_iterator<char>(original), {}));
    // The copy is written under the ".part" name, and none may be left once the finished file is
    // in place.
    EXPECT_FALSE(std::filesystem::exists(oddTarget / "Asset.dbf.part"));
    EXPECT_EQ(513, manager.BackupUninit(&odd, true));
    // The run's session is over and its token cleared before the restore, which replaces the
    // catalogue this handle points to.
    odd.ClearSessionToken();
    // The backup comes back in the catalogue's place, and the old catalogue set aside goes.
    EXPECT_EQ(513, manager.RestoreCatalog(&odd, targetFolder.c_str()));
    // The backup folder itself is gone after the restore, so a caller who wants to keep the backup
    // has to copy it first.
    EXPECT_FALSE(std::filesystem::exists(oddTarget));
    EXPECT_TRUE(std::filesystem::exists(oddFolder / "Asset.dbf"));
    std::filesystem::path aside = oddFolder;
    // Appends to the last name without a separator, giving a sibling of the catalogue folder; /=
    // would name something inside it.
    aside += ".old";
    EXPECT_FALSE(std::filesystem::exists(aside));
}

TEST_F(LocalMaintenanceOperationsTest, ADiscsOwnCatalogueIsImportedUnderANewDiscRoot)
{
    const std::int64_t trip = AddFolder(top, u"trip");
    AddAsset(trip, u"beach.jpg");
    // The disc's catalogue: a copy of a catalogue, as a written disc carries it.
    orquil::test::ScopedTempDir disc;
    const std::filesystem::path discCatalog = disc.path() / "Catalog" / "70Vantor";
    // Creates both levels, as neither exists in the new temporary folder.
    std::filesystem::create_directories(discCatalog);
    const std::u16string discFolder = orquil::text::Utf8ToUtf16(discCatalog.string());
    ASSERT_EQ(513, manager.ExportCatalog(&db, 1, 0, 0, discFolder.c_str(), nullptr, 0, u"", u""));
    CLocalDatabase discHandle(discFolder);
    // Closes the connections opened under this path before the folder is used as an import source.
    manager.CloseCatalogConnections(&discHandle);

    orquil::test::ScopedTempDir other;
    CLocalDatabase target(orquil::text::Utf8ToUtf16(other.path().string()));
    ASSERT_EQ(513, manager.CreateCatalog(&target));
    // Reads the roots afresh on each call, copies them and frees the array, so results from before
    // and after an import can be compared.
    const auto roots = [&] {
        CDBFolderRootRec* records = nullptr;
        int count = 0;
        EXPECT_EQ(513, manager.GetFolderRootList(&target, &records, &count));
        std::vector<CDBFolderRootRec> list(records, records + count);
        delete[] records;
        return list;
    };
    // The checks are relative to this count, so they hold whatever roots a new catalogue starts
    // with.
    const std::size_t before = roots().size();
    struct Case {
        const char* what;
        std::u16string source;
        std::u16string root;
        int expected;
    };
    // The refusals come first and the success last, because the refused cases compare the root
    // count with the one taken before the loop. The third case names the disc's top folder, while
    // the catalogue lies two levels below it.
    const Case cases[] = {
        {"no catalogue path", u"", u"My disc", 1030},
        {"no root path", discFolder, u"", 1030},
        {"a folder without a catalogue", orquil::text::Utf8ToUtf16(disc.path().string()), u"My disc", 1052},
        {"the disc's catalogue", discFolder, u"My disc", 513},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, manager.ImportCatalogFromCD(&target, c.source.c_str(), c.root.c_str(), 0)) << c.what;
        // The import leaves no token on the handle in any of the cases, refused or not.
        EXPECT_EQ(0, target.GetSessionToken()) << c.what;
        if (c.expected != 513)
            EXPECT_EQ(before, roots().size()) << c.what; // no empty root stays behind
    }
    // Held in a named vector because disc_root is an iterator into it.
    const std::vector<CDBFolderRootRec> after = roots();
    const auto disc_root = std::find_if(after.begin(), after.end(), [](const CDBFolderRootRec& r) {
        return r.NAME == u"My disc";
    });
    // Must stop the test if the root was not found, since the end iterator may not be dereferenced
    // below.
    ASSERT_NE(disc_root, after.end());
    EXPECT_EQ(disc_root->ROOT_TYPE, u"Vaultrine");
    // The disc's files sit under the new root at their places, and no root of the source came along.
    EXPECT_EQ(before + 1, after.size());
    std::int64_t tripId = 0;
    ASSERT_EQ(513, manager.GetFolderID(&target, disc_root->FOLD_RT_ID, u"trip", &tripId));
    CDBIDVector ids;
    EXPECT_EQ(513, manager.GetAssetIDList(&target, tripId, &ids));
    // The one file is beach.jpg, found in trip under the new root as it was in the source.
    EXPECT_EQ(1, ids.GetCount());
}

TEST_F(LocalMaintenanceOperationsTest, AConversionWithTextsReturnsTheOldCataloguesListFiles)
{
    struct Seen {
        bool checked = false;
    };
    // Static, so the converter lambda can use it without a capture. It is reset before each
    // conversion because it keeps its value between them and across repeated runs.
    static Seen seen;
    seen = {};
    CDBMaintenanceInterface::SetConverter(
        [](CDBConnectionCore&, std::int32_t, const std::u16string&, CQueryResultQueue* queue) {
            seen.checked = true;
            if (queue) {
                for (int i = 0; i < 40; ++i) // more than the queue holds before someone reads it
                    queue->Post(new std::u16string(u"step"), 0, i);
                // The closing item carries the list files along with 513 and 100. These two paths
                // are what the caller receives in texts.
                queue->Post(new CDBConvertedListFiles{{u"/old/a.lst", u"/old/b.lst"}}, 513, 100);
            }
            // The caller still gets 513, the code posted with the last item, and not the 1013
            // returned here.
            return 1013;
        });
    CDBConverterIDs ids;
    // Filled beforehand, so the exact comparison below shows that old entries are replaced and not
    // added to.
    std::vector<std::u16string> texts{u"stale"};
    EXPECT_EQ(513, manager.ConvertDatabase(&db, 5, u"/old", nullptr, &ids, &texts));
    EXPECT_TRUE(seen.checked);
    EXPECT_EQ(texts, (std::vector<std::u16string>{u"/old/a.lst", u"/old/b.lst"}));
    EXPECT_EQ(0, db.GetSessionToken());

    // The source check runs: a catalogue whose first root is a disc is refused before any conversion.
    orquil::test::ScopedTempDir old;
    CLocalDatabase discCatalogue(orquil::text::Utf8ToUtf16(old.path().string()));
    ASSERT_EQ(513, manager.CreateCatalog(&discCatalogue));
    CDBFolderRootRec discRoot;
    discRoot.NAME = u"CD-ROM 1";
    discRoot.ROOT_TYPE = u"CD/DVD";
    ASSERT_EQ(513, manager.AddFolderRoot(&discCatalogue, &discRoot));
    // Closes the connections to this catalogue before it is named as the source of a conversion.
    manager.CloseCatalogConnections(&discCatalogue);
    seen = {};
    texts = {u"stale"};
    EXPECT_EQ(1063, manager.ConvertDatabase(&db, 5, discCatalogue.GetPath().c_str(), nullptr, &ids, &texts));
    // The refusal comes before the converter is called, and texts is emptied although nothing was
    // converted.
    EXPECT_FALSE(seen.checked);
    EXPECT_TRUE(texts.empty());
    // The converter belongs to the interface and not to this test, so it must be taken out again
    // or later conversions would run it.
    CDBMaintenanceInterface::SetConverter({});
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
    // All calls use db without a session. The plain conversion with a table is refused with 1033,
    // while the form that takes texts begins its own session. A missing table gives 621 in both
    // forms.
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
        // None of the refusals may leave a session behind, including those of operations that
        // begin one themselves.
        EXPECT_EQ(0, db.GetSessionToken()) << c.what;
    }
    EXPECT_TRUE(texts.empty());
    // No asset was added in this test, so nothing is reset; starting from -1 shows that the 0 was
    // written by the call.
    std::int32_t reset = -1;
    EXPECT_EQ(513, manager.ResetRipInfo(&db, &reset));
    EXPECT_EQ(0, reset);
}

// RunJob expects the post itself to answer 513, so these refusals come through the callback.
// Comparing the whole list also proves that there was exactly one report.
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
    // Belongs to the conversion just run and must be read before the next RunJob replaces it.
    EXPECT_EQ(std::vector<int>{100}, lastValues);

    AddAsset(AddFolder(top, u"w"), u"words in a caption.jpg");
    const auto passes = RunJob([&](CLocalDatabase* handle, MaintenanceJobLog& log) {
        return manager.OptimizeWordTableAsync(handle, &MaintenanceJobLog::Record, &log);
    });
    // With at least two reports, front and back are different ones: a progress report and the
    // final result.
    ASSERT_GE(passes.size(), 2u);
    EXPECT_EQ(std::make_pair(513, 0), passes.front());
    EXPECT_EQ(std::make_pair(513, 1), passes.back());
    // The final report comes only once the job's session has ended: the next job may start at once.
    EXPECT_EQ(513, manager.TouchPooledConnection(&db));
}

// Meant for asset queries: each report that carries data adds one list of identifiers to results,
// so passes can be longer than results.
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
        // The cast is unchecked, so this callback fits only jobs whose data is a CDBIDVector. The
        // unique_ptr frees it on return and does nothing for a report without data.
        std::unique_ptr<CDBIDVector> ids(static_cast<CDBIDVector*>(data)); // handed over
        if (ids) {
            EXPECT_EQ(ids->GetCount(), count);
            self.results.push_back(ids->Ids());
        }
        // A cancelled query sends no report after the first, so the promise is still fulfilled
        // only once; a second set_value would throw.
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
    // Has no caption, so the word search has to leave it out, while the folder query returns both
    // assets.
    const std::int64_t plain = AddAsset(folderId, u"p.jpg");

    QueryLog words;
    auto wordsDone = words.finished.get_future();
    // The words differ in case from "Harbour at dawn" and skip the one in the middle, so the
    // search matches single words without regard to case.
    ASSERT_EQ(513, manager.FullTextSearchAsync(new CLocalDatabase(folder), &QueryLog::Record, &words, u"harbour DAWN",
                                               0, nullptr, 0));
    wordsDone.wait();
    {
        std::lock_guard guard(words.lock);
        // The result comes in a report with done 0, and a closing report without data follows.
        // That gives two passes but one list.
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
    // The callback releases this wait before it has returned its 1, so the job may still be
    // running and the catalogue is polled until it is free. Counting the reports afterwards would
    // reveal one sent after the cancel.
    EXPECT_TRUE(Eventually([&] { return manager.TouchPooledConnection(&db) == 513; }));
    std::lock_guard guard(cancelled.lock);
    EXPECT_EQ(1u, cancelled.passes.size());
}

} // namespace
