// The catalogue copy a written disc carries, on a real catalogue in a temporary folder: the
// recorded assets land under one removable-disc root at their disc paths, nothing else of the
// catalogue comes along, and the catalogue in use keeps its own rows.

#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/CLocalProtocols.h"
#include "catalog/requests/ConnectionManager.h"
#include "filemodel/catalog/CCatalogAccess.h"
#include "platform/base/Text.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orquil::test {
namespace {

// The root's name exactly as the recorded paths spell it, closing colon included. The tests append
// the place on the disc straight after it, so kDisc + "/Trip/Day 1/a.jpg" stands for folder
// "/Trip/Day 1" and file "a.jpg".
constexpr char16_t kDisc[] = u"<CD,CD,Removable,Removable\\CD>:";

// One catalogue with a local root, the folder "/2024" and three assets. The copying tests record
// m_a and m_b; m_c stays unrecorded, as the row that must not turn up in the copy.
class CatalogDiscCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pool.Start(0, false);
        std::filesystem::create_directories(m_dir.path() / "cat");
        // m_access was built on this path before any catalogue existed there, so CreateCatalog has
        // to run before the first request through it.
        CLocalDatabase handle(m_path, &m_protocols);
        ASSERT_EQ(513, CDatabaseRequestManager::Global().CreateCatalog(&handle));
        FolderRootRecord root;
        root.NAME = u"/media/photos";
        root.ROOT_TYPE = u"Local";
        ASSERT_TRUE(m_access.AddFolderRoot(root));
        // AddFolderRoot writes the new row's number back into the record; the folder and all three
        // files hang on it.
        m_rootId = root.FOLD_RT_ID;
        ASSERT_TRUE(m_access.EnsureFolderID(m_rootId, u"/2024", m_folderId));
        m_a = AddFile(u"a.jpg");
        m_b = AddFile(u"b.jpg");
        m_c = AddFile(u"c.jpg");
    }
    // Stops the pool while the gateway and protocols still exist; the members go afterwards in
    // reverse order, the temporary folder last.
    void TearDown() override { m_pool.Stop(); }

    std::int64_t AddFile(const std::u16string& name)
    {
        AssetRecord record;
        record.FOLDER_ID = m_folderId;
        record.NAME = name;
        record.FILE_TP_ID = 2;
        // The mask names the columns this record has to write; ASSET_ID stays unset and is filled
        // in when the row is added. EXPECT is used because ASSERT cannot return from a function
        // with a result.
        record.MarkChanged(kFieldFolderId | kFieldName | kFieldFileTypeId);
        EXPECT_TRUE(m_access.UpdateAssets(record, true, false));
        return record.ASSET_ID;
    }

    /// The asset named in the copy's folder at the disc location, 0 when there is none.
    static std::int64_t AssetAt(CCatalogAccess& copy, std::int64_t root, const std::u16string& location,
                                const std::u16string& name)
    {
        std::int64_t folder = 0;
        std::int64_t asset = 0;
        bool found = false;
        // A call can succeed and still find nothing, so the folder number and the found flag are
        // tested besides the results. The folder comes first because the asset is looked up inside
        // it. A failed request and a missing asset both end as 0.
        if (!copy.GetFolderID(root, location, folder) || folder == 0 || !copy.FindAssetID(folder, name, asset, found) ||
            !found)
            return 0;
        return asset;
    }

    // The order of these members matters: both paths are built from m_dir, m_protocols takes
    // m_pool, and m_access takes m_path and m_protocols.
    ScopedTempDir m_dir;
    std::u16string m_path = orquil::text::Utf8ToUtf16((m_dir.path() / "cat").string());
    // SetUp creates only "cat", so neither level of this target exists when BackupCatalog is
    // called.
    std::u16string m_target = orquil::text::Utf8ToUtf16((m_dir.path() / "Catalog" / "70Vantor").string());
    ConnectionManager m_pool;
    CLocalProtocols m_protocols{&m_pool};
    CCatalogAccess m_access{m_path, &m_protocols};
    std::int64_t m_rootId = 0;
    std::int64_t m_folderId = 0;
    std::int64_t m_a = 0, m_b = 0, m_c = 0;
};

