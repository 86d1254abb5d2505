#pragma once
// Mosaics made in the tests: random or flat site values, moved into and out of 64-bit buffers, and
// the first pixel where two results differ.

#include "DemosaicReference.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"

#include <random>
#include <string>

namespace orquil::test::demosaic_reference {

inline constexpr std::uint32_t kRGGB = 0x94949494u;
inline constexpr std::uint32_t kBGGR = 0x16161616u;
inline constexpr std::uint32_t kGRBG = 0x61616161u;
inline constexpr std::uint32_t kGBRG = 0x49494949u;
/// Red, green, green of index 3, blue.
inline constexpr std::uint32_t kFourColour = 0xB4B4B4B4u;

/// Random site values in lo .. hi, each in the channel of its colour index.
inline Mosaic RandomMosaic(int width, int height, std::uint32_t pattern, unsigned seed, int lo = 0, int hi = 65535)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> value(lo, hi);
    Mosaic m{width, height, std::vector<std::array<int, 4>>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            m.At(y, x)[static_cast<std::size_t>(Colour(pattern, y, x))] = value(random);
    return m;
}

/// The mosaic of a picture of one colour (red, green, blue; index 3 takes green).
inline Mosaic FlatMosaic(int width, int height, std::uint32_t pattern, std::array<int, 3> colour)
{
    Mosaic m{width, height, std::vector<std::array<int, 4>>(static_cast<std::size_t>(width) * height)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int k = Colour(pattern, y, x);
            m.At(y, x)[static_cast<std::size_t>(k)] = colour[static_cast<std::size_t>(k == 3 ? 1 : k)];
        }
    return m;
}

inline void WriteRows(Mosaic& m, const CDIBPtr& dib)
{
    for (int y = 0; y < m.height; ++y) {
        auto* row = reinterpret_cast<std::uint16_t*>(dib->GetScanLine(y));
        for (int x = 0; x < m.width; ++x)
            for (int c = 0; c < 4; ++c)
                row[4 * x + c] = static_cast<std::uint16_t>(m.At(y, x)[static_cast<std::size_t>(c)]);
    }
}

inline CDIBPtr ToDIB(Mosaic& m)
{
    CDIBPtr dib = CDIBFactory::Acquire()->GetDIB(m.width, m.height, 64);
    WriteRows(m, dib);
    return dib;
}

inline Mosaic FromDIB(const CDIBPtr& dib)
{
    Mosaic m{dib->GetWidth(), dib->GetHeight(),
             std::vector<std::array<int, 4>>(static_cast<std::size_t>(dib->GetWidth()) * dib->GetHeight())};
    for (int y = 0; y < m.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint16_t*>(dib->GetScanLine(y));
        for (int x = 0; x < m.width; ++x)
            for (int c = 0; c < 4; ++c)
                m.At(y, x)[static_cast<std::size_t>(c)] = row[4 * x + c];
    }
    return m;
}

/// The first pixel (of the first channels, inside the margin) where a and b differ, or empty text.
inline std::string FirstDifference(Mosaic& a, Mosaic& b, int channels = 4, int margin = 0)
{
    for (int y = margin; y < a.height - margin; ++y)
        for (int x = margin; x < a.width - margin; ++x)
            for (int c = 0; c < channels; ++c)
                if (a.At(y, x)[static_cast<std::size_t>(c)] != b.At(y, x)[static_cast<std::size_t>(c)])
                    return "row " + std::to_string(y) + " column " + std::to_string(x) + " channel " +
                           std::to_string(c) + ": " + std::to_string(a.At(y, x)[static_cast<std::size_t>(c)]) + " vs " +
                           std::to_string(b.At(y, x)[static_cast<std::size_t>(c)]);
    return {};
}

} // namespace orquil::test::demosaic_reference
