// Operations on a real catalogue through the request manager: file types, asset types and thumbnail
// definitions added and read, empty results, and two processes writing one catalogue at once.

#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/ConnectionManager.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs each test on a new catalogue in its own temporary directory, through the process-wide
// request manager. The handle db carries the directory's path and a pointer to protocols, which
// holds a pointer to pool, so the shared manager is told by the handle alone which catalogue to
// work on. The pool is started before the catalogue is created and stopped after each test. Calls
// answer 513 when they succeed, and the other numbers expected here are refusals.
class LocalCatalogOperationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pool.Start(0, false);
        ASSERT_EQ(513, manager.CreateCatalog(&db));
    }
    void TearDown() override { pool.Stop(); }

    // The count starts at -1, so a call that fails without writing its outputs leaves the loop
    // with nothing to do and delete[] with a null pointer. The names are copied out before the
    // array is released, because the caller owns it.
    std::vector<std::u16string> FileTypeNames(const char16_t* filter = u"")
    {
        CDBFileTypeRec* types = nullptr;
        int count = -1;
        EXPECT_EQ(513, manager.GetFileTypeList(&db, filter, &types, &count));
        std::vector<std::u16string> names;
        for (int i = 0; i < count; ++i)
            names.push_back(types[i].NAME);
        delete[] types;
        return names;
    }

    // The order of these members matters: db is built from dir's path and the address of
    // protocols, and protocols from the address of pool. Destruction runs backwards, so the
    // directory outlives everything that uses it.
    orquil::test::ScopedTempDir dir;
    ConnectionManager pool;
    CLocalProtocols protocols{&pool};
    CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
    CLocalDatabase db{orquil::text::Utf8ToUtf16(dir.path().string()), &protocols};
};

TEST_F(LocalCatalogOperationsTest, FileAndAssetTypesAreAddedJoinedAndRead)
{
    // A new catalogue already has two file types, so the one added below makes three.
    const auto before = FileTypeNames();
    ASSERT_EQ(2u, before.size());

    CDBFileTypeRec tiff;
    tiff.NAME = u"TIFF image";
    tiff.EXT_LIST = u"qzx;qzy";
    ASSERT_EQ(513, manager.AddFileType(&db, &tiff));
    EXPECT_NE(0, tiff.FILE_TP_ID);
    EXPECT_EQ(3u, FileTypeNames().size());
    // The filter looks into the extension list and ignores case: QZY finds the type through qzy,
    // the second entry of its list.
    EXPECT_EQ(std::vector<std::u16string>{u"TIFF image"}, FileTypeNames(u"QZY"));

    CDBAssetTypeRec scans;
    scans.NAME = u"Scans";
    ASSERT_EQ(513, manager.AddAssetType(&db, &scans));
    CDBAssetTypeRec* assetTypes = nullptr;
    int assetTypeCount = 0;
    ASSERT_EQ(513, manager.GetAssetTypeList(&db, &assetTypes, &assetTypeCount));
    // One asset type comes with a new catalogue, which is why the added one is at index 1.
    ASSERT_EQ(2, assetTypeCount);
    EXPECT_EQ(u"Scans", assetTypes[1].NAME);
    delete[] assetTypes;

    EXPECT_EQ(513, manager.AddFileTypeToAssetType(&db, scans.ASST_TP_ID, tiff.FILE_TP_ID));
    EXPECT_EQ(513, manager.AddFileTypeToAssetType(&db, scans.ASST_TP_ID, tiff.FILE_TP_ID)); // already joined
    EXPECT_EQ(1017, manager.AddFileTypeToAssetType(&db, scans.ASST_TP_ID, 999));
    CDBFileTypeRec* joined = nullptr;
    int joinedCount = 0;
    ASSERT_EQ(513, manager.GetFileTypeListForAssetType(&db, scans.ASST_TP_ID, &joined, &joinedCount));
    // Two successful joins of the same pair leave one row, and the refused type 999 adds none.
    ASSERT_EQ(1, joinedCount);
    EXPECT_EQ(tiff.FILE_TP_ID, joined[0].FILE_TP_ID);
    delete[] joined;
}

