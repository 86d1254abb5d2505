// The content operations through the request manager on a real catalogue: assets, folders and
// roots, categories, keywords, stored thumbnails, lookup lists and queries added, read, edited and
// deleted, with the result arrays' empty and failing cases.

#include "catalog/interface/CDBAssetRec.h"
#include "catalog/interface/CDBEntityRecords.h"
#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDBJobRecords.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CNotification.h"
#include "catalog/requests/ConnectionManager.h"
#include "platform/base/Text.h"
#include "RequestTestSupport.h"
#include "tests/support/TestSupport.h"

#include "catalog/tables/CDBSearch.h"
#include "tests/catalog/CatalogRows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Gives every test a new catalogue holding one folder root, and helpers that put folders and
// assets below it. SetUp starts the pool, creates the catalogue, adds the root and looks up the
// root's top folder, and the tests hang their own rows under that folder. Calls go through the
// process-wide manager with the handle db, which leads to this fixture's protocols and pool.
// Because nothing is carried over between tests, they can rely on exact counts and on the rows a
// new catalogue starts with.
class LocalContentOperationsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pool.Start(0, false);
        ASSERT_EQ(513, manager.CreateCatalog(&db));
        CDBFolderRootRec root;
        root.NAME = u"/media/photos";
        root.DISC_ID = u"D1";
        root.ROOT_TYPE = u"Local";
        ASSERT_EQ(513, manager.AddFolderRoot(&db, &root));
        rootId = root.FOLD_RT_ID;
        // The empty path resolves to the folder at the top of the root. A root and its top folder
        // have separate identifiers: rootId goes to calls on roots, topFolder serves as a parent
        // folder.
        ASSERT_EQ(513, manager.GetFolderID(&db, rootId, u"", &topFolder));
        ASSERT_NE(0, topFolder);
    }
    void TearDown() override { pool.Stop(); }

    std::int64_t AddFolder(std::int64_t parent, const std::u16string& name)
    {
        return orquil::test::AddCatalogFolder(&db, parent, name);
    }
    // Adds a file of type 2; type 1 is the one carried by assets that stand for folders. A failure
    // is recorded with EXPECT, since ASSERT cannot be used in a function that returns a value.
    std::int64_t AddAsset(std::int64_t folder, const std::u16string& name, std::int32_t rating = 0)
    {
        CDBAssetRec asset;
        asset.FOLDER_ID = folder;
        asset.FILE_TP_ID = 2;
        asset.NAME = name;
        asset.RATING = rating;
        // The bit marks RATING as a field to be written, so it is set even when the rating is 0.
        asset.SetBit(assetbits::RATING);
        EXPECT_EQ(513, manager.AddAsset(&db, &asset));
        return asset.ASSET_ID;
    }
    // Asks for no extra field values, hence the null and 0. If the read fails, the failure is
    // recorded and the caller gets the blank record.
    CDBAssetRec ReadAsset(std::int64_t id)
    {
        CDBAssetRec record;
        std::uint32_t flags = 0;
        EXPECT_EQ(513, manager.GetAssetInfo(&db, id, &flags, nullptr, 0, &record));
        return record;
    }
    // Returns the names of the direct children in the order the catalogue lists them. With count
    // at -1, a failed call gives an empty vector instead of a walk through a null array.
    std::vector<std::u16string> ChildNames(std::int64_t folder)
    {
        CDBFolderRec* children = nullptr;
        int count = -1;
        EXPECT_EQ(513, manager.GetChildList(&db, folder, &children, &count));
        std::vector<std::u16string> names;
        for (int i = 0; i < count; ++i)
            names.push_back(children[i].NAME);
        delete[] children;
        return names;
    }

    // Each member below is built from ones above it: protocols from pool, db from dir and
    // protocols. Moving one up would hand out a path or a pointer from a member not yet
    // constructed.
    orquil::test::ScopedTempDir dir;
    ConnectionManager pool;
    CLocalProtocols protocols{&pool};
    CDatabaseRequestManager& manager = CDatabaseRequestManager::Global();
    CLocalDatabase db{orquil::text::Utf8ToUtf16(dir.path().string()), &protocols};
    std::int64_t rootId = 0;
    std::int64_t topFolder = 0;
};

TEST_F(LocalContentOperationsTest, AssetsAreAddedReadEditedAndDeleted)
{
    const std::int64_t folder = AddFolder(topFolder, u"2024");
    const std::int64_t a = AddAsset(folder, u"a.jpg", 3);
    const std::int64_t b = AddAsset(folder, u"b.jpg", 3);
    ASSERT_NE(0, a);

    CDBAssetRec record = ReadAsset(a);
    EXPECT_EQ(u"a.jpg", record.NAME);
    EXPECT_EQ(3, record.RATING);
    record.CAPTION = u"Harbour at dawn";
    record.SetBit(assetbits::CAPTION);
    ASSERT_EQ(513, manager.EditAsset(&db, &record));
    EXPECT_EQ(u"Harbour at dawn", ReadAsset(a).CAPTION);

    // A copy read before the edit is stale.
    CDBAssetRec stale = record;
    // The copy was taken after the edit, so its stamp is blanked to make certain it cannot match
    // the stored one. The refusal is then 1031, not a silent overwrite.
    stale.TS = FILETIME{};
    stale.SetBit(assetbits::CAPTION);
    EXPECT_EQ(1031, manager.EditAsset(&db, &stale));

    std::int64_t found = 0;
    EXPECT_EQ(513, manager.GetAssetID(&db, folder, u"b.jpg", &found));
    EXPECT_EQ(b, found);
    // Asset names are compared with case, so B.JPG does not find b.jpg.
    EXPECT_EQ(1017, manager.GetAssetID(&db, folder, u"B.JPG", &found));
    CDBIDVector inFolder;
    ASSERT_EQ(513, manager.GetAssetIDList(&db, folder, &inFolder));
    EXPECT_EQ((std::vector<std::int64_t>{a, b}), inFolder.Ids());

    // The list form: missing assets are left out, the field values travel with each record.
    const std::int64_t wanted[] = {b, 9999, a};
    CDBAssetRec* records = nullptr;
    int count = -1;
    ASSERT_EQ(513, manager.GetAssetInfo(&db, wanted, 3, nullptr, &records, &count));
    ASSERT_EQ(2, count);
    EXPECT_EQ(u"b.jpg", records[0].NAME);
    EXPECT_EQ(u"Harbour at dawn", records[1].CAPTION);
    EXPECT_EQ(nullptr, records[1].GetFieldValues());
    delete[] records;

    CDBStatusMap ratings;
    // The length 1 limits the selection to wanted[0], which is b. Its rating of 3 therefore holds
    // for every selected asset and gets status 2.
    ASSERT_EQ(513, manager.GetRatingStatusList(&db, wanted, 1, &ratings));
    EXPECT_EQ((CDBStatusMap{{3, 2}}), ratings);

    // One asset is deleted as a list of one, by passing the address of its identifier.
    ASSERT_EQ(513, manager.DeleteAsset(&db, &a, 1));
    CDBAssetRec gone;
    std::uint32_t flags = 0;
    EXPECT_EQ(1017, manager.GetAssetInfo(&db, a, &flags, nullptr, 0, &gone));
    // Deleting again finds no asset, and that is reported as 1017 and not taken as already done.
    EXPECT_EQ(1017, manager.DeleteAsset(&db, &a, 1));
    EXPECT_EQ(1030, manager.AddAsset(&db, nullptr));
}

