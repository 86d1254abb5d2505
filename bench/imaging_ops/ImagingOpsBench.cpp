// Blurs, the 3 x 3 sharpen and the per-channel difference of a 24-bit photo-like image, side by side
// with libvips at matching settings. Set ORQUIL_BENCH_FULL=1 for 6000 x 4000; the default is small
// so a once-through run stays quick. After the table one line "ratio NAME VALUE" per pair: our time
// over libvips's (below 1 is faster).

#include "bench/support/BenchRatios.h"
#include "imaging/BlurKernels.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ImageDifference.h"
#include "imaging/ToneOperations.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace {

constexpr int kBlurRadius = 10;
constexpr int kSharpenLevel = 60;

SIZE SourceSize()
{
    return orquil::bench::FullSize() ? SIZE{6000, 4000} : SIZE{640, 480};
}

CDIBPtr MakePhoto(unsigned seed)
{
    CDIBFactory::CreateInstance();
    const SIZE size = SourceSize();
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(size.cx, size.cy, 24);
    std::mt19937 random(seed);
    for (int y = 0; y < size.cy; ++y) {
        BYTE* row = dib->GetScanLine(y);
        for (int x = 0; x < size.cx; ++x) {
            const double wave = std::sin(x * 0.01) * std::cos(y * 0.013);
            row[3 * x] = static_cast<BYTE>(128 + 100 * wave + (random() & 15));
            row[3 * x + 1] = static_cast<BYTE>((x / 7 ^ y / 5) & 0xFF);
            row[3 * x + 2] = static_cast<BYTE>(255 * y / size.cy);
        }
    }
    return dib;
}

const CDIBPtr& Photo()
{
    static const CDIBPtr photo = MakePhoto(1);
    return photo;
}

const CDIBPtr& SecondPhoto()
{
    static const CDIBPtr photo = MakePhoto(2);
    return photo;
}

template <typename Body> void Measure(benchmark::State& state, Body&& body)
{
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state)
        body();
    cpu.Report(state);
}

// The photo's pixels as a libvips image (rows are unpadded at these widths).
VipsImage* VipsPhoto(const CDIBPtr& dib)
{
    static const bool ready = [] {
        VIPS_INIT("bench_imaging_ops");
        vips_cache_set_max(0);
        return true;
    }();
    (void)ready;
    return vips_image_new_from_memory(dib->GetBits(), dib->GetImageSize(), dib->GetWidth(), dib->GetHeight(), 3,
                                      VIPS_FORMAT_UCHAR);
}

// Renders to memory so that libvips really does the work, as ours does.
void Render(VipsImage* image)
{
    std::size_t length = 0;
    void* out = vips_image_write_to_memory(image, &length);
    benchmark::DoNotOptimize(out);
    g_free(out);
}

// Standard deviation of the weighted average's squared triangular weights.
double WeightedBlurSigma(int radius)
{
    double sum = 0, moment = 0;
    for (int j = -radius; j <= radius; ++j) {
        const double w = static_cast<double>(radius + 1 - std::abs(j)) * (radius + 1 - std::abs(j));
        sum += w;
        moment += w * j * j;
    }
    return std::sqrt(moment / sum);
}

void BM_GaussianBlur_Ours(benchmark::State& state)
{
    const CDIBPtr& photo = Photo();
    CDIBPtr out = CDIBFactory::Acquire()->GetDIB(photo->GetWidth(), photo->GetHeight(), 24);
    Measure(state, [&] {
        benchmark::DoNotOptimize(
            GaussianBlurBits8(photo->GetHeader(), photo->GetBits(), out->GetBits(), kBlurRadius, nullptr, nullptr));
    });
}

void BM_GaussianBlur_Vips(benchmark::State& state)
{
    VipsImage* image = VipsPhoto(Photo());
    // Our kernel ends where it falls below 1/255 of its peak, at the radius.
    const double sigma = kBlurRadius / std::sqrt(2 * std::log(255.0));
    Measure(state, [&] {
        VipsImage* blurred = nullptr;
        vips_gaussblur(image, &blurred, sigma, "min_ampl", 1.0 / 255, nullptr);
        Render(blurred);
        g_object_unref(blurred);
    });
    g_object_unref(image);
}

