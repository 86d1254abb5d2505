/*
 * Converts dates, GPS values and flash settings between the binary or text form of EXIF and IPTC
 * fields and the text form of XMP properties, in both directions. The writers check a field's
 * type, count and ranges, build the text, set it in the packet and raise the caller's counter; a
 * field that fails the checks leaves both as they were. The readers parse XMP text, find or create
 * the EXIF field, fill it, and append it to the chain only when it is new. Date parsing all goes
 * through ParseXmpDateParts. Zones are held as a bias in minutes, the amount to add to local time
 * to get UTC, so places east of Greenwich have a negative bias.
 */
#include "metadata/XmpValueFormats.h"

#include "metadata/DateTextScan.h"
#include "metadata/ExifMetadata.h"
#include "metadata/IptcMetadata.h"
#include "metadata/MetadataText.h"
#include "metadata/TextElement.h"
#include "metadata/XmpChain.h"
#include "metadata/XmpNamespaces.h"
#include "platform/base/TimeConv.h"
#include "platform/dng/dng_xmp_sdk.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

using namespace orquil::metadata;

namespace {

// FILETIME counts in steps of 100 nanoseconds: 60 seconds times 10,000,000 steps.
constexpr std::int64_t kTicksPerMinute = 600'000'000;

/// "+hh[:mm]" or "-hh[:mm]" at pos; the bias is east negated.
void ParseXmpZone(std::string_view text, std::size_t pos, XmpDateTimeParts& parts)
{
    if (pos >= text.size())
        return;
    if (text[pos] == 'Z' || text[pos] == 'z') {
        parts.hasZone = true;
        parts.bias = 0;
        return;
    }
    if ((text[pos] != '+' && text[pos] != '-') || text.size() - pos < 3)
        return;
    const bool east = text[pos] == '+';
    std::size_t at = pos + 1;
    std::int64_t hours = 0;
    std::int64_t minutes = 0;
    if (!datetext::ReadNumber(text, at, hours))
        return;
    if (at < text.size() && text[at] == ':') {
        ++at;
        datetext::ReadTwoDigits(text, at, minutes);
    }
    // An impossible zone is dropped, not treated as an error: hasZone stays false and the date and
    // time already read still stand.
    if (hours > 23 || minutes > 59)
        return;
    // For "+05:30" the offset is 5 * 60 + 30 = 330 and the bias becomes -330; for "-03:30" the
    // bias is 210.
    const std::int64_t offset = hours * 60 + minutes;
    parts.bias = static_cast<std::int32_t>(east ? -offset : offset);
    parts.hasZone = true;
}

/// The time after the "T": hh:mm[:ss[.f]] and the zone.
void ParseXmpTime(std::string_view text, std::size_t pos, XmpDateTimeParts& parts)
{
    std::int64_t hour = 0;
    if (!datetext::ReadNumber(text, pos, hour))
        return;
    parts.time.wHour = static_cast<WORD>(hour);
    parts.hasTime = true;
    std::int64_t minute = 0;
    // A bare hour such as "T10" is accepted with zero minutes, but a zone is not looked for behind
    // it.
    if (pos >= text.size() || text[pos] != ':')
        return;
    std::size_t at = pos + 1;
    // Leaving early keeps what was read so far. The caller gets no failure from here; it only
    // checks the ranges of the result.
    if (!datetext::ReadTwoDigits(text, at, minute) || !datetext::EndsField(text, at, "+-.:Zz"))
        return;
    parts.time.wMinute = static_cast<WORD>(minute);
    pos = at;
    if (pos < text.size() && text[pos] == ':') {
        std::int64_t second = 0;
        at = pos + 1;
        if (!datetext::ReadTwoDigits(text, at, second) || !datetext::EndsField(text, at, "+-.Zz"))
            return;
        parts.time.wSecond = static_cast<WORD>(second);
        pos = at;
    }
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        std::string digits;
        // Digits past the thirtieth are stepped over without being stored, so that pos still ends
        // at the zone.
        for (; pos < text.size() && datetext::IsDigit(text[pos]); ++pos) {
            if (digits.size() < 30)
                digits += text[pos];
        }
        if (!datetext::EndsField(text, pos, "+-Zz"))
            return;
        // The digits are kept as text because the milliseconds below hold only the first three,
        // and XmpDateToExifText passes the longer form on.
        parts.fraction = digits;
        int milliseconds = 0;
        // Short fractions are padded and long ones cut: "5" gives 500 and "1239" gives 123,
        // without rounding.
        for (std::size_t i = 0; i < 3; ++i)
            milliseconds = milliseconds * 10 + (i < digits.size() ? digits[i] - '0' : 0);
        parts.time.wMilliseconds = static_cast<WORD>(milliseconds);
    }
    ParseXmpZone(text, pos, parts);
}

