#include "catalog/requests/CDBTimestamp.h"

#include "platform/base/TimeConv.h"

#include <cstdio>

namespace {

bool IsZeroSystemTime(const SYSTEMTIME& t)
{
    return t.wYear == 0 && t.wMonth == 0 && t.wDay == 0 && t.wHour == 0 && t.wMinute == 0 && t.wSecond == 0 &&
           t.wMilliseconds == 0;
}

std::u16string WidenAscii(const char* text)
{
    std::u16string out;
    for (const char* c = text; *c; ++c)
        out.push_back(static_cast<char16_t>(*c));
    return out;
}

/// Digits at [from, from + count); -1 when one is not a digit.
int TextDigits(const std::u16string& text, std::size_t from, std::size_t count)
{
    if (from + count > text.size())
        return -1;
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return -1;
        value = value * 10 + (text[i] - u'0');
    }
    return value;
}

} // namespace

CDBTimestamp::CDBTimestamp(const FILETIME& time)
    : m_ticks((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime)
{
}

CDBTimestamp::CDBTimestamp(const SYSTEMTIME& time)
{
    if (IsZeroSystemTime(time))
        return;
    FILETIME ft{};
    if (SystemTimeToFileTime(&time, &ft))
        *this = CDBTimestamp(ft);
}

CDBTimestamp CDBTimestamp::Now()
{
    FILETIME ft{};
    GetSystemTimeAsFileTime(&ft);
    return CDBTimestamp(ft);
}

FILETIME CDBTimestamp::ToFileTime() const
{
    return FILETIME{static_cast<DWORD>(m_ticks & 0xFFFFFFFFu), static_cast<DWORD>(m_ticks >> 32)};
}

SYSTEMTIME CDBTimestamp::ToSystemTime() const
{
    SYSTEMTIME out{};
    if (m_ticks == 0)
        return out;
    const FILETIME ft = ToFileTime();
    if (!FileTimeToSystemTime(&ft, &out))
        out = SYSTEMTIME{};
    return out;
}

int CDBTimestamp::Compare(const CDBTimestamp& other) const
{
    const std::uint64_t a = m_ticks / kTicksPerMillisecond;
    const std::uint64_t b = other.m_ticks / kTicksPerMillisecond;
    return a < b ? -1 : (a > b ? 1 : 0);
}

std::u16string CDBTimestamp::ToText() const
{
    const SYSTEMTIME t = ToSystemTime();
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d %02d:%02d:%02d.%03d", t.wYear, t.wMonth, t.wDay, t.wHour,
                  t.wMinute, t.wSecond, t.wMilliseconds);
    return WidenAscii(buffer);
}

bool CDBTimestamp::FromText(const std::u16string& text)
{
    SYSTEMTIME t{};
    const int parts[] = {TextDigits(text, 0, 4), TextDigits(text, 4, 2),  TextDigits(text, 6, 2),
                         TextDigits(text, 9, 2), TextDigits(text, 12, 2), TextDigits(text, 15, 2),
                         TextDigits(text, 18, 3)};
    for (int part : parts)
        if (part < 0) {
            m_ticks = 0;
            return false;
        }
    t.wYear = static_cast<WORD>(parts[0]);
    t.wMonth = static_cast<WORD>(parts[1]);
    t.wDay = static_cast<WORD>(parts[2]);
    t.wHour = static_cast<WORD>(parts[3]);
    t.wMinute = static_cast<WORD>(parts[4]);
    t.wSecond = static_cast<WORD>(parts[5]);
    t.wMilliseconds = static_cast<WORD>(parts[6]);
    *this = CDBTimestamp(t);
    return m_ticks != 0 || IsZeroSystemTime(t);
}

std::u16string CDBDate::ToText() const
{
    const SYSTEMTIME t = ToSystemTime();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d%02d%02d", t.wYear, t.wMonth, t.wDay);
    return WidenAscii(buffer);
}

bool CDBDate::FromText(const std::u16string& text)
{
    const int year = TextDigits(text, 0, 4), month = TextDigits(text, 4, 2), day = TextDigits(text, 6, 2);
    if (year < 0 || month < 0 || day < 0) {
        m_ticks = 0;
        return false;
    }
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(year);
    t.wMonth = static_cast<WORD>(month);
    t.wDay = static_cast<WORD>(day);
    *this = CDBTimestamp(t);
    return true;
}
