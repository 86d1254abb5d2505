// Convolution kernels and artistic effects on a photo-like 24-bit picture, side by side with
// libvips and ImageMagick: the Gauss 5x5 kernel (vips_conv with the same mask), emboss (convert
// -emboss, both sides reading and writing the same PPM file), diffuse glow (vips_gaussblur and a
// screen composite), pixelate (vips_shrink to one pixel a cell, then vips_zoom back) and the vignette
// with an outside colour (vips_composite2 through a blurred ellipse mask). Set ORQUIL_BENCH_FULL=1
// for 6000 x 4000; the default is small so a once-through run stays quick. The ratio lines compare
// ours with the peer (below 1: ours is faster). Each pair is checked once before its timing: ours
// against libvips's picture within the tolerance stated beside it, or, for the emboss, both files of
// the source's size and far from the source.

#include "bench/BenchFolder.h"
#include "bench/support/BenchPictures.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/QuietTool.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/filters/adjust/CVignette.h"
#include "imaging/filters/blur/CDiffuseGlow.h"
#include "imaging/filters/blur/CEmboss.h"
#include "imaging/filters/blur/CPixelate.h"
#include "imaging/filters/blur/KernelConvolution.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using orquil::bench::MakePicture;
using orquil::bench::Picture;
using orquil::bench::PictureSize;
using orquil::bench::Render;
using orquil::bench::ToVips;

constexpr const char* kConvert = "/usr/bin/convert";

const Picture& Source()
{
    static const Picture picture = [] {
        const SIZE size = PictureSize();
        return MakePicture(24, size, [&](int x, int y, int c) {
            const int v = c == 0   ? static_cast<int>(128 + 110 * std::sin(x * 0.013 + y * 0.004))
                          : c == 1 ? 255 * y / size.cy
                                   : (x * 7 + y * 3) % 256;
            return v << 8;
        });
    }();
    return picture;
}

template <class Filter, class Params> CDIBPtr RunFilter(const CDIBPtr& input, Params params)
{
    Filter filter;
    CDIBPtr output;
    return filter.Apply(output, input, params);
}

/// Checked on a benchmark's first run: ours within the stated tolerance of libvips's picture.
bool CloseToVips(benchmark::State& state, const char* what, const orquil::bench::PixelDistance& distance, int largest,
                 double psnr)
{
    if (distance.largest < 0)
        return orquil::bench::SidesAgree(state, std::string("the sides differ: no ") + what + " of the same size");
    return orquil::bench::SidesAgree(state, orquil::bench::ComparePictures(what, distance, largest, psnr));
}

// The stated tolerances where the two do the same thing in other ways. The glow blurs with a tent
// where libvips blurs with a Gaussian of the same spread; the vignette's falloff is a smooth step
// where libvips's is a blurred ellipse. Either may part by a large step on a few pixels, so PSNR is
// the measure.
constexpr int kAnyStep = 255;
constexpr double kGlowPsnr = 30.0;
constexpr double kVignettePsnr = 38.0;

// libvips's side of each pair, for its timing and for the check.
VipsImage* GaussMask();
VipsImage* GlowVips(VipsImage* image, double sigma);
double GlowSigma(const Picture& p);
VipsImage* VignetteVips(const Picture& p, VipsImage* base);


// The Gauss 5x5 kernel through CConvolve.
void BM_Gauss5_Ours(benchmark::State& state)
{
    const Picture& p = Source();
    const ConvolutionKernel kernel = NamedKernel(23);
    if (!ConvolveWithKernel(p.dib, kernel)) {
        state.SkipWithError("the convolution failed");
        return;
    }
    {
        VipsImage* image = ToVips(p);
        VipsImage* mask = GaussMask();
        VipsImage* theirs = nullptr;
        vips_conv(image, &theirs, mask, "precision", VIPS_PRECISION_INTEGER, nullptr);
        g_object_unref(mask);
        g_object_unref(image);
        // The edges: each side extends the picture its own way under the 5 x 5 kernel.
        if (!CloseToVips(state, "convolved picture",
                         orquil::bench::DistanceToVips(ConvolveWithKernel(p.dib, kernel), theirs, 2), 2, 50.0))
            return;
    }
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(ConvolveWithKernel(p.dib, kernel).IsValid());
    cpu.Report(state);
}

