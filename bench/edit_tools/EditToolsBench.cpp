// The airbrush effect worker's blur of a whole picture (the image a blur brush paints with) beside
// vips_gaussblur at about the same spread, and the colour-targeting mask of a picture (a colour
// conversion, band and exposure lookups per pixel) beside vips_colourspace to HSV and vips_maplut.

#include "bench/support/BenchPictures.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/VipsRender.h"
#include "edit/drawing/AirbrushEffectWorker.h"
#include "edit/drawing/ColorTargeting.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <vips/vips.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace {

using orquil::bench::Render;

struct Ground {
    int width = 0, height = 0;
    CDIBPtr image;
};

Ground& TheGround()
{
    static Ground ground = [] {
        VIPS_INIT("bench_edit_tools");
        CDIBFactory::CreateInstance();
        Ground g;
        g.width = orquil::bench::FullSize() ? 4000 : 500;
        g.height = orquil::bench::FullSize() ? 3000 : 375;
        g.image = CDIBFactory::Acquire()->GetDIB(g.width, g.height, 24);
        BYTE* bits = g.image->GetBits();
        for (std::size_t i = 0; i < g.image->GetImageSize(); ++i)
            bits[i] = static_cast<BYTE>((i * 7) ^ (i >> 9));
        return g;
    }();
    return ground;
}

/// The size of a picture one side made, kept for the check after the other side's run.
struct MadeSize {
    long long width = 0, height = 0;
};
MadeSize SizeOf(const CDIBPtr& dib)
{
    return dib.IsValid() ? MadeSize{dib->GetWidth(), dib->GetHeight()} : MadeSize{};
}
MadeSize SizeOf(VipsImage* image)
{
    return image ? MadeSize{vips_image_get_width(image), vips_image_get_height(image)} : MadeSize{};
}
CDIBPtr& OursBlurred()
{
    static CDIBPtr blurred;
    return blurred;
}

/// How a blurred picture's 8-bit samples lie: their spread about the mean, and their means over blocks
/// of 16 x 16 pixels, rows in memory order (the source's noise averages out there, its ramps stay).
struct Smoothing {
    double spread = 0;
    std::vector<std::uint8_t> blockMeans;
};

constexpr int kMeanBlock = 16;

Smoothing SmoothingOf(const BYTE* bits, int width, int height, std::size_t stride)
{
    Smoothing made;
    double sum = 0, squares = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x) {
            const double v = bits[stride * static_cast<std::size_t>(y) + static_cast<std::size_t>(x)];
            sum += v;
            squares += v * v;
        }
    const double count = 3.0 * width * height;
    made.spread = count > 0 ? std::sqrt(std::max(0.0, squares / count - (sum / count) * (sum / count))) : 0;
    made.blockMeans = orquil::bench::BlockMeans<std::uint8_t>(
        width, height, kMeanBlock, 3, [&](int y) { return bits + stride * static_cast<std::size_t>(y); });
    return made;
}

/// Both sides smoothed the same picture alike: each took its samples' spread below 85 % of the
/// source's (a side that left it alone keeps it all), the two spreads lie within half of each other
/// (the kernels differ: 13-18 % apart measured), and their block means meet within 40 dB (49-59
/// measured; a side that blurred another picture does not).
std::string CompareSmoothing(const Smoothing& ours, const Smoothing& theirs, double sourceSpread)
{
    using namespace orquil::bench;
    for (const auto& [side, made] : {std::pair<const char*, const Smoothing*>{"ours", &ours}, {"libvips's", &theirs}})
        if (made->spread > sourceSpread * 0.85)
            return "the sides differ: " + std::string(side) + " blurred picture keeps a spread of " +
                   std::to_string(made->spread) + " of the source's " + std::to_string(sourceSpread);
    if (std::max(ours.spread, theirs.spread) > 1.5 * std::min(ours.spread, theirs.spread))
        return "the sides differ: the blurred pictures' spreads " + std::to_string(ours.spread) + " against " +
               std::to_string(theirs.spread);
    if (ours.blockMeans.size() != theirs.blockMeans.size() || ours.blockMeans.empty())
        return "the sides differ: the blurred pictures' blocks do not match";
    return ComparePictures("the blurred picture's block means",
                           MeasurePixels(ours.blockMeans.data(), theirs.blockMeans.data(), ours.blockMeans.size()), 16,
                           40);
}
MadeSize& OursMask()
{
    static MadeSize size;
    return size;
}

// Rows of the pixel buffer are padded to 4 bytes; the sizes here need no padding.
VipsImage* Wrap(const CDIBPtr& dib, int bands)
{
    return vips_image_new_from_memory(dib->GetBits(), dib->GetImageSize(), dib->GetWidth(), dib->GetHeight(), bands,
                                      VIPS_FORMAT_UCHAR);
}

constexpr int kBlurAmount = 50; // half a percent of the diagonal

void EffectWorkerBlur(benchmark::State& state)
{
    Ground& ground = TheGround();
    AirbrushEffectSettings settings;
    settings.BrushEffect = 5;
    settings.EffectAmount = kBlurAmount;
    AirbrushEffectWorker worker;
    for (auto _ : state) {
        worker.Stop(); // a fresh computation each time
        const CDIBPtr blurred = worker.GetResult(ground.image, CDIBPtr(), RECT{}, settings, POINT{}, POINT{}, false);
        benchmark::DoNotOptimize(blurred.IsValid());
        OursBlurred() = blurred;
    }
}

