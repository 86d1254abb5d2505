// The frame's changed and deleted entry matching over a scope of 50,000 entries and 5,000 changed
// ones (half of them in the scope), beside a plain unordered-set intersection of the same IDs taken
// from the same tables; both must find the match.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "manage/ChangedEntryMatching.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

namespace {

constexpr int kScopeEntries = 50000;
constexpr int kChangedEntries = 5000;

struct MatchingTables {
    CDirRefTable scope;
    CDirRefTable changed;
};

/// The changed entries: 2,500 that are not in the scope and the last 2,500 of the scope, so the
/// scope is probed almost to its end before the first match.
const MatchingTables& MatchingBenchTables()
{
    static const MatchingTables tables = [] {
        MatchingTables made;
        const auto entry = [](int i) {
            const std::u16string path = u"/scope/e" + orquil::text::Utf8ToUtf16(std::to_string(i));
            return MakeDirEntry(
                std::make_shared<CAsset>(path, DirEntryRefCountPtr(), DirEntryRefCountPtr(), nullptr, false, false),
                DirEntryRefCountPtr(), nullptr);
        };
        for (int i = 0; i < kScopeEntries; ++i)
            made.scope.Add(entry(i));
        for (int i = 0; i < kChangedEntries / 2; ++i)
            made.changed.Add(entry(kScopeEntries + i));
        for (int i = kScopeEntries - kChangedEntries / 2; i < kScopeEntries; ++i)
            made.changed.Add(made.scope.GetAt(i));
        return made;
    }();
    return tables;
}

/// The reference: the IDs of both tables, and whether any of the changed ones lies in the scope.
struct IdLists {
    std::vector<std::int32_t> scope, changed;
};

const IdLists& Ids()
{
    static const IdLists ids = [] {
        const MatchingTables& tables = MatchingBenchTables();
        IdLists made;
        for (int i = 0; i < tables.scope.GetCount(); ++i)
            made.scope.push_back(tables.scope.GetAt(i)->GetUniqueID());
        for (int i = 0; i < tables.changed.GetCount(); ++i)
            made.changed.push_back(tables.changed.GetAt(i)->GetUniqueID());
        return made;
    }();
    return ids;
}

bool AnyInScope(const IdLists& ids)
{
    const std::unordered_set<std::int32_t> changed(ids.changed.begin(), ids.changed.end());
    for (const std::int32_t id : ids.scope)
        if (changed.count(id) != 0)
            return true;
    return false;
}

/// Checked once before the timing: ours finds a match where the set intersection does.
bool SameAnswer(benchmark::State& state, bool ours)
{
    return orquil::bench::SidesAgree(state,
                                     orquil::bench::CompareCounts("entries matched (0 or 1)", ours, AnyInScope(Ids())));
}

// The reference starts from the same tables as ours and takes the IDs out of their entries, as
// the frame must: a reference handed ready-made ID arrays would skip reading 55,000 entries.
void Std_UnorderedSetIntersection(benchmark::State& state)
{
    const MatchingTables& tables = MatchingBenchTables();
    for (auto _ : state) {
        IdLists ids;
        ids.scope.reserve(std::size_t(tables.scope.GetCount()));
        ids.changed.reserve(std::size_t(tables.changed.GetCount()));
        for (int i = 0; i < tables.scope.GetCount(); ++i)
            ids.scope.push_back(tables.scope.GetAt(i)->GetUniqueID());
        for (int i = 0; i < tables.changed.GetCount(); ++i)
            ids.changed.push_back(tables.changed.GetAt(i)->GetUniqueID());
        benchmark::DoNotOptimize(AnyInScope(ids));
    }
}
BENCHMARK(Std_UnorderedSetIntersection)->Unit(benchmark::kMicrosecond)->UseRealTime();

void Ours_DeletedInScope(benchmark::State& state)
{
    const MatchingTables& tables = MatchingBenchTables();
    if (!SameAnswer(state, orquil::browser::AnySameEntry(tables.scope, tables.changed)))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(orquil::browser::AnySameEntry(tables.scope, tables.changed));
}
BENCHMARK(Ours_DeletedInScope)->Unit(benchmark::kMicrosecond)->UseRealTime();

void Ours_ChangedAssetSelected(benchmark::State& state)
{
    const MatchingTables& tables = MatchingBenchTables();
    if (!SameAnswer(state, orquil::browser::AnySameAsset(tables.scope, tables.changed)))
        return;
    for (auto _ : state)
        benchmark::DoNotOptimize(orquil::browser::AnySameAsset(tables.scope, tables.changed));
}
BENCHMARK(Ours_ChangedAssetSelected)->Unit(benchmark::kMicrosecond)->UseRealTime();


} // namespace

ORQUIL_BENCH_RATIO("deleted-in-scope-50000-5000", "Ours_DeletedInScope", "Std_UnorderedSetIntersection", Wall);
ORQUIL_BENCH_RATIO("changed-asset-selected-50000-5000", "Ours_ChangedAssetSelected", "Std_UnorderedSetIntersection",
                   Wall);
