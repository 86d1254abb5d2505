// Listing a folder into its entries through the roots manager (each file's find record read,
// its entry made and cached), side by side with find and ls over the same folder; and entry
// handle copies on eight threads against std::shared_ptr copies. The listing reports the process's
// peak resident memory.
// Each side must list every file of the folder before any is timed. The file list shows each file's
// size and date, so each reference reads every file's status as ours does: find prints them, and ls
// lists long and unsorted (-f -l). A bare "ls -f" reads the names alone, one getdents call per batch
// and no status, which is no listing a file list can show.

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/QuietTool.h"
#include "filemodel/roots/CRootDataManager.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sys/resource.h>

namespace {

using orquil::bench::ScratchFolder;

class ListingDataManager final : public CRootDataManager {
public:
    ListingDataManager() : roots(Roots()) {}
    CRootManager& roots;
};

double PeakResidentMiB()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

int FileCount()
{
    return orquil::bench::FullSize() ? 100000 : 2000;
}

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path path = ScratchFolder("folders") / "photos";
        std::filesystem::create_directories(path);
        for (int i = 0; i < FileCount(); ++i)
            std::ofstream(path / ("IMG_" + std::to_string(100000 + i) + ".jpg")) << "x";
        return path;
    }();
    return folder;
}

void BM_Listing_Ours(benchmark::State& state)
{
    ListingDataManager manager;
    const std::u16string path = orquil::text::Utf8ToUtf16(Folder().string());
    DirEntryRefCountPtr folder = manager.roots.GetDirEntryFromPath(path);
    if (folder.IsNull() || !folder->HasFolderObject()) {
        state.SkipWithError("the folder has no entry");
        return;
    }
    auto* files =
        dynamic_cast<CFileFolder*>(manager.roots.GetFolder(folder->GetSourcePath(), folder->GetStoredPath()).get());
    {
        CDirRefTable table(FileCount());
        if (!orquil::bench::SidesAgree(
                state, orquil::bench::CompareCounts(
                           "files listed by ours",
                           files->ListContents(folder, table, {}, nullptr) ? table.GetCount() : -1, FileCount())))
            return;
    }
    for (auto _ : state) {
        CDirRefTable table(FileCount());
        if (!files->ListContents(folder, table, {}, nullptr) || table.GetCount() != FileCount()) {
            state.SkipWithError("the listing failed");
            break;
        }
        benchmark::DoNotOptimize(table.GetCount());
    }
    state.SetItemsProcessed(state.iterations() * FileCount());
    // The process's peak so far: the folder's names, the roots manager and one listing's entries.
    state.counters["peak_rss_MiB"] = PeakResidentMiB();
}
BENCHMARK(BM_Listing_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Runs the tool once for its output first: it must name every file of the folder.
void RunTool(benchmark::State& state, std::vector<std::string> args)
{
    if (!orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("files listed by " + args.front(),
                                                                       orquil::bench::ToolLinesWith(args, "IMG_"),
                                                                       FileCount())))
        return;
    orquil::bench::QuietTool tool(std::move(args));
    for (auto _ : state) {
        if (!tool.Run().started) {
            state.SkipWithError("the tool cannot be started");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * FileCount());
}

void BM_Listing_Find(benchmark::State& state)
{
    RunTool(state,
            {"/usr/bin/find", Folder().string(), "-mindepth", "1", "-maxdepth", "1", "-printf", "%s %T@ %m %f\\n"});
}
BENCHMARK(BM_Listing_Find)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Listing_Ls(benchmark::State& state)
{
    RunTool(state, {"/bin/ls", "-f", "-l", Folder().string()});
}
BENCHMARK(BM_Listing_Ls)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kCopies = 10000;

// Both sides take the same steps per copy: one locked add, one locked exchange-add on a count that
// all eight threads share, a few plain instructions around them, nothing else (ours reads its
// holder's entry and manager before the release, the shared pointer both its counts). Their time
// is the count's cache line passing between cores, so it moves with how many of the eight threads
// the machine runs at once: other processes' load shifts both sides' figures by a tenth or more
// from one minute to the next, and only runs close together compare.

// The handle copied is one the roots manager handed out, as every listed entry is: its cache
// holds a count of its own, so a copy given back leaves two counts, as in the program.
void BM_HandleCopies_Ours(benchmark::State& state)
{
    static ListingDataManager* manager = nullptr;
    static DirEntryRefCountPtr shared;
    if (state.thread_index() == 0) {
        manager = new ListingDataManager;
        const std::filesystem::path folder = ScratchFolder("folders") / "handles";
        std::filesystem::create_directories(folder);
        shared = manager->roots.GetDirEntryFromPath(orquil::text::Utf8ToUtf16(folder.string()));
    }
    for (auto _ : state) {
        for (int i = 0; i < kCopies; ++i) {
            DirEntryRefCountPtr copy = shared;
            benchmark::DoNotOptimize(copy.GetEntryOrNull());
        }
    }
    if (state.thread_index() == 0) {
        // The threads have all left the loop: every copy made must have been given back.
        orquil::bench::SidesAgree(
            state, orquil::bench::CompareCounts("references left after the copies", shared.UseCount(), 2));
        shared.Release();
        delete manager;
    }
    state.SetItemsProcessed(state.iterations() * kCopies);
}
BENCHMARK(BM_HandleCopies_Ours)->Threads(8)->UseRealTime();

void BM_HandleCopies_SharedPtr(benchmark::State& state)
{
    static std::shared_ptr<int> shared;
    if (state.thread_index() == 0)
        shared = std::make_shared<int>(1);
    for (auto _ : state) {
        for (int i = 0; i < kCopies; ++i) {
            std::shared_ptr<int> copy = shared;
            benchmark::DoNotOptimize(copy.get());
        }
    }
    if (state.thread_index() == 0) {
        orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("references left after the copies",
                                                                      shared.use_count(), 1));
        shared.reset();
    }
    state.SetItemsProcessed(state.iterations() * kCopies);
}
BENCHMARK(BM_HandleCopies_SharedPtr)->Threads(8)->UseRealTime();

ORQUIL_BENCH_RATIO("folder_listing_vs_find", "BM_Listing_Ours", "BM_Listing_Find", Wall);
ORQUIL_BENCH_RATIO("folder_listing_vs_ls", "BM_Listing_Ours", "BM_Listing_Ls", Wall);
ORQUIL_BENCH_RATIO("entry_handle_copies_8_threads", "BM_HandleCopies_Ours", "BM_HandleCopies_SharedPtr", Wall);

} // namespace
