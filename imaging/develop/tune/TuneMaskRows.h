#pragma once
// What both tune workers share: the set-up of a visited row (its source, lighting, reduced-copy and
// mask rows), the mask rows and columns of a buffer position, and the local amount of a setting at one
// column of the current row.

#include "imaging/CDIB.h"
#include "imaging/develop/tune/TunePixelWorker.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tune {

/// The byte at column x of a mask row; columns outside read as the nearest edge, no row as 0.
inline BYTE MaskByte(const BYTE* row, int width, int x)
{
    if (!row || width <= 0)
        return 0;
    return row[std::clamp(x, 0, width - 1)];
}

/// Row y (counted from the top) of an 8-bit mask, clamped into it; null for another mask.
inline const BYTE* MaskRow(const CDIBPtr& mask, int y, int* width)
{
    if (!mask.IsValid() || mask->GetBitCount() != 8 || mask->GetHeight() <= 0) {
        *width = 0;
        return nullptr;
    }
    *width = mask->GetWidth();
    return mask->GetScanLine(mask->GetHeight() - 1 - std::clamp(y, 0, mask->GetHeight() - 1));
}

inline int MaskRowIndex(const TunePassJob& j, int y)
{
    int ym = static_cast<int>(y * (1.0 / j.maskScale));
    if (j.maskOffsetY != 0 && ym + j.maskOffsetY >= 1 && ym + j.maskOffsetY <= j.maskHeight - 1)
        ym += j.maskOffsetY;
    if (j.maskHeight != 0)
        ym = std::clamp(ym, 0, j.maskHeight - 1);
    return ym;
}

inline int MaskColumn(const TunePassJob& j, int column)
{
    int xm = static_cast<int>(std::nearbyint(static_cast<float>(column * (1.0 / j.maskScale))));
    if (j.maskOffsetX != 0 && xm + j.maskOffsetX >= 1 && xm + j.maskOffsetX <= j.maskWidth - 1)
        xm += j.maskOffsetX;
    return xm;
}

/// The mask rows of every local list for one buffer row.
class LocalMaskRows {
public:
    void Fetch(const TunePassJob& j, int ym)
    {
        for (int g = 0; g < 3; ++g)
            for (int s = 0; s < kLocalSettings; ++s) {
                const TuneMaskList& list = j.local[g][s];
                for (int e = 0; e < list.count && e < TuneMaskList::kEntries; ++e)
                    m_rows[g][s][e] = MaskRow(list.masks[e], ym, &m_widths[g][s][e]);
            }
    }

    /// The sum of mask / 255 x amount: double for exposure and fill light, float for contrast and
    /// saturation, as the tables were made for.
    double Sum(const TunePassJob& j, int setting, int xm) const
    {
        const bool wide = setting == kLocalExposure || setting == kLocalFill;
        double sumD = 0.0;
        float sumF = 0.0f;
        for (int g = 0; g < 3; ++g) {
            const TuneMaskList& list = j.local[g][setting];
            for (int e = 0; e < list.count && e < TuneMaskList::kEntries; ++e) {
                const BYTE m = MaskByte(m_rows[g][setting][e], m_widths[g][setting][e], xm);
                if (wide)
                    sumD += m * 0.00392156862745098 * list.amounts[e];
                else
                    sumF += static_cast<float>(m) * 0.003921569f * static_cast<float>(list.amounts[e]);
            }
        }
        return wide ? sumD : sumF;
    }

private:
    std::array<std::array<std::array<const BYTE*, TuneMaskList::kEntries>, kLocalSettings>, 3> m_rows{};
    std::array<std::array<std::array<int, TuneMaskList::kEntries>, kLocalSettings>, 3> m_widths{};
};

/// One row of a pass job as both workers visit it.
struct RowFrame {
    bool inOutputRows = false;
    bool sampledRow = false;
    int reduction = 1;
    int y = 0; ///< counted from the top of the processing rectangle
    const BYTE* source = nullptr;
    BYTE* output = nullptr;
    int sourceColumnOffset = 0;
    const BYTE* mapA = nullptr; ///< the local-brightness rows, when lighting is on
    const BYTE* mapB = nullptr;
    BYTE* reducedRow = nullptr; ///< the reduced copy's row, on sampled rows when it is wanted
    int reducedWidth = 0;
    int reducedBytes = 0;
    bool local = false; ///< some local list is in use: its mask rows are fetched
    int maskRow = 0;
    const BYTE* brushRow = nullptr; ///< the active brush of an incremental update
    int brushWidth = 0;
    const BYTE* overlayRow = nullptr;
    int overlayWidth = 0;
};

/// Sets up row `row` (a memory row of the output); false when nothing of it is output or sampled, or
/// its source or output row is missing. The reduced copy is written only where its pixels are one of
/// the two sizes the worker writes.
inline bool FrameRow(const TunePassJob& j, int row, LocalMaskRows& masks, int reducedBytesA, int reducedBytesB,
                     RowFrame& f)
{
    const RECT& pr = j.processRect;
    const RECT& orc = j.outputRect;
    f.reduction = std::max(1, j.reductionFactor);
    f.inOutputRows = row >= orc.top && row < orc.bottom;
    f.sampledRow = j.sample && row % f.reduction == 0;
    if (!f.inOutputRows && !f.sampledRow)
        return false;
    f.y = pr.top + pr.bottom - row - 1;
    f.source = j.source->GetScanLine(j.sourceRowsMatchOutput ? row : row - pr.top);
    f.output = j.output->GetScanLine(row);
    if (!f.source || !f.output)
        return false;
    f.sourceColumnOffset = j.sourceRowsMatchOutput ? 0 : pr.left;

    f.mapA = f.mapB = nullptr;
    if (j.lighting && j.lightingMapA.IsValid() && j.lightingMapB.IsValid()) {
        const int my = row + j.lightingOffsetY;
        f.mapB = j.lightingMapB->GetScanLine(std::clamp(my, 0, j.lightingMapB->GetHeight() - 1));
        f.mapA = j.lightingMapA->GetScanLine(std::clamp(my, 0, j.lightingMapA->GetHeight() - 1));
    }
    f.reducedRow = nullptr;
    f.reducedWidth = 0;
    f.reducedBytes = j.reduced.IsValid() ? j.reduced->GetBitCount() / 8 : 0;
    if (f.sampledRow && j.reducedWanted && (f.reducedBytes == reducedBytesA || f.reducedBytes == reducedBytesB) &&
        row / f.reduction < j.reduced->GetHeight()) {
        f.reducedRow = j.reduced->GetScanLine(row / f.reduction);
        f.reducedWidth = j.reduced->GetWidth();
    }

    f.local = j.anyLocal[kLocalExposure] || j.anyLocal[kLocalFill] || j.anyLocal[kLocalContrast] ||
              j.anyLocal[kLocalSaturation];
    f.maskRow = MaskRowIndex(j, f.y);
    if (f.local)
        masks.Fetch(j, f.maskRow);
    f.brushWidth = f.overlayWidth = 0;
    f.brushRow = f.local && j.incrementalUpdate && j.activeBrushIndex >= 0
                     ? MaskRow(j.activeBrushMask, f.maskRow, &f.brushWidth)
                     : nullptr;
    f.overlayRow = j.overlayMask.IsValid() ? MaskRow(j.overlayMask, f.maskRow, &f.overlayWidth) : nullptr;
    return true;
}

} // namespace tune
