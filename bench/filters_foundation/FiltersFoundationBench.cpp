// The foundation filters on a photo-like picture of 24 and 64 bits, side by side with libvips:
// Gaussian blur (vips_gaussblur at the sigma of our tent), Lanczos resampling down and up
// (vips_resize, lanczos3), unsharp mask (vips_sharpen) and a bicubic turn of 7 degrees
// (vips_rotate). Set ORQUIL_BENCH_FULL=1 for 6000 x 4000; the default is small so a once-through
// run stays quick. The ratio lines compare ours with the peer (below 1: ours is faster). Before its
// timing each of ours is checked to make a picture of the size libvips makes, and near libvips's
// pixels (the high bytes of 64-bit ones; a border of 12 pixels, where the two extend the edges their
// own ways, left out): the two blur and resample by the same formulas but for rounding and the
// tent's shape, so they meet closely; they sharpen and turn by other formulas (our mask of edges,
// the turned box's corners a pixel apart), so there the bound is only one a wrong side cannot meet.

#include "bench/support/BenchPictures.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CGaussianBlur.h"
#include "imaging/CResample.h"
#include "imaging/filters/adjust/CFreeAngleRotate.h"
#include "imaging/filters/adjust/CUnsharpMask.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using orquil::bench::MakePicture;
using orquil::bench::Picture;
using orquil::bench::PictureSize;
using orquil::bench::Render;
using orquil::bench::ToVips;

constexpr float kBlurRadius = 10.0f;

// Smooth gradients with some texture, one value per channel 0 .. 65535.
int Channel(int x, int y, int c, int height)
{
    switch (c) {
    case 0: return static_cast<int>(32767 + 30000 * std::sin(x * 0.013 + y * 0.004));
    case 1: return static_cast<int>(65535LL * y / height);
    default: return static_cast<int>((x * 1777 + y * 911) % 65536 / 2 + 16000 * (1 + std::cos(x * 0.02)));
    }
}

Picture MakeSource(int bits, SIZE size)
{
    return MakePicture(bits, size, [&](int x, int y, int c) { return Channel(x, y, c, size.cy); });
}

const Picture& Source(int bits)
{
    static const Picture colour = MakeSource(24, PictureSize());
    static const Picture wide = MakeSource(64, PictureSize());
    return bits == 24 ? colour : wide;
}

const Picture& Small(int bits)
{
    const SIZE full = PictureSize();
    static const Picture colour = MakeSource(24, SIZE{full.cx / 2, full.cy / 2});
    static const Picture wide = MakeSource(64, SIZE{full.cx / 2, full.cy / 2});
    return bits == 24 ? colour : wide;
}

// Our tent's spread as a Gaussian sigma: a tent of half-width b has the variance b^2 / 6.
double BlurSigma()
{
    const double s = 0.75 * kBlurRadius;
    return std::sqrt(s * s + 1.0) / std::sqrt(6.0);
}

/// How near the two sides' pictures must lie: the largest difference of one 8-bit sample and the PSNR.
struct Tolerance {
    int largest;
    double psnr;
};

constexpr int kEdgeBorder = 12;

/// Checked once before the timing: ours made a picture of the size libvips's result has (a turned
/// picture's box may round its corners one pixel apart: slack 1), within the tolerance of its pixels
/// over the area both cover.
bool SidesMeet(benchmark::State& state, const char* what, const CDIBPtr& ours, VipsImage* theirs, int slack,
               Tolerance tolerance)
{
    using namespace orquil::bench;
    std::string difference;
    if (!ours.IsValid())
        difference = std::string("the sides differ: ours made no ") + what;
    else if (!theirs)
        difference = std::string("the sides differ: libvips made no ") + what;
    else if (std::abs(ours->GetWidth() - vips_image_get_width(theirs)) > slack ||
             std::abs(ours->GetHeight() - vips_image_get_height(theirs)) > slack)
        difference = CompareSizes(what, ours->GetWidth(), ours->GetHeight(), vips_image_get_width(theirs),
                                  vips_image_get_height(theirs));
    if (!difference.empty()) {
        if (theirs)
            g_object_unref(theirs);
        return SidesAgree(state, difference);
    }
    const PixelDistance distance = DistanceToVips(ours, theirs, kEdgeBorder);
    if (distance.largest < 0)
        return SidesAgree(state, std::string("the sides differ: libvips's ") + what + " could not be read");
    return SidesAgree(state, ComparePictures(what, distance, tolerance.largest, tolerance.psnr));
}

