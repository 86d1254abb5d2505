// Downscaling a large 24-bit photo to a quarter and to a 160-pixel thumbnail with every kernel and
// with area averaging, side by side with libvips. Set ORQUIL_BENCH_FULL=1 for the 6000 x 4000 size;
// the default is small so a once-through run stays quick. At exit the ratios ours / libvips are
// printed (below 1 means faster).

#include "imaging/CDIBFactory.h"
#include "imaging/ImageScaling.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

namespace {

struct Timings {
    std::map<std::string, double> seconds;
    ~Timings()
    {
        std::printf("\nours / libvips (time per image, lower is faster):\n");
        for (const auto& [name, ours] : seconds) {
            if (name.rfind("ours/", 0) != 0)
                continue;
            const auto vips = seconds.find("vips/" + name.substr(5));
            if (vips != seconds.end() && vips->second > 0)
                std::printf("  %-28s %.2f\n", name.substr(5).c_str(), ours / vips->second);
        }
    }
};
Timings g_timings;

SIZE SourceSize()
{
    const char* full = std::getenv("ORQUIL_BENCH_FULL");
    return (full && std::string(full) == "1") ? SIZE{6000, 4000} : SIZE{600, 400};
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

template <typename Body> void Measure(benchmark::State& state, const std::string& name, Body&& body)
{
    std::size_t images = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        body();
        ++images;
    }
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (images)
        g_timings.seconds[name] = elapsed / static_cast<double>(images);
}

const char* const kKernelNames[] = {"box", "triangle", "hermite", "bell", "bspline", "lanczos3", "mitchell"};

void Ours(benchmark::State& state)
{
    const int filter = static_cast<int>(state.range(0));
    const bool thumbnail = state.range(1) != 0;
    const CDIBPtr& photo = Photo();
    const SIZE target = Target(thumbnail);
    const std::string name =
        std::string("ours/") + (filter < 0 ? "area" : kKernelNames[filter]) + (thumbnail ? "/thumbnail" : "/quarter");
    Measure(state, name, [&] {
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
    std::string kernelName = "lanczos3";
    switch (filter) {
    case -1: kernelName = "area"; break;
    case 1: kernel = VIPS_KERNEL_LINEAR, kernelName = "triangle"; break;
    case 6: kernel = VIPS_KERNEL_MITCHELL, kernelName = "mitchell"; break;
    default: break;
    }
    const std::string name = "vips/" + kernelName + (thumbnail ? "/thumbnail" : "/quarter");
    Measure(state, name, [&] {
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
