// The develop road from a sensor DNG to a finished 16-bit picture beside LibRaw's AHD development of
// the same file: ours is the RAW decoder's mosaic hand-over, the develop page's request and the
// develop processor with neutral settings; LibRaw's its library calls in this process (open, unpack,
// dcraw_process, the 16-bit sRGB picture) and dcraw_emu as a whole process (-w -o 1 -q 3 -W -c 0
// -g 2.4 12.92 -T -6, its TIFF written; -c 0 keeps the file's white level, as the library calls
// and ours do, where its default lowers it to the brightest value found). Once, after the timed
// runs, each side's picture is held against LibRaw's in this process: the same size and close to
// it sample by sample (ComparePictureToLibRaw). The DNG is 1600 x 1200 (ORQUIL_BENCH_FULL=1:
// 6000 x 4000, 24 MP),
// 14 bits above a black level. After the table: "ratio develop-road-vs-libraw-1-thread",
// "ratio develop-road-vs-libraw-all-threads", "ratio develop-road-vs-dcraw-emu-1-thread" and
// "ratio develop-road-vs-dcraw-emu-all-threads" (target 1.0), and
// "ratio develop-road-vs-dcraw-emu-peak-memory" (target 1.0): the peak resident memory of a copy of
// this program that only develops the file, beside dcraw_emu's, on all threads, and
// "ratio develop-road-vs-dcraw-emu-peak-memory-above-start" (target 1.0): the same above each
// program's start-up footprint (the floor, below).

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/CfaMosaic.h"
#include "bench/support/RawDevelopSides.h"

#include "develop/page/DevelopRawSource.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/develop/CDevelopProcessor.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <omp.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

using namespace orquil::bench;
namespace fs = std::filesystem;

int Threads(const benchmark::State& state)
{
    return state.range(0) == 0 ? omp_get_num_procs() : 1;
}

/// What a side made: the picture's size and, when asked for, its samples (top-down, red first, 16
/// bits).
struct Made {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> rgb;
};

Made DevelopOurs(const std::vector<std::uint8_t>& bytes, bool keep = false)
{
    Made made;
    // As the develop page reads a RAW file.
    const DevelopRawSource source = CameraDataOf(bytes);
    if (!source.mosaic.IsValid())
        return made;
    DevelopRequest request = MakeRawRequestTemplate(source);
    request.mode = 0;
    request.demosaicInput = 1;
    CDevelopProcessor processor;
    processor.SetRequest(request);
    CDevelopParams settings(0);
    // The mosaic was decoded for this develop alone: the road hands it over, as the image
    // document's develop road does.
    settings.inPlace = 1;
    CDIBPtr output;
    const CDIBPtr developed = processor.Apply(output, source.mosaic, settings);
    if (!developed.IsValid() || developed->GetBitCount() != 64)
        return made;
    made.width = developed->GetWidth();
    made.height = developed->GetHeight();
    if (keep)
        for (int y = 0; y < made.height; ++y) {
            // Rows lie bottom-up; a 64-bit pixel holds red, green, blue and alpha.
            const auto* row = reinterpret_cast<const std::uint16_t*>(developed->GetScanLine(made.height - 1 - y));
            for (int x = 0; x < made.width; ++x)
                made.rgb.insert(made.rgb.end(), {row[4 * x], row[4 * x + 1], row[4 * x + 2]});
        }
    return made;
}

Made DevelopLibRaw(const std::vector<std::uint8_t>& bytes, bool keep = false)
{
    Made made;
    const LibRawImage image = DevelopWithLibRaw(bytes, false);
    if (!image || image->colors != 3 || image->bits != 16)
        return made;
    made.width = image->width;
    made.height = image->height;
    if (keep) {
        const auto* words = reinterpret_cast<const std::uint16_t*>(image->data);
        made.rgb.assign(words, words + static_cast<std::size_t>(made.width) * made.height * 3);
    }
    return made;
}

