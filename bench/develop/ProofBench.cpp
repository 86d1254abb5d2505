// The develop page's proof of a CFA mosaic at the RAW defaults beside LibRaw's whole development of
// the same mosaic written as a DNG (user_qual 3, AHD, as dcraw_emu -q 3 develops). Ours also tunes
// and lights the picture, so the target is a ratio of 2.0. Beside them, for information, the
// 1920 x 1080 preview of a rendered picture after one exposure change.
//
// The mosaic is 1600 x 1200 (ORQUIL_BENCH_FULL=1: 6000 x 4000, 24 megapixels). Each side's input is
// prepared outside the timed part. After the table: "ratio proof-vs-libraw-q3" (target 2.0).

#include "bench/support/BenchRatios.h"

#include "develop/page/CDevelopBackgroundProcessor.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "qxm/IE_DNG/DngEncoder.h"

#include <benchmark/benchmark.h>
#include <libraw/libraw.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace orquil::qxm;

constexpr int kBlack = 256;
constexpr int kWhite = 16383;

int Width() { return orquil::bench::FullSize() ? 6000 : 1600; }
int Height() { return orquil::bench::FullSize() ? 4000 : 1200; }

std::uint16_t SiteValue(int x, int y)
{
    const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
    const double base = 0.5 + 0.4 * std::sin(x * 0.013 + channel) * std::cos(y * 0.011 - channel);
    const double edge = ((x / 97 + y / 61) % 2) ? 0.15 : 0.0;
    return static_cast<std::uint16_t>(kBlack + (base * 0.8 + edge) * (kWhite - kBlack));
}

const std::vector<std::uint8_t>& DngBytes()
{
    static const std::vector<std::uint8_t> bytes = [] {
        DibBuffer page;
        page.Create(Width(), Height(), 16, BI_GREY16);
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x) {
                const std::uint16_t v = SiteValue(x, y);
                page.Row(y)[2 * x] = static_cast<std::uint8_t>(v);
                page.Row(y)[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
            }
        DngEncodeParams params = DefaultDngParams();
        params.cfaLayout = static_cast<std::int32_t>(CfaLayout::Rggb);
        params.whiteLevel = kWhite;
        params.blackLevel = kBlack;
        const fs::path file = fs::temp_directory_path() / ("orquil-proof-bench-" + std::to_string(::getpid()) + ".dng");
        DngEncoder encoder(params);
        encoder.Start(file);
        encoder.AddPage({page.Header(), nullptr, page.Bits(), nullptr}, EncodeOptions{});
        encoder.Finish();
        std::ifstream in(file, std::ios::binary);
        std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        fs::remove(file);
        return data;
    }();
    return bytes;
}

/// The mosaic as the develop chain takes it: one site value per 64-bit pixel, bottom-up rows.
CDIBPtr MosaicImage()
{
    CDIBPtr mosaic = CDIBFactory::Acquire()->GetDIB(Width(), Height(), 64);
    for (int m = 0; m < Height(); ++m) {
        auto* row = reinterpret_cast<std::uint16_t*>(mosaic->GetScanLine(m));
        const int y = Height() - 1 - m;
        for (int x = 0; x < Width(); ++x) {
            const int channel = (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
            std::memset(row + 4 * x, 0, 8);
            row[4 * x + channel] = SiteValue(x, y);
        }
    }
    return mosaic;
}

void Proof(benchmark::State& state)
{
    CDIBFactory::CreateInstance();
    const CDIBPtr mosaic = MosaicImage();
    DevelopRequest request;
    request.mode = 0;
    request.final = 1;
    request.isRaw = 1;
    request.demosaicInput = 1;
    request.rawSettings.mosaic = 0x49494949; // RGGB from the top is GBRG from the bottom row of an even height
    request.rawSettings.whiteLevel = kWhite;
    request.rawSettings.multipliers = {2.0, 1.0, 1.5, 1.0};
    request.channelMultipliers = {2.0, 1.0, 1.5, 1.0};
    const CDevelopParams settings(1);
    CDevelopBackgroundProcessor proof;
    proof.SetGracePeriod(std::chrono::milliseconds(0));
    for (auto _ : state) {
        state.PauseTiming();
        CDIBPtr work = CDIBFactory::Acquire()->CopyDIB(mosaic);
        request.fullSource = work;
        request.viewSource = work;
        proof.ClearCaches();
        proof.SetDevelopSettings(settings);
        proof.SetRequest(request);
        state.ResumeTiming();
        proof.Start();
        proof.Wait(INFINITE);
        CDIBPtr result;
        proof.GetResult(result);
        if (!result.IsValid()) {
            state.SkipWithError("the proof failed");
            return;
        }
        benchmark::DoNotOptimize(result.Get());
    }
}

void LibRawQuality3(benchmark::State& state)
{
    LibRaw raw;
    const auto& bytes = DngBytes();
    for (auto _ : state) {
        state.PauseTiming();
        raw.recycle();
        if (raw.open_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size()) != LIBRAW_SUCCESS ||
            raw.unpack() != LIBRAW_SUCCESS) {
            state.SkipWithError("LibRaw does not open the mosaic");
            return;
        }
        raw.imgdata.params.use_camera_wb = 1;
        raw.imgdata.params.user_qual = 3;
        state.ResumeTiming();
        if (raw.dcraw_process() != LIBRAW_SUCCESS) {
            state.SkipWithError("LibRaw does not develop the mosaic");
            return;
        }
        int error = 0;
        libraw_processed_image_t* image = raw.dcraw_make_mem_image(&error);
        benchmark::DoNotOptimize(image);
        LibRaw::dcraw_clear_mem(image);
    }
}

void PreviewAfterExposureChange(benchmark::State& state)
{
    CDIBFactory::CreateInstance();
    CDIBPtr picture = CDIBFactory::Acquire()->GetDIB(1920, 1080, 24);
    for (int m = 0; m < 1080; ++m) {
        BYTE* row = picture->GetScanLine(m);
        for (int x = 0; x < 1920 * 3; ++x)
            row[x] = static_cast<BYTE>((x * 7 + m * 3) & 255);
    }
    CDevelopProcessor processor;
    DevelopRequest request;
    request.mode = 0;
    request.fullSource = picture;
    request.viewSource = picture;
    request.convertTo8Bit = 1;
    request.pageRender = 1;
    processor.SetRequest(request);
    CDevelopParams settings(0);
    settings.Exposure.Active = 1;
    int step = 0;
    for (auto _ : state) {
        settings.Exposure.Exposure = (step++ % 2) ? 0.5 : 0.6;
        CDIBPtr out;
        CDIBPtr result = processor.Apply(out, picture, settings);
        if (!result.IsValid()) {
            state.SkipWithError("the preview failed");
            return;
        }
        benchmark::DoNotOptimize(result.Get());
    }
}

BENCHMARK(Proof)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibRawQuality3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(PreviewAfterExposureChange)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("proof-vs-libraw-q3", "Proof", "LibRawQuality3", Wall);
