#pragma once
// Drawing pixel buffers into a device context, 1:1 or scaled.

#include "imaging/CDIBPtr.h"
#include "platform/gdi/WinGdi.h"

class CDC;

/// Draws the whole buffer into rect with the program's own renderers; non-zero when it drew.
int DrawDIB(const CDIBPtr& dib, CDC* dc, const RECT& rect);
/// Lets the device context stretch; 16-bit-per-channel buffers are converted to 24 bits first.
int StretchDrawDIB(const CDIBPtr& dib, CDC* dc, const RECT& rect, int stretchMode);
/// Draws a source rectangle of header and bits into the destination rectangle; lines drawn or 0.
int RenderDIBToDC(CDC* dc, int x, int y, int width, int height, const BITMAPINFOHEADER* header, const BYTE* bits,
                  int sourceX, int sourceY, int sourceWidth, int sourceHeight, int topDown);
/// Draws part of a buffer; a source width or height of 0 means the buffer's.
int DrawDIBRegion(CDC* dc, int x, int y, int width, int height, const CDIBPtr& dib, int sourceX, int sourceY,
                  int sourceWidth, int sourceHeight, int topDown);
