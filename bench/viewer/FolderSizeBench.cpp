// Measuring a folder tree of 20,000 small files (2,000 in the quick run) as the file tab's size
// worker does, beside du -sb over the same tree. Before either is timed, ours' total must be the
// files' bytes, and du's the same once the folders' own sizes, which du counts too, are taken off.

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/QuietTool.h"
#include "properties/FolderSize.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// Builds one tree of small files on first use and times two ways of adding up its size: our scan
// within this process, and a du process started anew for each iteration. Both benchmarks share the
// tree. The totals are checked in Ours_FolderSize, ahead of its timed loop, against sizes read
// back from the disk. The environment declared here is passed on to the du that is timed.
extern char** environ;

namespace {

namespace fs = std::filesystem;

struct SizeBenchTree {
    fs::path root;
    bool ok = false;

    SizeBenchTree()
    {
        root = orquil::bench::ScratchFolder("foldersize") / "tree";
        const int files = orquil::bench::FullSize() ? 20000 : 2000;
        // 20 folders of 10 subfolders, the files spread over the subfolders.
        for (int i = 0; i < files; ++i) {
            // The pair of folders repeats every 200 files: 45 and 245 both go to f5/s2. The first
            // 200 files therefore meet each subfolder once, which is why folders are made only for
            // them.
            const fs::path folder = root / ("f" + std::to_string(i % 20)) / ("s" + std::to_string(i / 20 % 10));
            if (i < 200)
                fs::create_directories(folder);
            // Sizes run from 100 to 999 bytes, so a skipped file shows in the total. The quick
            // run's 2,000 files come to 1,029,000 bytes.
            std::ofstream(folder / ("photo" + std::to_string(i) + ".jpg"), std::ios::binary)
                << std::string(static_cast<std::size_t>(100 + i % 900), 'x');
        }
        ok = fs::exists(root);
    }
};

SizeBenchTree& Tree()
{
    static SizeBenchTree tree;
    return tree;
}

std::uint64_t OursTotal(const fs::path& root, std::atomic<int>& quit, std::uint64_t& total)
{
    FolderSizeScan scan;
    // Relaxed order is enough, as the flag guards no other data. It stays 0 in these benchmarks,
    // but the scan is still given a real check to call.
    scan.shouldStop = [&quit] { return quit.load(std::memory_order_relaxed) != 0; };
    scan.nowSeconds = [] { return static_cast<std::int64_t>(std::time(nullptr)); };
    // Writes running totals into the caller's variable, which must outlive the scan. The callbacks
    // are set before the clock and the scan start.
    scan.report = [&total](std::uint64_t running) { total = running; };
    scan.StartClock();
    scan.AddFolderSize(root.string());
    return scan.GetTotal();
}

/// The bytes of the files of the tree, and of the folders themselves as their status gives them.
struct TreeBytes {
    long long files = 0;
    long long folders = 0;
};

TreeBytes BytesOf(const fs::path& root)
{
    TreeBytes bytes;
    struct stat status {};
    // The recursive iterator doesn't yield the folder it starts from, yet du counts it, so the
    // root is added by hand.
    if (::stat(root.c_str(), &status) == 0)
        bytes.folders += status.st_size;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (item.is_directory() && ::stat(item.path().c_str(), &status) == 0)
            bytes.folders += status.st_size;
        else if (item.is_regular_file())
            bytes.files += static_cast<long long>(item.file_size());
    }
    return bytes;
}

std::string TotalsDifference(const fs::path& root)
{
    const TreeBytes bytes = BytesOf(root);
    std::atomic<int> quit{0};
    std::uint64_t running = 0;
    std::string difference = orquil::bench::CompareCounts("bytes ours counted",
                                                          static_cast<long long>(OursTotal(root, quit, running)),
                                                          bytes.files);
    const std::optional<std::string> du = orquil::bench::ToolOutput({"/usr/bin/du", "-sb", root.string()});
    // du -sb prints the byte count first, and atoll stops at the tab before the path. The tree has
    // 221 folders (1 + 20 + 200); at 4,096 bytes each the quick run's du would say 1,934,216, and
    // taking off 905,216 leaves the files' 1,029,000.
    if (difference.empty())
        difference = du ? orquil::bench::CompareCounts("bytes du counted in the files",
                                                       std::atoll(du->c_str()) - bytes.folders, bytes.files)
                        : std::string("du failed");
    return difference;
}

void Ours_FolderSize(benchmark::State& state)
{
    SizeBenchTree& tree = Tree();
    if (!tree.ok) {
        state.SkipWithError("the tree could not be made");
        return;
    }
    if (!orquil::bench::SidesAgree(state, TotalsDifference(tree.root)))
        return;
    std::atomic<int> quit{0};
    std::uint64_t total = 0;
    for (auto _ : state) {
        // Running reports land in the same variable, and the returned total then replaces them.
        total = OursTotal(tree.root, quit, total);
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(Ours_FolderSize)->Unit(benchmark::kMillisecond)->UseRealTime();

void Du_FolderSize(benchmark::State& state)
{
    SizeBenchTree& tree = Tree();
    if (!tree.ok || !fs::exists("/usr/bin/du")) {
        state.SkipWithError("the tree or du is missing");
        return;
    }
    std::vector<std::string> arguments{"/usr/bin/du", "-sb", tree.root.string()};
    // Points into the strings of arguments, which must stay alive and unchanged while argv is
    // used. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends only the child's standard output to /dev/null, so du's line doesn't mix with the
    // benchmark's report.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t child = 0;
        int status = -1;
        // posix_spawn doesn't search PATH, hence the full path in argv[0]. A failed spawn skips
        // the wait; otherwise waitpid reaps the child, and only a normal exit with 0 passes.
        if (posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ) != 0 ||
            waitpid(child, &status, 0) != child || status != 0) {
            state.SkipWithError("du failed");
            // Leaves the loop rather than the function, so the file actions are still destroyed.
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(Du_FolderSize)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// Wall time is the common measure here: du's work is done in a child, outside this process's own
// CPU time.
ORQUIL_BENCH_RATIO("foldersize_vs_du", "Ours_FolderSize", "Du_FolderSize", Wall);
