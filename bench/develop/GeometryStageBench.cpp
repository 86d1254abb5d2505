// The develop geometry stage (straighten 10 degrees, then the crop folded into the rotation) on a
// 64-bit picture, against libvips' rotate followed by its crop on the same 16-bit samples. The
// sides are checked to crop to the same size and to meet on the pictures' means over blocks of 16 x 16
// pixels (the source's noise averages out there, its ramps stay): 50 dB measured, where a turn the
// other way comes to 12 dB.

#include "bench/support/BenchPictures.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "imaging/filters/adjust/CFreeAngleRotate.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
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

/// Ours' straightened and cropped picture, for the check of the other side.
CDIBPtr& OursMade()
{
    static CDIBPtr made;
    return made;
}

// The pictures are compared on their means over blocks of kBlock x kBlock pixels: the noise of the
// source averages out, the ramps it lies on stay, so two turns of the same picture the same way meet
// closely, and a turn the other way or by another angle does not.
constexpr int kBlock = 16;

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
            OursMade() = made;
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
    std::vector<std::uint16_t> theirs;
    int theirWidth = 0, theirHeight = 0;
    for (auto _ : state) {
        VipsImage* rotated = nullptr;
        VipsImage* cropped = nullptr;
        vips_rotate(image, &rotated, kAngle, "interpolate", bicubic, nullptr);
        const int left = static_cast<int>(crop.left) + (rotated->Xsize - turned.cx) / 2;
        const int top = static_cast<int>(crop.top) + (rotated->Ysize - turned.cy) / 2;
        vips_crop(rotated, &cropped, left, top, crop.right - crop.left, crop.bottom - crop.top, nullptr);
        std::size_t length = 0;
        void* pixels = cropped ? vips_image_write_to_memory(cropped, &length) : nullptr;
        if (pixels && theirs.empty() && length == static_cast<std::size_t>(cropped->Xsize) * cropped->Ysize * 8) {
            theirWidth = cropped->Xsize;
            theirHeight = cropped->Ysize;
            const auto* samples = static_cast<const std::uint16_t*>(pixels);
            theirs = orquil::bench::BlockMeans<std::uint16_t>(theirWidth, theirHeight, kBlock, 4, [&](int y) {
                return samples + static_cast<std::size_t>(y) * theirWidth * 4;
            });
        }
        g_free(pixels);
        if (cropped)
            g_object_unref(cropped);
        g_object_unref(rotated);
    }
    g_object_unref(bicubic);
    g_object_unref(image);
    // Once: both sides turned and cropped to the same size, and the pictures' block means meet.
    using namespace orquil::bench;
    const CDIBPtr& ours = OursMade();
    std::string difference = ours.IsValid() ? CompareSizes("the cropped picture", ours->GetWidth(), ours->GetHeight(),
                                                           crop.right - crop.left, crop.bottom - crop.top)
                                            : std::string("the sides differ: ours made no cropped picture");
    if (difference.empty())
        difference = CompareSizes("libvips's cropped picture", theirWidth, theirHeight, crop.right - crop.left,
                                  crop.bottom - crop.top);
    if (difference.empty()) {
        const int height = ours->GetHeight();
        const std::vector<std::uint16_t> mine =
            BlockMeans<std::uint16_t>(ours->GetWidth(), height, kBlock, 4, [&](int y) {
                return reinterpret_cast<const std::uint16_t*>(ours->GetScanLine(height - 1 - y));
            });
        difference = ComparePictures("the cropped picture's block means",
                                     MeasurePixels(mine.data(), theirs.data(), mine.size()), 8000, 40);
    }
    SidesAgree(state, difference);
}

} // namespace

BENCHMARK(BM_GeometryStage_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GeometryStage_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("geometry-stage-straighten-crop-vs-vips", "BM_GeometryStage_Ours", "BM_GeometryStage_Vips", Wall);
