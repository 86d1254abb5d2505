// The develop geometry stage (straighten 10 degrees, then the crop folded into the rotation) on a
// 64-bit picture, against libvips' rotate followed by its crop on the same 16-bit samples.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/filters/adjust/CFreeAngleRotate.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

namespace {

constexpr double kAngle = 10.0;

SIZE SourceSize() { return orquil::bench::FullSize() ? SIZE{6000, 4000} : SIZE{640, 480}; }

struct Picture {
    CDIBPtr dib;
    std::vector<std::uint16_t> samples; ///< the same pixels, four 16-bit samples each, top row first
    int width = 0, height = 0;
};

const Picture& Source()
{
    static const Picture picture = [] {
        CDIBFactory::CreateInstance();
        const SIZE size = SourceSize();
        Picture p;
        p.width = size.cx;
        p.height = size.cy;
        p.dib = CDIBFactory::Acquire()->GetDIB(size.cx, size.cy, 64);
        p.samples.resize(static_cast<std::size_t>(size.cx) * size.cy * 4);
        std::mt19937 random(17);
        for (int y = 0; y < size.cy; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(p.dib->GetScanLine(size.cy - 1 - y));
            for (int i = 0; i < size.cx * 4; ++i)
                row[i] = static_cast<std::uint16_t>((i * 37 + y * 11) & 0xFFFF) ^ static_cast<std::uint16_t>(random() & 0xFF);
            std::memcpy(&p.samples[static_cast<std::size_t>(y) * size.cx * 4], row, static_cast<std::size_t>(size.cx) * 8);
        }
        return p;
    }();
    return picture;
}

CDevelopParams Straightened()
{
    CDevelopParams s(0);
    s.Rotation.Active = 1;
    s.Rotation.StraightenAngle = kAngle;
    s.Crop.Active = 1;
    s.Crop.Left = 0.1;
    s.Crop.Top = 0.1;
    s.Crop.Right = 0.9;
    s.Crop.Bottom = 0.9;
    return s;
}

/// The size of ours' straightened and cropped picture, for the check of the other side.
SIZE& OursSize()
{
    static SIZE size{0, 0};
    return size;
}

void BM_GeometryStage_Ours(benchmark::State& state)
{
    const Picture& p = Source();
    CDevelopProcessor processor;
    processor.SetRequest(DevelopRequest{});
    for (auto _ : state) {
        CDIBPtr source = p.dib, result;
        CDevelopParams settings = Straightened();
        CDIBPtr made = processor.ApplyGeometry(result, source, settings, 0, 0, 0, 0, 1, 0);
        benchmark::DoNotOptimize(made.Get());
        if (made.IsValid())
            OursSize() = SIZE{made->GetWidth(), made->GetHeight()};
    }
}

void BM_GeometryStage_Vips(benchmark::State& state)
{
    if (VIPS_INIT("bench"))
        state.SkipWithError("vips did not start");
    const Picture& p = Source();
    const SIZE turned = GetRotatedSize(p.width, p.height, kAngle);
    const RECT crop = DevelopCropRect(turned, Straightened());
    VipsImage* image = vips_image_new_from_memory(p.samples.data(), p.samples.size() * 2, p.width, p.height, 4,
                                                  VIPS_FORMAT_USHORT);
    VipsInterpolate* bicubic = vips_interpolate_new("bicubic");
    for (auto _ : state) {
        VipsImage* rotated = nullptr;
        VipsImage* cropped = nullptr;
        vips_rotate(image, &rotated, kAngle, "interpolate", bicubic, nullptr);
        const int left = static_cast<int>(crop.left) + (rotated->Xsize - turned.cx) / 2;
        const int top = static_cast<int>(crop.top) + (rotated->Ysize - turned.cy) / 2;
        vips_crop(rotated, &cropped, left, top, crop.right - crop.left, crop.bottom - crop.top, nullptr);
        std::size_t length = 0;
        g_free(cropped ? vips_image_write_to_memory(cropped, &length) : nullptr);
        if (cropped)
            g_object_unref(cropped);
        g_object_unref(rotated);
    }
    g_object_unref(bicubic);
    g_object_unref(image);
    orquil::bench::SidesAgree(state, orquil::bench::CompareSizes("the cropped picture", OursSize().cx, OursSize().cy,
                                                                 crop.right - crop.left, crop.bottom - crop.top));
}

} // namespace

BENCHMARK(BM_GeometryStage_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GeometryStage_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("geometry-stage-straighten-crop-vs-vips", "BM_GeometryStage_Ours", "BM_GeometryStage_Vips", Wall);
