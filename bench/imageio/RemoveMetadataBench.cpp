// Removing the EXIF, IPTC and the program's own XMP from a folder of JPEGs made from the sample
// camera files, beside "exiv2 rm" on copies of the same files. The quick run takes 40 files,
// ORQUIL_BENCH_FULL=1 400. Without the samples or without exiv2 the benchmarks say so and stop.
// Before either is timed, each side strips one set of fresh copies, and exiv2 reads back which files
// still hold EXIF or IPTC: none may on either side. exiv2 rm also drops all XMP and the comment where
// ours keeps XMP other than its own, so exiv2 does a little more work per file than ours.
// Ours replaces each file safely, as the command does: a new file beside each, all made first, each
// flushed to disk (fsync) before it is renamed over its original, and the folder flushed after.
// exiv2 leaves its writes in the page cache. The flushes are the floor of a write that cannot lose
// the photo, so the ratio is set beside exiv2 with its files and folder flushed after it by
// sync(1); exiv2 alone is timed beside it for the record.

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/QuietTool.h"
#include "core/ReplaceFileSafely.h"
#include "imageio/MetadataLibWriter.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kExiv2 = "/usr/bin/exiv2";

int FileCount()
{
    return orquil::bench::FullSize() ? 400 : 40;
}

/// The camera JPEGs the files are copied from: ORQUIL_FIXTURES, else the shared samples beside the
/// source tree.
std::vector<fs::path> SampleJpegs()
{
    const char* named = std::getenv("ORQUIL_FIXTURES");
    const fs::path fixtures =
        (named ? fs::path(named) : fs::path(ORQUIL_SOURCE_DIR).parent_path() / "shared" / "fixtures") /
        "camera-metadata";
    std::vector<fs::path> samples;
    std::error_code error;
    for (fs::directory_iterator it(fixtures, error), end; !error && it != end; it.increment(error))
        if (it->path().extension() == ".jpg")
            samples.push_back(it->path());
    std::sort(samples.begin(), samples.end());
    return samples;
}

struct Environment {
    fs::path folder;
    std::vector<fs::path> samples;

    Environment()
    {
        folder = orquil::bench::StartDecoderPlugIns("remove-metadata");
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
        RegisterXmpNamespaces();
        samples = SampleJpegs();
    }
    ~Environment() { orquil::bench::StopDecoderPlugIns(folder); }
};

Environment& Env()
{
    static Environment environment;
    return environment;
}

/// Fresh copies of the samples, cycled to the file count.
std::vector<fs::path> FreshCopies(const Environment& env, const std::string& side)
{
    const fs::path target = env.folder / side;
    fs::remove_all(target);
    fs::create_directories(target);
    std::vector<fs::path> files;
    for (int i = 0; i < FileCount(); ++i) {
        const fs::path copy = target / ("IMG_" + std::to_string(1000 + i) + ".jpg");
        fs::copy_file(env.samples[static_cast<std::size_t>(i) % env.samples.size()], copy);
        files.push_back(copy);
    }
    return files;
}

/// The files that still hold EXIF or IPTC, as exiv2 reads them (one "file key" a line); -1 when exiv2
/// cannot be run.
long long FilesWithExifOrIptc(const std::vector<fs::path>& files)
{
    std::vector<std::string> args{kExiv2, "-q", "-PEIk"};
    for (const fs::path& file : files)
        args.push_back(file.string());
    const std::optional<std::string> out = orquil::bench::ToolOutput(std::move(args), true);
    if (!out)
        return -1;
    std::set<std::string> holding;
    for (std::size_t at = 0; at < out->size();) {
        std::size_t end = out->find('\n', at);
        if (end == std::string::npos)
            end = out->size();
        const std::string line = out->substr(at, end - at);
        for (const fs::path& file : files)
            if (line.starts_with(file.string() + ' ')) {
                holding.insert(file.string());
                break;
            }
        at = end + 1;
    }
    return static_cast<long long>(holding.size());
}

template <typename Remove> void RunOnFreshCopies(benchmark::State& state, const std::string& side, Remove remove)
{
    Environment& env = Env();
    if (env.samples.empty()) {
        state.SkipWithError("the sample camera JPEGs are not there");
        return;
    }
    if (fs::exists(kExiv2)) {
        const std::vector<fs::path> files = FreshCopies(env, side);
        if (!remove(files)) {
            state.SkipWithError("removing the metadata failed");
            return;
        }
        if (!orquil::bench::SidesAgree(state,
                                       orquil::bench::CompareCounts("files still holding EXIF or IPTC after " + side,
                                                                    FilesWithExifOrIptc(files), 0)))
            return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::vector<fs::path> files = FreshCopies(env, side);
        state.ResumeTiming();
        if (!remove(files)) {
            state.SkipWithError("removing the metadata failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * FileCount());
}

void BM_RemoveMetadata_Ours(benchmark::State& state)
{
    RunOnFreshCopies(state, "ours", [](const std::vector<fs::path>& files) {
        // Some samples carry what the encoder cannot write again; the run goes on past them.
        int removed = 0;
        {
            SafeReplaceBatch batch; // as the command's run puts its files in place together
            for (const fs::path& file : files)
                removed += RemoveMetadata(orquil::text::Utf8ToUtf16(file.string()), true, true) == 1 ? 1 : 0;
            if (!batch.Finish())
                return false;
        }
        return removed > 0;
    });
}
BENCHMARK(BM_RemoveMetadata_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RemoveMetadata_Exiv2(benchmark::State& state)
{
    if (!fs::exists(kExiv2)) {
        state.SkipWithError("exiv2 is not installed");
        return;
    }
    RunOnFreshCopies(state, "exiv2", [](const std::vector<fs::path>& files) {
        std::vector<std::string> args{kExiv2, "-q", "rm"};
        for (const fs::path& file : files)
            args.push_back(file.string());
        return orquil::bench::QuietTool(std::move(args)).Run().started;
    });
}
BENCHMARK(BM_RemoveMetadata_Exiv2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RemoveMetadata_Exiv2Flushed(benchmark::State& state)
{
    if (!fs::exists(kExiv2)) {
        state.SkipWithError("exiv2 is not installed");
        return;
    }
    RunOnFreshCopies(state, "exiv2-flushed", [](const std::vector<fs::path>& files) {
        std::vector<std::string> args{kExiv2, "-q", "rm"};
        std::vector<std::string> flush{"/usr/bin/sync"};
        for (const fs::path& file : files) {
            args.push_back(file.string());
            flush.push_back(file.string());
        }
        flush.push_back(files.front().parent_path().string());
        return orquil::bench::QuietTool(std::move(args)).Run().started &&
               orquil::bench::QuietTool(std::move(flush)).Run().succeeded;
    });
}
BENCHMARK(BM_RemoveMetadata_Exiv2Flushed)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("remove-metadata-vs-exiv2-flushed", "BM_RemoveMetadata_Ours", "BM_RemoveMetadata_Exiv2Flushed",
                   Wall);

} // namespace
