// The browser's file-list controller rebuilding its entry-to-row map from a group table of
// 100,000 entries in two groups, beside filling an unordered map of rows for the same IDs. Before
// either is timed, ours' map must give every entry the rows the plain map gives it.

#include "bench/browser/BrowserBenchApp.h"
#include "bench/browser/RowMapSides.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "browser/CFileListController.h"
#include "core/ThreadLib.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/Text.h"
#include "tests/support/FakeBrowserFrame.h"
#include "ui/ColorSchemes.h"

#include <QApplication>

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

/// 100,000 at full size; a quick run's 10,000 only have to fill alike on both sides.
const int kRefillBenchEntries = orquil::bench::FullSize() ? 100000 : 10000;

/// Half folders, half files: a table grouped by a tag puts them in two groups.
const CDirRefTable& RefillBenchEntries()
{
    static const CDirRefTable entries = [] {
        CDirRefTable table;
        const DirEntryRefCountPtr root = MakeDirEntry(
            std::make_shared<CAsset>(CAsset::AbsolutePath{}, u"/refill", DirEntryRefCountPtr(), nullptr, false),
            DirEntryRefCountPtr(), nullptr);
        for (int i = 0; i < kRefillBenchEntries; ++i) {
            const std::u16string path = u"/refill/e" + orquil::text::Utf8ToUtf16(std::to_string(i));
            const bool folder = i < kRefillBenchEntries / 2;
            table.Add(MakeDirEntry(std::make_shared<CAsset>(path, root, DirEntryRefCountPtr(), nullptr, folder, false),
                                   root, nullptr));
        }
        return table;
    }();
    return entries;
}

std::vector<int> RefillBenchIds()
{
    const CDirRefTable& entries = RefillBenchEntries();
    std::vector<int> ids;
    for (int i = 0; i < entries.GetCount(); ++i)
        ids.push_back(entries.GetAt(i)->GetUniqueID());
    return ids;
}

/// The reference's work: each group's header row, then a row for each of its entries.
void FillReferenceRows(const std::vector<int>& ids, std::unordered_map<int, std::vector<int>>& map)
{
    map.clear();
    int row = 0;
    for (int g = 0; g < 2; ++g) {
        ++row; // the group's header row
        for (int i = 0; i < kRefillBenchEntries / 2; ++i)
            map[ids[static_cast<std::size_t>(g * kRefillBenchEntries / 2 + i)]].push_back(row++);
    }
}

std::string RowsDifference(const CAFLDirEntryMap& ours)
{
    std::unordered_map<int, std::vector<int>> reference;
    FillReferenceRows(RefillBenchIds(), reference);
    return orquil::bench::RowMapDifference(ours, reference);
}

void Ours_ControllerRefill(benchmark::State& state)
{
    orquil::bench::BrowserBenchApp();
    orquil::test::FakeBrowserFrame frame;
    CFileListController controller(&frame);
    CGroupTable& groups = controller.GetGroups();
    groups.SetTag(0);
    groups.AddEntriesQuick(RefillBenchEntries());
    if (groups.GetGroupCount() != 2) {
        state.SkipWithError("the entries did not fall into two groups");
        controller.StopFetcher(2000);
        return;
    }
    controller.Refill();
    if (!orquil::bench::SidesAgree(state, RowsDifference(controller.GetEntryMap()))) {
        controller.StopFetcher(2000);
        return;
    }
    for (auto _ : state) {
        controller.Refill();
        benchmark::DoNotOptimize(controller.GetEntryMap().GetCount());
    }
    controller.StopFetcher(2000);
}
BENCHMARK(Ours_ControllerRefill)->Unit(benchmark::kMillisecond)->UseRealTime();

void Std_UnorderedMapRefill(benchmark::State& state)
{
    const std::vector<int> ids = RefillBenchIds();
    std::unordered_map<int, std::vector<int>> map;
    for (auto _ : state) {
        FillReferenceRows(ids, map);
        benchmark::DoNotOptimize(map.size());
    }
}
BENCHMARK(Std_UnorderedMapRefill)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("controller-refill-100000-two-groups", "Ours_ControllerRefill", "Std_UnorderedMapRefill", Wall);
