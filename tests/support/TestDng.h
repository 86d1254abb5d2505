#pragma once
// A CFA DNG written in the test: an RGGB mosaic of a ramp across, above a black level, with
// uneven sites when asked. Header-only: its users link qxm_dng_encoder and qxm_imagekit.

#include "qxm/IE_DNG/DngEncoder.h"
#include "qxm/ImageKit/DibBuffer.h"

#include <cstdint>
#include <filesystem>

namespace orquil::test {

/// True when the file was written.
inline bool WriteCfaDng(const std::filesystem::path& path, int width, int height, bool noisy)
{
    using namespace orquil::qxm;
    DibBuffer page;
    if (!page.Create(width, height, 16, BI_GREY16))
        return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t noise =
                noisy ? ((static_cast<std::uint32_t>(x) * 2654435761u) ^ (static_cast<std::uint32_t>(y) * 40503u)) % 97
                      : 0;
            const auto value = static_cast<std::uint16_t>(256 + (x * 16000) / width + noise);
            page.Row(y)[2 * x] = static_cast<std::uint8_t>(value);
            page.Row(y)[2 * x + 1] = static_cast<std::uint8_t>(value >> 8);
        }
    DngEncodeParams params = DefaultDngParams();
    params.cfaLayout = static_cast<std::int32_t>(CfaLayout::Rggb);
    params.whiteLevel = 16383;
    params.blackLevel = 256;
    DngEncoder encoder(params);
    return encoder.Start(path) == kCodecOk &&
           encoder.AddPage({page.Header(), nullptr, page.Bits(), nullptr}, EncodeOptions{}) == kCodecOk &&
           encoder.Finish() == kCodecOk;
}

} // namespace orquil::test
