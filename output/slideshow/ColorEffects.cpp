/*
 * Runs a picture through one imaging filter and hands back an RGB32 result.
 * ApplyImagingColorEffect drives the work: MakeFilter picks a filter with its matching parameters,
 * ToDib24 copies the picture into a buffer the filter can read, and DibToQImage turns the filtered
 * buffer back into a QImage. When a step gives nothing usable, the caller gets its own picture
 * back, so a failure costs only the effect.
 */
#include "output/slideshow/ColorEffects.h"

#include "imaging/CDIB.h"
#include "imaging/CDIBFactory.h"
#include "imaging/filters/adjust/CChannelMixer.h"
#include "imaging/filters/adjust/CColorize.h"
#include "imaging/filters/adjust/CSaturation.h"
#include "imaging/filters/blur/CDiffuseGlow.h"
#include "platform/gdi/CDC.h"

#include <cstring>
#include <memory>

namespace orquil::slideshow {

namespace {

// A 24-bit buffer (rows bottom-up) holding the picture.
CDIBPtr ToDib24(const QImage& picture)
{
    if (!CDIBFactory::Acquire())
        CDIBFactory::CreateInstance();
    const CDIBFactoryRef factory = CDIBFactory::Acquire();
    if (!factory)
        return {};
    // Three bytes a pixel with blue first, which lets whole rows be copied below without touching
    // single pixels.
    const QImage rgb = picture.convertToFormat(QImage::Format_BGR888);
    if (rgb.isNull())
        return {};
    CDIBPtr dib = factory->GetDIB(rgb.width(), rgb.height(), 24);
    const CDIB* buffer = dib.IsValid();
    if (!buffer || !buffer->IsContiguous())
        return {};
    // Both keep blue, green, red in memory; the buffer's rows run bottom-up.
    const std::size_t rowBytes = static_cast<std::size_t>(rgb.width()) * 3;
    for (int y = 0; y < rgb.height(); ++y) {
        BYTE* to = buffer->GetScanLine(rgb.height() - 1 - y);
        if (!to)
            return {};
        // Copies the pixels only: a row 5 pixels wide is 15 bytes, and QImage pads it to 16.
        std::memcpy(to, rgb.constScanLine(y), rowBytes);
    }
    return dib;
}

// Filter and parameters are chosen together because Apply needs the pair to match. For an unknown
// effect both stay null, so the caller must test the filter before it dereferences the parameters.
std::unique_ptr<CImageFilter> MakeFilter(int effect, std::unique_ptr<CFilterParams>& params)
{
    switch (effect) {
    case 1:
        params = std::make_unique<CChannelMixerParams>();
        return std::make_unique<CChannelMixer>();
    case 2:
        params = std::make_unique<CColorizeParams>();
        return std::make_unique<CColorize>();
    case 3: {
        auto saturation = std::make_unique<CSaturationParams>();
        saturation->Saturation = 20;
        params = std::move(saturation);
        return std::make_unique<CSaturation>();
    }
    case 4:
        params = std::make_unique<CDiffuseGlowParams>();
        return std::make_unique<CDiffuseGlow>();
    default:
        return {};
    }
}

} // namespace

QImage ApplyImagingColorEffect(int effect, const QImage& picture)
{
    if (picture.isNull())
        return picture;
    std::unique_ptr<CFilterParams> params;
    const std::unique_ptr<CImageFilter> filter = MakeFilter(effect, params);
    if (!filter)
        return picture;
    try {
        const CDIBPtr input = ToDib24(picture);
        if (!input.IsValid())
            return picture;
        CDIBPtr output;
        const CDIBPtr result = filter->Apply(output, input, *params);
        const CDIB* dib = result.IsValid();
        // The result must keep the picture's size, as callers are promised.
        if (!dib || !dib->IsContiguous() || dib->GetWidth() != picture.width() || dib->GetHeight() != picture.height())
            return picture;
        QImage shown = DibToQImage(dib->GetBitmapInfo(), dib->GetBits());
        return shown.isNull() ? picture : shown.convertToFormat(QImage::Format_RGB32);
    } catch (const std::exception&) {
        // A picture too large for another buffer is shown without its effect.
        return picture;
    }
}

} // namespace orquil::slideshow
