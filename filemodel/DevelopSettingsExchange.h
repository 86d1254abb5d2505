#pragma once
// Develop settings as they leave and enter the program: ".rpp" files beside the images (UTF-8, no
// byte-order mark, no terminator) and the develop-settings clipboard item (UTF-16 with its
// terminating zero). What comes from outside is checked before anything stores it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orquil::develop {

/// A settings text is a few kilobytes; anything past this is not one.
inline constexpr std::size_t kMaxRppFileSize = 1u << 20;
/// The clipboard item's type; its bytes are UTF-16LE with the terminating zero.
inline constexpr char kDevelopSettingsMimeType[] = "application/x-orquil-develop-settings";

enum class RppReadResult {
    Ok,
    CannotOpen, ///< the file is missing or unreadable
    Unusable,   ///< empty, too large, not UTF-8, or not a develop-settings text
};

/// The ".rpp" beside an image: its full path followed by ".rpp".
std::u16string RppPathFor(std::u16string_view imagePath);
/// Reads and checks a ".rpp" file; text is set only on Ok.
RppReadResult ReadRppFile(std::u16string_view path, std::u16string& text);
/// The check ReadRppFile makes on the file's bytes.
RppReadResult DecodeRppBytes(std::string_view bytes, std::u16string& text);
/// Writes the text as UTF-8 through a temporary file renamed over the target; false on failure,
/// an existing file then kept as it was.
bool WriteRppFile(std::u16string_view path, std::u16string_view text);

/// The clipboard item for a settings text.
std::vector<std::uint8_t> DevelopSettingsToClipboardBytes(std::u16string_view text);
/// The text of a clipboard item: half the byte count in characters, the last one forced to the
/// terminator, read up to the first zero. Empty for an empty, one-byte or oversized item.
std::u16string DevelopSettingsFromClipboardBytes(const std::uint8_t* data, std::size_t size);

} // namespace orquil::develop
