#pragma once
// Reader of the bundle's icon files (icons/<id>.ico): a directory of entries, each a
// BITMAPINFOHEADER image (colour bits then the AND mask) or a PNG. Every count, offset, header
// size and depth is checked against the bytes present; entries that do not fit are skipped.

#include "platform/gdi/WinGdi.h"

#include <cstddef>
#include <span>
#include <vector>

/// One icon image inside its resource, as the icon helpers describe it.
struct IconImage_Tag {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    const BYTE* colorBits = nullptr;
    const BYTE* maskBits = nullptr;
    const BITMAPINFOHEADER* header = nullptr;
};

namespace orquil::ui {

/// A readable BITMAPINFOHEADER image of the directory, in directory order.
struct IconEntry {
    std::span<const BYTE> image; // the header, colour table, colour bits and mask
    BITMAPINFOHEADER header;
};

/// The directory's images whose header, palette and colour bits fit their bytes. PNG-coded
/// entries and entries outside the file are left out; a damaged directory gives none.
std::vector<IconEntry> ReadIconDirectory(std::span<const BYTE> file);

} // namespace orquil::ui
