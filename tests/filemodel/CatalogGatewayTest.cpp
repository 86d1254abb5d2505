// The catalogue gateway on a real catalogue in a temporary folder, every request through the
// request manager: folder rows found and added, folder roots renamed, rebound and deleted, asset
// rows of the entry model written and read back, and the category and keyword trees with the
// embed-pending flags their changes leave on the assets.

#include "catalog/interface/CDBAssetRec.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/ConnectionManager.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "platform/base/Text.h"
#include "platform/window/PromptService.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace orquil::test {
namespace {

// A catalogue with one local root whose top folder row is kept in m_top. Tests add their files and
// folders below that row, and each test gets a new temporary folder, so row counts start from the
// same state.
class CatalogGatewayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pool.Start(0, false);
        CLocalDatabase handle(m_path, &m_protocols);
        ASSERT_EQ(513, CDatabaseRequestManager::Global().CreateCatalog(&handle));
        FolderRootRecord root;
        root.NAME = u"/media/photos";
        root.DISC_ID = u"1A2B3C4D";
        root.ROOT_TYPE = u"Local";
        ASSERT_TRUE(m_access.AddFolderRoot(root));
        m_rootId = root.FOLD_RT_ID;
        // The creating flag is false, so the top row, named "\" with parent 0, must already have
        // come with AddFolderRoot.
        ASSERT_TRUE(m_access.FindFolderRecord(m_rootId, 0, u"\\", false, false, m_top));
        ASSERT_NE(m_top.FOLDER_ID, 0);
    }
    void TearDown() override { m_pool.Stop(); }

    // Adds a row with just folder, name and file type, and returns the number UpdateAssets filled
    // in. A failed write is reported but does not stop the calling test.
    std::int64_t AddFile(std::int64_t folderId, const std::u16string& name)
    {
        AssetRecord record;
        record.FOLDER_ID = folderId;
        record.NAME = name;
        record.FILE_TP_ID = 2;
        record.MarkChanged(kFieldFolderId | kFieldName | kFieldFileTypeId);
        EXPECT_TRUE(m_access.UpdateAssets(record, true, false));
        return record.ASSET_ID;
    }
    /// 1 when the asset is among those whose information the writing into files lists.
    std::int64_t EmbedPending(std::int64_t assetId)
    {
        CDBAssetRec record;
        EXPECT_EQ(m_access.GetAssetRecord(assetId, record), 513);
        std::vector<std::int64_t> pending;
        EXPECT_TRUE(m_access.GetEmbedPendingAssets(pending));
        const bool listed = std::find(pending.begin(), pending.end(), assetId) != pending.end();
        // The flag is read in two ways, from the asset's own row and from the list of pending
        // assets, and both must agree. A mismatch fails here with the asset's number, even if the
        // value returned is the one the caller expects.
        EXPECT_EQ(listed, record.ZELDBUPOFF == 1) << "asset " << assetId;
        return listed ? 1 : 0;
    }
    // Stores a plain no in the flag, so that a later EmbedPending of 1 can only come from the step
    // under test. The second argument of UpdateAssets is false: the row has to exist already.
    void ClearEmbedPending(std::int64_t assetId)
    {
        AssetRecord record;
        record.ASSET_ID = assetId;
        record.ZELDBUPOFF = kTriNo;
        record.MarkChanged(kFieldZelDbUpOff);
        EXPECT_TRUE(m_access.UpdateAssets(record, false, false));
    }

    // Built from top to bottom: m_path needs m_dir, m_protocols needs m_pool, and m_access needs
    // both m_path and m_protocols. Moving one up would hand out a member that is not built yet.
    ScopedTempDir m_dir;
    std::u16string m_path = orquil::text::Utf8ToUtf16(m_dir.path().string());
    ConnectionManager m_pool;
    CLocalProtocols m_protocols{&m_pool};
    CCatalogAccess m_access{m_path, &m_protocols};
    std::int64_t m_rootId = 0;
    FolderRecord m_top;
};

TEST_F(CatalogGatewayTest, FolderRowsAreFoundAddedOnceAndWritten)
{
    FolderRecord row;
    // Without the creating flag a missing name is reported as false, and nothing is added for the
    // next call to find.
    EXPECT_FALSE(m_access.FindFolderRecord(m_rootId, m_top.FOLDER_ID, u"2024", false, false, row));
    ASSERT_TRUE(m_access.FindFolderRecord(m_rootId, m_top.FOLDER_ID, u"2024", true, true, row));
    EXPECT_NE(row.FOLDER_ID, 0);
    EXPECT_EQ(row.IS_EXCLUDE, kExcluded);
    FolderRecord again;
    // Asks to create again, this time with the exclude argument false; the existing row has to be
    // returned by its number.
    ASSERT_TRUE(m_access.FindFolderRecord(m_rootId, m_top.FOLDER_ID, u"2024", true, false, again));
    EXPECT_EQ(again.FOLDER_ID, row.FOLDER_ID) << "an existing row is never added twice";

    EXPECT_TRUE(m_access.SetFolderExcluded(row.FOLDER_ID, false));
    ASSERT_TRUE(m_access.ReadFolderRecord(row.FOLDER_ID, again));
    EXPECT_EQ(again.IS_EXCLUDE, kNotExcluded);
    again.ATTRS = 6;
    // The record was read in full just before, so only ATTRS differs from the stored row.
    EXPECT_TRUE(m_access.WriteFolderRecord(again));
    ASSERT_TRUE(m_access.ReadFolderRecord(row.FOLDER_ID, again));
    EXPECT_EQ(again.ATTRS, 6);
    EXPECT_FALSE(m_access.ReadFolderRecord(0, again));

    std::u16string path;
    ASSERT_TRUE(m_access.GetFolderPath(row.FOLDER_ID, path));
    // The path is relative to the root: it ends with a slash and holds neither the root's name nor
    // the top row's "\".
    EXPECT_EQ(path, u"2024/");
    std::vector<std::u16string> names;
    ASSERT_TRUE(m_access.GetChildFolders(m_top.FOLDER_ID, names));
    EXPECT_EQ(names, std::vector<std::u16string>{u"2024"});
}

