// Roots and the one shared entry of each location: same location and parent give one entry,
// another parent shares the asset; an entry made from its path is a folder as a listing says;
// path limits; a mount point's parent is Computer; entries leave the cache when only the cache
// holds them; a move re-keys what lies below the moved folder and nothing else; handles and
// component references copied on eight threads.

#include "FakeFolderServices.h"
#include "catalog/tables/CDBFolderRootTable.h"
#include "core/ShellItemList.h"
#include "core/Volumes.h"
#include "filemodel/roots/CRootDataManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <filesystem>
#include <sys/stat.h>
#include <set>
#include <thread>
#include <unistd.h>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

/// The catalogue's folder roots: rows by volume key and by ID; added roots take 100, 101, ...
class FakeRootCatalog final : public IFolderRootCatalog {
public:
    bool GetFolderRootRec(std::int64_t rootId, FolderRootRecord& record) override
    {
        std::lock_guard guard(lock);
        for (const auto& [key, row] : rows)
            if (row.FOLD_RT_ID == rootId) {
                record = row;
                return true;
            }
        return false;
    }
    bool GetFolderRootByDBPath(const std::u16string& key, FolderRootRecord& record) override
    {
        std::lock_guard guard(lock);
        ++lookups;
        auto it = rows.find(key);
        if (it == rows.end())
            return false;
        record = it->second;
        return true;
    }
    bool GetVaultrineRootByName(const std::u16string& name, FolderRootRecord& record) override
    {
        std::lock_guard guard(lock);
        for (const auto& [key, row] : rows)
            if (row.ROOT_TYPE == u"Vaultrine" && row.NAME == name) {
                record = row;
                return true;
            }
        return false;
    }
    bool AddFolderRoot(FolderRootRecord& record) override
    {
        std::lock_guard guard(lock);
        record.FOLD_RT_ID = nextId++;
        rows[CDBFolderRootTable::DerivedDBPath(record)] = record;
        ++added;
        return true;
    }
    bool EditFolderRoot(const FolderRootRecord& record) override
    {
        std::lock_guard guard(lock);
        ++edits;
        return record.FOLD_RT_ID != 0;
    }
    void Put(std::int64_t id, const std::u16string& type, const std::u16string& discId, const std::u16string& name = {})
    {
        FolderRootRecord row;
        row.FOLD_RT_ID = id;
        row.ROOT_TYPE = type;
        row.DISC_ID = discId;
        row.NAME = name;
        rows[CDBFolderRootTable::DerivedDBPath(row)] = row;
    }

    std::mutex lock;
    std::map<std::u16string, FolderRootRecord> rows;
    std::int64_t nextId = 100;
    int lookups = 0;
    int added = 0;
    int edits = 0;
};

/// The data manager: every request goes to its roots manager; images by the fake host.
class RootsDataManager final : public CRootDataManager {
public:
    RootsDataManager() : roots(Roots()) {}
    IAssetFormatHost& GetFormatHost() override { return formatHost; }
    IFolderRootCatalog* GetFolderRootCatalog() override { return withCatalog ? &rootCatalog : nullptr; }
    FakeRootCatalog rootCatalog;
    bool withCatalog = true;
    /// The volume of serial 0xCAFE is catalogued as folder root 5.
    bool FindCatalogedVolume(DWORD serial, std::int64_t& rootId) override
    {
        ++volumeQuestions;
        rootId = serial == 0xCAFE ? 5 : 0;
        return rootId != 0;
    }

    std::atomic<int> volumeQuestions{0};
    FakeFormatHost formatHost;
    CRootManager& roots;
};

/// A removable card mounted at root; serial 0xCAFE is the catalogued one (folder root 5).
VolumeInfo Card(const std::u16string& root, DWORD serial)
{
    VolumeInfo volume;
    volume.root = root;
    volume.serial = serial;
    volume.hasSerial = true;
    volume.removable = true;
    return volume;
}

class RootManagerTest : public ::testing::Test {
protected:
    RootManagerTest() : m_root(U16(m_dir.path())), m_previous(GetVolumeProvider())
    {
        VolumeInfo system;
        system.root = u"/";
        VolumeInfo card;
        card.root = m_root;
        card.removable = true;
        m_volumes = std::make_shared<FixedVolumes>(std::vector<VolumeInfo>{system, card});
        SetVolumeProvider(m_volumes);
        m_manager = std::make_unique<RootsDataManager>();
    }
    ~RootManagerTest() override
    {
        m_manager.reset();
        SetVolumeProvider(m_previous);
    }
    DirEntryRefCountPtr Get(const std::u16string& relative, const DirEntryRefCountPtr& parent = {})
    {
        return m_manager->roots.GetDirEntryFromPath(relative.empty() ? m_root : m_root + u"/" + relative, parent);
    }
    void Make(const fs::path& relative)
    {
        fs::create_directories((m_dir.path() / relative).parent_path());
        WriteFile(m_dir.path() / relative, "x");
    }

    ScopedTempDir m_dir;
    std::u16string m_root;
    std::shared_ptr<VolumeProvider> m_previous;
    std::shared_ptr<FixedVolumes> m_volumes;
    std::unique_ptr<RootsDataManager> m_manager;
};

TEST_F(RootManagerTest, AMountAnnouncedByTheProviderAddsItsRoot)
{
    EXPECT_EQ(m_manager->roots.GetMountedRoots(), (std::vector<std::u16string>{u"/", m_root}));
    EXPECT_TRUE(m_manager->roots.IsPathCached(m_root));
    ScopedTempDir other;
    const std::u16string stick = U16(other.path());
    EXPECT_FALSE(m_manager->roots.IsPathCached(stick));
    VolumeInfo volume;
    volume.root = stick;
    volume.removable = true;
    m_volumes->Announce(volume);
    EXPECT_TRUE(m_manager->roots.IsPathCached(stick));
    const auto mounted = m_manager->roots.GetMountedRoots();
    EXPECT_NE(std::find(mounted.begin(), mounted.end(), stick), mounted.end());
    {
        // The new root's entry hangs below Computer.
        DirEntryRefCountPtr entry = m_manager->roots.GetDirEntryFromPath(stick);
        ASSERT_FALSE(entry.IsNull());
        EXPECT_TRUE(entry->GetParent() == m_manager->roots.GetComputerRoot());
    }
    m_manager.reset();
    EXPECT_EQ(m_volumes->Subscribers(), 0u);
}

