#pragma once
// Bitmaps, icons and colours: packed DIBs of DIB sections, alpha of 32-bit sections, the icon
// list of file types, icons of plug-in files, the screen's colour depth and lighter colours.

#include "platform/gdi/WinGdi.h"
#include "platform/qxm/GlobalMemory.h"

#include <QIcon>

#include <map>
#include <string>
#include <vector>

/// The 12-byte header of old DIBs; its colour table has 3-byte entries.
struct BITMAPCOREHEADER {
    DWORD bcSize = 12;
    WORD bcWidth = 0;
    WORD bcHeight = 0;
    WORD bcPlanes = 0;
    WORD bcBitCount = 0;
};
static_assert(sizeof(BITMAPCOREHEADER) == 12);

/// Colour-table entries of an info or core header: colours-used when set (info header only),
/// else 2, 16 or 256 for 1, 4 and 8 bits, none for other depths.
int GetDibColorCount(const void* header);
/// The colour table's bytes (4 per entry after an info header, 3 after a core header).
int GetDibPaletteSize(const void* header);

/// A new movable block with the section as a packed DIB (15 and 16 bits become 24); null on
/// failure. The palette is not used: sections carry their own colours.
HGLOBAL BitmapToPackedDib(HBITMAP bitmap, HPALETTE palette = nullptr);
/// A new 32-bit section holding the given part of the bitmap; null on failure.
HBITMAP CopyBitmapRect(HBITMAP bitmap, int x, int y, int width, int height);

/// Bits per pixel of the screen: 15 reported as 16, above 24 as 24; 0 without a screen.
int GetScreenColorDepth();
/// Replaces the screen's depth as read (tests); null restores the screen.
void SetScreenColorDepthSource(int (*source)());

/// Premultiplies a 32-bit section; with opaqueKey every alpha becomes 255 first and pixels the
/// colour of the first pixel become transparent. 1, or 0 when it is no 32-bit section.
int AdjustBitmapAlpha(HBITMAP bitmap, BOOL opaqueKey);
bool BitmapHasAlpha(HBITMAP bitmap);
int SetBitmapAlpha(HBITMAP bitmap, BYTE alpha);

/// Icons of file types, by MIME type, from the icon theme; an index stays valid for the process.
class SystemImageList {
public:
    /// The index of a MIME type's icon, added on first use.
    int IndexOfMimeType(const std::string& mimeType);
    /// Adds an icon under a MIME type (replacing its icon when known); answers its index.
    int Add(const std::string& mimeType, const QIcon& icon);
    QIcon Icon(int index) const;
    int Count() const { return static_cast<int>(m_icons.size()); }

private:
    std::vector<QIcon> m_icons;
    std::map<std::string, int> m_indexes;
};
using HIMAGELIST = SystemImageList*;

/// The process's list of small or large icons.
HIMAGELIST GetSystemImageList(bool smallIcons);
/// The index of the icon of a file without a known type; asked once and kept.
int GetGenericFileIconIndex();

/// The icon stored in a plug-in file (a PNG in its ".orquil.icon" section for index 0, in
/// ".orquil.icon.<index>" for the others, read without loading the library) as a 32 or 16-pixel
/// icon. A null icon when there is none.
QIcon ExtractFileIcon(const std::u16string& file, int index, bool large);

/// Each of red, green and blue moved towards 255 by factor (0 < factor <= 1); else unchanged.
COLORREF LightenColor(COLORREF color, double factor);
