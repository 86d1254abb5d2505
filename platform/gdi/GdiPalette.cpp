#include "platform/gdi/GdiPalette.h"

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

struct HPALETTE__ {
    std::vector<PALETTEENTRY> entries;
};

namespace {

std::mutex g_palettesLock;
std::unordered_map<HPALETTE, std::unique_ptr<HPALETTE__>>& Palettes()
{
    static std::unordered_map<HPALETTE, std::unique_ptr<HPALETTE__>> palettes;
    return palettes;
}

HPALETTE__& DefaultPalette()
{
    // The static colours: the first ten and the last ten entries of the system palette.
    static HPALETTE__ palette{{{0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
                               {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
                               {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
                               {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
                               {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}}};
    return palette;
}

} // namespace

HPALETTE CreatePalette(const LOGPALETTE* palette)
{
    if (!palette || palette->palNumEntries == 0 || palette->palNumEntries > 256)
        return nullptr;
    auto object = std::make_unique<HPALETTE__>();
    object->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    HPALETTE handle = object.get();
    std::lock_guard lock(g_palettesLock);
    Palettes().emplace(handle, std::move(object));
    return handle;
}

BOOL DeleteObject(HPALETTE palette)
{
    std::unique_ptr<HPALETTE__> doomed;
    std::lock_guard lock(g_palettesLock);
    const auto it = Palettes().find(palette);
    if (it == Palettes().end())
        return FALSE;
    doomed = std::move(it->second);
    Palettes().erase(it);
    return TRUE;
}

HPALETTE GetDefaultPalette()
{
    return &DefaultPalette();
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries)
{
    std::lock_guard lock(g_palettesLock);
    const HPALETTE__* object = nullptr;
    if (palette == &DefaultPalette()) {
        object = palette;
    } else {
        const auto it = Palettes().find(palette);
        if (it == Palettes().end())
            return 0;
        object = it->second.get();
    }
    const auto size = static_cast<UINT>(object->entries.size());
    if (!entries)
        return size;
    UINT copied = 0;
    for (UINT i = start; i < size && copied < count; ++i)
        entries[copied++] = object->entries[i];
    return copied;
}

HGDIOBJ GetCurrentObject(CDC* dc, UINT kind)
{
    if (!dc)
        return nullptr;
    switch (kind) {
    case OBJ_PAL: return dc->GetCurrentPalette();
    case OBJ_BITMAP: return dc->GetCurrentBitmap();
    case OBJ_PEN: return dc->GetCurrentPen();
    case OBJ_BRUSH: return dc->GetCurrentBrush();
    default: return nullptr;
    }
}

HPALETTE CDC::SelectPalette(HPALETTE palette, BOOL)
{
    const HPALETTE previous = GetCurrentPalette();
    m_palette = palette == GetDefaultPalette() ? nullptr : palette;
    return previous;
}

HPALETTE CDC::GetCurrentPalette() const
{
    return m_palette ? m_palette : GetDefaultPalette();
}
