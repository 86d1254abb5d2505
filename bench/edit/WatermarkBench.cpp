// The watermark tool's preparing of its picture for a placement: a 1500 x 1000 picture with its
// own alpha scaled to a 6000 x 4000 placement (the default run: 375 x 250 to 1600 x 1200) with the
// Lanczos kernel, picture and mask, beside vips_resize of the same picture and mask with its
// Lanczos kernel; both sides' pictures and masks are checked to meet within a stated PSNR. After
// the table, "ratio watermark-prepare-vs-vips-resize VALUE": our time over libvips's.

#include "bench/support/BenchPictures.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/VipsRender.h"

#include "edit/viewtools/CWatermarkTool.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using orquil::bench::Render;

struct Ground {
    WatermarkParams params;
    SIZE placement{0, 0};
    int width = 0, height = 0;
    std::vector<BYTE> packedColour, packedMask;
};

Ground& TheGround()
{
    static Ground ground = [] {
        VIPS_INIT("bench_edit_watermark");
        CDIBFactory::CreateInstance();
        Ground g;
        const bool full = orquil::bench::FullSize();
        g.width = full ? 1500 : 375;
        g.height = full ? 1000 : 250;
        g.placement = full ? SIZE{6000, 4000} : SIZE{1600, 1200};
        g.params.image = CDIBFactory::Acquire()->GetDIB(g.width, g.height, 24);
        g.params.alphaMask = CDIBFactory::Acquire()->GetGreyDIB(g.width, g.height);
        g.params.useAlpha = 1;
        g.params.rect = RECT{0, 0, g.placement.cx, g.placement.cy};
        g.packedColour.resize(static_cast<std::size_t>(g.width) * 3 * g.height);
        g.packedMask.resize(static_cast<std::size_t>(g.width) * g.height);
        for (int y = 0; y < g.height; ++y) {
            BYTE* row = g.params.image->GetScanLine(y);
            BYTE* alpha = g.params.alphaMask->GetScanLine(y);
            for (int x = 0; x < 3 * g.width; ++x)
                row[x] = static_cast<BYTE>((x * 7 + y * 13) ^ (x >> 4));
            for (int x = 0; x < g.width; ++x)
                alpha[x] = static_cast<BYTE>((x + y) % 256);
            std::memcpy(g.packedColour.data() + static_cast<std::size_t>(y) * 3 * g.width, row,
                        static_cast<std::size_t>(g.width) * 3);
            std::memcpy(g.packedMask.data() + static_cast<std::size_t>(y) * g.width, alpha,
                        static_cast<std::size_t>(g.width));
        }
        return g;
    }();
    return ground;
}

/// Ours' picture and mask, for the check of the other side.
struct Made {
    CDIBPtr colour, mask;
};
Made& OursMade()
{
    static Made made;
    return made;
}

void WatermarkPrepare(benchmark::State& state)
{
    Ground& g = TheGround();
    for (auto _ : state) {
        CDIBPtr colour, mask;
        if (!PrepareWatermark(g.params, g.placement, false, colour, mask)) {
            state.SkipWithError("the watermark was not prepared");
            return;
        }
        benchmark::DoNotOptimize(colour);
        benchmark::DoNotOptimize(mask);
        if (colour.IsValid() && mask.IsValid())
            OursMade() = {colour, mask};
    }
}

void VipsResizePictureAndMask(benchmark::State& state)
{
    Ground& g = TheGround();
    const double h = static_cast<double>(g.placement.cx) / g.width;
    const double v = static_cast<double>(g.placement.cy) / g.height;
    VipsImage* keptColour = nullptr;
    VipsImage* keptMask = nullptr;
    for (auto _ : state) {
        VipsImage* colour = vips_image_new_from_memory(g.packedColour.data(), g.packedColour.size(), g.width,
                                                       g.height, 3, VIPS_FORMAT_UCHAR);
        VipsImage* mask = vips_image_new_from_memory(g.packedMask.data(), g.packedMask.size(), g.width, g.height, 1,
                                                     VIPS_FORMAT_UCHAR);
        VipsImage* colourOut = nullptr;
        VipsImage* maskOut = nullptr;
        if (vips_resize(colour, &colourOut, h, "vscale", v, "kernel", VIPS_KERNEL_LANCZOS3, nullptr) == 0) {
            if (!keptColour) {
                keptColour = colourOut;
                g_object_ref(keptColour);
            }
            Render(colourOut);
        }
        if (vips_resize(mask, &maskOut, h, "vscale", v, "kernel", VIPS_KERNEL_LANCZOS3, nullptr) == 0) {
            if (!keptMask) {
                keptMask = maskOut;
                g_object_ref(keptMask);
            }
            Render(maskOut);
        }
        g_object_unref(colour);
        g_object_unref(mask);
    }
    // Once: both sides made a picture and a mask of the placement's size, alike but for rounding: the
    // same kernel, its taps placed and rounded their own ways. The mask's smooth ramps meet at 38 dB;
    // the picture's pattern changes at every byte, which makes the most of any difference (26 dB),
    // so it is held to 20 dB, which a side that scaled by the nearest pixel, or another picture, does
    // not reach. (On these pictures another smooth kernel would pass too: the check is of the work.)
    const Made& ours = OursMade();
    using orquil::bench::CompareToVipsRows;
    constexpr int border = 8;
    const std::string colourDifference = CompareToVipsRows("the picture", ours.colour, keptColour, border, 80, 20);
    const std::string maskDifference = CompareToVipsRows("the mask", ours.mask, keptMask, border, 80, 35, 1);
    orquil::bench::SidesAgree(state, colourDifference.empty() ? maskDifference : colourDifference);
}

BENCHMARK(WatermarkPrepare)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VipsResizePictureAndMask)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("watermark-prepare-vs-vips-resize", "WatermarkPrepare", "VipsResizePictureAndMask", Wall);
