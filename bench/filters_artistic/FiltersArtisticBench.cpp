// The smart blur, clarity, colour cube, oil paint, wavelet smoothing and image difference on a
// photo-like 24-bit picture, side by side with their peers: convert -selective-blur, vips_sharpen,
// an lcms2 device-link transform of the same cube, convert -paint, gmic -denoise_haar and
// vips_subtract with vips_abs (the smart blur on a picture of its own, whose edges both sides'
// tests see alike). The command-line peers read and write a binary PPM, and so do ours.
// Set ORQUIL_BENCH_FULL=1 for 6000 x 4000; the default is small so a once-through run stays quick.
// The ratio lines compare ours with the peer (below 1: ours is faster). Each pair's pictures are
// held against each other once before the timing, and a run stops when they differ: the colour cube,
// wavelet smoothing and difference sample by sample, the smart blur within its stated tolerance, and
// clarity and oil paint, whose rules differ from their peers', by both changing the picture and
// keeping its mean level.

#include "bench/BenchFolder.h"
#include "bench/support/BenchPictures.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/QuietTool.h"
#include "imaging/CDIBFactory.h"
#include "imaging/filters/blur/COilPaint.h"
#include "imaging/filters/effects/CClarity.h"
#include "imaging/filters/effects/CColorCube.h"
#include "imaging/filters/effects/CDifference.h"
#include "imaging/filters/effects/CSmartBlur.h"
#include "imaging/filters/effects/CWavelet.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <vips/vips.h>


#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using orquil::bench::MakePicture;
using orquil::bench::Picture;
using orquil::bench::Render;
using orquil::bench::ToVips;
using orquil::bench::WritePpm;

namespace fs = std::filesystem;

constexpr const char* kConvert = "/usr/bin/convert";
constexpr const char* kGmic = "/usr/bin/gmic";
constexpr int kCubePoints = 17;

SIZE SourceSize()
{
    return orquil::bench::FullSize() ? SIZE{6000, 4000} : SIZE{320, 240};
}

Picture MakeArtisticPicture(int phase)
{
    const SIZE size = SourceSize();
    return MakePicture(24, size, [&](int x, int y, int c) {
        const int v = c == 0   ? static_cast<int>(127 + 120 * std::sin(x * 0.013 + y * 0.004 + phase))
                      : c == 1 ? 255 * y / size.cy
                               : (x * 7 + y * 3 + phase * 11) % 256;
        return v << 8;
    });
}

const Picture& Source()
{
    static const Picture picture = [] {
        Picture p = MakeArtisticPicture(0);
        WritePpm(p, orquil::bench::ScratchFolder("filters-artistic") / "source.ppm");
        return p;
    }();
    return picture;
}

const Picture& Second()
{
    static const Picture picture = MakeArtisticPicture(1);
    return picture;
}

