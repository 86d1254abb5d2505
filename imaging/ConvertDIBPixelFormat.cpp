/*
 * Chooses a route between two pixel formats and joins the converters that make it up. The generic
 * converter does not read 16-bit channels or 32-bit pixels, so such sources take a direct
 * conversion or pass through 24 bits first. A result may be the source handle itself, so writing
 * into it can change the source. Where a route has two converting steps, both get the progress
 * callback, and an empty handle from the first ends the route.
 */
#include "imaging/ConvertDIBPixelFormat.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBToFormat.h"
#include "imaging/FormatConversion.h"
#include "imaging/PixelFormatConverters.h"

#include <algorithm>

namespace {

// The generic converter on a buffer of a format it reads; the factory adopts the new blocks.
CDIBPtr ConvertGeneric(const CDIBPtr& source, int targetFormat, ImagingProgress progress, void* user,
                       const RGBQUAD* palette, int colorCount)
{
    const CDIBPtr contiguous = CopyDIBForProcessing(source);
    if (!contiguous)
        return {};
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    BITMAPINFOHEADER* header = nullptr;
    BYTE* bits = nullptr;
    if (!ConvertDIBToFormat(contiguous->GetPixelFormat(), contiguous->GetHeader(), contiguous->GetBits(), targetFormat,
                            &header, &bits, progress, user, palette, colorCount))
        return {};
    // Equal pixel pointers mean that the converter handed its inputs back. The buffer already owns
    // that memory, so the factory must not adopt it a second time.
    if (bits == contiguous->GetBits())
        return contiguous;
    CDIBPtr result = factory->GetDIBFromHeaderAndBits(reinterpret_cast<BYTE*>(header), bits);
    if (!result) {
        delete[] bits;
        return {};
    }
    result->AddFlags(source->GetFlags());
    return result;
}

} // namespace

CDIBPtr ConvertDIBPixelFormat(const CDIBPtr& source, int targetFormat, ImagingProgress progress, void* user,
                              const RGBQUAD* palette, int colorCount)
{
    if (!source.IsValid())
        return {};
    const int format = source->GetPixelFormat();
    // Comes before the equal-format test, which would otherwise return a grey image with a
    // reversed or shuffled palette unchanged.
    if (format == PF_GREY8 && targetFormat == PF_GREY8 && !palette)
        return RemapGreyToIdentityRamp(source);
    if (format == targetFormat && (source->GetBitCount() > 8 || !palette))
        return source;
    if (format == PF_RGB64 && targetFormat == PF_GREY16)
        return Convert48ToGrey16(source, progress, user);
    if (format == PF_GREY16 && targetFormat == PF_RGB64)
        return ConvertGrey16To48(source, progress, user);
    // The direct routes between the two 16-bit formats are done above, so a source here has at
    // most 8 bits a channel and loses nothing by the step through 24 bits.
    if (targetFormat == PF_RGB64 || targetFormat == PF_GREY16) {
        CDIBPtr rgb = format == PF_RGB24   ? source
                      : format == PF_RGB32 ? ConvertToRGB24(source)
                                           : ConvertGeneric(source, PF_RGB24, progress, user, nullptr, 0);
        if (!rgb)
            return {};
        return targetFormat == PF_RGB64 ? Convert24To48(rgb, progress, user) : Convert24ToGrey16(rgb, progress, user);
    }
    if (format == PF_RGB64 || format == PF_GREY16 || format == PF_RGB32) {
        // The generic converter reads none of these: go through 24-bit first.
        CDIBPtr rgb = format == PF_RGB64    ? Convert48To24(source, progress, user)
                      : format == PF_GREY16 ? ConvertGrey16To24(source, progress, user)
                                            : ConvertToRGB24(source);
        if (!rgb || targetFormat == PF_RGB24)
            return rgb;
        return ConvertGeneric(rgb, targetFormat, progress, user, palette, colorCount);
    }
    return ConvertGeneric(source, targetFormat, progress, user, palette, colorCount);
}

CDIBPtr ConvertDIBTo24Or48(const CDIBPtr& source, ImagingProgress progress, void* user)
{
    if (!source.IsValid())
        return {};
    const int format = source->GetPixelFormat();
    if (format == PF_RGB24 || format == PF_RGB64)
        return source;
    // Widened to 64 bits rather than 24 so that the 16-bit grey precision survives.
    if (format == PF_GREY16)
        return ConvertGrey16To48(source, progress, user);
    return ConvertDIBPixelFormat(source, PF_RGB24, progress, user, nullptr, 0);
}

CDIBPtr RemapGreyToIdentityRamp(const CDIBPtr& source)
{
    if (!source.IsValid() || source->GetPixelFormat() != PF_GREY8)
        return source;
    const RGBQUAD* palette = source->GetPalette();
    const int entries = std::min(source->GetNumColors(), 256);
    BYTE levels[256];
    bool identity = true;
    for (int i = 0; i < 256; ++i) {
        // An index past the table reads as the table's last entry, as the drawing code shows it.
        const int entry = entries > 0 ? std::min(i, entries - 1) : i;
        // The blue byte alone stands for the level, as a grey entry has three equal channels. With
        // a reversed table, index 10 has entry 245, so its pixels become 245. Without a table the
        // index is the level, and the source is returned.
        levels[i] = palette && entries > 0 ? palette[entry].rgbBlue : static_cast<BYTE>(i);
        identity = identity && levels[i] == i;
    }
    if (identity)
        return source;
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    const int width = source->GetWidth(), height = source->GetHeight();
    CDIBPtr ramp = factory->GetGreyDIB(width, height);
    if (!ramp)
        return {};
    for (int y = 0; y < height; ++y) {
        const BYTE* from = source->GetScanLine(y);
        BYTE* to = ramp->GetScanLine(y);
        for (int x = 0; x < width; ++x)
            to[x] = levels[from[x]];
    }
    ramp->AddFlags(source->GetFlags());
    return ramp;
}