TEST_F(LocalContentOperationsTest, UpdatesWriteTheSameValuesToEveryAssetAndSkipMissingOnes)
{
    const std::int64_t folder = AddFolder(topFolder, u"trip");
    const std::int64_t ids[] = {AddAsset(folder, u"1.jpg"), AddAsset(folder, u"2.jpg"), AddAsset(folder, u"3.jpg")};

    // Sort orders by value arrays: an unknown asset adds nothing and fails nothing.
    const std::int64_t sortIds[] = {ids[0], 424242, ids[2]};
    // Values pair with identifiers by position. The 20 belongs to the unknown asset and is dropped
    // with it, so ids[2] gets 10 and not the next unused value.
    const std::int32_t orders[] = {30, 20, 10};
    ASSERT_EQ(513, manager.UpdateAssets(&db, sortIds, orders, 3));
    EXPECT_EQ(30, ReadAsset(ids[0]).SORT_ORDER);
    EXPECT_EQ(10, ReadAsset(ids[2]).SORT_ORDER);
    CDBIDVector all;
    ASSERT_EQ(513, manager.GetAssetIDList(&db, folder, &all));
    // Still the three original assets: the unknown identifier did not create a row.
    EXPECT_EQ(3, all.GetCount());

    // One record's values go to every listed asset, although each update consumes the masks.
    CDBAssetRec values;
    values.RATING = 5;
    values.SetBit(assetbits::RATING);
    values.NOTES = u"keep";
    values.SetBit(assetbits::NOTES);
    ASSERT_EQ(513, manager.UpdateAssetsAndNotify(&db, ids, 3, &values));
    for (std::int64_t id : ids) {
        EXPECT_EQ(5, ReadAsset(id).RATING);
        EXPECT_EQ(u"keep", ReadAsset(id).NOTES);
    }
    CDBStatusMap ratings;
    ASSERT_EQ(513, manager.GetRatingStatusList(&db, ids, 3, &ratings));
    // All three assets now share rating 5, so there is one entry, with status 2, and none for the
    // old rating 0.
    EXPECT_EQ((CDBStatusMap{{5, 2}}), ratings);
    // With a count of 0 the null record is accepted, as there is no asset to apply it to.
    EXPECT_EQ(513, manager.UpdateAssetsAndNotify(&db, ids, 0, nullptr)); // nothing to do

    // The record form counts what is missing and adds it only when asked.
    CDBAssetRec fresh;
    // No asset has this identifier, so the record counts as missing in both calls below.
    fresh.ASSET_ID = 777;
    fresh.FOLDER_ID = folder;
    fresh.FILE_TP_ID = 2;
    fresh.NAME = u"4.jpg";
    int notFound = 0;
    // The first 0 after the counter means a missing record is counted but not added.
    ASSERT_EQ(513, manager.UpdateAssets(&db, &fresh, 1, &notFound, 0, 0));
    EXPECT_EQ(1, notFound);
    ASSERT_EQ(513, manager.GetAssetIDList(&db, folder, &all));
    // GetAssetIDList appends to the vector it is given. The 3 from before plus 3 read now make 6;
    // an added fourth asset would have made it 7.
    EXPECT_EQ(6, all.GetCount()); // appended to the 3 read before
    // The identifier and the name's bit are set again, so the second call starts from a complete
    // record whatever the first did to it.
    fresh.ASSET_ID = 777;
    fresh.SetBit(assetbits::NAME);
    ASSERT_EQ(513, manager.UpdateAssets(&db, &fresh, 1, &notFound, 1, 0));
    // The counter is added to, not reset: 1 from the first call and 1 from this one. A caller who
    // wants the figure for one call must zero it first.
    EXPECT_EQ(2, notFound);
    std::int64_t added = 0;
    EXPECT_EQ(513, manager.GetAssetID(&db, folder, u"4.jpg", &added));
}