/// A side's picture against LibRaw's in this process: within 55 dB, no sample more than an eighth of
/// the range apart. Ours interpolates its own way at the edges (measured 64 dB, largest 6,293);
/// dcraw_emu runs the same library and matches it exactly.
std::string ComparePictureToLibRaw(const char* what, const Made& made)
{
    static const Made reference = DevelopLibRaw(MosaicDngBytes("road"), true);
    std::string difference = CompareSizes(what, made.width, made.height, reference.width, reference.height);
    if (difference.empty() && made.rgb.size() != reference.rgb.size())
        difference = CompareCounts(std::string(what) + " samples", static_cast<long long>(made.rgb.size()),
                                   static_cast<long long>(reference.rgb.size()));
    if (difference.empty())
        difference =
            ComparePictures(what, MeasurePixels(made.rgb.data(), reference.rgb.data(), made.rgb.size()), 8192, 55);
    return difference;
}

/// The DNG as a file for dcraw_emu, removed when the program ends.
const fs::path& DngFile()
{
    struct File {
        fs::path path;
        ~File()
        {
            std::error_code error;
            fs::remove(path, error);
        }
    };
    static const File file = [] {
        File f{fs::temp_directory_path() / ("orquil-road-bench-" + std::to_string(::getpid()) + ".dng")};
        const auto& bytes = MosaicDngBytes("road");
        std::ofstream(f.path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return f;
    }();
    return file.path;
}

/// Runs a program with OMP_NUM_THREADS set to threads (0: as inherited), its output thrown away;
/// false unless it ended with 0.
bool Spawn(std::vector<std::string> args, int threads, std::vector<std::string> extraEnv)
{
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = std::move(extraEnv);
    if (threads > 0)
        env.push_back("OMP_NUM_THREADS=" + std::to_string(threads));
    for (char** e = environ; *e != nullptr; ++e)
        if (threads <= 0 || std::strncmp(*e, "OMP_NUM_THREADS=", 16) != 0)
            env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return started && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

/// The peak resident memory of a program in bytes, through GNU time: a child started from this
/// large process would report this process's peak as its own; -1 when it did not run.
double PeakMemoryOf(std::vector<std::string> args, std::vector<std::string> extraEnv)
{
    const fs::path report = fs::temp_directory_path() / ("orquil-road-bench-rss-" + std::to_string(::getpid()));
    args.insert(args.begin(), {"/usr/bin/time", "-f", "%M", "-o", report.string()});
    if (!Spawn(std::move(args), 0, std::move(extraEnv)))
        return -1;
    std::ifstream in(report);
    double kilobytes = -1;
    in >> kilobytes;
    std::error_code error;
    fs::remove(report, error);
    return kilobytes > 0 ? kilobytes * 1024.0 : -1;
}

std::vector<std::string> DcrawEmuArgs()
{
    return {"/usr/bin/dcraw_emu", "-w", "-o", "1", "-q", "3", "-W", "-c", "0", "-g", "2.4", "12.92", "-T", "-6",
            DngFile().string()};
}

/// Whether dcraw_emu wrote its picture of the file (removed again).
bool DcrawEmuWrote()
{
    const fs::path tiff = DngFile().string() + ".tiff";
    std::error_code error;
    const bool written = fs::file_size(tiff, error) > 0 && !error;
    fs::remove(tiff, error);
    return written;
}

/// The picture of an uncompressed 16-bit RGB TIFF in one strip, as dcraw_emu -T -6 writes it (its
/// byte order, the first image's size and strip); nothing when the file is not such a TIFF.
Made ReadDcrawTiff(const fs::path& path)
{
    Made made;
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 8 ||
        (bytes.compare(0, 4, std::string("II*\0", 4)) != 0 && bytes.compare(0, 4, std::string("MM\0*", 4)) != 0))
        return made;
    const bool little = bytes[0] == 'I';
    const auto number = [&](std::size_t at, int size) {
        std::uint32_t value = 0;
        for (int i = 0; i < size && at + i < bytes.size(); ++i) {
            const std::uint32_t byte = static_cast<unsigned char>(bytes[at + i]);
            value |= little ? byte << (8 * i) : byte << (8 * (size - 1 - i));
        }
        return value;
    };
    const std::size_t directory = number(4, 4);
    const std::size_t entries = number(directory, 2);
    std::size_t strip = 0;
    int bits = 0;
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t entry = directory + 2 + 12 * i;
        const std::uint32_t tag = number(entry, 2);
        const std::uint32_t value = number(entry + 2, 2) == 3 ? number(entry + 8, 2) : number(entry + 8, 4);
        if (tag == 256)
            made.width = static_cast<int>(value);
        else if (tag == 257)
            made.height = static_cast<int>(value);
        else if (tag == 258)
            bits = static_cast<int>(number(entry + 4, 4) == 1 ? value : number(value, 2));
        else if (tag == 273 && number(entry + 4, 4) == 1)
            strip = value;
    }
    const std::size_t samples = static_cast<std::size_t>(made.width) * made.height * 3;
    if (bits != 16 || strip == 0 || strip + 2 * samples > bytes.size())
        return Made{made.width, made.height, {}};
    made.rgb.resize(samples);
    for (std::size_t i = 0; i < samples; ++i)
        made.rgb[i] = static_cast<std::uint16_t>(number(strip + 2 * i, 2));
    return made;
}

