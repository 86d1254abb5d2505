/*
 * Creates, reads and frees logical palettes and ties them to a device context's selection. A
 * handle is the plain address of a heap object with no table of live handles behind it, so a freed
 * one must not be passed back in. The context holds null while the default palette is selected,
 * and its getter turns that null into the shared static palette.
 */
#include "platform/gdi/GdiPalette.h"

namespace {

// One static instance, because DeleteObject and SelectPalette recognise the default palette by its
// address.
LogicalPalette& DefaultPalette()
{
    // The static colours: the first ten and the last ten entries of the system palette.
    static LogicalPalette palette{
        0x300, {{0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},   {0, 0, 128, 0},
                {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0}, {192, 220, 192, 0}, {166, 202, 240, 0},
                {255, 251, 240, 0}, {160, 160, 164, 0}, {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},
                {255, 255, 0, 0},   {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0}}};
    return palette;
}

} // namespace

HPALETTE CreatePalette(const LOGPALETTE* palette)
{
    if (!palette || palette->palNumEntries == 0 || palette->palNumEntries > 256)
        return nullptr;
    auto* object = new LogicalPalette;
    object->version = palette->palVersion;
    // palPalEntry is declared with one element, so the caller must have allocated palNumEntries
    // entries behind the header.
    object->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
    return object;
}

BOOL DeleteObject(HPALETTE palette)
{
    if (!palette || palette == &DefaultPalette())
        return FALSE;
    delete palette;
    return TRUE;
}

HPALETTE GetDefaultPalette()
{
    return &DefaultPalette();
}

UINT GetPaletteEntries(HPALETTE palette, UINT start, UINT count, PALETTEENTRY* entries)
{
    if (!palette)
        return 0;
    const auto size = static_cast<UINT>(palette->entries.size());
    if (!entries)
        return size;
    UINT copied = 0;
    // With 20 entries, start 18 and count 5 copy two; a start of 20 or more copies none.
    for (UINT i = start; i < size && copied < count; ++i)
        entries[copied++] = palette->entries[i];
    return copied;
}

HGDIOBJ GetCurrentObject(CDC* dc, DWORD kind)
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
    // Selecting null therefore has the same effect as selecting the default palette.
    m_palette = palette == GetDefaultPalette() ? nullptr : palette;
    return previous;
}

HPALETTE CDC::GetCurrentPalette() const
{
    return m_palette ? m_palette : GetDefaultPalette();
}
