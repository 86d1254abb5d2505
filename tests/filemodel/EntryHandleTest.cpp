// Entry identity and life: unique IDs, the 2-to-1 notice to the data manager, deletion on the
// last release, and counts shared by many threads.

#include "FakeEntryServices.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/FileAttributes.h"
#include "tests/support/TestSupport.h"

#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>
#include <thread>

namespace orquil::test {
namespace {

// These tests follow an entry from its numbering to its destruction, then check its helpers,
// capabilities and identifier list. Many build an asset with FileAsset, wrap it with MakeDirEntry
// and watch two counts: UseCount for the handles to the entry, and the asset's use_count, which
// falls when an entry holding it is destroyed. A release that leaves one handle notifies the fake
// manager, which then drops its own handle if it had cached the entry. FileAsset's paths need not
// exist on disk; tests that need real items make a temporary folder.
AssetPtr FileAsset(FakeDataManager& manager, const std::u16string& path)
{
    return std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), &manager, false, false);
}

TEST(EntryIdentity, FirstEntryOfTheProcessIsOne)
{
    // Set only in the child process started further down. The absolute numbers 1 to 5 hold only
    // there, where no entry has been made before.
    if (std::getenv("ORQUIL_FIRST_ENTRY_CHILD") != nullptr) {
        FakeDataManager manager;
        DirEntryRefCountPtr first = MakeDirEntry(FileAsset(manager, u"/a.jpg"), {}, &manager);
        DirEntryRefCountPtr second = MakeDirEntry(FileAsset(manager, u"/b.jpg"), {}, &manager);
        EXPECT_EQ(first->GetUniqueID(), 1);
        EXPECT_EQ(second->GetUniqueID(), 2);
        EXPECT_EQ(first->GetAssetUniqueID() + 1, second->GetAssetUniqueID());
        // A listed item takes the next number of each kind, as do entries and assets made apart.
        WIN32_FIND_DATAW found{};
        // Six characters are copied: the five of the name and its terminating null.
        std::copy_n(u"c.jpg", 6, found.cFileName);
        DirEntryRefCountPtr listed = MakeFoundDirEntry(found, {}, {}, &manager, 0);
        // A second entry for an existing asset uses up an entry number but no asset number. If the
        // first asset has number n, b.jpg has n+1, the listed item n+2 and d.jpg n+3, while the
        // entries run from 1 to 5.
        DirEntryRefCountPtr again = MakeDirEntry(first->GetAsset(), {}, &manager);
        DirEntryRefCountPtr last = MakeDirEntry(FileAsset(manager, u"/d.jpg"), {}, &manager);
        EXPECT_EQ(listed->GetUniqueID(), 3);
        EXPECT_EQ(again->GetUniqueID(), 4);
        EXPECT_EQ(last->GetUniqueID(), 5);
        EXPECT_EQ(listed->GetAssetUniqueID(), second->GetAssetUniqueID() + 1);
        EXPECT_EQ(again->GetAssetUniqueID(), first->GetAssetUniqueID());
        EXPECT_EQ(last->GetAssetUniqueID(), listed->GetAssetUniqueID() + 1);
        // The child must stop here, or it would go on to start a child of its own.
        return;
    }
    // A fresh process, so no other test has made entries first.
    ::setenv("ORQUIL_FIRST_ENTRY_CHILD", "1", 1);
    // Starts at a value that fails the check below, so a status that is never filled in does not
    // pass for success.
    int status = -1;
    // The filter spells out this test's own name and has to change with it, since a filter that
    // matches nothing runs none of the checks above.
    const std::string output = RunProgram(
        {SelfExecutable().string(), "--gtest_filter=EntryIdentity.FirstEntryOfTheProcessIsOne"}, &status);
    ::unsetenv("ORQUIL_FIRST_ENTRY_CHILD");
    EXPECT_EQ(status, 0) << output;
}

