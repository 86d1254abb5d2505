#pragma once
// Camera maker notes (EXIF tag 0x927C): recognises the maker family that wrote the block, walks
// its field directory and turns the fields it knows into display rows of a label and a value.
// Every read of the camera's bytes stays inside the note, whatever its counts and offsets say.

#include "core/StringTable.h"
#include "metadata/ExifMetadata.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>

/// The maker family whose decoder ran to its end.
enum MakerNoteCode : std::int32_t {
    MAKER_NOTE_CANON = 13,
    MAKER_NOTE_CASIO = 14,
    MAKER_NOTE_OLYMPUS = 15,
    MAKER_NOTE_NIKON = 16,
    MAKER_NOTE_FUJIFILM = 17,
    MAKER_NOTE_MINOLTA = 18,
    MAKER_NOTE_PENTAX = 19, // also Samsung notes with the "AOC" header
    MAKER_NOTE_SONY = 20,
    MAKER_NOTE_PANASONIC = 21,
    MAKER_NOTE_SAMSUNG = 22,
    MAKER_NOTE_EPSON = 23,
};

/// Byte-order flags of a note: "II" and "MM".
inline constexpr std::int32_t MAKER_NOTE_LITTLE_ENDIAN = 1;
inline constexpr std::int32_t MAKER_NOTE_BIG_ENDIAN = 0;

/// Decodes the note into rows appended to labels and values (which should own their texts).
/// make and model are the display texts of the EXIF Make and Model fields (model may be null);
/// offsetBase is the note's position in the stream its value offsets count in; byteOrder is the
/// enclosing stream's. The maker code is written only when a family completes. True when labels
/// holds at least one row on return.
BOOL DecodeMakerNote(const ExifMetadata* exif, const void* note, std::int32_t length, const char16_t* make,
                     const char16_t* model, std::int32_t offsetBase, std::int32_t byteOrder, HINSTANCE module,
                     StringTable* labels, StringTable* values, std::int32_t* makerCode);

/// Reads the directory whose 16-bit count lies at note position start into table (in directory
/// order). byteOrder may be flipped when the count only makes sense the other way. A value
/// outside the note is skipped, or fails the walk when strict. 1 when read, 0 when not.
int ReadMakerNoteDirectory(const void* note, std::int32_t offsetBase, std::int32_t start, std::int32_t length,
                           ExifMetadata& table, std::int32_t& byteOrder, bool strict);

/// The string resource from the module (null: the language bundle); empty when missing.
std::u16string LoadMakerNoteText(HINSTANCE module, UINT id);
