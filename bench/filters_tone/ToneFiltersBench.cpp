// The tone and colour filters on a photo-like picture of 24 and 64 bits, side by side with a peer:
// curves and levels against vips_maplut with a table of the same length, the RGB histogram against
// vips_hist_find, saturation against "convert -modulate 100,150" and the swirl against
// "convert -swirl 90" (both read a PPM of the picture and write nothing: "null:"). Set
// ORQUIL_BENCH_FULL=1 for 6000 x 4000; the default is small so a once-through run stays quick.
// The ratio lines compare ours with the peer (below 1: ours is faster). Curves and levels are checked
// once, sample for sample, against libvips mapping the picture through the same table (for the
// levels, ours' own table read off a ramp of every level), and the histogram bin for bin.

#include "bench/BenchFolder.h"
#include "bench/support/BenchPictures.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/PpmFiles.h"
#include "bench/support/QuietTool.h"
#include "imaging/CDIBFactory.h"
#include "imaging/Levels.h"
#include "imaging/filters/adjust/CCurves.h"
#include "imaging/filters/adjust/CSaturation.h"
#include "imaging/filters/adjust/RGBHistogram.h"
#include "imaging/filters/blur/CSwirl.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <algorithm>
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

CDIBPtr CurvesOurs(const Picture& p, const std::vector<std::int32_t>& curve)
{
    CCurves curves;
    CCurvesParams params;
    params.Master = curve.data();
    params.MasterLength = static_cast<std::int32_t>(curve.size());
    CDIBPtr output;
    return curves.Apply(output, p.dib, params);
}

/// Why ours' picture differs from libvips mapping the source through the table; empty when every
/// sample is the same.
std::string MappedDifference(const char* what, const Picture& p, const CDIBPtr& ours,
                             const std::vector<std::int32_t>& table)
{
    VipsImage* image = VipsOf(p);
    if (!image)
        return "vips could not start";
    VipsImage* lut = ToneCurveTable(static_cast<int>(table.size()), table);
    VipsImage* out = nullptr;
    vips_maplut(image, &out, lut, nullptr);
    g_object_unref(lut);
    g_object_unref(image);
    if (!out)
        return "libvips failed";
    std::size_t length = 0;
    void* theirs = vips_image_write_to_memory(out, &length);
    g_object_unref(out);
    if (!ours.IsValid() || ours->GetWidth() != p.width || ours->GetHeight() != p.height) {
        g_free(theirs);
        return std::string("the sides differ: ours made no ") + what + " of the source's size";
    }
    // Ours as top-down samples, three a pixel, in libvips's layout.
    std::string difference;
    if (p.bits == 24) {
        const std::vector<std::uint8_t> mine = orquil::bench::TopDownRgb(ours);
        difference = orquil::bench::CompareBytes(what, mine.data(), mine.size(), theirs, length);
    } else {
        std::vector<std::uint16_t> mine;
        for (int y = 0; y < p.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint16_t*>(ours->GetScanLine(p.height - 1 - y));
            for (int x = 0; x < p.width; ++x)
                mine.insert(mine.end(), row + 4 * x, row + 4 * x + 3);
        }
        difference = orquil::bench::CompareBytes(what, mine.data(), mine.size() * 2, theirs, length);
    }
    g_free(theirs);
    return difference;
}

// Checked once before the timing: ours maps every sample through the curve to the very level
// libvips's table gives it.
std::string CurvesDifference(int bits)
{
    const Picture& p = ToneSource(bits);
    const std::vector<std::int32_t> curve = ToneCurve(bits == 64 ? 65536 : 256);
    return MappedDifference("curved picture", p, CurvesOurs(p, curve), curve);
}

