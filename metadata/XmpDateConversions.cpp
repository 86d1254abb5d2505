/*
 * Converts dates and times between EXIF fields, IPTC datasets and XMP text, and writes the EXIF
 * and IPTC ones into an XMP packet. ParseXmpDateTime splits XMP text into a SYSTEMTIME, an offset
 * and flags; the conversions to EXIF and IIM text build on it, and the writers apply it to the
 * value the packet already holds before they replace it. The writers take property names from the
 * mapping tables and leave the packet alone when a source value does not parse. Offsets are
 * minutes east of UTC and never shift the clock time.
 */
#include "metadata/XmpDateConversions.h"

#include "core/DebugPrint.h"
#include "metadata/DateTextScan.h"
#include "metadata/ExifMetadata.h"
#include "metadata/IptcMetadata.h"
#include "metadata/MetadataText.h"
#include "metadata/TextElement.h"
#include "metadata/XmpMappingTables.h"
#include "metadata/XmpNamespaces.h"
#include "metadata/XmpValueFormats.h"
#include "platform/dng/dng_xmp_sdk.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace orquil::metadata::reconcile {

namespace {

using namespace orquil::metadata::datetext;

/// Sign, hours up to ":" and two digits of minutes; only a complete zone sets the flag.
void ParseZone(std::string_view text, std::size_t pos, XmpDateTime& parsed)
{
    if (pos >= text.size() || (text[pos] != '+' && text[pos] != '-'))
        return;
    const bool west = text[pos] == '-';
    std::size_t at = pos + 1;
    std::int64_t hours = 0;
    if (!ReadNumber(text, at, hours))
        return;
    // The cap comes before the cast, so a very long hour number cannot overflow the offset.
    std::int32_t offset = static_cast<std::int32_t>(std::min<std::int64_t>(hours, 99)) * 60;
    std::int64_t minutes = 0;
    // Hours without complete minutes still count, but leave the flag false: "+05" gives 300 with
    // zoneGiven false. For "-03:30" the sum is 3 * 60 + 30 = 210, and the sign goes on last.
    if (at < text.size() && text[at] == ':' && ReadTwoDigits(text, ++at, minutes)) {
        offset += static_cast<std::int32_t>(minutes);
        parsed.zoneGiven = true;
    }
    parsed.offset = west ? -offset : offset;
}

/// The time of day after the "T"; parsing stops at the first malformation, keeping what came before.
void ParseTimeOfDay(std::string_view text, std::size_t pos, XmpDateTime& parsed)
{
    std::int64_t hour = 0;
    if (!ReadNumber(text, pos, hour))
        return;
    // The cap keeps the cast from wrapping: 65546 would otherwise turn into 10 and pass as an
    // hour.
    parsed.record.wHour = static_cast<WORD>(std::min<std::int64_t>(hour, 0xFFFF));
    std::int64_t value = 0;
    // The hour is already stored, so "T10" alone reads as 10:00:00.
    if (pos >= text.size() || text[pos] != ':' || !ReadTwoDigits(text, ++pos, value) || !EndsField(text, pos, "+-.:Zz"))
        return;
    parsed.record.wMinute = static_cast<WORD>(value);
    // Seconds are optional, so "10:30+02:00" goes straight on to the zone. Malformed seconds end
    // the parse with hour and minute kept and the zone unread.
    if (pos < text.size() && text[pos] == ':') {
        if (!ReadTwoDigits(text, ++pos, value) || !EndsField(text, pos, "+-.Zz"))
            return;
        parsed.record.wSecond = static_cast<WORD>(value);
    }
    if (pos < text.size() && text[pos] == '.') {
        const std::size_t first = ++pos;
        while (pos < text.size() && IsDigit(text[pos]))
            ++pos;
        if (!EndsField(text, pos, "+-Zz"))
            return;
        const std::size_t digits = pos - first;
        // Four or more digits are passed over without being stored, and the zone after them is
        // still read.
        if (digits >= 1 && digits <= 3) {
            parsed.fractionText = std::string(text.substr(first, digits));
            parsed.record.wMilliseconds = static_cast<WORD>(std::atoi(parsed.fractionText.c_str()));
        }
    }
    ParseZone(text, pos, parsed);
}

// Turns -210 into "-03:30". The sign is split off first, since dividing a negative number would
// put a minus on hours and minutes alike. A text that would reach 64 characters stays unchanged
// and gives false.
bool AppendZone(std::string& text, std::int32_t offset)
{
    const std::int32_t magnitude = offset < 0 ? -offset : offset;
    char zone[16];
    FormatBoundedNarrow(zone, sizeof zone, "%s%02d:%02d", offset < 0 ? "-" : "+", magnitude / 60, magnitude % 60);
    if (text.size() + std::strlen(zone) >= 64)
        return false;
    text += zone;
    return true;
}

// Leaves out milliseconds and zone. Callers append them, the fraction before the zone.
std::string FormatXmpDate(const SYSTEMTIME& t)
{
    char text[64];
    FormatBoundedNarrow(text, sizeof text, "%04hu-%02hu-%02huT%02hu:%02hu:%02hu", t.wYear, t.wMonth, t.wDay, t.wHour,
                        t.wMinute, t.wSecond);
    return text;
}

// The first match wins, so a later duplicate of the tag is not seen.
const ExifMetadataItem* FindInChain(const ExifMetadataItem* chain, std::uint16_t tag)
{
    for (const ExifMetadataItem* field = chain; field != nullptr; field = field->next) {
        if (field->tag == tag)
            return field;
    }
    return nullptr;
}

// Zero also tells WriteExifDateToXmp that the tag is not one of the three dates it handles.
std::uint16_t SubSecondTagOf(std::uint16_t dateTag)
{
    switch (dateTag) {
    case 0x0132: return 0x9290;
    case 0x9003: return 0x9291;
    case 0x9004: return 0x9292;
    default: return 0;
    }
}

/// The sub-second digits of a SubSecTime field; cameras pad it with blanks.
std::string SubSecondDigits(const ExifMetadataItem* field)
{
    if (field == nullptr)
        return {};
    std::string text = Exif::GetAsciiText(*field).value_or("");
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    // One character that is not a digit drops the whole value, which is why the padding had to go
    // first: "05  " passes as "05".
    if (text.size() > 31 || text.find_first_not_of("0123456789") != std::string::npos)
        return {};
    return text;
}

// An unset name ends the test before the packet is asked, so a row's missing second property can
// be passed in.
bool PropertyText(const dng_xmp_sdk& packet, const XmpPropertyName& name, std::string& text)
{
    return name && packet.GetProperty(name.ns, name.path, text) && !text.empty();
}

// Null, or nothing but null and empty values, counts as no text. The IPTC writers take that as a
// cleared dataset.
bool HasText(const IptcMetadataItem* element)
{
    if (element == nullptr)
        return false;
    for (int i = 0; i < TextValueCount(*element); ++i) {
        const char* text = TextValueAt(*element, i);
        if (text != nullptr && text[0] != 0)
            return true;
    }
    return false;
}

bool IsTimeKey(std::uint32_t key)
{
    return key == kKeyReleaseTime || key == kKeyTimeCreated || key == kKeyDigitalTime;
}

} // namespace

