// What only the cached store does: its cache with pins and write-back, flushing, reopening, and
// the cache map and release queue beneath.

#include "BlockStoreTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace blockstore_test;
using orquil::test::ReadFile;
using orquil::test::ScopedTempDir;

namespace {

constexpr std::size_t kBig = 600 * 1024; // two fill the 1 MiB cache

class CachedBlockStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CCachedBlockStore store;
        ASSERT_EQ(store.Create(m_path.c_str(), 0), 0);
        for (int n = 0; n < 3; ++n)
            ASSERT_EQ(Write(store, std::string(kBig, char('A' + n)), std::uint32_t(n)), n);
        ASSERT_EQ(store.Close(), 0);
        ASSERT_EQ(m_store.Open(m_path.c_str(), 0), 0);
    }

    void* Pin(int number)
    {
        void* payload = nullptr;
        std::uint32_t value = 0, length = 0;
        EXPECT_EQ(m_store.GetBlock(number, &payload, &value, &length), 0);
        return payload;
    }

    ScopedTempDir m_dir;
    std::string m_path = (m_dir.path() / "cached.bin").string();
    CCachedBlockStore m_store;
};

TEST_F(CachedBlockStoreTest, OpenReadsBlockZeroAheadUnpinned)
{
    EXPECT_TRUE(m_store.IsCached(0));
    EXPECT_EQ(m_store.GetCachedBytes(), kBig);
    ASSERT_EQ(m_store.Close(), 0);
    const std::string before = ReadFile(m_path);
    ASSERT_EQ(m_store.Open(m_path.c_str(), 0), 0);
    Pin(0); // a hit: no new time stamp
    m_store.ReleaseBlock(0, true);
    ASSERT_EQ(m_store.Close(), 0);
    EXPECT_EQ(ReadFile(m_path), before);
}

TEST_F(CachedBlockStoreTest, NumbersOutsideTheCountOrIndex)
{
    void* payload = reinterpret_cast<void*>(1);
    std::uint32_t value = 9, length = 9;
    EXPECT_EQ(m_store.GetBlock(3, &payload, &value, &length), -1);
    EXPECT_EQ(payload, nullptr);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(m_store.GetBlock(-1, &payload, &value, &length), -1);
    ASSERT_EQ(m_store.Close(), 0);
    // A count beyond the last index block: the number is inside the count but has no entry.
    std::string bytes = ReadFile(m_path);
    SetRaw32(bytes, 8, 250);
    orquil::test::WriteFile(m_path, bytes);
    ASSERT_EQ(m_store.Open(m_path.c_str(), 0), 0);
    EXPECT_EQ(m_store.GetBlock(220, &payload, &value, &length), -5);
}

TEST_F(CachedBlockStoreTest, APinnedBlockStaysUntilEveryPinIsReleased)
{
    Pin(1);
    Pin(1);
    m_store.ReleaseBlock(1, false); // one pin left; block 0 goes to make room
    EXPECT_FALSE(m_store.IsCached(0));
    Pin(2);
    m_store.ReleaseBlock(2, false); // over the limit: 2 goes, 1 is still pinned
    EXPECT_TRUE(m_store.IsCached(1));
    EXPECT_FALSE(m_store.IsCached(2));
    m_store.ReleaseBlock(1, false);
    Pin(0);
    m_store.ReleaseBlock(0, false);
    EXPECT_FALSE(m_store.IsCached(1));
}

TEST_F(CachedBlockStoreTest, PinnedBlocksLoadBeyondTheLimit)
{
    Pin(0);
    Pin(1);
    Pin(2);
    EXPECT_EQ(m_store.GetCachedBytes(), 3 * kBig);
    EXPECT_TRUE(m_store.IsCached(0) && m_store.IsCached(1) && m_store.IsCached(2));
    // Freeing drops a block from the cache at once, pinned or not.
    ASSERT_EQ(m_store.FreeBlock(1), 0);
    EXPECT_FALSE(m_store.IsCached(1));
    EXPECT_EQ(m_store.GetCachedBytes(), 2 * kBig);
}

TEST_F(CachedBlockStoreTest, ChangesReachTheFileOnlyWithWriteBack)
{
    for (bool writeBack : {false, true}) {
        SCOPED_TRACE(writeBack);
        auto* payload = static_cast<char*>(Pin(1));
        std::memcpy(payload, "changed", 7);
        m_store.ReleaseBlock(1, writeBack);
        Pin(2); // evicts 1
        m_store.ReleaseBlock(2, false);
        ASSERT_FALSE(m_store.IsCached(1));
        auto block = Read(m_store, 1);
        ASSERT_TRUE(block);
        EXPECT_EQ(block->payload.substr(0, 7), writeBack ? "changed" : "BBBBBBB");
    }
}

