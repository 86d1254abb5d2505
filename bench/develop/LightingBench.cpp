// A develop preview with lighting (shadows lifted) after one exposure change, on a processor that
// keeps the local-contrast maps of the unchanged picture, beside the same preview on a processor
// whose cached data is dropped before each render, so that every render builds the maps again.
// For an outside reference, libvips lifts the shadows of the same picture its own way: a wide
// Gaussian blur for the local brightness (on the picture shrunk eightfold), a gain read from a table
// over it, and the picture multiplied by that gain. The picture is 1920 x 1280
// (ORQUIL_BENCH_FULL=1: 6000 x 4000, 24 MP). After the table: "ratio lighting-reused-vs-rebuilt
// VALUE" (target 0.5) and "ratio lighting-preview-vs-vips VALUE" (the rebuilding render over
// libvips's), our time over the reference's. The two lift by formulas of their own, so their pixels
// cannot meet: the sides are checked to give pictures of the picture's size that both come out
// brighter than the dark picture they were given, by at least a tenth of its level, and whose mean
// levels lie within a third of each other.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/develop/CDevelopProcessor.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace orquil::bench;

int Width()
{
    return FullSize() ? 6000 : 1920;
}
int Height()
{
    return FullSize() ? 4000 : 1280;
}

constexpr double kLocalShrink = 8;

/// What a side gave: its picture's size and mean level (all samples).
struct LitResult {
    long long width = 0, height = 0;
    double mean = -1;
};
LitResult g_oursRebuilt;

double MeanLevel(const BYTE* bytes, std::size_t rowBytes, std::size_t rowStride, int rows)
{
    double sum = 0;
    for (int y = 0; y < rows; ++y) {
        const BYTE* row = bytes + static_cast<std::size_t>(y) * rowStride;
        std::uint64_t rowSum = 0;
        for (std::size_t i = 0; i < rowBytes; ++i)
            rowSum += row[i];
        sum += static_cast<double>(rowSum);
    }
    return sum / (static_cast<double>(rowBytes) * rows);
}

double DibMean(const CDIBPtr& dib)
{
    const int rows = dib->GetHeight();
    const std::size_t rowBytes = static_cast<std::size_t>(dib->GetWidth()) * dib->GetBitCount() / 8;
    double sum = 0;
    for (int y = 0; y < rows; ++y)
        sum += MeanLevel(dib->GetScanLine(y), rowBytes, rowBytes, 1);
    return sum / rows;
}

/// A dark picture with soft structure, so the local levels differ across it.
const CDIBPtr& Picture()
{
    static const CDIBPtr picture = [] {
        CDIBFactory::CreateInstance();
        const int w = Width(), h = Height();
        CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(w, h, 24);
        for (int y = 0; y < h; ++y) {
            BYTE* row = dib->GetScanLine(y);
            for (int x = 0; x < w; ++x) {
                const double v = 0.2 + 0.15 * std::sin(x * 0.01) * std::cos(y * 0.013) + 0.1 * x / w;
                const int level = static_cast<int>(std::lround(255 * v));
                row[3 * x] = static_cast<BYTE>(level * 9 / 10);
                row[3 * x + 1] = static_cast<BYTE>(level);
                row[3 * x + 2] = static_cast<BYTE>(std::min(255, level + 8));
            }
        }
        return dib;
    }();
    return picture;
}

CDevelopParams LitSettings()
{
    CDevelopParams s(0);
    s.Lighting.Active = 1;
    s.Lighting.Mode = 0;
    s.Lighting.curvesValid = 0;
    s.Lighting.SimpleShadows = 0.8;
    s.Exposure.Active = 1;
    return s;
}

void Preview(benchmark::State& state, bool dropBetween)
{
    const CDIBPtr& picture = Picture();
    CDevelopProcessor processor;
    DevelopRequest request;
    request.mode = 0;
    request.fullSource = picture;
    request.viewSource = picture;
    request.convertTo8Bit = 1;
    request.pageRender = 1;
    processor.SetRequest(request);
    CDevelopParams settings = LitSettings();
    {
        // The first render of a picture builds its maps on either processor.
        CDevelopParams s = settings;
        CDIBPtr out;
        processor.Apply(out, picture, s);
    }
    int step = 0;
    CDIBPtr last;
    for (auto _ : state) {
        if (dropBetween) {
            state.PauseTiming();
            processor.ClearCachedDIB();
            state.ResumeTiming();
        }
        settings.Exposure.Exposure = (step++ % 2) ? 0.5 : 0.6;
        CDevelopParams s = settings;
        CDIBPtr out;
        CDIBPtr result = processor.Apply(out, picture, s);
        if (!result.IsValid()) {
            state.SkipWithError("the preview failed");
            return;
        }
        benchmark::DoNotOptimize(result.Get());
        last = result;
    }
    state.counters["map_builds"] = processor.GetLightingMapBuilds();
    if (last.IsValid()) {
        if (last->GetBitCount() != 24) {
            state.SkipWithError("the preview is not of 8-bit channels");
            return;
        }
        if (dropBetween)
            g_oursRebuilt = LitResult{last->GetWidth(), last->GetHeight(), DibMean(last)};
        orquil::bench::SidesAgree(
            state, orquil::bench::CompareSizes("lit preview", last->GetWidth(), last->GetHeight(), Width(), Height()));
    }
}