// The first two dashes locate month and day, and the date must be in range before the time is
// looked at. parsed is reset first, so a failed call may leave it partly filled but never with old
// values.
bool ParseXmpDateTime(std::string_view text, XmpDateTime& parsed)
{
    parsed = XmpDateTime{};
    std::int64_t year = 0;
    std::int64_t month = 0;
    std::int64_t day = 0;
    const std::size_t firstDash = text.find('-');
    if (firstDash == std::string_view::npos)
        return false;
    const std::size_t secondDash = text.find('-', firstDash + 1);
    if (secondDash == std::string_view::npos)
        return false;
    std::size_t at = 0;
    std::size_t monthAt = firstDash + 1;
    std::size_t dayAt = secondDash + 1;
    if (!ReadNumber(text, at, year) || !ReadNumber(text, monthAt, month) || !ReadNumber(text, dayAt, day))
        return false;
    parsed.record.wYear = static_cast<WORD>(std::min<std::int64_t>(year, 0xFFFF));
    parsed.record.wMonth = static_cast<WORD>(std::min<std::int64_t>(month, 0xFFFF));
    parsed.record.wDay = static_cast<WORD>(std::min<std::int64_t>(day, 0xFFFF));
    if (!IsValidXmpDate(parsed.record))
        return false;
    const std::size_t t = text.find_first_of("Tt", secondDash + 1);
    // A "T" at the very end counts as no time. With anything after it timeGiven is set, even if no
    // number follows; the clock then stays at midnight.
    if (t != std::string_view::npos && t + 1 < text.size()) {
        parsed.timeGiven = true;
        ParseTimeOfDay(text, t + 1, parsed);
    }
    return IsValidXmpTime(parsed.record);
}

