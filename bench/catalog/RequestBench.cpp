// The request layer's cost: one catalogue call through the request manager (pool, frame, result
// mapping, notification delivery) against the same call (a read of the configuration row) made
// directly on an open connection, both with their connection open before the time starts; and
// identifier-list set operations on 100,000 identifiers against std::unordered_set.

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "catalog/interface/CDBConnection.h"
#include "catalog/interface/CDBIDVector.h"
#include "catalog/interface/CLocalDatabase.h"
#include "catalog/requests/CDatabaseRequestManager.h"
#include "catalog/requests/ConnectionManager.h"
#include "catalog/requests/DBRequestCodes.h"
#include "catalog/storage/CDBConnectionCore.h"
#include "catalog/storage/CDBInterfaceBase.h"
#include "catalog/storage/CDBTableManager.h"
#include "catalog/tables/CDBTables.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <mutex>
#include <numeric>
#include <random>
#include <shared_mutex>
#include <string>
#include <unordered_set>

namespace {

/// A real catalogue connection whose asset interface answers from the connection core.
class BenchConnection : public CDBConnection {
public:
    BenchConnection() : m_interface(GetCore()) {}
    CDBInterfaceBase* GetInterface(DBEntity) override { return &m_interface; }

private:
    CDBInterfaceBase m_interface;
};

/// A small real read: the catalogue's configuration row.
int TheCallInto(CDBInterfaceBase& face, CDBConfigRec& record)
{
    return face.GetCore().GetTableManager()->GetConfigTable().GetConfigRecord(record);
}

int TheCall(CDBInterfaceBase& face)
{
    CDBConfigRec record;
    return TheCallInto(face, record);
}

std::u16string Catalogue()
{
    static const std::filesystem::path folder = [] {
        auto path = orquil::bench::ScratchFolder("request-layer") / "catalog";
        std::filesystem::create_directories(path);
        CDBConnection maker;
        maker.CreateCatalog(orquil::text::Utf8ToUtf16(path.string()), false, true);
        return path;
    }();
    return orquil::text::Utf8ToUtf16(folder.string());
}

struct ConfigRead {
    int code = -1;
    CDBConfigRec record;
};

/// The configuration row read once on a connection of its own: what each side must answer.
const ConfigRead& DirectRead()
{
    static const ConfigRead read = [] {
        ConfigRead made;
        BenchConnection connection;
        if (connection.Connect(ConnectionManager::NormalizePath(Catalogue()), 0) == 1013)
            made.code = TheCallInto(*connection.GetInterface(DBEntity::Asset), made.record);
        return made;
    }();
    return read;
}

std::string ReadDifference(const ConfigRead& side)
{
    const ConfigRead& direct = DirectRead();
    std::string difference = orquil::bench::CompareCounts("the call's answer", side.code, direct.code);
    if (difference.empty())
        difference = orquil::bench::CompareCounts("the configuration row", side.record.CONF_ID, direct.record.CONF_ID);
    if (difference.empty())
        difference = orquil::bench::CompareCounts(
            "the catalogue's version",
            side.record.MAJOR_VER * 1000000LL + side.record.MINOR_VER * 1000LL + side.record.PATCH_VER,
            direct.record.MAJOR_VER * 1000000LL + direct.record.MINOR_VER * 1000LL + direct.record.PATCH_VER);
    return difference;
}

void BM_RequestThroughManager(benchmark::State& state)
{
    ConnectionManager pool;
    pool.SetConnectionFactory([] { return std::make_unique<BenchConnection>(); });
    pool.Start(0, false);
    CLocalProtocols protocols(&pool);
    CLocalDatabase db(Catalogue(), &protocols);
    // The pool opens the catalogue at its first request: that open is left out of the time, as the
    // direct side opens its connection before its loop.
    ConfigRead first;
    if (protocols.RunFrame<CDBInterfaceBase>(&db, DBEntity::Asset, [&first](CDBInterfaceBase& face) {
            first.code = TheCallInto(face, first.record);
            return first.code;
        }) != kDBRequestSuccess) {
        state.SkipWithError("request failed");
        pool.Stop();
        return;
    }
    // Once: the manager hands back the row a direct call reads.
    if (!orquil::bench::SidesAgree(state, ReadDifference(first))) {
        pool.Stop();
        return;
    }
    for (auto _ : state) {
        const int code = protocols.RunFrame<CDBInterfaceBase>(&db, DBEntity::Asset, TheCall);
        if (code != kDBRequestSuccess)
            state.SkipWithError("request failed");
        benchmark::DoNotOptimize(code);
    }
    pool.Stop();
}
BENCHMARK(BM_RequestThroughManager);

void BM_RequestDirect(benchmark::State& state)
{
    BenchConnection connection;
    if (connection.Connect(ConnectionManager::NormalizePath(Catalogue()), 0) != 1013) {
        state.SkipWithError("connect failed");
        return;
    }
    ConfigRead first;
    first.code = TheCallInto(*connection.GetInterface(DBEntity::Asset), first.record);
    if (!orquil::bench::SidesAgree(state, ReadDifference(first)))
        return;
    for (auto _ : state) {
        const int code = TheCall(*connection.GetInterface(DBEntity::Asset));
        benchmark::DoNotOptimize(code);
    }
}
BENCHMARK(BM_RequestDirect);

/// The floor of a call through a pool shared by threads: the same direct call, with the least the
/// pool must do around it. The pool opens its connections as calls ask and owns them, so the
/// connection lives on the heap. The caller names its catalogue by its path, so the path is compared with
/// the one its entry was made for; the connection is the catalogue's oldest idle one, taken from and
/// given back to a list under a lock, and held under a shared lock that a catalogue-wide exclusive
/// session would take whole; given back, it goes to a caller that waits or, while it is still
/// connected, back to the list; a lost connection (1015) is disconnected first, and the answer
/// becomes the request layer's code. The manager does that and more (the thread that gave a
/// connection back taking it again first, the record of what it lent, notification delivery);
/// request-through-manager-floor sets it beside this.
void BM_RequestDirectPooled(benchmark::State& state)
{
    const auto made = std::make_unique<BenchConnection>();
    BenchConnection& connection = *made;
    if (connection.Connect(ConnectionManager::NormalizePath(Catalogue()), 0) != 1013) {
        state.SkipWithError("connect failed");
        return;
    }
    struct Catalog {
        std::u16string path;
        std::shared_mutex sessions;
    };
    struct Idle {
        BenchConnection* connection;
        Catalog* catalog;
    };
    Catalog catalog{ConnectionManager::NormalizePath(Catalogue()), {}};
    const std::u16string asked = catalog.path;
    std::mutex listLock;
    std::vector<Idle> idle{{&connection, &catalog}};
    std::deque<BenchConnection**> waiters; // none in this run
    ConfigRead first;
    first.code = TheCallInto(*idle.back().connection->GetInterface(DBEntity::Asset), first.record);
    if (!orquil::bench::SidesAgree(state, ReadDifference(first)))
        return;
    for (auto _ : state) {
        Catalog* found = asked == catalog.path ? &catalog : nullptr;
        benchmark::DoNotOptimize(found);
        BenchConnection* taken = nullptr;
        {
            std::lock_guard guard(listLock);
            for (auto it = idle.begin(); it != idle.end(); ++it)
                if (it->catalog == found) {
                    taken = it->connection;
                    idle.erase(it);
                    break;
                }
        }
        int code = 0;
        {
            std::shared_lock shared(found->sessions);
            code = TheCall(*taken->GetInterface(DBEntity::Asset));
        }
        if (code == 1015)
            taken->Disconnect();
        {
            std::lock_guard guard(listLock);
            if (!waiters.empty()) {
                *waiters.front() = taken;
                waiters.pop_front();
            } else if (taken->IsConnected())
                idle.push_back({taken, found});
        }
        code = MapInterfaceResult(code);
        benchmark::DoNotOptimize(code);
    }
}
BENCHMARK(BM_RequestDirectPooled);

constexpr int kIds = 100'000;

struct IdLists {
    std::vector<std::int64_t> left, right;
    // Two lists of distinct identifiers from the same range, as the catalogue's lists are: each
    // a shuffled half of it, so about half of one lies in the other.
    IdLists()
    {
        std::vector<std::int64_t> range(2 * kIds);
        std::iota(range.begin(), range.end(), std::int64_t{0});
        std::mt19937_64 random(7);
        std::shuffle(range.begin(), range.end(), random);
        left.assign(range.begin(), range.begin() + kIds);
        std::shuffle(range.begin(), range.end(), random);
        right.assign(range.begin(), range.begin() + kIds);
    }
};

const IdLists& Lists()
{
    static const IdLists lists;
    return lists;
}

/// The union, intersection and difference sizes each side found, for the check of the other.
struct SetSizes {
    long long both = -1, common = -1, only = -1;
};
SetSizes& OursSizes()
{
    static SetSizes sizes;
    return sizes;
}

void BM_IDVectorSetOps(benchmark::State& state)
{
    CDBIDVector right;
    right.AddArray(Lists().right.data(), kIds);
    for (auto _ : state) {
        CDBIDVector a, b, c;
        a.AddArray(Lists().left.data(), kIds);
        b.AddArray(Lists().left.data(), kIds);
        c.AddArray(Lists().left.data(), kIds);
        a.Union(right);
        b.Intersect(right);
        c.Subtract(right);
        benchmark::DoNotOptimize(a.GetCount() + b.GetCount() + c.GetCount());
        OursSizes() = {a.GetCount(), b.GetCount(), c.GetCount()};
    }
}
BENCHMARK(BM_IDVectorSetOps)->Unit(benchmark::kMillisecond);

void BM_UnorderedSetOps(benchmark::State& state)
{
    const std::unordered_set<std::int64_t> right(Lists().right.begin(), Lists().right.end());
    SetSizes sizes;
    for (auto _ : state) {
        std::unordered_set<std::int64_t> a(Lists().left.begin(), Lists().left.end());
        std::unordered_set<std::int64_t> b(Lists().left.begin(), Lists().left.end());
        std::unordered_set<std::int64_t> c(Lists().left.begin(), Lists().left.end());
        a.insert(right.begin(), right.end());
        std::erase_if(b, [&](std::int64_t id) { return !right.contains(id); });
        std::erase_if(c, [&](std::int64_t id) { return right.contains(id); });
        benchmark::DoNotOptimize(a.size() + b.size() + c.size());
        sizes = {static_cast<long long>(a.size()), static_cast<long long>(b.size()), static_cast<long long>(c.size())};
    }
    // Once: the same three sets on both sides.
    if (orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("the union", OursSizes().both, sizes.both)) &&
        orquil::bench::SidesAgree(state,
                                  orquil::bench::CompareCounts("the intersection", OursSizes().common, sizes.common)))
        orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("the difference", OursSizes().only, sizes.only));
}
BENCHMARK(BM_UnorderedSetOps)->Unit(benchmark::kMillisecond);

} // namespace

ORQUIL_BENCH_RATIO("request-through-manager", "BM_RequestThroughManager", "BM_RequestDirect", Wall);
ORQUIL_BENCH_RATIO("request-through-manager-floor", "BM_RequestThroughManager", "BM_RequestDirectPooled", Wall);
ORQUIL_BENCH_RATIO("idvector-set-ops", "BM_IDVectorSetOps", "BM_UnorderedSetOps", Wall);
