// The remaining asset, thumbnail, date-information and tree-copy operations through the request
// manager on a real catalogue, and the orphan check as a job through the started request layer.

#include "catalog/interface/CDBAssetRec.h"
#include "catalog/interface/CDBEntityRecords.h"
#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDBAssetRequestRecords.h"
#include "catalog/requests/CNotification.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/ConnectionManager.h"
#include "catalog/tables/CDBAssetTable.h"
#include "platform/base/Text.h"
#include "RequestTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/catalog/CatalogRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <mutex>
#include <vector>

namespace {

// The structure is zeroed first, so the time of day stays at midnight and two calls with the same
// arguments give the same date. The by-day lookups below depend on that. Months count from 1, so
// Day(2024, 3, 9) is 9 March 2024.
CDBDate Day(int year, int month, int day)
{
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    return CDBDate(time);
}

// GoogleTest builds a new fixture object for each test, so each one starts with its own directory
// and an empty catalogue, and names or rows from one test cannot collide with another's. The
// manager is the exception: it is one global object shared by them all.
class LocalAssetDateOperationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The handle reaches the catalogue through the protocols object, which points at this
        // pool, so the pool is started before the first request. A fatal failure anywhere in this
        // method makes GoogleTest skip the test body.
        pool.Start(0, false);
        ASSERT_EQ(513, manager.CreateCatalog(&db));
        CDBFolderRootRec root;
        root.NAME = u"/media/photos";
        root.DISC_ID = u"D1";
        root.ROOT_TYPE = u"Local";
        ASSERT_EQ(513, manager.AddFolderRoot(&db, &root));
        // The empty path asks for the root's own folder. Its id is the parent of the folders that
        // the tests add.
        ASSERT_EQ(513, manager.GetFolderID(&db, root.FOLD_RT_ID, u"", &topFolder));
    }
    void TearDown() override { pool.Stop(); }

    std::int64_t AddFolder(std::int64_t parent, const std::u16string& name)
    {
        return orquil::test::AddCatalogFolder(&db, parent, name);
    }
    // Adds an asset with file type 2 and rating 4, values that later tests read back. It returns a
    // value, so it must use EXPECT: the ASSERT macros work only in functions returning void. After
    // a failed add the test therefore carries on with whatever id the record holds.
    std::int64_t AddAsset(std::int64_t folder, const std::u16string& name, const CDBDate* dated = nullptr)
    {
        CDBAssetRec asset;
        asset.FOLDER_ID = folder;
        asset.FILE_TP_ID = 2;
        asset.NAME = name;
        asset.RATING = 4;
        asset.SetBit(assetbits::RATING);
        // Without a date the ZELDATE bit stays clear. Only the date test passes one, to place
        // assets on chosen days.
        if (dated) {
            asset.ZELDATE = dated->ToFileTime();
            asset.SetBit(assetbits::ZELDATE);
        }
        EXPECT_EQ(513, manager.AddAsset(&db, &asset));
        return asset.ASSET_ID;
    }
    // Reads a row back by id without asking for extra fields. Several tests use the result as the
    // starting point of an edit: read, change one member, set its bit, then call EditAsset.
    CDBAssetRec ReadAsset(std::int64_t id)
    {
        CDBAssetRec record;
        std::uint32_t flags = 0;
        EXPECT_EQ(513, manager.GetAssetInfo(&db, id, &flags, nullptr, 0, &record));
        return record;
    }
    // A failed ASSERT here leaves only this helper, not the test that called it. The size of 160
    // by 120 is checked again when the thumbnails are read.
    void AddThumbnail(std::int64_t asset, std::int64_t definition, std::vector<std::uint8_t> bytes)
    {
        CDBThumbnailRec thumb;
        thumb.THM_DEF_ID = definition;
        thumb.ASSET_ID = asset;
        thumb.WIDTH = 160;
        thumb.HEIGHT = 120;
        thumb.THUMBNAIL = std::move(bytes);
        ASSERT_EQ(513, manager.AddThumbnail(&db, &thumb));
    }

    // The order of these members matters, because they are initialised from top to bottom: the
    // handle needs the directory's path and the protocols, and the protocols need the pool.
    // Destruction runs the other way, so the directory goes last.
    orquil::test::ScopedTempDir dir;
    ConnectionManager pool;
    CLocalProtocols protocols{&pool};
    CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
    CLocalDatabase db{orquil::text::Utf8ToUtf16(dir.path().string()), &protocols};
    std::int64_t topFolder = 0;
};

TEST_F(LocalAssetDateOperationsTest, ListedAssetsSplitIntoFoundAndMissing)
{
    const std::int64_t folder = AddFolder(topFolder, u"f");
    const std::int64_t a = AddAsset(folder, u"a.jpg");
    const std::int64_t b = AddAsset(folder, u"b.jpg");
    struct Case {
        std::vector<std::int64_t> asked;
        std::vector<std::int64_t> found;
        std::vector<std::int64_t> missing;
    };
    // Found ids keep the order in which they were asked, not the order of the rows: asking for b,
    // 9999, a gives b, a although a was added first. Asking for nothing is a success with two
    // empty lists, and so is asking only for unknown ids.
    const Case cases[] = {
        {{b, 9999, a}, {b, a}, {9999}},
        {{}, {}, {}},
        {{42, 43}, {}, {42, 43}},
    };
    for (const Case& c : cases) {
        CDBIDVector found;
        CDBIDVector missing;
        missing.Add(7); // emptied first
        ASSERT_EQ(513, manager.GetAssetInfo(&db, c.asked.data(), static_cast<int>(c.asked.size()), nullptr, 0, &found,
                                            &missing));
        EXPECT_EQ(c.found, found.Ids());
        EXPECT_EQ(c.missing, missing.Ids());
    }
    // The list of found ids is required. Passing null for it is refused with 1030 even though the
    // asset exists and the other list is given.
    CDBIDVector missing;
    EXPECT_EQ(1030, manager.GetAssetInfo(&db, &a, 1, nullptr, 0, nullptr, &missing));
}

