#pragma once
// Calendar dates with a time of day (field by field, no time zone) and time spans, with
// Gregorian month lengths, for the calendar views and their date ranges.

#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

class CalendarTimeSpan {
public:
    CalendarTimeSpan() = default;
    CalendarTimeSpan(std::int32_t days, std::int32_t hours, std::int32_t minutes, std::int32_t seconds)
        : m_days(days), m_hours(hours), m_minutes(minutes), m_seconds(seconds)
    {
    }

    void Set(std::int32_t days, std::int32_t hours, std::int32_t minutes, std::int32_t seconds)
    {
        *this = CalendarTimeSpan(days, hours, minutes, seconds);
    }

    /// Field sums with carries: seconds and minutes kept below 60, hours below 24.
    CalendarTimeSpan operator+(const CalendarTimeSpan& other) const;
    /// Field differences with borrows; days below 0 become 0.
    CalendarTimeSpan operator-(const CalendarTimeSpan& other) const;
    CalendarTimeSpan operator+=(const CalendarTimeSpan& other) { return *this = *this + other; }
    CalendarTimeSpan operator-=(const CalendarTimeSpan& other) { return *this = *this - other; }
    bool operator==(const CalendarTimeSpan&) const = default;

    std::int32_t m_days = 0;
    std::int32_t m_hours = 0;
    std::int32_t m_minutes = 0;
    std::int32_t m_seconds = 0;
};

class CalendarDateTime {
public:
    CalendarDateTime() = default;
    CalendarDateTime(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute,
                     std::int32_t second)
        : m_year(year), m_month(month), m_day(day), m_hour(hour), m_minute(minute), m_second(second)
    {
    }

    void Set(std::int32_t year, std::int32_t month, std::int32_t day, std::int32_t hour, std::int32_t minute,
             std::int32_t second)
    {
        *this = CalendarDateTime(year, month, day, hour, minute, second);
    }

    /// From 14 decimal digits (yyyyMMddHHmmss); anything after them is ignored. False, with the
    /// fields unchanged, for a shorter text or one whose first 14 characters are not all digits.
    bool Parse(std::u16string_view text);
    /// The 14 digits, each field zero-padded.
    std::u16string Format() const;

    /// The current time in UTC, to the second.
    void SetToNow();
    /// Fills the structure (milliseconds 0) with its day of the week; fields that do not form a
    /// valid time are left as filled, with day of the week 0.
    void ToSystemTime(SYSTEMTIME& time) const;
    void FromSystemTime(const SYSTEMTIME& time);
    /// False when the fields do not form a valid time.
    bool ToFileTime(FILETIME& time) const;
    void FromFileTime(const FILETIME& time);

    CalendarDateTime operator+=(const CalendarTimeSpan& span);
    CalendarDateTime operator-=(const CalendarTimeSpan& span);
    CalendarDateTime operator+(const CalendarTimeSpan& span) const { return CalendarDateTime(*this) += span; }
    CalendarDateTime operator-(const CalendarTimeSpan& span) const { return CalendarDateTime(*this) -= span; }
    auto operator<=>(const CalendarDateTime&) const = default;

    std::int32_t m_year = 0;
    std::int32_t m_month = 0;
    std::int32_t m_day = 0;
    std::int32_t m_hour = 0;
    std::int32_t m_minute = 0;
    std::int32_t m_second = 0;
};

/// 28 to 31 with Gregorian leap years; -1 for a month outside 1 to 12.
int DaysInMonth(int year, int month);
/// Weekday of day 1 of the month, 0 Sunday to 6 Saturday.
int DayOfWeekOfFirst(int year, int month);
