#pragma once
// Taking a picture from the clipboard as a pixel buffer. A bitmap offered as "image/bmp" is read
// from its device-independent block (after the 14-byte file header); any other image the
// clipboard offers is taken as 32-bit pixels. The block comes from another program, so every
// size, depth, colour count and row length is checked against the bytes present.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

#include <cstddef>

/// True when the clipboard holds a picture.
bool IsClipboardImageAvailable();
/// The clipboard's picture as a buffer: 32-bit pictures become 24-bit, 16-bit bit-field pictures
/// 5-5-5. Null when the clipboard holds none or its block is damaged.
CDIBPtr GetDIBFromClipboard();
/// The same conversion of a packed DIB block (header, colour table or masks, pixels).
CDIBPtr DIBFromClipboardBlock(const BYTE* block, std::size_t size);
/// 16-bit bit-field pixels (masks red, green, blue) to 5-5-5; rows of both are 4-byte aligned.
/// Does nothing unless bitsPerPixel is 16 or when a mask is 0.
void ConvertBitfields16To555(const DWORD masks[3], const BYTE* source, BYTE* target, int width, int height,
                             int bitsPerPixel);