TEST_F(LocalAssetDateOperationsTest, BasicRecordsCarryPathFlagsAndAnEmptyResultIsNull)
{
    const std::int64_t folder = AddFolder(topFolder, u"2024");
    const std::int64_t plain = AddAsset(folder, u"plain.jpg");
    const std::int64_t titled = AddAsset(folder, u"titled.jpg");
    CDBAssetRec caption = ReadAsset(titled);
    caption.CAPTION = u"Quay";
    caption.SetBit(assetbits::CAPTION);
    ASSERT_EQ(513, manager.EditAsset(&db, &caption));

    // The id in the middle belongs to no asset. It is left out rather than answered with a blank
    // record, so three ids give two records and the plain asset moves up to index 1.
    const std::int64_t asked[] = {titled, 5555, plain};
    const std::int64_t fields[] = {kFieldSetCaption};
    CDBAssetBasicRec* records = nullptr;
    int count = -1;
    ASSERT_EQ(513, manager.GetAssetBasicInfo(&db, asked, 3, fields, 1, &records, &count));
    ASSERT_EQ(2, count);
    EXPECT_EQ(u"titled.jpg", records[0].NAME);
    // The folder path is relative to the folder root and ends in a slash; the root's own path is
    // not part of it.
    EXPECT_EQ(u"2024/", records[0].FolderPath);
    // The caption was the one field asked for. The flag is 1 for the asset that has a caption and
    // 0 for the one without.
    EXPECT_EQ(1, records[0].FieldValueFlag);
    EXPECT_EQ(u"Quay", records[0].Text);
    EXPECT_EQ(plain, records[1].ASSET_ID);
    EXPECT_EQ(0, records[1].FieldValueFlag);
    EXPECT_EQ(0, records[1].CategoryFlag);
    // The manager allocates the array and the caller owns it, so it must be released with
    // delete[].
    delete[] records;

    // Nothing found: the caller's outputs become null and 0, so freeing them is safe.
    CDBAssetBasicRec sentinel;
    // Starting from a non-null pointer and a count of 9 shows that the call really writes its
    // outputs. Had they begun as null and 0, the checks would pass even if it wrote nothing.
    records = &sentinel;
    count = 9;
    const std::int64_t none[] = {777};
    ASSERT_EQ(513, manager.GetAssetBasicInfo(&db, none, 1, nullptr, 0, &records, &count));
    EXPECT_EQ(nullptr, records);
    EXPECT_EQ(0, count);
    // The asset asked for here exists, so the 1017 comes from the field id alone.
    const std::int64_t unknownField[] = {999999};
    EXPECT_EQ(1017, manager.GetAssetBasicInfo(&db, asked, 1, unknownField, 1, &records, &count));
}

TEST_F(LocalAssetDateOperationsTest, BrowseInfoListsTheAssetsFoundAndNothingAskedTouchesNothing)
{
    const std::int64_t folder = AddFolder(topFolder, u"2025");
    const std::int64_t first = AddAsset(folder, u"first.jpg");
    const std::int64_t second = AddAsset(folder, u"second.jpg");

    const std::int64_t asked[] = {second, 4242, first};
    CDBAssetBasicRec* records = nullptr;
    int count = -1;
    ASSERT_EQ(513, manager.GetBrowseInfo(&db, asked, 3, &records, &count));
    ASSERT_EQ(2, count);
    EXPECT_EQ(u"second.jpg", records[0].NAME);
    EXPECT_EQ(u"2025/", records[0].FolderPath);
    EXPECT_EQ(first, records[1].ASSET_ID);
    // This call takes no list of fields, so the flag stays 0.
    EXPECT_EQ(0, records[1].FieldValueFlag);
    delete[] records;

    // None of them catalogued: null and 0, so the caller never frees what it did not get.
    CDBAssetBasicRec sentinel;
    records = &sentinel;
    count = 5;
    const std::int64_t gone[] = {4242};
    ASSERT_EQ(513, manager.GetBrowseInfo(&db, gone, 1, &records, &count));
    EXPECT_EQ(nullptr, records);
    EXPECT_EQ(0, count);

    // Nothing asked: answered at once without a connection, outputs as they were.
    records = &sentinel;
    count = 5;
    EXPECT_EQ(513, manager.GetBrowseInfo(&db, nullptr, 0, &records, &count));
    EXPECT_EQ(&sentinel, records);
    EXPECT_EQ(5, count);
    // The null check applies once something is asked: a missing place for the records is refused
    // with 1030.
    EXPECT_EQ(1030, manager.GetBrowseInfo(&db, asked, 1, nullptr, &count));
}

