// Downscaling a large 24-bit photo to a quarter and to a 160-pixel thumbnail with every kernel and
// with area averaging, side by side with libvips. Set ORQUIL_BENCH_FULL=1 for the 6000 x 4000 size;
// the default is small so a once-through run stays quick. The ratio lines compare ours with libvips
// in wall time and, for area averaging, in process CPU time (both use their threads). Before
// libvips's side is timed, ours' picture with the same kernel must have libvips's size and lie near
// its pixels (each kernel is held within what its own way of placing taps gives, measured).

#include "bench/support/BenchPictures.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ImageScaling.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace {

SIZE SourceSize()
{
    return orquil::bench::FullSize() ? SIZE{6000, 4000} : SIZE{600, 400};
}

const CDIBPtr& Photo()
{
    static const CDIBPtr photo = [] {
        CDIBFactory::CreateInstance();
        const SIZE size = SourceSize();
        CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(size.cx, size.cy, 24);
        std::mt19937 random(1);
        for (int y = 0; y < size.cy; ++y) {
            BYTE* row = dib->GetScanLine(y);
            for (int x = 0; x < size.cx; ++x) {
                const double wave = std::sin(x * 0.01) * std::cos(y * 0.013);
                row[3 * x] = static_cast<BYTE>(128 + 100 * wave + (random() & 15));
                row[3 * x + 1] = static_cast<BYTE>((x ^ y) & 0xFF);
                row[3 * x + 2] = static_cast<BYTE>(255 * y / size.cy);
            }
        }
        return dib;
    }();
    return photo;
}

SIZE Target(bool thumbnail)
{
    const SIZE s = SourceSize();
    return thumbnail ? SIZE{160, 160 * s.cy / s.cx} : SIZE{s.cx / 4, s.cy / 4};
}

template <typename Body> void Measure(benchmark::State& state, Body&& body)
{
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        body();
    cpu.Report(state);
}

const char* const kKernelNames[] = {"box", "triangle", "hermite", "bell", "bspline", "lanczos3", "mitchell"};

CDIBPtr OursScaled(int filter, bool thumbnail)
{
    const SIZE target = Target(thumbnail);
    return filter < 0 ? ResizeDIB(Photo(), target, RESIZE_AREA_AVERAGE, nullptr, nullptr)
                      : ResampleDIB(Photo(), target, filter);
}

void Ours(benchmark::State& state)
{
    const int filter = static_cast<int>(state.range(0));
    const bool thumbnail = state.range(1) != 0;
    state.SetLabel(std::string(filter < 0 ? "area" : kKernelNames[filter]) + (thumbnail ? " thumbnail" : " quarter"));
    Measure(state, [&] {
        CDIBPtr out = OursScaled(filter, thumbnail);
        benchmark::DoNotOptimize(out.IsValid());
    });
}

// The libvips kernels that match ours; its area averaging is vips_shrink. It is handed the buffer's
// rows as they lie, so its result is compared with ours row for row. Null when it failed.
VipsImage* VipsScaled(int filter, bool thumbnail)
{
    const CDIBPtr& photo = Photo();
    const SIZE source = SourceSize();
    const SIZE target = Target(thumbnail);
    VipsKernel kernel = VIPS_KERNEL_LANCZOS3;
    switch (filter) {
    case 1: kernel = VIPS_KERNEL_LINEAR; break;
    case 6: kernel = VIPS_KERNEL_MITCHELL; break;
    default: break;
    }
    VipsImage* in = vips_image_new_from_memory(photo->GetBits(), photo->GetImageSize(), source.cx, source.cy, 3,
                                               VIPS_FORMAT_UCHAR);
    VipsImage* out = nullptr;
    // Our target size in both directions: left to itself libvips rounds a thumbnail's height up
    // (107 rows where ours makes the 106 of 160 x 400 / 600), which is another picture.
    const double hscale = static_cast<double>(target.cx) / source.cx;
    const double vscale = static_cast<double>(target.cy) / source.cy;
    int failed;
    if (filter < 0)
        failed = vips_shrink(in, &out, 1.0 / hscale, 1.0 / vscale, nullptr);
    else if (thumbnail && filter == 5)
        failed = vips_thumbnail_image(in, &out, target.cx, "height", target.cy, "size", VIPS_SIZE_FORCE, nullptr);
    else
        failed = vips_resize(in, &out, hscale, "vscale", vscale, "kernel", kernel, nullptr);
    g_object_unref(in);
    return failed ? nullptr : out;
}

