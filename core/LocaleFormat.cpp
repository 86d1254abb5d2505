/*
 * Formats numbers, sizes and dates as text by way of one LocaleData snapshot, and holds the
 * helpers for text conversion and SYSTEMTIME values. The snapshot is built from Qt on first use or
 * set by SetUserLocale, and g_mutex guards the pointer to it. Qt date formats become picture
 * strings while the snapshot is built; at formatting time WritePicture walks a picture and hands
 * each run of equal characters to a date or time field writer. Integers take another path, through
 * FormatGrouped to GroupDigits. The UTF-8 conversions, the EXIF text and the clipboard bytes do
 * not use the locale.
 */
#include "core/LocaleFormat.h"

#include "platform/base/Text.h"
#include "platform/base/TimeConv.h"
#include "platform/lang/LanguageBundle.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace orquil::locale {
namespace {

std::mutex g_mutex;
// Null until first use, and read or replaced only under g_mutex. The data behind it are const: a
// new locale means a new object, so a caller that keeps the shared pointer keeps its old data
// unchanged.
std::shared_ptr<const LocaleData> g_user;

std::u16string FromQ(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), text.size());
}

// A Qt date or time format turned into a Windows picture string. In Qt "h" is 12-hour only
// when the format shows AM/PM; time-zone and millisecond fields have no picture and go.
std::u16string PictureFromQt(const QString& format)
{
    const std::u16string qt = FromQ(format);
    // The AM/PM marker usually follows the hours, so the whole format is scanned before the first
    // "h" is written. Letters inside quotes are literal text and do not count as a marker. For
    // example, "h:mm:ss AP" becomes "h:mm:ss tt", while "h:mm" becomes "H:mm".
    bool twelveHour = false;
    bool quoted = false;
    for (char16_t ch : qt) {
        if (ch == u'\'')
            quoted = !quoted;
        else if (!quoted && (ch == u'a' || ch == u'A'))
            twelveHour = true;
    }
    std::u16string out;
    quoted = false;
    for (std::size_t i = 0; i < qt.size(); ++i) {
        const char16_t ch = qt[i];
        if (ch == u'\'') {
            // The quotes are copied with their text because WritePicture interprets them later. A
            // doubled quote flips the state twice and so leaves it as it was.
            quoted = !quoted;
            out += ch;
            continue;
        }
        if (quoted) {
            out += ch;
            continue;
        }
        std::size_t run = 1;
        while (i + run < qt.size() && qt[i + run] == ch)
            ++run;
        switch (ch) {
        case u'h': out.append(run, twelveHour ? u'h' : u'H'); break;
        case u'a':
        case u'A':
            out += u"tt";
            // "AP" is one marker of two different letters, so the run of equal letters misses the
            // "P"; without this step it would be copied into the picture as text.
            if (i + 1 < qt.size() && (qt[i + 1] == u'p' || qt[i + 1] == u'P'))
                ++run;
            break;
        case u't':
        case u'z':
            // Drop the field and the separator that led to it.
            while (!out.empty() && (out.back() == u' ' || out.back() == u'.'))
                out.pop_back();
            break;
        default: out.append(run, ch);
        }
        // The loop's own increment steps over the last character of the run.
        i += run - 1;
    }
    while (!out.empty() && out.back() == u' ')
        out.pop_back();
    return out;
}

// Measures the last group of a sample number. "1,234,567,890" has 13 characters and its last
// separator at index 9, so 13 - 9 - 1 gives 3. The answer is 0 when the locale has no separator or
// the sample shows none, and GroupDigits then writes no groups.
int GroupSize(const QLocale& locale)
{
    const std::u16string text = FromQ(locale.toString(1234567890LL));
    const std::u16string separator = FromQ(locale.groupSeparator());
    if (separator.empty())
        return 0;
    const std::size_t last = text.rfind(separator);
    return last == std::u16string::npos ? 0 : static_cast<int>(text.size() - last - separator.size());
}

