/*
 * Holds the settings of the pixel-moving filters as plain value blocks whose defaults are set
 * where the fields are declared. Each class derives from CFilterParams and offers the same two
 * operations: Clone copies the block behind a base pointer, and Members ties the class's own
 * fields into a tuple of references. SameSettings compares two blocks of one class through that
 * tuple, so a field left out of Members would let blocks with different settings count as equal.
 * The tuple refers into the block and must not outlive it. Nothing here checks a range; values are
 * kept as they are given.
 */
#pragma once
// Parameter blocks of the filters that move pixels: bulges, swirls, waves, shears, mirrors and
// scatterings. Positions are thousandths of the picture's width or height unless noted.

#include "imaging/CImageFilter.h"
#include "imaging/params/SameSettings.h"

#include <array>
#include <cstdint>

class CBulgeParams : public CFilterParams {
public:
    // The copy constructor runs on the concrete class, so a caller that holds just a CFilterParams
    // gets a full copy, base part included, and owns it through the returned pointer.
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CBulgeParams>(*this); }
    // Self deduces to the const or the plain class, so one template yields read-only references
    // for a const block and writable ones for a block that may change.
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.centerX, s.centerY, s.radius, s.strength, s.displaceX, s.displaceY, s.keepInside,
                        s.background, s.interpolation);
    }
    // With thousandths, 500 is the middle: column 400 of a picture 800 pixels wide.
    std::int32_t centerX = 500;
    std::int32_t centerY = 500;
    // Measured on the diagonal, so one value serves both axes: a picture of 800 x 600 has a
    // diagonal of 1000 pixels, and 300 means 300 pixels.
    std::int32_t radius = 300;   ///< thousandths of the diagonal
    std::int32_t strength = 100; ///< negative pinches
    std::int32_t displaceX = 1;
    std::int32_t displaceY = 1;
    std::int32_t keepInside = 0;
    COLORREF background = 0;
    // Values above 1 share the bicubic choice but still differ in the comparison: blocks with 2
    // and 3 are unequal for SameSettings.
    std::int32_t interpolation = 1; ///< 0 nearest, 1 bilinear, else bicubic
};

class CSwirlParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CSwirlParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.CenterX, s.CenterY, s.SwirlRadius, s.Twist, s.Falloff, s.DisplaceX, s.DisplaceY,
                        s.KeepOutside, s.OutsideColor);
    }
    std::int32_t CenterX = 500;
    std::int32_t CenterY = 500;
    std::int32_t SwirlRadius = 600; ///< thousandths of the diagonal
    // By that scale the default of 100 turns the centre by a quarter turn.
    std::int32_t Twist = 100;       ///< 200 turns the centre by half a turn
    std::int32_t Falloff = 6;
    std::int32_t DisplaceX = 1;
    std::int32_t DisplaceY = 1;
    std::int32_t KeepOutside = 1;
    // A COLORREF keeps red in its lowest byte, then green, then blue; 0 is black.
    COLORREF OutsideColor = 0;
};

class CRippleParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CRippleParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.CenterX, s.CenterY, s.Amplitude, s.Wavelength, s.Shading, s.DisplaceX, s.DisplaceY,
                        s.KeepOutside, s.OutsideColor);
    }
    std::int32_t CenterX = 500;
    std::int32_t CenterY = 500;
    std::int32_t Amplitude = 8;
    std::int32_t Wavelength = 20;
    std::int32_t Shading = 30;
    std::int32_t DisplaceX = 1;
    std::int32_t DisplaceY = 1;
    std::int32_t KeepOutside = 1;
    COLORREF OutsideColor = 0; ///< black
};

class CRadialWavesParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CRadialWavesParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.centerX, s.centerY, s.amplitude, s.waves, s.shading, s.displaceX, s.displaceY, s.keepOutside,
                        s.fillColor);
    }
    std::int32_t centerX = 500;
    std::int32_t centerY = 500;
    // A finer unit than the centre's: 200 is 2 percent, or 20 pixels on a diagonal of 1000.
    std::int32_t amplitude = 200; ///< ten-thousandths of the diagonal
    // The scale runs backwards: the default of 400 gives a frequency of 100, 450 gives 50, and 500
    // gives 0, so a larger value means fewer waves.
    std::int32_t waves = 400;     ///< the angular frequency is 500 - waves
    std::int32_t shading = 30;
    std::int32_t displaceX = 1;
    std::int32_t displaceY = 1;
    std::int32_t keepOutside = 1;
    COLORREF fillColor = 0;
};

class CShearParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CShearParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.amount, s.offset, s.vertical, s.interpolation, s.fillColor);
    }
    std::int32_t amount = 200;
    std::int32_t offset = 0;
    std::int32_t vertical = 0; ///< non-zero: columns slide vertically
    std::int32_t interpolation = 1;
    COLORREF fillColor = 0;
};

class CMirrorParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CMirrorParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.position, s.horizontal); }
    std::int32_t position = 500;
    // Read as a flag, yet compared as a number: 1 and 2 both mirror left to right but make two
    // blocks unequal.
    std::int32_t horizontal = 1; ///< non-zero mirrors left to right
};

class CBathroomWindowParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CBathroomWindowParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.size, s.horizontalBands); }
    std::int32_t size = 9; ///< band size in percent
    std::int32_t horizontalBands = 0;
};

class CPixelExplosionParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CPixelExplosionParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        // The seed is tied with the other fields, so blocks that differ in nothing but the seed
        // count as different settings.
        return std::tie(s.centerX, s.centerY, s.strength, s.horizontal, s.vertical, s.seed);
    }
    std::int32_t centerX = 500;
    std::int32_t centerY = 500;
    std::int32_t strength = 45;
    std::int32_t horizontal = 1;
    std::int32_t vertical = 1;
    std::int32_t seed = 0;
};

class CWavesParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CWavesParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.angle, s.wavelength, s.amplitude, s.keepOwnColour, s.fillColour);
    }
    std::int32_t angle = 0; ///< of the scan lines, degrees
    std::int32_t wavelength = 10;
    std::int32_t amplitude = 20;
    std::int32_t keepOwnColour = 0;
    COLORREF fillColour = 0;
};

class CWaterParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CWaterParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.height, s.unread, s.amplitude, s.wavelength, s.frequency, s.shading);
    }
    // On a picture 600 rows high, 20 percent is a band of 120 rows.
    std::int32_t height = 20; ///< of the water band, percent of the picture height
    // std::array compares element by element, so its one entry in the tuple covers all three
    // values.
    std::array<std::int32_t, 3> unread{5, 7, 5};
    std::int32_t amplitude = 7;
    std::int32_t wavelength = 5;
    std::int32_t frequency = 7;
    std::int32_t shading = 7;
};

class CWaterDropsParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CWaterDropsParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.count, s.size, s.refraction, s.seed, s.mode);
    }
    std::int32_t count = 300;
    std::int32_t size = 150;
    // The sign acts as the switch, so a caller that wants no refraction passes a value such as -1,
    // not 0.
    std::int32_t refraction = 25; ///< negative: no refraction
    std::int32_t seed = 1;
    std::int32_t mode = 1; ///< 0 copies, 1 bilinear, 2 or more bicubic refraction
};

class CSpreadParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CSpreadParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.HorizontalSpread, s.VerticalSpread, s.RandomSeed, s.unread);
    }
    // 300 is 3 percent of the diagonal, 30 pixels where the diagonal is 1000; both spreads start
    // equal.
    std::int32_t HorizontalSpread = 300; ///< ten-thousandths of the diagonal
    std::int32_t VerticalSpread = 300;
    std::int32_t RandomSeed = 1;
    std::int32_t unread = 0;
};

class CShiftParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CShiftParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        // The tuple compares from left to right and stops at the first difference, so the order
        // affects the work done, not the answer.
        return std::tie(s.Angle, s.ShiftAmount, s.BandWidth, s.FillFromSource, s.FillColor, s.RandomSeed);
    }
    std::int32_t Angle = 45;
    std::int32_t ShiftAmount = 150;
    std::int32_t BandWidth = 80;
    std::int32_t FillFromSource = 0;
    COLORREF FillColor = 0; ///< set by whoever fills the block
    std::int32_t RandomSeed = 10;
};