TEST_F(LocalAssetDateOperationsTest, FieldsArePreparedFromTheCatalogueOrFromGivenMaps)
{
    CDBAssetRec prepared;
    // The two unsigned arguments select the form that prepares the fields from the catalogue. The
    // form further down takes an array of maps and its length.
    ASSERT_EQ(513, manager.InitFields(&db, &prepared, 0u, 0u));
    ASSERT_NE(nullptr, prepared.GetFieldValues());
    // This count is the baseline for the repeated call and for the copy. Only a lower bound of 50
    // is checked, so adding field definitions does not break the test.
    const int stored = prepared.GetFieldValues()->GetCount();
    EXPECT_GT(stored, 50);
    EXPECT_NE(nullptr, prepared.GetFieldValues()->Find(kFieldSetExifOrientation));
    EXPECT_EQ(nullptr, prepared.GetFieldValues()->Find(kFieldSetCaption)); // a column of the row itself
    // Asking again adds nothing twice.
    ASSERT_EQ(513, manager.InitFields(&db, &prepared, 0u, 0u));
    EXPECT_EQ(stored, prepared.GetFieldValues()->GetCount());

    CDBAssetRec copied;
    // The null entry is deliberate input: a record without field values gives a null map, and the
    // call has to skip it and still take the values from the others.
    CDBFieldValueRecMap* maps[] = {prepared.GetFieldValues(), nullptr};
    ASSERT_EQ(513, manager.InitFields(&db, &copied, maps, 2));
    ASSERT_NE(nullptr, copied.GetFieldValues());
    EXPECT_EQ(stored, copied.GetFieldValues()->GetCount());
    // Copied values are marked as modified. The pointer comparison that follows shows that the
    // copy has value objects of its own, so changing one record leaves the other as it was.
    EXPECT_TRUE(copied.GetFieldValues()->Find(kFieldSetExifOrientation)->IsModified());
    EXPECT_NE(prepared.GetFieldValues()->Find(kFieldSetExifOrientation),
              copied.GetFieldValues()->Find(kFieldSetExifOrientation));
    EXPECT_EQ(1030, manager.InitFields(&db, nullptr, 0u, 0u));
}

TEST_F(LocalAssetDateOperationsTest, CopiesKeepTheRowAndRefuseATakenName)
{
    const std::int64_t from = AddFolder(topFolder, u"from");
    const std::int64_t to = AddFolder(topFolder, u"to");
    const std::int64_t original = AddAsset(from, u"o.jpg");
    // Notes are added before copying so that the copies can be checked for more than the name:
    // both the notes and the rating of 4 must arrive in the new row.
    CDBAssetRec noted = ReadAsset(original);
    noted.NOTES = u"kept";
    noted.SetBit(assetbits::NOTES);
    ASSERT_EQ(513, manager.EditAsset(&db, &noted));

    struct Case {
        std::int64_t folder;
        const char16_t* name;
        int answer;
        std::u16string expectedName;
    };
    // The cases run in order and build on each other. A null name keeps the original's name, so
    // the first case puts o.jpg into the target folder, and the third is refused only because of
    // that. Reordering them changes the expected answers.
    const Case cases[] = {
        {to, nullptr, 513, u"o.jpg"},
        {to, u"second.jpg", 513, u"second.jpg"},
        {to, u"o.jpg", 1016, u""},   // the first copy holds the name
        {from, nullptr, 1016, u""},  // so does the original
        {424242, u"x.jpg", 1057, u""}, // no such folder
    };
    for (const Case& c : cases) {
        CDBAssetRec copy;
        EXPECT_EQ(c.answer, manager.CopyAsset(&db, original, c.folder, c.name, &copy)) << c.folder;
        // A refused copy has no new row to read, so only the answer is checked.
        if (c.answer != 513)
            continue;
        EXPECT_NE(original, copy.ASSET_ID);
        const CDBAssetRec read = ReadAsset(copy.ASSET_ID);
        EXPECT_EQ(c.expectedName, read.NAME);
        EXPECT_EQ(c.folder, read.FOLDER_ID);
        EXPECT_EQ(u"kept", read.NOTES);
        EXPECT_EQ(4, read.RATING);
    }
    CDBAssetRec copy;
    // A missing source answers 1017, while a missing target folder answered 1057 in the table
    // above, so a caller can tell the two apart.
    EXPECT_EQ(1017, manager.CopyAsset(&db, 31337, to, u"y.jpg", &copy));
    EXPECT_EQ(u"o.jpg", ReadAsset(original).NAME);
}

TEST_F(LocalAssetDateOperationsTest, ScanChecksTypeRewritesAndOfflineEdits)
{
    const std::int64_t folder = AddFolder(topFolder, u"s");
    const std::int64_t a = AddAsset(folder, u"a.jpg");
    const std::int64_t b = AddAsset(folder, u"b.jpg");

    // This record has neither a folder nor a name, the two values that the scan looks an asset up
    // by.
    CDBAssetRec nameless;
    CDBAssetRec unknown;
    unknown.FOLDER_ID = folder;
    unknown.NAME = u"new.jpg";
    CDBAssetRec known;
    known.FOLDER_ID = folder;
    known.NAME = u"a.jpg";
    // The request holds pointers, so the scan writes its results straight into the three records
    // above, and they must stay alive until the call returns.
    CDBScanInfoRequest request;
    request.Records = {&nameless, &unknown, &known};
    request.ThumbnailsOn = false;
    ASSERT_EQ(513, manager.GetScanInfo(&db, &request));
    EXPECT_EQ(kScanNoFolderOrName, nameless.ScanStatus);
    EXPECT_EQ(kScanNotCatalogued, unknown.ScanStatus);
    // The record went in with only a folder and a name; the scan filled in the id of the matching
    // asset.
    EXPECT_EQ(a, known.ASSET_ID);
    EXPECT_EQ(1030, manager.GetScanInfo(&db, nullptr));

    CDBFileTypeRec raw;
    raw.NAME = u"Raw";
    raw.EXT_LIST = u"RAW";
    ASSERT_EQ(513, manager.AddFileType(&db, &raw));
    // A new record with just the id and the two types is enough for this call. Asset a is read
    // afterwards to show that only the named row changed: it still has type 2.
    CDBAssetRec retyped;
    retyped.ASSET_ID = b;
    retyped.FILE_TP_ID = raw.FILE_TP_ID;
    retyped.IMAGE_TYPE = 0;
    ASSERT_EQ(513, manager.UpdateFileAndImageTypes(&db, &retyped));
    EXPECT_EQ(raw.FILE_TP_ID, ReadAsset(b).FILE_TP_ID);
    EXPECT_EQ(2, ReadAsset(a).FILE_TP_ID);
    retyped.ASSET_ID = 8888;
    EXPECT_EQ(1017, manager.UpdateFileAndImageTypes(&db, &retyped));

    // Sets the offline value on asset a alone. This is why a is the only id that option 0 can list
    // below.
    CDBAssetRec edited = ReadAsset(a);
    edited.ZELDBUPOFF = 1;
    edited.SetBit(assetbits::ZELDBUPOFF);
    ASSERT_EQ(513, manager.EditAsset(&db, &edited));
    struct Case {
        std::uint32_t option;
        std::vector<std::int64_t> among;
        std::vector<std::int64_t> listed;
    };
    // With option 0 and no ids to choose among, the edited asset a is listed. With option 1 and b
    // among the ids, b is listed although it was never edited offline. With option 0 and only b to
    // choose among, nothing is left, because b has no offline edit.
    const Case cases[] = {
        {0, {}, {a}},
        {1, {b}, {b}},
        {0, {b}, {}},
    };
    for (const Case& c : cases) {
        CDBIDVector list;
        CDBIDVector among;
        among.AddArray(c.among.data(), static_cast<int>(c.among.size()));
        std::int64_t first = -1;
        ASSERT_EQ(513, manager.GetOfflineEditList(&db, &list, c.option, &first, &among));
        std::vector<std::int64_t> listed;
        // For option 0 each id is kept, so an unexpected one fails the comparison. For other
        // options only a and b are compared and further ids are ignored.
        for (std::int64_t id : list.Ids())
            if (id == a || id == b || c.option == 0)
                listed.push_back(id);
        EXPECT_EQ(c.listed, listed) << c.option;
        // The first id is also returned separately, and is 0 when the list is empty. It starts at
        // -1, so a call that did not write it would fail here.
        EXPECT_EQ(list.GetCount() ? list.GetAt(0) : 0, first);
    }
}