VipsImage* GaussMask()
{
    const ConvolutionKernel kernel = NamedKernel(23);
    VipsImage* mask = vips_image_new_matrix(5, 5);
    int sum = 0;
    for (int i = 0; i < 25; ++i) {
        *VIPS_MATRIX(mask, i % 5, i / 5) = kernel.Coefficients[i];
        sum += kernel.Coefficients[i];
    }
    vips_image_set_double(mask, "scale", sum);
    return mask;
}

void BM_Gauss5_Vips(benchmark::State& state)
{
    VipsImage* image = ToVips(Source());
    VipsImage* mask = GaussMask();
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        VipsImage* out = nullptr;
        vips_conv(image, &out, mask, "precision", VIPS_PRECISION_INTEGER, nullptr);
        Render(out);
    }
    cpu.Report(state);
    g_object_unref(mask);
    g_object_unref(image);
}

// Pixelate at its default cell size: vips averages each cell by an integer shrink and spreads the
// means back by an integer zoom.
VipsImage* PixelateVips(VipsImage* image)
{
    const SIZE cell = GetPixelateCellSize(Source().width, Source().height, CPixelateParams{});
    VipsImage *shrunk = nullptr, *out = nullptr;
    vips_shrink(image, &shrunk, static_cast<double>(cell.cx), static_cast<double>(cell.cy), nullptr);
    if (shrunk) {
        vips_zoom(shrunk, &out, static_cast<int>(cell.cx), static_cast<int>(cell.cy), nullptr);
        g_object_unref(shrunk);
    }
    return out;
}

void BM_Pixelate_Ours(benchmark::State& state)
{
    const Picture& p = Source();
    if (!RunFilter<CPixelate>(p.dib, CPixelateParams{})) {
        state.SkipWithError("pixelate failed");
        return;
    }
    {
        // Ours lays its cells from the first row in memory, the bottom one; libvips from its first row.
        // libvips is handed the rows as they lie in memory for the check, and the cells both make
        // whole are compared. The two round a cell's mean their own ways: a step apart at most.
        const CDIBPtr ours = RunFilter<CPixelate>(p.dib, CPixelateParams{});
        VipsImage* image = vips_image_new_from_memory(p.dib->GetBits(), p.dib->GetImageSize(), p.width, p.height, 3,
                                                      VIPS_FORMAT_UCHAR);
        VipsImage* theirs = PixelateVips(image);
        g_object_unref(image);
        const SIZE cell = GetPixelateCellSize(p.width, p.height, CPixelateParams{});
        const int w = p.width / cell.cx * cell.cx, h = p.height / cell.cy * cell.cy;
        std::size_t length = 0;
        auto* rendered = theirs ? static_cast<std::uint8_t*>(vips_image_write_to_memory(theirs, &length)) : nullptr;
        orquil::bench::PixelDistance distance{-1, 0};
        if (rendered && ours.IsValid() && vips_image_get_width(theirs) >= w && vips_image_get_height(theirs) >= h) {
            std::vector<std::uint8_t> a, b;
            for (int y = 0; y < h; ++y) {
                const std::uint8_t* mine = ours->GetBits() + ours->GetStride() * std::size_t(y);
                const std::uint8_t* other = rendered + std::size_t(vips_image_get_width(theirs)) * 3 * y;
                a.insert(a.end(), mine, mine + std::size_t(w) * 3);
                b.insert(b.end(), other, other + std::size_t(w) * 3);
            }
            distance = orquil::bench::MeasurePixels(a.data(), b.data(), a.size());
        }
        g_free(rendered);
        if (theirs)
            g_object_unref(theirs);
        if (!CloseToVips(state, "pixelated picture", distance, 1, 45.0))
            return;
    }
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunFilter<CPixelate>(p.dib, CPixelateParams{}).IsValid());
    cpu.Report(state);
}

void BM_Pixelate_Vips(benchmark::State& state)
{
    VipsImage* image = ToVips(Source());
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        VipsImage* out = PixelateVips(image);
        if (!out) {
            state.SkipWithError(vips_error_buffer());
            break;
        }
        Render(out);
    }
    cpu.Report(state);
    g_object_unref(image);
}

// Both sides of the emboss read a binary PPM and write one, so ImageMagick's decode and encode
// are matched by ours.
fs::path PpmSource()
{
    static const fs::path path = [] {
        const Picture& p = Source();
        const fs::path file = orquil::bench::ScratchFolder("filters-effects") / "emboss.ppm";
        std::ofstream out(file, std::ios::binary);
        out << "P6\n" << p.width << ' ' << p.height << "\n255\n";
        out.write(reinterpret_cast<const char*>(p.bytes.data()), static_cast<std::streamsize>(p.bytes.size()));
        return file;
    }();
    return path;
}