/// dcraw_emu's picture of the file, made once more and read back.
Made DcrawEmuPicture()
{
    const fs::path tiff = DngFile().string() + ".tiff";
    Made made;
    if (Spawn(DcrawEmuArgs(), 0, {}))
        made = ReadDcrawTiff(tiff);
    std::error_code error;
    fs::remove(tiff, error);
    return made;
}

/// dcraw_emu on the file with the given thread count; false when it did not run or wrote nothing.
bool RunDcrawEmu(int threads)
{
    return Spawn(DcrawEmuArgs(), threads, {}) && DcrawEmuWrote();
}

/// Set in the copy of this program that develops the file once for the memory comparison.
constexpr const char* kAloneVariable = "ORQUIL_BENCH_ROAD_ALONE";

/// The develop road once, alone in its process (registered only in that copy).
void RoadAlone(benchmark::State& state)
{
    CDIBFactory::CreateInstance();
    for (auto _ : state)
        if (DevelopOurs(MosaicDngBytes("road")).width != MosaicWidth())
            state.SkipWithError("the develop road made no picture");
}

[[maybe_unused]] const bool g_alone = std::getenv(kAloneVariable) != nullptr &&
                                      benchmark::RegisterBenchmark("RoadAlone", RoadAlone)->Iterations(1) != nullptr;

/// The picture the copy develops, made here once from the same file by the same road and held
/// against LibRaw's: the copy's memory only counts for a road that makes the right picture.
bool OursMadeThePicture(benchmark::State& state)
{
    CDIBFactory::CreateInstance();
    return SidesAgree(state,
                      ComparePictureToLibRaw("the developed picture", DevelopOurs(MosaicDngBytes("road"), true)));
}

/// Peak resident memory of the develop road (a copy of this program that develops the file once)
/// and of dcraw_emu, both on all threads.
void OursMemory(benchmark::State& state)
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    const std::string alone = "ORQUIL_BENCH_ROAD_ALONE=1"; // kAloneVariable, set
    double peak = -1;
    for (auto _ : state)
        if (!error)
            peak = PeakMemoryOf({self.string(), "--benchmark_filter=^RoadAlone"}, {alone});
    if (peak < 0)
        return state.SkipWithError("the develop road's copy did not run");
    if (!OursMadeThePicture(state))
        return;
    state.counters[kPeakRss] = peak;
}

void DcrawEmuMemory(benchmark::State& state)
{
    double peak = -1;
    for (auto _ : state)
        peak = PeakMemoryOf(DcrawEmuArgs(), {});
    if (peak < 0 || !DcrawEmuWrote())
        return state.SkipWithError("dcraw_emu wrote no picture");
    if (!SidesAgree(state, ComparePictureToLibRaw("dcraw_emu's picture", DcrawEmuPicture())))
        return;
    state.counters[kPeakRss] = peak;
}