void BM_Curves_Ours(benchmark::State& state)
{
    const Picture& p = ToneSource(static_cast<int>(state.range(0)));
    const std::vector<std::int32_t> curve = ToneCurve(Levels(state));
    if (!orquil::bench::SidesAgree(state, CurvesDifference(static_cast<int>(state.range(0)))))
        return;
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

// Ours' 64-bit pixels are four words, the fourth carried through, where the reference above maps
// three-band pixels: a quarter fewer bytes read and written. The floor of curves-64 is libvips
// mapping ours' own four-word pixels, the fourth band through an identity table: the bytes ours
// must move.
void BM_Curves_VipsFourWords(benchmark::State& state)
{
    const Picture& p = ToneSource(64);
    if (!VipsOf(p)) {
        state.SkipWithError("vips could not start");
        return;
    }
    VipsImage* image =
        vips_image_new_from_memory(p.dib->GetBits(), p.dib->GetImageSize(), p.width, p.height, 4, VIPS_FORMAT_USHORT);
    const std::vector<std::int32_t> curve = ToneCurve(65536);
    static std::vector<std::uint16_t> entries;
    entries.resize(65536 * 4);
    for (int i = 0; i < 65536; ++i) {
        for (int c = 0; c < 3; ++c)
            entries[static_cast<std::size_t>(4 * i + c)] =
                static_cast<std::uint16_t>(curve[static_cast<std::size_t>(i)]);
        entries[static_cast<std::size_t>(4 * i + 3)] = static_cast<std::uint16_t>(i);
    }
    VipsImage* table = vips_image_new_from_memory(entries.data(), entries.size() * 2, 65536, 1, 4, VIPS_FORMAT_USHORT);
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

std::string LevelsDifference(int bits);

void BM_Levels_Ours(benchmark::State& state)
{
    const Picture& p = ToneSource(static_cast<int>(state.range(0)));
    const CDIBPtr output = CDIBFactory::Acquire()->GetDIB(p.width, p.height, p.bits);
    const LevelsSettings settings = BenchLevels(Levels(state));
    if (!orquil::bench::SidesAgree(state, LevelsDifference(static_cast<int>(state.range(0)))))
        return;
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(ApplyLevelsToDIB(p.dib, output, settings, nullptr, nullptr, 0));
    cpu.Report(state);
}

/// Ours' levels as a table of one entry per level: a ramp of every level run through them (the same
/// for each channel, as the settings are).
std::vector<std::int32_t> LevelsTable(int levels)
{
    const int bits = levels == 65536 ? 64 : 24;
    const CDIBPtr ramp = CDIBFactory::Acquire()->GetDIB(levels, 1, bits);
    const CDIBPtr mapped = CDIBFactory::Acquire()->GetDIB(levels, 1, bits);
    for (int i = 0; i < levels; ++i) {
        if (bits == 64) {
            auto* pixel = reinterpret_cast<std::uint16_t*>(ramp->GetScanLine(0)) + 4 * i;
            pixel[0] = pixel[1] = pixel[2] = static_cast<std::uint16_t>(i);
            pixel[3] = 65535;
        } else {
            BYTE* pixel = ramp->GetScanLine(0) + 3 * i;
            pixel[0] = pixel[1] = pixel[2] = static_cast<BYTE>(i);
        }
    }
    ApplyLevelsToDIB(ramp, mapped, BenchLevels(levels), nullptr, nullptr, 0);
    std::vector<std::int32_t> table(static_cast<std::size_t>(levels));
    for (int i = 0; i < levels; ++i)
        table[static_cast<std::size_t>(i)] = bits == 64
                                                 ? reinterpret_cast<const std::uint16_t*>(mapped->GetScanLine(0))[4 * i]
                                                 : mapped->GetScanLine(0)[3 * i];
    return table;
}

// Checked once before the timing: ours' levels on the picture against libvips mapping it through
// ours' own table, sample for sample.
std::string LevelsDifference(int bits)
{
    const Picture& p = ToneSource(bits);
    const int levels = bits == 64 ? 65536 : 256;
    const CDIBPtr ours = CDIBFactory::Acquire()->GetDIB(p.width, p.height, p.bits);
    ApplyLevelsToDIB(p.dib, ours, BenchLevels(levels), nullptr, nullptr, 0);
    return MappedDifference("levelled picture", p, ours, LevelsTable(levels));
}

void BM_Levels_Vips(benchmark::State& state)
{
    // libvips maps through ours' levels table, one entry per level.
    VipsImage* image = VipsOf(ToneSource(static_cast<int>(state.range(0))));
    if (!image) {
        state.SkipWithError("vips could not start");
        return;
    }
    VipsImage* table = ToneCurveTable(Levels(state), LevelsTable(Levels(state)));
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

// Checked once before the timing: ours counts every colour channel's samples into the very bins
// libvips finds (its 16-bit histogram ends at the largest sample found).
std::string HistogramDifference(int bits)
{
    const Picture& p = ToneSource(bits);
    RGBHistogram histogram;
    if (!histogram.Compute(p.dib, nullptr, nullptr))
        return "the sides differ: ours counted nothing";
    VipsImage* image = VipsOf(p);
    if (!image)
        return "vips could not start";
    VipsImage* out = nullptr;
    vips_hist_find(image, &out, nullptr);
    g_object_unref(image);
    if (!out)
        return "libvips failed";
    std::size_t length = 0;
    auto* counts = static_cast<std::uint32_t*>(vips_image_write_to_memory(out, &length));
    const int bins = vips_image_get_width(out), bands = vips_image_get_bands(out);
    g_object_unref(out);
    std::string difference;
    if (bins > histogram.GetBinCount() || bands < 3)
        difference = orquil::bench::CompareCounts("histogram bins", bins, histogram.GetBinCount());
    const std::int32_t* ours[3] = {histogram.Red(), histogram.Green(), histogram.Blue()};
    static const char* const names[3] = {"red counts", "green counts", "blue counts"};
    for (int c = 0; c < 3 && difference.empty(); ++c) {
        std::vector<std::int64_t> mine(ours[c], ours[c] + histogram.GetBinCount());
        std::vector<std::int64_t> theirs(mine.size(), 0);
        for (int bin = 0; bin < bins; ++bin)
            theirs[static_cast<std::size_t>(bin)] = counts[static_cast<std::size_t>(bin) * bands + c];
        difference = orquil::bench::CompareBytes(names[c], mine.data(), mine.size() * sizeof(std::int64_t),
                                                 theirs.data(), theirs.size() * sizeof(std::int64_t));
    }
    g_free(counts);
    return difference;
}

void BM_Histogram_Ours(benchmark::State& state)
{
    const Picture& p = ToneSource(static_cast<int>(state.range(0)));
    if (!orquil::bench::SidesAgree(state, HistogramDifference(static_cast<int>(state.range(0)))))
        return;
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

CDIBPtr SaturationOurs(const Picture& p)
{
    CSaturation saturation;
    CSaturationParams params;
    params.Saturation = 50;
    CDIBPtr output;
    return saturation.Apply(output, p.dib, params);
}

void BM_Saturation_Ours(benchmark::State& state)
{
    const Picture& p = ToneSource(static_cast<int>(state.range(0)));
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(SaturationOurs(p).IsValid());
    cpu.Report(state);
}

/// A 24- or 64-bit picture's mean colour sample and mean chroma (a pixel's largest channel less its
/// smallest), both on a scale of 0..255.
struct ToneMeans {
    double sample = 0;
    double chroma = 0;
};

ToneMeans MeasureToneMeans(const CDIBPtr& dib)
{
    const bool wide = dib->GetBitCount() == 64;
    ToneMeans sums;
    for (int y = 0; y < dib->GetHeight(); ++y) {
        const BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < dib->GetWidth(); ++x) {
            double v[3];
            for (int c = 0; c < 3; ++c)
                v[c] = wide ? reinterpret_cast<const std::uint16_t*>(row)[4 * x + c] / 257.0 : row[3 * x + c];
            sums.sample += v[0] + v[1] + v[2];
            sums.chroma += std::max({v[0], v[1], v[2]}) - std::min({v[0], v[1], v[2]});
        }
    }
    const double pixels = static_cast<double>(dib->GetWidth()) * dib->GetHeight();
    if (pixels > 0)
        sums = ToneMeans{sums.sample / (3 * pixels), sums.chroma / pixels};
    return sums;
}

// Each side turns the tones its own way (its own saturation model, its own swirl profile), so the
// pictures differ in detail; both keep the picture's size, its mean and its mean chroma near enough
// (a saturation that did nothing would fall short on the chroma).
constexpr double kConvertMeanShare = 0.03;

/// Why ours differs from what convert writes with the same effect; empty when they agree.
std::string ConvertDifference(const Picture& p, const std::vector<std::string>& effect, const CDIBPtr& ours)
{
    const fs::path written = orquil::bench::ScratchFolder("filters-tone") / "convert-check.ppm";
    std::vector<std::string> args{kConvert, p.ppm.string()};
    args.insert(args.end(), effect.begin(), effect.end());
    args.insert(args.end(), {"-depth", "8", written.string()});
    if (!orquil::bench::QuietTool(args).Run().succeeded)
        return "convert failed";
    const CDIBPtr theirs = orquil::bench::ReadPpmDib(written);
    std::error_code error;
    fs::remove(written, error);
    if (!ours.IsValid() || !theirs.IsValid())
        return "the sides differ: no picture from both";
    std::string difference = orquil::bench::CompareSizes("picture", ours->GetWidth(), ours->GetHeight(),
                                                         theirs->GetWidth(), theirs->GetHeight());
    const ToneMeans mine = MeasureToneMeans(ours), other = MeasureToneMeans(theirs);
    if (difference.empty())
        difference = orquil::bench::CompareMeans("picture's mean", mine.sample, other.sample, kConvertMeanShare);
    if (difference.empty())
        difference = orquil::bench::CompareMeans("picture's mean chroma", mine.chroma, other.chroma, kConvertMeanShare);
    return difference;
}

void RunConvert(benchmark::State& state, std::vector<std::string> effect, const CDIBPtr& ours)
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
    if (!orquil::bench::SidesAgree(state, ConvertDifference(p, effect, ours)))
        return;
    for (auto _ : state)
        if (!tool.Run().succeeded) {
            state.SkipWithError("convert failed");
            return;
        }
}

void BM_Saturation_Convert(benchmark::State& state)
{
    RunConvert(state, {"-modulate", "100,150"}, SaturationOurs(ToneSource(static_cast<int>(state.range(0)))));
}

CDIBPtr SwirlOurs(const Picture& p)
{
    CSwirl swirl;
    CSwirlParams params; // a twist of 100 turns the centre a quarter turn
    CDIBPtr output;
    return swirl.Apply(output, p.dib, params);
}

void BM_Swirl_Ours(benchmark::State& state)
{
    const Picture& p = ToneSource(static_cast<int>(state.range(0)));
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(SwirlOurs(p).IsValid());
    cpu.Report(state);
}

void BM_Swirl_Convert(benchmark::State& state)
{
    RunConvert(state, {"-swirl", "90"}, SwirlOurs(ToneSource(static_cast<int>(state.range(0)))));
}

} // namespace

BENCHMARK(BM_Curves_Ours)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Curves_Vips)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Curves_VipsFourWords)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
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
ORQUIL_BENCH_RATIO("curves-64-over-four-word-floor", "BM_Curves_Ours/64", "BM_Curves_VipsFourWords/64", Wall);
ORQUIL_BENCH_RATIO("levels-24", "BM_Levels_Ours/24", "BM_Levels_Vips/24", Wall);
ORQUIL_BENCH_RATIO("levels-64", "BM_Levels_Ours/64", "BM_Levels_Vips/64", Wall);
ORQUIL_BENCH_RATIO("rgb-histogram-24", "BM_Histogram_Ours/24", "BM_Histogram_Vips/24", Wall);
ORQUIL_BENCH_RATIO("rgb-histogram-64", "BM_Histogram_Ours/64", "BM_Histogram_Vips/64", Wall);
ORQUIL_BENCH_RATIO("saturation-24", "BM_Saturation_Ours/24", "BM_Saturation_Convert/24", Wall);
ORQUIL_BENCH_RATIO("saturation-64", "BM_Saturation_Ours/64", "BM_Saturation_Convert/64", Wall);
ORQUIL_BENCH_RATIO("swirl-24", "BM_Swirl_Ours/24", "BM_Swirl_Convert/24", Wall);
ORQUIL_BENCH_RATIO("swirl-64", "BM_Swirl_Ours/64", "BM_Swirl_Convert/64", Wall);
