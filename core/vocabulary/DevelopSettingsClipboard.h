#pragma once
// The develop settings clipboard block: the private format "Orquil Develop Settings", on Linux the
// MIME type application/x-orquil-develop-settings, offered alone. The block is the develop
// settings text in UTF-16LE followed by one NUL, exactly 2 x (characters + 1) bytes.

#include "platform/base/WinTypes.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char16_t kDevelopSettingsFormatName[] = u"Orquil Develop Settings";
inline constexpr char kDevelopSettingsMimeType[] = "application/x-orquil-develop-settings";

/// The block for a settings text (cut at an embedded NUL, which could not travel).
std::vector<BYTE> MakeDevelopSettingsBlock(std::u16string_view text);
/// The settings text of a block; empty for a block under 2 bytes or of odd size, which no copy
/// makes. The last character is taken as the terminator; the text ends at the first NUL.
std::optional<std::u16string> ReadDevelopSettingsBlock(const BYTE* data, std::size_t size);

/// The system clipboard (needs a running QGuiApplication; without one nothing happens).
/// Places the block as the clipboard's only format; false when it could not.
bool CopyDevelopSettingsToClipboard(std::u16string_view text);
/// Whether the clipboard offers the format (the paste command's state).
bool IsDevelopSettingsOnClipboard();
/// The settings text on the clipboard; empty when there is none or the block is malformed.
std::optional<std::u16string> PasteDevelopSettingsFromClipboard();