/// Among many siblings, a level below the top and one further down, each name is found or added
/// under its own parent only, compared exactly, and nothing is added twice.
TEST_F(CatalogGatewayTest, FolderRowsAmongManySiblingsAreFoundOrAddedUnderTheirOwnParentByTheirExactName)
{
    FolderRecord tmp, deep;
    ASSERT_TRUE(m_access.FindFolderRecord(m_rootId, m_top.FOLDER_ID, u"tmp", true, false, tmp));
    // The name is the three characters a\b, one folder and not two levels. A backslash inside a
    // name must not be taken as a separator.
    ASSERT_TRUE(m_access.FindFolderRecord(m_rootId, tmp.FOLDER_ID, u"a\\b", true, false, deep));
    // From here on deep is the row below "a\b", a second parent against which the names under tmp
    // are tried.
    ASSERT_TRUE(m_access.FindFolderRecord(m_rootId, deep.FOLDER_ID, u"deep", true, false, deep));
    // Each row by its parent and name: found again, a row keeps its number.
    std::map<std::pair<std::int64_t, std::u16string>, std::int64_t> made;
    // Makes sib0 to sib199, so sib7 exists and sib200 is the first number without a row, which the
    // cases below rely on.
    for (int i = 0; i < 200; ++i) {
        const std::u16string name = u"sib" + orquil::text::Utf8ToUtf16(std::to_string(i));
        FolderRecord row;
        ASSERT_TRUE(m_access.FindFolderRecord(m_rootId, tmp.FOLDER_ID, name, true, false, row));
        made[{tmp.FOLDER_ID, name}] = row.FOLDER_ID;
    }
    // Neither byte is valid here as UTF-8: 0xE9 would need continuation bytes but a space follows,
    // and 0xFF does not occur in the encoding. The name can be found again only if the conversion
    // and the storage keep both bytes apart.
    const std::u16string latin = orquil::text::Utf8ToUtf16Lossless("caf\xe9 \xff");

    struct Case {
        const char* what;
        std::int64_t parent;
        std::u16string name;
        bool create;
        bool found;
    };
    // The order of the rows matters, since each works on what the earlier ones left. "photos" is
    // first looked up without creating while only "Photos" exists, and must be missed; the next
    // row then adds it as a folder of its own.
    const Case cases[] = {
        {"a sibling already there", tmp.FOLDER_ID, u"sib7", false, true},
        {"a folder gone", tmp.FOLDER_ID, u"sib200", false, false},
        {"a folder new", tmp.FOLDER_ID, u"Photos", true, true},
        {"the new folder again", tmp.FOLDER_ID, u"Photos", true, true},
        {"another case is another folder", tmp.FOLDER_ID, u"photos", false, false},
        {"and is added beside it", tmp.FOLDER_ID, u"photos", true, true},
        {"a name not in UTF-8", tmp.FOLDER_ID, latin, true, true},
        {"found again as stored", tmp.FOLDER_ID, latin, false, true},
        {"a sibling's name under another parent", deep.FOLDER_ID, u"sib7", false, false},
        {"a new folder below a name with a backslash", deep.FOLDER_ID, u"sub", true, true},
        {"a name with a backslash", tmp.FOLDER_ID, u"a\\b", false, true},
    };
    for (const Case& c : cases) {
        // Each case runs with the real root and with root 0, which must give the same answer
        // because the parent decides. For a creating case the first pass may add the row and the
        // second must find it: "Photos" is added under m_rootId and found again under 0.
        for (const std::int64_t root : {m_rootId, std::int64_t(0)}) {
            FolderRecord row;
            // A marker in the output record: a miss has to leave the record as it was.
            row.NAME = u"untouched";
            const bool found = m_access.FindFolderRecord(root, c.parent, c.name, c.create, false, row);
            ASSERT_EQ(c.found, found) << c.what;
            if (!found) {
                EXPECT_EQ(u"untouched", row.NAME) << c.what;
                continue;
            }
            EXPECT_EQ(c.name, row.NAME) << c.what;
            EXPECT_EQ(c.parent, row.PRNT_ID) << c.what;
            // try_emplace keeps an entry that is already there, so known holds the first number
            // seen for this parent and name. For "sib7" that is the number from the loop above;
            // for "Photos" the second pass is compared with the first. A different number would
            // mean a second row.
            const auto [known, added] = made.try_emplace({c.parent, c.name}, row.FOLDER_ID);
            EXPECT_TRUE(added || known->second == row.FOLDER_ID) << c.what << ": found, not added twice";
        }
    }
    std::vector<FolderRecord> children;
    ASSERT_TRUE(m_access.GetChildList(tmp.FOLDER_ID, children));
    // Counts what the cases left: a lookup that missed, such as "sib200", must not have made a
    // row.
    EXPECT_EQ(200u + 4u, children.size()); // the siblings, "a\b", "Photos", "photos" and the 8-bit name
    ASSERT_TRUE(m_access.GetChildList(deep.FOLDER_ID, children));
    // Only "sub" was created here; the lookup of "sib7" under this parent must have neither found
    // nor made one.
    ASSERT_EQ(1u, children.size());
    EXPECT_EQ(u"sub", children.front().NAME);
}

