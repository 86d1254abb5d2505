#pragma once
// Logical palettes: made from a LOGPALETTE, selected into a device context and read back. The
// palette drawing of paletted sections asks the context for its selected palette.

#include "platform/gdi/CDC.h"

struct LOGPALETTE {
    WORD palVersion = 0x300;
    WORD palNumEntries = 0;
    PALETTEENTRY palPalEntry[1];
};

// Object kinds of GetCurrentObject.
inline constexpr DWORD OBJ_PEN = 1;
inline constexpr DWORD OBJ_BRUSH = 2;
inline constexpr DWORD OBJ_PAL = 5;
inline constexpr DWORD OBJ_BITMAP = 7;

/// A palette of the entries (1 to 256); null for another count.
HPALETTE CreatePalette(const LOGPALETTE* palette);
/// Frees a palette made by CreatePalette; FALSE for null and the default palette.
BOOL DeleteObject(HPALETTE palette);
/// The palette of the default context: the 20 static system colours.
HPALETTE GetDefaultPalette();
/// Copies entries from start; answers the number copied (the entry count when entries is null),
/// 0 for a null handle.
UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries);
/// The selected object of the kind: the palette, the DIB section, the pen or the brush; null for
/// another kind or no context.
HGDIOBJ GetCurrentObject(CDC* dc, DWORD kind);
/// GetObject under its wide name: a DIB section's description.
inline int GetObjectW(HBITMAP bitmap, int size, void* out)
{
    return GetObject(bitmap, size, out);
}
