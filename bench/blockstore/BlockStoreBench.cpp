// Both block stores beside LMDB: writing a run of blocks of 1-64 KB into a new file, then reading
// every block back. ORQUIL_BENCH_BLOCKS sets the number of blocks (default small so a once-through
// run stays quick; 100000 for the real figure, and with ORQUIL_BENCH_FULL=1). Nothing is synced to
// disk on either side. Before a store's time counts, every block is read back from what it wrote and
// checksummed against the blocks written; a store that differs stops with the reason and has no
// ratio. One line "ratio NAME VALUE" per pair: our median time over the reference's (below 1 is faster).
//
// Every timed write makes a new file: what the run before left is removed with the clock stopped.
// Writing over it had the store cut it inside the time and the file system then write the whole
// new file out at its close (as it does for any file cut and written again), while LMDB's run
// removed its folder instead and paid no write-out: each side paid for the run before, unevenly.
//
// Writes are set beside LMDB. Reads are set beside a floor: a store puts each block into its file
// with a write of its own when WriteBlock is called, so every reader finds it there at once, where
// LMDB writes a transaction's pages at its commit in long runs. The system keeps a file's cached
// pages as large as the writes that made them, and a read through a mapping pays per cached page,
// so a file made one write per block costs about twice LMDB's to read, whoever reads it. The floor
// is a plain file of the same blocks written one pwrite each, read through a fresh mapping (beside
// the mapped store) or with one pread per block into memory of its own, kept while about 1 MiB of
// later blocks come in (beside the cached store, which hands out a copy its owner may change and
// keeps that much). The cached store, read in number order as here, reads the blocks that follow
// with the one asked for in one call; the floor keeps its call per block, what the store did
// before. LMDB's reads are timed beside them for the record.
//
// Every read side reads its file once more, untimed, after the check: the system moves a file's
// pages to its active list on their second read, a cost of the cache rather than of a reader, and
// without that pass each side's figure depended on how many reads its time averaged over (one slow
// read alone when the first took past the minimum time, else a slow one and a quick one).

#include "core/CCachedBlockStore.h"
#include "core/CMappedBlockStore.h"

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"

#include <benchmark/benchmark.h>
#include <lmdb.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::size_t kLargestBlock = 64 * 1024;

int Blocks()
{
    const int fallback = orquil::bench::FullSize() ? 100000 : 2000;
    const char* env = std::getenv("ORQUIL_BENCH_BLOCKS");
    const int n = env ? std::atoi(env) : fallback;
    return n > 0 ? n : fallback;
}

struct Workload {
    std::vector<std::uint32_t> lengths;
    std::vector<unsigned char> bytes; // payload i starts at i % 4096
    std::uint64_t total = 0;
};

const Workload& Blocks1To64K()
{
    static const Workload work = [] {
        Workload w;
        std::mt19937 random(7);
        std::uniform_int_distribution<std::uint32_t> length(1024, kLargestBlock);
        for (int i = 0; i < Blocks(); ++i) {
            w.lengths.push_back(length(random));
            w.total += w.lengths.back();
        }
        w.bytes.resize(kLargestBlock + 4096);
        for (auto& b : w.bytes)
            b = static_cast<unsigned char>(random());
        return w;
    }();
    return work;
}

const void* PayloadOf(int i)
{
    return Blocks1To64K().bytes.data() + i % 4096;
}

/// Folds a block, its length first, into a running checksum, eight bytes at a time.
void Fold(std::uint64_t& sum, const void* data, std::size_t length)
{
    const auto mix = [&sum](std::uint64_t word) { sum = (sum ^ word) * 0x100000001b3ull + 0x9e3779b97f4a7c15ull; };
    mix(length);
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t at = 0;
    for (; at + 8 <= length; at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, bytes + at, 8);
        mix(word);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, bytes + at, length - at);
    mix(tail);
}

