// The frame's changed and deleted entry matching over a scope of 50,000 entries and 5,000 changed
// ones (half of them in the scope), beside a plain unordered-set intersection of the same IDs.

#include "bench/support/BenchRatios.h"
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

void Ours_DeletedInScope(benchmark::State& state)
{
    const MatchingTables& tables = MatchingBenchTables();
    for (auto _ : state)
        benchmark::DoNotOptimize(orquil::browser::AnySameEntry(tables.scope, tables.changed));
}
BENCHMARK(Ours_DeletedInScope)->Unit(benchmark::kMicrosecond)->UseRealTime();

void Ours_ChangedAssetSelected(benchmark::State& state)
{
    const MatchingTables& tables = MatchingBenchTables();
    for (auto _ : state)
        benchmark::DoNotOptimize(orquil::browser::AnySameAsset(tables.scope, tables.changed));
}
BENCHMARK(Ours_ChangedAssetSelected)->Unit(benchmark::kMicrosecond)->UseRealTime();

void Std_UnorderedSetIntersection(benchmark::State& state)
{
    const MatchingTables& tables = MatchingBenchTables();
    std::vector<std::int32_t> scopeIds, changedIds;
    for (int i = 0; i < tables.scope.GetCount(); ++i)
        scopeIds.push_back(tables.scope.GetAt(i)->GetUniqueID());
    for (int i = 0; i < tables.changed.GetCount(); ++i)
        changedIds.push_back(tables.changed.GetAt(i)->GetUniqueID());
    for (auto _ : state) {
        const std::unordered_set<std::int32_t> changed(changedIds.begin(), changedIds.end());
        bool any = false;
        for (const std::int32_t id : scopeIds)
            if (changed.count(id) != 0) {
                any = true;
                break;
            }
        benchmark::DoNotOptimize(any);
    }
}
BENCHMARK(Std_UnorderedSetIntersection)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("deleted-in-scope-50000-5000", "Ours_DeletedInScope", "Std_UnorderedSetIntersection", Wall);
ORQUIL_BENCH_RATIO("changed-asset-selected-50000-5000", "Ours_ChangedAssetSelected", "Std_UnorderedSetIntersection",
                   Wall);
