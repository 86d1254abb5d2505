// Regrouping a listing of JPEGs by date taken on every processor: the scope's filing split (one
// worker per started 250 entries, the caller taking the last range), each entry's date read from
// its file before it joins the group table. Beside it exiftool reading the same tag of the same
// files in one run ("-fast -n -DateTimeOriginal -csv").
//
// The pictures are copies of a camera sample with its EXIF date: 250 of them, or 2,000 with
// ORQUIL_BENCH_FULL=1. Without the sample, the decoders or exiftool the benchmark is skipped.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/QuietTool.h"
#include "browser/scope/ScopeFiling.h"
#include "core/ThreadLib.h"
#include "core/ThreadStore.h"
#include "filemodel/CDirEntry.h"
#include "filemodel/CGroupTable.h"
#include "filemodel/data/CDataManager.h"
#include "metadata/MetadataValue.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kDateTakenTag = 83;
constexpr int kReadAsNeeded = 0;
constexpr int kGroupByDay = 3;

/// The camera sample, from the sample files the tests read (ORQUIL_FIXTURES, else beside the
/// checkout).
fs::path SamplePicture()
{
    const char* folder = std::getenv("ORQUIL_FIXTURES");
    const fs::path base = folder && *folder ? fs::path(folder)
                                            : fs::path(ORQUIL_SOURCE_DIR).parent_path() / "shared" / "fixtures";
    return base / "camera-metadata" / "Canon.jpg";
}

struct DatedFolder {
    fs::path plugIns;
    fs::path pictures;
    std::vector<std::string> files;

    ~DatedFolder()
    {
        if (!plugIns.empty())
            orquil::bench::StopDecoderPlugIns(plugIns);
    }
    DatedFolder()
    {
        ThreadLib::Initialize();
        plugIns = orquil::bench::StartDecoderPlugIns("scope-regroup");
        std::error_code error;
        const fs::path sample = SamplePicture();
        if (plugIns.empty() || !fs::is_regular_file(sample, error))
            return;
        pictures = plugIns / "dated";
        fs::create_directories(pictures, error);
        const int count = orquil::bench::FullSize() ? 2000 : 250;
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "dated%04d.jpg", i);
            if (!fs::copy_file(sample, pictures / name, fs::copy_options::overwrite_existing, error)) {
                files.clear();
                return;
            }
            files.emplace_back(name);
        }
    }
};

DatedFolder& Env()
{
    static DatedFolder environment;
    return environment;
}

/// The days exiftool finds the pictures taken on, read once for the check that both sides agree;
/// -1 without exiftool.
long long ExiftoolDays(const DatedFolder& env)
{
    std::error_code error;
    if (!fs::exists("/usr/bin/exiftool", error))
        return -1;
    const std::string command =
        "/usr/bin/exiftool -q -fast -n -DateTimeOriginal -csv '" + env.pictures.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::set<std::string> days;
    char line[4096];
    bool header = true;
    while (std::fgets(line, sizeof line, pipe)) {
        if (header) {
            header = false;
            continue;
        }
        const std::string row = line;
        const std::size_t comma = row.rfind(',');
        if (comma != std::string::npos && row.size() >= comma + 11)
            days.insert(row.substr(comma + 1, 10));
    }
    ::pclose(pipe);
    return static_cast<long long>(days.size());
}

void BM_RegroupByDateTaken(benchmark::State& state)
{
    DatedFolder& env = Env();
    if (env.files.empty())
        return state.SkipWithError("no camera sample or no standard decoder");
    // The program's data manager over a new catalogue: it reads the dates from the files.
    CDataManager data((env.plugIns / "Catalog").u16string(), u"ORQVTAG", 0);
    data.SetCatalogCreator([](const std::u16string&) { return 513; });
    data.InitRootsAndOnline();
    const DirEntryRefCountPtr parent = data.GetDirEntryFromPath(env.pictures.u16string(), {});
    if (parent.IsNull())
        return state.SkipWithError("the pictures' folder has no entry");
    const int processors = orquil::scope::SystemProcessorCount();
    int groups = 0;
    bool datesRead = false;
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        state.PauseTiming();
        // Entries fresh from a listing: no date read yet.
        CDirRefTable entries;
        for (const std::string& name : env.files)
            entries.Add(data.GetDirEntryFromPath((env.pictures / name).u16string(), parent));
        CGroupTable table(kDateTakenTag, kGroupByDay, false);
        CThreadStore workers;
        state.ResumeTiming();
        orquil::scope::RunFilingRanges(entries.GetCount(), processors, workers,
                                       [&](int first, int end, const std::function<bool()>& stop) {
                                           for (int i = first; i < end && !stop(); ++i) {
                                               const DirEntryRefCountPtr entry = entries.GetAt(i);
                                               // The date is read here, on the worker, not under
                                               // the table's lock.
                                               MetadataValue value;
                                               entry->GetMetadata(kDateTakenTag, value, kReadAsNeeded, false);
                                               table.AddEntry(entry);
                                           }
                                       });
        groups = table.GetGroupCount();
        benchmark::DoNotOptimize(groups);
        state.PauseTiming();
        std::u16string label;
        if (groups > 0)
            table.GetGroupLabel(0, label);
        datesRead = !label.empty() && label.find(u'2') != std::u16string::npos;
        state.ResumeTiming();
        if (!datesRead) {
            static std::string reason;
            reason = "the date taken was not read from the files: " + orquil::text::Utf16ToUtf8(label);
            return state.SkipWithError(reason.c_str());
        }
    }
    state.counters["dates_read"] = datesRead ? 1 : 0;
    cpu.Report(state);
    state.counters["groups"] = groups;
    // Grouped by day, ours makes one group for each day exiftool reads from the files.
    if (const long long days = ExiftoolDays(env); days >= 0)
        orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("days the pictures were taken on", groups, days));
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * env.files.size()));
}
BENCHMARK(BM_RegroupByDateTaken)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExiftoolDateTaken(benchmark::State& state)
{
    DatedFolder& env = Env();
    std::error_code error;
    if (env.files.empty() || !fs::exists("/usr/bin/exiftool", error))
        return state.SkipWithError("no camera sample or no exiftool");
    orquil::bench::QuietTool tool(
        {"/usr/bin/exiftool", "-q", "-fast", "-n", "-DateTimeOriginal", "-csv", env.pictures.string()});
    for (auto _ : state) {
        if (!tool.Run().succeeded)
            return state.SkipWithError("exiftool failed");
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * env.files.size()));
}
BENCHMARK(BM_ExiftoolDateTaken)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("scope-regroup-by-date-taken", "BM_RegroupByDateTaken", "BM_ExiftoolDateTaken", Wall);

} // namespace
