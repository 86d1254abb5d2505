#pragma once
// The host's thumbnail road for the decoder fuzz targets: a page decoded for a 160 x 160 box,
// its block taken over by the host and shrunk into the box by both area averagers.

#include "imageio/DecodeHelpers.h"
#include "imaging/CDIB.h"
#include "imaging/ImageScaling.h"
#include "qxm/ImageKit/PlugInSupport.h"

#include <algorithm>
#include <cstdint>

template <typename Decoder>
void DecodeIntoThumbnailBox(Decoder& decoder, std::int32_t page)
{
    constexpr int kBox = 160;
    orquil::qxm::DibBuffer dib(orquil::qxm::GlobalDibAllocator());
    if (decoder.DecodePage(page, kBox, kBox, dib) != orquil::qxm::kCodecOk)
        return;
    const CDIBPtr buffer = DIBFromPackedDIB(orquil::qxm::DetachGlobalDib(dib));
    if (!buffer.IsValid())
        return;
    const double factor = std::min(static_cast<double>(kBox) / buffer->GetWidth(),
                                   static_cast<double>(kBox) / buffer->GetHeight());
    if (factor >= 1.0)
        return;
    const SIZE size{std::max(1, static_cast<int>(buffer->GetWidth() * factor)),
                    std::max(1, static_cast<int>(buffer->GetHeight() * factor))};
    for (const int method : {RESIZE_AREA_AVERAGE, RESIZE_AREA_AVERAGE_SHARPEN})
        ShrinkDecodedPage(buffer, size, method);
}
