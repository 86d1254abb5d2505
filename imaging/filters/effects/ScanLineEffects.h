#pragma once
// The effects that work along parallel lines laid across the picture at an angle: waves shift each
// line by a sine of its index, linear blur averages a run along each line, and sheet metal shades
// every flat run of a posterized copy from its ends to its middle.

#include "imaging/CImageFilter.h"
#include "imaging/params/ArtisticParams.h"
#include "imaging/params/BlurParams.h"
#include "imaging/params/GeometryParams.h"

class CWaves : public CImageFilter {
public:
    CWaves();
    ~CWaves() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8195; }
};

class CLinearBlur : public CImageFilter {
public:
    CLinearBlur();
    ~CLinearBlur() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
};

class CSheetMetal : public CImageFilter {
public:
    CSheetMetal();
    ~CSheetMetal() override;
    /// Null for a blur radius outside 1..248, as well as for the frame's failures.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8187; }
};

// The workers: true done; false for a missing or non-24-bit buffer, a scan-line set or line that
// cannot be had, or a cancel.
bool WavesRows(CWaves& effect, const CDIBPtr& output, const CDIBPtr& input, const CWavesParams& params);
bool LinearBlurRows(CLinearBlur& effect, const CDIBPtr& output, const CDIBPtr& input, const CLinearBlurParams& params);
bool SheetMetalRows(CSheetMetal& effect, const CDIBPtr& output, const CDIBPtr& posterized,
                    const CSheetMetalParams& params);

CDIBPtr ApplyWithDefaults(CWaves& filter, CDIBPtr& output, const CDIBPtr& input);
CDIBPtr ApplyWithDefaults(CSheetMetal& filter, CDIBPtr& output, const CDIBPtr& input);
