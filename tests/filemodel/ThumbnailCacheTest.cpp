// The thumbnail cache of a window family: its capacity from the memory budget and the box, least
// recently used eviction, shortcuts sharing their target's thumbnail, the memory-only mode, the
// catalogue's stored thumbnails behind the memory, the savers' hook replacing a thumbnail, and
// requesters of one picture at once sharing its one decode.

#include "FakeEntryServices.h"
#include "filemodel/CDirEntrySaverEntry.h"
#include "filemodel/data/CDataManager.h"
#include "filemodel/data/CThumbnailCache.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <vector>

namespace orquil::test {
namespace {

// Exercises CThumbnailCache on its own and as registered with a CDataManager. Most tests hand the
// cache a fake owner, whose in-memory store counts its calls, and then tell from pointers, sizes
// and counters whether a thumbnail came from memory, the store or a decoder. The fixture fixes the
// physical memory at 1 GiB before a test builds its cache, so that capacities are the same on any
// machine. The last tests run several requester threads against a decoder they hold back, which
// makes overlapping decodes repeatable.
constexpr std::uint64_t kGiB = 1024ull * 1024 * 1024;

// The pixels are never written, because the tests recognise a picture by its pointer or its size
// and not by its content.
CDIBPtr Picture(int width, int height)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(width, height, 24);
    return dib;
}

// Stands in for the catalogue with maps keyed by asset and definition, where 1 is the display
// thumbnail and 2 the list thumbnail. The counters let a test prove that the cache did or did not
// come here.
class FakeThumbnailStore final : public IThumbnailStore {
public:
    bool ReadThumbnail(std::int64_t assetId, CDIBPtr& image, bool second) override
    {
        // A miss counts as a read too, so a count of 0 proves that the cache never asked.
        ++reads;
        const auto found = stored.find({assetId, second ? 2 : 1});
        if (found == stored.end())
            return false;
        image = found->second;
        return true;
    }
    bool ReadThumbnailByName(std::int64_t folderId, const std::u16string& name, CDIBPtr& image, bool second) override
    {
        ++reads;
        // Noted before the lookup, so a test also sees folders that were asked for in vain.
        byNameFolders.push_back(folderId);
        const auto found = storedByName.find({folderId, name, second ? 2 : 1});
        if (found == storedByName.end())
            return false;
        image = found->second;
        return true;
    }
    bool DeleteThumbnails(std::int64_t assetId) override
    {
        ++deletes;
        // The sum evaluates both erases; a logical or would skip the second once the first had
        // removed something. True means at least one definition was there.
        return stored.erase({assetId, 1}) + stored.erase({assetId, 2}) > 0;
    }
    bool StoreThumbnails(std::int64_t assetId, const CDIBPtr& display, int, const CDIBPtr& list, int) override
    {
        // Both definitions arrive in one call and count as one write.
        ++writes;
        stored[{assetId, 1}] = display;
        stored[{assetId, 2}] = list;
        return true;
    }
    bool StoreListThumbnail(std::int64_t assetId, const CDIBPtr& list, int, int) override
    {
        ++writes;
        stored[{assetId, 2}] = list;
        return true;
    }
    bool EncodeThumbnail(const CDIBPtr& image, std::vector<std::uint8_t>& bytes) const override
    {
        // Two bytes are enough to recognise the picture: 130x97 becomes {130, 97}. A side above
        // 255 would wrap, 320 to 64 for instance, so tests that compare bytes need small pictures.
        bytes = {static_cast<std::uint8_t>(image->GetWidth()), static_cast<std::uint8_t>(image->GetHeight())};
        return true;
    }
    bool StoreEncodedListThumbnail(std::int64_t assetId, const CDIBPtr& list, const std::vector<std::uint8_t>& bytes,
                                   int, int) override
    {
        ++writes;
        stored[{assetId, 2}] = list;
        // Kept apart from the image, so a test can tell a thumbnail that came with its bytes from
        // one that came through StoreListThumbnail.
        encoded[assetId] = bytes;
        return true;
    }

    // The key is the asset ID with definition 1 or 2, and storing again replaces the earlier
    // picture.
    std::map<std::pair<std::int64_t, int>, CDIBPtr> stored;
    std::map<std::int64_t, std::vector<std::uint8_t>> encoded;
    // Thumbnails of assets the entries do not know yet: by folder, name and definition.
    std::map<std::tuple<std::int64_t, std::u16string, int>, CDIBPtr> storedByName;
    std::vector<std::int64_t> byNameFolders;
    int reads = 0;
    int writes = 0;
    int deletes = 0;
};

// Lends out a pointer to its own store, so it has to outlive the caches built on it. The fixture's
// m_owner does, since the caches are locals of the test bodies.
class FakeCacheOwner final : public IThumbnailCacheOwner {
public:
    IThumbnailStore* GetThumbnailStore() override { return &store; }
    int GetUseRawEmbeddedPreview() override { return 1; }
    int GetProfileResolverState() override { return 0; }
    int GetCreationValue() override { return 0; }
    FakeThumbnailStore store;
};

class ThumbnailCacheTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CDIBFactory::CreateInstance(); }
    void SetUp() override
    {
        // Has to be set before a test constructs its cache, since the hash size and the capacity
        // follow from this figure.
        CThumbnailCache::SetPhysicalMemoryProvider([] { return kGiB; });
        m_folder = m_manager.Folder(U16(m_dir.path()));
    }
    // The provider is static and outlasts a test. Clearing it also drops lambdas that refer to a
    // test's locals, as the one in the budget test does.
    void TearDown() override { CThumbnailCache::SetPhysicalMemoryProvider(nullptr); }

    DirEntryRefCountPtr File(const std::string& name)
    {
        // An existing file is left as it is, so a test may ask for the same name again.
        if (!std::filesystem::exists(m_dir.path() / name))
            WriteFile(m_dir.path() / name, "x");
        return m_manager.Child(m_folder, orquil::text::Utf8ToUtf16(name));
    }
    /// A file with a catalogue row, so its asset has an ID.
    DirEntryRefCountPtr CataloguedFile(const std::string& name)
    {
        AssetRecord row;
        row.NAME = orquil::text::Utf8ToUtf16(name);
        // The row needs its folder's ID, so the folder record is made first, and the row is in
        // place before File() makes the entry.
        m_manager.catalog.AddRow(m_manager.catalog.FolderId(U16(m_dir.path()), true), row);
        return File(name);
    }

    // Members are destroyed in reverse order: the folder entry goes before the manager it came
    // from, and the directory goes last.
    ScopedTempDir m_dir;
    FakeDataManager m_manager;
    DirEntryRefCountPtr m_folder;
    FakeCacheOwner m_owner;
};

