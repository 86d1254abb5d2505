// A develop preview with lighting (shadows lifted) after one exposure change, on a processor that
// keeps the local-contrast maps of the unchanged picture, beside the same preview on a processor
// whose cached data is dropped before each render, so that every render builds the maps again.
// For an outside reference, libvips lights the same picture its own way: a wide Gaussian blur for
// the local brightness, then a table over the blend. The picture is 1920 x 1280 (ORQUIL_BENCH_FULL=1:
// 6000 x 4000, 24 MP). After the table: "ratio lighting-reused-vs-rebuilt VALUE" (target 0.5) and
// "ratio lighting-preview-vs-vips VALUE" (information: the rebuilding render over libvips's; the two
// light by formulas of their own, so only their results' sizes are checked alike), our time over the
// reference's.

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
    if (last.IsValid())
        orquil::bench::SidesAgree(state, orquil::bench::CompareSizes("lit preview", last->GetWidth(), last->GetHeight(),
                                                                     Width(), Height()));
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
        std::memcpy(&packed[static_cast<std::size_t>(y) * w * 3], picture->GetScanLine(y), static_cast<std::size_t>(w) * 3);
    std::vector<unsigned char> curve(256);
    for (int i = 0; i < 256; ++i)
        curve[static_cast<std::size_t>(i)] = static_cast<unsigned char>(std::lround(255 * std::pow(i / 255.0, 0.7)));
    VipsImage* table = vips_image_new_from_memory_copy(curve.data(), curve.size(), 256, 1, 1, VIPS_FORMAT_UCHAR);
    const double sigma = std::min(w, h) / 20.0;
    for (auto _ : state) {
        VipsImage* image = vips_image_new_from_memory(packed.data(), packed.size(), w, h, 3, VIPS_FORMAT_UCHAR);
        VipsImage *blurred = nullptr, *mixed = nullptr, *narrow = nullptr, *toned = nullptr;
        if (vips_gaussblur(image, &blurred, sigma, nullptr) ||
            vips_linear1(blurred, &mixed, 0.5, 0.0, nullptr) || vips_cast(mixed, &narrow, VIPS_FORMAT_UCHAR, nullptr) ||
            vips_maplut(narrow, &toned, table, nullptr)) {
            state.SkipWithError(vips_error_buffer());
            return;
        }
        std::size_t length = 0;
        void* out = vips_image_write_to_memory(toned, &length);
        benchmark::DoNotOptimize(out);
        g_free(out);
        for (VipsImage* i : {toned, narrow, mixed, blurred, image})
            g_object_unref(i);
    }
    g_object_unref(table);
}

/// Two seconds of renders at full size, where the figures count; a quick run's one render is enough.
void FullRunMinTime(benchmark::internal::Benchmark* b)
{
    if (FullSize())
        b->MinTime(2.0);
}

BENCHMARK(BM_LightingPreview_Reused)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(FullRunMinTime);
BENCHMARK(BM_LightingPreview_Rebuilt)->Unit(benchmark::kMillisecond)->UseRealTime()->Apply(FullRunMinTime);
BENCHMARK(BM_LightingPreview_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("lighting-reused-vs-rebuilt", "BM_LightingPreview_Reused", "BM_LightingPreview_Rebuilt", Wall);
// libvips builds its blur anew for every render, so it is set beside our render that builds its maps
// anew too; beside the render that keeps them it would time less work on our side.
ORQUIL_BENCH_RATIO("lighting-preview-vs-vips", "BM_LightingPreview_Rebuilt", "BM_LightingPreview_Vips", Wall);
