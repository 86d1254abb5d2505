#pragma once
// One byte per cached yes/no answer: 0 not known, 1 yes, 0xFF no.

#include <cstdint>

using TriState = std::uint8_t;

inline constexpr TriState kTriUnknown = 0;
inline constexpr TriState kTriYes = 1;
inline constexpr TriState kTriNo = 0xFF;

constexpr bool IsTriYes(TriState value)
{
    return value == kTriYes;
}
constexpr bool IsTriUnknown(TriState value)
{
    return value == kTriUnknown;
}
constexpr TriState ToTri(bool value)
{
    return value ? kTriYes : kTriNo;
}