// ImageMagick's emboss weighs its neighbours its own way and keeps the picture's colours (26-33 dB
// from the source measured), where ours leaves a grey relief (8 dB), so the pictures differ: each
// side must have written a picture of the source's size that it changed (under 40 dB from the
// source; a side that copied the picture through meets it exactly) before either is timed.
bool EmbossWritten(benchmark::State& state, const char* side, const fs::path& target)
{
    using namespace orquil::bench;
    const CDIBPtr written = ReadPpmDib(target);
    const std::string what = std::string("embossed picture ") + side + " wrote";
    std::string difference =
        CompareSizes(what, written.IsValid() ? written->GetWidth() : 0, written.IsValid() ? written->GetHeight() : 0,
                     Source().width, Source().height);
    if (difference.empty()) {
        const std::vector<std::uint8_t> mine = TopDownRgb(written);
        const PixelDistance fromSource = MeasurePixels(mine.data(), Source().bytes.data(), mine.size());
        if (fromSource.psnr >= 40)
            difference = "the sides differ: the " + what + " lies " + std::to_string(fromSource.psnr) +
                         " dB from the source, unembossed";
    }
    return SidesAgree(state, difference);
}

void BM_Emboss_Ours(benchmark::State& state)
{
    const fs::path source = PpmSource();
    const fs::path target = source.string() + ".ours.ppm";
    orquil::bench::WritePpmDib(RunFilter<CEmboss>(orquil::bench::ReadPpmDib(source), CEmbossParams{}), target);
    if (!EmbossWritten(state, "ours", target))
        return;
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        orquil::bench::WritePpmDib(RunFilter<CEmboss>(orquil::bench::ReadPpmDib(source), CEmbossParams{}), target);
    cpu.Report(state);
    fs::remove(target);
}

void BM_Emboss_Convert(benchmark::State& state)
{
    const fs::path source = PpmSource();
    const fs::path target = source.string() + ".convert.ppm";
    if (!fs::exists(kConvert)) {
        state.SkipWithError("/usr/bin/convert is missing");
        return;
    }
    orquil::bench::QuietTool tool({kConvert, source.string(), "-emboss", "1", target.string()});
    if (!tool.Run().succeeded || !EmbossWritten(state, "convert's", target))
        return;
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        if (!tool.Run().succeeded) {
            state.SkipWithError("convert failed");
            break;
        }
    cpu.Report(state);
    fs::remove(target);
}

void BM_DiffuseGlow_Ours(benchmark::State& state)
{
    const Picture& p = Source();
    {
        VipsImage* image = ToVips(p);
        VipsImage* theirs = GlowVips(image, GlowSigma(p));
        g_object_unref(image);
        if (!CloseToVips(state, "glowing picture",
                         orquil::bench::DistanceToVips(RunFilter<CDiffuseGlow>(p.dib, CDiffuseGlowParams{}), theirs, 0),
                         kAnyStep, kGlowPsnr))
            return;
    }
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunFilter<CDiffuseGlow>(p.dib, CDiffuseGlowParams{}).IsValid());
    cpu.Report(state);
}

VipsImage* GlowVips(VipsImage* image, double sigma)
{
    VipsImage* blurred = nullptr;
    VipsImage* out = nullptr;
    vips_gaussblur(image, &blurred, sigma, nullptr);
    vips_composite2(image, blurred, &out, VIPS_BLEND_MODE_SCREEN, nullptr);
    g_object_unref(blurred);
    return out;
}

// Our radius 15 % of a fifth of the shorter side as a tent; its spread as a Gaussian sigma.
double GlowSigma(const Picture& p)
{
    const double radius = std::min(240.0, std::max(1.0, 0.15 * std::min(p.width, p.height) * 0.2));
    return std::sqrt(0.75 * radius * 0.75 * radius + 1.0) / std::sqrt(6.0);
}

void BM_DiffuseGlow_Vips(benchmark::State& state)
{
    const Picture& p = Source();
    VipsImage* image = ToVips(p);
    const double sigma = GlowSigma(p);
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        Render(GlowVips(image, sigma));
    cpu.Report(state);
    g_object_unref(image);
}

