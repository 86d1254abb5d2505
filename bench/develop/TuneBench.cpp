// The develop tune stage's pixel work. The RAW tune worker with the default chain (exposure,
// working encoding, contrast, working decoding, the working-to-output matrix and the output
// encoding) on a 16-bit picture, beside libvips doing the same amount of table and matrix work:
// two maplut and one recomb on the same pixels. And the advanced colour processor's 3-D colour
// table over the picture beside a Little CMS transform through a device link holding the same
// 8 x 8 x 8 grid. The picture is 1024 x 768 (ORQUIL_BENCH_FULL=1: 6000 x 4000, 24 MP). After the
// table: "ratio tune-worker-vs-vips VALUE" (target 1.0) and "ratio colour-table-vs-lcms VALUE"
// (target 1.0), our time over the reference's (below 1 = faster). And the clarity blur, whose radius
// is 2 % of the picture's diagonal, beside vips_gaussblur at the sigma of our tent, at 1, 2 and 4 %
// of the diagonal to show its time does not grow with the radius: "ratio clarity-blur-2pct-vs-vips"
// (target 1.0) and "ratio clarity-blur-4pct-over-1pct" (near 1 when flat in the radius).
// Its floor: a running sum reads four samples of a line for each of its n outputs (the one taken in,
// the one leaving and two for the slope) and, before the first output, the f samples the tent
// reaches past the line's start (with clamped edges the window there is (f + 1) x0 + x1 .. xf),
// and those steps must run in order to give the very same sums. Over the column pass (four samples
// a pixel) and the row pass (three) of the full picture, f 54 at 1 % and 216 at 4 %, that is 0.9 %
// more samples read: "ratio clarity-blur-4pct-over-1pct-floor" is the 4 % blur's time over the 1 %
// blur's grown by as much (target 1.0). Measured at full size with 15 threads under a load of 11
// to 16: the ratio 1.05-1.06 and its floor ratio 1.02-1.05 (medians of five runs; single runs swing
// far wider), so the 4 % blur still costs more than the samples it must read.
// Before they are timed: the colour table and Little CMS must give the same colours through the
// grid, and the clarity blur must lie near vips_gaussblur's; the tune worker and libvips's chain do
// the same amount of work, not the same work (libvips's curves and matrix stand in for ours), so
// there only the pictures' sizes are held equal.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/FilterCaches.h"
#include "imaging/TentBlur.h"
#include "imaging/develop/tune/CAdvancedColorProcessor.h"
#include "imaging/develop/tune/TunePixelWorker.h"

#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <vips/vips.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Picture {
    int width = 0, height = 0;
    CDIBPtr dib;                       ///< 64 bits a pixel
    std::vector<std::uint16_t> packed; ///< red, green, blue
};

const Picture& Source()
{
    static const Picture picture = [] {
        CDIBFactory::CreateInstance();
        Picture p;
        const bool full = orquil::bench::FullSize();
        p.width = full ? 6000 : 1024;
        p.height = full ? 4000 : 768;
        p.dib = CDIBFactory::Acquire()->GetDIB(p.width, p.height, 64);
        p.packed.resize(static_cast<std::size_t>(p.width) * p.height * 3);
        for (int y = 0; y < p.height; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(p.dib->GetScanLine(y));
            for (int x = 0; x < p.width; ++x) {
                const int v[3] = {static_cast<int>(32768 + 30000 * std::sin(x * 0.003 + y * 0.001)),
                                  65535 * y / p.height, (x * 37 + y * 11) % 65536};
                for (int c = 0; c < 3; ++c) {
                    row[4 * x + c] = static_cast<std::uint16_t>(v[c]);
                    p.packed[(static_cast<std::size_t>(y) * p.width + x) * 3 + c] = static_cast<std::uint16_t>(v[c]);
                }
                row[4 * x + 3] = 0;
            }
        }
        return p;
    }();
    return picture;
}

void BM_TuneWorker_Ours(benchmark::State& state)
{
    const Picture& p = Source();
    CDevelopParams settings;
    settings.Exposure.Active = 1;
    settings.Exposure.Contrast = 25;
    DevelopRenderTables tables;
    tables.Prepare(settings, RenderTableInputs{}, nullptr, nullptr);
    const CDIBPtr output = CDIBFactory::Acquire()->GetDIB(p.width, p.height, 64);
    // libvips's chain writes a picture of the source's size (checked beside it).
    if (!orquil::bench::SidesAgree(state, orquil::bench::CompareSizes("the tuned picture", output->GetWidth(),
                                                                      output->GetHeight(), p.width, p.height)))
        return;
    orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        TunePassJob job;
        job.tables = &tables;
        job.source = p.dib;
        job.output = output;
        job.processRect = job.outputRect = RECT{0, 0, p.width, p.height};
        job.contrast = 1;
        job.singlePrecision = 1;
        if (TuneRawPixels(job) < 0) {
            state.SkipWithError("the tune worker refused the job");
            break;
        }
        benchmark::DoNotOptimize(output->GetBits());
    }
    cpu.Report(state);
}

