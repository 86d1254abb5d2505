#pragma once
// Soften and sharpen by fixed-shape 3 x 3 kernels whose strength is a level 0..100, on raw bits.
// Source and destination have the same size and layout and may be the same memory. The border rows
// and columns are copied unchanged. Progress is called as (user, row, height) for every interior
// row; a zero answer cancels.

#include "imaging/Progress.h"
#include "platform/gdi/WinGdi.h"

/// 24-bit pixels, rows DWORD aligned. 1 when done; 0 when refused (compression not 0, bit count not
/// 24, level outside 0..100) or cancelled.
int SoftenBits24(const BITMAPINFOHEADER* header, const BYTE* source, BYTE* destination, int level,
                 ImagingProgress progress, void* user);
/// 64-bit pixels (four 16-bit channels, the first three filtered), rows of width x 8 bytes.
int SoftenBits64(const BITMAPINFOHEADER* header, const BYTE* source, BYTE* destination, int level,
                 ImagingProgress progress, void* user);
int SharpenBits24(const BITMAPINFOHEADER* header, const BYTE* source, BYTE* destination, int level,
                  ImagingProgress progress, void* user);
int SharpenBits64(const BITMAPINFOHEADER* header, const BYTE* source, BYTE* destination, int level,
                  ImagingProgress progress, void* user);