// The floor of the peak memory: the copy of this program starts with every library this benchmark
// links loaded (its own, Qt's, and LibRaw's for the other sides), about 25 MB before it reads the
// file, where dcraw_emu starts at about 4 MB. The develop's own memory is each peak above its
// program's start: ours' copy run with no benchmark, dcraw_emu asked only for its version.
double AboveStart(double peak, double start)
{
    return peak < 0 || start < 0 ? -1 : peak - start;
}

void OursMemoryAboveStart(benchmark::State& state)
{
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    double above = -1;
    for (auto _ : state)
        if (!error)
            above = AboveStart(
                PeakMemoryOf({self.string(), "--benchmark_filter=^RoadAlone"}, {"ORQUIL_BENCH_ROAD_ALONE=1"}),
                PeakMemoryOf({self.string(), "--benchmark_filter=^$"}, {}));
    if (above < 0)
        return state.SkipWithError("the develop road's copy did not run");
    if (!OursMadeThePicture(state))
        return;
    state.counters[kPeakRss] = above;
}

void DcrawEmuMemoryAboveStart(benchmark::State& state)
{
    double above = -1;
    for (auto _ : state)
        above = AboveStart(PeakMemoryOf(DcrawEmuArgs(), {}), PeakMemoryOf({"/usr/bin/dcraw_emu", "-v"}, {}));
    if (above < 0 || !DcrawEmuWrote())
        return state.SkipWithError("dcraw_emu wrote no picture");
    if (!SidesAgree(state, ComparePictureToLibRaw("dcraw_emu's picture", DcrawEmuPicture())))
        return;
    state.counters[kPeakRss] = above;
}

void Ours(benchmark::State& state)
{
    CDIBFactory::CreateInstance();
    omp_set_num_threads(Threads(state));
    const auto& bytes = MosaicDngBytes("road");
    for (auto _ : state)
        benchmark::DoNotOptimize(DevelopOurs(bytes).width);
    SidesAgree(state, ComparePictureToLibRaw("the developed picture", DevelopOurs(bytes, true)));
    omp_set_num_threads(omp_get_num_procs());
}

void LibRawCalls(benchmark::State& state)
{
    omp_set_num_threads(Threads(state));
    const auto& bytes = MosaicDngBytes("road");
    for (auto _ : state) {
        const Made made = DevelopLibRaw(bytes);
        if (made.width != MosaicWidth() || made.height != MosaicHeight()) {
            state.SkipWithError("LibRaw made no picture of the file");
            break;
        }
    }
    omp_set_num_threads(omp_get_num_procs());
}

void DcrawEmu(benchmark::State& state)
{
    if (::access("/usr/bin/dcraw_emu", X_OK) != 0) {
        state.SkipWithError("no dcraw_emu");
        return;
    }
    for (auto _ : state)
        if (!RunDcrawEmu(Threads(state))) {
            state.SkipWithError("dcraw_emu wrote no picture");
            return;
        }
    SidesAgree(state, ComparePictureToLibRaw("dcraw_emu's picture", DcrawEmuPicture()));
}

// Argument 1: one thread; 0: all of them.
BENCHMARK(Ours)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibRawCalls)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DcrawEmu)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OursMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DcrawEmuMemory)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OursMemoryAboveStart)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DcrawEmuMemoryAboveStart)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("develop-road-vs-libraw-1-thread", "Ours/1", "LibRawCalls/1", Wall);
ORQUIL_BENCH_RATIO("develop-road-vs-libraw-all-threads", "Ours/0", "LibRawCalls/0", Wall);
ORQUIL_BENCH_RATIO("develop-road-vs-dcraw-emu-1-thread", "Ours/1", "DcrawEmu/1", Wall);
ORQUIL_BENCH_RATIO("develop-road-vs-dcraw-emu-all-threads", "Ours/0", "DcrawEmu/0", Wall);
ORQUIL_BENCH_RATIO("develop-road-vs-dcraw-emu-peak-memory", "OursMemory", "DcrawEmuMemory", PeakRss);
ORQUIL_BENCH_RATIO("develop-road-vs-dcraw-emu-peak-memory-above-start", "OursMemoryAboveStart",
                   "DcrawEmuMemoryAboveStart", PeakRss);