TEST_F(ThumbnailCacheTest, BudgetAndCapacityFollowPhysicalMemoryAndTheBox)
{
    struct Case {
        std::uint64_t physical;
        int prime;
        int capacity;
    };
    // A capacity of -1 marks a row whose capacity is not compared. The budget grows more slowly
    // than the memory: four times 1 GiB gives 7906 thumbnails, not 4 * 2117 = 8468.
    const Case cases[] = {
        {256ull * 1024 * 1024, 35933, -1},
        {kGiB, 71861, 2117},
        {4 * kGiB, 143719, 7906},
    };
    // 130 pixels of 24 bits are 390 bytes, padded to 392 for a multiple of 4, and 392 * 97 =
    // 38024.
    EXPECT_EQ(CThumbnailCache::BytesPerThumbnail(SIZE{130, 97}), 38024u);
    for (const Case& c : cases) {
        // Comes before the constructor, because the hash size is already checked on the new cache.
        CThumbnailCache::SetPhysicalMemoryProvider([&] { return c.physical; });
        CThumbnailCache cache(&m_owner);
        EXPECT_EQ(cache.GetHashSize(), c.prime) << c.physical;
        // Until a thumbnail size is known there is nothing to divide the budget by, and the hash
        // size serves as the limit.
        EXPECT_EQ(cache.GetCapacity(), c.prime) << "before a frame sizes it";
        cache.SetThumbnailSize(SIZE{130, 97}, false);
        if (c.capacity > 0) {
            EXPECT_EQ(cache.GetCapacity(), c.capacity) << c.physical;
        }
    }
}

TEST_F(ThumbnailCacheTest, TheThumbnailPastCapacityEvictsTheLeastRecentlyUsed)
{
    CThumbnailCache cache(&m_owner);
    cache.SetThumbnailSize(SIZE{130, 97}, false);
    ASSERT_EQ(cache.GetCapacity(), 2117);
    // Capacity is reckoned from the box and not from the pictures held, so 2117 tiny pictures fill
    // the cache just as full-sized ones would.
    const CDIBPtr picture = Picture(4, 3);
    std::vector<DirEntryRefCountPtr> entries;
    for (int i = 0; i < 2118; ++i)
        entries.push_back(File("f" + std::to_string(i) + ".jpg"));
    for (int i = 0; i < 2117; ++i)
        ASSERT_TRUE(cache.Put(entries[i], picture, false, false)) << i;
    // The first one is used again, so the second is now the least recently used.
    CDIBPtr out;
    // Mode 0 looks in memory alone, so its answer shows what the cache holds. The hit also moves
    // the entry to the recently used end.
    ASSERT_TRUE(cache.GetEntryThumbnail(entries[0], SIZE{130, 97}, 0, out, false, false));
    EXPECT_FALSE(cache.Put(entries[2117], picture, false, false)) << "without force a full cache refuses";
    // The last argument is force: it makes room by dropping one thumbnail, so the count stays at
    // 2117.
    ASSERT_TRUE(cache.Put(entries[2117], picture, false, true));
    EXPECT_EQ(cache.GetCount(), 2117);
    EXPECT_TRUE(cache.GetEntryThumbnail(entries[0], SIZE{130, 97}, 0, out, false, false));
    // Entry 1 became the oldest when entry 0 was read again, so it is the one that had to go.
    EXPECT_FALSE(cache.GetEntryThumbnail(entries[1], SIZE{130, 97}, 0, out, false, false));
    EXPECT_TRUE(cache.GetEntryThumbnail(entries[2117], SIZE{130, 97}, 0, out, false, false));
}

TEST_F(ThumbnailCacheTest, ALargerBoxEvictsAtOnceASmallerOneNothing)
{
    CThumbnailCache cache(&m_owner);
    cache.SetThumbnailSize(SIZE{130, 97}, false);
    // 600 pictures stay well below the 2117 that this box allows, so nothing is evicted while the
    // cache fills.
    const CDIBPtr picture = Picture(4, 3);
    std::vector<DirEntryRefCountPtr> entries;
    for (int i = 0; i < 600; ++i) {
        entries.push_back(File("g" + std::to_string(i) + ".jpg"));
        ASSERT_TRUE(cache.Put(entries.back(), picture, false, false));
    }
    // 1 GiB at 320 x 480: 460,800 bytes each, room for 174.
    cache.SetThumbnailSize(SIZE{320, 480}, false);
    const int capacity = cache.GetCapacity();
    EXPECT_EQ(capacity, 174);
    // The surplus of 600 - 174 = 426 goes within SetThumbnailSize itself, without waiting for the
    // next Put. Entries 0 to 425 leave and 426 to 599 stay.
    EXPECT_EQ(cache.GetCount(), capacity);
    CDIBPtr out;
    EXPECT_FALSE(cache.GetEntryThumbnail(entries[0], SIZE{}, 0, out, false, false)) << "oldest went first";
    EXPECT_TRUE(cache.GetEntryThumbnail(entries[599], SIZE{}, 0, out, false, false));
    // Going back to the small box raises the capacity again, but what was evicted does not return,
    // and the 174 that are left remain.
    cache.SetThumbnailSize(SIZE{130, 97}, false);
    EXPECT_EQ(cache.GetCount(), capacity);
    // The flag set to true empties the cache, whatever the new capacity would allow.
    cache.SetThumbnailSize(SIZE{130, 97}, true);
    EXPECT_EQ(cache.GetCount(), 0);
}

