#pragma once
// The reference of the thumbnail benchmarks: vipsthumbnail making thumbnails of a JPEG folder's
// pictures into a box, never larger than the picture.

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/JpegFolder.h"
#include "bench/support/JpegSize.h"
#include "bench/support/QuietTool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace orquil::bench {

/// The sizes one side made, in the folder's order.
using ThumbnailSizes = std::vector<std::pair<long long, long long>>;

/// Times vipsthumbnail fitting the given pictures of the folder into width x height. Once, after
/// the timed runs, every thumbnail it wrote is checked: one per picture, each of the size the other
/// side made (ours, when given, in the order of the pictures), else one that fits the box.
inline void RunVipsThumbnailsOf(benchmark::State& state, const JpegFolder& folder,
                                const std::vector<std::string>& files, int width, int height,
                                const ThumbnailSizes* ours = nullptr)
{
    if (files.empty())
        return state.SkipWithError("no JPEG folder");
    const std::size_t count = files.size();
    const std::filesystem::path written = folder.output / "vipsthumbnail";
    std::error_code ignored;
    std::filesystem::remove_all(written, ignored);
    std::filesystem::create_directories(written, ignored);
    // ">": a picture smaller than the box keeps its size, as a thumbnail or a shown picture does.
    std::vector<std::string> args{"/usr/bin/vipsthumbnail", "--size",
                                  std::to_string(width) + "x" + std::to_string(height) + ">", "-o",
                                  (written / "%s.jpg").string()};
    args.insert(args.end(), files.begin(), files.end());
    QuietTool tool(args);
    const ProcessCpuTimer cpu;
    for (auto _ : state) {
        if (!tool.Run().succeeded)
            return state.SkipWithError("vipsthumbnail did not run (package libvips-tools)");
    }
    cpu.Report(state);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
    if (ours && !SidesAgree(state, CompareCounts("thumbnails made", static_cast<long long>(ours->size()),
                                                 static_cast<long long>(count))))
        return;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string name = std::filesystem::path(files[i]).stem().string();
        const auto [madeWidth, madeHeight] = JpegSize(written / (name + ".jpg"));
        std::string difference;
        if (ours)
            difference = CompareSizes("thumbnail " + name, (*ours)[i].first, (*ours)[i].second, madeWidth, madeHeight);
        else if (madeWidth <= 0 || madeHeight <= 0 || madeWidth > width || madeHeight > height)
            difference = "the sides differ: vipsthumbnail made " + name + " " + std::to_string(madeWidth) + " x " +
                         std::to_string(madeHeight) + ", outside the box";
        if (!SidesAgree(state, difference))
            return;
    }
}

/// The same for the folder's first count pictures (ours, when given, in the folder's order).
inline void RunVipsThumbnails(benchmark::State& state, const JpegFolder& folder, int width, int height,
                              std::size_t count, const ThumbnailSizes* ours = nullptr)
{
    const std::vector<std::string> first(folder.files.begin(),
                                         folder.files.begin() +
                                             static_cast<std::ptrdiff_t>(std::min(count, folder.files.size())));
    RunVipsThumbnailsOf(state, folder, first, width, height, ours);
}

} // namespace orquil::bench
