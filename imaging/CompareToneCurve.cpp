/*
 * Passes a tone-curve comparison on to MeasureToneCurve and builds a GDI palette from the halftone
 * colours.
 */
#include "imaging/CompareToneCurve.h"

#include "imaging/ImageDifference.h"
#include "imaging/ReduceDIBColors.h"
#include "platform/gdi/GdiPalette.h"

#include <cstdint>
#include <vector>

int CompareToneCurve(const CDIBPtr& a, const CDIBPtr& b, ToneCurveProgress progress, void* data)
{
    return MeasureToneCurve(a, b, progress, data);
}

HPALETTE CreateDisplayPalette(double gamma)
{
    // Written as a negation so that a gamma that is not a number is refused too.
    if (!(gamma > 0.0))
        return nullptr;
    const std::vector<HalftonePaletteEntry> colours = CreateHalftonePalette(gamma);
    if (colours.empty())
        return nullptr;
    // LOGPALETTE already contains one entry, so the block has room for one more than is used.
    std::vector<std::uint8_t> block(sizeof(LOGPALETTE) + sizeof(PALETTEENTRY) * colours.size());
    auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
    // The version number GDI expects in a LOGPALETTE.
    palette->palVersion = 0x300;
    palette->palNumEntries = static_cast<WORD>(colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i)
        palette->palPalEntry[i] = PALETTEENTRY{colours[i].red, colours[i].green, colours[i].blue, 0};
    return CreatePalette(palette);
}
