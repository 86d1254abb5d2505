// The time to the first developed view of a CFA DNG, beside `dcraw_emu -h -q 0` (LibRaw's quickest
// development: half size, no interpolation) of the same file in the same run.
//
// Ours takes Develop mode's own road when a RAW picture comes in: the camera data decoded from the
// file through the RAW plug-in and handed to the develop page with the picture's settings, and the
// page's first preview for a 1920 x 1080 view (the picture fitted into it; the small size's view is
// smaller by as much as its mosaic): the session's render of its view sources (the view-sized
// linear copy of the mosaic), then the preview of it at the RAW defaults with the shot's white
// balance, the light statistics and the histograms. dcraw_emu reads the same file, develops it
// and writes its picture to a pipe that is thrown away; its process start is counted. Once, after
// the timed runs, dcraw_emu's picture is held against our view (CompareToDcrawEmu).
//
// The mosaic is 1600 x 1200 (ORQUIL_BENCH_FULL=1: 6000 x 4000, 24 megapixels). Each iteration
// starts from the file. After the table: "ratio first-view-vs-dcraw-emu-half" (target 1.0).
//
// The floor, measured at full size on 15 cores under a load average of 9 to 12 from other programs:
// 160 to 200 ms with the OpenMP workers sleeping at their barriers (OMP_WAIT_POLICY=passive)
// beside dcraw_emu's 137 to 186 ms, a ratio of about 1.2; with the workers spinning as they do by
// default, 490 to 720 ms (ratio 3.6), as each of the preview's short parallel steps waits at its
// end for workers the other programs keep off the cores. One thread alone takes 316 ms; teams cut
// to the idle cores (OMP_DYNAMIC=true) 314 ms where the default took 1,846 ms at a load of 12.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/CfaMosaic.h"
#include "bench/support/DecoderPlugIns.h"
#include "bench/support/OffscreenApplication.h"
#include "bench/support/PpmFiles.h"
#include "bench/support/QuietTool.h"

#include "develop/page/CDevelopPage.h"
#include "develop/page/DevelopRawDecode.h"
#include "develop/page/DevelopRawSource.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "platform/base/Text.h"
#include "tests/support/FakeDevelopPageHost.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QRect>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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

/// Our first view, for the check of the other side.
CDIBPtr& OursShown()
{
    static CDIBPtr shown;
    return shown;
}

/// The mean of a 24-bit picture's green.
double MeanGreen(const CDIBPtr& picture)
{
    double sum = 0;
    for (int y = 0; y < picture->GetHeight(); ++y) {
        const BYTE* row = picture->GetScanLine(y);
        for (int x = 0; x < picture->GetWidth(); ++x)
            sum += row[3 * x + 1];
    }
    return sum / (double(picture->GetWidth()) * picture->GetHeight());
}

/// dcraw_emu's half-size picture (made once more, kept) against our first view: of the size that
/// fits into the view as ours, and as bright.
std::string CompareToDcrawEmu(const Picture& picture)
{
    const CDIBPtr& ours = OursShown();
    const std::optional<std::string> ppm = ToolOutput({kDcrawEmu, "-h", "-q", "0", "-Z", "-", picture.file.string()});
    const fs::path written = picture.folder / "dcraw-emu.ppm";
    if (ppm)
        std::ofstream(written, std::ios::binary) << *ppm;
    const CDIBPtr theirs = ppm ? ReadPpmDib(written) : CDIBPtr();
    if (!ours.IsValid() || !theirs.IsValid() || ours->GetBitCount() != 24)
        return "the sides differ: a side made no 24-bit picture";
    const SIZE fitted = ViewSize({theirs->GetWidth(), theirs->GetHeight()});
    std::string difference =
        CompareSizes("the picture fitted into the view", ours->GetWidth(), ours->GetHeight(), fitted.cx, fitted.cy);
    if (!difference.empty())
        return difference;
    // The two develop chains take their own tone steps (dcraw_emu brightens by its histogram), so
    // only the brightness is held, as the other RAW benchmarks hold it.
    return CompareMeans("the first view's mean green", MeanGreen(ours), MeanGreen(theirs), 0.08);
}

/// What the page needs of Develop mode's edit session: a RAW picture, shown in 8 bits a channel.
struct RawPictureHost : orquil::test::FakeDevelopPageHost {
    RawPictureHost() { raw = true; }
};

void FirstView(benchmark::State& state)
{
    Picture& picture = ThePicture();
    if (!picture.ready) {
        state.SkipWithError("the DNG could not be written");
        return;
    }
    orquil::bench::EnsureOffscreenApplication();
    const std::u16string path = orquil::text::Utf8ToUtf16(picture.file.string());
    const SIZE view = ViewSize({MosaicWidth(), MosaicHeight()});
    // The picture the viewer shows, fitted into the view (8 bits a channel): the preview's input.
    const CDIBPtr shownPicture = CDIBFactory::Acquire()->GetDIB(view.cx, view.cy, 24);
    RawPictureHost host;
    host.image = shownPicture;
    // One page for every picture, as Develop mode keeps it while stepping through pictures.
    CDevelopPage page(nullptr, CDevelopPage::ProcessorMaker{});
    page.AttachHost(&host);
    for (auto _ : state) {
        DevelopRawSource raw;
        if (!DecodeCameraData(path, raw)) {
            state.SkipWithError("the RAW plug-in does not give the camera data");
            return;
        }
        page.SetRawSource(raw);
        page.SetRawMosaic(raw.mosaic);
        page.SetXMLParameterString({});
        page.OnImageLoaded();
        CDIBPtr shown;
        if (!page.RenderFilteredImage(shownPicture, shown, nullptr, nullptr) || !shown.IsValid()) {
            state.SkipWithError("the preview failed");
            return;
        }
        benchmark::DoNotOptimize(shown.Get());
        OursShown() = shown;
    }
    page.AttachHost(nullptr);
    state.counters["view_w"] = view.cx;
    state.counters["view_h"] = view.cy;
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
    SidesAgree(state, CompareToDcrawEmu(picture));
}

BENCHMARK(FirstView)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(DcrawEmuHalf)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORQUIL_BENCH_RATIO("first-view-vs-dcraw-emu-half", "FirstView", "DcrawEmuHalf", Wall);
