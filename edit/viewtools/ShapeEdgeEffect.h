#pragma once
// The edge effects of a text or box shape: one engine filter roughens, blurs, twists or tiles the
// shape's picture, so its edges take that look. Kinds 0-10 (dauber, scattered tiles, blur, spread,
// furry edges, ripple, shift, swirl, blinds, pixelate, weave) with two settings, an angle and a flag.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

struct ShapeEdgeEffect {
    int kind = 3;
    int p1 = 0;
    int p2 = 0;
    int angle = 0; ///< degrees
    int flag = 0;
    COLORREF colour = 0;
};

/// The shape with the effect: 8-bit grey when the shape is (a mask), else 24-bit. The shape itself
/// (unchanged) for an unknown kind, a failed filter or a shape that cannot be converted.
CDIBPtr ApplyShapeEdgeEffect(const CDIBPtr& shape, const ShapeEdgeEffect& effect);
