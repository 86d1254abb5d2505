// The lens corrections beside libvips: the distortion filter's bicubic remap (barrel correction
// with its radius table) and the DNG lens warp against vips_mapim with a bicubic interpolator over
// a coordinate map of the same correction (the map made once, outside the loop). The ratio lines
// compare ours with the peer (below 1: ours is faster).

#include "bench/support/BenchPictures.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/corrections/CDNGLensCorrection.h"
#include "imaging/develop/corrections/CDistortionCorrection.h"
#include "imaging/develop/corrections/LensModel.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using orquil::bench::MakePicture;
using orquil::bench::Picture;

const Picture& Source()
{
    static const Picture picture = [] {
        VIPS_INIT("bench_develop_corrections");
        const SIZE size = orquil::bench::PictureSize();
        return MakePicture(24, size, [&](int x, int y, int c) {
            const int v = c == 0   ? static_cast<int>(128 + 110 * std::sin(x * 0.013 + y * 0.004))
                          : c == 1 ? 255 * y / size.cy
                                   : (x * 7 + y * 3) % 256;
            return v << 8;
        });
    }();
    return picture;
}

constexpr int kAmount = 30;

// Source coordinates of every destination pixel: the cubic's inverse about the centre.
VipsImage* LensMap(int width, int height)
{
    std::vector<float> xy(static_cast<std::size_t>(width) * height * 2);
    const double cx = width * 0.5, cy = height * 0.5;
    const double diag = std::sqrt(double(width) * width + double(height) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = x - cx, dy = y - cy;
            const double rn = std::min(std::sqrt(dx * dx + dy * dy) / diag, 1.0);
            const double l = rn > 0 ? SolveRadialCubic(kAmount * 0.01, rn) / rn : 1.0;
            float* p = &xy[(static_cast<std::size_t>(y) * width + x) * 2];
            p[0] = static_cast<float>(cx + dx * l);
            p[1] = static_cast<float>(cy + dy * l);
        }
    VipsImage* memory =
        vips_image_new_from_memory_copy(xy.data(), xy.size() * sizeof(float), width, height, 2, VIPS_FORMAT_FLOAT);
    return memory;
}

VipsImage* WarpMap(int width, int height, double k1)
{
    std::vector<float> xy(static_cast<std::size_t>(width) * height * 2);
    const double cx = std::trunc(width * 0.5), cy = std::trunc(height * 0.5);
    const double r = std::hypot(cx, cy);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const double dx = (x - cx) / r, dy = (y - cy) / r;
            const double r2 = std::min(dx * dx + dy * dy, 1.0);
            const double ratio = 1.0 + k1 * r2;
            float* p = &xy[(static_cast<std::size_t>(y) * width + x) * 2];
            p[0] = static_cast<float>(ratio * dx * r + cx);
            p[1] = static_cast<float>(ratio * dy * r + cy);
        }
    return vips_image_new_from_memory_copy(xy.data(), xy.size() * sizeof(float), width, height, 2, VIPS_FORMAT_FLOAT);
}

/// libvips's bicubic remap of the source through the map, top-down RGB; empty when it fails.
std::vector<std::uint8_t> MapimBytes(VipsImage* map)
{
    VipsImage* image = orquil::bench::ToVips(Source());
    VipsInterpolate* bicubic = vips_interpolate_new("bicubic");
    VipsImage* out = nullptr;
    std::vector<std::uint8_t> bytes;
    if (vips_mapim(image, &out, map, "interpolate", bicubic, nullptr) == 0) {
        std::size_t length = 0;
        auto* data = static_cast<std::uint8_t*>(vips_image_write_to_memory(out, &length));
        bytes.assign(data, data + length);
        g_free(data);
        g_object_unref(out);
    }
    g_object_unref(bicubic);
    g_object_unref(image);
    return bytes;
}

// Checked once, before either side is timed: ours against libvips's through the same map, over the
// pixels whose source lies kInside pixels within the picture (what maps from outside or onto the
// edge each side fills its own way). The test pattern steps from 255 to 0 within a pixel, where two
// bicubic kernels (libvips's is Catmull-Rom's) part by a large step on a few pixels, so the measure
// is the PSNR over the picture.
constexpr double kInside = 3.0;
constexpr int kAnyStep = 255;
constexpr double kPsnr = 38.0;