/// The checksum of every block as written.
std::uint64_t WrittenSum()
{
    static const std::uint64_t sum = [] {
        std::uint64_t s = 0;
        const auto& work = Blocks1To64K();
        for (int i = 0; i < int(work.lengths.size()); ++i)
            Fold(s, PayloadOf(i), work.lengths[std::size_t(i)]);
        return s;
    }();
    return sum;
}

/// Checked once per side, outside the timing: every block read back from what it wrote.
bool ReadsBack(benchmark::State& state, const char* side, std::uint64_t sum)
{
    return orquil::bench::SidesAgree(
        state, orquil::bench::CompareCounts(std::string("checksum of every block in ") + side,
                                            static_cast<long long>(sum), static_cast<long long>(WrittenSum())));
}

const std::filesystem::path& Folder()
{
    return orquil::bench::ScratchFolder("blockstore");
}

void Timed(benchmark::State& state, const std::function<void()>& body, const std::function<void()>& untimed = {})
{
    std::int64_t runs = 0;
    for (auto _ : state) {
        if (untimed) {
            state.PauseTiming();
            untimed();
            state.ResumeTiming();
        }
        body();
        ++runs;
    }
    state.SetBytesProcessed(std::int64_t(Blocks1To64K().total) * runs);
}

template <typename Store> void WriteStore(const std::string& path)
{
    Store store;
    if (store.Create(path.c_str(), 0) != 0)
        std::abort();
    const auto& work = Blocks1To64K();
    for (int i = 0; i < int(work.lengths.size()); ++i)
        if (store.WriteBlock(PayloadOf(i), 1, work.lengths[std::size_t(i)]) != i)
            std::abort();
    store.Close();
}

template <typename Store>
void ReadStore(const std::string& path, std::vector<unsigned char>& out, std::uint64_t* sum = nullptr)
{
    Store store;
    if (store.Open(path.c_str(), 1) != 0)
        std::abort();
    for (int i = 0; i < int(Blocks1To64K().lengths.size()); ++i) {
        void* payload = nullptr;
        std::uint32_t value = 0;
        std::uint32_t length = 0;
        if (store.GetBlock(i, &payload, &value, &length) != 0)
            std::abort();
        std::memcpy(out.data(), payload, length);
        if (sum)
            Fold(*sum, out.data(), length);
        if constexpr (std::is_same_v<Store, CCachedBlockStore>)
            store.ReleaseBlock(i, false);
    }
    benchmark::DoNotOptimize(out.data());
}

MDB_env* OpenLmdb(const std::filesystem::path& dir)
{
    MDB_env* env = nullptr;
    mdb_env_create(&env);
    mdb_env_set_mapsize(env, std::size_t(Blocks1To64K().total * 2 + (std::uint64_t(64) << 20)));
    // No syncing, as the block stores leave writing out to the system as well.
    if (mdb_env_open(env, dir.c_str(), MDB_NOSYNC | MDB_NOMETASYNC, 0644) != 0)
        std::abort();
    return env;
}

void WriteLmdb(const std::filesystem::path& dir)
{
    std::filesystem::create_directories(dir);
    MDB_env* env = OpenLmdb(dir);
    MDB_txn* txn = nullptr;
    MDB_dbi dbi = 0;
    mdb_txn_begin(env, nullptr, 0, &txn);
    mdb_dbi_open(txn, nullptr, MDB_INTEGERKEY, &dbi);
    const auto& work = Blocks1To64K();
    for (std::uint32_t i = 0; i < work.lengths.size(); ++i) {
        MDB_val key{sizeof i, &i};
        MDB_val value{work.lengths[i], const_cast<void*>(PayloadOf(int(i)))};
        if (mdb_put(txn, dbi, &key, &value, MDB_APPEND) != 0)
            std::abort();
    }
    if (mdb_txn_commit(txn) != 0)
        std::abort();
    mdb_env_close(env);
}

