#pragma once
// The online address history as it is stored ("OnlineHistPaths", REG_BINARY, little-endian):
// u32 version 1, u32 count (at most 20), then per entry a u32 character count, that many UTF-16
// characters and a UTF-16 zero. Plain bytes in and out: the reader is fuzzed on its own.

#include <cstddef>
#include <string>
#include <vector>

inline constexpr std::size_t kOnlineHistoryLimit = 20;
inline constexpr char16_t kOnlineHistPathsValue[] = u"OnlineHistPaths";

/// The value for the first 20 paths; empty when one of them is empty (nothing is written then).
std::string EncodeOnlineHistPaths(const std::vector<std::u16string>& paths);
/// The paths of a value; false and none for any damage (another version, more than 20 entries, a
/// length past the end, a missing zero, an odd or trailing byte).
bool DecodeOnlineHistPaths(const std::string& value, std::vector<std::u16string>& paths);
