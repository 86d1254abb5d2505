// JPEG decoding of the standard plug-in beside libvips in the same program: a whole photo, and
// the thumbnail path (DCT scaling to 1/8 here, vips_jpegload with shrink=8 there).
// ORQUIL_BENCH_FULL=1 uses a 24-megapixel photo; the default is a small one for quick runs.

#include "bench/support/BenchRatios.h"
#include "qxm/IDE_ZELStd/JpegCodec.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vips/vips.h>

using namespace orquil::qxm;

namespace {

const std::vector<std::uint8_t>& PhotoJpeg()
{
    static const std::vector<std::uint8_t> bytes = [] {
        const bool big = orquil::bench::FullSize();
        const std::int32_t width = big ? 6000 : 600;
        const std::int32_t height = big ? 4000 : 400;
        DibBuffer dib;
        dib.Create(width, height, 24);
        std::mt19937 random(1);
        for (std::int32_t y = 0; y < height; ++y) {
            std::uint8_t* row = dib.Row(y);
            for (std::int32_t x = 0; x < width; ++x) {
                const double wave = std::sin(x * 0.01) * std::cos(y * 0.013);
                row[3 * x] = static_cast<std::uint8_t>(128 + 100 * wave + (random() & 15));
                row[3 * x + 1] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
                row[3 * x + 2] = static_cast<std::uint8_t>(255 * y / height);
            }
        }
        const auto file = std::filesystem::temp_directory_path() / "qxm-bench-photo.jpg";
        JpegEncoder encoder;
        EncodeOptions options;
        options.quality = 85;
        encoder.Start(file);
        encoder.AddPage({dib.Header(), nullptr, dib.Bits(), nullptr}, options);
        encoder.Finish();
        std::ifstream in(file, std::ios::binary);
        std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::filesystem::remove(file);
        return data;
    }();
    return bytes;
}

void OursDecode(benchmark::State& state, int denominator)
{
    const auto& bytes = PhotoJpeg();
    JpegDecoder decoder;
    decoder.Open(bytes);
    PageInfo info;
    decoder.GetPageInfo(0, info);
    for (auto _ : state) {
        DibBuffer dib;
        decoder.DecodePage(0, denominator == 1 ? 0 : (info.width + denominator - 1) / denominator,
                           denominator == 1 ? 0 : (info.height + denominator - 1) / denominator, dib);
        benchmark::DoNotOptimize(dib.Bits());
    }
}

void VipsDecode(benchmark::State& state, int shrink)
{
    static const bool started = VIPS_INIT("bench_qxm") == 0;
    if (!started) {
        state.SkipWithError("libvips did not start");
        return;
    }
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    const auto& bytes = PhotoJpeg();
    for (auto _ : state) {
        VipsImage* image = nullptr;
        vips_jpegload_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), &image, "shrink", shrink, nullptr);
        void* pixels = image != nullptr ? vips_image_write_to_memory(image, nullptr) : nullptr;
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
        if (image != nullptr)
            g_object_unref(image);
    }
}

} // namespace

BENCHMARK_CAPTURE(OursDecode, full, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VipsDecode, full, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursDecode, eighth, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VipsDecode, eighth, 8)->Unit(benchmark::kMillisecond);

ORQUIL_BENCH_RATIO("jpeg-decode-full", "OursDecode/full", "VipsDecode/full", Wall);
ORQUIL_BENCH_RATIO("jpeg-decode-eighth", "OursDecode/eighth", "VipsDecode/eighth", Wall);
