// Making the entries of a folder and loading their file fields (size, times, attributes) from
// the disk, side by side with find printing the same fields of every file. Before either is
// timed, both sides must have seen every file and the same bytes in them.

#include "bench/BenchFolder.h"
#include "bench/filemodel/BenchDataManager.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/QuietTool.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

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

struct FieldTotals {
    long long files = 0;
    long long bytes = 0;
    long long readOnly = 0;
};

/// Ours' work: an entry for every file of the folder, with its size, time and attributes loaded.
FieldTotals LoadEntries(BenchDataManager& manager, const std::u16string& folderPath)
{
    auto folderAsset = std::make_shared<CAsset>(folderPath, DirEntryRefCountPtr(), DirEntryRefCountPtr(), &manager,
                                                true, false);
    DirEntryRefCountPtr folder = MakeDirEntry(std::move(folderAsset), {}, &manager);
    std::vector<DirEntryRefCountPtr> entries;
    entries.reserve(static_cast<std::size_t>(FileCount()));
    FieldTotals totals;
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
        ++totals.files;
        totals.bytes += static_cast<long long>(size);
        totals.readOnly += entries.back()->IsReadOnly();
    }
    benchmark::DoNotOptimize(entries.data());
    return totals;
}

std::vector<std::string> FindArguments()
{
    return {"/usr/bin/find", Folder().string(), "-mindepth", "1", "-printf", "%s %T@ %m\\n"};
}

/// The files, bytes and files without the owner's write right that find printed.
FieldTotals FindTotals()
{
    FieldTotals totals;
    const std::optional<std::string> out = orquil::bench::ToolOutput(FindArguments());
    if (!out)
        return {-1, -1, -1};
    std::istringstream lines(*out);
    long long size = 0;
    std::string time, mode;
    while (lines >> size >> time >> mode) {
        ++totals.files;
        totals.bytes += size;
        totals.readOnly += (std::stoi(mode, nullptr, 8) & 0200) == 0;
    }
    return totals;
}

std::string EntriesDifference(BenchDataManager& manager, const std::u16string& folderPath)
{
    const FieldTotals ours = LoadEntries(manager, folderPath);
    const FieldTotals find = FindTotals();
    std::string difference = orquil::bench::CompareCounts("files", ours.files, find.files);
    if (difference.empty())
        difference = orquil::bench::CompareCounts("bytes in the files", ours.bytes, find.bytes);
    if (difference.empty())
        difference = orquil::bench::CompareCounts("read-only files", ours.readOnly, find.readOnly);
    if (difference.empty())
        difference = orquil::bench::CompareCounts("files in the folder", ours.files, FileCount());
    return difference;
}

void BM_Entries_Ours(benchmark::State& state)
{
    const std::u16string folderPath = orquil::text::Utf8ToUtf16(Folder().string());
    BenchDataManager manager;
    if (!orquil::bench::SidesAgree(state, EntriesDifference(manager, folderPath)))
        return;
    long long total = 0;
    for (auto _ : state) {
        const FieldTotals totals = LoadEntries(manager, folderPath);
        total += totals.bytes + totals.readOnly;
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * FileCount());
}
BENCHMARK(BM_Entries_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Entries_Find(benchmark::State& state)
{
    orquil::bench::QuietTool find(FindArguments());
    for (auto _ : state) {
        if (!find.Run().succeeded) {
            state.SkipWithError("find cannot be started");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * FileCount());
}
BENCHMARK(BM_Entries_Find)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("entries_and_file_fields", "BM_Entries_Ours", "BM_Entries_Find", Wall);

} // namespace
