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

/// The emboss filter's light direction for a light angle of the pages: below 180 it becomes
/// 180 − angle, from 180 to below 360 it becomes 540 − angle; other values stay.
int ConvertEmbossAngle(int angle);
/// An 8-bit shape mask blurred for the emboss (the mask itself at radius 0); null on failure.
CDIBPtr BlurShapeMask(const CDIBPtr& mask, int radius);
/// The emboss step's shading: a relief of the blurred mask, lit from the light angle, brightens or
/// darkens the 24-bit colour image in place. False when nothing was shaded.
bool ShadeWithRelief(const CDIBPtr& image, const CDIBPtr& blurredMask, int lightAngle, int elevation, int depth);
/// The blur and the shading in one (the box's emboss, which keeps nothing between renders).
bool EmbossShape(const CDIBPtr& image, const CDIBPtr& mask, int lightAngle, int blurRadius, int elevation, int depth);