TEST_F(LocalAssetDateOperationsTest, ThumbnailsAreReadInBatchesByPathAndClearedByFolder)
{
    const std::int64_t folder = AddFolder(topFolder, u"t");
    const std::int64_t empty = AddFolder(topFolder, u"e");
    const std::int64_t a = AddAsset(folder, u"a.jpg");
    const std::int64_t b = AddAsset(folder, u"b.jpg");
    const std::int64_t bare = AddAsset(folder, u"c.jpg");
    // Definition 1 holds 4 bytes for a and 2 for b, definition 2 holds 3 bytes for b, and the
    // third asset has no thumbnail. The sizes and lookups below all follow from this layout.
    AddThumbnail(a, 1, {1, 2, 3, 4});
    AddThumbnail(b, 1, {5, 6});
    AddThumbnail(b, 2, {7, 8, 9});

    CDBThumbnailRec byId;
    ASSERT_EQ(513, manager.GetThumbnailInfo(&db, 1, a, nullptr, &byId));
    EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3, 4}), byId.THUMBNAIL);
    EXPECT_EQ(160, byId.WIDTH);
    CDBThumbnailRec byPath;
    // An asset id of 0 with a path finds the asset by the path instead: the root's path, then
    // folder t, then the name. The test creates no such file, so the catalogue rows alone are
    // enough.
    ASSERT_EQ(513, manager.GetThumbnailInfo(&db, 2, 0, u"/media/photos/t/b.jpg", &byPath));
    EXPECT_EQ(b, byPath.ASSET_ID);
    EXPECT_EQ((std::vector<std::uint8_t>{7, 8, 9}), byPath.THUMBNAIL);
    // Both ways of finding nothing give the same answer: a path that matches no asset, and an
    // asset that has no thumbnail.
    EXPECT_EQ(1017, manager.GetThumbnailInfo(&db, 1, 0, u"/media/photos/t/none.jpg", &byPath));
    EXPECT_EQ(1017, manager.GetThumbnailInfo(&db, 1, bare, nullptr, &byPath));

    struct SizeCase {
        std::vector<std::int64_t> definitions;
        double bytes;
    };
    // An empty list of definitions means all of them: 4 + 2 + 3 = 9 bytes. Definition 1 alone
    // gives 4 + 2 = 6, definition 2 gives 3, and an unused definition gives 0 rather than an
    // error.
    for (const SizeCase& c : {SizeCase{{}, 9}, SizeCase{{1}, 6}, SizeCase{{2}, 3}, SizeCase{{5}, 0}}) {
        double size = -1;
        ASSERT_EQ(513, manager.GetTotalThumbnailSize(&db, c.definitions.data(), static_cast<int>(c.definitions.size()),
                                                     &size));
        EXPECT_EQ(c.bytes, size);
    }

    // Each entry is filled by its own asset id and stays in its place, whatever order the rows are
    // read in. The batch succeeds as a whole even when one of its assets has no thumbnail.
    CDBThumbnailRec batch[3];
    batch[0].ASSET_ID = b;
    batch[1].ASSET_ID = bare;
    // A leftover id is planted here to show that the call resets it to 0 for an asset without a
    // thumbnail. A caller can therefore reuse records and test the id.
    batch[1].THUMB_ID = 99;
    batch[2].ASSET_ID = a;
    ASSERT_EQ(513, manager.GetThumbnailBatch(&db, 1, batch, 3));
    EXPECT_EQ((std::vector<std::uint8_t>{5, 6}), batch[0].THUMBNAIL);
    EXPECT_EQ(0, batch[1].THUMB_ID);
    EXPECT_TRUE(batch[1].THUMBNAIL.empty());
    EXPECT_EQ((std::vector<std::uint8_t>{1, 2, 3, 4}), batch[2].THUMBNAIL);

    // The record serves as both key and result: definition and asset go in, width and height come
    // back. The image bytes are not loaded.
    CDBThumbnailRec sizes;
    sizes.THM_DEF_ID = 2;
    sizes.ASSET_ID = b;
    ASSERT_EQ(513, manager.GetThumbnailSizes(&db, &sizes));
    EXPECT_EQ(120, sizes.HEIGHT);
    EXPECT_TRUE(sizes.THUMBNAIL.empty());
    sizes.ASSET_ID = bare;
    EXPECT_EQ(1017, manager.GetThumbnailSizes(&db, &sizes));

    struct ExistCase {
        std::int64_t folder;
        std::uint32_t definition;
        std::int32_t exists;
    };
    // Definition 0 stands for any definition, so the folder with thumbnails answers 1 for 0 and
    // for 2, but 0 for the unused 3. A folder without assets answers 0.
    for (const ExistCase& c : {ExistCase{folder, 0, 1}, ExistCase{folder, 2, 1}, ExistCase{folder, 3, 0},
                               ExistCase{empty, 0, 0}}) {
        std::int32_t exists = -1;
        ASSERT_EQ(513, manager.DoAnyThumbnailsExistInFolder(&db, c.folder, &exists, c.definition));
        EXPECT_EQ(c.exists, exists) << c.folder << " " << c.definition;
    }

    ASSERT_EQ(513, manager.DeleteThumbnailsInFolder(&db, folder, 2));
    std::int32_t exists = -1;
    ASSERT_EQ(513, manager.DoAnyThumbnailsExistInFolder(&db, folder, &exists, 2));
    EXPECT_EQ(0, exists);
    // Definition 0 again covers every definition, so this removes what the first delete left. An
    // unknown folder is an error, as the last line of the test shows.
    ASSERT_EQ(513, manager.DeleteThumbnailsInFolder(&db, folder, 0));
    ASSERT_EQ(513, manager.DoAnyThumbnailsExistInFolder(&db, folder, &exists, 0));
    EXPECT_EQ(0, exists);
    EXPECT_EQ(1017, manager.DeleteThumbnailsInFolder(&db, 123456, 0));
}

