// The viewer's greyscale, 256-colour reduction and one-click exposure of a camera-sized picture
// (ORQUIL_BENCH_FULL=1: 6000 x 4000, 24 MP; else 1600 x 1200) beside ImageMagick's
// "-grayscale Lightness", "-colors 256" and "-channel RGB -contrast-stretch 0.1%x0.1%" on the same
// pixels. Each convert run reads and writes a PPM; a plain PPM copy by the same tool is timed beside
// it in the same iteration and taken off, so only the operation counts. After the table one "ratio"
// line per operation: our time over convert's (below 1 = faster).
//
// The viewer's grey is the HSL lightness of each pixel (its saturation taken to nothing), the
// midpoint of the largest and smallest channel; convert's "-colorspace Gray" is another grey (Rec.
// 709 luminance of linear light), so its lightness grey is the reference. The one-click exposure
// stretches each channel by its own histogram; convert stretches all three by their intensity
// unless "-channel RGB" parts them. Once, after the timed runs, convert's picture of each operation
// is held against ours: the same grey, the stretched pictures within four steps of rounding the
// 0.1 % cut, the reduced ones within what two other palettes and dithers give (about 26 dB).

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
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

/// Our result of each operation, for the check of convert's.
CDIBPtr& OursMade(int operation)
{
    static CDIBPtr made[3];
    return made[operation];
}

/// How far convert's result may lie from ours: the largest step of one sample and the least PSNR.
struct ColourTolerance {
    int largest;
    double psnr;
};
constexpr ColourTolerance kColourTolerances[] = {{0, 99.0}, {255, 24.0}, {4, 45.0}};

std::string CompareToConvert(int operation, const fs::path& written)
{
    const CDIBPtr& ours = OursMade(operation);
    const CDIBPtr theirs = orquil::bench::ReadPpmDib(written);
    if (ours.IsNull() || theirs.IsNull())
        return "the sides differ: a side made no picture";
    const CDIBPtr mine =
        ours->GetBitCount() == 24 ? ours : ConvertDIBPixelFormat(ours, 40, nullptr, nullptr, nullptr, 0);
    if (mine.IsNull())
        return "the sides differ: our picture has no 24-bit form";
    static const char* const kWhat[] = {"the grey pictures", "the 256-colour pictures", "the stretched pictures"};
    std::string difference = orquil::bench::CompareSizes(kWhat[operation], mine->GetWidth(), mine->GetHeight(),
                                                         theirs->GetWidth(), theirs->GetHeight());
    if (!difference.empty())
        return difference;
    const std::vector<std::uint8_t> a = orquil::bench::TopDownRgb(mine), b = orquil::bench::TopDownRgb(theirs);
    const ColourTolerance tolerance = kColourTolerances[operation];
    return orquil::bench::ComparePictures(kWhat[operation], orquil::bench::MeasurePixels(a.data(), b.data(), a.size()),
                                          tolerance.largest, tolerance.psnr);
}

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
    CDIBPtr result;
    for (auto _ : state) {
        result = RunOurs(picture.dib, static_cast<int>(state.range(0)));
        if (result.IsNull()) {
            state.SkipWithError("the operation gave no picture");
            return;
        }
        benchmark::DoNotOptimize(result.Get());
    }
    OursMade(static_cast<int>(state.range(0))) = result;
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
        {"-grayscale", "Lightness"}, {"-colors", "256"}, {"-channel", "RGB", "-contrast-stretch", "0.1%x0.1%"}};
    const fs::path out = picture.folder / "out.ppm";
    const fs::path copied = picture.folder / "copy.ppm";
    std::vector<std::string> args = {kConvert, picture.ppm.string()};
    for (const std::string& arg : kOperations[state.range(0)])
        args.push_back(arg);
    args.push_back(out.string());
    orquil::bench::QuietTool operation(args);
    orquil::bench::QuietTool copy({kConvert, picture.ppm.string(), copied.string()});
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
    orquil::bench::SidesAgree(state, CompareToConvert(static_cast<int>(state.range(0)), out));
}

} // namespace

BENCHMARK(BM_Ours)->Arg(Grey)->Arg(Colours256)->Arg(Exposure)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convert)->Arg(Grey)->Arg(Colours256)->Arg(Exposure)->Unit(benchmark::kMillisecond)->UseManualTime();

ORQUIL_BENCH_RATIO("greyscale-vs-convert", "BM_Ours/0", "BM_Convert/0", Wall);
ORQUIL_BENCH_RATIO("256-colours-vs-convert", "BM_Ours/1", "BM_Convert/1", Wall);
ORQUIL_BENCH_RATIO("one-click-exposure-vs-convert", "BM_Ours/2", "BM_Convert/2", Wall);
