// The edge, tone and texture filters on a photo-like 24-bit picture, side by side with libvips and
// ImageMagick: a 5 x 5 convolution (vips_conv), Sobel edges (vips_sobel), the radial blur
// (convert -rotational-blur, on a PPM file), the lens blur at strength 0.5 (vips_conv with a disc
// of the diameter our kernel has on its working picture) and posterize and threshold (vips_maplut).
// Set ORQUIL_BENCH_FULL=1 for 6000 x 4000; the default is small so a once-through run stays quick.
// The ratio lines compare ours with the peer (below 1: ours is faster). Each pair is checked once
// before timing: the convolution, Sobel edges, posterize and threshold against libvips's pictures, the
// lens and radial blurs (which spread their kernels their own ways) by size and mean.

#include "bench/support/BenchPictures.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/PpmFiles.h"
#include "bench/support/QuietTool.h"
#include "imaging/CDIBFactory.h"
#include "imaging/filters/blur/CConvolve.h"
#include "imaging/filters/blur/CRadialBlur.h"
#include "imaging/filters/blur/CSobel.h"
#include "imaging/filters/blur/ToneFilters.h"
#include "imaging/filters/effects/CLensBlur.h"
#include "platform/lang/LanguageBundle.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cmath>
#include <string>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

using orquil::bench::MakePicture;
using orquil::bench::Picture;
using orquil::bench::PictureSize;
using orquil::bench::Render;
using orquil::bench::ToVips;

namespace fs = std::filesystem;

constexpr const char* kConvert = "/usr/bin/convert";
constexpr double kLensStrength = 0.5;
constexpr int kRadialAngle = 10;

const Picture& Source()
{
    static const Picture picture = [] {
        const SIZE size = PictureSize();
        return MakePicture(24, size, [&](int x, int y, int c) {
            const int v = c == 0   ? static_cast<int>(127 + 120 * std::sin(x * 0.013 + y * 0.004))
                          : c == 1 ? 255 * y / size.cy
                                   : (x * 7 + y * 3) % 256;
            return v << 8;
        });
    }();
    return picture;
}

template <class Make> void RunOurs(benchmark::State& state, Make make)
{
    const Picture& p = Source();
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(make(p.dib).IsValid());
    cpu.Report(state);
}

/// Checked once before ours is timed: its picture within the stated tolerance of libvips's, but a
/// border of that many pixels where each extends the picture its own way.
template <class Ours, class Vips>
bool SameAsVips(benchmark::State& state, const char* what, Ours ours, Vips vips, int border, int largest, double psnr)
{
    VipsImage* image = ToVips(Source());
    VipsImage* theirs = nullptr;
    vips(image, &theirs);
    g_object_unref(image);
    const orquil::bench::PixelDistance distance = orquil::bench::DistanceToVips(ours(Source().dib), theirs, border);
    if (distance.largest < 0)
        return orquil::bench::SidesAgree(state, std::string("the sides differ: no ") + what + " of the same size");
    return orquil::bench::SidesAgree(state, orquil::bench::ComparePictures(what, distance, largest, psnr));
}

/// The mean of a picture's colour samples.
double TextureMeanSample(const CDIBPtr& dib)
{
    const std::vector<std::uint8_t> rgb = orquil::bench::TopDownRgb(dib);
    double sum = 0;
    for (const std::uint8_t v : rgb)
        sum += v;
    return rgb.empty() ? 0.0 : sum / static_cast<double>(rgb.size());
}

template <class Make> void RunVips(benchmark::State& state, Make make)
{
    VipsImage* image = ToVips(Source());
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        VipsImage* out = nullptr;
        make(image, &out);
        Render(out);
    }
    cpu.Report(state);
    g_object_unref(image);
}

const std::int32_t kFiveByFive[25] = {1, 2, 3, 2, 1, 2, 4, 6, 4, 2, 3, 6, 9, 6, 3, 2, 4, 6, 4, 2, 1, 2, 3, 2, 1};

