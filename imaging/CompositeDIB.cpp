/*
 * Lays one picture over another through optional masks, and offers smaller pixel operations for
 * shading, mask outlines and tinting. CompositeDIB works on a copy of the base and first brings
 * the masks to the depth of their pictures, while BlendLayerDIB hands its arguments straight on
 * and blends into the base it is given. The shading and outline functions change their target in
 * place and answer 0, with nothing written, when depths or sizes do not fit.
 */
#include "imaging/CompositeDIB.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ImagingMath.h"
#include "imaging/PixelFormatConverters.h"

#include <algorithm>
#include <cstring>

namespace {

using orquil::imaging::LoadWord;
using orquil::imaging::StoreWord;

// An 8-bit mask of an image with 16 bits a channel becomes 16-bit grey; false when that fails.
bool WidenMask(const CDIBPtr& image, CDIBPtr& mask)
{
    // True also when there is nothing to widen: no picture, no mask, an 8-bit picture or a mask
    // that is 16-bit already.
    if (!image.IsValid() || !mask.IsValid() || !image->Is16BitPerChannel() || mask->Is16BitPerChannel())
        return true;
    mask = ConvertGrey8ToGrey16(mask, nullptr, nullptr);
    return mask.IsValid() != nullptr;
}

} // namespace

CDIBPtr CompositeDIB(const CDIBPtr& base, const CDIBPtr& baseMask, const CDIBPtr& layer, const CDIBPtr& layerMask,
                     const LayerBlendParams* params, ImagingProgress progress, void* user)
{
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory || !base.IsValid())
        return {};
    CDIBPtr copy = factory->CopyDIB(base);
    if (!copy)
        return {};
    // Own handles, because WidenMask replaces the one it is given; the caller's masks stay as they
    // were.
    CDIBPtr layerMaskUsed = layerMask;
    CDIBPtr baseMaskUsed = baseMask;
    if (!WidenMask(layer, layerMaskUsed) || !WidenMask(base, baseMaskUsed))
        return {};
    BlendLayerDIBs(copy, baseMaskUsed, layer, layerMaskUsed, params, progress, user);
    return copy;
}

int BlendLayerDIB(const CDIBPtr& base, const CDIBPtr& baseMask, const CDIBPtr& layer, const CDIBPtr& layerMask,
                  const LayerBlendParams* params, ImagingProgress progress, void* user)
{
    return BlendLayerDIBs(base, baseMask, layer, layerMask, params, progress, user);
}

// A map value of 98 leaves the pixel alone, higher values lighten it and lower ones darken it.
// With 118 a channel of 100 becomes 120, and one of 250 stops at 255.
int ApplyEmbossShading(const CDIBPtr& image, const CDIBPtr& map)
{
    if (!image.IsValid() || !map.IsValid() || image->GetBitCount() != 24 || map->GetBitCount() != 8 ||
        image->GetWidth() != map->GetWidth() || image->GetHeight() != map->GetHeight())
        return 0;
    for (int row = 0; row < image->GetHeight(); ++row) {
        BYTE* p = image->GetScanLine(row);
        const BYTE* m = map->GetScanLine(row);
        for (int x = 0; x < image->GetWidth(); ++x)
            for (int c = 0; c < 3; ++c)
                p[3 * x + c] = static_cast<BYTE>(std::clamp(p[3 * x + c] + m[x] - 98, 0, 255));
    }
    return 1;
}

