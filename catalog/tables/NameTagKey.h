#pragma once
// The key of a "LEFT(UPPER(NAME), 240)" tag, as the asset and folder tables index their names.

#include "platform/base/Text.h"

#include <algorithm>
#include <cstddef>
#include <string>

/// The engine's upper-casing of the UTF-8 text, first 240 bytes; padded, it seeks that exact key,
/// unpadded, every key that begins with it.
inline std::string NameTagKey(const std::u16string& name, bool pad)
{
    // Made at its full size at once: the padded key needs no second buffer.
    std::string key;
    key.reserve(std::max<std::size_t>(240, name.size()));
    if (std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 0x80; })) {
        // An ASCII name (the usual file name) is upper-cased byte by byte, as the text layer does it.
        key.resize(std::min<std::size_t>(name.size(), 240));
        for (std::size_t i = 0; i < key.size(); ++i) {
            const char16_t c = name[i];
            key[i] = char(c >= u'a' && c <= u'z' ? c - (u'a' - u'A') : c);
        }
        if (pad)
            key.resize(240, ' ');
        return key;
    }
    orquil::text::Utf16ToUtf8(orquil::text::ToUpper(name), key);
    if (key.size() > 240)
        key.resize(240);
    if (pad)
        key.resize(240, ' ');
    return key;
}
