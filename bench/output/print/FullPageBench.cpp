// A camera picture printed full page on A4 at 300 dpi with its colours converted for a printer
// profile: 24 megapixels with ORQUIL_BENCH_FULL=1 (quick: 3 megapixels), laid out, decoded at
// the page's size, converted and drawn, beside libvips's vips_thumbnail to the same box and
// vips_icc_transform to the same profile. The page also lays out and paints, so 1.0 is the goal.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DecoderPlugIns.h"

#include "imageio/Image.h"
#include "output/print/CPrintImage.h"
#include "output/print/PageRendering.h"
#include "output/print/Pagination.h"
#include "output/print/PrintColorManagement.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>
#include <lcms2.h>
#include <vips/vips.h>

#include <memory>
#include <string>

namespace {

constexpr int kPageWidth = 2480, kPageHeight = 3508; // A4 at 300 dpi

struct Inputs {
    std::filesystem::path folder;
    std::string picture;
    std::string sRGB;
    std::string printer;
};

// A printer of its own: narrower primaries than sRGB and a gamma of its own.
bool WritePrinterProfile(const std::string& path)
{
    const cmsCIExyY white{0.3457, 0.3585, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.60, 0.33, 1.0}, {0.32, 0.55, 1.0}, {0.17, 0.12, 1.0}};
    cmsToneCurve* curve = cmsBuildGamma(nullptr, 1.8);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    if (!profile)
        return false;
    cmsSetDeviceClass(profile, cmsSigOutputClass);
    const bool saved = cmsSaveProfileToFile(profile, path.c_str());
    cmsCloseProfile(profile);
    return saved;
}

Inputs& Files()
{
    static Inputs inputs = [] {
        Inputs in;
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = {name, nullptr};
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        new QGuiApplication(argc, argv);
        VIPS_INIT("bench_print_fullpage");
        in.folder = orquil::bench::StartDecoderPlugIns("print-fullpage");
        const bool full = orquil::bench::FullSize();
        const int width = full ? 6000 : 2000, height = full ? 4000 : 1500;
        VipsImage* xy = nullptr;
        VipsImage* scaled = nullptr;
        VipsImage* rgb = nullptr;
        VipsImage* bytes = nullptr;
        vips_xyz(&xy, width, height, nullptr);
        const double a[] = {255.0 / width, 255.0 / height};
        const double b[] = {0.0, 0.0};
        vips_linear(xy, &scaled, a, b, 2, nullptr);
        vips_bandjoin_const1(scaled, &rgb, 96.0, nullptr);
        vips_cast_uchar(rgb, &bytes, nullptr);
        in.picture = (in.folder / "camera.jpg").string();
        vips_jpegsave(bytes, in.picture.c_str(), "Q", 90, nullptr);
        for (VipsImage* image : {xy, scaled, rgb, bytes})
            g_object_unref(image);
        in.sRGB = (in.folder / "sRGB.icc").string();
        cmsHPROFILE srgb = cmsCreate_sRGBProfile();
        cmsSaveProfileToFile(srgb, in.sRGB.c_str());
        cmsCloseProfile(srgb);
        in.printer = (in.folder / "printer.icc").string();
        WritePrinterProfile(in.printer);
        return in;
    }();
    return inputs;
}

void BM_FullPage_Ours(benchmark::State& state)
{
    Inputs& in = Files();
    using namespace orquil::print;
    PrintColorConversion colour;
    colour.source = CString(orquil::text::Utf8ToUtf16(in.sRGB));
    colour.target = CString(orquil::text::Utf8ToUtf16(in.printer));
    colour.intent = 0;
    long long pages = 0, drawn = 0;
    for (auto _ : state) {
        const std::u16string path = orquil::text::Utf8ToUtf16(in.picture);
        CPrintImage image(path, new Image(path.c_str(), 0), true);
        FullPageSettings full;
        full.marginLeft = full.marginRight = full.marginTop = full.marginBottom = 0.25f;
        PaginationInput input;
        input.format = 1;
        input.metrics.width = kPageWidth;
        input.metrics.height = kPageHeight;
        input.full = &full;
        input.images.push_back(&image);
        PaginationResult layout = Paginate(input);
        QImage page(kPageWidth, kPageHeight, QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        RenderContext context;
        context.format = 1;
        context.metrics = input.metrics;
        context.full = &full;
        context.layout = &layout;
        context.pageCount = static_cast<int>(layout.pages.size());
        context.decode = [&colour](PrintItem& item, QSize target) {
            return DecodeItem(item, target, RECT{0, 0, 0, 0}, 1.0, false, {}, &colour);
        };
        if (!layout.pages.empty())
            RenderPage(painter, context, &layout.pages.front(), 1);
        painter.end();
        benchmark::DoNotOptimize(page.constBits());
        pages = static_cast<long long>(layout.pages.size());
        // The picture is on the page: the middle of its place is no longer the paper's white. The
        // place is read from the layout, as the default position is the top of the page and a
        // landscape picture leaves the page's own middle white.
        drawn = 0;
        if (!layout.pages.empty() && !layout.pages.front().items.empty()) {
            const PrintItem& placed = layout.pages.front().items.front();
            drawn = page.pixel(placed.x + placed.width / 2, placed.y + placed.height / 2) != qRgb(255, 255, 255);
        }
    }
    // One page with the picture drawn, as libvips converts the one picture.
    if (orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("pages laid out", pages, 1)))
        orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("pictures drawn", drawn, 1));
}
BENCHMARK(BM_FullPage_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullPage_Vips(benchmark::State& state)
{
    Inputs& in = Files();
    long long converted_ok = 0;
    for (auto _ : state) {
        VipsImage* thumb = nullptr;
        VipsImage* converted = nullptr;
        vips_thumbnail(in.picture.c_str(), &thumb, kPageWidth - 150, "height", kPageHeight - 150, nullptr);
        vips_icc_transform(thumb, &converted, in.printer.c_str(), "input_profile", in.sRGB.c_str(), "intent",
                           VIPS_INTENT_PERCEPTUAL, nullptr);
        std::size_t size = 0;
        void* pixels = converted ? vips_image_write_to_memory(converted, &size) : nullptr;
        benchmark::DoNotOptimize(pixels);
        converted_ok = pixels != nullptr && size > 0;
        g_free(pixels);
        if (converted)
            g_object_unref(converted);
        g_object_unref(thumb);
    }
    orquil::bench::SidesAgree(state, orquil::bench::CompareCounts("pictures drawn", converted_ok, 1));
}
BENCHMARK(BM_FullPage_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("full_page_profile", "BM_FullPage_Ours", "BM_FullPage_Vips", Wall);

} // namespace
