// Export and import through the started request layer: an exchange file and a catalogue copy out of
// one catalogue and into another, as the asynchronous jobs run them, with a drive map.

#include "catalog/interface/CDBAssetRec.h"
#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDBJobRecords.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CNotification.h"
#include "catalog/requests/ConnectionManager.h"
#include "core/ThreadLib.h"
#include "platform/base/Text.h"
#include "tests/catalog/CatalogRows.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <mutex>

namespace {

namespace fs = std::filesystem;

// Starts the thread library once, before the first test of the program; the request layer is
// brought up later, for each test.
class ThreadLibEnvironment : public testing::Environment {
public:
    void SetUp() override { ASSERT_NE(ThreadLib::Initialize(31, 0), 0u); }
};
// Registered while globals are initialised, hence before the tests run. The test framework owns
// the environment and deletes it.
const auto* const g_threadLib = testing::AddGlobalTestEnvironment(new ThreadLibEnvironment);

// Collects the statuses of one asynchronous job. Record runs as the job's callback while the test
// waits on the promise, so the lists are touched only under the lock.
struct JobLog {
    std::mutex lock;
    std::vector<int> codes;
    std::vector<int> done;
    std::promise<void> finished;
    // Static so that it can be passed as a plain function pointer; the log travels as the context,
    // which must therefore be a JobLog that outlives the job.
    static int Record(void* context, const CDBJobStatus& status, void*, std::int64_t, int last)
    {
        auto& self = *static_cast<JobLog*>(context);
        std::lock_guard guard(self.lock);
        self.codes.push_back(status.Code);
        self.done.push_back(last);
        // The promise can be set only once, a second time throws, so a log serves a single job
        // with a single last status.
        if (last)
            self.finished.set_value();
        return 0;
    }
    int Final()
    {
        // The promise is set while Record still holds this lock, so taking it here also waits for
        // that last call to let go before the log leaves scope in Run.
        std::lock_guard guard(lock);
        // Returns -1 when no status came at all.
        return codes.empty() ? -1 : codes.back();
    }
};

class ExchangeRequestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(1, InitDatabaseRequestManager(&handlers));
        for (CLocalDatabase* db : {&source, &target}) {
            ASSERT_EQ(513, manager.CreateCatalog(db));
        }
        sourceRoot = AddRoot(source, u"SRC1");
        targetRoot = AddRoot(target, u"DST1");
    }
    void TearDown() override
    {
        // Requests are stopped before the layer is shut down; the databases and handlers are
        // members and are still alive during both steps.
        StopDatabaseRequests();
        ShutdownDatabaseRequests();
    }
    std::int64_t AddRoot(CLocalDatabase& db, const std::u16string& disc)
    {
        CDBFolderRootRec root;
        root.NAME = u"/data";
        root.DISC_ID = disc;
        root.ROOT_TYPE = u"Local";
        EXPECT_EQ(513, manager.AddFolderRoot(&db, &root));
        return root.FOLD_RT_ID;
    }
    // The empty path stands for the root's own top folder, under which the test adds its folders.
    std::int64_t TopOf(CLocalDatabase& db, std::int64_t root)
    {
        std::int64_t top = 0;
        EXPECT_EQ(513, manager.GetFolderID(&db, root, u"", &top));
        return top;
    }
    std::vector<std::u16string> RootKeywords(CLocalDatabase& db)
    {
        CDBKeywordTree tree;
        EXPECT_EQ(513, manager.GetKeywordTree(&db, 0, 0, &tree));
        std::vector<std::u16string> names;
        for (int i = 0; i < tree.GetCount(); ++i)
            names.push_back(tree.GetAt(i)->NAME);
        // Sorted so that the comparisons do not depend on the order of the tree.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Posts a job on a database object of its own, blocks until the last status and returns its
    // code. The wait has no time limit: post must hand over Record with this log as its context,
    // or nothing would end it.
    int Run(const std::function<int(CLocalDatabase*, JobLog&)>& post, const std::u16string& folder)
    {
        JobLog log;
        auto done = log.finished.get_future();
        EXPECT_EQ(513, post(new CLocalDatabase(folder), log));
        done.wait();
        return log.Final();
    }

    // The members below are built from one another in the order they are declared: the directory,
    // the folder texts, then the databases. Moving one ahead of what it uses would read an object
    // not yet constructed.
    orquil::test::ScopedTempDir dir;
    std::u16string sourceFolder = orquil::text::Utf8ToUtf16((dir.path() / "Source").string());
    std::u16string targetFolder = orquil::text::Utf8ToUtf16((dir.path() / "Target").string());
    CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
    CNotificationHandlers handlers;
    CLocalDatabase source{sourceFolder};
    CLocalDatabase target{targetFolder};
    std::int64_t sourceRoot = 0;
    std::int64_t targetRoot = 0;
};

