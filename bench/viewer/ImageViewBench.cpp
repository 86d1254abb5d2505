// A 24-megapixel JPEG (6000 x 4000 with ORQUIL_BENCH_FULL=1, else 1200 x 800) decoded through the
// image view's timed rounds beside one whole decode of the document and beside djpeg, and the
// decoded page painted into a 1920 x 1080 window beside libvips's resize of the same pixels.

#include "bench/support/BenchRatios.h"
#include "bench/support/DecoderPlugIns.h"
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

void ProgressiveRounds(benchmark::State& state)
{
    Ground& ground = TheGround();
    QWidget owner;
    owner.resize(1920, 1080);
    ImageView view(nullptr, &owner);
    view.SetDecodeAtNativeSize(1);
    for (auto _ : state) {
        Image image(ground.jpeg.u16string().c_str(), 0);
        view.SetImage(&image, kSetImageNoRepaint, 0);
        view.SetDecodeAtNativeSize(1);
        if (!view.PrepareDecode(false, true)) {
            state.SkipWithError("the decode did not start");
            break;
        }
        view.m_decodeStep = 1;
        bool first = true;
        while (image.IsDecoding() && view.DecodeTimed(first ? 20 : 10, true))
            first = false;
        view.TakeWorkerInvalidations();
        view.SetImage(static_cast<Image*>(nullptr), kSetImageNoRepaint, -1);
    }
}

void OneDecode(benchmark::State& state)
{
    Ground& ground = TheGround();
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
    const RECT target = FittedTarget(page);
    const double scale = static_cast<double>(target.right) / page.GetWidth();
    for (auto _ : state) {
        VipsImage* in = vips_image_new_from_memory(page.GetBits(), page.GetImageSize(), page.GetWidth(),
                                                   page.GetHeight(), 3, VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        if (vips_resize(in, &out, scale, nullptr) == 0)
            Render(out);
        g_object_unref(in);
    }
}

} // namespace

BENCHMARK(ProgressiveRounds)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(OneDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Djpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PaintFitted)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VipsResize)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("progressive_vs_oneshot", "ProgressiveRounds", "OneDecode", Wall);
ORQUIL_BENCH_RATIO("progressive_vs_djpeg", "ProgressiveRounds", "Djpeg", Wall);
ORQUIL_BENCH_RATIO("paint_vs_vips_resize", "PaintFitted", "VipsResize", Wall);