// Writes 80 into every channel of the target where a non-zero mask pixel lies on an edge. Mask and
// target must be different buffers, or the marks would be read as mask values by the pixels that
// follow.
int MarkMaskEdges(const CDIBPtr& mask, const CDIBPtr& target)
{
    if (!mask.IsValid() || !target.IsValid() || mask->GetBitCount() != 8 ||
        (target->GetBitCount() != 8 && target->GetBitCount() != 24) || mask->GetWidth() != target->GetWidth() ||
        mask->GetHeight() != target->GetHeight())
        return 0;
    const int width = mask->GetWidth();
    const int bytes = target->GetBitCount() / 8;
    // The last column has no right neighbours in its row: it is left out like the first.
    for (int row = 1; row + 1 < mask->GetHeight(); ++row) {
        // Scan lines count from the bottom, so the row above is row + 1. The loop leaves out the
        // first and last rows, which lack one of these neighbours.
        const BYTE* above = mask->GetScanLine(row + 1);
        const BYTE* here = mask->GetScanLine(row);
        const BYTE* below = mask->GetScanLine(row - 1);
        BYTE* out = target->GetScanLine(row);
        for (int x = 1; x + 1 < width; ++x) {
            if (here[x] == 0)
                continue;
            const int sum = above[x - 1] + above[x] + above[x + 1] + here[x - 1] + here[x + 1] + below[x - 1] +
                            below[x] + below[x + 1];
            // Eight neighbours of 255 add up to 2040, the inside of a full area, and 0 is a lone
            // pixel; neither is marked. A single neighbour at 254 gives 2039 and is enough.
            if (sum >= 1 && sum <= 2039)
                std::memset(out + static_cast<std::size_t>(x) * bytes, 80, static_cast<std::size_t>(bytes));
        }
    }
    return 1;
}

// Moves a pixel towards a colour by amount, which has to lie in 0..1 because the results are not
// clamped. 24-bit pixels are stored blue first, 64-bit ones red first.
void PullPixelToColor(const BYTE* pixel, BYTE* result, int bits, double amount, COLORREF color)
{
    // Brings the 8-bit colour to the 16-bit range: 255 becomes 65280.
    const int scale = bits == 64 ? 256 : 1;
    const int cr = static_cast<int>(color & 0xFF) * scale;
    const int cg = static_cast<int>((color >> 8) & 0xFF) * scale;
    const int cb = static_cast<int>((color >> 16) & 0xFF) * scale;
    int red, green, blue;
    if (bits == 64) {
        red = LoadWord(pixel);
        green = LoadWord(pixel + 2);
        blue = LoadWord(pixel + 4);
    } else {
        blue = pixel[0];
        green = pixel[1];
        red = pixel[2];
    }
    // Copies the pixel exactly, including the fourth word of a 64-bit pixel, which the path below
    // sets to 0.
    if (amount == 0.0) {
        std::memcpy(result, pixel, bits == 64 ? 8 : 3);
        return;
    }
    // Red is first drawn towards the smaller of its half and the mean of green and blue, then
    // mixed with the colour like the others. Red 200, green 100, blue 60 with amount 0.5 gives 80
    // * 0.5 + 200 * 0.5 = 140; a colour without red then brings it to 70.
    const int r1 = static_cast<int>(std::min(red / 2, (green + blue) / 2) * amount + red * (1.0 - amount));
    const int b = static_cast<int>(blue * (1.0 - amount) + cb * amount + 0.5);
    const int g = static_cast<int>(green * (1.0 - amount) + cg * amount + 0.5);
    const int r = static_cast<int>(r1 * (1.0 - amount) + cr * amount + 0.5);
    if (bits == 64) {
        StoreWord(result, static_cast<unsigned>(r));
        StoreWord(result + 2, static_cast<unsigned>(g));
        StoreWord(result + 4, static_cast<unsigned>(b));
        StoreWord(result + 6, 0);
    } else {
        result[0] = static_cast<BYTE>(b);
        result[1] = static_cast<BYTE>(g);
        result[2] = static_cast<BYTE>(r);
    }
}

// Reads three bytes, so the pixel must be a 24-bit one, as in IsBlackPixel.
bool IsWhitePixel(const BYTE* pixel)
{
    return pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255;
}

bool IsBlackPixel(const BYTE* pixel)
{
    return pixel[0] == 0 && pixel[1] == 0 && pixel[2] == 0;
}
