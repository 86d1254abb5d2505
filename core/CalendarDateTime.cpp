#include "core/CalendarDateTime.h"

#include "platform/base/TimeConv.h"

#include <cstdio>
#include <ctime>

namespace {

constexpr std::int64_t kDaysIn400Years = 146097;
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
    if (ToFileTime(file) && ::FileTimeToSystemTime(&file, &complete))
        time.wDayOfWeek = complete.wDayOfWeek;
}

void CalendarDateTime::FromSystemTime(const SYSTEMTIME& time)
{
    Set(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond);
}

bool CalendarDateTime::ToFileTime(FILETIME& time) const
{
    // Checked before narrowing to the structure's 16-bit fields, so no value wraps into range.
    if (m_year < 1601 || m_year > 30827 || m_month < 1 || m_month > 12 || m_day < 1 || m_day > 31 || m_hour < 0 ||
        m_hour > 23 || m_minute < 0 || m_minute > 59 || m_second < 0 || m_second > 59)
        return false;
    SYSTEMTIME system;
    system.wYear = static_cast<WORD>(m_year);
    system.wMonth = static_cast<WORD>(m_month);
    system.wDay = static_cast<WORD>(m_day);
    system.wHour = static_cast<WORD>(m_hour);
    system.wMinute = static_cast<WORD>(m_minute);
    system.wSecond = static_cast<WORD>(m_second);
    return ::SystemTimeToFileTime(&system, &time);
}

void CalendarDateTime::FromFileTime(const FILETIME& time)
{
    SYSTEMTIME system;
    if (::FileTimeToSystemTime(&time, &system))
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
