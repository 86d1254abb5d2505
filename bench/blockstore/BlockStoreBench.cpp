// Both block stores beside LMDB: writing a run of blocks of 1-64 KB into a new file, then reading
// every block back. ORQUIL_BENCH_BLOCKS sets the number of blocks (default small so a once-through
// run stays quick; 100000 for the real figure, and with ORQUIL_BENCH_FULL=1). Nothing is synced to
// disk on either side. Before a store's time counts, every block is read back from what it wrote and
// checksummed against the blocks written; a store that differs stops with the reason and has no
// ratio. At exit one line "ratio NAME VALUE" per pair: our time over LMDB's (below 1 is faster).

#include "core/CCachedBlockStore.h"
#include "core/CMappedBlockStore.h"

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"

#include <benchmark/benchmark.h>
#include <lmdb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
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

struct Timings {
    std::map<std::string, double> seconds;
    ~Timings()
    {
        for (const auto& [name, lmdb] : seconds) {
            const auto slash = name.find('/');
            if (name.compare(slash + 1, std::string::npos, "lmdb") != 0 || lmdb <= 0)
                continue;
            for (const char* store : {"mapped", "cached"}) {
                const auto ours = seconds.find(name.substr(0, slash + 1) + store);
                if (ours != seconds.end())
                    std::printf("ratio %s_%s %.3f\n", name.substr(0, slash).c_str(), store, ours->second / lmdb);
            }
        }
    }
};
Timings g_timings;

void Timed(benchmark::State& state, const std::string& name, const std::function<void()>& body)
{
    double elapsed = 0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        body();
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        ++runs;
    }
    state.SetBytesProcessed(std::int64_t(Blocks1To64K().total) * runs);
    if (runs)
        g_timings.seconds[name] = elapsed / double(runs);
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

MDB_env* OpenLmdb(const std::filesystem::path& dir, bool fresh)
{
    if (fresh) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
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
    MDB_env* env = OpenLmdb(dir, true);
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
    MDB_env* env = OpenLmdb(dir, false);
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
    Timed(state, "write/mapped", [&] { WriteStore<CMappedBlockStore>(path); });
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
    Timed(state, "write/cached", [&] { WriteStore<CCachedBlockStore>(path); });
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
    Timed(state, "write/lmdb", [&] { WriteLmdb(dir); });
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
    Timed(state, "read/mapped", [&] { ReadStore<CMappedBlockStore>(path, out); });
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
    Timed(state, "read/cached", [&] { ReadStore<CCachedBlockStore>(path, out); });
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
    Timed(state, "read/lmdb", [&] { ReadLmdb(dir, out); });
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_ReadLmdb)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