// Leaves leadingZero and negativeOrder at their defaults, so negative numbers get a plain leading
// minus. Separators are cut to 9 UTF-16 units and patterns to 79, the patterns after their
// conversion from Qt.
LocaleData FromQLocale(const QLocale& locale)
{
    LocaleData data;
    data.decimalSeparator = FromQ(locale.decimalPoint()).substr(0, 9);
    data.thousandSeparator = FromQ(locale.groupSeparator()).substr(0, 9);
    data.grouping = GroupSize(locale);
    data.shortDatePattern = PictureFromQt(locale.dateFormat(QLocale::ShortFormat)).substr(0, 79);
    data.longDatePattern = PictureFromQt(locale.dateFormat(QLocale::LongFormat)).substr(0, 79);
    // The long time format can carry a time-zone field, which PictureFromQt takes out.
    data.timePattern = PictureFromQt(locale.timeFormat(QLocale::LongFormat)).substr(0, 79);
    for (int m = 0; m < 12; ++m) {
        data.monthNames[m] = FromQ(locale.monthName(m + 1, QLocale::LongFormat));
        data.abbreviatedMonthNames[m] = FromQ(locale.monthName(m + 1, QLocale::ShortFormat));
    }
    // Slot 0 is Sunday, the same numbering that DayOfWeek answers, so its result indexes these
    // arrays directly.
    for (int d = 0; d < 7; ++d) {
        const int qtDay = d == 0 ? 7 : d; // Qt counts Monday 1 to Sunday 7
        data.dayNames[d] = FromQ(locale.dayName(qtDay, QLocale::LongFormat));
        data.abbreviatedDayNames[d] = FromQ(locale.dayName(qtDay, QLocale::ShortFormat));
    }
    data.am = FromQ(locale.amText());
    data.pm = FromQ(locale.pmText());
    return data;
}

// Pads with zeros on the left but never shortens: 7 in width 2 gives "07", while 2024 in width 2
// would stay "2024". A caller that wants a two-digit year must therefore reduce it first.
std::u16string Digits(int value, std::size_t width)
{
    std::u16string text = text::Utf8ToUtf16(std::to_string(value));
    if (text.size() < width)
        text.insert(0, width - text.size(), u'0');
    return text;
}

// Works the weekday out from year, month and day by a trip through FILETIME, so a wDayOfWeek the
// caller left unset or stale does not matter. The time of day is cleared first so that a bad hour
// cannot make the conversion fail. For a date that does not convert, such as month 0, the given
// weekday is used, with the remainder keeping it a valid index from 0 to 6.
int DayOfWeek(const SYSTEMTIME& time)
{
    SYSTEMTIME day = time;
    day.wHour = day.wMinute = day.wSecond = day.wMilliseconds = 0;
    FILETIME file;
    SYSTEMTIME complete;
    if (::SystemTimeToFileTime(&day, &file) && ::FileTimeToSystemTime(&file, &complete))
        return complete.wDayOfWeek;
    return time.wDayOfWeek % 7;
}

// Walks a picture: runs of pattern letters go to the field writer, quoted text is literal
// ('' inside or outside quotes is one quote).
template <class Field> std::u16string WritePicture(std::u16string_view picture, Field field)
{
    std::u16string out;
    for (std::size_t i = 0; i < picture.size();) {
        const char16_t ch = picture[i];
        if (ch == u'\'') {
            ++i;
            while (i < picture.size()) {
                if (picture[i] == u'\'') {
                    // Within a literal a doubled quote writes one quote, so 'o''clock' gives
                    // o'clock. A single quote ends the literal; when none follows, the rest of the
                    // picture is literal.
                    if (i + 1 < picture.size() && picture[i + 1] == u'\'') {
                        out += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                out += picture[i++];
            }
            continue;
        }
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == ch)
            ++run;
        // The writer answers true when it has dealt with the run, even if it wrote nothing. On
        // false the run is copied as it stands, which is how separators such as "/" and ":" reach
        // the text.
        if (!field(out, ch, run))
            out.append(run, ch);
        i += run;
    }
    return out;
}

} // namespace

