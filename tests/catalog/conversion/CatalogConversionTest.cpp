// Conversion of older catalogues made on our own engine: the schema checks of the version codes,
// the arguments the entry refuses, and a catalogue of schema 1.11 converted whole into a fresh one
// with its identifiers, trees and joins, its old folder left byte for byte as it was.

#include "catalog/conversion/CDBConverter.h"
#include "catalog/requests/CDBLocalInterfaces.h"
#include "catalog/requests/CQueryResultQueue.h"
#include "catalog/tables/CDBAssetTable.h"
#include "tests/catalog/CatalogTestSupport.h"

#include <map>
#include <thread>

using namespace catalogtest;
namespace bits = assetbits;

namespace {

/// Every file of a folder with its bytes.
std::map<std::string, std::string> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = ReadBytes(entry.path());
    return files;
}

class CatalogConversionTest : public ::testing::Test {
protected:
    void SetUp() override { InstallCatalogConverters(); }
    void TearDown() override { CDBMaintenanceInterface::SetConverter({}); }

    /// An old catalogue of the schema: made by our engine, its Config row set back.
    fs::path MakeOld(const std::string& name, int major, int minor, const std::function<void(CDBConnection&)>& fill = {})
    {
        const fs::path folder = temp.path() / name;
        CreateCatalog(folder);
        if (fill) {
            CDBConnection connection;
            EXPECT_EQ(kDBSuccess, connection.Connect(U16(folder), kDBAccessExclusive));
            fill(connection);
            connection.Disconnect();
        }
        SetConfigVersion(folder, major, minor);
        return folder;
    }
    int Convert(int code, const fs::path& old, bool skipDiscCheck = true)
    {
        CDBConnection target;
        const fs::path folder = temp.path() / ("Target" + std::to_string(++targets));
        CreateCatalog(folder);
        EXPECT_EQ(kDBSuccess, target.Connect(U16(folder), kDBAccessExclusive));
        auto* face = static_cast<CDBMaintenanceInterface*>(target.GetInterface(DBEntity::Maintenance));
        const int rc = face ? face->ConvertDatabase(code, U16(old), skipDiscCheck, nullptr) : -1;
        target.Disconnect();
        lastTarget = folder;
        return rc;
    }

    orquil::test::ScopedTempDir temp;
    int targets = 0;
    fs::path lastTarget;
};

TEST_F(CatalogConversionTest, EachCodeAcceptsOnlyItsSchema)
{
    struct Case {
        int code, major, minor, expected;
    };
    const Case cases[] = {
        {4, 1, 2, kDBNewerVersion},  {5, 1, 0, kDBOlderVersion},  {9, 1, 6, kDBOlderVersion},
        {20, 1, 10, kDBOlderVersion}, {20, 2, 11, kDBNewerVersion}, {20, 0, 11, kDBOlderVersion},
        {4, 1, 0, kDBNotImplemented}, {16, 1, 9, kDBNotImplemented}, {0, 1, 11, kDBNotCatalog},
        {21, 1, 11, kDBNotCatalog},
    };
    for (const Case& c : cases) {
        const fs::path old = MakeOld("Old" + std::to_string(c.code) + "_" + std::to_string(c.major) + std::to_string(c.minor),
                                     c.major, c.minor);
        EXPECT_EQ(c.expected, Convert(c.code, old)) << c.code << " on " << c.major << "." << c.minor;
    }
    // Without a Config table nothing of the target is touched.
    const fs::path bare = temp.path() / "Bare";
    fs::create_directories(bare);
    EXPECT_EQ(kDBNotFound, Convert(20, bare));
}

TEST_F(CatalogConversionTest, ADiscCatalogueIsRefusedUnlessAskedNotToLook)
{
    const fs::path old = MakeOld("Disc", 1, 11, [](CDBConnection& connection) {
        CDBTableManager& tables = *connection.GetCore().GetTableManager();
        auto& roots = static_cast<CDBFolderRootTable&>(tables.GetTable(DBTable::FolderRoot));
        auto& folders = static_cast<CDBFolderTable&>(tables.GetTable(DBTable::Folder));
        CDBFolderRootRec root;
        root.NAME = u"CD Holiday";
        root.DISC_ID = u"77";
        root.ROOT_TYPE = u"CD/DVD";
        std::int64_t top = 0;
        EXPECT_EQ(kDBSuccess, roots.AddFolderRoot(&folders, &root, &top));
    });
    EXPECT_EQ(kDBDiscCatalog, Convert(20, old, false));
    EXPECT_EQ(kDBSuccess, Convert(20, old, true));
}

