#pragma once
// A private folder of test JPEGs beside the decoders a benchmark starts: 640 x 480 pictures, or
// 1600 x 1200 with ORQUIL_BENCH_FULL. Needs ORQUIL_BIN_DIR from the program's target.

#include "bench/support/BenchRatios.h"
#include "bench/support/DecoderPlugIns.h"
#include "core/ThreadLib.h"
#include "tests/support/TestJpeg.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace orquil::bench {

struct JpegFolder {
    std::filesystem::path plugIns;
    std::filesystem::path pictures;
    /// An empty folder for an outside tool's results.
    std::filesystem::path output;
    /// Empty when the decoders or the pictures could not be made.
    std::vector<std::string> files;

    JpegFolder(const std::string& name, int count)
    {
        ThreadLib::Initialize();
        plugIns = StartDecoderPlugIns(name);
        if (plugIns.empty())
            return;
        pictures = plugIns / "pictures";
        output = plugIns / "vips-out";
        std::filesystem::create_directories(pictures);
        std::filesystem::create_directories(output);
        const bool full = FullSize();
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "photo%04d.jpg", i);
            const auto path = pictures / name;
            if (!orquil::test::WriteTestJpeg(path, full ? 1600 : 640, full ? 1200 : 480, i)) {
                files.clear();
                return;
            }
            files.push_back(path.string());
        }
    }
    ~JpegFolder() { StopDecoderPlugIns(plugIns); }
    JpegFolder(const JpegFolder&) = delete;
    JpegFolder& operator=(const JpegFolder&) = delete;
};

} // namespace orquil::bench