TEST_F(ThumbnailCacheTest, AShortcutAndItsTargetShareOneThumbnail)
{
    // The roots manager gives one asset per location, whichever entry reaches it.
    CDataManager manager(U16(m_dir.path() / "Catalog"), u"ORQVTAG", 0);
    // The entries come from this manager, while the cache still works for the fixture's fake
    // owner.
    manager.InitRootsAndOnline();
    CThumbnailCache cache(&m_owner);
    WriteFile(m_dir.path() / "photo.jpg", "x");
    // The shortcut is a symbolic link here, and the assertion on IsShortcut() below makes sure the
    // manager takes it for one.
    ASSERT_EQ(::symlink((m_dir.path() / "photo.jpg").c_str(), (m_dir.path() / "photo.lnk").c_str()), 0);
    const DirEntryRefCountPtr target = manager.GetDirEntryFromPath(U16(m_dir.path() / "photo.jpg"), {});
    const DirEntryRefCountPtr shortcut = manager.GetDirEntryFromPath(U16(m_dir.path() / "photo.lnk"), {});
    ASSERT_FALSE(target.IsNull());
    ASSERT_FALSE(shortcut.IsNull());
    ASSERT_TRUE(shortcut->IsShortcut());
    const CDIBPtr picture = Picture(8, 6);
    // Stored through the shortcut and then read through both entries, so the cache has to resolve
    // the shortcut to its target before it files the picture.
    ASSERT_TRUE(cache.Put(shortcut, picture, false, false));
    CDIBPtr viaTarget;
    CDIBPtr viaShortcut;
    ASSERT_TRUE(cache.GetEntryThumbnail(target, SIZE{}, 0, viaTarget, false, false));
    ASSERT_TRUE(cache.GetEntryThumbnail(shortcut, SIZE{}, 0, viaShortcut, false, false));
    // The same pointer, not merely an equal picture: nothing was copied for the second entry.
    EXPECT_EQ(viaTarget, picture);
    EXPECT_EQ(viaShortcut, picture);
    EXPECT_EQ(cache.GetCount(), 1);
    // Removing through the shortcut takes the shared item away, so the target loses its thumbnail
    // as well.
    EXPECT_TRUE(cache.RemoveEntry(shortcut));
    EXPECT_FALSE(cache.GetEntryThumbnail(target, SIZE{}, 0, viaTarget, false, false));
    // A shortcut whose target is gone fails quietly.
    ASSERT_EQ(::symlink((m_dir.path() / "gone.jpg").c_str(), (m_dir.path() / "gone.lnk").c_str()), 0);
    const DirEntryRefCountPtr dangling = manager.GetDirEntryFromPath(U16(m_dir.path() / "gone.lnk"), {});
    // The manager may or may not give an entry for a link without a target. If it does, even a
    // forced Put has to refuse it.
    if (!dangling.IsNull()) {
        EXPECT_FALSE(cache.Put(dangling, picture, false, true));
    }
}

TEST_F(ThumbnailCacheTest, ModeZeroNeverReadsTheCatalogueModeOneLoadsOnce)
{
    CThumbnailCache cache(&m_owner);
    const DirEntryRefCountPtr entry = CataloguedFile("stored.jpg");
    const std::int64_t assetId = entry->GetAssetID(1);
    ASSERT_NE(assetId, 0);
    const CDIBPtr stored = Picture(13, 9);
    // Definition 2 is the list thumbnail, which is the one this cache reads.
    m_owner.store.stored[std::make_pair(assetId, 2)] = stored;

    CDIBPtr out;
    // Mode 0 misses although the store holds the picture, and the read counter shows that the
    // store was not asked.
    EXPECT_FALSE(cache.GetEntryThumbnail(entry, SIZE{130, 97}, 0, out, false, false));
    EXPECT_EQ(m_owner.store.reads, 0);
    EXPECT_TRUE(out.IsNull());

    ASSERT_TRUE(cache.GetEntryThumbnail(entry, SIZE{130, 97}, 1, out, false, false));
    EXPECT_EQ(out, stored);
    // Mode 2 finds in memory what mode 1 loaded, so the counter stays at 1.
    ASSERT_TRUE(cache.GetEntryThumbnail(entry, SIZE{130, 97}, 2, out, false, false));
    EXPECT_EQ(m_owner.store.reads, 1) << "the second ask is served from memory";
    ASSERT_TRUE(cache.GetEntryThumbnail(entry, SIZE{130, 97}, 0, out, false, false));
    // The thumbnail is in memory by now, so this refusal comes from the mode and not from a miss.
    EXPECT_FALSE(cache.GetEntryThumbnail(entry, SIZE{130, 97}, 3, out, false, false)) << "unknown mode";
}