std::shared_ptr<const LocaleData> UserLocale()
{
    // Held while the data are built, so threads that arrive together on first use build one
    // snapshot and share it. FromQLocale must not call back into UserLocale, since this mutex is
    // not recursive.
    std::lock_guard lock(g_mutex);
    if (!g_user)
        g_user = std::make_shared<const LocaleData>(FromQLocale(QLocale::system()));
    return g_user;
}

// Builds new data at each call and leaves the user's snapshot alone. The length is passed on, so
// the name needs no terminator.
LocaleData LocaleDataFor(std::string_view name)
{
    return FromQLocale(QLocale(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()))));
}

void SetUserLocale(const LocaleData& data)
{
    std::lock_guard lock(g_mutex);
    g_user = std::make_shared<const LocaleData>(data);
}

std::u16string FormatDatePicture(const LocaleData& locale, std::u16string_view picture, const SYSTEMTIME& time)
{
    // The run length picks the form: for Tuesday 5 March 2024, "d" gives 5, "dd" 05, "ddd" the
    // short day name and "dddd" the full one.
    return WritePicture(picture, [&](std::u16string& out, char16_t ch, std::size_t run) {
        switch (ch) {
        case u'd':
            if (run <= 2)
                out += Digits(time.wDay, run);
            else
                out += (run == 3 ? locale.abbreviatedDayNames : locale.dayNames)[DayOfWeek(time)];
            return true;
        case u'M':
            if (run <= 2)
                out += Digits(time.wMonth, run);
            else if (time.wMonth >= 1 && time.wMonth <= 12)
                out += (run == 3 ? locale.abbreviatedMonthNames : locale.monthNames)[time.wMonth - 1];
            return true;
        case u'y':
            // "yy" writes 2005 as "05" and "y" as "5"; three or more letters write the whole year,
            // padded to four digits.
            if (run <= 2)
                out += Digits(time.wYear % 100, run);
            else
                out += Digits(time.wYear, 4);
            return true;
        case u'g': return true; // no eras
        default: return false;
        }
    });
}

std::u16string FormatTimePicture(const LocaleData& locale, std::u16string_view picture, const SYSTEMTIME& time)
{
    return WritePicture(picture, [&](std::u16string& out, char16_t ch, std::size_t run) {
        // Longer runs count as two letters, so "HHH" writes the same as "HH".
        const std::size_t width = std::min<std::size_t>(run, 2);
        switch (ch) {
        // On the 12-hour clock both 0 and 12 show as 12, and 13 shows as 1.
        case u'h': out += Digits(time.wHour % 12 == 0 ? 12 : time.wHour % 12, width); return true;
        case u'H': out += Digits(time.wHour, width); return true;
        case u'm': out += Digits(time.wMinute, width); return true;
        case u's': out += Digits(time.wSecond, width); return true;
        case u't': {
            const std::u16string& marker = time.wHour < 12 ? locale.am : locale.pm;
            // A single "t" takes just the first character of the marker; an empty marker writes
            // nothing.
            out += run == 1 ? marker.substr(0, 1) : marker;
            return true;
        }
        default: return false;
        }
    });
}

} // namespace orquil::locale

namespace {

using orquil::locale::LocaleData;
using orquil::locale::UserLocale;

// GetNumberFormatW with no fraction digits over the digits of an integer.
std::u16string GroupDigits(std::string_view digits, bool negative, const LocaleData& locale)
{
    std::u16string grouped;
    const std::size_t n = digits.size();
    for (std::size_t i = 0; i < n; ++i) {
        grouped += static_cast<char16_t>(digits[i]);
        const std::size_t left = n - i - 1;
        // A separator follows a digit when the digits still to come form whole groups. In 1234567
        // with groups of 3 that happens after "1" (6 left) and "4" (3 left), giving "1,234,567".
        // Testing left > 0 prevents a separator at the end, and testing grouping first avoids a
        // division by zero.
        if (locale.grouping > 0 && left > 0 && left % static_cast<std::size_t>(locale.grouping) == 0)
            grouped += locale.thousandSeparator;
    }
    if (!negative)
        return grouped;
    switch (locale.negativeOrder) {
    case 0: return u"(" + grouped + u")";
    case 2: return u"- " + grouped;
    case 3: return grouped + u"-";
    case 4: return grouped + u" -";
    default: return u"-" + grouped;
    }
}

std::u16string FormatGrouped(std::int64_t value)
{
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose magnitude,
    // 9223372036854775808, has no signed counterpart.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    return GroupDigits(std::to_string(magnitude), negative, *UserLocale());
}

std::u16string Ascii(std::string_view text)
{
    return orquil::text::Utf8ToUtf16(text);
}

} // namespace