// Refuses a text without a time even when dateOnly is set. "2024-05-06T10:20:30+02:00" gives
// "2024:05:06 10:20:30". The outputs are written only on success.
bool XmpDateToExifText(std::string_view text, bool dateOnly, std::string& exifText, std::string* fraction)
{
    XmpDateTime parsed;
    if (!ParseXmpDateTime(text, parsed) || !parsed.timeGiven)
        return false;
    const SYSTEMTIME& t = parsed.record;
    char buffer[64];
    if (dateOnly)
        FormatBoundedNarrow(buffer, sizeof buffer, "%04hu:%02hu:%02hu", t.wYear, t.wMonth, t.wDay);
    else
        FormatBoundedNarrow(buffer, sizeof buffer, "%04hu:%02hu:%02hu %02hu:%02hu:%02hu", t.wYear, t.wMonth, t.wDay,
                            t.wHour, t.wMinute, t.wSecond);
    exifText = buffer;
    // The digits as written: ".05" is 50 milliseconds, which "5" would make 500.
    if (fraction != nullptr)
        *fraction = parsed.fractionText.empty() ? "0" : parsed.fractionText;
    return true;
}

bool ExifDateToXmpText(const ExifMetadataItem& date, std::string& xmpText)
{
    SYSTEMTIME record{};
    // The date has 19 characters and a closing null, hence 20. The range checks must follow
    // ParseDateTime, which fills the record they read.
    if (date.type != EXIF_ASCII || date.count < 20 || Exif::ParseDateTime(date, &record) == 0 ||
        !IsValidXmpDate(record) || !IsValidXmpTime(record))
        return false;
    xmpText = FormatXmpDate(record);
    return true;
}

void WriteExifDateToXmp(const ExifMetadataItem* chain, const ExifMetadataItem& date, dng_xmp_sdk& packet)
{
    const ExifXmpRow* row = FindExifXmpRow(date.tag);
    if (row == nullptr || SubSecondTagOf(date.tag) == 0)
        return;
    // For 0x0132 only xmp:ModifyDate is written or deleted; tiff:DateTime is at most read for its
    // zone.
    const bool writesSecond = date.tag != 0x0132 && row->second;
    // A date cleared by the user is an empty text: its copies in the packet go with it.
    const bool noValue = date.count == 0 || (date.type == EXIF_ASCII && Exif::GetAsciiText(date).value_or("").empty());
    if (noValue) {
        packet.DeleteProperty(row->first.ns, row->first.path);
        if (writesSecond)
            packet.DeleteProperty(row->second.ns, row->second.path);
        return;
    }
    std::string text;
    if (!ExifDateToXmpText(date, text))
        return;
    const std::string subSecond = SubSecondDigits(FindInChain(chain, SubSecondTagOf(date.tag)));
    // 19 characters, a full stop and 31 digits make 51, which leaves room for a zone below the
    // limit of 64.
    if (!subSecond.empty() && text.size() + 1 + subSecond.size() < 64)
        text += "." + subSecond;
    std::string held;
    XmpDateTime old;
    // This has to run before SetProperty replaces the value whose zone is kept. The second
    // property is asked only when the first has no text, not when the first fails to parse.
    if ((PropertyText(packet, row->first, held) || PropertyText(packet, row->second, held)) &&
        ParseXmpDateTime(held, old) && old.zoneGiven)
        AppendZone(text, old.offset);
    packet.SetProperty(row->first.ns, row->first.path, text);
    if (writesSecond)
        packet.SetProperty(row->second.ns, row->second.path, text);
}