template <class Filter, class Params> CDIBPtr RunFilter(const CDIBPtr& input, Params params)
{
    Filter filter;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

const fs::path& PpmSource()
{
    return Source().ppm;
}

// For the smart blur: tiles of five levels 55 apart, no two touching ones alike, under a grain of
// +-12 in each channel. Across a tile's edge two pixels differ by 31 or more in every channel and
// so in brightness too, where ours and the peer both stop (both at 30); within a tile they differ
// by 24 at most, so both smooth the grain. The tiles are wider than the blur's window.
const fs::path& SmartBlurSource()
{
    static const fs::path path = [] {
        const SIZE size = SourceSize();
        const int tile = orquil::bench::FullSize() ? 64 : 16;
        Picture p = MakePicture(24, size, [tile](int x, int y, int c) {
            const int level = 12 + 55 * ((x / tile + 2 * (y / tile)) % 5);
            std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                              static_cast<std::uint32_t>(c + 1) * 83492791u;
            h ^= h >> 13;
            h *= 0x5bd1e995u;
            h ^= h >> 15;
            const int grain = static_cast<int>(h % 25) - 12;
            return (level + 3 * c + grain) << 8;
        });
        WritePpm(p, orquil::bench::ScratchFolder("filters-artistic") / "smart-source.ppm");
        return p.ppm;
    }();
    return path;
}

// Ours through PPM files, as the command-line peer reads and writes them.
template <class Run>
void OursThroughFiles(benchmark::State& state, const char* tag, Run run, const fs::path& source = PpmSource())
{
    const fs::path target = source.string() + tag;
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        orquil::bench::WritePpmDib(run(orquil::bench::ReadPpmDib(source)), target);
    cpu.Report(state);
    fs::remove(target);
}

void Tool(benchmark::State& state, const char* program, std::vector<std::string> args, const char* tag,
          const fs::path& source = PpmSource())
{
    if (!fs::exists(program)) {
        state.SkipWithError((std::string(program) + " is missing").c_str());
        return;
    }
    const fs::path target = source.string() + tag;
    std::vector<std::string> argv{program};
    for (std::string& a : args)
        argv.push_back(a == "IN" ? source.string() : a == "OUT" ? target.string() : a);
    orquil::bench::QuietTool tool(argv);
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        if (!tool.Run().succeeded) {
            state.SkipWithError("the peer failed");
            break;
        }
    cpu.Report(state);
    fs::remove(target);
}

CDIBPtr SmartBlur(const CDIBPtr& in)
{
    CSmartBlurParams params;
    params.radius = 10;
    params.threshold = 40;
    return RunFilter<CSmartBlur>(in, params);
}

std::vector<std::string> SmartBlurArguments()
{
    // Our radius 10 is 10 % of 4 % of the diagonal; the threshold 40 % of 75 levels is 12 %. The
    // peer's Gaussian gets the spread of our weights (R + 1 - d)^2, about 0.32 R, not R: with a
    // sigma of R it is nearly flat over its window and blurs far more than ours once R is large.
    const SIZE size = SourceSize();
    const int radius = std::max(1, static_cast<int>(0.1 * 0.04 * std::hypot(size.cx, size.cy)));
    double weights = 0, moment = 0;
    for (int d = -radius; d <= radius; ++d) {
        const double w = static_cast<double>(radius + 1 - std::abs(d)) * (radius + 1 - std::abs(d));
        weights += w;
        moment += w * d * d;
    }
    char sigma[32];
    std::snprintf(sigma, sizeof sigma, "%.2f", std::sqrt(moment / weights));
    return {"IN", "-selective-blur", std::to_string(radius) + "x" + sigma + "+12%", "OUT"};
}

// Checked once before the timing: our smart blur against the peer's selective blur.
bool SameSmartBlur(benchmark::State& state)
{
    if (!fs::exists(kConvert))
        return true; // the peer's benchmark says it is missing
    const fs::path source = SmartBlurSource();
    const fs::path peer = source.string() + ".check-smart.ppm";
    std::vector<std::string> argv{kConvert};
    for (std::string& a : SmartBlurArguments())
        argv.push_back(a == "IN" ? source.string() : a == "OUT" ? peer.string() : a);
    orquil::bench::QuietTool tool(argv);
    const bool ran = tool.Run().succeeded;
    const CDIBPtr theirs = ran ? orquil::bench::ReadPpmDib(peer) : CDIBPtr();
    fs::remove(peer);
    const CDIBPtr ours = SmartBlur(orquil::bench::ReadPpmDib(source));
    if (!ours || !theirs)
        return orquil::bench::SidesAgree(state, "the sides differ: a smart blur made no picture");
    std::string difference = orquil::bench::CompareSizes("smart blur", ours->GetWidth(), ours->GetHeight(),
                                                         theirs->GetWidth(), theirs->GetHeight());
    if (difference.empty()) {
        std::vector<std::uint8_t> a, b;
        for (int y = 0; y < ours->GetHeight(); ++y) {
            a.insert(a.end(), ours->GetScanLine(y), ours->GetScanLine(y) + 3 * ours->GetWidth());
            b.insert(b.end(), theirs->GetScanLine(y), theirs->GetScanLine(y) + 3 * theirs->GetWidth());
        }
        const auto d = orquil::bench::MeasurePixels(a.data(), b.data(), a.size());
        // Ours stops at a jump in any channel, the peer leaves out what jumps in brightness; on
        // the tiles both keep the same edges and smooth the same grain. The sides meet at 47.8 dB
        // at full size (39.6 on the small picture, whose window is one pixel), the unblurred grain
        // at 31 dB, so 36 dB tells a blur that smooths the grain from one that does not.
        difference = orquil::bench::ComparePictures("smart blur", d, 16, 36);
    }
    return orquil::bench::SidesAgree(state, difference);
}

// The peer's result on the shared source, read back from its PPM; empty when it is missing or failed.
CDIBPtr ToolResult(const char* program, const std::vector<std::string>& args, const char* tag)
{
    if (!fs::exists(program))
        return {};
    const fs::path target = PpmSource().string() + tag;
    std::vector<std::string> argv{program};
    for (const std::string& a : args)
        argv.push_back(a == "IN" ? PpmSource().string() : a == "OUT" ? target.string() : a);
    orquil::bench::QuietTool tool(argv);
    const CDIBPtr result = tool.Run().succeeded ? orquil::bench::ReadPpmDib(target) : CDIBPtr();
    fs::remove(target);
    return result;
}

// Both sides' pictures within a largest difference and a PSNR, a border left out where the two
// extend the edges their own ways.
std::string ComparePictureSides(const char* what, const CDIBPtr& ours, const CDIBPtr& theirs, int border, int largest,
                                double psnr)
{
    if (!ours.IsValid() || !theirs.IsValid())
        return std::string("the sides differ: ") + what + " made no picture";
    std::string difference =
        orquil::bench::CompareSizes(what, ours->GetWidth(), ours->GetHeight(), theirs->GetWidth(), theirs->GetHeight());
    if (!difference.empty())
        return difference;
    const std::vector<std::uint8_t> mine = orquil::bench::TopDownRgb(ours), other = orquil::bench::TopDownRgb(theirs);
    std::vector<std::uint8_t> a, b;
    orquil::bench::InnerSamples(mine.data(), other.data(), ours->GetWidth(), ours->GetHeight(), 3, border, a, b);
    const auto d = orquil::bench::MeasurePixels(a.data(), b.data(), a.size());
    return orquil::bench::ComparePictures(what, d, largest, psnr);
}

// For two filters that do the same kind of work by different rules, so that their pictures cannot
// meet sample for sample: both must change the picture (a side that leaves it as it was measures
// infinite dB against the source) and keep its mean level within a share of each other's.
std::string CompareEffects(const char* what, const std::vector<std::uint8_t>& ours,
                           const std::vector<std::uint8_t>& theirs, const std::vector<std::uint8_t>& source,
                           double changedBelowDb, double meanShare)
{
    if (ours.size() != source.size() || theirs.size() != source.size())
        return std::string("the sides differ: ") + what + " made a picture of another size";
    const double oursDb = orquil::bench::MeasurePixels(ours.data(), source.data(), source.size()).psnr;
    const double theirsDb = orquil::bench::MeasurePixels(theirs.data(), source.data(), source.size()).psnr;
    if (!(oursDb < changedBelowDb) || !(theirsDb < changedBelowDb))
        return std::string("the sides differ: ") + what + (oursDb < changedBelowDb ? " (the peer's)" : " (ours)") +
               " left the picture as it was";
    const auto mean = [](const std::vector<std::uint8_t>& samples) {
        double sum = 0;
        for (const std::uint8_t v : samples)
            sum += v;
        return samples.empty() ? 0.0 : sum / static_cast<double>(samples.size());
    };
    return orquil::bench::CompareMeans(what, mean(ours), mean(theirs), meanShare);
}

// A libvips result (consumed) as top-down RGB bytes; empty when it made none.
std::vector<std::uint8_t> VipsRgb(VipsImage* image)
{
    std::vector<std::uint8_t> rgb;
    if (!image)
        return rgb;
    std::size_t length = 0;
    void* memory = vips_image_get_bands(image) == 3 ? vips_image_write_to_memory(image, &length) : nullptr;
    if (memory)
        rgb.assign(static_cast<std::uint8_t*>(memory), static_cast<std::uint8_t*>(memory) + length);
    g_free(memory);
    g_object_unref(image);
    return rgb;
}

// A check made once for all runs of a benchmark: its outcome is kept.
template <class Check> bool CheckedOnce(benchmark::State& state, Check check)
{
    static const std::string difference = check();
    return orquil::bench::SidesAgree(state, difference);
}

void BM_SmartBlur_Ours(benchmark::State& state)
{
    if (!SameSmartBlur(state))
        return;
    OursThroughFiles(state, ".smart.ppm", SmartBlur, SmartBlurSource());
}

void BM_SmartBlur_Convert(benchmark::State& state)
{
    Tool(state, kConvert, SmartBlurArguments(), ".convert-smart.ppm", SmartBlurSource());
}

CClarityFilterParams ClarityParams()
{
    CClarityFilterParams params;
    params.amount = 0.5;
    params.radius = 10;
    return params;
}

VipsImage* VipsClarity(VipsImage* image)
{
    VipsImage* out = nullptr;
    vips_sharpen(image, &out, "sigma", 10.0 / 2.45, nullptr);
    return out;
}

void BM_Clarity_Ours(benchmark::State& state)
{
    const Picture& p = Source();
    const CClarityFilterParams params = ClarityParams();
    // Ours raises local contrast over a wide radius at half strength, the peer sharpens its
    // lightness with an unsharp mask of the same reach: the same kind of work on every pixel, by
    // rules too far apart for a sample-by-sample match (34 dB apart, the source 35 dB from the
    // peer's). Both change the picture (39 and 35 dB from the source) and keep its mean.
    if (!CheckedOnce(state, [&] {
            const CDIBPtr ours = RunFilter<CClarity>(p.dib, params);
            if (!ours.IsValid())
                return std::string("the sides differ: clarity made no picture");
            VipsImage* image = ToVips(p);
            const std::vector<std::uint8_t> theirs = VipsRgb(VipsClarity(image));
            g_object_unref(image);
            return CompareEffects("clarity", orquil::bench::TopDownRgb(ours), theirs, p.bytes, 45, 0.02);
        }))
        return;
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunFilter<CClarity>(p.dib, params).IsValid());
    cpu.Report(state);
}

