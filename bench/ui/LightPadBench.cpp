// The light pad repaints on every drag step: three discs, a Gaussian blur and the circle edge
// filter over the whole control. Measured at 100 x 100 and 200 x 200 beside libvips' gaussblur of
// the same unblurred image (sigma = blur radius / 2, rendered to memory), which is the bulk of the
// work. The ratio lines compare the whole repaint with the peer's blur alone.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "ui/sliders/AngleControl.h"
#include "ui/sliders/SliderCommon.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <QApplication>

#include <cstdlib>
#include <map>
#include <vector>

namespace {

QApplication& LightPadApp()
{
    static int argc = 1;
    static char name[] = "bench_ui_light_pad";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        return new QApplication(argc, argv);
    }();
    return *app;
}

/// The size of the last picture our repaint gave, by pad side, for the reference side's check.
std::map<int, QSize>& OursPainted()
{
    static std::map<int, QSize> sizes;
    return sizes;
}

/// The pad's picture before the blur: the three discs on the dark background.
std::vector<BYTE> PadPixels(int side)
{
    std::vector<BYTE> rgb(static_cast<std::size_t>(side) * side * 3);
    const double radii[3] = {side * 0.85 * 0.5, side * 0.25, side * 0.125};
    const BYTE shades[4][3] = {{6, 25, 73}, {12, 51, 145}, {61, 122, 245}, {253, 254, 255}};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double dx = x - side * 0.6, dy = y - side * 0.4;
            const double d2 = dx * dx + dy * dy;
            int shade = 0;
            for (int i = 0; i < 3; ++i)
                if (d2 <= radii[i] * radii[i])
                    shade = i + 1;
            BYTE* p = &rgb[(static_cast<std::size_t>(y) * side + x) * 3];
            p[0] = shades[shade][0];
            p[1] = shades[shade][1];
            p[2] = shades[shade][2];
        }
    return rgb;
}

void BM_LightPadRepaint_Ours(benchmark::State& state)
{
    LightPadApp();
    const int side = static_cast<int>(state.range(0));
    AngleControl pad;
    pad.Create(u"AngleControl", RECT{0, 0, side, side}, nullptr, 1);
    pad.WindowProc(ACM_SETSTYLE, 0, 1);
    pad.WindowProc(WM_LBUTTONDOWN, MK_LBUTTON, orquil::sliders::PointLParam(side / 2, side / 3));
    int step = 0;
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        // One drag step: the handle moves, the paint blurs and cuts the whole control.
        ++step;
        pad.WindowProc(WM_MOUSEMOVE, MK_LBUTTON, orquil::sliders::PointLParam(side / 2 + step % 7, side / 3));
        const QImage image = pad.Render();
        benchmark::DoNotOptimize(image.constBits());
        OursPainted()[side] = image.size();
    }
    cpu.Report(state);
    pad.WindowProc(WM_LBUTTONUP, 0, 0);
}

void BM_LightPad_VipsGaussblur(benchmark::State& state)
{
    static const bool started = VIPS_INIT("bench_ui_light_pad") == 0;
    if (!started) {
        state.SkipWithError("libvips did not start");
        return;
    }
    const int side = static_cast<int>(state.range(0));
    const std::vector<BYTE> rgb = PadPixels(side);
    VipsImage* image = vips_image_new_from_memory(rgb.data(), rgb.size(), side, side, 3, VIPS_FORMAT_UCHAR);
    const double sigma = static_cast<int>(side * 0.25 + 0.5) / 2.0;
    const orquil::bench::ProcessCpuTimer cpu;
    std::size_t rendered = 0;
    for (auto _ : state) {
        VipsImage* blurred = nullptr;
        vips_gaussblur(image, &blurred, sigma, nullptr);
        std::size_t length = 0;
        void* out = blurred ? vips_image_write_to_memory(blurred, &length) : nullptr;
        benchmark::DoNotOptimize(out);
        rendered = out ? length : 0;
        g_free(out);
        if (blurred)
            g_object_unref(blurred);
    }
    cpu.Report(state);
    g_object_unref(image);
    // Once: both sides made a whole picture of the pad. Ours also cuts the blurred discs to the
    // circle and draws its edge, so the pixels differ by design and only the size is held.
    const QSize ours = OursPainted().count(side) ? OursPainted()[side] : QSize(0, 0);
    const long long theirs = static_cast<long long>(rendered / 3);
    orquil::bench::SidesAgree(state, orquil::bench::CompareSizes("the pad", ours.width(), ours.height(), side,
                                                                 theirs / side));
}

} // namespace

BENCHMARK(BM_LightPadRepaint_Ours)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LightPad_VipsGaussblur)->Arg(100)->Arg(200)->Unit(benchmark::kMicrosecond)->UseRealTime();

ORQUIL_BENCH_RATIO("light-pad-100", "BM_LightPadRepaint_Ours/100", "BM_LightPad_VipsGaussblur/100", Wall);
ORQUIL_BENCH_RATIO("light-pad-200", "BM_LightPadRepaint_Ours/200", "BM_LightPad_VipsGaussblur/200", Wall);
ORQUIL_BENCH_RATIO("light-pad-200-cpu", "BM_LightPadRepaint_Ours/200", "BM_LightPad_VipsGaussblur/200", ProcessCpu);