/// Each channel's mean over ours' picture against libvips's (consumed), in steps of 1/1000.
std::string MeansDifference(const CDIBPtr& ours, VipsImage* theirs)
{
    if (!ours.IsValid() || !theirs) {
        if (theirs)
            g_object_unref(theirs);
        return "a side made no picture";
    }
    std::size_t length = 0;
    auto* rendered = static_cast<BYTE*>(vips_image_write_to_memory(theirs, &length));
    const int width = vips_image_get_width(theirs), height = vips_image_get_height(theirs);
    g_object_unref(theirs);
    std::string difference = orquil::bench::CompareSizes("the scaled picture", ours->GetWidth(), ours->GetHeight(),
                                                         width, height);
    for (int c = 0; c < 3 && difference.empty(); ++c) {
        double mine = 0, other = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                mine += ours->GetScanLine(y)[3 * x + c];
                other += rendered[(static_cast<std::size_t>(y) * width + x) * 3 + c];
            }
        const double pixels = static_cast<double>(width) * height;
        const long long a = std::llround(1000 * mine / pixels), b = std::llround(1000 * other / pixels);
        // One step, or what one target row of the photo's vertical gradient (255 over the height)
        // adds, whichever is more: the two sides' areas lie up to a target pixel apart (below).
        const long long allowed = std::max<long long>(1000, 255'000 / height);
        if (std::llabs(a - b) > allowed)
            difference = orquil::bench::CompareCounts("the thousandths of channel " + std::to_string(c) + "'s mean", a, b);
    }
    g_free(rendered);
    return difference;
}

void Vips(benchmark::State& state)
{
    static const bool ready = [] {
        VIPS_INIT("bench_imaging");
        vips_cache_set_max(0);
        return true;
    }();
    (void)ready;
    const int filter = static_cast<int>(state.range(0));
    const bool thumbnail = state.range(1) != 0;
    state.SetLabel(std::string(filter < 0 ? "area" : kKernelNames[filter]) + (thumbnail ? " thumbnail" : " quarter"));
    {
        // The kernels: within 4 steps and 50 dB at a quarter, 14 steps and 42 dB for the thumbnail
        // (measured; each places and normalises its taps its own way), held to 6 / 48 and 16 / 40.
        // Area averaging: ours centres each target pixel's area on the source pixel its corner
        // maps to (at 4:1 it averages rows and columns 4x-2 .. 4x+1, the first pixel only half an
        // area), half a target pixel before vips_shrink's blocks, which match the exact 4 x 4 means
        // within one step. That start is the area rule's own (the first row and column average half
        // a window), so the two sides do the same work on areas half a target pixel apart, and the
        // fixed-point step moves ours by a little more along a row. Over the photo's x XOR y green
        // that is no small difference, so each channel's mean over the picture is compared instead,
        // held within what one target row of the vertical gradient adds (1.2 to 1.7 steps measured
        // on the thumbnail and the small quarter; under one step elsewhere).
        const std::string difference =
            filter < 0 ? MeansDifference(OursScaled(filter, thumbnail), VipsScaled(filter, thumbnail))
                       : orquil::bench::CompareToVipsRows("the scaled picture", OursScaled(filter, thumbnail),
                                                          VipsScaled(filter, thumbnail), 2, thumbnail ? 16 : 6,
                                                          thumbnail ? 40 : 48);
        if (!orquil::bench::SidesAgree(state, difference))
            return;
    }
    Measure(state, [&] {
        VipsImage* out = VipsScaled(filter, thumbnail);
        if (out) {
            std::size_t bytes = 0;
            void* pixels = vips_image_write_to_memory(out, &bytes);
            benchmark::DoNotOptimize(pixels);
            g_free(pixels);
            g_object_unref(out);
        } else {
            state.SkipWithError("libvips failed");
        }
    });
}

void Args(benchmark::internal::Benchmark* b)
{
    for (int thumbnail : {0, 1})
        for (int filter = -1; filter <= 6; ++filter)
            b->Args({filter, thumbnail});
}

void VipsArgs(benchmark::internal::Benchmark* b)
{
    for (int thumbnail : {0, 1})
        for (int filter : {-1, 1, 5, 6})
            b->Args({filter, thumbnail});
}

} // namespace

BENCHMARK(Ours)->Apply(Args)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Vips)->Apply(VipsArgs)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("area-quarter", "Ours/-1/0", "Vips/-1/0", Wall);
ORQUIL_BENCH_RATIO("area-quarter-cpu", "Ours/-1/0", "Vips/-1/0", ProcessCpu);
ORQUIL_BENCH_RATIO("triangle-quarter", "Ours/1/0", "Vips/1/0", Wall);
ORQUIL_BENCH_RATIO("lanczos3-quarter", "Ours/5/0", "Vips/5/0", Wall);
ORQUIL_BENCH_RATIO("mitchell-quarter", "Ours/6/0", "Vips/6/0", Wall);
ORQUIL_BENCH_RATIO("area-thumbnail", "Ours/-1/1", "Vips/-1/1", Wall);
ORQUIL_BENCH_RATIO("triangle-thumbnail", "Ours/1/1", "Vips/1/1", Wall);
ORQUIL_BENCH_RATIO("lanczos3-thumbnail", "Ours/5/1", "Vips/5/1", Wall);
ORQUIL_BENCH_RATIO("mitchell-thumbnail", "Ours/6/1", "Vips/6/1", Wall);