void BM_Vignette_Ours(benchmark::State& state)
{
    const Picture& p = Source();
    CVignetteParams params;
    params.Clear = 600;
    params.Color = 0x00203040;
    {
        VipsImage* image = ToVips(p);
        VipsImage* base = nullptr;
        vips_copy(image, &base, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
        VipsImage* theirs = VignetteVips(p, base);
        g_object_unref(base);
        g_object_unref(image);
        CVignette filter;
        CDIBPtr output;
        if (!CloseToVips(state, "vignetted picture",
                         orquil::bench::DistanceToVips(filter.Apply(output, p.dib, params), theirs, 0), kAnyStep,
                         kVignettePsnr))
            return;
    }
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        // A new filter each time: the mask is built in every run, as the reference builds its own.
        CVignette filter;
        CDIBPtr output;
        benchmark::DoNotOptimize(filter.Apply(output, p.dib, params).IsValid());
    }
    cpu.Report(state);
}

/// libvips's vignette: the ellipse mask, blurred over the band, placed at the centre as the alpha
/// of the outside colour over the picture; null when it failed.
VipsImage* VignetteVips(const Picture& p, VipsImage* base)
{
    const double d = std::sqrt(double(p.width) * p.width + double(p.height) * p.height);
    const int diameter = static_cast<int>(0.6 * d + 0.5), band = static_cast<int>(0.2 * d * 0.5);
    const int side = diameter + 2 * band;
    VipsImage *xy = nullptr, *dx = nullptr, *dist = nullptr, *inside = nullptr, *blurred = nullptr;
    VipsImage *placed = nullptr, *alpha = nullptr, *colour = nullptr, *overlay = nullptr, *out = nullptr;
    VipsImage* squares = nullptr;
    vips_xyz(&xy, side, side, nullptr);
    vips_linear1(xy, &dx, 1.0, -side / 2.0, nullptr);
    vips_multiply(dx, dx, &squares, nullptr);
    vips_bandmean(squares, &dist, nullptr); // (x^2 + y^2) / 2
    g_object_unref(squares);
    const double radius = diameter / 2.0;
    vips_relational_const1(dist, &inside, VIPS_OPERATION_RELATIONAL_LESS, radius * radius / 2.0, nullptr);
    vips_gaussblur(inside, &blurred, band / 2.45, nullptr);
    vips_embed(blurred, &placed, p.width / 2 - side / 2, p.height / 2 - side / 2, p.width, p.height, nullptr);
    vips_invert(placed, &alpha, nullptr);
    const double rgb[3] = {0x40, 0x30, 0x20};
    vips_black(&colour, p.width, p.height, "bands", 3, nullptr);
    VipsImage* tinted = nullptr;
    vips_linear(colour, &tinted, const_cast<double*>(rgb), const_cast<double*>(rgb), 3, nullptr);
    VipsImage* tintedBytes = nullptr;
    vips_cast(tinted, &tintedBytes, VIPS_FORMAT_UCHAR, nullptr);
    VipsImage* joined = nullptr;
    vips_bandjoin2(tintedBytes, alpha, &joined, nullptr);
    if (joined)
        vips_copy(joined, &overlay, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
    vips_composite2(base, overlay, &out, VIPS_BLEND_MODE_OVER, nullptr);
    if (joined)
        g_object_unref(joined);
    for (VipsImage* step : {xy, dx, dist, inside, blurred, placed, alpha, colour, tinted, tintedBytes, overlay})
        if (step)
            g_object_unref(step);
    return out;
}

void BM_Vignette_Vips(benchmark::State& state)
{
    const Picture& p = Source();
    VipsImage* image = ToVips(p);
    VipsImage* base = nullptr;
    vips_copy(image, &base, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        VipsImage* out = VignetteVips(p, base);
        if (!out) {
            state.SkipWithError(vips_error_buffer());
            break;
        }
        Render(out);
    }
    cpu.Report(state);
    g_object_unref(base);
    g_object_unref(image);
}

} // namespace

BENCHMARK(BM_Gauss5_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Gauss5_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Emboss_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Emboss_Convert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiffuseGlow_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DiffuseGlow_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pixelate_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pixelate_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vignette_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vignette_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("convolve-gauss5-24", "BM_Gauss5_Ours", "BM_Gauss5_Vips", Wall);
ORQUIL_BENCH_RATIO("emboss-24", "BM_Emboss_Ours", "BM_Emboss_Convert", Wall);
ORQUIL_BENCH_RATIO("diffuse-glow-24", "BM_DiffuseGlow_Ours", "BM_DiffuseGlow_Vips", Wall);
ORQUIL_BENCH_RATIO("pixelate-24", "BM_Pixelate_Ours", "BM_Pixelate_Vips", Wall);
ORQUIL_BENCH_RATIO("vignette-colour-24", "BM_Vignette_Ours", "BM_Vignette_Vips", Wall);