TEST(EntryIdentity, SameEntryAndSameAsset)
{
    FakeDataManager manager;
    AssetPtr shared = FileAsset(manager, u"/a.jpg");
    DirEntryRefCountPtr one = MakeDirEntry(shared, {}, &manager);
    DirEntryRefCountPtr two = MakeDirEntry(shared, {}, &manager);
    // The path is the same but the asset is a separate object. The checks below show that
    // IsSameAsset goes by the object and not by the path.
    DirEntryRefCountPtr other = MakeDirEntry(FileAsset(manager, u"/a.jpg"), {}, &manager);
    EXPECT_GT(two->GetUniqueID(), one->GetUniqueID());
    EXPECT_FALSE(one->IsSameEntry(two));
    EXPECT_TRUE(one->IsSameEntry(one));
    EXPECT_TRUE(one->IsSameAsset(two));
    EXPECT_FALSE(one->IsSameAsset(other));
    EXPECT_FALSE(one->IsSameAsset({}));
    ::setenv("ORQUIL_DEBUG", "1", 1);
    // Nothing is compared here; the call only has to run through with the variable set.
    one->DebugDump();
    ::unsetenv("ORQUIL_DEBUG");
}

TEST(EntryLife, ReleaseFromTwoToOneReachesTheDataManagerWhichDropsTheCachedEntry)
{
    FakeDataManager manager;
    AssetPtr asset = FileAsset(manager, u"/photos/a.jpg");
    DirEntryRefCountPtr entry = MakeDirEntry(asset, {}, &manager);
    manager.Cache(entry);
    DirEntryRefCountPtr copy = entry;
    // The three handles are entry, copy and the one in the manager's cache.
    EXPECT_EQ(entry.UseCount(), 3);
    // This goes from 3 to 2, which must not notify the manager: only the step that leaves a single
    // handle does.
    copy.Release();
    EXPECT_EQ(manager.releasedNotices, 0);
    // One reference is the local pointer, the other the entry's, so 2 means that the entry is
    // still alive.
    EXPECT_EQ(asset.use_count(), 2);
    entry.Release(); // 2 -> 1: the cache gives up the last reference
    EXPECT_EQ(manager.releasedNotices, 1);
    EXPECT_EQ(manager.CachedCount(), 0u);
    EXPECT_EQ(asset.use_count(), 1) << "the entry was not deleted";
}

TEST(EntryLife, LastReleaseDestroysAnEntryOutsideTheCache)
{
    FakeDataManager manager;
    AssetPtr asset = FileAsset(manager, u"/a.jpg");
    DirEntryRefCountPtr entry = MakeDirEntry(asset, {}, &manager);
    DirEntryRefCountPtr copy = entry;
    // Assigning an empty handle releases the old one, so the count goes from 2 to 1 and the notice
    // is sent. The manager has no cached handle to give up here, and the entry lives on through
    // the remaining one.
    copy = DirEntryRefCountPtr();
    EXPECT_EQ(manager.releasedNotices, 1);
    EXPECT_EQ(asset.use_count(), 2) << "an entry that is not cached keeps its last holder";
    // From 1 to 0: the entry is destroyed and gives up its reference to the asset, whose count
    // falls from 2 to 1.
    entry.Release();
    EXPECT_EQ(asset.use_count(), 1);
    EXPECT_TRUE(entry.IsNull());
}

TEST(EntryLife, ASharedAssetOutlivesItsOwnerEntry)
{
    ScopedTempDir dir;
    std::filesystem::create_directory(dir.path() / "sub");
    FakeDataManager manager;
    DirEntryRefCountPtr folder = manager.Folder(U16(dir.path()));
    auto asset = std::make_shared<CAsset>(U16(dir.path() / "sub"), folder, DirEntryRefCountPtr(), &manager, false,
                                          false);
    // The first entry made for the asset becomes its owner; the second entry only shares the
    // asset.
    DirEntryRefCountPtr owner = MakeDirEntry(asset, folder, &manager);
    DirEntryRefCountPtr second = MakeDirEntry(asset, folder, &manager);
    // This is the owner's only handle, so the entry is destroyed here while the asset lives on
    // through the local pointer and the second entry.
    owner.Release();
    // The asset asks its owner entry for the parent; a deleted owner is no longer asked.
    EXPECT_FALSE(asset->IsFolder(false));
    EXPECT_FALSE(second->IsOutsideCatalog(0, true));
    // Until now the asset answered no although sub is a directory on disk. With the second entry
    // as its owner it can reach a parent again, and the next check gets yes.
    asset->SetOwnerEntry(second.GetEntryOrNull(), false);
    EXPECT_TRUE(second->IsFolder(0));
}

