#pragma once
// Start-up's choice of the language bundle: the ResourceLangID registry value picks
// lang/<id>/<program>.rcc beside the executable.

#include "platform/base/WinTypes.h"

#include <filesystem>
#include <optional>
#include <string>

namespace orquil::app {

/// The language setting: HKEY_LOCAL_MACHINE\SOFTWARE\ZEL Systems\ResourceLangID, the string
/// value named by the executable's full path; "1033" when there is none.
std::u16string ReadResourceLangID(const std::filesystem::path& executable);

/// <executable's folder>/lang/<id>/<executable's file name>.rcc; nothing when the id is not a
/// language number (1-5 digits, at most 65535), so the setting can never lead elsewhere.
std::optional<std::filesystem::path> LanguageBundlePath(const std::filesystem::path& executable,
                                                        std::u16string_view langId);

/// Reads the setting, loads the bundle and makes its language the default locale. False when
/// the bundle cannot be loaded: start-up then ends without a message.
bool LoadLanguageLibrary(const std::filesystem::path& executable);

/// The running program's full path.
std::filesystem::path ExecutablePath();

} // namespace orquil::app