/// Why ours differs from libvips's remap through the map; empty when they agree.
std::string RemapDifference(const char* what, const CDIBPtr& ours, VipsImage* map)
{
    if (!ours.IsValid())
        return std::string("the sides differ: ours made no ") + what;
    const Picture& p = Source();
    std::string difference = orquil::bench::CompareSizes(what, ours->GetWidth(), ours->GetHeight(), p.width, p.height);
    if (!difference.empty())
        return difference;
    const std::vector<std::uint8_t> theirs = MapimBytes(map);
    const std::vector<std::uint8_t> mine = orquil::bench::TopDownRgb(ours);
    difference =
        orquil::bench::CompareCounts(what, static_cast<long long>(mine.size()), static_cast<long long>(theirs.size()));
    if (!difference.empty())
        return difference;
    std::size_t length = 0;
    auto* xy = static_cast<float*>(vips_image_write_to_memory(map, &length));
    std::vector<std::uint8_t> a, b;
    for (std::size_t i = 0; i < length / (2 * sizeof(float)); ++i) {
        const float x = xy[2 * i], y = xy[2 * i + 1];
        if (x < kInside || y < kInside || x > p.width - 1 - kInside || y > p.height - 1 - kInside)
            continue;
        a.insert(a.end(), &mine[3 * i], &mine[3 * i] + 3);
        b.insert(b.end(), &theirs[3 * i], &theirs[3 * i] + 3);
    }
    g_free(xy);
    return orquil::bench::ComparePictures(what, orquil::bench::MeasurePixels(a.data(), b.data(), a.size()), kAnyStep,
                                          kPsnr);
}

void RunMapim(benchmark::State& state, VipsImage* map)
{
    const Picture& p = Source();
    VipsImage* image = orquil::bench::ToVips(p);
    VipsInterpolate* bicubic = vips_interpolate_new("bicubic");
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        VipsImage* out = nullptr;
        if (vips_mapim(image, &out, map, "interpolate", bicubic, nullptr)) {
            state.SkipWithError(vips_error_buffer());
            break;
        }
        std::size_t length = 0;
        void* bytes = vips_image_write_to_memory(out, &length);
        benchmark::DoNotOptimize(bytes);
        g_free(bytes);
        g_object_unref(out);
    }
    cpu.Report(state);
    g_object_unref(bicubic);
    g_object_unref(image);
}

void BM_LensRemap_Ours(benchmark::State& state)
{
    const Picture& p = Source();
    CDistortionCorrection filter;
    CDistortionCorrectionParams params;
    params.Amount = kAmount;
    params.Interpolation = 2;
    // Checked on the first run only.
    static const std::string difference = [&] {
        CDIBPtr out;
        VipsImage* map = LensMap(p.width, p.height);
        std::string found = RemapDifference("lens-corrected picture", filter.Apply(out, p.dib, params), map);
        g_object_unref(map);
        return found;
    }();
    if (!orquil::bench::SidesAgree(state, difference))
        return;
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        CDIBPtr out;
        if (!filter.Apply(out, p.dib, params).IsValid()) {
            state.SkipWithError("the correction failed");
            break;
        }
    }
    cpu.Report(state);
}

void BM_LensRemap_Vips(benchmark::State& state)
{
    const Picture& p = Source();
    VipsImage* map = LensMap(p.width, p.height);
    RunMapim(state, map);
    g_object_unref(map);
}

void BM_DngWarp_Ours(benchmark::State& state)
{
    const Picture& p = Source();
    CDNGLensCorrection filter;
    CDNGLensCorrectionParams params;
    params.Warp.radial[0] = {1.0, 0.05, 0.0, 0.0};
    // Checked on the first run only.
    static const std::string difference = [&] {
        CDIBPtr out;
        VipsImage* map = WarpMap(p.width, p.height, 0.05);
        std::string found = RemapDifference("warped picture", filter.Apply(out, p.dib, params), map);
        g_object_unref(map);
        return found;
    }();
    if (!orquil::bench::SidesAgree(state, difference))
        return;
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        CDIBPtr out;
        if (!filter.Apply(out, p.dib, params).IsValid()) {
            state.SkipWithError("the warp failed");
            break;
        }
    }
    cpu.Report(state);
}

void BM_DngWarp_Vips(benchmark::State& state)
{
    const Picture& p = Source();
    VipsImage* map = WarpMap(p.width, p.height, 0.05);
    RunMapim(state, map);
    g_object_unref(map);
}

} // namespace

BENCHMARK(BM_LensRemap_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LensRemap_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DngWarp_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DngWarp_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("lens-remap-bicubic-24", "BM_LensRemap_Ours", "BM_LensRemap_Vips", Wall);
ORQUIL_BENCH_RATIO("dng-warp-bicubic-24", "BM_DngWarp_Ours", "BM_DngWarp_Vips", Wall);
