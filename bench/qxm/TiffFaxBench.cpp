// A bilevel fax page (CCITT group 4) read by the standard plug-in's TIFF decoder beside libvips's
// TIFF loader in the same program. ORQUIL_BENCH_FULL=1 uses an A4 page at 300 dpi; the default is
// one at 75 dpi. After the table, "ratio NAME VALUE" lines give ours / libvips (time, below 1 = faster).

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "qxm/IDE_ZELStd/TiffCodec.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <vips/vips.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using namespace orquil::qxm;

namespace {

// A page of "text": short dark runs on white lines, with margins, as a scanned letter has.
const std::vector<std::uint8_t>& FaxPage()
{
    // Built by the first caller and kept, so both benchmarks read the same bytes from memory, and
    // no file access falls inside a timed loop after the first call.
    static const std::vector<std::uint8_t> bytes = [] {
        const bool big = orquil::bench::FullSize();
        const std::uint32_t width = big ? 2480 : 620;
        const std::uint32_t height = big ? 3508 : 877;
        const auto file = std::filesystem::temp_directory_path() / "qxm-bench-fax.tif";
        TIFF* tif = TIFFOpen(file.c_str(), "w");
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        // With this photometric a 0 bit is white: a row filled with zeros is blank paper and each
        // bit set below is a dark pixel.
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
        // Rounded up to whole bytes: 620 pixels need 78, the last one half used.
        std::vector<std::uint8_t> row((width + 7) / 8);
        std::mt19937 random(1);
        for (std::uint32_t y = 0; y < height; ++y) {
            std::fill(row.begin(), row.end(), 0);
            // Bands of height / 60 rows take turns as text and blank. At 877 rows a band is 14
            // rows and the margins are 87, so rows 88 to 97 are text and 98 to 111 blank. A height
            // below 60 would divide by zero here.
            const bool textLine = (y / (height / 60)) % 2 == 0 && y > height / 10 && y < height - height / 10;
            for (std::uint32_t x = width / 10; textLine && x < width - width / 10; ++x)
                if (random() % 3 == 0)
                    row[x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            TIFFWriteScanline(tif, row.data(), y, 0);
        }
        // Closing writes out the strip and the directory, so it has to come before the file is
        // read back.
        TIFFClose(tif);
        std::ifstream in(file, std::ios::binary);
        std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        std::filesystem::remove(file);
        return data;
    }();
    return bytes;
}

/// The dark pixels of a decoded page (through its colour table where it has one): what both sides
/// must agree on.
long long DarkPixels(const DibBuffer& dib)
{
    const std::int32_t width = dib.Width(), height = std::abs(dib.Height());
    long long dark = 0;
    for (std::int32_t y = 0; y < height; ++y) {
        // A negative height means the rows lie in memory from the top, so they are addressed by
        // stride alone. Their order does not change the count.
        const std::uint8_t* row = dib.Height() > 0 ? dib.Row(y) : dib.Bits() + static_cast<std::size_t>(y) * dib.Stride();
        for (std::int32_t x = 0; x < width; ++x) {
            int value = 0;
            // One-bit pixels go through the colour table, as either index may be the dark one. The
            // leftmost pixel is the top bit: x = 10 is byte 1, shifted by 5. Green is enough to
            // judge by, since black and white have equal channels.
            if (dib.BitCount() == 1)
                value = dib.Colors()[(row[x / 8] >> (7 - x % 8)) & 1].rgbGreen;
            else if (dib.BitCount() == 8)
                value = dib.ColorCount() != 0 ? dib.Colors()[row[x]].rgbGreen : row[x];
            else
                value = row[static_cast<std::size_t>(x) * (dib.BitCount() / 8) + 1];
            dark += value < 128;
        }
    }
    return dark;
}

// -1 means not counted yet, as 0 is a valid count for a blank page. OursFaxPage fills it and
// VipsFaxPage compares with it.
long long& OursDarkPixels()
{
    static long long dark = -1;
    return dark;
}

void OursFaxPage(benchmark::State& state)
{
    const auto& bytes = FaxPage();
    for (auto _ : state) {
        // A new decoder each time, so opening is timed with decoding, as the load from the buffer
        // is on the other side.
        TiffDecoder decoder;
        decoder.Open(bytes);
        DibBuffer dib;
        decoder.DecodePage(0, 0, 0, dib);
        benchmark::DoNotOptimize(dib.Bits());
        // Counted once, with the clock stopped, so that the check adds nothing to the decoding
        // time.
        if (OursDarkPixels() < 0) {
            state.PauseTiming();
            OursDarkPixels() = DarkPixels(dib);
            state.ResumeTiming();
        }
    }
}

void VipsFaxPage(benchmark::State& state)
{
    static const bool started = VIPS_INIT("bench_qxm_tiff") == 0;
    if (!started) {
        state.SkipWithError("libvips did not start");
        return;
    }
    // One worker and no operation cache: with the cache, a repeated load of the same buffer could
    // be answered without decoding.
    vips_concurrency_set(1);
    vips_cache_set_max(0);
    const auto& bytes = FaxPage();
    for (auto _ : state) {
        VipsImage* image = nullptr;
        vips_tiffload_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), &image, nullptr);
        // libvips decodes on demand, so writing the pixels to memory is what makes it do the whole
        // page.
        void* pixels = image != nullptr ? vips_image_write_to_memory(image, nullptr) : nullptr;
        benchmark::DoNotOptimize(pixels);
        g_free(pixels);
        if (image != nullptr)
            g_object_unref(image);
    }
    // Once: the same page, pixel for pixel dark or light.
    VipsImage* image = nullptr;
    vips_tiffload_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size(), &image, nullptr);
    if (image == nullptr)
        return state.SkipWithError("libvips did not load the page");
    std::size_t length = 0;
    auto* pixels = static_cast<std::uint8_t*>(vips_image_write_to_memory(image, &length));
    const std::size_t bands = static_cast<std::size_t>(vips_image_get_bands(image));
    g_object_unref(image);
    long long dark = 0;
    // Stepping by the band count looks at the first sample of each pixel only.
    for (std::size_t i = 0; pixels != nullptr && i < length; i += bands)
        dark += pixels[i] < 128;
    g_free(pixels);
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("dark pixels", OursDarkPixels(), dark));
}

} // namespace

// Ours is registered first because the libvips side needs the count it leaves behind.
BENCHMARK(OursFaxPage)->Unit(benchmark::kMillisecond);
BENCHMARK(VipsFaxPage)->Unit(benchmark::kMillisecond);

ORQUIL_BENCH_RATIO("tiff_g4_page", "OursFaxPage", "VipsFaxPage", Wall);