TEST_F(LocalContentOperationsTest, FoldersAndRootsFormATree)
{
    const std::int64_t a = AddFolder(topFolder, u"a");
    const std::int64_t b = AddFolder(a, u"b");
    const std::int64_t c = AddFolder(topFolder, u"c");
    CDBFolderRec twin;
    twin.PRNT_ID = topFolder;
    twin.NAME = u"a";
    // A sibling named a exists already, so the same name under the same parent gives 1016.
    EXPECT_EQ(1016, manager.AddFolder(&db, &twin));
    twin.NAME = u"A"; // names compare exactly
    EXPECT_EQ(513, manager.AddFolder(&db, &twin));

    std::u16string path;
    ASSERT_EQ(513, manager.GetFolderPath(&db, b, &path));
    // The path starts below the root, and every folder in it, the last included, is followed by a
    // slash.
    EXPECT_EQ(u"a/b/", path);
    std::int64_t found = 0;
    ASSERT_EQ(513, manager.GetFolderID(&db, rootId, u"a/b", &found));
    EXPECT_EQ(b, found);
    EXPECT_EQ(1017, manager.GetFolderID(&db, rootId, u"a/zzz", &found));
    // Only direct children are listed, so b is absent. The order is the one they were added in: A
    // comes last.
    EXPECT_EQ((std::vector<std::u16string>{u"a", u"c", u"A"}), ChildNames(topFolder));

    // Each sub-folder stands in its parent as a pseudo-asset, which listings leave out.
    std::int64_t pseudo = 0;
    EXPECT_EQ(513, manager.GetAssetID(&db, a, u"b", &pseudo));
    CDBIDVector assets;
    ASSERT_EQ(513, manager.GetAssetIDList(&db, a, &assets));
    EXPECT_EQ(0, assets.GetCount());

    // Since b lies inside a, this move would cut both off from the root in a loop. It is refused
    // with 1030 before the valid move is tried.
    EXPECT_EQ(1030, manager.MoveFolderTree(&db, a, b)); // below itself
    ASSERT_EQ(513, manager.MoveFolderTree(&db, b, c));
    // The assignment empties path and yields it, so the old a/b/ cannot be left over and mistaken
    // for an answer.
    ASSERT_EQ(513, manager.GetFolderPath(&db, b, &(path = u"")));
    EXPECT_EQ(u"c/b/", path);

    CDBFolderRec* tree = nullptr;
    int count = 0;
    ASSERT_EQ(513, manager.GetFolderTree(&db, c, &tree, &count));
    // Only the presence of b is checked, without fixing its position or how many entries the tree
    // has.
    ASSERT_GE(count, 1);
    bool hasB = false;
    for (int i = 0; i < count; ++i)
        hasB = hasB || tree[i].FOLDER_ID == b;
    EXPECT_TRUE(hasB);
    delete[] tree;

    CDBFolderRec info;
    // The record is read from the catalogue first, so the edit goes out with the folder's current
    // values and only SORT changed.
    ASSERT_EQ(513, manager.GetFolderInfo(&db, c, &info));
    info.SORT = 7;
    ASSERT_EQ(513, manager.EditFolder(&db, &info));
    ASSERT_EQ(513, manager.SetFolderExclusionState(&db, c, 1));
    ASSERT_EQ(513, manager.GetFolderInfo(&db, c, &info));
    // Both changes are there after a fresh read: setting the exclusion state did not undo the sort
    // value written just before.
    EXPECT_EQ(7, info.SORT);
    EXPECT_EQ(1, info.IS_EXCLUDE);

    // A folder that still has a sub-folder is not deleted and gives 1018. Assets do not hold a
    // folder back, as b goes below with in-b.jpg inside, and once b is gone c can go too.
    EXPECT_EQ(1018, manager.DeleteFolder(&db, c));
    AddAsset(b, u"in-b.jpg");
    ASSERT_EQ(513, manager.DeleteFolder(&db, b));
    ASSERT_EQ(513, manager.DeleteFolder(&db, c));
    EXPECT_EQ((std::vector<std::u16string>{u"a", u"A"}), ChildNames(topFolder));
    // The pseudo-asset that stood for c in its parent is removed together with the folder.
    EXPECT_EQ(1017, manager.GetAssetID(&db, topFolder, u"c", &pseudo));

    CDBFolderRootRec* roots = nullptr;
    ASSERT_EQ(513, manager.GetFolderRootList(&db, &roots, &count));
    ASSERT_EQ(1, count);
    EXPECT_EQ(u"/media/photos", roots[0].NAME);
    delete[] roots;
    CDBFolderRootRec byPath;
    // The catalogue path is made of the root's type and disc identifier. Case is ignored, so
    // local/d1 finds the root stored with Local and D1.
    ASSERT_EQ(513, manager.GetFolderRootByDBPath(&db, u"local/d1", &byPath));
    EXPECT_EQ(rootId, byPath.FOLD_RT_ID);
    // The folders a and A are still below the root, so it is refused in the same way as a folder
    // with sub-folders.
    EXPECT_EQ(1018, manager.DeleteFolderRoot(&db, rootId));

    // By full path: below the root's name, and the root's own catalogue path.
    ASSERT_EQ(513, manager.GetFolderID(&db, u"/media/photos/a", &found));
    EXPECT_EQ(a, found);
    CDBFolderRec byFullPath;
    ASSERT_EQ(513, manager.GetFolderInfo(&db, u"/media/photos/a", &byFullPath));
    EXPECT_EQ(a, byFullPath.FOLDER_ID);
    CDBFolderRec byRootPath;
    ASSERT_EQ(513, manager.GetFolderInfo(&db, rootId, u"a", &byRootPath));
    EXPECT_EQ(a, byRootPath.FOLDER_ID);
    EXPECT_EQ(1017, manager.GetFolderID(&db, u"/media/photos/missing", &found));
    CDBFolderRootRec disc;
    // The only root has another name, so the lookup ends in 1017.
    EXPECT_EQ(1017, manager.GetVaultrineFolderRoot(&db, u"Holiday disc", &disc));
}

TEST_F(LocalContentOperationsTest, AFolderCataloguedAsItsParentsItemStillGetsItsRow)
{
    // The parent's scan catalogues a sub-folder as one of its items before anyone browses it.
    const std::int64_t day = AddFolder(topFolder, u"day");
    CDBAssetRec item;
    item.FOLDER_ID = day;
    // Type 1 marks the item as a folder, which makes it the same kind of row as the pseudo-asset
    // AddFolder needs.
    item.FILE_TP_ID = 1;
    item.NAME = u"evening";
    ASSERT_EQ(513, manager.AddAsset(&db, &item));

    CDBFolderRec evening;
    evening.PRNT_ID = day;
    evening.NAME = u"evening";
    // The item already has the name in this parent. AddFolder has to take it over as the folder's
    // pseudo-asset; treating it as a duplicate would leave the folder without a row of its own.
    ASSERT_EQ(513, manager.AddFolder(&db, &evening)) << "the folder's own item blocked its row";
    EXPECT_NE(0, evening.FOLDER_ID);
    EXPECT_EQ((std::vector<std::u16string>{u"evening"}), ChildNames(day));
    std::int64_t pseudo = 0;
    // The same identifier as before shows that the item was neither replaced nor doubled.
    ASSERT_EQ(513, manager.GetAssetID(&db, day, u"evening", &pseudo));
    EXPECT_EQ(item.ASSET_ID, pseudo) << "the item keeps its asset";

    // A second row of the name is refused, and the refusal leaves the item's asset alone.
    CDBFolderRec twin;
    twin.PRNT_ID = day;
    twin.NAME = u"evening";
    // What counts as a duplicate is a folder row with this name, and by now there is one.
    EXPECT_EQ(1016, manager.AddFolder(&db, &twin));
    // Reset to 0 within the call, so a match below can only come from this lookup.
    ASSERT_EQ(513, manager.GetAssetID(&db, day, u"evening", &(pseudo = 0)));
    EXPECT_EQ(item.ASSET_ID, pseudo);
}

