// The time to the first developed view of a CFA DNG, beside `dcraw_emu -h -q 0` (LibRaw's quickest
// development: half size, no interpolation) of the same file in the same run.
//
// Ours does what Develop mode does when a RAW picture comes in: the camera data decoded from the
// file through the RAW plug-in, the view-sized linear copy of the mosaic for a 1920 x 1080 view
// (the picture fitted into it; the small size's view is smaller by as much as its mosaic), and the page's first preview of it at the RAW defaults with the
// shot's white balance, the light statistics and the histograms. dcraw_emu reads the same file,
// develops it and writes its picture to a pipe that is thrown away; its process start is counted.
//
// The mosaic is 1600 x 1200 (ORQUIL_BENCH_FULL=1: 6000 x 4000, 24 megapixels). Each iteration
// starts from the file. After the table: "ratio first-view-vs-dcraw-emu-half" (target 1.5).

#include "bench/support/BenchRatios.h"
#include "bench/support/CfaMosaic.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/QuietTool.h"

#include "develop/page/CDevelopPage.h"
#include "develop/page/DevelopRawDecode.h"
#include "develop/page/DevelopRawSource.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CDevelopParams.h"
#include "imaging/develop/CDevelopProcessor.h"
#include "platform/base/Text.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace orquil::bench;

constexpr const char* kDcrawEmu = "/usr/bin/dcraw_emu";

/// The view: 1920 x 1080 for the 24-megapixel mosaic, smaller by the same factor for the small
/// one, so that both sizes take the same road (boxes of the mosaic, not its demosaic).
double ViewWidth()
{
    return 1920.0 * MosaicWidth() / 6000;
}
double ViewHeight()
{
    return 1080.0 * MosaicWidth() / 6000;
}

struct Picture {
    fs::path folder;
    fs::path file;
    bool ready = false;

    Picture()
    {
        folder = StartDecoderPlugIns("develop-first-view");
        file = folder / "mosaic.dng";
        const auto& bytes = MosaicDngBytes("first-view");
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        ready = out.good() && !bytes.empty();
    }
    ~Picture() { StopDecoderPlugIns(folder); }
};

Picture& ThePicture()
{
    static Picture picture;
    return picture;
}

/// The size the view shows the picture at: fitted into the view, never enlarged.
SIZE ViewSize(SIZE picture)
{
    const double factor = std::max({1.0, picture.cx / ViewWidth(), picture.cy / ViewHeight()});
    return {static_cast<LONG>(picture.cx / factor + 0.5), static_cast<LONG>(picture.cy / factor + 0.5)};
}

void FirstView(benchmark::State& state)
{
    Picture& picture = ThePicture();
    if (!picture.ready) {
        state.SkipWithError("the DNG could not be written");
        return;
    }
    const std::u16string path = orquil::text::Utf8ToUtf16(picture.file.string());
    // The preview keeps the depth of the picture the viewer shows (8 bits a channel); only that
    // depth is read from it.
    const CDIBPtr shownPicture = CDIBFactory::Acquire()->GetDIB(1, 1, 24);
    for (auto _ : state) {
        DevelopRawSource raw;
        if (!DecodeCameraData(path, raw)) {
            state.SkipWithError("the RAW plug-in does not give the camera data");
            return;
        }
        const CDIBPtr view = MakeRawViewSource(raw, ViewSize(raw.mosaic->GetSize()));
        if (!view.IsValid()) {
            state.SkipWithError("no view source");
            return;
        }
        // The page's first preview: its RAW template, the view source (the viewer shows the
        // picture in 8 bits a channel), a fresh processor.
        DevelopRequest request = CDevelopPage::MakePreviewRequest(MakeRawRequestTemplate(raw), view, shownPicture);
        request.wantHistograms = 1;
        request.lightingRefresh = 1;
        CDevelopParams settings(1);
        settings.WhiteBalance.AsShot = 1;
        CDevelopProcessor processor;
        processor.SetRequest(request);
        CDIBPtr out;
        const CDIBPtr shown = processor.Apply(out, view, settings);
        if (!shown.IsValid()) {
            state.SkipWithError("the preview failed");
            return;
        }
        benchmark::DoNotOptimize(shown.Get());
    }
    const SIZE shown = ViewSize({MosaicWidth(), MosaicHeight()});
    state.counters["view_w"] = shown.cx;
    state.counters["view_h"] = shown.cy;
}

void DcrawEmuHalf(benchmark::State& state)
{
    Picture& picture = ThePicture();
    if (!picture.ready || !fs::exists(kDcrawEmu)) {
        state.SkipWithError("dcraw_emu or the DNG is missing");
        return;
    }
    // "-Z -": the picture goes to standard output, which the tool runner throws away.
    QuietTool tool({kDcrawEmu, "-h", "-q", "0", "-Z", "-", picture.file.string()});
    for (auto _ : state) {
        if (!tool.Run().succeeded) {
            state.SkipWithError("dcraw_emu failed");
            return;
        }
    }
}

BENCHMARK(FirstView)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DcrawEmuHalf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("first-view-vs-dcraw-emu-half", "FirstView", "DcrawEmuHalf", Wall);
