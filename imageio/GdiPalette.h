#pragma once
// Logical palettes of pages of 8 bits per pixel or fewer. The page owns its palette while its
// owning flag is set; a caller that detaches it deletes it with DeletePalette.

#include "platform/gdi/WinGdi.h"

#include <vector>

// PALETTEENTRY, LogicalPalette and HPALETTE are the device contexts' (platform/gdi/WinGdi.h).

struct HENHMETAFILE__;

/// Metafiles of vector pages stay opaque handles: nothing on this system plays them.
using HENHMETAFILE = HENHMETAFILE__*;

/// A palette of count colour-table entries (red, green, blue taken over, flags 0).
HPALETTE CreatePaletteFromEntries(const RGBQUAD* colors, int count);
void DeletePalette(HPALETTE palette);
