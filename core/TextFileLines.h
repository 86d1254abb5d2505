#pragma once
// Reading a small text file as lines: LF or CR LF ends a line; the last line needs no end.

#include <optional>
#include <string>
#include <vector>

namespace orquil::text {

/// The file's lines without their ends: none when the file exists but cannot be read, no lines
/// when it is missing.
std::optional<std::vector<std::string>> ReadFileLines(const std::string& path);

} // namespace orquil::text