TEST_F(LocalAssetDateOperationsTest, DateInformationIsOneRowPerDay)
{
    const std::int64_t folder = AddFolder(topFolder, u"d");
    const CDBDate march = Day(2024, 3, 9);
    // Two assets share 9 March, one falls on 10 March, and none is dated 1 May. The asset lists
    // and the calendar picture below depend on this.
    const std::int64_t first = AddAsset(folder, u"1.jpg", &march);
    const std::int64_t second = AddAsset(folder, u"2.jpg", &march);
    const CDBDate other = Day(2024, 3, 10);
    AddAsset(folder, u"3.jpg", &other);

    // No rows yet: the caller's outputs become null and 0.
    CDBDateInfoRec sentinel;
    CDBDateInfoRec* list = &sentinel;
    int count = 5;
    ASSERT_EQ(513, manager.GetDateInfoList(&db, nullptr, &list, &count));
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(0, count);

    // The later day is added first, so the lists below can come out in date order only if the call
    // sorts them.
    CDBDateInfoRec late;
    late.DATE = Day(2024, 5, 1);
    late.DESC = u"May";
    ASSERT_EQ(513, manager.AddDateInfo(&db, &late));
    CDBDateInfoRec early;
    early.DATE = march;
    early.DESC = u"Harbour day";
    early.ASSET_ID = second;
    ASSERT_EQ(513, manager.AddDateInfo(&db, &early));
    EXPECT_NE(0, early.DATEINFOID);
    // The twin has the same date as the row just added, and a day can have only one row, so it is
    // refused with 1016. A record without a date is refused earlier, as a bad argument, with 1030.
    CDBDateInfoRec twin = early;
    EXPECT_EQ(1016, manager.AddDateInfo(&db, &twin));
    CDBDateInfoRec undated;
    EXPECT_EQ(1030, manager.AddDateInfo(&db, &undated));

    struct RangeCase {
        CDBDate from;
        CDBDate to;
        std::vector<std::u16string> texts;
    };
    // An empty date leaves that end of the range open, and both ends are inclusive: 9 March to 9
    // March still finds that day's row. A range from 1 April with no end finds only May.
    const RangeCase ranges[] = {
        {CDBDate(), CDBDate(), {u"Harbour day", u"May"}},
        {Day(2024, 3, 9), Day(2024, 3, 9), {u"Harbour day"}},
        {Day(2024, 4, 1), CDBDate(), {u"May"}},
        {Day(2023, 1, 1), Day(2023, 12, 31), {}},
    };
    for (const RangeCase& c : ranges) {
        CDBDateRangeRec range;
        range.Start = c.from;
        range.End = c.to;
        // The list pointer is overwritten on each pass, after the previous array has been freed.
        // For the range without rows the loop does not run, and delete[] on a null pointer does
        // nothing.
        ASSERT_EQ(513, manager.GetDateInfoList(&db, &range, &list, &count));
        std::vector<std::u16string> texts;
        for (int i = 0; i < count; ++i)
            texts.push_back(list[i].DESC);
        delete[] list;
        EXPECT_EQ(c.texts, texts);
    }
    ASSERT_EQ(513, manager.GetDateInfoListByDate(&db, Day(2024, 5, 1), &list, &count));
    ASSERT_EQ(1, count);
    EXPECT_EQ(late.DATEINFOID, list[0].DATEINFOID);
    delete[] list;

    // Reads bring the day's assets.
    CDBDateInfoRec read;
    CDBIDVector assets;
    ASSERT_EQ(513, manager.GetDateInfoByDate(&db, march, &read, &assets));
    EXPECT_EQ(u"Harbour day", read.DESC);
    EXPECT_EQ(second, read.ASSET_ID);
    // The assets are found by their own dates, not through the row: the row names only the second
    // asset, yet both assets of that day come back.
    EXPECT_EQ((std::vector<std::int64_t>{first, second}), assets.Ids());
    ASSERT_EQ(513, manager.GetDateInfoByID(&db, late.DATEINFOID, &read, &assets));
    EXPECT_EQ(u"May", read.DESC);
    // The vector still held two ids from the read before, so a count of 0 shows that it is emptied
    // first.
    EXPECT_EQ(0, assets.GetCount());
    EXPECT_EQ(1017, manager.GetDateInfoByDate(&db, Day(2020, 1, 1), &read, &assets));

    // Edits check the stamp and keep one row per day.
    CDBDateInfoRec stale = early;
    early.DESC = u"Quay";
    ASSERT_EQ(513, manager.EditDateInfo(&db, &early));
    stale.DESC = u"lost";
    stale.TS = CDBTimestamp();
    EXPECT_EQ(1031, manager.EditDateInfo(&db, &stale));
    // This record is not stale; it fails because 9 March already has a row, so moving the May row
    // there would give that day two.
    CDBDateInfoRec moved = late;
    moved.DATE = march;
    EXPECT_EQ(1016, manager.EditDateInfo(&db, &moved));

    // By day: replaced when the day has a row, added when not.
    CDBDateInfoRec byDay;
    // The record carries neither a date nor an id. The day comes from the argument, and the id of
    // the replaced row is written back into the record.
    byDay.DESC = u"Market";
    ASSERT_EQ(513, manager.UpdateDateInfoByDate(&db, &byDay, march));
    EXPECT_EQ(early.DATEINFOID, byDay.DATEINFOID);
    // One batch covers both outcomes: 10 March has no row and gets a new one, while 1 May has one
    // and keeps its id under the new text.
    CDBDateInfoRec batch[2];
    batch[0].DATE = other;
    batch[0].DESC = u"Rain";
    batch[1].DATE = Day(2024, 5, 1);
    batch[1].DESC = u"Spring";
    ASSERT_EQ(513, manager.UpdateDateInfoRecs(&db, batch, 2));
    EXPECT_EQ(late.DATEINFOID, batch[1].DATEINFOID);
    ASSERT_EQ(513, manager.GetDateInfoList(&db, nullptr, &list, &count));
    std::vector<std::u16string> texts;
    for (int i = 0; i < count; ++i)
        texts.push_back(list[i].DESC);
    delete[] list;
    // There are three rows in date order: 9 March, 10 March and 1 May. Each replaced text is gone,
    // which shows that no day gained a second row.
    EXPECT_EQ((std::vector<std::u16string>{u"Market", u"Rain", u"Spring"}), texts);

    // The calendar picture: kept when it is one of the day's assets, else the day's first.
    struct CalendarCase {
        std::int64_t chosen;
        std::int64_t shown;
    };
    for (const CalendarCase& c : {CalendarCase{second, second}, CalendarCase{0, first}, CalendarCase{9999, first}}) {
        CDBDateInfoRec calendar;
        calendar.DATE = march;
        calendar.ASSET_ID = c.chosen;
        ASSERT_EQ(513, manager.FillCalendarThumbnail(&db, &calendar, &assets));
        EXPECT_EQ(c.shown, calendar.ASSET_ID);
        EXPECT_EQ(2, assets.GetCount());
    }

    ASSERT_EQ(513, manager.DeleteDateInfoByDate(&db, other));
    EXPECT_EQ(513, manager.DeleteDateInfoByDate(&db, other)); // nothing left that day
    // Deleting by id answers 1017 once the row is gone, while deleting by day succeeds even when
    // that day has no row.
    ASSERT_EQ(513, manager.DeleteDateInfo(&db, late.DATEINFOID));
    EXPECT_EQ(1017, manager.DeleteDateInfo(&db, late.DATEINFOID));
    ASSERT_EQ(513, manager.GetDateInfoList(&db, nullptr, &list, &count));
    EXPECT_EQ(1, count);
    delete[] list;
}

