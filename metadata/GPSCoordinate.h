#pragma once
// One latitude or longitude outside the EXIF fields, as signed decimal degrees and, once split,
// as whole degrees, minutes and seconds with a sign; and a map rectangle that tests whether a
// position lies inside it. The geotag pane and the location commands keep positions in these.

#include "metadata/FormatExifValue.h"

#include <cstdint>

class GPSCoordinate {
public:
    GPSCoordinate() = default;

    void SetDegrees(double value);
    /// degrees = whole + minutes / 60 + seconds / 3600, times the sign unless it is 0.
    void SetParts(std::int32_t whole, std::int32_t minutesPart, double secondsPart, std::int32_t signFactor);
    /// As SetParts from three rationals (a zero denominator counts as 0); the parts are not kept.
    void SetRationals(const Rational& degreesPart, const Rational& minutesPart, const Rational& secondsPart,
                      std::int32_t signFactor);
    /// The first three runs of digits and dots of the text (at most maxLength characters) as
    /// whole degrees, minutes and seconds; missing runs count as 0.
    void SetText(const char16_t* text, int maxLength, std::int32_t signFactor);

    double GetDegrees() const { return degrees; }
    /// Splits degrees into sign, whole degrees, minutes and seconds.
    void SplitParts();
    void GetParts(std::int32_t* whole, std::int32_t* minutesPart, double* secondsPart, std::int32_t* signFactor);
    /// whole/1, minutes/1 and the seconds in thousandths.
    void GetPartsAsRationals(Rational* degreesPart, Rational* minutesPart, Rational* secondsPart,
                             std::int32_t* signFactor);
    /// "D, M' S.SSSSSS\"" without the hemisphere letter; the characters written, or 0 (buffer
    /// emptied) when it does not fit.
    int FormatParts(char16_t* buffer, int size, std::int32_t* signFactor);

    std::int32_t hasParts = 0;
    double degrees = 0;
    std::int32_t sign = 0;
    std::int32_t wholeDegrees = 0;
    std::int32_t minutes = 0;
    double seconds = 0;
};

/// A position: latitude, then longitude.
struct GPSPosition {
    GPSCoordinate latitude;
    GPSCoordinate longitude;
};

/// A map rectangle; the west longitude may exceed the east one when it crosses the 180th meridian.
class GeoBounds {
public:
    GeoBounds() = default;
    GeoBounds(const GPSPosition& southWest, const GPSPosition& northEast) : southWest(southWest), northEast(northEast)
    {
    }

    /// Strictly inside: a position on an edge is outside.
    bool Contains(const GPSPosition& position) const;

    GPSPosition southWest;
    GPSPosition northEast;
};
