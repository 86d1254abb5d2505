#pragma once
// A sensor DNG written byte by byte in the test: a CFA mosaic of 16-bit samples with the levels,
// as-shot neutral and colour matrix the test gives, and any tag replaced or added as given, so
// that a test can write what cameras write and what damaged files hold. Header-only.

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace orquil::test {

/// XYZ (D65) to linear sRGB: a camera whose channels are linear sRGB.
inline constexpr std::array<double, 9> kSrgbFromXyz{3.2404542, -1.5371385, -0.4985314, -0.9692660, 1.8760108,
                                                    0.0415560, 0.0556434,  -0.2040259, 1.0572252};

struct DngTag {
    std::uint16_t type = 0; ///< TIFF field type
    std::uint32_t count = 0;
    std::vector<std::uint8_t> bytes; ///< the values, little-endian
};

struct SensorDngLayout {
    int width = 0;
    int height = 0;
    std::vector<std::uint16_t> samples; ///< width x height, row by row from the top
    /// Colours of the top-left two-by-two cell, row by row: 0 red, 1 green, 2 blue.
    std::array<std::uint8_t, 4> cfa{0, 1, 1, 2};
    int blackRows = 1; ///< BlackLevelRepeatDim
    int blackColumns = 1;
    std::vector<double> black{0}; ///< BlackLevel, blackRows x blackColumns
    std::vector<double> deltaH;   ///< BlackLevelDeltaH, one per column (none when empty)
    std::vector<double> deltaV;   ///< BlackLevelDeltaV, one per row
    std::uint32_t white = 65535;
    std::array<double, 3> asShotNeutral{1, 1, 1};
    /// ColorMatrix1 (XYZ to camera), measured under D65.
    std::array<double, 9> colorMatrix = kSrgbFromXyz;
    /// Tags written in place of those above (or added); an entry of no values leaves the tag out.
    std::map<std::uint16_t, DngTag> replaced;
};

namespace sensor_dng {

inline void Put16(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void Put32(std::vector<std::uint8_t>& b, std::uint32_t v)
{
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
inline void Set32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

} // namespace sensor_dng

inline DngTag Shorts(std::vector<std::uint32_t> values)
{
    DngTag t{3, static_cast<std::uint32_t>(values.size()), {}};
    for (std::uint32_t v : values)
        sensor_dng::Put16(t.bytes, v);
    return t;
}
inline DngTag Longs(std::vector<std::uint32_t> values)
{
    DngTag t{4, static_cast<std::uint32_t>(values.size()), {}};
    for (std::uint32_t v : values)
        sensor_dng::Put32(t.bytes, v);
    return t;
}
inline DngTag Bytes(std::vector<std::uint8_t> values)
{
    return DngTag{1, static_cast<std::uint32_t>(values.size()), std::move(values)};
}
inline DngTag Ascii(const std::string& text)
{
    DngTag t{2, static_cast<std::uint32_t>(text.size() + 1), {text.begin(), text.end()}};
    t.bytes.push_back(0);
    return t;
}
/// Unsigned (type 5) or signed (type 10) rationals over a denominator of 10000.
inline DngTag Rationals(const std::vector<double>& values, bool isSigned = false)
{
    DngTag t{static_cast<std::uint16_t>(isSigned ? 10 : 5), static_cast<std::uint32_t>(values.size()), {}};
    for (double v : values) {
        const auto n = static_cast<std::int32_t>(std::lround(v * 10000.0));
        sensor_dng::Put32(t.bytes, static_cast<std::uint32_t>(n));
        sensor_dng::Put32(t.bytes, 10000);
    }
    return t;
}

/// The file's bytes: one directory, the mosaic uncompressed in one strip after it.
inline std::vector<std::uint8_t> WriteSensorDng(const SensorDngLayout& s)
{
    using namespace sensor_dng;
    std::map<std::uint16_t, DngTag> tags;
    const auto w = static_cast<std::uint32_t>(s.width), h = static_cast<std::uint32_t>(s.height);
    tags[254] = Longs({0});
    tags[256] = Longs({w});
    tags[257] = Longs({h});
    tags[258] = Shorts({16});
    tags[259] = Shorts({1});
    tags[262] = Shorts({32803});
    tags[271] = Ascii("Orquil");
    tags[272] = Ascii("Test Sensor");
    tags[273] = Longs({0}); // set below
    tags[274] = Shorts({1});
    tags[277] = Shorts({1});
    tags[278] = Longs({h});
    tags[279] = Longs({w * h * 2});
    tags[284] = Shorts({1});
    tags[33421] = Shorts({2, 2});
    tags[33422] = Bytes({s.cfa[0], s.cfa[1], s.cfa[2], s.cfa[3]});
    tags[50706] = Bytes({1, 4, 0, 0});
    tags[50707] = Bytes({1, 1, 0, 0});
    tags[50708] = Ascii("Orquil Test Sensor");
    tags[50710] = Bytes({0, 1, 2});
    tags[50711] = Shorts({1});
    if (s.blackRows != 1 || s.blackColumns != 1)
        tags[50713] = Shorts({static_cast<std::uint32_t>(s.blackRows), static_cast<std::uint32_t>(s.blackColumns)});
    tags[50714] = Rationals(s.black);
    if (!s.deltaH.empty())
        tags[50715] = Rationals(s.deltaH, true);
    if (!s.deltaV.empty())
        tags[50716] = Rationals(s.deltaV, true);
    tags[50717] = Longs({s.white});
    tags[50721] = Rationals({s.colorMatrix.begin(), s.colorMatrix.end()}, true);
    tags[50728] = Rationals({s.asShotNeutral.begin(), s.asShotNeutral.end()});
    tags[50778] = Shorts({21});
    for (const auto& [tag, value] : s.replaced) {
        if (value.count == 0)
            tags.erase(tag);
        else
            tags[tag] = value;
    }

    std::vector<std::uint8_t> out{'I', 'I', 42, 0};
    Put32(out, 8);
    Put16(out, static_cast<std::uint32_t>(tags.size()));
    const std::size_t entries = out.size();
    out.resize(entries + 12 * tags.size() + 4, 0);
    std::size_t stripEntry = 0;
    std::size_t i = 0;
    for (const auto& [tag, value] : tags) {
        const std::size_t at = entries + 12 * i++;
        out[at] = static_cast<std::uint8_t>(tag);
        out[at + 1] = static_cast<std::uint8_t>(tag >> 8);
        out[at + 2] = static_cast<std::uint8_t>(value.type);
        out[at + 3] = 0;
        Set32(out, at + 4, value.count);
        if (value.bytes.size() <= 4) {
            std::memcpy(out.data() + at + 8, value.bytes.data(), value.bytes.size());
        } else {
            if (out.size() & 1)
                out.push_back(0);
            Set32(out, at + 8, static_cast<std::uint32_t>(out.size()));
            out.insert(out.end(), value.bytes.begin(), value.bytes.end());
        }
        if (tag == 273)
            stripEntry = at + 8;
    }
    if (out.size() & 1)
        out.push_back(0);
    if (stripEntry != 0)
        Set32(out, stripEntry, static_cast<std::uint32_t>(out.size()));
    for (std::uint16_t v : s.samples)
        Put16(out, v);
    return out;
}

} // namespace orquil::test