VipsImage* Lut(const std::vector<std::uint16_t>& values)
{
    return vips_image_new_from_memory_copy(values.data(), values.size() * 2, static_cast<int>(values.size()), 1, 1,
                                           VIPS_FORMAT_USHORT);
}

/// libvips's chain over the picture, written out: the samples it made, or -1 when it failed.
long long VipsTuneSamples(VipsImage* image, VipsImage* first, VipsImage* second, VipsImage* matrix)
{
    VipsImage *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;
    long long samples = -1;
    if (!vips_maplut(image, &a, first, nullptr) && !vips_recomb(a, &b, matrix, nullptr) &&
        !vips_cast(b, &c, VIPS_FORMAT_USHORT, nullptr) && !vips_maplut(c, &d, second, nullptr)) {
        std::size_t length = 0;
        void* out = vips_image_write_to_memory(d, &length);
        benchmark::DoNotOptimize(out);
        g_free(out);
        samples = out ? static_cast<long long>(length / 2) : -1;
    }
    for (VipsImage* step : {a, b, c, d})
        if (step)
            g_object_unref(step);
    return samples;
}

void BM_TuneWorker_Vips(benchmark::State& state)
{
    static const bool started = VIPS_INIT("bench_develop_tune") == 0;
    const Picture& p = Source();
    if (!started) {
        state.SkipWithError("libvips did not start");
        return;
    }
    std::vector<std::uint16_t> encode(65536), decode(65536);
    for (int i = 0; i < 65536; ++i) {
        encode[i] = static_cast<std::uint16_t>(65535 * std::pow(i / 65535.0, 1 / 1.8));
        decode[i] = static_cast<std::uint16_t>(65535 * std::pow(i / 65535.0, 1.8));
    }
    VipsImage* first = Lut(encode);
    VipsImage* second = Lut(decode);
    VipsImage* matrix = vips_image_new_matrixv(3, 3, 1.2, -0.1, -0.1, -0.05, 1.1, -0.05, 0.0, -0.2, 1.2);
    VipsImage* image =
        vips_image_new_from_memory(p.packed.data(), p.packed.size() * 2, p.width, p.height, 3, VIPS_FORMAT_USHORT);
    const long long samples = VipsTuneSamples(image, first, second, matrix);
    const bool agree = orquil::bench::SidesAgree(
        state, samples < 0 ? std::string("libvips failed: ") + vips_error_buffer()
                           : orquil::bench::CompareCounts("samples libvips tuned", samples,
                                                          static_cast<long long>(p.packed.size())));
    orquil::bench::ProcessCpuTimer cpu;
    if (agree)
        for (auto _ : state) {
            if (VipsTuneSamples(image, first, second, matrix) < 0) {
                state.SkipWithError(vips_error_buffer());
                break;
            }
        }
    cpu.Report(state);
    for (VipsImage* held : {first, second, matrix, image})
        g_object_unref(held);
}

void BenchColourSettings(CAdvancedColorProcessor& processor)
{
    AdvancedColorSettings settings;
    settings.saturation = 0.3f;
    settings.hueSliders[2] = 0.4f;
    processor.SetParameters(settings, 1, 0, 0);
}

/// The colour table over every pixel of the picture.
void OursTable(CAdvancedColorProcessor& processor, const Picture& p, std::vector<std::uint16_t>& out)
{
    const long long pixels = static_cast<long long>(p.width) * p.height;
#pragma omp parallel for schedule(static)
    for (long long i = 0; i < pixels; ++i) {
        int r = p.packed[3 * i], g = p.packed[3 * i + 1], b = p.packed[3 * i + 2];
        processor.ApplyOneTable(r, g, b);
        out[3 * i] = static_cast<std::uint16_t>(r);
        out[3 * i + 1] = static_cast<std::uint16_t>(g);
        out[3 * i + 2] = static_cast<std::uint16_t>(b);
    }
}

/// A device link holding the table's grid, kept unoptimised so that it interpolates that grid.
struct LcmsGrid {
    cmsPipeline* pipeline = nullptr;
    cmsHPROFILE link = nullptr;
    cmsHTRANSFORM transform = nullptr;

