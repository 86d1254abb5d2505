#pragma once
// Display texts of EXIF values: enumerated values as words, exposure and aperture in
// photographic notation, GPS coordinates as degrees, minutes and seconds, everything else
// element by element from its TIFF type. Words are string resources of the language bundle.

#include "metadata/CMetadataItem.h"
#include "platform/base/WinTypes.h"

#include <cstdint>
#include <string_view>

/// The item's display text within room characters (the buffer is cleared over its room first);
/// a null module is the language bundle. 1 when a text was produced, 0 when it did not fit or
/// the value cannot be shown.
int FormatExifValue(const ExifMetadataItem* item, char16_t* buffer, int room, HINSTANCE module);

class Rational {
public:
    Rational() = default;
    Rational(std::int32_t numerator, std::int32_t denominator) : m_numerator(numerator), m_denominator(denominator) {}

    std::int32_t GetNumerator() const { return m_numerator; }
    void SetNumerator(std::int32_t numerator) { m_numerator = numerator; }
    std::int32_t GetDenominator() const { return m_denominator; }
    void SetDenominator(std::int32_t denominator) { m_denominator = denominator; }
    /// 0 for a zero denominator, else 1 with numerator / denominator.
    int GetDouble(double* value) const;

private:
    std::int32_t m_numerator = 0;
    std::int32_t m_denominator = 0;
};

namespace orquil::metadata {

/// The generic rule: ASCII as text, other types element by element ("(a,b,c)" for two or more)
/// between an optional prefix and suffix; 0 when the text does not fit.
int FormatGenericValue(const ExifMetadataItem& item, char16_t* buffer, int room, HINSTANCE module,
                       std::u16string_view prefix, std::u16string_view suffix);

} // namespace orquil::metadata