// Fails for a record that is not a real calendar date, so ticks is set only when the result is
// true.
bool ToTicks(const SYSTEMTIME& time, std::int64_t& ticks)
{
    FILETIME file{};
    if (!SystemTimeToFileTime(&time, &file))
        return false;
    ticks = static_cast<std::int64_t>(orquil::time::ToTicks(file));
    return true;
}

bool FromTicks(std::int64_t ticks, SYSTEMTIME& time)
{
    // A moment before the start of the FILETIME scale would turn into a huge value in the unsigned
    // cast below.
    if (ticks < 0)
        return false;
    const FILETIME file = orquil::time::FromTicks(static_cast<std::uint64_t>(ticks));
    return FileTimeToSystemTime(&file, &time) != FALSE;
}

// Going through ticks lets the shift carry into the date: 23:30 plus 60 minutes becomes 00:30 on
// the next day, across month and year ends too.
bool AddMinutes(SYSTEMTIME& time, std::int64_t minutes)
{
    std::int64_t ticks = 0;
    return ToTicks(time, ticks) && FromTicks(ticks + minutes * kTicksPerMinute, time);
}

// Interprets the record in the machine's own zone. The steps stop at the first failure, and the
// record is written only by the last one.
bool LocalToUtc(SYSTEMTIME& time)
{
    FILETIME local{};
    FILETIME utc{};
    return SystemTimeToFileTime(&time, &local) && LocalFileTimeToFileTime(&local, &utc) &&
           FileTimeToSystemTime(&utc, &time);
}

/// The parsed instant in UTC: moved by the text's zone, or taken as UTC without one.
bool PartsToUtc(XmpDateTimeParts& parts)
{
    // Adding the bias leads to UTC: 12:00 with "+02:00" has the bias -120 and becomes 10:00.
    return !parts.hasZone || parts.bias == 0 || AddMinutes(parts.time, parts.bias);
}

void WriteCounted(dng_xmp_sdk& packet, const char* ns, const char* property, const std::string& text,
                  std::int32_t& counter)
{
    packet.SetProperty(ns, property, text);
    ++counter;
}

// Signs, leading blanks and numbers over 32 bits are refused. Both pos and value change only on
// success; pos must not lie beyond the end of the text.
bool ReadUnsigned(std::string_view text, std::size_t& pos, std::uint32_t& value)
{
    const auto result = std::from_chars(text.data() + pos, text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr == text.data() + pos)
        return false;
    pos = static_cast<std::size_t>(result.ptr - text.data());
    return true;
}

// A rational is two 32-bit numbers, so slot 2 * i is the numerator of value i and slot 2 * i + 1
// its denominator. The caller must have checked type and count, as no bounds are tested here. The
// copy avoids an unaligned read.
std::uint32_t RationalPart(const ExifMetadataItem& field, std::uint32_t slot)
{
    std::uint32_t value = 0;
    std::memcpy(&value, Exif::GetValuePointer(field) + slot * 4, 4);
    return value;
}

/// The field with the tag, reset to an empty field of the type (its link kept), or a new one.
ExifMetadataItem* PrepareField(CExifMetadataItem* item, std::uint16_t tag, std::uint16_t type, bool& isNew)
{
    ExifMetadataItem* field = item != nullptr ? FindExifField(item->GetChain(), tag) : nullptr;
    isNew = field == nullptr;
    // A new field is not linked to anything yet: the caller has to append it or delete it.
    if (isNew)
        return NewExifField(tag, type);
    // The link is saved before the reset and put back after it, otherwise the fields behind this
    // one could drop out of the chain.
    ExifMetadataItem* next = field->next;
    Exif::FreeValue(*field);
    Exif::Init(*field, tag, type);
    field->next = next;
    return field;
}

// Text that does not fit is thrown away as a whole, giving an empty string and -1, so callers
// never see a cut value. The size must be at least 1, since the terminator is written on failure.
int VFormatFixed(char* buffer, std::size_t size, const char* format, va_list args)
{
    const int written = std::vsnprintf(buffer, size, format, args);
    if (written < 0 || static_cast<std::size_t>(written) >= size) {
        buffer[0] = 0;
        return -1;
    }
    return written;
}

} // namespace

