#pragma once
// Rows of colour pixels split into full-range Y, Cb and Cr rows (14-bit fixed point) and joined again,
// for filters that work on brightness alone; and the mean hue, saturation and lightness comparison of
// two pictures.

#include "platform/base/WinTypes.h"
#include "platform/gdi/WinGdi.h"

#include <array>
#include <cstdint>

/// 24-bit rows (blue, green, red) to 8-bit Y, Cb and Cr rows through lookup tables. One object per
/// thread: the tables are built by the constructor and only read afterwards.
class YCbCrForwardTables {
public:
    YCbCrForwardTables();
    ~YCbCrForwardTables();
    YCbCrForwardTables(const YCbCrForwardTables&) = delete;
    YCbCrForwardTables& operator=(const YCbCrForwardTables&) = delete;

    void ConvertRow(const BYTE* source, BYTE* y, BYTE* cb, BYTE* cr, int count) const;

private:
    std::array<std::int32_t, 256> m_redY{}, m_greenY{}, m_blueY{};
    std::array<std::int32_t, 256> m_redCb{}, m_greenCb{};
    // Blue to Cb and red to Cr are the same table.
    std::array<std::int32_t, 256> m_blueCbRedCr{};
    std::array<std::int32_t, 256> m_greenCr{}, m_blueCr{};
};

/// 8-bit Y, Cb and Cr rows back to 24-bit rows, clamped to 0 .. 255.
class YCbCrInverseTables {
public:
    YCbCrInverseTables();
    ~YCbCrInverseTables();
    YCbCrInverseTables(const YCbCrInverseTables&) = delete;
    YCbCrInverseTables& operator=(const YCbCrInverseTables&) = delete;

    void ConvertRow(const BYTE* y, const BYTE* cb, const BYTE* cr, BYTE* destination, int count) const;

private:
    BYTE Clamp(int value) const { return m_clamp[static_cast<std::size_t>(value + 256)]; }

    std::array<std::int32_t, 256> m_crRed{}, m_cbBlue{}, m_crGreen{}, m_cbGreen{};
    std::array<BYTE, 768> m_clamp{}; ///< 256 zeros, 0 .. 255, 256 bytes of 255
};

/// 64-bit rows (words red, green, blue, fourth) to 16-bit Y, Cb and Cr rows.
void ConvertRowRGB64ToYCbCr16(const WORD* source, WORD* y, WORD* cb, WORD* cr, int count);
/// 16-bit Y, Cb and Cr rows back to 64-bit rows, clamped to 0 .. 65535; the fourth word becomes 0.
void ConvertRowYCbCr16ToRGB64(const WORD* y, const WORD* cb, const WORD* cr, WORD* destination, int count);

/// How far picture A differs from picture B in mean saturation, lightness and hue, in per cent of
/// B's means ((mean A - mean B) / mean B x 100). Both must be 24-bit pictures of one size; grey
/// pixels have no hue and are left out of the hue means; a mean of B that is 0 gives a difference
/// of 0 when A's is 0 too and of 100 otherwise. False, with nothing written, for a missing picture
/// or pictures of another depth or of different sizes.
bool CompareMeanHSL(const BITMAPINFOHEADER* headerA, const BYTE* pixelsA, const BITMAPINFOHEADER* headerB,
                    const BYTE* pixelsB, float* saturationDifference, float* lightnessDifference,
                    float* hueDifference);
