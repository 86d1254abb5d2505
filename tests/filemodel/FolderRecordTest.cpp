// The folder's catalogue row: where it sits, parents loaded from the top down, root lookups
// repeated only while they find nothing, sort order, type flag, exclusion and its inheritance.

#include "FakeFolderServices.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

namespace orquil::test {
namespace {

TEST(CatalogFolderNameTest, SplitsFullPathsBelowTheirRoot)
{
    struct Case {
        std::u16string location, name, rowName, parentPath;
    };
    const Case cases[] = {
        {u"<Unmounted [5]>", u"Photos/2010", u"\\", u""},
        {u"<Unmounted [123456789012]>", u"", u"\\", u""},
        {u"/media/card", u"", u"\\", u""},
        {u"/media/card/", u"", u"\\", u""},
        {u"/media/card", u"Photos", u"Photos", u"/media/card"},
        {u"/media/card/", u"Photos/2010/", u"2010", u"/media/card/Photos"},
        {u"/", u"home", u"home", u"/"},
        {u"//server/share", u"dir", u"dir", u"//server/share"},
    };
    for (const Case& c : cases) {
        const CatalogFolderName got = SplitCatalogFolderName(c.location, c.name);
        EXPECT_EQ(got.name, c.rowName) << orquil::text::Utf16ToUtf8(c.location + u" " + c.name);
        EXPECT_EQ(got.parentPath, c.parentPath) << orquil::text::Utf16ToUtf8(c.location + u" " + c.name);
    }
}

class FolderRecordTest : public ::testing::Test {
protected:
    FolderRecordTest() : m_root(U16(m_dir.path()))
    {
        std::filesystem::create_directories(m_dir.path() / "Photos" / "2010");
        m_manager = std::make_unique<FakeFolderDataManager>(m_root);
    }
    std::int64_t Load(const std::u16string& relative, bool create)
    {
        std::int64_t id = -1;
        EXPECT_TRUE(m_manager->FolderOf(relative)->LoadCatalogFolder(m_root, relative, nullptr, {}, id, create));
        return id;
    }

