/*
 * Builds a malloc'ed linked chain of EXIF elements that replace fields of a source picture's EXIF.
 * BuildSaveExifOverrides decides which fields apply and appends them in order through a head and
 * tail pair, so the head it returns is the whole chain and belongs to the caller.
 */
#include "imageio/SaveExifOverrides.h"

#include "imageio/EncodeParams.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

ExifMetadataItem* MakeExifRational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator)
{
    // Zeroed memory leaves next null, so an element appended last ends the chain.
    auto* element = static_cast<ExifMetadataItem*>(std::calloc(1, sizeof(ExifMetadataItem)));
    if (element == nullptr)
        return nullptr;
    // Eight bytes do not fit the inline four: the value lives in its own block.
    auto* bytes = static_cast<std::uint8_t*>(std::malloc(8));
    if (bytes == nullptr) {
        std::free(element);
        return nullptr;
    }
    std::memcpy(bytes, &numerator, 4);
    std::memcpy(bytes + 4, &denominator, 4);
    element->tag = tag;
    element->type = 5; // RATIONAL
    element->count = 1;
    element->value.bytes = bytes;
    return element;
}

namespace {

void Append(ExifMetadataItem*& head, ExifMetadataItem*& tail, ExifMetadataItem* element)
{
    // A failed allocation arrives here as null and only that field is left out; the rest of the
    // chain stays intact.
    if (element == nullptr)
        return;
    if (tail != nullptr)
        tail->next = element;
    else
        head = element;
    tail = element;
}

std::uint32_t DotsPerInch(LONG pixelsPerMetre)
{
    // 11811 pixels per metre / 39.37 = 300.0, giving 300.
    const double dpi = std::nearbyint(static_cast<double>(pixelsPerMetre) / 39.37);
    // 10 pixels per metre gives 0.25, which rounds to 0 and is raised to 1, so the resolution is
    // never zero.
    return dpi < 1.0 ? 1u : static_cast<std::uint32_t>(dpi);
}

} // namespace

ExifMetadataItem* BuildSaveExifOverrides(const ExifMetadataItem* sourceExif, const BITMAPINFOHEADER* savedHeader,
                                         bool uprightPixels)
{
    if (sourceExif == nullptr)
        return nullptr;
    ExifMetadataItem* head = nullptr;
    ExifMetadataItem* tail = nullptr;
    if (savedHeader != nullptr && savedHeader->biXPelsPerMeter > 0 && savedHeader->biYPelsPerMeter > 0) {
        Append(head, tail, MakeExifShort(kExifResolutionUnitTag, 2));
        Append(head, tail, MakeExifRational(kExifXResolutionTag, DotsPerInch(savedHeader->biXPelsPerMeter), 1));
        Append(head, tail, MakeExifRational(kExifYResolutionTag, DotsPerInch(savedHeader->biYPelsPerMeter), 1));
    }
    if (uprightPixels && FindExifTag(sourceExif, kExifOrientationTag) != nullptr)
        Append(head, tail, MakeExifShort(kExifOrientationTag, 1));
    return head;
}
