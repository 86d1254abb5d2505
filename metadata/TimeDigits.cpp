#include "metadata/TimeDigits.h"

#include "platform/base/TimeConv.h"

#include <cstdio>
#include <ctime>

namespace {

CString FormatDigits(int year, int month, int day, int hour, int minute, int second)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second);
    return CString(buffer);
}

} // namespace

bool FormatTimeDigits(const FILETIME& time, CString& out)
{
    SYSTEMTIME st{};
    if (!FileTimeToSystemTime(&time, &st)) {
        out.Empty();
        return false;
    }
    out = FormatDigits(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond);
    return true;
}

bool TimeDigitsToFileTime(const CString& text, FILETIME& out)
{
    out = FILETIME{};
    if (text.GetLength() != 14)
        return false;
    int digits[14];
    for (int i = 0; i < 14; ++i) {
        const char16_t c = text[i];
        if (c < u'0' || c > u'9')
            return false;
        digits[i] = c - u'0';
    }
    auto field = [&](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i)
            value = value * 10 + digits[i];
        return value;
    };
    int year = field(0, 4), month = field(4, 2), day = field(6, 2);
    int hour = field(8, 2), minute = field(10, 2), second = field(12, 2);
    if (year < 1970 || year > 3000)
        year = 2000;
    if (month < 1 || month > 12)
        month = 1;
    if (day < 1 || day > 31)
        day = 1;
    if (hour > 23)
        hour = 0;
    if (minute > 59)
        minute = 0;
    if (second > 59)
        second = 0;

    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    // mktime rolls day 31 of a short month into the next one, as the local calendar does.
    if (std::mktime(&tm) == static_cast<std::time_t>(-1)) {
        tm.tm_year = year - 1900;
        tm.tm_mon = month - 1;
        tm.tm_mday = day;
        tm.tm_hour = hour;
        tm.tm_min = minute;
        tm.tm_sec = second;
    }
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    return SystemTimeToFileTime(&st, &out) != FALSE;
}

CString FormatLocalTimeDigits(std::int64_t time)
{
    const std::time_t value = static_cast<std::time_t>(time);
    std::tm tm{};
    if (localtime_r(&value, &tm) == nullptr)
        return FormatDigits(0, 0, 0, -1, -1, -1);
    return FormatDigits(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}
