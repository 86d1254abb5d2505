// Auto exposure of a whole picture file: decoded, corrected (black and white points clipped from
// the grey histogram, then levels) and written again in place, beside ImageMagick's
// "convert FILE -auto-level OUT" on the same JPEG, which does the same reading, stretching and
// writing. The picture is a dull gradient of 1600 x 1200 (ORQUIL_BENCH_FULL=1: 6000 x 4000, a
// camera's size), made by convert itself. After the table: "ratio auto-exposure-vs-convert VALUE",
// our time over convert's (below 1 = faster). A third row times the correction of the pixels alone.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/JpegSize.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/QuietTool.h"

#include "imageio/AutoExposeImageFile.h"
#include "imaging/AutoExposureCorrection.h"
#include "imaging/CDIBFactory.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

namespace {

namespace fs = std::filesystem;

constexpr const char* kConvert = "/usr/bin/convert";

struct Picture {
    fs::path folder;
    fs::path source;
    bool ready = false;

    Picture()
    {
        folder = orquil::bench::StartDecoderPlugIns("autoexposure");
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
        source = folder / "dull.jpg";
        const bool full = orquil::bench::FullSize();
        const std::string size = full ? "6000x4000" : "1600x1200";
        orquil::bench::QuietTool make({kConvert, "-size", size, "gradient:#404858-#a09890", "-quality", "90",
                                       source.string()});
        ready = fs::exists(kConvert) && make.Run().succeeded && fs::exists(source);
    }
    ~Picture() { orquil::bench::StopDecoderPlugIns(folder); }
};

Picture& ThePicture()
{
    static Picture picture;
    return picture;
}

struct GreyLevels {
    double mean = -1;
    double spread = -1;
};

/// A JPEG's grey mean and its darkest to lightest spread, in levels of 255, as convert measures them.
GreyLevels GreyLevelsOf(const fs::path& jpeg)
{
    GreyLevels levels;
    const std::optional<std::string> out =
        orquil::bench::ToolOutput({kConvert, jpeg.string(), "-colorspace", "gray", "-format",
                                   "%[fx:255*mean] %[fx:255*(maxima-minima)]", "info:"});
    if (out)
        std::sscanf(out->c_str(), "%lf %lf", &levels.mean, &levels.spread);
    return levels;
}

void BM_AutoExposure_Ours(benchmark::State& state)
{
    Picture& picture = ThePicture();
    if (!picture.ready) {
        state.SkipWithError("convert could not make the picture");
        return;
    }
    const fs::path work = picture.folder / "ours.jpg";
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code error;
        fs::copy_file(picture.source, work, fs::copy_options::overwrite_existing, error);
        state.ResumeTiming();
        if (error || !AutoExposeImageFile(orquil::text::Utf8ToUtf16(work.string()), false)) {
            state.SkipWithError("the picture could not be corrected");
            return;
        }
    }
}

void BM_AutoExposure_Convert(benchmark::State& state)
{
    Picture& picture = ThePicture();
    if (!picture.ready) {
        state.SkipWithError("convert could not make the picture");
        return;
    }
    const fs::path out = picture.folder / "convert.jpg";
    orquil::bench::QuietTool tool({kConvert, picture.source.string(), "-auto-level", "-quality", "90", out.string()});
    for (auto _ : state) {
        if (!tool.Run().succeeded) {
            state.SkipWithError("convert failed");
            return;
        }
    }
    // Once: both sides wrote the corrected picture whole, at its size.
    const auto [oursWidth, oursHeight] = orquil::bench::JpegSize(picture.folder / "ours.jpg");
    const auto [width, height] = orquil::bench::JpegSize(out);
    std::string difference = orquil::bench::CompareSizes("the corrected JPEG", oursWidth, oursHeight, width, height);
    // Each side takes its own steps (ours clips a share at both ends of the grey histogram, convert
    // stretches the joint extremes of the channels), so the pictures are held together by their
    // grey mean, and each must have widened the source's darkest to lightest spread at least twice.
    const GreyLevels source = GreyLevelsOf(picture.source);
    const GreyLevels ours = GreyLevelsOf(picture.folder / "ours.jpg");
    const GreyLevels theirs = GreyLevelsOf(out);
    if (difference.empty())
        difference = orquil::bench::CompareMeans("the corrected grey mean", ours.mean, theirs.mean, 0.06);
    if (difference.empty())
        difference = orquil::bench::CompareCounts(
            "pictures stretched to twice the source's spread",
            (ours.spread >= 2 * source.spread) + (theirs.spread >= 2 * source.spread), source.spread > 0 ? 2 : -1);
    orquil::bench::SidesAgree(state, difference);
}

void BM_AutoExposureCorrection_Pixels(benchmark::State& state)
{
    const bool full = orquil::bench::FullSize();
    const int width = full ? 6000 : 1600;
    const int height = full ? 4000 : 1200;
    CDIBFactory::CreateInstance();
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    const CDIBPtr original = factory->GetDIB(width, height, 24);
    const CDIBPtr image = factory->GetDIB(width, height, 24);
    if (original.IsNull() || image.IsNull()) {
        state.SkipWithError("no picture");
        return;
    }
    BYTE* bits = original->GetBits();
    const std::size_t stride = original->GetStride();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            bits[static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x)] = static_cast<BYTE>(64 + (x / 3 + y) % 96);
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(image->GetBits(), original->GetBits(), stride * static_cast<std::size_t>(height));
        state.ResumeTiming();
        benchmark::DoNotOptimize(AutoExposureCorrection(image, kAutoExposureDarkPercent, kAutoExposureLightPercent));
    }
}

} // namespace

BENCHMARK(BM_AutoExposure_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoExposure_Convert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoExposureCorrection_Pixels)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("auto-exposure-vs-convert", "BM_AutoExposure_Ours", "BM_AutoExposure_Convert", Wall);
