// The noise filters and the local contrast maps on a photo-like 24-bit picture, beside their peers:
// the 3 x 3 median against vips_median (size 3), despeckle against ImageMagick's
// "convert IN.ppm -despeckle OUT.ppm" (its time includes reading and writing the uncompressed
// picture), the pyramid denoiser against OpenCV's fastNlMeansDenoisingColored (its defaults, a
// 7 x 7 patch searched over 21 x 21), and the local minimum and maximum maps at radius 100 against
// OpenCV's dilate (erode for the minimum) plus a box blur over the same window, the channel minimum
// and maximum first (a stated factor of 2: the ladder runs several passes a map). Built without
// OpenCV, the denoiser has no peer and the maps are measured against a vips rank filter with the
// same box blur instead (far slower than either: at full size it runs for minutes).
// Set ORQUIL_BENCH_FULL=1 for 6000 x 4000; the default is small so a once-through run stays quick.
// The ratio lines compare ours with the peer (below 1: ours is faster).

#include "bench/BenchFolder.h"
#include "bench/support/BenchPictures.h"
#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/QuietTool.h"
#include "imaging/CDIBFactory.h"
#include "imaging/filters/adjust/CDespeckle.h"
#include "imaging/filters/adjust/CMedian.h"
#include "imaging/filters/adjust/CPyramidNLMDenoise.h"
#include "imaging/filters/adjust/LocalMinMax.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#if ORQUIL_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#endif

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

using orquil::bench::MakePicture;
using orquil::bench::Picture;
using orquil::bench::PictureSize;
using orquil::bench::ToVips;
using orquil::bench::WritePpm;

namespace fs = std::filesystem;

constexpr const char* kConvert = "/usr/bin/convert";

const Picture& Source()
{
    static const Picture picture = [] {
        std::uint32_t noise = 12345;
        Picture p = MakePicture(24, PictureSize(), [&](int x, int y, int c) {
            noise = noise * 1103515245u + 12345u;
            const double base = 128 + 90 * std::sin(x * 0.011 + c) * std::cos(y * 0.007);
            return std::clamp(static_cast<int>(base) + static_cast<int>((noise >> 24) % 21) - 10, 0, 255) << 8;
        });
        WritePpm(p, orquil::bench::ScratchFolder("filters-noise") / "source.ppm");
        return p;
    }();
    return picture;
}

VipsImage* VipsSource()
{
    return ToVips(Source());
}

/// What each of our filters made last, by filter, for the reference side's check.
CDIBPtr& OursMade(const std::string& filter)
{
    static std::map<std::string, CDIBPtr> made;
    return made[filter];
}

/// Runs a vips operation to its end (vips is lazy until the pixels are asked for).
void Realise(VipsImage* image)
{
    std::size_t length = 0;
    void* out = image ? vips_image_write_to_memory(image, &length) : nullptr;
    g_free(out);
}

void BM_Median_Ours(benchmark::State& state)
{
    const Picture& p = Source();
    for (auto _ : state) {
        CMedian filter;
        CMedianParams params;
        params.Neighborhood = 0;
        CDIBPtr output;
        benchmark::DoNotOptimize(filter.Apply(output, p.dib, params).Get());
        OursMade("median") = output;
    }
}

void BM_Median_Vips(benchmark::State& state)
{
    if (VIPS_INIT("bench"))
        state.SkipWithError("vips did not start");
    VipsImage* image = VipsSource();
    for (auto _ : state) {
        VipsImage* out = nullptr;
        vips_median(image, &out, 3, nullptr);
        Realise(out);
        g_object_unref(out);
    }
    // Once: the median of each channel's 3 x 3 square is one value, so but for the edge pixels,
    // which the sides extend their own ways, the pictures must be equal.
    VipsImage* out = nullptr;
    vips_median(image, &out, 3, nullptr);
    g_object_unref(image);
    if (!state.error_occurred())
        orquil::bench::SidesAgree(state, orquil::bench::ComparePictures(
                                             "the median picture",
                                             orquil::bench::DistanceToVips(OursMade("median"), out, 1), 0, 0));
    else if (out)
        g_object_unref(out);
}

void BM_Despeckle_Ours(benchmark::State& state)
{
    const Picture& p = Source();
    for (auto _ : state) {
        CDespeckle filter;
        CDespeckleParams params;
        CDIBPtr output;
        benchmark::DoNotOptimize(filter.Apply(output, p.dib, params).Get());
        OursMade("despeckle") = output;
    }
}

