#pragma once
// Pieces shared by the masked blending routines (not for use outside them).

#include "imaging/BlendModes.h"
#include "platform/base/WinTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

/// The region clamped to a buffer: columns left .. right - 1, rows counted from the top top .. bottom - 1.
struct MaskRegion {
    int left = 0, top = 0, right = 0, bottom = 0;
};

inline MaskRegion ClampMaskRegion(const RECT* clip, int width, int height)
{
    const RECT r = clip ? *clip : RECT{0, 0, width, height};
    return MaskRegion{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width), std::min(r.bottom, height)};
}

/// One 24-bit pixel of a masked blend: out = layer over base by mask x opacity. out may be base.
inline void BlendMasked24(BYTE* out, const BYTE* base, const BYTE* layer, int mask, int opacity, int mode,
                          const int* modeParam)
{
    BYTE pixel[3] = {base[0], base[1], base[2]};
    if (opacity == 100 && mode == BlendNormal) {
        if (mask == 255) {
            std::memcpy(pixel, layer, 3);
        } else {
            for (int c = 0; c < 3; ++c)
                pixel[c] = static_cast<BYTE>(pixel[c] + ((mask * (layer[c] - pixel[c])) >> 8));
        }
    } else {
        const int amount = opacity == 100 ? mask : static_cast<int>(std::round(opacity * 0.01 * mask));
        BlendPixelByMode(pixel, layer, amount, mode, modeParam);
    }
    std::memcpy(out, pixel, 3);
}

/// Blue, green and red of a 64-bit pixel reduced to their high bytes.
inline void HighBytes64(BYTE* bgr, const BYTE* pixel)
{
    bgr[0] = pixel[5];
    bgr[1] = pixel[3];
    bgr[2] = pixel[1];
}
