#pragma once
// When the backup reminder is due: the interval codes of "BackupTimeInterval" and the calendar
// rule that compares the last reminder with the current time.

#include "platform/base/WinTypes.h"

#include <cstdint>

namespace orquil::maintenance {

/// Codes of "BackupTimeInterval".
enum class BackupInterval : int { OneWeek = 0, TwoWeeks, OneMonth, TwoMonths, ThreeMonths, SixMonths, OneYear };
/// The code this program reads when the value is absent.
inline constexpr int kDefaultBackupInterval = 2;

/// The calendar time (seconds) of the time's fields, daylight saving left to the calendar;
/// 0 for a year before 1900.
std::int64_t CalendarTimeOf(const SYSTEMTIME& time);

/// Whether a backup is due at `now` when the user was last reminded at `last` (both calendar
/// times) with the interval code; `nowFields` are the fields `now` was made of, for the month rule.
/// A last time not earlier than now (clock set back) and an unknown code are never due.
bool IsBackupDueBetween(const SYSTEMTIME& nowFields, std::int64_t now, std::int64_t last, int intervalCode);

} // namespace orquil::maintenance
