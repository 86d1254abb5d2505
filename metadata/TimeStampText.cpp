// Fourteen-digit time stamps.

#include "metadata/TimeStampText.h"

#include "core/CalendarDateTime.h"
#include "platform/base/TimeConv.h"

#include <cstdio>

namespace {

std::u16string Widen(const char* text)
{
    std::u16string out;
    for (; *text != '\0'; ++text)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*text)));
    return out;
}

std::u16string StampOf(int year, int month, int day, int hour, int minute, int second)
{
    char text[96];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second);
    return Widen(text);
}

int StampFieldOr(int value, int low, int high, int fallback)
{
    return value < low || value > high ? fallback : value;
}

/// The six parts of a text of exactly fourteen ASCII digits, each part outside its range replaced
/// by its default (year 2000, month and day 1, the rest 0).
bool ReadStamp(std::u16string_view text, CalendarDateTime& stamp)
{
    CalendarDateTime read;
    // Fixed positions mean nothing in a text of another length or with other characters.
    if (text.size() != 14 || !read.Parse(text))
        return false;
    stamp.Set(StampFieldOr(read.m_year, 1970, 3000, 2000), StampFieldOr(read.m_month, 1, 12, 1),
              StampFieldOr(read.m_day, 1, 31, 1), StampFieldOr(read.m_hour, 0, 23, 0),
              StampFieldOr(read.m_minute, 0, 59, 0), StampFieldOr(read.m_second, 0, 59, 0));
    return true;
}

} // namespace

std::u16string FormatTimeStamp(std::int64_t seconds)
{
    const std::time_t time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (localtime_r(&time, &parts) == nullptr)
        return StampOf(0, 0, 0, -1, -1, -1);
    return StampOf(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
}

std::u16string FormatFileTimeStamp(const FILETIME& time)
{
    SYSTEMTIME parts{};
    if (!FileTimeToSystemTime(&time, &parts))
        return StampOf(0, 0, 0, -1, -1, -1);
    return StampOf(parts.wYear, parts.wMonth, parts.wDay, parts.wHour, parts.wMinute, parts.wSecond);
}

int ParseDigitField(std::u16string_view text, std::size_t start, std::size_t count)
{
    int value = 0;
    for (std::size_t i = start; i < start + count && i < text.size(); ++i)
        value = value * 10 + (text[i] - u'0');
    return value;
}

bool ParseTimeStamp(std::u16string_view text, std::int64_t& seconds)
{
    CalendarDateTime stamp;
    if (!ReadStamp(text, stamp))
        return false;
    std::tm parts{};
    parts.tm_year = stamp.m_year - 1900;
    parts.tm_mon = stamp.m_month - 1;
    parts.tm_mday = stamp.m_day;
    parts.tm_hour = stamp.m_hour;
    parts.tm_min = stamp.m_minute;
    parts.tm_sec = stamp.m_second;
    parts.tm_isdst = -1;
    const std::time_t time = std::mktime(&parts);
    if (time == static_cast<std::time_t>(-1))
        return false;
    seconds = static_cast<std::int64_t>(time);
    return true;
}

bool ParseFileTimeStamp(std::u16string_view text, FILETIME& time)
{
    CalendarDateTime stamp;
    if (!ReadStamp(text, stamp))
        return false;
    // The digits carry no zone, so they are not taken through the local time: there a clock
    // change would move a stamp in the hour skipped in spring. A day past the month's end runs on
    // into the next month, as the calendar counts.
    stamp += CalendarTimeSpan();
    FILETIME result{};
    if (!stamp.ToFileTime(result))
        return false;
    time = result;
    return true;
}
