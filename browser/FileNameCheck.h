#pragma once
// The check every file list makes on a name typed for a rename, before it reaches the controller.

#include <string_view>

namespace orquil::browser {

/// The longest name, in UTF-8 bytes, the file systems the program writes to take.
inline constexpr int kFileNameByteLimit = 255;

/// A name a file can be renamed to: not empty, not only blanks and dots (so not "." or ".."),
/// no "/" or NUL, and at most kFileNameByteLimit bytes in UTF-8.
bool IsAcceptableFileName(std::u16string_view name);

} // namespace orquil::browser
