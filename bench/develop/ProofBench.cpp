// The develop page's proof of a CFA mosaic at the RAW defaults beside LibRaw's whole development of
// the same mosaic written as a DNG (user_qual 3, AHD, as dcraw_emu -q 3 develops). Ours also tunes
// and lights the picture, so the target is a ratio of 2.0. Beside them, for information, the
// 1920 x 1080 preview of a rendered picture after one exposure change.
//
// The mosaic is 1600 x 1200 (ORQUIL_BENCH_FULL=1: 6000 x 4000, 24 megapixels). Each side's input is
// prepared outside the timed part. After the table: "ratio proof-vs-libraw-q3" (target 2.0).
// Ours' tune and lighting make other pixels than LibRaw's plain development, so before either is
// timed the check holds what both must make alike: a colour picture of the mosaic's size.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/CfaMosaic.h"
#include "bench/support/LibRawImage.h"

#include "develop/page/CDevelopBackgroundProcessor.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/develop/CDevelopProcessor.h"

#include <benchmark/benchmark.h>
#include <libraw/libraw.h>

#include <string>
#include <vector>

namespace {

using namespace orquil::bench;

DevelopRequest ProofRequest()
{
    DevelopRequest request;
    request.mode = 0;
    request.final = 1;
    request.isRaw = 1;
    request.demosaicInput = 1;
    request.rawSettings.mosaic = 0x49494949; // RGGB from the top is GBRG from the bottom row of an even height
    request.rawSettings.whiteLevel = kMosaicWhite;
    request.rawSettings.multipliers = {2.0, 1.0, 1.5, 1.0};
    request.channelMultipliers = {2.0, 1.0, 1.5, 1.0};
    return request;
}

/// Hands the proof a fresh copy of the mosaic (the develop works in place).
void PrepareProof(CDevelopBackgroundProcessor& proof, DevelopRequest& request, const CDIBPtr& mosaic,
                  const CDevelopParams& settings)
{
    CDIBPtr work = CDIBFactory::Acquire()->CopyDIB(mosaic);
    request.fullSource = work;
    request.viewSource = work;
    proof.ClearCaches();
    proof.SetDevelopSettings(settings);
    proof.SetRequest(request);
}

CDIBPtr RunProof(CDevelopBackgroundProcessor& proof)
{
    proof.Start();
    proof.Wait(INFINITE);
    CDIBPtr result;
    proof.GetResult(result);
    return result;
}

/// LibRaw opened and unpacked on the mosaic's DNG, set for quality 3 with the camera's white balance.
bool PrepareLibRaw(LibRaw& raw, const std::vector<std::uint8_t>& bytes)
{
    raw.recycle();
    if (raw.open_buffer(const_cast<std::uint8_t*>(bytes.data()), bytes.size()) != LIBRAW_SUCCESS ||
        raw.unpack() != LIBRAW_SUCCESS)
        return false;
    raw.imgdata.params.use_camera_wb = 1;
    raw.imgdata.params.user_qual = 3;
    return true;
}

LibRawImage DevelopLibRaw(LibRaw& raw)
{
    if (raw.dcraw_process() != LIBRAW_SUCCESS)
        return nullptr;
    int error = 0;
    return LibRawImage(raw.dcraw_make_mem_image(&error));
}

std::string ProofDifference(const CDIBPtr& mosaic)
{
    CDevelopBackgroundProcessor proof;
    proof.SetGracePeriod(std::chrono::milliseconds(0));
    DevelopRequest request = ProofRequest();
    PrepareProof(proof, request, mosaic, CDevelopParams(1));
    const CDIBPtr ours = RunProof(proof);
    LibRaw raw;
    if (!PrepareLibRaw(raw, MosaicDngBytes("proof")))
        return "LibRaw does not open the mosaic";
    const LibRawImage reference = DevelopLibRaw(raw);
    if (!ours.IsValid() || !reference)
        return ours.IsValid() ? "LibRaw does not develop the mosaic" : "the proof failed";
    std::string difference = CompareSizes("the developed picture", ours->GetWidth(), ours->GetHeight(),
                                          reference->width, reference->height);
    if (difference.empty())
        difference = CompareSizes("the mosaic and the proof", ours->GetWidth(), ours->GetHeight(), mosaic->GetWidth(),
                                  mosaic->GetHeight());
    if (difference.empty())
        difference = CompareCounts("colours a pixel", ours->GetBitCount() >= 24 ? 3 : 1, reference->colors);
    return difference;
}

void Proof(benchmark::State& state)
{
    CDIBFactory::CreateInstance();
    const CDIBPtr mosaic = MosaicImage();
    if (!SidesAgree(state, ProofDifference(mosaic)))
        return;
    DevelopRequest request = ProofRequest();
    const CDevelopParams settings(1);
    CDevelopBackgroundProcessor proof;
    proof.SetGracePeriod(std::chrono::milliseconds(0));
    for (auto _ : state) {
        state.PauseTiming();
        PrepareProof(proof, request, mosaic, settings);
        state.ResumeTiming();
        CDIBPtr result = RunProof(proof);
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
        if (!PrepareLibRaw(raw, bytes)) {
            state.SkipWithError("LibRaw does not open the mosaic");
            return;
        }
        state.ResumeTiming();
        LibRawImage image = DevelopLibRaw(raw);
        if (!image) {
            state.SkipWithError("LibRaw does not develop the mosaic");
            return;
        }
        benchmark::DoNotOptimize(image.get());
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
