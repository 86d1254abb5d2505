// Every page of an animated GIF, each composed as a viewer shows it, decoded by the standard
// plug-in one page after the other (as the viewer steps through them) beside libvips loading all
// pages of the same file. ORQUIL_BENCH_FULL=1 uses a larger screen.

#include "bench/support/BenchRatios.h"
#include "qxm/IDE_ZELStd/GifCodec.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vips/vips.h>

using namespace orquil::qxm;

namespace {

constexpr std::int32_t kFrames = 380;

// Frames with a transparent hole that moves: each page is composed onto the ones before it.
const std::vector<std::uint8_t>& AnimationGif()
{
    static const std::vector<std::uint8_t> bytes = [] {
        const bool big = orquil::bench::FullSize();
        const std::int32_t width = big ? 640 : 240;
        const std::int32_t height = big ? 480 : 180;
        const auto file = std::filesystem::temp_directory_path() / "qxm-bench-animation.gif";
        GifEncoder encoder;
        encoder.Start(file);
        for (std::int32_t f = 0; f < kFrames; ++f) {
            DibBuffer dib;
            dib.Create(width, height, 32);
            const std::int32_t holeX = f * 7 % width;
            for (std::int32_t y = 0; y < height; ++y) {
                std::uint8_t* row = dib.Row(y);
                for (std::int32_t x = 0; x < width; ++x) {
                    row[4 * x] = static_cast<std::uint8_t>((x + f) & 0xE0);
                    row[4 * x + 1] = static_cast<std::uint8_t>((y * 2 + f) & 0xE0);
                    row[4 * x + 2] = static_cast<std::uint8_t>(f * 16 & 0xC0);
                    row[4 * x + 3] = std::abs(x - holeX) < width / 8 ? 0 : 255;
                }
            }
            encoder.AddPage({dib.Header(), nullptr, dib.Bits(), nullptr}, EncodeOptions{});
        }
        encoder.Finish();
        std::ifstream in(file, std::ios::binary);
        std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::filesystem::remove(file);
        return data;
    }();
    return bytes;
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
}

} // namespace

BENCHMARK(OursAllPages)->Unit(benchmark::kMillisecond);
BENCHMARK(VipsAllPages)->Unit(benchmark::kMillisecond);

// Compared by the process's CPU time: libvips' loader waits on its own threads even with one worker,
// so on a busy machine its real time says more about the machine than about the decoding.
ORQUIL_BENCH_RATIO("gif-all-pages", "OursAllPages", "VipsAllPages", ProcessCpu);
