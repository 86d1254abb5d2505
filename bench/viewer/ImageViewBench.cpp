// A 24-megapixel JPEG (6000 x 4000 with ORQUIL_BENCH_FULL=1, else 1200 x 800) decoded through the
// image view's timed rounds beside one whole decode of the document and beside djpeg, and the
// decoded page painted into a 1920 x 1080 window beside libvips's resize of the same pixels. Before
// anything is timed, the rounds must leave the pixels of the whole decode, djpeg must decode them
// within a step, and the painted window must lie near libvips's resize (area averaging against
// lanczos3: the same picture at the same size, the filters' own softness apart, by PSNR).

#include "bench/support/BenchPictures.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/PpmFiles.h"
#include "bench/support/QuietTool.h"
#include "bench/support/VipsRender.h"
#include "core/ThreadLib.h"
#include "imaging/CDIB.h"
#include "imaging/ScaledDrawing.h"
#include "platform/gdi/CDC.h"
#include "tests/support/TestJpeg.h"
#include "imageview/ImageView.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <QApplication>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using orquil::bench::Render;

struct Ground {
    std::filesystem::path folder;
    std::filesystem::path jpeg;
    std::unique_ptr<QApplication> application;
    CDIBPtr page;

    Ground()
    {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "bench_imageview";
        static char* argv[] = {name, nullptr};
        application = std::make_unique<QApplication>(argc, argv);
        ThreadLib::Initialize();
        folder = orquil::bench::StartDecoderPlugIns("imageview");
        jpeg = folder / "large.jpg";
        const bool full = orquil::bench::FullSize();
        orquil::test::WriteTestJpeg(jpeg, full ? 6000 : 1200, full ? 4000 : 800);
        Image image(jpeg.u16string().c_str(), 0);
        ImageDecodeRequest request;
        if (image.Decode(request))
            page = image.GetPageDIB(-1);
        VIPS_INIT("bench_imageview");
    }
};

Ground& TheGround()
{
    static Ground ground;
    return ground;
}

/// The image view's timed rounds over the whole document, as the viewer decodes while it paints.
bool DecodeInRounds(ImageView& view, Image& image)
{
    view.SetImage(&image, kSetImageNoRepaint, 0);
    view.SetDecodeAtNativeSize(1);
    if (!view.PrepareDecode(false, true))
        return false;
    view.m_decodeStep = 1;
    bool first = true;
    while (image.IsDecoding() && view.DecodeTimed(first ? 20 : 10, true))
        first = false;
    view.TakeWorkerInvalidations();
    return true;
}

std::string PagesDifference(std::string_view what, const CDIBPtr& ours, const CDIBPtr& reference, int largest)
{
    if (!ours.IsValid() || !reference.IsValid())
        return std::string(what) + ": a side made no page";
    std::string difference = orquil::bench::CompareSizes(what, ours->GetWidth(), ours->GetHeight(),
                                                         reference->GetWidth(), reference->GetHeight());
    if (!difference.empty())
        return difference;
    const std::vector<std::uint8_t> a = orquil::bench::TopDownRgb(ours), b = orquil::bench::TopDownRgb(reference);
    return orquil::bench::ComparePictures(what, orquil::bench::MeasurePixels(a.data(), b.data(), a.size()), largest,
                                          largest == 0 ? 0 : 45);
}

void ProgressiveRounds(benchmark::State& state)
{
    Ground& ground = TheGround();
    QWidget owner;
    owner.resize(1920, 1080);
    ImageView view(nullptr, &owner);
    view.SetDecodeAtNativeSize(1);
    {
        Image image(ground.jpeg.u16string().c_str(), 0);
        const bool decoded = DecodeInRounds(view, image);
        const std::string difference = decoded ? PagesDifference("the page decoded in rounds", image.GetPageDIB(-1),
                                                                 ground.page, 0)
                                               : std::string("the decode did not start");
        view.SetImage(static_cast<Image*>(nullptr), kSetImageNoRepaint, -1);
        if (!orquil::bench::SidesAgree(state, difference))
            return;
    }
    for (auto _ : state) {
        Image image(ground.jpeg.u16string().c_str(), 0);
        if (!DecodeInRounds(view, image)) {
            state.SkipWithError("the decode did not start");
            break;
        }
        view.SetImage(static_cast<Image*>(nullptr), kSetImageNoRepaint, -1);
    }
}

void OneDecode(benchmark::State& state)
{
    Ground& ground = TheGround();
    {
        // Once: the one decode gives the same page as the rounds.
        Image image(ground.jpeg.u16string().c_str(), 0);
        ImageDecodeRequest request;
        const std::string difference =
            image.Decode(request) ? PagesDifference("the page decoded at once", image.GetPageDIB(-1), ground.page, 0)
                                  : std::string("the decode failed");
        if (!orquil::bench::SidesAgree(state, difference))
            return;
    }
    for (auto _ : state) {
        Image image(ground.jpeg.u16string().c_str(), 0);
        ImageDecodeRequest request;
        if (!image.Decode(request))
            state.SkipWithError("the decode failed");
    }
}