TEST_F(CatalogGatewayTest, VaultrineRootsAreRenamedReboundAndDeleted)
{
    FolderRootRecord disc;
    // Name and SYS_PATH start out equal, so that the rename below can be seen to change both.
    disc.NAME = u"Holiday";
    disc.SYS_PATH = u"Holiday";
    disc.DISC_ID = u"0000AAAA";
    disc.VOL_NAME = u"OLD";
    disc.ROOT_TYPE = u"Vaultrine";
    ASSERT_TRUE(m_access.AddFolderRoot(disc));

    std::int64_t found = 0;
    ASSERT_TRUE(m_access.FindVaultrineRoot(u"HOLIDAY", found)) << "names are matched ignoring case";
    EXPECT_EQ(found, disc.FOLD_RT_ID);
    // The local root does exist under exactly this name, so it is its type that keeps it out.
    EXPECT_FALSE(m_access.FindVaultrineRoot(u"/media/photos", found)) << "a local root is no Vaultrine";

    // Finds the root by its old name in another case and gives it the new one. The next call with
    // the old name must therefore fail.
    EXPECT_TRUE(m_access.RebindVaultrineRoot(u"holiday", u"Summer"));
    EXPECT_FALSE(m_access.RebindVaultrineRoot(u"Holiday", u"Again")) << "the old name is gone";
    // Works by the root's number and changes the disc id and label only; the name set just before
    // has to survive it.
    ASSERT_TRUE(m_access.RebindVaultrineDisc(disc.FOLD_RT_ID, u"0000BBBB", u"NEW"));
    std::vector<VaultrineRoot> roots;
    ASSERT_TRUE(m_access.GetVaultrineRoots(roots));
    // The fixture's local root is not counted among these roots.
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0].name, u"Summer");
    EXPECT_EQ(roots[0].discId, u"0000BBBB");
    EXPECT_EQ(roots[0].label, u"NEW");
    FolderRootRecord stored;
    ASSERT_TRUE(m_access.GetFolderRootRec(disc.FOLD_RT_ID, stored));
    EXPECT_EQ(stored.SYS_PATH, u"Summer");

    EXPECT_TRUE(m_access.DeleteFolderRoot(disc.FOLD_RT_ID));
    EXPECT_FALSE(m_access.GetFolderRootRec(disc.FOLD_RT_ID, stored));
    // The row is already gone, so a second deletion is a failure and not a silent success.
    EXPECT_FALSE(m_access.DeleteFolderRoot(disc.FOLD_RT_ID));
}

TEST_F(CatalogGatewayTest, CataloguingADiscMakesItsRootFoldersAndMarks)
{
    // The root number is given as 0 and filled in by AddVaultrineRoot. The folder calls below need
    // it.
    VaultrineRoot disc{0, u"Trip", u"0000CCCC", u"TRIP_2026"};
    ASSERT_TRUE(m_access.AddVaultrineRoot(disc));
    ASSERT_NE(disc.rootId, 0);
    std::vector<VaultrineRoot> roots;
    ASSERT_TRUE(m_access.GetVaultrineRoots(roots));
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0].rootId, disc.rootId);
    EXPECT_EQ(roots[0].discId, u"0000CCCC");
    EXPECT_EQ(roots[0].label, u"TRIP_2026");

    std::int64_t made = 0;
    // Makes the missing levels of the path one below the other, DCIM and then 100CANON, and
    // returns the number of the last.
    ASSERT_TRUE(m_access.EnsureFolderID(disc.rootId, u"/DCIM/100CANON", made));
    std::int64_t again = 0;
    ASSERT_TRUE(m_access.EnsureFolderID(disc.rootId, u"/DCIM/100CANON", again));
    EXPECT_EQ(again, made) << "a second pass finds the rows the first made";
    std::int64_t looked = 0;
    // The lookup that does not create must come to the same row as EnsureFolderID for the same
    // path.
    ASSERT_TRUE(m_access.GetFolderID(disc.rootId, u"/DCIM/100CANON", looked));
    EXPECT_EQ(looked, made);
    std::int64_t refused = 0;
    EXPECT_FALSE(m_access.EnsureFolderID(disc.rootId, u"/DCIM/../etc", refused)) << "no step out of the disc";

    // Starts at -1, so the 0 expected for a new folder must come from the catalogue.
    std::int32_t attributes = -1;
    ASSERT_TRUE(m_access.GetFolderAttributes(made, attributes));
    EXPECT_EQ(attributes, 0);
    ASSERT_TRUE(m_access.SetFolderAttributes(made, 1));
    ASSERT_TRUE(m_access.GetFolderAttributes(made, attributes));
    EXPECT_EQ(attributes, 1);
    EXPECT_FALSE(m_access.SetFolderAttributes(987654, 1)) << "no such folder row";
}

