/*
 * Looks up the fields a maker-note decoder needs in an EXIF table, checks them and passes them to
 * DecodeMakerNote. Each failed check returns before the decoder is called, so no rows are added
 * then.
 */
#include "metadata/DecodeExifMakerNote.h"

#include "core/StringTable.h"
#include "metadata/ExifMetadata.h"
#include "metadata/FormatExifValue.h"

namespace {

constexpr std::uint32_t kMakerNoteTag = 0x927C;
constexpr std::uint32_t kMakeTag = 0x010F;
constexpr std::uint32_t kModelTag = 0x0110;
constexpr int kNameRoom = 32;

} // namespace

BOOL DecodeExifMakerNote(const ExifMetadata* exif, std::int32_t offsetBase, StringTable* labels, StringTable* values,
                         HINSTANCE module, std::int32_t* makerCode, std::int32_t byteOrder)
{
    // Ownership is set before any check, so both tables own their texts even when the answer is
    // FALSE.
    if (labels)
        labels->SetOwnsItems(true);
    if (values)
        values->SetOwnsItems(true);
    if (!exif)
        return FALSE;

    const ExifMetadataItem* note = exif->FindItem(kMakerNoteTag);
    const ExifMetadataItem* make = exif->FindItem(kMakeTag);
    if (!note || !make)
        return FALSE;
    const std::uint64_t noteBytes = Exif::ValueByteCount(*note);
    const std::uint8_t* noteData = Exif::GetValuePointer(*note);
    // DecodeMakerNote takes the length as a signed 32-bit number, so a larger note is refused
    // before the cast.
    if (noteBytes == 0 || !noteData || noteBytes > static_cast<std::uint64_t>(INT32_MAX))
        return FALSE;

    char16_t makeText[kNameRoom] = {};
    char16_t modelText[kNameRoom] = {};
    if (!FormatExifValue(make, makeText, kNameRoom, module))
        return FALSE;
    // A missing model is accepted and leaves an empty text; one that is present but cannot be
    // formatted ends the call.
    if (const ExifMetadataItem* model = exif->FindItem(kModelTag);
        model && !FormatExifValue(model, modelText, kNameRoom, module))
        return FALSE;

    return DecodeMakerNote(exif, noteData, static_cast<std::int32_t>(noteBytes), makeText, modelText, offsetBase,
                           byteOrder, module, labels, values, makerCode);
}
