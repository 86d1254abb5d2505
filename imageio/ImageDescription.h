#pragma once
// Describing an image in one line of text, fitting sizes into boxes and pixel budgets, and
// making a page palette from a pixel buffer's colour table. No state.

#include "imageio/GdiPalette.h"

#include "platform/gdi/WinGdi.h"

#include <cstdint>
#include <string>

/// One-line description: "title (3@100x50x256 jpeg)" and the like, lower-cased. path may be
/// null; the folder is joined with "/" on this system.
void DescribeImageFormat(std::u16string& text, const char16_t* path, std::uint32_t formatId, int width, int height,
                         int bitsPerPixel, int pageCount, bool parentheses, bool withFolder, bool withFormatName);

/// True when the path's extension (without its dot) is not empty and a decoder lists it.
bool IsKnownImageExtension(const char16_t* path);

/// The size fitted into the box keeping its aspect ratio, never enlarged, each side at least 1.
/// A box side of 0 takes the image's side; a zero width or height comes back unchanged.
SIZE FitSizeWithin(int boxWidth, int boxHeight, int width, int height);

/// The size scaled to about area pixels, each side truncated.
SIZE ScaleSizeToArea(std::int64_t area, int width, int height);

/// A palette of count entries of the header's colour table; none above 8 bits per pixel.
HPALETTE CreatePaletteFromColorTable(const BITMAPINFOHEADER* header, int count);
