#pragma once
// What swirl and ripple share: the rows a run writes (its strip of a shared output, or all), and
// the resolution of a displaced source position inside the picture.

#include "imaging/CDIB.h"
#include "imaging/CImageFilter.h"
#include "imaging/filters/adjust/ToneFilterRows.h"

#include <algorithm>
#include <cstdlib>

namespace orquil::imaging::radial {

struct DisplacementRows {
    CDIBPtr output;
    int first = 0;
    int end = 0;
};

/// The shared target and its rows when the block names one, else a new picture and every row.
inline DisplacementRows OutputRows(const CDIBPtr& input, const CFilterParams& params)
{
    DisplacementRows rows;
    const int height = input->GetHeight();
    if (params.outputDIB) {
        rows.output = params.outputDIB;
        rows.first = std::clamp(params.firstRow, 0, height);
        rows.end = std::clamp(params.endRow, rows.first, height);
    } else {
        rows.output = orquil::imaging::tone::AllocateLike(*input.Get());
        rows.end = height;
    }
    return rows;
}

struct DisplacementRules {
    int displaceX, displaceY, keepOutside;
};

/// Resolves (sx, sy) for the output pixel (j, i): false when the pixel takes the outside colour.
inline bool ResolveSource(const DisplacementRules& rules, double sx, double sy, int j, int i, int width, int height,
                          int* column, int* row)
{
    bool outside = false;
    if (!rules.displaceX)
        sx = j;
    else if (!(sx >= 0) || sx >= width) {
        if (!rules.keepOutside)
            outside = true;
        sx = j;
    }
    if (!rules.displaceY)
        sy = i;
    else if (!(sy >= 0) || sy >= height) {
        if (!rules.keepOutside)
            return false;
        sy = i;
    }
    if (outside)
        return false;
    *column = static_cast<int>(sx);
    *row = static_cast<int>(sy);
    return true;
}

/// Both pictures 24-bit and of one size.
inline bool SameSize24(const CDIB& a, const CDIB& b)
{
    return a.GetBitCount() == 24 && b.GetBitCount() == 24 && a.GetWidth() == b.GetWidth() &&
           a.GetHeight() == b.GetHeight();
}

} // namespace orquil::imaging::radial
