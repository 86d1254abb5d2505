/*
 * Builds a 24-bit layer and an 8-bit mask at one size, taking the mask from the given alpha, from
 * a key colour or from a plain opaque fill. The picture is brought to 24 bits first, so that the
 * key test can read three bytes a pixel. One check at the end judges all three ways, and a failure
 * leaves both outputs empty.
 */
#include "imaging/WatermarkLayer.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/ConvertDIBPixelFormat.h"
#include "imaging/ImageScaling.h"

#include <cstring>

namespace {

constexpr int kLargestSide = 60000;

CDIBPtr ScaleTo(const CDIBPtr& image, SIZE size, bool fast)
{
    if (!image.IsValid() || (image->GetWidth() == size.cx && image->GetHeight() == size.cy))
        return image;
    // One long side is enough: with fast, 1200 x 300 passes 0 but 999 x 999 passes 5.
    return ResampleDIB(image, size, fast && (size.cx >= 1000 || size.cy >= 1000) ? 0 : 5);
}

CDIBPtr AsGrey(const CDIBPtr& image)
{
    if (!image.IsValid() || image->GetBitCount() == 8)
        return image;
    return ConvertDIBPixelFormat(image, 72, nullptr, nullptr, nullptr, 0);
}

} // namespace

bool PrepareWatermarkLayer(const CDIBPtr& picture, const CDIBPtr& alpha, bool useAlpha, bool cutColour,
                           COLORREF colour, SIZE size, bool fast, CDIBPtr& layer, CDIBPtr& mask)
{
    // Emptied before any test, so neither output may be the same object as picture or alpha.
    layer = CDIBPtr();
    mask = CDIBPtr();
    if (!picture.IsValid() || size.cx <= 0 || size.cy <= 0 || size.cx > kLargestSide || size.cy > kLargestSide)
        return false;
    CDIBPtr rgb = picture->GetBitCount() == 24 ? picture : ConvertDIBPixelFormat(picture, 40, nullptr, nullptr, nullptr, 0);
    if (!rgb.IsValid() || rgb->GetBitCount() != 24)
        return false;
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    CDIBPtr cut;
    // Alpha wins over the key colour; asked for but missing, it gives way to the key colour or the
    // opaque fill.
    if (useAlpha && alpha.IsValid()) {
        cut = AsGrey(alpha);
    } else if (!cutColour) {
        // Nothing is cut: an opaque mask made at the placement's size, with no scaling.
        layer = ScaleTo(rgb, size, fast);
        mask = CDIBFactory::Acquire()->GetGreyDIB(size.cx, size.cy);
        if (mask.IsValid())
            for (int y = 0; y < size.cy; ++y)
                std::memset(mask->GetScanLine(y), 255, static_cast<std::size_t>(size.cx));
    } else {
        const int w = rgb->GetWidth(), h = rgb->GetHeight();
        cut = CDIBFactory::Acquire()->GetGreyDIB(w, h);
        if (!cut.IsValid())
            return false;
        // COLORREF keeps red in its low byte while the pixels run blue, green, red: 0x00FF8040
        // matches the bytes FF 80 40. The match is exact, so a pixel one step off stays opaque.
        const BYTE kr = colour & 0xFF, kg = (colour >> 8) & 0xFF, kb = (colour >> 16) & 0xFF;
        for (int y = 0; y < h; ++y) {
            const BYTE* c = rgb->GetScanLine(y);
            BYTE* m = cut->GetScanLine(y);
            for (int x = 0; x < w; ++x)
                m[x] = c[3 * x] == kb && c[3 * x + 1] == kg && c[3 * x + 2] == kr ? 0 : 255;
        }
    }
    if (cut.IsValid()) {
        layer = ScaleTo(rgb, size, fast);
        mask = AsGrey(ScaleTo(cut, size, fast));
    }
    if (!layer.IsValid() || layer->GetBitCount() != 24 || layer->GetWidth() != size.cx || layer->GetHeight() != size.cy ||
        !mask.IsValid() || mask->GetWidth() != size.cx || mask->GetHeight() != size.cy) {
        layer = CDIBPtr();
        mask = CDIBPtr();
        return false;
    }
    return true;
}