void BM_Clarity_Vips(benchmark::State& state)
{
    VipsImage* image = ToVips(Source());
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        Render(VipsClarity(image));
    cpu.Report(state);
    g_object_unref(image);
}

std::vector<std::uint16_t> WarmCube()
{
    std::vector<std::uint16_t> table;
    for (int r = 0; r < kCubePoints; ++r)
        for (int g = 0; g < kCubePoints; ++g)
            for (int b = 0; b < kCubePoints; ++b) {
                const auto level = [](int v, double gamma) {
                    return static_cast<std::uint16_t>(65535.0 * std::pow(v / double(kCubePoints - 1), gamma));
                };
                table.push_back(level(r, 0.9));
                table.push_back(level(g, 1.0));
                table.push_back(level(b, 1.1));
            }
    return table;
}

// The peer's transform: a device link holding the same cube.
class CubeLink {
public:
    CubeLink()
    {
        const std::vector<std::uint16_t> table = WarmCube();
        m_pipeline = cmsPipelineAlloc(nullptr, 3, 3);
        cmsPipelineInsertStage(m_pipeline, cmsAT_BEGIN,
                               cmsStageAllocCLut16bit(nullptr, kCubePoints, 3, 3, table.data()));
        m_link = cmsCreateProfilePlaceholder(nullptr);
        cmsSetDeviceClass(m_link, cmsSigLinkClass);
        cmsSetColorSpace(m_link, cmsSigRgbData);
        cmsSetPCS(m_link, cmsSigRgbData);
        cmsWriteTag(m_link, cmsSigAToB0Tag, m_pipeline);
        m_transform =
            cmsCreateTransform(m_link, TYPE_BGR_8, nullptr, TYPE_BGR_8, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    }
    ~CubeLink()
    {
        if (m_transform)
            cmsDeleteTransform(m_transform);
        cmsCloseProfile(m_link);
        cmsPipelineFree(m_pipeline);
    }
    CubeLink(const CubeLink&) = delete;
    CubeLink& operator=(const CubeLink&) = delete;

    bool Valid() const { return m_transform != nullptr; }
    void Apply(const Picture& p, const CDIBPtr& out) const
    {
        cmsDoTransformLineStride(m_transform, p.dib->GetScanLine(0), out->GetScanLine(0), p.width, p.height,
                                 p.dib->GetStride(), out->GetStride(), 0, 0);
    }

private:
    cmsPipeline* m_pipeline = nullptr;
    cmsHPROFILE m_link = nullptr;
    cmsHTRANSFORM m_transform = nullptr;
};

void BM_ColorCube_Ours(benchmark::State& state)
{
    const ColorCubeHolder cube(kCubePoints, WarmCube());
    CColorCubeParams params;
    params.cube = &cube;
    const Picture& p = Source();
    if (!CheckedOnce(state, [&] {
            const CubeLink link;
            if (!link.Valid())
                return std::string("the sides differ: the device link was refused");
            CDIBPtr theirs = CDIBFactory::Acquire()->GetDIB(p.width, p.height, 24);
            link.Apply(p, theirs);
            return ComparePictureSides("colour cube", RunFilter<CColorCube>(p.dib, params), theirs, 0, 2, 50);
        }))
        return;
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunFilter<CColorCube>(p.dib, params).IsValid());
    cpu.Report(state);
}

