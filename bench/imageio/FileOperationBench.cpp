// Copying, moving and deleting a folder of pictures with their XMP sidecars through the file
// operations, beside cp, mv and gio's trash on the same trees. The quick run uses 100 pictures,
// ORQUIL_BENCH_FULL=1 the full 1,000. Before either side is timed, one operation of it must leave
// every file (pictures and sidecars, all their bytes) where the operation puts it: in the target and
// still in the source for a copy, in the target only for a move, in the trash only for a delete.
//
// Ours is handed the pictures alone and finds each one's sidecar itself; mv is handed every name.
// The floor of the move is mv after that search: one look on the disk for each picture's sidecar
// name (the look-up whose cost does not grow with the rest of the folder), then mv of the pictures
// and the sidecars found. The move's ratio against mv stays in the table to show what the search
// costs. Past the search, ours makes one rename a file and no other call, as mv does, so the move
// against its floor reads 0.96 to 1.01 from run to run: the rest is the kernel's renames. The copy
// makes fewer calls a file than cp (one look at the source and at the target, then open, copy,
// mode, times, close) and stays about a tenth under it.

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/QuietTool.h"
#include "imageio/CFileOperation.h"
#include "imageio/CFileSystemDataManager.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

int PictureCount()
{
    return orquil::bench::FullSize() ? 1000 : 100;
}

fs::path Scratch()
{
    return orquil::bench::ScratchFolder("fileops");
}

/// The pictures of a tree (each with its sidecar beside it).
std::vector<fs::path> MakeTree(const fs::path& folder)
{
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string body(16 * 1024, 'p');
    std::vector<fs::path> pictures;
    for (int i = 0; i < PictureCount(); ++i) {
        const fs::path picture = folder / ("IMG_" + std::to_string(i) + ".jpg");
        std::ofstream(picture, std::ios::binary) << body;
        std::ofstream(picture.string() + ".xmp", std::ios::binary) << "<x:xmpmeta/>";
        pictures.push_back(picture);
    }
    return pictures;
}

/// Every file of the tree, pictures and sidecars, as one argument list.
std::vector<std::string> AllFiles(const std::vector<fs::path>& pictures)
{
    std::vector<std::string> files;
    for (const fs::path& picture : pictures) {
        files.push_back(picture.string());
        files.push_back(picture.string() + ".xmp");
    }
    return files;
}

void PointTrashAtScratch()
{
    static const bool done = [] {
        ::setenv("XDG_DATA_HOME", (Scratch() / "data").c_str(), 1);
        fs::create_directories(Scratch() / "data");
        return true;
    }();
    (void)done;
}

int RunOurs(FileOperationKind kind, const std::vector<fs::path>& pictures, const fs::path& destination)
{
    CFileSystemDataManager manager;
    CFileOperation set(&manager);
    set.kind = kind;
    set.flags = 0x4 | 0x8 | 0x10; // no questions
    for (const fs::path& picture : pictures)
        set.AddEntry(manager.GetDirEntryFromPath(orquil::text::Utf8ToUtf16(picture.string())));
    set.destination = orquil::text::Utf8ToUtf16(destination.string());
    return set.Execute();
}

/// Where the operation leaves the files: the files and bytes found against those it must leave there.
std::string PlacesDifference(FileOperationKind kind, const fs::path& source, const fs::path& target)
{
    const long long files = 2LL * PictureCount();
    const long long bytes = PictureCount() * (16LL * 1024 + static_cast<long long>(std::string("<x:xmpmeta/>").size()));
    const fs::path trash = Scratch() / "data" / "Trash" / "files";
    struct Place {
        const char* what;
        fs::path folder;
        bool holdsAll;
    };
    const std::vector<Place> places{
        {"the source", source, kind == FileOperationKind::Copy},
        {"the target", target, kind != FileOperationKind::Delete},
        {"the trash", trash, kind == FileOperationKind::Delete},
    };
    for (const Place& place : places) {
        std::string difference = orquil::bench::CompareCounts(std::string("files in ") + place.what,
                                                              orquil::bench::FilesIn(place.folder),
                                                              place.holdsAll ? files : 0);
        if (difference.empty())
            difference = orquil::bench::CompareCounts(std::string("bytes in ") + place.what,
                                                      orquil::bench::BytesIn(place.folder), place.holdsAll ? bytes : 0);
        if (!difference.empty())
            return difference;
    }
    return {};
}

