#pragma once
// The language bundle: every user-interface text, dialog, menu and icon of one language,
// compiled with `rcc -binary` into lang/<ResourceLangID>/<program>.rcc beside the programs
// (docs/language-bundle.md describes its layout). One bundle is loaded at a time, at
// start-up, by absolute path; lookups are safe from any thread.

#include "platform/base/WinTypes.h"

#include <QString>

#include <filesystem>
#include <string>

namespace orquil::lang {

/// Loads the bundle, replacing the one loaded before. False (and nothing changed) when the
/// path is not absolute, the file is missing or not a bundle, or its string table is
/// malformed (bad XML, an id outside 0-65535 or given twice, no language).
bool LoadBundle(const std::filesystem::path& path);
void UnloadBundle();
bool IsBundleLoaded();
/// Hex SHA-256 of the loaded bundle file; empty when none is loaded.
std::string GetBundleContentHash();

/// The language of the loaded bundle (its LANGID, e.g. 1033); 0 when none is loaded.
LANGID GetBundleLanguage();

/// The loaded bundle as a module handle, for LoadStringW and the like; null when none.
HINSTANCE GetResourceHandle();

/// The string with the id; empty when it is missing or no bundle is loaded.
std::u16string LoadString(UINT id);

/// Qt resource path of a file in the bundle, e.g. BundleFilePath("dialogs/3003.ui").
QString BundleFilePath(const QString& relative);

} // namespace orquil::lang

/// Windows semantics: copies the string into the buffer, cut to size - 1 characters and always
/// terminated, and answers the number of characters copied (0 for a missing string, with the
/// buffer emptied). With size 0 the buffer receives a read-only pointer to the string itself
/// (valid while the bundle stays loaded, not terminated by contract) and the answer is its
/// length. `instance` is null or GetResourceHandle(); any other answers 0 with
/// ERROR_RESOURCE_DATA_NOT_FOUND.
int LoadStringW(HINSTANCE instance, UINT id, LPWSTR buffer, int size);
