#include "imageio/GdiPalette.h"

HPALETTE CreatePaletteFromEntries(const RGBQUAD* colors, int count)
{
    if (colors == nullptr || count <= 0 || count > 256)
        return nullptr;
    auto* palette = new LogicalPalette;
    palette->entries.resize(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        palette->entries[static_cast<std::size_t>(i)] = {colors[i].rgbRed, colors[i].rgbGreen, colors[i].rgbBlue, 0};
    return palette;
}

void DeletePalette(HPALETTE palette)
{
    delete palette;
}
