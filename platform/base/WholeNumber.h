#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace orquil::text {

/// A whole number of decimal digits only, at most `maxDigits` of them (no sign, no spaces); none
/// for anything else. Nine digits always fit an int.
inline std::optional<int> ReadWholeNumber(std::u16string_view text, std::size_t maxDigits)
{
    if (text.empty() || text.size() > maxDigits || maxDigits > 9)
        return std::nullopt;
    int value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    return value;
}

} // namespace orquil::text
