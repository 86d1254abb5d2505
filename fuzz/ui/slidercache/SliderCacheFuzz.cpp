// Reads a slider cache file and a bundle cursor file from the same bytes: a damaged header, size or
// offset must never read outside the bytes given.

#include "platform/widgets/BundleCursors.h"
#include "ui/sliders/SliderBitmapCache.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (auto cursor = orquil::widgets::ReadCursorFile(std::span(data, size)))
        (void)cursor->image.pixel(cursor->hotSpot);
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The size the cache expects comes from the bundle image; try a few small ones.
    for (const QSize expected : {QSize(7, 3), QSize(16, 16), QSize(170, 24)})
        if (auto image = orquil::sliders::DecodeBmp24(bytes, expected))
            (void)image->pixel(expected.width() - 1, expected.height() - 1);
    return 0;
}
