#pragma once
// Camera maker notes that a DNG carries inside its DNGPrivateData tag (50740) rather than in
// EXIF: the note is found in one of the known private blocks, decoded, and packed as the stored
// maker-note value (MakerNoteBlob followed by the note bytes). Every count and offset is checked
// against the bytes present.

#include "metadata/MakerNote.h"

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

/// The head of the stored maker-note value: both words little-endian on every machine.
struct MakerNoteBlob {
    std::uint8_t littleEndian[4]; // 1 when the note is little-endian
    std::uint8_t secondWord[4];   // the note's original offset or the format identifier
};
static_assert(sizeof(MakerNoteBlob) == 8, "stored byte for byte");

inline constexpr std::uint16_t EXIF_TAG_DNG_PRIVATE_DATA = 50740;

/// A note found in a private block, before decoding.
struct DngPrivateNote {
    std::vector<std::uint8_t> bytes;
    std::uint32_t secondWord = 0;
    bool littleEndian = false;
    bool prefixed = false; // PENTAX and SAMSUNG: "AOC\0" leads the stored bytes
};

/// The maker note of a JPEG held in memory, with the maker-note format identifier of its decoder;
/// the image side installs the reader (none: such notes are not found).
using EmbeddedJpegMakerNoteReader =
    std::function<bool(std::span<const std::uint8_t> jpeg, std::vector<std::uint8_t>& note, std::uint32_t& formatId)>;
void SetEmbeddedJpegMakerNoteReader(EmbeddedJpegMakerNoteReader reader);
bool ReadEmbeddedJpegMakerNote(std::span<const std::uint8_t> jpeg, std::vector<std::uint8_t>& note,
                               std::uint32_t& formatId);

/// The note of a "Pano" or "CRW " block (starting at the four letters; available counts the
/// bytes after "Adobe" and its zero byte): the JPEG of entry 46 and its maker note.
bool FindEmbeddedJpegInPrivateBlock(std::span<const std::uint8_t> block, std::vector<std::uint8_t>& note,
                                    std::uint32_t& formatId);

/// The note of the private data; model is the EXIF model text (for the SAMSUNG layout).
bool FindDngPrivateNote(std::span<const std::uint8_t> data, std::u16string_view model, DngPrivateNote& note);

/// Finds, decodes and packs the note: names and values receive the decoded rows, blob a new[]
/// array of blobLength bytes for the caller (only when decoding succeeded). Answers the decoder's
/// result; 0 without EXIF, tag 50740, a make, or a note.
BOOL DecodeDngPrivateMakerNote(const ExifMetadata* exif, StringTable* names, StringTable* values, HINSTANCE module,
                               std::int32_t* makerCode, std::uint8_t** blob, std::uint32_t* blobLength);
