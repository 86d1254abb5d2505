#pragma once
// The hue-dependent colour adjustment of the develop settings with global saturation and vibrance:
// classic hue tables applied through hue, saturation and lightness, or hue bands and black and
// white compiled into colour lookup tables in the CIECAM02 appearance space.

#include <array>
#include <cstdint>
#include <memory>

class CHueProtectionTables;
struct _cms_interp_struc;

/// The input of SetParameters; the initialiser sets mode 1 and zeroes the rest.
struct AdvancedColorSettings {
    std::int32_t mode = 1;   ///< 0 classic, 1 hue bands, 2 black and white
    float saturation = 0.0f; ///< fraction (percent / 100)
    float vibrance = 0.0f;
    /// Classic mode: hue shift, saturation and brightness by hue x 255.
    std::array<std::array<std::int32_t, 256>, 3> hueTables{};
    std::array<float, 8> hueSliders{};
    std::array<float, 8> saturationSliders{};
    std::array<float, 8> brightnessSliders{};
    float tintAmount = 0.0f;
    float tintHue = 0.0f;
    bool operator==(const AdvancedColorSettings&) const = default;
};

/// A 16-bit colour lookup table over a regular grid: red, green, blue in, red, green, blue out.
class ColorLookupTable3D {
public:
    static constexpr int kGrid = 8;
    ColorLookupTable3D();
    ~ColorLookupTable3D();
    ColorLookupTable3D(const ColorLookupTable3D&) = delete;
    ColorLookupTable3D& operator=(const ColorLookupTable3D&) = delete;
    bool IsValid() const { return m_params != nullptr; }
    std::uint16_t* Samples() { return m_samples.get(); }
    const std::uint16_t* Samples() const { return m_samples.get(); }
    void Evaluate(const std::uint16_t in[3], std::uint16_t out[3]) const;

private:
    std::unique_ptr<std::uint16_t[]> m_samples;
    _cms_interp_struc* m_params = nullptr;
};

/// Three slices of 3-D tables along a first input (the local saturation offset -1, 0, +1),
/// interpolated between neighbouring slices as a four-input table is.
class ColorLookupTable4D {
public:
    static constexpr int kSlices = 3;
    ColorLookupTable4D();
    bool IsValid() const;
    ColorLookupTable3D& Slice(int l) { return *m_slices[l]; }
    const ColorLookupTable3D& Slice(int l) const { return *m_slices[l]; }
    void Evaluate(const std::uint16_t in[4], std::uint16_t out[3]) const;

private:
    std::array<std::unique_ptr<ColorLookupTable3D>, kSlices> m_slices;
};

class CAdvancedColorProcessor {
public:
    CAdvancedColorProcessor();
    ~CAdvancedColorProcessor();
    CAdvancedColorProcessor(const CAdvancedColorProcessor&) = delete;
    CAdvancedColorProcessor& operator=(const CAdvancedColorProcessor&) = delete;

    /// 1, or 0 when the weighting curves or a table cannot be made (the previous tables stay).
    /// The working space is accepted and not used: the tables are built for sRGB with D65.
    int SetParameters(const AdvancedColorSettings& settings, int sixteenBit, int workingSpace, int wantLocalTable);
    const ColorLookupTable3D* GetLookupTable() const { return m_colorTable.get(); }

    /// The per-pixel operations the tune workers choose among; channels in and out.
    void ApplyOneTable(int& red, int& green, int& blue) const;
    void ApplyTwoTables(int& red, int& green, int& blue, int amount) const;
    void ApplyHSL(int& red, int& green, int& blue, int amount) const;

    std::int32_t mode = 1;
    float vibrance = 0.0f;
    std::int32_t saturation = 0;
    std::array<std::array<std::int32_t, 256>, 3> hueTables{}; ///< hue shift, saturation, brightness
    std::int32_t weightSize = 0;
    float weightSizeAsFloat = 0.0f;
    /// The hue-protection tables serve as the vibrance weights by hue.
    std::unique_ptr<CHueProtectionTables> weightingCurves;
    const float* vibranceWeights = nullptr;
    std::int32_t sixteenBit = 0;
    std::int32_t channelMax = 255;
    std::int32_t tablesActive = 0;
    std::unique_ptr<ColorLookupTable3D> m_colorTable;
    std::unique_ptr<ColorLookupTable4D> m_localColorTable;
    std::int32_t localTableWanted = 0;
    std::int32_t reserved = 0;
};

/// Eight band values to 256 entries by hue: flat inside each band, Gaussian shoulders outside,
/// each entry held between the two values that meet at the nearest band boundary.
void BuildHueBandCurve(const std::array<float, 8>& values, float out[256]);
