// Cases both block-store classes must meet alike, run over each, plus what only the mapped one does
// and the two reading each other's files.

#include "BlockStoreTestSupport.h"
#include "LargestAllocation.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

using namespace blockstore_test;
using orquil::test::ReadFile;
using orquil::test::RunInChild;
using orquil::test::ScopedTempDir;
using orquil::test::WriteFile;

namespace {

// Where the classes answer differently for the same case.
template <typename Store> struct Codes;
template <> struct Codes<CMappedBlockStore> {
    static constexpr int kForeignMagic = -1;
    static constexpr int kOpenRefused = -1;
    static constexpr int kOutsideCount = -5;
};
template <> struct Codes<CCachedBlockStore> {
    static constexpr int kForeignMagic = -4;
    static constexpr int kOpenRefused = -3;
    static constexpr int kOutsideCount = -1;
};

constexpr std::size_t kFirstIndex = 260;
constexpr std::size_t kFirstEntry = kFirstIndex + 16;
constexpr std::uint64_t kNewStoreSize = 4276;

std::string Payload(int number, std::size_t length)
{
    std::string s(length, '\0');
    for (std::size_t i = 0; i < length; ++i)
        s[i] = char('a' + (number * 7 + int(i)) % 26);
    return s;
}

/// Sets the file-size limit of the process (a test's child, whose limit ends with it); the limit
/// it had.
rlim_t SetFileSizeLimit(rlim_t bytes)
{
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    const rlim_t was = limit.rlim_cur;
    limit.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    return was;
}

template <typename Store> class BlockStoreTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name = "store.bin") const { return (m_dir.path() / name).string(); }

    /// A closed store of count blocks, block n holding Payload(n, 50) with value n.
    void MakeStore(int count, const std::string& name = "store.bin")
    {
        Store store;
        ASSERT_EQ(store.Create(Path(name).c_str(), 0), 0);
        for (int n = 0; n < count; ++n)
            ASSERT_EQ(Write(store, Payload(n, 50), std::uint32_t(n)), n);
        ASSERT_EQ(store.Close(), 0);
    }

    ScopedTempDir m_dir;
};

using StoreKinds = ::testing::Types<CMappedBlockStore, CCachedBlockStore>;
TYPED_TEST_SUITE(BlockStoreTest, StoreKinds);

TYPED_TEST(BlockStoreTest, NewStoreIsHeaderAndOneEmptyIndexBlock)
{
    {
        TypeParam store;
        ASSERT_EQ(store.Create(this->Path().c_str(), 0), 0);
        EXPECT_EQ(store.GetBlockCount(), 0);
        // The cached store writes nothing before it is closed.
        if constexpr (std::is_same_v<TypeParam, CCachedBlockStore>) {
            EXPECT_EQ(std::filesystem::file_size(this->Path()), 0u);
        }
        EXPECT_EQ(store.Close(), 0);
    }
    const std::string bytes = ReadFile(this->Path());
    ASSERT_EQ(bytes.size(), kNewStoreSize);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x68\x2D\x0F\xC4\x93\x7A\x1E\x5B", 8));
    EXPECT_EQ(Raw32(bytes, 8), 0u);                // count
    EXPECT_EQ(Raw32(bytes, 12), kFirstIndex);      // first index block
    EXPECT_EQ(Raw32(bytes, 16), 0xFFFFFFFFu);      // free-list head
    EXPECT_EQ(Raw32(bytes, 20), 0xFFFFFFFFu);      // free-list tail
    EXPECT_EQ(Raw32(bytes, 24), kNewStoreSize);    // end offset
    EXPECT_EQ(Raw32(bytes, 32), 260u);             // header size
    EXPECT_EQ(Raw32(bytes, kFirstIndex), 200u);    // capacity
    EXPECT_EQ(Raw32(bytes, kFirstIndex + 4), 0u);  // first
    EXPECT_EQ(Raw32(bytes, kFirstIndex + 8), ~0u); // last -1
    EXPECT_EQ(Raw32(bytes, kFirstIndex + 12), 0u); // next
}