TEST_F(CatalogConversionTest, ASchema111CatalogueComesOverWithItsIdentifiersAndLeavesTheOldFolderAlone)
{
    std::int64_t assetId = 0, keywordId = 0;
    const fs::path old = MakeOld("Old111", 1, 11, [&](CDBConnection& connection) {
        CDBTableManager& tables = *connection.GetCore().GetTableManager();
        auto& roots = static_cast<CDBFolderRootTable&>(tables.GetTable(DBTable::FolderRoot));
        auto& folders = static_cast<CDBFolderTable&>(tables.GetTable(DBTable::Folder));
        CDBFolderRootRec root;
        root.NAME = u"/media/photos";
        root.DISC_ID = u"D1";
        root.ROOT_TYPE = u"Local";
        std::int64_t top = 0;
        ASSERT_EQ(kDBSuccess, roots.AddFolderRoot(&folders, &root, &top));
        bool created = false;
        std::int64_t folder = 0;
        ASSERT_EQ(kDBSuccess, folders.GetFolderIDByPath(root.FOLD_RT_ID, u"2009/", true, false, created, folder,
                                                        &tables.GetAssetTable()));
        // Some rows first, deleted again, so that the kept identifiers are not the first ones.
        for (int i = 0; i < 3; ++i) {
            CDBAssetRec record;
            record.NAME = u"gap" + orquil::text::Utf8ToUtf16(std::to_string(i)) + u".jpg";
            record.FOLDER_ID = folder;
            record.FILE_TP_ID = 2;
            for (int bit : {bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID})
                record.SetBit(bit);
            ASSERT_EQ(kDBSuccess, tables.GetAssetTable().AddRecord(record));
            ASSERT_EQ(kDBSuccess, tables.GetAssetTable().DeleteRecord(record.ASSET_ID));
        }
        CDBAssetRec record;
        record.NAME = u"Café.jpg";
        record.FOLDER_ID = folder;
        record.FILE_TP_ID = 2;
        record.CAPTION = u"Été à Paris";
        record.RATING = 3;
        for (int bit : {bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID, bits::CAPTION, bits::RATING})
            record.SetBit(bit);
        ASSERT_EQ(kDBSuccess, tables.GetAssetTable().AddRecord(record));
        assetId = record.ASSET_ID;
        auto& keywords = static_cast<CDBKeywordTable&>(tables.GetTable(DBTable::Keyword));
        ASSERT_EQ(kDBSuccess, keywords.FindOrAddKeyword(u"Paris", true, keywordId));
        ASSERT_EQ(kDBSuccess, static_cast<CDBJoinKeywordAssetTable&>(tables.GetTable(DBTable::JoinKeywordAsset))
                                  .AddJoins(keywordId, {assetId}));
    });
    const auto before = Snapshot(old);

    ASSERT_EQ(kDBSuccess, Convert(20, old));
    EXPECT_EQ(before, Snapshot(old));

    CDBConnection converted;
    ASSERT_EQ(kDBSuccess, converted.Connect(U16(lastTarget), kDBAccessShared));
    CDBTableManager& tables = *converted.GetCore().GetTableManager();
    CDBAssetRec got;
    ASSERT_EQ(kDBSuccess, tables.GetAssetTable().GetRecord(assetId, bits::Mask(bits::NAME) | bits::Mask(bits::CAPTION) | bits::Mask(bits::FOLDER_ID) |
                                                                        bits::Mask(bits::RATING) | bits::Mask(bits::HasKeywords),
                                                           {}, got, true));
    EXPECT_EQ(u"Café.jpg", got.NAME);
    EXPECT_EQ(u"Été à Paris", got.CAPTION);
    EXPECT_EQ(3, got.RATING);
    EXPECT_TRUE(got.HasKeywords);
    std::u16string keyword;
    EXPECT_EQ(kDBSuccess, static_cast<CDBKeywordTable&>(tables.GetTable(DBTable::Keyword)).GetKeywordText(keywordId, keyword));
    EXPECT_EQ(u"Paris", keyword);
    // New rows continue after the kept identifiers.
    CDBAssetRec added;
    added.NAME = u"new.jpg";
    added.FOLDER_ID = got.FOLDER_ID;
    added.FILE_TP_ID = 2;
    for (int bit : {bits::NAME, bits::FOLDER_ID, bits::FILE_TP_ID})
        added.SetBit(bit);
    ASSERT_EQ(kDBSuccess, tables.GetAssetTable().AddRecord(added));
    EXPECT_GT(added.ASSET_ID, assetId);
    converted.Disconnect();
}

