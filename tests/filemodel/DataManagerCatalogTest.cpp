// The data manager's catalogue side on a real catalogue in a temporary folder: a catalogued
// asset becomes the entry of its file on its volume, category and query browses list the
// catalogued files, and a deleted file takes its catalogue row with it.

#include "FakeFolderServices.h"
#include "catalog/interface/CDBAssetRec.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/ConnectionManager.h"
#include "core/ThreadLib.h"
#include "core/Volumes.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "filemodel/CDirRefTable.h"
#include "filemodel/CEntryCategoryKeywordTrees.h"
#include "filemodel/DirEntryMetadataView.h"
#include "filemodel/browse/BrowseParams.h"
#include "filemodel/browse/CBrowseAndScanManager.h"
#include "filemodel/data/AssetMetadataEntry.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/DataCallbacks.h"
#include "imageio/CFileOperation.h"
#include "imaging/CDIBFactory.h"
#include "metadata/CMetadataHandler.h"
#include "metadata/MetadataValue.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "tests/support/DecoderPlugIns.h"
#include "tests/support/TestJpeg.h"
#include "tests/support/TestCatalogManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace orquil::test {
namespace {

// Gives each test a temporary folder holding a volume with 2024/a.jpg and 2024/b.jpg and a
// catalogue that already has rows for them. Tests act through the data manager and then check the
// rows directly through the gateway, so a fault in an entry's cached state cannot hide one in the
// catalogue. Where a change must outlast the running program, they call Restart and look again by
// ID or name.
class DataManagerCatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The one-letter files are no real pictures. That is enough for entries, rows, renames and
        // moves; tests that need picture data write a JPEG or make a bitmap of their own.
        std::filesystem::create_directories(m_dir.path() / "volume" / "2024");
        WriteFile(m_dir.path() / "volume" / "2024" / "a.jpg", "a");
        WriteFile(m_dir.path() / "volume" / "2024" / "b.jpg", "b");
        m_catalog = std::make_unique<TestCatalogVolume>(m_dir.path());
        m_manager = &m_catalog->Manager();
        m_gateway = m_manager->GetCatalogGateway();
        ASSERT_NE(m_gateway, nullptr);

        // The folder's rows come the program's way: its root is matched with the volume and added.
        DirEntryRefCountPtr folder = m_manager->GetDirEntryFromPath(Volume() + u"/2024", {});
        ASSERT_FALSE(folder.IsNull());
        std::int64_t folderId = 0;
        // With true a missing folder row is made, with false it is only looked up. The rows of
        // a.jpg and b.jpg need this folder's ID, so it has to come first.
        ASSERT_TRUE(folder->EnsureFolderCatalogID(folderId, true));
        ASSERT_TRUE(m_gateway->ReadFolderRecord(folderId, m_folder));
        FolderRootRecord root;
        ASSERT_TRUE(m_gateway->GetFolderRootRec(m_folder.FOLD_RT_ID, root));
        EXPECT_EQ(root.DISC_ID, u"1A2B3C4D");
        ASSERT_TRUE(m_gateway->AddAsset(u"a.jpg", m_folder.FOLDER_ID, m_a, 2));
        ASSERT_TRUE(m_gateway->AddAsset(u"b.jpg", m_folder.FOLDER_ID, m_b, 2));
        std::int64_t categoryRoot = 0;
        // The call gives two IDs, that of the root and that of its top category "Places";
        // AddCategory needs both to put "Harbour" below it.
        ASSERT_TRUE(m_gateway->AddCategoryRoot(u"Places", 0, true, categoryRoot, m_topCategory));
        ASSERT_TRUE(m_gateway->AddCategory(categoryRoot, m_topCategory, u"Harbour", m_category));
        // Only a.jpg gets a category. Several tests rely on b.jpg having none, such as the
        // "uncategorized" query.
        ASSERT_TRUE(m_gateway->AddAssetsToCategory(m_category, {m_a}, false));
    }
    void TearDown() override
    {
        // Ends the catalogue while its folder still exists. The manager and gateway pointers must
        // not be used after this.
        m_catalog.reset();
    }
    /// Each start reads the catalogue afresh; its entries have not looked up their rows yet.
    void Restart()
    {
        // The old catalogue must be gone before a new one opens the same folder. Assigning the new
        // object directly would build it while the first was still alive.
        m_catalog.reset();
        m_catalog = std::make_unique<TestCatalogVolume>(m_dir.path());
        // The manager and the gateway belong to the catalogue object just replaced, so both
        // pointers have to be fetched again. Entries got from the old manager must have been let
        // go before the call.
        m_manager = &m_catalog->Manager();
        m_gateway = m_manager->GetCatalogGateway();
        ASSERT_NE(m_gateway, nullptr);
    }
    std::u16string Volume() const { return U16(m_dir.path() / "volume"); }
    std::u16string FileOf(const char* name) const { return Volume() + u"/2024/" + orquil::text::Utf8ToUtf16(name); }

    // Declared before the catalogue, and so destroyed after it: the folder outlives whatever works
    // in it.
    ScopedTempDir m_dir;
    std::unique_ptr<TestCatalogVolume> m_catalog;
    CDataManager* m_manager = nullptr;
    CCatalogAccess* m_gateway = nullptr;
    // A copy of the row of "2024" as it was during SetUp. Its ID stays good after a rename or
    // move, while its name and parent do not follow.
    FolderRecord m_folder;
    std::int64_t m_a = 0;
    std::int64_t m_b = 0;
    std::int64_t m_topCategory = 0;
    std::int64_t m_category = 0;
};

TEST_F(DataManagerCatalogTest, ACataloguedAssetBecomesTheEntryOfItsFile)
{
    DirEntryRefCountPtr entry = m_manager->GetDirEntryFromAssetID(m_a);
    ASSERT_FALSE(entry.IsNull());
    EXPECT_EQ(entry->GetPath(), FileOf("a.jpg"));
    EXPECT_EQ(entry->GetAssetID(0), m_a);
    // An ID without a row and the ID 0 both give a null entry, which callers have to check for.
    EXPECT_TRUE(m_manager->GetDirEntryFromAssetID(987654).IsNull());
    EXPECT_TRUE(m_manager->GetDirEntryFromAssetID(0).IsNull());
}

TEST_F(DataManagerCatalogTest, AssetIdentifiersBecomeTheirEntriesInTheGivenOrder)
{
    // A repeat stays, an asset the catalogue lacks is left out, and the table is added to.
    CDirRefTable table;
    // The volume's entry is put in first to show that the call appends and does not clear the
    // table.
    table.Add(m_manager->GetDirEntryFromPath(Volume(), {}));
    // Of the five IDs two have no asset, 999999 and 0, so three entries join the one already
    // there: b, a and b again.
    m_manager->GetEntriesForAssetIDs(table, {m_b, 999999, m_a, m_b, 0});
    std::vector<std::u16string> paths;
    for (const DirEntryRefCountPtr& entry : table)
        paths.push_back(entry->GetPath());
    EXPECT_EQ(paths, (std::vector<std::u16string>{Volume(), FileOf("b.jpg"), FileOf("a.jpg"), FileOf("b.jpg")}));
}