TEST_F(LocalAssetDateOperationsTest, TreeCopiesBringSubtreesAndJoins)
{
    const std::int64_t folder = AddFolder(topFolder, u"c");
    const std::int64_t a = AddAsset(folder, u"a.jpg");
    const std::int64_t b = AddAsset(folder, u"b.jpg");

    // The source tree is Places with Europe and Archive below it, and Lisbon below Europe. Both
    // assets belong to Lisbon, so a correct copy has to reach one level down and bring the joins
    // as well.
    CDBCategoryRootRec root;
    root.NAME = u"Places";
    std::int64_t top = 0;
    ASSERT_EQ(513, manager.AddCategoryRoot(&db, &root, &top, 0));
    CDBCategoryRec europe;
    europe.NAME = u"Europe";
    ASSERT_EQ(513, manager.AddCategory(&db, top, 0, &europe));
    CDBCategoryRec lisbon;
    lisbon.NAME = u"Lisbon";
    ASSERT_EQ(513, manager.AddCategory(&db, europe.CAT_ID, 0, &lisbon));
    CDBIDVector into;
    into.Add(lisbon.CAT_ID);
    const std::int64_t both[] = {a, b};
    ASSERT_EQ(513, manager.AddAssetsToCategory(&db, both, 2, &into));
    CDBCategoryRec archive;
    archive.NAME = u"Archive";
    ASSERT_EQ(513, manager.AddCategory(&db, top, 0, &archive));

    std::int64_t copyId = 0;
    ASSERT_EQ(513, manager.CopyCategoryTree(&db, europe.CAT_ID, archive.CAT_ID, &copyId));
    CDBCategoryTree copied;
    // The tree read for an id holds what lies below it, not the node itself. Reading the copied
    // Europe therefore gives one entry, the new Lisbon, with an id of its own.
    ASSERT_EQ(513, manager.GetCategoryTree(&db, copyId, 0, &copied));
    ASSERT_EQ(1, copied.GetCount());
    EXPECT_EQ(u"Lisbon", copied.GetAt(0)->NAME);
    EXPECT_NE(lisbon.CAT_ID, copied.GetAt(0)->CAT_ID);
    CDBIDVector joined;
    ASSERT_EQ(513, manager.GetCategoryAssetJoinList(&db, copied.GetAt(0)->CAT_ID, 0, &joined));
    EXPECT_EQ(2, joined.GetCount());
    CDBIDVector original;
    ASSERT_EQ(513, manager.GetCategoryAssetJoinList(&db, lisbon.CAT_ID, 0, &original));
    EXPECT_EQ(2, original.GetCount()); // the originals keep theirs
    // A second copy under the same parent meets the first one's name.
    EXPECT_EQ(1016, manager.CopyCategoryTree(&db, europe.CAT_ID, archive.CAT_ID, &copyId));
    // A copy into its own subtree ends: the subtree is taken before anything is added.
    ASSERT_EQ(513, manager.CopyCategoryTree(&db, europe.CAT_ID, lisbon.CAT_ID, &copyId));
    EXPECT_EQ(1017, manager.CopyCategoryTree(&db, 987654, top, &copyId));

    // A parent of 0 puts a keyword at the top level. Animals is copied below Pets, since a copy at
    // the top level would meet the original's name.
    CDBKeywordRec animals;
    animals.NAME = u"Animals";
    ASSERT_EQ(513, manager.AddKeyword(&db, 0, &animals));
    CDBKeywordRec cats;
    cats.NAME = u"Cats";
    ASSERT_EQ(513, manager.AddKeyword(&db, animals.KW_ID, &cats));
    ASSERT_EQ(513, manager.AddAssetsToKeywords(&db, &a, 1, &cats, 1));
    CDBKeywordRec pets;
    pets.NAME = u"Pets";
    ASSERT_EQ(513, manager.AddKeyword(&db, 0, &pets));
    std::int64_t keywordCopy = 0;
    ASSERT_EQ(513, manager.CopyKeywordTree(&db, animals.KW_ID, pets.KW_ID, &keywordCopy));
    CDBKeywordTree keywords;
    ASSERT_EQ(513, manager.GetKeywordTree(&db, keywordCopy, 0, &keywords));
    ASSERT_EQ(1, keywords.GetCount());
    EXPECT_EQ(u"Cats", keywords.GetAt(0)->NAME);
    CDBStatusMap statuses;
    ASSERT_EQ(513, manager.GetKeywordStatusList(&db, &a, 1, &statuses));
    // The asset was only ever added to the original Cats. A status for the copied keyword
    // therefore shows that the copy took the join along.
    EXPECT_EQ(2, statuses[keywords.GetAt(0)->KW_ID]);
    // A root-level copy meets the original's name.
    EXPECT_EQ(1016, manager.CopyKeywordTree(&db, animals.KW_ID, 0, &keywordCopy));
}