void BM_Despeckle_Convert(benchmark::State& state)
{
    const Picture& p = Source();
    const fs::path out = p.ppm.parent_path() / "despeckled.ppm";
    orquil::bench::QuietTool tool({kConvert, p.ppm.string(), "-despeckle", out.string()});
    for (auto _ : state) {
        if (!tool.Run().succeeded) {
            state.SkipWithError("convert failed");
            return;
        }
    }
    // Once: convert's picture against ours but a border of two pixels, where each pads the edges its
    // own way. The two despeckles part by up to 5 in a few samples at about 44 dB (measured), so 8
    // and 40 dB leave room for that, while a side that left the speckle or broke the picture fails.
    VipsImage* theirs = VIPS_INIT("bench") ? nullptr : vips_image_new_from_file(out.c_str(), nullptr);
    orquil::bench::SidesAgree(state, orquil::bench::ComparePictures(
                                         "the despeckled picture",
                                         orquil::bench::DistanceToVips(OursMade("despeckle"), theirs, 2), 8, 40));
}

void BM_LocalMinMax_Ours(benchmark::State& state)
{
    const Picture& p = Source();
    const std::size_t stride = (static_cast<std::size_t>(p.width) + 3) & ~static_cast<std::size_t>(3);
    std::vector<BYTE> low(stride * p.height), high(stride * p.height);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            IP_LocalMinMax(p.dib, low.data(), high.data(), 100, 100, 1, 2, nullptr, nullptr, 0.0f, 1.0f));
}

#if !ORQUIL_BENCH_OPENCV
void BM_LocalMinMax_Vips(benchmark::State& state)
{
    if (VIPS_INIT("bench"))
        state.SkipWithError("vips did not start");
    VipsImage* image = VipsSource();
    const int window = 2 * 100 + 1;
    for (auto _ : state) {
        // The channel minimum and maximum, each a rank filter over the window then a box mean.
        VipsImage *lowest = nullptr, *highest = nullptr;
        vips_bandrank(&image, &lowest, 1, "index", 0, nullptr);
        vips_bandrank(&image, &highest, 1, "index", 2, nullptr);
        for (VipsImage* map : {lowest, highest}) {
            VipsImage *ranked = nullptr, *mask = nullptr, *boxed = nullptr;
            vips_rank(map, &ranked, window, window, map == lowest ? 0 : window * window - 1, nullptr);
            mask = vips_image_new_matrix(window, 1);
            for (int i = 0; i < window; ++i)
                *VIPS_MATRIX(mask, i, 0) = 1;
            vips_image_set_double(mask, "scale", window);
            vips_convsep(ranked, &boxed, mask, "precision", VIPS_PRECISION_INTEGER, nullptr);
            Realise(boxed);
            g_object_unref(boxed);
            g_object_unref(mask);
            g_object_unref(ranked);
        }
        g_object_unref(lowest);
        g_object_unref(highest);
    }
    g_object_unref(image);
}
#endif

void BM_Denoise_Ours(benchmark::State& state)
{
    const Picture& p = Source();
    for (auto _ : state) {
        CPyramidNLMDenoise filter;
        CPyramidNLMDenoiseParams params;
        params.LumaAmount = 0.5f;
        params.ColorAmount = 0.5f;
        CDIBPtr output;
        benchmark::DoNotOptimize(filter.Apply(output, p.dib, params).Get());
        OursMade("denoise") = output;
    }
}

#if ORQUIL_BENCH_OPENCV
cv::Mat OpenCvSource()
{
    const Picture& p = Source();
    return cv::Mat(p.height, p.width, CV_8UC3, const_cast<std::uint8_t*>(p.bytes.data())).clone();
}

void BM_Denoise_OpenCv(benchmark::State& state)
{
    const cv::Mat image = OpenCvSource();
    cv::Mat out;
    for (auto _ : state) {
        cv::fastNlMeansDenoisingColored(image, out);
        benchmark::DoNotOptimize(out.data);
    }
    // Once: the two denoisers are different algorithms, so their pictures are held only near each
    // other: each lies about 33 dB from the noisy source and about 40 dB from the other (measured),
    // so at least 36 dB means both removed the same noise rather than one leaving it.
    const CDIBPtr& ours = OursMade("denoise");
    std::string difference =
        orquil::bench::CompareSizes("the denoised picture", ours.IsValid() ? ours->GetWidth() : 0,
                                    ours.IsValid() ? ours->GetHeight() : 0, out.cols, out.rows);
    if (difference.empty()) {
        const std::vector<std::uint8_t> mine = orquil::bench::TopDownRgb(ours);
        difference = orquil::bench::ComparePictures(
            "the denoised picture", orquil::bench::MeasurePixels(mine.data(), out.data, mine.size()), 255, 36);
    }
    orquil::bench::SidesAgree(state, difference);
}

