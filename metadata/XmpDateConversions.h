#pragma once
// The reconciliation's dates and times between EXIF ASCII dates, IPTC IIM digit strings and
// XMP's ISO 8601 text. Unlike the sidecar forms of XmpValueFormats.h, these never move a clock
// time between zones and never invent a zone: an XMP date read into
// EXIF keeps its clock time and drops its zone; an EXIF date written into XMP takes the zone
// of the value the packet already holds (none when it holds none); an IPTC date-time keeps its
// own offset. A date without a time of day makes no EXIF date and no IPTC date or time.
// GPS values share the sidecar conversions (SetGpsCoordinateFromXmp, SetGpsRefFromXmp,
// WriteGpsCoordinate, WriteGpsVersion, WriteGpsTimeStamp): the GPS clock is UTC, so a zoned GPS
// time is moved to UTC and a local date taken at its UTC date.

#include "metadata/CMetadataItem.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

class dng_xmp_sdk;

namespace orquil::metadata::reconcile {

/// An XMP date-time as the reconciliation reads it. fraction is the digits after the seconds'
/// full stop read as a whole number, kept only for one to three digits; fractionText holds
/// those digits as written. offset is in minutes east of UTC; zoneGiven only for a complete
/// zone (sign, hours, ":" and two digits): "Z" and no zone give 0 without the flag.
struct XmpDateTime {
    SYSTEMTIME record{};
    std::int32_t offset = 0;
    bool timeGiven = false;
    bool zoneGiven = false;
    std::string fractionText;
};

/// "YYYY-MM-DD[Thh:mm[:ss[.f]][Z|(+|-)hh:mm]]". False without year, month and day, or for a
/// date or time out of range; a malformed time part keeps what was read before it.
bool ParseXmpDateTime(std::string_view text, XmpDateTime& parsed);

/// "YYYY:MM:DD hh:mm:ss" (or "YYYY:MM:DD" when dateOnly) of the clock time as written; the zone
/// is dropped. Succeeds only for a text with a time part. fraction takes the sub-second text for
/// SubSecTime ("0" without fraction).
bool XmpDateToExifText(std::string_view text, bool dateOnly, std::string& exifText, std::string* fraction = nullptr);

/// "YYYY-MM-DDThh:mm:ss" of an EXIF date field (ASCII, at least 20 bytes); false otherwise.
bool ExifDateToXmpText(const ExifMetadataItem& date, std::string& xmpText);

/// Writes DateTime, DateTimeOriginal or DateTimeDigitized into the packet: with the sub-seconds
/// of its SubSecTime field found in chain, and the zone of the value the row already holds. A
/// date without value removes the row's properties; one that does not parse writes nothing.
void WriteExifDateToXmp(const ExifMetadataItem* chain, const ExifMetadataItem& date, dng_xmp_sdk& packet);

/// The IIM text of 2:30, 2:35 (IIM form in XMP), 2:55, 2:62 (dates) or 2:60, 2:63 (times) for an
/// XMP date. A time without zone takes the offset of existing, the dataset it replaces, when
/// that holds a readable time. False for a text without time part or any other key.
bool XmpDateToIimText(const IptcMetadataItem* existing, std::uint32_t key, std::string_view text, std::string& iimText);

/// The program's release date (2:30, exactly eight digits) or time (2:35, "hhmmss+hhmm") as
/// XMP holds them; the time's offset is in minutes east of UTC.
bool ParseIimReleaseText(std::uint32_t key, std::string_view text, SYSTEMTIME& record, std::int32_t& offset);

/// The date branch of IPTC to XMP: 2:55 with its 2:60 into exif:DateTimeOriginal and
/// photoshop:DateCreated, 2:62 with its 2:63 into exif:DateTimeDigitized and xmp:CreateDate.
/// A missing time dataset is reported to the debugger output and writes nothing.
void WriteIptcDateToXmp(const IptcMetadataItem& date, const IptcMetadataItem* time, dng_xmp_sdk& packet);

/// 2:35 into orquil:ReleaseTime; a time without offset takes the one the packet holds, else
/// localOffset. An empty dataset removes the property.
void WriteIptcReleaseTimeToXmp(const IptcMetadataItem& releaseTime, std::int32_t localOffset, dng_xmp_sdk& packet);

/// "hhmmss+hhmm" with the offset in minutes east of UTC.
std::string FormatIimTime(const SYSTEMTIME& time, std::int32_t offset);

} // namespace orquil::metadata::reconcile