bool ParseIimReleaseText(std::uint32_t key, std::string_view text, SYSTEMTIME& record, std::int32_t& offset)
{
    record = SYSTEMTIME{};
    offset = 0;
    // Both helpers work at fixed positions and rely on the length tests that stand first in the
    // conditions below.
    auto number = [&](std::size_t at, std::size_t length) {
        return static_cast<WORD>(std::atoi(std::string(text.substr(at, length)).c_str()));
    };
    auto digitsAt = [&](std::size_t at, std::size_t length) {
        for (std::size_t i = at; i < at + length; ++i) {
            if (!IsDigit(text[i]))
                return false;
        }
        return true;
    };
    if (key == kKeyReleaseDate) {
        if (text.size() != 8 || !digitsAt(0, 8))
            return false;
        record.wYear = number(0, 4);
        record.wMonth = number(4, 2);
        record.wDay = number(6, 2);
        return IsValidXmpDate(record);
    }
    if (key != kKeyReleaseTime || text.size() != 11 || !digitsAt(0, 6) || (text[6] != '+' && text[6] != '-') ||
        !digitsAt(7, 4))
        return false;
    record.wHour = number(0, 2);
    record.wMinute = number(2, 2);
    record.wSecond = number(4, 2);
    // The sign covers hours and minutes together: "-0330" is -(3 * 60 + 30) = -210.
    offset = (text[6] == '-' ? -1 : 1) * (number(7, 2) * 60 + number(9, 2));
    return IsValidXmpTime(record);
}

// 09:05:07 with -210 gives "090507-0330", the 11-character form that ParseIimReleaseText demands.
// The modulo holds the offset's hours to two digits.
std::string FormatIimTime(const SYSTEMTIME& time, std::int32_t offset)
{
    const std::int32_t magnitude = offset < 0 ? -offset : offset;
    char text[32];
    FormatBoundedNarrow(text, sizeof text, "%2.2d%2.2d%2.2d%c%2.2d%2.2d", time.wHour, time.wMinute, time.wSecond,
                        offset < 0 ? '-' : '+', (magnitude / 60) % 100, magnitude % 60);
    return text;
}

bool XmpDateToIimText(const IptcMetadataItem* existing, std::uint32_t key, std::string_view text, std::string& iimText)
{
    SYSTEMTIME record{};
    std::int32_t offset = 0;
    bool zoneGiven = false;
    if (key == kKeyReleaseDate || key == kKeyReleaseTime) {
        if (!ParseIimReleaseText(key, text, record, offset))
            return false;
        // The IIM form must carry an offset, so its "+0000" is kept and not replaced by that of
        // existing.
        zoneGiven = true;
    } else if (key == kKeyDateCreated || key == kKeyTimeCreated || key == kKeyDigitalDate || key == kKeyDigitalTime) {
        XmpDateTime parsed;
        if (!ParseXmpDateTime(text, parsed) || !parsed.timeGiven)
            return false;
        record = parsed.record;
        offset = parsed.offset;
        zoneGiven = parsed.zoneGiven;
    } else {
        return false;
    }
    if (!IsTimeKey(key)) {
        char date[16];
        FormatBoundedNarrow(date, sizeof date, "%4.4d%2.2d%2.2d", record.wYear, record.wMonth, record.wDay);
        iimText = date;
        return true;
    }
    SYSTEMTIME oldTime{};
    std::int32_t oldOffset = 0;
    // Only the offset is borrowed. If existing holds +0200, 10:15:00 becomes "101500+0200" with
    // the clock unchanged.
    if (offset == 0 && !zoneGiven && existing != nullptr && Iptc::GetTime(*existing, &oldTime, &oldOffset) != 0)
        offset = oldOffset;
    iimText = FormatIimTime(record, offset);
    return true;
}

