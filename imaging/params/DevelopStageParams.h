#pragma once
// Parameter blocks of two filters the develop stages drive: the perspective correction and the
// edge detection of the defringe step's edge mask.

#include "imaging/CImageFilter.h"
#include "platform/gdi/WinGdi.h"

#include <array>
#include <cstdint>

class CPerspectiveCorrectionParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override
    {
        return std::make_unique<CPerspectiveCorrectionParams>(*this);
    }

    /// The target quadrilateral in source coordinates: top-left, top-right, bottom-right,
    /// bottom-left. Not owned.
    const POINT* corners = nullptr;
    /// A source coordinate outside the image takes the destination pixel's own coordinate.
    std::int32_t keepOutside = 0;
    /// Border pixels are sampled with outside taps taking the fill colour.
    std::int32_t blendEdges = 0;
    /// Red, green, blue and an unread fourth byte.
    std::array<std::uint8_t, 4> fillColor{};
    std::int32_t interpolation = 2; ///< 0 nearest, 1 bilinear, 2 or more bicubic
    RECT cornerFrame{0, 0, 0, 0};   ///< (0, 0, W, H) of the whole source
    SIZE outputSize{0, 0};          ///< used when both sides are non-zero
    std::int32_t useCrop = 0;       ///< take the output size from cropRect
    RECT fullRect{0, 0, 0, 0};      ///< the region of the source the input covers
    RECT cropRect{0, 0, 0, 0};      ///< the region of the result to produce
    std::int32_t skipQuadCheck = 0; ///< run even for the plain rectangle
};

/// No settings of its own: the edge-mask stage fills only the progress callback.
class CEdgeDetectParams : public CFilterParams {
public:
    std::unique_ptr<CFilterParams> Clone() const override { return std::make_unique<CEdgeDetectParams>(*this); }
};
