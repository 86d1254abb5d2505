#pragma once
// Tone curves: a master curve added as an offset to one curve per channel, with optional clipping
// warnings. Always runs whole.

#include "imaging/CImageFilter.h"
#include "imaging/params/ToneParams.h"

#include <vector>

class CCurves : public CImageFilter {
public:
    CCurves();
    /// A new 24 or 64-bit picture; null for another depth, a table shorter than the picture's
    /// levels, a failed allocation or a stop.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 41; }
    int GetNameResourceID() const override { return 8145; }
};

/// Entries each curve table needs for this picture: the levels of the format the curves work it in,
/// so a 16-bit grey picture, worked as 16 bits a channel, needs 65536 like a 64-bit one.
int CurveTableLength(const CDIB& image);

/// The red, green and blue tables of levels entries with the master curve folded in (entry i gets
/// master[i] - i added, clamped to 0..levels-1). False when a given table is shorter than levels.
bool CombineCurveTables(const CCurvesParams& params, int levels, std::vector<int>& red, std::vector<int>& green,
                        std::vector<int>& blue);
