#pragma once
// Pixel helpers of the page decoder and the encoder: packed buffers from plug-ins, gamma on
// whole buffers, bit-count reduction, pixel-format choice and conversion of single lines.

#include "imaging/CDIBPtr.h"
#include "imaging/GammaCurve.h"
#include "platform/qxm/GlobalMemory.h"

#include "platform/gdi/WinGdi.h"

#include <array>
#include <cstdint>

/// A registered buffer over a packed DIB's pixels (bottom-up, whatever the block's row order):
/// the buffer takes the block over and frees it with its pixels, nothing is copied. Null, with
/// the block freed, when the header, its colour table or the pixels do not fit in the block, or
/// the depth is not one the program reads.
CDIBPtr DIBFromPackedDIB(HGLOBAL block);

/// A decoded page shrunk to size by a RESIZE_ method. Pages the area scaler cannot read (32 and
/// 64 bits, 16-bit grey) are reduced first, as the stepwise path reduces their lines. Null on
/// failure.
CDIBPtr ShrinkDecodedPage(const CDIBPtr& page, SIZE size, int method);

/// Applies the gamma to every pixel of a contiguous buffer in place (to its colour table for 8
/// bits or fewer). False for a depth it cannot map.
bool ApplyGammaToDIB(const CDIBPtr& dib, double gamma);

/// The buffer reduced to bits per pixel: 8 (grey with grey, else a palette of at most
/// colorLimit colours), 16 (5-5-5), 24, or 1 and 4 (palette). Palette modes: 0 no dithering,
/// 1 ordered dithering, 2 error diffusion, 3 an optimal (median-cut) palette. Null on failure.
CDIBPtr ConvertDIBToBitCount(const CDIBPtr& source, int paletteMode, int bits, int colorLimit, bool grey);

/// The id of the list that source converts to at the least cost, walking the list from its end;
/// -1 when none is reachable.
int ChoosePixelFormat(int source, const std::uint32_t* formats, int count);

/// One line of count pixels of bits (1, 4, 8 with the colour table; 16 as 5-5-5; 24, 32, 64)
/// as 24-bit blue, green, red.
void LineTo24(const BYTE* source, int bits, int count, const RGBQUAD* colors, BYTE* target);