TEST_F(CachedBlockStoreTest, CloseWritesPinnedBlocks)
{
    std::memcpy(Pin(2), "pinned", 6);
    ASSERT_EQ(m_store.Close(), 0);
    ASSERT_EQ(m_store.Open(m_path.c_str(), 0), 0);
    EXPECT_EQ(Read(m_store, 2)->payload.substr(0, 6), "pinned");
}

TEST_F(CachedBlockStoreTest, FlushWritesWithoutClosing)
{
    ASSERT_EQ(Write(m_store, "tail", 5), 3);
    ASSERT_EQ(m_store.Flush(), 0);
    EXPECT_EQ(Raw32(ReadFile(m_path), 8), 4u);
    EXPECT_EQ(Read(m_store, 3), (Block{5, "tail"}));
}

TEST_F(CachedBlockStoreTest, Reopen)
{
    ASSERT_EQ(Write(m_store, "kept", 5), 3);
    ASSERT_EQ(m_store.Reopen(), 0);
    EXPECT_EQ(Read(m_store, 3), (Block{5, "kept"}));
    ASSERT_EQ(m_store.Open(m_path.c_str(), 1), 0);
    EXPECT_EQ(m_store.Reopen(), -6);
    ASSERT_EQ(m_store.Close(), 0);
    EXPECT_EQ(m_store.Reopen(), -2);
}

// Blocks read in turn, each loaded into memory an evicted larger one gave up: every block reads
// as it was stored, and written back covers only its own record, not its neighbour's.
TEST(CachedBlockStoreReuseTest, ReadsAndWritesBackThroughMemoryOfEvictedBlocks)
{
    ScopedTempDir dir;
    const std::string path = (dir.path() / "reuse.bin").string();
    const auto payload = [](int n) { return std::string(n % 2 ? 70'000 : 100'000, char('a' + n % 26)); };
    constexpr int kBlocks = 40; // about three times what the cache keeps
    CCachedBlockStore store;
    ASSERT_EQ(store.Create(path.c_str(), 0), 0);
    for (int n = 0; n < kBlocks; ++n)
        ASSERT_EQ(Write(store, payload(n), std::uint32_t(n)), n);
    ASSERT_EQ(store.Close(), 0);

    ASSERT_EQ(store.Open(path.c_str(), 0), 0);
    for (int pass = 0; pass < 2; ++pass) {
        for (int n = 0; n < kBlocks; ++n) {
            void* data = nullptr;
            std::uint32_t value = 0, length = 0;
            ASSERT_EQ(store.GetBlock(n, &data, &value, &length), 0);
            std::string expected = payload(n);
            if (pass == 1)
                expected[0] = '#';
            ASSERT_TRUE(std::string(static_cast<const char*>(data), length) == expected) << "block " << n;
            ASSERT_EQ(value, std::uint32_t(n));
            static_cast<char*>(data)[0] = '#';
            store.ReleaseBlock(n, pass == 0);
        }
        EXPECT_LE(store.GetCachedBytes(), CCachedBlockStore::kCacheLimit);
    }
    ASSERT_EQ(store.Close(), 0);
    ASSERT_EQ(store.Open(path.c_str(), 1), 0);
    for (int n = 0; n < kBlocks; ++n) {
        std::string expected = payload(n);
        expected[0] = '#';
        EXPECT_TRUE(Read(store, n) == (Block{std::uint32_t(n), expected})) << "block " << n;
    }
}

