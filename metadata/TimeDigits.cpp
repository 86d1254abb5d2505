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

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t DaysFromCivil(int year, int month, int day)
{
    year -= month <= 2;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int yoe = static_cast<int>(year - era * 400);
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t days, int& year, int& month, int& day)
{
    days += 719468;
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int doe = static_cast<int>(days - era * 146097);
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = static_cast<int>(yoe + era * 400) + (month <= 2);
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

    // Day 31 of a short month rolls into the next one, as the calendar does; the digits carry no
    // zone, so no clock change may move them.
    const std::int64_t days = DaysFromCivil(year, month, 1) + (day - 1);
    CivilFromDays(days, year, month, day);
    SYSTEMTIME st{};
    st.wYear = static_cast<WORD>(year);
    st.wMonth = static_cast<WORD>(month);
    st.wDay = static_cast<WORD>(day);
    st.wHour = static_cast<WORD>(hour);
    st.wMinute = static_cast<WORD>(minute);
    st.wSecond = static_cast<WORD>(second);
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
