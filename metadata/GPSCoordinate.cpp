#include "metadata/GPSCoordinate.h"

#include "metadata/MetadataText.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

double RationalValue(const Rational& rational)
{
    double value = 0;
    return rational.GetDouble(&value) != 0 ? value : 0.0;
}

/// Characters of a run beyond this are passed over, so an endless run cannot grow a buffer.
constexpr std::size_t kMaxRunLength = 63;

bool IsRunCharacter(char16_t c)
{
    return (c >= u'0' && c <= u'9') || c == u'.';
}

} // namespace

void GPSCoordinate::SetDegrees(double value)
{
    hasParts = 0;
    degrees = value;
}

void GPSCoordinate::SetParts(std::int32_t whole, std::int32_t minutesPart, double secondsPart, std::int32_t signFactor)
{
    wholeDegrees = whole;
    minutes = minutesPart;
    seconds = secondsPart;
    sign = signFactor;
    hasParts = 1;
    degrees = whole + minutesPart / 60.0 + secondsPart / 3600.0;
    if (signFactor != 0)
        degrees *= signFactor;
}

void GPSCoordinate::SetRationals(const Rational& degreesPart, const Rational& minutesPart, const Rational& secondsPart,
                                 std::int32_t signFactor)
{
    degrees = RationalValue(degreesPart) + RationalValue(minutesPart) / 60.0 + RationalValue(secondsPart) / 3600.0;
    if (signFactor != 0)
        degrees *= signFactor;
    hasParts = 0;
}

void GPSCoordinate::SetText(const char16_t* text, int maxLength, std::int32_t signFactor)
{
    std::string runs[3];
    int found = 0;
    for (int i = 0; text != nullptr && i < maxLength && text[i] != 0 && found < 3;) {
        if (!IsRunCharacter(text[i])) {
            ++i;
            continue;
        }
        for (; i < maxLength && text[i] != 0 && IsRunCharacter(text[i]); ++i) {
            if (runs[found].size() < kMaxRunLength)
                runs[found] += static_cast<char>(text[i]);
        }
        ++found;
    }
    auto wholeOf = [](const std::string& run) {
        std::int32_t value = 0;
        std::from_chars(run.data(), run.data() + run.size(), value);
        return value;
    };
    double secondsPart = 0;
    std::from_chars(runs[2].data(), runs[2].data() + runs[2].size(), secondsPart);
    SetParts(wholeOf(runs[0]), wholeOf(runs[1]), secondsPart, signFactor);
}

void GPSCoordinate::SplitParts()
{
    const double magnitude = std::fabs(degrees);
    sign = degrees < 0 ? -1 : 1;
    wholeDegrees = static_cast<std::int32_t>(std::floor(magnitude));
    const double minutesWithFraction = (magnitude - wholeDegrees) * 60.0;
    minutes = static_cast<std::int32_t>(std::floor(minutesWithFraction));
    seconds = (minutesWithFraction - minutes) * 60.0;
    hasParts = 1;
}

void GPSCoordinate::GetParts(std::int32_t* whole, std::int32_t* minutesPart, double* secondsPart,
                             std::int32_t* signFactor)
{
    if (hasParts == 0)
        SplitParts();
    *whole = wholeDegrees;
    *minutesPart = minutes;
    *secondsPart = seconds;
    *signFactor = sign;
}

void GPSCoordinate::GetPartsAsRationals(Rational* degreesPart, Rational* minutesPart, Rational* secondsPart,
                                        std::int32_t* signFactor)
{
    if (hasParts == 0)
        SplitParts();
    *degreesPart = Rational(wholeDegrees, 1);
    *minutesPart = Rational(minutes, 1);
    *secondsPart = Rational(static_cast<std::int32_t>(std::trunc(seconds * 1000.0)), 1000);
    *signFactor = sign;
}

int GPSCoordinate::FormatParts(char16_t* buffer, int size, std::int32_t* signFactor)
{
    if (hasParts == 0)
        SplitParts();
    if (signFactor != nullptr)
        *signFactor = sign;
    const int written = orquil::metadata::FormatBounded(buffer, size > 0 ? static_cast<std::size_t>(size) : 0,
                                                        u"%d, %d' %0.6f\"", wholeDegrees, minutes, seconds);
    return written > 0 ? written : 0;
}

bool GeoBounds::Contains(const GPSPosition& position) const
{
    const double latitude = position.latitude.GetDegrees();
    if (!(latitude > southWest.latitude.GetDegrees() && latitude < northEast.latitude.GetDegrees()))
        return false;
    const double longitude = position.longitude.GetDegrees();
    const double west = southWest.longitude.GetDegrees();
    const double east = northEast.longitude.GetDegrees();
    if (west > east)
        return longitude > west || longitude < east;
    return longitude > west && longitude < east;
}
