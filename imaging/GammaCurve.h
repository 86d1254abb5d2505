#pragma once
// The lookup tables of one display gamma: an 8-bit table for bytes and colour tables, a 5-bit
// table for 5-5-5 pixels, and on first use a 16-bit table for 16-bit samples. The page decoder,
// the list's thumbnails and the gamma filter each keep one.

#include "platform/gdi/WinGdi.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

/// Bytes through a 256-entry table; source and destination may be the same bytes.
void MapBytesThroughTable(const BYTE* source, BYTE* destination, std::size_t count, const BYTE* table);

class GammaCurve {
public:
    /// Gamma 1.
    GammaCurve();
    ~GammaCurve();
    GammaCurve(const GammaCurve& other);
    GammaCurve& operator=(const GammaCurve& other);

    /// Rebuilds the tables (value^(1/gamma), truncated); 0 counts as 1, the same value again
    /// changes nothing. A gamma above 1 brightens.
    void SetGamma(double gamma);
    double GetGamma() const { return m_gamma; }
    BYTE Map(BYTE value) const { return m_table8[value]; }
    std::int16_t Map5(int value) const { return m_table5[static_cast<std::size_t>(value & 31)]; }

    void ApplyToRow24(const BYTE* source, BYTE* destination, int count) const;
    void ApplyToRow24InPlace(BYTE* row, int count) const;
    /// Bytes 0 to 2 of each 4-byte pixel; the fourth is left.
    void ApplyToRow32InPlace(BYTE* row, int count) const;
    /// The three 5-bit channels of each pixel; bit 15 of the result is 0.
    void ApplyToRow555(const std::uint16_t* source, std::uint16_t* destination, int count) const;

    void Map8(BYTE* samples, std::size_t count) const;
    void Map16(std::uint16_t* samples, std::size_t count) const;
    void MapTable(RGBQUAD* colors, int count) const;

private:
    double m_gamma = 0.0;
    std::array<BYTE, 256> m_table8{};
    std::array<std::int16_t, 32> m_table5{};
    // 128 KiB that only 16-bit pages need: built on first use.
    mutable std::unique_ptr<std::array<std::uint16_t, 65536>> m_table16;
};
