// Stepping through 30 pictures shown at 1920 x 1080: the viewer's read-ahead decode of each picture
// at the size it will be shown, beside vipsthumbnail fitting the same files into the same box in
// one run. The pictures are 24 megapixels (6000 x 4000) with ORQUIL_BENCH_FULL=1, else 640 x 480.

#include "bench/support/BenchRatios.h"
#include "bench/support/JpegFolder.h"
#include "bench/support/VipsThumbnails.h"
#include "tests/support/TestJpeg.h"
#include "viewer/ReadAhead.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kPictures = 30;
constexpr SIZE kScreen{1920, 1080};

struct Ground {
    orquil::bench::JpegFolder folder{"viewer-stepping", kPictures};

    Ground()
    {
        if (!orquil::bench::FullSize() || folder.files.empty())
            return;
        for (int i = 0; i < kPictures; ++i)
            orquil::test::WriteTestJpeg(folder.files[static_cast<std::size_t>(i)], 6000, 4000, i);
    }
};

Ground& TheGround()
{
    static Ground ground;
    return ground;
}

/// The sizes the read-ahead decoded, for the check of the other side.
orquil::bench::ThumbnailSizes& OursSizes()
{
    static orquil::bench::ThumbnailSizes sizes;
    return sizes;
}

void ReadAheadStepping(benchmark::State& state)
{
    const auto& files = TheGround().folder.files;
    if (files.empty())
        return state.SkipWithError("no JPEG folder");
    const std::atomic<bool> stop{false};
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        OursSizes().clear();
        for (const std::string& file : files) {
            const std::u16string path = std::filesystem::path(file).u16string();
            Image image(path.c_str(), 0);
            const ImageDecodeRequest request =
                orquil::viewer::ReadAheadRequest(image.GetNativeWidth(-1), image.GetNativeHeight(-1), kScreen);
            if (!orquil::viewer::ReadAheadDecode(image, request, stop))
                return state.SkipWithError("a picture did not decode");
            OursSizes().emplace_back(image.GetWidth(), image.GetHeight());
        }
    }
    cpu.Report(state);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * files.size()));
}

void VipsThumbnailStepping(benchmark::State& state)
{
    orquil::bench::RunVipsThumbnails(state, TheGround().folder, kScreen.cx, kScreen.cy, kPictures, &OursSizes());
}

} // namespace

BENCHMARK(ReadAheadStepping)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(VipsThumbnailStepping)->Unit(benchmark::kMillisecond)->UseRealTime();

ORQUIL_BENCH_RATIO("viewer_read_ahead_vs_vipsthumbnail", "ReadAheadStepping", "VipsThumbnailStepping", Wall);
