#pragma once
// Colour reduction to 8-bit palette or 16-bit 5-5-5 buffers, its screen-depth wrapper, and the
// 240-colour halftone palette.

#include "imaging/CDIBPtr.h"
#include "platform/gdi/WinGdi.h"

#include <vector>

/// Dither types of ReduceDIBColors.
enum ReduceDither : int {
    ReduceNoDither = 0,
    ReduceOrderedDither = 1,
    ReduceErrorDiffusion = 2,
    ReduceMedianCut = 3, ///< median-cut palette with error diffusion
};

/// A new 8-bit palette buffer (targetBits 8, colorCount 2..256) or 16-bit 5-5-5 buffer (targetBits 16,
/// colorCount 0). A palette is only accepted with error diffusion (its first 236 entries are used).
/// Null on a refused argument or a failed allocation.
CDIBPtr ReduceDIBColors(const CDIBPtr& source, int ditherType, int targetBits, int colorCount, const RGBQUAD* palette);
/// The source reduced to what a screen of screenBits bits per pixel shows, or the source unchanged.
CDIBPtr ReduceDIBColorsForScreen(const CDIBPtr& source, bool errorDiffusion, int screenBits);
/// As above for the screen of this system, which shows true colour: the source unchanged.
CDIBPtr ReduceDIBColorsForScreen(const CDIBPtr& source, bool errorDiffusion);

/// One entry of a logical palette.
struct HalftonePaletteEntry {
    BYTE red;
    BYTE green;
    BYTE blue;
    BYTE flags;
};

/// The 240-colour halftone palette (6 reds x 8 greens x 5 blues), through a gamma curve when gamma is
/// not 1 (and not 0).
std::vector<HalftonePaletteEntry> CreateHalftonePalette(double gamma);