// The year 1601 is where FILETIME starts, and 9999 is the last year that fits four digits. Leap
// years follow the Gregorian rule: 2000 has a 29 February, 1900 has none.
bool IsValidXmpDate(const SYSTEMTIME& time)
{
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (time.wYear < 1601 || time.wYear > 9999 || time.wMonth < 1 || time.wMonth > 12 || time.wDay < 1)
        return false;
    const int year = time.wYear;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return time.wDay <= (time.wMonth == 2 && leap ? 29 : kDays[time.wMonth - 1]);
}

// A leap second written as 60 counts as invalid.
bool IsValidXmpTime(const SYSTEMTIME& time)
{
    return time.wHour <= 23 && time.wMinute <= 59 && time.wSecond <= 59 && time.wMilliseconds <= 999;
}

// Needs year, month and day, so "2024-05" fails, and so does a date separated by colons. On
// failure parts may be half filled and must not be used.
bool ParseXmpDateParts(std::string_view text, XmpDateTimeParts& parts)
{
    parts = XmpDateTimeParts{};
    std::size_t pos = 0;
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    if (!datetext::ReadNumber(text, pos, year))
        return false;
    pos = text.find('-', pos);
    if (pos == std::string_view::npos || !datetext::ReadNumber(text, ++pos, month))
        return false;
    pos = text.find('-', pos);
    if (pos == std::string_view::npos || !datetext::ReadNumber(text, ++pos, day))
        return false;
    // The cap comes before the narrowing cast, as a month of 65537 would otherwise wrap round to 1
    // and pass as January. Capped to 65535 it is rejected by the check below.
    parts.time.wYear = static_cast<WORD>(std::min<std::int64_t>(year, 0xFFFF));
    parts.time.wMonth = static_cast<WORD>(std::min<std::int64_t>(month, 0xFFFF));
    parts.time.wDay = static_cast<WORD>(std::min<std::int64_t>(day, 0xFFFF));
    if (!IsValidXmpDate(parts.time))
        return false;
    // Only a "T" introduces a time. Without one, as in "2024-05-01 10:00", the result is the date
    // at midnight with hasTime and hasZone false.
    const std::size_t t = text.find_first_of("Tt", pos);
    if (t != std::string_view::npos)
        ParseXmpTime(text, t + 1, parts);
    // A time out of range spoils the whole text: "2024-05-01T25:00" is refused, not reduced to its
    // date.
    if (!IsValidXmpTime(parts.time))
        return false;
    return true;
}

// The record is the clock time as written, not moved to UTC. A bias of 0 can mean UTC or no zone
// at all; ParseXmpDateParts tells the two apart through hasZone. Either output may be null, and on
// failure both are zero.
bool ParseXmpDateTime(const char* text, SYSTEMTIME* record, std::int32_t* bias)
{
    if (record != nullptr)
        *record = SYSTEMTIME{};
    if (bias != nullptr)
        *bias = 0;
    XmpDateTimeParts parts;
    if (text == nullptr || !ParseXmpDateParts(text, parts))
        return false;
    if (record != nullptr)
        *record = parts.time;
    if (bias != nullptr)
        *bias = parts.bias;
    return true;
}

// The bias is UTC minus local for that very date: where local 12:00 is 10:00 UTC, it is -120. On
// failure the output keeps its old value, which WriteExifDateTime relies on.
bool LocalZoneBiasAt(const SYSTEMTIME& local, std::int32_t* bias)
{
    std::int64_t localTicks = 0;
    SYSTEMTIME utc = local;
    std::int64_t utcTicks = 0;
    if (bias == nullptr || !ToTicks(local, localTicks) || !LocalToUtc(utc) || !ToTicks(utc, utcTicks))
        return false;
    *bias = static_cast<std::int32_t>((utcTicks - localTicks) / kTicksPerMinute);
    return true;
}

std::string FormatXmpZone(std::int32_t bias)
{
    if (bias == 0)
        return "Z";
    const std::int32_t east = -bias;
    char text[16];
    // Both parts use the absolute value because division and remainder keep the sign: a bias of
    // 210 is -210 east and has to read "-03:30".
    std::snprintf(text, sizeof text, "%c%02d:%02d", east >= 0 ? '+' : '-', std::abs(east) / 60, std::abs(east) % 60);
    return text;
}