void VipsGaussBlur(benchmark::State& state)
{
    Ground& ground = TheGround();
    float radius = 0;
    AirbrushEffectWorker::BlurMargin(ground.width, ground.height, kBlurAmount, &radius);
    MadeSize theirs;
    Smoothing theirSmoothing;
    for (auto _ : state) {
        VipsImage* in = Wrap(ground.image, 3);
        VipsImage* out = nullptr;
        theirs = MadeSize{};
        if (vips_gaussblur(in, &out, std::max(0.5, radius / 3.0), "precision", VIPS_PRECISION_INTEGER, nullptr) == 0) {
            theirs = SizeOf(out);
            if (theirSmoothing.blockMeans.empty()) {
                std::size_t length = 0;
                void* pixels = vips_image_write_to_memory(out, &length);
                if (pixels && length == static_cast<std::size_t>(theirs.width) * theirs.height * 3)
                    theirSmoothing =
                        SmoothingOf(static_cast<const BYTE*>(pixels), static_cast<int>(theirs.width),
                                    static_cast<int>(theirs.height), static_cast<std::size_t>(theirs.width) * 3);
                g_free(pixels);
            }
            Render(out);
        }
        g_object_unref(in);
    }
    state.counters["radius"] = radius;
    // Once: both sides blurred the whole picture. The worker's kernel is not libvips's Gaussian, so
    // on this noisy ground the pixels differ by design: both must smooth it and meet on the
    // picture's block means.
    using namespace orquil::bench;
    const CDIBPtr& ours = OursBlurred();
    const MadeSize mine = SizeOf(ours);
    std::string difference = CompareSizes("the blurred picture", mine.width, mine.height, theirs.width, theirs.height);
    if (difference.empty() && ours->GetBitCount() != 24)
        difference = "the sides differ: our blurred picture is not of 24 bits";
    if (difference.empty()) {
        const auto stride = [](const CDIBPtr& dib) {
            return (static_cast<std::size_t>(dib->GetWidth()) * 3 + 3) & ~std::size_t(3);
        };
        const Smoothing source =
            SmoothingOf(ground.image->GetBits(), ground.width, ground.height, stride(ground.image));
        difference = CompareSmoothing(SmoothingOf(ours->GetBits(), ours->GetWidth(), ours->GetHeight(), stride(ours)),
                                      theirSmoothing, source.spread);
    }
    SidesAgree(state, difference);
}

void TargetingMask(benchmark::State& state)
{
    Ground& ground = TheGround();
    const TargetingTable exposure = BuildExposureWeights({255, 200, 255, 180, 255});
    const TargetingTable colour = BuildColorWeights({255, 100, 255, 255, 40, 255, 255, 255});
    const std::atomic<int> run{1};
    for (auto _ : state) {
        const CDIBPtr mask = CreateColorTargetingMask(ground.image, exposure, &colour, 0, run);
        benchmark::DoNotOptimize(mask.IsValid());
        OursMask() = SizeOf(mask);
    }
    state.counters["megapixels"] = ground.width * static_cast<double>(ground.height) / 1e6;
}

void VipsHsvMapLut(benchmark::State& state)
{
    Ground& ground = TheGround();
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = static_cast<unsigned char>(255 - i);
    MadeSize theirs;
    for (auto _ : state) {
        VipsImage* in = Wrap(ground.image, 3);
        theirs = MadeSize{};
        VipsImage* srgb = nullptr;
        VipsImage* hsv = nullptr;
        VipsImage* hue = nullptr;
        VipsImage* out = nullptr;
        VipsImage* lut = vips_image_new_from_memory(table.data(), table.size(), 256, 1, 1, VIPS_FORMAT_UCHAR);
        if (vips_copy(in, &srgb, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr) == 0 &&
            vips_colourspace(srgb, &hsv, VIPS_INTERPRETATION_HSV, nullptr) == 0 &&
            vips_extract_band(hsv, &hue, 0, nullptr) == 0 && vips_maplut(hue, &out, lut, nullptr) == 0) {
            std::size_t bytes = 0;
            void* pixels = vips_image_write_to_memory(out, &bytes);
            benchmark::DoNotOptimize(pixels);
            if (pixels)
                theirs = SizeOf(out);
            g_free(pixels);
        }
        for (VipsImage* image : {out, hue, hsv, srgb, lut, in})
            if (image)
                g_object_unref(image);
    }
    state.counters["megapixels"] = ground.width * static_cast<double>(ground.height) / 1e6;
    // Once: both sides made one value per pixel of the picture. Our mask weighs colour bands and
    // exposure where libvips only maps the hue, so only the size is held.
    orquil::bench::SidesAgree(state, orquil::bench::CompareSizes("the mask", OursMask().width, OursMask().height,
                                                                 theirs.width, theirs.height));
}

} // namespace

BENCHMARK(EffectWorkerBlur)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VipsGaussBlur)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(TargetingMask)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VipsHsvMapLut)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("effect_blur_vs_vips_gaussblur", "EffectWorkerBlur", "VipsGaussBlur", Wall);
ORQUIL_BENCH_RATIO("targeting_mask_vs_vips_hsv_maplut", "TargetingMask", "VipsHsvMapLut", Wall);
