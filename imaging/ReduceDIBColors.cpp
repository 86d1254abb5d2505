/*
 * Reduces an image to 8-bit palette or 16-bit pixels by one of two quantizers. ReduceDIBColors
 * checks the arguments and picks the route: a colour cube, or a median cut that also serves
 * palettes supplied by the caller. Both routes first get a source their quantizer can read, then
 * set the quantizer up, allocate the output and map it row by row. The screen wrappers choose the
 * arguments from the screen depth, and the halftone palette is read from the same colour cube
 * without mapping an image.
 */
#include "imaging/ReduceDIBColors.h"

#include "imaging/CColorCubeQuantizer.h"
#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/CMedianCutQuantizer.h"
#include "imaging/ConvertDIBPixelFormat.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kMedianCutColors = 236;

// Palette depths need their palette to be readable, and 16-bit sources must be 5-5-5; Readable
// converts what fails here to 24-bit.
bool CubeReads(int bits, const CDIB& dib)
{
    return bits == 24 || (bits == 16 && dib.GetPixelFormat() == PF_RGB555) ||
           ((bits == 1 || bits == 4 || bits == 8) && dib.GetPalette());
}

// Thumbnails and previews of other depths are read as 24-bit.
CDIBPtr Readable(const CDIBPtr& source, bool paletteAllowed)
{
    const int bits = source->GetBitCount();
    if (bits == 24 || (paletteAllowed && CubeReads(bits, *source.Get())))
        return CopyDIBForProcessing(source);
    return ConvertDIBPixelFormat(source, PF_RGB24, nullptr, nullptr, nullptr, 0);
}

CDIBPtr ReduceByColorCube(const CDIBPtr& source, int colorCount, int mode, int targetBits)
{
    // The other two modes, None and Ordered555, are given 24-bit input even when the source has a
    // palette.
    const bool paletteSource = mode == CColorCubeQuantizer::Ordered || mode == CColorCubeQuantizer::ErrorDiffusion;
    const CDIBPtr input = Readable(source, paletteSource);
    if (!input)
        return {};
    const CDIB& src = *input.Get();
    CColorCubeQuantizer quantizer;
    // Width, depth and palette come from the converted input, not from the source, because MapRow
    // is fed rows of that input.
    if (!quantizer.Init(colorCount, mode, src.GetWidth(), src.GetBitCount(), src.GetPalette()))
        return {};
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    CDIBPtr out;
    if (targetBits == 8) {
        RGBQUAD palette[256] = {};
        // The palette is fetched first because the 8-bit buffer is created with it; the 16-bit one
        // has none.
        quantizer.GetPalette(palette);
        out = factory->GetDIB(src.GetWidth(), src.GetHeight(), 8, colorCount, palette);
    } else {
        out = factory->GetDIB(src.GetWidth(), src.GetHeight(), 16);
    }
    if (!out)
        return {};
    for (int row = 0; row < src.GetHeight(); ++row)
        quantizer.MapRow(src.GetScanLine(row), out->GetScanLine(row), row);
    return out;
}

CDIBPtr ReduceByMedianCut(const CDIBPtr& source, int colorCount, const RGBQUAD* palette)
{
    const CDIBPtr input = Readable(source, false);
    if (!input)
        return {};
    const CDIB& src = *input.Get();
    CMedianCutQuantizer quantizer;
    if (!quantizer.Init(kMedianCutColors, true, src.GetWidth()))
        return {};
    // A caller's palette replaces the counting pass. Otherwise the whole image is read once to
    // build the histogram, which must be finished before GetPalette, and a second time to map it.
    if (palette) {
        quantizer.SetPalette(palette);
    } else {
        for (int row = 0; row < src.GetHeight(); ++row)
            quantizer.CountRow(src.GetScanLine(row));
        quantizer.FinishHistogram();
    }
    RGBQUAD table[256] = {};
    quantizer.GetPalette(table);
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    CDIBPtr out = factory->GetDIB(src.GetWidth(), src.GetHeight(), 8, colorCount, table);
    if (!out)
        return {};
    for (int row = 0; row < src.GetHeight(); ++row)
        quantizer.MapRow(src.GetScanLine(row), out->GetScanLine(row), src.GetWidth());
    return out;
}

} // namespace

CDIBPtr ReduceDIBColors(const CDIBPtr& source, int ditherType, int targetBits, int colorCount, const RGBQUAD* palette)
{
    if (!source.IsValid() || (palette && ditherType != ReduceErrorDiffusion))
        return {};
    if (targetBits == 8) {
        if (colorCount < 2 || colorCount > 256)
            return {};
        // Error diffusion takes two routes: with a palette it goes to the median-cut quantizer,
        // without one to the colour cube.
        if (ditherType == ReduceMedianCut || (ditherType == ReduceErrorDiffusion && palette))
            return ReduceByMedianCut(source, colorCount, palette);
        // The dither type is handed on as the quantizer mode, so the values of both enums must
        // stay in step. Unknown types fall back to 0, no dithering.
        const int mode = (ditherType == ReduceOrderedDither || ditherType == ReduceErrorDiffusion) ? ditherType : 0;
        return ReduceByColorCube(source, colorCount, mode, 8);
    }
    if (targetBits == 16) {
        if (colorCount != 0)
            return {};
        // Any type other than ordered dither is mapped without dithering at this depth.
        const int mode =
            ditherType == ReduceOrderedDither ? CColorCubeQuantizer::Ordered555 : CColorCubeQuantizer::None;
        return ReduceByColorCube(source, 65536, mode, 16);
    }
    return {};
}

CDIBPtr ReduceDIBColorsForScreen(const CDIBPtr& source, bool errorDiffusion, int screenBits)
{
    if (!source.IsValid())
        return {};
    const int bits = source->GetBitCount();
    // For an 8-bit screen, deeper sources are always reduced. Sources of 8 bits or less are
    // reduced only with error diffusion and otherwise come back as the same handle.
    if (screenBits == 8) {
        if (bits > 8)
            return ReduceDIBColors(source, errorDiffusion ? ReduceErrorDiffusion : ReduceMedianCut, 8, 236, nullptr);
        if (errorDiffusion)
            return ReduceDIBColors(source, ReduceErrorDiffusion, 8, 240, nullptr);
        return source;
    }
    if (screenBits == 16 && bits > 16)
        return ReduceDIBColors(source, ReduceOrderedDither, 16, 0, nullptr);
    return source;
}

CDIBPtr ReduceDIBColorsForScreen(const CDIBPtr& source, bool errorDiffusion)
{
    return ReduceDIBColorsForScreen(source, errorDiffusion, 32);
}

std::vector<HalftonePaletteEntry> CreateHalftonePalette(double gamma)
{
    CColorCubeQuantizer quantizer;
    quantizer.Init(240, CColorCubeQuantizer::None, 1, 24, nullptr);
    RGBQUAD colors[240];
    const int count = quantizer.GetPalette(colors);
    BYTE curve[256];
    // Gamma 2 maps 64 to sqrt(64 / 255) * 255 = 127.7, truncated to 127. A gamma of 0 is excluded
    // because its reciprocal does not exist, and 1 keeps the values exact.
    for (int v = 0; v < 256; ++v)
        curve[v] = static_cast<BYTE>(gamma != 1.0 && gamma != 0.0 ? std::pow(v / 255.0, 1.0 / gamma) * 255.0 : v);
    std::vector<HalftonePaletteEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        entries.push_back({curve[colors[i].rgbRed], curve[colors[i].rgbGreen], curve[colors[i].rgbBlue], 0});
    return entries;
}