// Unlike FormatXmpZone, this writes zero as "+00:00", because ParseExifOffset accepts nothing but
// the six-character form.
std::string FormatExifOffset(std::int32_t bias)
{
    const std::int32_t east = -bias;
    char text[16];
    std::snprintf(text, sizeof text, "%c%02d:%02d", east >= 0 ? '+' : '-', std::abs(east) / 60, std::abs(east) % 60);
    return text;
}

bool ParseExifOffset(std::string_view text, std::int32_t* bias)
{
    const auto digit = [&](std::size_t at) { return text[at] >= '0' && text[at] <= '9'; };
    // The length is tested first, which keeps the indexed reads after it inside the text.
    if (text.size() != 6 || (text[0] != '+' && text[0] != '-') || !digit(1) || !digit(2) || text[3] != ':' ||
        !digit(4) || !digit(5))
        return false;
    const int hours = (text[1] - '0') * 10 + (text[2] - '0');
    const int minutes = (text[4] - '0') * 10 + (text[5] - '0');
    // The limit is tighter than the 23 hours that ParseXmpZone lets through, so an offset such as
    // "+15:00" is readable from XMP but not from EXIF.
    if (hours > 14 || minutes > 59)
        return false;
    const std::int32_t east = hours * 60 + minutes;
    if (bias != nullptr)
        *bias = text[0] == '+' ? -east : east;
    return true;
}

// Pairs each EXIF date tag with the tag that holds its zone offset; 0 means that the tag has no
// such partner.
std::uint16_t ExifOffsetTagOf(std::uint16_t dateTag)
{
    switch (dateTag) {
    case 306: return 36880;
    case 36867: return 36881;
    case 36868: return 36882;
    default: return 0;
    }
}

// Writes 19 characters plus the terminator, without milliseconds or zone. WriteExifDateTime can
// add those two to text of this shape.
bool FormatDateRecordAsXmp(const SYSTEMTIME& record, char* buffer, int size)
{
    if (buffer == nullptr || size <= 0)
        return false;
    if (!IsValidXmpDate(record) || !IsValidXmpTime(record)) {
        buffer[0] = 0;
        return false;
    }
    return FormatBoundedNarrow(buffer, static_cast<std::size_t>(size), "%04hu-%02hu-%02huT%02hu:%02hu:%02hu",
                               record.wYear, record.wMonth, record.wDay, record.wHour, record.wMinute,
                               record.wSecond) > 0;
}

bool FormatExifDateAsXmp(const ExifMetadataItem& field, char* buffer, int size)
{
    SYSTEMTIME record{};
    if (buffer != nullptr && size > 0)
        buffer[0] = 0;
    return Exif::ParseDateTime(field, &record) != 0 && FormatDateRecordAsXmp(record, buffer, size);
}

// Only the date half is checked, so a field with an unusable clock part still gives its date.
// FormatExifTimeOnly does the reverse.
bool FormatExifDateOnly(const ExifMetadataItem& field, char* buffer, int size)
{
    SYSTEMTIME record{};
    if (buffer == nullptr || size <= 0)
        return false;
    buffer[0] = 0;
    if (Exif::ParseDateTime(field, &record) == 0 || !IsValidXmpDate(record))
        return false;
    return FormatBoundedNarrow(buffer, static_cast<std::size_t>(size), "%04hu-%02hu-%02hu", record.wYear, record.wMonth,
                               record.wDay) > 0;
}

// The "Z" is fixed text; the clock value is written as stored, without a shift.
bool FormatExifTimeOnly(const ExifMetadataItem& field, char* buffer, int size)
{
    SYSTEMTIME record{};
    if (buffer == nullptr || size <= 0)
        return false;
    buffer[0] = 0;
    if (Exif::ParseDateTime(field, &record) == 0 || !IsValidXmpTime(record))
        return false;
    return FormatBoundedNarrow(buffer, static_cast<std::size_t>(size), "%02hu:%02hu:%02huZ", record.wHour,
                               record.wMinute, record.wSecond) > 0;
}

