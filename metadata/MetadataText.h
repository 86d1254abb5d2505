#pragma once
// Text helpers shared by the metadata tables: display words from the language bundle, the
// ANSI code page (UTF-8 here), limits that cut UTF-8 only between characters, and bounded
// printf-style formatting into caller buffers.

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace orquil::metadata {

/// Loads string resource id into the buffer within room (a null module is the language bundle);
/// answers the characters copied, 0 for a missing string (the buffer is then empty).
int LoadResourceText(HINSTANCE module, UINT id, char16_t* buffer, int room);

/// The ANSI code page is UTF-8.
std::u16string AnsiToWide(std::string_view text);
std::string WideToAnsi(std::u16string_view text);
/// EXIF text as stored: UTF-8 when its bytes are valid UTF-8, else Windows-1252 (older cameras and
/// programs wrote their code page).
std::string ExifTextToUtf8(std::string_view text);
std::u16string ExifTextToWide(std::string_view text);
bool IsValidUtf8(std::string_view text);
/// Text in Windows code page 932 (the EXIF "JIS" comment code); empty when it cannot be read.
std::u16string ShiftJisToWide(std::string_view text);

/// The longest prefix of text within limit bytes that does not end inside a UTF-8 character.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t limit);

/// The bytes of a stored text up to its first zero, never past count bytes.
std::string_view BoundedText(const void* bytes, std::size_t count);

/// Copies text into buffer, cut to room - 1 characters and terminated; nothing for room <= 0.
void CopyTextWithin(char16_t* buffer, int room, std::u16string_view text);

/// Formats into a buffer of capacity characters (terminator included); answers the characters
/// written, or -1 (buffer emptied) when the text does not fit or the format is malformed.
int FormatBounded(char16_t* buffer, std::size_t capacity, const char16_t* format, ...);
/// The same for 8-bit text (numbers only, so the locale never matters).
int FormatBoundedNarrow(char* buffer, std::size_t capacity, const char* format, ...);

} // namespace orquil::metadata
