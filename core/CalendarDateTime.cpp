#include "core/CalendarDateTime.h"

#include <cstdio>
#include <ctime>

namespace {

constexpr std::int64_t kDaysIn400Years = 146097;
constexpr std::int64_t kTicksPerSecond = 10000000;
// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t kDaysFrom1601To1970 = 134774;

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * kDaysIn400Years + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - (kDaysIn400Years - 1)) / kDaysIn400Years;
    const unsigned doe = static_cast<unsigned>(z - era * kDaysIn400Years);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2);
}

// Brings a month outside 1 to 12 into range, moving whole years, so that month lengths exist.
void NormaliseMonth(std::int64_t& year, std::int64_t& month)
{
    if (month >= 1 && month <= 12)
        return;
    std::int64_t shift = (month - 1) / 12;
    if ((month - 1) % 12 < 0)
        --shift;
    year += shift;
    month -= shift * 12;
}

// Moves whole units into the next larger one while the smaller is out of range upwards.
void CarryUp(std::int64_t& unit, std::int64_t& next, std::int64_t size)
{
    if (unit >= size) {
        next += unit / size;
        unit %= size;
    }
}

// Borrows whole units from the next larger one while the smaller is below 0.
void BorrowDown(std::int64_t& unit, std::int64_t& next, std::int64_t size)
{
    if (unit < 0) {
        const std::int64_t borrow = (-unit + size - 1) / size;
        unit += borrow * size;
        next -= borrow;
    }
}

std::int32_t Clamp32(std::int64_t v)
{
    return static_cast<std::int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

} // namespace

int DaysInMonth(int year, int month)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11: return 30;
    case 2: return (year % 400 == 0 || (year % 4 == 0 && year % 100 != 0)) ? 29 : 28;
    default: return month >= 1 && month <= 12 ? 31 : -1;
    }
}

int DayOfWeekOfFirst(int year, int month)
{
    CalendarDateTime first(year, month, 1, 12, 0, 0);
    SYSTEMTIME time;
    first.ToSystemTime(time);
    return time.wDayOfWeek;
}

CalendarTimeSpan CalendarTimeSpan::operator+(const CalendarTimeSpan& other) const
{
    std::int64_t s = std::int64_t{m_seconds} + other.m_seconds;
    std::int64_t m = std::int64_t{m_minutes} + other.m_minutes + s / 60;
    s %= 60;
    std::int64_t h = std::int64_t{m_hours} + other.m_hours + m / 60;
    m %= 60;
    const std::int64_t d = std::int64_t{m_days} + other.m_days + h / 24;
    h %= 24;
    return CalendarTimeSpan(Clamp32(d), static_cast<std::int32_t>(h), static_cast<std::int32_t>(m),
                            static_cast<std::int32_t>(s));
}

CalendarTimeSpan CalendarTimeSpan::operator-(const CalendarTimeSpan& other) const
{
    std::int64_t s = std::int64_t{m_seconds} - other.m_seconds;
    std::int64_t m = std::int64_t{m_minutes} - other.m_minutes;
    std::int64_t h = std::int64_t{m_hours} - other.m_hours;
    std::int64_t d = std::int64_t{m_days} - other.m_days;
    BorrowDown(s, m, 60);
    BorrowDown(m, h, 60);
    BorrowDown(h, d, 24);
    if (d < 0)
        d = 0;
    return CalendarTimeSpan(Clamp32(d), static_cast<std::int32_t>(h), static_cast<std::int32_t>(m),
                            static_cast<std::int32_t>(s));
}

bool CalendarDateTime::Parse(std::u16string_view text)
{
    if (text.size() < 14)
        return false;
    int digits[14];
    for (int i = 0; i < 14; ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return false;
        digits[i] = text[i] - u'0';
    }
    auto number = [&](int from, int count) {
        int value = 0;
        for (int i = from; i < from + count; ++i)
            value = value * 10 + digits[i];
        return value;
    };
    Set(number(0, 4), number(4, 2), number(6, 2), number(8, 2), number(10, 2), number(12, 2));
    return true;
}

std::u16string CalendarDateTime::Format() const
{
    char text[96];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", m_year, m_month, m_day, m_hour, m_minute, m_second);
    std::u16string out;
    for (const char* p = text; *p; ++p)
        out += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return out;
}

void CalendarDateTime::SetToNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    Set(utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
}

void CalendarDateTime::ToSystemTime(SYSTEMTIME& time) const
{
    time = SYSTEMTIME{};
    time.wYear = static_cast<WORD>(m_year);
    time.wMonth = static_cast<WORD>(m_month);
    time.wDay = static_cast<WORD>(m_day);
    time.wHour = static_cast<WORD>(m_hour);
    time.wMinute = static_cast<WORD>(m_minute);
    time.wSecond = static_cast<WORD>(m_second);
    FILETIME file;
    SYSTEMTIME complete;
    if (ToFileTime(file) && orquil::detail::FileTimeToSystemTimeUtc(file, complete))
        time.wDayOfWeek = complete.wDayOfWeek;
}