TEST_F(CatalogGatewayTest, TheEntryModelsRecordsAreWrittenAndReadColumnByColumn)
{
    FolderRecord folder;
    ASSERT_TRUE(m_access.FindFolderRecord(m_rootId, m_top.FOLDER_ID, u"2024", true, false, folder));
    AssetRecord written;
    written.FOLDER_ID = folder.FOLDER_ID;
    written.NAME = u"a.jpg";
    written.FILE_TP_ID = 2;
    written.CAPTION = u"Harbour";
    written.RATING = 4;
    written.TAGGED = kTriYes;
    written.ISTHMBROT = kTriNo;
    // Each column set above is named here. A value whose bit is missing from the mask is not
    // announced as something to write.
    written.MarkChanged(kFieldFolderId | kFieldName | kFieldFileTypeId | kFieldCaption | kFieldRating |
                        kFieldTagged | kFieldIsThmbRot);
    ASSERT_TRUE(m_access.UpdateAssets(written, true, false));
    ASSERT_NE(written.ASSET_ID, 0);
    // A successful write clears the mask, so the record has nothing left to store.
    EXPECT_EQ(written.changedMask, 0u);

    std::int64_t id = 0;
    bool found = false;
    ASSERT_TRUE(m_access.FindAssetID(folder.FOLDER_ID, u"a.jpg", id, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(id, written.ASSET_ID);
    // A name that is not there is an answer and not an error: the call returns true and only found
    // becomes false.
    ASSERT_TRUE(m_access.FindAssetID(folder.FOLDER_ID, u"b.jpg", id, found));
    EXPECT_FALSE(found);

    // A fresh record with nothing but the number, so the values compared below can only come from
    // the catalogue.
    AssetRecord read;
    read.ASSET_ID = written.ASSET_ID;
    ASSERT_TRUE(m_access.GetAssetInfo(read, kFieldCaption | kFieldRating | kFieldTagged | kFieldIsThmbRot, {}));
    EXPECT_EQ(read.CAPTION, u"Harbour");
    EXPECT_EQ(read.RATING, 4);
    EXPECT_EQ(read.TAGGED, kTriYes);
    EXPECT_EQ(read.ISTHMBROT, kTriNo) << "a no keeps its byte on both sides";
    EXPECT_TRUE(read.IsLoaded(kFieldCaption));
    EXPECT_FALSE(read.IsLoaded(kFieldAuthor)) << "only the asked columns are taken";

    // With no asset number set, folder and name identify the row, and the number is filled in as
    // well.
    AssetRecord byName;
    byName.FOLDER_ID = folder.FOLDER_ID;
    byName.NAME = u"a.jpg";
    ASSERT_TRUE(m_access.GetAssetInfo(byName, kFieldCaption, {}));
    EXPECT_EQ(byName.ASSET_ID, written.ASSET_ID);
    AssetRecord missing;
    missing.FOLDER_ID = folder.FOLDER_ID;
    missing.NAME = u"gone.jpg";
    // A missing row also returns true here. The caller has to look at loadStatus to tell it from a
    // loaded one.
    ASSERT_TRUE(m_access.GetAssetInfo(missing, kFieldCaption, {}));
    EXPECT_NE(missing.loadStatus & kLoadStatusNotFound, 0);

    EXPECT_TRUE(m_access.RenameAsset(written.ASSET_ID, u"renamed.jpg"));
    std::vector<VaultrineAsset> assets;
    ASSERT_TRUE(m_access.GetFolderAssets(folder.FOLDER_ID, assets));
    ASSERT_EQ(assets.size(), 1u);
    EXPECT_EQ(assets[0].name, u"renamed.jpg");
    std::vector<std::int64_t> tagged;
    // The asset is still listed under its number after the rename, since the mark belongs to the
    // row and not to the name.
    ASSERT_TRUE(m_access.GetTaggedAssets(tagged));
    EXPECT_EQ(tagged, std::vector<std::int64_t>{written.ASSET_ID});

    EXPECT_TRUE(m_access.DeleteAsset({written.ASSET_ID}));
    ASSERT_TRUE(m_access.GetFolderAssets(folder.FOLDER_ID, assets));
    EXPECT_TRUE(assets.empty());
}

// Records written together end as each written alone would: changed rows stored, a missing one
// added, an unchanged one left, and a row gone (not to be added) failing alone.
TEST_F(CatalogGatewayTest, RecordsWrittenTogetherEndAsEachWrittenAlone)
{
    const std::int64_t first = AddFile(m_top.FOLDER_ID, u"a.jpg");
    const std::int64_t second = AddFile(m_top.FOLDER_ID, u"b.jpg");
    const std::int64_t gone = AddFile(m_top.FOLDER_ID, u"c.jpg");
    // Marks the caption alone. The record has no folder or name, so it can change an existing row
    // but says nothing of where a new one would go.
    auto captioned = [](std::int64_t id, const std::u16string& caption) {
        AssetRecord record;
        record.ASSET_ID = id;
        record.CAPTION = caption;
        record.MarkChanged(kFieldCaption);
        return record;
    };
    // Reads into a new record each time, so that the comparison is with the stored caption and not
    // with the one in memory.
    auto caption = [&](std::int64_t id) {
        AssetRecord read;
        read.ASSET_ID = id;
        EXPECT_TRUE(m_access.GetAssetInfo(read, kFieldCaption, {}));
        return read.CAPTION;
    };
    AssetRecord a = captioned(first, u"Harbour");
    // Has a number but an empty mask. It must be reported as done although there is nothing to
    // write.
    AssetRecord unchanged;
    unchanged.ASSET_ID = second;
    // Has no number; folder and name say where the row belongs, and the adding flag of the call
    // below lets it be made.
    AssetRecord added;
    added.FOLDER_ID = m_top.FOLDER_ID;
    added.NAME = u"d.jpg";
    added.FILE_TP_ID = 2;
    added.CAPTION = u"Dusk";
    added.MarkChanged(kFieldFolderId | kFieldName | kFieldFileTypeId | kFieldCaption);
    std::vector<bool> ok;
    // Takes pointers because the outcome goes back into each record: the mask is cleared and a new
    // row's number is filled in. ok gets one entry per record, in the order given.
    m_access.UpdateAssetsTogether({&a, &unchanged, &added}, true, ok);
    EXPECT_EQ(ok, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(a.changedMask, 0u);
    EXPECT_EQ(added.changedMask, 0u);
    ASSERT_NE(added.ASSET_ID, 0);
    EXPECT_EQ(caption(first), u"Harbour");
    EXPECT_EQ(caption(added.ASSET_ID), u"Dusk");

    ASSERT_TRUE(m_access.DeleteAsset({gone}));
    AssetRecord again = captioned(first, u"Sea");
    AssetRecord missing = captioned(gone, u"Never");
    AssetRecord later = captioned(second, u"Boats");
    // The failing record stands between two good ones, so the result shows that it neither stops
    // the one after it nor undoes the one before it. The adding flag is false, so the deleted row
    // may not come back.
    m_access.UpdateAssetsTogether({&again, &missing, &later}, false, ok);
    EXPECT_EQ(ok, (std::vector<bool>{true, false, true}));
    EXPECT_EQ(again.changedMask, 0u);
    EXPECT_NE(missing.changedMask, 0u) << "a record not stored keeps what it has to write";
    EXPECT_EQ(caption(first), u"Sea");
    EXPECT_EQ(caption(second), u"Boats");
    std::vector<VaultrineAsset> assets;
    ASSERT_TRUE(m_access.GetFolderAssets(m_top.FOLDER_ID, assets));
    // a.jpg, b.jpg and the added d.jpg make three; c.jpg stays deleted.
    EXPECT_EQ(assets.size(), 3u) << "the row gone is not made again";
}

TEST_F(CatalogGatewayTest, CategoryChangesFlagTheirAssetsForWriting)
{
    const std::int64_t a = AddFile(m_top.FOLDER_ID, u"a.jpg");
    const std::int64_t b = AddFile(m_top.FOLDER_ID, u"b.jpg");
    std::int64_t rootId = 0;
    std::int64_t top = 0;
    // Gives back two numbers: that of the category root and that of its top category. Adding below
    // it needs both, the second as the parent.
    ASSERT_TRUE(m_access.AddCategoryRoot(u"Places", 5, true, rootId, top));
    std::int64_t harbour = 0;
    ASSERT_TRUE(m_access.AddCategory(rootId, top, u"Harbour", harbour));
    std::vector<CategoryRecord> tree;
    // The depth -1 sets no limit here, and the rows come parent first.
    ASSERT_TRUE(m_access.GetCategoryTree(rootId, top, -1, tree));
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].CAT_ID, top) << "the tree starts with its own top";
    EXPECT_EQ(tree[1].NAME, u"Harbour");

    // The last argument asks for the flag. Only the asset named is flagged, so b must stay at 0.
    ASSERT_TRUE(m_access.AddAssetsToCategory(harbour, {a}, true));
    EXPECT_EQ(EmbedPending(a), 1);
    EXPECT_EQ(EmbedPending(b), 0);
    std::vector<MetadataIDEntry> rows;
    ASSERT_TRUE(m_access.GetCategoryStatusList(a, rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, harbour);

    // Cleared before the edits, or the flag left by the assignment would hide what EditCategory
    // does.
    ClearEmbedPending(a);
    CategoryRecord renamed;
    ASSERT_TRUE(m_access.GetCategoryInfo(harbour, renamed));
    renamed.NAME = u"Port";
    // Comes before the flagging edit on purpose: in the other order a flag already set could not
    // show that this one leaves it alone.
    ASSERT_TRUE(m_access.EditCategory(renamed, false));
    EXPECT_EQ(EmbedPending(a), 0) << "an edit without the flag leaves the assets alone";
    ASSERT_TRUE(m_access.EditCategory(renamed, true));
    EXPECT_EQ(EmbedPending(a), 1);

    // A picture of a category below goes with the deleted one's subtree.
    std::int64_t quay = 0;
    ASSERT_TRUE(m_access.AddCategory(rootId, harbour, u"Quay", quay));
    // b is assigned to the lower category only and without a flag, so the flag found on it after
    // the deletion can only come by way of the subtree.
    ASSERT_TRUE(m_access.AddAssetsToCategory(quay, {b}, false));
    ClearEmbedPending(a);
    ClearEmbedPending(b);
    // The assignments are what lead from a category to its assets, so the assets have to be
    // collected while those rows still exist.
    ASSERT_TRUE(m_access.DeleteCategory(harbour, 1));
    EXPECT_EQ(EmbedPending(a), 1) << "the assets are flagged before their category goes";
    EXPECT_EQ(EmbedPending(b), 1) << "and those of the categories below it";
    EXPECT_FALSE(m_access.GetCategoryInfo(harbour, renamed));
}

TEST_F(CatalogGatewayTest, PositionsInACategoryAreKeptPerCategory)
{
    const std::int64_t a = AddFile(m_top.FOLDER_ID, u"pa.jpg");
    const std::int64_t b = AddFile(m_top.FOLDER_ID, u"pb.jpg");
    // a goes into both categories and b into Trips alone, which gives one asset with two positions
    // and one category that lacks an asset.
    std::int64_t rootId = 0, top = 0, trips = 0, home = 0;
    ASSERT_TRUE(m_access.AddCategoryRoot(u"Events", 5, true, rootId, top));
    ASSERT_TRUE(m_access.AddCategory(rootId, top, u"Trips", trips));
    ASSERT_TRUE(m_access.AddCategory(rootId, top, u"Home", home));
    ASSERT_TRUE(m_access.AddAssetsToCategory(trips, {a, b}, false));
    ASSERT_TRUE(m_access.AddAssetsToCategory(home, {a}, false));

    // A position belongs to the pair of category and asset. Storing 7 for a in Home must leave its
    // 2 in Trips, and b's position 1 there stays apart from both.
    ASSERT_TRUE(m_access.SetCategorySortOrder(trips, a, 2));
    ASSERT_TRUE(m_access.SetCategorySortOrder(trips, b, 1));
    ASSERT_TRUE(m_access.SetCategorySortOrder(home, a, 7));
    std::int32_t position = -1;
    ASSERT_TRUE(m_access.GetCategorySortOrder(trips, a, position));
    EXPECT_EQ(position, 2);
    ASSERT_TRUE(m_access.GetCategorySortOrder(trips, b, position));
    EXPECT_EQ(position, 1);
    ASSERT_TRUE(m_access.GetCategorySortOrder(home, a, position));
    EXPECT_EQ(position, 7) << "each category keeps its own order";
    // An asset outside the category has no place in it.
    EXPECT_FALSE(m_access.SetCategorySortOrder(home, b, 1));
    // Reading fails like writing, so the refused write has not made an assignment either.
    EXPECT_FALSE(m_access.GetCategorySortOrder(home, b, position));
}

TEST_F(CatalogGatewayTest, KeywordTreesAndAssignmentsGoThroughTheManager)
{
    const std::int64_t a = AddFile(m_top.FOLDER_ID, u"a.jpg");
    std::int64_t animals = 0;
    std::int64_t cats = 0;
    // Parent 0 makes a keyword root; the number returned then serves as the parent of the next
    // level.
    ASSERT_TRUE(m_access.AddKeyword(0, u"Animals", animals));
    ASSERT_TRUE(m_access.AddKeyword(animals, u"Cats", cats));
    std::vector<KeywordRecord> roots;
    ASSERT_TRUE(m_access.GetKeywordRootRecList(roots));
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0].NAME, u"Animals");
    std::vector<KeywordRecord> tree;
    ASSERT_TRUE(m_access.GetKeywordTree(animals, -1, tree));
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[0].KW_ID, animals);
    EXPECT_EQ(tree[1].KW_ID, cats);
    // Emptied by hand, so that the size of 1 below counts only what the next call delivers,
    // whether it replaces the list or adds to it.
    tree.clear();
    ASSERT_TRUE(m_access.GetKeywordTree(animals, 0, tree));
    EXPECT_EQ(tree.size(), 1u) << "depth 0 is the keyword alone";

    // The last argument does not work like that of AddAssetsToCategory: there true sets the flag,
    // here true leaves the asset unflagged. Copying a call from one to the other would change what
    // gets written.
    ASSERT_TRUE(m_access.AddAssetsToKeywords({cats}, {a}, true));
    EXPECT_EQ(EmbedPending(a), 0) << "the caller asked for no flag";
    std::vector<MetadataIDEntry> rows;
    ASSERT_TRUE(m_access.GetKeywordStatusList(a, rows));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, cats);

    // The flag was still 0 after the assignment, so the 1 expected next is due to the deletion
    // alone.
    ASSERT_TRUE(m_access.DeleteKeyword(cats, 1));
    EXPECT_EQ(EmbedPending(a), 1) << "the keyword's assets are flagged before it goes";
    ASSERT_TRUE(m_access.GetKeywordStatusList(a, rows));
    EXPECT_TRUE(rows.empty());

    // One name is known and one is new. With the adding argument true both entries get a number,
    // and added tells which of them was made by this call.
    std::vector<AssetNameRecord> names{{m_top.FOLDER_ID, u"a.jpg", 2}, {m_top.FOLDER_ID, u"new.jpg", 2}};
    ASSERT_TRUE(m_access.GetAssetIDList(names, true));
    EXPECT_EQ(names[0].assetId, a);
    EXPECT_FALSE(names[0].added);
    EXPECT_NE(names[1].assetId, 0);
    EXPECT_TRUE(names[1].added);
}

