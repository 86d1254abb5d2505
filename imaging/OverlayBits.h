#pragma once
// Blends an overlay image onto a base image with an opacity, tiled or placed once, optionally with
// one colour of the overlay shown as transparent; the result goes to a third buffer.

#include "imaging/Progress.h"
#include "platform/gdi/WinGdi.h"

#include <cstdint>

struct OverlaySettings {
    std::int32_t opacity = 100;      ///< percent of the overlay in the result, 0..100
    std::int32_t tile = 0;           ///< non-zero repeats the overlay over the whole base
    std::int32_t transparent = 0;    ///< non-zero: overlay pixels of the transparent colour show the base
    std::int32_t pick = 0;           ///< non-zero: the transparent colour is the overlay's top-left pixel
    std::int32_t transparentRed = 0; ///< 0..255 (filled by pick)
    std::int32_t transparentGreen = 0;
    std::int32_t transparentBlue = 0; ///< 8-bit images compare their grey byte with this one
    std::int32_t x = 0;               ///< overlay's first column in the base (tile clear)
    std::int32_t y = 0;               ///< overlay's first memory row in the base (rows run bottom-up)
};
static_assert(sizeof(OverlaySettings) == 36);

/// Base and destination have the same size and depth (8 or 24 bits), the overlay that depth too;
/// rows are DWORD aligned. Progress is called as (user, row + 1, height) before each row. Returns 1
/// when done, 0 when cancelled or when the images or settings do not fit together (nothing written).
int OverlayBits(const BITMAPINFOHEADER* destinationHeader, BYTE* destinationBits, const BITMAPINFOHEADER* baseHeader,
                const BYTE* baseBits, const BITMAPINFOHEADER* overlayHeader, const BYTE* overlayBits,
                OverlaySettings* settings, ImagingProgress progress, void* user);