// Each pair's two sides, one call each, so that the check and the timing run the same work.
CDIBPtr OursBlur(const Picture& p)
{
    CGaussianBlur blur;
    CGaussianBlurParams params;
    params.Radius = kBlurRadius;
    CDIBPtr output;
    return blur.Apply(output, p.dib, params);
}

VipsImage* VipsBlur(VipsImage* image)
{
    VipsImage* out = nullptr;
    vips_gaussblur(image, &out, BlurSigma(), nullptr);
    return out;
}

// range(1): 0 shrinks the picture to a quarter of its sides, 1 doubles the half-size picture.
const Picture& ResampleSource(benchmark::State& state)
{
    const int bits = static_cast<int>(state.range(0));
    return state.range(1) == 0 ? Source(bits) : Small(bits);
}

double ResampleScale(benchmark::State& state)
{
    return state.range(1) == 0 ? 0.25 : 2.0;
}

CDIBPtr OursResample(const Picture& p, double scale)
{
    CResample resample;
    CResampleParams params;
    params.targetSize = SIZE{static_cast<LONG>(p.width * scale), static_cast<LONG>(p.height * scale)};
    params.filterId = 5;
    CDIBPtr output;
    return resample.Apply(output, p.dib, params);
}

VipsImage* VipsResample(VipsImage* image, double scale)
{
    VipsImage* out = nullptr;
    vips_resize(image, &out, scale, "kernel", VIPS_KERNEL_LANCZOS3, nullptr);
    return out;
}

CDIBPtr OursUnsharp(const Picture& p)
{
    CUnsharpMask sharpen;
    CUnsharpMaskParams params;
    params.Radius = 2.0f;
    params.MaskAmount = 50;
    CDIBPtr output;
    return sharpen.Apply(output, p.dib, params);
}

VipsImage* VipsUnsharp(VipsImage* image)
{
    VipsImage* out = nullptr;
    vips_sharpen(image, &out, "sigma", 2.0 * 0.75 / std::sqrt(6.0) + 0.5, nullptr);
    return out;
}

CDIBPtr OursRotate(const Picture& p)
{
    CFreeAngleRotate rotate;
    CFreeAngleRotateParams params;
    params.Angle = 7.0;
    params.Interpolation = 2;
    CDIBPtr output;
    return rotate.Apply(output, p.dib, params);
}

VipsImage* VipsRotate(VipsImage* image)
{
    static VipsInterpolate* const bicubic = vips_interpolate_new("bicubic");
    VipsImage* out = nullptr;
    vips_rotate(image, &out, 7.0, "interpolate", bicubic, nullptr);
    return out;
}

// Checked once, then timed: ours makes the picture libvips's side makes, within the tolerance.
template <class Ours, class Theirs>
void TimeOurs(benchmark::State& state, const Picture& p, const char* what, int slack, Tolerance tolerance, Ours ours,
              Theirs theirs)
{
    VipsImage* image = ToVips(p);
    VipsImage* reference = theirs(image);
    const bool meet = SidesMeet(state, what, ours(p), reference, slack, tolerance);
    g_object_unref(image);
    if (!meet)
        return;
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(ours(p).IsValid());
    cpu.Report(state);
}

template <class Theirs> void TimeVips(benchmark::State& state, const Picture& p, Theirs theirs)
{
    VipsImage* image = ToVips(p);
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        Render(theirs(image));
    cpu.Report(state);
    g_object_unref(image);
}

void BM_Blur_Ours(benchmark::State& state)
{
    TimeOurs(state, Source(static_cast<int>(state.range(0))), "blurred picture", 0, Tolerance{12, 40}, OursBlur,
             VipsBlur);
}