    explicit LcmsGrid(CAdvancedColorProcessor& processor)
    {
        pipeline = cmsPipelineAlloc(nullptr, 3, 3);
        cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 8, 3, 3, processor.GetLookupTable()->Samples());
        cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, clut);
        link = cmsCreateProfilePlaceholder(nullptr);
        cmsSetDeviceClass(link, cmsSigLinkClass);
        cmsSetColorSpace(link, cmsSigRgbData);
        cmsSetPCS(link, cmsSigRgbData);
        cmsWriteTag(link, cmsSigAToB0Tag, pipeline);
        transform = cmsCreateTransform(link, TYPE_RGB_16, nullptr, TYPE_RGB_16, INTENT_PERCEPTUAL, cmsFLAGS_NOOPTIMIZE);
    }
    ~LcmsGrid()
    {
        if (transform)
            cmsDeleteTransform(transform);
        cmsCloseProfile(link);
        cmsPipelineFree(pipeline);
    }
    LcmsGrid(const LcmsGrid&) = delete;
    LcmsGrid& operator=(const LcmsGrid&) = delete;
};

void LcmsTable(const LcmsGrid& grid, const Picture& p, std::vector<std::uint16_t>& out)
{
    const int rows = p.height;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < rows; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * p.width * 3;
        cmsDoTransform(grid.transform, p.packed.data() + at, out.data() + at, static_cast<cmsUInt32Number>(p.width));
    }
}

/// Both interpolate the same 8 x 8 x 8 grid: sample for sample the same colours.
std::string ColourTableDifference()
{
    const Picture& p = Source();
    CAdvancedColorProcessor processor;
    BenchColourSettings(processor);
    LcmsGrid grid(processor);
    if (!grid.transform)
        return "Little CMS made no transform";
    std::vector<std::uint16_t> ours(p.packed.size()), reference(p.packed.size());
    OursTable(processor, p, ours);
    LcmsTable(grid, p, reference);
    return orquil::bench::ComparePictures(
        "the colours through the grid", orquil::bench::MeasurePixels(ours.data(), reference.data(), ours.size()), 0, 0);
}

void BM_ColourTable_Ours(benchmark::State& state)
{
    const Picture& p = Source();
    CAdvancedColorProcessor processor;
    BenchColourSettings(processor);
    std::vector<std::uint16_t> out(p.packed.size());
    if (!orquil::bench::SidesAgree(state, ColourTableDifference()))
        return;
    for (auto _ : state) {
        OursTable(processor, p, out);
        benchmark::DoNotOptimize(out.data());
    }
}

void BM_ColourTable_Lcms(benchmark::State& state)
{
    const Picture& p = Source();
    CAdvancedColorProcessor processor;
    BenchColourSettings(processor);
    LcmsGrid grid(processor);
    if (!grid.transform) {
        state.SkipWithError("Little CMS made no transform");
        return;
    }
    std::vector<std::uint16_t> out(p.packed.size());
    for (auto _ : state) {
        LcmsTable(grid, p, out);
        benchmark::DoNotOptimize(out.data());
    }
}

// The clarity radius at range(0) percent of the diagonal, as the tune drivers set it at 2 %.
float ClarityRadiusAt(long long percent)
{
    const Picture& p = Source();
    const double diagonal =
        std::sqrt(static_cast<double>(p.width) * p.width + static_cast<double>(p.height) * p.height);
    return static_cast<float>(std::max(1L, std::lround(0.01 * static_cast<double>(percent) * diagonal)));
}

float ClarityRadius(const benchmark::State& state)
{
    return ClarityRadiusAt(state.range(0));
}

/// Our tent's spread as a Gaussian sigma: a tent of half-width b has the variance b^2 / 6.
double TentSigma(float radius)
{
    const double s = 0.75 * radius;
    return std::sqrt(s * s + 1.0) / std::sqrt(6.0);
}

/// vips_gaussblur of the picture at the sigma, written out (empty when it failed).
std::vector<std::uint16_t> VipsBlurred(VipsImage* image, double sigma)
{
    VipsImage* out = nullptr;
    std::vector<std::uint16_t> samples;
    if (vips_gaussblur(image, &out, sigma, nullptr))
        return samples;
    std::size_t length = 0;
    void* bytes = vips_image_write_to_memory(out, &length);
    if (bytes)
        samples.assign(static_cast<std::uint16_t*>(bytes), static_cast<std::uint16_t*>(bytes) + length / 2);
    g_free(bytes);
    g_object_unref(out);
    return samples;
}

