#include "imaging/GammaCurve.h"

#include <algorithm>
#include <cmath>

namespace {

// trunc(v x max) kept inside the table's range: a gamma below 0 reaches past max, and none counts
// as 0.
int GammaEntry(double v, double max)
{
    const double scaled = std::trunc(v * max);
    return scaled >= 0 ? static_cast<int>(std::min(scaled, max)) : 0;
}

} // namespace

// Four loaded before any is stored, so that the stores (which may alias anything) do not hold the
// loads back.
void MapBytesThroughTable(const BYTE* source, BYTE* destination, std::size_t count, const BYTE* table)
{
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const BYTE a = table[source[i]], b = table[source[i + 1]], c = table[source[i + 2]], d = table[source[i + 3]];
        destination[i] = a;
        destination[i + 1] = b;
        destination[i + 2] = c;
        destination[i + 3] = d;
    }
    for (; i < count; ++i)
        destination[i] = table[source[i]];
}

GammaCurve::GammaCurve()
{
    SetGamma(1.0);
}

GammaCurve::~GammaCurve() = default;

GammaCurve::GammaCurve(const GammaCurve& other)
    : m_gamma(other.m_gamma), m_table8(other.m_table8), m_table5(other.m_table5)
{
}

GammaCurve& GammaCurve::operator=(const GammaCurve& other)
{
    if (this != &other) {
        m_gamma = other.m_gamma;
        m_table8 = other.m_table8;
        m_table5 = other.m_table5;
        m_table16.reset();
    }
    return *this;
}

void GammaCurve::SetGamma(double gamma)
{
    // No gamma, or one that is no number, leaves the picture as it is.
    if (gamma == 0.0 || !std::isfinite(gamma))
        gamma = 1.0;
    if (gamma == m_gamma)
        return;
    m_gamma = gamma;
    m_table16.reset();
    const double exponent = 1.0 / gamma;
    // The steps are the stored tables' own constants, so gamma 1 keeps their truncation.
    for (int i = 0; i < 256; ++i)
        m_table8[static_cast<std::size_t>(i)] =
            static_cast<BYTE>(GammaEntry(std::pow(i * 0.00392156862745098, exponent), 255.0));
    for (int i = 0; i < 32; ++i)
        m_table5[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(GammaEntry(std::pow(i * 0.03225806451612903, exponent), 31.0));
}

void GammaCurve::ApplyToRow24(const BYTE* source, BYTE* destination, int count) const
{
    if (count > 0)
        MapBytesThroughTable(source, destination, 3 * static_cast<std::size_t>(count), m_table8.data());
}

void GammaCurve::ApplyToRow24InPlace(BYTE* row, int count) const
{
    ApplyToRow24(row, row, count);
}

void GammaCurve::ApplyToRow32InPlace(BYTE* row, int count) const
{
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c)
            row[4 * i + c] = m_table8[row[4 * i + c]];
}

void GammaCurve::ApplyToRow555(const std::uint16_t* source, std::uint16_t* destination, int count) const
{
    for (int i = 0; i < count; ++i) {
        const int pixel = source[i];
        destination[i] = static_cast<std::uint16_t>(Map5(pixel) | Map5(pixel >> 5) << 5 | Map5(pixel >> 10) << 10);
    }
}

void GammaCurve::Map8(BYTE* samples, std::size_t count) const
{
    MapBytesThroughTable(samples, samples, count, m_table8.data());
}

void GammaCurve::Map16(std::uint16_t* samples, std::size_t count) const
{
    if (!m_table16) {
        m_table16 = std::make_unique<std::array<std::uint16_t, 65536>>();
        const double exponent = 1.0 / m_gamma;
        for (int i = 0; i < 65536; ++i)
            (*m_table16)[static_cast<std::size_t>(i)] =
                static_cast<std::uint16_t>(GammaEntry(std::pow(i / 65535.0, exponent), 65535.0));
    }
    for (std::size_t i = 0; i < count; ++i)
        samples[i] = (*m_table16)[samples[i]];
}

void GammaCurve::MapTable(RGBQUAD* colors, int count) const
{
    for (int i = 0; i < count; ++i) {
        colors[i].rgbRed = m_table8[colors[i].rgbRed];
        colors[i].rgbGreen = m_table8[colors[i].rgbGreen];
        colors[i].rgbBlue = m_table8[colors[i].rgbBlue];
    }
}
