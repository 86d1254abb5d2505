// A 3000 x 3000 contact sheet of 36 twelve-megapixel JPEGs (ORQUIL_BENCH_FULL=1; quick: 1000 x 1000
// of 9 two-megapixel ones) written as one JPEG, with frames and drop shadows, beside libvips
// making a sheet of the same grid: vips_thumbnail per picture, vips_arrayjoin, JPEG save. The
// sheet does more per pixel (frames, shadows) than the reference.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DecoderPlugIns.h"

#include "imageio/Image.h"
#include "output/print/CPrintImage.h"
#include "output/print/ContactSheetFiles.h"
#include "output/print/Pagination.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Builds a set of synthetic JPEGs once and times two ways of turning them into a single sheet
// image. Both benchmarks fetch the pictures through Files(), whose first call also starts Qt,
// libvips and the decoder plug-ins, so it has to come before any other work. One side paginates
// the pictures and hands the layout to the sheet writer, the other joins thumbnails with libvips.
// Each side also checks its counts, so that a run which dropped pictures is not taken for a fast
// one.
struct Inputs {
    std::filesystem::path folder;
    std::vector<std::string> files;
    int side = 1000;
    int columns = 3;
};

Inputs& Files()
{
    static Inputs inputs = [] {
        Inputs in;
        // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so
        // these are static and outlast the initialiser.
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        // Fonts and painting need a GUI application, not a screen.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
        VIPS_INIT("bench_print_sheet");
        in.folder = orquil::bench::StartDecoderPlugIns("print-sheet");
        const bool full = orquil::bench::FullSize();
        const int count = full ? 36 : 9;
        const int width = full ? 4000 : 1600, height = full ? 3000 : 1200;
        in.side = full ? 3000 : 1000;
        in.columns = full ? 6 : 3;
        // The count equals columns times columns (3 x 3 = 9, 6 x 6 = 36), so the pictures exactly
        // fill one square grid; change the two together.
        for (int i = 0; i < count; ++i) {
            VipsImage* xy = nullptr;
            VipsImage* scaled = nullptr;
            VipsImage* rgb = nullptr;
            VipsImage* bytes = nullptr;
            vips_xyz(&xy, width, height, nullptr);
            // Scales the x and y coordinates into the red and green bands: at a width of 1600, x =
            // 800 gives 127.5. The offset in b makes red differ between pictures, 40 more for i =
            // 2; the cast to uchar clips at 255, so from i = 13 red is 255 throughout.
            const double a[] = {255.0 / width, 255.0 / height};
            const double b[] = {static_cast<double>(i * 20), 0.0};
            vips_linear(xy, &scaled, a, b, 2, nullptr);
            vips_bandjoin_const1(scaled, &rgb, 128.0, nullptr);
            vips_cast_uchar(rgb, &bytes, nullptr);
            const std::string file = (in.folder / ("p" + std::to_string(i) + ".jpg")).string();
            vips_jpegsave(bytes, file.c_str(), "Q", 90, nullptr);
            // libvips operations hold their own references to their inputs, so these can be
            // dropped in any order once the file is saved.
            for (VipsImage* image : {xy, scaled, rgb, bytes})
                g_object_unref(image);
            in.files.push_back(file);
        }
        return in;
    }();
    return inputs;
}