std::u16string FormatIntGrouped(std::int32_t value)
{
    return FormatGrouped(value);
}

// The whole 64-bit count is written, so counts beyond 32-bit quotients stay right.
std::u16string FormatNumberGrouped(std::int64_t count)
{
    return FormatGrouped(count);
}

// The unit words of the module's string table.
constexpr UINT kUnitBytes = 3009;
constexpr UINT kUnitKilobytes = 3010;
constexpr UINT kUnitMegabytes = 3011;
constexpr UINT kUnitGigabytes = 3012;

// Units change at 1000 of the smaller unit, but the division is by powers of 1024. So 999 stays in
// bytes, 1000 becomes 0.977 and shows as "1.0" kilobytes, and 1024000 shows as "1.0" megabytes.
// Gigabytes are the largest unit: 2 to the power 41 bytes shows as "2048.0".
std::u16string FormatFileSizeShort(HINSTANCE module, std::uint64_t size)
{
    char number[64];
    UINT unit;
    if (size < 1000) {
        std::snprintf(number, sizeof number, "%d", static_cast<int>(size));
        unit = kUnitBytes;
    } else {
        // Single precision, as the sizes have always been shown.
        const float value = static_cast<float>(size);
        float scaled;
        if (size < 1024000) {
            scaled = value * std::ldexp(1.0f, -10);
            unit = kUnitKilobytes;
        } else if (size < 1048576000) {
            scaled = value * std::ldexp(1.0f, -20);
            unit = kUnitMegabytes;
        } else {
            scaled = value * std::ldexp(1.0f, -30);
            unit = kUnitGigabytes;
        }
        std::snprintf(number, sizeof number, "%.1f", static_cast<double>(scaled));
    }
    std::u16string text = Ascii(number);
    const std::u16string& decimal = UserLocale()->decimalSeparator;
    if (!decimal.empty() && decimal.front() != u'.')
        std::replace(text.begin(), text.end(), u'.', decimal.front());
    char16_t unitText[256] = {};
    // The space is added together with the unit, so the number stands alone when the string cannot
    // be loaded.
    if (LoadStringW(module, unit, unitText, 256) > 0) {
        text += u' ';
        text += unitText;
    }
    return text;
}

// Writes the fields as given, with no time-zone conversion; FormatFileTimeLocal converts before it
// calls here. With both flags false the text is empty.
std::u16string FormatDateTimeLocal(const SYSTEMTIME& time, bool withDate, bool withTime)
{
    // One snapshot serves both halves, so date and time cannot come from different locales if
    // SetUserLocale runs in between.
    const auto locale = UserLocale();
    std::u16string text;
    if (withDate)
        text = orquil::locale::FormatDatePicture(*locale, locale->shortDatePattern, time);
    if (withTime) {
        if (withDate)
            text += u' ';
        text += orquil::locale::FormatTimePicture(*locale, locale->timePattern, time);
    }
    return text;
}

std::u16string FormatFileTimeLocal(const FILETIME& time, bool withDate, bool withTime)
{
    FILETIME local;
    SYSTEMTIME system;
    if (!::FileTimeToLocalFileTime(&time, &local) || !::FileTimeToSystemTime(&local, &system))
        return std::u16string();
    return FormatDateTimeLocal(system, withDate, withTime);
}