// Needs no catalogue: it checks the two conversions between the entry model's record and the
// catalogue's record directly.
TEST(CatalogRecordConversion, FlagsKeepTheirByteAndMasksTheirBits)
{
    AssetRecord record;
    record.ASSET_ID = 9;
    record.SIZE = 12345;
    record.TAGGED = kTriNo;
    record.ISHIDDEN = kTriYes;
    // The top bit is set on purpose. Read as a signed 32-bit number this would be -16, so the
    // value returns unharmed only if its bits are kept.
    record.CRC = 0xFFFFFFF0u;
    record.MarkChanged(kFieldSize | kFieldTagged | kFieldIsHidden | kFieldCrc);
    const CDBAssetRec catalog = ToCatalogRecord(record);
    EXPECT_EQ(catalog.ASSET_ID, 9);
    EXPECT_EQ(catalog.SIZE, 12345);
    // A no travels as -1 and a yes as 1, so a no stays distinct from a value that was not set.
    EXPECT_EQ(catalog.TAGGED, -1);
    EXPECT_EQ(catalog.ISHIDDEN, 1);
    EXPECT_EQ(catalog.m_setMask, record.changedMask);

    AssetRecord back;
    // The catalogue record also holds SIZE and ISHIDDEN, but the mask asks for two columns only;
    // ISHIDDEN has to stay unknown and the loaded mask may name just those two.
    TakeCatalogColumns(back, catalog, kFieldTagged | kFieldCrc);
    EXPECT_EQ(back.TAGGED, kTriNo);
    EXPECT_EQ(back.CRC, 0xFFFFFFF0u);
    EXPECT_EQ(back.ISHIDDEN, kTriUnknown) << "a column outside the mask is not taken";
    EXPECT_EQ(back.loadedMask, kFieldTagged | kFieldCrc);
}

