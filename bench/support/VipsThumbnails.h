#pragma once
// The reference of the thumbnail benchmarks: vipsthumbnail making thumbnails of a JPEG folder's
// pictures into a box.

#include "bench/support/BenchRatios.h"
#include "bench/support/JpegFolder.h"
#include "bench/support/QuietTool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orquil::bench {

/// Times vipsthumbnail fitting the folder's first count pictures into width x height.
inline void RunVipsThumbnails(benchmark::State& state, const JpegFolder& folder, int width, int height,
                              std::size_t count)
{
    if (folder.files.empty())
        return state.SkipWithError("no JPEG folder");
    count = std::min(count, folder.files.size());
    std::vector<std::string> args{"/usr/bin/vipsthumbnail", "--size",
                                  std::to_string(width) + "x" + std::to_string(height), "-o",
                                  (folder.output / "%s.jpg").string()};
    args.insert(args.end(), folder.files.begin(), folder.files.begin() + static_cast<std::ptrdiff_t>(count));
    QuietTool tool(args);
    const ProcessCpuTimer cpu;
    for (auto _ : state) {
        if (!tool.Run().succeeded)
            return state.SkipWithError("vipsthumbnail did not run (package libvips-tools)");
    }
    cpu.Report(state);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * count));
}

} // namespace orquil::bench
