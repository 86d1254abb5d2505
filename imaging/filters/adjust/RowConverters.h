#pragma once
// One-row routines that change the layout of pixel rows: palette and packed rows expanded to 24 bits,
// 8-bit rows packed to 1 or 4 bits, CMYK and 32-bit rows to 24 bits, nearest-pixel row scaling by
// depth; and the quarter and half turns of DIB sections. Counts are pixels; packed rows hold the
// leftmost pixel in the most significant bits; 24-bit pixels are bytes blue, green, red.

#include "platform/base/WinTypes.h"
#include "platform/gdi/WinGdi.h"

#include <memory>

/// 512 bytes: entries 0 .. 255 are 0, entry 256 + k is k.
using CMYKTable = std::unique_ptr<BYTE[]>;
void BuildCMYKTable(CMYKTable* table);
void FreeCMYKTable(CMYKTable* table);
/// CMYK (interleaved cyan, magenta, yellow, black, or four planes of count bytes with planar set) to
/// 24-bit; invert replaces each value v by 255 - v first. Full black ink gives 1, as the table says.
void ConvertCMYKRowToBGR(const BYTE* table, const BYTE* source, BYTE* destination, int count, int invert, int planar);

/// Bytes 0, 1, 2 of each 4-byte pixel.
void CopyRow32To24(const BYTE* source, BYTE* destination, int count);
/// 5-5-5 words (blue in the low bits) to 24 bits, each channel's low three bits 0.
void ConvertRow555To24(const BYTE* source, BYTE* destination, int count);
/// One byte per bit (zero or one); may expand in place.
void ExpandRow1To8(const BYTE* source, BYTE* destination, int count, BYTE zero, BYTE one);
/// One byte per nibble, high nibble first; may expand in place.
void ExpandRow4To8(const BYTE* source, BYTE* destination, int count);
/// Eight bytes of 0 or 1 per destination byte; a last partial byte is shifted to the high end.
void PackRow8To1(const BYTE* source, BYTE* destination, int count);
/// Two values 0 .. 15 per byte, high nibble first; an odd last value goes into the high nibble.
void PackRow8To4(const BYTE* source, BYTE* destination, int count);
/// Palette lookups to 24 bits; the 1-bit form may expand in place.
void ExpandRow1To24(const BYTE* source, BYTE* destination, int count, const RGBQUAD* palette);
void ExpandRow4To24(const BYTE* source, BYTE* destination, int count, const RGBQUAD* palette);
void ExpandRow8To24(const BYTE* source, BYTE* destination, int count, const RGBQUAD* palette);

/// Nearest-pixel scaling of one row: destination pixel i takes source pixel
/// floor(i x sourceCount / destinationCount). ScaleRow4 ORs into the destination, which the caller clears.
void ScaleRow4(const BYTE* source, int sourceCount, BYTE* destination, int destinationCount);
void ScaleRow8(const BYTE* source, int sourceCount, BYTE* destination, int destinationCount);
void ScaleRow16(const BYTE* source, int sourceCount, BYTE* destination, int destinationCount);
void ScaleRow24(const BYTE* source, int sourceCount, BYTE* destination, int destinationCount);
void ScaleRow32(const BYTE* source, int sourceCount, BYTE* destination, int destinationCount);
void ScaleRow64(const BYTE* source, int sourceCount, BYTE* destination, int destinationCount);
/// Reduces a 1-bit row: destination bit j takes source bit ceil((j + 1) x sourceCount /
/// destinationCount) - 1; it clears the destination first and never enlarges.
void ScaleRow1(const BYTE* source, int sourceCount, BYTE* destination, int destinationCount);
/// The 16-bit scaler combined with ConvertRow555To24.
void ScaleRow555To24(const BYTE* source, int sourceCount, BYTE* destination, int destinationCount);
/// Dispatches on 1, 4, 8, 16, 24, 32 and 64 bits a pixel; 0, with nothing written, for any other
/// depth or a count below 1.
int ScaleRowNearest(const BYTE* source, int sourceCount, BYTE* destination, int destinationCount, int bitsPerPixel);

/// A new DIB section turned by 90 (clockwise as displayed), 180, 270 or -90 degrees; null for angle 0 or
/// any other angle, a handle that is no section, a depth the turn does not take (half turns: 1, 8,
/// 16 and 24 bits; quarter turns: 8, 16 and 24 bits) or a failed allocation. A section of 8 bits or
/// fewer needs a palette, which becomes the new section's colour table. The caller owns the result.
HBITMAP RotateBitmapQuarter(HBITMAP bitmap, const RGBQUAD* palette, int angle);