// The status list over a selection given in any order, naming an asset twice, with assets
// without joins, assets outside it lying between its own, and a join removed.
TEST_F(LocalContentOperationsTest, CategoryStatusesCountEachSelectedAssetOfEveryCategory)
{
    const std::int64_t folder = AddFolder(topFolder, u"s");
    std::vector<std::int64_t> a;
    for (int i = 0; i < 7; ++i)
        a.push_back(AddAsset(folder, u"s" + orquil::text::Utf8ToUtf16(std::to_string(i)) + u".jpg"));
    CDBCategoryRootRec root;
    root.NAME = u"Places";
    std::int64_t top = 0;
    ASSERT_EQ(513, manager.AddCategoryRoot(&db, &root, &top, 0));
    CDBCategoryRec sea, hills;
    sea.NAME = u"Sea";
    hills.NAME = u"Hills";
    ASSERT_EQ(513, manager.AddCategory(&db, top, 0, &sea));
    ASSERT_EQ(513, manager.AddCategory(&db, top, 0, &hills));
    // Joins the listed assets, given by value, to a single category through the list form of the
    // call.
    const auto join = [&](std::vector<std::int64_t> assets, std::int64_t category) {
        CDBIDVector to;
        to.Add(category);
        ASSERT_EQ(513, manager.AddAssetsToCategory(&db, assets.data(), int(assets.size()), &to));
    };
    join({a[0], a[1], a[4], a[5]}, sea.CAT_ID);
    join({a[0], a[1], a[3], a[6]}, hills.CAT_ID);
    CDBIDVector fromHills;
    fromHills.Add(hills.CAT_ID);
    // Sea is left with assets 0, 1, 4 and 5, and Hills with 0, 3 and 6. Asset 1 is now in Sea
    // alone, and asset 2 is in neither.
    ASSERT_EQ(513, manager.RemoveAssetsFromCategory(&db, &a[1], 1, &fromHills));

    // 2: every asset named is in the category, 1: some are.
    struct Case {
        std::vector<std::int64_t> selected;
        CDBStatusMap expected;
    };
    // In the first case asset 5 is named twice, so the five entries are four assets, all in Sea:
    // status 2. Comparing 4 joins with 5 entries would wrongly give 1. Hills has only asset 0 of
    // them and gets 1. In the second case the removed join of asset 1 lowers Hills from 2 to 1. A
    // category without any selected asset has no entry at all, so asset 2 alone gives an empty
    // map.
    const Case cases[] = {
        {{a[5], a[0], a[1], a[5], a[4]}, {{sea.CAT_ID, 2}, {hills.CAT_ID, 1}}},
        {{a[1], a[3], a[6]}, {{sea.CAT_ID, 1}, {hills.CAT_ID, 1}}},
        {{a[6], a[3]}, {{hills.CAT_ID, 2}}},
        {{a[2]}, {}},
        {{a[2], a[0]}, {{sea.CAT_ID, 1}, {hills.CAT_ID, 1}}},
    };
    for (const Case& c : cases) {
        // A new map for each case, so entries of one selection cannot show up in the next.
        CDBStatusMap statuses;
        ASSERT_EQ(513, manager.GetCategoryStatusList(&db, c.selected.data(), int(c.selected.size()), &statuses));
        EXPECT_EQ(c.expected, statuses) << c.selected.size() << " assets from " << c.selected.front();
    }
}

TEST_F(LocalContentOperationsTest, CategoriesKeepTheirTreeJoinsAndStatuses)
{
    const std::int64_t folder = AddFolder(topFolder, u"f");
    const std::int64_t assets[] = {AddAsset(folder, u"1.jpg"), AddAsset(folder, u"2.jpg")};

    CDBCategoryRootRec people;
    people.NAME = u"People";
    std::int64_t top = 0;
    // Two identifiers come back: the root's own in people.CAT_ROOTID, and in top that of the
    // category at its head, which is the parent to use for further categories.
    ASSERT_EQ(513, manager.AddCategoryRoot(&db, &people, &top, 0));
    std::int64_t byRoot = 0;
    ASSERT_EQ(513, manager.GetCategoryIDByRootID(&db, people.CAT_ROOTID, &byRoot));
    EXPECT_EQ(top, byRoot);

    CDBCategoryRec family;
    family.NAME = u"Family";
    ASSERT_EQ(513, manager.AddCategory(&db, top, 0, &family));
    // The caller did not set the root; AddCategory fills it in from the parent.
    EXPECT_EQ(people.CAT_ROOTID, family.CAT_ROOTID);
    CDBCategoryRec friends;
    friends.NAME = u"Friends";
    ASSERT_EQ(513, manager.AddCategory(&db, top, 0, &friends));
    CDBCategoryRec again;
    again.NAME = u"Family";
    EXPECT_EQ(1016, manager.AddCategory(&db, top, 0, &again));
    // The missing parent is reported as 1057, which sets it apart from the duplicate name above.
    EXPECT_EQ(1057, manager.AddCategory(&db, 5555, 0, &again));

    // Inserted the larger identifier first: the status list still comes back in ascending order.
    CDBIDVector onlyFriends;
    onlyFriends.Add(friends.CAT_ID);
    ASSERT_EQ(513, manager.AddAssetsToCategory(&db, assets, 2, &onlyFriends));
    CDBIDVector onlyFamily;
    onlyFamily.Add(family.CAT_ID);
    ASSERT_EQ(513, manager.AddAssetsToCategory(&db, assets, 1, &onlyFamily));
    ASSERT_EQ(513, manager.AddAssetsToCategory(&db, assets, 1, &onlyFamily)); // already there
    CDBStatusMap statuses;
    ASSERT_EQ(513, manager.GetCategoryStatusList(&db, assets, 2, &statuses));
    // Only assets[0] is in Family, which gives 1, and both assets are in Friends, which gives 2.
    // The repeated join was not counted twice.
    EXPECT_EQ((CDBStatusMap{{family.CAT_ID, 1}, {friends.CAT_ID, 2}}), statuses);

    // The order belongs to the asset's place in this category, so both identifiers are needed to
    // set and to read it.
    ASSERT_EQ(513, manager.SetSortOrder(&db, friends.CAT_ID, assets[1], 42));
    std::int32_t order = 0;
    ASSERT_EQ(513, manager.GetSortOrder(&db, friends.CAT_ID, assets[1], &order));
    EXPECT_EQ(42, order);
    // Started at -1, a value that would show if the call failed to fill the array.
    std::int32_t flags[2] = {-1, -1};
    ASSERT_EQ(513, manager.IsAssetCategorized(&db, assets, flags, 2));
    EXPECT_EQ(1, flags[0]);

    // Editing needs the current stamp; renaming onto a sibling's name is refused.
    CDBCategoryRec edit;
    ASSERT_EQ(513, manager.GetCategoryInfo(&db, family.CAT_ID, &edit));
    edit.NAME = u"Friends";
    // The refused rename leaves the stored category and its stamp as they were, so the same record
    // is accepted below with another name.
    EXPECT_EQ(1016, manager.EditCategory(&db, &edit));
    edit.NAME = u"Relatives";
    ASSERT_EQ(513, manager.EditCategory(&db, &edit));
    // This copy dates from when the category was added. The rename has moved the stamp on since,
    // so it gives 1031.
    CDBCategoryRec stale = family;
    stale.NAME = u"Kin";
    EXPECT_EQ(1031, manager.EditCategory(&db, &stale));

    CDBCategoryRec cousins;
    cousins.NAME = u"Cousins";
    ASSERT_EQ(513, manager.AddCategory(&db, family.CAT_ID, 0, &cousins));
    CDBCategoryTree tree;
    ASSERT_EQ(513, manager.GetCategoryTree(&db, top, 0, &tree));
    // The three are the renamed Family, Friends and Cousins; top itself is not part of its own
    // tree. Cousins has to come last because its parent must precede it.
    ASSERT_EQ(3, tree.GetCount());
    EXPECT_EQ(u"Cousins", tree.GetAt(2)->NAME); // parents before children
    // Cousins is still below it, and the final 0 does not allow a category with children to go.
    // The same call with 1 further down removes Friends along with what lies under it.
    EXPECT_EQ(1018, manager.DeleteCategory(&db, family.CAT_ID, 0));

    // Merging moves the joins and children to the target and removes the source.
    ASSERT_EQ(513, manager.MergeCategories(&db, family.CAT_ID, friends.CAT_ID));
    CDBCategoryRec moved;
    ASSERT_EQ(513, manager.GetCategoryInfo(&db, cousins.CAT_ID, &moved));
    EXPECT_EQ(friends.CAT_ID, moved.PRNT_ID);
    EXPECT_EQ(1017, manager.GetCategoryInfo(&db, family.CAT_ID, &moved));

    // Takes out assets[0], which was in both categories before the merge. The list read next shows
    // that no join of it remains and that assets[1] is untouched.
    ASSERT_EQ(513, manager.UncategorizeAssets(&db, assets, 1, nullptr));
    CDBIDVector joined;
    ASSERT_EQ(513, manager.GetCategoryAssetJoinList(&db, friends.CAT_ID, 0, &joined));
    EXPECT_EQ(std::vector<std::int64_t>{assets[1]}, joined.Ids());

    ASSERT_EQ(513, manager.DeleteCategory(&db, friends.CAT_ID, 1));
    CDBCategoryRootRec* roots = nullptr;
    int count = -1;
    ASSERT_EQ(513, manager.GetCategoryRootList(&db, &roots, &count));
    ASSERT_EQ(1, count);
    EXPECT_EQ(u"People", roots[0].NAME);
    delete[] roots;
    ASSERT_EQ(513, manager.DeleteCategoryRoot(&db, people.CAT_ROOTID));
    // The pointer still holds the address released above. The empty result must write null over
    // it, or a caller's next delete[] would release the array twice.
    ASSERT_EQ(513, manager.GetCategoryRootList(&db, &roots, &count));
    EXPECT_EQ(nullptr, roots);
    EXPECT_EQ(0, count);
}