// Joins the patterns just as FormatDateTimeLocal joins the formatted parts; change both together
// so that the pattern keeps describing that text.
std::u16string GetLocaleDateTimePattern(bool withDate, bool withTime)
{
    const auto locale = UserLocale();
    std::u16string text;
    if (withDate)
        text = locale->shortDatePattern;
    if (withTime) {
        if (withDate)
            text += u' ';
        text += locale->timePattern;
    }
    return text;
}

// Changes the caller's text: with a decimal comma, "3,75" becomes "3.75" there and reads as 3.75.
// Grouping separators are not removed, and a comma left in the text ends the number.
double ParseLocaleNumber(std::u16string& text)
{
    const std::u16string& decimal = UserLocale()->decimalSeparator;
    if (!decimal.empty()) {
        const std::size_t at = text.find(decimal.front());
        if (at != std::u16string::npos)
            text[at] = u'.';
    }
    // Read in the C locale, as much of the text as forms a number.
    std::string narrow;
    // from_chars accepts neither leading white space nor a plus sign, so both are skipped by hand.
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n' || text[i] == u'\r'))
        ++i;
    if (i < text.size() && text[i] == u'+')
        ++i;
    // Stops at the first non-ASCII character, which cannot belong to the number and would not
    // survive the cast to char.
    for (; i < text.size() && text[i] < 0x80; ++i)
        narrow += static_cast<char>(text[i]);
    // from_chars leaves the value untouched when it finds no number or one out of range, so this 0
    // is then the result.
    double value = 0;
    std::from_chars(narrow.data(), narrow.data() + narrow.size(), value);
    return static_cast<double>(static_cast<float>(value));
}

std::u16string FormatDoubleLocale(double value, int significantDigits)
{
    char number[64];
    // The "g" form drops trailing zeros and turns to an exponent for large values: 1234567 with 3
    // digits gives "1.23e+06". The clamp turns a digit count of 0 or less into 1, and 17 digits
    // are enough to tell any two doubles apart.
    std::snprintf(number, sizeof number, "%.*g", std::clamp(significantDigits, 1, 17), value);
    std::u16string text;
    const std::u16string& decimal = UserLocale()->decimalSeparator;
    for (const char* p = number; *p; ++p) {
        if (*p == '.')
            text += decimal;
        else
            text += static_cast<char16_t>(*p);
    }
    return text;
}

BYTE GetUserDefaultCharset()
{
    return 0;
}

// An empty text answers 1, for its terminator, so 0 stands for a null text alone. The old buffer
// is released first, which leaves the result null in that case.
int WideToUtf8Alloc(const char16_t* text, std::unique_ptr<char[]>& result)
{
    result.reset();
    if (!text)
        return 0;
    const std::string utf8 = orquil::text::Utf16ToUtf8(text);
    result = std::make_unique<char[]>(utf8.size() + 1);
    std::memcpy(result.get(), utf8.c_str(), utf8.size() + 1);
    return static_cast<int>(utf8.size() + 1);
}

int WideToUtf8Alloc(const char16_t* text, std::span<char> buffer)
{
    if (!text)
        return 0;
    const std::string utf8 = orquil::text::Utf16ToUtf8(text);
    // Tested before the copy, so a buffer that is too small is left untouched rather than filled
    // with a cut text.
    if (utf8.size() + 1 > buffer.size())
        return 0;
    std::memcpy(buffer.data(), utf8.c_str(), utf8.size() + 1);
    return static_cast<int>(utf8.size() + 1);
}

int Utf8ToWideAlloc(const char* text, std::unique_ptr<char16_t[]>& result)
{
    result.reset();
    if (!text)
        return 0;
    const std::u16string wide = orquil::text::Utf8ToUtf16(text);
    result = std::make_unique<char16_t[]>(wide.size() + 1);
    // c_str() ends with the terminator, so copying size + 1 units brings it along. The copy counts
    // bytes, two per unit, while the returned count is in UTF-16 units.
    std::memcpy(result.get(), wide.c_str(), (wide.size() + 1) * 2);
    return static_cast<int>(wide.size() + 1);
}