void BM_ColorCube_Lcms(benchmark::State& state)
{
    const CubeLink link;
    const Picture& p = Source();
    CDIBPtr out = CDIBFactory::Acquire()->GetDIB(p.width, p.height, 24);
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        if (!link.Valid()) {
            state.SkipWithError("the device link was refused");
            break;
        }
        link.Apply(p, out);
        benchmark::DoNotOptimize(out->GetScanLine(0));
    }
    cpu.Report(state);
}

CDIBPtr OilPaint(const CDIBPtr& in)
{
    COilPaintParams params;
    params.Radius = 3;
    params.Levels = 20;
    return RunFilter<COilPaint>(in, params);
}

const std::vector<std::string> kOilPaintArguments{"IN", "-paint", "3", "OUT"};

void BM_OilPaint_Ours(benchmark::State& state)
{
    if (!CheckedOnce(state, [] {
            // Ours takes the most frequent of 20 brightness levels in the radius, the peer the most
            // frequent of its own finer histogram: the same work, pictures 22 dB apart, each 23-25 dB
            // from the source.
            const CDIBPtr source = orquil::bench::ReadPpmDib(PpmSource());
            const CDIBPtr ours = OilPaint(source);
            const CDIBPtr theirs = ToolResult(kConvert, kOilPaintArguments, ".check-oil.ppm");
            if (!ours.IsValid() || !theirs.IsValid() || !source.IsValid())
                return std::string("the sides differ: oil paint made no picture");
            return CompareEffects("oil paint", orquil::bench::TopDownRgb(ours), orquil::bench::TopDownRgb(theirs),
                                  orquil::bench::TopDownRgb(source), 35, 0.03);
        }))
        return;
    OursThroughFiles(state, ".oil.ppm", OilPaint);
}

