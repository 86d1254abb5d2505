// Roots and the one shared entry of each location: same location and parent give one entry,
// another parent shares the asset; path limits; a mount point's parent is Computer; entries
// leave the cache when only the cache holds them; a move re-keys what lies below the moved
// folder and nothing else; handles copied on eight threads.

#include "FakeFolderServices.h"
#include "core/Volumes.h"
#include "filemodel/roots/CRootDataManager.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace orquil::test {
namespace {

namespace fs = std::filesystem;

/// The data manager: every request goes to its roots manager; images by the fake host.
class RootsDataManager final : public CRootDataManager {
public:
    RootsDataManager() : roots(Roots()) {}
    IAssetFormatHost& GetFormatHost() override { return formatHost; }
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

TEST_F(RootManagerTest, ACataloguedVolumeKeepsItsEntriesWhileAwayAndWhereverItComesBack)
{
    ScopedTempDir first;
    ScopedTempDir second;
    WriteFile(first.path() / "x.jpg", "x");
    WriteFile(second.path() / "x.jpg", "x");
    VolumeInfo volume;
    volume.root = U16(first.path());
    volume.serial = 0xCAFE;
    volume.hasSerial = true;
    volume.removable = true;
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

} // namespace
} // namespace orquil::test