TEST_F(LocalContentOperationsTest, KeywordsJoinAssetsAndOneAssetEqualsAListOfOne)
{
    const std::int64_t folder = AddFolder(topFolder, u"k");
    const std::int64_t a = AddAsset(folder, u"a.jpg");
    const std::int64_t b = AddAsset(folder, u"b.jpg");

    CDBKeywordRec nature;
    nature.NAME = u"nature";
    // Parent 0 puts the keyword at the top level, where the root list finds it. The keyword tree,
    // added under nature, does not appear in that list.
    ASSERT_EQ(513, manager.AddKeyword(&db, 0, &nature));
    CDBKeywordRec tree;
    tree.NAME = u"tree";
    ASSERT_EQ(513, manager.AddKeyword(&db, nature.KW_ID, &tree));
    CDBKeywordRec* roots = nullptr;
    int count = 0;
    ASSERT_EQ(513, manager.GetKeywordRootRecList(&db, &roots, &count));
    ASSERT_EQ(1, count);
    EXPECT_EQ(u"nature", roots[0].NAME);
    delete[] roots;

    // Asset a is joined by the call for one asset and b by the call for a list. Both must have the
    // same effect, and the status of 2 for the pair below confirms it.
    ASSERT_EQ(513, manager.AddAssetToKeywords(&db, a, &tree, 1));
    const std::int64_t justB[] = {b};
    ASSERT_EQ(513, manager.AddAssetsToKeywords(&db, justB, 1, &tree, 1));
    const std::int64_t both[] = {a, b};
    CDBStatusMap statuses;
    ASSERT_EQ(513, manager.GetKeywordStatusList(&db, both, 2, &statuses));
    EXPECT_EQ((CDBStatusMap{{tree.KW_ID, 2}}), statuses);
    CDBAssetRec read = ReadAsset(a);
    // The flag is filled in when the asset is read; the test never sets it.
    EXPECT_TRUE(read.HasKeywords);

    ASSERT_EQ(513, manager.RemoveAssetsFromKeyword(&db, tree.KW_ID, &a, 1));
    // Emptied before each call, so the next comparison sees only what that call puts in.
    statuses.clear();
    ASSERT_EQ(513, manager.GetKeywordStatusList(&db, both, 2, &statuses));
    // Only b still has the keyword, so the status drops from 2 to 1. After the removal for both,
    // the entry disappears instead of turning 0.
    EXPECT_EQ((CDBStatusMap{{tree.KW_ID, 1}}), statuses);
    ASSERT_EQ(513, manager.RemoveAssetsKeywords(&db, both, 2));
    statuses.clear();
    ASSERT_EQ(513, manager.GetKeywordStatusList(&db, both, 2, &statuses));
    EXPECT_TRUE(statuses.empty());

    CDBKeywordRec edited;
    ASSERT_EQ(513, manager.GetKeywordInfo(&db, tree.KW_ID, &edited));
    edited.NAME = u"oak";
    ASSERT_EQ(513, manager.EditKeyword(&db, &edited));
    // The keyword tree is still below nature, so nature is refused with 1018. Moving the child to
    // parent 0 makes it a root of its own, and the same deletion then succeeds.
    EXPECT_EQ(1018, manager.DeleteKeyword(&db, nature.KW_ID, 0));
    ASSERT_EQ(513, manager.MoveKeywordTree(&db, tree.KW_ID, 0));
    ASSERT_EQ(513, manager.DeleteKeyword(&db, nature.KW_ID, 0));
    CDBKeywordTree all;
    ASSERT_EQ(513, manager.GetKeywordTree(&db, 0, 0, &all));
    // With nature gone, the renamed and moved keyword is the only one left, which shows that it
    // was not deleted with its former parent.
    ASSERT_EQ(1, all.GetCount());
    EXPECT_EQ(u"oak", all.GetAt(0)->NAME);
}