// The date text must already be in XMP form and carry neither fraction nor zone, since both are
// appended. "2024-05-01T10:20:30" with "25 " and "+02:00" becomes "2024-05-01T10:20:30.25+02:00".
void WriteExifDateTime(const char* dateText, const char* subSecondText, const char* offsetText, const char* ns,
                       const char* property, dng_xmp_sdk& packet, std::int32_t& counter)
{
    XmpDateTimeParts parts;
    if (dateText == nullptr || dateText[0] == 0 || !ParseXmpDateParts(dateText, parts))
        return;
    std::string text = dateText;
    // Cameras pad SubSecTime with blanks; anything but digits would spoil the date.
    std::string_view subSecond = subSecondText != nullptr ? subSecondText : "";
    while (!subSecond.empty() && subSecond.back() == ' ')
        subSecond.remove_suffix(1);
    if (!subSecond.empty() && subSecond.size() <= 30 &&
        subSecond.find_first_not_of("0123456789") == std::string_view::npos)
        text += "." + std::string(subSecond);
    std::int32_t bias = 0;
    // A valid offset field wins over the machine's own zone at that date. If neither gives a
    // value, the bias is still 0 and the text ends in "Z".
    if (offsetText == nullptr || !ParseExifOffset(offsetText, &bias))
        LocalZoneBiasAt(parts.time, &bias);
    text += FormatXmpZone(bias);
    WriteCounted(packet, ns, property, text, counter);
}

void WriteGpsTimeStamp(const ExifMetadataItem* timeStamp, const ExifMetadataItem* dateStamp,
                       const ExifMetadataItem* dateTimeOriginal, const ExifMetadataItem* dateTimeDigitized,
                       const char* ns, const char* property, dng_xmp_sdk& packet, std::int32_t& counter)
{
    // The time stamp holds no date, so one of the three date sources is needed to build a full
    // value.
    if (timeStamp == nullptr || (dateStamp == nullptr && dateTimeOriginal == nullptr && dateTimeDigitized == nullptr))
        return;
    SYSTEMTIME time{};
    if (timeStamp->type == EXIF_RATIONAL && timeStamp->count == 3) {
        WORD* parts[3] = {&time.wHour, &time.wMinute, &time.wSecond};
        // Whole-number division drops fractions: seconds of 4550/100 become 45. The cap stops a
        // large quotient from wrapping into a valid hour, minute or second.
        for (std::uint32_t i = 0; i < 3; ++i) {
            const std::uint32_t denominator = RationalPart(*timeStamp, 2 * i + 1);
            if (denominator == 0)
                return;
            *parts[i] =
                static_cast<WORD>(std::min<std::uint32_t>(RationalPart(*timeStamp, 2 * i) / denominator, 0xFFFF));
        }
    }
    if (!IsValidXmpTime(time))
        return;
    SYSTEMTIME date{};
    // The GPS date is preferred, then the original date, then the digitized one; the first usable
    // source ends the search.
    bool found = dateStamp != nullptr && Exif::ParseDateTime(*dateStamp, &date) != 0 && IsValidXmpDate(date);
    for (const ExifMetadataItem* local : {dateTimeOriginal, dateTimeDigitized}) {
        if (found || local == nullptr || Exif::ParseDateTime(*local, &date) == 0 || !IsValidXmpDate(date) ||
            !IsValidXmpTime(date))
            continue;
        // The GPS clock is UTC: take the UTC date of the local moment the picture was taken.
        SYSTEMTIME utc = date;
        // A picture taken on 1 May at 23:30, two hours west of UTC, belongs to 2 May. If the
        // conversion fails, the local date is used.
        if (LocalToUtc(utc))
            date = utc;
        found = true;
    }
    if (!found)
        return;
    char text[64];
    FormatBoundedNarrow(text, sizeof text, "%04hu-%02hu-%02huT%02hu:%02hu:%02huZ", date.wYear, date.wMonth, date.wDay,
                        time.wHour, time.wMinute, time.wSecond);
    WriteCounted(packet, ns, property, text, counter);
}