TEST_F(DataManagerCatalogTest, CategoryAndQueryBrowsesListTheCataloguedFiles)
{
    // The interface belongs to the data manager and is used here without being released.
    orquil::browse::IBrowseCatalog* browse = m_manager->GetBrowseCatalog();
    ASSERT_NE(browse, nullptr);
    std::vector<orquil::browse::AssetHit> hits;
    ASSERT_EQ(browse->GetCategoryAssets(m_category, 0, hits), 513);
    ASSERT_EQ(hits.size(), 1u);
    EXPECT_EQ(hits[0].path, FileOf("a.jpg"));
    EXPECT_EQ(hits[0].assetId, m_a);

    struct Case {
        const char* what;
        orquil::browse::AssetQuery query;
        std::vector<std::u16string> paths;
    };
    // A query without conditions lists the whole catalogue, here both files.
    orquil::browse::AssetQuery everything;
    orquil::browse::AssetQuery inCategory;
    inCategory.categoryIds = {m_category};
    orquil::browse::AssetQuery inFolder;
    inFolder.scopePaths = {Volume() + u"/2024"};
    orquil::browse::AssetQuery outsideTheCatalogue;
    // This folder is the parent of the volume, yet naming it does not bring in the files below: it
    // has no row, so the query ends normally with an empty list.
    outsideTheCatalogue.scopePaths = {U16(m_dir.path())};
    // The search's own conditions reach the catalogue too.
    orquil::browse::AssetQuery uncategorized;
    // This bit asks for assets without a category. As a.jpg is in "Harbour", b.jpg remains.
    uncategorized.filterWord = 0x0008;
    orquil::browse::AssetQuery tagged;
    tagged.filterWord = 0x1000;
    orquil::browse::AssetQuery named;
    // The capital letter is deliberate: the pattern must find b.jpg whatever the case.
    named.queryText = u"B*";
    orquil::browse::AssetQuery nameWords;
    nameWords.texts = {u"a.jpg"};
    // Without this flag the test would not show that the words are looked for in file names.
    nameWords.wordsInFileNames = true;
    orquil::browse::AssetQuery pictures;
    CDBQueryPhraseRec type;
    // The phrase compares the asset type with an ID passed as decimal text. The media query below
    // copies the phrase and changes just the value, so the two differ in nothing else.
    type.Set(u"AssetTypeID", 1, orquil::text::Utf8ToUtf16(std::to_string(m_gateway->GetImageAssetTypeID())), nullptr,
             nullptr);
    pictures.phrases = {type};
    orquil::browse::AssetQuery media = pictures;
    media.phrases[0].Values = orquil::text::Utf8ToUtf16(std::to_string(m_gateway->GetMediaTypeID()));
    orquil::browse::AssetQuery dated;
    dated.dateRanges = {{1, 2}};
    const Case cases[] = {
        {"the whole catalogue", everything, {FileOf("a.jpg"), FileOf("b.jpg")}},
        {"one category", inCategory, {FileOf("a.jpg")}},
        {"one folder", inFolder, {FileOf("a.jpg"), FileOf("b.jpg")}},
        {"a folder the catalogue does not know", outsideTheCatalogue, {}},
        {"uncategorized", uncategorized, {FileOf("b.jpg")}},
        {"tagged", tagged, {}},
        {"a file-name pattern", named, {FileOf("b.jpg")}},
        {"a word in file names", nameWords, {FileOf("a.jpg")}},
        // The asset type is told by the files: without a decoder here, none of them is a picture.
        {"pictures", pictures, {}},
        {"media files", media, {}},
        {"a date range no picture is in", dated, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::u16string> listed;
        int calls = 0;
        bool last = false;
        // The lambda writes to locals of this loop pass and the results are checked right after
        // the call, so the query has to deliver everything before StartAssetQuery returns. An
        // empty result must still produce its one call with isLast set, or a caller waiting for
        // the end would wait for ever.
        const int started = browse->StartAssetQuery(c.query, [&](int code, std::vector<orquil::browse::AssetHit>& chunk,
                                                                 bool isLast, int) {
            ++calls;
            last = isLast;
            EXPECT_EQ(code, 513) << c.what;
            for (const auto& hit : chunk)
                listed.push_back(hit.path);
            return false;
        });
        EXPECT_EQ(started, 513) << c.what;
        EXPECT_EQ(calls, 1) << c.what;
        EXPECT_TRUE(last) << c.what;
        // The order of the hits is not part of what is checked; the expected paths are written in
        // sorted order.
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(listed, c.paths) << c.what;
    }
}

TEST_F(DataManagerCatalogTest, ADeletedFileTakesItsCatalogueRowWithIt)
{
    DirEntryRefCountPtr entry = m_manager->GetDirEntryFromPath(FileOf("b.jpg"), {});
    ASSERT_FALSE(entry.IsNull());
    CDBAssetRec row;
    // Shows that the row is there to begin with, so that its absence later means something.
    ASSERT_EQ(m_gateway->GetAssetRecord(m_b, row), 513);
    // Without the catalogue flag only the cached entries go.
    EXPECT_EQ(m_manager->OnEntryDeleted(entry, false, false, 0, nullptr), 1);
    EXPECT_EQ(m_gateway->GetAssetRecord(m_b, row), 513);
    EXPECT_EQ(m_manager->OnEntryDeleted(entry, true, false, 0, nullptr), 1);
    // Any code other than 513 counts as "no row" here; the test does not depend on which one it
    // is.
    EXPECT_NE(m_gateway->GetAssetRecord(m_b, row), 513);
    EXPECT_EQ(m_gateway->GetAssetRecord(m_a, row), 513) << "its neighbour stays";

    // A folder goes with its rows.
    DirEntryRefCountPtr folder = m_manager->GetDirEntryFromPath(Volume() + u"/2024", {});
    // The folder is deleted by its own entry, and its row must go even though the a.jpg row was
    // still in it.
    ASSERT_FALSE(folder.IsNull());
    EXPECT_EQ(m_manager->OnEntryDeleted(folder, true, false, 0, nullptr), 1);
    FolderRecord gone;
    EXPECT_FALSE(m_gateway->ReadFolderRecord(m_folder.FOLDER_ID, gone));
}

TEST_F(DataManagerCatalogTest, TheBrowseCatalogueReadsListedRecordsAgain)
{
    DirEntryRefCountPtr entry = m_manager->GetDirEntryFromPath(FileOf("a.jpg"), {});
    ASSERT_FALSE(entry.IsNull());
    // Makes the entry know its row before the catalogue changes behind its back; otherwise the
    // first read would fetch the new rating anyway and prove nothing.
    ASSERT_EQ(entry->GetAssetID(1), m_a);
    // Another writer rates the asset in the catalogue.
    AssetRecord rated;
    // The change goes straight to the gateway by ID, so the entry's own record is not told about
    // it.
    rated.ASSET_ID = m_a;
    rated.FOLDER_ID = m_folder.FOLDER_ID;
    rated.NAME = u"a.jpg";
    rated.RATING = 4;
    rated.MarkChanged(kFieldRating);
    ASSERT_TRUE(m_gateway->UpdateAssets(rated, false, false));

    CDirRefTable listed;
    listed.Add(entry);
    // The refresh takes a table of entries and the fields to read again, here the rating alone.
    ASSERT_EQ(m_manager->GetBrowseCatalog()->RefreshAssetRecords(listed, kFieldRating, {}), 513);
    EXPECT_EQ(entry->GetAsset()->GetRating(kReadCatalogOnly), 4);
}

TEST_F(DataManagerCatalogTest, TheBrowseCatalogueWritesRecordsTogetherAddingThoseItLacks)
{
    // The scan writes the records of the pictures on screen in one request: new pictures get their
    // rows, a catalogued one has its change stored, and an empty slot is passed over.
    WriteFile(m_dir.path() / "volume" / "2024" / "c.jpg", "c");
    WriteFile(m_dir.path() / "volume" / "2024" / "d.jpg", "d");
    DirEntryRefCountPtr a = m_manager->GetDirEntryFromPath(FileOf("a.jpg"), {});
    ASSERT_FALSE(a.IsNull());
    ASSERT_EQ(a->GetAssetID(1), m_a);
    // kUpdateRecordOnly leaves the 3 in the entry's record. The joint write below has to carry it
    // to the catalogue, which the read after Restart proves.
    ASSERT_TRUE(a->GetAsset()->SetRating(3, kUpdateRecordOnly, true));
    // Slot 1 is a null entry on purpose, so c.jpg and d.jpg end up in slots 2 and 3.
    std::vector<DirEntryRefCountPtr> entries{a, DirEntryRefCountPtr()};
    for (const char* name : {"c.jpg", "d.jpg"}) {
        entries.push_back(m_manager->GetDirEntryFromPath(FileOf(name), {}));
        ASSERT_FALSE(entries.back().IsNull()) << name;
    }
    ASSERT_EQ(m_manager->GetBrowseCatalog()->UpdateAssets(entries), 513);
    EXPECT_EQ(entries[2]->GetAssetID(0) > 0 && entries[3]->GetAssetID(0) > 0, true) << "the new rows' identifiers";
    // Two pictures added in one request must not be given the same row.
    EXPECT_NE(entries[2]->GetAssetID(0), entries[3]->GetAssetID(0));
    // The entries belong to this start's data manager.
    entries.clear();
    // Together with the cleared vector this lets go of the last entries held here, which must
    // happen before Restart destroys their manager.
    a = DirEntryRefCountPtr();

    Restart();
    for (const char* name : {"c.jpg", "d.jpg"}) {
        std::int64_t id = 0;
        bool found = false;
        // The return value tells whether the lookup worked, and "found" whether there is such a
        // row. A missing row is therefore a true return with found false, and both have to be
        // checked.
        ASSERT_TRUE(m_gateway->FindAssetID(m_folder.FOLDER_ID, orquil::text::Utf8ToUtf16(name), id, found));
        EXPECT_TRUE(found) << name;
    }
    DirEntryRefCountPtr again = m_manager->GetDirEntryFromPath(FileOf("a.jpg"), {});
    ASSERT_FALSE(again.IsNull());
    EXPECT_EQ(again->GetAssetID(1), m_a) << "the catalogued picture kept its row";
    EXPECT_EQ(again->GetAsset()->GetRating(kReadCatalogOnly), 3);
}

TEST_F(DataManagerCatalogTest, AScannedPictureStaysCurrentUntilItsFileChanges)
{
    const std::filesystem::path file = m_dir.path() / "volume" / "2024" / "new.jpg";
    ASSERT_TRUE(WriteTestJpeg(file, 64, 48));
    const DirEntryRefCountPtr entry = m_manager->GetDirEntryFromPath(FileOf("new.jpg"), {});
    ASSERT_FALSE(entry.IsNull());
    // Asks the catalogue about the file afresh at each call. The lowest bit of the answer is the
    // one that says the picture has to be scanned.
    const auto outOfDate = [&] {
        orquil::browse::ScanInfoRequest request;
        EXPECT_EQ(m_manager->GetBrowseCatalog()->GetScanInfo(entry, request), 513);
        return (request.answer & 0x01) != 0;
    };
    EXPECT_TRUE(outOfDate()) << "not catalogued yet";
    orquil::browse::CScanParam scan;
    CDirRefTable entries;
    entries.Add(entry);
    // The scan runs on this thread and is finished on return, so the asset ID can be checked at
    // once.
    orquil::browse::ScanEntriesSynchronously(m_manager, &scan, nullptr, entries, false, {});
    ASSERT_GT(entry->GetAssetID(1), 0);
    EXPECT_FALSE(outOfDate()) << "the next scan would make the picture again for nothing";
    // Written by another program: made again.
    std::filesystem::last_write_time(file, std::filesystem::last_write_time(file) + std::chrono::hours(1));
    // Content and size are unchanged, so the later write time alone must make the picture out of
    // date. One hour is far more than the coarsest time step of common file systems.
    EXPECT_TRUE(outOfDate());
}

TEST_F(DataManagerCatalogTest, TheScanGivesEveryBrowsedFolderItsCatalogueRow)
{
    // The scan catalogues the pictures of a folder only when the folder has a row: a folder
    // browsed after the first one, which nothing has looked up yet, must get its row then, also
    // when the scan of its parent has already catalogued it as one of the parent's items.
    std::filesystem::create_directories(m_dir.path() / "volume" / "2024" / "evening");
    std::filesystem::create_directories(m_dir.path() / "volume" / "2024" / "night");
    std::filesystem::create_directories(m_dir.path() / "volume" / "2025");
    // "catalogued" tells whether the folder has a folder row before the scan asks for one;
    // "itemOfItsParent" whether it is first added as an asset of its parent.
    struct Case {
        const char* folder;
        bool catalogued;
        bool itemOfItsParent;
    };
    // Just "2024" has a row, made in SetUp. "2024/evening" is the case that matters most: it is
    // known as an asset of 2024 and still has no folder row.
    const Case cases[] = {
        {"2024", true, false}, {"2024/evening", false, true}, {"2024/night", false, false}, {"2025", false, false}};
    orquil::browse::IBrowseCatalog* browse = m_manager->GetBrowseCatalog();
    ASSERT_NE(browse, nullptr);
    std::vector<std::int64_t> ids;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        DirEntryRefCountPtr folder = m_manager->GetDirEntryFromPath(Volume() + u"/" + orquil::text::Utf8ToUtf16(c.folder), {});
        ASSERT_FALSE(folder.IsNull());
        if (c.itemOfItsParent) {
            // This gives the folder an asset row in its parent, which is a different thing from a
            // folder row. The lookup further down must still report that the folder row is
            // missing.
            ASSERT_EQ(browse->UpdateAsset(folder), 513);
            std::int64_t asset = 0;
            bool found = false;
            ASSERT_TRUE(m_gateway->FindAssetID(m_folder.FOLDER_ID, folder->GetName(), asset, found));
            ASSERT_TRUE(found) << "the parent's scan catalogued the folder as its item";
        }
        std::int64_t known = 0;
        // Asks with false, so the check itself does not make the row whose absence it wants to
        // see.
        EXPECT_EQ(folder->EnsureFolderCatalogID(known, false) && known > 0, c.catalogued);
        // Unlike the lookup before it, this call makes the row when there is none.
        const std::int64_t id = browse->GetCatalogFolderID(folder);
        ASSERT_GT(id, 0) << "the scan would leave the folder's pictures without thumbnails";
        if (c.catalogued)
            EXPECT_EQ(id, m_folder.FOLDER_ID);
        // Browsed again, the folder keeps the row it was given.
        EXPECT_EQ(browse->GetCatalogFolderID(folder), id);
        // Compares with the IDs of the earlier folders before adding this one; a repeat would mix
        // the pictures of two folders.
        EXPECT_EQ(std::count(ids.begin(), ids.end(), id), 0) << "two folders share a row";
        ids.push_back(id);
    }
    Restart();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].folder);
        DirEntryRefCountPtr folder =
            m_manager->GetDirEntryFromPath(Volume() + u"/" + orquil::text::Utf8ToUtf16(cases[i].folder), {});
        ASSERT_FALSE(folder.IsNull());
        std::int64_t stored = 0;
        // Again with false: a row that was lost would otherwise be made anew here and the loss
        // would stay hidden.
        ASSERT_TRUE(folder->EnsureFolderCatalogID(stored, false)) << "the row is in the catalogue";
        EXPECT_EQ(stored, ids[i]);
    }
}

