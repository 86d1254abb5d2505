// Benchmarks whose two sides are made to differ on purpose, one per kind of check, beside pairs
// that agree: run through the shared benchmark main, each wrong one must stop with its reason and
// leave its ratio out, while the agreeing ones keep theirs (tests/bench/sides-selftest.sh).

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace orquil::bench;

// Every benchmark here ends in this timed loop. BM_Reference enters it directly, while the others
// first pass a comparison through SidesAgree and enter only when that returns true, so a pair that
// disagrees runs no iterations of its own.
void Loop(benchmark::State& state)
{
    // The range-for over the state is what the library times and counts; DoNotOptimize keeps its
    // trivial body from being removed.
    for (auto _ : state)
        benchmark::DoNotOptimize(state.iterations());
}

// Builds a repeatable sample pattern. The value wraps at 256: sample 36 is 252 and sample 37 is
// 259 - 256 = 3.
std::vector<std::uint8_t> Ramp(std::size_t samples)
{
    std::vector<std::uint8_t> ramp(samples);
    for (std::size_t i = 0; i < samples; ++i)
        ramp[i] = std::uint8_t(i * 7);
    return ramp;
}

void BM_Reference(benchmark::State& state)
{
    Loop(state);
}
BENCHMARK(BM_Reference);

void BM_AgreeingCounts(benchmark::State& state)
{
    if (SidesAgree(state, CompareCounts("days counted", 365, 365)))
        Loop(state);
}
BENCHMARK(BM_AgreeingCounts);

void BM_ClosePictures(benchmark::State& state)
{
    std::vector<std::uint8_t> ours = Ramp(3000), reference = ours;
    // The copy was taken before this change, so the vectors differ in one sample of 3000, and
    // there by one: 70 against 71.
    reference[10] = std::uint8_t(reference[10] + 1);
    if (SidesAgree(state, ComparePictures("the blurred pictures", MeasurePixels(ours.data(), reference.data(), 3000), 2, 40)))
        Loop(state);
}
BENCHMARK(BM_ClosePictures);

void BM_WrongCount(benchmark::State& state)
{
    if (SidesAgree(state, CompareCounts("days counted", 0, 365)))
        Loop(state);
}
BENCHMARK(BM_WrongCount);

void BM_CloseMeans(benchmark::State& state)
{
    // 180 is 6 short of 186, about 3 percent; the 120 of BM_WrongMean is 66 short, about 35
    // percent.
    if (SidesAgree(state, CompareMeans("the mean green", 180.0, 186.0, 0.08)))
        Loop(state);
}
BENCHMARK(BM_CloseMeans);

void BM_WrongMean(benchmark::State& state)
{
    if (SidesAgree(state, CompareMeans("the mean green", 120.0, 186.0, 0.08)))
        Loop(state);
}
BENCHMARK(BM_WrongMean);

void BM_WrongBytes(benchmark::State& state)
{
    // Both strings are 25 bytes long and differ only at offset 20, so comparing sizes alone would
    // not tell them apart.
    const std::string ours = "IMG_0001.JPG IMG_0002.JPG", reference = "IMG_0001.JPG IMG_0003.JPG";
    if (SidesAgree(state, CompareBytes("the names listed", ours.data(), ours.size(), reference.data(), reference.size())))
        Loop(state);
}
BENCHMARK(BM_WrongBytes);

void BM_WrongPicture(benchmark::State& state)
{
    std::vector<std::uint16_t> ours(3000, 30000), reference(3000, 30000);
    // One sample is 900 off and the other 2999 match. The mean difference is only 0.3, so the
    // outlier itself has to be noticed.
    ours[5] = 30900;
    if (SidesAgree(state, ComparePictures("the developed pictures", MeasurePixels(ours.data(), reference.data(), 3000), 256, 60)))
        Loop(state);
}
BENCHMARK(BM_WrongPicture);

/// A folder of its own for the files the sides write, removed with the process.
struct SelfTestFolder {
    // Stays empty when mkdtemp fails, which the destructor tests before it removes anything.
    std::filesystem::path path;
    SelfTestFolder()
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/orquil-sides-selftest-XXXXXX";
        if (const char* made = mkdtemp(pattern))
            path = made;
    }
    ~SelfTestFolder()
    {
        // The overload taking an error code reports failure through it, so a folder that can't be
        // removed does not throw out of the destructor.
        std::error_code ignored;
        if (!path.empty())
            std::filesystem::remove_all(path, ignored);
    }
};

std::filesystem::path WrittenFile(const char* name, const std::string& bytes)
{
    // Made on the first call and shared by the later ones, so files that are compared with each
    // other need different names.
    static const SelfTestFolder folder;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(folder.path / name, std::ios::binary | std::ios::trunc) << bytes;
    return folder.path / name;
}

void BM_SameFiles(benchmark::State& state)
{
    if (SidesAgree(state, CompareFiles("the unpacked sidecar", WrittenFile("a.xmp", "<x:xmpmeta/>"),
                                       WrittenFile("b.xmp", "<x:xmpmeta/>"))))
        Loop(state);
}
BENCHMARK(BM_SameFiles);

void BM_WrongFile(benchmark::State& state)
{
    // The empty c.xmp is written only to learn the shared folder; the path built from it names a
    // file that no call creates.
    const std::filesystem::path missing = WrittenFile("c.xmp", "").parent_path() / "never-written.xmp";
    if (SidesAgree(state, CompareFiles("the unpacked sidecar", WrittenFile("d.xmp", "<x:xmpmeta/>"), missing)))
        Loop(state);
}
BENCHMARK(BM_WrongFile);

void BM_WrongSize(benchmark::State& state)
{
    // The widths are equal, so only the heights, 120 against 107, give the difference away.
    if (SidesAgree(state, CompareSizes("the thumbnails", 160, 120, 160, 107)))
        Loop(state);
}
BENCHMARK(BM_WrongSize);

// The quoted names repeat the function names that BENCHMARK registers, so renaming a benchmark
// means changing its ratio line too.
ORQUIL_BENCH_RATIO("agreeing-counts", "BM_AgreeingCounts", "BM_Reference", Wall);
ORQUIL_BENCH_RATIO("close-pictures", "BM_ClosePictures", "BM_Reference", Wall);
ORQUIL_BENCH_RATIO("wrong-count", "BM_WrongCount", "BM_Reference", Wall);
ORQUIL_BENCH_RATIO("close-means", "BM_CloseMeans", "BM_Reference", Wall);
ORQUIL_BENCH_RATIO("wrong-mean", "BM_WrongMean", "BM_Reference", Wall);
ORQUIL_BENCH_RATIO("wrong-bytes", "BM_WrongBytes", "BM_Reference", Wall);
ORQUIL_BENCH_RATIO("wrong-picture", "BM_WrongPicture", "BM_Reference", Wall);
ORQUIL_BENCH_RATIO("same-files", "BM_SameFiles", "BM_Reference", Wall);
ORQUIL_BENCH_RATIO("wrong-file", "BM_WrongFile", "BM_Reference", Wall);
ORQUIL_BENCH_RATIO("wrong-size", "BM_WrongSize", "BM_Reference", Wall);

} // namespace
