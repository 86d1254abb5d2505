#pragma once
// Times as fourteen digits "YYYYMMDDhhmmss", the form in which the online service and its packages
// carry the times of items: the time stamps of metadata/TimeStampText.h in the program's strings.

#include "platform/base/CString.h"
#include "platform/base/WinTypes.h"

#include <cstdint>

/// The time's calendar fields as fourteen digits; false (and an empty text) when the time does not
/// convert.
bool FormatTimeDigits(const FILETIME& time, CString& out);

/// Parses fourteen digits: a year outside 1970-3000 becomes 2000, a month outside 1-12 and a day
/// outside 1-31 become 1, an hour over 23 and a minute or second over 59 become 0. The date is
/// normalised through the calendar (31 February becomes 3 March in a common year) and the result
/// carries the normalised digits; the digits have no zone, so no clock change moves them. False for
/// a text that is not fourteen digits.
bool TimeDigitsToFileTime(const CString& text, FILETIME& out);

/// The local time of a time_t value as fourteen digits; a field the conversion cannot give is -1
/// (the day 0, month and year 0).
CString FormatLocalTimeDigits(std::int64_t time);
