#pragma once
// The made-up pictures the filter benchmarks run on: one picture as a DIB for ours and the same
// pixels top-down, red first, for libvips and the command-line peers (a PPM of them on request).

#include "bench/support/BenchRatios.h"
#include "bench/support/BenchSides.h"
#include "bench/support/PpmFiles.h"
#include "bench/support/VipsRender.h"
#include "imaging/CDIBFactory.h"

#include <benchmark/benchmark.h>
#include <vips/vips.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace orquil::bench {

/// 6000 x 4000 with ORQUIL_BENCH_FULL=1; small by default so a once-through run stays quick.
inline SIZE PictureSize()
{
    return FullSize() ? SIZE{6000, 4000} : SIZE{640, 480};
}

struct Picture {
    CDIBPtr dib;
    std::vector<std::uint8_t> bytes;  ///< 24 bits: top-down, red first
    std::vector<std::uint16_t> words; ///< 64 bits: the same, one word per channel
    int width = 0, height = 0, bits = 24;
    std::filesystem::path ppm; ///< where WritePpm put the pixels
};

/// A picture of 24 or 64 bits whose channel c at (x, y), counted from the top, is channel(x, y, c)
/// in 0 .. 65535 (clamped; 24 bits keep the high byte). The channels are asked for row by row, then
/// pixel by pixel, so a channel function may draw from a generator. `opaque` fills the fourth word
/// of a 64-bit pixel.
template <class Channel> Picture MakePicture(int bits, SIZE size, Channel channel, bool opaque = false)
{
    CDIBFactory::CreateInstance();
    Picture p;
    p.width = size.cx;
    p.height = size.cy;
    p.bits = bits;
    p.dib = CDIBFactory::Acquire()->GetDIB(size.cx, size.cy, bits);
    const std::size_t count = static_cast<std::size_t>(size.cx) * size.cy * 3;
    if (bits == 24)
        p.bytes.resize(count);
    else
        p.words.resize(count);
    for (int y = 0; y < size.cy; ++y) {
        BYTE* row = p.dib->GetScanLine(size.cy - 1 - y);
        for (int x = 0; x < size.cx; ++x)
            for (int c = 0; c < 3; ++c) {
                const int v = std::clamp(static_cast<int>(channel(x, y, c)), 0, 65535);
                const std::size_t i = (static_cast<std::size_t>(y) * size.cx + x) * 3 + c;
                if (bits == 24) {
                    p.bytes[i] = static_cast<std::uint8_t>(v >> 8);
                    row[3 * x + 2 - c] = static_cast<BYTE>(v >> 8);
                } else {
                    p.words[i] = static_cast<std::uint16_t>(v);
                    reinterpret_cast<WORD*>(row)[4 * x + c] = static_cast<WORD>(v);
                    if (opaque)
                        reinterpret_cast<WORD*>(row)[4 * x + 3] = 65535;
                }
            }
    }
    return p;
}

/// The samples of two top-down pictures of width x height x channels, but a border of that many
/// pixels all round (where two sides extend the edges their own ways), as MeasurePixels takes them.
template <typename Sample>
void InnerSamples(const Sample* ours, const Sample* reference, int width, int height, int channels, int border,
                  std::vector<Sample>& a, std::vector<Sample>& b)
{
    const std::size_t row = static_cast<std::size_t>(width) * channels;
    for (int y = border; y < height - border; ++y) {
        const Sample* mine = ours + row * y;
        const Sample* other = reference + row * y;
        a.insert(a.end(), mine + channels * border, mine + row - channels * border);
        b.insert(b.end(), other + channels * border, other + row - channels * border);
    }
}

/// A 64-bit picture's high bytes, top-down, red first, as TopDownRgb gives a 24-bit one.
inline std::vector<std::uint8_t> TopDownHighBytes(const CDIBPtr& dib)
{
    const int width = dib->GetWidth(), height = dib->GetHeight();
    std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const WORD*>(dib->GetScanLine(height - 1 - y));
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 3; ++c)
                rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] = static_cast<std::uint8_t>(row[4 * x + c] >> 8);
    }
    return rgb;
}

/// How far ours lies from libvips's result (consumed; its colour bands only), over the picture but a
/// border of that many pixels; largest -1 when either side made nothing. Pictures of other sizes are
/// compared over the area both cover, from the top left. Ours of 64 bits is compared on its high
/// bytes, against libvips's 16-bit samples shifted down alike.
inline PixelDistance DistanceToVips(const CDIBPtr& ours, VipsImage* theirs, int border)
{
    PixelDistance distance{-1, 0};
    if (!ours.IsValid() || !theirs)
        return distance;
    const bool wide = ours->GetBitCount() == 64;
    VipsImage* colour = nullptr;
    if (vips_image_get_bands(theirs) > 3)
        vips_extract_band(theirs, &colour, 0, "n", 3, nullptr);
    else
        vips_copy(theirs, &colour, nullptr);
    g_object_unref(theirs);
    if (wide && colour) {
        VipsImage* high = nullptr;
        if (vips_rshift_const1(colour, &high, 8, nullptr) != 0)
            high = nullptr;
        g_object_unref(colour);
        colour = high;
    }
    VipsImage* bytes = nullptr;
    if (colour) {
        vips_cast(colour, &bytes, VIPS_FORMAT_UCHAR, nullptr);
        g_object_unref(colour);
    }
    if (!bytes)
        return distance;
    std::size_t length = 0;
    auto* rendered = static_cast<std::uint8_t*>(vips_image_write_to_memory(bytes, &length));
    const int width = vips_image_get_width(bytes), height = vips_image_get_height(bytes);
    g_object_unref(bytes);
    const std::vector<std::uint8_t> mine = wide ? TopDownHighBytes(ours) : TopDownRgb(ours);
    if (length == static_cast<std::size_t>(width) * height * 3) {
        // The area both cover, from the top left.
        const int w = std::min(width, ours->GetWidth()), h = std::min(height, ours->GetHeight());
        std::vector<std::uint8_t> mineArea, theirArea;
        for (int y = 0; y < h; ++y) {
            const auto* mineRow = mine.data() + std::size_t(ours->GetWidth()) * 3 * y;
            const auto* theirRow = rendered + std::size_t(width) * 3 * y;
            mineArea.insert(mineArea.end(), mineRow, mineRow + std::size_t(w) * 3);
            theirArea.insert(theirArea.end(), theirRow, theirRow + std::size_t(w) * 3);
        }
        std::vector<std::uint8_t> a, b;
        InnerSamples(mineArea.data(), theirArea.data(), w, h, 3, border, a, b);
        distance = MeasurePixels(a.data(), b.data(), a.size());
    }
    g_free(rendered);
    return distance;
}

