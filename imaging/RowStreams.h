#pragma once
// Row helpers of the scalers: the 3 x 3 sharpening of one row (the row-stream form is RowSharpener
// in filters/adjust/RowSharpener.h; the nearest-pixel row scalers are in filters/adjust/RowConverters.h).

#include "platform/base/WinTypes.h"

/// The 3 x 3 sharpening of one inner row of 8-bit channels, (28 centre - 2 edge - corner + 7) / 16;
/// the first and last pixels are copied.
void SharpenRow(const BYTE* below, const BYTE* centre, const BYTE* above, int width, int channels, BYTE* output);
