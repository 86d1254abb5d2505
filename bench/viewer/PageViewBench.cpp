// The page view's thumbnails of a 50-page TIFF, each page decoded to fit the 130 x 97 box as the
// pane's worker does it (in steps of 100 rows), beside libvips's vips_thumbnail of each page into
// the same box. Pages are 2400 x 1800 with ORQUIL_BENCH_FULL=1, else 10 of 800 x 600. Before either
// side is timed, every page's thumbnail of ours must have the size of libvips's and its pixels
// within 3 levels and 40 dB (the area shrink and libvips's shrink and reduce, but a 1-pixel border).

#include "bench/support/BenchPictures.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DecoderPlugIns.h"
#include "imageio/Image.h"
#include "imaging/CDIB.h"
#include "panes/CPageView.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <vips/vips.h>

#include <QApplication>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes a multi-page TIFF once, then times two ways of making a thumbnail of each page. Both
// benchmarks take the file from one shared setup object and first ask for the same cached
// comparison, which is computed once, outside the timed loops. An empty comparison string means
// the sides agree; otherwise neither benchmark goes on to its timing loop.
const int kPages = orquil::bench::FullSize() ? 50 : 10;
// The pages are 4:3, so the height decides the scale: 97/1800 is smaller than 130/2400, and the
// width comes to about 129.3, just under 130.
constexpr SIZE kBox{130, 97};

bool WriteTiff(const std::filesystem::path& path, int width, int height)
{
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        return false;
    // One row of three bytes per pixel, 7200 bytes at a width of 2400, filled anew for each
    // scanline.
    std::vector<unsigned char> row(std::size_t(width) * 3);
    for (int page = 0; page < kPages; ++page) {
        // These fields belong to the current directory only, so they are set again for each page,
        // before its first scanline is written.
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 64);
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tiff, TIFFTAG_PAGENUMBER, page, kPages);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Smooth ramps, each page's red four steps above the last: two shrinks of fine
                // detail differ by their filters, while a page taken for another, a turned or a
                // swapped picture lies far off.
                row[std::size_t(x) * 3] = static_cast<unsigned char>(x * 50 / width + page * 4);
                row[std::size_t(x) * 3 + 1] = static_cast<unsigned char>(y * 255 / height);
                row[std::size_t(x) * 3 + 2] = static_cast<unsigned char>((x + y) * 255 / (width + height));
            }
            TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0);
        }
        // Closes the current page and starts a new directory for the next one.
        TIFFWriteDirectory(tiff);
    }
    TIFFClose(tiff);
    return true;
}

struct Ground {
    std::unique_ptr<QApplication> application;
    std::filesystem::path folder;
    std::filesystem::path tiff;
    bool ready = false;

    Ground()
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // QApplication keeps a reference to argc and uses argv for as long as it lives, so both
        // must outlast this constructor.
        static int argc = 1;
        static char name[] = "bench_pageview";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QApplication>(argc, argv);
        folder = orquil::bench::StartDecoderPlugIns("pageview");
        tiff = folder / "pages.tif";
        const bool full = orquil::bench::FullSize();
        ready = WriteTiff(tiff, full ? 2400 : 800, full ? 1800 : 600);
        VIPS_INIT("bench_pageview");
    }
    // Runs before the members are destroyed, so the decoders stop while the application object
    // still exists.
    ~Ground() { orquil::bench::StopDecoderPlugIns(folder); }
};

Ground& TheGround()
{
    static Ground ground;
    return ground;
}

