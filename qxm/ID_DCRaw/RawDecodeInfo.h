#pragma once
// The RAW information record that IDP_PageDecode hands the host with a full RAW decode (output
// flag 0x1). The plug-in owns it; the host reads it by the groups its flag word names, so the
// offsets are binding. Groups this plug-in does not fill stay zero and unflagged.

#include <cstddef>
#include <cstdint>

class CRAWRenderParams;

namespace orquil::qxm {

/// Flag bits of RawDecodeInfo::flags: which groups are present.
inline constexpr std::uint32_t RAW_INFO_TEXT = 0x1;
inline constexpr std::uint32_t RAW_INFO_MULTIPLIERS = 0x2;
inline constexpr std::uint32_t RAW_INFO_RENDER_HEAD = 0x4;
inline constexpr std::uint32_t RAW_INFO_CAMERA = 0x8;
inline constexpr std::uint32_t RAW_INFO_ORIENTATION = 0x10;
inline constexpr std::uint32_t RAW_INFO_VALUES20 = 0x20;
inline constexpr std::uint32_t RAW_INFO_RENDER_PARAMS = 0x40;
inline constexpr std::uint32_t RAW_INFO_WIDE_MULTIPLIERS = 0x80;
inline constexpr std::uint32_t RAW_INFO_COLOR_MATRICES = 0x100;

struct RawDecodeInfo {
    std::uint32_t flags;
    std::uint32_t gap4;
    const char16_t* text; ///< 0x1: develop text of the decoder
    /// 0x2: white-balance multipliers of the shot (R, G, B, second G), green = 1.
    float multipliers[4];
    /// 0x100: the camera's colour matrices (XYZ to camera, three rows of three) and the EXIF
    /// light source each was measured under; a light source of 0 marks the matrix absent.
    double colorMatrix1[9];
    double colorMatrix2[9];
    std::int32_t colorIlluminant1;
    std::int32_t colorIlluminant2;
    std::uint8_t gap184[40];
    /// 0x4: the head of the RAW render settings: 1, 0, colour count, white level, mosaic,
    /// pattern rows, pattern columns, -1. They describe the delivered pixels: developed ones have
    /// mosaic 0 and a 1 x 1 pattern; a sensor mosaic has its pattern descriptor for the buffer's
    /// memory rows and a 2 x 2 pattern, its white level and black level (0x8) the sensor's.
    std::int32_t renderHead[8];
    /// 0x8: black level, sensor width, sensor height, ISO, DNG version (0 for other files).
    std::int32_t cameraValues[5];
    /// 0x8: make, model and lens, zero-terminated.
    char16_t make[255];
    char16_t model[255];
    char16_t lens[256];
    std::uint8_t gap1808[32];
    /// 0x8: the sixth value: the orientation the file asks for in degrees (already applied).
    std::int32_t cameraValue6;
    std::uint32_t gap1844;
    std::int32_t orientation; ///< 0x10: degrees still to turn (a sensor mosaic is not turned)
    std::int32_t mirrored;    ///< 0x10
    std::int32_t values20[4]; ///< 0x20
    std::uint8_t gap1872[48];
    const CRAWRenderParams* renderParams; ///< 0x40
    /// 0x80 (with 0x4): the multipliers as 64-bit floats.
    double wideMultipliers[4];
};
static_assert(offsetof(RawDecodeInfo, text) == 8 && offsetof(RawDecodeInfo, multipliers) == 16);
static_assert(offsetof(RawDecodeInfo, colorMatrix1) == 32 && offsetof(RawDecodeInfo, colorMatrix2) == 104);
static_assert(offsetof(RawDecodeInfo, colorIlluminant1) == 176 && offsetof(RawDecodeInfo, colorIlluminant2) == 180);
static_assert(offsetof(RawDecodeInfo, renderHead) == 224 && offsetof(RawDecodeInfo, cameraValues) == 256);
static_assert(offsetof(RawDecodeInfo, make) == 276 && offsetof(RawDecodeInfo, model) == 786);
static_assert(offsetof(RawDecodeInfo, lens) == 1296 && offsetof(RawDecodeInfo, cameraValue6) == 1840);
static_assert(offsetof(RawDecodeInfo, orientation) == 1848 && offsetof(RawDecodeInfo, mirrored) == 1852);
static_assert(offsetof(RawDecodeInfo, values20) == 1856 && offsetof(RawDecodeInfo, renderParams) == 1920);
static_assert(offsetof(RawDecodeInfo, wideMultipliers) == 1928 && sizeof(RawDecodeInfo) == 1960);

} // namespace orquil::qxm