void Djpeg(benchmark::State& state)
{
    Ground& ground = TheGround();
    // djpeg's integer DCT may round a sample other than ours does: within one step.
    const std::optional<std::string> ppm = orquil::bench::ToolOutput({"/usr/bin/djpeg", "-ppm", ground.jpeg.string()});
    const std::filesystem::path decoded = ground.folder / "djpeg.ppm";
    if (ppm)
        std::ofstream(decoded, std::ios::binary) << *ppm;
    if (!orquil::bench::SidesAgree(state, ppm ? PagesDifference("djpeg's page", ground.page,
                                                                orquil::bench::ReadPpmDib(decoded), 1)
                                              : std::string("djpeg did not run")))
        return;
    orquil::bench::QuietTool tool({"/usr/bin/djpeg", "-bmp", ground.jpeg.string()});
    for (auto _ : state)
        if (!tool.Run().succeeded)
            state.SkipWithError("djpeg did not run");
}

RECT FittedTarget(const CDIB& page)
{
    const double scale = std::min(1920.0 / page.GetWidth(), 1080.0 / page.GetHeight());
    return RECT{0, 0, static_cast<LONG>(page.GetWidth() * scale), static_cast<LONG>(page.GetHeight() * scale)};
}

/// The fitted window's painted area as a picture of its own, for the check against libvips.
CDIBPtr PaintedArea(const QImage& window, const RECT& target)
{
    CDIBPtr area = CDIBFactory::Acquire()->GetDIB(target.right, target.bottom, 24);
    for (int y = 0; y < target.bottom; ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(window.constScanLine(y));
        BYTE* out = area->GetScanLine(target.bottom - 1 - y);
        for (int x = 0; x < target.right; ++x) {
            out[3 * x] = static_cast<BYTE>(qBlue(in[x]));
            out[3 * x + 1] = static_cast<BYTE>(qGreen(in[x]));
            out[3 * x + 2] = static_cast<BYTE>(qRed(in[x]));
        }
    }
    return area;
}

/// The page as libvips sees it (top-down, red first) over the page's own pixels.
struct VipsPage {
    std::vector<std::uint8_t> rgb;
    double scale = 1;

    explicit VipsPage(const CDIBPtr& page) : rgb(orquil::bench::TopDownRgb(page))
    {
        scale = static_cast<double>(FittedTarget(*page.IsValid()).right) / page->GetWidth();
    }
    VipsImage* Resized(const CDIB& page) const
    {
        VipsImage* in = vips_image_new_from_memory(rgb.data(), rgb.size(), page.GetWidth(), page.GetHeight(), 3,
                                                   VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        if (vips_resize(in, &out, scale, nullptr) != 0)
            out = nullptr;
        g_object_unref(in);
        return out;
    }
};

void PaintFitted(benchmark::State& state)
{
    Ground& ground = TheGround();
    if (!ground.page.IsValid()) {
        state.SkipWithError("no page");
        return;
    }
    const CDIB& page = *ground.page.IsValid();
    const RECT target = FittedTarget(page);
    QImage window(1920, 1080, QImage::Format_RGB32);
    CDC dc(&window);
    DrawScaledAreaAverage(&dc, target, page.GetRect(), 1, ground.page, nullptr, nullptr, {});
    // The filters differ at the edges and in their softness: a border of 2 pixels is left out. The
    // page's blue is x XOR y, whose steps from 255 to 0 each filter blurs its own way, so the largest
    // difference says nothing there; the PSNR over the whole window does (38 dB enlarged at the small
    // size, 32 dB shrunk at full size; a flipped or channel-swapped window falls far below 30).
    const orquil::bench::PixelDistance distance =
        orquil::bench::DistanceToVips(PaintedArea(window, target), VipsPage(ground.page).Resized(page), 2);
    if (!orquil::bench::SidesAgree(state, orquil::bench::ComparePictures("the painted window", distance, 255, 30)))
        return;
    for (auto _ : state)
        DrawScaledAreaAverage(&dc, target, page.GetRect(), 1, ground.page, nullptr, nullptr, {});
}

void VipsResize(benchmark::State& state)
{
    Ground& ground = TheGround();
    if (!ground.page.IsValid()) {
        state.SkipWithError("no page");
        return;
    }
    const CDIB& page = *ground.page.IsValid();
    const VipsPage vipsPage(ground.page);
    for (auto _ : state) {
        VipsImage* out = vipsPage.Resized(page);
        if (out)
            Render(out);
    }
}

} // namespace

BENCHMARK(ProgressiveRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OneDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PaintFitted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VipsResize)->Unit(benchmark::kMillisecond)->UseRealTime();

// The rounds decode the page once, as the one decode does, and then hand its rows to the view in
// timed rounds: the one decode is their floor, and this ratio is held to at most 1.1 of it.
ORQUIL_BENCH_RATIO("progressive_vs_oneshot", "ProgressiveRounds", "OneDecode", Wall);
ORQUIL_BENCH_RATIO("progressive_vs_djpeg", "ProgressiveRounds", "Djpeg", Wall);
ORQUIL_BENCH_RATIO("paint_vs_vips_resize", "PaintFitted", "VipsResize", Wall);
