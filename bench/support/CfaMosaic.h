#pragma once
// One RGGB sensor mosaic for the benchmarks of the raw development: as a CFA DNG for LibRaw and as the
// 64-bit site buffer the develop chain takes.

#include "bench/support/BenchRatios.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "qxm/IE_DNG/DngEncoder.h"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace orquil::bench {

inline constexpr int kMosaicBlack = 256;
inline constexpr int kMosaicWhite = 16383;

inline int MosaicWidth()
{
    return FullSize() ? 6000 : 1600;
}
inline int MosaicHeight()
{
    return FullSize() ? 4000 : 1200;
}

/// The colour of an RGGB site: 0 red, 1 green, 2 blue.
inline int MosaicChannel(int x, int y)
{
    return (y % 2 == 0) ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
}

/// A smooth picture with edges, as RGGB sensor values.
inline std::uint16_t MosaicSiteValue(int x, int y)
{
    const int channel = MosaicChannel(x, y);
    const double base = 0.5 + 0.4 * std::sin(x * 0.013 + channel) * std::cos(y * 0.011 - channel);
    const double edge = ((x / 97 + y / 61) % 2) ? 0.15 : 0.0;
    return static_cast<std::uint16_t>(kMosaicBlack + (base * 0.8 + edge) * (kMosaicWhite - kMosaicBlack));
}

/// The mosaic as a CFA DNG, written once through a temporary file named after `tag`.
inline const std::vector<std::uint8_t>& MosaicDngBytes(const std::string& tag)
{
    namespace fs = std::filesystem;
    using namespace orquil::qxm;
    static const std::vector<std::uint8_t> bytes = [&tag] {
        DibBuffer page;
        page.Create(MosaicWidth(), MosaicHeight(), 16, BI_GREY16);
        for (int y = 0; y < MosaicHeight(); ++y)
            for (int x = 0; x < MosaicWidth(); ++x) {
                const std::uint16_t v = MosaicSiteValue(x, y);
                page.Row(y)[2 * x] = static_cast<std::uint8_t>(v);
                page.Row(y)[2 * x + 1] = static_cast<std::uint8_t>(v >> 8);
            }
        DngEncodeParams params = DefaultDngParams();
        params.cfaLayout = static_cast<std::int32_t>(CfaLayout::Rggb);
        params.whiteLevel = kMosaicWhite;
        params.blackLevel = kMosaicBlack;
        const fs::path file =
            fs::temp_directory_path() / ("orquil-" + tag + "-bench-" + std::to_string(::getpid()) + ".dng");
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

/// The mosaic as the develop chain takes it: one site value per 64-bit pixel, bottom-up rows. Buffer
/// row m is picture row height - 1 - m: an even height keeps RGGB's phase.
inline CDIBPtr MosaicImage()
{
    CDIBPtr mosaic = CDIBFactory::Acquire()->GetDIB(MosaicWidth(), MosaicHeight(), 64);
    for (int m = 0; m < MosaicHeight(); ++m) {
        auto* row = reinterpret_cast<std::uint16_t*>(mosaic->GetScanLine(m));
        const int y = MosaicHeight() - 1 - m;
        for (int x = 0; x < MosaicWidth(); ++x) {
            std::memset(row + 4 * x, 0, 8);
            row[4 * x + MosaicChannel(x, y)] = MosaicSiteValue(x, y);
        }
    }
    return mosaic;
}

} // namespace orquil::bench