void WriteGpsCoordinate(const ExifMetadataItem& field, const ExifMetadataItem* firstField, const char* ns,
                        const char* property, dng_xmp_sdk& packet, std::int32_t& counter)
{
    // The value must hold degrees, minutes and seconds as three rationals; a zero denominator in
    // one of them drops the whole coordinate.
    if (field.type != EXIF_RATIONAL || field.count < 3)
        return;
    std::uint32_t numerators[3];
    std::uint32_t denominators[3];
    for (std::uint32_t i = 0; i < 3; ++i) {
        numerators[i] = RationalPart(field, 2 * i);
        denominators[i] = RationalPart(field, 2 * i + 1);
        if (denominators[i] == 0)
            return;
    }
    std::string text;
    // Whole numbers keep the three-part form: 48/1, 51/1, 30/1 gives "48,51,30". Otherwise the
    // seconds are folded into decimal minutes: 48/1, 51/1, 3030/100 gives "48,51.505000000000".
    if (denominators[0] == 1 && denominators[1] == 1 && denominators[2] == 1) {
        text =
            std::to_string(numerators[0]) + "," + std::to_string(numerators[1]) + "," + std::to_string(numerators[2]);
    } else {
        // A fraction of the degrees goes into the minutes rather than being rounded away.
        const double degrees = static_cast<double>(numerators[0]) / denominators[0];
        const double whole = std::floor(degrees);
        const double minutes = (degrees - whole) * 60.0 + static_cast<double>(numerators[1]) / denominators[1] +
                               static_cast<double>(numerators[2]) / denominators[2] / 60.0;
        char digits[64];
        // The conversion ignores the locale. A decimal comma would be taken for the separator
        // between the parts.
        const auto result = std::to_chars(digits, digits + sizeof digits, minutes, std::chars_format::fixed, 12);
        text = std::to_string(static_cast<std::uint32_t>(whole)) + "," +
               std::string(digits, static_cast<std::size_t>(result.ptr - digits));
    }
    char reference = 0;
    if (field.count >= 4) {
        // Three rationals of 8 bytes fill bytes 0 to 23, so byte 24 is the first one of the fourth
        // value.
        reference = static_cast<char>(Exif::GetValuePointer(field)[24]);
    } else {
        // The direction letter is looked up under the tag number just below the coordinate's own.
        // A count of 2 means one letter and its terminator.
        const std::uint16_t referenceTag = static_cast<std::uint16_t>(field.tag - 1);
        for (const ExifMetadataItem* other = firstField; other != nullptr; other = other->next) {
            if (other->tag == referenceTag) {
                if (other->type == EXIF_ASCII && other->count == 2)
                    reference = static_cast<char>(Exif::GetValuePointer(*other)[0]);
                break;
            }
        }
    }
    reference = static_cast<char>(std::toupper(static_cast<unsigned char>(reference)));
    // Without a usable letter the coordinate is still written, only with no direction at its end.
    if (reference >= 'A' && reference <= 'Z')
        text += reference;
    WriteCounted(packet, ns, property, text, counter);
}

void WriteGpsVersion(const ExifMetadataItem& field, const char* ns, const char* property, dng_xmp_sdk& packet,
                     std::int32_t& counter)
{
    if (field.type != EXIF_BYTE || field.count != 4)
        return;
    const std::uint8_t* bytes = Exif::GetValuePointer(field);
    char text[32];
    FormatBoundedNarrow(text, sizeof text, "%d.%d.%d.%d", bytes[0], bytes[1], bytes[2], bytes[3]);
    WriteCounted(packet, ns, property, text, counter);
}

void WriteExifFlash(const ExifMetadataItem& field, dng_xmp_sdk& packet, std::int32_t& counter)
{
    std::int32_t value = 0;
    if (Exif::GetInt(field, &value) == 0)
        return;
    const auto flash = static_cast<std::uint32_t>(value);
    std::string simple;
    // A plain text value under this name has to go first, because the parts below are stored as
    // fields of a struct.
    if (packet.GetProperty(XMP_NS_EXIF, "exif:Flash", simple) && !simple.empty())
        packet.DeleteProperty(XMP_NS_EXIF, "exif:Flash");
    auto field5 = [&](const char* name, const std::string& text) {
        packet.SetStructField(XMP_NS_EXIF, "exif:Flash", XMP_NS_EXIF, name, text);
    };
    field5("exif:Fired", (flash & 1) != 0 ? "True" : "False");
    // Bits 1 and 2 form the return value, which is reported only with bit 2 set: 2 and 3 pass
    // through, 1 is written as "0". For flash 0x5F this gives Fired True, Return 3, Mode 3,
    // Function False and RedEyeMode True.
    field5("exif:Return", (flash & 4) != 0 ? std::to_string((flash >> 1) & 3) : "0");
    field5("exif:Mode", std::to_string((flash >> 3) & 3));
    field5("exif:Function", (flash & 0x20) != 0 ? "True" : "False");
    field5("exif:RedEyeMode", (flash & 0x40) != 0 ? "True" : "False");
    // The struct counts as one property, however many fields it has.
    ++counter;
}