    ScopedTempDir m_dir;
    std::u16string m_root;
    std::unique_ptr<FakeFolderDataManager> m_manager;
};

TEST_F(FolderRecordTest, ParentsAreLoadedFromTheTopDownOnce)
{
    const std::int64_t id = Load(u"Photos/2010", true);
    ASSERT_GT(id, 0);
    EXPECT_EQ(m_manager->catalog.added, (std::vector<std::u16string>{u"\\", u"Photos", u"2010"}));
    const FolderRecord* top = m_manager->catalog.Row(0, u"\\");
    ASSERT_NE(top, nullptr);
    const FolderRecord* photos = m_manager->catalog.Row(top->FOLDER_ID, u"Photos");
    ASSERT_NE(photos, nullptr);
    EXPECT_EQ(m_manager->catalog.Row(photos->FOLDER_ID, u"2010")->FOLDER_ID, id);

    // Served from memory afterwards.
    const int calls = m_manager->catalog.calls;
    EXPECT_EQ(Load(u"Photos/2010", true), id);
    EXPECT_EQ(m_manager->catalog.calls, calls);
}

TEST_F(FolderRecordTest, RootLookupIsRepeatedOnlyWhileItFindsNothingUnforced)
{
    m_manager->rootId = 0;
    auto folder = m_manager->FolderOf(u"Photos");
    EXPECT_EQ(folder->FindFolderRoot(m_root, u"Photos", nullptr, false), 0);
    EXPECT_EQ(folder->FindFolderRoot(m_root, u"Photos", nullptr, false), 0);
    EXPECT_EQ(m_manager->rootLookups, 2);
    EXPECT_EQ(folder->FindFolderRoot(m_root, u"Photos", nullptr, true), 0);
    EXPECT_EQ(folder->FindFolderRoot(m_root, u"Photos", nullptr, false), 0);
    EXPECT_EQ(m_manager->rootLookups, 3);

    // Without a root the folder has no row: success with ID 0.
    EXPECT_EQ(Load(u"Photos", true), 0);
    EXPECT_EQ(m_manager->catalog.calls, 0);
}

TEST_F(FolderRecordTest, AFailedCatalogueLookupIsTriedAgain)
{
    m_manager->catalog.failing = true;
    std::int64_t id = -1;
    EXPECT_FALSE(m_manager->FolderOf(u"Photos")->LoadCatalogFolder(m_root, u"Photos", nullptr, {}, id, true));
    EXPECT_EQ(id, 0);
    m_manager->catalog.failing = false;
    EXPECT_GT(Load(u"Photos", true), 0);
}

TEST_F(FolderRecordTest, TheKnownIdAsksNothingAndWaitsForNoLookUp)
{
    auto folder = m_manager->FolderOf(u"Photos");
    std::int64_t id = -1;
    EXPECT_FALSE(folder->GetKnownCatalogFolderID(id)) << "not loaded yet";
    EXPECT_EQ(id, 0);
    EXPECT_EQ(m_manager->rootLookups, 0);
    EXPECT_EQ(m_manager->catalog.calls, 0);

    // A read that finds no row leaves it unknown; the scan's load makes it known.
    std::int64_t read = -1;
    folder->LoadCatalogFolder(m_root, u"Photos", nullptr, {}, read, false);
    EXPECT_EQ(read, 0);
    EXPECT_FALSE(folder->GetKnownCatalogFolderID(id));
    const std::int64_t loaded = Load(u"Photos", true);
    ASSERT_GT(loaded, 0);
    const int calls = m_manager->catalog.calls;
    ASSERT_TRUE(folder->GetKnownCatalogFolderID(id));
    EXPECT_EQ(id, loaded);
    EXPECT_EQ(m_manager->catalog.calls, calls);

    // While another thread looks a folder up, asking for its known ID answers "not known" at
    // once instead of waiting for the look-up.
    auto inner = m_manager->FolderOf(u"Photos/2010");
    std::mutex mutex;
    std::condition_variable changed;
    bool inside = false;
    bool release = false;
    m_manager->catalog.duringFind = [&] {
        std::unique_lock lock(mutex);
        inside = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    };
    std::thread lookUp([&] { Load(u"Photos/2010", true); });
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return inside; });
    }
    EXPECT_FALSE(inner->GetKnownCatalogFolderID(id));
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    lookUp.join();
    m_manager->catalog.duringFind = nullptr;
    EXPECT_TRUE(inner->GetKnownCatalogFolderID(id));
    EXPECT_GT(id, loaded);
}

TEST_F(FolderRecordTest, SortOrderOfItsOwnOnlyFromTwoOn)
{
    auto folder = m_manager->FolderOf(u"Photos");
    int sort = 5;
    int reverse = 1;
    // Not catalogued: a caller's value of 2 or more is left alone.
    EXPECT_FALSE(folder->GetSortOrder(sort, reverse));
    EXPECT_EQ(sort, 5);
    EXPECT_FALSE(folder->SetSortOrder(3, 0));

    const std::int64_t id = Load(u"Photos", true);
    m_manager->catalog.RowById(id)->SORT = 1;
    ASSERT_TRUE(folder->SetTypeFlag(true)); // re-reads the row
    EXPECT_FALSE(folder->GetSortOrder(sort, reverse));
    EXPECT_EQ(sort, -1);
    EXPECT_EQ(reverse, 0);

    EXPECT_TRUE(folder->SetSortOrder(-1, 0));
    EXPECT_EQ(m_manager->catalog.RowById(id)->SORT, 0);
    EXPECT_TRUE(folder->SetSortOrder(4, -1));
    EXPECT_TRUE(folder->GetSortOrder(sort, reverse));
    EXPECT_EQ(sort, 4);
    EXPECT_EQ(reverse, -1);
    EXPECT_EQ(m_manager->catalog.RowById(id)->ISSORTREV, -1);

    EXPECT_EQ(folder->GetTypeFlag(), 1);
    EXPECT_EQ(m_manager->catalog.RowById(id)->FOLDR_TYPE & 1, 1);
    EXPECT_TRUE(folder->SetTypeFlag(false));
    EXPECT_EQ(folder->GetTypeFlag(), 0);
}