TEST_F(ThumbnailCacheTest, AnEntryNotYetToldItsAssetIsReadByNameInItsOwnFolder)
{
    // A start on a folder the catalogue holds: the list asks before the scan has told the
    // entries their assets, so the stored thumbnail is found by the entry's folder and name, once
    // the folder's row is loaded.
    const std::u16string parentPath = U16(m_dir.path().parent_path());
    // The parent gets a record of its own, so that a lookup in the wrong folder would find the
    // decoy stored below.
    const std::int64_t parentId = m_manager.catalog.FolderId(parentPath, true);
    const std::int64_t folderId = m_manager.catalog.FolderId(U16(m_dir.path()), true);
    ASSERT_NE(parentId, folderId);
    const DirEntryRefCountPtr entry = File("known.jpg");
    const DirEntryRefCountPtr early = File("early.jpg");
    // Without this the fetch could go by asset ID, and the lookup by name would not be tested.
    ASSERT_EQ(entry->GetAssetID(0), 0);
    const CDIBPtr stored = Picture(13, 9);
    m_owner.store.storedByName[{folderId, u"known.jpg", 2}] = stored;
    m_owner.store.storedByName[{folderId, u"early.jpg", 2}] = Picture(11, 8);
    // The same name one folder up must not be taken for it.
    m_owner.store.storedByName[{parentId, u"known.jpg", 2}] = Picture(7, 5);

    // Until the scan has loaded the folder's row, the fetch does not ask the catalogue for it.
    CThumbnailCache cache(&m_owner);
    // A picture is stored for this name, so the answer shows that the cache will not look by name
    // while the folder's ID is not loaded. The empty folder list confirms that the store was not
    // even asked.
    EXPECT_EQ(cache.FetchThumbnail(early, SIZE{130, 97}, SIZE{130, 97}, true, false, false),
              CThumbnailCache::kFetchNoneStored);
    EXPECT_TRUE(m_owner.store.byNameFolders.empty());
    std::int64_t loaded = 0;
    // Does what the scan would do: it loads the folder's ID into the entry, which opens the lookup
    // by name.
    ASSERT_TRUE(m_folder->EnsureFolderCatalogID(loaded, true));
    ASSERT_EQ(loaded, folderId);
    EXPECT_EQ(cache.FetchThumbnail(entry, SIZE{130, 97}, SIZE{130, 97}, true, false, false), 2);
    // One lookup, in the entry's own folder. Trying the parent as well would add a second element
    // here.
    EXPECT_EQ(m_owner.store.byNameFolders, std::vector<std::int64_t>{folderId});
    CDIBPtr out;
    // Mode 0 proves that the fetch also left the picture in memory.
    ASSERT_TRUE(cache.GetEntryThumbnail(entry, SIZE{130, 97}, 0, out, false, false));
    EXPECT_EQ(out, stored);
}

TEST_F(ThumbnailCacheTest, AReadInAFolderTheCatalogueLacksMakesNoFolderRecord)
{
    const std::filesystem::path fresh = m_dir.path() / "fresh";
    std::filesystem::create_directories(fresh);
    WriteFile(fresh / "new.jpg", "x");
    const DirEntryRefCountPtr folder = m_manager.Folder(U16(fresh));
    const DirEntryRefCountPtr entry = m_manager.Child(folder, u"new.jpg");
    // With no asset ID the cache is driven to the lookup by name, which needs a folder ID that
    // does not exist here.
    ASSERT_EQ(entry->GetAssetID(0), 0);

    CThumbnailCache cache(&m_owner);
    EXPECT_EQ(cache.FetchThumbnail(entry, SIZE{130, 97}, SIZE{130, 97}, true, false, false),
              CThumbnailCache::kFetchNoneStored);
    CDIBPtr out;
    // Mode 1 may read the catalogue, and it too has to give up without making a folder record.
    EXPECT_FALSE(cache.GetEntryThumbnail(entry, SIZE{130, 97}, 1, out, false, false));
    EXPECT_TRUE(m_owner.store.byNameFolders.empty()) << "no folder to look the name up in";
    // The false argument asks for the ID without making a record, so the check does not create
    // what it looks for.
    EXPECT_EQ(m_manager.catalog.FolderId(U16(fresh), false), 0) << "reading made the folder's record";
}

TEST_F(ThumbnailCacheTest, StoringWritesBothDefinitionsAndRemovingDeletesThem)
{
    CThumbnailCache cache(&m_owner);
    const DirEntryRefCountPtr entry = CataloguedFile("big.jpg");
    const std::int64_t assetId = entry->GetAssetID(1);
    // 640x480 is brought down to 320x240 for the display. The list thumbnail must fit 130x97,
    // where the height decides: 97 / 240 * 320 = 129.3, hence 129x97.
    ASSERT_TRUE(cache.StoreThumbnails(entry, SIZE{130, 97}, 320, Picture(640, 480), true, 0, true, true));
    ASSERT_EQ(m_owner.store.writes, 1);
    EXPECT_EQ(m_owner.store.stored[std::make_pair(assetId, 1)]->GetWidth(), 320);
    EXPECT_EQ(m_owner.store.stored[std::make_pair(assetId, 2)]->GetWidth(), 129);
    EXPECT_EQ(m_owner.store.stored[std::make_pair(assetId, 2)]->GetHeight(), 97);
    CDIBPtr out;
    // Storing also fills the memory, with the list thumbnail and not the larger display one.
    ASSERT_TRUE(cache.GetEntryThumbnail(entry, SIZE{}, 0, out, false, false));
    EXPECT_EQ(out->GetWidth(), 129);

    // One call drops the memory item and deletes both stored definitions.
    EXPECT_TRUE(cache.RemoveEntry(entry));
    EXPECT_EQ(m_owner.store.deletes, 1);
    EXPECT_TRUE(m_owner.store.stored.empty());
    // The result reports whether memory held an item, so a repeated removal answers false.
    EXPECT_FALSE(cache.RemoveEntry(entry)) << "no memory item left";
}

