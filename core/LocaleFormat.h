#pragma once
// Numbers, file sizes, dates and times as text in the user's locale, UTF-8 conversions and the
// EXIF date-time form. The locale is read once per process, on first use; a change of the
// regional settings while the program runs is not picked up.

#include "platform/base/WinTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orquil::locale {

/// What formatting takes from the locale. Patterns are Windows date and time pictures
/// ("M/d/yyyy", "dd.MM.yyyy", "H:mm:ss", "h:mm:ss tt", with '...' for literal text).
struct LocaleData {
    std::u16string decimalSeparator = u".";
    std::u16string thousandSeparator = u",";
    int grouping = 3; // digits per group, 0 for none
    bool leadingZero = true;
    int negativeOrder = 1; // 0 "(1)", 1 "-1", 2 "- 1", 3 "1-", 4 "1 -"
    std::u16string shortDatePattern = u"M/d/yyyy";
    std::u16string longDatePattern = u"dddd, MMMM d, yyyy";
    std::u16string timePattern = u"h:mm:ss tt";
    std::array<std::u16string, 12> monthNames;
    std::array<std::u16string, 12> abbreviatedMonthNames;
    std::array<std::u16string, 7> dayNames; // Sunday first
    std::array<std::u16string, 7> abbreviatedDayNames;
    std::u16string am = u"AM";
    std::u16string pm = u"PM";
};

/// The user's locale, read on first use and then kept.
std::shared_ptr<const LocaleData> UserLocale();
/// The data of a named locale ("de_DE", "en_US", ...).
LocaleData LocaleDataFor(std::string_view name);
/// Pins the user's locale (tests); later calls answer these data.
void SetUserLocale(const LocaleData& data);

/// A date or time written with a Windows picture string.
std::u16string FormatDatePicture(const LocaleData& locale, std::u16string_view picture, const SYSTEMTIME& time);
std::u16string FormatTimePicture(const LocaleData& locale, std::u16string_view picture, const SYSTEMTIME& time);

} // namespace orquil::locale

/// "1,234,567" in the user's grouping and separators.
std::u16string FormatIntGrouped(std::int32_t value);
std::u16string FormatNumberGrouped(std::int64_t count);
/// "999 bytes", "1.0 KB", ...: the number with one decimal above 1000 bytes and a unit from the
/// module's strings 3009 (bytes) to 3012 (gigabytes), the user's decimal separator.
std::u16string FormatFileSizeShort(HINSTANCE module, std::uint64_t size);
/// Date with the short-date pattern, time with the time pattern, one space between.
std::u16string FormatDateTimeLocal(const SYSTEMTIME& time, bool withDate, bool withTime);
/// The same for a UTC file time, shown in local time; empty for a time that cannot be converted.
std::u16string FormatFileTimeLocal(const FILETIME& time, bool withDate, bool withTime);
/// The short-date pattern, the time pattern, or both with one space between.
std::u16string GetLocaleDateTimePattern(bool withDate, bool withTime);
/// Replaces the first user decimal separator of the text by "." and reads the leading number
/// (0 when there is none), rounded to single precision.
double ParseLocaleNumber(std::u16string& text);
/// The value with that many significant digits, the user's decimal separator in place of ".".
std::u16string FormatDoubleLocale(double value, int significantDigits);
/// The character set of the 8-bit code page: UTF-8 has none, so 0.
BYTE GetUserDefaultCharset();

/// Converts the text with its terminator into a new buffer; the count written (terminator
/// included), 0 for a null text.
int WideToUtf8Alloc(const char16_t* text, std::unique_ptr<char[]>& result);
/// The same into the caller's buffer; 0 when it does not fit.
int WideToUtf8Alloc(const char16_t* text, std::span<char> buffer);
int Utf8ToWideAlloc(const char* text, std::unique_ptr<char16_t[]>& result);
int Utf8ToWideAlloc(const char* text, std::span<char16_t> buffer);

/// Year 1701-2399, month at most 12, day at most 31 (a month or day of 0 passes).
bool IsValidSystemTime(const SYSTEMTIME& time);
bool IsFileTimeNonZero(std::uint64_t time);
/// -1, 0 or 1 in time order.
int CompareSystemTimes(const SYSTEMTIME& a, const SYSTEMTIME& b);
/// "yyyy:MM:dd HH:mm:ss".
std::u16string FormatExifDateTime(const SYSTEMTIME& time);

/// The private clipboard format of a date: one SYSTEMTIME, 16 bytes as Windows lays it out.
inline constexpr char16_t kSystemTimeClipboardFormat[] = u"OrquilSYSTEMTIME";
inline constexpr char kSystemTimeMimeType[] = "application/x-orquil-systemtime";
std::array<std::byte, 16> SystemTimeToClipboardBytes(const SYSTEMTIME& time);
/// None unless the block holds exactly 16 bytes of a valid time.
std::optional<SYSTEMTIME> SystemTimeFromClipboardBytes(std::span<const std::byte> bytes);
/// The text put on the clipboard beside the private block: date, one space, time.
std::u16string FormatSystemTimeForClipboard(const SYSTEMTIME& time);