TEST_F(CatalogGatewayTest, FoldersAreFoundByPathRenamedAndTyped)
{
    FolderRecord row;
    ASSERT_TRUE(m_access.FindFolderRecord(m_rootId, m_top.FOLDER_ID, u"2024", true, false, row));
    std::int64_t id = -1;
    ASSERT_TRUE(m_access.GetFolderIDByRootAndPath(m_rootId, u"/2024", id));
    EXPECT_EQ(id, row.FOLDER_ID);
    // id still holds the number found before, so the call must overwrite it with 0. Since it
    // returns true, a caller has to test the number and not only the result.
    ASSERT_TRUE(m_access.GetFolderIDByRootAndPath(m_rootId, u"/1999", id));
    EXPECT_EQ(id, 0) << "a path the catalogue does not have";

    ASSERT_TRUE(m_access.RenameFolder(row.FOLDER_ID, u"2025"));
    FolderRecord renamed;
    ASSERT_TRUE(m_access.ReadFolderRecord(row.FOLDER_ID, renamed));
    EXPECT_EQ(renamed.NAME, u"2025");
    // An empty name and folder number 0 are each refused, the first with a valid folder and the
    // second with a valid name.
    EXPECT_FALSE(m_access.RenameFolder(row.FOLDER_ID, u""));
    EXPECT_FALSE(m_access.RenameFolder(0, u"x"));

    std::int32_t type = -7;
    ASSERT_TRUE(m_access.GetFolderType(row.FOLDER_ID, type));
    EXPECT_EQ(type, renamed.FOLDR_TYPE);
    // Set back to the marker so that the failing call can be seen to leave the output untouched.
    type = -7;
    EXPECT_FALSE(m_access.GetFolderType(0, type));
    EXPECT_EQ(type, -7);
}

