#pragma once
// The online client's base64 (RFC 4648 alphabet, "=" padding, no line breaks): images, metadata
// and block payloads inside osap texts, and the session cipher's text form.

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

/// Writes exactly 4 * ceil(count / 3) characters (no terminator) to out; E_POINTER without out or bytes.
/// The value of the system's E_UNEXPECTED: a malformed base64 text.
inline constexpr HRESULT E_BASE64_MALFORMED = static_cast<HRESULT>(0x8000FFFFu);

HRESULT Base64Encode(char* out, const std::uint8_t* bytes, std::size_t count);
/// The same characters as UTF-16 units, for a text the program holds.
HRESULT Base64Encode(char16_t* out, const std::uint8_t* bytes, std::size_t count);
/// Decodes groups of four characters; a group that gives fewer than 3 bytes ends the text. The buffer
/// holds at least 3 * ceil(length / 4) bytes. E_BASE64_MALFORMED for a character outside the alphabet or
/// a group running past the text; E_POINTER for a missing argument or an empty text.
HRESULT Base64Decode(std::uint8_t* out, std::size_t* outLength, const char* text, std::size_t length);

std::string Base64EncodeToString(const void* bytes, std::size_t count);
/// False for a text that does not decode; an empty result counts as decoded.
bool Base64DecodeToBytes(std::string_view text, std::vector<std::uint8_t>& out);