int Utf8ToWideAlloc(const char* text, std::span<char16_t> buffer)
{
    if (!text)
        return 0;
    const std::u16string wide = orquil::text::Utf8ToUtf16(text);
    if (wide.size() + 1 > buffer.size())
        return 0;
    std::memcpy(buffer.data(), wide.c_str(), (wide.size() + 1) * 2);
    return static_cast<int>(wide.size() + 1);
}

bool IsValidSystemTime(const SYSTEMTIME& time)
{
    // Tests bounds field by field, not the calendar, so 31 February passes; the time of day is not
    // looked at.
    return time.wYear >= 1701 && time.wYear <= 2399 && time.wMonth <= 12 && time.wDay <= 31;
}

bool IsFileTimeNonZero(std::uint64_t time)
{
    return (time & 0xFFFFFFFFu) != 0 || (time >> 32) != 0;
}

int CompareSystemTimes(const SYSTEMTIME& a, const SYSTEMTIME& b)
{
    // Ordered from the largest unit to the smallest, so the first difference decides: 31 January
    // sorts before 1 February by month, whatever the days. The weekday is left out because it
    // follows from the date.
    const WORD left[] = {a.wYear, a.wMonth, a.wDay, a.wHour, a.wMinute, a.wSecond, a.wMilliseconds};
    const WORD right[] = {b.wYear, b.wMonth, b.wDay, b.wHour, b.wMinute, b.wSecond, b.wMilliseconds};
    for (std::size_t i = 0; i < std::size(left); ++i) {
        if (left[i] != right[i])
            return left[i] < right[i] ? -1 : 1;
    }
    return 0;
}

std::u16string FormatExifDateTime(const SYSTEMTIME& time)
{
    char text[64];
    // Uses fixed separators and no locale. Six fields of at most five digits with five separators
    // take 35 characters, well within the buffer.
    std::snprintf(text, sizeof text, "%04hu:%02hu:%02hu %02hu:%02hu:%02hu", time.wYear, time.wMonth, time.wDay,
                  time.wHour, time.wMinute, time.wSecond);
    return Ascii(text);
}

std::array<std::byte, 16> SystemTimeToClipboardBytes(const SYSTEMTIME& time)
{
    const WORD fields[8] = {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
                            time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
    std::array<std::byte, 16> bytes;
    for (int i = 0; i < 8; ++i) {
        // Writes the low byte first whatever the machine's byte order, so the year 2024, 0x07E8,
        // becomes E8 07. SystemTimeFromClipboardBytes reads the same field order, with the weekday
        // between month and day; keep the two in step.
        bytes[2 * i] = static_cast<std::byte>(fields[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<std::byte>(fields[i] >> 8);
    }
    return bytes;
}

std::optional<SYSTEMTIME> SystemTimeFromClipboardBytes(std::span<const std::byte> bytes)
{
    if (bytes.size() != 16)
        return std::nullopt;
    WORD fields[8];
    for (int i = 0; i < 8; ++i)
        fields[i] = static_cast<WORD>(std::to_integer<unsigned>(bytes[2 * i]) |
                                      (std::to_integer<unsigned>(bytes[2 * i + 1]) << 8));
    SYSTEMTIME time;
    time.wYear = fields[0];
    time.wMonth = fields[1];
    time.wDayOfWeek = fields[2];
    time.wDay = fields[3];
    time.wHour = fields[4];
    time.wMinute = fields[5];
    time.wSecond = fields[6];
    time.wMilliseconds = fields[7];
    // The right size alone does not make the block a date: one holding the year 1700 or month 13
    // answers none.
    if (!IsValidSystemTime(time))
        return std::nullopt;
    return time;
}

std::u16string FormatSystemTimeForClipboard(const SYSTEMTIME& time)
{
    // The text is cut to at most 127 UTF-16 units.
    return FormatDateTimeLocal(time, true, true).substr(0, 127);
}