VipsImage* MatrixImage(int side, const std::int32_t* weights, double scale)
{
    VipsImage* matrix = vips_image_new_matrix(side, side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            *VIPS_MATRIX(matrix, x, y) = weights[y * side + x];
    vips_image_set_double(matrix, "scale", scale);
    return matrix;
}

// The side of our lens kernel on its working picture (quality 1: a diagonal of at most 600).
int LensSide()
{
    const Picture& p = Source();
    const double diagonal = std::min(600.0, std::hypot(p.width, p.height));
    int n = static_cast<int>(diagonal * 0.1 * kLensStrength);
    return n % 2 ? n : n + 1;
}

CDIBPtr ConvolveOurs(const CDIBPtr& dib)
{
    CConvolve filter;
    CConvolveParams params;
    params.weights = kFiveByFive;
    params.matrixSize = 5;
    CDIBPtr out;
    return filter.Apply(out, dib, params);
}

void ConvolveVips(VipsImage* in, VipsImage** out)
{
    VipsImage* matrix = MatrixImage(5, kFiveByFive, 81.0);
    vips_conv(in, out, matrix, "precision", VIPS_PRECISION_INTEGER, nullptr);
    g_object_unref(matrix);
}

void BM_Convolve_Ours(benchmark::State& state)
{
    // Each rounds the weighted sum its own way: two steps apart at most.
    if (!SameAsVips(state, "convolved picture", ConvolveOurs, ConvolveVips, 2, 2, 48.0))
        return;
    RunOurs(state, ConvolveOurs);
}

void BM_Convolve_Vips(benchmark::State& state)
{
    RunVips(state, ConvolveVips);
}

// Both take the same two 3 x 3 responses per channel; libvips adds them where ours keeps the larger,
// so the pictures lie the smaller response apart, which stays small on this smooth picture.
constexpr int kSobelLargest = 24;
constexpr double kSobelPsnr = 25.0;

CDIBPtr SobelOurs(const CDIBPtr& dib)
{
    CSobel filter;
    CSobelParams params;
    CDIBPtr out;
    return filter.Apply(out, dib, params);
}

void SobelVips(VipsImage* in, VipsImage** out)
{
    vips_sobel(in, out, nullptr);
}

void BM_Sobel_Ours(benchmark::State& state)
{
    if (!SameAsVips(state, "edge picture", SobelOurs, SobelVips, 1, kSobelLargest, kSobelPsnr))
        return;
    RunOurs(state, SobelOurs);
}

void BM_Sobel_Vips(benchmark::State& state)
{
    RunVips(state, SobelVips);
}

CDIBPtr PosterizeOurs(const CDIBPtr& dib)
{
    CPosterize filter;
    CPosterizeParams params;
    CDIBPtr out;
    return filter.Apply(out, dib, params);
}

CDIBPtr ThresholdOurs(const CDIBPtr& dib)
{
    CThreshold filter;
    CThresholdParams params;
    CDIBPtr out;
    return filter.Apply(out, dib, params);
}

void PosterizeVips(VipsImage* in, VipsImage** out);
void ThresholdVips(VipsImage* in, VipsImage** out);

void BM_Posterize_Ours(benchmark::State& state)
{
    if (!SameAsVips(state, "posterized picture", PosterizeOurs, PosterizeVips, 0, 0, 99.0))
        return;
    RunOurs(state, PosterizeOurs);
}

void BM_Threshold_Ours(benchmark::State& state)
{
    if (!SameAsVips(state, "thresholded picture", ThresholdOurs, ThresholdVips, 0, 0, 99.0))
        return;
    RunOurs(state, ThresholdOurs);
}

// A 256-entry table as vips' one-band look-up image.
VipsImage* LutImage(const BYTE table[256])
{
    return vips_image_new_from_memory_copy(table, 256, 256, 1, 1, VIPS_FORMAT_UCHAR);
}

void PosterizeVips(VipsImage* in, VipsImage** out)
{
    BYTE table[256];
    BuildPosterizeTable(5, table);
    VipsImage* lut = LutImage(table);
    vips_maplut(in, out, lut, nullptr);
    g_object_unref(lut);
}

void BM_Posterize_Vips(benchmark::State& state)
{
    RunVips(state, PosterizeVips);
}

// The same work: the channels' sum against the threshold (ours' floor of the mean above 128 is a sum
// of at least 387), written to the three channels of a colour picture as ours writes it. libvips has
// no integer mean that floors as ours does, so it sums in floats.
void ThresholdVips(VipsImage* in, VipsImage** out)
{
    VipsImage* ones = vips_image_new_matrixv(3, 1, 1.0, 1.0, 1.0);
    VipsImage* sum = nullptr;
    VipsImage* white = nullptr;
    if (vips_recomb(in, &sum, ones, nullptr) == 0 &&
        vips_relational_const1(sum, &white, VIPS_OPERATION_RELATIONAL_MOREEQ, 387.0, nullptr) == 0) {
        VipsImage* bands[3] = {white, white, white};
        vips_bandjoin(bands, out, 3, nullptr);
    }
    for (VipsImage* step : {white, sum, ones})
        if (step)
            g_object_unref(step);
}

void BM_Threshold_Vips(benchmark::State& state)
{
    RunVips(state, ThresholdVips);
}

// The aperture pictures come from the language bundle, as in the program.
bool LensBundleLoaded()
{
    static const bool loaded = orquil::lang::LoadBundle(fs::path(ORQUIL_LANG_DIR) / "1033" / "OrquilVantor7.rcc");
    return loaded;
}

CDIBPtr LensBlurOurs(const CDIBPtr& dib)
{
    CLensBlur filter;
    CLensBlurParams params;
    params.strength = kLensStrength;
    params.bokehType = 9;
    CDIBPtr out;
    return filter.Apply(out, dib, params);
}

/// The disc of our lens kernel's diameter as a libvips matrix, its weights summing to one.
VipsImage* LensDisc()
{
    const int side = LensSide();
    std::vector<std::int32_t> disc(static_cast<std::size_t>(side) * side);
    int set = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double dx = x - side / 2, dy = y - side / 2;
            disc[y * side + x] = dx * dx + dy * dy <= (side / 2.0) * (side / 2.0) ? 1 : 0;
            set += disc[y * side + x];
        }
    return MatrixImage(side, disc.data(), set);
}