TEST_F(ExchangeRequestsTest, AnExchangeFileAndACatalogueCopyImportOntoTheMappedRoot)
{
    CDBKeywordRec keyword;
    keyword.NAME = u"Holiday";
    ASSERT_EQ(513, manager.AddKeyword(&source, 0, &keyword));
    const std::int64_t trips = orquil::test::AddCatalogFolder(&source, TopOf(source, sourceRoot), u"trips");
    CDBAssetRec asset;
    asset.FOLDER_ID = trips;
    asset.FILE_TP_ID = 2;
    asset.NAME = u"sea.jpg";
    ASSERT_EQ(513, manager.AddAsset(&source, &asset));

    const std::u16string docs = u"<Local\\SRC1>\\data\\docs";
    const std::u16string desk = u"<Local\\SRC1>\\data\\desk";
    const std::u16string file = orquil::text::Utf8ToUtf16((dir.path() / "out.txt").string());
    ASSERT_EQ(513, Run(
                       [&](CLocalDatabase* db, JobLog& log) {
                           // The 0 after the log selects the exchange file; the calls for a
                           // catalogue copy further down pass 1 in its place.
                           return manager.ExportCatalogAsync(db, &JobLog::Record, &log, 0, 0, 7, file.c_str(), nullptr,
                                                             0, docs.c_str(), desk.c_str());
                       },
                       sourceFolder));
    // The source's only local root, as the import lists it for the drive mapping.
    CDBFolderRootList listed;
    ASSERT_EQ(513, manager.GetImportLocalFolderRootList(&target, 0, file.c_str(), &listed));
    ASSERT_EQ(1, listed.GetCount());
    EXPECT_EQ(u"SRC1", listed.GetAt(0)->DISC_ID);

    // The key joins the type in capitals with the disc id just listed; the value is the target's
    // root that replaces it.
    std::map<std::u16string, std::int64_t> driveMap{{u"LOCAL\\SRC1", targetRoot}};
    const std::u16string myDocs = u"<Local\\DST1>\\data\\docs";
    const std::u16string myDesk = u"<Local\\DST1>\\data\\desk";
    ASSERT_EQ(513, Run(
                       [&](CLocalDatabase* db, JobLog& log) {
                           // The map is passed as its address in an integer, so its type must be
                           // exactly what the import casts it back to, and it must live until the
                           // job ends. Run returns only after that.
                           return manager.ImportCatalogAsync(db, &JobLog::Record, &log, 0, file.c_str(), 0, 17216,
                                                             myDocs.c_str(), myDesk.c_str(),
                                                             reinterpret_cast<std::int64_t>(&driveMap));
                       },
                       targetFolder));
    EXPECT_EQ(std::vector<std::u16string>{u"Holiday"}, RootKeywords(target));
    std::int64_t folder = 0, found = 0;
    // Found below the target's own root, so the map and not the source's disc decided where the
    // folder went.
    ASSERT_EQ(513, manager.GetFolderID(&target, targetRoot, u"trips/", &folder));
    EXPECT_EQ(513, manager.GetAssetID(&target, folder, u"sea.jpg", &found));
    CDBFolderRootRec* roots = nullptr;
    int count = 0;
    ASSERT_EQ(513, manager.GetFolderRootList(&target, &roots, &count));
    // The list is an array handed to the caller, who releases it; the count stays valid.
    delete[] roots;
    EXPECT_EQ(1, count); // mapped onto the existing root

    // A catalogue copy of the whole catalogue, made while it is held alone, goes out as a folder with
    // its export information and comes in the same way.
    const fs::path copy = dir.path() / "Copy";
    const std::u16string copyText = orquil::text::Utf8ToUtf16(copy.string());
    ASSERT_EQ(513, manager.ExportCatalog(&source, 1, 0, 0, copyText.c_str(), nullptr, 0, docs.c_str(), desk.c_str()));
    EXPECT_TRUE(fs::exists(copy / "Asset.dbf"));
    EXPECT_TRUE(fs::exists(copy / "ExportInfo.ini"));
    CDBKeywordRec second;
    second.NAME = u"Only in the copy";
    CLocalDatabase copyDb{copyText};
    // Added to the copy alone, so its arrival in the target shows that the import read the copy
    // and not the source.
    ASSERT_EQ(513, manager.AddKeyword(&copyDb, 0, &second));
    manager.CloseCatalogConnections(&copyDb); // the import reads the copy through a connection of its own
    ASSERT_EQ(513, manager.ImportCatalog(&target, 1, copyText.c_str(), 0, 0, myDocs.c_str(), myDesk.c_str(),
                                         reinterpret_cast<std::int64_t>(&driveMap)));
    // "Holiday" was in the target from the first import and is not doubled by the second.
    EXPECT_EQ((std::vector<std::u16string>{u"Holiday", u"Only in the copy"}), RootKeywords(target));
    // A folder that does not exist is refused with a code of its own; the final 0 passes no drive
    // map.
    EXPECT_EQ(1052, manager.ImportCatalog(&target, 1, (copyText + u"-missing").c_str(), 0, 0, myDocs.c_str(),
                                          myDesk.c_str(), 0));
}

} // namespace