void BM_WeightedBlur_Ours(benchmark::State& state)
{
    const CDIBPtr& photo = Photo();
    CDIBPtr out = CDIBFactory::Acquire()->GetDIB(photo->GetWidth(), photo->GetHeight(), 24);
    Measure(state, [&] {
        benchmark::DoNotOptimize(
            BlurBits8(photo->GetHeader(), photo->GetBits(), out->GetBits(), kBlurRadius, nullptr, nullptr, 0, 1));
    });
}

void BM_WeightedBlur_Vips(benchmark::State& state)
{
    VipsImage* image = VipsPhoto(Photo());
    const double sigma = WeightedBlurSigma(kBlurRadius);
    Measure(state, [&] {
        VipsImage* blurred = nullptr;
        vips_gaussblur(image, &blurred, sigma, nullptr);
        Render(blurred);
        g_object_unref(blurred);
    });
    g_object_unref(image);
}

void BM_Sharpen_Ours(benchmark::State& state)
{
    const CDIBPtr& photo = Photo();
    Measure(state, [&] {
        CDIBPtr out = SharpenDIB(photo, kSharpenLevel, nullptr, nullptr);
        benchmark::DoNotOptimize(out.IsValid());
    });
}

void BM_Sharpen_Vips(benchmark::State& state)
{
    VipsImage* image = VipsPhoto(Photo());
    // The same mask as the sharpen kernel at this level: centre W, edges -2, corners -1, divided by W - 12.
    const int centre = static_cast<int>((140 - kSharpenLevel) * 0.5);
    const double values[9] = {-1, -2, -1, -2, static_cast<double>(centre), -2, -1, -2, -1};
    VipsImage* mask = vips_image_new_matrix_from_array(3, 3, values, 9);
    vips_image_set_double(mask, "scale", centre - 12);
    Measure(state, [&] {
        VipsImage* sharpened = nullptr;
        vips_conv(image, &sharpened, mask, "precision", VIPS_PRECISION_INTEGER, nullptr);
        Render(sharpened);
        g_object_unref(sharpened);
    });
    g_object_unref(mask);
    g_object_unref(image);
}

void BM_Difference_Ours(benchmark::State& state)
{
    const CDIBPtr& first = Photo();
    const CDIBPtr& second = SecondPhoto();
    Measure(state, [&] {
        CDIBPtr out = DifferenceDIB(first, second, 12, 3, nullptr, nullptr);
        benchmark::DoNotOptimize(out.IsValid());
    });
}

void BM_Difference_Vips(benchmark::State& state)
{
    VipsImage* first = VipsPhoto(Photo());
    VipsImage* second = VipsPhoto(SecondPhoto());
    Measure(state, [&] {
        VipsImage *difference = nullptr, *magnitude = nullptr, *gained = nullptr, *bytes = nullptr;
        vips_subtract(first, second, &difference, nullptr);
        vips_abs(difference, &magnitude, nullptr);
        vips_linear1(magnitude, &gained, 12.0, 0.0, nullptr);
        vips_cast(gained, &bytes, VIPS_FORMAT_UCHAR, nullptr);
        Render(bytes);
        g_object_unref(bytes);
        g_object_unref(gained);
        g_object_unref(magnitude);
        g_object_unref(difference);
    });
    g_object_unref(second);
    g_object_unref(first);
}

} // namespace

BENCHMARK(BM_GaussianBlur_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GaussianBlur_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WeightedBlur_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WeightedBlur_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sharpen_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sharpen_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Difference_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Difference_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("gaussian_blur", "BM_GaussianBlur_Ours", "BM_GaussianBlur_Vips", Wall);
ORQUIL_BENCH_RATIO("weighted_blur", "BM_WeightedBlur_Ours", "BM_WeightedBlur_Vips", Wall);
ORQUIL_BENCH_RATIO("sharpen", "BM_Sharpen_Ours", "BM_Sharpen_Vips", Wall);
ORQUIL_BENCH_RATIO("difference", "BM_Difference_Ours", "BM_Difference_Vips", Wall);
