#pragma once
// The EXIF table's entry into the maker-note decoders: finds the MakerNote, Make and Model fields
// and hands the note to DecodeMakerNote with their display texts.

#include "metadata/MakerNote.h"

/// Rows of the table's maker note appended to labels and values (both set to own their texts).
/// Null table, no maker note, no make, or a maker note without bytes: 0.
BOOL DecodeExifMakerNote(const ExifMetadata* exif, std::int32_t offsetBase, StringTable* labels, StringTable* values,
                         HINSTANCE module, std::int32_t* makerCode, std::int32_t byteOrder);
