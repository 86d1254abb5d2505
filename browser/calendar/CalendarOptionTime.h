#pragma once
// The first shown dates of the calendar's pages kept as option texts: 14 digits
// "YYYYMMDDhhmmss", no time zone.

#include "core/CalendarDateTime.h"

#include <string>
#include <string_view>

/// True only for exactly 14 digits naming a real date and time (year 1601 to 30827); the date
/// is left alone otherwise, so a damaged value is ignored.
bool ParseCalendarOptionTime(std::u16string_view text, CalendarDateTime& date);
std::u16string FormatCalendarOptionTime(const CalendarDateTime& date);