TEST_F(RootManagerTest, OneLocationOneEntryPerParentAndOneAsset)
{
    Make("a/b.jpg");
    fs::create_directory(m_dir.path() / "other");
    DirEntryRefCountPtr first = Get(u"a/b.jpg");
    ASSERT_FALSE(first.IsNull());
    EXPECT_TRUE(first == Get(u"a/b.jpg"));
    EXPECT_TRUE(first->GetParent() == Get(u"a"));
    EXPECT_EQ(first->GetPath(), m_root + u"/a/b.jpg");

    DirEntryRefCountPtr other = Get(u"other");
    DirEntryRefCountPtr second = Get(u"a/b.jpg", other);
    ASSERT_FALSE(second.IsNull());
    EXPECT_FALSE(first == second);
    EXPECT_EQ(first->GetAsset(), second->GetAsset());
    EXPECT_TRUE(second == Get(u"a/b.jpg", other));

    // The mount point hangs below Computer; trailing separators name the same place.
    DirEntryRefCountPtr root = Get(u"");
    EXPECT_TRUE(root == m_manager->roots.GetDirEntryFromPath(m_root + u"//"));
    EXPECT_TRUE(root->GetParent() == m_manager->roots.GetComputerRoot());
    EXPECT_EQ(m_manager->roots.GetComputerRoot()->GetKind(), kEntryComputer);
    EXPECT_TRUE(Get(u"missing").IsNull());
    EXPECT_TRUE(m_manager->roots.GetDirEntryFromPath(u"").IsNull());
}

