#pragma once
// Parameter blocks of the repair tools: inpainting, the repair brush and the outside-in fill.

#include "imaging/CDIBPtr.h"
#include "imaging/CImageFilter.h"
#include "imaging/params/SameSettings.h"

#include <array>
#include <cstdint>
#include <vector>

class CInpaintParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CInpaintParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.sliders, s.selectionMask, s.pageSetting, s.spare);
    }
    // Set by the page that fills the block.
    std::array<std::int32_t, 10> sliders{}; ///< the page's ten slider positions, in its order
    CDIBPtr selectionMask;                  ///< the edit selection as a mask picture
    std::int32_t pageSetting = 0;
    std::int32_t spare = 0;
};

class CRepairBrushParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CRepairBrushParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.Feather, s.BrushSize, s.StrokeMask, s.StrokeRect, s.SourceOffset, s.StrokePoints);
    }
    std::int32_t Feather = 0;   ///< blur radius of the stroke mask; 0 or less: none
    std::int32_t BrushSize = 0; ///< diameter in pixels
    CDIBPtr StrokeMask;         ///< 8-bit, picture coordinates
    /// Not owned: the stroke's bounding rectangle and the offset to the source area.
    const RECT* StrokeRect = nullptr;
    const POINT* SourceOffset = nullptr;
    std::vector<POINT> StrokePoints; ///< picture coordinates, y from the top, in drawing order
};

class COutsideInParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<COutsideInParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.FillSize, s.FillMode, s.CropRect, s.StrokePoints);
    }
    std::int32_t FillSize = 0; ///< brush diameter in pixels
    std::int32_t FillMode = 1; ///< non-zero: ray fill along the stroke; 0: disc fill
    RECT CropRect{0, 0, 0, 0}; ///< empty: the whole input
    std::vector<POINT> StrokePoints;
};