// A listed item's asset and entry share one block of memory: whichever goes last, the entry, the
// asset or the cache's handle, the other reads as it did and the block goes with the last.
TEST(EntryLife, AListedItemsAssetAndEntryLiveTogetherUntilTheLastGoes)
{
    enum class Last { Entry, Asset, CachedEntry };
    // Each round builds its own manager, folder and item, and differs only in which holder is
    // released last.
    for (const Last last : {Last::Entry, Last::Asset, Last::CachedEntry}) {
        SCOPED_TRACE(static_cast<int>(last));
        FakeDataManager manager;
        DirEntryRefCountPtr folder = MakeDirEntry(
            std::make_shared<CAsset>(u"/photos", DirEntryRefCountPtr(), DirEntryRefCountPtr(), &manager, true, false),
            {}, &manager);
        WIN32_FIND_DATAW found{};
        const std::u16string name = u"IMG_0001.jpg";
        std::copy(name.begin(), name.end(), found.cFileName);
        found.nFileSizeLow = 1234;
        found.dwFileAttributes = FILE_ATTRIBUTE_READONLY;
        std::recursive_mutex listLock;
        DirEntryRefCountPtr entry = MakeFoundDirEntry(found, folder, {}, &manager, 7, &listLock);
        ASSERT_FALSE(entry.IsNull());
        AssetPtr asset = entry->GetAsset();
        EXPECT_EQ(entry->GetPath(), u"/photos/IMG_0001.jpg");
        EXPECT_EQ(entry->GetRootTag(), 7);
        EXPECT_TRUE(entry->GetParent() == folder);
        std::uint64_t size = 0;
        EXPECT_TRUE(entry->GetFileSize(size, kReadRecordOnly));
        EXPECT_EQ(size, 1234u);
        EXPECT_TRUE(entry->IsReadOnly());
        // The local pointer and the entry are the two holders; the asset does not count its own
        // place in the shared block.
        EXPECT_EQ(asset.use_count(), 2);
        EXPECT_EQ(entry.UseCount(), 1);
        switch (last) {
        case Last::Entry:
            // The entry is now the only holder of the asset, so reading the name shows that it
            // keeps the asset alive.
            asset.reset();
            EXPECT_EQ(entry->GetName(), name);
            entry.Release();
            break;
        case Last::Asset:
            // This was the only handle, so the entry is destroyed, and the asset must still give
            // its path from the block they shared.
            entry.Release();
            ASSERT_EQ(asset.use_count(), 1);
            EXPECT_EQ(asset->GetPath(), u"/photos/IMG_0001.jpg");
            EXPECT_FALSE(asset->IsFolder(false));
            // A new entry for the asset that outlived its first one.
            entry = MakeDirEntry(asset, folder, &manager);
            EXPECT_EQ(entry->GetName(), name);
            entry.Release();
            asset.reset();
            break;
        case Last::CachedEntry:
            // The cache's handle makes two, so the release below leaves it as the last and sets
            // off the notice.
            manager.Cache(entry);
            asset.reset();
            entry.Release(); // 2 -> 1: the cache gives up the last handle
            EXPECT_EQ(manager.CachedCount(), 0u);
            break;
        }
        // While it lives, the item holds a handle to its parent. A count of 1, the local handle
        // alone, therefore shows that the item is gone in each of the three orders.
        EXPECT_EQ(folder.UseCount(), 1) << "the listed item still holds its folder";
    }
}