// Both start from the same channel minimum and maximum over the same window; ours flattens them with
// edge-keeping passes that keep their means, where the reference's rank filter moves them on purpose
// before its box mean. So ours' maps are held to the means of the extremes the reference takes.
constexpr double kLocalMapMeanShare = 0.03;

/// Why ours' minimum and maximum maps stray from the reference's channel extremes (their means);
/// empty when they agree.
std::string LocalMapsDifference(const cv::Mat& lowest, const cv::Mat& highest)
{
    const Picture& p = Source();
    const std::size_t stride = (static_cast<std::size_t>(p.width) + 3) & ~static_cast<std::size_t>(3);
    std::vector<BYTE> low(stride * p.height), high(stride * p.height);
    if (!IP_LocalMinMax(p.dib, low.data(), high.data(), 100, 100, 1, 2, nullptr, nullptr, 0.0f, 1.0f))
        return "the sides differ: ours made no maps";
    const auto mean = [&](const std::vector<BYTE>& map) {
        double sum = 0;
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x)
                sum += map[stride * y + x];
        return sum / (static_cast<double>(p.width) * p.height);
    };
    std::string difference =
        orquil::bench::CompareMeans("the minimum map's mean", mean(low), cv::mean(lowest)[0], kLocalMapMeanShare);
    if (difference.empty())
        difference =
            orquil::bench::CompareMeans("the maximum map's mean", mean(high), cv::mean(highest)[0], kLocalMapMeanShare);
    return difference;
}

void BM_LocalMinMax_OpenCv(benchmark::State& state)
{
    const cv::Mat image = OpenCvSource();
    const int window = 2 * 100 + 1;
    const cv::Mat box = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(window, window));
    {
        cv::Mat planes[3];
        cv::split(image, planes);
        cv::Mat lowest, highest;
        cv::min(planes[0], planes[1], lowest);
        cv::min(lowest, planes[2], lowest);
        cv::max(planes[0], planes[1], highest);
        cv::max(highest, planes[2], highest);
        if (!orquil::bench::SidesAgree(state, LocalMapsDifference(lowest, highest)))
            return;
    }
    for (auto _ : state) {
        cv::Mat planes[3];
        cv::split(image, planes);
        cv::Mat lowest, highest, ranked, smoothed;
        cv::min(planes[0], planes[1], lowest);
        cv::min(lowest, planes[2], lowest);
        cv::max(planes[0], planes[1], highest);
        cv::max(highest, planes[2], highest);
        cv::erode(lowest, ranked, box);
        cv::blur(ranked, smoothed, cv::Size(window, window));
        benchmark::DoNotOptimize(smoothed.data);
        cv::dilate(highest, ranked, box);
        cv::blur(ranked, smoothed, cv::Size(window, window));
        benchmark::DoNotOptimize(smoothed.data);
    }
}
#endif

} // namespace

BENCHMARK(BM_Median_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Median_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Despeckle_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Despeckle_Convert)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Denoise_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
#if ORQUIL_BENCH_OPENCV
BENCHMARK(BM_Denoise_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LocalMinMax_OpenCv)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(BM_LocalMinMax_Ours)->Unit(benchmark::kMillisecond)->UseRealTime();
#if !ORQUIL_BENCH_OPENCV
BENCHMARK(BM_LocalMinMax_Vips)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

ORQUIL_BENCH_RATIO("median-3x3-vs-vips", "BM_Median_Ours", "BM_Median_Vips", Wall);
ORQUIL_BENCH_RATIO("despeckle-vs-convert", "BM_Despeckle_Ours", "BM_Despeckle_Convert", Wall);
#if ORQUIL_BENCH_OPENCV
ORQUIL_BENCH_RATIO("pyramid-denoise-vs-opencv-nlmeans", "BM_Denoise_Ours", "BM_Denoise_OpenCv", Wall);
ORQUIL_BENCH_RATIO("local-min-max-r100-vs-opencv-dilate-and-box", "BM_LocalMinMax_Ours", "BM_LocalMinMax_OpenCv", Wall);
#else
ORQUIL_BENCH_RATIO("local-min-max-r100-vs-rank-and-box", "BM_LocalMinMax_Ours", "BM_LocalMinMax_Vips", Wall);
#endif
