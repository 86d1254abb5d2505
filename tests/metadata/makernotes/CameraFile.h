#pragma once
// A small EXIF reader for the tests: finds the maker note, Make, Model and the ISO field of a
// JPEG (APP1), a TIFF-based RAW file or a RAF file's embedded JPEG, and decodes the note the way
// the EXIF table hands it to the maker-note decoder.

#include "metadata/ExifMetadata.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace orquil::test {

struct CameraFile {
    std::string tiff;             // the TIFF stream (from its header on)
    std::int32_t byteOrder = 1;   // 1 "II", 0 "MM"
    std::uint32_t noteOffset = 0; // the maker note's position in the TIFF stream
    std::uint32_t noteLength = 0;
    std::u16string make; // display texts
    std::u16string model;
    ExifMetadata exif; // Make, Model, ISO and the maker note as elements

    const std::uint8_t* Note() const { return reinterpret_cast<const std::uint8_t*>(tiff.data()) + noteOffset; }
};

/// Reads the file's EXIF; none when it has no TIFF stream or no maker note.
std::optional<CameraFile> ReadCameraFile(const std::filesystem::path& path);

struct DecodedNote {
    int result = 0;
    std::int32_t makerCode = -1;
    std::vector<std::pair<std::u16string, std::u16string>> rows;
};

/// Decodes the maker note with the note's position as the offset base.
DecodedNote DecodeCameraNote(const CameraFile& file);

} // namespace orquil::test
