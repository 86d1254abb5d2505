#pragma once
// Ini files of our own reading and writing: UTF-8, lines ended by CR LF, "[section]" headers and
// "key=value" lines; section and key names compare without case. A changed file is put in place
// through a replacement file, never rewritten in place.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orquil::ini {

/// The value (spaces around it trimmed), or none when the file, section or key is missing.
std::optional<std::u16string> ReadString(std::u16string_view section, std::u16string_view key,
                                         std::u16string_view path);
/// Sets or adds the value; false when the file cannot be read or written.
bool WriteString(std::u16string_view section, std::u16string_view key, std::u16string_view value,
                 std::u16string_view path);
/// The section's lines ("key=value", comments and blank lines left out); none when missing.
std::optional<std::vector<std::u16string>> ReadSection(std::u16string_view section, std::u16string_view path);
/// Replaces the section's lines (added at the end when missing); false on failure.
bool WriteSection(std::u16string_view section, const std::vector<std::u16string>& lines, std::u16string_view path);

} // namespace orquil::ini
