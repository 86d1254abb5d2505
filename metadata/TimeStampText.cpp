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
    // Fixed positions mean nothing in a text of another length or with other characters.
    CalendarDateTime stamp;
    if (text.size() != 14 || !stamp.Parse(text))
        return false;
    std::tm parts{};
    parts.tm_year = StampFieldOr(stamp.m_year, 1970, 3000, 2000) - 1900;
    parts.tm_mon = StampFieldOr(stamp.m_month, 1, 12, 1) - 1;
    parts.tm_mday = StampFieldOr(stamp.m_day, 1, 31, 1);
    parts.tm_hour = StampFieldOr(stamp.m_hour, 0, 23, 0);
    parts.tm_min = StampFieldOr(stamp.m_minute, 0, 59, 0);
    parts.tm_sec = StampFieldOr(stamp.m_second, 0, 59, 0);
    parts.tm_isdst = -1;
    const std::time_t time = std::mktime(&parts);
    if (time == static_cast<std::time_t>(-1))
        return false;
    seconds = static_cast<std::int64_t>(time);
    return true;
}

bool ParseFileTimeStamp(std::u16string_view text, FILETIME& time)
{
    std::int64_t seconds = 0;
    if (!ParseTimeStamp(text, seconds))
        return false;
    const std::time_t local = static_cast<std::time_t>(seconds);
    std::tm parts{};
    if (localtime_r(&local, &parts) == nullptr)
        return false;
    SYSTEMTIME fields{};
    fields.wYear = static_cast<WORD>(parts.tm_year + 1900);
    fields.wMonth = static_cast<WORD>(parts.tm_mon + 1);
    fields.wDay = static_cast<WORD>(parts.tm_mday);
    fields.wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    fields.wHour = static_cast<WORD>(parts.tm_hour);
    fields.wMinute = static_cast<WORD>(parts.tm_min);
    fields.wSecond = static_cast<WORD>(parts.tm_sec);
    return SystemTimeToFileTime(&fields, &time) != 0;
}