/// Ours' tent blur beside the Gaussian of its spread: near, not equal (a tent is no Gaussian), over
/// all but a border of the radius, where each extends the edges its own way.
std::string ClarityDifference(float radius)
{
    const Picture& p = Source();
    CachedBlur blur;
    const CDIBPtr ours = blur.GetBlurred(p.dib, radius, 0, nullptr, nullptr);
    VipsImage* image =
        vips_image_new_from_memory(p.packed.data(), p.packed.size() * 2, p.width, p.height, 3, VIPS_FORMAT_USHORT);
    const std::vector<std::uint16_t> reference = VipsBlurred(image, TentSigma(radius));
    g_object_unref(image);
    if (!ours.IsValid() || reference.size() != p.packed.size())
        return "a side made no blurred picture";
    const int border = static_cast<int>(std::ceil(radius));
    std::vector<std::uint16_t> a, b;
    for (int y = border; y < p.height - border; ++y) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(ours->GetScanLine(y));
        for (int x = border; x < p.width - border; ++x)
            for (int c = 0; c < 3; ++c) {
                a.push_back(row[4 * x + c]);
                b.push_back(reference[(static_cast<std::size_t>(y) * p.width + x) * 3 + c]);
            }
    }
    // Over smooth shades the two lie within 12 steps of 65535 (83 dB or more: the small picture).
    // Across the full picture's blue steps from 65535 to 0 the tent's edge and the Gaussian's differ
    // in shape, by up to 4.5 % of the range (41-47 dB measured at 1-4 %): held to 6.25 % and 38 dB.
    return orquil::bench::ComparePictures("the blurred picture",
                                          orquil::bench::MeasurePixels(a.data(), b.data(), a.size()), 4096, 38);
}

void BM_ClarityBlur_Ours(benchmark::State& state)
{
    const Picture& p = Source();
    const float radius = ClarityRadius(state);
    static const bool started = VIPS_INIT("bench_develop_tune") == 0;
    if (!orquil::bench::SidesAgree(state, started ? ClarityDifference(radius) : std::string("libvips did not start")))
        return;
    orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        CachedBlur blur;
        benchmark::DoNotOptimize(blur.GetBlurred(p.dib, radius, 0, nullptr, nullptr).IsValid());
    }
    cpu.Report(state);
}

/// The growth in samples a running sum must read from the 1 % blur to the 4 %: each line of n reads
/// four samples for each output and the f the kernel reaches past its start before the first output
/// (the window there is (f + 1) x0 + x1 .. xf), over the column pass (four samples a pixel) and the
/// row pass (three).
double ClarityReadGrowth()
{
    const Picture& p = Source();
    auto samples = [&](int percent) {
        TentKernelValues kernel;
        GetTentKernelValues(ClarityRadiusAt(percent), &kernel);
        return 4.0 * p.width * (4.0 * p.height + kernel.f) + 3.0 * p.height * (4.0 * p.width + kernel.f);
    };
    return samples(4) / samples(1);
}

/// The 1 % blur's time grown by ClarityReadGrowth: what the 4 % blur takes when it grows only by the
/// samples it must read.
void BM_ClarityBlur_Floor(benchmark::State& state)
{
    const Picture& p = Source();
    const float radius = ClarityRadius(state);
    const double growth = ClarityReadGrowth();
    state.counters["read_growth"] = growth;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            CachedBlur blur;
            benchmark::DoNotOptimize(blur.GetBlurred(p.dib, radius, 0, nullptr, nullptr).IsValid());
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() *
                               growth);
    }
}

void BM_ClarityBlur_Vips(benchmark::State& state)
{
    static const bool started = VIPS_INIT("bench_develop_tune") == 0;
    const Picture& p = Source();
    if (!started) {
        state.SkipWithError("libvips did not start");
        return;
    }
    const double sigma = TentSigma(ClarityRadius(state));
    VipsImage* image =
        vips_image_new_from_memory(p.packed.data(), p.packed.size() * 2, p.width, p.height, 3, VIPS_FORMAT_USHORT);
    orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        VipsImage* out = nullptr;
        if (vips_gaussblur(image, &out, sigma, nullptr)) {
            state.SkipWithError(vips_error_buffer());
            break;
        }
        std::size_t length = 0;
        void* bytes = vips_image_write_to_memory(out, &length);
        benchmark::DoNotOptimize(bytes);
        g_free(bytes);
        g_object_unref(out);
    }
    cpu.Report(state);
    g_object_unref(image);
}

} // namespace

BENCHMARK(BM_TuneWorker_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TuneWorker_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColourTable_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColourTable_Lcms)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClarityBlur_Ours)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ClarityBlur_Floor)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(BM_ClarityBlur_Vips)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("tune-worker-vs-vips", "BM_TuneWorker_Ours", "BM_TuneWorker_Vips", Wall);
ORQUIL_BENCH_RATIO("colour-table-vs-lcms", "BM_ColourTable_Ours", "BM_ColourTable_Lcms", Wall);
ORQUIL_BENCH_RATIO("clarity-blur-2pct-vs-vips", "BM_ClarityBlur_Ours/2", "BM_ClarityBlur_Vips/2", Wall);
ORQUIL_BENCH_RATIO("clarity-blur-4pct-over-1pct", "BM_ClarityBlur_Ours/4", "BM_ClarityBlur_Ours/1", Wall);
ORQUIL_BENCH_RATIO("clarity-blur-4pct-over-1pct-floor", "BM_ClarityBlur_Ours/4", "BM_ClarityBlur_Floor/1", Wall);