// ---------------------------------------------------------------- the orphan check job

struct OrphanLog {
    std::mutex lock;
    std::vector<std::pair<int, int>> passes; // code, done
    std::vector<CDBOrphanAssetCheckRec> orphans;
    bool cancel = false;
    // A promise can be fulfilled only once, and a second set_value throws. This relies on no
    // further pass coming after one that was final or cancelled.
    std::promise<void> finished;
    // Being static, it matches a plain function pointer and finds its log through the context. The
    // lock is held until it returns, even after the promise is set, so a test that wakes up and
    // takes the lock waits for the call to finish with the log.
    static int Record(void* context, const CDBJobStatus& status, void* data, std::int64_t count, int done)
    {
        auto& self = *static_cast<OrphanLog*>(context);
        std::lock_guard guard(self.lock);
        self.passes.emplace_back(status.Code, done);
        auto* records = static_cast<CDBOrphanAssetCheckRec*>(data);
        // The records are copied out before the array is freed. A pass without data needs no
        // special case: the loop does not run and deleting null is harmless.
        for (std::int64_t i = 0; i < count; ++i)
            self.orphans.push_back(records[i]);
        delete[] records; // the array belongs to the call-back
        if (done || self.cancel)
            self.finished.set_value();
        // Answering 1 tells the job to stop, 0 lets it go on.
        return self.cancel ? 1 : 0;
    }
};

// Runs the check through the started request layer and with real files, since the result depends
// on what is on disk. One temporary directory holds the catalogue and the other holds the files.
class OrphanCheckJobTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(1, InitDatabaseRequestManager(&handlers));
        // Only kept/here.jpg is created on disk, while four assets are catalogued below. So
        // kept/lost.jpg is missing from a folder that exists, and both assets in the other folder
        // are missing together with their folder.
        std::filesystem::create_directories(files.path() / "kept");
        std::ofstream(files.path() / "kept" / "here.jpg") << "x";
        CLocalDatabase db(folder);
        ASSERT_EQ(513, manager.CreateCatalog(&db));
        CDBFolderRootRec root;
        root.NAME = orquil::text::Utf8ToUtf16(files.path().string());
        root.DISC_ID = u"D2";
        root.ROOT_TYPE = u"Local";
        ASSERT_EQ(513, manager.AddFolderRoot(&db, &root));
        std::int64_t top = 0;
        ASSERT_EQ(513, manager.GetFolderID(&db, root.FOLD_RT_ID, u"", &top));
        for (const char16_t* name : {u"kept", u"gone"}) {
            CDBFolderRec child;
            child.PRNT_ID = top;
            child.NAME = name;
            ASSERT_EQ(513, manager.AddFolder(&db, &child));
            for (const char16_t* file : {u"here.jpg", u"lost.jpg"}) {
                CDBAssetRec asset;
                asset.FOLDER_ID = child.FOLDER_ID;
                asset.FILE_TP_ID = 2;
                asset.NAME = file;
                ASSERT_EQ(513, manager.AddAsset(&db, &asset));
                // Keyed by folder and file name, so the test cases can name assets readably and
                // look up the ids later.
                ids[std::u16string(name) + u"/" + file] = asset.ASSET_ID;
            }
        }
    }
    // This runs before the members are destroyed, so the request layer is stopped while the
    // temporary directories still exist.
    void TearDown() override
    {
        StopDatabaseRequests();
        ShutdownDatabaseRequests();
    }

    // The directory must be declared before the folder string, which is initialised from its path.
    orquil::test::ScopedTempDir dir;
    orquil::test::ScopedTempDir files;
    std::u16string folder = orquil::text::Utf8ToUtf16(dir.path().string());
    CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
    CNotificationHandlers handlers;
    std::map<std::u16string, std::int64_t> ids;
};