void CalendarDateTime::FromSystemTime(const SYSTEMTIME& time)
{
    Set(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
}

bool CalendarDateTime::ToFileTime(FILETIME& time) const
{
    if (m_year < 1601 || m_year > 30827 || m_hour < 0 || m_minute < 0 || m_second < 0)
        return false;
    SYSTEMTIME system;
    system.wYear = static_cast<WORD>(m_year);
    system.wMonth = static_cast<WORD>(m_month);
    system.wDay = static_cast<WORD>(m_day);
    system.wHour = static_cast<WORD>(m_hour);
    system.wMinute = static_cast<WORD>(m_minute);
    system.wSecond = static_cast<WORD>(m_second);
    return m_month >= 1 && m_day >= 1 && orquil::detail::SystemTimeToFileTimeUtc(system, time);
}

void CalendarDateTime::FromFileTime(const FILETIME& time)
{
    SYSTEMTIME system;
    if (orquil::detail::FileTimeToSystemTimeUtc(time, system))
        FromSystemTime(system);
}

CalendarDateTime CalendarDateTime::operator+=(const CalendarTimeSpan& span)
{
    std::int64_t s = std::int64_t{m_second} + span.m_seconds;
    std::int64_t mi = std::int64_t{m_minute} + span.m_minutes;
    std::int64_t h = std::int64_t{m_hour} + span.m_hours;
    std::int64_t d = std::int64_t{m_day} + span.m_days;
    std::int64_t mo = m_month;
    std::int64_t y = m_year;
    CarryUp(s, mi, 60);
    CarryUp(mi, h, 60);
    CarryUp(h, d, 24);
    NormaliseMonth(y, mo);
    while (d > kDaysIn400Years) {
        d -= kDaysIn400Years;
        y += 400;
    }
    for (int length; d > (length = DaysInMonth(static_cast<int>(y), static_cast<int>(mo)));) {
        d -= length;
        if (++mo > 12) {
            mo -= 12;
            ++y;
        }
    }
    Set(Clamp32(y), static_cast<std::int32_t>(mo), static_cast<std::int32_t>(d), Clamp32(h), Clamp32(mi), Clamp32(s));
    return *this;
}

CalendarDateTime CalendarDateTime::operator-=(const CalendarTimeSpan& span)
{
    std::int64_t s = std::int64_t{m_second} - span.m_seconds;
    std::int64_t mi = std::int64_t{m_minute} - span.m_minutes;
    std::int64_t h = std::int64_t{m_hour} - span.m_hours;
    std::int64_t d = std::int64_t{m_day} - span.m_days;
    std::int64_t mo = m_month;
    std::int64_t y = m_year;
    BorrowDown(s, mi, 60);
    BorrowDown(mi, h, 60);
    BorrowDown(h, d, 24);
    NormaliseMonth(y, mo);
    while (d <= -kDaysIn400Years) {
        d += kDaysIn400Years;
        y -= 400;
    }
    while (d <= 0) {
        if (--mo <= 0) {
            mo += 12;
            --y;
        }
        d += DaysInMonth(static_cast<int>(y), static_cast<int>(mo));
    }
    Set(Clamp32(y), static_cast<std::int32_t>(mo), static_cast<std::int32_t>(d), Clamp32(h), Clamp32(mi), Clamp32(s));
    return *this;
}

namespace orquil::detail {

bool SystemTimeToFileTimeUtc(const SYSTEMTIME& system, FILETIME& file)
{
    if (system.wYear < 1601 || system.wYear > 30827 || system.wMonth < 1 || system.wMonth > 12 || system.wDay < 1 ||
        system.wDay > DaysInMonth(system.wYear, system.wMonth) || system.wHour > 23 || system.wMinute > 59 ||
        system.wSecond > 59 || system.wMilliseconds > 999)
        return false;
    const std::int64_t days = DaysFromCivil(system.wYear, system.wMonth, system.wDay) + kDaysFrom1601To1970;
    const std::int64_t seconds = days * 86400 + system.wHour * 3600 + system.wMinute * 60 + system.wSecond;
    const std::uint64_t ticks =
        static_cast<std::uint64_t>(seconds) * kTicksPerSecond + std::uint64_t{system.wMilliseconds} * 10000;
    file.dwLowDateTime = static_cast<DWORD>(ticks);
    file.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    return true;
}

bool FileTimeToSystemTimeUtc(const FILETIME& file, SYSTEMTIME& system)
{
    const std::uint64_t ticks = (std::uint64_t{file.dwHighDateTime} << 32) | file.dwLowDateTime;
    if (ticks >= 0x8000000000000000ull)
        return false;
    const std::int64_t totalSeconds = static_cast<std::int64_t>(ticks / kTicksPerSecond);
    const std::int64_t days = totalSeconds / 86400;
    const std::int64_t secondOfDay = totalSeconds % 86400;
    std::int64_t year;
    unsigned month, day;
    CivilFromDays(days - kDaysFrom1601To1970, year, month, day);
    system.wYear = static_cast<WORD>(year);
    system.wMonth = static_cast<WORD>(month);
    system.wDay = static_cast<WORD>(day);
    // 1601-01-01 was a Monday.
    system.wDayOfWeek = static_cast<WORD>((days + 1) % 7);
    system.wHour = static_cast<WORD>(secondOfDay / 3600);
    system.wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
    system.wSecond = static_cast<WORD>(secondOfDay % 60);
    system.wMilliseconds = static_cast<WORD>(ticks % kTicksPerSecond / 10000);
    return true;
}

} // namespace orquil::detail
