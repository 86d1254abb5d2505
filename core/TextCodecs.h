#pragma once
// Small text forms shared by the application: a plain view of rich text, and the first token of a
// line of an image-list file. The "=XX" form of the batch settings is core/QuotedUtf8.h.

#include <cstddef>
#include <string>
#include <string_view>

/// Rich text without its control words and group braces; "\\" gives '\', "\{" and "\}" braces.
std::u16string StripRichTextCodes(std::u16string_view richText);

/// The path token of an image-list line: up to the closing double quote when the line starts
/// with one, else up to the first space or tab. Copied into path, cut to capacity - 1
/// characters. The characters consumed, or -1 for no token (empty, a line that starts with a
/// blank, or no closing quote).
int ParseListLineToken(std::u16string_view line, std::u16string& path, std::size_t capacity);