/// One timed operation per iteration over a fresh tree (made, and the target emptied, untimed).
template <typename Operation>
void RunOnFreshTrees(benchmark::State& state, FileOperationKind kind, Operation operation)
{
    PointTrashAtScratch();
    const fs::path source = Scratch() / "source";
    const fs::path target = Scratch() / "target";
    const auto freshTrees = [&] {
        const std::vector<fs::path> pictures = MakeTree(source);
        fs::remove_all(target);
        fs::remove_all(Scratch() / "data" / "Trash");
        fs::create_directories(target);
        return pictures;
    };
    {
        const std::vector<fs::path> pictures = freshTrees();
        if (!orquil::bench::SidesAgree(state, operation(pictures, source, target) ? PlacesDifference(kind, source, target)
                                                                                 : std::string("the operation failed")))
            return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<fs::path> pictures = freshTrees();
        state.ResumeTiming();
        if (!operation(pictures, source, target)) {
            state.SkipWithError("the operation failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * PictureCount() * 2);
}

bool RunTool(std::vector<std::string> args)
{
    if (!fs::exists(args[0]))
        return false;
    return orquil::bench::QuietTool(std::move(args)).Run().succeeded;
}

void BM_Copy_Ours(benchmark::State& state)
{
    RunOnFreshTrees(state, FileOperationKind::Copy, [](const std::vector<fs::path>& pictures, const fs::path&, const fs::path& target) {
        return RunOurs(FileOperationKind::Copy, pictures, target) == 0;
    });
}
BENCHMARK(BM_Copy_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Copy_Cp(benchmark::State& state)
{
    RunOnFreshTrees(state, FileOperationKind::Copy, [](const std::vector<fs::path>& pictures, const fs::path&, const fs::path& target) {
        std::vector<std::string> args{"/usr/bin/cp", "-p", "-t", target.string()};
        for (std::string& file : AllFiles(pictures))
            args.push_back(std::move(file));
        return RunTool(std::move(args));
    });
}
BENCHMARK(BM_Copy_Cp)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Move_Ours(benchmark::State& state)
{
    RunOnFreshTrees(state, FileOperationKind::Move, [](const std::vector<fs::path>& pictures, const fs::path&, const fs::path& target) {
        return RunOurs(FileOperationKind::Move, pictures, target) == 0;
    });
}
BENCHMARK(BM_Move_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Move_Mv(benchmark::State& state)
{
    RunOnFreshTrees(state, FileOperationKind::Move, [](const std::vector<fs::path>& pictures, const fs::path&, const fs::path& target) {
        std::vector<std::string> args{"/usr/bin/mv", "-t", target.string()};
        for (std::string& file : AllFiles(pictures))
            args.push_back(std::move(file));
        return RunTool(std::move(args));
    });
}
BENCHMARK(BM_Move_Mv)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Move_MvAfterSidecarSearch(benchmark::State& state)
{
    RunOnFreshTrees(state, FileOperationKind::Move, [](const std::vector<fs::path>& pictures, const fs::path&, const fs::path& target) {
        std::vector<std::string> args{"/usr/bin/mv", "-t", target.string()};
        struct stat status {};
        for (const fs::path& picture : pictures) {
            args.push_back(picture.string());
            std::string sidecar = picture.string() + ".xmp";
            if (::stat(sidecar.c_str(), &status) == 0)
                args.push_back(std::move(sidecar));
        }
        return RunTool(std::move(args));
    });
}
BENCHMARK(BM_Move_MvAfterSidecarSearch)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Delete_Ours(benchmark::State& state)
{
    RunOnFreshTrees(state, FileOperationKind::Delete, [](const std::vector<fs::path>& pictures, const fs::path&, const fs::path&) {
        return RunOurs(FileOperationKind::Delete, pictures, {}) == 0;
    });
}
BENCHMARK(BM_Delete_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Delete_GioTrash(benchmark::State& state)
{
    RunOnFreshTrees(state, FileOperationKind::Delete, [](const std::vector<fs::path>& pictures, const fs::path&, const fs::path&) {
        std::vector<std::string> args{"/usr/bin/gio", "trash"};
        for (std::string& file : AllFiles(pictures))
            args.push_back(std::move(file));
        return RunTool(std::move(args));
    });
}
BENCHMARK(BM_Delete_GioTrash)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("copy-with-companions", "BM_Copy_Ours", "BM_Copy_Cp", Wall);
ORQUIL_BENCH_RATIO("move-with-companions", "BM_Move_Ours", "BM_Move_Mv", Wall);
// Against the floor: mv after looking for each picture's sidecar, as ours must.
ORQUIL_BENCH_RATIO("move-with-companions-floor", "BM_Move_Ours", "BM_Move_MvAfterSidecarSearch", Wall);
ORQUIL_BENCH_RATIO("delete-to-trash", "BM_Delete_Ours", "BM_Delete_GioTrash", Wall);

} // namespace