TEST_F(CatalogGatewayTest, AssetTypesAreFoundOrAddedOnce)
{
    // The first request for each type may have to add its row; the later ones, here and through
    // the other gateway, have to return the same number.
    const std::int64_t image = m_access.GetImageTypeID();
    const std::int64_t media = m_access.GetMediaTypeID();
    const std::int64_t archive = m_access.GetArchiveTypeID();
    EXPECT_NE(image, 0);
    EXPECT_NE(media, 0);
    EXPECT_NE(archive, 0);
    EXPECT_NE(image, media);
    EXPECT_NE(media, archive);
    EXPECT_EQ(m_access.GetImageAssetTypeID(), image);

    // Another gateway of the same catalogue finds the same types instead of adding them again.
    CCatalogAccess other{m_path, &m_protocols};
    EXPECT_EQ(other.GetImageTypeID(), image);
    EXPECT_EQ(other.GetMediaTypeID(), media);
    EXPECT_EQ(other.GetArchiveTypeID(), archive);
    // The list comes back as an array that the caller owns and must release with delete[], which
    // is done below before the last check.
    CDBAssetTypeRec* types = nullptr;
    int count = 0;
    ASSERT_EQ(513, CDatabaseRequestManager::Global().GetAssetTypeList(&m_access.GetHandle(), &types, &count));
    int images = 0;
    for (int i = 0; i < count; ++i)
        images += types[i].NAME == u"Image" ? 1 : 0;
    delete[] types;
    // Counted in the catalogue's own list because equal numbers from the gateways would not reveal
    // a second row of the same name.
    EXPECT_EQ(images, 1);
}

// The zeroed time leaves hour, minute and second at 0, so two calls for the same day give the same
// date. Months count from 1, and the arguments are passed on without a range check.
CDBDate Day(int year, int month, int day)
{
    SYSTEMTIME time{};
    time.wYear = static_cast<WORD>(year);
    time.wMonth = static_cast<WORD>(month);
    time.wDay = static_cast<WORD>(day);
    return CDBDate(time);
}

TEST_F(CatalogGatewayTest, DayRecordsAreWrittenOncePerDayAndDeleted)
{
    const CDBDate march = Day(2024, 3, 5);
    CDBDateInfoRec record;
    record.DATE = march;
    record.DESC = u"Spring";
    ASSERT_TRUE(m_access.UpdateDateInfoByDate(record, march));
    // A new record that knows nothing of the first one's row, so the date is the only thing by
    // which the stored record can be found and replaced.
    CDBDateInfoRec edit;
    edit.DATE = march;
    edit.DESC = u"Equinox";
    ASSERT_TRUE(m_access.UpdateDateInfoByDate(edit, march));
    std::vector<CDBDateInfoRec> records;
    ASSERT_TRUE(m_access.GetDateInfoListByDate(march, records));
    ASSERT_EQ(records.size(), 1u) << "a day keeps one record";
    EXPECT_EQ(records[0].DESC, u"Equinox");
    // The neighbouring day shows that the match is by the exact day. The list still holds one
    // record from the call before and must be emptied, while the call itself succeeds.
    ASSERT_TRUE(m_access.GetDateInfoListByDate(Day(2024, 3, 6), records));
    EXPECT_TRUE(records.empty());

    ASSERT_TRUE(m_access.DeleteDateInfoByDate(march));
    ASSERT_TRUE(m_access.GetDateInfoListByDate(march, records));
    EXPECT_TRUE(records.empty());
}