#ifdef ZELSTD_PLUGIN_PATH
TEST_F(DataManagerCatalogTest, AListThumbnailEncodedAheadIsKeptAsTheCatalogueWouldEncodeIt)
{
    // The decoder plug-ins stay loaded as long as this object lives, so it is declared before
    // anything that encodes or reads a thumbnail.
    const DecoderPlugIns plugIns;
    IThumbnailStore* store = m_manager->GetThumbnailStore();
    ASSERT_NE(store, nullptr);
    // A width of 130 at 24 bits gives 390 bytes of pixels in a row. Bitmap rows are padded to a
    // multiple of four, so the rows here are 392 bytes apart and have to be reached through the
    // stride.
    CDIBPtr picture = CDIBFactory::Acquire()->GetDIB(130, 97, 24);
    ASSERT_TRUE(picture.IsValid());
    for (int y = 0; y < 97; ++y) {
        auto* row = static_cast<std::uint8_t*>(picture->GetBits()) + static_cast<std::size_t>(y) * picture->GetStride();
        // The pattern differs from column to column and row to row, so shifted or swapped rows
        // would show. Values wrap at 256: for x = 40 in row 0 it is 280, stored as 24.
        for (int x = 0; x < 3 * 130; ++x)
            row[x] = static_cast<std::uint8_t>(x * 7 + y * 3);
    }
    std::vector<std::uint8_t> bytes;
    // Encodes without storing. The bytes are then handed to the second store call, which takes the
    // picture along with them.
    ASSERT_TRUE(store->EncodeThumbnail(picture, bytes));
    ASSERT_FALSE(bytes.empty());
    // One asset stores the thumbnail as the scan used to, the other the bytes encoded ahead.
    ASSERT_TRUE(store->StoreListThumbnail(m_a, picture, 0, 0));
    ASSERT_TRUE(store->StoreEncodedListThumbnail(m_b, picture, bytes, 0, 0));
    CDIBPtr asStored;
    CDIBPtr asEncoded;
    // With true as the last argument the list thumbnail is read, with false the display thumbnail.
    ASSERT_TRUE(store->ReadThumbnail(m_a, asStored, true));
    ASSERT_TRUE(store->ReadThumbnail(m_b, asEncoded, true));
    ASSERT_EQ(asEncoded->GetWidth(), 130);
    ASSERT_EQ(asEncoded->GetHeight(), 97);
    // Compares the decoded pixels and not the stored bytes. The length of 390 leaves out the
    // padding at the end of each row, whose content has no meaning.
    for (int y = 0; y < 97; ++y)
        ASSERT_EQ(std::memcmp(asStored->GetScanLine(y), asEncoded->GetScanLine(y), 3 * 130), 0) << "row " << y;
    EXPECT_FALSE(store->StoreEncodedListThumbnail(m_b, picture, {}, 0, 0)) << "no bytes: nothing stored";
}
#endif

#ifdef ZELSTD_PLUGIN_PATH
TEST_F(DataManagerCatalogTest, StoredThumbnailsAreWrittenAndDeletedAsOnePair)
{
    const DecoderPlugIns plugIns;
    IThumbnailStore* store = m_manager->GetThumbnailStore();
    ASSERT_NE(store, nullptr);
    CDIBPtr display = CDIBFactory::Acquire()->GetDIB(160, 120, 24);
    CDIBPtr list = CDIBFactory::Acquire()->GetDIB(40, 30, 24);
    ASSERT_TRUE(display.IsValid());
    ASSERT_TRUE(list.IsValid());
    // Reads both thumbnails of an asset and gives their presence as a pair, the display thumbnail
    // first and the list thumbnail second.
    auto stored = [&](std::int64_t asset) {
        CDIBPtr first;
        CDIBPtr second;
        return std::pair{store->ReadThumbnail(asset, first, false), store->ReadThumbnail(asset, second, true)};
    };

    EXPECT_TRUE(store->DeleteThumbnails(m_a)) << "an asset without thumbnails has none left";
    // A null list picture makes the call fail as a whole. Storing the display picture first and
    // failing afterwards would leave half a pair behind.
    EXPECT_FALSE(store->StoreThumbnails(m_a, display, 0, CDIBPtr(), 0));
    EXPECT_EQ(stored(m_a), std::pair(false, false)) << "no display thumbnail without its list thumbnail";

    ASSERT_TRUE(store->StoreThumbnails(m_a, display, 0, list, 0));
    EXPECT_EQ(stored(m_a), std::pair(true, true));
    EXPECT_TRUE(store->DeleteThumbnails(m_a));
    // One delete takes both. Afterwards the asset is as it was before the first store.
    EXPECT_EQ(stored(m_a), std::pair(false, false));
    // The ID 0 belongs to no asset and is refused, unlike a real asset that merely has no
    // thumbnails.
    EXPECT_FALSE(store->DeleteThumbnails(0));
}
#endif

TEST_F(DataManagerCatalogTest, ACopiedFileTakesTheSourcesCatalogueRow)
{
    // The copy is put on disk by hand, as CopyCatalogRecord deals with the catalogue side of a
    // copy and is tested alone here.
    WriteFile(m_dir.path() / "volume" / "2024" / "c.jpg", "a");
    DirEntryRefCountPtr source = m_manager->GetDirEntryFromPath(FileOf("a.jpg"), {});
    ASSERT_FALSE(source.IsNull());
    // Lets the source entry find its row, which is what gets copied.
    ASSERT_EQ(source->GetAssetID(1), m_a);
    m_manager->CopyCatalogRecord(MakeSaverEntry(source, m_manager), FileOf("c.jpg"));
    std::int64_t copyId = 0;
    bool found = false;
    ASSERT_TRUE(m_gateway->FindAssetID(m_folder.FOLDER_ID, u"c.jpg", copyId, found));
    EXPECT_TRUE(found);
    // The copy must have a row of its own. Sharing the source's row would make a later edit of one
    // file change the other.
    EXPECT_NE(copyId, m_a);
    CDBAssetRec row;
    EXPECT_EQ(m_gateway->GetAssetRecord(m_a, row), 513) << "the source keeps its row";
}