TEST(EntryLife, HandlesCompareByHolderAndSurviveSelfAssignment)
{
    FakeDataManager manager;
    DirEntryRefCountPtr entry = MakeDirEntry(FileAsset(manager, u"/a.jpg"), {}, &manager);
    DirEntryRefCountPtr copy = entry;
    EXPECT_TRUE(copy == entry);
    EXPECT_TRUE(copy.Holds(entry.GetEntryOrNull()));
    auto& alias = copy;
    // The handle is assigned to itself through the reference; it must neither lose nor gain a
    // count.
    copy = alias;
    EXPECT_EQ(entry.UseCount(), 2);
    // A move hands over the reference without counting: entry and moved are the two holders, and
    // copy is left empty.
    DirEntryRefCountPtr moved = std::move(copy);
    EXPECT_TRUE(copy.IsNull());
    EXPECT_EQ(entry.UseCount(), 2);
}

TEST(EntryLife, EightThreadsShareReferences)
{
    FakeDataManager manager;
    std::vector<DirEntryRefCountPtr> entries;
    std::vector<AssetPtr> assets;
    for (int i = 0; i < 16; ++i) {
        assets.push_back(FileAsset(manager, u"/shared/" + std::u16string(1, char16_t(u'a' + i)) + u".jpg"));
        entries.push_back(MakeDirEntry(assets.back(), {}, &manager));
        // From here each entry has two lasting handles, in the vector and in the cache. The
        // threads only add and drop further ones, so no count falls to 1 and no notice is due
        // while they run.
        manager.Cache(entries.back());
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&entries, t] {
            // Seeding with the thread's number makes each thread's picks repeatable, though not
            // the way the threads interleave.
            std::mt19937 random(static_cast<unsigned>(t));
            std::vector<DirEntryRefCountPtr> held;
            for (int step = 0; step < 4000; ++step) {
                const std::size_t pick = random() % entries.size();
                // With fewer than eight handles a thread takes another one without fail, so the
                // erase below never meets an empty vector. From eight on, an even random number
                // takes and an odd one drops.
                if (held.size() < 8 || random() % 2 == 0) {
                    held.push_back(entries[pick]);
                    held.back()->GetUniqueID();
                } else {
                    held.erase(held.begin() + static_cast<long>(random() % held.size()));
                }
            }
        });
    }
    // The handles a thread still holds go when its function ends, so after the joins only the
    // lasting ones are left to count.
    for (std::thread& thread : threads)
        thread.join();
    // The loop goes by reference; a copy of the handle would itself raise the count to 3.
    for (const DirEntryRefCountPtr& entry : entries)
        EXPECT_EQ(entry.UseCount(), 2);
    // Each handle cleared takes its entry from 2 to 1, which is the step that makes the cache let
    // go.
    entries.clear(); // every entry goes back to the cache, which drops and deletes it
    EXPECT_EQ(manager.CachedCount(), 0u);
    for (const AssetPtr& asset : assets)
        EXPECT_EQ(asset.use_count(), 1);
}

TEST(EntryHelpers, UniqueIdSetKeepsEachIdOnce)
{
    CUniqueIDSet set;
    set.Add(7);
    set.Add(7);
    EXPECT_EQ(set.GetCount(), 1);
    EXPECT_TRUE(set.Contains(7));
    // Remove returns how many IDs it took out, so an absent one gives 0 and is no error.
    EXPECT_EQ(set.Remove(8), 0);
    EXPECT_EQ(set.Remove(7), 1);
    EXPECT_EQ(set.GetCount(), 0);
}

TEST(EntryHelpers, ParentHelpersOnAFileEntryAnswerTheirDefaultsAndMakeNoFolder)
{
    ScopedTempDir dir;
    WriteFile(dir.path() / "a.jpg", "x");
    FakeDataManager manager;
    DirEntryRefCountPtr folder = manager.Folder(U16(dir.path()));
    DirEntryRefCountPtr file = manager.Child(folder, u"a.jpg");
    EXPECT_FALSE(file->CanRenameChild(u"x", nullptr));
    EXPECT_FALSE(file->CanDeleteChild(u"x", nullptr));
    EXPECT_FALSE(file->IsFolderOffline());
    // The 7 marks an untouched output: for a file entry the call returns without writing the flag
    // checked below.
    int flags[5] = {7, 7, 7, 7, 7};
    file->GetChildCapabilities(u"x", nullptr, flags[0], flags[1], flags[2], flags[3], flags[4]);
    EXPECT_EQ(flags[0], 7);
    // Checked after the calls above, so it also shows that none of them gave the file a folder
    // object.
    EXPECT_TRUE(file->LacksFolderObject());
    EXPECT_EQ(file->GetFolderKind(), kFolderNone);
    // The folder answers for its child through its folder object.
    EXPECT_TRUE(file->CanRename());
    EXPECT_FALSE(folder->LacksFolderObject());
}

