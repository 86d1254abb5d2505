/*
 * Decides whether the backup reminder is due. Week and year intervals compare elapsed seconds,
 * while month intervals step the current date back by whole calendar months and compare that
 * moment with the last reminder. Both times must come from the same calendar conversion, which
 * CalendarTimeOf offers to callers.
 */
#include "maintenance/BackupReminder.h"

#include <ctime>

namespace orquil::maintenance {

namespace {

std::int64_t CalendarTime(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 1900)
        return 0;
    std::tm fields{};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    fields.tm_isdst = -1;
    // mktime normalises out-of-range days: 31 February becomes early March.
    const std::time_t value = std::mktime(&fields);
    // A moment mktime cannot express becomes 0, the same answer as for a year before 1900.
    return value == static_cast<std::time_t>(-1) ? 0 : static_cast<std::int64_t>(value);
}

/// Due when the same moment N months before now is not earlier than the last reminder.
bool MonthRule(const SYSTEMTIME& now, std::int64_t last, int months)
{
    // Going back 2 months from January 2024 gives month -1, which becomes November 2023. One step
    // over the year's start is enough, as the intervals used here are at most 6 months.
    int year = now.wYear;
    int month = now.wMonth - months;
    if (month <= 0) {
        month += 12;
        --year;
    }
    if (year < 1900)
        return last <= 0;
    return CalendarTime(year, month, now.wDay, now.wHour, now.wMinute, now.wSecond) >= last;
}

} // namespace

std::int64_t CalendarTimeOf(const SYSTEMTIME& time)
{
    return CalendarTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
}

bool IsBackupDueBetween(const SYSTEMTIME& nowFields, std::int64_t now, std::int64_t last, int intervalCode)
{
    if (last >= now)
        return false;
    const std::int64_t passed = now - last;
    switch (static_cast<BackupInterval>(intervalCode)) {
    // The limits are one second short of the interval, so a reminder exactly 604800 seconds (7
    // days) old is due.
    case BackupInterval::OneWeek: return passed > 604799;
    case BackupInterval::TwoWeeks: return passed > 1209599;
    case BackupInterval::OneMonth: return MonthRule(nowFields, last, 1);
    case BackupInterval::TwoMonths: return MonthRule(nowFields, last, 2);
    case BackupInterval::ThreeMonths: return MonthRule(nowFields, last, 3);
    case BackupInterval::SixMonths: return MonthRule(nowFields, last, 6);
    case BackupInterval::OneYear: return passed > 31535999;
    }
    return false;
}

} // namespace orquil::maintenance