void WriteIptcDateTime(const IptcMetadataItem* date, const IptcMetadataItem* time, const char* ns, const char* property,
                       dng_xmp_sdk& packet, std::int32_t& counter)
{
    SYSTEMTIME record{};
    if (date == nullptr || Iptc::GetDate(*date, &record) == 0 || !IsValidXmpDate(record))
        return;
    SYSTEMTIME clock{};
    std::int32_t offsetEast = 0;
    bool zone = true;
    if (time != nullptr && Iptc::GetTime(*time, &clock, &offsetEast) != 0 && IsValidXmpTime(clock)) {
        record.wHour = clock.wHour;
        record.wMinute = clock.wMinute;
        record.wSecond = clock.wSecond;
        // A time of no known zone (HHMMSS alone) is written without one.
        const char* stored = TextValueAt(*time, 0);
        zone = stored == nullptr || std::strlen(stored) != 6;
    } else {
        // GetTime may have set an offset before the clock turned out unusable, and that must not
        // shift the date.
        offsetEast = 0;
    }
    // The offset is in minutes east, so it is subtracted to reach UTC: 2 May 01:30 at +120 becomes
    // 1 May 23:30.
    if (offsetEast != 0 && !AddMinutes(record, -std::int64_t{offsetEast}))
        return;
    char text[64];
    FormatBoundedNarrow(text, sizeof text, "%04hu-%02hu-%02huT%02hu:%02hu:%02hu%s", record.wYear, record.wMonth,
                        record.wDay, record.wHour, record.wMinute, record.wSecond, zone ? "Z" : "");
    WriteCounted(packet, ns, property, text, counter);
}