void BM_OilPaint_Convert(benchmark::State& state)
{
    Tool(state, kConvert, kOilPaintArguments, ".convert-oil.ppm");
}

CDIBPtr Wavelet(const CDIBPtr& in)
{
    CWaveletParams params;
    params.levels = 4;
    params.threshold = 100;
    return RunFilter<CWavelet>(in, params);
}

const std::vector<std::string> kWaveletArguments{"IN", "-denoise_haar", "1.4,4", "-o", "OUT"};

void BM_Wavelet_Ours(benchmark::State& state)
{
    if (!CheckedOnce(state, [] {
            return ComparePictureSides("wavelet smoothing", Wavelet(orquil::bench::ReadPpmDib(PpmSource())),
                                       ToolResult(kGmic, kWaveletArguments, ".check-wavelet.ppm"), 0, 4, 45);
        }))
        return;
    OursThroughFiles(state, ".wavelet.ppm", Wavelet);
}

void BM_Wavelet_Gmic(benchmark::State& state)
{
    Tool(state, kGmic, kWaveletArguments, ".gmic-wavelet.ppm");
}

// |a - b| in each channel, made into 8 bits.
VipsImage* VipsDifference(VipsImage* a, VipsImage* b)
{
    VipsImage *diff = nullptr, *abs = nullptr, *out = nullptr;
    vips_subtract(a, b, &diff, nullptr);
    vips_abs(diff, &abs, nullptr);
    vips_cast(abs, &out, VIPS_FORMAT_UCHAR, nullptr);
    g_object_unref(diff);
    g_object_unref(abs);
    return out;
}

