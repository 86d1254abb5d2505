/*
 * Checks a buffer and two rectangles, then passes them as plain arguments to a shrink, a
 * nearest-pixel enlargement or a smooth enlargement. Each draw function starts with Prepare, which
 * fills the two structs or makes the call return 0 before anything is drawn. DrawScaledFiltered
 * can fall back to DrawScaledFast, which picks the shrink when either side gets smaller, while
 * DrawScaledAreaAverage uses the shrink whatever the sizes. The structs borrow the buffer's header
 * and bits, so the buffer must stay alive during the call.
 */
#include "imaging/ScaledDrawing.h"

#include "imaging/CDIB.h"
#include "imaging/develop/scaling/ZoomedDrawing.h"
#include "platform/gdi/CDC.h"

#include <algorithm>
#include <array>
#include <cstring>

// The image displays draw through the develop pipeline's zoomed drawing; these adapt a buffer and
// two rectangles to its arguments.

namespace {

/// A buffer's header, bits, palette (always 256 entries, so no index reads past it) and row order.
struct SourceArguments {
    const BITMAPINFOHEADER* header = nullptr;
    const BYTE* bits = nullptr;
    std::array<RGBQUAD, 256> palette{};
    int rowsBottomUp = 1;
};

// Destination size, and the source rectangle as origin and size. Once Prepare succeeds, both sizes
// are positive and the rectangle lies inside the buffer.
struct Geometry {
    int width = 0;
    int height = 0;
    int sourceLeft = 0;
    int sourceTop = 0;
    int sourceWidth = 0;
    int sourceHeight = 0;
};

// On false the geometry may already be filled in, but the arguments are untouched, so callers must
// not draw from either.
bool Prepare(const RECT& destination, const RECT& source, const CDIBPtr& dib, SourceArguments& arguments,
             Geometry& geometry)
{
    const CDIB* d = dib.IsValid();
    if (!d || !d->GetHeader() || !d->GetBits() || !IsReadableDibHeader(*d->GetHeader()))
        return false;
    geometry.width = destination.right - destination.left;
    geometry.height = destination.bottom - destination.top;
    geometry.sourceLeft = source.left;
    geometry.sourceTop = source.top;
    geometry.sourceWidth = source.right - source.left;
    geometry.sourceHeight = source.bottom - source.top;
    // Right and bottom are exclusive: in a buffer 100 pixels wide, 0 to 100 is accepted and 1 to
    // 101 is refused.
    if (geometry.width <= 0 || geometry.height <= 0 || geometry.sourceWidth <= 0 || geometry.sourceHeight <= 0 ||
        source.left < 0 || source.top < 0 || source.right > d->GetWidth() || source.bottom > d->GetHeight())
        return false;
    arguments.header = d->GetHeader();
    arguments.bits = d->GetBits();
    // A positive biHeight means that the first row in memory is the bottom of the picture.
    arguments.rowsBottomUp = arguments.header->biHeight > 0 ? 1 : 0;
    // The clamp keeps the copy within the array. A 16-colour palette fills the first 16 entries
    // and the rest stay zero.
    if (d->GetBitCount() <= 8 && d->GetPalette())
        std::copy_n(d->GetPalette(), std::clamp(d->GetNumColors(), 0, 256), arguments.palette.begin());
    return true;
}

} // namespace

void TintExposure(BYTE* pixel, int shadowLimit, int highlightLimit)
{
    TintExposedPixel(pixel, shadowLimit, highlightLimit);
}

int DrawScaledFast(CDC* dc, const RECT& destination, const RECT& source, int, const CDIBPtr& dib,
                   const GammaCurve* gamma, CColorManager* colourManager, const ExposureWarning& warning)
{
    SourceArguments a;
    Geometry g;
    if (!Prepare(destination, source, dib, a, g))
        return 0;
    // Replication needs a destination not smaller than the rectangle; a smaller one is shrunk.
    if (g.width < g.sourceWidth || g.height < g.sourceHeight)
        return DrawShrunk(dc, destination.left, destination.top, g.width, g.height, a.header, a.bits,
                          a.palette.data(), g.sourceLeft, g.sourceTop, g.sourceWidth, g.sourceHeight, a.rowsBottomUp,
                          warning.shadows, warning.highlights, warning.shadowLimit, warning.highlightLimit, gamma,
                          nullptr, 0, colourManager);
    // Reached only when neither side gets smaller, equal sizes included. A 100 x 100 rectangle
    // drawn at 200 x 50 has already gone to DrawShrunk because of its height.
    return DrawEnlargedNearest(dc, destination.left, destination.top, g.width, g.height, a.header, a.bits,
                               a.palette.data(), g.sourceLeft, g.sourceTop, g.sourceWidth, g.sourceHeight,
                               a.rowsBottomUp, warning.shadows, warning.highlights, warning.shadowLimit,
                               warning.highlightLimit, gamma, colourManager);
}

// The fallback passes on the original rectangles, so DrawScaledFast runs Prepare again and chooses
// between shrinking and replicating by itself.
int DrawScaledFiltered(CDC* dc, const RECT& destination, const RECT& source, int rowsBottomUp, const CDIBPtr& dib,
                       const GammaCurve* gamma, CColorManager* colourManager, const ExposureWarning& warning, int)
{
    SourceArguments a;
    Geometry g;
    if (!Prepare(destination, source, dib, a, g))
        return 0;
    // The smooth enlargement has no exposure tint: with a warning on, the pixels are replicated so
    // the warning still shows.
    if (warning.IsOn() || g.width < g.sourceWidth || g.height < g.sourceHeight)
        return DrawScaledFast(dc, destination, source, rowsBottomUp, dib, gamma, colourManager, warning);
    return DrawEnlargedSmooth(dc, destination.left, destination.top, g.width, g.height, a.header, a.bits,
                              a.palette.data(), g.sourceLeft, g.sourceTop, g.sourceWidth, g.sourceHeight,
                              a.rowsBottomUp, gamma, colourManager);
}

int DrawScaledAreaAverage(CDC* dc, const RECT& destination, const RECT& source, int, const CDIBPtr& dib,
                          const GammaCurve* gamma, CColorManager* colourManager, const ExposureWarning& warning,
                          std::vector<BYTE>* keptRows)
{
    SourceArguments a;
    Geometry g;
    if (!Prepare(destination, source, dib, a, g))
        return 0;
    // Stays null when the caller wants no rows. If the shrink hands none back either, keptRows
    // keeps its earlier content.
    std::unique_ptr<BYTE[]> kept;
    const int lines = DrawShrunk(dc, destination.left, destination.top, g.width, g.height, a.header, a.bits,
                                 a.palette.data(), g.sourceLeft, g.sourceTop, g.sourceWidth, g.sourceHeight,
                                 a.rowsBottomUp, warning.shadows, warning.highlights, warning.shadowLimit,
                                 warning.highlightLimit, gamma, keptRows ? &kept : nullptr, keptRows ? 1 : 0,
                                 colourManager);
    if (keptRows && kept) {
        // Handed back top row first; the shrink keeps the source's row order.
        const std::size_t stride = DibStride(g.width, 24);
        keptRows->assign(stride * static_cast<std::size_t>(g.height), 0);
        // With bottom-up rows and a height of 3, output rows 0, 1 and 2 come from kept rows 2, 1
        // and 0; top-down rows keep their order.
        for (int r = 0; r < g.height; ++r)
            std::memcpy(keptRows->data() + static_cast<std::size_t>(r) * stride,
                        kept.get() + static_cast<std::size_t>(a.rowsBottomUp ? g.height - 1 - r : r) * stride, stride);
    }
    return lines;
}
