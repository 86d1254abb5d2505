#pragma once
// A heap of framed prints on a plain background: each print is a white frame turned by a random
// angle and dropped at a random place, showing the picture that lies there through its window and
// casting a soft shadow.

#include "imaging/CImageFilter.h"
#include "imaging/params/EffectsParams.h"

/// Reseeds the calling thread's classic generator with the block's seed at every run.
class CCollage : public CImageFilter {
public:
    CCollage();
    ~CCollage() override;
    /// Null when the canvas or a print's buffers cannot be had, or on a cancel.
    CDIBPtr Run(CDIBPtr& output, const CDIBPtr& input, CFilterParams& params) override;
    int GetNameResourceID() const override { return 8199; }
};

/// The number of prints a block asks for: count x (1.5 - size / 100)^2, rounded, at least 1.
int CollagePrintCount(const CCollageParams& params);

CDIBPtr ApplyWithDefaults(CCollage& filter, CDIBPtr& output, const CDIBPtr& input);