void BM_Blur_Vips(benchmark::State& state)
{
    TimeVips(state, Source(static_cast<int>(state.range(0))), VipsBlur);
}

void BM_Resample_Ours(benchmark::State& state)
{
    const double scale = ResampleScale(state);
    // Doubling brings out the texture channel's fine pattern, where the two kernels' rounding differs most.
    const Tolerance tolerance = state.range(1) == 0 ? Tolerance{8, 45} : Tolerance{80, 30};
    TimeOurs(
        state, ResampleSource(state), "resampled picture", 0, tolerance,
        [scale](const Picture& p) { return OursResample(p, scale); },
        [scale](VipsImage* image) { return VipsResample(image, scale); });
}

void BM_Resample_Vips(benchmark::State& state)
{
    const double scale = ResampleScale(state);
    TimeVips(state, ResampleSource(state), [scale](VipsImage* image) { return VipsResample(image, scale); });
}

void BM_Unsharp_Ours(benchmark::State& state)
{
    TimeOurs(state, Source(static_cast<int>(state.range(0))), "sharpened picture", 0, Tolerance{100, 38}, OursUnsharp,
             VipsUnsharp);
}

void BM_Unsharp_Vips(benchmark::State& state)
{
    TimeVips(state, Source(static_cast<int>(state.range(0))), VipsUnsharp);
}

void BM_Rotate_Ours(benchmark::State& state)
{
    TimeOurs(state, Source(static_cast<int>(state.range(0))), "turned picture", 1, Tolerance{255, 30}, OursRotate,
             VipsRotate);
}

void BM_Rotate_Vips(benchmark::State& state)
{
    TimeVips(state, Source(static_cast<int>(state.range(0))), VipsRotate);
}

} // namespace

BENCHMARK(BM_Blur_Ours)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Blur_Vips)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Resample_Ours)->Args({24, 0})->Args({24, 1})->Args({64, 0})->Args({64, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Resample_Vips)->Args({24, 0})->Args({24, 1})->Args({64, 0})->Args({64, 1})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Unsharp_Ours)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Unsharp_Vips)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate_Ours)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate_Vips)->Arg(24)->Arg(64)->Unit(benchmark::kMillisecond)->UseRealTime();

// Targets: at most 1.0 for blur and resampling, 1.5 for the unsharp mask (it also builds an edge
// mask) and the turn.
ORQUIL_BENCH_RATIO("gaussian-blur-24", "BM_Blur_Ours/24", "BM_Blur_Vips/24", Wall);
ORQUIL_BENCH_RATIO("gaussian-blur-64", "BM_Blur_Ours/64", "BM_Blur_Vips/64", Wall);
ORQUIL_BENCH_RATIO("lanczos-down-24", "BM_Resample_Ours/24/0", "BM_Resample_Vips/24/0", Wall);
ORQUIL_BENCH_RATIO("lanczos-up-24", "BM_Resample_Ours/24/1", "BM_Resample_Vips/24/1", Wall);
ORQUIL_BENCH_RATIO("lanczos-down-64", "BM_Resample_Ours/64/0", "BM_Resample_Vips/64/0", Wall);
ORQUIL_BENCH_RATIO("lanczos-up-64", "BM_Resample_Ours/64/1", "BM_Resample_Vips/64/1", Wall);
ORQUIL_BENCH_RATIO("unsharp-24", "BM_Unsharp_Ours/24", "BM_Unsharp_Vips/24", Wall);
ORQUIL_BENCH_RATIO("unsharp-64", "BM_Unsharp_Ours/64", "BM_Unsharp_Vips/64", Wall);
ORQUIL_BENCH_RATIO("rotate-bicubic-7-24", "BM_Rotate_Ours/24", "BM_Rotate_Vips/24", Wall);
ORQUIL_BENCH_RATIO("rotate-bicubic-7-64", "BM_Rotate_Ours/64", "BM_Rotate_Vips/64", Wall);
