#pragma once
// The picture text of the lists and the status bars: pages, width, height and colour depth.

#include <cstdint>
#include <string>

/// "[pages@]WxHxDEPTH" (depth as colours up to 8 bits, else "NNb"); empty unless every figure is
/// positive.
std::u16string FormatImageInfoText(std::int32_t pages, std::int32_t width, std::int32_t height, std::int32_t bits);