TEST_F(CatalogConversionTest, TheQueueGetsTheStatusTextProgressAndOneFinalEntry)
{
    const fs::path old = MakeOld("Queued", 1, 10);
    CDBConnection target;
    const fs::path folder = temp.path() / "QueuedTarget";
    CreateCatalog(folder);
    ASSERT_EQ(kDBSuccess, target.Connect(U16(folder), kDBAccessExclusive));
    auto* face = static_cast<CDBMaintenanceInterface*>(target.GetInterface(DBEntity::Maintenance));
    ASSERT_NE(nullptr, face);
    // The queue holds a few entries only: a reader takes them while the conversion posts.
    CQueryResultQueue queue(0);
    int rc = 0;
    std::thread work([&] {
        rc = face->ConvertDatabase(19, U16(old), true, &queue);
        queue.Finish();
    });
    std::vector<std::pair<int, std::int64_t>> entries;
    bool text = false;
    CQueryResultQueue::Result result;
    while (queue.Take(result)) {
        if (auto* status = static_cast<std::u16string*>(result.data)) {
            text = true;
            delete status;
        }
        entries.emplace_back(result.code, result.value);
    }
    work.join();
    EXPECT_EQ(kDBSuccess, rc);
    EXPECT_TRUE(text);
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(std::make_pair(513, std::int64_t(100)), entries.back());
    for (std::size_t i = 0; i + 1 < entries.size(); ++i)
        EXPECT_EQ(0, entries[i].first);
    target.Disconnect();
}

TEST_F(CatalogConversionTest, RefusedRunsTouchNoTableAndPostOneFinalEntry)
{
    const fs::path folder = temp.path() / "Untouched";
    CreateCatalog(folder);
    CDBConnection target;
    ASSERT_EQ(kDBSuccess, target.Connect(U16(folder), kDBAccessExclusive));
    auto* face = static_cast<CDBMaintenanceInterface*>(target.GetInterface(DBEntity::Maintenance));
    ASSERT_NE(nullptr, face);
    const auto before = Snapshot(folder);
    const fs::path bare = temp.path() / "NoConfig";
    fs::create_directories(bare);
    struct Case {
        int code;
        fs::path source;
        int expected;
    };
    for (const Case& c : {Case{0, bare, kDBNotCatalog}, Case{21, bare, kDBNotCatalog}, Case{20, bare, kDBNotFound},
                          Case{20, fs::path(), kDBMissingArgument}}) {
        CQueryResultQueue queue(0);
        EXPECT_EQ(c.expected, face->ConvertDatabase(c.code, c.source.empty() ? u"" : U16(c.source), true, &queue))
            << c.code;
        queue.Finish();
        std::vector<std::pair<int, std::int64_t>> finals;
        CQueryResultQueue::Result result;
        while (queue.Take(result)) {
            delete static_cast<std::u16string*>(result.data);
            if (result.code != 0)
                finals.emplace_back(result.code, result.value);
        }
        EXPECT_EQ((std::vector<std::pair<int, std::int64_t>>{{c.expected, 100}}), finals) << c.code;
    }
    target.Disconnect();
    EXPECT_EQ(before, Snapshot(folder));
}

} // namespace