TYPED_TEST(BlockStoreTest, FirstBlockGoesAtTheEndOffset)
{
    TypeParam store;
    ASSERT_EQ(store.Create(this->Path().c_str(), 0), 0);
    ASSERT_EQ(Write(store, Payload(0, 100), 7), 0);
    std::uint32_t allocated = 0, length = 0;
    ASSERT_EQ(store.GetBlockInfo(0, &allocated, &length), 0);
    EXPECT_EQ(allocated, 132u);
    EXPECT_EQ(length, 100u);
    // The mapped store grows by at least its grow size; the cached one writes the record alone.
    const std::int64_t expected = std::is_same_v<TypeParam, CMappedBlockStore> ? 4276 + 1024 : 4276 + 132;
    EXPECT_EQ(store.GetFileSize(), expected);
    ASSERT_EQ(store.Close(), 0);
    const std::string bytes = ReadFile(this->Path());
    EXPECT_EQ(Raw32(bytes, kFirstEntry), kNewStoreSize); // record offset
    EXPECT_EQ(Raw32(bytes, kNewStoreSize), 7u);          // value
    EXPECT_EQ(bytes.substr(kNewStoreSize + 32, 100), Payload(0, 100));
}

// Growing ahead of the data while open leaves no tail once closed, from a new store and from one
// opened again, and every block reads back.
TYPED_TEST(BlockStoreTest, AClosedStoreEndsWhereItsDataEnds)
{
    // Every seventh block is short, the last of each run among them, so a write ends inside what was grown.
    const auto lengthOf = [](int n) { return std::size_t(n % 7 == 6 ? 10 : 1 + n * 397 % 70000); };
    int written = 0;
    for (const int upTo : {301, 455}) {
        SCOPED_TRACE(upTo);
        {
            TypeParam store;
            ASSERT_EQ(written == 0 ? store.Create(this->Path().c_str(), 0) : store.Open(this->Path().c_str(), 0), 0);
            for (; written < upTo; ++written)
                ASSERT_EQ(Write(store, Payload(written, lengthOf(written)), std::uint32_t(written)), written);
            ASSERT_EQ(store.Close(), 0);
        }
        const std::string bytes = ReadFile(this->Path());
        EXPECT_EQ(bytes.size(), Raw32(bytes, 24)); // the end offset
        TypeParam store;
        ASSERT_EQ(store.Open(this->Path().c_str(), 1), 0);
        for (int n = 0; n < written; ++n)
            ASSERT_EQ(Read(store, n), (Block{std::uint32_t(n), Payload(n, lengthOf(n))})) << n;
    }
}

// A store whose owner was ended before Close keeps the zeros grown ahead of its data: it opens
// again, every block reads back, and new blocks and index blocks go after the data, not the zeros.
TYPED_TEST(BlockStoreTest, AStoreLeftWithZerosPastItsDataReadsAndAppendsAfterTheData)
{
    const auto lengthOf = [](int n) { return std::size_t(1 + n * 397 % 9000); };
    this->MakeStore(0);
    {
        TypeParam store;
        ASSERT_EQ(store.Open(this->Path().c_str(), 0), 0);
        for (int n = 0; n < 250; ++n)
            ASSERT_EQ(Write(store, Payload(n, lengthOf(n)), std::uint32_t(n)), n);
        ASSERT_EQ(store.Close(), 0);
    }
    const std::uint32_t dataEnd = Raw32(ReadFile(this->Path()), 24);
    std::filesystem::resize_file(this->Path(), dataEnd + (3u << 20));
    {
        TypeParam store;
        ASSERT_EQ(store.Open(this->Path().c_str(), 2), 0);
        ASSERT_EQ(store.GetBlockCount(), 250);
        for (int n = 0; n < 250; ++n)
            ASSERT_EQ(Read(store, n), (Block{std::uint32_t(n), Payload(n, lengthOf(n))})) << n;
        // Blocks 400 on need a third index block.
        for (int n = 250; n < 420; ++n)
            ASSERT_EQ(Write(store, Payload(n, lengthOf(n)), std::uint32_t(n)), n);
        ASSERT_EQ(store.Close(), 0);
    }
    const std::string bytes = ReadFile(this->Path());
    const std::size_t secondIndex = Raw32(bytes, kFirstIndex + 12);
    EXPECT_EQ(Raw32(bytes, secondIndex + 16 + 20 * 50), dataEnd); // block 250's record
    const std::uint32_t thirdIndex = Raw32(bytes, secondIndex + 12);
    EXPECT_GT(thirdIndex, dataEnd);
    EXPECT_LT(thirdIndex, dataEnd + 170 * (9000 + 32) + 20 * 200);
    TypeParam store;
    ASSERT_EQ(store.Open(this->Path().c_str(), 1), 0);
    for (int n = 0; n < 420; ++n)
        ASSERT_EQ(Read(store, n), (Block{std::uint32_t(n), Payload(n, lengthOf(n))})) << n;
    CMappedBlockStore check;
    store.Close();
    ASSERT_EQ(check.Open(this->Path().c_str(), 1), 0);
    EXPECT_TRUE(check.IsValid());
}