TEST_F(LocalCatalogOperationsTest, AnEmptyResultGivesNullAndZeroAndMissingOutputsAreRefused)
{
    // The invalid address is never followed. It shows that the call itself writes null, since a
    // value left untouched would reach delete[] below.
    auto* garbage = reinterpret_cast<CDBFileTypeRec*>(0x1);
    int count = 12345;
    EXPECT_EQ(513, manager.GetFileTypeListForAssetType(&db, 4242, &garbage, &count));
    EXPECT_EQ(nullptr, garbage);
    EXPECT_EQ(0, count);
    delete[] garbage; // what a caller does: safe now
    garbage = reinterpret_cast<CDBFileTypeRec*>(0x1);
    count = 7;
    EXPECT_EQ(513, manager.GetFileTypeList(&db, u"nothing-has-this", &garbage, &count));
    EXPECT_EQ(nullptr, garbage);
    EXPECT_EQ(0, count);
    EXPECT_EQ(1030, manager.GetFileTypeList(&db, u"", nullptr, &count));
    EXPECT_EQ(1030, manager.AddFileType(&db, nullptr));
}

TEST_F(LocalCatalogOperationsTest, ThumbnailDefinitionsAreReadAndFixed)
{
    CDBThumbDefnRec* definitions = nullptr;
    int count = 0;
    ASSERT_EQ(513, manager.GetThumbDefnList(&db, &definitions, &count));
    ASSERT_EQ(2, count);
    EXPECT_EQ(160, definitions[0].WIDTH);
    EXPECT_EQ(320, definitions[1].HEIGHT);
    // Copied by value, as the record goes away with the array on the next line.
    CDBThumbDefnRec changed = definitions[0];
    delete[] definitions;
    changed.WIDTH = 999;
    EXPECT_EQ(1042, manager.EditThumbDefn(&db, &changed));
    EXPECT_EQ(1042, manager.AddThumbDefn(&db, &changed));
    EXPECT_EQ(1042, manager.DeleteThumbDefn(&db, &changed));
    ASSERT_EQ(513, manager.GetThumbDefnList(&db, &definitions, &count));
    // Still 160 and not 999: the refused calls changed nothing in the catalogue.
    EXPECT_EQ(160, definitions[0].WIDTH);
    delete[] definitions;
    // Every entity of a real connection has its interface, the sync devices' and activities' too.
    for (DBEntity entity : {DBEntity::SyncDevice, DBEntity::Activity})
        EXPECT_EQ(513, protocols.RunFrame<CDBInterfaceBase>(&db, entity, [](CDBInterfaceBase&) { return 1013; }));
}

TEST_F(LocalCatalogOperationsTest, TwoProcessesWritingOneCatalogueLoseNothing)
{
    constexpr int kEach = 15;
    const std::u16string folder = db.GetPath();
    // fork duplicates open descriptors, so the connections are closed first and the child does not
    // share any with its parent.
    pool.CloseCatalogConnections(folder);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child uses a pool, protocols and handle of its own instead of the copies it got from
        // the fixture.
        ConnectionManager childPool;
        childPool.Start(0, false);
        CLocalProtocols childProtocols(&childPool);
        CLocalDatabase childDb(folder, &childProtocols);
        // Test failures recorded in the child would not reach the parent's report, so they are
        // counted and passed on as the exit status.
        int failures = 0;
        for (int i = 0; i < kEach; ++i) {
            CDBFileTypeRec type;
            type.NAME = u"child";
            failures += childProtocols.AddFileType(&childDb, &type) == 513 ? 0 : 1;
        }
        // Stopped by hand because _exit runs no destructors. That also keeps the child from
        // removing the temporary directory the parent still works in.
        childPool.Stop();
        ::_exit(failures == 0 ? 0 : 1);
    }
    int failures = 0;
    for (int i = 0; i < kEach; ++i) {
        CDBFileTypeRec type;
        type.NAME = u"parent";
        failures += manager.AddFileType(&db, &type) == 513 ? 0 : 1;
    }
    int status = 0;
    // Waiting here guarantees that the child has finished its writes before the rows are counted.
    ASSERT_EQ(child, ::waitpid(child, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(0, failures);
    pool.CloseCatalogConnections(folder);
    const auto names = FileTypeNames();
    // The 2 initial types plus 15 from each process make 32. Equal names do not collide, so a lost
    // write can only show as a lower count.
    EXPECT_EQ(static_cast<std::size_t>(2 + 2 * kEach), names.size());
    EXPECT_EQ(kEach, std::count(names.begin(), names.end(), u"child"));
    EXPECT_EQ(kEach, std::count(names.begin(), names.end(), u"parent"));
}

} // namespace
