#pragma once
// The catalogue's version files: ver.bin in a catalogue folder (major and minor number, read
// here, written by the table manager) and the 20-byte tagged version file that names a
// catalogue (an 8-byte tag, the major and minor number and a reserved word). A version code
// names a catalogue generation; 0 is no known generation.

#include <cstdint>
#include <string>

/// The current catalogue generation.
inline constexpr std::int32_t kCurrentCatalogVersion = 22;

/// The generation of stored numbers; 0 for numbers no generation used.
void VersionCodeFromNumbers(std::int32_t major, std::int32_t minor, std::int32_t& code);
/// The numbers a generation is stored as; 0, 0 for a code that has none.
void VersionNumbersFromCode(std::int32_t code, std::int32_t& major, std::int32_t& minor);

/// The major and minor number of the catalogue in folder, from its ver.bin; false when the file
/// is missing or shorter than 8 bytes.
bool ReadCatalogVersionNumbers(const std::u16string& folder, std::int32_t& major, std::int32_t& minor);
/// The generation of the catalogue in folder, from its ver.bin; false (code 0) when the file is
/// missing, shorter than 8 bytes or of no known generation.
bool ReadVerBinFormatCode(const std::u16string& folder, std::int32_t& code);

/// Writes the tagged version file (the tag's first 8 bytes of UTF-8, zero-padded); without
/// overwrite an existing file is left alone and the call fails.
bool WriteCatalogIdFile(const std::u16string& path, const std::string& tag, std::int32_t code, bool overwrite);
/// Reads it back; false when it cannot be read, is shorter than 16 bytes or names no known
/// generation.
bool ReadTaggedVersionFile(const std::u16string& path, std::string& tag, std::int32_t& code);

/// Deletes the files directly in folder (not its sub-folders), then the folder when it is empty.
void DeleteFolderFiles(const std::u16string& folder);

/// Joins a list of zero-terminated strings, ended by an empty one, with ","; an empty list
/// leaves text as it was.
void AnsiMultiStringToCommaList(const char* list, std::u16string& text);