void BM_ContactSheet_Ours(benchmark::State& state)
{
    // Fetched ahead of the loop, so that making the pictures is not timed.
    Inputs& in = Files();
    using namespace orquil::print;
    long long placed = 0, pages = 0, written = 0;
    for (auto _ : state) {
        std::vector<std::unique_ptr<CPrintImage>> images;
        PaginationInput input;
        for (const std::string& file : in.files) {
            const std::u16string path = orquil::text::Utf8ToUtf16(file);
            images.push_back(std::make_unique<CPrintImage>(path, new Image(path.c_str(), 0), true));
            // The input holds plain pointers; images owns the objects and must outlive the layout
            // and the writing.
            input.images.push_back(images.back().get());
        }
        ContactSheetSettings sheet;
        sheet.marginLeft = sheet.marginRight = sheet.marginTop = sheet.marginBottom = 10;
        sheet.xThumbSpacing = sheet.yThumbSpacing = 10;
        sheet.xFrameThickness = sheet.yFrameThickness = 4;
        sheet.fUseFrame = 1;
        sheet.fUseDropShadow = 1;
        sheet.thumbColumns = static_cast<std::int16_t>(in.columns);
        // Rows equal columns, which gives a cell to every picture on a single page.
        sheet.thumbRows = static_cast<std::int16_t>(in.columns);
        input.format = 3;
        input.metrics.width = input.metrics.height = in.side;
        input.metrics.resX = input.metrics.resY = 100;
        input.sheet = &sheet;
        PaginationResult layout = Paginate(input);
        SheetFileJob job;
        // The writer gets the same format, metrics and sheet settings that Paginate worked from,
        // so the cells it draws match the places laid out.
        job.context.format = 3;
        job.context.metrics = input.metrics;
        job.context.sheet = &sheet;
        job.context.layout = &layout;
        // As the dialog writes sheets: the pictures decoded ahead on workers.
        job.context.decodeAhead = [](PrintItem& item, QSize target) {
            // Captures nothing, so calls on different workers share no state through it; a failure
            // travels back with the picture.
            ItemPicture decoded;
            decoded.picture = DecodeItem(item, target, RECT{0, 0, 0, 0}, 1.0, false, {}, nullptr, &decoded.failure);
            return decoded;
        };
        job.pages = &layout.pages;
        job.imagePath = orquil::text::Utf8ToUtf16((in.folder / "ours.jpg").string());
        // From the second iteration on, ours.jpg already exists; a fixed answer keeps the run from
        // waiting for a user.
        job.askOverwrite = [](const std::u16string&, bool) { return kAnswerYesToAll; };
        const SheetFileResult result = WriteContactSheetFiles(job);
        benchmark::DoNotOptimize(result.imagesWritten);
        // Reset in each iteration, so the check sees the last sheet's count (9 in a quick run) and
        // not a sum over all iterations.
        placed = 0;
        for (const PrintPage& page : layout.pages)
            placed += static_cast<long long>(page.items.size());
        pages = static_cast<long long>(layout.pages.size());
        written = result.imagesWritten;
    }
    // Like libvips's one joined sheet: every picture placed, and each page written.
    if (orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("pictures on the sheet", placed,
                                                                       static_cast<long long>(in.files.size()))))
        orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("sheets written", written, pages));
}
BENCHMARK(BM_ContactSheet_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

/// What libvips's sheet came to: the thumbnails it made and the joined sheet's size, saved or not.
struct VipsSheet {
    long long thumbnails = 0;
    int width = 0, height = 0;
    bool saved = false;
};

// Thumbnails are opened as lazy pipelines, and most of the pixel work runs when the joined sheet
// is saved. A sheet that could not be joined leaves the size at zero and saved false, which the
// caller's comparison reports.
VipsSheet MakeVipsSheet(const Inputs& in, int cell)
{
    VipsSheet made;
    std::vector<VipsImage*> thumbs;
    for (const std::string& file : in.files) {
        VipsImage* thumb = nullptr;
        // Width and height limits together fit the picture into a square cell: 1600 x 1200 in a
        // cell of 316 becomes 316 x 237.
        vips_thumbnail(file.c_str(), &thumb, cell, "height", cell, nullptr);
        thumbs.push_back(thumb);
        made.thumbnails += thumb != nullptr;
    }
    VipsImage* sheet = nullptr;
    // The fixed spacing pads every thumbnail to a full cell, so the sheet's size depends on the
    // grid alone and not on the pictures' proportions.
    vips_arrayjoin(thumbs.data(), &sheet, static_cast<int>(thumbs.size()), "across", in.columns, "shim", 10, "hspacing",
                   cell, "vspacing", cell, "halign", VIPS_ALIGN_CENTRE, "valign", VIPS_ALIGN_CENTRE, nullptr);
    const std::string out = (in.folder / "vips.jpg").string();
    if (sheet) {
        made.width = vips_image_get_width(sheet);
        made.height = vips_image_get_height(sheet);
        made.saved = vips_jpegsave(sheet, out.c_str(), "Q", 90, nullptr) == 0;
        g_object_unref(sheet);
    }
    // The thumbnails are released only after the save, and a failed one is null and has nothing to
    // release.
    for (VipsImage* thumb : thumbs)
        if (thumb)
            g_object_unref(thumb);
    return made;
}

void BM_ContactSheet_Vips(benchmark::State& state)
{
    Inputs& in = Files();
    // Takes 10 pixels off each edge and a 10-pixel gap per column: (1000 - 20) / 3 - 10 = 316 in a
    // quick run, (3000 - 20) / 6 - 10 = 486 in a full one.
    const int cell = (in.side - 20) / in.columns - 10;
    {
        // Once, as ours is held: every picture a thumbnail on the one sheet, whose grid of cells and
        // shims holds them all. Its edges are not ours (no margins, frames or shadows).
        const VipsSheet made = MakeVipsSheet(in, cell);
        const long long count = static_cast<long long>(in.files.size());
        // Rounds up, so a partly filled last row still counts: 9 pictures in 3 columns give 11 / 3
        // = 3 rows.
        const long long rows = (count + in.columns - 1) / in.columns;
        std::string difference = orquil::bench::CompareCounts("pictures on libvips's sheet", made.thumbnails, count);
        if (difference.empty())
            difference = orquil::bench::CompareCounts("libvips's sheets written", made.saved ? 1 : 0, 1);
        // There is one gap fewer than there are cells, hence the final - 10: 3 * 326 - 10 = 968
        // pixels a side in a quick run.
        if (difference.empty())
            difference = orquil::bench::CompareSizes("libvips's sheet", made.width, made.height,
                                                     in.columns * (cell + 10) - 10, rows * (cell + 10) - 10);
        // A sheet that fails the check is never timed.
        if (!orquil::bench::SidesAgree(state, difference))
            return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeVipsSheet(in, cell).saved);
}
BENCHMARK(BM_ContactSheet_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();

// The benchmarks are named by plain strings, so the compiler will not notice when one of the
// functions is renamed.
ORQUIL_BENCH_RATIO("contact_sheet", "BM_ContactSheet_Ours", "BM_ContactSheet_Vips", Wall);

} // namespace