TYPED_TEST(BlockStoreTest, Block200StartsASecondIndexBlock)
{
    this->MakeStore(201);
    const std::string bytes = ReadFile(this->Path());
    const std::uint32_t second = Raw32(bytes, kFirstIndex + 12);
    const std::uint32_t record199 = Raw32(bytes, kFirstEntry + 199 * 20);
    EXPECT_EQ(second, record199 + 82); // placed at the end offset, before block 200's record
    EXPECT_EQ(Raw32(bytes, second), 200u);
    EXPECT_EQ(Raw32(bytes, second + 4), 200u);
    EXPECT_EQ(Raw32(bytes, second + 8), 200u);
    EXPECT_EQ(Raw32(bytes, second + 16), second + 4016u);
    TypeParam store;
    ASSERT_EQ(store.Open(this->Path().c_str(), 0), 0);
    EXPECT_EQ(store.GetBlockCount(), 201);
    for (int n : {0, 199, 200})
        EXPECT_EQ(Read(store, n), (Block{std::uint32_t(n), Payload(n, 50)})) << n;
}

TYPED_TEST(BlockStoreTest, FreedBlockIsReusedWhenThePayloadFits)
{
    struct Case {
        std::size_t length;
        int number;
        std::uint32_t allocated;
    };
    for (const Case& c : {Case{40, 3, 82}, Case{50, 3, 82}, Case{51, 10, 83}}) {
        this->MakeStore(10);
        TypeParam store;
        ASSERT_EQ(store.Open(this->Path().c_str(), 0), 0);
        ASSERT_EQ(store.FreeBlock(3), 0);
        EXPECT_FALSE(store.IsBlockUsed(3));
        ASSERT_EQ(Write(store, Payload(99, c.length), 99), c.number) << c.length;
        std::uint32_t allocated = 0;
        store.GetBlockInfo(c.number, &allocated, nullptr);
        EXPECT_EQ(allocated, c.allocated);
        EXPECT_EQ(Read(store, c.number), (Block{99, Payload(99, c.length)}));
        ASSERT_EQ(store.Close(), 0);
        EXPECT_EQ(Raw32(ReadFile(this->Path()), 16), c.number == 3 ? ~0u : 3u) << "free-list head";
    }
}

TYPED_TEST(BlockStoreTest, FreeingChecksTheNumber)
{
    this->MakeStore(10);
    TypeParam store;
    ASSERT_EQ(store.Open(this->Path().c_str(), 0), 0);
    EXPECT_EQ(store.FreeBlock(9), 0);
    EXPECT_EQ(store.GetBlockCount(), 9); // the highest number is given up
    EXPECT_EQ(store.FreeBlock(9), -5);
    EXPECT_EQ(store.FreeBlock(12), -5);
    EXPECT_EQ(store.FreeBlock(-1), -5);
    EXPECT_EQ(store.FreeBlock(4), 0);
    EXPECT_EQ(store.FreeBlock(4), -5);
    // A free block reads with length 0.
    EXPECT_EQ(Read(store, 4), (Block{4, ""}));
    int code = 0;
    EXPECT_FALSE(Read(store, 9, &code));
    EXPECT_EQ(code, Codes<TypeParam>::kOutsideCount);
    EXPECT_EQ(store.GetBlockCount(), 9);
}

TYPED_TEST(BlockStoreTest, UsagePercent)
{
    TypeParam store;
    EXPECT_EQ(store.GetUsagePercent(), -2);
    ASSERT_EQ(store.Create(this->Path().c_str(), 0), 0);
    EXPECT_EQ(store.GetUsagePercent(), -1);
    ASSERT_EQ(Write(store, std::string(96, 'x')), 0);
    EXPECT_EQ(store.GetUsagePercent(), 75);
}