// Read in number order, a read-only store reads the blocks that follow in the file along with the
// one asked for; every block still comes back as the mapped store reads it, across index blocks and
// a freed block, and the cache keeps to its limit.
TEST(CachedBlockStoreReadAheadTest, InOrderReadsGiveEveryBlockWhole)
{
    ScopedTempDir dir;
    const std::string path = (dir.path() / "ahead.bin").string();
    const auto payload = [](int n) { return std::string(1 + (n * 7919) % 40'000, char('a' + n % 26)); };
    constexpr int kBlocks = 450; // three index blocks
    {
        CCachedBlockStore store;
        ASSERT_EQ(store.Create(path.c_str(), 0), 0);
        for (int n = 0; n < kBlocks; ++n)
            ASSERT_EQ(Write(store, payload(n), std::uint32_t(n)), n);
        ASSERT_EQ(store.FreeBlock(300), 0);
        ASSERT_EQ(store.Close(), 0);
    }
    CMappedBlockStore mapped;
    ASSERT_EQ(mapped.Open(path.c_str(), orquil::blockstore::kModeReadOnly), 0);
    CCachedBlockStore store;
    ASSERT_EQ(store.Open(path.c_str(), orquil::blockstore::kModeReadOnly), 0);
    for (int n = 0; n < kBlocks; ++n) {
        int cachedCode = 0;
        int mappedCode = 0;
        const auto block = Read(store, n, &cachedCode);
        const auto expected = Read(mapped, n, &mappedCode);
        ASSERT_EQ(cachedCode, mappedCode) << "block " << n;
        ASSERT_TRUE(block == expected) << "block " << n;
        if (n != 300)
            ASSERT_TRUE(block == (Block{std::uint32_t(n), payload(n)})) << "block " << n;
        ASSERT_LE(store.GetCachedBytes(), CCachedBlockStore::kCacheLimit) << "block " << n;
    }
}

TEST(CachedBlockStoreReadAheadTest, OnlyReadOnlyStoresReadAheadAndOnlyIntoRoom)
{
    ScopedTempDir dir;
    const std::string path = (dir.path() / "room.bin").string();
    constexpr std::size_t kBlockBytes = 100'000;
    constexpr int kBlocks = 12;
    {
        CCachedBlockStore store;
        ASSERT_EQ(store.Create(path.c_str(), 0), 0);
        for (int n = 0; n < kBlocks; ++n)
            ASSERT_EQ(Write(store, std::string(kBlockBytes, char('a' + n)), std::uint32_t(n)), n);
        ASSERT_EQ(store.Close(), 0);
    }
    // A writable store stamps each record it hands out: nothing is read before it is asked for.
    CCachedBlockStore store;
    ASSERT_EQ(store.Open(path.c_str(), 0), 0);
    ASSERT_TRUE(Read(store, 1));
    EXPECT_FALSE(store.IsCached(2));
    ASSERT_EQ(store.Close(), 0);

    ASSERT_EQ(store.Open(path.c_str(), orquil::blockstore::kModeReadOnly), 0);
    std::vector<void*> pinned;
    const auto pin = [&](int n) {
        void* payload = nullptr;
        std::uint32_t value = 0, length = 0;
        EXPECT_EQ(store.GetBlock(n, &payload, &value, &length), 0) << n;
        pinned.push_back(payload);
    };
    pin(1);
    EXPECT_TRUE(store.IsCached(2));
    EXPECT_FALSE(store.IsCached(3)); // a run holds at most an eighth of the cache
    // With the cache full of blocks in use, nothing more is read than what is asked for.
    for (int n = 2; n <= 10; ++n)
        pin(n);
    EXPECT_FALSE(store.IsCached(11));
    for (int n = 1; n <= 10; ++n) {
        EXPECT_TRUE(store.IsCached(n)) << n;
        EXPECT_EQ(std::string(static_cast<const char*>(pinned[std::size_t(n - 1)]), kBlockBytes),
                  std::string(kBlockBytes, char('a' + n)))
            << n;
    }
}

TEST(BlockCacheMapTest, GrowsPastNineTenthsOfItsBuckets)
{
    struct Case {
        int held;
        std::size_t bucketsAfterOneMore;
    };
    for (const Case& c : {Case{2456, 2729}, Case{2457, 5471}}) {
        CBlockCacheMap map(2729);
        ASSERT_EQ(map.GetBucketCount(), 2729u);
        for (int key = 0; key < c.held; ++key)
            ASSERT_TRUE(map.Insert(key * 3 - 4000, {}));
        ASSERT_EQ(map.GetBucketCount(), 2729u);
        ASSERT_TRUE(map.Insert(-99999, {}));
        EXPECT_EQ(map.GetBucketCount(), c.bucketsAfterOneMore) << c.held;
        // Every key is still found after the move.
        for (int key = 0; key < c.held; ++key)
            ASSERT_NE(map.Find(key * 3 - 4000), nullptr);
        EXPECT_FALSE(map.Insert(-99999, {}));
        EXPECT_TRUE(map.Remove(-4000));
        EXPECT_FALSE(map.Remove(-4000));
        EXPECT_EQ(map.GetCount(), std::size_t(c.held));
    }
    EXPECT_EQ(CBlockCacheMap(100).GetBucketCount(), 163u);
    EXPECT_EQ(CBlockCacheMap(0).GetBucketCount(), 3u);
}

TEST(ReleaseQueueTest, KeepsOrderWhileGrowingAroundTheEnd)
{
    CReleaseQueue queue(4);
    std::int32_t got = 0;
    for (int i = 0; i < 3; ++i)
        queue.Push(i);
    ASSERT_TRUE(queue.Pop(&got));
    EXPECT_EQ(got, 0);
    for (int i = 3; i < 20; ++i) // wraps, then doubles twice
        queue.Push(i);
    for (int i = 1; i < 20; ++i) {
        ASSERT_TRUE(queue.Pop(&got));
        EXPECT_EQ(got, i);
    }
    EXPECT_FALSE(queue.Pop(&got));
}

} // namespace
