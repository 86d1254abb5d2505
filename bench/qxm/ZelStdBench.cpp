// JPEG decoding of the standard plug-in beside libvips in the same program: a whole photo, and
// the thumbnail path (DCT scaling to 1/8 here, vips_jpegload with shrink=8 there).
// ORQUIL_BENCH_FULL=1 uses a 24-megapixel photo; the default is a small one for quick runs.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "qxm/IDE_ZELStd/JpegCodec.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vips/vips.h>

using namespace orquil::qxm;

namespace {

const std::vector<std::uint8_t>& PhotoJpeg()
{
    // The seed is fixed and the picture is encoded once, so all four benchmarks decode the same
    // bytes.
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
                // The wave stays within -1 and 1, so blue runs from 28 to 228 before the noise and
                // to at most 243 with it, and the cast to a byte never wraps.
                const double wave = std::sin(x * 0.01) * std::cos(y * 0.013);
                row[3 * x] = static_cast<std::uint8_t>(128 + 100 * wave + (random() & 15));
                row[3 * x + 1] = static_cast<std::uint8_t>((x ^ y) & 0xFF);
                // Multiplied before dividing, or integer division would give 0 on every row. At
                // 400 rows the last one gets 255 * 399 / 400 = 254.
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
        // Read back only after Finish, when the encoder is done with the file.
        std::ifstream in(file, std::ios::binary);
        std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::filesystem::remove(file);
        return data;
    }();
    return bytes;
}

/// A decoded picture as RGB rows from the top, for the check of both sides.
struct Decoded {
    long long width = 0, height = 0;
    // Three bytes a pixel with no padding between rows, the layout libvips writes to memory, so
    // the two buffers can be compared byte by byte.
    std::vector<std::uint8_t> rgb;
};

/// Ours' picture of each scale, kept from its first decode.
std::map<int, Decoded>& OursDecoded()
{
    // Keyed by the denominator, which the libvips side looks up as its shrink: 1 or 8.
    static std::map<int, Decoded> decoded;
    return decoded;
}

// Takes a 24-bit picture: three bytes a pixel are read without asking for the bit count.
Decoded FromDib(const DibBuffer& dib)
{
    Decoded decoded{dib.Width(), std::abs(dib.Height()), {}};
    decoded.rgb.reserve(static_cast<std::size_t>(decoded.width * decoded.height * 3));
    for (std::int32_t y = 0; y < decoded.height; ++y) {
        const std::uint8_t* row =
            dib.Height() > 0 ? dib.Row(y) : dib.Bits() + static_cast<std::size_t>(y) * dib.Stride();
        // The DIB holds blue, green, red; the order is turned round to match the RGB of libvips.
        for (std::int32_t x = 0; x < decoded.width; ++x)
            decoded.rgb.insert(decoded.rgb.end(), {row[3 * x + 2], row[3 * x + 1], row[3 * x]});
    }
    return decoded;
}

void OursDecode(benchmark::State& state, int denominator)
{
    const auto& bytes = PhotoJpeg();
    // Opened once and used again by every iteration, so the loop times DecodePage alone. The page
    // size is needed beforehand to work out the target size.
    JpegDecoder decoder;
    decoder.Open(bytes);
    PageInfo info;
    decoder.GetPageInfo(0, info);
    for (auto _ : state) {
        DibBuffer dib;
        // Full size is asked for with 0 by 0. Otherwise the size is rounded up, as JPEG scaling
        // does: 600 x 400 at 1/8 asks for 75 x 50, and a width of 601 would ask for 76.
        decoder.DecodePage(0, denominator == 1 ? 0 : (info.width + denominator - 1) / denominator,
                           denominator == 1 ? 0 : (info.height + denominator - 1) / denominator, dib);
        benchmark::DoNotOptimize(dib.Bits());
        // Only the first decode of a scale is kept, and the copy is made with the clock stopped.
        if (!OursDecoded().count(denominator)) {
            state.PauseTiming();
            OursDecoded()[denominator] = FromDib(dib);
            state.ResumeTiming();
        }
    }
}

void VipsDecode(benchmark::State& state, int shrink)
{
    // Static because the library runs a benchmark function several times while it settles the
    // iteration count, and libvips needs starting once.
    static const bool started = VIPS_INIT("bench_qxm") == 0;
    if (!started) {
        state.SkipWithError("libvips did not start");
        return;
    }
    // One worker thread, and no cache that could answer the second load of the same buffer.
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    const auto& bytes = PhotoJpeg();
    for (auto _ : state) {
        VipsImage* image = nullptr;
        vips_jpegload_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), &image, "shrink", shrink, nullptr);
        // The load mostly sets the picture up; the pixels are decoded when they are written to
        // memory here.
        void* pixels = image != nullptr ? vips_image_write_to_memory(image, nullptr) : nullptr;
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
        if (image != nullptr)
            g_object_unref(image);
    }
    // Once: the same picture at the same scale. The two decoders may round the colour conversion
    // and the scaled inverse transform apart, by a few steps.
    const auto ours = OursDecoded().find(shrink);
    // Happens when OursDecode did not run before at this scale, for instance when a filter picked
    // only this benchmark.
    if (ours == OursDecoded().end())
        return state.SkipWithError("ours did not decode");
    VipsImage* image = nullptr;
    vips_jpegload_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), &image, "shrink", shrink, nullptr);
    if (image == nullptr)
        return state.SkipWithError("libvips did not decode");
    const long long width = vips_image_get_width(image), height = vips_image_get_height(image);
    std::size_t length = 0;
    // The pixels are a copy owned by this function, so the image can be released before they are
    // compared. They are given back with g_free below.
    auto* pixels = static_cast<std::uint8_t*>(vips_image_write_to_memory(image, &length));
    g_object_unref(image);
    std::string difference = orquil::bench::CompareSizes("the picture", ours->second.width, ours->second.height,
                                                         width, height);
    // An empty string means no difference so far, and each check runs only if the one before
    // passed. The lengths must match before the pixels are measured, because one length is used
    // for both buffers. It also catches another number of bands: 600 x 400 is 720000 samples in
    // RGB but 240000 in grey.
    if (difference.empty() && length != ours->second.rgb.size())
        difference = orquil::bench::CompareCounts("samples", static_cast<long long>(ours->second.rgb.size()),
                                                  static_cast<long long>(length));
    if (difference.empty())
        difference = orquil::bench::ComparePictures(
            "the picture", orquil::bench::MeasurePixels(ours->second.rgb.data(), pixels, length), 8, 40.0);
    g_free(pixels);
    orquil::bench::SidesAgree(state, difference);
}

} // namespace

// Within each scale ours comes first, since it leaves the picture that the libvips side checks
// against.
BENCHMARK_CAPTURE(OursDecode, full, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VipsDecode, full, 1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OursDecode, eighth, 8)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(VipsDecode, eighth, 8)->Unit(benchmark::kMillisecond);

// A captured benchmark is named by its function and case, joined with a slash.
ORQUIL_BENCH_RATIO("jpeg-decode-full", "OursDecode/full", "VipsDecode/full", Wall);
ORQUIL_BENCH_RATIO("jpeg-decode-eighth", "OursDecode/eighth", "VipsDecode/eighth", Wall);