TEST_F(DataManagerCatalogTest, ACopiedFolderStaysOutOfTheCatalogueOnlyWhenTheUserKeptItsSourceOut)
{
    const std::filesystem::path volume = m_dir.path() / "volume";
    std::filesystem::create_directories(volume / "Kept");
    std::filesystem::create_directories(volume / "Out" / "inner");
    std::filesystem::create_directories(volume / "Copies");
    WriteFile(volume / "Kept" / "k.jpg", "k");
    WriteFile(volume / "Out" / "inner" / "i.jpg", "i");
    // "Kept" and "Out" are kept out by the user; "inner" only lies inside "Out".
    for (const char* excluded : {"Kept", "Out"}) {
        // Marks each of the two folders through its entry. The folder row is made first, so the
        // mark has a row to be kept in.
        const DirEntryRefCountPtr folder = m_manager->GetDirEntryFromPath(U16(volume / excluded), {});
        ASSERT_FALSE(folder.IsNull());
        std::int64_t id = 0;
        ASSERT_TRUE(folder->EnsureFolderCatalogID(id, true));
        ASSERT_TRUE(folder->SetOutsideCatalog(true));
    }
    // "inner" was not marked itself and still counts as outside, because the folder around it is.
    // A copy must not turn this inherited state into a mark of its own.
    ASSERT_TRUE(m_manager->GetDirEntryFromPath(U16(volume / "Out" / "inner"), {})->IsOutsideCatalog(0, true));

    struct Case {
        const char* source; // below the volume
        const char* copy;   // below Copies
        bool outside;
    };
    // The copies land in "Copies", which is not kept out. A copy of "Kept" takes the user's mark
    // along, "inner" loses what it had from its old parent, and "2024" never had any.
    const Case cases[] = {
        {"Kept", "Kept", true},
        {"Out/inner", "inner", false},
        {"2024", "2024", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        ISaverDataManager& saver = *m_manager;
        // An operation is described by its kind, its entries and the destination folder, given
        // both as a path and as an entry. The copied item keeps its own name below that folder.
        CFileOperation set(m_manager);
        set.kind = FileOperationKind::Copy;
        set.AddEntry(saver.GetDirEntryFromPath(U16(volume / c.source)));
        set.destination = U16(volume / "Copies");
        set.destinationEntry = saver.GetDirEntryFromPath(set.destination);
        set.flags = CFileOperation::kSilentFlags;
        // Starts at -1 so that a result that was not filled in cannot pass for 0. The return value
        // and the result are separate answers, and both are checked.
        int result = -1;
        EXPECT_TRUE(m_manager->ExecuteOperation(set, nullptr, &result));
        ASSERT_EQ(result, 0);
        const DirEntryRefCountPtr copy = m_manager->GetDirEntryFromPath(U16(volume / "Copies" / c.copy), {});
        ASSERT_FALSE(copy.IsNull());
        EXPECT_EQ(copy->IsOutsideCatalog(0, true), c.outside);
    }
    // The next start still knows it.
    Restart();
    // Looks the copies up through a new manager, so the answer has to come from what was stored.
    EXPECT_TRUE(m_manager->GetDirEntryFromPath(U16(volume / "Copies" / "Kept"), {})->IsOutsideCatalog(0, true));
    EXPECT_FALSE(m_manager->GetDirEntryFromPath(U16(volume / "Copies" / "inner"), {})->IsOutsideCatalog(0, true));
}

TEST_F(DataManagerCatalogTest, ARenamedFileKeepsItsCatalogueRowAtTheNextStart)
{
    WriteFile(m_dir.path() / "volume" / "2024" / "c.jpg", "c");
    {
        DirEntryRefCountPtr rated = m_manager->GetDirEntryFromPath(FileOf("a.jpg"), {});
        ASSERT_FALSE(rated.IsNull());
        ASSERT_EQ(rated->GetAssetID(1), m_a);
        // With kUpdateStore the rating goes to the catalogue at once, which is why it can be
        // expected after a restart. The enclosing block lets go of the entry before the old
        // manager ends.
        ASSERT_TRUE(rated->GetAsset()->SetRating(4, kUpdateStore, true));
    }
    // Each start reads the catalogue afresh; its entries have not looked up their rows yet.
    Restart();

    // The list's rename: one entry, its folder as the destination, the new name.
    const auto rename = [&](const char* from, const char* to) {
        ISaverDataManager& saver = *m_manager;
        CFileOperation set(m_manager);
        set.kind = FileOperationKind::Rename;
        set.AddEntry(saver.GetDirEntryFromPath(FileOf(from)));
        set.destination = Volume() + u"/2024";
        set.destinationEntry = saver.GetDirEntryFromPath(set.destination);
        set.newName = orquil::text::Utf8ToUtf16(to);
        set.flags = CFileOperation::kConfirmExtensionChange;
        int result = -1;
        EXPECT_TRUE(m_manager->ExecuteOperation(set, nullptr, &result)) << from;
        EXPECT_EQ(result, 0) << from;
    };
    // This entry is held across the rename, as a visible list would hold it. The same object has
    // to show the new path and keep its asset ID, without being looked up again.
    DirEntryRefCountPtr listed = m_manager->GetDirEntryFromPath(FileOf("a.jpg"), {});
    ASSERT_FALSE(listed.IsNull());
    rename("a.jpg", "harbour.jpg");
    // c.jpg has no row, and renaming it must work without one and must not make one; d.jpg is
    // expected to be unknown below.
    rename("c.jpg", "d.jpg");
    EXPECT_EQ(listed->GetPath(), FileOf("harbour.jpg"));
    EXPECT_EQ(listed->GetAssetID(0), m_a) << "the listed entry keeps its row";
    EXPECT_EQ(listed->GetAsset()->GetRating(kReadCatalogOnly), 4);
    // Drops the entry before Restart destroys the manager it came from.
    listed = {};
    Restart();

    struct Case {
        const char* name;
        bool catalogued;
        std::int64_t assetId;
    };
    // Old names must be gone as well as new ones present: a row left under "a.jpg" would be a
    // second record for one picture. b.jpg shows that its neighbours are not touched.
    const Case cases[] = {
        {"harbour.jpg", true, m_a},
        {"a.jpg", false, 0},
        {"b.jpg", true, m_b},
        {"c.jpg", false, 0},
        {"d.jpg", false, 0},
    };
    for (const Case& c : cases) {
        std::int64_t id = 0;
        bool found = false;
        ASSERT_TRUE(m_gateway->FindAssetID(m_folder.FOLDER_ID, orquil::text::Utf8ToUtf16(c.name), id, found)) << c.name;
        EXPECT_EQ(found, c.catalogued) << c.name;
        if (c.catalogued) {
            EXPECT_EQ(id, c.assetId) << c.name;
        }
    }
    DirEntryRefCountPtr again = m_manager->GetDirEntryFromPath(FileOf("harbour.jpg"), {});
    ASSERT_FALSE(again.IsNull());
    EXPECT_EQ(again->GetAssetID(1), m_a);
    EXPECT_EQ(again->GetAsset()->GetRating(kReadCatalogOnly), 4);
    std::vector<std::int64_t> inCategory;
    // Category membership hangs on the asset ID, so keeping the row keeps the category. Had the
    // file been dropped and added again, this list would be empty.
    ASSERT_TRUE(m_gateway->GetCategoryAssetJoinList(m_category, inCategory));
    EXPECT_EQ(inCategory, std::vector<std::int64_t>{m_a}) << "its categories stay with it";
}

TEST_F(DataManagerCatalogTest, ARenamedFolderKeepsItsRowAndItsPicturesRowsAtTheNextStart)
{
    {
        DirEntryRefCountPtr rated = m_manager->GetDirEntryFromPath(FileOf("a.jpg"), {});
        ASSERT_FALSE(rated.IsNull());
        ASSERT_EQ(rated->GetAssetID(1), m_a);
        ASSERT_TRUE(rated->GetAsset()->SetRating(4, kUpdateStore, true));
    }
    // After this the new manager has not looked at a.jpg. The rename below handles the folder's
    // entry, so the pictures' rows must follow through the folder's row and not through entries
    // already loaded.
    Restart();
    {
        ISaverDataManager& saver = *m_manager;
        CFileOperation set(m_manager);
        set.kind = FileOperationKind::Rename;
        set.AddEntry(saver.GetDirEntryFromPath(Volume() + u"/2024"));
        // For a rename the destination is the folder that holds the item, here the volume, and the
        // new name is given apart from it.
        set.destination = Volume();
        set.destinationEntry = saver.GetDirEntryFromPath(set.destination);
        set.newName = u"Harbour 2024";
        int result = -1;
        EXPECT_TRUE(m_manager->ExecuteOperation(set, nullptr, &result));
        EXPECT_EQ(result, 0);
    }
    // Checks the disk before the catalogue, so a rename that did not happen is not mistaken for a
    // catalogue fault.
    ASSERT_TRUE(std::filesystem::exists(m_dir.path() / "volume" / "Harbour 2024" / "a.jpg"));
    Restart();

    DirEntryRefCountPtr folder = m_manager->GetDirEntryFromPath(Volume() + u"/Harbour 2024", {});
    ASSERT_FALSE(folder.IsNull());
    std::int64_t folderId = 0;
    // With false the row has to exist already. With true a lost row would be replaced and just its
    // ID would give it away.
    ASSERT_TRUE(folder->EnsureFolderCatalogID(folderId, false));
    EXPECT_EQ(folderId, m_folder.FOLDER_ID) << "the folder keeps its row";
    FolderRecord row;
    ASSERT_TRUE(m_gateway->ReadFolderRecord(m_folder.FOLDER_ID, row));
    EXPECT_EQ(row.NAME, u"Harbour 2024");
    std::int64_t pseudo = 0;
    bool found = false;
    // A folder appears twice in the catalogue: as a folder row and as an asset of that name in its
    // parent. The rename has to change both, and the lookup for "2024" shows that the asset was
    // renamed and not doubled.
    ASSERT_TRUE(m_gateway->FindAssetID(row.PRNT_ID, u"Harbour 2024", pseudo, found));
    EXPECT_TRUE(found) << "its asset in the parent has the new name";
    ASSERT_TRUE(m_gateway->FindAssetID(row.PRNT_ID, u"2024", pseudo, found));
    EXPECT_FALSE(found);
    DirEntryRefCountPtr rated = m_manager->GetDirEntryFromPath(Volume() + u"/Harbour 2024/a.jpg", {});
    ASSERT_FALSE(rated.IsNull());
    EXPECT_EQ(rated->GetAssetID(1), m_a);
    EXPECT_EQ(rated->GetAsset()->GetRating(kReadCatalogOnly), 4);
}

TEST_F(DataManagerCatalogTest, AMovedFileKeepsItsCatalogueRowInItsNewFolderAtTheNextStart)
{
    // b.jpg is moved over a file of 2025 that has a row of its own: the moved row takes its place.
    std::filesystem::create_directories(m_dir.path() / "volume" / "2025");
    // The text differs from that of the b.jpg in 2024, so reading the file after the move tells
    // which of the two survived.
    WriteFile(m_dir.path() / "volume" / "2025" / "b.jpg", "old b");
    std::int64_t target = 0, replaced = 0;
    {
        DirEntryRefCountPtr folder = m_manager->GetDirEntryFromPath(Volume() + u"/2025", {});
        ASSERT_FALSE(folder.IsNull());
        ASSERT_TRUE(folder->EnsureFolderCatalogID(target, true));
        // Gives the file that will be overwritten a row of its own. Its ID is kept, because after
        // the move the name b.jpg leads to the other row.
        ASSERT_TRUE(m_gateway->AddAsset(u"b.jpg", target, replaced, 2));
        DirEntryRefCountPtr rated = m_manager->GetDirEntryFromPath(FileOf("a.jpg"), {});
        ASSERT_FALSE(rated.IsNull());
        ASSERT_EQ(rated->GetAssetID(1), m_a);
        ASSERT_TRUE(rated->GetAsset()->SetRating(4, kUpdateStore, true));
    }
    // The move has to find the rows by itself, starting from entries that have not looked them up.
    Restart();
    {
        // The list's move of both into 2025; the user answers "replace" when the target exists.
        ISaverDataManager& saver = *m_manager;
        CFileOperation set(m_manager);
        set.kind = FileOperationKind::Move;
        set.AddEntry(saver.GetDirEntryFromPath(FileOf("a.jpg")));
        set.AddEntry(saver.GetDirEntryFromPath(FileOf("b.jpg")));
        set.destination = Volume() + u"/2025";
        set.destinationEntry = saver.GetDirEntryFromPath(set.destination);
        set.flags = CFileOperation::kSilentFlags;
        set.progressCallback = [](FileOperationProgress* progress) -> std::int32_t {
            return progress->state == 0 ? 1 : 2;
        };
        int result = -1;
        EXPECT_TRUE(m_manager->ExecuteOperation(set, nullptr, &result));
        EXPECT_EQ(result, 0);
    }
    ASSERT_TRUE(std::filesystem::exists(m_dir.path() / "volume" / "2025" / "a.jpg"));
    // The content "b" proves that the file was really replaced, without which the row checks below
    // would mean little.
    ASSERT_EQ(ReadFile(m_dir.path() / "volume" / "2025" / "b.jpg"), "b");
    Restart();

    struct Case {
        std::int64_t folder;
        const char* name;
        bool catalogued;
        std::int64_t assetId;
    };
    // The same two names are looked up in both folders. In 2025 they must lead to the IDs from
    // SetUp, so b.jpg gives m_b and not the row it replaced; in 2024 nothing may be left.
    const Case cases[] = {
        {target, "a.jpg", true, m_a},
        {target, "b.jpg", true, m_b},
        {m_folder.FOLDER_ID, "a.jpg", false, 0},
        {m_folder.FOLDER_ID, "b.jpg", false, 0},
    };
    for (const Case& c : cases) {
        std::int64_t id = 0;
        bool found = false;
        ASSERT_TRUE(m_gateway->FindAssetID(c.folder, orquil::text::Utf8ToUtf16(c.name), id, found)) << c.name;
        EXPECT_EQ(found, c.catalogued) << c.folder << " " << c.name;
        if (c.catalogued) {
            EXPECT_EQ(id, c.assetId) << c.name;
        }
    }
    CDBAssetRec row;
    // Has to be asked by ID: a lookup by folder and name would find the row that took its place.
    EXPECT_NE(m_gateway->GetAssetRecord(replaced, row), 513) << "the replaced file's row is gone";
    DirEntryRefCountPtr moved = m_manager->GetDirEntryFromPath(Volume() + u"/2025/a.jpg", {});
    ASSERT_FALSE(moved.IsNull());
    EXPECT_EQ(moved->GetAssetID(1), m_a);
    EXPECT_EQ(moved->GetAsset()->GetRating(kReadCatalogOnly), 4);
    std::vector<std::int64_t> inCategory;
    ASSERT_TRUE(m_gateway->GetCategoryAssetJoinList(m_category, inCategory));
    EXPECT_EQ(inCategory, std::vector<std::int64_t>{m_a}) << "its categories stay with it";
}

TEST_F(DataManagerCatalogTest, AFileMovedIntoAFolderKeptOutOfTheCatalogueLeavesNoRowBehind)
{
    const std::filesystem::path out = m_dir.path() / "volume" / "Out";
    std::filesystem::create_directories(out);
    {
        const DirEntryRefCountPtr folder = m_manager->GetDirEntryFromPath(U16(out), {});
        ASSERT_FALSE(folder.IsNull());
        std::int64_t id = 0;
        ASSERT_TRUE(folder->EnsureFolderCatalogID(id, true));
        // Needs the folder row made just before. From here on files in this folder are to have no
        // rows.
        ASSERT_TRUE(folder->SetOutsideCatalog(true));
    }
    ISaverDataManager& saver = *m_manager;
    CFileOperation set(m_manager);
    set.kind = FileOperationKind::Move;
    set.AddEntry(saver.GetDirEntryFromPath(FileOf("b.jpg")));
    set.destination = U16(out);
    set.destinationEntry = saver.GetDirEntryFromPath(set.destination);
    set.flags = CFileOperation::kSilentFlags;
    int result = -1;
    EXPECT_TRUE(m_manager->ExecuteOperation(set, nullptr, &result));
    EXPECT_EQ(result, 0);
    // The move itself must succeed: being kept out of the catalogue concerns the rows and not the
    // file.
    ASSERT_TRUE(std::filesystem::exists(out / "b.jpg"));
    CDBAssetRec row;
    // Elsewhere a moved file takes its row along. Here there is no place for it to go, and leaving
    // it would keep a record of a file that 2024 no longer has.
    EXPECT_NE(m_gateway->GetAssetRecord(m_b, row), 513) << "the row of a file no longer there goes";
    EXPECT_EQ(m_gateway->GetAssetRecord(m_a, row), 513) << "its neighbour stays";
}

TEST_F(DataManagerCatalogTest, AMovedFolderKeepsItsRowAndItsPicturesRowsAtTheNextStart)
{
    std::filesystem::create_directories(m_dir.path() / "volume" / "Archive");
    {
        DirEntryRefCountPtr rated = m_manager->GetDirEntryFromPath(FileOf("a.jpg"), {});
        ASSERT_FALSE(rated.IsNull());
        ASSERT_EQ(rated->GetAssetID(1), m_a);
        ASSERT_TRUE(rated->GetAsset()->SetRating(4, kUpdateStore, true));
    }
    // Ends the manager that knew a.jpg, so the move of the folder works from the stored rows.
    Restart();
    {
        ISaverDataManager& saver = *m_manager;
        CFileOperation set(m_manager);
        set.kind = FileOperationKind::Move;
        set.AddEntry(saver.GetDirEntryFromPath(Volume() + u"/2024"));
        set.destination = Volume() + u"/Archive";
        set.destinationEntry = saver.GetDirEntryFromPath(set.destination);
        set.flags = CFileOperation::kSilentFlags;
        int result = -1;
        EXPECT_TRUE(m_manager->ExecuteOperation(set, nullptr, &result));
        EXPECT_EQ(result, 0);
    }
    ASSERT_TRUE(std::filesystem::exists(m_dir.path() / "volume" / "Archive" / "2024" / "a.jpg"));
    Restart();

    DirEntryRefCountPtr archive = m_manager->GetDirEntryFromPath(Volume() + u"/Archive", {});
    ASSERT_FALSE(archive.IsNull());
    std::int64_t archiveId = 0;
    // The test did not make a row for "Archive" itself. That one is found with false shows that
    // the move made it, as the moved folder's row needs a parent.
    ASSERT_TRUE(archive->EnsureFolderCatalogID(archiveId, false));
    FolderRecord row;
    ASSERT_TRUE(m_gateway->ReadFolderRecord(m_folder.FOLDER_ID, row));
    // The row read by the old ID now names the new parent. Its pictures refer to the folder by ID,
    // so they come along without being changed one by one.
    EXPECT_EQ(row.PRNT_ID, archiveId) << "the folder's row moved with it";
    EXPECT_EQ(row.NAME, u"2024");
    std::int64_t pseudo = 0;
    bool found = false;
    // The asset that stands for the folder has to change its parent as well, or 2024 would still
    // be listed where it used to be.
    ASSERT_TRUE(m_gateway->FindAssetID(archiveId, u"2024", pseudo, found));
    EXPECT_TRUE(found) << "its asset is in its new parent";
    DirEntryRefCountPtr rated = m_manager->GetDirEntryFromPath(Volume() + u"/Archive/2024/a.jpg", {});
    ASSERT_FALSE(rated.IsNull());
    EXPECT_EQ(rated->GetAssetID(1), m_a);
    EXPECT_EQ(rated->GetAsset()->GetRating(kReadCatalogOnly), 4);
}

TEST_F(DataManagerCatalogTest, FileTypesAreFoundByExtensionOrAddedOnce)
{
    const std::int64_t jpeg = m_gateway->AddFileType(u"JPEG image", u"JPG;JPEG");
    ASSERT_GT(jpeg, 0);
    // The lookup ignores case, finds either extension of the list, and gives 0 for one it does not
    // know as well as for an empty text.
    const struct {
        const char16_t* extension;
        std::int64_t id;
    } found[] = {{u"JPG", jpeg}, {u"jpeg", jpeg}, {u"PNG", 0}, {u"", 0}};
    for (const auto& c : found)
        EXPECT_EQ(m_gateway->FindFileTypeByExtension(c.extension), c.id) << orquil::text::Utf16ToUtf8(c.extension);

    // A known extension gives the existing type; one that is not known, like XYZ below, gets a new
    // type.
    EXPECT_EQ(m_manager->LookupFileTypeID(u"JPEG"), jpeg);
    const std::int64_t xyz = m_manager->LookupFileTypeID(u"XYZ");
    EXPECT_GT(xyz, jpeg);
    // Asked again in lower case, the same type must come back and no second one be made.
    EXPECT_EQ(m_manager->LookupFileTypeID(u"xyz"), xyz);
    CDBFileTypeRec* records = nullptr;
    int count = 0;
    // The call hands over an array that the caller has to free with delete[].
    ASSERT_EQ(CDatabaseRequestManager::Global().GetFileTypeList(&m_gateway->GetHandle(), u"XYZ", &records, &count), 513);
    ASSERT_EQ(count, 1) << "added once";
    EXPECT_EQ(records[0].FILE_TP_ID, xyz);
    // A type added for an unknown extension is named after it, the extension followed by " Files".
    // Other tests use this form to recognise such types.
    EXPECT_EQ(records[0].NAME, u"XYZ Files");
    EXPECT_EQ(records[0].EXT_LIST, u"XYZ");
    delete[] records;
}

namespace {

// An empty extension asks for all types. The records are copied into a vector so that the array
// can be freed here; after a failed request the vector is empty, and delete[] on a null pointer
// does nothing.
std::vector<CDBFileTypeRec> FileTypes(CCatalogAccess& gateway)
{
    CDBFileTypeRec* records = nullptr;
    int count = 0;
    std::vector<CDBFileTypeRec> types;
    if (CDatabaseRequestManager::Global().GetFileTypeList(&gateway.GetHandle(), u"", &records, &count) == 513)
        types.assign(records, records + count);
    delete[] records;
    return types;
}

// Collects the IDs in a set, since the tests ask which types belong to an asset type and not in
// which order they were joined.
std::set<std::int64_t> FileTypesOfAssetType(CCatalogAccess& gateway, std::int64_t assetType)
{
    CDBFileTypeRec* records = nullptr;
    int count = 0;
    std::set<std::int64_t> ids;
    if (CDatabaseRequestManager::Global().GetFileTypeListForAssetType(&gateway.GetHandle(), assetType, &records,
                                                                      &count) == 513)
        for (int i = 0; i < count; ++i)
            ids.insert(records[i].FILE_TP_ID);
    delete[] records;
    return ids;
}

// Joins name and description with a slash, so one comparison covers both.
std::vector<std::u16string> AssetTypeNames(CCatalogAccess& gateway)
{
    CDBAssetTypeRec* records = nullptr;
    int count = 0;
    std::vector<std::u16string> names;
    if (CDatabaseRequestManager::Global().GetAssetTypeList(&gateway.GetHandle(), &records, &count) == 513)
        for (int i = 0; i < count; ++i)
            names.push_back(records[i].NAME + u"/" + records[i].DESCR);
    delete[] records;
    return names;
}

// Compares the whole extension list, so "PNG" does not find a type that lists "PNG,PNGX". The
// result 0 means no such type, as in the gateway's own lookup.
std::int64_t TypeWithExtension(const std::vector<CDBFileTypeRec>& types, const std::u16string& extensions)
{
    for (const CDBFileTypeRec& type : types)
        if (type.EXT_LIST == extensions)
            return type.FILE_TP_ID;
    return 0;
}

} // namespace

TEST_F(DataManagerCatalogTest, PlugInFormatsBecomeFileTypesOfTheirAssetTypesAndImageTypeItems)
{
    CMetadataHandler* handler = m_manager->GetMetadataHandler();
    ASSERT_NE(handler, nullptr);
    // The ID of the lookup list behind field 44, into which the plug-ins' picture and video
    // formats are to be entered.
    const std::int64_t list = handler->GetField(44)->GetLookupListID();
    ASSERT_NE(list, 0);
    // A type the program once named after an extension, with an asset that has no image type.
    const std::int64_t oldPng = m_gateway->AddFileType(u"PNG Files", u"PNG");
    // A second old type whose extension belongs to the same plug-in format. Both have to end as
    // one type, which the rows of the two assets show further down.
    const std::int64_t oldPngUpper = m_gateway->AddFileType(u"PNGX Files", u"PNGX");
    // PSD begins with PS, an extension of the PostScript format below. Matching by prefix would
    // wrongly take this type over.
    const std::int64_t psd = m_gateway->AddFileType(u"PSD Files", u"PSD");
    std::int64_t picture = 0;
    std::int64_t second = 0;
    // One asset for each old type, so that the change of type can be seen on rows that existed
    // beforehand.
    ASSERT_TRUE(m_gateway->AddAsset(u"p.png", m_folder.FOLDER_ID, picture, oldPng));
    ASSERT_TRUE(m_gateway->AddAsset(u"q.pngx", m_folder.FOLDER_ID, second, oldPngUpper));

    // The second value tells whether the plug-in handles archives; the formats follow as code,
    // name and extensions. The media plug-in is listed first on purpose, as its item has to come
    // last in the list all the same.
    const std::vector<PlugInFormatList> plugIns = {
        {u"id_media.QXM", false, {{400, u"MPEG Movie", u"MPG,MPEG"}}},
        {u"IDE_Std.qxm", false, {{7, u"PNG Image", u"PNG,PNGX"}, {9, u"PostScript", u"PS,EPS"}}},
        {u"AM_Zip.qxm", true, {{3, u"Zip Archive", u"ZIP"}}},
    };
    ASSERT_TRUE(m_gateway->RegisterPlugInFileTypes(list, plugIns));

    const std::vector<CDBFileTypeRec> types = FileTypes(*m_gateway);
    const std::int64_t ps = TypeWithExtension(types, u"PS,EPS");
    const std::int64_t mpeg = TypeWithExtension(types, u"MPG,MPEG");
    const std::int64_t zip = TypeWithExtension(types, u"ZIP");
    ASSERT_NE(ps, 0);
    ASSERT_NE(mpeg, 0);
    ASSERT_NE(zip, 0);
    // The old type keeps its ID and takes the format's extension list. Assets that already point
    // to it therefore stay right.
    EXPECT_EQ(TypeWithExtension(types, u"PNG,PNGX"), oldPng) << "the type named after its extension is taken over";
    EXPECT_EQ(TypeWithExtension(types, u"PSD"), psd) << "PS is not one of PSD's extensions";
    // Checks that the expected types are among those joined and not that they are the only ones,
    // since an asset type may have others.
    const struct {
        std::int64_t assetType;
        std::set<std::int64_t> types;
    } joined[] = {{m_gateway->GetImageTypeID(), {oldPng, ps}},
                  {m_gateway->GetMediaTypeID(), {mpeg}},
                  {m_gateway->GetArchiveTypeID(), {zip}}};
    for (const auto& c : joined) {
        const std::set<std::int64_t> found = FileTypesOfAssetType(*m_gateway, c.assetType);
        for (std::int64_t type : c.types)
            EXPECT_TRUE(found.contains(type)) << "asset type " << c.assetType << " file type " << type;
    }
    EXPECT_FALSE(FileTypesOfAssetType(*m_gateway, m_gateway->GetImageTypeID()).contains(zip));

    std::vector<MetadataLookupItem> items;
    ASSERT_TRUE(m_gateway->GetLookupListItemList(list, items));
    // The key of an item is the format code as decimal text, so format 7 is found under "7".
    std::map<std::string, MetadataLookupItem> byKey;
    for (const MetadataLookupItem& item : items)
        byKey[item.key] = item;
    ASSERT_TRUE(byKey.contains("7"));
    ASSERT_TRUE(byKey.contains("400"));
    EXPECT_EQ(byKey["7"].value, u"PNG Image");
    EXPECT_FALSE(byKey.contains("3")) << "archive formats are no image types";
    // Taken from the list as returned. The map could not show the order, as it sorts its keys as
    // text and would put "400" before "7".
    std::vector<std::string> order;
    for (const MetadataLookupItem& item : items)
        order.push_back(item.key);
    EXPECT_EQ(order, (std::vector<std::string>{"7", "9", "400"})) << "the media decoder's formats come last";

    // The catalogued assets of the old types now carry the format's type and image type.
    for (const std::int64_t asset : {picture, second}) {
        CDBAssetRec row;
        ASSERT_EQ(m_gateway->GetAssetRecord(asset, row), 513);
        // Both assets carry oldPng, also the one that was added with the PNGX type: its row was
        // moved over to the surviving type.
        EXPECT_EQ(row.FILE_TP_ID, oldPng);
        // The rows hold the ID of the list item and not the format code.
        EXPECT_EQ(row.IMAGE_TYPE, byKey["7"].itemId);
    }

    // A second run adds nothing.
    const std::size_t typeCount = types.size();
    const std::vector<std::u16string> assetTypes = AssetTypeNames(*m_gateway);
    // The same input again, as happens whenever a catalogue that is already filled is opened.
    // Counts and names taken before the call must not change.
    ASSERT_TRUE(m_gateway->RegisterPlugInFileTypes(list, plugIns));
    EXPECT_EQ(FileTypes(*m_gateway).size(), typeCount);
    EXPECT_EQ(AssetTypeNames(*m_gateway), assetTypes);
    std::vector<MetadataLookupItem> again;
    ASSERT_TRUE(m_gateway->GetLookupListItemList(list, again));
    EXPECT_EQ(again.size(), items.size());
    // Guards the name itself: equal lists before and after would also pass if the first run had
    // already entered it twice.
    EXPECT_EQ(std::count(assetTypes.begin(), assetTypes.end(), u"Media/Media Assets"), 1);
}

#ifdef ZELSTD_PLUGIN_PATH
// The catalogue's side of the fields as the data manager gives it, writing its rows one by one.
class OneByOneFieldsCatalog final : public IMetadataCatalog {
public:
    // Keeps references, so the manager and the gateway have to outlive this object.
    OneByOneFieldsCatalog(CDataManager& manager, CCatalogAccess& gateway) : m_manager(manager), m_gateway(gateway) {}
    bool GetClientIDMaps(ClientID2DBFSFMap& fields, std::vector<ClientIDLookupListIDPair>& lists) override
    {
        return m_gateway.GetFieldSetFieldIDsOrderByClientID(fields, lists);
    }
    bool GetFieldSetFields(std::vector<FieldSetFieldRecord>& records) override
    {
        return m_gateway.GetFieldSetFieldList(records);
    }
    bool SetFieldClientID(std::int64_t id, std::int32_t clientId) override
    {
        return m_gateway.UpdateClientID(id, clientId);
    }
    bool GetLookupListItems(std::int64_t listId, std::vector<MetadataLookupItem>& items) override
    {
        return m_gateway.GetLookupListItemList(listId, items);
    }
    // Needs field 44 to be bound already, because the list ID comes from it. Without that field
    // nothing is registered.
    void RegisterFileTypes(CMetadataHandler& handler) override
    {
        if (const MetadataField* imageTypes = handler.GetField(44))
            m_gateway.RegisterPlugInFileTypes(imageTypes->GetLookupListID(),
                                              m_manager.GetFormatHost().GetPlugInFormatLists());
    }
    bool AddLookupListItem(MetadataLookupItem& item) override { return m_gateway.AddLookupListItem(item); }
    bool DeleteLookupListItem(std::int64_t) override { return false; }
    bool GetLookupListItem(std::int64_t, MetadataLookupItem&) override { return false; }
    bool UpdateLookupListItem(const MetadataLookupItem&) override { return false; }
    bool GetKeywordInfo(std::int64_t, std::u16string&, std::int64_t&) override { return false; }
    bool GetCategoryInfo(std::int64_t, std::u16string&, std::int64_t&) override { return false; }
    // Gives one record for each format of the plug-ins that are not for archives, asking the
    // format host for the metadata kinds by format code.
    std::vector<FormatMetadataKinds> GetDecoderMetadataKinds() override
    {
        IAssetFormatHost& host = m_manager.GetFormatHost();
        std::vector<FormatMetadataKinds> kinds;
        for (const PlugInFormatList& plugIn : host.GetPlugInFormatLists())
            if (!plugIn.archive)
                for (const PlugInFormat& format : plugIn.formats)
                    kinds.push_back(
                        {static_cast<std::int32_t>(format.formatCode), host.GetFormatMetadataKinds(format.formatCode)});
        return kinds;
    }

private:
    CDataManager& m_manager;
    CCatalogAccess& m_gateway;
};

/// A new catalogue's rows once its fields are bound, the data manager's way or one by one: every
/// list's items, the file types and the file types of each asset type, in the catalogue's order.
std::vector<std::string> FirstOpenRows(bool oneByOne)
{
    // A folder of its own for each call, so both ways start from a new catalogue and the IDs they
    // hand out can be compared.
    ScopedTempDir dir;
    TestCatalogVolume catalog(dir.path());
    CCatalogAccess* gateway = catalog.Manager().GetCatalogGateway();
    // An empty result stands for failure. Two failures would compare equal, which is why the test
    // also asks for a minimum number of rows.
    if (!gateway)
        return {};
    OneByOneFieldsCatalog single(catalog.Manager(), *gateway);
    // Built on the one-by-one catalogue but left alone unless Build is called. The other way uses
    // the data manager's own handler instead.
    CMetadataHandler own(&single);
    CMetadataHandler* handler = &own;
    if (oneByOne)
        own.Build();
    else
        handler = catalog.Manager().GetMetadataHandler();
    if (!handler || !handler->IsBuilt())
        return {};
    std::vector<std::string> rows;
    // Visits the fields in tag order and passes over those without a lookup list, whose list ID is
    // below 1.
    for (METADATA_TAG tag = 0; tag < kMetadataTagCount; ++tag) {
        const MetadataField* field = handler->GetField(tag);
        std::vector<MetadataLookupItem> items;
        if (!field || field->GetLookupListID() < 1 || !gateway->GetLookupListItemList(field->GetLookupListID(), items))
            continue;
        // The field holds what its list holds.
        if (const auto* held = field->GetLookupItems())
            EXPECT_EQ(held->size(), items.size()) << tag;
        // The IDs are part of the text, so two catalogues match when the rows were also numbered
        // and ordered alike, and not merely when they hold the same words.
        for (const MetadataLookupItem& item : items)
            rows.push_back(std::to_string(tag) + " " + std::to_string(item.itemId) + " " +
                           std::to_string(item.lookupListId) + " " + item.key + " " +
                           orquil::text::Utf16ToUtf8(item.value));
    }
    for (const CDBFileTypeRec& type : FileTypes(*gateway))
        rows.push_back("type " + std::to_string(type.FILE_TP_ID) + " " + orquil::text::Utf16ToUtf8(type.NAME) + " " +
                       orquil::text::Utf16ToUtf8(type.EXT_LIST));
    // Adds the joins in a fixed order of asset types; within each, the set sorts them by ID.
    for (const std::int64_t assetType :
         {gateway->GetImageTypeID(), gateway->GetMediaTypeID(), gateway->GetArchiveTypeID()})
        for (const std::int64_t type : FileTypesOfAssetType(*gateway, assetType))
            rows.push_back("join " + std::to_string(assetType) + " " + std::to_string(type));
    return rows;
}

TEST(DataManagerFirstOpenTest, ANewCataloguesRowsWrittenUnderOneHoldAreThoseWrittenOneByOne)
{
    // Loaded before either catalogue is opened, as both ways take their file types from the same
    // plug-ins.
    const DecoderPlugIns plugIns;
    const std::vector<std::string> held = FirstOpenRows(false);
    const std::vector<std::string> oneByOne = FirstOpenRows(true);
    // The fixed choices and a file type with its image-type item for each decoder format.
    EXPECT_GT(oneByOne.size(), 150u);
    // Compares whole lists, so a missing row, a different ID or a changed order makes the test
    // fail.
    EXPECT_EQ(held, oneByOne);
}

TEST_F(DataManagerCatalogTest, AFilesImageTypeIsItsDecodersFormatOnceTheCatalogueIsOpen)
{
    const DecoderPlugIns plugIns;
    ASSERT_TRUE(WriteTestJpeg(m_dir.path() / "volume" / "2024" / "c.jpg", 32, 24));
    CMetadataHandler* handler = m_manager->GetMetadataHandler();
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(handler->IsBuilt());

    // The format code comes from the plug-in manager, so the test does not fix a number that
    // belongs to the decoder.
    const std::uint32_t jpeg = ThePlugInManager().GetFormatIdForExtension(u"JPG");
    ASSERT_GT(jpeg, 1u);
    IImageTypeTable* table = m_manager->GetImageTypeTable();
    ASSERT_NE(table, nullptr);
    ImageTypeItem byKey;
    // The table finds an item by format code and by its own ID. Going from the code to the item
    // and back by ID has to end at the same value.
    ASSERT_TRUE(table->FindFileTypeItemByKey(jpeg, byKey));
    EXPECT_EQ(byKey.FormatCode(), jpeg);
    ImageTypeItem byId;
    ASSERT_TRUE(table->FindFileTypeItemByID(byKey.id, byId));
    EXPECT_EQ(byId.value, byKey.value);

    // The JPEG extension's file type is the decoder's, joined to the Image asset type.
    const std::int64_t jpegType = m_manager->LookupFileTypeID(u"JPG");
    ASSERT_NE(jpegType, 0);
    EXPECT_TRUE(FileTypesOfAssetType(*m_gateway, m_gateway->GetImageTypeID()).contains(jpegType));
    // A name made from the extension would mean that the lookup had added a type of its own,
    // having missed the decoder's.
    for (const CDBFileTypeRec& type : FileTypes(*m_gateway))
        if (type.FILE_TP_ID == jpegType)
            EXPECT_NE(type.NAME, u"JPG Files");

    // The file's "Image type" field names the format, and its catalogue row keeps the item.
    DirEntryRefCountPtr entry = m_manager->GetDirEntryFromPath(FileOf("c.jpg"), {});
    ASSERT_FALSE(entry.IsNull());
    ImageTypeItem item;
    // This load may go to the file. The read after it uses kReadRecordOnly, so it passes only if
    // the load left the image type in the record.
    ASSERT_TRUE(entry->GetAsset()->LoadImageType(kReadFileThenStore, &item));
    EXPECT_EQ(item.id, byKey.id);
    MetadataValue value;
    ASSERT_TRUE(entry->GetAsset()->GetMetadataValue(44, value, kReadRecordOnly));
    std::u16string text;
    EXPECT_TRUE(value.GetDisplayText(text));
    EXPECT_FALSE(text.empty());
    // The file has no row so far. Storing the rating makes one, and that row must contain the
    // image type found earlier along with the rating.
    ASSERT_TRUE(entry->GetAsset()->SetRating(2, kUpdateStore, true)) << "the file's first catalogue row";
    std::int64_t id = 0;
    bool found = false;
    ASSERT_TRUE(m_gateway->FindAssetID(m_folder.FOLDER_ID, u"c.jpg", id, found));
    ASSERT_TRUE(found);
    CDBAssetRec row;
    ASSERT_EQ(m_gateway->GetAssetRecord(id, row), 513);
    // The row holds the ID of the list item, the same one the table gives for the JPEG code.
    EXPECT_EQ(row.IMAGE_TYPE, byKey.id);
}
#endif

TEST_F(DataManagerCatalogTest, AnAssetOfANewFileTypeGetsItsRatingStored)
{
    WriteFile(m_dir.path() / "volume" / "2024" / "c.xyz", "c");
    DirEntryRefCountPtr entry = m_manager->GetDirEntryFromPath(FileOf("c.xyz"), {});
    ASSERT_FALSE(entry.IsNull());
    // The rating needs a row, and the row needs a file type for an extension that has none yet.
    // The single call has to make both.
    ASSERT_TRUE(entry->GetAsset()->SetRating(3, kUpdateStore, true));
    std::int64_t id = 0;
    bool found = false;
    ASSERT_TRUE(m_gateway->FindAssetID(m_folder.FOLDER_ID, u"c.xyz", id, found));
    ASSERT_TRUE(found);
    CDBAssetRec row;
    ASSERT_EQ(m_gateway->GetAssetRecord(id, row), 513);
    EXPECT_EQ(row.RATING, 3);
    EXPECT_EQ(row.FILE_TP_ID, m_gateway->FindFileTypeByExtension(u"XYZ"));
    // Needed beside the comparison before it: if no type had been made, both sides there could be
    // 0 and still be equal.
    EXPECT_GT(row.FILE_TP_ID, 0);
}

TEST_F(DataManagerCatalogTest, TheMetadataFieldsTakeTheCataloguesDefinitions)
{
    CMetadataHandler* handler = m_manager->GetMetadataHandler();
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(handler->IsBuilt());
    EXPECT_EQ(handler->GetFieldType(10), kFieldTypeDateTime) << "FTMODIFIED";
    EXPECT_EQ(handler->GetFieldType(8), kFieldTypeDouble) << "SIZE";
    EXPECT_EQ(handler->GetFieldType(9), kFieldTypeString) << "a derived text has no column";
    // A value other than 0 ties the field to one of the catalogue's own fields; searches use this
    // number as the field's ID.
    EXPECT_NE(handler->GetField(10)->GetExtra(), 0);

    // A folder row of a listing shows its modified date, read from the record as the list reads it.
    DirEntryRefCountPtr volume = m_manager->GetDirEntryFromPath(Volume(), {});
    ASSERT_FALSE(volume.IsNull());
    WIN32_FIND_DATAW found;
    ASSERT_TRUE(GetFileFindData(Volume() + u"/2024", found));
    // Makes the entry from the find data and its parent's entry, as a folder listing does, instead
    // of looking it up by path.
    DirEntryRefCountPtr folder = m_manager->GetDirEntryForFindRecord(found, volume);
    ASSERT_FALSE(folder.IsNull());
    MetadataValue value;
    // kReadRecordOnly keeps the read from fetching the date elsewhere, so it must already have
    // come with the find data.
    ASSERT_TRUE(folder->GetAsset()->GetMetadataValue(10, value, kReadRecordOnly));
    std::u16string text;
    EXPECT_TRUE(value.GetDisplayText(text));
    EXPECT_FALSE(text.empty());
}

TEST_F(DataManagerCatalogTest, EmbeddedCategoriesAndKeywordsReachTheCatalogue)
{
    // Starts from the callbacks now in force and adds those for the embedded trees, so the rest
    // stay as they were.
    DataManagerAppCallbacks table = GetDataManagerAppCallbacks();
    InstallEmbeddedTreeCallbacks(table);
    SetDataManagerAppCallbacks(&table);
    DirEntryRefCountPtr entry = m_manager->GetDirEntryFromAssetID(m_b);
    ASSERT_FALSE(entry.IsNull());
    CAssetMetadataEntry metadata(*entry->GetAsset(), m_manager);

    // Reads back what is assigned to b.jpg in two steps, first the IDs from the status list and
    // then the name of each. Names are gathered in a set, as their order does not matter.
    const auto names = [&](bool categories) {
        std::vector<MetadataIDEntry> list;
        if (categories)
            m_gateway->GetCategoryStatusList({m_b}, list);
        else
            m_gateway->GetKeywordStatusList({m_b}, list);
        std::set<std::u16string> out;
        for (const MetadataIDEntry& item : list) {
            if (categories) {
                CategoryRecord record;
                EXPECT_TRUE(m_gateway->GetCategoryInfo(item.id, record));
                out.insert(record.NAME);
            } else {
                KeywordRecord record;
                EXPECT_TRUE(m_gateway->GetKeywordInfo(item.id, record));
                out.insert(record.NAME);
            }
        }
        return out;
    };

    // Handed over for the entry, as the reader of a file does, through its data manager.
    HandOverEmbeddedCategories(entry, "<Categories><Category Assigned=\"1\">Events</Category></Categories>");
    HandOverEmbeddedKeywords(entry, {u"Sea"});
    // b.jpg had no category or keyword before, so these names can only come from the two calls
    // just made.
    EXPECT_EQ(names(true), (std::set<std::u16string>{u"Events"}));
    EXPECT_EQ(names(false), (std::set<std::u16string>{u"Sea"}));

    // The existing "Places|Harbour" is found again, the others are made.
    metadata.AssignCategories("<Categories><Category Assigned=\"0\">places<Category Assigned=\"1\">Harbour"
                              "</Category><Category Assigned=\"1\">Pier</Category></Category>"
                              "<Category Assigned=\"1\">Events</Category></Categories>");
    // The bar separates the levels of a path. Ann is assigned to the picture and the level above
    // it, People, is not.
    metadata.AssignKeywords({u"People|Ann", u"Sea"});
    // "places" is missing here because its Assigned value is 0; it serves as the way to its two
    // children. Events was assigned earlier and is named again, and it appears once.
    EXPECT_EQ(names(true), (std::set<std::u16string>{u"Harbour", u"Pier", u"Events"}));
    EXPECT_EQ(names(false), (std::set<std::u16string>{u"Ann", u"Sea"}));
    std::vector<MetadataIDEntry> harbour;
    ASSERT_TRUE(m_gateway->GetCategoryStatusList({m_a}, harbour));
    std::vector<MetadataIDEntry> both;
    ASSERT_TRUE(m_gateway->GetCategoryStatusList({m_b}, both));
    // Compares IDs, because the set of names would look the same if a second "Harbour" had been
    // made. Finding m_category also shows that "places" was matched with "Places" regardless of
    // case.
    bool sameHarbour = false;
    for (const MetadataIDEntry& item : both)
        sameHarbour = sameHarbour || item.id == m_category;
    EXPECT_TRUE(sameHarbour) << "the catalogue's own category, not a second one of that name";

    // A text the reader refuses leaves the assignments as they were.
    std::string laughs = "<!DOCTYPE Categories [<!ENTITY a \"ha\">";
    // Each entity names the one before it ten times. Five levels from b to f make 100,000 copies
    // of "ha", or 200,000 characters, if the text were expanded in full.
    for (char level = 'b'; level <= 'f'; ++level) {
        laughs += std::string("<!ENTITY ") + level + " \"";
        for (int i = 0; i < 10; ++i)
            laughs += std::string("&") + static_cast<char>(level - 1) + ";";
        laughs += "\">";
    }
    laughs += "]><Categories><Category Assigned=\"1\">&f;</Category></Categories>";
    metadata.AssignCategories(laughs);
    // The refused text contains a category of its own, so an unchanged set shows that nothing was
    // taken from it and nothing removed.
    EXPECT_EQ(names(true), (std::set<std::u16string>{u"Harbour", u"Pier", u"Events"}));
}

// The handler built ahead for a frame: its thread opens the catalogue as a thread the request
// services know, and the caller gets the one handler, bound as one built when first asked for.
std::atomic<std::thread::id> g_opener;
// Runs on the thread that opens the catalogue and notes which one that is. The variable is atomic
// because the test reads it from another thread. The return value tells whether ThreadLib knows
// the thread.
int RecordOpenerKnownToThreadLib()
{
    g_opener = std::this_thread::get_id();
    return ThreadLib::IsThreadValid(ThreadLib::GetCurrentThreadId());
}

TEST_F(DataManagerCatalogTest, AHandlerBuiltAheadOpensTheCatalogueOnItsThreadAndBindsTheSameFields)
{
    // Static, so the library is initialised once in the process even if the test is repeated.
    static const DWORD threads = ThreadLib::Initialize();
    (void)threads;
    const std::vector<METADATA_TAG> tags{8, 9, 10, 83, 486, 488};
    // Field type and catalogue field ID for each tag, taken from a handler built on request. The
    // handler built ahead is measured against these pairs.
    std::vector<std::pair<std::int32_t, std::int64_t>> expected;
    CMetadataHandler* asked = m_manager->GetMetadataHandler();
    ASSERT_NE(asked, nullptr);
    for (METADATA_TAG tag : tags)
        expected.emplace_back(asked->GetFieldType(tag), asked->GetField(tag)->GetExtra());

    // A fresh start whose catalogue nobody has opened yet.
    m_catalog.reset();
    m_catalog = std::make_unique<TestCatalogVolume>(m_dir.path());
    m_manager = &m_catalog->Manager();
    DataManagerAppCallbacks table{};
    // The table is otherwise empty, so this is the one callback set. It has to be installed before
    // the build starts, as the opening thread calls it.
    table.PrepareCatalogNotifications = &RecordOpenerKnownToThreadLib;
    SetDataManagerAppCallbacks(&table);
    g_opener = std::thread::id();

    m_manager->BuildMetadataHandlerAhead();
    // The second call comes while the first build may still be running, and must neither start
    // another one nor disturb it.
    m_manager->BuildMetadataHandlerAhead();
    // Waits for the opening without starting one here (the field ID never opens the catalogue).
    while (!m_manager->CatalogFailed() && m_manager->GetFieldSetFieldID(10) == 0)
        std::this_thread::yield();
    // The loop above ends on success and on failure alike, so the two have to be told apart before
    // going on.
    ASSERT_FALSE(m_manager->CatalogFailed());
    // The catalogue was opened elsewhere and not on the thread that runs the test.
    EXPECT_NE(g_opener.load(), std::this_thread::get_id());
    CMetadataHandler* handler = m_manager->GetMetadataHandler();
    ASSERT_NE(handler, nullptr);
    ASSERT_TRUE(handler->IsBuilt());
    for (std::size_t i = 0; i < tags.size(); ++i) {
        SCOPED_TRACE(tags[i]);
        EXPECT_EQ(handler->GetFieldType(tags[i]), expected[i].first);
        EXPECT_EQ(handler->GetField(tags[i])->GetExtra(), expected[i].second);
    }
    // Entry 2 of the expected pairs belongs to tag 10, the third in the list.
    EXPECT_EQ(m_manager->GetFieldSetFieldID(10), expected[2].second);

    // Already built: nothing more is started, and a manager that goes at once waits for its thread.
    m_manager->BuildMetadataHandlerAhead();
    m_catalog.reset();
    m_catalog = std::make_unique<TestCatalogVolume>(m_dir.path());
    // The manager is destroyed right after this call, most likely before the build is done. Its
    // end has to wait for the thread, which would otherwise go on working on a destroyed object.
    m_catalog->Manager().BuildMetadataHandlerAhead();
    m_catalog.reset();
}

// The field values an entry's record holds reach the catalogue when the record is saved: a search
// on the field finds the asset, a value taken away is no longer found, and the next start reads
// the values back from the catalogue.
TEST_F(DataManagerCatalogTest, FieldValuesOfASavedRecordReachTheCatalogue)
{
    CMetadataHandler* handler = m_manager->GetMetadataHandler();
    ASSERT_NE(handler, nullptr);
    // The IDs are filled in while the test runs, once the catalogue has given each text its item.
    struct Case {
        METADATA_TAG tag;
        std::vector<std::u16string> texts;
        std::map<std::u16string, std::int64_t> ids;
    };
    std::vector<Case> cases{{488, {u"sea", u"sand"}, {}}, {486, {u"Travel"}, {}}};
    // Searches the catalogue for assets that have the given item in the case's field. Both the
    // field ID and the item ID go into the phrase as decimal text, and the handler is captured by
    // reference so that the lambda follows it after Restart.
    const auto holding = [&](const Case& c, std::int64_t itemId) {
        CDBQueryPhraseRec phrase;
        phrase.Set(orquil::text::Utf8ToUtf16(std::to_string(handler->GetField(c.tag)->GetExtra())), 8,
                   orquil::text::Utf8ToUtf16(std::to_string(itemId)), nullptr, nullptr);
        std::vector<std::int64_t> assets;
        EXPECT_TRUE(m_gateway->QueryAssets({phrase}, assets));
        return assets;
    };
    // Gives the field exactly the texts passed in, so a text left out is one taken away. Each must
    // have its ID already, as at() throws for an unknown text.
    const auto store = [&](const Case& c, const std::vector<std::u16string>& texts) {
        MetadataValue::LookupItemList list;
        for (const std::u16string& text : texts)
            list.push_back({c.ids.at(text), 0, {}, text});
        DirEntryRefCountPtr entry = m_manager->GetDirEntryFromAssetID(m_a);
        ASSERT_FALSE(entry.IsNull());
        ASSERT_TRUE(entry->GetAsset()->SetMetadataValue(c.tag, MetadataValue(handler->GetField(c.tag), list),
                                                        kUpdateRecordOnly, 0, 0));
        // The value set just before is in the entry's record alone; this call brings it to the
        // catalogue.
        entry->GetAsset()->SaveRecord(false, false);
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.tag);
        ASSERT_NE(handler->GetField(c.tag), nullptr);
        ASSERT_NE(handler->GetField(c.tag)->GetExtra(), 0) << "a catalogue field";
        for (const std::u16string& text : c.texts) {
            MetadataLookupItem item;
            // Enters the text in the field's list and gives back its ID, which both storing and
            // searching need.
            ASSERT_TRUE(handler->AddLookupListItem(c.tag, text, &item));
            c.ids[text] = item.itemId;
        }
        store(c, c.texts);
        // Both "sea" and "sand" have to be found, so a field with several values must keep all of
        // them and not just the last.
        for (const std::u16string& text : c.texts)
            EXPECT_EQ(holding(c, c.ids[text]), std::vector<std::int64_t>{m_a}) << orquil::text::Utf16ToUtf8(text);
    }

    Restart();
    // The old handler went with its manager, and the lambdas above use this variable as well.
    handler = m_manager->GetMetadataHandler();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        DirEntryRefCountPtr entry = m_manager->GetDirEntryFromAssetID(m_a);
        ASSERT_FALSE(entry.IsNull());
        // The record takes the field's items from the catalogue.
        const std::int64_t fieldId = handler->GetField(c.tag)->GetExtra();
        // Reads the one field named by its catalogue ID; the record is examined afterwards without
        // another read.
        ASSERT_TRUE(entry->GetAsset()->LoadFromCatalog({fieldId}, 0));
        const AssetRecord record = entry->GetAsset()->GetRecord();
        // The record may have no field values at all, so the container is checked before it is
        // searched. Either gap ends as a null pointer and fails the next line.
        const AssetFieldValue* held = record.fieldValues.Get() ? record.fieldValues.Get()->Find(fieldId) : nullptr;
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->status, 1);
        // A value just read is no edit. If it were marked as changed, the next save would write it
        // again.
        EXPECT_FALSE(held->changed);
        // The content can be of several kinds; for a field with list items it must be the vector
        // of item IDs, and any other kind gives null here.
        const auto* ids = std::get_if<std::vector<std::int64_t>>(&held->content);
        ASSERT_NE(ids, nullptr);
        // Compared as sets, since the order in which the catalogue returns the items is not fixed
        // by this test.
        std::set<std::int64_t> expected;
        for (const auto& [text, id] : c.ids)
            expected.insert(id);
        EXPECT_EQ(std::set<std::int64_t>(ids->begin(), ids->end()), expected);
    }

    // A value taken away in a later edit goes from the catalogue; the others stay.
    store(cases[0], {u"sea"});
    // Storing "sea" alone must keep it findable and remove "sand", whose ID is still known but no
    // longer assigned.
    EXPECT_EQ(holding(cases[0], cases[0].ids.at(u"sea")), std::vector<std::int64_t>{m_a});
    EXPECT_TRUE(holding(cases[0], cases[0].ids.at(u"sand")).empty());
    // The save for the first field must not disturb the other field of the same asset.
    EXPECT_EQ(holding(cases[1], cases[1].ids.at(u"Travel")), std::vector<std::int64_t>{m_a});

    // Values known by their text only (as a file gives them) leave the catalogue's rows alone.
    DirEntryRefCountPtr entry = m_manager->GetDirEntryFromAssetID(m_a);
    ASSERT_FALSE(entry.IsNull());
    // An item ID of 0 means that the value is known as text and has no list item yet. "sea" has an
    // item in the catalogue but is given here without it, as "dunes" is.
    const MetadataValue::LookupItemList textOnly{{0, 0, {}, u"sea"}, {0, 0, {}, u"dunes"}};
    ASSERT_TRUE(entry->GetAsset()->SetMetadataValue(488, MetadataValue(handler->GetField(488), textOnly),
                                                    kUpdateRecordOnly, 0, 0));
    entry->GetAsset()->SaveRecord(false, false);
    // Had the save taken the missing IDs for an empty list, "sea" would have been removed and this
    // search would find nothing.
    EXPECT_EQ(holding(cases[0], cases[0].ids.at(u"sea")), std::vector<std::int64_t>{m_a});
}

} // namespace
} // namespace orquil::test