TEST_F(ThumbnailCacheTest, AnEntryOutsideTheCatalogueIsNeitherStoredNorRead)
{
    // Set before the folder is made, because the folder entry used from here on has to count as
    // outside the catalogue.
    m_manager.foldersOutsideCatalog = true;
    m_folder = m_manager.Folder(U16(m_dir.path() / "outside"));
    std::filesystem::create_directories(m_dir.path() / "outside");
    WriteFile(m_dir.path() / "outside" / "x.jpg", "x");
    const DirEntryRefCountPtr entry = m_manager.Child(m_folder, u"x.jpg");
    ASSERT_TRUE(entry->IsOutsideCatalog(0, false));
    CThumbnailCache cache(&m_owner);
    EXPECT_FALSE(cache.StoreThumbnails(entry, SIZE{130, 97}, 320, Picture(64, 48), true, 0, true, true));
    CDIBPtr out;
    EXPECT_FALSE(cache.GetEntryThumbnail(entry, SIZE{}, 1, out, false, false));
    // Being outside the catalogue bars the store but not the memory, so Put and RemoveEntry still
    // work.
    ASSERT_TRUE(cache.Put(entry, Picture(4, 4), false, false));
    EXPECT_TRUE(cache.RemoveEntry(entry));
    // Counters never go below 0, so a sum of 0 means that there was no read, write or delete.
    EXPECT_EQ(m_owner.store.reads + m_owner.store.writes + m_owner.store.deletes, 0);
}

TEST_F(ThumbnailCacheTest, CheckedSizeSaysWhetherTheCachedOneWillDo)
{
    CThumbnailCache cache(&m_owner);
    const DirEntryRefCountPtr entry = File("small.jpg");
    SIZE wanted{130, 97};
    // 0 means that nothing is cached for the entry.
    EXPECT_EQ(cache.CheckCachedSize(entry, wanted), 0);
    ASSERT_TRUE(cache.Put(entry, Picture(60, 40), false, false));
    wanted = SIZE{130, 97};
    // The cached 60x40 falls short on both sides, 60 < 130 and 40 < 97, so the answer is 2.
    EXPECT_EQ(cache.CheckCachedSize(entry, wanted), 2) << "smaller than wanted in both sides";
    wanted = SIZE{50, 97};
    // Here 60 reaches the wanted 50, and one sufficient side is enough for 1 although 40 is still
    // below 97.
    EXPECT_EQ(cache.CheckCachedSize(entry, wanted), 1);
}

// The savers' thumbnail hook: the data manager writes the catalogue once and replaces the thumbnail
// every family keeps in memory, so a saved file does not keep showing its old picture.
TEST_F(ThumbnailCacheTest, TheSaversHookReplacesTheCachedThumbnail)
{
    CDataManager manager(U16(m_dir.path() / "Catalog"), u"ORQVTAG", 0);
    manager.InitRootsAndOnline();
    FakeThumbnailStore store;
    manager.SetThumbnailStore(&store);
    // Here the manager itself is the caches' owner, and registering them lets it reach both when a
    // thumbnail changes.
    CThumbnailCache first(&manager);
    CThumbnailCache second(&manager);
    manager.RegisterThumbnailCache(&first);
    manager.RegisterThumbnailCache(&second);

    WriteFile(m_dir.path() / "saved.jpg", "x");
    ISaverDataManager& savers = manager;
    const SaverEntryPtr saved = savers.GetDirEntryFromPath(U16(m_dir.path() / "saved.jpg"));
    ASSERT_NE(saved, nullptr);
    const DirEntryRefCountPtr entry = manager.EntryOf(saved);
    ASSERT_FALSE(entry.IsNull());
    // Just the first cache gets an old picture. The hook must replace it there and also fill the
    // second cache, which holds nothing yet.
    ASSERT_TRUE(first.Put(entry, Picture(10, 10), false, false));

    ASSERT_EQ(savers.StoreThumbnail(saved, Picture(400, 300)), 1);
    CDIBPtr out;
    ASSERT_TRUE(first.GetEntryThumbnail(entry, SIZE{}, 0, out, false, false));
    // 400x300 fitted into the 130x97 box: 97 / 300 * 400 = 129.3, hence 129x97.
    EXPECT_EQ(out->GetWidth(), 129);
    EXPECT_EQ(out->GetHeight(), 97) << "the new picture fitted into the list box";
    ASSERT_TRUE(second.GetEntryThumbnail(entry, SIZE{}, 0, out, false, false));
    EXPECT_EQ(out->GetWidth(), 129);

    // A caller that names its sizes (the develop road, by the frame's thumbnail options) gets them.
    struct Case {
        SIZE box;
        int largest;
        int width;
        int height;
    };
    // The picture is first bounded by the largest display side and then fitted into the box. With
    // 120 it shrinks to 120x90, and the box of 200x150 does not enlarge it again.
    const Case cases[] = {
        {SIZE{100, 100}, 320, 100, 75},
        {SIZE{200, 150}, 120, 120, 90}, // the display size bounds the list thumbnail made from it
        {SIZE{0, 0}, 0, 129, 97},       // none named: the manager's own
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ASSERT_EQ(savers.StoreThumbnail(saved, Picture(400, 300), c.box, c.largest), 1);
        ASSERT_TRUE(first.GetEntryThumbnail(entry, SIZE{}, 0, out, false, false));
        EXPECT_EQ(out->GetWidth(), c.width);
        EXPECT_EQ(out->GetHeight(), c.height);
    }

    savers.RemoveThumbnail(saved);
    EXPECT_FALSE(first.GetEntryThumbnail(entry, SIZE{}, 0, out, false, false));
    EXPECT_FALSE(second.GetEntryThumbnail(entry, SIZE{}, 0, out, false, false));
    // The caches are destroyed before the manager, which would otherwise be left with pointers to
    // dead objects.
    manager.UnregisterThumbnailCache(&first);
    manager.UnregisterThumbnailCache(&second);
}

