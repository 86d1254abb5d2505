// The tone and colour filters on a photo-like picture of 24 and 64 bits, side by side with a peer:
// curves and levels against vips_maplut with a table of the same length, the RGB histogram against
// vips_hist_find, saturation against "convert -modulate 100,150" and the swirl against
// "convert -swirl 90" (both read a PPM of the picture and write nothing: "null:"). Set
// ORQUIL_BENCH_FULL=1 for 6000 x 4000; the default is small so a once-through run stays quick.
// The ratio lines compare ours with the peer (below 1: ours is faster).

#include "bench/BenchFolder.h"
#include "bench/support/BenchPictures.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/QuietTool.h"
#include "imaging/CDIBFactory.h"
#include "imaging/Levels.h"
#include "imaging/filters/adjust/CCurves.h"
#include "imaging/filters/adjust/CSaturation.h"
#include "imaging/filters/adjust/RGBHistogram.h"
#include "imaging/filters/blur/CSwirl.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using orquil::bench::MakePicture;
using orquil::bench::Picture;
using orquil::bench::PictureSize;
using orquil::bench::Render;
using orquil::bench::ToVips;
using orquil::bench::WritePpm;

namespace fs = std::filesystem;

constexpr const char* kConvert = "/usr/bin/convert";

// Smooth gradients with some texture, one value per channel 0 .. 65535.
int ToneChannel(int x, int y, int c, int height)
{
    switch (c) {
    case 0: return static_cast<int>(32767 + 30000 * std::sin(x * 0.013 + y * 0.004));
    case 1: return static_cast<int>(65535LL * y / height);
    default: return static_cast<int>((x * 1777 + y * 911) % 65536 / 2 + 16000 * (1 + std::cos(x * 0.02)));
    }
}

Picture MakeTonePicture(int bits)
{
    const SIZE size = PictureSize();
    Picture p = MakePicture(
        bits, size, [&](int x, int y, int c) { return ToneChannel(x, y, c, size.cy); }, true);
    WritePpm(p, orquil::bench::ScratchFolder("filters-tone") / ("picture-" + std::to_string(bits) + ".ppm"));
    return p;
}

const Picture& ToneSource(int bits)
{
    static const Picture colour = MakeTonePicture(24);
    static const Picture wide = MakeTonePicture(64);
    return bits == 24 ? colour : wide;
}

VipsImage* VipsOf(const Picture& p)
{
    // vips keeps the results of recent operations: a repeated call would only fetch the first one.
    static const bool started = [] {
        if (VIPS_INIT("bench_filters_tone") != 0)
            return false;
        vips_cache_set_max(0);
        return true;
    }();
    if (!started)
        return nullptr;
    return ToVips(p);
}

// A gentle S-curve with one entry per level, as the curves page builds it.
std::vector<std::int32_t> ToneCurve(int levels)
{
    std::vector<std::int32_t> curve(static_cast<std::size_t>(levels));
    const double max = levels - 1;
    for (int i = 0; i < levels; ++i)
        curve[static_cast<std::size_t>(i)] =
            static_cast<std::int32_t>(max * (0.5 - 0.5 * std::cos(3.141592653589793 * i / max)));
    return curve;
}

// The same curve as a vips lookup table (a one-row image of levels entries, three bands).
VipsImage* ToneCurveTable(int levels, const std::vector<std::int32_t>& curve)
{
    if (levels == 256) {
        static std::vector<std::uint8_t> table;
        table.resize(256 * 3);
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c)
                table[static_cast<std::size_t>(3 * i + c)] =
                    static_cast<std::uint8_t>(curve[static_cast<std::size_t>(i)]);
        return vips_image_new_from_memory(table.data(), table.size(), 256, 1, 3, VIPS_FORMAT_UCHAR);
    }
    static std::vector<std::uint16_t> table;
    table.resize(65536 * 3);
    for (int i = 0; i < 65536; ++i)
        for (int c = 0; c < 3; ++c)
            table[static_cast<std::size_t>(3 * i + c)] = static_cast<std::uint16_t>(curve[static_cast<std::size_t>(i)]);
    return vips_image_new_from_memory(table.data(), table.size() * 2, 65536, 1, 3, VIPS_FORMAT_USHORT);
}

int Levels(benchmark::State& state)
{
    return state.range(0) == 64 ? 65536 : 256;
}

void BM_Curves_Ours(benchmark::State& state)
{
    const Picture& p = ToneSource(static_cast<int>(state.range(0)));
    const std::vector<std::int32_t> curve = ToneCurve(Levels(state));
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        CCurves curves;
        CCurvesParams params;
        params.Master = curve.data();
        params.MasterLength = static_cast<std::int32_t>(curve.size());
        CDIBPtr output;
        benchmark::DoNotOptimize(curves.Apply(output, p.dib, params).IsValid());
    }
    cpu.Report(state);
}

void BM_Curves_Vips(benchmark::State& state)
{
    VipsImage* image = VipsOf(ToneSource(static_cast<int>(state.range(0))));
    if (!image) {
        state.SkipWithError("vips could not start");
        return;
    }
    VipsImage* table = ToneCurveTable(Levels(state), ToneCurve(Levels(state)));
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        VipsImage* out = nullptr;
        vips_maplut(image, &out, table, nullptr);
        Render(out);
    }
    cpu.Report(state);
    g_object_unref(table);
    g_object_unref(image);
}