TEST_F(LocalContentOperationsTest, StoredThumbnailsAreWrittenReadReplacedAndDeleted)
{
    const std::int64_t folder = AddFolder(topFolder, u"t");
    const std::int64_t asset = AddAsset(folder, u"t.jpg");
    CDBThumbnailRec thumb;
    // A thumbnail is found by its definition and asset together, so an asset can have one for each
    // definition.
    thumb.THM_DEF_ID = 1;
    thumb.ASSET_ID = asset;
    thumb.WIDTH = 160;
    thumb.HEIGHT = 120;
    // The zero byte in the middle checks that the data is stored by length and not cut off at the
    // first zero.
    thumb.THUMBNAIL = {0xFF, 0xD8, 0x00, 0x01, 0xFF, 0xD9};
    ASSERT_EQ(513, manager.AddThumbnail(&db, &thumb));
    EXPECT_EQ(1016, manager.AddThumbnail(&db, &thumb));
    CDBThumbnailRec orphan = thumb;
    orphan.ASSET_ID = 987654;
    // A thumbnail needs an existing asset, and a missing one gives 1057.
    EXPECT_EQ(1057, manager.AddThumbnail(&db, &orphan));

    std::vector<std::uint8_t> bytes;
    ASSERT_EQ(513, manager.GetThumbnailInfo(&db, 1, asset, &bytes));
    EXPECT_EQ(thumb.THUMBNAIL, bytes);
    std::int32_t exists = 0;
    ASSERT_EQ(513, manager.DoesThumbnailExist(&db, 1, asset, &exists));
    EXPECT_EQ(1, exists);
    // The asset has no thumbnail of definition 2. That is an answer and not a failure: the call
    // succeeds and writes 0 over the 1 from before.
    ASSERT_EQ(513, manager.DoesThumbnailExist(&db, 2, asset, &exists));
    EXPECT_EQ(0, exists);

    thumb.THUMBNAIL.assign(3000, 0x5A); // larger than before
    ASSERT_EQ(513, manager.EditThumbnail(&db, &thumb));
    ASSERT_EQ(513, manager.GetThumbnailInfo(&db, 1, asset, &bytes));
    EXPECT_EQ(3000u, bytes.size());
    std::int64_t total = 0;
    ASSERT_EQ(513, manager.GetThumbnailCount(&db, &total, 0));
    // The edit replaced the stored bytes, so there is still one thumbnail and not two.
    EXPECT_EQ(1, total);

    // Unimplemented by identifier: the identifier stays in the record.
    CDBThumbnailRec byId;
    EXPECT_EQ(1042, manager.GetThumbnailInfo(&db, 77, &byId));
    EXPECT_EQ(77, byId.THUMB_ID);

    // Deleting the asset takes its thumbnail along.
    ASSERT_EQ(513, manager.DeleteAsset(&db, &asset, 1));
    ASSERT_EQ(513, manager.GetThumbnailCount(&db, &total, 0));
    EXPECT_EQ(0, total);
    EXPECT_EQ(1017, manager.GetThumbnailInfo(&db, 1, asset, &bytes));
    // The vector held 3000 bytes from the earlier read. A failed read must empty it, or a caller
    // would take the old picture for this one.
    EXPECT_TRUE(bytes.empty());
}

TEST_F(LocalContentOperationsTest, LookupListsAndFieldSets)
{
    CDBLookupListRec* lists = nullptr;
    int count = 0;
    ASSERT_EQ(513, manager.GetLookupListList(&db, &lists, &count));
    // The two lists named below come first in a new catalogue, and any that follow are left open.
    ASSERT_GE(count, 2);
    EXPECT_EQ(u"ImageType", lists[0].NAME);
    EXPECT_EQ(u"Rating", lists[1].NAME);
    // Kept in a variable because the array it comes from is released on the next line.
    const std::int64_t rating = lists[1].LUL_ID;
    delete[] lists;

    CDBLookupListItemRec* items = nullptr;
    ASSERT_EQ(513, manager.GetLookupListItemList(&db, rating, &items, &count));
    // One item for each rating from 0 to 5, so index 5 holds the value 5.
    ASSERT_EQ(6, count);
    EXPECT_EQ(u"5", items[5].VALUE);
    delete[] items;

    CDBLookupListRec moods;
    moods.NAME = u"Mood";
    ASSERT_EQ(513, manager.AddLookupList(&db, &moods));
    // The key was left blank, and AddLookupList made it from the name and wrote it into the
    // caller's record: Mood became MoodKey.
    EXPECT_EQ(u"MoodKey", moods.KEY_NAME);
    auto* garbage = reinterpret_cast<CDBLookupListItemRec*>(0x1);
    count = 99;
    // The list exists but has no items yet. That counts as success, with null and 0 written over
    // the junk values.
    ASSERT_EQ(513, manager.GetLookupListItemList(&db, moods.LUL_ID, &garbage, &count));
    EXPECT_EQ(nullptr, garbage);
    EXPECT_EQ(0, count);

    CDBLookupListItemRec calm;
    calm.LUL_ID = moods.LUL_ID;
    calm.KEY = "calm";
    calm.VALUE = u"Calm";
    ASSERT_EQ(513, manager.AddLookupListItem(&db, &calm));
    calm.VALUE = u"Serene";
    // The same record can be edited right after it was added, so AddLookupListItem must leave in
    // it what the edit needs to find the row.
    ASSERT_EQ(513, manager.EditLookupListItem(&db, &calm));
    CDBLookupListItemCollection own;
    ASSERT_EQ(513, manager.GetLookupListItemList(&db, moods.LUL_ID, &own));
    ASSERT_EQ(1, own.GetCount());
    EXPECT_EQ(u"Serene", own.GetAt(0)->VALUE);
    CDBLookupListItemRec lost;
    // An item cannot be added to a list that does not exist; here this gives 1017.
    lost.LUL_ID = 31337;
    EXPECT_EQ(1017, manager.AddLookupListItem(&db, &lost));
    ASSERT_EQ(513, manager.DeleteLookupListItem(&db, calm.LLITEM_ID));
    EXPECT_EQ(1017, manager.GetLookupListItemInfo(&db, calm.LLITEM_ID, &lost));
    moods.NAME = u"Moods";
    ASSERT_EQ(513, manager.EditLookupList(&db, &moods));
    ASSERT_EQ(513, manager.DeleteLookupList(&db, moods.LUL_ID));
    // The second deletion finds nothing and gives 1017, whereas the list below exists but is in
    // use and gives 1018.
    EXPECT_EQ(1017, manager.DeleteLookupList(&db, moods.LUL_ID));
    EXPECT_EQ(1018, manager.DeleteLookupList(&db, rating)); // a field uses it

    CDBFieldSetFieldRec* fields = nullptr;
    ASSERT_EQ(513, manager.GetFieldSetFieldList(&db, &fields, &count));
    ASSERT_GT(count, 300);
    EXPECT_EQ(1, fields[0].FLD_SET_ID);
    delete[] fields;
    CDBFieldSetFieldRec caption;
    // Field 15 is one of the catalogue's own fields, present without anything having been added.
    ASSERT_EQ(513, manager.GetFieldSetFieldInfo(&db, 15, &caption));
    EXPECT_EQ(15, caption.FLD_SET_ID);
}

