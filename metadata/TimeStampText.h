#pragma once
// The compact time-stamp text of the online transfer and catalogued-disc code: exactly fourteen
// digits, year, month, day, hour, minute and second ("%04d%02d%02d%02d%02d%02d"), no zone.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

/// The time (seconds since 1970) in local time; a part that cannot be converted is written as -1
/// (second, minute, hour) or 0 (day, month, year).
std::u16string FormatTimeStamp(std::int64_t seconds);
/// The file time's calendar parts as they stand (no zone conversion).
std::u16string FormatFileTimeStamp(const FILETIME& time);
/// Reads a stamp of exactly fourteen ASCII digits; parts out of range take their defaults (year
/// 2000, month and day 1, the rest 0) and the result is that local time. False, with time
/// untouched, for any other text.
bool ParseTimeStamp(std::u16string_view text, std::int64_t& seconds);
/// ParseTimeStamp, then the local calendar parts as a file time without zone conversion.
bool ParseFileTimeStamp(std::u16string_view text, FILETIME& time);
/// count characters from start read as decimal digits; characters past the text count as none.
int ParseDigitField(std::u16string_view text, std::size_t start, std::size_t count);