void ReadLmdb(const std::filesystem::path& dir, std::vector<unsigned char>& out, std::uint64_t* sum = nullptr)
{
    MDB_env* env = OpenLmdb(dir);
    MDB_txn* txn = nullptr;
    MDB_dbi dbi = 0;
    mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn);
    mdb_dbi_open(txn, nullptr, MDB_INTEGERKEY, &dbi);
    for (std::uint32_t i = 0; i < Blocks1To64K().lengths.size(); ++i) {
        MDB_val key{sizeof i, &i};
        MDB_val value{};
        if (mdb_get(txn, dbi, &key, &value) != 0)
            std::abort();
        std::memcpy(out.data(), value.mv_data, value.mv_size);
        if (sum)
            Fold(*sum, out.data(), value.mv_size);
    }
    mdb_txn_abort(txn);
    mdb_env_close(env);
    benchmark::DoNotOptimize(out.data());
}

/// The floor's file: the blocks one after another, each put there with a pwrite of its own.
void WriteFloorFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        std::abort();
    const auto& work = Blocks1To64K();
    off_t at = 0;
    for (int i = 0; i < int(work.lengths.size()); ++i) {
        const std::uint32_t length = work.lengths[std::size_t(i)];
        if (::pwrite(fd, PayloadOf(i), length, at) != ssize_t(length))
            std::abort();
        at += off_t(length);
    }
    ::close(fd);
}

void ReadFloorMapped(const std::string& path, std::vector<unsigned char>& out, std::uint64_t* sum = nullptr)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0)
        std::abort();
    void* view = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    if (view == MAP_FAILED)
        std::abort();
    const auto* bytes = static_cast<const unsigned char*>(view);
    std::size_t at = 0;
    for (const std::uint32_t length : Blocks1To64K().lengths) {
        std::memcpy(out.data(), bytes + at, length);
        if (sum)
            Fold(*sum, out.data(), length);
        at += length;
    }
    ::munmap(view, std::size_t(st.st_size));
    ::close(fd);
    benchmark::DoNotOptimize(out.data());
}

void ReadFloorPread(const std::string& path, std::vector<unsigned char>& out, std::uint64_t* sum = nullptr)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        std::abort();
    // Each block read into memory it keeps while about as many later blocks come in as the cached
    // store keeps: the owner of a block may still be using it.
    std::vector<unsigned char> kept(CCachedBlockStore::kCacheLimit + kLargestBlock);
    std::size_t put = 0;
    off_t at = 0;
    for (const std::uint32_t length : Blocks1To64K().lengths) {
        if (put + length > kept.size())
            put = 0;
        unsigned char* block = kept.data() + put;
        put += length;
        if (::pread(fd, block, length, at) != ssize_t(length))
            std::abort();
        std::memcpy(out.data(), block, length);
        if (sum)
            Fold(*sum, out.data(), length);
        at += off_t(length);
    }
    ::close(fd);
    benchmark::DoNotOptimize(out.data());
}

