/*
 * Converts between Julian day numbers, calendar parts and the date texts of the xBase files.
 * JulianFromDate and DateFromJulian do the calendar arithmetic, and the text functions read or
 * write digits around them, so the calendar limits sit in those two. Day 0 stands for the blank or
 * impossible date throughout and prints as blanks. The functions keep no state between calls;
 * NowUtc alone reads the clock.
 */
#include "platform/xbase/Date4.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace orquil::xbase {

// Counts the year from March, so that the leap day falls at the end of the counted year. For 1
// January 1970, a is 1, y is 6769 and m is 10, which gives 2440588.
std::int32_t JulianFromDate(int year, int month, int day)
{
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1)
        return 0;
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    int maxDay = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    if (day > maxDay)
        return 0;
    // Fliegel and Van Flandern, integer arithmetic.
    long a = (14 - month) / 12;
    long y = year + 4800 - a;
    long m = month + 12 * a - 3;
    return std::int32_t(day + (153 * m + 2) / 5 + 365 * y + y / 4 - y / 100 + y / 400 - 32045);
}

DateParts DateFromJulian(std::int32_t julian)
{
    // The range is 1 January of year 1 to 31 December 9999, the same span JulianFromDate accepts,
    // so the two undo each other.
    if (julian <= 1721425 || julian > 5373484)
        return {};
    long a = julian + 32044;
    long b = (4 * a + 3) / 146097;
    long c = a - 146097 * b / 4;
    long d = (4 * c + 3) / 1461;
    long e = c - 1461 * d / 4;
    long m = (5 * e + 2) / 153;
    DateParts p;
    p.day = int(e - (153 * m + 2) / 5 + 1);
    p.month = int(m + 3 - 12 * (m / 10));
    p.year = int(100 * b + d - 4800 + m / 10);
    return p;
}

std::string JulianToDtos(std::int32_t julian)
{
    DateParts p = DateFromJulian(julian);
    if (p.year == 0)
        return std::string(8, ' ');
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", p.year, p.month, p.day);
    return buf;
}

namespace {

// Takes exactly count digits, with no sign or blank, and leaves out untouched on failure.
bool ReadDigits(std::string_view text, std::size_t pos, std::size_t count, int& out)
{
    if (pos + count > text.size())
        return false;
    int v = 0;
    for (std::size_t i = 0; i < count; ++i) {
        char ch = text[pos + i];
        if (ch < '0' || ch > '9')
            return false;
        v = v * 10 + (ch - '0');
    }
    out = v;
    return true;
}

} // namespace

std::int32_t DtosToJulian(std::string_view text)
{
    int y, m, d;
    if (!ReadDigits(text, 0, 4, y) || !ReadDigits(text, 4, 2, m) || !ReadDigits(text, 6, 2, d))
        return 0;
    return JulianFromDate(y, m, d);
}

std::string FormatDate(std::int32_t julian, std::string_view picture)
{
    DateParts p = DateFromJulian(julian);
    std::string out(picture);
    // Overwrites the first run of the letter, last digit first, and tells whether there was one. A
    // blank date puts blanks there and keeps the separators.
    auto put = [&](char letter, int value, int digits) {
        std::size_t pos = 0;
        std::string token(std::size_t(digits), letter);
        if ((pos = out.find(token)) == std::string::npos)
            return false;
        for (int i = digits - 1; i >= 0; --i) {
            out[pos + std::size_t(i)] = p.year == 0 ? ' ' : char('0' + value % 10);
            value /= 10;
        }
        return true;
    };
    // CC splits the year, so 2024 becomes 20 and 24. Without CC, YYYY is tried before YY, which
    // would match its first half.
    if (!put('C', p.year / 100, 2)) {
        if (!put('Y', p.year, 4))
            put('Y', p.year % 100, 2);
    } else {
        put('Y', p.year % 100, 2);
    }
    put('M', p.month, 2);
    put('D', p.day, 2);
    return out;
}

std::int32_t ParseDate(std::string_view text, std::string_view picture)
{
    int year = -1, century = -1, month = -1, day = -1;
    std::size_t n = picture.size();
    for (std::size_t i = 0; i < n;) {
        char letter = picture[i];
        std::size_t run = 1;
        while (i + run < n && picture[i + run] == letter)
            ++run;
        int value = 0;
        if (letter == 'Y' || letter == 'C' || letter == 'M' || letter == 'D') {
            // The text is read at the offset of the run in the picture, so a value must have as
            // many digits as the picture has letters.
            if (!ReadDigits(text, i, run, value))
                return 0;
            if (letter == 'Y')
                year = value;
            else if (letter == 'C')
                century = value;
            else if (letter == 'M')
                month = value;
            else
                day = value;
        }
        i += run;
    }
    if (year < 0 || month < 0 || day < 0)
        return 0;
    // Without CC a year below 100 is taken as 19xx: 24 under YY becomes 1924.
    if (century >= 0)
        year += century * 100;
    else if (year < 100)
        year += 1900;
    return JulianFromDate(year, month, day);
}

bool ParseDateTimeText(std::string_view text, std::int32_t& julian, std::int32_t& ms)
{
    // A text of blanks alone ends up empty here and fails, so a blank date needs its time after
    // it.
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    julian = 0;
    ms = 0;
    if (text.size() < 8)
        return false;
    // A blank date with a zero time is the engine's own text for the blank date-time.
    const bool blankDate = text.substr(0, 8) == "        ";
    julian = blankDate ? 0 : DtosToJulian(text.substr(0, 8));
    if (julian == 0 && !blankDate)
        return false;
    std::string_view rest = text.substr(8);
    if (rest.empty())
        return true;
    int h = 0, mi = 0, s = 0, t = 0;
    std::size_t pos = 0;
    if (!ReadDigits(rest, pos, 2, h))
        return false;
    pos += 2;
    if (pos < rest.size() && rest[pos] == ':')
        ++pos;
    if (!ReadDigits(rest, pos, 2, mi))
        return false;
    pos += 2;
    if (pos < rest.size() && rest[pos] == ':')
        ++pos;
    if (!ReadDigits(rest, pos, 2, s))
        return false;
    pos += 2;
    if (pos < rest.size() && (rest[pos] == '.' || rest[pos] == ':')) {
        ++pos;
        if (!ReadDigits(rest, pos, 3, t))
            return false;
        pos += 3;
    }
    if (pos != rest.size() || h > 24 || mi > 59 || s > 59)
        return false;
    // An hour of 24 passes the check above, so 24:30:00 gives 88200000 and becomes the next day at
    // 1800000.
    ms = ((h * 60 + mi) * 60 + s) * 1000 + t;
    if (blankDate)
        return ms == 0;
    if (ms >= 86400000) { // 24:00:00 is the start of the next day
        julian += ms / 86400000;
        ms %= 86400000;
    }
    return true;
}

std::string FormatDateTimeText(std::int32_t julian, std::int32_t ms)
{
    std::string out = JulianToDtos(julian);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
    return out + buf;
}

void NowUtc(std::int32_t& julian, std::int32_t& ms)
{
    using namespace std::chrono;
    auto now = duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    long long days = now / 86400000;
    julian = std::int32_t(2440588 + days); // 1970-01-01
    ms = std::int32_t(now % 86400000);
}

} // namespace orquil::xbase
