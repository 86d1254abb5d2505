// The selection summary over 10,000 files on disk beside find printing the mode, size and type of
// each of them: both read every file's kind and rights once. Before either is timed, ours' count and
// read-only flag must agree with the regular files and rights find printed.

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/QuietTool.h"
#include "browser/CSelectionProperties.h"
#include "filemodel/CAsset.h"
#include "filemodel/CDirEntry.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

namespace {

// Both benchmarks work on one table of one-byte files, built on disk the first time either asks
// for it. Our side computes the summary once untimed, checks it against what find prints, and
// enters its timed loop only if the two agree. The find side times whole runs of the tool, process
// start and capture of its output included. The ratio at the end pairs the two by their registered
// names.
constexpr int kSummaryFiles = 10000;

const CDirRefTable& SummaryEntries()
{
    static const CDirRefTable table = [] {
        CDirRefTable made;
        const std::filesystem::path& folder = orquil::bench::ScratchFolder("selection-summary");
        for (int i = 0; i < kSummaryFiles; ++i) {
            const std::filesystem::path path = folder / ("p" + std::to_string(i) + (i % 2 ? ".jpg" : ".png"));
            // The temporary stream closes at the end of this statement, so the byte is in the file
            // before the asset is made from its path.
            std::ofstream(path) << "x";
            made.Add(MakeDirEntry(std::make_shared<CAsset>(path.u16string(), DirEntryRefCountPtr(),
                                                           DirEntryRefCountPtr(), nullptr, false, false),
                                  DirEntryRefCountPtr(), nullptr));
        }
        return made;
    }();
    return table;
}

std::vector<std::string> FindArguments()
{
    // The doubled backslash hands find a literal \n, which its own -printf turns into the line
    // break.
    return {"/usr/bin/find", orquil::bench::ScratchFolder("selection-summary").string(), "-printf", "%m %s %y\\n"};
}

std::string SummaryDifference(const CSelectionProperties& summary)
{
    const std::optional<std::string> out = orquil::bench::ToolOutput(FindArguments());
    if (!out)
        return "find did not run";
    std::istringstream lines(*out);
    std::string mode, size, kind;
    long long files = 0, readOnly = 0;
    while (lines >> mode >> size >> kind)
        if (kind == "f") {
            ++files;
            // The mode is octal text: 444 has the owner's write bit 0200 clear and counts as
            // read-only, 644 has it set and does not.
            readOnly += (std::stoi(mode, nullptr, 8) & 0200) == 0;
        }
    std::string difference = orquil::bench::CompareCounts("files summed up", summary.count, files);
    // The summary holds only a flag, so find's count is reduced to none or some before comparing.
    if (difference.empty())
        difference = orquil::bench::CompareCounts("read-only among them", summary.anyReadOnly ? 1 : 0, readOnly > 0);
    if (difference.empty())
        difference = orquil::bench::CompareCounts("files among them", summary.anyFile ? 1 : 0, files > 0);
    return difference;
}

void Ours_SelectionSummary(benchmark::State& state)
{
    const CDirRefTable& entries = SummaryEntries();
    CSelectionProperties summary;
    summary.Compute(entries, 1);
    if (!orquil::bench::SidesAgree(state, SummaryDifference(summary)))
        return;
    for (auto _ : state) {
        summary.Compute(entries, 1);
        benchmark::DoNotOptimize(summary.anyFile);
    }
}
BENCHMARK(Ours_SelectionSummary)->Unit(benchmark::kMillisecond)->UseRealTime();

void Find_ModeSizeType(benchmark::State& state)
{
    // Called only to have the files on disk before timing starts, even when this benchmark runs
    // alone.
    SummaryEntries();
    // Its lines are read back as ours reads its facts; no shell stands between.
    for (auto _ : state) {
        const std::optional<std::string> out = orquil::bench::ToolOutput(FindArguments());
        if (!out) {
            state.SkipWithError("find did not start");
            return;
        }
        benchmark::DoNotOptimize(std::count(out->begin(), out->end(), '\n'));
    }
}
BENCHMARK(Find_ModeSizeType)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("selection-summary-vs-find", "Ours_SelectionSummary", "Find_ModeSizeType", Wall);

} // namespace