void LensBlurVips(VipsImage* in, VipsImage** out)
{
    VipsImage* matrix = LensDisc();
    vips_conv(in, out, matrix, "precision", VIPS_PRECISION_INTEGER, nullptr);
    g_object_unref(matrix);
}

// Ours blurs a working copy of at most 600 pixels across and scales it back, its highlights amplified;
// libvips convolves the whole picture with a disc of the side ours uses on its working copy, so its
// blur is narrower and the pictures differ in detail. Both keep the picture's size and its mean.
constexpr double kLensMeanShare = 0.03;

std::string LensDifference()
{
    const CDIBPtr ours = LensBlurOurs(Source().dib);
    VipsImage* image = ToVips(Source());
    VipsImage* theirs = nullptr;
    LensBlurVips(image, &theirs);
    g_object_unref(image);
    std::string difference;
    double theirMean = 0;
    if (!ours.IsValid() || !theirs || vips_avg(theirs, &theirMean, nullptr))
        difference = "the sides differ: no lens-blurred picture from both";
    else
        difference = orquil::bench::CompareSizes("lens-blurred picture", ours->GetWidth(), ours->GetHeight(),
                                                 vips_image_get_width(theirs), vips_image_get_height(theirs));
    if (difference.empty())
        difference = orquil::bench::CompareMeans("lens-blurred picture's mean", TextureMeanSample(ours), theirMean,
                                                 kLensMeanShare);
    if (theirs)
        g_object_unref(theirs);
    return difference;
}

void BM_LensBlur_Ours(benchmark::State& state)
{
    if (!LensBundleLoaded()) {
        state.SkipWithError("no language bundle with the aperture pictures");
        return;
    }
    if (!orquil::bench::SidesAgree(state, LensDifference()))
        return;
    RunOurs(state, LensBlurOurs);
}

