#pragma once
// The folders excluded from the catalogue by default: the system's own trees and the program's
// folders. Minimal until the file operation dialogs bring the full exclusion service.

#include <filesystem>
#include <string>
#include <vector>

/// Whether the program's folder is an installation (no build tree holds it).
bool IsInstalledProgramFolder(const std::filesystem::path& folder);

/// The default excluded folders as paths, in a fixed order; folders that do not exist are left out.
std::vector<std::u16string> GetDefaultExcludedFolderPaths();

/// True when relative (a path below a catalogue root, "/"-separated, an optional trailing "/")
/// stays below it: not absolute, no ".." component. joined is root + "/" + relative without the
/// trailing separator (the root itself for an empty relative path).
bool JoinBelowCatalogRoot(const std::u16string& root, const std::u16string& relative, std::u16string& joined);