TEST_F(FolderRecordTest, ARefusedWriteLeavesWhatTheCatalogueHolds)
{
    auto folder = m_manager->FolderOf(u"Photos");
    const std::int64_t id = Load(u"Photos", true);
    ASSERT_TRUE(folder->SetSortOrder(4, 0));
    ASSERT_TRUE(folder->SetTypeFlag(false));
    // Another writer stores its own order, then this folder's writes are refused.
    m_manager->catalog.RowById(id)->SORT = 5;
    m_manager->catalog.refusingWrites = true;
    EXPECT_FALSE(folder->SetSortOrder(6, -1));
    int sort = 0;
    int reverse = 0;
    EXPECT_TRUE(folder->GetSortOrder(sort, reverse));
    EXPECT_EQ(sort, 5) << "the order read back, not the one refused";
    EXPECT_EQ(reverse, 0);
    EXPECT_FALSE(folder->SetTypeFlag(true));
    EXPECT_EQ(folder->GetTypeFlag(), 0);
    EXPECT_FALSE(folder->RenameCatalogFolder(u"Pictures"));
    EXPECT_EQ(folder->GetRecord().NAME, u"Photos");
    EXPECT_EQ(m_manager->catalog.RowById(id)->SORT, 5);
}

TEST_F(FolderRecordTest, RenameKeepsTheTopFolderNamedBackslash)
{
    Load(u"", true);
    const int calls = m_manager->catalog.calls;
    EXPECT_TRUE(m_manager->FolderOf(u"")->RenameCatalogFolder(u"Card"));
    EXPECT_EQ(m_manager->catalog.calls, calls);
    EXPECT_NE(m_manager->catalog.Row(0, u"\\"), nullptr);

    const std::int64_t id = Load(u"Photos", true);
    EXPECT_TRUE(m_manager->FolderOf(u"Photos")->RenameCatalogFolder(u"Pictures"));
    EXPECT_EQ(m_manager->catalog.RowById(id)->NAME, u"Pictures");
}

TEST_F(FolderRecordTest, ExclusionIsInheritedUnlessTheRowSaysOtherwise)
{
    // A cached answer needs no catalogue.
    auto photos = m_manager->FolderOf(u"Photos");
    EXPECT_EQ(photos->SetExcludedCached(false), -1);
    DirEntryRefCountPtr photosEntry = m_manager->Entry(u"Photos");
    EXPECT_FALSE(photos->IsExcluded({}, photosEntry->GetAsset().get(), nullptr, false));
    EXPECT_EQ(m_manager->catalog.calls, 0);
    EXPECT_EQ(photos->SetExcludedCached(true), 1);

    // The root folder without a parent, no row: not excluded.
    DirEntryRefCountPtr root = m_manager->Root();
    EXPECT_FALSE(root->IsOutsideCatalog(0, true));

    // Excluding Photos in the catalogue reaches 2010 below it, whose row says nothing.
    FakeFolderDataManager fresh(m_root);
    DirEntryRefCountPtr folder = fresh.Entry(u"Photos");
    std::int64_t id = 0;
    ASSERT_TRUE(folder->EnsureFolderCatalogID(id, true));
    ASSERT_TRUE(folder->SetOutsideCatalog(true));
    EXPECT_EQ(fresh.catalog.RowById(id)->IS_EXCLUDE, kExcluded);
    EXPECT_EQ(fresh.exclusionNotices, (std::vector<std::u16string>{m_root + u"|Photos|1"}));
    EXPECT_TRUE(fresh.Entry(u"Photos/2010")->IsOutsideCatalog(0, true));

    // A failing catalogue changes nothing.
    fresh.catalog.failing = true;
    EXPECT_FALSE(folder->SetOutsideCatalog(false));
    EXPECT_TRUE(folder->IsOutsideCatalog(0, true));
}

} // namespace
} // namespace orquil::test