void WriteIptcDateToXmp(const IptcMetadataItem& date, const IptcMetadataItem* time, dng_xmp_sdk& packet)
{
    const auto key = static_cast<std::uint32_t>(date.key);
    if (key != kKeyDateCreated && key != kKeyDigitalDate)
        return;
    const ExifXmpRow* exifRow = FindExifXmpRow(key == kKeyDateCreated ? 0x9003 : 0x9004);
    const IptcXmpRow* ownRow = FindIptcXmpRow(key);
    if (exifRow == nullptr || ownRow == nullptr)
        return;
    if (time == nullptr) {
        DebugPrintf(u"Missing IPTC_TIMECREATED or IPTC_DIGITALCREATIONTIME\n");
        return;
    }
    // Both datasets must be empty for a deletion. If just one has text, the parse below decides.
    if (!HasText(&date) && !HasText(time)) {
        packet.DeleteProperty(exifRow->first.ns, exifRow->first.path);
        packet.DeleteProperty(ownRow->property.ns, ownRow->property.path);
        return;
    }
    SYSTEMTIME when{};
    SYSTEMTIME clock{};
    std::int32_t offset = 0;
    if (Iptc::GetDate(date, &when) == 0 || !IsValidXmpDate(when) || Iptc::GetTime(*time, &clock, &offset) == 0 ||
        !IsValidXmpTime(clock))
        return;
    when.wHour = clock.wHour;
    when.wMinute = clock.wMinute;
    when.wSecond = clock.wSecond;
    std::string held;
    XmpDateTime old;
    bool oldZone = false;
    // Only the row's own property is compared; when it matches, the exif property is not rewritten
    // either.
    if (PropertyText(packet, ownRow->property, held) && ParseXmpDateTime(held, old)) {
        const SYSTEMTIME& o = old.record;
        if (o.wYear == when.wYear && o.wMonth == when.wMonth && o.wDay == when.wDay && o.wHour == when.wHour &&
            o.wMinute == when.wMinute && o.wSecond == when.wSecond)
            return; // the packet's value, with its zone and fraction, says the same
        // The flag catches "+00:00" and the offset catches "+05", which has no flag.
        oldZone = old.offset != 0 || old.zoneGiven;
    }
    std::string text = FormatXmpDate(when);
    if (offset != 0)
        AppendZone(text, offset);
    else if (oldZone)
        AppendZone(text, old.offset);
    packet.SetProperty(exifRow->first.ns, exifRow->first.path, text);
    packet.SetProperty(ownRow->property.ns, ownRow->property.path, text);
}

void WriteIptcReleaseTimeToXmp(const IptcMetadataItem& releaseTime, std::int32_t localOffset, dng_xmp_sdk& packet)
{
    const IptcXmpRow* row = FindIptcXmpRow(kKeyReleaseTime);
    if (row == nullptr)
        return;
    if (!HasText(&releaseTime)) {
        if (packet.Exists(row->property.ns, row->property.path))
            packet.DeleteProperty(row->property.ns, row->property.path);
        return;
    }
    SYSTEMTIME clock{};
    std::int32_t offset = 0;
    if (Iptc::GetTime(releaseTime, &clock, &offset) == 0 || !IsValidXmpTime(clock))
        return;
    // A zero offset counts as none given. If the packet holds "101500+0200", 11:30:00 is written
    // as "113000+0200". A readable held "+0000" also wins over localOffset.
    if (offset == 0) {
        std::string held;
        SYSTEMTIME heldTime{};
        std::int32_t heldOffset = 0;
        offset = PropertyText(packet, row->property, held) &&
                         ParseIimReleaseText(kKeyReleaseTime, held, heldTime, heldOffset)
                     ? heldOffset
                     : localOffset;
    }
    packet.SetProperty(row->property.ns, row->property.path, FormatIimTime(clock, offset));
}

} // namespace orquil::metadata::reconcile
