// The selection summary over 10,000 files on disk beside find printing the mode, size and type of
// each of them: both read every file's kind and rights once.

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "browser/CSelectionProperties.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace {

constexpr int kSummaryFiles = 10000;

const CDirRefTable& SummaryEntries()
{
    static const CDirRefTable table = [] {
        CDirRefTable made;
        const std::filesystem::path& folder = orquil::bench::ScratchFolder("selection-summary");
        for (int i = 0; i < kSummaryFiles; ++i) {
            const std::filesystem::path path = folder / ("p" + std::to_string(i) + (i % 2 ? ".jpg" : ".png"));
            std::ofstream(path) << "x";
            made.Add(MakeDirEntry(std::make_shared<CAsset>(path.u16string(), DirEntryRefCountPtr(),
                                                           DirEntryRefCountPtr(), nullptr, false, false),
                                  DirEntryRefCountPtr(), nullptr));
        }
        return made;
    }();
    return table;
}

void Ours_SelectionSummary(benchmark::State& state)
{
    const CDirRefTable& entries = SummaryEntries();
    CSelectionProperties summary;
    for (auto _ : state) {
        summary.Compute(entries, 1);
        benchmark::DoNotOptimize(summary.anyFile);
    }
}
BENCHMARK(Ours_SelectionSummary)->Unit(benchmark::kMillisecond)->UseRealTime();

void Find_ModeSizeType(benchmark::State& state)
{
    SummaryEntries();
    const std::string command =
        "find '" + orquil::bench::ScratchFolder("selection-summary").string() + "' -printf '%m %s %y\\n'";
    for (auto _ : state) {
        FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) {
            state.SkipWithError("find did not start");
            return;
        }
        char line[256];
        std::size_t lines = 0;
        while (std::fgets(line, sizeof line, pipe))
            ++lines;
        ::pclose(pipe);
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(Find_ModeSizeType)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("selection-summary-vs-find", "Ours_SelectionSummary", "Find_ModeSizeType", Wall);

} // namespace
