// Every page of an animated GIF, each composed as a viewer shows it, decoded by the standard
// plug-in one page after the other (as the viewer steps through them) beside libvips loading all
// pages of the same file: 380 frames on a larger screen with ORQUIL_BENCH_FULL=1, else 76.

#include "bench/support/AnimationGif.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "qxm/IDE_ZELStd/GifCodec.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstdlib>
#include <utility>

using namespace orquil::qxm;

namespace {

// A quick run's fifth of the frames only has to decode alike on both sides.
const std::int32_t kFrames = orquil::bench::FullSize() ? 380 : 76;

const std::vector<std::uint8_t>& AnimationGif()
{
    static const std::vector<std::uint8_t> bytes = [] {
        const bool big = orquil::bench::FullSize();
        return orquil::bench::MakeAnimationGif(kFrames, big ? 640 : 240, big ? 480 : 180);
    }();
    return bytes;
}

/// The size of the pages ours composed, for the check of the other side.
std::pair<long long, long long>& OursPageSize()
{
    static std::pair<long long, long long> size;
    return size;
}

void OursAllPages(benchmark::State& state)
{
    const auto& bytes = AnimationGif();
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        GifDecoder decoder;
        if (decoder.Open(bytes) != kCodecOk || decoder.PageCount() != kFrames) {
            state.SkipWithError("the animation did not open");
            return;
        }
        for (std::int32_t page = 0; page < kFrames; ++page) {
            DibBuffer dib;
            decoder.DecodePage(page, 0, 0, dib);
            benchmark::DoNotOptimize(dib.Bits());
            OursPageSize() = {dib.Width(), std::abs(dib.Height())};
        }
    }
    cpu.Report(state);
}

void VipsAllPages(benchmark::State& state)
{
    static const bool started = VIPS_INIT("bench_qxm_gif") == 0;
    if (!started) {
        state.SkipWithError("libvips did not start");
        return;
    }
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    const auto& bytes = AnimationGif();
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        VipsImage* image = nullptr;
        vips_gifload_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), &image, "n", -1, nullptr);
        void* pixels = image != nullptr ? vips_image_write_to_memory(image, nullptr) : nullptr;
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
        if (image != nullptr)
            g_object_unref(image);
    }
    cpu.Report(state);
    // Once: libvips stacks every page below the first, each as large as ours composed it.
    VipsImage* image = nullptr;
    vips_gifload_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), &image, "n", -1, nullptr);
    if (image == nullptr)
        return state.SkipWithError("libvips did not load the animation");
    const int pageHeight = vips_image_get_page_height(image);
    const long long pages = pageHeight > 0 ? vips_image_get_height(image) / pageHeight : 0;
    const long long width = vips_image_get_width(image);
    g_object_unref(image);
    if (orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("pages", kFrames, pages)))
        orquil::bench::SidesAgree(state, orquil::bench::CompareSizes("a page", OursPageSize().first,
                                                                     OursPageSize().second, width, pageHeight));
}

} // namespace

BENCHMARK(OursAllPages)->Unit(benchmark::kMillisecond);
BENCHMARK(VipsAllPages)->Unit(benchmark::kMillisecond);

// Compared by the process's CPU time: libvips' loader waits on its own threads even with one worker,
// so on a busy machine its real time says more about the machine than about the decoding.
ORQUIL_BENCH_RATIO("gif-all-pages", "OursAllPages", "VipsAllPages", ProcessCpu);
