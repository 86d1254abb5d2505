// Making the entries of a folder and loading their file fields (size, times, attributes) from
// the disk, each entry read by its own path as a refresh of one entry reads it. Before a side is
// timed, it must have seen every file and the same bytes in them.
//
// The ratio is set beside a floor, not beside find. A refresh has only the entry's path, so the
// kernel walks the whole path for each item, where find reads each item relative to the folder it
// has open; and the program lists each item's extended attributes as well (the hidden mark and a
// kept creation time live there), which find never reads. The floor makes exactly those calls for
// every file, one status read and one attribute listing by the full path. An item's asset keeps
// the item's catalogue row, the path among the row's texts with the name as its end (the name is
// written out only when the row goes to the catalogue), and the file fields read into it: so the
// floor also makes, for every file, one new row with the full path in the row's text form and the
// size, times and attribute marks just read, and keeps the rows until the round's end, as ours
// keeps its entries. The row holds the times in local time, and a refresh must ask the zone
// afresh, as it may have changed since the last: the floor asks it once for each second among a
// file's three times, the least that can be asked. It leaves out all else ours
// must do: no entry, no lock, no caches, no conversion of the kept path for the calls. On 10,000
// files the row costs the floor about 2 ms, of which its zone look-ups take about 1.2 ms (medians
// of five interleaved runs on one core, beside a floor without the row and one without the zone).
// Both sides read the folder's names the same way. find's time is printed for the record.

#include "bench/BenchFolder.h"
#include "bench/filemodel/BenchDataManager.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/QuietTool.h"
#include "filemodel/AssetRecord.h"
#include "filemodel/CDirEntry.h"
#include "platform/base/FileAttributes.h"
#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/kernel/Process.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <ctime>
#include <fstream>
#include <limits>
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

/// Calls named for every file of the folder, in the folder's order, as both sides read it.
template <class Named>
void ForEachFileName(Named named)
{
    DIR* folder = ::opendir(Folder().c_str());
    if (folder == nullptr)
        return;
    while (const dirent* item = ::readdir(folder)) {
        const char* name = item->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
            continue;
        named(name);
    }
    ::closedir(folder);
}

/// The program sets its allocator up as it starts, before any folder is listed, and each side
/// runs under the same settings. Left at the C library's own, whether the heap's freed top is
/// handed back after each round, to fault in anew on the next, turns on how its blocks happen to lie.
void UseProgramAllocator()
{
    static const bool set = (orquil::LimitAllocatorArenas(), true);
    benchmark::DoNotOptimize(set);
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
    // Only the name: a record left unset would hand the entry garbage times. The entry reads the
    // record and leaves it as it was, so one cleared record takes each name in turn, as a listing
    // keeps one record for all its items. A listing makes each new asset and its entry together.
    WIN32_FIND_DATAW found{};
    std::u16string name;
    ForEachFileName([&](const char* native) {
        orquil::text::Utf8ToUtf16(native, name);
        const std::size_t length = std::min<std::size_t>(name.size(), 255);
        std::copy_n(name.begin(), length, found.cFileName);
        found.cFileName[length] = 0;
        entries.push_back(MakeFoundDirEntry(found, folder, DirEntryRefCountPtr(), &manager, folder->GetRootTag()));
        std::uint64_t size = 0;
        FILETIME modified;
        entries.back()->GetFileSize(size, kReadFileOnly);
        entries.back()->GetModifiedTime(modified, kReadRecordOnly);
        ++totals.files;
        totals.bytes += static_cast<long long>(size);
        totals.readOnly += entries.back()->IsReadOnly();
    });
    benchmark::DoNotOptimize(entries.data());
    return totals;
}

/// A status read's time shifted by offset seconds, as a file time.
FILETIME StatxFileTime(const statx_timestamp& stamp, long offset)
{
    FILETIME time{};
    orquil::time::TimespecToFileTime(
        timespec{static_cast<time_t>(stamp.tv_sec + offset), static_cast<long>(stamp.tv_nsec)}, time);
    return time;
}

/// A file's three times in local time into its row, asking the zone once for each second among
/// them, the least a refresh can ask: the zone may have changed since the last one.
void TakeLocalTimes(const struct statx& info, AssetRecord& row)
{
    std::int64_t lastSecond = std::numeric_limits<std::int64_t>::min();
    long offset = 0;
    const auto local = [&](const statx_timestamp& stamp) {
        if (stamp.tv_sec != lastSecond) {
            lastSecond = stamp.tv_sec;
            const auto seconds = static_cast<time_t>(stamp.tv_sec);
            std::tm parts{};
            offset = ::localtime_r(&seconds, &parts) != nullptr ? parts.tm_gmtoff : 0;
        }
        return StatxFileTime(stamp, offset);
    };
    row.FTMODIFIED = local(info.stx_mtime);
    row.FTCREATED = local(info.stx_btime);
    row.FTACCESSED = local(info.stx_atime);
}