// Dropping a RAW file's develop settings deletes its developed version through the data manager,
// with the version's thumbnail (looked up while the file is still there).
TEST_F(ThumbnailCacheTest, TheDataManagerRemovesADevelopedCopyWithItsThumbnail)
{
    for (const bool clearUsed : {true, false}) {
        SCOPED_TRACE(clearUsed);
        // A new folder, catalogue and manager for both passes, since the first pass deletes the
        // developed file.
        ScopedTempDir dir;
        CDataManager manager(U16(dir.path() / "Catalog"), u"ORQVTAG", 0);
        manager.InitRootsAndOnline();
        FakeThumbnailStore store;
        manager.SetThumbnailStore(&store);
        CThumbnailCache cache(&manager);
        manager.RegisterThumbnailCache(&cache);

        WriteFile(dir.path() / "shot.CR2", "raw");
        // The developed copy sits in a subfolder beside the RAW file and keeps the full RAW name
        // with .jpg added, which is how RemoveDevelopedCopy finds it from the RAW entry.
        const std::filesystem::path developed = dir.path() / "[Developed]" / "shot.CR2.jpg";
        std::filesystem::create_directories(developed.parent_path());
        WriteFile(developed, "jpeg");
        ISaverDataManager& savers = manager;
        const DirEntryRefCountPtr raw = manager.EntryOf(savers.GetDirEntryFromPath(U16(dir.path() / "shot.CR2")));
        // Taken while the file exists; the entry is still needed after the deletion to ask the
        // cache about it.
        const DirEntryRefCountPtr copy = manager.EntryOf(savers.GetDirEntryFromPath(U16(developed)));
        ASSERT_FALSE(raw.IsNull());
        ASSERT_FALSE(copy.IsNull());
        ASSERT_TRUE(cache.Put(copy, Picture(10, 10), false, false));
        // Sets the flag up front, so that the check at the end can tell whether the removal left
        // it alone.
        ASSERT_TRUE(raw->GetAsset()->SetDevelopSettingsUsed(true, kUpdateRecordOnly));

        IEntryDataManager& entries = manager;
        entries.RemoveDevelopedCopy(raw, clearUsed);
        EXPECT_FALSE(std::filesystem::exists(developed));
        // The RAW file itself must survive; only its developed copy may go.
        EXPECT_TRUE(std::filesystem::exists(dir.path() / "shot.CR2"));
        CDIBPtr out;
        EXPECT_FALSE(cache.GetEntryThumbnail(copy, SIZE{}, 0, out, false, false)) << "its thumbnail dropped";
        if (!clearUsed) {
            bool used = false;
            ASSERT_TRUE(raw->GetAsset()->IsDevelopSettingsUsed(used, kReadCatalogOnly));
            EXPECT_TRUE(used) << "the settings stay in use unless the caller says otherwise";
        }
        // Done within the pass, because the cache goes out of scope before the manager does.
        manager.UnregisterThumbnailCache(&cache);
    }
}

TEST_F(ThumbnailCacheTest, AScanStoresItsListThumbnailThroughTheBrowseStore)
{
    CThumbnailCache cache(&m_owner);
    // Works through the interface a scan is given, while the checks below read the same cache
    // directly.
    orquil::browse::IListThumbnailStore& scanStore = cache;
    const DirEntryRefCountPtr entry = CataloguedFile("scanned.jpg");
    const std::int64_t assetId = entry->GetAssetID(1);
    ASSERT_TRUE(scanStore.StoreListThumbnail(entry, Picture(130, 97), true, false));
    // A picture that already has list size is stored as it is, under definition 2.
    EXPECT_EQ(m_owner.store.stored[std::make_pair(assetId, 2)]->GetWidth(), 130);
    CDIBPtr out;
    ASSERT_TRUE(cache.GetEntryThumbnail(entry, SIZE{}, 0, out, false, false));
    EXPECT_EQ(out->GetWidth(), 130);
    // A forced store replaces what the memory holds.
    ASSERT_TRUE(scanStore.StoreListThumbnail(entry, Picture(120, 90), true, true));
    // The new width shows that force replaced the item in memory; otherwise the 130 pixel picture
    // would still be served.
    ASSERT_TRUE(cache.GetEntryThumbnail(entry, SIZE{}, 0, out, false, false));
    EXPECT_EQ(out->GetWidth(), 120);
}

