#include "catalog/conversion/RawSettings.h"

#include "platform/base/Text.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

namespace {

std::u16string U(const std::string& text)
{
    return orquil::text::Utf8ToUtf16(text);
}

std::u16string Opening(const char* kind, const char* name)
{
    return U(std::string("<") + kind + " id=\"" + name + "\">");
}

std::u16string FloatText(float value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", static_cast<double>(value));
    return U(buffer);
}

constexpr std::array<int, 9> kTemperatureKeys = {1500, 1920, 2500, 3000, 3500, 4000, 5000, 10000, 50000};
constexpr std::array<int, 7> kTintKeys = {-150, -100, -50, 0, 50, 100, 150};
constexpr WhiteBalance kTable[9][7] = {
    {{3980, -72}, {4130, -9}, {4500, -3}, {4800, 10}, {5000, 10}, {6000, 28}, {8700, 61}},
    {{4000, -79}, {4370, -56}, {4810, -6}, {5000, 0}, {5210, 12}, {5340, 53}, {5500, 119}},
    {{5440, -70}, {5500, -28}, {5520, -16}, {5500, 7}, {5500, 21}, {6900, 46}, {7390, 122}},
    {{5920, -74}, {6750, -54}, {7000, 9}, {7100, 10}, {7490, 43}, {7560, 54}, {7600, 132}},
    {{6500, -80}, {6600, -28}, {6750, -10}, {6800, 0}, {6900, 30}, {7060, 56}, {13500, 122}},
    {{7060, -104}, {7060, -23}, {7920, 14}, {9050, 27}, {9050, 38}, {9150, 86}, {10000, 125}},
    {{6460, -122}, {7220, -93}, {7310, -7}, {7400, 15}, {7600, 56}, {8500, 80}, {9000, 130}},
    {{9100, -84}, {11950, -41}, {12500, -19}, {13500, 28}, {18000, 70}, {18000, 101}, {18000, 140}},
    {{49923, 0}, {50000, -5}, {50000, 16}, {50000, 50}, {50000, 83}, {50000, 101}, {50000, 150}},
};

} // namespace

int CRawSettingsText::GetInt(const char* name) const
{
    if (m_text.size() < 2)
        return 0;
    const std::u16string open = Opening("int", name);
    const auto p = m_text.find(open);
    if (p == std::u16string::npos || p < 2)
        return 0;
    const auto q = m_text.find(u"</int>", p);
    if (q == std::u16string::npos || q <= p)
        return 0;
    const std::string value = orquil::text::Utf16ToUtf8(m_text.substr(p + open.size(), q - p - open.size()));
    return static_cast<int>(std::strtol(value.c_str(), nullptr, 10));
}

bool CRawSettingsText::Replace(const std::u16string& open, const char16_t* close, const std::u16string& value)
{
    if (m_text.size() < 2)
        return false;
    const auto p = m_text.find(open);
    if (p == std::u16string::npos)
        return false;
    const auto q = m_text.find(close, p);
    if (q == std::u16string::npos || q <= p)
        return false;
    m_text.replace(p, q - p, open + value);
    return true;
}

bool CRawSettingsText::Append(const std::u16string& open, const char16_t* close, const std::u16string& value)
{
    if (m_text.size() < 2)
        return false;
    const auto end = m_text.find(u"</parameters>");
    if (end == std::u16string::npos || end < 2)
        return false;
    m_text.insert(end, u"\t\t" + open + value + close + u"\n");
    return true;
}

bool CRawSettingsText::SetInt(const char* name, int value)
{
    return Replace(Opening("int", name), u"</int>", U(std::to_string(value)));
}

bool CRawSettingsText::AppendInt(const char* name, int value)
{
    return Append(Opening("int", name), u"</int>", U(std::to_string(value)));
}

void CRawSettingsText::SetOrAppendInt(const char* name, int value)
{
    if (!SetInt(name, value))
        AppendInt(name, value);
}

bool CRawSettingsText::SetFloat(const char* name, float value)
{
    return Replace(Opening("float", name), u"</float>", FloatText(value));
}

bool CRawSettingsText::AppendFloat(const char* name, float value)
{
    return Append(Opening("float", name), u"</float>", FloatText(value));
}

void CRawSettingsText::SetOrAppendFloat(const char* name, float value)
{
    if (!SetFloat(name, value))
        AppendFloat(name, value);
}

WhiteBalance MapWhiteBalance(int t, int n)
{
    std::size_t row = 0;
    for (std::size_t i = 0; i < kTemperatureKeys.size() && kTemperatureKeys[i] <= t; ++i) {
        if (i + 1 == kTemperatureKeys.size()) {
            row = i;
        } else if (kTemperatureKeys[i + 1] > t) {
            row = t - kTemperatureKeys[i] < kTemperatureKeys[i + 1] - t ? i : i + 1;
            break;
        }
    }
    // Tints beyond the table's range take its edge: the interpolation stays between two entries.
    n = std::clamp(n, kTintKeys.front(), kTintKeys.back());
    std::size_t entry = 0;
    for (std::size_t j = 0; j + 1 < kTintKeys.size(); ++j)
        if (kTintKeys[j] <= n && kTintKeys[j + 1] > n)
            entry = j;
    if (n >= kTintKeys.back())
        entry = kTintKeys.size() - 1;
    const WhiteBalance& at = kTable[row][entry];
    if (n == kTintKeys[entry] || entry + 1 == kTintKeys.size())
        return at;
    const WhiteBalance& next = kTable[row][entry + 1];
    const double f = double(n - kTintKeys[entry]) / double(kTintKeys[entry + 1] - kTintKeys[entry]);
    // Signed steps: a falling column falls, as the table means.
    return {static_cast<int>(at.temperature + (next.temperature - at.temperature) * f),
            static_cast<int>(at.tint + (next.tint - at.tint) * f)};
}

std::u16string ConvertRawSettings(const std::u16string& old)
{
    CRawSettingsText text(old);
    if (old.size() < 2)
        return old;
    if (text.GetInt("UseMultipliersForAsShotWhiteBalance") == 0) {
        const WhiteBalance mapped = MapWhiteBalance(text.GetInt("WBTemperature"), text.GetInt("WBTint"));
        text.SetOrAppendInt("ApplyWB", 1);
        text.SetOrAppendInt("WBTemperature", mapped.temperature);
        text.SetOrAppendInt("WBTint", mapped.tint);
        text.SetOrAppendInt("UseMultipliersForAsShotWhiteBalance", 0);
    }
    // The whole picture: the corners and edge midpoints of the unit square, no turn, no crop.
    static const std::pair<const char*, float> kPoints[] = {
        {"Point0_X", 0.f}, {"Point0_Y", 0.f}, {"Point1_X", 0.f}, {"Point1_Y", .5f}, {"Point2_X", 0.f}, {"Point2_Y", 1.f},
        {"Point3_X", .5f}, {"Point3_Y", 1.f}, {"Point4_X", 1.f}, {"Point4_Y", 1.f}, {"Point5_X", 1.f}, {"Point5_Y", .5f},
        {"Point6_X", 1.f}, {"Point6_Y", 0.f}, {"Point7_X", .5f}, {"Point7_Y", 0.f},
    };
    for (const auto& [name, value] : kPoints)
        text.SetOrAppendFloat(name, value);
    for (const char* name : {"Straighten", "Rotation", "IsCropAreaDefined", "CroppedRotatedWidth", "CroppedRotatedHeight"})
        text.SetOrAppendInt(name, 0);
    return text.Text();
}