void BM_LensBlur_Vips(benchmark::State& state)
{
    VipsImage* matrix = LensDisc();
    RunVips(state, [&](VipsImage* in, VipsImage** out) {
        vips_conv(in, out, matrix, "precision", VIPS_PRECISION_INTEGER, nullptr);
    });
    g_object_unref(matrix);
}

CDIBPtr RadialBlurOurs(const CDIBPtr& dib)
{
    CRadialBlur filter;
    CRadialBlurParams params;
    params.angle = kRadialAngle;
    CDIBPtr out;
    return filter.Apply(out, dib, params);
}

void BM_RadialBlur_Ours(benchmark::State& state)
{
    RunOurs(state, RadialBlurOurs);
}

// Both average an arc of the same angle around the centre; convert spreads it either side of each
// pixel where ours' window leads it, so the pictures differ along the arcs but keep the same mean.
constexpr double kRadialMeanShare = 0.03;

/// Why ours' radial blur differs from the picture convert wrote; empty when they agree.
std::string RadialDifference(const fs::path& written)
{
    const CDIBPtr theirs = orquil::bench::ReadPpmDib(written);
    const CDIBPtr ours = RadialBlurOurs(Source().dib);
    if (!ours.IsValid() || !theirs.IsValid())
        return "the sides differ: no radially blurred picture from both";
    std::string difference = orquil::bench::CompareSizes("radially blurred picture", ours->GetWidth(),
                                                         ours->GetHeight(), theirs->GetWidth(), theirs->GetHeight());
    if (!difference.empty())
        return difference;
    return orquil::bench::CompareMeans("radially blurred picture's mean", TextureMeanSample(ours),
                                       TextureMeanSample(theirs), kRadialMeanShare);
}

void BM_RadialBlur_Convert(benchmark::State& state)
{
    const Picture& p = Source();
    const fs::path folder = fs::temp_directory_path() / "orquil-bench-texture";
    fs::create_directories(folder);
    const fs::path in = folder / "source.ppm", out = folder / "blurred.ppm";
    {
        std::ofstream file(in, std::ios::binary);
        file << "P6\n" << p.width << " " << p.height << "\n255\n";
        file.write(reinterpret_cast<const char*>(p.bytes.data()), static_cast<std::streamsize>(p.bytes.size()));
    }
    orquil::bench::QuietTool tool(
        {kConvert, in.string(), "-rotational-blur", std::to_string(kRadialAngle), out.string()});
    if (!fs::exists(kConvert)) {
        state.SkipWithError("no convert");
        return;
    }
    if (!tool.Run().succeeded) {
        state.SkipWithError("convert failed");
        return;
    }
    if (!orquil::bench::SidesAgree(state, RadialDifference(out)))
        return;
    for (auto _ : state)
        if (!tool.Run().succeeded) {
            state.SkipWithError("convert failed");
            break;
        }
    std::error_code error;
    fs::remove_all(folder, error);
}

} // namespace

BENCHMARK(BM_Convolve_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Convolve_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sobel_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sobel_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Posterize_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Posterize_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Threshold_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Threshold_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LensBlur_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LensBlur_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RadialBlur_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RadialBlur_Convert)->Unit(benchmark::kMillisecond)->UseRealTime();

// Targets: at most 1.0; the lens blur at most 2 (its highlight pass and scaling do more).
ORQUIL_BENCH_RATIO("convolve-5x5", "BM_Convolve_Ours", "BM_Convolve_Vips", Wall);
ORQUIL_BENCH_RATIO("sobel", "BM_Sobel_Ours", "BM_Sobel_Vips", Wall);
ORQUIL_BENCH_RATIO("posterize", "BM_Posterize_Ours", "BM_Posterize_Vips", Wall);
ORQUIL_BENCH_RATIO("threshold", "BM_Threshold_Ours", "BM_Threshold_Vips", Wall);
ORQUIL_BENCH_RATIO("lens-blur", "BM_LensBlur_Ours", "BM_LensBlur_Vips", Wall);
ORQUIL_BENCH_RATIO("radial-blur", "BM_RadialBlur_Ours", "BM_RadialBlur_Convert", Wall);