/// How far ours lies from libvips's result (consumed) over the picture but a border; both hold the
/// rows in the same memory order (libvips was handed the buffer's rows as they lie), so they are
/// compared row for row, each of `bands` 8-bit samples a pixel. Pictures of other sizes differ outright.
inline std::string CompareToVipsRows(std::string_view what, const CDIBPtr& ours, VipsImage* theirs, int border,
                                     int largest, double psnr, int bands = 3)
{
    if (!ours.IsValid() || !theirs) {
        if (theirs)
            g_object_unref(theirs);
        return std::string(what) + ": a side made no picture";
    }
    std::size_t length = 0;
    auto* rendered = static_cast<BYTE*>(vips_image_write_to_memory(theirs, &length));
    const int width = vips_image_get_width(theirs), height = vips_image_get_height(theirs);
    const int theirBands = vips_image_get_bands(theirs);
    g_object_unref(theirs);
    std::string difference = CompareSizes(what, ours->GetWidth(), ours->GetHeight(), width, height);
    if (difference.empty() && (theirBands != bands || length != static_cast<std::size_t>(width) * height * bands))
        difference = std::string(what) + ": libvips made " + std::to_string(theirBands) + " bands";
    if (difference.empty()) {
        std::vector<BYTE> mine, other;
        for (int y = border; y < height - border; ++y) {
            const BYTE* row = ours->GetScanLine(y);
            const BYTE* theirRow = rendered + static_cast<std::size_t>(width) * bands * y;
            mine.insert(mine.end(), row + bands * border, row + bands * (width - border));
            other.insert(other.end(), theirRow + bands * border, theirRow + bands * (width - border));
        }
        difference = ComparePictures(
            what, MeasurePixels(mine.data(), other.data(), mine.size()), largest, psnr);
    }
    g_free(rendered);
    return difference;
}

/// The first three samples of each pixel averaged over blocks of block x block pixels, block rows
/// first, whole blocks only. row(y) gives row y's samples, samplesPerPixel to a pixel. Where two
/// sides cannot meet pixel for pixel (a noisy picture, kernels of their own), the noise averages out
/// over a block and the picture's ramps stay: two sides that did the same to the same picture meet.
template <class Sample, class Row>
std::vector<Sample> BlockMeans(int width, int height, int block, int samplesPerPixel, Row row)
{
    std::vector<Sample> means;
    for (int by = 0; by + block <= height; by += block)
        for (int bx = 0; bx + block <= width; bx += block)
            for (int c = 0; c < 3; ++c) {
                std::uint64_t sum = 0;
                for (int y = by; y < by + block; ++y) {
                    const Sample* samples = row(y);
                    for (int x = bx; x < bx + block; ++x)
                        sum += samples[static_cast<std::size_t>(samplesPerPixel) * x + c];
                }
                means.push_back(static_cast<Sample>(sum / (static_cast<std::uint64_t>(block) * block)));
            }
    return means;
}

/// The picture as a libvips image over its bytes (or words); the picture must outlive it. Words are
/// marked as 16-bit RGB: left unmarked, libvips's colour operations (its sharpening among them) take
/// them for bands of no colour space and hand back 8-bit samples, clipped.
inline VipsImage* ToVips(const Picture& p)
{
    if (p.bits == 24)
        return vips_image_new_from_memory(p.bytes.data(), p.bytes.size(), p.width, p.height, 3, VIPS_FORMAT_UCHAR);
    VipsImage* words =
        vips_image_new_from_memory(p.words.data(), p.words.size() * 2, p.width, p.height, 3, VIPS_FORMAT_USHORT);
    VipsImage* marked = nullptr;
    if (words && vips_copy(words, &marked, "interpretation", VIPS_INTERPRETATION_RGB16, nullptr) != 0)
        marked = nullptr;
    if (words)
        g_object_unref(words);
    return marked;
}

/// Writes the picture as a binary PPM (16-bit samples big-endian) for a command-line peer.
inline void WritePpm(Picture& p, const std::filesystem::path& path)
{
    p.ppm = path;
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << p.width << ' ' << p.height << '\n' << (p.bits == 24 ? 255 : 65535) << '\n';
    if (p.bits == 24) {
        out.write(reinterpret_cast<const char*>(p.bytes.data()), static_cast<std::streamsize>(p.bytes.size()));
        return;
    }
    std::vector<std::uint8_t> big(p.words.size() * 2);
    for (std::size_t i = 0; i < p.words.size(); ++i) {
        big[2 * i] = static_cast<std::uint8_t>(p.words[i] >> 8);
        big[2 * i + 1] = static_cast<std::uint8_t>(p.words[i]);
    }
    out.write(reinterpret_cast<const char*>(big.data()), static_cast<std::streamsize>(big.size()));
}

} // namespace orquil::bench