TEST_F(ThumbnailCacheTest, AListThumbnailEncodedAheadReachesTheStoreWithItsBytes)
{
    CThumbnailCache cache(&m_owner);
    orquil::browse::IListThumbnailStore& scanStore = cache;
    // The encoder is a separate function object, so the encoding can run on a decode thread and
    // the finished bytes can be handed in later. It is empty when the owner has no store.
    const orquil::browse::IListThumbnailStore::ThumbnailEncoder encode = scanStore.ListThumbnailEncoder();
    ASSERT_TRUE(encode) << "the store encodes: so can a decode thread";
    const CDIBPtr picture = Picture(130, 97);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(encode(picture, bytes));
    // The fake's encoding is width and height, which proves that the call went through to the
    // store's own encoder.
    EXPECT_EQ(bytes, (std::vector<std::uint8_t>{130, 97}));

    const DirEntryRefCountPtr entry = CataloguedFile("ahead.jpg");
    const std::int64_t assetId = entry->GetAssetID(1);
    ASSERT_TRUE(scanStore.StoreEncodedListThumbnail(entry, picture, bytes, true, false));
    EXPECT_EQ(m_owner.store.encoded[assetId], bytes) << "stored as encoded, not encoded again";
    CDIBPtr out;
    ASSERT_TRUE(cache.GetEntryThumbnail(entry, SIZE{}, 0, out, false, false));
    EXPECT_EQ(out->GetWidth(), 130);

    // Without bytes the store encodes the thumbnail itself, as before.
    const DirEntryRefCountPtr plain = CataloguedFile("plain.jpg");
    ASSERT_TRUE(scanStore.StoreEncodedListThumbnail(plain, picture, {}, true, false));
    // Uses count() because operator[] would insert an empty element. No bytes for this asset means
    // the thumbnail took the StoreListThumbnail way, and the next check finds the picture there.
    EXPECT_EQ(m_owner.store.encoded.count(plain->GetAssetID(1)), 0u);
    EXPECT_TRUE(m_owner.store.stored.count({plain->GetAssetID(1), 2}));

    // An owner that answers null for its store, as when there is no catalogue to write to.
    struct NoStore final : IThumbnailCacheOwner {
        IThumbnailStore* GetThumbnailStore() override { return nullptr; }
        int GetUseRawEmbeddedPreview() override { return 0; }
        int GetProfileResolverState() override { return 0; }
        int GetCreationValue() override { return 0; }
    } none;
    CThumbnailCache withoutStore(&none);
    EXPECT_FALSE(withoutStore.ListThumbnailEncoder()) << "no catalogue: nothing to encode for";
}

// A decoder that holds each decode until the test lets it go, counting the decodes.
class HeldDecoder {
public:
    // How a held decode ends once it is released: with a picture, with false or with an exception.
    enum class Outcome { kPicture, kFailure, kThrow };
    explicit HeldDecoder(Outcome outcome) : m_outcome(outcome) {}

    CThumbnailCache::DecodeFn Fn()
    {
        // The lambda captures this, so no decode may be running or start once the HeldDecoder is
        // gone. The tests join their threads before that.
        return [this](const DirEntryRefCountPtr&, SIZE size, bool, bool, CDIBPtr& out) -> bool {
            std::unique_lock lock(m_lock);
            ++m_decodes;
            // One condition variable serves both directions, test waiting for decodes and decodes
            // waiting for release, so notify_all is needed to reach the right waiter.
            m_changed.notify_all();
            // Waiting gives up the mutex, which lets further decodes enter and be counted while
            // this one is held.
            m_changed.wait(lock, [this] { return m_released; });
            if (m_outcome == Outcome::kThrow)
                throw std::runtime_error("decoder gave up");
            if (m_outcome == Outcome::kFailure)
                return false;
            out = Picture(size.cx, size.cy);
            return out.IsValid();
        };
    }
    void WaitForDecodes(int count)
    {
        std::unique_lock lock(m_lock);
        // There is no time limit, so a test must ask for no more decodes than its requesters can
        // start.
        m_changed.wait(lock, [&] { return m_decodes >= count; });
    }
    void Release()
    {
        std::lock_guard lock(m_lock);
        // Never set back: a decode that starts after the release runs straight through.
        m_released = true;
        m_changed.notify_all();
    }
    int Decodes()
    {
        // Requester threads change the count while the test thread reads it, hence the lock.
        std::lock_guard lock(m_lock);
        return m_decodes;
    }

private:
    const Outcome m_outcome;
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_decodes = 0;
    bool m_released = false;
};

// Until the requesters that came after the first wait for its decode, or (the fault) have
// started decodes of their own.
void WaitUntilWaiting(CThumbnailCache& cache, HeldDecoder& decoder, int waiters)
{
    // With two waiters expected, the loop ends at 2 waiters or at 3 decodes. The second condition
    // keeps it from spinning for ever when the decodes are not shared.
    while (cache.GetDecodeWaiters() < waiters && decoder.Decodes() < 1 + waiters)
        std::this_thread::yield();
}

// A fetch as the list's fetcher asks it; a decoder's throw counts as a failure.
int Fetch(CThumbnailCache& cache, const DirEntryRefCountPtr& entry, SIZE box)
{
    // Caught here because Fetch runs as a thread's body, and an exception that leaves a
    // std::thread ends the whole process.
    try {
        return cache.FetchThumbnail(entry, box, box, true, true, false);
    } catch (const std::runtime_error&) {
        return 0;
    }
}

