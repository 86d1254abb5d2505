#pragma once
// The sharp two-pass resampler: a five-tap cubic of adjustable sharpness for enlargements and mild
// reductions, a widened Catmull-Rom area filter for strong reductions.

#include "imaging/Progress.h"
#include "platform/gdi/WinGdi.h"

#include <cstdint>

/// The plain image descriptor handed to the kernels.
struct BitmapDesc {
    std::int32_t reserved = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
    std::uint16_t planes = 1;
    std::uint16_t bitCount = 0;
    BYTE* bits = nullptr;
};

/// The weight tables shared by the two-pass kernels and the enlargement detail pass; built by the
/// first kernel call whose sharpness is in range, read-only afterwards.
struct TwoPassTables {
    float lanczos[738];           ///< Lanczos-3 at i / 256
    std::int32_t lanczosInt[738]; ///< the same times 1024
    float catmull[512];           ///< Catmull-Rom at j / 256
    std::int32_t catmullInt[512];
    BYTE log[256]; ///< trunc(106 log10(v + 1))
};
const TwoPassTables& GetTwoPassTables();

/// Returns 0 when the bit counts differ or are not 24 or 64, or the sizes are equal; else 1.
int ResampleTwoPass(const BITMAPINFOHEADER* sourceHeader, const BYTE* sourceBits, const BITMAPINFOHEADER* targetHeader,
                    BYTE* targetBits, double sharpness, int protectSkin, ImagingProgress progress, void* user);

/// Return 1 when a size is under 8 or the first call's sharpness is outside 0 to 1.5 (nothing
/// written); else 0, also after a cancel.
int ResampleBits24(const BitmapDesc& source, const BitmapDesc& target, BYTE* targetBits, int sourceWidth,
                   int sourceHeight, int targetX, int targetY, int targetWidth, int targetHeight, float sharpness,
                   std::int32_t* work, ImagingProgress progress, void* user);
int ResampleBits64(const BitmapDesc& source, const BitmapDesc& target, BYTE* targetBits, int sourceWidth,
                   int sourceHeight, int targetX, int targetY, int targetWidth, int targetHeight, float sharpness,
                   std::int32_t* work, ImagingProgress progress, void* user);