/// Whether a file's attribute list names the hidden mark (no file of the folder has one, so its
/// value is never read).
bool ListsHiddenMark(const char* names, ssize_t size)
{
    for (ssize_t at = 0; at < size;) {
        const std::string_view name(names + at);
        if (name == "user.hidden")
            return true;
        at += static_cast<ssize_t>(name.size()) + 1;
    }
    return false;
}

/// The floor's work: each file's status and attribute list read by its full path, and a new
/// catalogue row for it holding its name, its path and those fields, kept until the round's end.
FieldTotals FloorTotals(const std::u16string& folderPath)
{
    const std::string folder = Folder().string() + '/';
    std::u16string folderPrefix = folderPath;
    folderPrefix += u'/';
    std::string path;
    // Rows are kept in runs well under the allocator's own-mapping size: one array for all would be
    // mapped anew and fault in on every round, which ours, an allocation per item, never does.
    constexpr std::size_t kRowsPerRun = 512;
    std::vector<std::vector<AssetRecord>> runs;
    std::u16string wideName;
    FieldTotals totals;
    ForEachFileName([&](const char* name) {
        path.assign(folder);
        path += name;
        struct statx info {};
        if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW,
                    STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME, &info) != 0)
            return;
        char names[1024];
        const ssize_t listed = ::llistxattr(path.c_str(), names, sizeof names);
        if (runs.empty() || runs.back().size() == kRowsPerRun)
            runs.emplace_back().reserve(kRowsPerRun);
        AssetRecord& row = runs.back().emplace_back();
        orquil::text::Utf8ToUtf16(name, wideName);
        row.PATH.reserve(folderPrefix.size() + wideName.size());
        row.PATH = folderPrefix;
        row.PATH += wideName;
        row.SIZE = static_cast<double>(info.stx_size);
        TakeLocalTimes(info, row);
        row.ISREADONLY = ToTri((info.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0);
        row.ISHIDDEN = ToTri(name[0] == '.' || ListsHiddenMark(names, listed));
        row.MarkChanged(kFieldName | kFieldSize | kFieldFtModified | kFieldFtCreated | kFieldFtAccessed |
                        kFieldIsReadOnly | kFieldIsHidden);
        row.MarkLoaded(kFieldPath);
        ++totals.files;
        totals.bytes += static_cast<long long>(row.SIZE);
        totals.readOnly += row.ISREADONLY == kTriYes;
    });
    benchmark::DoNotOptimize(runs.data());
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

/// What a side found beside what find printed: the same files, bytes and read-only files.
std::string TotalsDifference(const FieldTotals& side)
{
    const FieldTotals find = FindTotals();
    std::string difference = orquil::bench::CompareCounts("files", side.files, find.files);
    if (difference.empty())
        difference = orquil::bench::CompareCounts("bytes in the files", side.bytes, find.bytes);
    if (difference.empty())
        difference = orquil::bench::CompareCounts("read-only files", side.readOnly, find.readOnly);
    if (difference.empty())
        difference = orquil::bench::CompareCounts("files in the folder", side.files, FileCount());
    return difference;
}

void BM_Entries_Ours(benchmark::State& state)
{
    UseProgramAllocator();
    const std::u16string folderPath = orquil::text::Utf8ToUtf16(Folder().string());
    BenchDataManager manager;
    if (!orquil::bench::SidesAgree(state, TotalsDifference(LoadEntries(manager, folderPath))))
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

void BM_Entries_Floor(benchmark::State& state)
{
    UseProgramAllocator();
    const std::u16string folderPath = orquil::text::Utf8ToUtf16(Folder().string());
    if (!orquil::bench::SidesAgree(state, TotalsDifference(FloorTotals(folderPath))))
        return;
    long long total = 0;
    for (auto _ : state) {
        const FieldTotals totals = FloorTotals(folderPath);
        total += totals.bytes + totals.readOnly;
    }
    benchmark::DoNotOptimize(total);
    state.SetItemsProcessed(state.iterations() * FileCount());
}
BENCHMARK(BM_Entries_Floor)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("entries_and_file_fields_floor", "BM_Entries_Ours", "BM_Entries_Floor", Wall);

} // namespace
