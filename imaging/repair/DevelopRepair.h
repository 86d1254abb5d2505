#pragma once
// Small routines of the develop repair stage: a 16-bit-per-channel picture into and out of its
// gamma-encoded repair working space with per-channel gains (through 65536-entry tables per
// sample), one rectangle relative to another, and the process-wide flag of a tracked develop
// popup menu.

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
