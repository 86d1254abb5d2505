#pragma once
// UTF-8 <-> UTF-16 conversion and Unicode-aware case handling.
// The program's text is UTF-16 (char16_t); the "ANSI code page" is UTF-8.

#include <string>
#include <string_view>

namespace orquil::text {

/// UTF-8 to UTF-16. Ill-formed input becomes U+FFFD per maximal bad sequence; nothing is dropped silently.
std::u16string Utf8ToUtf16(std::string_view utf8);
/// UTF-16 to UTF-8. An unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);
/// The same two written over out, whose room is kept: a caller converting text after text allocates once.
void Utf8ToUtf16(std::string_view utf8, std::u16string& out);
void Utf16ToUtf8(std::u16string_view utf16, std::string& out);
/// UTF-8 to UTF-16 for file names, which need not be valid UTF-8: every byte of an ill-formed
/// sequence becomes U+DC00 plus the byte (U+DC80..U+DCFF), so Utf16ToUtf8 gives the name back.
std::u16string Utf8ToUtf16Lossless(std::string_view utf8);

/// A file name of Utf8ToUtf16Lossless's form as a user reads it: each run of escaped bytes
/// (U+DC80..U+DCFF) decoded in the given 8-bit or legacy multi-byte character set (an iconv name);
/// a byte the set does not define shows as U+FFFD. For display only: the name that opens, renames
/// or deletes the file keeps its escaped bytes.
std::u16string NameForDisplay(std::u16string_view name, const char* legacyCharset);
/// The same in the legacy character set of the user's locale (LegacyCharset).
std::u16string NameForDisplay(std::u16string_view name);
/// The character set in which names that are not UTF-8 were most likely written: the first one
/// G_FILENAME_ENCODING names (other than UTF-8 and "@locale"), else the code page older systems
/// used for the locale's language (LC_ALL, LC_CTYPE, LANG), WINDOWS-1252 when none is known.
std::string LegacyCharset();

/// Full Unicode case folding (the form used for case-insensitive keys and comparisons).
std::u16string FoldCase(std::u16string_view text);
/// Upper-casing in the root locale.
std::u16string ToUpper(std::u16string_view text);
std::u16string ToLower(std::u16string_view text);

/// Case-insensitive comparison in code-point order of the folded texts: <0, 0, >0.
int CompareNoCase(std::u16string_view a, std::u16string_view b);
inline bool EqualsNoCase(std::u16string_view a, std::u16string_view b) { return CompareNoCase(a, b) == 0; }

/// Length of a null-terminated UTF-16 text (0 for null).
std::size_t Length(const char16_t* text);

} // namespace orquil::text
