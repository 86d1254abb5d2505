// Turning files in place: a 24-megapixel JPEG by the lossless transform beside jpegtran doing the
// same turn, and a TIFF through the decode road beside libvips's vips_rot writing a turned TIFF.
// The quick run turns 1200 x 800 pictures, ORQUIL_BENCH_FULL=1 6000 x 4000 (a 24 MP camera).

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/QuietTool.h"
#include "bench/support/VipsPictureSet.h"
#include "core/ThreadLib.h"
#include "imageio/RotateImageFileInPlace.h"
#include "platform/base/Text.h"
#include "plugins/PlugInManager.h"
#include "tests/support/TestJpeg.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr const char* kJpegtran = "/usr/bin/jpegtran";

struct Environment {
    fs::path folder;
    fs::path jpeg;
    fs::path tiff;

    Environment()
    {
        ThreadLib::Initialize();
        VIPS_INIT("bench_rotate");
        folder = orquil::bench::StartDecoderPlugIns("rotate");
        if (folder.empty())
            return;
        ThePlugInManager().ScanPlugIns(PLUGIN_KIND_DECODER | PLUGIN_KIND_ENCODER);
        const bool full = orquil::bench::FullSize();
        // Both sizes are whole blocks, so every quarter turn is perfect.
        const int width = full ? 6000 : 1200;
        const int height = full ? 4000 : 800;
        jpeg = folder / "camera.jpg";
        if (!orquil::test::WriteTestJpeg(jpeg, width, height, 3))
            jpeg.clear();
        tiff = folder / "scan.tif";
        VipsImage* picture = jpeg.empty() ? nullptr : vips_image_new_from_file(jpeg.c_str(), nullptr);
        if (picture == nullptr || vips_tiffsave(picture, tiff.c_str(), nullptr) != 0)
            tiff.clear();
        if (picture != nullptr)
            g_object_unref(picture);
    }
    ~Environment() { orquil::bench::StopDecoderPlugIns(folder); }
};

Environment& Env()
{
    static Environment environment;
    return environment;
}

/// Where ours' turned file is kept for the check of the other side.
fs::path OursTurned(const fs::path& source)
{
    return source.parent_path() / ("ours-" + source.filename().string());
}

/// A fresh copy of the source for each turn, made outside the timing. Ours' last turned file is
/// kept; the reference's is checked against it once: both turns are lossless, so the pixels agree.
template <typename Turn>
void TurnFreshCopies(benchmark::State& state, const fs::path& source, bool ours, Turn turn)
{
    if (source.empty())
        return state.SkipWithError("the picture could not be made");
    const fs::path copy = source.parent_path() / ("turn-" + source.filename().string());
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        if (!turn(copy))
            return state.SkipWithError("the turn failed");
    }
    cpu.Report(state);
    if (ours)
        fs::copy_file(copy, OursTurned(source), fs::copy_options::overwrite_existing);
    else
        orquil::bench::SidesAgree(state, orquil::bench::CompareFilesThroughVips("the turned picture", OursTurned(source),
                                                                                copy, 0, 1000));
}

void BM_LosslessTurn_Ours(benchmark::State& state)
{
    TurnFreshCopies(state, Env().jpeg, true, [](const fs::path& file) {
        const RotateImageFileResult result = RotateImageFileInPlace(orquil::text::Utf8ToUtf16(file.string()), 90);
        return result.done && result.road == RotateRoad::Lossless;
    });
}
BENCHMARK(BM_LosslessTurn_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LosslessTurn_Jpegtran(benchmark::State& state)
{
    if (!fs::exists(kJpegtran))
        return state.SkipWithError("jpegtran is not installed (package libjpeg-turbo-progs)");
    TurnFreshCopies(state, Env().jpeg, false, [](const fs::path& file) {
        const fs::path turned = file.parent_path() / "jpegtran-out.jpg";
        const bool ran = orquil::bench::QuietTool({kJpegtran, "-rotate", "90", "-perfect", "-copy", "all", "-outfile",
                                                   turned.string(), file.string()})
                             .Run()
                             .succeeded;
        // Like ours, the turned file takes the original's name.
        return ran && ::rename(turned.c_str(), file.c_str()) == 0;
    });
}
BENCHMARK(BM_LosslessTurn_Jpegtran)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeTurnTiff_Ours(benchmark::State& state)
{
    TurnFreshCopies(state, Env().tiff, true, [](const fs::path& file) {
        return RotateImageFileInPlace(orquil::text::Utf8ToUtf16(file.string()), 90).done;
    });
}
BENCHMARK(BM_DecodeTurnTiff_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DecodeTurnTiff_VipsRot(benchmark::State& state)
{
    TurnFreshCopies(state, Env().tiff, false, [](const fs::path& file) {
        // Random access: each row of the turned picture is a column of the source, which a
        // sequential read serves only while the whole picture fits its buffer of rows (the small
        // picture; the full-size one fails with "error in tile").
        VipsImage* in = vips_image_new_from_file(file.c_str(), "access", VIPS_ACCESS_RANDOM, nullptr);
        if (in == nullptr)
            return false;
        VipsImage* out = nullptr;
        const fs::path turned = file.parent_path() / "vips-out.tif";
        // Ours writes with the TIFF encoder's default settings, LZW with the horizontal
        // predictor; an uncompressed file would spare the reference the compression.
        const bool done = vips_rot(in, &out, VIPS_ANGLE_D90, nullptr) == 0 &&
                          vips_tiffsave(out, turned.c_str(), "compression", VIPS_FOREIGN_TIFF_COMPRESSION_LZW,
                                        "predictor", VIPS_FOREIGN_TIFF_PREDICTOR_HORIZONTAL, nullptr) == 0;
        if (out != nullptr)
            g_object_unref(out);
        g_object_unref(in);
        return done && ::rename(turned.c_str(), file.c_str()) == 0;
    });
}
BENCHMARK(BM_DecodeTurnTiff_VipsRot)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("lossless-turn-vs-jpegtran", "BM_LosslessTurn_Ours", "BM_LosslessTurn_Jpegtran", Wall);
ORQUIL_BENCH_RATIO("decode-turn-tiff-vs-vips-rot", "BM_DecodeTurnTiff_Ours", "BM_DecodeTurnTiff_VipsRot", Wall);

} // namespace