TEST_F(LocalContentOperationsTest, QueriesCountAndListAssets)
{
    const std::int64_t folder = AddFolder(topFolder, u"q");
    CDBAssetTypeRec videos;
    videos.NAME = u"Videos";
    ASSERT_EQ(513, manager.AddAssetType(&db, &videos));
    // A new catalogue has one asset type, so Videos becomes number 2. The join that follows puts
    // file type 2, the one AddAsset gives its files, under Videos before the assets are counted.
    ASSERT_EQ(2, videos.ASST_TP_ID);
    ASSERT_EQ(513, manager.AddFileTypeToAssetType(&db, videos.ASST_TP_ID, 2));
    const std::int64_t a = AddAsset(folder, u"a.mov");
    AddAsset(folder, u"b.mov");
    std::int32_t count = -1;
    ASSERT_EQ(513, manager.GetAssetCount(&db, &count));
    EXPECT_EQ(2, count); // the folder's pseudo-asset is of another type

    CDBAssetListQuery query;
    query.FolderIds = {folder};
    CDBIDVector listed;
    ASSERT_EQ(513, manager.GetAssetList(&db, &query, &listed));
    EXPECT_EQ(2, listed.GetCount());
    EXPECT_EQ(a, listed.GetAt(0));
    CDBQueryPhraseRec byName;
    // The phrase narrows the folder restriction already in the query: both must hold, so two
    // assets become one.
    byName.Set(u"NAME", kPhraseEqual, u"a.mov", nullptr, nullptr);
    query.Phrases.push_back(byName);
    CDBIDVector named;
    ASSERT_EQ(513, manager.GetAssetList(&db, &query, &named));
    ASSERT_EQ(1, named.GetCount());
    EXPECT_EQ(a, named.GetAt(0));
    // The assets standing for folders are listed only when asked for.
    const std::int64_t sub = AddFolder(folder, u"sub");
    ASSERT_NE(0, sub);
    CDBQueryPhraseRec folders;
    folders.Set(u"FILE_TP_ID", kPhraseEqual, u"1", nullptr, nullptr);
    // Replaces the name phrase instead of adding to it, as no asset could satisfy both.
    query.Phrases = {folders};
    CDBIDVector hidden;
    ASSERT_EQ(513, manager.GetAssetList(&db, &query, &hidden));
    // Empty although the phrase asks for type 1 outright: the filter on folder assets applies
    // whatever the phrases say.
    EXPECT_EQ(0, hidden.GetCount());
    query.IncludeFolderAssets = true;
    CDBIDVector shown;
    ASSERT_EQ(513, manager.GetAssetList(&db, &query, &shown));
    ASSERT_EQ(1, shown.GetCount());
    std::int64_t subAsset = 0;
    ASSERT_EQ(513, manager.GetAssetID(&db, folder, u"sub", &subAsset));
    EXPECT_EQ(subAsset, shown.GetAt(0));
    query.IncludeFolderAssets = false;
    CDBQueryPhraseRec unknown;
    unknown.Set(u"NOSUCHFIELD", kPhraseEqual, u"x", nullptr, nullptr);
    query.Phrases = {unknown};
    CDBIDVector none;
    // An unknown field fails the whole query with 1017. Ignoring the phrase would return both
    // files as if they had matched.
    EXPECT_EQ(1017, manager.GetAssetList(&db, &query, &none));
    EXPECT_EQ(0, none.GetCount());

    CDBIDVector tagged;
    ASSERT_EQ(513, manager.GetTaggedAssets(&db, &tagged));
    EXPECT_EQ(0, tagged.GetCount());
}

TEST_F(LocalContentOperationsTest, FailuresOfEachFamilyPassThroughAndEmptyArraysStartNull)
{
    struct Case {
        const char* what;
        std::function<int()> call;
        int expected;
    };
    // The calls below share these variables by reference and run in table order. The category
    // stays without a name because the lookup before it fails, and that missing name is what the
    // next call is refused for.
    CDBFolderRec folder;
    CDBCategoryRec category;
    CDBKeywordRec keyword;
    std::u16string path;
    std::int64_t id = 0;
    const Case cases[] = {
        {"folder not found", [&] { return manager.GetFolderInfo(&db, 4242, &folder); }, 1017},
        {"folder path not found", [&] { return manager.GetFolderPath(&db, 4242, &path); }, 1017},
        {"folder record missing", [&] { return manager.AddFolder(&db, nullptr); }, 1030},
        {"parent folder not found", [&] {
             // A missing parent gives 1017 for a folder, but 1057 for a keyword and for a
             // category.
             folder.PRNT_ID = 4242;
             folder.NAME = u"x";
             return manager.AddFolder(&db, &folder);
         }, 1017},
        {"category not found", [&] { return manager.GetCategoryInfo(&db, 4242, &category); }, 1017},
        {"category without a name", [&] { return manager.AddCategory(&db, 0, 0, &category); }, 1030},
        {"keyword not found", [&] { return manager.DeleteKeyword(&db, 4242, 1); }, 1017},
        {"keyword under a missing parent", [&] {
             keyword.NAME = u"x";
             return manager.AddKeyword(&db, 4242, &keyword);
         }, 1057},
        {"root not found", [&] { return manager.DeleteFolderRoot(&db, 4242); }, 1017},
        {"asset by name not found", [&] { return manager.GetAssetID(&db, topFolder, u"none", &id); }, 1017},
        {"status map missing", [&] { return manager.GetKeywordStatusList(&db, &id, 1, nullptr); }, 1030},
        {"null handle", [&] { return manager.GetAssetCount(nullptr, nullptr); }, 512},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, c.call()) << c.what;

    // Empty results of every family's arrays: null and 0 written over whatever the caller had.
    const std::function<int(void**, int*)> empties[] = {
        [&](void** out, int* n) {
            return manager.GetChildList(&db, topFolder, reinterpret_cast<CDBFolderRec**>(out), n);
        },
        [&](void** out, int* n) {
            return manager.GetCategoryRootList(&db, reinterpret_cast<CDBCategoryRootRec**>(out), n);
        },
        [&](void** out, int* n) { return manager.GetKeywordRootRecList(&db, reinterpret_cast<CDBKeywordRec**>(out), n); },
        [&](void** out, int* n) {
            const std::int64_t none = 4242;
            return manager.GetAssetInfo(&db, &none, 1, nullptr, reinterpret_cast<CDBAssetRec**>(out), n);
        },
    };
    for (const auto& empty : empties) {
        // Junk values go in, so null and 0 coming out must have been written by the call.
        void* out = reinterpret_cast<void*>(0x1);
        int n = 7;
        EXPECT_EQ(513, empty(&out, &n));
        EXPECT_EQ(nullptr, out);
        EXPECT_EQ(0, n);
    }
}

TEST_F(LocalContentOperationsTest, KeywordChangesAndFolderDeletionsWaitForALaterOperationToBeDelivered)
{
    // Counts the notifications it is handed and does nothing else with them.
    struct Counting : CNotificationHandlers {
        int delivered = 0;
        int HandleNotification(CNotification&) override
        {
            ++delivered;
            return 1;
        }
    } handlers;
    requesttest::TestClock clock;
    protocols.SetNotificationHandlers(&handlers);
    // Created before the loop, so its own notification is delivered with the earlier ones and not
    // counted as part of the deletion.
    const std::int64_t doomed = AddFolder(topFolder, u"doomed");
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"a keyword added",
         [&] {
             CDBKeywordRec keyword;
             keyword.NAME = u"late";
             ASSERT_EQ(513, manager.AddKeyword(&db, 0, &keyword));
         }},
        // A tree deleted folder by folder is announced once it is gone, not after each folder.
        {"a folder deleted", [&] { ASSERT_EQ(513, manager.DeleteFolder(&db, doomed)); }},
    };
    for (const Case& c : cases) {
        // Time is moved on and the queue emptied first, so that only the change under test can
        // raise the counter, which is then set to 0.
        clock.AdvanceMs(1000);
        CNotificationQueue::Global().Deliver(&handlers); // whatever came before
        handlers.delivered = 0;
        c.change();
        // The change has queued its notification, but the operation that made it does not deliver
        // it.
        EXPECT_EQ(0, handlers.delivered) << c.what;
        clock.AdvanceMs(1000);
        CDBFolderRec read;
        // An unrelated read, made only because a later operation sets off the delivery; its result
        // does not matter. Exactly 1 must arrive, for the folder deletion too.
        manager.GetFolderInfo(&db, topFolder, &read);
        EXPECT_EQ(1, handlers.delivered) << c.what;
    }
    // The handlers object is local to this test, so protocols must let go of its address before it
    // is destroyed.
    protocols.SetNotificationHandlers(nullptr);
}

