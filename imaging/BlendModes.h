#pragma once
// The table of blend modes: how a layer pixel combines with a base pixel under a mode number and an
// opacity. The result is written into the base pixel.

#include "platform/base/WinTypes.h"

/// Blend-mode numbers.
enum BlendMode : int {
    BlendNormal = 0,
    BlendScreen = 1,
    BlendMultiply = 2,
    BlendDodge = 3,
    BlendBurn = 4,
    BlendOverlay = 5,
    BlendDifference = 6,
    BlendDarken = 7,
    BlendLighten = 8,
    BlendHardLight = 9,
    BlendSoftLight = 10,
    BlendHue = 11,
    BlendSaturation = 12,
    BlendColor = 13,
    BlendLuminosity = 14,
    BlendDissolve = 15,
    BlendOverlayScreen = 17,
};

/// Three bytes blue, green, red; opacity 0..255 (255 or more: full). modeParam is mode 17's mix
/// amount (null: mode 17 acts as mode 0). Unknown modes leave the base as it is.
void BlendPixelByMode(BYTE* base, const BYTE* layer, int opacity, int mode, const int* modeParam = nullptr);
/// Four 16-bit channels red, green, blue, fourth; opacity 0..65535; modes 0 to 15. At full opacity
/// the fourth channel becomes the layer's in mode 0 and keeps its value in every other mode.
void BlendPixelByMode16(WORD* base, const WORD* layer, int opacity, int mode);
/// The 16-bit blend of the parallel routines: the same, except that at full amount the whole pixel
/// becomes the result, the fourth word the top pixel's, in every mode.
void BlendPixel64ByMode(WORD* base, const WORD* layer, int opacity, int mode);
/// Dissolve (mode 15) draws one sequence per row, seeded from 1 and the row, so its pattern does not
/// depend on how rows are shared out among threads. Call at the start of each row; other modes: nothing.
void SeedDissolveRow(int mode, int row);

/// Mode 0 alone: above 254 a copy, else each channel b + ((opacity (l - b)) >> 8).
void BlendPixelNormal(BYTE* base, const BYTE* layer, int opacity);
/// Mode 0 alone for 16-bit channels: above 65534 all four copied, else the three colour channels mixed.
void BlendPixelNormal16(WORD* base, const WORD* layer, int opacity);
