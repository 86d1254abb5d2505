// Making the entries of a folder and loading their file fields (size, times, attributes) from
// the disk, side by side with find printing the same fields of every file.

#include "bench/BenchFolder.h"
#include "bench/filemodel/BenchDataManager.h"
#include "bench/support/BenchRatios.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

using orquil::bench::BenchDataManager;
using orquil::bench::ScratchFolder;

int FileCount()
{
    return orquil::bench::FullSize() ? 10000 : 500;
}

const std::filesystem::path& Folder()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path path = ScratchFolder("filemodel") / "photos";
        std::filesystem::create_directories(path);
        for (int i = 0; i < FileCount(); ++i)
            std::ofstream(path / ("IMG_" + std::to_string(10000 + i) + ".jpg")) << "x";
        return path;
    }();
    return folder;
}

void BM_Entries_Ours(benchmark::State& state)
{
    const std::u16string folderPath = orquil::text::Utf8ToUtf16(Folder().string());
    BenchDataManager manager;
    std::uint64_t total = 0;
    for (auto _ : state) {
        auto folderAsset = std::make_shared<CAsset>(folderPath, DirEntryRefCountPtr(), DirEntryRefCountPtr(),
                                                    &manager, true, false);
        DirEntryRefCountPtr folder = MakeDirEntry(std::move(folderAsset), {}, &manager);
        std::vector<DirEntryRefCountPtr> entries;
        entries.reserve(static_cast<std::size_t>(FileCount()));
        for (const auto& item : std::filesystem::directory_iterator(Folder())) {
            WIN32_FIND_DATAW found;
            const std::u16string name = orquil::text::Utf8ToUtf16(item.path().filename().string());
            std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 255), found.cFileName);
            auto asset = std::make_shared<CAsset>(found, folder, DirEntryRefCountPtr(), &manager, false);
            entries.push_back(MakeDirEntry(std::move(asset), folder, &manager));
            std::uint64_t size = 0;
            FILETIME modified;
            entries.back()->GetFileSize(size, kReadFileOnly);
            entries.back()->GetModifiedTime(modified, kReadRecordOnly);
            total += size + entries.back()->IsReadOnly();
        }
        benchmark::DoNotOptimize(entries.data());
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * FileCount());
}
BENCHMARK(BM_Entries_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Entries_Find(benchmark::State& state)
{
    const std::string folder = Folder().string();
    for (auto _ : state) {
        const char* argv[] = {"/usr/bin/find", folder.c_str(), "-mindepth", "1", "-printf", "%s %T@ %m\\n", nullptr};
        if (!orquil::bench::RunQuietly(argv)) {
            state.SkipWithError("find cannot be started");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * FileCount());
}
BENCHMARK(BM_Entries_Find)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("entries_and_file_fields", "BM_Entries_Ours", "BM_Entries_Find", Wall);

} // namespace
