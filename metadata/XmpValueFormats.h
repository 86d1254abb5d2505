#pragma once
// The values that change form on their way between metadata items and XMP: date-times with
// their sub-seconds and zones, the GPS time, GPS coordinates with their reference letters, the
// GPS version and the flash structure.
//
// Zones: a date written from EXIF carries the zone of its offset field, else the offset of the
// local time zone that was in force at that date (tz database), not today's; a date read into
// EXIF keeps its clock time and hands its zone to the offset field. The GPS time stamp is UTC on
// both sides. A zone "bias" is in minutes with UTC = local + bias (+09:00 is -540). These are
// the sidecar reader's and writer's rules; the reconciliation has its own (XmpDateConversions.h).

#include "metadata/CMetadataItem.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

class dng_xmp_sdk;

/// An XMP date-time as read: the record (milliseconds from the fraction), the zone bias, and
/// what the text held.
struct XmpDateTimeParts {
    SYSTEMTIME time{};
    std::int32_t bias = 0;
    bool hasTime = false;
    bool hasZone = false;
    std::string fraction; // the digits after the seconds' full stop, as written
};

/// A date of 1601 to 9999 with a day its month has, and a time of day with at most 999 milliseconds.
bool IsValidXmpDate(const SYSTEMTIME& time);
bool IsValidXmpTime(const SYSTEMTIME& time);

/// Parses "YYYY-MM-DD[Thh:mm[:ss[.f]][Z|(+|-)hh[:mm]]]". False when year, month or day is
/// missing or a field is out of range; a malformed time part ends the parse with what came before.
bool ParseXmpDateParts(std::string_view text, XmpDateTimeParts& parts);
/// The record and the bias alone (0 for a text without zone).
bool ParseXmpDateTime(const char* text, SYSTEMTIME* record, std::int32_t* bias);

/// The bias of the local time zone in force at a local date-time; false when it cannot be told.
bool LocalZoneBiasAt(const SYSTEMTIME& local, std::int32_t* bias);
/// "Z" for bias 0, else "+hh:mm" or "-hh:mm" (bias -330 gives +05:30).
std::string FormatXmpZone(std::int32_t bias);
/// The zone as the EXIF offset fields hold it: "+hh:mm" or "-hh:mm", "+00:00" for bias 0.
std::string FormatExifOffset(std::int32_t bias);
/// The bias of an EXIF offset text ("+02:00" gives -120); false for any other text.
bool ParseExifOffset(std::string_view text, std::int32_t* bias);
/// The offset field of an EXIF date field (OffsetTime, OffsetTimeOriginal, OffsetTimeDigitized),
/// 0 for any other tag.
std::uint16_t ExifOffsetTagOf(std::uint16_t dateTag);

/// "YYYY-MM-DDThh:mm:ss" of an EXIF date field; false when the field does not hold a valid date.
bool FormatExifDateAsXmp(const ExifMetadataItem& field, char* buffer, int size);
bool FormatDateRecordAsXmp(const SYSTEMTIME& record, char* buffer, int size);
bool FormatExifDateOnly(const ExifMetadataItem& field, char* buffer, int size);
/// "hh:mm:ssZ" of the time of an EXIF date field.
bool FormatExifTimeOnly(const ExifMetadataItem& field, char* buffer, int size);

/// Completes a date text of FormatExifDateAsXmp with the sub-seconds (only digits are taken)
/// and its zone, then writes and counts it: the zone of the date's offset field when it holds
/// one, else the local zone in force at that date. An empty date writes nothing.
void WriteExifDateTime(const char* dateText, const char* subSecondText, const char* offsetText, const char* ns,
                       const char* property, dng_xmp_sdk& packet, std::int32_t& counter);
/// "YYYY-MM-DDThh:mm:ssZ" from GPSTimeStamp and the first date of GPSDateStamp (UTC),
/// DateTimeOriginal or DateTimeDigitized (local, taken at its UTC date) that parses.
void WriteGpsTimeStamp(const ExifMetadataItem* timeStamp, const ExifMetadataItem* dateStamp,
                       const ExifMetadataItem* dateTimeOriginal, const ExifMetadataItem* dateTimeDigitized,
                       const char* ns, const char* property, dng_xmp_sdk& packet, std::int32_t& counter);
/// "d,m,s" for whole components, else "d,m.mmmmmmmmmmmm" with every fraction folded into the
/// minutes; the reference letter follows from a fourth component or the reference field.
void WriteGpsCoordinate(const ExifMetadataItem& field, const ExifMetadataItem* firstField, const char* ns,
                        const char* property, dng_xmp_sdk& packet, std::int32_t& counter);
void WriteGpsVersion(const ExifMetadataItem& field, const char* ns, const char* property, dng_xmp_sdk& packet,
                     std::int32_t& counter);
/// The flash value as the exif:Flash structure (counted once).
void WriteExifFlash(const ExifMetadataItem& field, dng_xmp_sdk& packet, std::int32_t& counter);
/// An IPTC date and time dataset (the time may be missing) as "YYYY-MM-DDThh:mm:ssZ" in UTC.
void WriteIptcDateTime(const IptcMetadataItem* date, const IptcMetadataItem* time, const char* ns, const char* property,
                       dng_xmp_sdk& packet, std::int32_t& counter);

/// XMP date to "YYYY:MM:DD hh:mm:ss" (or "YYYY:MM:DD"): the clock time as written, which is the
/// time where the picture was taken, as the EXIF date fields hold it. Its zone goes to offset as
/// FormatExifOffset writes it (left empty for a text without zone); the sub-second digits as
/// written go to subSecond (empty without fraction). False when the text does not parse.
bool XmpDateToExifText(const char* text, bool dateOnly, char* buffer, int size, char* subSecond, int subSecondSize,
                       std::string* offset = nullptr);
/// XMP date to UTC; a text without zone is taken as UTC already (the GPS clock).
bool XmpDateToUtc(const char* text, SYSTEMTIME* utc);
/// The time after the "T" in UTC, on 2000-01-01.
bool ParseXmpTimeOfDay(const char* text, SYSTEMTIME* record);

/// Reads the exif:Flash structure into the Flash field (SHORT), creating it when missing.
void ReadExifFlash(CExifMetadataItem*& item, const dng_xmp_sdk& packet);
/// A coordinate text into its RATIONAL field (created when missing); a text of neither form
/// leaves an existing field without value. False when nothing was set.
bool SetGpsCoordinateFromXmp(CExifMetadataItem*& item, std::uint16_t tag, const char* text);
/// The last character of a coordinate text, when N, S, E or W, into the reference field.
bool SetGpsRefFromXmp(CExifMetadataItem*& item, std::uint16_t tag, const char* text);

/// printf-style formatting into buffers of exactly 8, 100 or 128 bytes; the characters written,
/// or -1 (buffer emptied) when the text does not fit.
int FormatText8(char* buffer, const char* format, ...);
int FormatText100(char* buffer, const char* format, ...);
int FormatText128(char* buffer, const char* format, ...);
