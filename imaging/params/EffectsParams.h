/*
 * Gives these effects their settings as copyable value blocks, filled through public fields and
 * passed on as CFilterParams. Clone serves code that must keep a block without knowing its class,
 * and Members serves code that walks or compares the fields. The units differ from block to block,
 * among them percent, thousandths and shares of the diagonal, so a number cannot be moved from one
 * block to another unconverted. No block checks its values.
 */
#pragma once
// Parameter blocks of the light, weather and photographic effects. Colours are 0x00BBGGRR.

#include "imaging/CImageFilter.h"
#include "imaging/params/SameSettings.h"

#include <array>
#include <cstdint>

class CCloudParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CCloudParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        // The array is one element of the tuple and compares entry by entry, so a change in either
        // entry of unread makes two blocks differ. The double fields compare exactly, without a
        // tolerance.
        return std::tie(s.octaves, s.persistence, s.frequency, s.cover, s.sharpness, s.unread, s.color1, s.color2);
    }
    // Callers always set the renderer's fields: these defaults lie outside its working range.
    std::int32_t octaves = 4;
    double persistence = 80.0;
    double frequency = 33.0;
    std::int32_t cover = 20;
    double sharpness = 99.0;
    std::array<std::int32_t, 2> unread{};
    COLORREF color1 = 0;
    COLORREF color2 = 0x00FFFFFF;
};

class CSunspotParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CSunspotParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.centerX, s.centerY, s.size); }
    std::int32_t centerX = 200;
    std::int32_t centerY = 800;
    std::int32_t size = 45;
};

class CRainParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CRainParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        // There is no seed among the settings: CRain draws from the calling thread's generator
        // without reseeding it, so equal blocks do not promise equal pictures.
        return std::tie(s.angle, s.length, s.opacity, s.density, s.angleVariation, s.lengthVariation, s.blurRadius,
                        s.colour);
    }
    std::int32_t angle = 280;
    std::int32_t length = 500;
    std::int32_t opacity = 50;
    std::int32_t density = 500;
    std::int32_t angleVariation = 10;
    std::int32_t lengthVariation = 25;
    std::int32_t blurRadius = 3;
    // A light grey with 200 in each channel.
    COLORREF colour = 0x00C8C8C8;
};

class CGlowingEdgesParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CGlowingEdgesParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.glow, s.glowColor); }
    std::int32_t glow = 500;
    COLORREF glowColor = 0;
};

class CDiffuseGlowParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CDiffuseGlowParams>(*this); }
    // One field still goes through std::tie, so callers get a tuple here as they do from the
    // larger blocks.
    template <class Self> static auto Members(Self& s) { return std::tie(s.Amount); }
    std::int32_t Amount = 15; ///< glow size in percent
};

class COldParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<COldParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.strength); }
    std::int32_t strength = 180;
};

class CLomoParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CLomoParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.contrast, s.vignette); }
    std::int32_t contrast = 20;
    std::int32_t vignette = 50;
};

class COrtonParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<COrtonParams>(*this); }
    template <class Self> static auto Members(Self& s) { return std::tie(s.strength, s.contrast, s.blendOption); }
    // For a 4000 x 3000 picture the diagonal is 5000 and a tenth of it 500, so the default gives a
    // radius of 100 pixels.
    double strength = 0.2; ///< blur radius as a share of a tenth of the diagonal
    std::int32_t contrast = 0;
    std::int32_t blendOption = 0;
};

class CVignetteParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CVignetteParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        // Color is compared whatever Operation holds, so blocks set to an effect still differ when
        // only their Color does.
        return std::tie(s.HPos, s.VPos, s.Clear, s.Transition, s.Round, s.ShowOutline, s.Color, s.Operation, s.Stretch,
                        s.Setting1);
    }
    std::int32_t HPos = 500;
    std::int32_t VPos = 500;
    // With a diagonal of 5000 pixels the default is 5000 * 40 / 1000 = 200 pixels across, a radius
    // of 100.
    std::int32_t Clear = 40;       ///< diameter of the clear area, thousandths of the diagonal
    // Measured against half the diagonal, unlike Clear: for the same picture the default is 2500 *
    // 200 / 1000 = 500 pixels.
    std::int32_t Transition = 200; ///< thousandths of half the diagonal
    std::int32_t Round = 1;
    std::int32_t ShowOutline = 0;
    COLORREF Color = 0;
    std::int32_t Operation = 0; ///< 0 fills with Color, 1 to 13 an effect
    std::int32_t Stretch = 0;
    std::int32_t Setting1 = 200;
};

class CBlindsParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CBlindsParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.Angle, s.SlatWidth, s.Opacity, s.SlatColor);
    }
    std::int32_t Angle = 0;
    std::int32_t SlatWidth = 30;
    // The default lies 18 above neutral, so an untouched block does have an effect.
    std::int32_t Opacity = 68; ///< 50 is neutral
    COLORREF SlatColor = 0;
};

class CCollageParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CCollageParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        // unread and seed both count, so two collages with the same count, size and style but
        // another seed are different settings.
        return std::tie(s.count, s.size, s.unread, s.style, s.seed, s.backgroundColour);
    }
    std::int32_t count = 50;
    std::int32_t size = 50; ///< percent
    std::int32_t unread = 50;
    std::int32_t style = 2;
    std::int32_t seed = 1;
    COLORREF backgroundColour = 0;
};
