// Downscaling a large 24-bit photo to a quarter and to a 160-pixel thumbnail with every kernel and
// with area averaging, side by side with libvips. Set ORQUIL_BENCH_FULL=1 for the 6000 x 4000 size;
// the default is small so a once-through run stays quick. The ratio lines compare ours with libvips
// in wall time and, for area averaging, in process CPU time (both use their threads).

#include "bench/support/BenchRatios.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ImageScaling.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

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

void Ours(benchmark::State& state)
{
    const int filter = static_cast<int>(state.range(0));
    const bool thumbnail = state.range(1) != 0;
    const CDIBPtr& photo = Photo();
    const SIZE target = Target(thumbnail);
    state.SetLabel(std::string(filter < 0 ? "area" : kKernelNames[filter]) + (thumbnail ? " thumbnail" : " quarter"));
    Measure(state, [&] {
        CDIBPtr out = filter < 0 ? ResizeDIB(photo, target, RESIZE_AREA_AVERAGE, nullptr, nullptr)
                                 : ResampleDIB(photo, target, filter);
        benchmark::DoNotOptimize(out.IsValid());
    });
}

// The libvips kernels that match ours; its area averaging is vips_shrink.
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
    const CDIBPtr& photo = Photo();
    const SIZE source = SourceSize();
    const SIZE target = Target(thumbnail);
    VipsKernel kernel = VIPS_KERNEL_LANCZOS3;
    switch (filter) {
    case 1: kernel = VIPS_KERNEL_LINEAR; break;
    case 6: kernel = VIPS_KERNEL_MITCHELL; break;
    default: break;
    }
    state.SetLabel(std::string(filter < 0 ? "area" : kKernelNames[filter]) + (thumbnail ? " thumbnail" : " quarter"));
    Measure(state, [&] {
        VipsImage* in = vips_image_new_from_memory(photo->GetBits(), photo->GetImageSize(), source.cx, source.cy, 3,
                                                   VIPS_FORMAT_UCHAR);
        VipsImage* out = nullptr;
        const double scale = static_cast<double>(target.cx) / source.cx;
        int failed;
        if (filter < 0)
            failed = vips_shrink(in, &out, 1.0 / scale, 1.0 / scale, nullptr);
        else if (thumbnail && filter == 5)
            failed = vips_thumbnail_image(in, &out, target.cx, nullptr);
        else
            failed = vips_resize(in, &out, scale, "kernel", kernel, nullptr);
        if (!failed) {
            std::size_t bytes = 0;
            void* pixels = vips_image_write_to_memory(out, &bytes);
            benchmark::DoNotOptimize(pixels);
            g_free(pixels);
            g_object_unref(out);
        } else {
            state.SkipWithError("libvips failed");
        }
        g_object_unref(in);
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