// The clock is kept as written and the zone is handed over separately:
// "2024-05-01T10:20:30.25+02:00" gives "2024:05:01 10:20:30", "25" and "+02:00". A text without a
// zone gives an empty offset.
bool XmpDateToExifText(const char* text, bool dateOnly, char* buffer, int size, char* subSecond, int subSecondSize,
                       std::string* offset)
{
    XmpDateTimeParts parts;
    if (text == nullptr || buffer == nullptr || size <= 0 || !ParseXmpDateParts(text, parts))
        return false;
    if (offset != nullptr)
        *offset = parts.hasZone ? FormatExifOffset(parts.bias) : std::string();
    const SYSTEMTIME& t = parts.time;
    const int written =
        dateOnly ? FormatBoundedNarrow(buffer, static_cast<std::size_t>(size), "%04hu:%02hu:%02hu", t.wYear, t.wMonth,
                                       t.wDay)
                 : FormatBoundedNarrow(buffer, static_cast<std::size_t>(size), "%04hu:%02hu:%02hu %02hu:%02hu:%02hu",
                                       t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    if (written < 0)
        return false;
    if (subSecond != nullptr && subSecondSize > 0)
        FormatBoundedNarrow(subSecond, static_cast<std::size_t>(subSecondSize), "%s", parts.fraction.c_str());
    return true;
}

// Text without a zone is taken as UTC here, while WriteExifDateTime assumes local time for an EXIF
// date without an offset. The output is written only on success.
bool XmpDateToUtc(const char* text, SYSTEMTIME* utc)
{
    XmpDateTimeParts parts;
    if (text == nullptr || utc == nullptr || !ParseXmpDateParts(text, parts) || !PartsToUtc(parts))
        return false;
    *utc = parts.time;
    return true;
}

bool ParseXmpTimeOfDay(const char* text, SYSTEMTIME* record)
{
    if (text == nullptr || record == nullptr)
        return false;
    const char* t = std::strpbrk(text, "Tt");
    if (t == nullptr)
        return false;
    SYSTEMTIME utc{};
    // The fixed date only makes the time acceptable to the date parser. A zone shift can move it,
    // as "T01:00+02:00" gives 23:00 on 31 December 1999, so just the clock fields carry meaning.
    if (!XmpDateToUtc(("2000-01-01" + std::string(t)).c_str(), &utc))
        return false;
    *record = utc;
    return true;
}

// Reverses WriteExifFlash. Missing or unreadable parts count as zero or false, so a packet without
// the struct still sets the field, to 0.
void ReadExifFlash(CExifMetadataItem*& item, const dng_xmp_sdk& packet)
{
    auto isTrue = [&](const char* name) {
        std::string text;
        return packet.GetStructField(XMP_NS_EXIF, "exif:Flash", XMP_NS_EXIF, name, text) &&
               strcasecmp(text.c_str(), "True") == 0;
    };
    auto twoBits = [&](const char* name) -> std::uint32_t {
        std::string text;
        std::uint32_t value = 0;
        if (!packet.GetStructField(XMP_NS_EXIF, "exif:Flash", XMP_NS_EXIF, name, text))
            return 0;
        const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
        // A number above 3 would spill into the neighbouring bits once it is shifted.
        return result.ec == std::errc() && value <= 3 ? value : 0;
    };
    std::uint32_t value = 0;
    if (isTrue("exif:Fired"))
        value |= 1;
    // Fired True with Mode 3 and nothing else gives 1 | 3 << 3 = 25.
    value |= twoBits("exif:Return") << 1;
    value |= twoBits("exif:Mode") << 3;
    if (isTrue("exif:Function"))
        value |= 0x20;
    if (isTrue("exif:RedEyeMode"))
        value |= 0x40;
    bool isNew = false;
    ExifMetadataItem* field = PrepareField(item, kExifTagFlash, EXIF_SHORT, isNew);
    if (field == nullptr)
        return;
    Exif::SetShort(*field, static_cast<std::uint16_t>(value));
    if (isNew)
        AppendExifField(item, field);
}

bool SetGpsCoordinateFromXmp(CExifMetadataItem*& item, std::uint16_t tag, const char* text)
{
    if (text == nullptr)
        return false;
    const std::string_view value = text;
    const auto commas = std::count(value.begin(), value.end(), ',');
    bool parsed = false;
    // Numerator and denominator pairs, preset to 0/1, so that parts absent from the text form
    // valid zeros.
    std::uint32_t parts[6] = {0, 1, 0, 1, 0, 1};
    std::size_t pos = 0;
    // One comma means degrees and minutes, two mean seconds as well. A trailing direction letter
    // is not looked at; SetGpsRefFromXmp takes it from the same kind of text.
    if (value.size() > 3 && (commas == 1 || commas == 2) && ReadUnsigned(value, pos, parts[0]) && pos < value.size() &&
        value[pos] == ',' && ReadUnsigned(value, ++pos, parts[2])) {
        if (commas == 2) {
            parsed = pos < value.size() && value[pos] == ',' && ReadUnsigned(value, ++pos, parts[4]);
        } else if (pos < value.size() && value[pos] == '.') {
            // Decimal minutes: their fraction becomes seconds with up to 7 decimals.
            std::string digits;
            // Seven digits are the most that fit: 9999999 * 60 is 599999940, while eight nines
            // times 60 would overflow the 32-bit numerator.
            for (++pos; pos < value.size() && datetext::IsDigit(value[pos]) && digits.size() < 7; ++pos)
                digits += value[pos];
            std::uint32_t scale = 1;
            std::uint64_t fraction = 0;
            for (const char digit : digits) {
                scale *= 10;
                fraction = fraction * 10 + static_cast<std::uint64_t>(digit - '0');
            }
            // "48,51.505N" has the fraction 505 and the scale 1000, so the seconds become
            // 30300/1000, which is 30.3.
            parts[4] = static_cast<std::uint32_t>(fraction * 60);
            parts[5] = scale;
            parsed = true;
        } else {
            parsed = true;
        }
    }
    bool isNew = false;
    ExifMetadataItem* field = PrepareField(item, tag, EXIF_RATIONAL, isNew);
    if (field == nullptr)
        return false;
    if (!parsed) {
        // The new field is in no chain yet, so it has to be freed here.
        if (isNew)
            Exif::Delete(field);
        return false;
    }
    Exif::SetRationalTriple(*field, parts[0], parts[1], parts[2], parts[3], parts[4], parts[5]);
    if (isNew)
        AppendExifField(item, field);
    return true;
}

bool SetGpsRefFromXmp(CExifMetadataItem*& item, std::uint16_t tag, const char* text)
{
    const std::size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length == 0)
        return false;
    const char letter[2] = {static_cast<char>(std::toupper(static_cast<unsigned char>(text[length - 1]))), 0};
    // strchr would also match the terminator, but the letter cannot be zero because the text is
    // not empty.
    if (std::strchr("ENSW", letter[0]) == nullptr)
        return false;
    bool isNew = false;
    ExifMetadataItem* field = PrepareField(item, tag, EXIF_ASCII, isNew);
    if (field == nullptr)
        return false;
    Exif::SetFromNarrowText(*field, letter);
    if (isNew)
        AppendExifField(item, field);
    return true;
}

// The size is not passed, so the buffer must really have 8 bytes, which leaves 7 characters of
// text. Longer results give an empty string and -1; the two variants below differ only in their
// size.
int FormatText8(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = VFormatFixed(buffer, 8, format, args);
    va_end(args);
    return written;
}

int FormatText100(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = VFormatFixed(buffer, 100, format, args);
    va_end(args);
    return written;
}

// Holds up to 127 characters and the terminator.
int FormatText128(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int written = VFormatFixed(buffer, 128, format, args);
    va_end(args);
    return written;
}
