#pragma once
// Dates of the xBase files: Julian day numbers (1 January of year 1 is day 1721426)
// and milliseconds since midnight, and the texts the engine reads and writes for them.

#include <cstdint>
#include <string>
#include <string_view>

namespace orquil::xbase {

struct DateParts {
    int year = 0, month = 0, day = 0;
};

/// Julian day number of a Gregorian date; 0 for an impossible date.
std::int32_t JulianFromDate(int year, int month, int day);
/// Gregorian date of a Julian day number; all zero for day 0 or below.
DateParts DateFromJulian(std::int32_t julian);

/// "CCYYMMDD" of a Julian day ("        " for 0).
std::string JulianToDtos(std::int32_t julian);
/// Julian day of "CCYYMMDD"; 0 when blank or invalid.
std::int32_t DtosToJulian(std::string_view text);

/// Formats a Julian day with a picture such as "YYYY/MM/DD" or "MM/DD/YY" (CC, YY, MM, DD).
std::string FormatDate(std::int32_t julian, std::string_view picture);
/// Reads a date written with the same picture; 0 when it does not parse.
std::int32_t ParseDate(std::string_view text, std::string_view picture);

/// The engine's date-time text "CCYYMMDDhh:mm:ss.ttt" (also accepts "CCYYMMDD", "CCYYMMDDhhmmss"
/// and ':' before the milliseconds); a blank date with a zero time is the blank date-time (julian 0).
/// False when it does not parse.
bool ParseDateTimeText(std::string_view text, std::int32_t& julian, std::int32_t& ms);
std::string FormatDateTimeText(std::int32_t julian, std::int32_t ms);

/// The current UTC time as Julian day and milliseconds.
void NowUtc(std::int32_t& julian, std::int32_t& ms);

} // namespace orquil::xbase