TYPED_TEST(BlockStoreTest, ReadOnlyStoreChangesNothing)
{
    this->MakeStore(3);
    const std::string before = ReadFile(this->Path());
    {
        TypeParam store;
        ASSERT_EQ(store.Open(this->Path().c_str(), 1), 0);
        EXPECT_EQ(Read(store, 1), (Block{1, Payload(1, 50)}));
        EXPECT_EQ(Write(store, "new"), -6);
        EXPECT_EQ(store.FreeBlock(1), -6);
        EXPECT_EQ(store.CopyBlock(1), -6);
        store.SetMagic(42);
        EXPECT_EQ(store.Close(), 0);
    }
    EXPECT_EQ(ReadFile(this->Path()), before);
}

TYPED_TEST(BlockStoreTest, MagicIsCheckedOnlyWhenAsked)
{
    this->MakeStore(1);
    TypeParam store;
    store.SetMagic(0x1122334455667788ull);
    EXPECT_EQ(store.Open(this->Path().c_str(), 2), Codes<TypeParam>::kForeignMagic);
    EXPECT_FALSE(store.IsOpen());
    EXPECT_EQ(store.GetBlockCount(), -2);
    ASSERT_EQ(store.Open(this->Path().c_str(), 0), 0);
    std::uint64_t magic = 0;
    ASSERT_EQ(store.GetMagic(&magic), 0);
    EXPECT_EQ(magic, orquil::blockstore::kDefaultMagic);
}

TYPED_TEST(BlockStoreTest, PathsBeyondTheSystemLimitsAreRefused)
{
    TypeParam store;
    const std::string longPath = "/" + std::string(4095, 'a');
    EXPECT_EQ(store.Create(longPath.c_str(), 0), -3);
    EXPECT_EQ(store.Create(this->Path(std::string(256, 'n')).c_str(), 0), -3);
    EXPECT_EQ(store.Open(longPath.c_str(), 0), Codes<TypeParam>::kOpenRefused);
    EXPECT_EQ(store.Create(nullptr, 0), -3);
    EXPECT_EQ(store.Create(this->Path(std::string(255, 'n')).c_str(), 0), 0);
}

TYPED_TEST(BlockStoreTest, AnOpenStoreIsNotShared)
{
    this->MakeStore(2);
    TypeParam first;
    ASSERT_EQ(first.Open(this->Path().c_str(), 0), 0);
    CMappedBlockStore mapped;
    CCachedBlockStore cached;
    EXPECT_EQ(mapped.Open(this->Path().c_str(), 0), -1);
    EXPECT_EQ(mapped.Open(this->Path().c_str(), 1), -1);
    EXPECT_EQ(cached.Open(this->Path().c_str(), 0), -3);
    EXPECT_EQ(mapped.Create(this->Path().c_str(), 0), -3);
    const std::string path = this->Path();
    EXPECT_EQ(RunInChild([&] {
                  CMappedBlockStore other;
                  return other.Open(path.c_str(), 0) == -1 ? 0 : 1;
              }),
              0);
    ASSERT_EQ(first.Close(), 0);
    EXPECT_EQ(mapped.Open(this->Path().c_str(), 0), 0);
}

TYPED_TEST(BlockStoreTest, CreateCutsALongerFile)
{
    WriteFile(this->Path(), std::string(100000, '\x7f'));
    {
        TypeParam store;
        ASSERT_EQ(store.Create(this->Path().c_str(), 16), 0);
        ASSERT_EQ(store.Close(), 0);
    }
    const std::string bytes = ReadFile(this->Path());
    ASSERT_EQ(bytes.size(), kNewStoreSize + 16);
    EXPECT_EQ(bytes.substr(260, 16), std::string(16, '\0')); // the user header starts out zero
    CMappedBlockStore check;
    ASSERT_EQ(check.Open(this->Path().c_str(), 2), 0);
    EXPECT_TRUE(check.IsValid());
}

TYPED_TEST(BlockStoreTest, UserHeaderIsKept)
{
    {
        TypeParam store;
        ASSERT_EQ(store.Create(this->Path().c_str(), 8), 0);
        void* header = nullptr;
        std::uint32_t size = 0;
        ASSERT_EQ(store.GetUserHeader(&header, &size), 0);
        ASSERT_EQ(size, 8u);
        std::memcpy(header, "userdata", 8);
        ASSERT_EQ(Write(store, "block"), 0);
        ASSERT_EQ(store.Close(), 0);
    }
    EXPECT_EQ(ReadFile(this->Path()).substr(260, 8), "userdata");
}

