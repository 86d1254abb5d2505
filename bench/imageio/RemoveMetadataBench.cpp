// Removing the EXIF, IPTC and the program's own XMP from a folder of JPEGs made from the sample
// camera files, beside "exiv2 rm" on copies of the same files. The quick run takes 40 files,
// ORQUIL_BENCH_FULL=1 400. Without the samples or without exiv2 the benchmarks say so and stop.

#include "bench/BenchFolder.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/QuietTool.h"
#include "imageio/MetadataLibWriter.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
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

template <typename Remove> void RunOnFreshCopies(benchmark::State& state, const std::string& side, Remove remove)
{
    Environment& env = Env();
    if (env.samples.empty()) {
        state.SkipWithError("the sample camera JPEGs are not there");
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
        for (const fs::path& file : files)
            removed += RemoveMetadata(orquil::text::Utf8ToUtf16(file.string()), true, true) == 1 ? 1 : 0;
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

ORQUIL_BENCH_RATIO("remove-metadata-vs-exiv2", "BM_RemoveMetadata_Ours", "BM_RemoveMetadata_Exiv2", Wall);

} // namespace
