#pragma once
// Scanning steps shared by the readers of date and time texts (XMP dates, their zones).

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace orquil::metadata::datetext {

inline bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

/// Reads the digits at pos (at most 9 of them count); false when no digit stands there.
inline bool ReadNumber(std::string_view text, std::size_t& pos, std::int64_t& value)
{
    if (pos >= text.size() || !IsDigit(text[pos]))
        return false;
    value = 0;
    for (int digits = 0; pos < text.size() && IsDigit(text[pos]); ++pos) {
        if (digits++ < 9)
            value = value * 10 + (text[pos] - '0');
    }
    return true;
}

inline bool ReadTwoDigits(std::string_view text, std::size_t& pos, std::int64_t& value)
{
    if (pos + 2 > text.size() || !IsDigit(text[pos]) || !IsDigit(text[pos + 1]))
        return false;
    value = (text[pos] - '0') * 10 + (text[pos + 1] - '0');
    pos += 2;
    return true;
}

/// True at the end of the text or before one of the enders.
inline bool EndsField(std::string_view text, std::size_t pos, std::string_view enders)
{
    return pos >= text.size() || enders.find(text[pos]) != std::string_view::npos;
}

} // namespace orquil::metadata::datetext
