/*
 * Merges one 8-bit mask into another in place, keeping the larger byte at each position, so the
 * target ends up covering both selections.
 */
#include "imaging/MaskedBlending.h"

#include "imaging/CDIB.h"

#include <algorithm>

BOOL MaxMasks(const CDIBPtr& target, const CDIBPtr& other)
{
    if (!target.IsValid() || !other.IsValid())
        return FALSE;
    const CDIB& t = *target;
    const CDIB& o = *other;
    if (t.GetBitCount() != 8 || o.GetBitCount() != 8 || t.GetWidth() != o.GetWidth() || t.GetHeight() != o.GetHeight())
        return FALSE;
    const int width = t.GetWidth(), height = t.GetHeight();
#pragma omp parallel for schedule(static)
    // Each iteration writes only its own row of the target, so the threads need no locking.
    for (int row = 0; row < height; ++row) {
        BYTE* out = t.GetScanLine(row);
        const BYTE* in = o.GetScanLine(row);
        for (int i = 0; i < width; ++i)
            out[i] = std::max(out[i], in[i]);
    }
    return TRUE;
}