TEST_F(CatalogDiscCopyTest, RecordedAssetsLandAtTheirDiscPathsAlone)
{
    ASSERT_TRUE(m_access.BackupInit());
    EXPECT_TRUE(m_access.BackupAddAssetRecord(m_a, std::u16string(kDisc) + u"/Trip/Day 1/a.jpg"));
    EXPECT_TRUE(m_access.BackupAddAssetRecord(m_b, std::u16string(kDisc) + u"/b.jpg"));
    // One asset may be recorded at two places. Below, the first place must keep the asset's own
    // number, while the second need only hold some asset.
    EXPECT_TRUE(m_access.BackupAddAssetRecord(m_a, std::u16string(kDisc) + u"/Trip/again.jpg"))
        << "the same file twice in the basket";
    ASSERT_TRUE(m_access.BackupCatalog(m_target + u"/", 0)) << "as the basket names the folder";
    EXPECT_TRUE(m_access.BackupUninit());

    // Opened without the slash that BackupCatalog was given, so both spellings must mean the same
    // folder.
    CCatalogAccess copy(m_target, &m_protocols);
    std::vector<FolderRootRecord> roots;
    ASSERT_TRUE(copy.GetFolderRootList(roots));
    ASSERT_EQ(roots.size(), 1u) << "only the disc's root: the machine's own places stay behind";
    EXPECT_EQ(roots[0].NAME, kDisc);
    EXPECT_EQ(roots[0].ROOT_TYPE, u"Removable");
    const std::int64_t disc = roots[0].FOLD_RT_ID;
    EXPECT_EQ(AssetAt(copy, disc, u"/Trip/Day 1", u"a.jpg"), m_a);
    EXPECT_EQ(AssetAt(copy, disc, u"", u"b.jpg"), m_b);
    EXPECT_NE(AssetAt(copy, disc, u"/Trip", u"again.jpg"), 0);
    CDBAssetRec absent;
    EXPECT_NE(copy.GetAssetRecord(m_c, absent), 513) << "a file not on the disc is not in its catalogue";

    // The catalogue in use is untouched and free again.
    std::int64_t asset = 0;
    bool found = false;
    ASSERT_TRUE(m_access.FindAssetID(m_folderId, u"a.jpg", asset, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(asset, m_a);
    // No session may be left on the handle once the copy is finished.
    EXPECT_EQ(m_access.GetHandle().GetSessionToken(), 0);
}

TEST_F(CatalogDiscCopyTest, AnotherCatalogueTakesTheDiscsCatalogueUnderTheDiscsRoot)
{
    ASSERT_TRUE(m_access.BackupInit());
    EXPECT_TRUE(m_access.BackupAddAssetRecord(m_a, std::u16string(kDisc) + u"/Trip/Day 1/a.jpg"));
    EXPECT_TRUE(m_access.BackupAddAssetRecord(m_b, std::u16string(kDisc) + u"/b.jpg"));
    ASSERT_TRUE(m_access.BackupCatalog(m_target, 0));
    EXPECT_TRUE(m_access.BackupUninit());
    CLocalDatabase disc(m_target, &m_protocols);
    // Both catalogues are used through the same pool here, so the connections to the written copy
    // are closed before another catalogue imports it.
    CDatabaseRequestManager::Global().CloseCatalogConnections(&disc);

    // The disc is put into a drive of a machine with a catalogue of its own.
    std::filesystem::create_directories(m_dir.path() / "other");
    const std::u16string otherPath = orquil::text::Utf8ToUtf16((m_dir.path() / "other").string());
    CLocalDatabase handle(otherPath, &m_protocols);
    ASSERT_EQ(513, CDatabaseRequestManager::Global().CreateCatalog(&handle));
    CCatalogAccess other(otherPath, &m_protocols);
    ASSERT_TRUE(other.ImportVaultrineCatalogue(m_target, u"Summer trip", u"1234-ABCD", u"TRIP"));

    FolderRootRecord root;
    ASSERT_TRUE(other.GetVaultrineRootByName(u"Summer trip", root));
    EXPECT_EQ(root.ROOT_TYPE, u"Vaultrine");
    EXPECT_EQ(root.DISC_ID, u"1234-ABCD");
    EXPECT_EQ(root.VOL_NAME, u"TRIP");
    // Compared with 0 and not with m_a: the import promises the place and the name, not the
    // numbers of the first catalogue.
    EXPECT_NE(AssetAt(other, root.FOLD_RT_ID, u"/Trip/Day 1", u"a.jpg"), 0);
    EXPECT_NE(AssetAt(other, root.FOLD_RT_ID, u"", u"b.jpg"), 0);
    std::vector<FolderRootRecord> roots;
    ASSERT_TRUE(other.GetFolderRootList(roots));
    EXPECT_EQ(roots.size(), 1u) << "the disc's own root is not taken over beside it";
    EXPECT_EQ(other.GetHandle().GetSessionToken(), 0);
}

TEST_F(CatalogDiscCopyTest, RecordsOutsideACopyOrWithoutANameAreRefused)
{
    // Before BackupInit all three calls are refused, BackupUninit included, so the begun copy is
    // what permits them.
    EXPECT_FALSE(m_access.BackupAddAssetRecord(m_a, std::u16string(kDisc) + u"/a.jpg")) << "no copy begun";
    EXPECT_FALSE(m_access.BackupCatalog(m_target, 0));
    EXPECT_FALSE(m_access.BackupUninit());
    ASSERT_TRUE(m_access.BackupInit());
    // Each row breaks one rule: asset number 0, a path ending in a slash and so without a file
    // name, a path without the disc's root, and an empty path. The last three use a valid asset,
    // so the path alone causes the refusal.
    const struct {
        std::int64_t asset;
        std::u16string path;
    } refused[] = {
        {0, std::u16string(kDisc) + u"/a.jpg"},
        {m_a, std::u16string(kDisc) + u"/Trip/"},
        {m_a, u"/Trip/a.jpg"},
        {m_a, u""},
    };
    for (const auto& record : refused)
        EXPECT_FALSE(m_access.BackupAddAssetRecord(record.asset, record.path))
            << orquil::text::Utf16ToUtf8(record.path);
    // Also shows that the refused records left nothing behind. The copy still has to be ended with
    // BackupUninit afterwards.
    EXPECT_FALSE(m_access.BackupCatalog(m_target, 0)) << "nothing recorded, nothing to write";
    EXPECT_TRUE(m_access.BackupUninit());
    EXPECT_EQ(m_access.GetHandle().GetSessionToken(), 0);
}

TEST_F(CatalogDiscCopyTest, ThumbnailSizesAreTheStoredBytes)
{
    CDBThumbnailRec thumbnail;
    thumbnail.ASSET_ID = m_a;
    thumbnail.THM_DEF_ID = 1;
    thumbnail.Kind = 1;
    thumbnail.THUMBNAIL.assign(6000, 7);
    ASSERT_EQ(CDatabaseRequestManager::Global().AddThumbnail(&m_access.GetHandle(), &thumbnail), 513);
    // The sizes start at -1, so the 0.0 expected for m_b must be written by the call and cannot be
    // a leftover.
    std::vector<std::pair<std::int64_t, double>> sizes{{m_a, -1}, {m_b, -1}};
    ASSERT_TRUE(m_access.GetThumbnailSizes(sizes));
    EXPECT_DOUBLE_EQ(sizes[0].second, 6000.0);
    EXPECT_DOUBLE_EQ(sizes[1].second, 0.0) << "no thumbnail stored";
}

} // namespace
} // namespace orquil::test
