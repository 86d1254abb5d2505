#include "tests/metadata/makernotes/NoteBuilder.h"

namespace orquil::test {

DecodeResult Decode(const std::string& note, const char16_t* make, const char16_t* model, std::int32_t offsetBase,
                    std::int32_t byteOrder, const ExifMetadata* exif)
{
    DecodeResult decoded;
    StringTable labels;
    StringTable values;
    labels.SetOwnsItems(true);
    values.SetOwnsItems(true);
    // A copy of exactly the note's bytes, so a read past its end is caught by the sanitizers.
    std::vector<std::uint8_t> bytes(note.begin(), note.end());
    decoded.result = DecodeMakerNote(exif, bytes.data(), static_cast<std::int32_t>(bytes.size()), make, model,
                                     offsetBase, byteOrder, nullptr, &labels, &values, &decoded.makerCode);
    for (int i = 0; i < labels.GetCount(); ++i)
        decoded.rows.emplace_back(labels.GetAt(i), values.GetAt(i));
    return decoded;
}

} // namespace orquil::test
