#pragma once
// Text of the per-user systemd units the program writes for its scheduled jobs.

#include <filesystem>
#include <string>

/// A unit-file word in double quotes: quotes and backslashes escaped, control characters as \x
/// escapes, the specifier and variable signs doubled, so that no name or path can change the unit.
std::string SystemdUnitWord(const std::string& text);

/// A path in a setting that takes no quotes (WorkingDirectory=): only the specifier sign doubled.
std::string SystemdUnitPath(const std::string& path);

/// Writes a unit file through a temporary file and a rename; false (any old file untouched) on
/// failure.
bool WriteSystemdUnitFile(const std::filesystem::path& path, const std::string& text);