TEST_F(CatalogGatewayTest, SyncDevicesAndTheirJoinsGoThroughTheManager)
{
    CDBSyncDeviceRec phone;
    phone.NAME = u"Phone";
    phone.DEV_IDENT = u"-12345";
    ASSERT_TRUE(m_access.AddSyncDevice(phone));
    EXPECT_NE(phone.SYNCDEV_ID, 0);
    CDBSyncDeviceRec frame;
    frame.NAME = u"Frame";
    ASSERT_TRUE(m_access.AddSyncDevice(frame));
    // The record got its SYNCDEV_ID from AddSyncDevice, and that number tells EditSyncDevice which
    // row to change.
    phone.NAME = u"Old phone";
    ASSERT_TRUE(m_access.EditSyncDevice(phone));

    std::vector<CDBSyncDeviceRec> devices;
    ASSERT_TRUE(m_access.GetSyncDeviceList(devices));
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].NAME, u"Old phone");
    EXPECT_EQ(devices[0].DEV_IDENT, u"-12345");
    EXPECT_EQ(devices[1].NAME, u"Frame");

    // One row per join: its path on the device and the value for IS_DELETED. Of the two values
    // used, only the join with 1 counts as deleted below; the one with 255 is still listed.
    struct Join {
        const char16_t* path;
        std::uint8_t deleted;
    };
    std::vector<std::int64_t> joinIds;
    for (const Join& j : {Join{u"DCIM/a.jpg", 255}, Join{u"DCIM/gone.jpg", 1}}) {
        CDBJoinSyncDeviceAssetRec join;
        join.SYNCDEV_ID = phone.SYNCDEV_ID;
        // Cuts the five characters of "DCIM/", which leaves "a.jpg" and "gone.jpg" as names. A
        // path with another prefix would need another offset.
        join.ASSET_ID = AddFile(m_top.FOLDER_ID, std::u16string(j.path).substr(5));
        join.DEVFILEPTH = j.path;
        join.IS_DELETED = j.deleted;
        ASSERT_TRUE(m_access.AddJoinSyncDeviceAsset(join));
        // AddJoinSyncDeviceAsset fills in the join's ID, which is kept for deleting a single join
        // later.
        joinIds.push_back(join.ID);
    }
    std::vector<CDBJoinSyncDeviceAssetRec> joins;
    ASSERT_TRUE(m_access.GetJoinSyncDeviceAssetListBySyncDevice(phone.SYNCDEV_ID, 0, joins));
    // Option 0 lists both joins, whatever their deleted mark.
    EXPECT_EQ(joins.size(), 2u);
    ASSERT_TRUE(m_access.GetJoinSyncDeviceAssetListBySyncDevice(phone.SYNCDEV_ID, 1, joins));
    ASSERT_EQ(joins.size(), 1u) << "option 1 leaves out the joins marked deleted";
    EXPECT_EQ(joins[0].DEVFILEPTH, u"DCIM/a.jpg");
    // The other device has no joins, so the list left from the phone must come back empty.
    ASSERT_TRUE(m_access.GetJoinSyncDeviceAssetListBySyncDevice(frame.SYNCDEV_ID, 0, joins));
    EXPECT_TRUE(joins.empty());

    // Removes the join of a.jpg. The one marked deleted remains, is still listed under option 0,
    // and is what the device's deletion has to take along.
    ASSERT_TRUE(m_access.DeleteJoinSyncDeviceAsset(joinIds[0]));
    ASSERT_TRUE(m_access.GetJoinSyncDeviceAssetListBySyncDevice(phone.SYNCDEV_ID, 0, joins));
    EXPECT_EQ(joins.size(), 1u);
    ASSERT_TRUE(m_access.DeleteSyncDevice(phone.SYNCDEV_ID));
    ASSERT_TRUE(m_access.GetSyncDeviceList(devices));
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0].NAME, u"Frame");
    ASSERT_TRUE(m_access.GetJoinSyncDeviceAssetListBySyncDevice(phone.SYNCDEV_ID, 0, joins));
    EXPECT_TRUE(joins.empty()) << "a device's joins go with it";
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

// Protocols whose asset look-up answers a fixed code, as a catalogue service that failed would.
class AssetIdAnswers final : public CLocalProtocols {
public:
    using CLocalProtocols::CLocalProtocols;
    // Public and changeable, so that one gateway can be given a different answer for each case.
    int answer = 513;
    // Ignores what is asked for: the answer 513 comes with asset number 41, any other answer with
    // 0. A null output pointer is allowed, and everything else is inherited from CLocalProtocols.
    int GetAssetID(CAssetDatabase*, std::int64_t, const char16_t*, std::int64_t* assetId) override
    {
        if (assetId)
            *assetId = answer == 513 ? 41 : 0;
        return answer;
    }
};

TEST(CatalogGatewayAssetId, AFailedCatalogueServiceIsShownWithTheFileNameAndFindsNothing)
{
    // The pool is not started and the path names no catalogue made here; the look-up is answered
    // by the override above.
    ConnectionManager pool;
    AssetIdAnswers protocols{&pool};
    CCatalogAccess access(u"/nowhere", &protocols);
    // Four outcomes are told apart: 513 finds the asset, 1017 is a success that finds nothing, 512
    // fails quietly, and 1513 fails with a message box.
    const struct {
        int answer;
        bool result;
        bool found;
        bool box;
    } cases[] = {{513, true, true, false}, {1017, true, false, false}, {512, false, false, false},
                 {1513, false, false, true}};
    for (const auto& c : cases) {
        protocols.answer = c.answer;
        // A new prompt service for each case, so the number of questions counts this case alone.
        // The scope is declared after it and therefore ends first, before the service it points to
        // is gone.
        orquil::window::CScriptedPromptService prompts;
        prompts.QueueAnswer(IDOK);
        orquil::window::CScopedPromptService scope(&prompts);
        std::int64_t id = 0;
        // Starts as true, so each case without a hit shows that the call sets it to false, also
        // when it fails.
        bool found = true;
        EXPECT_EQ(access.FindAssetID(7, u"harbour.jpg", id, found), c.result) << c.answer;
        EXPECT_EQ(found, c.found) << c.answer;
        const auto questions = prompts.Questions();
        ASSERT_EQ(questions.size(), c.box ? 1u : 0u) << c.answer;
        if (c.box) {
            EXPECT_EQ(questions[0].text,
                      u"Database crash\nError code: COMErrUnknown\nCall: GetAssetID\nFilename: harbour.jpg\n");
            // MB_TYPEMASK keeps just the bits that choose the buttons, so an icon in the type does
            // not matter: the box offers OK and nothing else.
            EXPECT_EQ(questions[0].type & MB_TYPEMASK, MB_OK);
        }
    }
}

} // namespace
} // namespace orquil::test
