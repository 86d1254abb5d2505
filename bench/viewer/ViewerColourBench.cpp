// The viewer's greyscale, 256-colour reduction and one-click exposure of a camera-sized picture
// (ORQUIL_BENCH_FULL=1: 6000 x 4000, 24 MP; else 1600 x 1200) beside ImageMagick's
// "-colorspace Gray", "-colors 256" and "-contrast-stretch 0.1%x0.1%" on the same pixels. Each
// convert run reads and writes a PPM; a plain PPM copy by the same tool is timed beside it in the
// same iteration and taken off, so only the operation counts. After the table one "ratio" line per
// operation: our time over convert's (below 1 = faster).

#include "bench/support/BenchRatios.h"
#include "bench/support/PpmFiles.h"
#include "bench/support/QuietTool.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "viewer/periphery/ViewerPeriphery.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr const char* kConvert = "/usr/bin/convert";

/// The picture as a PPM for convert and as a pixel buffer for the viewer, the same pixels.
struct Picture {
    fs::path folder;
    fs::path ppm;
    CDIBPtr dib;

    Picture()
    {
        folder = fs::temp_directory_path() / ("orquil-colour-bench-" + std::to_string(getpid()));
        fs::create_directories(folder);
        ppm = folder / "picture.ppm";
        const bool full = orquil::bench::FullSize();
        const std::string size = full ? "6000x4000" : "1600x1200";
        // A dull, colourful picture: a narrow range to stretch, many colours to reduce.
        orquil::bench::QuietTool make({kConvert, "-size", size, "plasma:#504038-#90a0b0", "-depth", "8", ppm.string()});
        if (!fs::exists(kConvert) || !make.Run().succeeded)
            return;
        CDIBFactory::CreateInstance();
        dib = orquil::bench::ReadPpmDib(ppm);
    }
    ~Picture()
    {
        std::error_code error;
        fs::remove_all(folder, error);
    }
};

Picture& ThePicture()
{
    static Picture picture;
    return picture;
}

enum Operation { Grey = 0, Colours256 = 1, Exposure = 2 };

CDIBPtr RunOurs(const CDIBPtr& source, int operation)
{
    switch (operation) {
    case Grey: return orquil::viewer::ViewerPeriphery::Desaturate(source);
    case Colours256: return ConvertDIBPixelFormat(source, 136, nullptr, nullptr, nullptr, 256);
    default: return orquil::viewer::ViewerPeriphery::OneClickExposure(source);
    }
}

void BM_Ours(benchmark::State& state)
{
    Picture& picture = ThePicture();
    if (picture.dib.IsNull()) {
        state.SkipWithError("convert could not make the picture");
        return;
    }
    for (auto _ : state) {
        const CDIBPtr result = RunOurs(picture.dib, static_cast<int>(state.range(0)));
        if (result.IsNull()) {
            state.SkipWithError("the operation gave no picture");
            return;
        }
        benchmark::DoNotOptimize(result.Get());
    }
}

double SecondsOf(orquil::bench::QuietTool& tool, bool& ok)
{
    const auto start = std::chrono::steady_clock::now();
    ok = tool.Run().succeeded && ok;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Convert(benchmark::State& state)
{
    Picture& picture = ThePicture();
    if (picture.dib.IsNull()) {
        state.SkipWithError("convert could not make the picture");
        return;
    }
    static const std::vector<std::string> kOperations[] = {
        {"-colorspace", "Gray"}, {"-colors", "256"}, {"-contrast-stretch", "0.1%x0.1%"}};
    const fs::path out = picture.folder / "out.ppm";
    std::vector<std::string> args = {kConvert, picture.ppm.string()};
    for (const std::string& arg : kOperations[state.range(0)])
        args.push_back(arg);
    args.push_back(out.string());
    orquil::bench::QuietTool operation(args);
    orquil::bench::QuietTool copy({kConvert, picture.ppm.string(), out.string()});
    for (auto _ : state) {
        bool ok = true;
        const double both = SecondsOf(operation, ok);
        const double plain = SecondsOf(copy, ok);
        if (!ok) {
            state.SkipWithError("convert failed");
            return;
        }
        // Only the operation: reading and writing the PPM are what the copy costs.
        state.SetIterationTime(std::max(both - plain, 1e-6));
    }
}

} // namespace

BENCHMARK(BM_Ours)->Arg(Grey)->Arg(Colours256)->Arg(Exposure)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convert)->Arg(Grey)->Arg(Colours256)->Arg(Exposure)->Unit(benchmark::kMillisecond)->UseManualTime();

ORQUIL_BENCH_RATIO("greyscale-vs-convert", "BM_Ours/0", "BM_Convert/0", Wall);
ORQUIL_BENCH_RATIO("256-colours-vs-convert", "BM_Ours/1", "BM_Convert/1", Wall);
ORQUIL_BENCH_RATIO("one-click-exposure-vs-convert", "BM_Ours/2", "BM_Convert/2", Wall);
