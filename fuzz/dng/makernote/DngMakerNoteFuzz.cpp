// Feeds arbitrary bytes as a DNG's private data to the maker-note recovery: the first byte picks
// the camera make and model, the rest is the tag's value.

#include "core/StringTable.h"
#include "metadata/DngMakerNote.h"
#include "metadata/ExifMetadata.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

struct Camera {
    const char* make;
    const char* model;
};

constexpr Camera kCameras[] = {
    {"Canon", "Canon EOS 5D"},        {"NIKON CORPORATION", "NIKON D70"}, {"PENTAX Corporation", "PENTAX K10D"},
    {"SAMSUNG", "SAMSUNG GX10"},      {"OLYMPUS IMAGING CORP.", "E-1"},   {"SONY", "DSLR-A700"},
    {"Panasonic", "DMC-GF1"},         {"FUJIFILM", "FinePix S5Pro"},
};

// The item starts zeroed by calloc, so InitFromBytes never meets indeterminate fields. The length
// fits the 32-bit cast because the caller caps the input at 1 MiB.
ExifMetadataItem* Element(std::uint16_t tag, std::uint16_t type, const void* bytes, std::size_t length)
{
    auto* item = static_cast<ExifMetadataItem*>(std::calloc(1, sizeof(ExifMetadataItem)));
    Exif::InitFromBytes(*item, tag, type, bytes, static_cast<std::int32_t>(length));
    return item;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One byte is needed to pick the camera. An input of exactly one byte goes on with an empty
    // private data value.
    if (size < 1 || size > (1u << 20))
        return 0;
    // The table has 8 rows, so a first byte of 13 gives index 5, the SONY entry.
    const Camera& camera = kCameras[data[0] % std::size(kCameras)];
    ExifMetadata exif;
    // strlen leaves the terminating zero out of the stored length.
    exif.InsertSorted(Element(0x010F, EXIF_ASCII, camera.make, std::strlen(camera.make)));
    exif.InsertSorted(Element(0x0110, EXIF_ASCII, camera.model, std::strlen(camera.model)));
    exif.InsertSorted(Element(EXIF_TAG_DNG_PRIVATE_DATA, EXIF_BYTE, data + 1, size - 1));
    StringTable names;
    StringTable values;
    std::int32_t maker = 0;
    std::uint8_t* blob = nullptr;
    std::uint32_t length = 0;
    DecodeDngPrivateMakerNote(&exif, &names, &values, nullptr, &maker, &blob, &length);
    // The blob comes back through a raw pointer and is released here with delete[]; it stays null,
    // which delete[] accepts, if nothing was handed out.
    delete[] blob;
    return 0;
}
