#pragma once
// Desktop entries (freedesktop .desktop files) the program writes for itself: the quoting of an
// Exec= argument, and the per-user autostart entry that starts the program with the session.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// One argument of a desktop entry's Exec= key: quoted when it holds a reserved character,
/// with '%' doubled and the string-value escapes applied. Nothing for an argument that cannot
/// be written (a control character).
std::optional<std::string> DesktopExecArgument(std::string_view argument);

/// `$XDG_CONFIG_HOME/autostart`, `$HOME/.config/autostart` when that is unset or not absolute;
/// nothing without either.
std::optional<std::filesystem::path> UserAutostartFolder();

/// The entry that starts `program` with the given arguments (already in Exec= form) when the
/// user logs in; nothing when the program's path cannot be written into Exec=.
std::optional<std::string> AutostartEntryText(const std::filesystem::path& program, std::string_view name,
                                              std::string_view arguments);

/// The folders desktop entries are looked up in, the user's first: $XDG_DATA_HOME (else
/// $HOME/.local/share), then every absolute folder of $XDG_DATA_DIRS (else /usr/local/share and
/// /usr/share).
std::vector<std::filesystem::path> XdgDataFolders();

/// The value of the first `key=` line of the entry's main group, blanks before it taken off;
/// nothing without the file or the key.
std::optional<std::string> DesktopEntryValue(const std::filesystem::path& file, std::string_view key);

/// Whether the entry file has an Exec= key with a value.
bool DesktopEntryHasExec(const std::filesystem::path& file);

/// Writes the text through a temporary file in the same folder and a rename, creating the folder;
/// false (any old file untouched) on failure.
bool WriteDesktopEntryFile(const std::filesystem::path& file, const std::string& text);
