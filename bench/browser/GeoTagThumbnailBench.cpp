// The map pane's page thumbnails (at most 320 x 240, JPEG) for a folder of JPEGs beside
// vipsthumbnail making the same thumbnails.

#include "bench/support/BenchRatios.h"
#include "bench/support/JpegFolder.h"
#include "bench/support/VipsThumbnails.h"
#include "browser/geotag/GeoTagMapWindow.h"
#include "platform/base/Text.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

constexpr int kPictures = 12;

orquil::bench::JpegFolder& Folder()
{
    static orquil::bench::JpegFolder folder("geotag-thumbnails", kPictures);
    return folder;
}

/// The sizes ours made, for the check of the other side.
orquil::bench::ThumbnailSizes& OursSizes()
{
    static orquil::bench::ThumbnailSizes sizes;
    return sizes;
}

void BM_GeoTagThumbnails_Ours(benchmark::State& state)
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication application(argc, argv);
    auto& folder = Folder();
    if (folder.files.empty())
        return state.SkipWithError("no JPEG folder");
    const std::filesystem::path out = folder.output / "ours";
    std::filesystem::create_directories(out);
    const orquil::bench::ProcessCpuTimer cpu;
    for (auto _ : state) {
        OursSizes().clear();
        for (std::size_t i = 0; i < folder.files.size(); ++i) {
            std::int32_t width = 0, height = 0;
            const auto target = out / ("t" + std::to_string(i) + ".jpg");
            if (!WriteGeoTagThumbnail(orquil::text::Utf8ToUtf16(folder.files[i]), 320, 240,
                                      orquil::text::Utf8ToUtf16(target.string()), width, height))
                return state.SkipWithError("a thumbnail failed");
            OursSizes().emplace_back(width, height);
        }
    }
    cpu.Report(state);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * folder.files.size()));
}
BENCHMARK(BM_GeoTagThumbnails_Ours)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_GeoTagThumbnails_Vips(benchmark::State& state)
{
    orquil::bench::RunVipsThumbnails(state, Folder(), 320, 240, kPictures, &OursSizes());
}
BENCHMARK(BM_GeoTagThumbnails_Vips)->UseRealTime()->Unit(benchmark::kMillisecond);

// Wall time only: vipsthumbnail runs in a child process, whose CPU time this process does not see.
ORQUIL_BENCH_RATIO("geotag-thumbnails-wall", "BM_GeoTagThumbnails_Ours", "BM_GeoTagThumbnails_Vips", Wall);

} // namespace