/// Every page's thumbnail on both sides, once: the same size and close pixels.
const std::string& ThumbnailsDiffer()
{
    // The lambda runs on the first call only, and its result serves both benchmarks whichever
    // starts first.
    static const std::string difference = [] {
        Ground& ground = TheGround();
        Image document(ground.tiff.u16string().c_str(), 0);
        document.ReadAllPageInfo();
        if (document.GetPageCount() != kPages)
            return orquil::bench::CompareCounts("pages opened", document.GetPageCount(), kPages);
        const std::atomic<int> cancel{0};
        for (int page = 0; page < kPages; ++page) {
            const std::string what = "the thumbnail of page " + std::to_string(page + 1);
            const CDIBPtr ours = CPageView::DecodePageThumbnail(document, page, kBox, cancel);
            // libvips takes the page as an option in the file name and counts from zero, as the
            // page argument of our decoder does; only the message text counts from one.
            const std::string name = ground.tiff.string() + "[page=" + std::to_string(page) + "]";
            VipsImage* theirs = nullptr;
            // A missing thumbnail of ours ends the test before libvips is called. The height is
            // cast because a variadic argument is not converted to the int that libvips reads, and
            // the null ends the option list.
            if (ours.IsNull() ||
                vips_thumbnail(name.c_str(), &theirs, kBox.cx, "height", static_cast<int>(kBox.cy), nullptr) != 0)
                return "the sides differ: " + what + " was not made";
            std::string differs = orquil::bench::CompareSizes(
                what, ours->GetWidth(), ours->GetHeight(), vips_image_get_width(theirs), vips_image_get_height(theirs));
            if (!differs.empty()) {
                g_object_unref(theirs);
                return differs;
            }
            const orquil::bench::PixelDistance distance = orquil::bench::DistanceToVips(ours, theirs, 1);
            differs = orquil::bench::ComparePictures(what, distance, 3, 40);
            if (!differs.empty())
                return differs;
        }
        return std::string();
    }();
    return difference;
}

void PageViewThumbnails(benchmark::State& state)
{
    Ground& ground = TheGround();
    if (!ground.ready)
        return state.SkipWithError("no TIFF");
    if (!orquil::bench::SidesAgree(state, ThumbnailsDiffer()))
        return;
    const std::atomic<int> cancel{0};
    for (auto _ : state) {
        // Opening the document and reading its page information are timed in each run, since
        // libvips also has to open the file from its name.
        Image document(ground.tiff.u16string().c_str(), 0);
        document.ReadAllPageInfo();
        if (document.GetPageCount() != kPages)
            return state.SkipWithError("the TIFF does not open with its pages");
        for (int page = 0; page < kPages; ++page) {
            CDIBPtr thumbnail = CPageView::DecodePageThumbnail(document, page, kBox, cancel);
            if (thumbnail.IsNull())
                return state.SkipWithError("a page did not decode");
            // Uses the result, so the compiler cannot treat the decoding as unneeded.
            benchmark::DoNotOptimize(thumbnail->GetWidth());
        }
    }
    // An item is one page, so the reported rate is pages per second: 50 for each run at full size.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPages));
}

void VipsThumbnailPages(benchmark::State& state)
{
    Ground& ground = TheGround();
    if (!ground.ready)
        return state.SkipWithError("no TIFF");
    if (!orquil::bench::SidesAgree(state, ThumbnailsDiffer()))
        return;
    for (auto _ : state) {
        for (int page = 0; page < kPages; ++page) {
            const std::string name = ground.tiff.string() + "[page=" + std::to_string(page) + "]";
            VipsImage* out = nullptr;
            if (vips_thumbnail(name.c_str(), &out, kBox.cx, "height", static_cast<int>(kBox.cy), nullptr) != 0)
                return state.SkipWithError("vips_thumbnail failed");
            std::size_t bytes = 0;
            // libvips computes pixels on demand, so the thumbnail call alone may leave work
            // undone. Writing the image to memory forces every pixel to be made within the timed
            // loop.
            void* pixels = vips_image_write_to_memory(out, &bytes);
            benchmark::DoNotOptimize(pixels);
            // The buffer belongs to the caller and is freed apart from the image, whose reference
            // is dropped next; both are needed for each page, or memory would grow with the runs.
            g_free(pixels);
            g_object_unref(out);
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPages));
}

} // namespace

BENCHMARK(PageViewThumbnails)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VipsThumbnailPages)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("pageview_vs_vips", "PageViewThumbnails", "VipsThumbnailPages", Wall);