LevelsSettings BenchLevels(int levels)
{
    LevelsSettings settings;
    const int max = levels - 1;
    settings.black = max / 25;
    settings.white = max - max / 25;
    settings.gamma = 1.2;
    settings.contrast = 10;
    return settings;
}

void BM_Levels_Ours(benchmark::State& state)
{
    const Picture& p = ToneSource(static_cast<int>(state.range(0)));
    const CDIBPtr output = CDIBFactory::Acquire()->GetDIB(p.width, p.height, p.bits);
    const LevelsSettings settings = BenchLevels(Levels(state));
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(ApplyLevelsToDIB(p.dib, output, settings, nullptr, nullptr, 0));
    cpu.Report(state);
}

void BM_Levels_Vips(benchmark::State& state)
{
    // The levels table is a curve of one entry per level too: vips maps through it the same way.
    VipsImage* image = VipsOf(ToneSource(static_cast<int>(state.range(0))));
    if (!image) {
        state.SkipWithError("vips could not start");
        return;
    }
    VipsImage* table = ToneCurveTable(Levels(state), ToneCurve(Levels(state)));
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        VipsImage* out = nullptr;
        vips_maplut(image, &out, table, nullptr);
        Render(out);
    }
    cpu.Report(state);
    g_object_unref(table);
    g_object_unref(image);
}

void BM_Histogram_Ours(benchmark::State& state)
{
    const Picture& p = ToneSource(static_cast<int>(state.range(0)));
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        RGBHistogram histogram;
        benchmark::DoNotOptimize(histogram.Compute(p.dib, nullptr, nullptr));
    }
    cpu.Report(state);
}

void BM_Histogram_Vips(benchmark::State& state)
{
    VipsImage* image = VipsOf(ToneSource(static_cast<int>(state.range(0))));
    if (!image) {
        state.SkipWithError("vips could not start");
        return;
    }
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        VipsImage* out = nullptr;
        vips_hist_find(image, &out, nullptr);
        Render(out);
    }
    cpu.Report(state);
    g_object_unref(image);
}

void BM_Saturation_Ours(benchmark::State& state)
{
    const Picture& p = ToneSource(static_cast<int>(state.range(0)));
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        CSaturation saturation;
        CSaturationParams params;
        params.Saturation = 50;
        CDIBPtr output;
        benchmark::DoNotOptimize(saturation.Apply(output, p.dib, params).IsValid());
    }
    cpu.Report(state);
}

void RunConvert(benchmark::State& state, std::vector<std::string> effect)
{
    const Picture& p = ToneSource(static_cast<int>(state.range(0)));
    std::vector<std::string> args{kConvert, p.ppm.string()};
    args.insert(args.end(), effect.begin(), effect.end());
    args.push_back("null:");
    orquil::bench::QuietTool tool(args);
    if (!fs::exists(kConvert)) {
        state.SkipWithError("convert is missing");
        return;
    }
    for (auto _ : state)
        if (!tool.Run().succeeded) {
            state.SkipWithError("convert failed");
            return;
        }
}

void BM_Saturation_Convert(benchmark::State& state)
{
    RunConvert(state, {"-modulate", "100,150"});
}

void BM_Swirl_Ours(benchmark::State& state)
{
    const Picture& p = ToneSource(static_cast<int>(state.range(0)));
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        CSwirl swirl;
        CSwirlParams params; // a twist of 100 turns the centre a quarter turn
        CDIBPtr output;
        benchmark::DoNotOptimize(swirl.Apply(output, p.dib, params).IsValid());
    }
    cpu.Report(state);
}

void BM_Swirl_Convert(benchmark::State& state)
{
    RunConvert(state, {"-swirl", "90"});
}

} // namespace

BENCHMARK(BM_Curves_Ours)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Curves_Vips)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Levels_Ours)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Levels_Vips)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Histogram_Ours)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Histogram_Vips)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Saturation_Ours)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Saturation_Convert)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
// The swirl takes 24-bit pictures; a 64-bit one is converted there and back, as every caller's is.
BENCHMARK(BM_Swirl_Ours)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Swirl_Convert)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

// Target: at most 1.0 for each.
ORQUIL_BENCH_RATIO("curves-24", "BM_Curves_Ours/24", "BM_Curves_Vips/24", Wall);
ORQUIL_BENCH_RATIO("curves-64", "BM_Curves_Ours/64", "BM_Curves_Vips/64", Wall);
ORQUIL_BENCH_RATIO("levels-24", "BM_Levels_Ours/24", "BM_Levels_Vips/24", Wall);
ORQUIL_BENCH_RATIO("levels-64", "BM_Levels_Ours/64", "BM_Levels_Vips/64", Wall);
ORQUIL_BENCH_RATIO("rgb-histogram-24", "BM_Histogram_Ours/24", "BM_Histogram_Vips/24", Wall);
ORQUIL_BENCH_RATIO("rgb-histogram-64", "BM_Histogram_Ours/64", "BM_Histogram_Vips/64", Wall);
ORQUIL_BENCH_RATIO("saturation-24", "BM_Saturation_Ours/24", "BM_Saturation_Convert/24", Wall);
ORQUIL_BENCH_RATIO("saturation-64", "BM_Saturation_Ours/64", "BM_Saturation_Convert/64", Wall);
ORQUIL_BENCH_RATIO("swirl-24", "BM_Swirl_Ours/24", "BM_Swirl_Convert/24", Wall);
ORQUIL_BENCH_RATIO("swirl-64", "BM_Swirl_Ours/64", "BM_Swirl_Convert/64", Wall);
