// The develop page's proof of a CFA mosaic at the RAW defaults beside LibRaw's whole development of
// the same mosaic written as a DNG (user_qual 3, AHD, as dcraw_emu -q 3 develops). Ours also tunes
// and lights the picture, so the target is a ratio of 2.0. Beside them, for information, the
// 1920 x 1080 preview of a rendered picture after one exposure change.
//
// The mosaic is 1600 x 1200 (ORQUIL_BENCH_FULL=1: 6000 x 4000, 24 megapixels). Each side's input is
// prepared outside the timed part. After the table: "ratio proof-vs-libraw-q3" (target 2.0).

#include "bench/support/BenchRatios.h"
#include "bench/support/CfaMosaic.h"

#include "develop/page/CDevelopBackgroundProcessor.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/CDevelopProcessor.h"

#include <benchmark/benchmark.h>
#include <libraw/libraw.h>

#include <vector>

namespace {

using namespace orquil::bench;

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
    request.rawSettings.whiteLevel = kMosaicWhite;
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
    const auto& bytes = MosaicDngBytes("proof");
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
