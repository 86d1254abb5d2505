#pragma once
// Small routines of the develop repair stage: a 16-bit-per-channel picture into and out of its
// gamma-encoded repair working space with per-channel gains (through 65536-entry tables per
// sample), one rectangle relative to another, and the size of the first usable mask of the
// tuning or detail adjustments.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

/// A new gamma-encoded copy of a 64-bit picture: sample k becomes round(N × (round(i × g_k) / N)^e),
/// clamped to 0..65535 (the fourth gain may exceed 1). Empty for anything but a valid 64-bit picture.
CDIBPtr& GammaGainCopy(CDIBPtr& result, const CDIBPtr& source, const double gains[4], double exponent);
/// The inverse in place: sample k becomes round((i / N)^e × N × g_k), clamped. FALSE for anything
/// but a valid 64-bit picture.
BOOL GammaGainInPlace(const CDIBPtr& image, const double gains[4], double exponent);
/// b moved by (−a.left, −a.top).
void RectRelativeTo(const RECT& a, const RECT& b, RECT* out);

class CDevelopParams;
/// The size of the first mask of an active entry in the brush, gradient and radial gradient sets
/// (in that order, each only when it has an effect) of kind 2 (tuning) or 3 (detail); FALSE for
/// another kind or when no entry has one.
BOOL FindFirstMaskSize(int kind, const CDevelopParams& params, SIZE* size);
