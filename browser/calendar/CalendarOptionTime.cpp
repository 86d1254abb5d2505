/*
 * Turns a 14-digit option text into a calendar date and back, checking the digits and then the
 * range of each field before the caller's date is touched.
 */
#include "browser/calendar/CalendarOptionTime.h"

#include <algorithm>

bool ParseCalendarOptionTime(std::u16string_view text, CalendarDateTime& date)
{
    if (text.size() != 14 || !std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return false;
    // Reads a run of digits as a decimal number: "20240229063000" gives 2024, 2, 29, 6, 30 and 0.
    const auto field = [&](std::size_t at, std::size_t length) {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i)
            value = value * 10 + (text[i] - u'0');
        return value;
    };
    const CalendarDateTime value(field(0, 4), field(4, 2), field(6, 2), field(8, 2), field(10, 2), field(12, 2));
    // The month is checked before DaysInMonth is called, so that call sees only 1 to 12.
    // "20230229000000" fails here, as that February has 28 days.
    if (value.m_year < 1601 || value.m_month < 1 || value.m_month > 12 || value.m_day < 1 ||
        value.m_day > DaysInMonth(value.m_year, value.m_month) || value.m_hour > 23 || value.m_minute > 59 ||
        value.m_second > 59)
        return false;
    date = value;
    return true;
}

std::u16string FormatCalendarOptionTime(const CalendarDateTime& date) { return date.Format(); }
