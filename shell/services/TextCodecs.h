#pragma once
// Small text forms shared by the application: the escaped-hex form the batch settings write
// paths in, UTF-8 for settings text, a plain view of rich text, and the first token of a line of
// an image-list file.

#include <cstddef>
#include <string>
#include <string_view>

/// Every character below U+0080 stands for itself except '=', written "=3D"; every other UTF-16
/// unit is written as the bytes of its UTF-8 form, each as "=%02X" (a surrogate as its own three
/// bytes).
std::u16string EncodeEqualsHex(std::u16string_view text);
/// Reverses EncodeEqualsHex. false, with text untouched, for a bad escape: '=' without two
/// hexadecimal digits, a lead byte that starts no form, a form cut short or a continuation byte
/// that is not one. A four-byte form gives its surrogate pair.
bool DecodeEqualsHex(std::u16string_view encoded, std::u16string& text);

/// The UTF-8 form of the text into out; the byte count including the terminator, 0 when the
/// text holds a lone surrogate (out untouched).
int Utf16ToUtf8(std::u16string_view text, std::string& out);

/// Rich text without its control words and group braces; "\\" gives '\', "\{" and "\}" braces.
std::u16string StripRichTextCodes(std::u16string_view richText);

/// The path token of an image-list line: up to the closing double quote when the line starts
/// with one, else up to the first space or tab. Copied into path, cut to capacity - 1
/// characters. The characters consumed, or -1 for no token (empty, or no closing quote).
int ParseListLineToken(std::u16string_view line, std::u16string& path, std::size_t capacity);