TEST_F(RootManagerTest, AnItemIDListGivesTheEntryOfTheItemItNames)
{
    // The path box and the folder histories keep a folder's list and browse it again from that.
    Make("a/b.jpg");
    Make("gone/c.jpg");
    const DirEntryRefCountPtr folder = Get(u"a");
    ASSERT_FALSE(folder.IsNull());
    CPidlHolder list;
    folder->CopyPIDL(list);
    ASSERT_TRUE(list.HasList());
    IEntryDataManager& entries = *m_manager;
    EXPECT_TRUE(entries.GetDirEntryFromPidl(list.Get()) == folder);
    const UniquePidl file = PathToPidl(m_root + u"/a/b.jpg", nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(entries.GetDirEntryFromPidl(file.get()) == Get(u"a/b.jpg"));
    EXPECT_TRUE(entries.GetDirEntryFromPidl(nullptr).IsNull());
    // A list kept of an item that is gone names nothing.
    const UniquePidl gone = PathToPidl(m_root + u"/gone/c.jpg", nullptr);
    ASSERT_NE(gone, nullptr);
    fs::remove(m_dir.path() / "gone" / "c.jpg");
    EXPECT_TRUE(entries.GetDirEntryFromPidl(gone.get()).IsNull());
}

TEST_F(RootManagerTest, AnEntryMadeFromItsPathIsAFolderAsItsListingSays)
{
    // The status read that finds the location answers for a plain file; a folder and any link
    // are still told by the parent folder, which follows the link.
    Make("kinds/file.jpg");
    fs::create_directories(m_dir.path() / "kinds" / "folder");
    fs::create_symlink(m_dir.path() / "kinds" / "folder", m_dir.path() / "kinds" / "to-folder");
    fs::create_symlink(m_dir.path() / "kinds" / "file.jpg", m_dir.path() / "kinds" / "to-file.jpg");
    fs::create_symlink(m_dir.path() / "kinds" / "gone", m_dir.path() / "kinds" / "dangling.jpg");
    const struct {
        const char16_t* name;
        bool folder;
    } cases[] = {{u"file.jpg", false},
                 {u"folder", true},
                 {u"to-folder", true},
                 {u"to-file.jpg", false},
                 {u"dangling.jpg", false}};
    for (const auto& item : cases) {
        const std::u16string relative = std::u16string(u"kinds/") + item.name;
        DirEntryRefCountPtr entry = Get(relative);
        ASSERT_FALSE(entry.IsNull()) << orquil::text::Utf16ToUtf8(relative);
        EXPECT_EQ(entry->IsFolder(0), item.folder) << orquil::text::Utf16ToUtf8(relative);
        WIN32_FIND_DATAW listed;
        ASSERT_TRUE(GetListedFindData(m_root + u"/" + relative, listed));
        EXPECT_EQ((listed.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0, item.folder)
            << orquil::text::Utf16ToUtf8(relative);
    }

    // A plain file is answered from that read alone, as a listed item is from its listing: made
    // a folder afterwards, it is no folder to its entry (the parent folder was never asked).
    Make("kinds/later.jpg");
    DirEntryRefCountPtr later = Get(u"kinds/later.jpg");
    ASSERT_FALSE(later.IsNull());
    fs::remove(m_dir.path() / "kinds" / "later.jpg");
    fs::create_directory(m_dir.path() / "kinds" / "later.jpg");
    EXPECT_FALSE(later->IsFolder(0));
}

TEST_F(RootManagerTest, PathLimitsAreTheSystemsAndNothingIsCut)
{
    // Build a path of exactly 4095 bytes below the root, through descriptors.
    const std::string root = m_dir.path().string();
    std::string path = root;
    int fd = ::open(root.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    while (path.size() + 1 + 255 < 4095) {
        const std::string name(200, 'd');
        ASSERT_EQ(::mkdirat(fd, name.c_str(), 0755), 0);
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
        ::close(fd);
        fd = next;
        ASSERT_GE(fd, 0);
        path += "/" + name;
    }
    const std::string last(4095 - path.size() - 1, 'f');
    ASSERT_LE(last.size(), 255u);
    const int file = ::openat(fd, last.c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
    ::close(fd);
    path += "/" + last;
    ASSERT_EQ(path.size(), 4095u);

    const std::u16string wide = orquil::text::Utf8ToUtf16(path);
    DirEntryRefCountPtr deep = m_manager->roots.GetDirEntryFromPath(wide);
    ASSERT_FALSE(deep.IsNull());
    EXPECT_EQ(deep->GetPath(), wide);
    EXPECT_TRUE(m_manager->roots.GetDirEntryFromPath(wide + u"x").IsNull());
    EXPECT_FALSE(IsPathWithinLimits(wide + u"x"));
    EXPECT_TRUE(IsPathWithinLimits(m_root + u"/" + std::u16string(255, u'n')));
    EXPECT_FALSE(IsPathWithinLimits(m_root + u"/" + std::u16string(256, u'n')));
    // 128 two-byte letters are 256 bytes.
    EXPECT_FALSE(IsPathWithinLimits(m_root + u"/" + std::u16string(128, u'\u00E9')));
}

TEST_F(RootManagerTest, TheCacheLetsGoWhenOnlyItHoldsTheEntry)
{
    Make("p.jpg");
    std::weak_ptr<CAsset> asset;
    {
        DirEntryRefCountPtr entry = Get(u"p.jpg");
        asset = entry->GetAsset();
        EXPECT_EQ(entry.UseCount(), 2); // the cache and this handle
        CDirRefTable first;
        CDirRefTable second;
        first.Add(entry);
        second.Add(entry);
        entry.Release();
        DirEntryRefCountPtr probe = second.GetAt(0);
        EXPECT_EQ(probe.UseCount(), 4);
        DirEntryRefCountPtr& self = probe;
        probe = self; // self-assignment keeps the count
        EXPECT_EQ(probe.UseCount(), 4);
        probe.Release();
        first.RemoveAll();
        EXPECT_TRUE(m_manager->roots.IsPathCached(m_root + u"/p.jpg"));
        EXPECT_EQ(second.GetAt(0).UseCount(), 3); // the copy GetAt made counts too
        second.RemoveAll();
    }
    EXPECT_FALSE(m_manager->roots.IsPathCached(m_root + u"/p.jpg"));
    EXPECT_TRUE(asset.expired());
    // Root entries stay with their record.
    EXPECT_TRUE(m_manager->roots.IsPathCached(m_root));
}

TEST_F(RootManagerTest, ADropNoticeThatComesLateLeavesAnEntryHeldAgain)
{
    // A release tells the cache of the drop to one count after the fact; a handle taken in between
    // keeps the entry cached, the one entry of its location.
    Make("late.jpg");
    DirEntryRefCountPtr entry = Get(u"late.jpg");
    ASSERT_EQ(entry.UseCount(), 2);
    {
        std::lock_guard guard(DirEntryRefCountPtr::EntryLock());
        m_manager->roots.OnEntryReleased(entry.GetEntryOrNull());
    }
    EXPECT_TRUE(m_manager->roots.IsPathCached(m_root + u"/late.jpg"));
    EXPECT_TRUE(Get(u"late.jpg") == entry);
    EXPECT_EQ(entry.UseCount(), 2);
    entry.Release();
    EXPECT_FALSE(m_manager->roots.IsPathCached(m_root + u"/late.jpg"));
}

TEST_F(RootManagerTest, ACataloguedVolumeKeepsItsEntriesWhileAwayAndWhereverItComesBack)
{
    ScopedTempDir first;
    ScopedTempDir second;
    WriteFile(first.path() / "x.jpg", "x");
    WriteFile(second.path() / "x.jpg", "x");
    VolumeInfo volume = Card(U16(first.path()), 0xCAFE);
    m_volumes->Announce(volume);
    DirEntryRefCountPtr root = m_manager->roots.GetDirEntryFromPath(volume.root);
    DirEntryRefCountPtr child = m_manager->roots.GetDirEntryFromPath(volume.root + u"/x.jpg");
    ASSERT_FALSE(root.IsNull());
    ASSERT_FALSE(child.IsNull());

    m_volumes->Withdraw(volume.root);
    EXPECT_EQ(root->GetPath(), u"<Unmounted [5]>");
    EXPECT_EQ(child->GetPath(), u"<Unmounted [5]>/x.jpg");
    EXPECT_TRUE(root->IsUnmountedRoot());

    volume.root = U16(second.path());
    m_volumes->Announce(volume);
    EXPECT_EQ(root->GetPath(), volume.root);
    EXPECT_EQ(child->GetPath(), volume.root + u"/x.jpg");
    EXPECT_TRUE(m_manager->roots.GetDirEntryFromPath(volume.root) == root);
    EXPECT_TRUE(m_manager->roots.GetDirEntryFromPath(volume.root + u"/x.jpg") == child);

    // Serial 0 is never catalogued: the catalogue is not even asked, and the root just stays.
    const int asked = m_manager->volumeQuestions;
    VolumeInfo blank;
    blank.root = U16(first.path());
    blank.hasSerial = true;
    m_volumes->Announce(blank);
    EXPECT_EQ(m_manager->volumeQuestions, asked);
    DirEntryRefCountPtr blankRoot = m_manager->roots.GetDirEntryFromPath(blank.root);
    m_volumes->Withdraw(blank.root);
    EXPECT_EQ(blankRoot->GetPath(), blank.root);
}

TEST_F(RootManagerTest, ACardThatLeavesUncataloguedLeavesNothingAtItsMountPoint)
{
    // Cards of one camera share their label, so each one is mounted at the same place.
    ScopedTempDir mount;
    WriteFile(mount.path() / "x.jpg", "x");
    const VolumeInfo catalogued = Card(U16(mount.path()), 0xCAFE);
    m_volumes->Announce(catalogued);
    DirEntryRefCountPtr root = m_manager->roots.GetDirEntryFromPath(catalogued.root);
    DirEntryRefCountPtr child = m_manager->roots.GetDirEntryFromPath(catalogued.root + u"/x.jpg");
    ASSERT_FALSE(child.IsNull());
    m_volumes->Withdraw(catalogued.root);
    ASSERT_EQ(root->GetPath(), u"<Unmounted [5]>");

    // A blank card and then a card of its own come and go between two visits of the first.
    bool ntfs = false;
    const VolumeInfo blank = Card(catalogued.root, 0);
    m_volumes->Announce(blank);
    DirEntryRefCountPtr blankRoot = m_manager->roots.GetDirEntryFromPath(blank.root);
    EXPECT_EQ(m_manager->roots.GetFolderRootID(blank.root, {}, kFolderFile, true, ntfs), 0);
    m_volumes->Withdraw(blank.root);
    EXPECT_EQ(blankRoot->GetPath(), blank.root) << "a held entry keeps its path";

    const VolumeInfo other = Card(catalogued.root, 0xB0B0);
    m_volumes->Announce(other);
    DirEntryRefCountPtr otherRoot = m_manager->roots.GetDirEntryFromPath(other.root);
    EXPECT_FALSE(otherRoot == blankRoot) << "a fresh record for the new card";
    EXPECT_EQ(m_manager->roots.GetFolderRootID(other.root, {}, kFolderFile, false, ntfs), 0);
    EXPECT_EQ(m_manager->roots.GetRootRecord(other.root).DISC_ID, u"0000B0B0");
    auto* otherFolder = dynamic_cast<CVirtualFolder*>(m_manager->roots.GetFolder(other.root, {}).get());
    ASSERT_NE(otherFolder, nullptr);
    EXPECT_NE(otherFolder->GetRecord().IS_EXCLUDE, kExcluded) << "the blank card's exclusion stayed behind";
    m_volumes->Withdraw(other.root);

    // The catalogued card is itself again, with the entries it had.
    m_volumes->Announce(catalogued);
    EXPECT_EQ(root->GetPath(), catalogued.root);
    EXPECT_EQ(child->GetPath(), catalogued.root + u"/x.jpg");
    EXPECT_TRUE(m_manager->roots.GetDirEntryFromPath(catalogued.root) == root);
    EXPECT_TRUE(m_manager->roots.GetDirEntryFromPath(catalogued.root + u"/x.jpg") == child);
}

TEST_F(RootManagerTest, AReleasedInterfaceEntryLeavesTheMap)
{
    Make("i.jpg");
    {
        CIDirEntryRefCountPtr first = m_manager->roots.GetIDirEntryFromPath(m_root + u"/i.jpg");
        ASSERT_FALSE(first.IsNull());
        CIDirEntryRefCountPtr second = m_manager->roots.GetIDirEntryFromPath(m_root + u"/i.jpg");
        EXPECT_EQ(first.GetEntryOrNull(), second.GetEntryOrNull());
        EXPECT_EQ(first.GetRefCount(), 3); // the map and two components
        EXPECT_EQ(m_manager->roots.InterfaceEntryCount(), 1u);
        // The map keeps the entry itself alive too.
        EXPECT_TRUE(m_manager->roots.IsPathCached(m_root + u"/i.jpg"));
    }
    EXPECT_EQ(m_manager->roots.InterfaceEntryCount(), 0u);
    EXPECT_FALSE(m_manager->roots.IsPathCached(m_root + u"/i.jpg"));
    EXPECT_TRUE(m_manager->roots.GetIDirEntryFromPath(m_root + u"/missing").IsNull());
}

TEST_F(RootManagerTest, ComponentReferencesOnEightThreadsKeepTheirEntryAndAllLeaveTheMap)
{
    // Components ask for the entries of three files, copy and let go on eight threads: a notice of
    // a drop to one reference may come after the entry was handed out again, and must not take it
    // from its holders.
    for (int i = 0; i < 3; ++i)
        Make("c/" + std::to_string(i) + ".jpg");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 1500; ++round) {
                const std::u16string path =
                    m_root + u"/c/" + orquil::text::Utf8ToUtf16(std::to_string((t + round) % 3)) + u".jpg";
                CIDirEntryRefCountPtr reference = m_manager->roots.GetIDirEntryFromPath(path);
                if (reference.IsNull()) {
                    ++wrong;
                    continue;
                }
                CIDirEntryRefCountPtr copy(reference);
                reference.Release();
                auto* entry = dynamic_cast<CDirEntry*>(copy.GetEntry());
                if (entry == nullptr || entry->GetPath() != path)
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(m_manager->roots.InterfaceEntryCount(), 0u);
    EXPECT_FALSE(m_manager->roots.IsPathCached(m_root + u"/c/1.jpg"));
}

TEST_F(RootManagerTest, MovingAFolderRekeysWhatLiesBelowItOnly)
{
    Make("A/x");
    Make("A/y/z");
    Make("X/A/q");
    Make("AB/w");
    DirEntryRefCountPtr x = Get(u"A/x");
    DirEntryRefCountPtr z = Get(u"A/y/z");
    DirEntryRefCountPtr q = Get(u"X/A/q");
    DirEntryRefCountPtr w = Get(u"AB/w");
    fs::rename(m_dir.path() / "A", m_dir.path() / "B");
    m_manager->roots.OnPathRenamed(m_root + u"/A", m_root + u"/B");

    EXPECT_EQ(x->GetPath(), m_root + u"/B/x");
    EXPECT_EQ(z->GetPath(), m_root + u"/B/y/z");
    EXPECT_EQ(q->GetPath(), m_root + u"/X/A/q");
    EXPECT_EQ(w->GetPath(), m_root + u"/AB/w");
    EXPECT_TRUE(Get(u"B/y/z") == z);
    EXPECT_FALSE(m_manager->roots.IsPathCached(m_root + u"/A/x"));
    EXPECT_TRUE(m_manager->roots.IsPathCached(m_root + u"/X/A/q"));

    CDirRefTable removed;
    m_manager->roots.ForgetPath(m_root + u"/B", true, removed);
    EXPECT_FALSE(m_manager->roots.IsPathCached(m_root + u"/B/y/z"));
    EXPECT_TRUE(m_manager->roots.IsPathCached(m_root + u"/AB/w"));
    EXPECT_TRUE(m_manager->roots.IsPathCached(m_root + u"/X/A/q"));
}

TEST_F(RootManagerTest, ListingGivesTheCachedEntries)
{
    Make("d/1.jpg");
    Make("d/2.jpg");
    DirEntryRefCountPtr folder = Get(u"d");
    ASSERT_TRUE(folder->HasFolderObject());
    CDirRefTable first;
    CDirRefTable second;
    ASSERT_TRUE(m_manager->roots.GetFolder(m_root, u"d").get() != nullptr);
    auto* files = dynamic_cast<CFileFolder*>(m_manager->roots.GetFolder(m_root, u"d").get());
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(files->ListContents(folder, first, {}, nullptr));
    ASSERT_TRUE(files->ListContents(folder, second, {}, nullptr));
    ASSERT_EQ(first.GetCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_GE(second.Find(first.GetAt(i)), 0);
    EXPECT_TRUE(Get(u"d/1.jpg") == first.GetAt(0) || Get(u"d/1.jpg") == first.GetAt(1));
}

TEST_F(RootManagerTest, ABlockOfFoundItemsGivesWhatEachGivesAlone)
{
    // More items than one listing block, some already cached under the folder (refreshed, the
    // same entry), one cached under another parent (its asset shared), and records that give
    // no entry: every place of the answer is what the one-at-a-time lookup gives.
    constexpr int kFiles = 600;
    for (int i = 0; i < kFiles; ++i)
        Make("b/" + std::to_string(1000 + i) + ".jpg");
    DirEntryRefCountPtr folder = Get(u"b");
    ASSERT_FALSE(folder.IsNull());
    DirEntryRefCountPtr heldHere = Get(u"b/1005.jpg", folder);
    DirEntryRefCountPtr heldElsewhere = Get(u"b/1300.jpg", Get({}));
    ASSERT_FALSE(heldHere.IsNull());
    ASSERT_FALSE(heldElsewhere.IsNull());
    WriteFile(m_dir.path() / "b" / "1005.jpg", "grown");

    std::vector<WIN32_FIND_DATAW> found;
    for (int i = 0; i < kFiles; ++i) {
        WIN32_FIND_DATAW record;
        ASSERT_TRUE(
            GetListedFindData(m_root + u"/b/" + orquil::text::Utf8ToUtf16(std::to_string(1000 + i)) + u".jpg", record));
        found.push_back(record);
    }
    found.insert(found.begin() + 10, WIN32_FIND_DATAW{}); // no name
    std::vector<DirEntryRefCountPtr> entries;
    m_manager->roots.GetDirEntriesInRoot(found, folder, entries);
    ASSERT_EQ(entries.size(), found.size());
    EXPECT_TRUE(entries[10].IsNull());
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (i == 10)
            continue;
        ASSERT_FALSE(entries[i].IsNull()) << i;
        EXPECT_TRUE(entries[i] == m_manager->roots.GetDirEntryInRoot(found[i], folder)) << i;
        EXPECT_EQ(entries[i]->GetName(), std::u16string(found[i].cFileName)) << i;
        EXPECT_TRUE(entries[i]->GetParent() == folder) << i;
    }
    EXPECT_TRUE(entries[5] == heldHere);
    // What the listing found refreshes the cached entry (the file grew since it was made).
    std::uint64_t size = 0;
    ASSERT_TRUE(heldHere->GetFileSize(size, kReadRecordOnly));
    EXPECT_EQ(size, 5u);
    EXPECT_FALSE(entries[301] == heldElsewhere);
    EXPECT_EQ(entries[301]->GetAsset().get(), heldElsewhere->GetAsset().get());
    m_manager->roots.GetDirEntriesInRoot({}, folder, entries);
    EXPECT_TRUE(entries.empty());
}

TEST_F(RootManagerTest, ListingsOnSeveralThreadsShareOneEntryPerItem)
{
    // Four threads list the same folder block by block while four others ask for its items one
    // at a time: each listing is whole, every thread gets the one entry of each item under the
    // folder, and once all let go the cache holds nothing of them.
    constexpr int kFiles = 700;
    for (int i = 0; i < kFiles; ++i)
        Make("c/" + std::to_string(i) + ".jpg");
    DirEntryRefCountPtr folder = Get(u"c");
    ASSERT_FALSE(folder.IsNull());
    auto* files = dynamic_cast<CFileFolder*>(m_manager->roots.GetFolder(m_root, u"c").get());
    ASSERT_NE(files, nullptr);
    DirEntryRefCountPtr held = Get(u"c/7.jpg", folder);
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 6; ++round) {
                if (t % 2 == 0) {
                    CDirRefTable table;
                    if (!files->ListContents(folder, table, {}, nullptr) || table.GetCount() != kFiles)
                        ++faults;
                    for (int i = 0; i < table.GetCount(); ++i)
                        if (!(table.GetAt(i) ==
                              m_manager->roots.GetDirEntryFromPath(table.GetAt(i)->GetPath(), folder)))
                            ++faults;
                    if (table.Find(held) < 0)
                        ++faults;
                } else {
                    for (int i = 0; i < kFiles; i += 7) {
                        DirEntryRefCountPtr one =
                            Get(u"c/" + orquil::text::Utf8ToUtf16(std::to_string(i)) + u".jpg", folder);
                        if (one.IsNull() || (i == 7 && !(one == held)))
                            ++faults;
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(faults.load(), 0);
    EXPECT_TRUE(m_manager->roots.IsPathCached(m_root + u"/c/7.jpg"));
    held.Release();
    EXPECT_FALSE(m_manager->roots.IsPathCached(m_root + u"/c/7.jpg"));
    EXPECT_FALSE(m_manager->roots.IsPathCached(m_root + u"/c/0.jpg"));
}

TEST_F(RootManagerTest, AFolderChangedWhileListedInManyBatchesListsEachStableItemOnce)
{
    // Enough items for several directory batches read on several threads, some of them named
    // with bytes that are not UTF-8, while another thread adds and removes files in the folder:
    // every stable item is listed once with its own size and its entry found again by its path,
    // whatever the other thread does meanwhile.
    constexpr int kStable = 5000;
    const auto stableName = [](int i) {
        return i % 97 == 0 ? "raw-\xFF\xC3-" + std::to_string(i) + ".jpg" : "s" + std::to_string(i) + ".jpg";
    };
    std::map<std::string, std::uint64_t> stable;
    fs::create_directory(m_dir.path() / "busy");
    for (int i = 0; i < kStable; ++i) {
        const std::string name = stableName(i);
        WriteFile(m_dir.path() / "busy" / name, std::string(1 + i % 50, 'x'));
        stable[name] = 1 + i % 50;
    }
    std::vector<std::string> churn;
    for (int i = 0; i < 64; ++i)
        churn.push_back((m_dir.path() / "busy" / ((i % 2 ? "churn-\xE9-" : "churn-") + std::to_string(i))).string());
    DirEntryRefCountPtr folder = Get(u"busy");
    ASSERT_FALSE(folder.IsNull());
    auto* files = dynamic_cast<CFileFolder*>(m_manager->roots.GetFolder(m_root, u"busy").get());
    ASSERT_NE(files, nullptr);

    const auto listOnce = [&](bool churning) {
        CDirRefTable table;
        ASSERT_TRUE(files->ListContents(folder, table, {}, nullptr));
        std::set<std::string> names;
        for (int i = 0; i < table.GetCount(); ++i) {
            const DirEntryRefCountPtr& entry = table.GetAt(i);
            const std::string name = orquil::text::Utf16ToUtf8(entry->GetName());
            ASSERT_TRUE(names.insert(name).second) << "listed twice: " << name;
            const auto found = stable.find(name);
            if (found == stable.end()) {
                EXPECT_TRUE(churning && name.rfind("churn-", 0) == 0) << name;
                continue;
            }
            std::uint64_t size = 0;
            EXPECT_TRUE(entry->GetFileSize(size, kReadRecordOnly));
            EXPECT_EQ(size, found->second) << name;
            EXPECT_TRUE(m_manager->roots.GetDirEntryFromPath(entry->GetPath(false), folder) == entry) << name;
        }
        for (const auto& [name, size] : stable)
            EXPECT_TRUE(names.count(name)) << "missing: " << name;
        if (!churning) {
            EXPECT_EQ(names.size(), stable.size());
        }
    };

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        while (!stop.load())
            for (const std::string& path : churn) {
                const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
                if (fd >= 0)
                    ::close(fd);
                ::unlink(path.c_str());
            }
    });
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        listOnce(true);
    }
    stop = true;
    writer.join();
    listOnce(false);
}

TEST_F(RootManagerTest, HandlesOnEightThreads)
{
    for (int i = 0; i < 8; ++i)
        Make("t/" + std::to_string(i) + ".jpg");
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 300; ++round) {
                DirEntryRefCountPtr entry = Get(u"t/" + orquil::text::Utf8ToUtf16(std::to_string((t + round) % 8)) +
                                                u".jpg");
                if (entry.IsNull())
                    continue;
                DirEntryRefCountPtr copy = entry;
                CDirRefTable table;
                table.Add(copy);
                copy = entry;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Only the folders remain (held by nobody but the cache and their children).
    DirEntryRefCountPtr entry = Get(u"t/3.jpg");
    ASSERT_FALSE(entry.IsNull());
    EXPECT_EQ(entry.UseCount(), 2);
}

TEST_F(RootManagerTest, ALocationAskedForAgainWhileItsEntryIsHeldGivesThatEntryOnEveryThread)
{
    // The threads let go of the one entry of a location while others ask for it: the cache may
    // drop it only when no one holds it, so a second lookup under a held handle finds that entry.
    Make("shared.jpg");
    std::atomic<int> others{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < 2000; ++round) {
                DirEntryRefCountPtr held = Get(u"shared.jpg");
                DirEntryRefCountPtr again = Get(u"shared.jpg");
                if (held.IsNull() || !(again == held))
                    ++others;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(others.load(), 0);
    EXPECT_FALSE(m_manager->roots.IsPathCached(m_root + u"/shared.jpg"));
}

TEST_F(RootManagerTest, ListingRefreshingAndClosingAFolderOnManyThreadsKeepsEachItemWhole)
{
    // Threads list a folder and let the whole listing go, others ask for items, read their sizes
    // from the disk and let go, and one forgets items from the cache: the last releases race with
    // lookups and caching of the same items. Each item not forgotten keeps its one entry while
    // held, every size read is the file's, and once all let go nothing of its items stays cached.
    constexpr int kFiles = 300;
    const auto sizeOf = [](int i) { return static_cast<std::uint64_t>(1 + i % 50); };
    const auto name = [](int i) { return u"r/" + orquil::text::Utf8ToUtf16(std::to_string(i)) + u".jpg"; };
    fs::create_directories(m_dir.path() / "r");
    for (int i = 0; i < kFiles; ++i)
        WriteFile(m_dir.path() / "r" / (std::to_string(i) + ".jpg"), std::string(sizeOf(i), 'x'));
    DirEntryRefCountPtr folder = Get(u"r");
    ASSERT_FALSE(folder.IsNull());
    auto* files = dynamic_cast<CFileFolder*>(m_manager->roots.GetFolder(m_root, u"r").get());
    ASSERT_NE(files, nullptr);
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 10; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 8; ++round) {
                if (t < 3) {
                    CDirRefTable table;
                    if (!files->ListContents(folder, table, {}, nullptr) || table.GetCount() != kFiles)
                        ++faults;
                } else if (t < 9) {
                    for (int i = (t + round) % 5; i < kFiles; i += 5) {
                        DirEntryRefCountPtr one = Get(name(i), folder);
                        std::uint64_t size = 0;
                        // Only odd items stay cached while held: even ones are forgotten meanwhile.
                        if (one.IsNull() || !one->GetFileSize(size, kReadFileOnly) || size != sizeOf(i) ||
                            (i % 2 == 1 && !(Get(name(i), folder) == one)))
                            ++faults;
                    }
                } else {
                    for (int i = 2 * (round % 3); i < kFiles; i += 6) {
                        CDirRefTable removed;
                        m_manager->roots.ForgetPath(m_root + u"/" + name(i), false, removed);
                    }
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(faults.load(), 0);
    for (int i = 0; i < kFiles; ++i)
        EXPECT_FALSE(m_manager->roots.IsPathCached(m_root + u"/" + name(i))) << i;
}

TEST_F(RootManagerTest, FolderRootIdsComeFromTheCatalogueOncePerRoot)
{
    ScopedTempDir stick;
    ScopedTempDir fresh;
    VolumeInfo known;
    known.root = U16(stick.path());
    known.serial = 0x1A2B3C4D;
    known.hasSerial = true;
    known.removable = true;
    known.fsType = "ext4";
    m_volumes->Announce(known);
    VolumeInfo unknown = known;
    unknown.root = U16(fresh.path());
    unknown.serial = 0x0BADF00D;
    unknown.fsType = "vfat";
    m_volumes->Announce(unknown);
    FakeRootCatalog& catalog = m_manager->rootCatalog;
    catalog.Put(7, u"Removable", u"1A2B3C4D");

    bool ntfs = false;
    EXPECT_EQ(m_manager->roots.GetFolderRootID(known.root, {}, kFolderFile, false, ntfs), 7);
    EXPECT_TRUE(ntfs);
    EXPECT_EQ(catalog.edits, 1); // the volume's name and label written over the row
    EXPECT_EQ(m_manager->roots.GetFolderRootID(known.root + u"/", {}, kFolderFile, false, ntfs), 7);
    EXPECT_EQ(catalog.lookups, 1);
    EXPECT_EQ(m_manager->roots.GetRootRecord(known.root).VOL_NAME, known.label);

    // Not catalogued: asked again until a forced lookup adds it.
    ntfs = false;
    EXPECT_EQ(m_manager->roots.GetFolderRootID(unknown.root, {}, kFolderFile, false, ntfs), 0);
    EXPECT_EQ(m_manager->roots.GetFolderRootID(unknown.root, {}, kFolderFile, false, ntfs), 0);
    EXPECT_EQ(catalog.lookups, 3);
    EXPECT_FALSE(ntfs); // a FAT stick keeps no current directory times
    EXPECT_EQ(m_manager->roots.GetFolderRootID(unknown.root, {}, kFolderFile, true, ntfs), 100);
    EXPECT_EQ(catalog.added, 1);
    EXPECT_EQ(catalog.rows.count(u"Removable/0BADF00D"), 1u);

    // Serial 0 is never catalogued, even when asked to add: its root folder counts as excluded.
    EXPECT_EQ(m_manager->roots.GetFolderRootID(m_root, {}, kFolderFile, true, ntfs), 0);
    EXPECT_EQ(catalog.added, 1);
    auto* rootFolder = dynamic_cast<CVirtualFolder*>(m_manager->roots.GetFolder(m_root, {}).get());
    ASSERT_NE(rootFolder, nullptr);
    EXPECT_EQ(rootFolder->GetRecord().IS_EXCLUDE, kExcluded);

    EXPECT_EQ(m_manager->roots.GetFolderRootID(u"/no/such/root", {}, kFolderFile, true, ntfs), 0);
    // Without a catalogue nothing is decided.
    m_manager->withCatalog = false;
    ScopedTempDir later;
    VolumeInfo third = known;
    third.root = U16(later.path());
    m_volumes->Announce(third);
    EXPECT_EQ(m_manager->roots.GetFolderRootID(third.root, {}, kFolderFile, true, ntfs), 0);
    m_manager->withCatalog = true;
    EXPECT_EQ(m_manager->roots.GetFolderRootID(third.root, {}, kFolderFile, false, ntfs), 7);
}

TEST_F(RootManagerTest, CatalogueAssetRecordsBecomeTheEntriesOfTheirLocations)
{
    ScopedTempDir disc;
    fs::create_directory(disc.path() / "a");
    VolumeInfo volume;
    volume.root = U16(disc.path());
    volume.serial = 0xCAFE;
    volume.hasSerial = true;
    volume.removable = true;
    m_volumes->Announce(volume);
    m_manager->rootCatalog.Put(5, u"Removable", u"0000CAFE");
    m_manager->rootCatalog.Put(9, u"Removable", u"0000BEEF");

    const auto record = [](const std::u16string& path, std::int64_t id) {
        AssetRecord asset;
        asset.PATH = path;
        asset.ASSET_ID = id;
        return asset;
    };
    DirEntryRefCountPtr photo = m_manager->roots.GetDirEntryForAssetRec(record(u"a/b.jpg", 42), 5, {});
    ASSERT_FALSE(photo.IsNull());
    EXPECT_EQ(photo->GetPath(), volume.root + u"/a/b.jpg");
    EXPECT_EQ(photo->GetAsset()->GetRecord().ASSET_ID, 42);
    EXPECT_TRUE(photo->GetParent() == m_manager->roots.GetDirEntryFromPath(volume.root + u"/a"));
    EXPECT_TRUE(m_manager->roots.GetDirEntryForAssetRec(record(u"a/b.jpg", 42), 5, {}) == photo);

    // A catalogued volume that is away: its own root, below Computer.
    DirEntryRefCountPtr away = m_manager->roots.GetDirEntryForAssetRec(record(u"c.jpg", 43), 9, {});
    ASSERT_FALSE(away.IsNull());
    EXPECT_EQ(away->GetPath(), u"<Unmounted [9]>/c.jpg");
    EXPECT_TRUE(away->GetParent()->IsUnmountedRoot());
    EXPECT_TRUE(away->GetParent()->GetParent() == m_manager->roots.GetComputerRoot());

    // A catalogued disc's item: the entry its "Offline Media" listing gives.
    m_manager->roots.Init();
    m_manager->rootCatalog.Put(11, u"Vaultrine", u"D1", u"Holiday");
    DirEntryRefCountPtr onDisc = m_manager->roots.GetDirEntryForAssetRec(record(u"DCIM/e.jpg", 45), 11, {});
    ASSERT_FALSE(onDisc.IsNull());
    EXPECT_EQ(onDisc->GetPath(), std::u16string(kOfflineMediaText) + u"/Holiday/DCIM/e.jpg");
    EXPECT_TRUE(onDisc == m_manager->roots.GetOfflineMediaEntry(std::u16string(kOfflineMediaText) + u"/Holiday/DCIM/e.jpg", false));

    // Below a given parent, in that parent's root.
    fs::create_directory(m_dir.path() / "other");
    DirEntryRefCountPtr other = Get(u"other");
    DirEntryRefCountPtr child = m_manager->roots.GetDirEntryForAssetRec(record(u"other/q.jpg", 44), 0, other);
    ASSERT_FALSE(child.IsNull());
    EXPECT_EQ(child->GetPath(), m_root + u"/other/q.jpg");
    EXPECT_TRUE(child->GetParent() == other);

    struct Refused {
        const char* why;
        std::u16string path;
        std::int64_t rootId;
    };
    const Refused refused[] = {
        {"empty path", u"", 5},
        {"no parent and no root", u"d.jpg", 0},
        {"a name over 255 bytes", std::u16string(256, u'n'), 5},
        {"a root the catalogue does not know", u"d.jpg", 77},
    };
    for (const Refused& item : refused) {
        SCOPED_TRACE(item.why);
        EXPECT_TRUE(m_manager->roots.GetDirEntryForAssetRec(record(item.path, 1), item.rootId, {}).IsNull());
    }
}

TEST_F(RootManagerTest, ExclusionReachesTheFoldersAndAssetsBelowOnly)
{
    Make("A/x/1.jpg");
    Make("X/A/q/2.jpg");
    Make("AB/3.jpg");
    for (const char16_t* path : {u"A", u"A/x", u"X/A/q", u"AB"})
        ASSERT_TRUE(m_manager->roots.GetFolder(m_root, path) != nullptr);
    const auto folder = [&](const std::u16string& path) {
        return dynamic_cast<CVirtualFolder*>(m_manager->roots.GetFolder(m_root, path).get());
    };
    DirEntryRefCountPtr below = Get(u"A/x/1.jpg");
    DirEntryRefCountPtr elsewhere = Get(u"X/A/q/2.jpg");
    for (const DirEntryRefCountPtr& entry : {below, elsewhere}) {
        AssetRecord* row = entry->GetAsset()->LockRecord();
        row->ASSET_ID = 11;
        entry->GetAsset()->UnlockRecord();
    }

    m_manager->roots.OnExclusionChanged(m_root, u"A", true);
    EXPECT_EQ(folder(u"A/x")->GetRecord().IS_EXCLUDE, kExcluded);
    EXPECT_EQ(folder(u"A")->GetRecord().IS_EXCLUDE, kExclusionUnknown); // its own object already knows
    EXPECT_EQ(folder(u"X/A/q")->GetRecord().IS_EXCLUDE, kExclusionUnknown);
    EXPECT_EQ(folder(u"AB")->GetRecord().IS_EXCLUDE, kExclusionUnknown);
    EXPECT_EQ(below->GetAsset()->GetRecord().ASSET_ID, 0);
    EXPECT_EQ(elsewhere->GetAsset()->GetRecord().ASSET_ID, 11);

    m_manager->roots.OnExclusionChanged(m_root, u"A", false);
    EXPECT_EQ(folder(u"A/x")->GetRecord().IS_EXCLUDE, kNotExcluded);
    EXPECT_EQ(elsewhere->GetAsset()->GetRecord().ASSET_ID, 11);
    // Unknown roots and locations without a folder object are left alone.
    m_manager->roots.OnExclusionChanged(u"/no/such/root", u"A", true);
    m_manager->roots.InvalidateFolder(m_root, u"not/made");
    m_manager->roots.InvalidateFolder(m_root, u"A/x");
}

TEST_F(RootManagerTest, ComputerListsTheVolumesAndNetworkTheShares)
{
    ScopedTempDir mounted;
    VolumeInfo share;
    share.root = U16(mounted.path());
    share.network = true;
    share.device = "//server/photos";
    m_volumes->Announce(share);
    DirEntryRefCountPtr shareRoot = m_manager->roots.GetDirEntryFromPath(share.root);
    ASSERT_FALSE(shareRoot.IsNull());
    EXPECT_TRUE(shareRoot->GetParent() == m_manager->roots.GetNetworkRoot());
    EXPECT_EQ(m_manager->roots.GetNetworkRoot()->GetKind(), kEntryNetwork);

    const auto list = [&](std::int32_t kind) {
        auto* folder = dynamic_cast<CVirtualFolder*>(m_manager->roots.GetFolder({}, {}, kind).get());
        std::set<std::u16string> paths;
        CDirRefTable table;
        EXPECT_NE(folder, nullptr);
        if (folder == nullptr || !folder->ListContents({}, table, {}, nullptr))
            return paths;
        for (int i = 0; i < table.GetCount(); ++i)
            paths.insert(table.GetAt(i)->GetPath());
        return paths;
    };
    EXPECT_EQ(list(kEntryComputer), (std::set<std::u16string>{u"/", m_root}));
    EXPECT_EQ(list(kEntryNetwork), (std::set<std::u16string>{share.root}));
    // Each node has its own folder object, listed again as volumes come and go.
    EXPECT_NE(m_manager->roots.GetFolder({}, {}, kEntryComputer), m_manager->roots.GetFolder({}, {}, kEntryNetwork));
    m_volumes->Withdraw(share.root);
    EXPECT_TRUE(list(kEntryNetwork).empty());

    // A share's volume key is its server and share name.
    FolderRootRecord record;
    std::u16string key;
    m_volumes->Announce(share);
    ASSERT_TRUE(BuildVolumeRecord(share.root, record, key));
    EXPECT_EQ(record.ROOT_TYPE, u"Remote");
    EXPECT_EQ(record.DISC_ID, u"00000000");
    EXPECT_EQ(key, u"Remote/server/photos");
    EXPECT_FALSE(BuildVolumeRecord(share.root + u"/below", record, key));
}

} // namespace
} // namespace orquil::test
