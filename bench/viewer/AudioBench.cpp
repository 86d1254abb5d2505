// Ten minutes of IMA ADPCM annotation turned into 16-bit PCM: the editor's converter beside sox
// converting the same file.

#include "bench/support/BenchRatios.h"
#include "bench/support/QuietTool.h"
#include "platform/base/Text.h"
#include "imageview/audio/AdpcmConversion.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path& Folder()
{
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / ("audio-bench-" + std::to_string(::getpid()));
        fs::create_directories(path);
        orquil::bench::QuietTool make({"/usr/bin/sox", "-q", "-n", "-r", "22050", "-c", "1", "-e", "ima-adpcm",
                                       (path / "ten-minutes.wav").string(), "synth", "600", "sine", "200-3000", "sine",
                                       "440"});
        make.Run();
        return path;
    }();
    return folder;
}

/// Removes the folder at exit. It keeps its own copy of the path: the folder's static is made
/// while this one is, so it ends first.
struct FolderRemover {
    fs::path folder = Folder();
    ~FolderRemover()
    {
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

void Ours_AdpcmConversion(benchmark::State& state)
{
    static FolderRemover remover;
    const std::u16string source = orquil::text::Utf8ToUtf16((Folder() / "ten-minutes.wav").string());
    const std::u16string target = orquil::text::Utf8ToUtf16((Folder() / "ours.wav").string());
    for (auto _ : state) {
        if (ConvertAdpcmFile(source, target) != 0) {
            state.SkipWithError("conversion failed");
            break;
        }
    }
}
BENCHMARK(Ours_AdpcmConversion)->Unit(benchmark::kMillisecond)->UseRealTime();

void Sox_AdpcmConversion(benchmark::State& state)
{
    orquil::bench::QuietTool sox({"/usr/bin/sox", "-q", (Folder() / "ten-minutes.wav").string(), "-e", "signed", "-b",
                                  "16", (Folder() / "sox.wav").string()});
    for (auto _ : state) {
        if (!sox.Run().succeeded) {
            state.SkipWithError("sox failed");
            break;
        }
    }
}
BENCHMARK(Sox_AdpcmConversion)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("adpcm_vs_sox", "Ours_AdpcmConversion", "Sox_AdpcmConversion", Wall);