// Damage in each field the stores follow: never a read or write outside the file, never a hang.
TYPED_TEST(BlockStoreTest, DamagedFieldsGiveErrors)
{
    struct Case {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    const Case cases[] = {
        {"record offset past the end", kFirstEntry + 20, 0xFFFFFF00u},
        {"record offset inside the header", kFirstEntry + 20, 8},
        {"payload longer than its record", kFirstEntry + 20 + 8, 0x7FFFFFF0u},
        {"index capacity past the end", kFirstIndex, 0x7FFFFFFFu},
        {"negative index capacity", kFirstIndex, 0x80000000u},
        {"first index block past the end", 12, 0xFFFFFFF0u},
        {"count far beyond the index", 8, 1000000},
        {"index link backwards", kFirstIndex + 12, 260},
        {"user header past the end", 28, 0x7FFFFFF0u},
        {"end offset at the 4 GiB limit", 24, 0xFFFFFFF0u},
        {"end offset far beyond the file", 24, 0x40000000u},
        {"end offset inside the header", 24, 4},
        {"free list naming a used block", 16, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        this->MakeStore(3);
        std::string bytes = ReadFile(this->Path());
        SetRaw32(bytes, c.at, c.value);
        WriteFile(this->Path(), bytes);
        TypeParam store;
        const int opened = store.Open(this->Path().c_str(), 0);
        if (opened != 0) {
            EXPECT_TRUE(opened == -1 || opened == -5);
            continue;
        }
        int code = 0;
        if (auto block = Read(store, 1, &code)) {
            EXPECT_EQ(*block, (Block{1, Payload(1, 50)}));
        } else {
            EXPECT_TRUE(code == -1 || code == -5) << code;
        }
        (void)Read(store, 999999, &code);
        EXPECT_LT(code, 0);
        (void)store.GetUsagePercent();
        void* header = nullptr;
        std::uint32_t size = 0;
        store.GetUserHeader(&header, &size);
        // What could be read before a write into the damaged store reads the same after it.
        const auto blockZero = Read(store, 0);
        const int written = Write(store, Payload(5, 60), 5);
        if (written >= 0) {
            EXPECT_EQ(Read(store, written), (Block{5, Payload(5, 60)}));
        }
        if (written != 0 && blockZero) {
            EXPECT_EQ(Read(store, 0), blockZero);
        }
        if constexpr (std::is_same_v<TypeParam, CMappedBlockStore>) {
            EXPECT_FALSE(store.IsValid() && c.at != 16 && c.at != 24);
        }
        store.Close();
        EXPECT_LT(std::filesystem::file_size(this->Path()), 1u << 20);
    }
}

// Files found by fuzzing, each with the block whose entry is forged. In "sparse-growth" a forged free
// entry had a new block written 900 MB beyond the end, so the file grew sparse; a forged entry of that
// length then passed the check against the file's size, and the cached store allocated it to read it.
TYPED_TEST(BlockStoreTest, ForgedEntriesNeitherGrowTheFileNorTakeMemory)
{
    struct Case {
        const char* file;
        int forged;
    };
    for (const Case& c : {Case{"sparse-growth", 1}}) {
        SCOPED_TRACE(c.file);
        const std::string input = ReadFile(std::filesystem::path(ORQUIL_BLOCKSTORE_CORPUS) / c.file);
        ASSERT_FALSE(input.empty());
        WriteFile(this->Path(), input);
        {
            TypeParam store;
            ResetLargestAllocation(); // what the store takes for the file, not its empty cache
            ASSERT_EQ(store.Open(this->Path().c_str(), 0), 0);
            for (std::size_t length : {0, 10, 300}) {
                const int written = Write(store, Payload(7, length), 7);
                ASSERT_GE(written, 0) << length;
                EXPECT_EQ(Read(store, written), (Block{7, Payload(7, length)}));
            }
            EXPECT_EQ(store.CopyBlock(c.forged), -1);
            int code = 0;
            EXPECT_FALSE(Read(store, c.forged, &code));
            EXPECT_EQ(code, -1);
        }
        EXPECT_LE(LargestAllocation(), 8192u);
        EXPECT_LE(std::filesystem::file_size(this->Path()), input.size() + 8192);
    }
}

TYPED_TEST(BlockStoreTest, ShortFilesAreNotStores)
{
    for (std::size_t size : {0, 1, 259}) {
        WriteFile(this->Path(), std::string(size, '\0'));
        TypeParam store;
        EXPECT_LT(store.Open(this->Path().c_str(), 0), 0) << size;
        EXPECT_FALSE(store.IsOpen());
    }
}

TYPED_TEST(BlockStoreTest, AWriteTheSystemRefusesLeavesTheBlockFree)
{
    const std::string path = this->Path();
    {
        TypeParam store;
        ASSERT_EQ(store.Create(path.c_str(), 0), 0);
        for (int n = 0; n < 10; ++n)
            ASSERT_EQ(Write(store, Payload(n, 50), std::uint32_t(n)), n);
        ASSERT_EQ(store.FreeBlock(3), 0);
        ASSERT_EQ(store.Close(), 0);
    }
    // A file size limit below block 3's record stands in for a full disk; the limit is the process's own.
    EXPECT_EQ(RunInChild([&] {
                  std::signal(SIGXFSZ, SIG_IGN);
                  TypeParam store;
                  if (store.Open(path.c_str(), 0) != 0)
                      return 1;
                  const rlim_t was = SetFileSizeLimit(1000);
                  if (Write(store, Payload(20, 40), 20) != -1)
                      return 2;
                  if (store.IsBlockUsed(3) || store.GetBlockCount() != 10)
                      return 3;
                  SetFileSizeLimit(was);
                  if (Write(store, Payload(20, 40), 20) != 3 || Read(store, 3) != Block{20, Payload(20, 40)})
                      return 4;
                  return store.IsValid() ? 0 : 5;
              }),
              0);
}

TEST(MappedBlockStoreTest, GetBlockStampsTheAccessTime)
{
    ScopedTempDir dir;
    const std::string path = (dir.path() / "s.bin").string();
    CMappedBlockStore store;
    ASSERT_EQ(store.Create(path.c_str(), 0), 0);
    ASSERT_EQ(Write(store, "abc"), 0);
    ASSERT_EQ(store.Close(), 0);
    EXPECT_EQ(Raw32(ReadFile(path), 4276 + 4) | Raw32(ReadFile(path), 4276 + 8), 0u); // written, never read
    ASSERT_EQ(store.Open(path.c_str(), 0), 0);
    ASSERT_TRUE(Read(store, 0));
    ASSERT_EQ(store.Close(), 0);
    EXPECT_NE(Raw32(ReadFile(path), 4276 + 8), 0u);
}

TEST(MappedBlockStoreTest, WritesAPayloadTakenFromItsOwnMapping)
{
    ScopedTempDir dir;
    const std::string path = (dir.path() / "s.bin").string();
    CMappedBlockStore store;
    ASSERT_EQ(store.Create(path.c_str(), 0), 0);
    const std::string big = Payload(1, 50000);
    ASSERT_EQ(Write(store, big), 0);
    void* payload = nullptr;
    std::uint32_t value = 0, length = 0;
    ASSERT_EQ(store.GetBlock(0, &payload, &value, &length), 0);
    // The write grows the file and remaps it: the source must be read before that.
    ASSERT_EQ(store.WriteBlock(payload, value, length), 1);
    EXPECT_EQ(Read(store, 1), (Block{1, big}));
    EXPECT_EQ(store.CopyBlock(1), 2);
    EXPECT_EQ(Read(store, 2), (Block{1, big}));
    EXPECT_TRUE(store.IsValid());
}

// A new record whose write the system takes only in part, the limit falling in its head or in its
// payload, is given up; once the limit is lifted the same write is taken whole.
TEST(MappedBlockStoreTest, ANewRecordWrittenInPartIsGivenUp)
{
    for (const std::uint64_t into : {std::uint64_t(3), std::uint64_t(40)}) {
        SCOPED_TRACE(into);
        ScopedTempDir dir;
        const std::string path = (dir.path() / "s.bin").string();
        EXPECT_EQ(RunInChild([&] {
                      std::signal(SIGXFSZ, SIG_IGN);
                      CMappedBlockStore store;
                      if (store.Create(path.c_str(), 0) != 0 || Write(store, Payload(0, 10), 0) != 0)
                          return 1;
                      // The store has grown past that block, so the next record needs no growth.
                      if (store.GetFileSize() < std::int64_t(kNewStoreSize + 42 + 32 + 100))
                          return 2;
                      const rlim_t was = SetFileSizeLimit(rlim_t(kNewStoreSize + 42 + into));
                      if (Write(store, Payload(1, 100), 1) != -1)
                          return 3;
                      if (store.GetBlockCount() != 1)
                          return 4;
                      SetFileSizeLimit(was);
                      if (Write(store, Payload(1, 100), 1) != 1 || Read(store, 1) != Block{1, Payload(1, 100)})
                          return 5;
                      return store.IsValid() ? 0 : 6;
                  }),
                  0);
    }
}

// A disk with room for the block but not for the growth ahead of it (a file system that cannot
// leave holes) still takes the block, and the store stays open.
TEST(MappedBlockStoreTest, AWriteThatFitsTheDiskIsTakenWhenTheRoomAheadIsRefused)
{
    ScopedTempDir dir;
    const std::string path = (dir.path() / "s.bin").string();
    {
        CMappedBlockStore store;
        ASSERT_EQ(store.Create(path.c_str(), 0), 0);
        for (int n = 0; n < 40; ++n)
            ASSERT_EQ(Write(store, Payload(n, 50000), std::uint32_t(n)), n);
        ASSERT_EQ(store.Close(), 0);
    }
    const auto stored = std::uint64_t(std::filesystem::file_size(path));
    EXPECT_EQ(RunInChild([&] {
                  std::signal(SIGXFSZ, SIG_IGN);
                  CMappedBlockStore store;
                  if (store.Open(path.c_str(), 0) != 0)
                      return 1;
                  SetFileSizeLimit(rlim_t(stored + 20000));
                  if (Write(store, Payload(40, 10000), 40) != 40)
                      return 2;
                  if (!store.IsOpen() || Read(store, 40) != Block{40, Payload(40, 10000)})
                      return 3;
                  return store.IsValid() ? 0 : 4;
              }),
              0);
}

// The program ended while writing, its store never closed: the file ends in the zeros grown
// ahead of the data, and the store opened again holds every block written and takes more.
TEST(MappedBlockStoreTest, AStoreNeverClosedOpensWithEveryBlockWritten)
{
    ScopedTempDir dir;
    const std::string path = (dir.path() / "s.bin").string();
    const auto lengthOf = [](int n) { return std::size_t(1 + n * 397 % 70000); };
    EXPECT_EQ(RunInChild([&] {
                  auto* store = new CMappedBlockStore; // never closed
                  if (store->Create(path.c_str(), 0) != 0)
                      return 1;
                  for (int n = 0; n < 300; ++n) {
                      if (Write(*store, Payload(n, lengthOf(n)), std::uint32_t(n)) != n)
                          return 2;
                  }
                  ::_exit(0);
              }),
              0);
    const std::string left = ReadFile(path);
    const std::uint32_t dataEnd = Raw32(left, 24);
    ASSERT_GT(left.size(), dataEnd); // the road under test: a tail of zeros
    EXPECT_EQ(left.find_first_not_of('\0', dataEnd), std::string::npos);
    CMappedBlockStore store;
    ASSERT_EQ(store.Open(path.c_str(), 0), 0);
    EXPECT_TRUE(store.IsValid());
    ASSERT_EQ(store.GetBlockCount(), 300);
    for (int n = 0; n < 300; ++n)
        ASSERT_EQ(Read(store, n), (Block{std::uint32_t(n), Payload(n, lengthOf(n))})) << n;
    ASSERT_EQ(Write(store, Payload(300, 100), 300), 300);
    ASSERT_EQ(store.Close(), 0);
    const std::string bytes = ReadFile(path);
    const std::size_t secondIndex = Raw32(bytes, kFirstIndex + 12);
    EXPECT_EQ(Raw32(bytes, secondIndex + 16 + 20 * 100), dataEnd); // block 300's record
    EXPECT_EQ(Raw32(bytes, 24), dataEnd + 132);
    CCachedBlockStore cached;
    ASSERT_EQ(cached.Open(path.c_str(), 1), 0);
    for (int n = 0; n < 300; ++n)
        ASSERT_EQ(Read(cached, n), (Block{std::uint32_t(n), Payload(n, lengthOf(n))})) << n;
    EXPECT_EQ(Read(cached, 300), (Block{300, Payload(300, 100)}));
}

// The program ended in the middle of writing a block, new or reused (here by the system, at the
// file-size limit): the block is not in the store when it opens again, and the next write takes it.
TEST(MappedBlockStoreTest, ABlockWhoseWriteWasCutShortByTheEndOfTheProgramIsNotKept)
{
    for (const bool reused : {false, true}) {
        SCOPED_TRACE(reused);
        ScopedTempDir dir;
        const std::string path = (dir.path() / "s.bin").string();
        {
            CMappedBlockStore store;
            ASSERT_EQ(store.Create(path.c_str(), 0), 0);
            for (int n = 0; n < 10; ++n)
                ASSERT_EQ(Write(store, Payload(n, 500), std::uint32_t(n)), n);
            if (reused) {
                ASSERT_EQ(store.FreeBlock(3), 0);
            }
            ASSERT_EQ(store.Close(), 0);
        }
        const std::string before = ReadFile(path);
        const std::uint32_t dataEnd = Raw32(before, 24);
        // A new block goes behind the one the child writes first, which grows the file ahead.
        const std::uint32_t record = reused ? Raw32(before, kFirstEntry + 20 * 3) : dataEnd + 32 + 1;
        EXPECT_EQ(RunInChild([&] {
                      CMappedBlockStore store;
                      if (store.Open(path.c_str(), 0) != 0)
                          return 1;
                      if (!reused && Write(store, "x", 10) != 10)
                          return 2;
                      SetFileSizeLimit(rlim_t(record + 32 + 100));
                      Write(store, Payload(20, 300), 20);
                      return 3;
                  }),
                  128 + SIGXFSZ);
        const int count = reused ? 10 : 11;
        CMappedBlockStore store;
        ASSERT_EQ(store.Open(path.c_str(), 0), 0);
        EXPECT_TRUE(store.IsValid());
        EXPECT_EQ(store.GetBlockCount(), count);
        EXPECT_EQ(store.IsBlockUsed(3), !reused);
        for (int n = 0; n < 10; ++n) {
            if (n != 3 || !reused) {
                ASSERT_EQ(Read(store, n), (Block{std::uint32_t(n), Payload(n, 500)})) << n;
            }
        }
        ASSERT_EQ(Write(store, Payload(21, 300), 21), reused ? 3 : count);
        EXPECT_EQ(Read(store, reused ? 3 : count), (Block{21, Payload(21, 300)}));
        EXPECT_TRUE(store.IsValid());
    }
}

// Each class reads what the other wrote, block for block.
template <typename Writer, typename Reader> void CheckReadsThrough()
{
    ScopedTempDir dir;
    const std::string path = (dir.path() / "s.bin").string();
    std::vector<std::optional<Block>> expected;
    {
        Writer store;
        store.SetIndexBlockSize(7);
        ASSERT_EQ(store.Create(path.c_str(), 12), 0);
        for (int n = 0; n < 40; ++n) {
            ASSERT_EQ(Write(store, Payload(n, std::size_t(n * 37 % 300)), std::uint32_t(n + 1)), n);
            expected.push_back(Block{std::uint32_t(n + 1), Payload(n, std::size_t(n * 37 % 300))});
        }
        for (int n : {3, 17, 25}) {
            ASSERT_EQ(store.FreeBlock(n), 0);
            expected[std::size_t(n)] = Block{std::uint32_t(n + 1), ""};
        }
        ASSERT_EQ(Write(store, "reused"), 25);
        expected[25] = Block{1, "reused"};
        ASSERT_EQ(store.Close(), 0);
    }
    Reader store;
    ASSERT_EQ(store.Open(path.c_str(), 2), 0);
    ASSERT_EQ(store.GetBlockCount(), 40);
    for (int n = 0; n < 40; ++n)
        EXPECT_EQ(Read(store, n), expected[std::size_t(n)]) << n;
    CMappedBlockStore check;
    store.Close();
    ASSERT_EQ(check.Open(path.c_str(), 1), 0);
    EXPECT_TRUE(check.IsValid());
}

TEST(BlockStoreFormatTest, CachedStoreReadsAMappedStore)
{
    CheckReadsThrough<CMappedBlockStore, CCachedBlockStore>();
}

TEST(BlockStoreFormatTest, MappedStoreReadsACachedStore)
{
    CheckReadsThrough<CCachedBlockStore, CMappedBlockStore>();
}

} // namespace
