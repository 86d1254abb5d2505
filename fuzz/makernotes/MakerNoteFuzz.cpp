// Feeds arbitrary bytes to the maker-note decoder: the first byte picks the camera maker (and a
// model whose records have their own layout), the second the stream's byte order, the next two
// a small offset base; the rest is the note.

#include "metadata/MakerNote.h"

#include <cstdint>
#include <cstdlib>
#include <iterator>

namespace {

struct Camera {
    const char16_t* make;
    const char16_t* model;
};

constexpr Camera kCameras[] = {
    {u"Canon", u"Canon EOS 350D DIGITAL"},
    {u"CASIO COMPUTER CO.,LTD", u"QV-3000EX"},
    {u"OLYMPUS OPTICAL CO.,LTD", u"C2000Z"},
    {u"NIKON CORPORATION", u"NIKON D70"},
    {u"FUJIFILM", u"FinePix S5Pro"},
    {u"Minolta Co., Ltd.", u"DiMAGE 7i"},
    {u"PENTAX Corporation", u"PENTAX Optio 550"},
    {u"SONY", u"DSLR-A700"},
    {u"SONY", u"DSLR-A230"},
    {u"SONY", u"NEX-5"},
    {u"SONY", nullptr},
    {u"Panasonic", u"DMC-GF1"},
    {u"Panasonic", u"DMC-FZ10"},
    {u"SAMSUNG", u"NX100"},
    {u"SEIKO EPSON CORP.", u"R-D1"},
};

// An EXIF table with the ISO field, which the Canon decoder reads.
const ExifMetadata& ExifTable()
{
    static const ExifMetadata* table = [] {
        auto* exif = new ExifMetadata();
        auto* iso = static_cast<ExifMetadataItem*>(std::malloc(sizeof(ExifMetadataItem)));
        const std::uint16_t value = 200;
        Exif::InitFromBytes(*iso, 0x8827, EXIF_SHORT, &value, 2);
        exif->InsertSorted(iso);
        return exif;
    }();
    return *table;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 4)
        return 0;
    const Camera& camera = kCameras[data[0] % std::size(kCameras)];
    const std::int32_t byteOrder = data[1] & 1;
    const std::int32_t offsetBase = static_cast<std::int16_t>(data[2] | data[3] << 8);
    StringTable labels;
    StringTable values;
    labels.SetOwnsItems(true);
    values.SetOwnsItems(true);
    std::int32_t code = 0;
    DecodeMakerNote(&ExifTable(), data + 4, static_cast<std::int32_t>(size - 4), camera.make, camera.model, offsetBase,
                    byteOrder, nullptr, &labels, &values, &code);
    if (labels.GetCount() != values.GetCount())
        std::abort();
    return 0;
}