TEST_F(ThumbnailCacheTest, RequestersOfOnePictureAtOnceShareItsOneDecode)
{
    struct Case {
        const char* name;
        HeldDecoder::Outcome outcome;
        int fetched; // what each FetchThumbnail answers
    };
    // 2 is the answer for a thumbnail obtained. 0 is a failure, which Fetch() also returns for a
    // throw, so the last two rows expect the same.
    const Case cases[] = {
        {"a thumbnail", HeldDecoder::Outcome::kPicture, 2},
        {"a failed decode", HeldDecoder::Outcome::kFailure, 0},
        {"a decoder that throws", HeldDecoder::Outcome::kThrow, 0},
    };
    const SIZE box{160, 120};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CThumbnailCache cache(&m_owner);
        cache.SetThumbnailSize(box, true);
        HeldDecoder decoder(c.outcome);
        cache.SetDecoder(decoder.Fn());
        const DirEntryRefCountPtr entry = File(std::string("shared-") + c.name + ".jpg");
        // -1 is none of the expected answers, so a requester that never got its result would show.
        int first = -1;
        std::thread firstRequester([&] { first = Fetch(cache, entry, box); });
        // The first requester must be inside the decoder before the others start; otherwise it
        // would be open which of them decodes.
        decoder.WaitForDecodes(1);
        int second = -1;
        CDIBPtr tip;
        // Starts as true so that the failing cases prove the thread really received false.
        bool tipDecoded = true;
        std::thread secondRequester([&] { second = Fetch(cache, entry, box); });
        // The same decode asked for directly, as the list's tip asks.
        std::thread thirdRequester([&] {
            try {
                tipDecoded = cache.DecodeThumbnail(entry, box, true, true, tip);
            } catch (const std::runtime_error&) {
                tipDecoded = false;
            }
        });
        // Releasing earlier could let a late requester arrive after the decode had ended, and it
        // would then not be sharing anything.
        WaitUntilWaiting(cache, decoder, 2);
        decoder.Release();
        firstRequester.join();
        secondRequester.join();
        thirdRequester.join();
        // Read after the joins, so no requester can still add a decode.
        EXPECT_EQ(decoder.Decodes(), 1);
        EXPECT_EQ(first, c.fetched);
        EXPECT_EQ(second, c.fetched);
        CDIBPtr cached;
        if (c.fetched == 2) {
            ASSERT_TRUE(cache.GetEntryThumbnail(entry, box, 0, cached, false, false));
            EXPECT_EQ(cached->GetWidth(), 160);
            ASSERT_TRUE(tipDecoded);
            // The direct request gets the very object the cache holds, not a copy.
            EXPECT_EQ(tip.Get(), cached.Get()) << "one decode, one thumbnail for all";
        } else {
            EXPECT_FALSE(cache.GetEntryThumbnail(entry, box, 0, cached, false, false));
            EXPECT_FALSE(tipDecoded);
            EXPECT_FALSE(tip.IsValid());
            // A failure is not kept: the next request decodes the file again.
            cache.SetDecoder([](const DirEntryRefCountPtr&, SIZE size, bool, bool, CDIBPtr& out) {
                out = Picture(size.cx, size.cy);
                return true;
            });
            EXPECT_EQ(cache.FetchThumbnail(entry, box, box, true, true, false), 2);
        }
        // The count has to return to 0 after a throw as well, or later waits would be misjudged.
        EXPECT_EQ(cache.GetDecodeWaiters(), 0);
    }
}

TEST_F(ThumbnailCacheTest, OnlyTheSameSizeAndFormShareADecode)
{
    CThumbnailCache cache(&m_owner);
    HeldDecoder decoder(HeldDecoder::Outcome::kPicture);
    cache.SetDecoder(decoder.Fn());
    const DirEntryRefCountPtr entry = File("sizes.jpg");
    const DirEntryRefCountPtr other = File("other.jpg");
    struct Ask {
        DirEntryRefCountPtr entry;
        SIZE size;
        bool fast;
    };
    // Against the first request, the others change one thing at a time: the size, the fast flag,
    // the file.
    const Ask asks[] = {{entry, {160, 120}, true}, {entry, {320, 240}, true}, {entry, {160, 120}, false},
                        {other, {160, 120}, true}};
    std::vector<std::thread> requesters;
    // Sized before the threads start, so that nothing is reallocated and each thread writes to an
    // element of its own.
    std::vector<CDIBPtr> got(std::size(asks));
    for (std::size_t i = 0; i < std::size(asks); ++i)
        requesters.emplace_back(
            [&, i] { cache.DecodeThumbnail(asks[i].entry, asks[i].size, asks[i].fast, true, got[i]); });
    // Returns once four decodes are held at the same time, which can happen only if no request
    // waited for another's decode.
    decoder.WaitForDecodes(static_cast<int>(std::size(asks)));
    EXPECT_EQ(cache.GetDecodeWaiters(), 0);
    decoder.Release();
    for (std::thread& requester : requesters)
        requester.join();
    for (std::size_t i = 0; i < std::size(asks); ++i) {
        ASSERT_TRUE(got[i].IsValid()) << i;
        // A result handed to the wrong requester would show here as 320 instead of 160, or the
        // reverse.
        EXPECT_EQ(got[i]->GetWidth(), asks[i].size.cx) << i;
    }
}

TEST_F(ThumbnailCacheTest, AFirstRequesterWhoseThumbnailIsDroppedLeavesTheSecondItsOwn)
{
    // The list changes its thumbnail size while the first decode is in work: the cache is cleared
    // under it, and the requester waiting on the same decode still gets and keeps the thumbnail.
    const SIZE box{160, 120};
    CThumbnailCache cache(&m_owner);
    cache.SetThumbnailSize(box, true);
    HeldDecoder decoder(HeldDecoder::Outcome::kPicture);
    cache.SetDecoder(decoder.Fn());
    const DirEntryRefCountPtr entry = File("dropped.jpg");
    int first = -1;
    std::thread firstRequester([&] { first = Fetch(cache, entry, box); });
    decoder.WaitForDecodes(1);
    int second = -1;
    std::thread secondRequester([&] { second = Fetch(cache, entry, box); });
    // Both requesters have to be on the one decode before the cache is cleared; this is the
    // situation under test.
    WaitUntilWaiting(cache, decoder, 1);
    // Clears the cache between the start of the decode and its end, so its result arrives in a
    // cache that has been emptied meanwhile.
    cache.Clear();
    decoder.Release();
    firstRequester.join();
    secondRequester.join();
    EXPECT_EQ(decoder.Decodes(), 1);
    // The first requester still reports success, since its decode produced a picture even though
    // the cache was emptied under it.
    EXPECT_EQ(first, 2);
    EXPECT_EQ(second, 2);
    CDIBPtr cached;
    // Mode 0 reads memory alone, so the thumbnail is there after the clearing because a requester
    // put it in.
    EXPECT_TRUE(cache.GetEntryThumbnail(entry, box, 0, cached, false, false));
}

} // namespace
} // namespace orquil::test
