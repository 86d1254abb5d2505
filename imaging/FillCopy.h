#pragma once
// Whole-buffer fills.

#include "imaging/CDIBPtr.h"
#include "platform/base/WinTypes.h"

/// Fills every pixel of an 8, 16, 24 or 64-bit buffer with the colour (64-bit: fourth word given).
BOOL FillDIB(const CDIBPtr& dib, COLORREF color, WORD fourth);
