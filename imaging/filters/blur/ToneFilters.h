#pragma once
// Tone filters that map each pixel through a rule of its own colour only: solarize, threshold,
// posterize, RGB percentages and split tone.

#include "imaging/CImageFilter.h"
#include "imaging/params/ToneParams.h"

/// Inverts pixels brighter (or darker) than a threshold. Separate-output strips.
class CSolarize : public CImageFilter {
public:
    CSolarize();
    ~CSolarize() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 11; }
    int SupportsStrips() const override { return 1; }
    int GetNameResourceID() const override { return 8168; }
};

/// Pure black and white from a 24-bit or 8-bit grey picture; rows on the thread team.
class CThreshold : public CImageFilter {
public:
    CThreshold();
    ~CThreshold() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 14; }
    int GetNameResourceID() const override { return 8170; }
};

/// A few levels per channel. Strips write one shared output.
class CPosterize : public CImageFilter {
public:
    CPosterize();
    ~CPosterize() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 33; }
    int SupportsStrips() const override { return 1; }
    int WritesSharedOutput() const override { return 1; }
    int GetNameResourceID() const override { return 8158; }
};

/// Red, green and blue scaled by percentages, 24 or 64-bit. Separate-output strips.
class CRGB : public CImageFilter {
public:
    CRGB();
    ~CRGB() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 39; }
    int SupportsStrips() const override { return 1; }
    int GetNameResourceID() const override { return 8163; }
};

/// Shadows and highlights tinted with two hues, 64 or 24-bit; rows on the thread team. With both
/// saturations 0 the input itself is the result.
class CSplitTone : public CImageFilter {
public:
    CSplitTone();
    ~CSplitTone() override;
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetFilterType() const override { return 43; }
    int GetNameResourceID() const override { return 8200; }
};

// The workers: 1 done, 0 refused (depth, missing buffer) or cancelled.
int SolarizeRows(const CDIBPtr& output, const CDIBPtr& input, const CSolarizeParams& params);
int ThresholdRows(const CDIBPtr& output, const CDIBPtr& input, const CThresholdParams& params);
int PosterizeRows(const CDIBPtr& output, const CDIBPtr& input, const CPosterizeParams& params);
int AdjustRGBRows(const CDIBPtr& output, const CDIBPtr& input, const CRGBParams& params);
int SplitToneRows(const CDIBPtr& output, const CDIBPtr& input, const CSplitToningParams& params);

/// The posterize table of n levels (n clamped to 2..255): entry j is the output of input j.
void BuildPosterizeTable(int levels, BYTE table[256]);
/// Split-tone weight of tone i of 0..top: 1 takes the shadow tint, 0 the highlight tint.
void BuildSplitToneWeights(int balance, int top, float* weights);