TEST_F(OrphanCheckJobTest, MissingFilesReachTheCallbackAsAnArrayThenTheFinalResult)
{
    struct Case {
        std::vector<std::u16string> asked; // empty: every asset
        std::vector<std::pair<std::u16string, int>> orphans; // asset, folder missing
    };
    // An empty list checks all four assets and finds the three that are missing. A list limits the
    // check to its own assets: of kept/here.jpg and gone/lost.jpg only the second is an orphan.
    // The number is 1 when the folder is missing too and 0 when only the file is.
    const Case cases[] = {
        {{}, {{u"kept/lost.jpg", 0}, {u"gone/here.jpg", 1}, {u"gone/lost.jpg", 1}}},
        {{u"kept/here.jpg", u"gone/lost.jpg"}, {{u"gone/lost.jpg", 1}}},
        {{u"kept/here.jpg"}, {}},
    };
    CLocalDatabase db(folder);
    for (const Case& c : cases) {
        // Each job holds the catalogue alone until its work ends, and has let it go when it reports "done".
        ASSERT_EQ(513, manager.TouchPooledConnection(&db));
        std::vector<std::int64_t> asked;
        for (const auto& name : c.asked)
            asked.push_back(ids.at(name));
        OrphanLog log;
        auto done = log.finished.get_future();
        // The handle is created for the job and the test keeps no pointer to it, so it passes out
        // of the test's hands here. The log stays with the test, which waits for the final pass
        // before leaving the loop body.
        ASSERT_EQ(513, manager.GetOrphanAssetCheckRecMapAsync(new CLocalDatabase(folder), &OrphanLog::Record, &log,
                                                              asked.data(), static_cast<int>(asked.size())));
        done.wait();
        // The final pass may still be inside the call-back when the wait ends. Taking the lock
        // makes sure it has finished with the log before anything is read.
        std::lock_guard guard(log.lock);
        ASSERT_FALSE(log.passes.empty());
        // The last pass must carry both the success code and the done mark. The passes before it
        // may be of any number.
        EXPECT_EQ(std::make_pair(513, 1), log.passes.back());
        std::vector<std::pair<std::int64_t, int>> expected;
        for (const auto& [name, folderMissing] : c.orphans)
            expected.emplace_back(ids.at(name), folderMissing);
        std::vector<std::pair<std::int64_t, int>> got;
        for (const CDBOrphanAssetCheckRec& orphan : log.orphans)
            got.emplace_back(orphan.ASSET_ID, orphan.FolderMissing);
        // The order in which orphans arrive is not part of the contract, so both lists are sorted
        // before they are compared.
        std::sort(expected.begin(), expected.end());
        std::sort(got.begin(), got.end());
        EXPECT_EQ(expected, got);
        // The reported path has to be a full one that can be checked on disk directly, and nothing
        // may exist there.
        for (const CDBOrphanAssetCheckRec& orphan : log.orphans)
            EXPECT_FALSE(std::filesystem::exists(orquil::text::Utf16ToUtf8(orphan.Path)));
    }
    // The job's own session has ended and the handle never held its token.
    EXPECT_EQ(513, manager.TouchPooledConnection(&db));
}

TEST_F(OrphanCheckJobTest, ACallbackAnsweringOneCancelsAndNoCallbackFreesTheResults)
{
    OrphanLog log;
    // Set before the job starts, so no lock is needed yet. The first call of the call-back then
    // fulfils the promise and answers 1.
    log.cancel = true;
    auto done = log.finished.get_future();
    ASSERT_EQ(513, manager.GetOrphanAssetCheckRecMapAsync(new CLocalDatabase(folder), &OrphanLog::Record, &log,
                                                          nullptr, 0));
    done.wait();
    CLocalDatabase db(folder);
    // A cancelled job sends no final pass, so the end of its work cannot be awaited through the
    // promise. The test instead retries until the catalogue can be opened again.
    ASSERT_TRUE(requesttest::Eventually([&] { return manager.TouchPooledConnection(&db) == 513; }));
    {
        std::lock_guard guard(log.lock);
        // One pass only: after the answer 1 the call-back is not called again, not even with a
        // final result.
        EXPECT_EQ(1u, log.passes.size());
    }
    // Without a call-back every batch is freed as it arrives (the sanitizer build watches this).
    ASSERT_EQ(513, manager.GetOrphanAssetCheckRecMapAsync(new CLocalDatabase(folder), nullptr, nullptr, nullptr, 0));
    EXPECT_TRUE(requesttest::Eventually([&] { return manager.TouchPooledConnection(&db) == 513; }));
}

} // namespace