TEST(EntryOperations, CapabilitiesOfTheSpecialRootsGoByKind)
{
    FakeDataManager manager;
    struct Case {
        std::int32_t kind;
        int expected[5];
    };
    // The five numbers stand in the order of GetCapabilities' arguments. The Computer root, for
    // example, sets the second and the fifth and clears the rest.
    const Case cases[] = {{kEntryDesktop, {0, 0, 0, 0, 1}},  {kEntryLibraries, {0, 0, 0, 0, 1}},
                          {kEntryComputer, {0, 1, 0, 0, 1}}, {kEntryNetwork, {0, 1, 0, 0, 1}},
                          {kEntryTopRoot, {0, 0, 0, 0, 0}},  {kEntryOfflineMedia, {1, 0, 0, 0, 0}},
                          {kEntryPrivateRoot, {1, 0, 0, 0, 0}}};
    for (const Case& c : cases) {
        // The roots all use the same path, so differences in the answers can come only from the
        // kind.
        DirEntryRefCountPtr root = MakeDirEntry(FileAsset(manager, u"/root"), {}, &manager, c.kind);
        // No case expects 9, so a flag the call leaves unwritten fails the comparison.
        int flags[5] = {9, 9, 9, 9, 9};
        root->GetCapabilities(flags[0], flags[1], flags[2], flags[3], flags[4]);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(flags[i], c.expected[i]) << "kind " << c.kind << " flag " << i;
        EXPECT_FALSE(root->CanDelete());
    }
}

} // namespace
} // namespace orquil::test

namespace orquil::test {
namespace {

TEST(EntryIdentifierList, ComputedFromTheParentGivenOrNever)
{
    ScopedTempDir dir;
    WriteFile(dir.path() / "a.jpg", "x");
    FakeDataManager manager;
    DirEntryRefCountPtr folder = manager.Folder(U16(dir.path()));
    DirEntryRefCountPtr file = manager.Child(folder, u"a.jpg");
    // Built from the full path without the entry, so it is an independent measure for the list the
    // entry computes through its parent.
    const UniquePidl expected = PathToPidl(U16(dir.path() / "a.jpg"), nullptr);
    ASSERT_TRUE(expected);
    CPidlHolder copy;
    EXPECT_TRUE(file->CopyPIDL(copy)) << "the relative parse in the parent's folder succeeded";
    EXPECT_TRUE(IsSamePidl(copy.Get(), expected.get()));
    EXPECT_TRUE(IsSamePidl(file->GetPIDL().Get(), expected.get()));

    // A list given at construction is kept as it is, even one that names another item.
    CPidlHolder given(PathToPidl(U16(dir.path()), nullptr).release(), false);
    auto asset = std::make_shared<CAsset>(U16(dir.path() / "a.jpg"), folder, DirEntryRefCountPtr(), &manager, false,
                                          false);
    // The list given names the folder while the asset names a.jpg. A list computed afresh would
    // equal the expected one, so the mismatch checked below shows that the given list was kept.
    DirEntryRefCountPtr withList(new CDirEntry(asset, &given, folder, &manager, 0, kEntryOrdinary, nullptr));
    EXPECT_FALSE(given.HasList()) << "taken over, not copied";
    EXPECT_FALSE(IsSamePidl(withList->GetPIDL().Get(), expected.get()));

    // The online root and everything below it never computes one.
    DirEntryRefCountPtr online = MakeDirEntry(asset, folder, &manager, kEntryOnline);
    // The asset and parent are those of an ordinary file whose list can be computed, so the
    // missing list is due to the entry's kind alone.
    EXPECT_FALSE(online->GetPIDL().HasList());
    EXPECT_TRUE(online->IsOnlineRoot());
    EXPECT_FALSE(online->IsOutsideCatalog(0, true));
}

} // namespace
} // namespace orquil::test