/// Both sides' pictures as the header says: of the picture's size, both lifted, their means near.
std::string CompareLitSides(const LitResult& ours, const LitResult& reference, double given)
{
    std::string differ = CompareSizes("lit picture", ours.width, ours.height, reference.width, reference.height);
    if (!differ.empty())
        return differ;
    for (const auto& [side, mean] :
         {std::pair<const char*, double>{"ours", ours.mean}, {"the reference", reference.mean}})
        if (mean < given * 1.1)
            return "the sides differ: " + std::string(side) + " leaves the dark picture at a mean level of " +
                   std::to_string(mean) + " (given " + std::to_string(given) + ")";
    return CompareMeans("lit picture's mean level", ours.mean, reference.mean, 1.0 / 3);
}

void BM_LightingPreview_Reused(benchmark::State& state)
{
    Preview(state, false);
}

void BM_LightingPreview_Rebuilt(benchmark::State& state)
{
    Preview(state, true);
}

void BM_LightingPreview_Vips(benchmark::State& state)
{
    static const bool started = VIPS_INIT("bench_develop_lighting") == 0;
    if (!started) {
        state.SkipWithError("libvips did not start");
        return;
    }
    const CDIBPtr& picture = Picture();
    const int w = Width(), h = Height();
    std::vector<unsigned char> packed(static_cast<std::size_t>(w) * h * 3);
    for (int y = 0; y < h; ++y)
        std::memcpy(&packed[static_cast<std::size_t>(y) * w * 3], picture->GetScanLine(y),
                    static_cast<std::size_t>(w) * 3);
    // The gain lifts a local level l to 255 (l / 255)^0.2, at most fourfold: about as bright as our
    // render of these settings comes out.
    std::vector<float> curve(256);
    for (int i = 0; i < 256; ++i)
        curve[static_cast<std::size_t>(i)] = static_cast<float>(std::min(4.0, std::pow(std::max(i, 1) / 255.0, -0.8)));
    VipsImage* table =
        vips_image_new_from_memory_copy(curve.data(), curve.size() * sizeof(float), 256, 1, 1, VIPS_FORMAT_FLOAT);
    // The local brightness is as wide as a twentieth of the picture, so it is found on the picture
    // shrunk eightfold and brought back to size, as a program would; a Gaussian that wide at full size
    // costs libvips seconds and would flatter our side.
    const double sigma = std::min(w, h) / 20.0;
    LitResult reference;
    for (auto _ : state) {
        VipsImage* image = vips_image_new_from_memory(packed.data(), packed.size(), w, h, 3, VIPS_FORMAT_UCHAR);
        VipsImage *small = nullptr, *smallBlurred = nullptr, *blurred = nullptr, *local = nullptr, *gain = nullptr,
                  *lifted = nullptr, *narrow = nullptr;
        if (vips_shrink(image, &small, kLocalShrink, kLocalShrink, nullptr) ||
            vips_gaussblur(small, &smallBlurred, sigma / kLocalShrink, nullptr) ||
            vips_resize(smallBlurred, &blurred, kLocalShrink, "kernel", VIPS_KERNEL_LINEAR, nullptr) ||
            vips_cast(blurred, &local, VIPS_FORMAT_UCHAR, nullptr) || vips_maplut(local, &gain, table, nullptr) ||
            vips_multiply(image, gain, &lifted, nullptr) || vips_cast(lifted, &narrow, VIPS_FORMAT_UCHAR, nullptr)) {
            state.SkipWithError(vips_error_buffer());
            return;
        }
        std::size_t length = 0;
        void* out = vips_image_write_to_memory(narrow, &length);
        benchmark::DoNotOptimize(out);
        if (reference.mean < 0 && length == packed.size()) {
            const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
            reference = LitResult{vips_image_get_width(narrow), vips_image_get_height(narrow),
                                  MeanLevel(static_cast<const BYTE*>(out), rowBytes, rowBytes, h)};
        }
        g_free(out);
        for (VipsImage* i : {narrow, lifted, gain, local, blurred, smallBlurred, small, image})
            g_object_unref(i);
    }
    g_object_unref(table);
    if (g_oursRebuilt.mean < 0) {
        state.SkipWithError("the rebuilding render gave no picture to compare");
        return;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(w) * 3;
    SidesAgree(state, CompareLitSides(g_oursRebuilt, reference, MeanLevel(packed.data(), rowBytes, rowBytes, h)));
    state.counters["ours_mean"] = g_oursRebuilt.mean;
    state.counters["reference_mean"] = reference.mean;
}

/// Two seconds of renders at full size, where the figures count; a quick run's one render is enough.
void FullRunMinTime(benchmark::internal::Benchmark* b)
{
    if (FullSize())
        b->MinTime(2.0);
}

BENCHMARK(BM_LightingPreview_Reused)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(FullRunMinTime);
BENCHMARK(BM_LightingPreview_Rebuilt)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(FullRunMinTime);
BENCHMARK(BM_LightingPreview_Vips)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(FullRunMinTime);

} // namespace

ORQUIL_BENCH_RATIO("lighting-reused-vs-rebuilt", "BM_LightingPreview_Reused", "BM_LightingPreview_Rebuilt", Wall);
// libvips builds its blur anew for every render, so it is set beside our render that builds its maps
// anew too; beside the render that keeps them it would time less work on our side.
ORQUIL_BENCH_RATIO("lighting-preview-vs-vips", "BM_LightingPreview_Rebuilt", "BM_LightingPreview_Vips", Wall);
