// Ten minutes of IMA ADPCM annotation (ORQUIL_BENCH_FULL=1; half a minute otherwise) turned into
// 16-bit PCM: the editor's converter beside sox converting the same file.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/QuietTool.h"
#include "platform/base/Text.h"
#include "imageview/audio/AdpcmConversion.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

const fs::path& Folder()
{
    static const fs::path folder = [] {
        fs::path path = fs::temp_directory_path() / ("audio-bench-" + std::to_string(::getpid()));
        fs::create_directories(path);
        const std::string seconds = orquil::bench::FullSize() ? "600" : "30";
        orquil::bench::QuietTool make({"/usr/bin/sox", "-q", "-n", "-r", "22050", "-c", "1", "-e", "ima-adpcm",
                                       (path / "annotation.wav").string(), "synth", seconds, "sine", "200-3000", "sine",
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

/// The 16-bit samples of a PCM WAVE file's data chunk; empty when there is none.
std::vector<std::int16_t> PcmSamples(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        return value;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return {};
    for (std::size_t at = 12; at + 8 <= bytes.size();) {
        const std::size_t length = word(at + 4);
        if (bytes.compare(at, 4, "data") == 0) {
            std::vector<std::int16_t> samples(std::min(length, bytes.size() - at - 8) / 2);
            std::memcpy(samples.data(), bytes.data() + at + 8, samples.size() * 2);
            return samples;
        }
        at += 8 + length + (length & 1);
    }
    return {};
}

void Ours_AdpcmConversion(benchmark::State& state)
{
    static FolderRemover remover;
    const std::u16string source = orquil::text::Utf8ToUtf16((Folder() / "annotation.wav").string());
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
    orquil::bench::QuietTool sox({"/usr/bin/sox", "-q", (Folder() / "annotation.wav").string(), "-e", "signed", "-b",
                                  "16", (Folder() / "sox.wav").string()});
    for (auto _ : state) {
        if (!sox.Run().succeeded) {
            state.SkipWithError("sox failed");
            return;
        }
    }
    // Once: the same samples on both sides. IMA ADPCM decodes exactly by its tables, so the
    // samples must match but for a step of rounding.
    const std::vector<std::int16_t> ours = PcmSamples(Folder() / "ours.wav");
    const std::vector<std::int16_t> reference = PcmSamples(Folder() / "sox.wav");
    std::string difference = orquil::bench::CompareCounts("samples", static_cast<long long>(ours.size()),
                                                          static_cast<long long>(reference.size()));
    int largest = 0;
    for (std::size_t i = 0; difference.empty() && i < ours.size(); ++i)
        largest = std::max(largest, std::abs(int(ours[i]) - int(reference[i])));
    if (difference.empty() && (ours.empty() || largest > 1))
        difference = "the sides differ: samples apart by " + std::to_string(largest);
    orquil::bench::SidesAgree(state, difference);
}
BENCHMARK(Sox_AdpcmConversion)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("adpcm_vs_sox", "Ours_AdpcmConversion", "Sox_AdpcmConversion", Wall);
