#pragma once
// Magic wand: an 8-bit mask (255 selected) of the pixels that match a colour within a tolerance,
// anywhere in the picture or only in the four-connected region of a start point.

#include "imaging/CImageFilter.h"

#include "platform/gdi/WinGdi.h"

#include <cstdint>

class CMagicWandSelectorParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CMagicWandSelectorParams>(*this); }
    template <class Self> static auto Members(Self& s)
    {
        return std::tie(s.ReferenceColor, s.Tolerance, s.StartX, s.StartY, s.MatchMode, s.Contiguous);
    }
    RGBQUAD ReferenceColor{}; ///< blue, green, red and a pad byte
    std::int32_t Tolerance = 0;
    std::int32_t StartX = 0;
    std::int32_t StartY = 0;    ///< counted from the top of the picture
    std::int32_t MatchMode = 2; ///< 0 hue, 1 brightness, 2 colour channels
    std::int32_t Contiguous = 1;
};

class CMagicWandSelector : public CImageFilter {
public:
    CMagicWandSelector();
    /// The mask of a 24-bit picture; null for another depth, a start point outside the picture
    /// (contiguous mode) or a failed allocation.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8134; }
};

/// True when the pixel matches the block's colour in its mode.
bool MagicWandMatch(const CMagicWandSelectorParams& params, int blue, int green, int red);
/// The worker: clears the 8-bit mask and selects into it. 1 done; 0 refused.
int SelectByMagicWand(const CDIBPtr& mask, const CDIBPtr& source, const CMagicWandSelectorParams& params);