void BM_Difference_Ours(benchmark::State& state)
{
    const Picture& a = Source();
    const Picture& b = Second();
    CDifferenceFilterParams params;
    CDifference difference;
    if (!CheckedOnce(state, [&] {
            CDIBPtr ours;
            difference.Compute(ours, a.dib, b.dib, params);
            VipsImage* va = ToVips(a);
            VipsImage* vb = ToVips(b);
            const auto d = orquil::bench::DistanceToVips(ours, VipsDifference(va, vb), 0);
            g_object_unref(va);
            g_object_unref(vb);
            return d.largest < 0 ? std::string("the sides differ: the difference made no picture")
                                 : orquil::bench::ComparePictures("difference", d, 0, 0);
        }))
        return;
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        CDIBPtr out;
        benchmark::DoNotOptimize(difference.Compute(out, a.dib, b.dib, params).IsValid());
    }
    cpu.Report(state);
}

void BM_Difference_Vips(benchmark::State& state)
{
    VipsImage* a = ToVips(Source());
    VipsImage* b = ToVips(Second());
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        Render(VipsDifference(a, b));
    cpu.Report(state);
    g_object_unref(a);
    g_object_unref(b);
}

} // namespace

BENCHMARK(BM_SmartBlur_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmartBlur_Convert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Clarity_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Clarity_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColorCube_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColorCube_Lcms)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OilPaint_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OilPaint_Convert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Wavelet_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Wavelet_Gmic)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Difference_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Difference_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("smart-blur-24", "BM_SmartBlur_Ours", "BM_SmartBlur_Convert", Wall);
ORQUIL_BENCH_RATIO("clarity-24", "BM_Clarity_Ours", "BM_Clarity_Vips", Wall);
ORQUIL_BENCH_RATIO("colour-cube-24", "BM_ColorCube_Ours", "BM_ColorCube_Lcms", Wall);
ORQUIL_BENCH_RATIO("oil-paint-24", "BM_OilPaint_Ours", "BM_OilPaint_Convert", Wall);
ORQUIL_BENCH_RATIO("wavelet-24", "BM_Wavelet_Ours", "BM_Wavelet_Gmic", Wall);
ORQUIL_BENCH_RATIO("difference-24", "BM_Difference_Ours", "BM_Difference_Vips", Wall);
