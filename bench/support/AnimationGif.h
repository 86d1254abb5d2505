#pragma once
// An animated GIF written by the standard plug-in's encoder: frames with a transparent hole that
// moves, so that each page is composed onto the ones before it. Needs qxm_zelstd_codecs.

#include "qxm/IDE_ZELStd/GifCodec.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>
#include <unistd.h>

namespace orquil::bench {

/// The column at the middle of frame f's hole: pixels nearer to it than an eighth of the width
/// are transparent.
inline std::int32_t AnimationHoleColumn(std::int32_t frame, std::int32_t width)
{
    return frame * 7 % width;
}

inline bool InAnimationHole(std::int32_t frame, std::int32_t x, std::int32_t width)
{
    return std::abs(x - AnimationHoleColumn(frame, width)) < width / 8;
}

/// The file's bytes; empty when it could not be written.
inline std::vector<std::uint8_t> MakeAnimationGif(std::int32_t frames, std::int32_t width, std::int32_t height)
{
    using namespace orquil::qxm;
    const auto file = std::filesystem::temp_directory_path() /
                      ("orquil-bench-animation-" + std::to_string(::getpid()) + ".gif");
    GifEncoder encoder;
    if (encoder.Start(file) != kCodecOk)
        return {};
    for (std::int32_t f = 0; f < frames; ++f) {
        DibBuffer dib;
        dib.Create(width, height, 32);
        for (std::int32_t y = 0; y < height; ++y) {
            std::uint8_t* row = dib.Row(y);
            for (std::int32_t x = 0; x < width; ++x) {
                row[4 * x] = static_cast<std::uint8_t>((x + f) & 0xE0);
                row[4 * x + 1] = static_cast<std::uint8_t>((y * 2 + f) & 0xE0);
                row[4 * x + 2] = static_cast<std::uint8_t>(f * 16 & 0xC0);
                row[4 * x + 3] = InAnimationHole(f, x, width) ? 0 : 255;
            }
        }
        encoder.AddPage({dib.Header(), nullptr, dib.Bits(), nullptr}, EncodeOptions{});
    }
    const bool written = encoder.Finish() == kCodecOk;
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(file);
    return written ? data : std::vector<std::uint8_t>();
}

} // namespace orquil::bench