void BM_WriteMapped(benchmark::State& state)
{
    const std::string path = (Folder() / "write-mapped.bin").string();
    {
        WriteStore<CMappedBlockStore>(path);
        std::vector<unsigned char> out(kLargestBlock);
        std::uint64_t sum = 0;
        ReadStore<CMappedBlockStore>(path, out, &sum);
        if (!ReadsBack(state, "the mapped store written", sum))
            return;
    }
    const auto removeLast = [&] { std::filesystem::remove(path); };
    const auto write = [&] { WriteStore<CMappedBlockStore>(path); };
    Timed(state, write, removeLast);
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteMapped)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteCached(benchmark::State& state)
{
    const std::string path = (Folder() / "write-cached.bin").string();
    {
        WriteStore<CCachedBlockStore>(path);
        std::vector<unsigned char> out(kLargestBlock);
        std::uint64_t sum = 0;
        ReadStore<CCachedBlockStore>(path, out, &sum);
        if (!ReadsBack(state, "the cached store written", sum))
            return;
    }
    const auto removeLast = [&] { std::filesystem::remove(path); };
    const auto write = [&] { WriteStore<CCachedBlockStore>(path); };
    Timed(state, write, removeLast);
    std::filesystem::remove(path);
}
BENCHMARK(BM_WriteCached)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteLmdb(benchmark::State& state)
{
    const auto dir = Folder() / "write-lmdb";
    {
        WriteLmdb(dir);
        std::vector<unsigned char> out(kLargestBlock);
        std::uint64_t sum = 0;
        ReadLmdb(dir, out, &sum);
        if (!ReadsBack(state, "the LMDB written", sum))
            return;
    }
    const auto removeLast = [&] { std::filesystem::remove_all(dir); };
    const auto write = [&] { WriteLmdb(dir); };
    Timed(state, write, removeLast);
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_WriteLmdb)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadMapped(benchmark::State& state)
{
    const std::string path = (Folder() / "read-mapped.bin").string();
    WriteStore<CMappedBlockStore>(path);
    std::vector<unsigned char> out(kLargestBlock);
    std::uint64_t sum = 0;
    ReadStore<CMappedBlockStore>(path, out, &sum);
    if (!ReadsBack(state, "the mapped store read", sum))
        return;
    ReadStore<CMappedBlockStore>(path, out);
    Timed(state, [&] { ReadStore<CMappedBlockStore>(path, out); });
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadMapped)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadCached(benchmark::State& state)
{
    const std::string path = (Folder() / "read-cached.bin").string();
    WriteStore<CCachedBlockStore>(path);
    std::vector<unsigned char> out(kLargestBlock);
    std::uint64_t sum = 0;
    ReadStore<CCachedBlockStore>(path, out, &sum);
    if (!ReadsBack(state, "the cached store read", sum))
        return;
    ReadStore<CCachedBlockStore>(path, out);
    Timed(state, [&] { ReadStore<CCachedBlockStore>(path, out); });
    std::filesystem::remove(path);
}
BENCHMARK(BM_ReadCached)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadLmdb(benchmark::State& state)
{
    const auto dir = Folder() / "read-lmdb";
    WriteLmdb(dir);
    std::vector<unsigned char> out(kLargestBlock);
    std::uint64_t sum = 0;
    ReadLmdb(dir, out, &sum);
    if (!ReadsBack(state, "the LMDB read", sum))
        return;
    ReadLmdb(dir, out);
    Timed(state, [&] { ReadLmdb(dir, out); });
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReadLmdb)->Unit(benchmark::kMillisecond)->UseRealTime();

template <void (*Read)(const std::string&, std::vector<unsigned char>&, std::uint64_t*)>
void ReadFloor(benchmark::State& state, const char* file, const char* label)
{
    const std::string path = (Folder() / file).string();
    WriteFloorFile(path);
    std::vector<unsigned char> out(kLargestBlock);
    std::uint64_t sum = 0;
    Read(path, out, &sum);
    if (!ReadsBack(state, label, sum))
        return;
    Read(path, out, nullptr);
    Timed(state, [&] { Read(path, out, nullptr); });
    std::filesystem::remove(path);
}

void BM_ReadFloorMapped(benchmark::State& state)
{
    ReadFloor<ReadFloorMapped>(state, "floor-mapped.bin", "the floor's file read through a mapping");
}
BENCHMARK(BM_ReadFloorMapped)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadFloorPread(benchmark::State& state)
{
    ReadFloor<ReadFloorPread>(state, "floor-pread.bin", "the floor's file read a block at a time");
}
BENCHMARK(BM_ReadFloorPread)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("write_mapped", "BM_WriteMapped", "BM_WriteLmdb", Wall);
ORQUIL_BENCH_RATIO("write_cached", "BM_WriteCached", "BM_WriteLmdb", Wall);
ORQUIL_BENCH_RATIO("read_mapped", "BM_ReadMapped", "BM_ReadFloorMapped", Wall);
ORQUIL_BENCH_RATIO("read_cached", "BM_ReadCached", "BM_ReadFloorPread", Wall);