TEST_F(LocalContentOperationsTest, AddedFieldsGetColumnsUnderTheirOwnSessionAndNotDuringOptimisation)
{
    CDBFieldSetFieldRec mood;
    mood.DISP_NAME = u"Mood";
    mood.DATA_TYPE = 0;
    mood.CLIENT_ID = 9001;
    // Adding a field needs a session. The call opens and ends one by itself, which is why the
    // handle's token is still 0 afterwards.
    ASSERT_EQ(513, manager.AddFieldSetFields(&db, &mood, 1, nullptr, 0));
    EXPECT_EQ(0, db.GetSessionToken()); // the handle keeps the token it had
    ASSERT_NE(0, mood.FLD_SET_ID);
    CDBFieldSetFieldRec read;
    ASSERT_EQ(513, manager.GetFieldSetFieldInfo(&db, mood.FLD_SET_ID, &read));
    EXPECT_EQ(u"Mood", read.DISP_NAME);
    CDBIDVector fields;
    CDBIDVector clients;
    ASSERT_EQ(513, manager.GetFieldSetFieldIDsOrderByClientID(&db, &fields, &clients));
    ASSERT_GT(fields.GetCount(), 0);
    // The two lists run in parallel and are ordered by client identifier. The added field is last
    // because none of the others has one above 9001.
    EXPECT_EQ(mood.FLD_SET_ID, fields.GetAt(fields.GetCount() - 1));
    EXPECT_EQ(9001, clients.GetAt(clients.GetCount() - 1));
    ASSERT_EQ(513, manager.UpdateClientID(&db, &read, 9002));
    // The new client identifier is written into the record passed in as well.
    EXPECT_EQ(9002, read.CLIENT_ID);

    // Assets still read and write with the new column in the row.
    const std::int64_t asset = AddAsset(AddFolder(topFolder, u"m"), u"m.jpg");
    EXPECT_EQ(u"m.jpg", ReadAsset(asset).NAME);

    // The catalogue's own fields cannot be removed; an added one can.
    const std::int64_t caption = 15;
    // Refused with 1030 for one of the catalogue's own fields, while the same call succeeds below
    // for the field added here.
    EXPECT_EQ(1030, manager.DeleteFieldSetFields(&db, &caption, 1));
    ASSERT_EQ(513, manager.DeleteFieldSetFields(&db, &mood.FLD_SET_ID, 1));
    EXPECT_EQ(0, db.GetSessionToken());
    EXPECT_EQ(1017, manager.GetFieldSetFieldInfo(&db, mood.FLD_SET_ID, &read));

    // During an optimisation run nothing is added.
    std::int32_t token = 0;
    ASSERT_EQ(513, manager.BeginSession(&db, 0xFF, &token));
    // BeginSession only hands the token out. Setting it on the handle makes the following calls
    // run under that session.
    db.SetSessionToken(token);
    CDBFieldSetFieldRec late;
    late.DISP_NAME = u"Late";
    EXPECT_EQ(620, manager.AddFieldSetFields(&db, &late, 1, nullptr, 0));
    // The refused call, answered with 620, leaves the record without an identifier, so it cannot
    // be taken for a stored field.
    EXPECT_EQ(0, late.FLD_SET_ID);
    // The session is ended before the token is cleared, because EndSession receives only the
    // handle and has to find the token there.
    EXPECT_EQ(513, manager.EndSession(&db));
    db.ClearSessionToken();
}

TEST_F(LocalContentOperationsTest, FileAndAssetTypesAreEditedUnjoinedAndDeleted)
{
    CDBFileTypeRec raw;
    raw.NAME = u"Raw";
    raw.EXT_LIST = u"qrw";
    ASSERT_EQ(513, manager.AddFileType(&db, &raw));
    CDBFileTypeRec stale = raw;
    raw.EXT_LIST = u"qrw;qrx";
    ASSERT_EQ(513, manager.EditFileType(&db, &raw));
    stale.NAME = u"Other";
    // The copy is from before the edit. Blanking its stamp as well makes the mismatch certain,
    // even if both writes fell within the same clock step.
    stale.TS = FILETIME{};
    EXPECT_EQ(1031, manager.EditFileType(&db, &stale));

    CDBAssetTypeRec kind;
    kind.NAME = u"Raws";
    ASSERT_EQ(513, manager.AddAssetType(&db, &kind));
    kind.DESCR = u"camera files";
    ASSERT_EQ(513, manager.EditAssetType(&db, &kind));
    ASSERT_EQ(513, manager.AddFileTypeToAssetType(&db, kind.ASST_TP_ID, raw.FILE_TP_ID));
    // Removes only the link: the file type itself still exists and is used for the asset below.
    ASSERT_EQ(513, manager.RemoveFileTypeFromAssetType(&db, kind.ASST_TP_ID, raw.FILE_TP_ID));
    CDBFileTypeRec* joined = nullptr;
    int count = -1;
    ASSERT_EQ(513, manager.GetFileTypeListForAssetType(&db, kind.ASST_TP_ID, &joined, &count));
    EXPECT_EQ(0, count);

    // A type in use stays.
    CDBAssetRec asset;
    asset.FOLDER_ID = AddFolder(topFolder, u"raws");
    asset.FILE_TP_ID = raw.FILE_TP_ID;
    asset.NAME = u"x.qrw";
    ASSERT_EQ(513, manager.AddAsset(&db, &asset));
    // The asset x.qrw has this type, so deleting the type gives 1018. Once the asset is gone, the
    // same call succeeds.
    EXPECT_EQ(1018, manager.DeleteFileType(&db, raw.FILE_TP_ID));
    ASSERT_EQ(513, manager.DeleteAsset(&db, &asset.ASSET_ID, 1));
    ASSERT_EQ(513, manager.DeleteFileType(&db, raw.FILE_TP_ID));
    ASSERT_EQ(513, manager.DeleteAssetType(&db, kind.ASST_TP_ID));
    EXPECT_EQ(1017, manager.DeleteAssetType(&db, kind.ASST_TP_ID));
}

} // namespace
