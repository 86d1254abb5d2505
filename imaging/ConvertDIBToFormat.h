#pragma once
// The generic pixel-format converter: raw header and pixels in, a new header block (header and
// colour table) and pixel block out, both from new[] so that the factory can adopt them.

#include "imaging/Progress.h"
#include "platform/gdi/WinGdi.h"

/// Converts to target format 37, 40, 48, 65, 68, 72, 129, 132 or 136 from sources 37, 40, 65, 68, 72,
/// 129, 132 or 136. When source and target are equal and the source has more than 8 bits per pixel,
/// or no palette is given, the outputs are the inputs themselves. With a palette, 4 and 8-bit colour
/// targets are mapped into it; without, they get a median-cut palette of colorCount colours (0: 16 or
/// 256). Returns 1, or 0 on failure or cancel (outputs then untouched).
int ConvertDIBToFormat(int sourceFormat, const BITMAPINFOHEADER* header, const BYTE* bits, int targetFormat,
                       BITMAPINFOHEADER** outHeader, BYTE** outBits, ImagingProgress progress, void* user,
                       const RGBQUAD* palette, int colorCount);
