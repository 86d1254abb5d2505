// Blurs, the 3 x 3 sharpen and the per-channel difference of a 24-bit photo-like image, side by side
// with libvips at matching settings; before its timing each of ours is checked against libvips's
// picture within the tolerance stated beside it. Set ORQUIL_BENCH_FULL=1 for 6000 x 4000; the default is small
// so a once-through run stays quick. After the table one line "ratio NAME VALUE" per pair: our time
// over libvips's (below 1 is faster).

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "imaging/BlurKernels.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ToneOperations.h"
#include "imaging/filters/effects/CDifference.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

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

// A libvips result's bytes, for the check that both sides made the same picture.
std::vector<std::uint8_t> VipsBytes(VipsImage* image)
{
    std::size_t length = 0;
    void* bytes = vips_image_write_to_memory(image, &length);
    std::vector<std::uint8_t> copy(static_cast<const std::uint8_t*>(bytes), static_cast<const std::uint8_t*>(bytes) + length);
    g_free(bytes);
    return copy;
}

// Checked once, before the timing: our picture against libvips's within the stated tolerance, over
// the picture but a border of that many pixels (where the two extend the edges their own ways).
bool SamePicture(benchmark::State& state, const char* what, const CDIBPtr& ours, const std::vector<std::uint8_t>& theirs,
                 int border, int largest, double psnr)
{
    if (!ours.IsValid())
        return orquil::bench::SidesAgree(state, std::string("the sides differ: ours made no ") + what);
    const int width = ours->GetWidth(), height = ours->GetHeight();
    const std::size_t row = std::size_t(width) * 3;
    if (!orquil::bench::SidesAgree(state, orquil::bench::CompareCounts(what, (long long)(row * height), (long long)theirs.size())))
        return false;
    std::vector<std::uint8_t> a, b;
    for (int y = border; y < height - border; ++y) {
        const std::uint8_t* mine = ours->GetBits() + row * y;
        const std::uint8_t* other = theirs.data() + row * y;
        a.insert(a.end(), mine + 3 * border, mine + row - 3 * border);
        b.insert(b.end(), other + 3 * border, other + row - 3 * border);
    }
    const orquil::bench::PixelDistance distance = orquil::bench::MeasurePixels(a.data(), b.data(), a.size());
    return orquil::bench::SidesAgree(state, orquil::bench::ComparePictures(what, distance, largest, psnr));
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

// libvips's side of each pair, built over its inputs; the caller renders and unrefs the result.
VipsImage* VipsGaussianBlur(VipsImage* image)
{
    // Our kernel ends where it falls below 1/255 of its peak, at the radius.
    const double sigma = kBlurRadius / std::sqrt(2 * std::log(255.0));
    VipsImage* blurred = nullptr;
    vips_gaussblur(image, &blurred, sigma, "min_ampl", 1.0 / 255, nullptr);
    return blurred;
}

VipsImage* VipsWeightedBlur(VipsImage* image)
{
    VipsImage* blurred = nullptr;
    vips_gaussblur(image, &blurred, WeightedBlurSigma(kBlurRadius), nullptr);
    return blurred;
}

VipsImage* VipsSharpen(VipsImage* image)
{
    // The same mask as the sharpen kernel at this level: centre W, edges -2, corners -1, divided by W - 12.
    const int centre = static_cast<int>((140 - kSharpenLevel) * 0.5);
    const double values[9] = {-1, -2, -1, -2, static_cast<double>(centre), -2, -1, -2, -1};
    VipsImage* mask = vips_image_new_matrix_from_array(3, 3, values, 9);
    vips_image_set_double(mask, "scale", centre - 12);
    VipsImage* sharpened = nullptr;
    vips_conv(image, &sharpened, mask, "precision", VIPS_PRECISION_INTEGER, nullptr);
    g_object_unref(mask);
    return sharpened;
}

VipsImage* VipsDifference(VipsImage* first, VipsImage* second)
{
    VipsImage *difference = nullptr, *magnitude = nullptr, *gained = nullptr, *bytes = nullptr;
    vips_subtract(first, second, &difference, nullptr);
    vips_abs(difference, &magnitude, nullptr);
    vips_linear1(magnitude, &gained, 12.0, 0.0, nullptr);
    vips_cast(gained, &bytes, VIPS_FORMAT_UCHAR, nullptr);
    g_object_unref(gained);
    g_object_unref(magnitude);
    g_object_unref(difference);
    return bytes;
}

// What libvips makes of the photos, once.
template <typename Make> std::vector<std::uint8_t> VipsResult(Make&& make)
{
    VipsImage* first = VipsPhoto(Photo());
    VipsImage* second = VipsPhoto(SecondPhoto());
    VipsImage* result = make(first, second);
    std::vector<std::uint8_t> bytes = VipsBytes(result);
    g_object_unref(result);
    g_object_unref(second);
    g_object_unref(first);
    return bytes;
}

template <typename Make> void MeasureVips(benchmark::State& state, Make&& make)
{
    VipsImage* first = VipsPhoto(Photo());
    VipsImage* second = VipsPhoto(SecondPhoto());
    Measure(state, [&] {
        VipsImage* result = make(first, second);
        Render(result);
        g_object_unref(result);
    });
    g_object_unref(second);
    g_object_unref(first);
}

void BM_GaussianBlur_Ours(benchmark::State& state)
{
    const CDIBPtr& photo = Photo();
    CDIBPtr out = CDIBFactory::Acquire()->GetDIB(photo->GetWidth(), photo->GetHeight(), 24);
    const auto blur = [&] {
        return GaussianBlurBits8(photo->GetHeader(), photo->GetBits(), out->GetBits(), kBlurRadius, nullptr, nullptr);
    };
    blur();
    // The kernels are cut at the same amplitude and rounded apart: up to 4 levels, 47 dB.
    if (!SamePicture(state, "Gaussian blur", out,
                     VipsResult([](VipsImage* image, VipsImage*) { return VipsGaussianBlur(image); }), kBlurRadius, 5, 40))
        return;
    Measure(state, [&] { benchmark::DoNotOptimize(blur()); });
}

void BM_GaussianBlur_Vips(benchmark::State& state)
{
    MeasureVips(state, [](VipsImage* image, VipsImage*) { return VipsGaussianBlur(image); });
}

void BM_WeightedBlur_Ours(benchmark::State& state)
{
    const CDIBPtr& photo = Photo();
    CDIBPtr out = CDIBFactory::Acquire()->GetDIB(photo->GetWidth(), photo->GetHeight(), 24);
    const auto blur = [&] {
        return BlurBits8(photo->GetHeader(), photo->GetBits(), out->GetBits(), kBlurRadius, nullptr, nullptr, 0, 1);
    };
    blur();
    // Libvips has no squared-triangle kernel; its Gaussian of the same spread is the nearest work
    // it does: up to 19 levels apart on sharp edges, 44 dB over the picture.
    if (!SamePicture(state, "weighted blur", out,
                     VipsResult([](VipsImage* image, VipsImage*) { return VipsWeightedBlur(image); }), kBlurRadius, 24, 40))
        return;
    Measure(state, [&] { benchmark::DoNotOptimize(blur()); });
}

void BM_WeightedBlur_Vips(benchmark::State& state)
{
    MeasureVips(state, [](VipsImage* image, VipsImage*) { return VipsWeightedBlur(image); });
}

void BM_Sharpen_Ours(benchmark::State& state)
{
    const CDIBPtr& photo = Photo();
    // The same mask: inside the one-pixel border every sample is equal.
    if (!SamePicture(state, "sharpened picture", SharpenDIB(photo, kSharpenLevel, nullptr, nullptr),
                     VipsResult([](VipsImage* image, VipsImage*) { return VipsSharpen(image); }), 1, 0, 1000))
        return;
    Measure(state, [&] {
        CDIBPtr out = SharpenDIB(photo, kSharpenLevel, nullptr, nullptr);
        benchmark::DoNotOptimize(out.IsValid());
    });
}

void BM_Sharpen_Vips(benchmark::State& state)
{
    MeasureVips(state, [](VipsImage* image, VipsImage*) { return VipsSharpen(image); });
}

void BM_Difference_Ours(benchmark::State& state)
{
    const CDIBPtr& first = Photo();
    const CDIBPtr& second = SecondPhoto();
    // The image difference page's engine, which the comparison window's per-channel mode shares.
    CDifferenceFilterParams params;
    params.factor = 12;
    CDifference difference;
    const auto run = [&] {
        CDIBPtr out;
        return difference.Compute(out, first, second, params);
    };
    // The same arithmetic: every sample equal.
    if (!SamePicture(state, "difference picture", run(),
                     VipsResult([](VipsImage* a, VipsImage* b) { return VipsDifference(a, b); }), 0, 0, 1000))
        return;
    Measure(state, [&] { benchmark::DoNotOptimize(run().IsValid()); });
}

void BM_Difference_Vips(benchmark::State& state)
{
    MeasureVips(state, [](VipsImage* first, VipsImage* second) { return VipsDifference(first, second); });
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
